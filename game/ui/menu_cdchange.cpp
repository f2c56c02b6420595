// The disc-swap prompt: the drive of a needed disc found by its marker file, and, without one, a
// modal loop over the disc-change page that asks for the disc, its message falling into place,
// until the player inserts it and clicks, or ends the game with Escape.
#include "framework/blit.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/sound/sound.h"
#include "game/ui/menu.h"
#include "game/ui/menu_internal.h"
#include "game/ui/ui_testing.h"
#include "platform/session.h"
#include "platform/window.h"

#include <cmath>
#include <cstdio>
#include <utility>

std::int32_t Menu_NeededDiscs = 0;
std::int32_t Menu_RequiredDisc = 0;
CString Menu_DiscMarker;

namespace {

constexpr std::uint32_t VirtualKeyEscape = 27;
// The loop's wait between two polls of an empty queue: well below a step of the fall.
constexpr double IdleSeconds = 0.005;
constexpr double StepSeconds = 0.03;
constexpr double StartPosition = 0.1, StartVelocity = 0.02, Gravity = 0.005;
constexpr double Floor = 0.9, RestVelocity = 0.03;

// The falling message: its height in screen heights, its speed per step, the time of its last
// step on the prompt clock.
struct Fall {
    bool running = false;
    double position = StartPosition;
    double velocity = StartVelocity;
    double lastStep = -10.0;
};
Fall Bubble;
KelInterfaceClock PromptClock;
std::function<void()> IdleHook;

void StartFall() {
    Bubble.running = true;
    Bubble.position = StartPosition;
    Bubble.velocity = StartVelocity;
    Bubble.lastStep = -10.0;
}

void Displayed(const char* p_Name, bool p_Displayed) {
    if (CElementInterface* element = Menu_PageCdChange.FindElement(p_Name)) element->displayed = p_Displayed;
}

void ShowBackgrounds(bool p_Cd, bool p_Dvd512, bool p_Dvd1024, bool p_DvdReturn) {
    Displayed("CD_FOND", p_Cd);
    Displayed("DVD512_FOND", p_Dvd512);
    Displayed("DVD1024_FOND", p_Dvd1024);
    Displayed("DVDRETURN_FOND", p_DvdReturn);
}

void ShowImages(bool p_Cd, bool p_Dvd) {
    for (const auto& [name, shown] : {std::pair{"IMG_CDNEEDED", p_Cd}, {"IMG_DVDNEEDED", p_Dvd}}) {
        if (CElementInterface* element = Menu_PageCdChange.FindElement(name)) {
            element->bulle = false;
            element->displayed = shown;
        }
    }
}

// The page, and the bubble of its message when it is on.
void DrawPrompt(bool p_WithBubble) {
    Menu_PageCdChange.Display();
    Blit(*KelDisplay_GetWorkingSurface(), Menu_Surface);
    if (p_WithBubble && Menu_PageCdChange.bulleElement) Menu_PageCdChange.bulleElement->DisplayBulle();
    KelDisplay_WindowFlip(0);
}

void SetPointerHeight(double p_Position) {
    KelMouse_Y = std::int32_t(std::trunc(double(KelDisplay_GetScreenHeight()) * p_Position));
}

// One step of the fall when its time has come; true when the message moved.
bool StepFall() {
    if (!Bubble.running) return false;
    const double t = PromptClock.Elapsed();
    if (!(t > Bubble.lastStep + StepSeconds)) return false;
    Bubble.lastStep = t;
    Bubble.position += Bubble.velocity;
    Bubble.velocity += Gravity;
    if (Bubble.position > Floor) {
        if (Bubble.velocity > RestVelocity) {
            // It bounces back over the line by a third of its overshoot, at a third of its speed.
            const double bounced = -double(float(Bubble.velocity * (1.0 / 3.0)));
            Bubble.position = Floor + bounced / Bubble.velocity * (Bubble.position - Floor);
            Bubble.velocity = bounced;
        } else {
            Bubble.running = false;
            Bubble.position = Floor;
        }
    }
    SetPointerHeight(Bubble.position);
    Menu_PageCdChange.bullesOn = true;
    return true;
}

} // namespace

double Menu_DiscPromptPosition() {
    return Bubble.position;
}

void Menu_SetDiscPromptIdleHook(std::function<void()> p_Hook) {
    IdleHook = std::move(p_Hook);
}

void Menu_TestChangeCD(std::int32_t p_Discs) {
    platform::ShowSystemCursor(false);
    if (p_Discs != 0) Menu_NeededDiscs = p_Discs;
    if (KelConfig_Version == "CD" && p_Discs != 0) {
        ShowImages(true, false);
        KelDebug_Log("-> Version CD");
        const CString found[3] = {KelCdPath_FindFileOnCd("Kelmora3.cd1"),
                                  KelCdPath_FindFileOnCd("Kelmora3.cd2"),
                                  KelCdPath_FindFileOnCd("Kelmora3.cd3")};
        KelFile_DiscRoot = "";
        for (int disc = 0; disc < 3; ++disc) {
            if (!found[disc].IsEmpty() && (p_Discs & (1 << disc))) {
                KelFile_DiscRoot = found[disc];
                break;
            }
        }
        if (KelFile_DiscRoot.IsEmpty()) {
            for (int disc = 0; disc < 3; ++disc) {
                if (p_Discs & (1 << disc)) {
                    Menu_RequiredDisc = disc + 1;
                    char marker[16];
                    std::snprintf(marker, sizeof marker, "Kelmora3.cd%d", disc + 1);
                    Menu_DiscMarker = marker;
                    break;
                }
            }
            if (Menu_RequiredDisc == 0) {
                // No disc of the mask was ever asked for: a prompt would show no disc and look for
                // a marker without a name until the player quits.
                KelError_Log("Menu_TestChangeCD() : masque de disques %d sans disque connu, pas de demande",
                             p_Discs);
            } else {
                KelDebug_Log("   ---> CD Requis : %d", Menu_RequiredDisc);
                KelSound_StopMusic(0);
                ShowBackgrounds(true, false, false, false);
                ChangeCDLoop();
            }
        } else {
            KelDebug_Log("   ---> Test OK");
        }
    } else if (KelConfig_Version == "DVD") {
        ShowImages(false, true);
        KelDebug_Log("-> Version DVD");
        char marker[24];
        std::snprintf(marker, sizeof marker, "Kelmora%d.dvd", KelConfig_WarpRes);
        Menu_DiscMarker = marker;
        Menu_RequiredDisc = 4;
        const CString face512 = KelCdPath_FindFileOnCd("Kelmora512.dvd");
        const CString face1024 = KelCdPath_FindFileOnCd("Kelmora1024.dvd");
        if (!face1024.IsEmpty() && KelConfig_WarpRes == 1024) {
            KelDebug_Log("Face DVD 1024 trouvée : %s", face1024.c_str());
            KelFile_DiscRoot = face1024;
        } else if (!face512.IsEmpty() && KelConfig_WarpRes == 512) {
            KelDebug_Log("Face DVD 512 trouvée : %s", face512.c_str());
            KelFile_DiscRoot = face512;
        } else {
            if (face512.IsEmpty() && face1024.IsEmpty()) {
                KelDebug_Log("Pas de DVD trouvé");
                ShowBackgrounds(false, KelConfig_WarpRes == 512, KelConfig_WarpRes == 1024, false);
            } else {
                KelDebug_Log("Mauvaise face du DVD trouvée");
                ShowBackgrounds(false, false, false, true);
            }
            ChangeCDLoop();
        }
    } else {
        KelDebug_Log("  Version Flat => Test OK");
    }
    KelDebug_Log("Fin Menu_TestChangeCD");
}

void ChangeCDLoop() {
    platform::ShowSystemCursor(false);
    KelDebug_Log("Debut ChangeCDLoop");
    StartFall();
    Menu_PageCdChange.ReloadSpr();
    if (CElementInterface* image = Menu_PageCdChange.FindElement("IMG_CDNEEDED")) {
        image->loop = image->animating = false;
        image->frame = Menu_RequiredDisc - 1;
        image->hovered = true;
    }
    if (CElementInterface* image = Menu_PageCdChange.FindElement("IMG_DVDNEEDED")) {
        image->loop = image->animating = false;
        image->hovered = true;
    }
    Menu_PageCdChange.bullesOn = true;
    KelMouse_X = 50;
    SetPointerHeight(StartPosition);
    DrawPrompt(true);
    PromptClock.Restart();
    KelMouse_HideCursor();

    for (;;) {
        platform::Msg message;
        if (platform::PeekMessage(message, true)) {
            bool retry = false;
            // Escape, or the window closed (its quit message), ends the game as the frame loop does.
            if (message.message == platform::WM_QUIT ||
                (message.message == platform::WM_KEYDOWN && message.wParam == VirtualKeyEscape)) {
                KelMain_Quit();
            } else if (message.message == platform::WM_KEYDOWN ||
                       message.message == platform::WM_LBUTTONDOWN) {
                retry = true;
                platform::ShowSystemCursor(false);
                KelDebug_Log("retry = true");
                Menu_PageCdChange.bullesOn = false;
                DrawPrompt(false);
            }
            platform::TranslateMessage(message);
            platform::DispatchMessage(message);
            if (!retry) continue;
            KelFile_DiscRoot = KelCdPath_FindFileOnCd(Menu_DiscMarker);
            KelDebug_Log("Path CD retry : %s", KelFile_DiscRoot.c_str());
            if (!KelFile_DiscRoot.IsEmpty()) break;
            platform::ShowSystemCursor(false);
            StartFall();
            PromptClock.Restart();
            continue;
        }
        // Only a step of the fall redraws: once the message rests the loop only polls.
        if (StepFall()) DrawPrompt(true);
        if (IdleHook) IdleHook();
        // A pass of its own: a script's lines come due here, and the loop waits between polls.
        platform::EndIdlePass(IdleSeconds);
    }
    platform::ShowSystemCursor(false);
    KelDebug_Log("Path CD trouvé : %s", KelFile_DiscRoot.c_str());
    KelDebug_Log("Fin ChangeCDLoop");
}

void Menu_ResetDiscPrompt() {
    Menu_NeededDiscs = Menu_RequiredDisc = 0;
    Menu_DiscMarker = "";
    Bubble = Fall();
    PromptClock = KelInterfaceClock();
    IdleHook = nullptr;
}

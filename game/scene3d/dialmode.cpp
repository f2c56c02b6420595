// The dialogue mode (main-loop mode 5): starting and closing a dialogue, its frame step at the
// tick rate and its frame at the loop's rate, the view turned to whoever speaks, the panorama
// characters hidden while they speak, and the list of the player's own characters.
#include "framework/clock.h"
#include "framework/fpconvert.h"
#include "game/kernel/anim.h"
#include "game/kernel/config.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/timer.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/scene3d_testing.h"
#include "game/warp/camera.h"
#include "game/warp/warp.h"
#include "game/warp/warpview.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

std::uint8_t KelDial_Active = 0;
float KelDial_FocaleDame = 80.0f;
float KelDial_FocaleMons = 80.0f;

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
constexpr int MaxPlayers = 100;
constexpr std::size_t MaxPlayerName = 255;

// The single dialogue-mode state. A non-null dialogue means a dialogue runs; previousMode and
// savedFocale are what Close restores; speaker is the last speaker Continue has acted on.
struct Mode {
    std::unique_ptr<CDialogue> dialogue;
    std::int32_t previousMode = 0;
    float savedFocale = 0.0f;
    CString speaker;
    std::vector<std::pair<std::int32_t, std::int32_t>> hidden; // (character id, its animation)
    float angleDame = 0.0f;
    float angleMons = 0.0f;
    float frameTime = 0.0f;
    std::int32_t debugDialogue = 0;
    std::int32_t debugLine = 0;
    CString debugVoice;
};
// A function-local static, built on first use.
Mode& State() {
    static Mode mode;
    return mode;
}

// Each entry holds up to 255 characters and its NUL; the used entries are kept packed in the first
// PlayerCount rows.
char Players[MaxPlayers][MaxPlayerName + 1] = {};
int PlayerCount = 0;

// Folds ASCII letters only. The strings match only when both end together: "Mons" matches "mons",
// "mon" does not.
bool SameNoCase(const char* p_A, const char* p_B) {
    for (; *p_A && *p_B; ++p_A, ++p_B) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(*p_A) != lower(*p_B)) return false;
    }
    return *p_A == *p_B;
}

int FindPlayer(const char* p_Name) {
    for (int i = 0; i < PlayerCount; ++i)
        if (SameNoCase(Players[i], p_Name)) return i;
    return -1;
}

void RefreshDebugCopies() {
    Mode& mode = State();
    mode.debugDialogue = mode.dialogue->GetDialogueNumber();
    mode.debugLine = mode.dialogue->GetLineNumber();
    mode.debugVoice = mode.dialogue->GetCurrentApcName();
}

// Restarts each hidden character's saved animation on track 1; -1 records that none was playing,
// so that character stays stopped. Clearing makes a second call do nothing.
void RestartHidden() {
    for (const auto& [id, animation] : State().hidden)
        if (animation != -1) KelAnim_Start(id, 1, animation);
    State().hidden.clear();
}

// Each id of the speaker has its current animation recorded before it is stopped, so RestartHidden
// can bring it back.
void HideSpeaker() {
    for (const CString& name : State().dialogue->GetSpeakerId()) {
        const std::int32_t id = DefName_GetIdName(0, name.c_str());
        State().hidden.emplace_back(id, KelAnim_GetCurrentAnim(id, 1));
        KelAnim_Stop(id, 1, 0);
    }
}

// Exact and case-sensitive, unlike the player list.
bool IsAbsoluteSpeaker(const CString& p_Name) {
    return p_Name == "dame" || p_Name == "mons";
}

} // namespace

std::int32_t KelDial_ViewWidth() {
    return KelConfig_HnmSize[0];
}
std::int32_t KelDial_ViewHeight() {
    return KelConfig_HnmSize[1];
}

// The subtitle is emptied and the voices stopped even when the start is refused below.
void KelDial_Start(std::int32_t p_Dialogue, std::int32_t p_VoiceOver) {
    Mode& mode = State();
    KelDial_EmptySubtitleText();
    KelDial_StopAllVoices();
    // Checked before the focal is saved: a refused start must not replace the focal that the
    // running dialogue's close restores.
    if (mode.dialogue) {
        KelError_Log("KelDial_Start(long p_NoDial) : mode dialogue déjà initialisé.");
        return;
    }
    mode.savedFocale = KelWarp_Focale;
    const bool voiceOver = p_VoiceOver != 0;
    if (voiceOver)
        mode.dialogue =
            std::make_unique<CDialogue>(KelDisplay_GetScreenWidth(), KelDisplay_GetScreenHeight(), true);
    else
        mode.dialogue = std::make_unique<CDialogue>(KelDial_ViewWidth(), KelDial_ViewHeight(), false);
    mode.dialogue->Open(p_Dialogue);
    // KelMain_SetLoop returns the mode being left, which Close puts back.
    mode.previousMode = KelMain_SetLoop(KelMain_loop_DIAL);
    KelDial_Active = 1;
    if (!voiceOver) {
        CPixelFormat format;
        KelDisplay_GetPixelFormat(format);
        KelDisplay_OpenStretchSurface(KelDial_ViewWidth(), KelDial_ViewHeight(), format);
    }
    // The empty speaker makes the first timed Continue see a change, which hides the speaker and
    // orients the view again.
    mode.speaker = "";
    mode.hidden.clear();
    if (!voiceOver) GereOrientation();
    RefreshDebugCopies();
}

// For "dame" or "mons", the focal comes from the globals and the heading is set through a script
// command: a heading of 90.0 runs "(AngleWarpXNow=90)". For any other speaker the focal comes from
// its data, and the view is aimed by its camera or levelled.
void GereOrientation() {
    Mode& mode = State();
    if (!mode.dialogue) {
        KelError_Quit("GereOrientation : KelDial_Dialogue n'est pas initialisé");
        return;
    }
    const CString speaker = mode.dialogue->GetSpeakerName();
    if (IsAbsoluteSpeaker(speaker)) {
        const bool dame = speaker == "dame";
        KelDebug_Log(dame ? "DAME init" : "MONS init");
        KelWarp_SetFocale(dame ? KelDial_FocaleDame : KelDial_FocaleMons);
        KelWarp_Horizontalize();
        char command[64];
        std::snprintf(command, sizeof command, "(AngleWarpXNow=%d)",
                      TruncateToInt32(dame ? mode.angleDame : mode.angleMons));
        RunOneCommand(command, 1);
        KelDebug_Log("---");
        return;
    }
    KelWarp_SetFocale(mode.dialogue->GetSpeakerFocale());
    if (CCamera* camera = mode.dialogue->GetSpeakerCamera()) {
        KelWarp_OrientationVerticaleCaleeSur(camera->Transform());
    } else {
        // The player's own characters are never shown: they have no camera to miss.
        if (!KelDial_IsPlayerPerso(speaker)) KelDebug_Log("GereOrientation : Pas de camera trouvée");
        KelWarp_Horizontalize();
    }
}

// Steps the dialogue only when the timer raised its tick flag; any other call only draws. A click
// skips to the next line. A false return means the dialogue ended.
bool KelDial_Continue() {
    Mode& mode = State();
    if (!mode.dialogue) {
        KelError_Log("KelDial_Continue() : mode dialogue non initialisé.");
        return false;
    }
    CDialogue& dialogue = *mode.dialogue;
    const double start = CWin32Clock::Now();
    if (KelDebug_InfoOn) RefreshDebugCopies();
    const bool timed = KelTimer_DialTick != 0;
    if (timed) {
        KelTimer_DialTick = 0;
        if (KelMouse_LeftClick) {
            KelMouse_LeftClick = 0;
            if (!dialogue.NextReplique()) return false;
        }
        if (!dialogue.Perform()) return false;
        if (!dialogue.IsModeVoixOff()) {
            const CString speaker = dialogue.GetSpeakerName();
            // On a change of speaker, the characters hidden for the previous one come back first.
            // A player character gets the view turned half a turn. Leaving one for a speaker other
            // than "dame" or "mons" turns it back; those two set their heading by command.
            if (speaker != mode.speaker) {
                RestartHidden();
                if (KelDial_IsPlayerPerso(speaker)) {
                    GereOrientation();
                    mode.speaker = speaker;
                    KelWarp_TurnX(Pi);
                } else {
                    KelDebug_Log("SpeakerName : %s", speaker.c_str());
                    GereOrientation();
                    if (KelDial_IsPlayerPerso(mode.speaker) && !IsAbsoluteSpeaker(speaker)) KelWarp_TurnX(Pi);
                    mode.speaker = speaker;
                    HideSpeaker();
                }
                // After reorienting, the line is stepped again and the call returns before
                // drawing, so no frame is shown or timed for this tick.
                dialogue.Perform();
                return true;
            }
        }
    }
    // Drawing happens on every call that reaches here, ticked or not.
    KelDisplay_LockSurface();
    if (CBitmap* surface = KelDisplay_GetDrawSurface()) dialogue.Render(*surface);
    KelDisplay_UnlockSurface();
    KelDisplay_WindowFlip(2);
    // Only ticked frames are timed; other frames leave the last value.
    if (timed) mode.frameTime = static_cast<float>(CWin32Clock::Now() - start);
    return true;
}

// Undoes Start in reverse: hidden characters restarted, a pending half turn undone, focal
// restored, and the stretch surface closed with the projection reset to the screen. Only after the
// dialogue is freed and the loop mode restored does the script resume.
void KelDial_Close() {
    Mode& mode = State();
    if (!mode.dialogue) {
        KelError_Log("KelDial_Close() : mode dialogue non initialisé.");
        return;
    }
    RestartHidden();
    const bool voiceOver = mode.dialogue->IsModeVoixOff();
    // A player character as last speaker left the view turned half a turn; the second turn
    // restores it.
    if (!voiceOver && KelDial_IsPlayerPerso(mode.speaker)) KelWarp_TurnX(Pi);
    KelWarp_SetFocale(mode.savedFocale);
    if (!voiceOver) {
        KelDisplay_CloseStretchSurface();
        KelWarp_SetProjection(KelDisplay_GetScreenWidth(), KelDisplay_GetScreenHeight());
    }
    mode.dialogue->Close();
    mode.dialogue.reset();
    KelMain_SetLoop(mode.previousMode);
    KelDial_Active = 0;
    Interp_CloseInterrupt(false);
}

// Unlike Close, leaves hidden characters, focal, view and loop mode as they are.
void KelDial_ReleaseOnQuit() {
    Mode& mode = State();
    if (!mode.dialogue) return;
    mode.dialogue->Close();
    mode.dialogue.reset();
    KelDial_Active = 0;
}

void KelDial_DisplayText(CBitmap& p_Surface) {
    if (!State().dialogue) {
        KelError_Log("KelDial_DisplayText() : mode dialogue non initialisé.");
        return;
    }
    State().dialogue->DisplayText(p_Surface);
}

void KelDial_SetAngleDame(float p_Heading) {
    State().angleDame = p_Heading;
}
void KelDial_SetAngleMons(float p_Heading) {
    State().angleMons = p_Heading;
}

bool KelDial_AddPlayerPerso(const CString& p_Name) {
    // A duplicate is refused silently, before the capacity and length checks.
    if (FindPlayer(p_Name.c_str()) >= 0 || PlayerCount >= MaxPlayers) return false;
    // An entry holds 255 characters: a longer name would be cut into another one.
    if (std::strlen(p_Name.c_str()) > MaxPlayerName) {
        KelError_Log("KelDial_AddPlayerPerso() : nom trop long (%zu caractères), refusé.",
                     std::strlen(p_Name.c_str()));
        return false;
    }
    // The length check leaves room for the name and its NUL in the 256-byte entry.
    std::strcpy(Players[PlayerCount++], p_Name.c_str());
    return true;
}

bool KelDial_RemovePlayerPerso(const CString& p_Name) {
    const int at = FindPlayer(p_Name.c_str());
    if (at < 0) return false;
    // Later entries shift down one row, keeping their order and the table packed; the freed last
    // row is zeroed.
    for (int i = at; i + 1 < PlayerCount; ++i)
        std::memcpy(Players[i], Players[i + 1], sizeof Players[i]);
    --PlayerCount;
    std::memset(Players[PlayerCount], 0, sizeof Players[PlayerCount]);
    return true;
}

bool KelDial_IsPlayerPerso(const CString& p_Name) {
    return FindPlayer(p_Name.c_str()) >= 0;
}

void KelDial_ClearPlayerPersos() {
    std::memset(Players, 0, sizeof Players);
    PlayerCount = 0;
}

namespace {
// 0 for each phase while no dialogue runs.
float Phase(CDialogue::Phase p_Phase) {
    return State().dialogue ? static_cast<float>(State().dialogue->GetPhaseTime(p_Phase)) : 0.0f;
}
} // namespace

std::int32_t KelDial_GetFrame() {
    return State().dialogue ? static_cast<std::int32_t>(State().dialogue->GetFrame()) : 0;
}
float KelDial_GetWarpTime() {
    return Phase(CDialogue::PhaseWarp);
}
float KelDial_GetHnmTime() {
    return Phase(CDialogue::PhaseHnm);
}
float KelDial_GetMorphTime() {
    return Phase(CDialogue::PhaseMorph);
}
float KelDial_GetBlitTime() {
    return Phase(CDialogue::PhaseBlit);
}
float KelDial_GetDisplayTime() {
    return Phase(CDialogue::PhaseDisplay);
}
float KelDial_GetFrameTime() {
    return State().frameTime;
}
std::int32_t KelDial_GetDialogue() {
    return State().debugDialogue;
}
std::int32_t KelDial_GetReplique() {
    return State().debugLine;
}
CString KelDial_GetVoiceFile() {
    return State().debugVoice;
}

// ReleaseOnQuit frees a running dialogue before the state is replaced, so its close runs. All the
// rest, player list and focals included, returns to start-up values.
void KelDial_ResetState() {
    KelDial_ReleaseOnQuit();
    State() = Mode{};
    std::memset(Players, 0, sizeof Players);
    PlayerCount = 0;
    KelDial_Active = 0;
    KelDial_FocaleDame = KelDial_FocaleMons = 80.0f;
}

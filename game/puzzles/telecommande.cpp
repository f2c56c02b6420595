// The remote control: four animated buttons. In hoggar.wam A acts once and B and C choose which
// world's objects stand in the room; in any other world file D sends the game to chapter 607.
#include "game/puzzles/hand_overlays.h"
#include "game/puzzles/puzzles_testing.h"

#include "game/kernel/display.h"
#include "game/puzzles/overlay.h"
#include "game/puzzles/unit_support.h"

namespace {

using namespace puzzle_support;

// Runs the remote-control overlay: four buttons drawn from one sprite bank around the screen
// centre. Each PuzzleTelecommande_Continue call draws through Overlay.Frame with Draw and animates
// the hovered button in PuzzleTelecommande_Survol. On a left click it presses the first button
// under the cursor that works in the current world file, and a right click makes it return false.
// Hover state and frames live in S, while button A's once-only use is kept in interpreter flag
// 404, which both hides A's sprite and blocks its hover.
constexpr double TickRate = 15.0;
constexpr std::int32_t ButtonAUsedFlag = 404;

// This order is also the hit-test and draw order: ButtonUnderCursor returns the lowest colliding
// index, and Draw starts at B once A is used.
enum Button : std::int32_t { A, B, C, D, ButtonCount };

struct ButtonDesc {
    std::int32_t firstSprite;
    std::int32_t testX, testY; // hit-tested as the first sprite there, from the screen centre
    std::int32_t drawX, drawY;
    std::int32_t lastFrame;
    bool hoggarOnly; // works in hoggar.wam only; else everywhere but hoggar.wam
};
// Sprite numbers follow from firstSprite plus frames 0 to lastFrame: A uses 0-13, B 14-28, C 29-43
// and D 44-58, so 59 and 60, which Draw uses for the remote's body, come after them. A's test
// point sits two pixels right of its draw point.
constexpr ButtonDesc Buttons[ButtonCount] = {
    {0, -152, -212, -154, -212, 13, true},
    {14, -140, -19, -140, -19, 14, true},
    {29, 48, -145, 48, -145, 14, true},
    {44, -129, -140, -129, -140, 14, false},
};

// At most one hover entry is set, since Survol clears them all before setting one; frame is the
// offset added to firstSprite when drawing.
struct State {
    std::uint8_t hover[ButtonCount] = {};
    std::int32_t frame[ButtonCount] = {};
    KelOverlayTimer timer;
};
State S;

KelOverlay Overlay(KelOverlays::Telecommande, KelOverlays::TelecommandeBanks);

const CString& RemoteBank() {
    return Overlay.Bank(1);
}

bool InHoggar() {
    return LowerWamName() == "hoggar.wam";
}

// True when the button's world matches: A, B and C only in hoggar.wam, D only elsewhere.
bool Works(std::int32_t p_Button, bool p_Hoggar) {
    return Buttons[p_Button].hoggarOnly == p_Hoggar;
}

void ResetHovers() {
    for (std::int32_t i = 0; i < ButtonCount; ++i) {
        S.hover[i] = 0;
        S.frame[i] = 0;
    }
}

// The first button whose test sprite lies under the cursor, -1 for none.
std::int32_t ButtonUnderCursor(std::int32_t p_From = 0) {
    const std::int32_t cx = KelDisplay_GetScreenWidth() / 2;
    const std::int32_t cy = KelDisplay_GetScreenHeight() / 2;
    // Starting at p_From lets a caller walk past one colliding button to the next one under the
    // same point.
    for (std::int32_t i = p_From; i < ButtonCount; ++i) {
        const ButtonDesc& b = Buttons[i];
        if (KelSpr_Collision(RemoteBank(), b.firstSprite, cx + b.testX, cy + b.testY, Cursor())) return i;
    }
    return -1;
}

void Draw(std::int32_t p_Cx, std::int32_t p_Cy) {
    const bool aUsed = Interp_Flags[ButtonAUsedFlag] != 0;
    // The body sprite switches from 59 to 60 once A has been used, and the loop then skips A's own
    // sprite.
    KelSpr_AffCentre(RemoteBank(), aUsed ? 60 : 59, p_Cx, p_Cy, Overlay.opacity);
    for (std::int32_t i = aUsed ? B : A; i < ButtonCount; ++i) {
        const ButtonDesc& b = Buttons[i];
        KelSpr_Aff(RemoteBank(), b.firstSprite + S.frame[i], p_Cx + b.drawX, p_Cy + b.drawY, Overlay.opacity);
    }
}

void HideWorldObjects() {
    Run("(HideObjet=CMP_BAGDAD)");
    Run("(HideObjet=CMP_BAGDADFIN)");
    Run("(HideObjet=CMP_HOGGAR)");
    Run("(HideObjet=CMP_PALEO)");
    Run("(HideObjet=CMP_PALEOFIN)");
}

// Writes flags 400 to 403 as one pattern; B uses it to set one of 400 or 401 and clear the rest.
void SetShownFlags(std::int32_t p_400, std::int32_t p_401, std::int32_t p_402, std::int32_t p_403) {
    Interp_Flags[400] = p_400;
    Interp_Flags[401] = p_401;
    Interp_Flags[402] = p_402;
    Interp_Flags[403] = p_403;
}

void Press(std::int32_t p_Button) {
    switch (p_Button) {
    case A:
        // A acts once per game state: the same flag ends its action here and makes Draw and Survol
        // hide and freeze it.
        if (Interp_Flags[ButtonAUsedFlag] != 0) return;
        Interp_Flags[ButtonAUsedFlag] = 1;
        Run("(PlaySound=51)");
        ResetHovers();
        return;
    case B:
        // Every world object is hidden first so that only the one chosen below stands in the room;
        // flag 908 picks CMP_BAGDAD with flag 400, or CMP_BAGDADFIN with flag 401.
        HideWorldObjects();
        if (Interp_Flags[908] == 0) {
            SetShownFlags(1, 0, 0, 0);
            Run("(ShowObjet=CMP_BAGDAD)");
        } else {
            SetShownFlags(0, 1, 0, 0);
            Run("(ShowObjet=CMP_BAGDADFIN)");
        }
        Run("(PlaySound=50)");
        return;
    case C:
        // Like B, but flag 605 picks CMP_PALEO with flag 402 or CMP_PALEOFIN with flag 403, and
        // 400 and 401 are cleared.
        HideWorldObjects();
        Interp_Flags[400] = 0;
        Interp_Flags[401] = 0;
        if (Interp_Flags[605] == 0) {
            Interp_Flags[402] = 1;
            Interp_Flags[403] = 0;
            Run("(ShowObjet=CMP_PALEO)");
        } else {
            Interp_Flags[402] = 0;
            Interp_Flags[403] = 1;
            Run("(ShowObjet=CMP_PALEOFIN)");
        }
        Run("(PlaySound=50)");
        return;
    default:
        // The remote stays open over the new chapter until a right click.
        ResetHovers();
        // Only these four objects are hidden here; CMP_HOGGAR is left as it stands before the
        // chapter change.
        Run("(HideObjet=CMP_PALEO)");
        Run("(HideObjet=CMP_PALEOFIN)");
        Run("(HideObjet=CMP_BAGDAD)");
        Run("(HideObjet=CMP_BAGDADFIN)");
        Run("(PlaySound=50)");
        Run("(Chapter=607)");
        return;
    }
}

} // namespace

void PuzzleTelecommande_MainInit() {
    PuzzleTelecommande_ReloadSprBank();
}

void PuzzleTelecommande_MainClose() {
    Overlay.CloseBanks();
}

void PuzzleTelecommande_ReloadSprBank() {
    Overlay.ReloadSprBank();
}

void PuzzleTelecommande_Start() {
    Overlay.Start();
}

void PuzzleTelecommande_Close() {
    Overlay.Close();
}

// Hovering the same button keeps looping its frames, so B at frame 14 wraps to 0 on the next tick.
// A newly hovered button resets every frame to 0 and restarts the timer.
void PuzzleTelecommande_Survol() {
    const std::int32_t i = ButtonUnderCursor();
    if (i < 0) {
        ResetHovers();
        return;
    }
    // Returns before ResetHovers, so hovering a used A changes no hover state at all.
    if (i == A && Interp_Flags[ButtonAUsedFlag] != 0) return;
    if (S.hover[i] != 0) {
        if (S.timer.Tick(TickRate)) S.frame[i] = S.frame[i] == Buttons[i].lastFrame ? 0 : S.frame[i] + 1;
        return;
    }
    ResetHovers();
    // A button that does not work in this world still clears the other hovers but gets none
    // itself.
    if (!Works(i, InHoggar())) return;
    S.hover[i] = 1;
    S.timer.Restart();
}

bool PuzzleTelecommande_Continue() {
    Overlay.Frame(&Draw);
    PuzzleTelecommande_Survol();
    if (KelMouse_LeftClick != 0) {
        // The first left click while the remote is open sets flags 427 and 425 and swaps
        // CMP_KELMORE for CMP_KELMOREFIGE; later clicks skip this.
        if (Interp_Flags[427] == 0) {
            Interp_Flags[427] = 1;
            Interp_Flags[425] = 0;
            Run("(ShowPerso=CMP_KELMOREFIGE)");
            Run("(HidePerso=CMP_KELMORE)");
        }
        const bool hoggar = InHoggar();
        // Buttons can overlap: the loop walks every colliding button in index order and presses
        // only the first that works here, so an inactive button does not mask an active one below
        // it.
        for (std::int32_t i = ButtonUnderCursor(); i >= 0; i = ButtonUnderCursor(i + 1))
            if (Works(i, hoggar)) {
                Press(i);
                break;
            }
        // Both clicks are cleared so that a right click in the same frame does not close the
        // remote.
        KelMouse_LeftClick = 0;
        KelMouse_RightClick = 0;
        return true;
    }
    // True keeps the remote open; a pending right click returns false.
    return KelMouse_RightClick == 0;
}

// Rebuilding Overlay as well as S puts the remote back in its freshly constructed state.
void PuzzleTelecommande_ResetState() {
    S = State{};
    Overlay = KelOverlay(KelOverlays::Telecommande, KelOverlays::TelecommandeBanks);
}

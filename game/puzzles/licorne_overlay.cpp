// The unicorn race screen (main-loop mode 11): beacons laid, moved and sent back with the mouse,
// the start click, the race's sounds and its end, drawn by the race's 3D display.
#include "framework/clock.h"
#include "game/kernel/display.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/puzzles/licorne.h"
#include "game/puzzles/licorne_display.h"
#include "game/puzzles/overlay.h"
#include "game/puzzles/puzzles_testing.h"
#include "game/sound/sound.h"
#include "game/sprite/kelspr.h"
#include "game/ui/interfacejeu.h"
#include "game/warp/warp.h"

#include <memory>

namespace {

using namespace licorne;

// The race logic's view of the display. Kept here, its only maker: a unit that saw this final
// class's inline calls into the display could be made to need the display by the optimiser's
// devirtualisation, and the race logic is linked without the display in its tests.
class LicorneSceneOf final : public LicorneScene {
public:
    explicit LicorneSceneOf(CPuzzle_Licorne& p_Display) : m_Display(p_Display) {}
    CVector3 GetNodePosition(std::int32_t p_Column, std::int32_t p_Row) const override {
        return m_Display.GetNodePosition(p_Column, p_Row);
    }
    void SetPionPosition(std::int32_t p_Beacon, const CVector3& p_Position) override {
        m_Display.SetPionPosition(p_Beacon, p_Position);
    }
    void SetPionScale(std::int32_t p_Beacon, float p_Scale) override {
        m_Display.SetPionScale(p_Beacon, p_Scale);
    }
    void SetLicornePosition(const CVector3& p_Position) override { m_Display.SetLicornePosition(p_Position); }
    CVector3 GetLicornePosition() const override { return m_Display.GetLicornePosition(); }
    void SetLicorneHeading(float p_Radians) override { m_Display.SetLicorneHeading(p_Radians); }
    void SetLicorneFrame(std::int32_t p_Animation, std::int32_t p_Frame) override {
        m_Display.SetLicorneFrame(p_Animation, p_Frame);
    }
    std::int32_t GetLicorneFrameCount(std::int32_t p_Animation) const override {
        return m_Display.GetLicorneFrameCount(p_Animation);
    }
    void SetTribetePosition(const CVector3& p_Position) override { m_Display.SetTribetePosition(p_Position); }
    CVector3 GetTribetePosition() const override { return m_Display.GetTribetePosition(); }
    void SetTribeteHeading(float p_Radians) override { m_Display.SetTribeteHeading(p_Radians); }
    void SetTribeteFrame(std::int32_t p_Animation, std::int32_t p_Frame) override {
        m_Display.SetTribeteFrame(p_Animation, p_Frame);
    }
    std::int32_t GetTribeteFrameCount(std::int32_t p_Animation) const override {
        return m_Display.GetTribeteFrameCount(p_Animation);
    }

private:
    // A reference only: the display must outlive this object, which ReleaseDisplay ensures by
    // unhooking and dropping the scene before the display.
    CPuzzle_Licorne& m_Display;
};

// Frames of the Interface.spr bank: PointerFrame is drawn from its corner at the mouse, while 13
// to 24 are hover frames drawn centred and cycled by KelLicorne_Continue.
constexpr std::int32_t PointerFrame = 40;
constexpr std::int32_t FirstHoverFrame = 13, LastHoverFrame = 24;

constexpr KelOverlayOptions Options{KelMain_loop_LICORNE,
                                    "KelLicorne_Start(): deja en KelMain_loop_LICORNE!!",
                                    "KelLicorne_Open() : déjà ouvert.",
                                    "KelLicorne_Close() : déjà fermé.",
                                    KelOverlayCursor::None,
                                    "Licorne stop",
                                    false,
                                    true,
                                    false,
                                    true,
                                    false};
constexpr KelOverlayBank Banks[] = {
    {"Interface.spr", KelOverlayBankName::Fixed,
     "KelLicorne_ReloadSprBank() : pb ouverture spr global (%s)."},
};

// All of the screen's changing state sits in one object, so KelLicorne_ResetScreen can restore
// every default with a single assignment.
struct Screen {
    KelOverlay life{Options, Banks};
    // Made at each opening with the screen's size, released at closing.
    std::unique_ptr<CPuzzle_Licorne> display;
    // Refers into display, so the two are made in that order and released in the reverse one.
    std::unique_ptr<LicorneSceneOf> scene;
    // PointerFrame means the plain pointer; any other value is the hover frame being shown.
    std::int32_t cursorFrame = PointerFrame;
    KelOverlayTimer cursorClock;
    float cursorOpacity = 1.0f;
};
Screen S;

const CString& Bank() {
    return S.life.Bank(0);
}

CString Sound(const char* p_File) {
    return KelFile_GetSfxPath(CString(p_File));
}

void PlayEffect(const char* p_File) {
    const CString path = Sound(p_File);
    KelSound_LoadSfx(path, 0, KelSound_KindSfx);
    KelSound_PlaySfx(path);
}

void StopRaceLoop() {
    const CString path = Sound("sound810.apc");
    if (KelSound_IsSfxPlaying(path)) KelSound_StopSfx(path);
}

void ReleaseDisplay() {
    // The race logic is unhooked first, then the scene goes before the display it refers to; with
    // nothing made, the resets do nothing.
    SetScene(nullptr);
    S.scene.reset();
    S.display.reset();
}

void HoverCursor() {
    // Starts the hover cycle only from the pointer, so calling it on every frame while hovering
    // does not keep sending the cycle back to frame 13.
    if (S.cursorFrame == PointerFrame) S.cursorFrame = FirstHoverFrame;
}

// What Start does once the mode is entered: the display, the board's spacings, the beacons at
// rest and the runners.
void Open() {
    // Drops any earlier display and scene before making new ones at the current screen size.
    ReleaseDisplay();
    S.display = std::make_unique<CPuzzle_Licorne>(KelDisplay_GetScreenWidth(), KelDisplay_GetScreenHeight());
    S.display->Open();
    S.scene = std::make_unique<LicorneSceneOf>(*S.display);
    SetScene(S.scene.get());

    Race& race = State();
    // The spacings come from one diagonal step of the node table: nodes at x 10, z 5 and x 14, z 8
    // give spacings of 4 and 3, positive whichever way the table runs.
    const CVector3 p00 = S.display->GetNodePosition(0, 0);
    const CVector3 p11 = S.display->GetNodePosition(1, 1);
    race.columnSpacing = std::abs(p11.x - p00.x);
    race.rowSpacing = std::abs(p11.z - p00.z);
    race.laid = 0;
    // Beacons at rest stand in row 7, the last node row, with beacon i in column i. A reserve
    // beacon whose move is cancelled returns to this node.
    for (std::int32_t i = 0; i < BeaconCount; ++i) {
        race.beaconX[static_cast<std::size_t>(i)] = i;
        race.beaconY[static_cast<std::size_t>(i)] = 7;
    }
    race.moving = -1;
    race.movingIsNew = 0;
    // Written after the loop, so the finish beacon holds its fixed node whatever the loop set.
    race.beaconX[FinishBeacon] = FinishX;
    race.beaconY[FinishBeacon] = FinishY;
    KelLicorne_Reset();
    S.cursorFrame = PointerFrame;
    S.cursorClock.Restart();
}

void MoveBeacon(Race& p_Race) {
    const std::int32_t b = p_Race.moving;
    const auto index = static_cast<std::size_t>(b);
    // A right click cancels the move: the beacon returns to its stored node, and laid stays
    // unchanged even for a beacon taken from the reserve.
    if (KelMouse_RightClick != 0) {
        PlayEffect("sound805.apc");
        S.display->SetPionScale(b, 2.0f);
        S.display->SetPionPosition(b,
                                   S.display->GetNodePosition(p_Race.beaconX[index], p_Race.beaconY[index]));
        p_Race.moving = -1;
        p_Race.movingIsNew = 0;
        KelMouse_RightClick = 0;
        S.cursorFrame = PointerFrame;
        return;
    }
    std::int32_t column, row;
    // The beacon is set down only on a left click while the drag reports a node. The node is then
    // stored, the pawn moves there at scale 2, and the cursor starts hovering.
    if (KelLicorne_DragBalise(b, column, row) && KelMouse_LeftClick != 0) {
        KelDebug_Log("Balise #%d placée en (%d;%d)", b, column, row);
        PlayEffect("sound809.apc");
        p_Race.beaconX[index] = column;
        p_Race.beaconY[index] = row;
        S.display->SetPionPosition(b, S.display->GetNodePosition(column, row));
        S.display->SetPionScale(b, 2.0f);
        KelLicorne_CaseToScreen(column, row, KelMouse_X, KelMouse_Y);
        S.cursorFrame = FirstHoverFrame;
        p_Race.moving = -1;
        // Only a beacon from the reserve adds to laid; since it was given index laid, the laid
        // beacons fill indices 0 to laid - 1.
        if (p_Race.movingIsNew != 0) {
            ++p_Race.laid;
            p_Race.movingIsNew = 0;
        }
        if (p_Race.laid == BeaconCount) KelDebug_Log("Les 4 Balises sont placées !!!");
    }
    // A left click that placed nothing is consumed here, so it cannot act on the next frame.
    KelMouse_LeftClick = 0;
}

void MouseOnBoard() {
    Race& race = State();
    if (race.moving >= 0) {
        MoveBeacon(race);
        return;
    }
    std::int32_t column, row;
    if (KelLicorne_CaseUnderCursor(column, row)) {
        bool overBeacon = false;
        // Only laid beacons are tested. A click is cleared once it picks a beacon, so when several
        // share the node, the lowest index is the one picked.
        for (std::int32_t i = 0; i < race.laid; ++i) {
            if (race.beaconX[static_cast<std::size_t>(i)] != column ||
                race.beaconY[static_cast<std::size_t>(i)] != row)
                continue;
            overBeacon = true;
            if (KelMouse_LeftClick != 0) {
                PlayEffect("sound806.apc");
                race.moving = i;
                KelMouse_LeftClick = 0;
            }
        }
        // Clicking the start node builds the path from the laid beacons, however many there are,
        // and starts the race. A click already taken by a beacon on that node does not start it.
        if (column == StartX && row == StartY) {
            if (KelMouse_LeftClick != 0) {
                PlayEffect("sound803.apc");
                KelMouse_LeftClick = 0;
                KelLicorne_BuildNodeList(race.path, race.laid);
                race.running = 1;
            }
            HoverCursor();
        } else if (overBeacon) {
            HoverCursor();
        } else {
            S.cursorFrame = PointerFrame;
        }
        return;
    }
    // The reserve gives a beacon only while fewer than BeaconCount are laid, and the one it gives
    // is index laid, the first not yet placed.
    if (KelLicorne_CursorOnReserve() && race.laid < BeaconCount) {
        if (KelMouse_LeftClick != 0) {
            PlayEffect("sound806.apc");
            race.movingIsNew = 1;
            race.moving = race.laid;
            KelMouse_LeftClick = 0;
        }
        HoverCursor();
    } else {
        S.cursorFrame = PointerFrame;
    }
}

void Draw() {
    const Race& race = State();
    // The warp picture goes into the working surface and the 3D display into the draw surface; the
    // cursor is drawn over them, but not during the race or while a beacon is carried.
    KelDisplay_LockSurface();
    KelSpr_SetSurface(KelDisplay_GetWorkingSurface());
    KelWarp_Draw(KelDisplay_GetWorkingSurface());
    if (S.display) S.display->Display(*KelDisplay_GetDrawSurface(), 0, race.moving);
    if (race.running == 0 && race.moving < 0) {
        if (S.cursorFrame == PointerFrame)
            KelSpr_Aff(Bank(), PointerFrame, KelMouse_X, KelMouse_Y, S.cursorOpacity);
        else
            KelSpr_AffCentre(Bank(), S.cursorFrame, KelMouse_X, KelMouse_Y, S.cursorOpacity);
    }
    KelDisplay_UnlockSurface();
    KelDisplay_WindowFlip(0);
}

} // namespace

void KelLicorne_MainClose() {
    ReleaseDisplay();
    S.life.CloseBanks();
}

void KelLicorne_ReloadSprBank() {
    S.life.ReloadSprBank();
}

void KelLicorne_Start() {
    KelMain_InputFrozen = 1;
    // Start runs Open only when the mode is entered; the cursor set-up and the cinema command
    // follow only in that case.
    if (S.life.Start(&Open)) {
        KelInterfaceJeu_SetCurseur(Bank(), PointerFrame);
        S.cursorOpacity = 1.0f;
        RunOneCommand("(Cinema=77,fps=25)", 0);
    }
    // Released on a refused opening too: a frozen input ignores Escape as well.
    KelMain_InputFrozen = 0;
}

bool KelLicorne_Continue() {
    Race& race = State();
    // The mouse acts on the board only while no race runs.
    if (race.running == 0) MouseOnBoard();
    // Steps the hover cycle at most once per 1/25 s: 13, 14, up to 24, then back to 13, twelve
    // frames a cycle.
    if (S.cursorClock.Elapsed() > 1.0 / 25.0) {
        S.cursorClock.Restart();
        if (S.cursorFrame != PointerFrame)
            S.cursorFrame = S.cursorFrame >= LastHoverFrame ? FirstHoverFrame : S.cursorFrame + 1;
    }
    KelLicorne_Avance();

    const CString loop = Sound("sound810.apc");
    // During a race the loop sound is restarted whenever it has stopped; on any frame without a
    // race it is stopped.
    if (race.running != 0) {
        if (!KelSound_IsSfxPlaying(loop)) {
            KelSound_LoadSfx(loop, 0, KelSound_KindSfx);
            KelSound_PlaySfx(loop);
        }
    } else {
        StopRaceLoop();
    }

    // A win runs the scenario commands and returns false, the only false return, which skips this
    // frame's drawing and click clearing.
    if (race.running != 0 && race.won != 0) {
        PlayEffect("sound803.apc");
        for (const char* command : {"(Flag147=0)", "(Flag149=1)", "(Flag146=1)", "(StopMusik=1)",
                                    "(SacADos=BAG_CORNE_LICORNE)", "(ObjetEnMain=BAG_CORNE_LICORNE)"})
            RunOneCommand(command, 0);
        return false;
    }
    // When caught, the race is reset, any carried beacon is let go and the pointer cursor comes
    // back.
    if (race.running != 0 && race.caught != 0) {
        PlayEffect("sound804.apc");
        KelLicorne_Reset();
        race.moving = -1;
        race.movingIsNew = 0;
        S.cursorFrame = PointerFrame;
    }

    Draw();
    // Clicks left unconsumed this frame are cleared so they cannot act on a later one.
    KelMouse_LeftClick = 0;
    KelMouse_RightClick = 0;
    return true;
}

void KelLicorne_Close() {
    S.life.Close([] {
        StopRaceLoop();
        ReleaseDisplay();
    });
}

void KelLicorne_ResetScreen() {
    // Every field goes back to its default, releasing any display and scene still held.
    S = Screen{};
}

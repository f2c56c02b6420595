// The tower map: the plan of the tower at the screen centre and, in tourmagi.wam, the demon's and
// the player's pawns animated on their squares.
#include "game/puzzles/cartetour.h"
#include "game/puzzles/puzzles_testing.h"

#include "game/kernel/display.h"
#include "game/kernel/input.h"
#include "game/sprite/kelspr.h"
#include "game/puzzles/overlay.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/tour.h"

namespace {

constexpr std::int32_t Squares = KelCarteTour_SquareCount;
static_assert(Squares == PuzzleTour_LastSquare - PuzzleTour_FirstSquare + 1);
constexpr std::int32_t DemonFirst = 0;
constexpr std::int32_t DemonAheadLast = 29;
constexpr std::int32_t DemonBehindFirst = 30;
constexpr std::int32_t DemonBehindLast = 74;
constexpr std::int32_t PlayerFirst = 75;
constexpr std::int32_t PlayerLast = 157;
constexpr double PawnRate = 15.0;

enum Bank : std::size_t { PlanBank, PawnBank };

struct TowerMap {
    KelOverlay overlay{KelOverlays::CarteTour, KelOverlays::CarteTourBanks};
    std::int32_t x[Squares] = {};
    std::int32_t y[Squares] = {};
    std::int32_t demonFrame = 0;
    std::int32_t playerFrame = PlayerFirst;
    KelOverlayTimer timer;
};
TowerMap M;

bool DemonAhead() {
    return CaseDemon > CaseJoueur;
}

void Resets() {
    M.timer.Restart();
    M.playerFrame = PlayerFirst;
    M.demonFrame = DemonAhead() ? DemonFirst : DemonBehindFirst;
}

// Only wrapped, never moved into their range: a frame of the other range runs on to its end.
void StepFrames() {
    M.demonFrame += 1;
    M.playerFrame += 1;
    if (DemonAhead()) {
        if (M.demonFrame > DemonAheadLast) M.demonFrame = DemonFirst;
    } else if (M.demonFrame > DemonBehindLast) {
        M.demonFrame = DemonBehindFirst;
    }
    if (M.playerFrame > PlayerLast) M.playerFrame = PlayerFirst;
}

// A square from a damaged save lies outside the plan: its pawn is not drawn.
void DrawPawn(std::int32_t p_Square, std::int32_t p_Frame, std::int32_t p_Lift, float p_Scale) {
    const std::int32_t i = p_Square - PuzzleTour_FirstSquare;
    if (i < 0 || i >= Squares) return;
    KelSpr_Aff(M.overlay.Bank(PawnBank), p_Frame,
               static_cast<std::int32_t>(static_cast<float>(M.x[i]) * p_Scale),
               static_cast<std::int32_t>(static_cast<float>(M.y[i] - p_Lift) * p_Scale), M.overlay.opacity);
}

void Draw(std::int32_t p_CentreX, std::int32_t p_CentreY) {
    const float scale = static_cast<float>(KelDisplay_GetScreenWidth()) * 0.00125f;
    // Centred: the pawns' squares are screen positions around the centre, so a plan whose corner
    // sat at the centre could never hold them.
    KelSpr_AffCentre(M.overlay.Bank(PlanBank), 0, p_CentreX, p_CentreY, M.overlay.opacity);
    if (Puzzle_FlagTour == 0) return;
    if (M.timer.Tick(PawnRate)) StepFrames();
    DrawPawn(CaseDemon, M.demonFrame, 15, scale);
    DrawPawn(CaseJoueur, M.playerFrame, 25, scale);
}

} // namespace

void KelCarteTour_MainInit() {
    for (std::int32_t i = 0; i < Squares; ++i) {
        M.x[i] = KelCarteTour_SquareX[i];
        M.y[i] = KelCarteTour_SquareY[i];
    }
}

void KelCarteTour_MainClose() {
    M.overlay.CloseBanks();
}

void KelCarteTour_ReloadSprBank() {
    M.overlay.ReloadSprBank();
}

void KelCarteTour_Start() {
    if (M.overlay.Bank(PlanBank).Length() == 0 || M.overlay.Bank(PawnBank).Length() == 0)
        KelCarteTour_ReloadSprBank();
    M.overlay.Start(&Resets);
}

bool KelCarteTour_Continue() {
    M.overlay.Frame(&Draw);
    if (KelMouse_LeftClick == 0 && KelMouse_RightClick == 0) return true;
    KelMouse_LeftClick = 0;
    KelMouse_RightClick = 0;
    return false;
}

void KelCarteTour_Close() {
    M.overlay.Close();
}

void KelCarteTour_ResetState() {
    M = TowerMap{};
}

// The chest of sixteen drawers in pmagi.wam views 111 and 112: four drawers opened in a set order,
// every other one closed, open the cupboard, whose lamp and pull-cord then animate.
#include "game/kernel/interp_frame.h"
#include "game/kernel/log.h"
#include "game/puzzles/drawers.h"
#include "game/puzzles/objanim.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/puzzles_testing.h"
#include "game/puzzles/unit_support.h"
#include "game/puzzles/units.h"
#include "game/warp/spw.h"

#include <cstdio>

namespace {

using namespace puzzle_support;

// Runs the sixteen-drawer puzzle. PuzzleTiroirs_Continue toggles the drawer whose object was
// clicked. Toggle keeps the open grid, the open count and the step reached in D, mirrors them in
// interpreter flags, and marks the puzzle solved on step 4. After that each Continue call runs
// EndStages, which plays the cupboard animation, then the lamp and cord together, and finally
// reports through PuzzleTiroirs_Resolu. Init sets up a fresh game when flag 917 is clear, or
// rebuilds D from flags 812, 818 and 850 to 865 when the unit's first-entry byte is set, then
// redraws every drawer and animation.
constexpr std::int32_t Rows = 4;
constexpr std::int32_t Columns = 4;
constexpr std::int32_t SetUpFlag = 917;
constexpr std::int32_t SolvedFlag = 812;
constexpr std::int32_t StepFlag = 818;
// Drawer (r, c), both counted from 0, uses flag 850 + 4r + c, so flags 850 to 865.
constexpr std::int32_t GridFlag = 850;
constexpr std::int32_t LastStep = 4;
constexpr std::int32_t Closed = 0;
constexpr std::int32_t Open = 1;

// A drawer that belongs to the solution order, with its place in that order.
struct StepDrawer {
    std::int32_t row;
    std::int32_t column;
    std::int32_t step;
};
// Rows and columns from 1.
constexpr StepDrawer StepDrawers[] = {{4, 3, 1}, {1, 3, 2}, {2, 4, 3}, {1, 1, 4}};

// steps holds each drawer's step number, 0 for the twelve drawers outside the order; openCount
// counts the open drawers across the whole grid.
struct Drawers {
    bool open[Rows][Columns] = {};
    std::int32_t steps[Rows][Columns] = {};
    bool stepsFilled = false; // once per run
    std::int32_t openCount = 0;
    std::int32_t step = 0;
    bool solved = false;
    bool reported = false;
    bool cupboardOpen = false;
    bool lampDone = false;
    // Stays true until EndStages has played the sound and shown the cord, lamp and cloth.
    bool cupboardStart = true;
    bool lampStart = true;
    ObjAnim cupboard;
    ObjAnim cord;
    ObjAnim lamp;
};
Drawers D;

std::int32_t& GridFlagOf(std::int32_t p_Row, std::int32_t p_Column) {
    // Returns a reference into the flags, so writes go straight into the saved game state.
    return Interp_Flags[GridFlag + Columns * p_Row + p_Column];
}

void DrawerName(char (&p_Name)[32], std::int32_t p_Row, std::int32_t p_Column) {
    // Row 3 and column 2, counted from 0, give PMA_TR43.
    std::snprintf(p_Name, sizeof p_Name, "PMA_TR%d%d", static_cast<int>(p_Row + 1),
                  static_cast<int>(p_Column + 1));
}

std::int32_t DrawerId(std::int32_t p_Row, std::int32_t p_Column) {
    char name[32];
    DrawerName(name, p_Row, p_Column);
    return Objet(name);
}

// The drawer's picture: frame 1 open, 0 closed.
void ShowDrawer(std::int32_t p_Row, std::int32_t p_Column) {
    const std::int32_t id = DrawerId(p_Row, p_Column);
    const bool open = D.open[p_Row][p_Column];
    // The other state's frame is removed first, so only one of frames 0 and 1 stays in the frame
    // table.
    if (KelSpw_IsInFrameTab(id, open ? Closed : Open) != 0) SubSpwToFrameTab(id, open ? Closed : Open);
    if (KelSpw_IsInFrameTab(id, open ? Open : Closed) == 0) AddSpwToFrameTab(id, open ? Open : Closed);
}

void PrepareAnimations() {
    ObjAnim_Init(&D.cupboard, "PMA_PLACARD01", 12);
    ObjAnim_Init(&D.cord, "PMA_TIRETTE", 9);
    ObjAnim_Init(&D.lamp, "PMA_LAMPE", 9);
}

void SetEndStage(bool p_Done) {
    // Done marks the end sequence as already played, for a restored solved game; not done arms
    // both start stages.
    D.reported = D.cupboardOpen = D.lampDone = p_Done;
    D.cupboardStart = D.lampStart = !p_Done;
}

void SaveStep(std::int32_t p_Step) {
    D.step = p_Step;
    Interp_Flags[StepFlag] = p_Step;
}

void LoseStep() {
    // Logs only when a reached step is actually lost.
    if (D.step != 0) KelDebug_Log("-- Perte de l'étape");
    SaveStep(0);
}

void Solve() {
    Interp_Flags[SolvedFlag] = 1;
    D.solved = true;
    // Empties the hand, then runs the SacADos command for each of the four clue objects.
    Run("(ObjetEnMain=0)");
    for (const char* clue : {"(SacADos=NOT_PMA_INDICE1)", "(SacADos=NOT_PMA_INDICE2)",
                             "(SacADos=NOT_PMA_INDICE3)", "(SacADos=NOT_PMA_INDICE4)"})
        Run(clue);
}

void Toggle(std::int32_t p_Row, std::int32_t p_Column) {
    const int r = static_cast<int>(p_Row), c = static_cast<int>(p_Column);
    KelDebug_Log("-------- Action Tiroir %d;%d (%d;%d)", r, c, r + 1, c + 1);
    if (D.open[p_Row][p_Column]) {
        PlaySfx("sound806.apc");
        KelDebug_Log("-- Fermeture Tiroir %d;%d (%d;%d)", r, c, r + 1, c + 1);
        D.open[p_Row][p_Column] = false;
        GridFlagOf(p_Row, p_Column) = 0;
        ShowDrawer(p_Row, p_Column);
        // Closing any drawer, even the one for the last step reached, loses the step.
        LoseStep();
        D.openCount -= 1;
        return;
    }
    PlaySfx("sound805.apc");
    KelDebug_Log("-- Ouverture Tiroir %d;%d (%d;%d)", r, c, r + 1, c + 1);
    D.open[p_Row][p_Column] = true;
    GridFlagOf(p_Row, p_Column) = 1;
    ShowDrawer(p_Row, p_Column);
    const std::int32_t t = D.steps[p_Row][p_Column];
    if (t != 0) KelDebug_Log("Etape pointée par le tiroir : %d", static_cast<int>(t));
    // A drawer advances the order only if its step is the next one and the drawers already open
    // are exactly the earlier steps. Example: at step 1 with one drawer open, opening (0,2) gives
    // t = 2 = step + 1 = openCount + 1, so step 2 is reached.
    const bool nextStep = t == D.step + 1;
    const bool noOtherOpen = t != 0 && t == D.openCount + 1;
    if (nextStep) KelDebug_Log("Etape OK");
    if (noOtherOpen) KelDebug_Log("NbOuverts OK");
    if (nextStep && noOtherOpen) {
        KelDebug_Log("Passage à l'étape supérieure");
        SaveStep(t);
        if (t == LastStep) Solve();
    } else {
        // Any other opening resets the step to 0 while openCount still grows, so the order can
        // only restart once every drawer is closed again, since step 1 needs openCount 0.
        LoseStep();
    }
    // Counted after the check, so openCount + 1 above is the count including this drawer.
    D.openCount += 1;
}

void EndStages() {
    // Two stages over successive calls: the cupboard animates until its ObjAnim_Step reports the
    // end, then the lamp and cord step together.
    if (!D.cupboardOpen) {
        if (D.cupboardStart) {
            D.cupboardStart = false;
            PlaySfx("sound808.apc");
            Run("(ShowObjet=PMA_TIRETTE)");
            Run("(ShowObjet=PMA_LAMPE)");
            Run("(ShowObjet=PMA_CHIFFON)");
        }
        if (ObjAnim_Step(&D.cupboard)) D.cupboardOpen = true;
        return;
    }
    if (D.lampDone) return;
    D.lampStart = false;
    const bool lampEnded = ObjAnim_Step(&D.lamp);
    const bool cordEnded = ObjAnim_Step(&D.cord);
    // Either animation ending stops both, and both are set to their last frame so that the lamp
    // and cord look finished.
    if (!lampEnded && !cordEnded) return;
    for (ObjAnim* anim : {&D.lamp, &D.cord}) {
        anim->current_frame = anim->frame_count;
        ObjAnim_ShowFrame(*anim);
    }
    D.lampDone = true;
    PuzzleTiroirs_Resolu();
}

} // namespace

void PuzzleTiroirs_Init() {
    std::uint8_t& restore = PuzzleFirstEntry(PuzzleUnit::Tiroirs);
    // Flag 917 clear means the puzzle was never set up in this game, so the grid, step and solved
    // flags all start at zero.
    if (Interp_Flags[SetUpFlag] == 0) {
        PrepareAnimations();
        for (std::int32_t r = 0; r < Rows; ++r)
            for (std::int32_t c = 0; c < Columns; ++c) {
                D.open[r][c] = false;
                GridFlagOf(r, c) = 0;
            }
        Interp_Flags[SetUpFlag] = 1;
        Interp_Flags[SolvedFlag] = 0;
        Interp_Flags[StepFlag] = 0;
        D.openCount = 0;
        D.step = 0;
        D.solved = false;
        SetEndStage(false);
    }
    // On restore D is rebuilt from the flags. A solved game gets its end stages marked done and
    // the three animations set to their last frame, so nothing replays.
    if (restore != 0) {
        PrepareAnimations();
        D.solved = Interp_Flags[SolvedFlag] != 0;
        SetEndStage(D.solved);
        if (D.solved)
            for (ObjAnim* anim : {&D.cupboard, &D.cord, &D.lamp})
                anim->current_frame = anim->frame_count;
        D.openCount = 0;
        for (std::int32_t r = 0; r < Rows; ++r)
            for (std::int32_t c = 0; c < Columns; ++c) {
                D.open[r][c] = GridFlagOf(r, c) != 0;
                D.openCount += D.open[r][c] ? 1 : 0;
            }
        D.step = Interp_Flags[StepFlag];
    }
    // The step table is constant and filled once per run; ResetState clears the guard along with
    // the rest of D.
    if (!D.stepsFilled) {
        D.stepsFilled = true;
        for (const StepDrawer& drawer : StepDrawers)
            D.steps[drawer.row - 1][drawer.column - 1] = drawer.step;
    }
    // Runs on every Init, so the shown frames match D whether the state is fresh, restored or
    // unchanged.
    for (const ObjAnim& anim : {D.cupboard, D.cord, D.lamp})
        ObjAnim_ShowFrame(anim);
    for (std::int32_t r = 0; r < Rows; ++r)
        for (std::int32_t c = 0; c < Columns; ++c)
            ShowDrawer(r, c);
    restore = 0;
}

void PuzzleTiroirs_Continue(wam_zclic) {
    const std::int32_t clicked = Interp_Var("CLICOBJET");
    // The clicked object is compared against all sixteen drawer objects, and clicks are ignored
    // once the puzzle is solved.
    if (clicked != 0 && !D.solved)
        for (std::int32_t r = 0; r < Rows; ++r)
            for (std::int32_t c = 0; c < Columns; ++c)
                if (DrawerId(r, c) == clicked) Toggle(r, c);
    // Runs the end stages every frame after solving until Resolu sets reported.
    if (D.solved && !D.reported) EndStages();
}

void PuzzleTiroirs_Resolu() {
    D.reported = true;
    CtrlScenarIN();
}

void PuzzleTiroirs_ResetState() {
    D = Drawers{};
}

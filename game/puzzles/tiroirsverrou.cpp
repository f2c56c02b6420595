// The locking cabinet of pmagi.wam views 11 and 12: each of the sixteen upper drawers opens or
// closes another one by a rotating rule, at most four stay open, and the four lock drawers open
// together free the bottom row, whose drawers hold the clues.
#include "game/kernel/log.h"
#include "game/puzzles/drawers.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/puzzles_testing.h"
#include "game/puzzles/unit_support.h"
#include "game/puzzles/units.h"
#include "game/warp/spw.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace puzzle_support;

// Runs the locking cabinet. ClickUpper maps a click on one of the sixteen upper drawers, rows 0 to
// 3, to a target drawer through the value table and a rotation counter that grows by one after
// each toggle. Four upper drawers are locks. Continue tracks whether all four are open and plays a
// sound on each change, and only when all are open does ClickBottom open a row-4 drawer from its
// click zone and show its clue object. Open drawers, locks and rotation live in V, are mirrored in
// flags 830 to 849, 813 to 816 and 817, and Init restores them from there.
// PuzzleTiroirsVerrou_Resolu stops the click handling.
constexpr std::int32_t Rows = 5;
constexpr std::int32_t Columns = 4;
constexpr std::int32_t TrickRows = 4;
// Counts only rows 0 to 3; the bottom row never counts toward it.
constexpr std::int32_t MaxOpen = 4;
constexpr std::int32_t SetUpFlag = 916;
constexpr std::int32_t FinishedFlag = 811;
constexpr std::int32_t LockFlag = 813; // locks 0 to 3
constexpr std::int32_t RotationFlag = 817;
// Drawer (r, c) uses flag 830 + 4r + c, so flags 830 to 849 cover the five rows.
constexpr std::int32_t GridFlag = 830;
constexpr std::int32_t Closed = 0;
constexpr std::int32_t Open = 1;

// Each row is a permutation of 0 to 3, so Colonne finds every value in every row.
constexpr std::int32_t ValueRows[TrickRows][Columns] = {
    {0, 3, 2, 1}, {1, 0, 3, 2}, {2, 1, 0, 3}, {3, 2, 1, 0}};
struct LockDrawer {
    std::int32_t row; // from 1
    std::int32_t column;
    std::int32_t lock;
};
// Counted from 0, the locks are (0,2) for lock 2, (1,1) for lock 0, (2,3) for lock 3 and (3,2) for
// lock 1. With MaxOpen 4, all four unlocked means the open upper drawers are exactly these.
constexpr LockDrawer LockDrawers[] = {{1, 3, 2}, {2, 2, 0}, {3, 4, 3}, {4, 3, 1}};

struct Cabinet {
    bool open[Rows][Columns] = {};
    std::int32_t values[TrickRows][Columns] = {};
    std::int32_t locks[TrickRows][Columns] = {}; // -1: no lock
    bool tablesFilled = false;                   // once per run
    // Starts at 1 and grows only when a toggle succeeds.
    std::int32_t rotation = 1;
    std::int32_t openCount = 0;
    bool locked[4] = {true, true, true, true};
    bool allUnlocked = false;
    bool finished = false;
    bool reported = false;
};
Cabinet V;

std::int32_t& GridFlagOf(std::int32_t p_Row, std::int32_t p_Column) {
    return Interp_Flags[GridFlag + Columns * p_Row + p_Column];
}

std::int32_t DrawerId(std::int32_t p_Row, std::int32_t p_Column) {
    char name[32];
    std::snprintf(name, sizeof name, "PMA_TT%d%d", static_cast<int>(p_Row + 1),
                  static_cast<int>(p_Column + 1));
    return Objet(name);
}

void ShowDrawer(std::int32_t p_Row, std::int32_t p_Column) {
    const std::int32_t id = DrawerId(p_Row, p_Column);
    const bool open = V.open[p_Row][p_Column];
    // Leaves only the current state's frame, 1 open or 0 closed, in the frame table.
    if (KelSpw_IsInFrameTab(id, open ? Closed : Open) != 0) SubSpwToFrameTab(id, open ? Closed : Open);
    if (KelSpw_IsInFrameTab(id, open ? Open : Closed) == 0) AddSpwToFrameTab(id, open ? Open : Closed);
}

void SetDrawer(std::int32_t p_Row, std::int32_t p_Column, bool p_Open) {
    V.open[p_Row][p_Column] = p_Open;
    GridFlagOf(p_Row, p_Column) = p_Open ? 1 : 0;
    ShowDrawer(p_Row, p_Column);
}

bool AnyLocked() {
    for (bool locked : V.locked)
        if (locked) return true;
    return false;
}

void Rotate() {
    V.rotation += 1;
    Interp_Flags[RotationFlag] = V.rotation;
}

// A click on an upper drawer acts on the drawer the rule gives.
void ClickUpper(std::int32_t p_Row, std::int32_t p_Column) {
    // Example with rotation 1: clicking (0,1) takes value 3 and target row (0+1)%4 = 1, and 3
    // stands in column 2 of {1,0,3,2}, so PMA_TT23 toggles. The rotation then becomes 2, and the
    // same click would hit row 2, column 3.
    const std::int32_t v = V.values[p_Row][p_Column];
    const std::int32_t row = PuzzleTiroirsVerrou_Rangee(p_Row, V.rotation);
    const std::int32_t column = PuzzleTiroirsVerrou_Colonne(row, v);
    if (column < 0) return;
    if (V.open[row][column]) {
        PlaySfx("sound806.apc");
        SetDrawer(row, column, false);
        V.openCount -= 1;
        Rotate();
    } else if (V.openCount < MaxOpen) {
        PlaySfx("sound805.apc");
        SetDrawer(row, column, true);
        V.openCount += 1;
        Rotate();
    } else {
        return;
    }
    // The lock state follows the target drawer, not the clicked one: opening a lock drawer clears
    // its lock and flag, and closing it sets them again.
    const std::int32_t lock = V.locks[row][column];
    if (lock < 0) return;
    const bool open = V.open[row][column];
    KelDebug_Log(open ? "-- Deverrouillage Tiroir %d (%d) !!!" : "-- Verrouillage Tiroir %d (%d) !!!",
                 static_cast<int>(v), static_cast<int>(v + 1));
    V.locked[lock] = !open;
    Interp_Flags[LockFlag + lock] = open ? 0 : 1;
}

void ClickBottom(const wam_zclic& p_Zone) {
    for (std::int32_t k = 1; k <= Columns; ++k) {
        char zone[32];
        std::snprintf(zone, sizeof zone, "PMA_ZONE_TT5%d", static_cast<int>(k));
        // Matches zone names PMA_ZONE_TT51 to PMA_ZONE_TT54 and skips a drawer that is already
        // open.
        if (std::strcmp(p_Zone.nom, zone) != 0 || V.open[Rows - 1][k - 1]) continue;
        // Until all four locks are open, the click only logs.
        if (!V.allUnlocked) {
            KelDebug_Log("-- Les tiroirs ne sont pas tous déverrouillés !!!");
            continue;
        }
        PlaySfx("sound805.apc");
        KelDebug_Log("-- Ouverture Tiroir Verrouillé %d (%d) !!!", static_cast<int>(k - 1),
                     static_cast<int>(k));
        // Kept: the bottom drawers never close again.
        SetDrawer(Rows - 1, k - 1, true);
        char command[48];
        std::snprintf(command, sizeof command, "(ShowObjet=PMA_INDICE%d)", static_cast<int>(k));
        Run(command);
    }
}

} // namespace

std::int32_t PuzzleTiroirsVerrou_Rangee(std::int32_t p_Row, std::int32_t p_Rotation) {
    // C++ keeps the sign of a remainder, so a negative rotation can give -3 to -1; one added
    // TrickRows brings it back into 0 to 3. Example: row 0 with rotation -1 gives -1, then 3.
    const std::int32_t row = (p_Row + p_Rotation % TrickRows) % TrickRows;
    return row < 0 ? row + TrickRows : row;
}

std::int32_t PuzzleTiroirsVerrou_Colonne(std::int32_t p_Row, std::int32_t p_Value) {
    // A row out of range, or a value missing from the row, gives -1, which ClickUpper treats as no
    // action.
    if (p_Row < 0 || p_Row >= TrickRows) return -1;
    for (std::int32_t c = 0; c < Columns; ++c)
        if (ValueRows[p_Row][c] == p_Value) return c;
    return -1;
}

void PuzzleTiroirsVerrou_Init() {
    std::uint8_t& restore = PuzzleFirstEntry(PuzzleUnit::TiroirsVerrou);
    // Flag 916 clear means a fresh game: all drawers closed, every lock set and the rotation at 1.
    if (Interp_Flags[SetUpFlag] == 0) {
        Interp_Flags[SetUpFlag] = 1;
        for (std::int32_t r = 0; r < Rows; ++r)
            for (std::int32_t c = 0; c < Columns; ++c) {
                V.open[r][c] = false;
                GridFlagOf(r, c) = 0;
            }
        Interp_Flags[FinishedFlag] = 0;
        V.finished = V.reported = false;
        for (std::int32_t lock = 0; lock < 4; ++lock) {
            V.locked[lock] = true;
            Interp_Flags[LockFlag + lock] = 1;
        }
        V.allUnlocked = false;
        V.openCount = 0;
        V.rotation = 1;
        Interp_Flags[RotationFlag] = 1;
    }
    // On restore openCount counts only the upper rows, as ClickUpper keeps it, and allUnlocked is
    // recomputed without a sound.
    if (restore != 0) {
        V.finished = V.reported = Interp_Flags[FinishedFlag] != 0;
        V.openCount = 0;
        for (std::int32_t r = 0; r < Rows; ++r)
            for (std::int32_t c = 0; c < Columns; ++c) {
                V.open[r][c] = GridFlagOf(r, c) != 0;
                if (r < TrickRows && V.open[r][c]) V.openCount += 1;
            }
        for (std::int32_t lock = 0; lock < 4; ++lock)
            V.locked[lock] = Interp_Flags[LockFlag + lock] != 0;
        V.allUnlocked = !AnyLocked();
        V.rotation = Interp_Flags[RotationFlag];
    }
    // Values copy ValueRows, and every drawer not listed in LockDrawers gets -1; the tables are
    // filled once per run.
    if (!V.tablesFilled) {
        V.tablesFilled = true;
        for (std::int32_t r = 0; r < TrickRows; ++r)
            for (std::int32_t c = 0; c < Columns; ++c) {
                V.values[r][c] = ValueRows[r][c];
                V.locks[r][c] = -1;
            }
        for (const LockDrawer& drawer : LockDrawers)
            V.locks[drawer.row - 1][drawer.column - 1] = drawer.lock;
    }
    for (std::int32_t r = 0; r < Rows; ++r)
        for (std::int32_t c = 0; c < Columns; ++c)
            ShowDrawer(r, c);
    restore = 0;
}

void PuzzleTiroirsVerrou_Continue(wam_zclic p_Zone) {
    // Clicks act only before Resolu.
    if (!V.finished) {
        const std::int32_t clicked = Interp_Var("CLICOBJET");
        if (clicked != 0)
            for (std::int32_t r = 0; r < TrickRows; ++r)
                for (std::int32_t c = 0; c < Columns; ++c)
                    if (DrawerId(r, c) == clicked) ClickUpper(r, c);
        // The lock sound plays on each change of the all-unlocked state: when the last lock opens
        // and when one closes again.
        const bool anyLocked = AnyLocked();
        if (!anyLocked && !V.allUnlocked) {
            PlaySfx("sound807.apc");
            V.allUnlocked = true;
        } else if (anyLocked && V.allUnlocked) {
            PlaySfx("sound807.apc");
            V.allUnlocked = false;
        }
        // Bottom drawers are reached through click zones, upper drawers through CLICOBJET.
        if (p_Zone.id != 0) ClickBottom(p_Zone);
    }
    // reported follows the finished flag, even after Resolu.
    if (Interp_Flags[FinishedFlag] != 0) V.reported = true;
}

void PuzzleTiroirsVerrou_Resolu() {
    V.finished = true;
}

// The frame saw the scenario's finished flag: Resolu follows and the frames stop.
bool PuzzleTiroirsVerrou_IsSolved() {
    return V.reported;
}

void PuzzleTiroirsVerrou_ResetState() {
    V = Cabinet{};
}

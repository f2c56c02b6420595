// Rhea's questions: a sequence of dialogues whose state lives in flags 874 to 877; a right answer
// plays the next dialogue, a wrong one its rebuke and sends the player back to view 10.
#include "game/kernel/error.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/log.h"
#include "game/kernel/variables.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/unit_support.h"
#include "game/puzzles/units.h"
#include "game/scene3d/dial.h"

#include <string>

namespace {

constexpr std::int32_t FirstEntryFlag = 919;
// Flag 874 at 0 makes the next Continue run SetUp; 875 holds the question state, 0 to 8 as the
// rebuke table reads it; 876, set by a rebuke, sends the player back to view 10 on the next call;
// 877 holds the answer code and is cleared once handled.
constexpr std::int32_t SetUpFlag = 874;
constexpr std::int32_t StateFlag = 875;
constexpr std::int32_t BackFlag = 876;
constexpr std::int32_t CodeFlag = 877;

// For each view, the dialogue angles and focal lengths that Init gives the two speakers; a view
// outside 10 to 13 only logs an error and leaves them as they were.
struct ViewCameras {
    std::int32_t vue;
    float dame, mons;
    float focaleDame, focaleMons;
};
constexpr ViewCameras Cameras[] = {
    {10, 485, 100, 50, 50}, {11, 165, 100, 60, 80}, {12, 115, 15, 80, 60}, {13, 90, 20, 40, 40}};

struct Answer {
    std::int32_t state, code, dialogue, next;
};
// A row matches the current state and code, plays its dialogue and moves to next: state 0 with
// code 22 plays 251 and goes to 1. States 1, 5 and 8 have no row, so any code there draws a
// rebuke; state 1 moves on only by reaching view 11.
constexpr Answer Answers[] = {{0, 22, 251, 1}, {2, 15, 259, 3}, {3, 16, 260, 4},
                              {4, 13, 261, 5}, {6, 24, 262, 7}, {7, 21, 263, 8}};

// The rebukes for codes 11 to 16 and 21 to 26, by state 0 to 8.
constexpr std::int32_t Rebukes[9][2] = {{249, 250}, {257, 256}, {264, 265}, {264, 265}, {264, 265},
                                        {257, 256}, {249, 250}, {249, 250}, {257, 256}};

constexpr const char* Subjects[] = {"DIAL_INT_OMEGA",  "DIAL_INT_VIEUX", "DIAL_INT_HUMANITE",
                                    "DIAL_INT_EXPAND", "DIAL_INT_CRANE", "DIAL_INT_HEROINE"};

using puzzle_support::Vue;

void Run(const std::string& p_Command) {
    RunOneCommand(p_Command.c_str(), 0);
}

void Dial(std::int32_t p_Dialogue) {
    Run("(Dial=" + std::to_string(p_Dialogue) + ")");
}

void SetUp() {
    KelDebug_Log("** Reset Puzzle Rhéa **");
    for (const char* perso : {"INT_VIEUX", "INT_VIEILLE"})
        for (const char* subject : Subjects)
            Run(std::string("(EnableSuj,") + perso + "," + subject + ")");
    Interp_Flags[SetUpFlag] = 1;
    Interp_Flags[StateFlag] = 0;
    // The scenario's own text, float suffix and all.
    Run("(AngleWarpXNow=100.0f)");
    Dial(242);
}

} // namespace

void PuzzleRhea_Init() {
    KelDebug_Log("Init Puzzle Rhéa");
    if (Interp_Flags[FirstEntryFlag] == 0) Interp_Flags[FirstEntryFlag] = 1;
    PuzzleFirstEntry(PuzzleUnit::Rhea) = 0;
    const std::int32_t vue = Vue();
    for (const ViewCameras& c : Cameras) {
        if (c.vue != vue) continue;
        KelDial_SetAngleDame(c.dame);
        KelDial_SetAngleMons(c.mons);
        KelDial_FocaleDame = c.focaleDame;
        KelDial_FocaleMons = c.focaleMons;
        return;
    }
    KelError_Log("PuzzleRhea_Init : Vue invalide !!! (%d)", vue);
}

void PuzzleRhea_Continue(wam_zclic) {
    // The return to view 10 also clears the set-up flag, so this same call then runs SetUp and the
    // questions start again from state 0.
    if (Interp_Flags[BackFlag] != 0) {
        Interp_Flags[BackFlag] = 0;
        Interp_Flags[SetUpFlag] = 0;
        Run("(Vue=10)");
    }
    if (Interp_Flags[SetUpFlag] == 0) {
        SetUp();
        return;
    }
    std::int32_t& state = Interp_Flags[StateFlag];
    if (state == 1 && Vue() == 11) {
        state = 2;
        Dial(252);
        return;
    }
    std::int32_t& code = Interp_Flags[CodeFlag];
    // Zero means no answer is waiting.
    if (code == 0) return;
    for (const Answer& a : Answers) {
        if (a.state != state || a.code != code) continue;
        Dial(a.dialogue);
        state = a.next;
        code = 0;
        return;
    }
    const bool first = code >= 11 && code <= 16;
    const bool second = code >= 21 && code <= 26;
    if (!first && !second) {
        KelError_Quit("PuzzleRhea_Continue : flag877 possède une valeur non autorisée : %d", code);
    } else if (state < 0 || state > 8) {
        // A negative state is reported like one past the table, never used as an index.
        KelError_Quit("PuzzleRhea_Continue : flag875 possède une valeur non autorisée : %d", state);
    } else {
        // Example: state 5 with code 23 plays Rebukes[5][1], dialogue 256, and the back flag makes
        // the next call return to view 10.
        Dial(Rebukes[state][second ? 1 : 0]);
        Interp_Flags[BackFlag] = 1;
    }
    code = 0;
}

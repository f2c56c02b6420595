// Scenario commands: one command "(name operator argument)" run at once or queued while an
// interrupting action runs, its execution by SetVariables, the per-world return records and the
// world's sprite banks, music and quick saves.
#pragma once

#include "framework/cstring.h"

#include <cstdint>

// The command queue holds this many bytes, lines "/set" + command + CR LF, zero-terminated.
constexpr std::int32_t Interp_CommandQueueSize = 2048;
// A command text is cut to this many characters before it runs or is queued.
constexpr std::int32_t Interp_MaxCommandLength = 253;

// Runs one command at once when the interpreter is not busy, when p_Force is set or while the
// start page starts a new game; otherwise queues it for the end of the interrupting action.
void RunOneCommand(const char* p_Command, std::int32_t p_Force);

// After the chapter that starts a new game has run its INIT zone: a fatal error naming the
// chapter when the zone entered no view (the game would show a black screen), unless the zone
// waits for something (a disc prompt) and goes on later.
void Interp_CheckNewGameView();

// Executes the command of the line at p_Position (beginning with "/set" or "("). Returns where
// the walk goes on: after the line's CR; just before the first label of the new chapter after
// a chapter change; the empty result after EXIT and LOAD; null when a chapter cannot be loaded
// (the game then ends) or the line holds no command.
const char* SetVariables(const char* p_Position);

// While it lives, the command at the position is the one being run: the reports that end the
// game (KelError_Quit, KelError_Fatal) name where it stands. Nested, the inner names the outer.
// Where it stands is worked out only when a report asks (it means counting the chapter's lines up
// to it), or when the text it lies in is about to be replaced or freed.
class Interp_CommandPlace {
public:
    explicit Interp_CommandPlace(const char* p_Position);
    ~Interp_CommandPlace();
    Interp_CommandPlace(const Interp_CommandPlace&) = delete;
    Interp_CommandPlace& operator=(const Interp_CommandPlace&) = delete;

    // Interp_DescribePosition of the position, worked out at the first ask.
    const CString& Place() const;
    const Interp_CommandPlace* Outer() const { return m_Outer; }

private:
    const char* m_Position;
    const Interp_CommandPlace* m_Outer;
    mutable CString m_Place;
    mutable bool m_Described = false;
};
// Where the command being run stands (Interp_DescribePosition), "" when none runs.
CString Interp_RunningCommandPlace();
// Works out now where each running command stands: the text it lies in (the chapter, the
// command queue) is about to be replaced or freed.
void Interp_SettleCommandPlaces();

// Logs the line being executed ("interp: SET...").
void Interp_LogSet(const char* p_Position);

// The current world := p_World; the inventory is rebuilt from the objects recorded in that
// world and its subject, object and object-in-hand banks are opened (none outside 1..5).
void Interp_OpenWorldSprBanks(std::int32_t p_World);
// Plays "Muzik0" + the digits of the music text's first token + ".apc", unless it already plays.
void Interp_PlayWorldMusic();
// "quick" + game number + "_" + n + ".sav" in the save directory.
void Interp_QuickSave(std::int32_t p_Slot);
void Interp_QuickLoad(std::int32_t p_Slot);

// The current world: 1 hoggar, 2 ldm, 3 bagdad, 4 paleo, 5 inter (0 during the introduction).
extern std::int32_t Interp_CurrentWorld;

// Where each world 1..5 was left: the world-list index of its last world file, its chapter and
// its last view. LOADVUEMONDE returns there; saved games restore it.
struct Interp_WorldReturn {
    std::int32_t wam_index = 0;
    std::int32_t chapter = 0;
    std::int32_t vue = 0;
};
// The record of a world 1..5; null for any other number.
Interp_WorldReturn* Interp_GetWorldReturn(std::int32_t p_World);

// The command queue: it exists between the first command queued during an interrupt and the
// end of that interrupt.
bool Interp_QueueExists();
// True when the position lies inside the queue's text.
bool Interp_QueueHolds(const char* p_Position);
// Clears the exists flag and frees the block ("SAVE POINTER"); nothing when there is none.
void Interp_FreeQueue();

// True for a position in the temporary copy of a command run at once (neither the chapter text,
// the queue nor the empty result): nothing is left to resume there.
bool Interp_InCommandCopy(const char* p_Position);

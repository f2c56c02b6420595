// The interpreter frame: when the scenario runs. The control pass over the chapter body, the
// per-frame work of the warp view, the events reset, the timer blocks, the special events and
// the interrupts that suspend a script while a movie, a dialogue or a wait runs.
#pragma once

#include <cstdint>

// An interrupting action is running: the control pass does nothing and RunOneCommand queues.
extern std::uint8_t Interp_InterruptBusy;
// The resume is held back: Interp_CloseInterrupt does not resume while it is set.
extern std::uint8_t Interp_InterruptHold;
// RunOneCommand is running a command at once.
extern std::uint8_t Interp_InCommand;
// Where the interrupted script goes on: a position in the chapter text, the command queue, or
// the empty result when there is nothing to resume.
extern const char* Interp_ResumePos;

// Start-up: the name tables, the flags cleared, the world list. Shut-down: the chapter buffer,
// the name-table text and the queue freed, the section table cleared.
void Interp_Init();
void Interp_Close();

// The per-frame work of the warp view and of the inventory and subject-choice modes.
void Interp_GereFrame();
// The control pass: runs the actions of the first block of the body whose conditions hold.
void CtrlScenarIN();
// The same, logged as the pass of a player leaving through a view or link zone.
void CtrlScenarOUT();
// Clears the click and move events and records the current view.
void Interp_ResetEvents();
// Runs the first "/Tim1" block that holds (when TESTTIME1 is set), then the same for "/Tim2".
void Interp_TestTimers();
// The scripted events 1 to 8: complete once their character's animation reached its frame.
void Interp_SpecialEvent(std::int32_t p_Event);

// A suspending command ran: the interpreter becomes busy (unless a command runs at once) and
// the script will go on at p_ResumePos.
void Interp_Suspend(const char* p_ResumePos);
// Makes the interpreter busy (unless a command runs at once) and sets the hold.
void Interp_SetInterrupt(std::int32_t p_Hold);
// Ends the interrupting action: with release the hold is cleared; when busy and not held, the
// rest of the interrupted block (or the queued commands) runs.
void Interp_CloseInterrupt(bool p_Release);
// Forgets the interrupted script and the queued commands without running them: a new game
// does not go on with the game played before.
void Interp_DropInterrupt();

// The id of the current view as last recorded by the events reset (and by the view commands).
std::int32_t Interp_GetRecordedVueId();
void Interp_SetRecordedVueId(std::int32_t p_Id);

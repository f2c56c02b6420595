// What tests reset and read of the kernel: each reset puts one module's state back to where the
// program starts it, so that a test, or a second start-up in the same process, begins as the
// first did. The game itself never calls them: its modules start from static storage.
#pragma once

#include "game/kernel/anim.h"
#include "game/kernel/display.h"

#include <cstdint>

// The configuration's values as before the file is read, and the play clock.
void KelConfig_ResetState();
// The log: the running log, the error mark and the toggles.
void KelDebug_Reset();
// The busy guard and the bad lines already reported.
void KelError_Reset();
// The memory counters to zero.
void KelMemory_ResetCounters();
// The open-file table, the disc root and the drives found.
void KelFile_ResetState();
// The main-loop mode, the quit flag, the instance name and its claim, the frame task stopped.
void KelMain_ResetState();
// The display's surfaces released, the window closed, the sizes and formats as at start.
void KelDisplay_ResetState();
// The mouse state and its clocks, the keyboard flags and the frozen flag.
void KelInput_Reset();
// The tick task stopped; the count, the accumulator and the flags cleared.
void KelTimer_Reset();
// The scenario's variables and flags cleared.
void Interp_ClearVariables();
// The chapter numbers, path and walk guards.
void Interp_ResetChapter();
// The walk guards and flags only.
void Interp_ResetChapterWalks();
// How many times the loaded chapter's lines were counted up to a position to say where a command
// stands (Interp_DescribePosition); each is a walk over the text from its start.
std::uint64_t Interp_GetChapterLineCounts();
// The command queue freed; the kept angles, buffers and return records cleared.
void Interp_ResetCommands();
// The frame's flags, the resume position and the recorded view.
void Interp_ResetFrame();
// The animation records emptied.
void KelAnim_Reset();
// Everything of the inventory: list, tables, banks, labels, layout and scrolling.
void KelInventaire_Reset();
// KelSujet_Reset, and the bank, its path and the layout forgotten.
void KelSujet_ResetAll();
// The game number and the last load's refusal.
void KelSave_ResetState();

// Lookups in the name tables answer from the index built by DefName_Init (the default), or by
// scanning the section as the index does not exist; both give the same answers.
void DefName_UseIndex(bool p_Use);

// The animation records, in recording order; p_Index in 0 .. count - 1.
std::int32_t KelAnim_GetStateCount();
const KelAnim_StateEntry& KelAnim_GetStateEntry(std::int32_t p_Index);

// What the display was asked for and holds.
// The requested size: the configuration's, then the fallbacks' and the resolution changes'.
std::int32_t KelDisplay_GetRequestedWidth();
std::int32_t KelDisplay_GetRequestedHeight();
CDirectDrawSurface* KelDisplay_GetBackSurface();
// The working surface is locked by KelDisplay_LockSurface.
bool KelDisplay_IsLocked();

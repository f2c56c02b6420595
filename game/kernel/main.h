// The game's application: the main-loop mode, the quit path, the single-instance test, the
// start-up state other modules read, and the three application callbacks with the frame task.
#pragma once

#include "framework/cstring.h"
#include "framework/task.h"

#include <cstdint>
#include <exception>
#include <string>

class CApplication;

// Main-loop modes. There is no mode 16; any value outside the table runs no step.
constexpr std::int32_t KelMain_loop_INTRO = 1;
constexpr std::int32_t KelMain_loop_SCENAR = 2;
constexpr std::int32_t KelMain_loop_WARP = 3;
constexpr std::int32_t KelMain_loop_HNM = 4;
constexpr std::int32_t KelMain_loop_DIAL = 5;
constexpr std::int32_t KelMain_loop_MENU = 6;
constexpr std::int32_t KelMain_loop_INVENTAIRE = 7;
constexpr std::int32_t KelMain_loop_CHOOSESUJET = 8;
constexpr std::int32_t KelMain_loop_CARTE = 9;
constexpr std::int32_t KelMain_loop_CARTETOUR = 10;
constexpr std::int32_t KelMain_loop_LICORNE = 11;
constexpr std::int32_t KelMain_loop_GBOY = 12;
constexpr std::int32_t KelMain_loop_SCARABEE = 13;
constexpr std::int32_t KelMain_loop_ECRIN = 14;
constexpr std::int32_t KelMain_loop_CRANEBAGDAD = 15;
constexpr std::int32_t KelMain_loop_IDLE = 17;
constexpr std::int32_t KelMain_loop_TELECOMMANDE = 18;

// The registry key that holds the install's language and kind.
constexpr const char* KelMain_RegistryKey = "HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 3";

std::int32_t KelMain_GetLoop();
// A mode's name without its prefix ("INTRO", "WARP"), "?" for a value outside the table.
const char* KelMain_LoopName(std::int32_t p_Mode);
// Stores the mode and returns the previous one, which whoever opens a mode restores on close.
std::int32_t KelMain_SetLoop(std::int32_t p_Mode);
// How many times the mode was set since the start (the same mode again counts).
std::uint64_t KelMain_GetLoopChanges();

// The quit request: set by the scenario's EXIT, acted on by the warp view.
extern std::uint8_t KelMain_FlagQuit;
// The mode the menus return to: 1 at start-up, 3 or 6 when Escape opens the menu.
extern std::int32_t KelMain_MenuReturnMode;
// "Kelmora 3", or "Beyond Kelmora 2" for the usa language: the single-instance name, the
// window's class name and title.
extern CString KelMain_InstanceName;
// Argument 0 cut after its last backslash: the program's directory with its backslash; empty
// when argument 0 has none (a host path), so the program's files are found from the working
// directory.
extern char KelMain_ProgramDir[260];
// The game's frame task (step KelMain_Frame, period 0).
extern CTask KelMain_FrameTask;

// The quit path: the shut-down callback, then exit code 0. Never returns.
[[noreturn]] void KelMain_Quit();
// True when another running process holds that instance name. A lock folder that cannot hold
// the lock passes to the next (logged); when none can, a fatal error says why. The first
// process keeps its claim for its whole life.
bool KelMain_IsAlreadyRunning(const CString& p_Name);
// False when another copy of the game runs beside this one, which then leaves the files the
// copies share (the last log, its archives) alone. A copy that ends before its instance test
// makes it now.
bool KelMain_IsOnlyCopy();

// The application callbacks and the frame task's step.
void KelMain_OnInit(CApplication* p_Application);
void OnTerminate(CApplication* p_Application);
// Logs the exception between stars, then reports it as a fatal error (the error box, the
// shut-down unless it has begun, a non-zero exit code); only logged while an error is reported.
void KelMain_OnException(std::exception& p_Exception);
// A refused command line on standard error, under the program's one name (whatever name it was
// started by), with the usage line when p_WithUsage: the process entry's refusals and the
// start-up's alike.
void AppTellRefusal(const std::string& p_Message, bool p_WithUsage);
void KelMain_Frame(CTask& p_Task);
// The mode-2 step: loads chapter Interp_Chapter and runs its INIT zone.
void KelMain_LoadChapter();

// The program's entry into the framework: the command-line split, the application callbacks
// (start-up, shut-down, exception) and the run of the task scheduler between them.
#pragma once

#include "framework/callback.h"

#include <cstdint>
#include <exception>
#include <string>

// The application object: it has no data; callbacks receive its address.
class CApplication {
public:
    // Runs start-up, the scheduler and shut-down, then ends the process. A standard exception
    // escaping them goes to the exception callback; the process then ends with
    // AppExceptionExitCode unless the callback ended it. Never returns.
    [[noreturn]] void AppMain(std::int32_t p_ArgCount, char** p_ArgValues);
};

using CAppCallbackHolder = CCallbackHolder<CApplication*>;
using CAppExceptionCallbackHolder = CCallbackHolder<std::exception&>;

extern void* AppInstance;
extern void* AppPrevInstance;
extern const char* AppCommandLine;
extern std::int32_t AppShowCommand;
extern std::int32_t AppArgCount;
extern char** AppArgValues;

// The size of the argument table; arguments beyond it are ignored (and logged).
constexpr int AppMaxArguments = 252;

// The system entry: splits the process's command line and runs AppMain. Never returns.
int WinMain(void* p_Instance, void* p_PrevInstance, const char* p_CommandLine, std::int32_t p_ShowCommand);

// Splits p_Line into p_Buffer (at least strlen(p_Line) + 1 bytes), storing up to p_TableSize
// argument starts in p_Table. Returns the number stored; *p_Ignored receives how many
// arguments did not fit.
std::int32_t AppSplitCommandLine(const char* p_Line, char* p_Buffer, char** p_Table, std::int32_t p_TableSize,
                                 std::int32_t* p_Ignored = nullptr);

// The exit code of a process ended by an exception that reached the application.
constexpr std::int32_t AppExceptionExitCode = 1;

// Runs the shut-down callback and ends the process with p_Code. Called again from within the
// shut-down, it ends the process at once, with the first non-zero of the two codes. An exception
// escaping the shut-down goes to the exception callback, and the process ends with p_Code, or
// AppExceptionExitCode when p_Code is 0.
[[noreturn]] void AppExit(std::int32_t p_Code);
// True once the shut-down callback has started.
bool AppIsTerminating();

// A copy of argument p_Index; empty when the index is out of range.
std::string AppArgument(std::int32_t p_Index);

void AppSetOnInit(const CAppCallbackHolder& p_Holder);
void AppSetOnTerminate(const CAppCallbackHolder& p_Holder);
void AppSetOnException(const CAppExceptionCallbackHolder& p_Holder);

#include "framework/app.h"

#include "framework/debugstream.h"
#include "framework/task.h"
#include "platform/process.h"
#include "platform/signals.h"

#include <cstdlib>
#include <cstring>
#include <memory>

void* AppInstance = nullptr;
void* AppPrevInstance = nullptr;
const char* AppCommandLine = nullptr;
std::int32_t AppShowCommand = 0;
std::int32_t AppArgCount = 0;
char** AppArgValues = nullptr;

namespace {

// Constant-initialised, so they are empty before any dynamic initialiser of any compile unit
// (the registration of the game's callbacks among them) can assign them.
constinit CAppCallbackHolder AppOnInit;
constinit CAppCallbackHolder AppOnTerminate;
constinit CAppExceptionCallbackHolder AppOnException;

// The copy of the command line the arguments are cut into; kept for the whole run.
std::unique_ptr<char[]> AppArgBuffer;

CApplication TheApplication;

// Set when the shut-down callback starts: it runs once, whatever path ends the program.
bool Terminating = false;
// The code the shut-down in progress ends the process with.
std::int32_t TerminatingCode = 0;

void RunTerminate() {
    if (Terminating)
        return;
    Terminating = true;
    platform::MarkShuttingDown();
    AppOnTerminate.Invoke(&TheApplication);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

std::int32_t AppSplitCommandLine(const char* p_Line, char* p_Buffer, char** p_Table, std::int32_t p_TableSize,
                                 std::int32_t* p_Ignored) {
    std::int32_t count = 0, ignored = 0;
    const char* in = p_Line;
    char* out = p_Buffer;
    while (IsBlank(*in))
        ++in;
    while (*in) {
        char* start = out;
        if (*in == '"') {
            ++in;
            while (*in && *in != '"')
                *out++ = *in++;
            if (*in == '"') {
                ++in;
                while (IsBlank(*in))
                    ++in;
            }
        } else {
            while (*in && !IsBlank(*in)) {
                if (*in != '"')
                    *out++ = *in;
                ++in;
            }
            while (IsBlank(*in))
                ++in;
        }
        *out++ = 0;
        if (count < p_TableSize)
            p_Table[count++] = start;
        else
            ++ignored;
    }
    if (p_Ignored)
        *p_Ignored = ignored;
    return count;
}

int WinMain(void* p_Instance, void* p_PrevInstance, const char* p_CommandLine, std::int32_t p_ShowCommand) {
    AppInstance = p_Instance;
    AppPrevInstance = p_PrevInstance;
    AppCommandLine = p_CommandLine;
    AppShowCommand = p_ShowCommand;
    AppArgCount = 0;

    const std::string line = platform::CommandLine();
    AppArgBuffer = std::make_unique<char[]>(line.size() + 1);
    char* table[AppMaxArguments];
    std::int32_t ignored = 0;
    const std::int32_t count = AppSplitCommandLine(line.c_str(), AppArgBuffer.get(), table, AppMaxArguments, &ignored);
    if (ignored > 0)
        DebugOut << "WinMain: " << ignored << " arguments beyond the first " << AppMaxArguments << " ignored\n";
    TheApplication.AppMain(count, table);
}

void CApplication::AppMain(std::int32_t p_ArgCount, char** p_ArgValues) {
    AppArgCount = p_ArgCount;
    AppArgValues = p_ArgValues;
    try {
        AppOnInit.Invoke(this);
        CTask::RunAll();
        RunTerminate();
        std::exit(0);
    } catch (std::exception& e) {
        // A failure is not a success: whatever the callback does, the process ends non-zero.
        AppOnException.Invoke(e);
        std::exit(AppExceptionExitCode);
    }
}

void AppExit(std::int32_t p_Code) {
    // A quit from within the shut-down ends it there; a failure on either side is kept.
    if (Terminating)
        std::exit(TerminatingCode != 0 ? TerminatingCode : p_Code);
    TerminatingCode = p_Code;
    try {
        RunTerminate();
    } catch (std::exception& e) {
        AppOnException.Invoke(e);
        std::exit(p_Code != 0 ? p_Code : AppExceptionExitCode);
    }
    std::exit(p_Code);
}

bool AppIsTerminating() { return Terminating; }

std::string AppArgument(std::int32_t p_Index) {
    if (p_Index < 0 || p_Index >= AppArgCount || !AppArgValues)
        return {};
    return AppArgValues[p_Index];
}

void AppSetOnInit(const CAppCallbackHolder& p_Holder) { AppOnInit = p_Holder; }
void AppSetOnTerminate(const CAppCallbackHolder& p_Holder) { AppOnTerminate = p_Holder; }
void AppSetOnException(const CAppExceptionCallbackHolder& p_Holder) { AppOnException = p_Holder; }

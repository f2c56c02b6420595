// The program's entry unit: the process entry and the registration of the application's
// start-up, shut-down and exception functions. A program that links this unit defines them, and
// its usage line.
#include "framework/framework.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/signals.h"
#include "platform/sync.h"

#include <cstdio>
#include <string>

void KelMain_OnInit(CApplication* p_Application);
void OnTerminate(CApplication* p_Application);
void KelMain_OnException(std::exception& p_Exception);
// The program's options, as a usage line shows them after its name.
const char* AppUsage();

namespace {

bool AppRegisterCallbacks() {
    AppSetOnInit(CAppCallbackHolder(CFunctionCallback<CApplication*>(&KelMain_OnInit)));
    AppSetOnTerminate(CAppCallbackHolder(CFunctionCallback<CApplication*>(&OnTerminate)));
    AppSetOnException(CAppExceptionCallbackHolder(CFunctionCallback<std::exception&>(&KelMain_OnException)));
    return true;
}

const bool AppCallbacksRegistered = AppRegisterCallbacks();

} // namespace

int main(int argc, char** argv) {
    platform::MarkMainThread();
    platform::InstallTerminationHandlers();
    // A scripted run's options are the platform's: the program's own command line goes without them.
    std::string error;
    platform::SessionRefusal refusal = platform::SessionRefusal::CommandLine;
    if (!platform::StartSession(argc, argv, error, &refusal)) {
        // The program's own name, as its other messages give it, not the path it was started by.
        const std::string path = argc > 0 && argv[0] != nullptr ? argv[0] : "";
        const std::string base = path.substr(path.find_last_of('/') + 1);
        const char* name = base.empty() ? "kelmora3" : base.c_str();
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        // The usage line answers a mistaken command line, not a script that names its own fault.
        if (refusal == platform::SessionRefusal::CommandLine)
            std::fprintf(stderr, "usage: %s %s\n", name, AppUsage());
        return 2;
    }
    platform::SetProcessArguments(argc, argv);
    constexpr std::int32_t kShowNormal = 1;
    return WinMain(nullptr, nullptr, "", kShowNormal);
}

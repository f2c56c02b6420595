// The program's entry unit: the process entry and the registration of the application's
// start-up, shut-down and exception functions. A program that links this unit defines them, and
// how a refused command line is told.
#include "framework/framework.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/signals.h"
#include "platform/sync.h"

#include <string>

void KelMain_OnInit(CApplication* p_Application);
void OnTerminate(CApplication* p_Application);
void KelMain_OnException(std::exception& p_Exception);
// Tells a refused command line on standard error, naming the program as all its messages do,
// with its usage line when p_WithUsage.
void AppTellRefusal(const std::string& p_Message, bool p_WithUsage);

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
        // The usage line answers a mistaken command line, not a script that names its own fault.
        AppTellRefusal(error, refusal == platform::SessionRefusal::CommandLine);
        return 2;
    }
    platform::SetProcessArguments(argc, argv);
    constexpr std::int32_t kShowNormal = 1;
    return WinMain(nullptr, nullptr, "", kShowNormal);
}

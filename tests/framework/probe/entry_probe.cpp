// Prints the arguments the framework split from its command line, then acts on the first
// one: "throw" throws from start-up, "exit5" calls AppExit(5), "task" runs one task.
#include "framework/framework.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

CTask g_task;

void Step(CTask& p_Task) {
    std::printf("task step\n");
    p_Task.Stop();
}

} // namespace

void KelMain_OnInit(CApplication*) {
    for (std::int32_t i = 0; i < AppArgCount; ++i)
        std::printf("arg[%d]=<%s>\n", i, AppArgument(i).c_str());
    const std::string action = AppArgument(1);
    if (action == "throw")
        throw std::runtime_error("boom");
    if (action == "exit5")
        AppExit(5);
    if (action == "task") {
        g_task.m_OnStep = CTaskCallback(&Step);
        g_task.Start();
    }
}

void OnTerminate(CApplication*) { std::printf("terminate\n"); }

void KelMain_OnException(std::exception& p_Exception) { std::printf("exception: %s\n", p_Exception.what()); }

void AppTellRefusal(const std::string& p_Message, bool p_WithUsage) {
    std::fprintf(stderr, "entry_probe: %s\n", p_Message.c_str());
    if (p_WithUsage) std::fprintf(stderr, "usage: entry_probe [--script FILE] [ACTION]\n");
}

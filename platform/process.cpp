#include "platform/process.h"

#include <unistd.h>
#include <vector>

namespace platform {
namespace {

std::vector<std::string> g_arguments;

} // namespace

void SetProcessArguments(int argc, char** argv) {
    g_arguments.clear();
    for (int i = 0; i < argc; ++i)
        g_arguments.emplace_back(argv[i] ? argv[i] : "");
}

// The program's split drops every double quote and cannot quote one, so an argument is given as
// its text without them: wrapped in quotes when it is empty or holds a blank or tab, else bare
// (with no quote left it cannot open a quoted group).
std::string CommandLine() {
    std::string line;
    for (std::size_t i = 0; i < g_arguments.size(); ++i) {
        std::string a = g_arguments[i];
        std::erase(a, '"');
        if (i) line += ' ';
        if (a.empty() || a.find_first_of(" \t") != std::string::npos)
            line += '"' + a + '"';
        else
            line += a;
    }
    return line;
}

unsigned long ProcessId() {
    return static_cast<unsigned long>(getpid());
}

} // namespace platform

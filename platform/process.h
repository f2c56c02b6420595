// The process's own command line, as one text, and its end.
#pragma once

#include <string>

namespace platform {

// Records the arguments the process was started with (called once by the program's entry).
void SetProcessArguments(int argc, char** argv);

// The command line as one text: the arguments separated by blanks, so that splitting it gives
// each one back whole, with its double quotes gone (the split cannot keep them).
std::string CommandLine();

// The id the system gave this process, unique among the processes running.
unsigned long ProcessId();

} // namespace platform

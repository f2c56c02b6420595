// The process's own command line, as one text, and its end.
#pragma once

#include <string>

namespace platform {

// Records the arguments the process was started with (called once by the program's entry).
void SetProcessArguments(int argc, char** argv);

// The command line as one text: the arguments separated by blanks, each one that is empty or
// holds a blank or tab wrapped in double quotes, so that splitting it gives them back.
std::string CommandLine();

} // namespace platform

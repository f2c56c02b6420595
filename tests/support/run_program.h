// Starts a program with arguments and extra environment, and collects its output and exit code.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ProgramResult {
    int exitCode = -1;   // the code given to exit, or -1 when the program died of a signal
    int signal = 0;      // the signal that ended it, if any
    std::string output;  // standard output and standard error together
    bool closeSent = false; // RunProgramUntil asked the running program to close
    long peakKilobytes = 0; // the most resident memory the program held, as the kernel counted it
};

// How many times its usual time a program started by a test may take: KELMORA_TEST_TIME_SCALE,
// by the rule of scripts/time_scale.cmake (a whole number from 1 to 100), 1 when it is unset. Any
// other value throws std::runtime_error naming the variable, its value and the range, which fails
// the running test: a limit the suite was not given is never taken instead. A busy machine runs
// everything slower; the limits are there to catch a program that hangs, not one that shares the
// cores.
int TestTimeScale();

// How many games (the game program, by whatever path) a test may run at once: the cores ctest
// counts it as, KELMORA_TEST_PROCESSORS, which the suite gives every test from its PROCESSORS
// (1 unless given); 0, no bound, when the variable is not a whole number from 1 to 100 (a test
// program started by hand).
int TestProcessors();

// Runs path with args (argument 0 is the path itself); env entries are "NAME=value" added to the
// current environment. Gives up after timeoutSeconds times TestTimeScale(), killing the program
// (a refused time scale is thrown before the program starts).
// A game started while TestProcessors() games or more run in this process fails the running test,
// naming it and how many run at once: ctest would start other tests on the cores they use.
ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {}, const std::string& workingDir = {},
                         int timeoutSeconds = 60);

// Runs the program like RunProgram and, once p_CloseWhen answers true (asked every 100 ms while
// the program runs), asks it to close with SIGTERM, which SDL delivers as a quit request just as
// a click on the window's close box.
ProgramResult RunProgramUntil(const std::string& path, const std::vector<std::string>& args,
                              const std::vector<std::string>& env, const std::string& workingDir,
                              const std::function<bool()>& p_CloseWhen, int timeoutSeconds = 60);

} // namespace testing_support

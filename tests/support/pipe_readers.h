// A watch on a named pipe that counts the readers that opened it, for the checks that nothing
// opens a pipe standing in a file's place, and that never hangs when something does.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace testing_support {

// While it stands, each time something holds the pipe's read end (a reader waiting in its open,
// or one that opened it) the write end is opened and closed at once: that is counted, and it lets
// a waiting reader go on, at the end of the pipe.
class PipeReaders {
public:
    explicit PipeReaders(std::string p_Path);
    ~PipeReaders();
    PipeReaders(const PipeReaders&) = delete;
    PipeReaders& operator=(const PipeReaders&) = delete;
    // Ends the watch; how many times a reader was found.
    int Stop();

private:
    void Watch();
    std::string m_Path;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Readers{0};
    std::thread m_Watch;
};

} // namespace testing_support

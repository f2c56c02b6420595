/*
 * A thread started in the constructor polls the pipe about once a millisecond until Stop sets the
 * flag and joins it; the destructor calls Stop too, and a second Stop finds the thread already
 * joined.
 */
#include "tests/support/pipe_readers.h"

#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace testing_support {

// m_Watch is declared after m_Path and the atomics, so they are set up before the thread that
// reads them starts.
PipeReaders::PipeReaders(std::string p_Path) : m_Path(std::move(p_Path)), m_Watch([this] { Watch(); }) {}

PipeReaders::~PipeReaders() {
    Stop();
}

int PipeReaders::Stop() {
    m_Stop = true;
    if (m_Watch.joinable()) m_Watch.join();
    return m_Readers.load();
}

void PipeReaders::Watch() {
    while (!m_Stop.load()) {
        // Without a reader this open fails at once (ENXIO): it never waits.
        const int end = ::open(m_Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (end >= 0) {
            ++m_Readers;
            ::close(end);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace testing_support

// Monotonic clock over CLOCK_MONOTONIC, replaceable by tests.
#include "platform/clock.h"

#include <atomic>
#include <thread>
#include <time.h>

namespace platform {
namespace {

std::atomic<ClockSource*> g_source{nullptr};

std::uint64_t SystemNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

} // namespace

void SetClockSource(ClockSource* source) { g_source.store(source); }

std::uint64_t PerformanceCounter() {
    if (ClockSource* s = g_source.load())
        return s->Counter();
    return SystemNanoseconds();
}

std::uint64_t PerformanceFrequency() {
    if (ClockSource* s = g_source.load())
        return s->Frequency();
    return 1000000000ull;
}

double NowSeconds() {
    return static_cast<double>(PerformanceCounter()) / static_cast<double>(PerformanceFrequency());
}

std::uint32_t TimeMilliseconds() {
    const std::uint64_t counter = PerformanceCounter();
    const std::uint64_t freq = PerformanceFrequency();
    const std::uint64_t ms = counter / freq * 1000 + counter % freq * 1000 / freq;
    return static_cast<std::uint32_t>(ms);
}

void SleepMilliseconds(std::uint32_t ms) {
    if (g_source.load()) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace platform

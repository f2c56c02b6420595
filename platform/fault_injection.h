// The failures a test asks of a stand-in's calls: per call, a result to answer instead of working,
// after a number of calls that work, for a number of calls. Shared by the stand-ins' units only;
// tests reach it through each service's *_testing.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace platform {

// Call is an enum class ending in Count; Ok is the result of a call that works. Safe to use from
// any thread: the table's lock is held only inside its own functions.
template <class Call, class Result, Result Ok> class FaultTable {
public:
    void Fail(Call p_Call, Result p_Result, std::uint32_t p_Skip, std::uint32_t p_Times) {
        std::lock_guard lock(m_Mutex);
        m_Failures[Index(p_Call)] = Failure{p_Result, p_Skip, p_Times};
    }

    // The injected result of this call, Ok when none is pending (and then the call works).
    Result Next(Call p_Call) {
        std::lock_guard lock(m_Mutex);
        Failure& failure = m_Failures[Index(p_Call)];
        if (failure.times == 0) return Ok;
        if (failure.skip > 0) {
            --failure.skip;
            return Ok;
        }
        --failure.times;
        return failure.result;
    }

    void Clear() {
        std::lock_guard lock(m_Mutex);
        m_Failures.fill(Failure{});
    }

private:
    struct Failure {
        Result result = Ok;
        std::uint32_t skip = 0;
        std::uint32_t times = 0;
    };

    static std::size_t Index(Call p_Call) { return static_cast<std::size_t>(p_Call); }

    std::mutex m_Mutex;
    std::array<Failure, static_cast<std::size_t>(Call::Count)> m_Failures{};
};

} // namespace platform

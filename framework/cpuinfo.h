// Processor identification: a type code with its name, and the feature word whose bits select
// the processor-specific forms of the hot paths.
#pragma once

#include "platform/cpu.h"

#include <cstdint>
#include <string>

// Feature bits the program reads.
constexpr std::uint32_t CPU_FEATURE_FPU = 0x1;
constexpr std::uint32_t CPU_FEATURE_TSC = 0x10;
constexpr std::uint32_t CPU_FEATURE_CMOV = 0x8000;
constexpr std::uint32_t CPU_FEATURE_MMXEXT = 0x400000;
constexpr std::uint32_t CPU_FEATURE_MMX = 0x800000;
constexpr std::uint32_t CPU_FEATURE_SSE = 0x2000000;
constexpr std::uint32_t CPU_FEATURE_SSE2 = 0x4000000;
constexpr std::uint32_t CPU_FEATURE_3DNOW = 0x80000000u;

struct CCpuIdentity {
    bool HasCpuid;
    std::int32_t Type;
    std::uint32_t Features;
};

// One speed measurement: totals and the speeds derived from them.
struct CCpuSpeed {
    std::uint64_t TotalCycles;
    std::uint64_t TotalMicroseconds;
    std::uint32_t RawMHz;
    std::uint32_t RoundedMHz;
    std::uint32_t Readings;
};

// What the speed measurement reads: the millisecond time, the cycle counter and the thread
// priority. Tests give made-up ones.
class CCpuSpeedTimers {
public:
    virtual ~CCpuSpeedTimers() = default;
    virtual std::uint32_t TimeMs() = 0;
    virtual std::uint64_t Cycles() = 0;
    virtual bool RaisePriority(int& p_Saved) = 0;
    virtual void RestorePriority(int p_Saved) = 0;
};

class CCpuInfo {
public:
    // Identifies the processor the first time any instance is built in the process.
    CCpuInfo();

    // Empty without CPUID, else the type's name ("Unknown" outside 0..25).
    std::string GetName() const;
    // 0 without CPUID or time-stamp counter, else a fresh measurement, rounded.
    std::uint32_t GetSpeedMHz() const;

    static std::uint32_t Features;
    static std::int32_t Type;

    // The identification as a pure function of the processor's answers.
    static CCpuIdentity Identify(const platform::CpuAnswers& p_Answers);
    static const char* TypeName(std::int32_t p_Type);
    // Repeats readings until three in a row agree within 1 MHz, or 20 were made.
    static CCpuSpeed MeasureSpeed(CCpuSpeedTimers& p_Timers);
    // Raw and rounded speeds from the totals.
    static void RoundSpeed(CCpuSpeed& p_Speed);

    // Identifies again from the current processor answers (for tests and KELMORA_CPU).
    static void Redetect();

private:
    static bool Detected;
    static bool HasCpuid;
};

// One instance in every compile unit that includes this header; only the first identifies.
static CCpuInfo s_CpuInfo;

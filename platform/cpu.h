// The processor's answers (CPUID, time-stamp counter, operating-system SSE support), from the
// real instructions or from a made-up processor named by KELMORA_CPU or installed by a test; and
// this machine's vector levels, which the hand-written SIMD forms need.
//
// KELMORA_CPU=[profile][:level] forces both: the profile is the processor the game identifies
// (its families of the emulated forms), the level caps the host forms (plain, sse2 or avx2).
// Either part may be left out ("k6-2", ":sse2", "pentium3:plain"); an unknown part is ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct CpuidRegisters {
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Everything the processor identification reads, as plain values.
struct CpuAnswers {
    bool hasCpuid = false;
    std::string vendor;                // the 12-byte vendor text of function 0
    std::uint32_t signature = 0;       // EAX of function 1
    std::uint32_t features = 0;        // EDX of function 1
    std::uint32_t extendedFeatures = 0; // EDX of function 0x80000001 (0 when absent)
    bool osSupportsSse = true;         // an SSE instruction runs without a fault
};

// A named made-up processor, as KELMORA_CPU selects it.
struct CpuProfile {
    const char* name;
    const char* description;
    CpuAnswers answers;
};

// The profiles KELMORA_CPU accepts.
const std::vector<CpuProfile>& CpuProfiles();

// The answers of this machine, or of the profile named by KELMORA_CPU when it is set and
// known, or of the override installed by SetCpuOverride.
CpuAnswers QueryCpu();

// The name KELMORA_CPU gave, when it selected a known profile.
std::optional<std::string> CpuOverrideName();

// This machine's vector levels, as bits: each level includes the ones below it.
constexpr std::uint32_t kHostSse2 = 0x1;
constexpr std::uint32_t kHostAvx2 = 0x2;

struct HostSimdLevel {
    const char* name;
    std::uint32_t bits;
};
// The levels KELMORA_CPU accepts after the colon, lowest first.
const std::vector<HostSimdLevel>& HostSimdLevels();

// The levels this machine runs, capped by the level KELMORA_CPU names or by the one a test
// installs (a cap never adds a level the machine lacks).
std::uint32_t HostSimd();
// The level KELMORA_CPU named, when it named a known one.
std::optional<std::string> HostSimdOverrideName();
// Caps every later HostSimd (nullopt restores KELMORA_CPU's cap or none).
void SetHostSimdOverride(std::optional<std::uint32_t> p_Bits);
// This machine's levels, whatever the cap.
std::uint32_t QueryRealHostSimd();

// Installs answers for every later QueryCpu (nullopt restores the real ones).
void SetCpuOverride(std::optional<CpuAnswers> answers);

// The real answers of this machine, whatever the override.
CpuAnswers QueryRealCpu();

// The time-stamp counter (a nanosecond counter where the machine has none).
std::uint64_t ReadTimeStampCounter();

// Thread priority around a short measurement: returns false when it cannot be read.
bool RaiseThreadPriority(int& saved);
void RestoreThreadPriority(int saved);

} // namespace platform

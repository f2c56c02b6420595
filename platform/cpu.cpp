/*
 * Answers which processor the program runs on and which vector instructions the host offers, and
 * reads the time-stamp counter and changes process priority for timing. Each answer comes, in
 * order of precedence, from an override set in code (SetCpuOverride, SetHostSimdOverride), from
 * the KELMORA_CPU environment variable (a profile name, then optionally a colon and a vector
 * level), or from the real processor through CPUID and the compiler's feature checks. One mutex
 * guards the overrides, and the environment variable is read again on every query.
 */
#include "platform/cpu.h"

#include "platform/clock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
// Defined only on x86 builds. Elsewhere the real CPU answers stay default, the host has no vector
// bits, and the time-stamp counter is the performance counter.
#define KELMORA_X86 1
#endif

#include <sched.h>
#include <sys/resource.h>

namespace platform {
namespace {

// Bits of CPUID leaf 1's EDX: TSC is bit 4, CMOV bit 15, MMX bit 23, SSE bit 25 and SSE2 bit 26.
// k3DNow is bit 31 of leaf 0x80000001's EDX.
constexpr std::uint32_t kTsc = 0x10, kCmov = 0x8000, kMmx = 0x800000, kSse = 0x2000000, kSse2 = 0x4000000;
constexpr std::uint32_t k3DNow = 0x80000000u;

// Builds a profile's answers as CPUID would report them. Only the profile of a system that does
// not save SSE state passes osSse as false.
CpuAnswers Make(const char* vendor, std::uint32_t signature, std::uint32_t features, std::uint32_t extended,
                bool osSse = true) {
    CpuAnswers a;
    a.hasCpuid = true;
    a.vendor = vendor;
    a.signature = signature;
    a.features = features;
    a.extendedFeatures = extended;
    a.osSupportsSse = osSse;
    return a;
}

std::mutex g_mutex;
std::optional<CpuAnswers> g_override;
std::optional<std::uint32_t> g_simdOverride;

// The two parts of KELMORA_CPU: the profile before the colon, the vector level after it.
std::pair<std::string, std::string> SwitchParts() {
    const char* env = std::getenv("KELMORA_CPU");
    if (!env) return {};
    const std::string value = env;
    const std::size_t colon = value.find(':');
    if (colon == std::string::npos) return {value, {}};
    return {value.substr(0, colon), value.substr(colon + 1)};
}


} // namespace

const std::vector<CpuProfile>& CpuProfiles() {
    static const std::vector<CpuProfile> profiles = {
        {"none", "a processor without CPUID", CpuAnswers{}},
        {"486", "Intel 80486", Make("GenuineIntel", 0x0480, 0x0001, 0)},
        {"pentium", "Intel Pentium", Make("GenuineIntel", 0x0521, kTsc | 0x1, 0)},
        {"pentium-mmx", "Intel Pentium MMX", Make("GenuineIntel", 0x0543, kTsc | kMmx | 0x1, 0)},
        {"pentium-pro", "Intel Pentium Pro", Make("GenuineIntel", 0x0619, kTsc | kCmov | 0x1, 0)},
        {"pentium2", "Intel Pentium II", Make("GenuineIntel", 0x0652, kTsc | kCmov | kMmx | 0x1, 0)},
        {"pentium3", "Intel Pentium III", Make("GenuineIntel", 0x0673, kTsc | kCmov | kMmx | kSse | 0x1, 0)},
        {"pentium3-nosse", "Intel Pentium III on a system without SSE support",
         Make("GenuineIntel", 0x0683, kTsc | kCmov | kMmx | kSse | 0x1, 0, false)},
        {"pentium4", "Intel Pentium 4", Make("GenuineIntel", 0x0F12, kTsc | kCmov | kMmx | kSse | kSse2 | 0x1, 0)},
        {"k5", "AMD K5", Make("AuthenticAMD", 0x0501, kTsc | 0x1, kTsc | 0x1)},
        {"k6", "AMD K6", Make("AuthenticAMD", 0x0562, kTsc | kMmx | 0x1, kTsc | kMmx | 0x1)},
        {"k6-2", "AMD K6-2", Make("AuthenticAMD", 0x0580, kTsc | kMmx | 0x1, kTsc | kMmx | k3DNow | 0x1)},
        {"k6-3", "AMD K6-III", Make("AuthenticAMD", 0x0591, kTsc | kMmx | 0x1, kTsc | kMmx | k3DNow | 0x1)},
        {"athlon", "AMD K7", Make("AuthenticAMD", 0x0612, kTsc | kCmov | kMmx | 0x1,
                                  kTsc | kCmov | kMmx | k3DNow | 0x1)},
        {"cyrix", "Cyrix 6x86MX", Make("CyrixInstead", 0x0600, kTsc | kCmov | kMmx | 0x1, 0)},
        {"unknown-vendor", "a processor of another vendor", Make("OtherVendor!", 0x0600, kTsc | kMmx | 0x1, 0)},
    };
    return profiles;
}

// A profile name the table does not hold gives nullopt, so QueryCpu falls back to the real
// processor.
std::optional<std::string> CpuOverrideName() {
    const std::string profile = SwitchParts().first;
    if (profile.empty()) return std::nullopt;
    for (const auto& p : CpuProfiles())
        if (profile == p.name) return std::string(p.name);
    return std::nullopt;
}

const std::vector<HostSimdLevel>& HostSimdLevels() {
    static const std::vector<HostSimdLevel> levels = {
        {"plain", 0}, {"sse2", kHostSse2}, {"avx2", kHostSse2 | kHostAvx2}};
    return levels;
}

// An empty or unknown level gives nullopt, which leaves the real bits unmasked.
std::optional<std::string> HostSimdOverrideName() {
    const std::string level = SwitchParts().second;
    for (const auto& l : HostSimdLevels())
        if (level == l.name) return std::string(l.name);
    return std::nullopt;
}

std::uint32_t QueryRealHostSimd() {
#ifdef KELMORA_X86
    static const std::uint32_t bits = [] {
        __builtin_cpu_init();
        std::uint32_t b = 0;
        if (__builtin_cpu_supports("sse2")) b |= kHostSse2;
        // The compiler's check includes the system's saving of the wide registers.
        if ((b & kHostSse2) && __builtin_cpu_supports("avx2")) b |= kHostAvx2;
        return b;
    }();
    return bits;
#else
    return 0;
#endif
}

void SetHostSimdOverride(std::optional<std::uint32_t> p_Bits) {
    std::lock_guard lock(g_mutex);
    g_simdOverride = p_Bits;
}

// The override is copied under the lock, then the environment's level is tried. The result only
// masks the real bits, so an override can take features away but never add any. For example, a
// host with SSE2 and AVX2 under KELMORA_CPU=pentium4:sse2 answers kHostSse2 alone.
std::uint32_t HostSimd() {
    std::optional<std::uint32_t> cap;
    {
        std::lock_guard lock(g_mutex);
        cap = g_simdOverride;
    }
    if (!cap)
        if (auto name = HostSimdOverrideName())
            for (const auto& l : HostSimdLevels())
                if (*name == l.name) cap = l.bits;
    return QueryRealHostSimd() & cap.value_or(~0u);
}

// The vendor string is the 12 bytes of EBX, EDX and ECX from leaf 0, in that order. Leaf 1 is read
// only when leaf 0 reports it. Extended features are read only when the extended range reaches
// 0x80000001.
CpuAnswers QueryRealCpu() {
    CpuAnswers a;
#ifdef KELMORA_X86
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx))
        return a;
    a.hasCpuid = true;
    char vendor[13] = {};
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    a.vendor = vendor;
    if (eax >= 1 && __get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        a.signature = eax;
        a.features = edx;
    }
    if (__get_cpuid(0x80000000u, &eax, &ebx, &ecx, &edx) && eax >= 0x80000001u &&
        __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx))
        a.extendedFeatures = edx;
    // x86-64 systems always save the SSE state.
    a.osSupportsSse = true;
#endif
    return a;
}

void SetCpuOverride(std::optional<CpuAnswers> answers) {
    std::lock_guard lock(g_mutex);
    g_override = std::move(answers);
}

// A code override wins over KELMORA_CPU, which wins over the real processor. The lock is released
// before the environment is read.
CpuAnswers QueryCpu() {
    {
        std::lock_guard lock(g_mutex);
        if (g_override)
            return *g_override;
    }
    if (auto name = CpuOverrideName())
        for (const auto& p : CpuProfiles())
            if (*name == p.name)
                return p.answers;
    return QueryRealCpu();
}

std::uint64_t ReadTimeStampCounter() {
#ifdef KELMORA_X86
    return __rdtsc();
#else
    return PerformanceCounter();
#endif
}

// getpriority can return -1 as a real priority, so errno is cleared before the call and checked
// after it to detect failure. saved is written only when true is returned, for
// RestoreThreadPriority.
bool RaiseThreadPriority(int& saved) {
    errno = 0;
    const int prio = getpriority(PRIO_PROCESS, 0);
    if (prio == -1 && errno != 0)
        return false;
    saved = prio;
    // Raising needs privileges most users lack; a failed raise only makes the reading noisier.
    (void)setpriority(PRIO_PROCESS, 0, -20);
    return true;
}

void RestoreThreadPriority(int saved) { (void)setpriority(PRIO_PROCESS, 0, saved); }

} // namespace platform

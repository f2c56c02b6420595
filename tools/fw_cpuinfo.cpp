// Prints the processor as the framework sees it: type, name, speed and feature word, and what
// KELMORA_CPU changes.
#include "framework/cpuinfo.h"
#include "platform/cpu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Prints the raw feature word in hex, then the name of each bit in the table that is set in it; a
// set bit with no entry in the table shows only in the hex value.
void PrintFeatures(std::uint32_t features) {
    static const struct {
        std::uint32_t bit;
        const char* name;
    } kBits[] = {{CPU_FEATURE_TSC, "TSC"},     {CPU_FEATURE_CMOV, "CMOV"}, {CPU_FEATURE_MMX, "MMX"},
                 {CPU_FEATURE_MMXEXT, "MMX+"}, {CPU_FEATURE_SSE, "SSE"},   {CPU_FEATURE_SSE2, "SSE2"},
                 {CPU_FEATURE_3DNOW, "3DNow!"}};
    std::printf("features:  0x%08X", features);
    for (const auto& b : kBits)
        if (features & b.bit) std::printf(" %s", b.name);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    // "--list" only prints what KELMORA_CPU accepts and exits before any CCpuInfo is built, so the
    // processor is never probed on that path.
    if (argc > 1 && std::strcmp(argv[1], "--list") == 0) {
        std::printf("KELMORA_CPU accepts:\n");
        for (const auto& p : platform::CpuProfiles())
            std::printf("  %-16s %s\n", p.name, p.description);
        std::printf("and after a colon a cap on this machine's vector forms:");
        for (const auto& l : platform::HostSimdLevels())
            std::printf(" %s", l.name);
        std::printf("\n");
        return 0;
    }
    CCpuInfo info;
    const char* env = std::getenv("KELMORA_CPU");
    // The raw variable is read as well as the parsed profile so that a value naming no known
    // profile can be reported; an empty value, or one starting with ':' (only a vector cap), gets
    // no warning.
    const auto profile = platform::CpuOverrideName();
    if (profile)
        std::printf("KELMORA_CPU=%s: reporting a made-up processor instead of this machine's\n",
                    profile->c_str());
    else if (env && *env && *env != ':')
        std::printf(
            "KELMORA_CPU=%s does not start with a known processor (see --list): using this machine's\n", env);
    std::printf("type:      %d\n", CCpuInfo::Type);
    std::printf("vector:   ");
    const std::uint32_t simd = platform::HostSimd();
    // A level is printed only when every one of its bits is present in the host word, so a level
    // whose bits are 0x3 shows only if both bits are set.
    for (const auto& l : platform::HostSimdLevels())
        if ((l.bits & ~simd) == 0) std::printf(" %s", l.name);
    if (const auto level = platform::HostSimdOverrideName()) std::printf(" (capped at %s)", level->c_str());
    std::printf("\n");
    std::printf("name:      %s\n", info.GetName().c_str());
    std::printf("speed:     %u MHz\n", info.GetSpeedMHz());
    PrintFeatures(CCpuInfo::Features);
    // With a made-up profile in force, the real processor is identified too, so the reported and
    // the actual type and features can be compared.
    if (profile) {
        const CCpuIdentity real = CCpuInfo::Identify(platform::QueryRealCpu());
        std::printf("this machine: type %d (%s), ", real.Type, CCpuInfo::TypeName(real.Type));
        PrintFeatures(real.Features);
    }
    return 0;
}

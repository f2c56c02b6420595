/*
 * Identifies the processor from the platform's CPUID answers, giving a type code and a feature
 * word. Both are held in static members shared by every instance, and only the first constructor
 * runs Redetect. Type codes index a name table. Speed is measured by timing the cycle counter over
 * millisecond windows through CCpuSpeedTimers, so tests can supply their own readings.
 */
#include "framework/cpuinfo.h"

#include "platform/clock.h"

#include <array>

std::uint32_t CCpuInfo::Features = 0;
std::int32_t CCpuInfo::Type = 0;
bool CCpuInfo::Detected = false;
bool CCpuInfo::HasCpuid = false;

namespace {

// The table is indexed by the type codes Identify returns, 0 to 25, and entry 0 is the fallback
// name.
constexpr std::array<const char*, 26> kNames = {
    "Unknown",           "Intel 8086",         "Intel 80286",      "Intel 80386",        "Intel 80486",
    "Intel Pentium",     "Intel Pentium MMX",  "Intel Pentium Pro", "Intel Pentium II",  "Intel Pentium III",
    "Intel Pentium IV",  "Intel Pentium Pro+", "AMD 486/5X86",     "AMD K5 Model 0",     "AMD K5 Model 1",
    "AMD K5 Model 2",    "AMD K5 Model 3",     "AMD K6 Model 6",   "AMD K6 Model 7",     "AMD K6-2 Model 8",
    "AMD K6-III Model 9", "AMD K7 Model 1",    "Cyrix 6x86",       "Cyrix MediaGX",      "Cyrix 6x86MX / M II",
    "Cyrix GXm"};

std::int32_t VendorCode(const std::string& p_Vendor) {
    if (p_Vendor == "GenuineIntel")
        return 0;
    if (p_Vendor == "CyrixInstead")
        return 1;
    if (p_Vendor == "AuthenticAMD")
        return 2;
    return -1;
}

template <std::size_t N>
std::int32_t FromTable(const std::int32_t (&p_Table)[N], std::uint32_t p_Index) {
    return p_Index < N ? p_Table[p_Index] : 0;
}

class CSystemSpeedTimers : public CCpuSpeedTimers {
public:
    std::uint32_t TimeMs() override { return platform::TimeMilliseconds(); }
    std::uint64_t Cycles() override { return platform::ReadTimeStampCounter(); }
    bool RaisePriority(int& p_Saved) override { return platform::RaiseThreadPriority(p_Saved); }
    void RestorePriority(int p_Saved) override { platform::RestoreThreadPriority(p_Saved); }
};

} // namespace

CCpuInfo::CCpuInfo() {
    if (!Detected)
        Redetect();
}

void CCpuInfo::Redetect() {
    const CCpuIdentity id = Identify(platform::QueryCpu());
    HasCpuid = id.HasCpuid;
    Type = id.Type;
    Features = id.Features;
    Detected = true;
}

CCpuIdentity CCpuInfo::Identify(const platform::CpuAnswers& p_Answers) {
    // Without CPUID, or with an unrecognised vendor, the type is 0 and the feature word holds only
    // CPU_FEATURE_FPU.
    if (!p_Answers.hasCpuid)
        return {false, 0, 1};
    const std::int32_t vendor = VendorCode(p_Answers.vendor);
    if (vendor < 0)
        return {true, 0, 1};

    // Vendor 2 takes the extended feature word. The other vendors have bit 31 dropped, so
    // CPU_FEATURE_3DNOW is never set for them.
    std::uint32_t features = vendor == 2 ? p_Answers.extendedFeatures : (p_Answers.features & 0x7FFFFFFFu);
    if (features & CPU_FEATURE_SSE)
        features |= CPU_FEATURE_MMXEXT;
    const std::uint32_t signature = p_Answers.signature & 0xFFFF;
    // The model keeps bits 4 to 11, family nibble included. Signature 0x0671 gives model 0x67,
    // family 6 and stepping 1; with MMX and SSE present, that takes the type-8 branch below.
    const std::uint32_t model = (signature >> 4) & 0xFF;
    std::int32_t type = 0;

    if (vendor == 0) {
        static constexpr std::int32_t kPlain[] = {1, 1, 2, 3, 4, 5, 7, 11};
        static constexpr std::int32_t kMmx[] = {1, 1, 2, 3, 4, 6, 8, 9, 10};
        const std::uint32_t family = (signature >> 8) & 0xFF;
        // Example: family 5 without MMX gives kPlain[5] = 5, and with MMX but no SSE it gives
        // kMmx[5] = 6.
        if (!(features & CPU_FEATURE_MMX)) {
            type = FromTable(kPlain, family);
        } else if (!(features & CPU_FEATURE_SSE)) {
            type = FromTable(kMmx, family);
        } else if (model == 0x67 && (signature & 0xF) <= 1) {
            type = 8;
            features &= ~(CPU_FEATURE_SSE | CPU_FEATURE_MMXEXT);
        } else {
            type = (features & CPU_FEATURE_SSE2) ? 10 : 9;
            // Without system support for SSE, the type drops to 8 and every SSE bit is cleared, so
            // the feature word no longer offers SSE.
            if (!p_Answers.osSupportsSse) {
                type = 8;
                features &= ~(CPU_FEATURE_SSE2 | CPU_FEATURE_SSE | CPU_FEATURE_MMXEXT);
            }
        }
    } else if (vendor == 1) {
        switch (model) {
        case 0x52: type = 22; break;
        case 0x44: type = 23; break;
        case 0x60: type = 24; break;
        case 0x54: type = 25; break;
        default: type = 0;
        }
    } else {
        switch (model) {
        case 0x40: type = 12; break;
        case 0x50: type = 13; break;
        case 0x51: type = 14; break;
        case 0x52: type = 15; break;
        case 0x53: type = 16; break;
        case 0x56: type = 17; break;
        case 0x57: type = 18; break;
        case 0x58: type = 19; break;
        case 0x59: type = 20; break;
        case 0x61: type = 21; break;
        default: type = 0;
        }
    }
    return {true, type, features};
}

const char* CCpuInfo::TypeName(std::int32_t p_Type) {
    return p_Type >= 0 && p_Type < static_cast<std::int32_t>(kNames.size()) ? kNames[p_Type] : kNames[0];
}

std::string CCpuInfo::GetName() const { return HasCpuid ? TypeName(Type) : std::string(); }

// Each call makes a new measurement of at least three readings, each lasting about 63 ms.
std::uint32_t CCpuInfo::GetSpeedMHz() const {
    if (!HasCpuid || !(Features & CPU_FEATURE_TSC))
        return 0;
    CSystemSpeedTimers timers;
    return MeasureSpeed(timers).RoundedMHz;
}

// Zero microseconds count as 1. Example: 1,234,560,000 cycles over 1,000,000 us give raw 1234.
// Tenths come to 12345, raised to 12346 by the hundredths digit 6. Since 12346 - 12340 = 6, the
// rounded speed is 1235.
void CCpuInfo::RoundSpeed(CCpuSpeed& p_Speed) {
    const std::uint64_t us = p_Speed.TotalMicroseconds ? p_Speed.TotalMicroseconds : 1;
    const std::uint64_t raw = p_Speed.TotalCycles / us;
    std::uint64_t tenths = p_Speed.TotalCycles * 10 / us;
    if ((p_Speed.TotalCycles * 100 / us) % 10 >= 6)
        ++tenths;
    const std::uint64_t rounded = raw + ((tenths - raw * 10) >= 6 ? 1 : 0);
    p_Speed.RawMHz = static_cast<std::uint32_t>(raw);
    p_Speed.RoundedMHz = static_cast<std::uint32_t>(rounded);
}

CCpuSpeed CCpuInfo::MeasureSpeed(CCpuSpeedTimers& p_Timers) {
    CCpuSpeed result{};
    std::uint64_t last[3] = {};
    for (std::uint32_t reading = 1;; ++reading) {
        const std::uint32_t t0 = p_Timers.TimeMs();
        int saved = 0;
        const bool raised = p_Timers.RaisePriority(saved);
        std::uint32_t t1;
        // Spinning to the next 3 ms first puts the start just after a tick. The unsigned
        // subtraction keeps the wait correct across a wrap of the millisecond counter.
        while ((t1 = p_Timers.TimeMs()) - t0 < 3) {
        }
        const std::uint64_t c1 = p_Timers.Cycles();
        std::uint32_t t2;
        while ((t2 = p_Timers.TimeMs()) - t1 < 60) {
        }
        const std::uint64_t c2 = p_Timers.Cycles();
        if (raised)
            p_Timers.RestorePriority(saved);

        // 64-bit totals: today's clock rates overflow 32 bits within a second.
        const std::uint64_t cycles = c2 - c1;
        const std::uint64_t us = static_cast<std::uint64_t>(t2 - t1) * 1000;
        std::uint64_t speed = cycles / us;
        // Speeds are rounded to the nearest value. 120,040,000 cycles in 60,000 us give 2000 with
        // remainder 40,000, and since 80,000 > 60,000 the speed becomes 2001.
        if ((cycles % us) * 2 > us)
            ++speed;
        result.TotalCycles += cycles;
        result.TotalMicroseconds += us;
        last[0] = last[1];
        last[1] = last[2];
        last[2] = speed;
        result.Readings = reading;
        if (reading < 3)
            continue;
        const std::int64_t sum = static_cast<std::int64_t>(last[0] + last[1] + last[2]);
        // Stable means each of the last three speeds, times 3, is within 3 of their sum, that is,
        // within 1 of their mean. The speeds 2000, 2001, 2001 give -2, 1 and 1 and pass; 2000,
        // 2000, 2002 give 4 and fail.
        bool stable = true;
        for (std::uint64_t s : last) {
            const std::int64_t d = static_cast<std::int64_t>(s) * 3 - sum;
            if (d > 3 || d < -3)
                stable = false;
        }
        if (stable || reading >= 20)
            break;
    }
    RoundSpeed(result);
    return result;
}

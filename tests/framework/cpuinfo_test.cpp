/*
 * Checks processor identification and speed measurement against made-up inputs. Identify turns a
 * CpuAnswers record (vendor, signature, standard and extended feature bits, OS SSE support) into a
 * type index and a filtered feature mask, and TypeName gives the text for that index.
 * SetCpuOverride supplies answers that Redetect loads into the state every CCpuInfo reads.
 * MeasureSpeed drives a CCpuSpeedTimers implementation, here a scripted fake, and RoundSpeed
 * derives whole megahertz from the cycle and microsecond totals.
 */
#include "framework/cpuinfo.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

// Builds answers for a processor that has CPUID; the extended bits default to none and OS SSE
// support to on, so each case states only what it varies.
platform::CpuAnswers Cpu(const char* vendor, std::uint32_t signature, std::uint32_t features,
                         std::uint32_t extended = 0, bool osSse = true) {
    platform::CpuAnswers a;
    a.hasCpuid = true;
    a.vendor = vendor;
    a.signature = signature;
    a.features = features;
    a.extendedFeatures = extended;
    a.osSupportsSse = osSse;
    return a;
}

constexpr std::uint32_t MMX = CPU_FEATURE_MMX, SSE = CPU_FEATURE_SSE, SSE2 = CPU_FEATURE_SSE2,
                        MMXEXT = CPU_FEATURE_MMXEXT, NOW = CPU_FEATURE_3DNOW, TSC = CPU_FEATURE_TSC;

} // namespace

TEST(CpuIdentify, MadeUpProcessors) {
    struct Case {
        const char* what;
        platform::CpuAnswers answers;
        std::int32_t type;
        std::uint32_t features;
    } cases[] = {
        {"no cpuid", platform::CpuAnswers{}, 0, 1},
        {"other vendor", Cpu("NexGenDriven", 0x0500, TSC | MMX), 0, 1},
        {"486", Cpu("GenuineIntel", 0x0480, 1), 4, 1},
        {"pentium", Cpu("GenuineIntel", 0x0521, TSC), 5, TSC},
        {"pentium pro", Cpu("GenuineIntel", 0x0619, TSC), 7, TSC},
        {"family 7 without mmx", Cpu("GenuineIntel", 0x0700, TSC), 11, TSC},
        {"pentium mmx", Cpu("GenuineIntel", 0x0543, MMX), 6, MMX},
        {"pentium ii", Cpu("GenuineIntel", 0x0652, MMX), 8, MMX},
        {"family 8 with mmx", Cpu("GenuineIntel", 0x0800, MMX), 10, MMX},
        {"index past the table", Cpu("GenuineIntel", 0x1F00, MMX), 0, MMX},
        {"family 6 model 7 stepping 1", Cpu("GenuineIntel", 0x0671, MMX | SSE), 8, MMX},
        {"family 6 model 7 stepping 2", Cpu("GenuineIntel", 0x0672, MMX | SSE), 9, MMX | SSE | MMXEXT},
        {"pentium 4", Cpu("GenuineIntel", 0x0F12, MMX | SSE | SSE2), 10, MMX | SSE | SSE2 | MMXEXT},
        {"sse without os support", Cpu("GenuineIntel", 0x0683, MMX | SSE | SSE2, 0, false), 8, MMX},
        {"intel never has 3dnow", Cpu("GenuineIntel", 0x0543, MMX | NOW), 6, MMX},
        {"k6-2 keeps 3dnow", Cpu("AuthenticAMD", 0x0580, MMX, MMX | NOW), 19, MMX | NOW},
        {"amd reads the extended leaf", Cpu("AuthenticAMD", 0x0612, MMX | SSE, MMX | NOW), 21, MMX | NOW},
        {"amd unknown model", Cpu("AuthenticAMD", 0x0F00, 0, TSC), 0, TSC},
        {"k5 model 0", Cpu("AuthenticAMD", 0x0500, 0, TSC), 13, TSC},
        {"cyrix never has 3dnow", Cpu("CyrixInstead", 0x0600, MMX | NOW), 24, MMX},
        {"cyrix gxm", Cpu("CyrixInstead", 0x0540, 0), 25, 0},
    };
    // Without CPUID or with an unknown vendor the type is 0 and the mask is exactly 1, whatever
    // bits were reported. A signature past the type table gives type 0 but keeps the features.
    // Intel and Cyrix lose 3DNow, while AMD takes its bits from the extended leaf only. SSE is
    // dropped when the OS lacks it, and on family 6 model 7 stepping 1.
    for (const auto& c : cases) {
        const CCpuIdentity id = CCpuInfo::Identify(c.answers);
        EXPECT_EQ(id.Type, c.type) << c.what;
        EXPECT_EQ(id.Features, c.features) << c.what;
        // No result may carry SSE without MMXEXT.
        if (id.Features & SSE) {
            EXPECT_TRUE(id.Features & MMXEXT) << c.what;
        }
    }
}

TEST(CpuIdentify, NamesAndTheOverride) {
    EXPECT_STREQ(CCpuInfo::TypeName(0), "Unknown");
    EXPECT_STREQ(CCpuInfo::TypeName(8), "Intel Pentium II");
    EXPECT_STREQ(CCpuInfo::TypeName(25), "Cyrix GXm");
    EXPECT_STREQ(CCpuInfo::TypeName(26), "Unknown");

    // info exists before every override yet follows each Redetect, since the detected values are
    // shared rather than held per instance.
    CCpuInfo info;
    platform::SetCpuOverride(platform::CpuAnswers{});
    CCpuInfo::Redetect();
    // With no CPUID the name is empty and the speed is 0, while the NexGen answers below, also
    // type 0, are named Unknown.
    EXPECT_EQ(info.GetName(), "");
    EXPECT_EQ(info.GetSpeedMHz(), 0u);
    platform::SetCpuOverride(Cpu("NexGenDriven", 0x500, TSC));
    CCpuInfo::Redetect();
    EXPECT_EQ(info.GetName(), "Unknown");
    for (const auto& profile : platform::CpuProfiles()) {
        platform::SetCpuOverride(profile.answers);
        CCpuInfo::Redetect();
        EXPECT_EQ(CCpuInfo::Type, CCpuInfo::Identify(profile.answers).Type) << profile.name;
    }
    // Dropping the override and detecting again keeps the last profile from leaking into later
    // tests.
    platform::SetCpuOverride(std::nullopt);
    CCpuInfo::Redetect();
}

namespace {

// Each reading spans exactly 60 ms; the cycles of successive readings come from a list.
class FakeTimers : public CCpuSpeedTimers {
public:
    explicit FakeTimers(std::vector<std::uint64_t> speedsMHz) : m_speeds(speedsMHz.begin(), speedsMHz.end()) {}
    std::uint32_t TimeMs() override { return m_ms++; }
    std::uint64_t Cycles() override {
        // Called at t1 then at t2 = t1 + 60 (each TimeMs call moves 1 ms).
        if (m_atStart) {
            m_atStart = false;
            return m_cycles;
        }
        m_atStart = true;
        // N MHz over 60 ms adds N × 60000 cycles, e.g. 30,000,000 at 500 MHz; once the list runs
        // out, every later reading is 500.
        const std::uint64_t mhz = m_speeds.empty() ? 500 : m_speeds.front();
        if (!m_speeds.empty())
            m_speeds.pop_front();
        m_cycles += mhz * 60000;
        return m_cycles;
    }
    bool RaisePriority(int& saved) override {
        saved = 0;
        ++raises;
        return true;
    }
    void RestorePriority(int) override { ++restores; }
    int raises = 0, restores = 0;

private:
    std::deque<std::uint64_t> m_speeds;
    std::uint32_t m_ms = 0;
    std::uint64_t m_cycles = 0;
    bool m_atStart = true;
};

} // namespace

TEST(CpuSpeed, StopsWhenThreeReadingsAgreeWithinOneMegahertz) {
    FakeTimers stable({500, 501, 502});
    const CCpuSpeed s = CCpuInfo::MeasureSpeed(stable);
    EXPECT_EQ(s.Readings, 3u);
    // Three readings end the run, and 501 is their mean; there is one raise and one restore for
    // each reading.
    EXPECT_EQ(s.RoundedMHz, 501u);
    EXPECT_EQ(stable.raises, 3);
    EXPECT_EQ(stable.restores, 3);

    FakeTimers unstable({500, 505, 510, 520, 530, 530, 530});
    EXPECT_EQ(CCpuInfo::MeasureSpeed(unstable).Readings, 7u);

    // Readings alternating between 400 and 600 never settle, so the count shows a cap of 20
    // readings out of the 30 scripted.
    std::vector<std::uint64_t> wild;
    for (int i = 0; i < 30; ++i)
        wild.push_back(i % 2 ? 400 : 600);
    FakeTimers never(wild);
    EXPECT_EQ(CCpuInfo::MeasureSpeed(never).Readings, 20u);
}

TEST(CpuSpeed, CurrentClockRatesDoNotOverflow) {
    // Each reading adds 288,000,000 cycles here, yet the result must come out at exactly 4800.
    FakeTimers fast({4800, 4800, 4800});
    EXPECT_EQ(CCpuInfo::MeasureSpeed(fast).RoundedMHz, 4800u);
}

TEST(CpuSpeed, RoundingFromTheTotals) {
    struct Case {
        std::uint64_t cycles, us;
        std::uint32_t raw, rounded;
    } cases[] = {{1560, 1000, 1, 2}, {1556, 1000, 1, 1}, {1550, 1000, 1, 1}, {1600, 1000, 1, 2}, {2000, 1000, 2, 2}};
    // RawMHz is the truncated quotient, 1560/1000 = 1. RoundedMHz is not plain half-up, since
    // 1.550 and 1.556 stay at 1 while 1.560 becomes 2.
    for (const auto& c : cases) {
        CCpuSpeed s{c.cycles, c.us, 0, 0, 0};
        CCpuInfo::RoundSpeed(s);
        EXPECT_EQ(s.RawMHz, c.raw) << c.cycles;
        EXPECT_EQ(s.RoundedMHz, c.rounded) << c.cycles;
    }
}

// The one shape of every processor-form choice: the first row whose needs are met, the plain row
// last; and KELMORA_CPU's two parts, the made-up processor and the cap on this machine's levels.
#include "platform/cpu.h"
#include "platform/dispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace platform;

namespace {

// Each need is one bit, so a row's needs and a case's "have" combine with | and are checked as bit
// subsets.
constexpr std::uint32_t kA = 0x1, kB = 0x2, kC = 0x4;

// Only their addresses are used: they give each built row its own non-null entry, so a test can
// tell which row was returned.
int g_Best, g_Middle, g_Plain;
// The rows are in order of preference, and "plain" needs nothing, so every lookup finds some row.
// "unbuilt" sits between "best" and "middle" with a null entry, so having kC never selects it.
const FormRow<const int*> kTable[] = {
    {"best", kA | kB, &g_Best},
    {"unbuilt", kC, nullptr}, // a form this build lacks never matches
    {"middle", kA, &g_Middle},
    {"plain", 0, &g_Plain},
};

TEST(FormDispatch, TheFirstRowWhoseNeedsAreMetIsPicked) {
    struct Case {
        std::uint32_t have;
        const char* picked;
    };
    // For example, have = kA|kC meets the needs of "unbuilt", but that row has no entry, and
    // "best" also needs kB, so "middle" is picked. Have = kB alone meets only "plain".
    const Case cases[] = {{0, "plain"},      {kB, "plain"}, {kA, "middle"}, {kA | kC, "middle"},
                          {kA | kB, "best"}, {~0u, "best"}, {kC, "plain"}};
    for (const Case& c : cases)
        EXPECT_STREQ(Pick(kTable, c.have).name, c.picked) << std::hex << c.have;
    EXPECT_EQ(Pick(kTable, kA).entry, &g_Middle);
    // Values as entries, as the emulated processor classes use them.
    constexpr FormRow<int> classes[] = {{"two", kB, 2}, {"one", 0, 1}};
    // Pick runs in constant evaluation for value entries. With kA only, row "two" needs kB and is
    // passed over, so the result is 1.
    static_assert(Pick(classes, kA | kB).entry == 2 && Pick(classes, kA).entry == 1);
}

TEST(FormDispatch, AForcedFormIsFoundOnlyWhenItsNeedsAreMet) {
    // FindForm looks a row up by name but still requires that row's needs. "best" with only kA is
    // refused, the row with a null entry is refused even when every bit is set, and an unknown
    // name gives null.
    EXPECT_EQ(FindForm(kTable, "best", kA | kB), &kTable[0]);
    EXPECT_EQ(FindForm(kTable, "best", kA), nullptr);
    EXPECT_EQ(FindForm(kTable, "unbuilt", ~0u), nullptr);
    EXPECT_EQ(FindForm(kTable, "plain", 0), &kTable[3]);
    EXPECT_EQ(FindForm(kTable, "other", ~0u), nullptr);
}

// Sets KELMORA_CPU for one scope (the suite itself may run under a forced value).
class ScopedSwitch {
public:
    // Saves any value already set, so the destructor can put it back. The final 1 tells setenv to
    // overwrite.
    explicit ScopedSwitch(const char* p_Value) {
        if (const char* old = std::getenv("KELMORA_CPU")) m_Saved = old;
        setenv("KELMORA_CPU", p_Value, 1);
    }
    // Puts back the saved value, or removes the variable if none was set before, so each case
    // starts from the suite's own setting.
    ~ScopedSwitch() {
        if (m_Saved)
            setenv("KELMORA_CPU", m_Saved->c_str(), 1);
        else
            unsetenv("KELMORA_CPU");
    }

private:
    std::optional<std::string> m_Saved;
};

TEST(CpuSwitch, TheProfileAndTheLevelAreReadApart) {
    const std::uint32_t real = QueryRealHostSimd();
    struct Case {
        const char* value;
        std::optional<std::string> profile, level;
        std::uint32_t simd;
    };
    // The value is "profile:level", and each part is judged alone. A bad level keeps the profile
    // and leaves the real levels. A bad profile keeps the level. A third part drops the level, and
    // an empty value sets neither part. A named level only masks the real levels, so "sse2" yields
    // real & kHostSse2, never a level the machine lacks. "plain" yields 0.
    const Case cases[] = {
        {"k6-2", "k6-2", std::nullopt, real},
        {"pentium3:sse2", "pentium3", "sse2", real & kHostSse2},
        {":plain", std::nullopt, "plain", 0},
        {":avx2", std::nullopt, "avx2", real},
        {"athlon:", "athlon", std::nullopt, real},
        {"k6-2:bogus", "k6-2", std::nullopt, real},
        {"bogus:sse2", std::nullopt, "sse2", real & kHostSse2},
        {"pentium3:sse2:avx2", "pentium3", std::nullopt, real},
        {"", std::nullopt, std::nullopt, real},
    };
    for (const Case& c : cases) {
        ScopedSwitch scoped(c.value);
        EXPECT_EQ(CpuOverrideName(), c.profile) << c.value;
        EXPECT_EQ(HostSimdOverrideName(), c.level) << c.value;
        EXPECT_EQ(HostSimd(), c.simd) << c.value;
    }
    {
        ScopedSwitch scoped("pentium3:plain");
        // A level in the value does not stop the profile from changing what QueryCpu reports.
        EXPECT_EQ(QueryCpu().signature, 0x0673u) << "the profile still applies beside a level";
        EXPECT_EQ(QueryRealHostSimd(), real) << "the machine's own levels stay readable";
    }
}

TEST(CpuSwitch, ATestsCapWinsOverTheSwitchAndNeverAddsALevel) {
    ScopedSwitch scoped(":plain");
    // A test cap replaces the switch and is ANDed with the real levels. Asking for both sse2 and
    // avx2 yields exactly what the machine has.
    SetHostSimdOverride(kHostSse2 | kHostAvx2);
    EXPECT_EQ(HostSimd(), QueryRealHostSimd());
    SetHostSimdOverride(kHostSse2);
    EXPECT_EQ(HostSimd(), QueryRealHostSimd() & kHostSse2);
    // With the cap cleared, the ":plain" switch applies again, giving 0.
    SetHostSimdOverride(std::nullopt);
    EXPECT_EQ(HostSimd(), 0u);
}

} // namespace

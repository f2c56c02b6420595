// The 16-bit row widening: every form gives every value with each channel's top bits repeated,
// for every row length (the vector steps and the tail).
#include "platform/present_rows.h"

#include "platform/cpu.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

std::uint32_t Widen(std::uint32_t p, bool sixBitGreen) {
    const auto widen = [](std::uint32_t v, int bits) {
        const std::uint32_t top = v << (8 - bits);
        return (top | top >> bits) & 0xFF;
    };
    const std::uint32_t r = sixBitGreen ? p >> 11 : (p >> 10) & 0x1F;
    const std::uint32_t g = sixBitGreen ? (p >> 5) & 0x3F : (p >> 5) & 0x1F;
    return widen(r, 5) << 16 | widen(g, sixBitGreen ? 6 : 5) << 8 | widen(p & 0x1F, 5);
}

TEST(PresentRows, EveryFormWidensEveryValueAtEveryLength) {
    using Form = void (*)(const std::uint16_t*, std::uint32_t*, int);
    struct Case {
        const char* name;
        Form form;
        bool sixBitGreen;
    };
    std::vector<Case> cases = {
        {"565 chosen", WidenRgb565Row, true},     {"555 chosen", WidenRgb555Row, false},
        {"565 plain", WidenRgb565RowPlain, true}, {"555 plain", WidenRgb555RowPlain, false},
        {"565 SSE2", WidenRgb565RowSse2, true},   {"555 SSE2", WidenRgb555RowSse2, false}};
    if (HasWidenAvx2()) {
        cases.push_back({"565 AVX2", WidenRgb565RowAvx2, true});
        cases.push_back({"555 AVX2", WidenRgb555RowAvx2, false});
    }
    std::vector<std::uint16_t> values(65536 + 40);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint16_t>(i * 40503u);
    for (const Case& c : cases) {
        std::vector<std::uint32_t> out(values.size() + 1, 0xDEADBEEF);
        c.form(values.data(), out.data(), static_cast<int>(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(out[i], Widen(values[i], c.sixBitGreen)) << c.name << " pixel " << i;
        EXPECT_EQ(out.back(), 0xDEADBEEFu) << c.name << ": nothing past the row";
        // Short rows, from an odd start: only the tail loops, then one vector step and a tail.
        for (int count = 0; count <= 40; ++count) {
            std::vector<std::uint32_t> row(static_cast<std::size_t>(count) + 1, 0xDEADBEEF);
            c.form(values.data() + 3, row.data(), count);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(row[static_cast<std::size_t>(i)],
                          Widen(values[3 + static_cast<std::size_t>(i)], c.sixBitGreen))
                    << c.name << " count " << count << " pixel " << i;
            EXPECT_EQ(row.back(), 0xDEADBEEFu) << c.name << " count " << count;
        }
    }
}

// Picking a row's pixels by column (scaling up and down, columns repeated and skipped): every
// form gives each pixel its column's, at every row length, and writes nothing past the row.
TEST(PresentRows, EveryFormPicksEachPixelsColumn) {
    using Form = void (*)(const std::uint32_t*, const int*, std::uint32_t*, int);
    std::vector<std::pair<const char*, Form>> forms = {{"chosen", PickColumns}, {"plain", PickColumnsPlain}};
    if (HasWidenAvx2()) forms.emplace_back("AVX2", PickColumnsAvx2);
    std::vector<std::uint32_t> source(1024);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint32_t>(i * 2654435761u);
    for (const auto& [name, form] : forms) {
        for (const int sourceWidth : {640, 1024}) {
            for (const int count : {0, 1, 7, 8, 9, 31, 640, 800, 1024, 1023}) {
                std::vector<int> columns(static_cast<std::size_t>(count));
                for (int x = 0; x < count; ++x)
                    columns[static_cast<std::size_t>(x)] = ((2 * x + 1) * sourceWidth) / (2 * count);
                std::vector<std::uint32_t> out(static_cast<std::size_t>(count) + 1, 0xDEADBEEF);
                form(source.data(), columns.data(), out.data(), count);
                for (int x = 0; x < count; ++x)
                    ASSERT_EQ(out[static_cast<std::size_t>(x)], source[static_cast<std::size_t>(columns[x])])
                        << name << " from " << sourceWidth << " to " << count << " pixel " << x;
                EXPECT_EQ(out.back(), 0xDEADBEEFu) << name << " count " << count;
            }
        }
    }
}

// The chooser takes the best form the level allows: a level forced by KELMORA_CPU (the suite
// runs again under ":sse2" and ":plain") reaches the presentation rows too.
TEST(PresentRows, TheChosenFormIsTheBestTheLevelAllows) {
    const std::uint32_t level = HostSimd();
    const char* expected = (level & kHostAvx2) ? "avx2" : (level & kHostSse2) ? "sse2" : "plain";
    EXPECT_STREQ(WidenRowFormName(), expected);
    if (const auto forced = HostSimdOverrideName()) {
        for (const auto& l : HostSimdLevels()) {
            if (*forced == l.name) {
                EXPECT_EQ(level & ~l.bits, 0u) << "the level is capped at " << l.name;
            }
        }
    }
}

} // namespace

// Span regions: the merge rules, the node pool, and the save and restore of face pixels.
#include "game/warp/regions.h"

#include "framework/bitmap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Span = std::pair<int, int>;

// Walks the row from First() until it reaches Sentinel(), following next, and collects each span
// as its left and right columns, both inclusive.
std::vector<Span> Spans(const CSpanRow& p_Row) {
    std::vector<Span> spans;
    for (const CSpanNode* n = p_Row.First(); n != p_Row.Sentinel(); n = n->next) {
        spans.emplace_back(n->left, n->right);
    }
    return spans;
}

// One merge scenario: the spans are added in the listed order, and expected is the sorted span
// list the row must end with.
struct MergeCase {
    const char* what;
    std::vector<Span> added;
    std::vector<Span> expected;
};

TEST(SpanRow, AddedSpansMergeWhenTheyOverlapOrTouch) {
    const MergeCase cases[] = {
        {"touching spans join", {{10, 20}, {21, 30}}, {{10, 30}}},
        {"a one-column gap keeps two spans", {{10, 20}, {22, 30}}, {{10, 20}, {22, 30}}},
        {"a wide span swallows those inside it", {{5, 10}, {20, 30}, {0, 100}}, {{0, 100}}},
        {"a bridge joins both neighbours", {{10, 20}, {24, 40}, {15, 25}}, {{10, 40}}},
        {"left past right adds nothing", {{10, 20}, {30, 25}}, {{10, 20}}},
        {"spans stay sorted", {{50, 60}, {10, 20}, {30, 40}}, {{10, 20}, {30, 40}, {50, 60}}},
        {"a span inside another changes nothing", {{10, 40}, {20, 30}}, {{10, 40}}},
        {"touching on the left joins", {{20, 30}, {10, 19}}, {{10, 30}}},
        {"overlap past the last span", {{10, 20}, {30, 40}, {35, 60}}, {{10, 20}, {30, 60}}},
    };
    for (const MergeCase& c : cases) {
        CSpanRow row;
        for (const Span& s : c.added) {
            row.Add(s.first, s.second);
        }
        EXPECT_EQ(Spans(row), c.expected) << c.what;
        // Free nodes plus nodes holding spans always equal PoolSize - 1 here. So a merge that
        // drops spans must return their nodes, and a rejected span must take none.
        EXPECT_EQ(row.FreeCount() + static_cast<int>(c.expected.size()), CSpanRow::PoolSize - 1) << c.what;
    }
}

TEST(SpanRow, MergingGivesNodesBackAndClearingFreesThemAll) {
    CSpanRow row;
    row.Add(5, 10);
    row.Add(20, 30);
    EXPECT_EQ(row.FreeCount(), 29);
    // The row goes from two spans to one, so the free count is 31 - 1 = 30.
    row.Add(0, 100); // takes one node, gives two back
    EXPECT_EQ(row.FreeCount(), 30);
    row.Clear();
    EXPECT_TRUE(row.Empty());
    EXPECT_EQ(row.FreeCount(), 31);
    row.Add(1, 2);
    EXPECT_EQ(Spans(row), (std::vector<Span>{{1, 2}}));
}

// Forty spans need more nodes than one pool of PoolSize holds, so the row must add a second pool.
// Adding them from right to left puts each new span in front of the others.
TEST(SpanRow, FortyDisjointSpansGrowThePool) {
    CSpanRow row;
    std::vector<Span> expected;
    for (int i = 39; i >= 0; --i) {
        row.Add(i * 10, i * 10 + 5);
    }
    for (int i = 0; i < 40; ++i) {
        expected.emplace_back(i * 10, i * 10 + 5);
    }
    EXPECT_EQ(Spans(row), expected);
    // The span 0..400 reaches past the last one, 390..395, so all forty merge into a single span.
    row.Add(0, 400);
    EXPECT_EQ(Spans(row), (std::vector<Span>{{0, 400}}));
    row.Clear();
    // Both pools are now free, less the same one node as with a single pool.
    EXPECT_EQ(row.FreeCount(), 2 * CSpanRow::PoolSize - 1);
}

// The rect covers columns 3..9 on rows 4..8. Clearing rows 0..5 of face 2 empties rows 4 and 5,
// keeps rows 6..8, and leaves face 3 alone.
TEST(FaceRegions, ClearRowsEmptiesOnlyThatFaceAndRange) {
    CFaceRegions regions(16);
    regions.Face(2).AddRect(CPixelRect(3, 4, 9, 8)); // left, top, right, bottom
    regions.Face(3).AddRect(CPixelRect(3, 4, 9, 8));
    regions.ClearRows(2, 0, 5);
    for (int r = 0; r <= 5; ++r) {
        EXPECT_TRUE(regions.Face(2).Row(r).Empty()) << r;
        EXPECT_EQ(regions.Face(2).Row(r).FreeCount(), 31) << r;
    }
    for (int r = 6; r <= 8; ++r) {
        EXPECT_EQ(Spans(regions.Face(2).Row(r)), (std::vector<Span>{{3, 9}})) << r;
    }
    EXPECT_EQ(Spans(regions.Face(3).Row(4)), (std::vector<Span>{{3, 9}}));
    EXPECT_TRUE(regions.Face(3).Row(3).Empty());
}

CPixelFormat Xrgb() {
    CPixelFormat format;
    return format.SetById(PIXFMT_X8R8G8B8);
}

// Gives each pixel a distinct value: its index plus its low byte shifted into the top byte. For
// example, i = 300 gives 0x2C00012C. A pixel copied to or from the wrong place therefore shows up.
void Paint(CMemorySurface& p_Surface) {
    auto* px = reinterpret_cast<std::uint32_t*>(p_Surface.m_Pixels);
    for (std::uint32_t i = 0; i < p_Surface.m_Width * p_Surface.m_Height; ++i) {
        px[i] = 0x01000000u * (i & 0xFF) + i;
    }
}

std::vector<std::uint32_t> PixelsOf(const CMemorySurface& p_Surface) {
    const auto* px = reinterpret_cast<const std::uint32_t*>(p_Surface.m_Pixels);
    return {px, px + p_Surface.m_Width * p_Surface.m_Height};
}

// The two rects cover 4 x 3 = 12 pixels on rows 1..3 and 10 pixels on row 2. Saved pixels are
// packed row by row and span by span: row 1 fills 0..3, row 2 fills 4..7 and then 8..17, and row 3
// fills 18..21.
TEST(RegionPixels, SaveFillsExactlyTheSaveSurfaceAndRestorePutsThePixelsBack) {
    CMemorySurface face(32, 16, Xrgb());
    Paint(face);
    const std::vector<std::uint32_t> bare = PixelsOf(face);
    CSpanRegion region(16);
    region.AddRect(CPixelRect(2, 1, 5, 3));   // 4 x 3
    region.AddRect(CPixelRect(20, 2, 29, 2)); // 10 x 1
    const int needed = 12 + 10;

    CMemorySurface exact(11, 2, Xrgb()); // 22 pixels
    EXPECT_EQ(SaveRegionPixels(face, region, exact, 0, 0, 15), needed);
    const auto* saved = reinterpret_cast<const std::uint32_t*>(exact.m_Pixels);
    EXPECT_EQ(saved[0], bare[1 * 32 + 2]);
    EXPECT_EQ(saved[4], bare[2 * 32 + 2]);
    EXPECT_EQ(saved[8], bare[2 * 32 + 20]); // row 2's second span follows its first
    EXPECT_EQ(saved[18], bare[3 * 32 + 2]);

    // Draw over the covered area, then restore.
    auto* px = reinterpret_cast<std::uint32_t*>(face.m_Pixels);
    for (int r = 1; r <= 3; ++r) {
        for (int c = 0; c < 32; ++c) {
            px[r * 32 + c] =
                (c >= 2 && c <= 5) || (r == 2 && c >= 20 && c <= 29) ? 0xFFFF00FFu : px[r * 32 + c];
        }
    }
    EXPECT_EQ(RestoreRegionPixels(face, region, exact, 0, 0, 15), needed);
    EXPECT_EQ(PixelsOf(face), bare);

    // 21 pixels is one fewer than the 22 needed.
    CMemorySurface short1(21, 1, Xrgb());
    EXPECT_EQ(SaveRegionPixels(face, region, short1, 0, 0, 15), -1);
    // A running count carries from one face to the next, and the capacity counts from the start.
    EXPECT_EQ(SaveRegionPixels(face, region, exact, 10, 0, 2), -1);
    // Only row 1 is saved, which adds 4 to the starting 10.
    EXPECT_EQ(SaveRegionPixels(face, region, exact, 10, 1, 1), 14);
}

// Row 0's three pixels fit into the five slots. Row 1's span would end at slot 6, so it copies
// nothing and the call fails.
TEST(RegionPixels, TheSpansBeforeTheOneThatDoesNotFitStayCopied) {
    CMemorySurface face(8, 4, Xrgb());
    Paint(face);
    CSpanRegion region(4);
    region.AddRect(CPixelRect(0, 0, 2, 1)); // 3 + 3
    CMemorySurface save(5, 1, Xrgb());
    // Zeroing the save surface shows which slots were left unwritten.
    std::fill_n(reinterpret_cast<std::uint32_t*>(save.m_Pixels), 5, 0u);
    EXPECT_EQ(SaveRegionPixels(face, region, save, 0, 0, 3), -1);
    const auto* saved = reinterpret_cast<const std::uint32_t*>(save.m_Pixels);
    const auto bare = PixelsOf(face);
    EXPECT_EQ(saved[0], bare[0]);
    EXPECT_EQ(saved[2], bare[2]);
    EXPECT_EQ(saved[3], 0u);
}

} // namespace

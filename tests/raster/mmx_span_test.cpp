// The tuned 15/16-bit spans: the same inputs, filled from one set of gradients, drawn by the
// portable span, the SSE2 span of the catalog and the scalar lane model.
#include "raster/mmx/span.h"

#include "raster/mmx/lanes_sse2.h"

#include "framework/bitmap.h"
#include "framework/cpuinfo.h"
#include "framework/fpconvert.h"
#include "raster/catalog.h"
#include "raster/rasterizer.h"
#include "raster/texture8.h"
#include "raster_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

template <std::size_t... I>
constexpr std::array<RasterRowSpan, RASTER_MMX_SPAN_COUNT> ModelTable(std::index_sequence<I...>) {
    return {&RasterMmxSpan<RasterMmxModeAt(I), RasterScalarLanes>...};
}
// Built at compile time. ModelSpan searches it by caps.
constexpr auto ModelSpans = ModelTable(std::make_index_sequence<RASTER_MMX_SPAN_COUNT>());

// Linear search over the mode indices for the one whose caps equal p_Caps with RASTER_AFFINETWIN
// cleared. Returns nullptr when no mode matches, which the random-span test turns into a failed
// assertion.
RasterRowSpan ModelSpan(std::uint32_t p_Caps) {
    for (std::size_t i = 0; i < RASTER_MMX_SPAN_COUNT; ++i)
        if (RasterMmxCapsAt(i) == (p_Caps & ~RASTER_AFFINETWIN)) return ModelSpans[i];
    return nullptr;
}

// The record of a class byte with these caps (RASTER_AFFINETWIN ignored).
const RasterCatalogEntry* Find(std::uint32_t p_Class, std::uint32_t p_Caps) {
    // The class byte must equal p_Class as a whole, so RASTER_CPU_PII | RASTER_CPU_PIII finds only
    // records whose byte holds both bits. Only records marked RASTER_DEST_565 count, and the first
    // in catalog order wins.
    for (const RasterCatalogEntry& entry : g_RasterCatalog)
        if ((entry.kind & 0xFF) == p_Class &&
            (entry.caps & ~RASTER_AFFINETWIN) == (p_Caps & ~RASTER_AFFINETWIN) &&
            (entry.kind & RASTER_DEST_565) != 0)
            return &entry;
    return nullptr;
}

// The span's start values at the first pixel's centre and its per-pixel steps.
struct Gradients {
    // z defaults to 1, so a Gradients left at its defaults has constant unit depth, which the
    // fixed-value tests below rely on.
    float u = 0, v = 0, z = 1, i = 0;
    float du = 0, dv = 0, dz = 0, di = 0;
};

// Wide enough for the random spans, whose x1 stays below 100 + 401, and for the span of more than
// 4096 pixels.
constexpr int Width = 5000;

// Holds one destination row per layout, one 32-bit z row, the textures and a fixed-seed generator.
// Each test draws by writing the span globals through Fill and then calling a span.
class MmxSpan : public ::testing::Test {
protected:
    CMemorySurface dest565{Width, 1, Format(PIXFMT_R5G6B5)};
    CMemorySurface dest555{Width, 1, Format(PIXFMT_R5G5B5)};
    CMemorySurface zrow{Width, 1, Format(PIXFMT_Z32)};
    CMemorySurface texture16{256, 256, Format(PIXFMT_R5G6B5)};
    CRasterTexture8 texture8_565{256, 256, Format(PIXFMT_R5G6B5)};
    CRasterTexture8 texture8_555{256, 256, Format(PIXFMT_R5G5B5)};
    CRasterizer context;
    RasterEdgeRecord edge{}, right{};
    // The fixed seed makes every random texture, gradient, z row and factor set the same on each
    // run.
    std::mt19937 random{36};

    void SetUp() override {
        context.Init();
        context.SetCpuKind(0);
        // Random 16-bit texels, so any bit pattern can appear, the top bit included.
        for (int k = 0; k < 256 * 256; ++k)
            reinterpret_cast<std::uint16_t*>(texture16.m_Pixels)[k] = static_cast<std::uint16_t>(random());
        // Both 8-bit textures get random palettes and random indices. Each palette is in the
        // layout of the destination it is paired with in Bind.
        for (CRasterTexture8* texture : {&texture8_565, &texture8_555}) {
            std::array<std::uint32_t, 256> colours{};
            for (std::uint32_t& colour : colours)
                colour = static_cast<std::uint32_t>(random());
            texture->SetColours(colours);
            for (int k = 0; k < 256 * 256; ++k)
                texture->Texels()[k] = static_cast<std::uint8_t>(random());
        }
    }

    // Binds the destination, texture and palette of the caps; returns the destination.
    CBitmap& Bind(std::uint32_t p_Caps, bool p_555) {
        CBitmap& dest = p_555 ? static_cast<CBitmap&>(dest555) : dest565;
        context.SetDestination(&dest);
        // 8-bit texel modes read texels and palette from the texture of the destination's layout,
        // so a 555 row never draws with 565 palette entries.
        if ((p_Caps & RASTER_TEXEL8) != 0) {
            CRasterTexture8& texture = p_555 ? texture8_555 : texture8_565;
            context.SetTexture(&texture.Texture());
            context.SetPalette(&texture.Palette());
        } else {
            context.SetTexture(&texture16);
        }
        return dest;
    }

    // The three factor words, as CRasterizer::SetTransparencyFactors stores them.
    static void Factors(std::uint16_t p_R, std::uint16_t p_G, std::uint16_t p_B) {
        // Writes the globals the blends read directly, without a rasterizer call.
        g_RasterTransFactorR = p_R;
        g_RasterTransFactorG = p_G;
        g_RasterTransFactorB = p_B;
        // Red goes in the high half and blue in the low half of both words: p_R 16 and p_B 8 give
        // 0x00100008.
        g_RasterTransFactorRB[0] = g_RasterTransFactorRB[1] = std::uint32_t{p_R} << 16 | p_B;
        // Green alone, in the high half of both words; the low half stays zero.
        g_RasterTransFactorG16[0] = g_RasterTransFactorG16[1] = std::uint32_t{p_G} << 16;
    }
    void RandomFactors() {
        // Each factor is drawn from 0..32, the range the exhaustive blend test covers.
        Factors(static_cast<std::uint16_t>(random() % 33), static_cast<std::uint16_t>(random() % 33),
                static_cast<std::uint16_t>(random() % 33));
    }

    // Fills both families' inputs for pixels x0 <= x < x1 from the gradients.
    void Fill(std::uint32_t p_Caps, const Gradients& p_G, std::int32_t p_X0, std::int32_t p_X1,
              CBitmap& p_Dest) {
        // Perspective modes keep depth as a fraction scaled by 2^31; linear modes take the depth
        // step as given.
        const bool perspective = (p_Caps & RASTER_FASTPERSPECTIVE) != 0;
        edge = RasterEdgeRecord{};
        // The edge starts at p_X0 + 1. DrawTuned checks that a tuned span leaves g_RasterRowX0 at
        // this same value.
        edge.x = static_cast<float>(p_X0 + 1);
        edge.u = p_G.u;
        edge.v = p_G.v;
        edge.z = p_G.z;
        edge.i = p_G.i;
        g_RasterDuDx = p_G.du;
        g_RasterDvDx = p_G.dv;
        g_RasterDzDx = p_G.dz;
        g_RasterDiDx = p_G.di;
        // Steps over 32 pixels, the block length the split test pins for perspective spans.
        g_RasterDuDx32 = p_G.du * 32.0f;
        g_RasterDvDx32 = p_G.dv * 32.0f;
        g_RasterDzDx32 = p_G.dz * 32.0f;
        // u and v steps are truncated to integers and scaled by 64: du = 300.7 gives 300, then
        // 19200.
        const auto su = static_cast<std::uint32_t>(TruncateLow32(p_G.du)) << 6;
        const auto sv = static_cast<std::uint32_t>(TruncateLow32(p_G.dv)) << 6;
        // With perspective, dz is scaled by 2^31 before truncation, so dz = 0.001 gives 2147483. A
        // linear dz is only truncated.
        const auto zStep = TruncateLow32(perspective ? static_cast<double>(p_G.dz) * 2147483648.0 : p_G.dz);
        const auto iStep = static_cast<std::uint32_t>(TruncateLow32(p_G.di));
        // Portable inputs.
        g_RasterDuDxInt = static_cast<std::int32_t>(su);
        g_RasterDvDxInt = static_cast<std::int32_t>(sv);
        g_RasterDzDxInt = zStep;
        g_RasterDiDxInt = static_cast<std::int32_t>(iStep);
        g_RasterSpanEdge = &edge;
        g_RasterSpanX0 = p_X0;
        g_RasterSpanX1 = p_X1;
        g_RasterDestRow = p_Dest.m_Pixels;
        g_RasterZRow = zrow.m_Pixels;
        // Tuned inputs.
        g_RasterUVStep[0] = static_cast<std::int32_t>(su);
        g_RasterUVStep[1] = static_cast<std::int32_t>(sv);
        // Two-pixel steps in both lanes, computed in uint32_t. A negative step wraps there and
        // converts back to the same doubled signed value.
        g_RasterUStep2[0] = g_RasterUStep2[1] = static_cast<std::int32_t>(2 * su);
        g_RasterVStep2[0] = g_RasterVStep2[1] = static_cast<std::int32_t>(2 * sv);
        g_RasterZStep = zStep;
        // Only the low 16 bits are kept: an iStep of 70000 would leave 4464.
        g_RasterDiDxWord = iStep & 0xFFFF;
        // Every lane gets twice the step, truncated to 16 bits.
        for (std::uint16_t& lane : g_RasterIStep2)
            lane = static_cast<std::uint16_t>(2 * iStep);
        g_RasterRowX0 = p_X0;
        g_RasterRowX1 = p_X1;
        g_RasterDestRowAddr = p_Dest.m_Pixels;
        g_RasterZRowAddr = zrow.m_Pixels;
    }

    // Random gradients that keep the intensity within 0..32767 and, with perspective, the depth
    // within a ratio of 2 and the texels within one per pixel.
    Gradients RandomGradients(std::uint32_t p_Caps, int p_Length) {
        std::uniform_real_distribution<float> unit(0, 1);
        Gradients g;
        const float n = static_cast<float>(p_Length);
        // Intensity starts anywhere in 0..32767, and di is chosen so that n pixels later it
        // reaches another point in that range. For example, a start of 30000 and an end of 10000
        // over n = 100 give di = -200.
        g.i = unit(random) * 32767;
        g.di = (unit(random) * 32767 - g.i) / n;
        if ((p_Caps & RASTER_FASTPERSPECTIVE) != 0) {
            // Start depth lies in 0.5..1 and end depth between half and twice it, so zEnd / z
            // stays within 0.5..2.
            g.z = 0.5f + unit(random) * 0.5f;
            const float zEnd = g.z * (0.5f + unit(random) * 1.5f);
            g.dz = (zEnd - g.z) / n;
            // u and v run at most one texel (1024 units) per pixel.
            g.u = unit(random) * 4 * 262144 * g.z;
            g.v = unit(random) * 4 * 262144 * g.z;
            // The end coordinate lies within 512 * n of the start coordinate, so on average it
            // moves at most half of 1024 units per pixel.
            const float uEnd = g.u / g.z + (unit(random) - 0.5f) * 1024 * n,
                        vEnd = g.v / g.z + (unit(random) - 0.5f) * 1024 * n;
            // Steps the premultiplied value from g.u to uEnd * zEnd in n pixels.
            g.du = (uEnd * zEnd - g.u) / n;
            g.dv = (vEnd * zEnd - g.v) / n;
        } else {
            // Linear depth starts in 2^30..1.5 * 2^30 and moves at most 2^20 per pixel. Over 400
            // pixels it therefore stays well inside 0..2^32.
            g.z = 1073741824.0f + unit(random) * 536870912.0f;
            g.dz = (unit(random) - 0.5f) * 2097152.0f;
            g.u = unit(random) * 4 * 262144;
            g.v = unit(random) * 4 * 262144;
            // Linear u and v steps lie within ±2048 per pixel.
            g.du = (unit(random) - 0.5f) * 4096;
            g.dv = (unit(random) - 0.5f) * 4096;
        }
        return g;
    }

    // A z row of random entries around the span's depths, some equal to the depth drawn.
    void RandomZRow(std::uint32_t p_Caps, const Gradients& p_G, std::int32_t p_X0) {
        auto* cells = reinterpret_cast<std::uint32_t*>(zrow.m_Pixels);
        const bool perspective = (p_Caps & RASTER_FASTPERSPECTIVE) != 0;
        // Uses the same 2^31 scaling as Fill's zStep, so the entries are on the span's depth
        // scale.
        const double base = perspective ? static_cast<double>(p_G.z) * 2147483648.0 : p_G.z;
        const double step = perspective ? static_cast<double>(p_G.dz) * 2147483648.0 : p_G.dz;
        // Each entry takes, in equal odds, the truncated depth computed at that pixel, or that
        // depth 1e6 above or 1e6 below it. One span thus meets both outcomes of the depth test.
        // Entries outside x0..x1 are written too, and the full-row comparisons see any change to
        // them.
        for (int x = 0; x < Width; ++x) {
            const double z = base + (x - p_X0) * step;
            const auto choice = random() % 3;
            cells[x] = choice == 0
                           ? static_cast<std::uint32_t>(TruncateLow32(z))
                           : static_cast<std::uint32_t>(TruncateLow32(z + (choice == 1 ? 1e6 : -1e6)));
        }
    }

    std::vector<std::uint8_t> Snapshot(const CBitmap& p_Dest) const {
        // Layout: Width * 2 destination bytes first, then Width * 4 z-row bytes. The depth offsets
        // Width * 2 + x * 4 in the tests depend on this order.
        std::vector<std::uint8_t> bytes(p_Dest.m_Pixels, p_Dest.m_Pixels + Width * 2);
        bytes.insert(bytes.end(), zrow.m_Pixels, zrow.m_Pixels + Width * 4);
        return bytes;
    }
    void Restore(CBitmap& p_Dest, const std::vector<std::uint8_t>& p_Bytes) {
        std::memcpy(p_Dest.m_Pixels, p_Bytes.data(), Width * 2);
        std::memcpy(zrow.m_Pixels, p_Bytes.data() + Width * 2, Width * 4);
    }

    // Draws the span with p_Span from the same state as before; returns destination and z row.
    std::vector<std::uint8_t> DrawTuned(RasterRowSpan p_Span, std::uint32_t p_Caps, const Gradients& p_G,
                                        std::int32_t p_X0, std::int32_t p_X1, CBitmap& p_Dest,
                                        const std::vector<std::uint8_t>& p_Start) {
        // Restoring first means two spans drawn one after the other see the same row and z row.
        Restore(p_Dest, p_Start);
        Fill(p_Caps, p_G, p_X0, p_X1, p_Dest);
        p_Span(p_X0, p_X1, edge, right);
        // Fill set g_RasterRowX0 to p_X0, so this checks that the span moved it on by exactly one,
        // whatever the span's length.
        EXPECT_EQ(g_RasterRowX0, p_X0 + 1);
        return Snapshot(p_Dest);
    }
    std::vector<std::uint8_t> DrawPortable(const RasterCatalogEntry& p_Record, std::uint32_t p_Caps,
                                           const Gradients& p_G, std::int32_t p_X0, std::int32_t p_X1,
                                           CBitmap& p_Dest, const std::vector<std::uint8_t>& p_Start) {
        Restore(p_Dest, p_Start);
        Fill(p_Caps, p_G, p_X0, p_X1, p_Dest);
        // The portable span takes no arguments; everything it reads comes from the globals Fill
        // wrote.
        p_Record.span();
        return Snapshot(p_Dest);
    }
};

// Index of the first differing byte, -1 when equal: a short message where vectors would be long.
long FirstDifference(const std::vector<std::uint8_t>& p_A, const std::vector<std::uint8_t>& p_B) {
    // The four-iterator mismatch stops at the shorter end. Vectors of different lengths therefore
    // give the shorter one's length, not -1.
    const auto [a, b] = std::mismatch(p_A.begin(), p_A.end(), p_B.begin(), p_B.end());
    return a == p_A.end() && b == p_B.end() ? -1 : static_cast<long>(a - p_A.begin());
}

// Every textured record of the MMX class (the Pentium II/III ones share its spans).
std::vector<const RasterCatalogEntry*> BuiltRecords() {
    std::vector<const RasterCatalogEntry*> records;
    // The class byte must be exactly RASTER_CPU_MMX, and RASTER_TEXTURE must be set.
    for (const RasterCatalogEntry& entry : g_RasterCatalog)
        if ((entry.kind & 0xFF) == RASTER_CPU_MMX && (entry.caps & RASTER_TEXTURE) != 0)
            records.push_back(&entry);
    return records;
}

TEST_F(MmxSpan, EveryModeEqualsTheLaneModelOnRandomSpans) {
    const auto records = BuiltRecords();
    // The number of textured MMX records the catalog must hold.
    ASSERT_EQ(records.size(), 104u);
    for (const RasterCatalogEntry* record : records) {
        // The PII/PIII record with the same caps must exist and use the very same span pointer.
        const RasterCatalogEntry* twin = Find(RASTER_CPU_PII | RASTER_CPU_PIII, record->caps);
        ASSERT_NE(twin, nullptr) << record->name;
        EXPECT_EQ(twin->span, record->span) << record->name;
        const RasterRowSpan model = ModelSpan(record->caps);
        ASSERT_NE(model, nullptr) << record->name;
        int drawn = 0;
        for (bool is555 : {false, true}) {
            CBitmap& dest = Bind(record->caps, is555);
            for (int trial = 0; trial < 10; ++trial) {
                const std::int32_t x0 = static_cast<std::int32_t>(random() % 100);
                // The first five trials draw 1..8 pixels, the rest 1..300.
                const std::int32_t x1 = x0 + 1 + static_cast<std::int32_t>(random() % (trial < 5 ? 8 : 300));
                const Gradients g = RandomGradients(record->caps, x1 - x0);
                RandomZRow(record->caps, g, x0);
                RandomFactors();
                const auto start = Snapshot(dest);
                // Both draws start from one snapshot and are compared over the whole destination
                // and z row, not only x0..x1.
                const auto sse = DrawTuned(AsRowSpan(record->span), record->caps, g, x0, x1, dest, start);
                const auto scalar = DrawTuned(model, record->caps, g, x0, x1, dest, start);
                EXPECT_EQ(FirstDifference(sse, scalar), -1)
                    << record->name << (is555 ? " 555" : " 565") << " trial " << trial;
                // Counts trials in which the SSE2 span changed any byte. Requiring 5 of the 20
                // keeps a span that draws nothing from passing against a model that also draws
                // nothing.
                drawn += FirstDifference(sse, start) >= 0;
            }
        }
        EXPECT_GE(drawn, 5) << record->name;
    }
}

// Channel values of a 15/16-bit pixel: red, green, blue.
std::array<int, 3> Channels(std::uint16_t p_Pixel, bool p_555) {
    // For example, 0xFFFF gives {31, 63, 31} as 565, and {31, 31, 31} as 555, where bit 15 is
    // dropped.
    if (p_555) return {p_Pixel >> 10 & 31, p_Pixel >> 5 & 31, p_Pixel & 31};
    return {p_Pixel >> 11, p_Pixel >> 5 & 63, p_Pixel & 31};
}

TEST_F(MmxSpan, LinearModesMatchThePortableSpans) {
    // Equal where the blends compute the same formula; the scaled Var blends, and Var on 555, within
    // the bounds their formulas allow: 2 per channel, 4 on 555 red. 555 shading of a 16-bit texel
    // keeps red's lowest bit out, and AddTransparency with Gouraudmono has no portable twin.
    for (const RasterCatalogEntry* record : BuiltRecords()) {
        // Perspective modes are compared texel by texel in the next test.
        if ((record->caps & RASTER_FASTPERSPECTIVE) != 0) continue;
        // True for a 16-bit texel with mono Gouraud shading and no 8-bit texel.
        const bool shaded16 = (record->caps & (RASTER_GOURAUDMONO | RASTER_TEXEL8)) == RASTER_GOURAUDMONO;
        const RasterCatalogEntry* portable = Find(RASTER_CPU_C, record->caps);
        if (portable == nullptr) {
            // A record without a portable twin is accepted only when it combines AddTransparency
            // with Gouraudmono.
            EXPECT_EQ(record->caps & (RASTER_ADDTRANSPARENCY | RASTER_GOURAUDMONO),
                      RASTER_ADDTRANSPARENCY | RASTER_GOURAUDMONO)
                << record->name;
            continue;
        }
        const RasterBlend blend = TexturedModeOf(record->kind, record->caps).blend;
        for (bool is555 : {false, true}) {
            if (is555 && shaded16) continue;
            // These blends must match byte for byte over the destination and the z row.
            const bool exact = blend == RasterBlend::None || blend == RasterBlend::Add ||
                               blend == RasterBlend::SrcSubDest || blend == RasterBlend::DestSubSrc ||
                               (blend == RasterBlend::Var && !is555);
            CBitmap& dest = Bind(record->caps, is555);
            for (int trial = 0; trial < 10; ++trial) {
                const std::int32_t x0 = static_cast<std::int32_t>(random() % 100);
                const std::int32_t x1 = x0 + 1 + static_cast<std::int32_t>(random() % 300);
                const Gradients g = RandomGradients(record->caps, x1 - x0);
                RandomZRow(record->caps, g, x0);
                RandomFactors();
                const auto start = Snapshot(dest);
                const auto a = DrawTuned(AsRowSpan(record->span), record->caps, g, x0, x1, dest, start);
                const auto b = DrawPortable(*portable, record->caps, g, x0, x1, dest, start);
                if (exact) {
                    EXPECT_EQ(FirstDifference(a, b), -1)
                        << record->name << (is555 ? " 555" : " 565") << " trial " << trial;
                    continue;
                }
                // Even the inexact blends must leave the z row byte-identical.
                EXPECT_EQ(std::memcmp(a.data() + Width * 2, b.data() + Width * 2, Width * 4), 0)
                    << record->name;
                // Within x0..x1 each channel is compared alone. A 565 green difference of 2 passes
                // and 3 fails; 555 red allows up to 4.
                for (int x = x0; x < x1; ++x) {
                    std::uint16_t pa, pb;
                    std::memcpy(&pa, &a[static_cast<std::size_t>(x) * 2], 2);
                    std::memcpy(&pb, &b[static_cast<std::size_t>(x) * 2], 2);
                    const auto ca = Channels(pa, is555), cb = Channels(pb, is555);
                    for (int c = 0; c < 3; ++c)
                        EXPECT_LE(std::abs(ca[static_cast<std::size_t>(c)] - cb[static_cast<std::size_t>(c)]),
                                  is555 && c == 0 ? 4 : 2)
                            << record->name << (is555 ? " 555" : " 565") << " pixel " << x << " channel "
                            << c;
                }
            }
        }
    }
}

TEST_F(MmxSpan, PerspectiveStaysWithinOneTexelOfThePortableSpan) {
    // Texels are their own column and row, so each drawn pixel names the texel it took.
    auto* texels = reinterpret_cast<std::uint16_t*>(texture16.m_Pixels);
    // Low byte = column from u, high byte = row from v.
    for (int row = 0; row < 256; ++row)
        for (int column = 0; column < 256; ++column)
            texels[row * 256 + column] = static_cast<std::uint16_t>(row << 8 | column);
    // Both perspective modes, without and with a 32-bit z buffer.
    const std::uint32_t caps[] = {RASTER_TEXTURE | RASTER_DEPTH | RASTER_FASTPERSPECTIVE,
                                  RASTER_TEXTURE | RASTER_DEPTH | RASTER_FASTPERSPECTIVE | RASTER_ZBUFFER |
                                      RASTER_ZI32};
    for (std::uint32_t c : caps) {
        const RasterCatalogEntry* tuned = Find(RASTER_CPU_MMX, c);
        const RasterCatalogEntry* portable = Find(RASTER_CPU_C, c);
        ASSERT_TRUE(tuned != nullptr && portable != nullptr);
        CBitmap& dest = Bind(c, false);
        for (int trial = 0; trial < 100; ++trial) {
            const std::int32_t x0 = static_cast<std::int32_t>(random() % 100);
            const std::int32_t x1 = x0 + 1 + static_cast<std::int32_t>(random() % 400);
            const Gradients g = RandomGradients(c, x1 - x0);
            // Each trial starts from a zeroed z row.
            std::memset(zrow.m_Pixels, 0, Width * 4);
            const auto start = Snapshot(dest);
            const auto a = DrawTuned(AsRowSpan(tuned->span), c, g, x0, x1, dest, start);
            const auto b = DrawPortable(*portable, c, g, x0, x1, dest, start);
            for (std::int32_t x = x0; x < x1; ++x) {
                std::uint16_t pa, pb;
                std::memcpy(&pa, &a[static_cast<std::size_t>(x) * 2], 2);
                std::memcpy(&pb, &b[static_cast<std::size_t>(x) * 2], 2);
                const auto near = [](int p_A, int p_B) {
                    // Differences are taken modulo 256 because coordinates wrap at the texture
                    // edge. 0 against 255 gives d = 1, and 255 against 0 gives d = 255; both count
                    // as near.
                    const int d = (p_A - p_B) & 0xFF;
                    return d <= 1 || d == 0xFF;
                };
                EXPECT_TRUE(near(pa & 0xFF, pb & 0xFF) && near(pa >> 8, pb >> 8))
                    << tuned->name << " trial " << trial << " pixel " << x << ": " << pa << " vs " << pb;
                if ((c & RASTER_ZI32) != 0) {
                    std::uint32_t za, zb;
                    std::memcpy(&za, &a[Width * 2 + static_cast<std::size_t>(x) * 4], 4);
                    std::memcpy(&zb, &b[Width * 2 + static_cast<std::size_t>(x) * 4], 4);
                    // Written depths may differ by at most 256.
                    EXPECT_LE(std::abs(static_cast<double>(za) - static_cast<double>(zb)), 256.0)
                        << "trial " << trial << " pixel " << x;
                }
            }
        }
    }
}

TEST_F(MmxSpan, PerspectiveSplitsAndBlockSteps) {
    const struct {
        std::int32_t length, blocks, rest;
    } splits[] = {{64, 1, 32}, {33, 1, 1}, {32, 0, 32}, {5, 0, 5}, {1, 0, 1}, {4097, 128, 1}};
    for (const auto& s : splits) {
        const auto [blocks, rest] = raster_mmx::SplitSpan(s.length);
        EXPECT_EQ(blocks, s.blocks) << s.length;
        EXPECT_EQ(rest, s.rest) << s.length;
    }
    // From a truncated u of 100 to one of 67: one scaled unit down per pixel, before the shift.
    EXPECT_EQ(raster_mmx::BlockStep(100, 67), static_cast<std::uint32_t>(-1 * 64));
}

TEST_F(MmxSpan, AFivePixelSpanStepsFromItsFirstToItsLastPixel) {
    // Constant depth 1, u from column 10 rising by 0.3 of a column per pixel: the last division
    // is at pixel 4 and the step trunc((ue - us) / 4).
    auto* texels = reinterpret_cast<std::uint16_t*>(texture16.m_Pixels);
    // Each texel equals its column, so each pixel shows the column it sampled.
    for (int k = 0; k < 256 * 256; ++k)
        texels[k] = static_cast<std::uint16_t>(k & 0xFF);
    const std::uint32_t caps = RASTER_TEXTURE | RASTER_DEPTH | RASTER_FASTPERSPECTIVE;
    CBitmap& dest = Bind(caps, false);
    Gradients g;
    // u = 10340 (ten columns plus 100 units), and du = 307.2.
    g.u = 10 * 1024 + 100;
    g.du = 0.3f * 1024;
    Fill(caps, g, 0, 5, dest);
    AsRowSpan(Find(RASTER_CPU_MMX, caps)->span)(0, 5, edge, right);
    // step = trunc(307.2) << 6 = 19648. At x = 0, u is 661760, which is column 10. At x = 4, u is
    // 740352, which is column 11.
    const std::uint32_t step = static_cast<std::uint32_t>(TruncateLow32((4 * g.du) / 4.0)) << 6;
    for (std::uint32_t x = 0; x < 5; ++x) {
        // The expected u uses the start scaled by 64 and the truncated step; the column is bits
        // 16..23.
        const std::uint32_t u = (static_cast<std::uint32_t>(g.u) << 6) + x * step;
        EXPECT_EQ(reinterpret_cast<std::uint16_t*>(dest.m_Pixels)[x], (u >> 16) & 0xFF) << x;
    }
}

TEST_F(MmxSpan, ShadingOfWhite) {
    const struct {
        std::uint16_t white;
        // The layout's masks: green in the high half, red and blue in the low half. The exhaustive
        // test builds the same value from in.rb and in.g.
        std::uint32_t spread;
        std::uint16_t intensity;
        std::uint16_t shaded;
    } cases[] = {
        {0xFFFF, 0x07E0F81F, 32767, static_cast<std::uint16_t>(30 << 11 | 61 << 5 | 30)},
        {0x7FFF, 0x03E07C1F, 32767, static_cast<std::uint16_t>(29 << 10 | 30 << 5 | 30)},
        {0x7FFF, 0x03E07C1F, 16384, static_cast<std::uint16_t>(15 << 10 | 15 << 5 | 15)},
    };
    // At intensity 32767, 565 white gives 30, 61, 30 and 555 white gives 29, 30, 30. Half
    // intensity gives 15 on each 555 channel.
    for (const auto& c : cases)
        EXPECT_EQ(RasterScalarLanes::Shade(c.white, c.intensity, c.spread), c.shaded) << c.intensity;
    // The same through the catalog's span on a 555 row.
    const std::uint32_t caps = RASTER_TEXTURE | RASTER_GOURAUDMONO;
    CBitmap& dest = Bind(caps, true);
    // u and v stay 0, so all three pixels sample this texel.
    reinterpret_cast<std::uint16_t*>(texture16.m_Pixels)[0] = 0x7FFF;
    Gradients g;
    g.i = 32767;
    Fill(caps, g, 0, 3, dest);
    AsRowSpan(Find(RASTER_CPU_MMX, caps)->span)(0, 3, edge, right);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(reinterpret_cast<std::uint16_t*>(dest.m_Pixels)[x], cases[1].shaded) << x;
}

TEST_F(MmxSpan, IntensityLanesSaturateAndPickTheirShadeRow) {
    // From 30000 rising by 1000 per pixel: the pair steps stop at 32767, so the far pixels keep
    // shade row 31 where a wrapping sum would fall to row 0.
    const std::uint32_t caps = RASTER_TEXTURE | RASTER_TEXEL8 | RASTER_GOURAUDMONO;
    CBitmap& dest = Bind(caps, false);
    std::memset(texture8_565.Texels(), 7, 256 * 256);
    auto* rows = reinterpret_cast<std::uint16_t*>(texture8_565.Palette().m_Pixels);
    // Palette rows 3..34 are the shade rows. Entry 7 of shade row s is 0x100 + s, so each pixel's
    // value names its shade row.
    for (int s = 0; s < 32; ++s)
        rows[(3 + s) * 256 + 7] = static_cast<std::uint16_t>(0x100 + s);
    Gradients g;
    g.i = 30000;
    g.di = 1000;
    Fill(caps, g, 0, 16, dest);
    AsRowSpan(Find(RASTER_CPU_MMX, caps)->span)(0, 16, edge, right);
    for (int x = 0; x < 16; ++x) {
        // Shade row = (intensity >> 10) & 31. 30000 gives 29 and 32000 gives 31, while an
        // unsaturated 33000 would give 32 & 31 = 0.
        const int intensity = std::min(30000 + 1000 * x, 32767);
        EXPECT_EQ(reinterpret_cast<std::uint16_t*>(dest.m_Pixels)[x], 0x100 + ((intensity >> 10) & 31)) << x;
    }
    // Intensity 5000 takes shade row 4.
    g.i = 5000;
    g.di = 0;
    Fill(caps, g, 0, 1, dest);
    AsRowSpan(Find(RASTER_CPU_MMX, caps)->span)(0, 1, edge, right);
    // 5000 >> 10 = 4.
    EXPECT_EQ(reinterpret_cast<std::uint16_t*>(dest.m_Pixels)[0], 0x104);
}

TEST_F(MmxSpan, ZTestDrawsOnAnEqualDepthAndOpacityKeepsThePixelAndItsDepth) {
    const std::uint32_t caps = RASTER_TEXTURE | RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZI32 | RASTER_OPACITY;
    CBitmap& dest = Bind(caps, false);
    // The opacity level matches texel 1, making it the key texel.
    context.SetOpacityLevel(0x55);
    auto* texels = reinterpret_cast<std::uint16_t*>(texture16.m_Pixels);
    texels[0] = 0x1234;
    texels[1] = 0x55;
    auto* cells = reinterpret_cast<std::uint32_t*>(zrow.m_Pixels);
    std::memset(dest.m_Pixels, 0, Width * 2);
    Gradients g;
    // Linear depth, so pixels 0, 1 and 2 have depths 1000000, 1000064 and 1000128.
    g.z = 1000000;
    g.dz = 64; // one column per pixel: pixel 1 takes the key texel
    // du = 1024 becomes 65536 in Fill, so pixel 0 reads texel 0 and pixel 1 reads texel 1.
    g.du = 1024;
    cells[0] = 1000000;       // equal: drawn
    cells[1] = 0;             // keyed: nothing, the entry included
    cells[2] = 1000000 + 129; // nearer by 1: hidden
    Fill(caps, g, 0, 3, dest);
    AsRowSpan(Find(RASTER_CPU_MMX, caps)->span)(0, 3, edge, right);
    const auto* pixels = reinterpret_cast<std::uint16_t*>(dest.m_Pixels);
    // Pixel 0 draws and its equal depth stays. Pixel 1 is keyed, so neither pixel nor entry
    // changes and its entry stays 0. Pixel 2 is hidden because its entry 1000129 exceeds the drawn
    // 1000128: a larger entry counts as nearer.
    EXPECT_EQ(pixels[0], 0x1234);
    EXPECT_EQ(cells[0], 1000000u);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(cells[1], 0u);
    EXPECT_EQ(pixels[2], 0);
    EXPECT_EQ(cells[2], 1000000u + 129);
}

TEST_F(MmxSpan, ASpanLongerThan4096PixelsDrawsEveryPixel) {
    auto* texels = reinterpret_cast<std::uint16_t*>(texture16.m_Pixels);
    // Every texel is the same, so only coverage is tested, not sampling.
    for (int k = 0; k < 256 * 256; ++k)
        texels[k] = 0xABCD;
    const std::uint32_t caps = RASTER_TEXTURE | RASTER_DEPTH | RASTER_FASTPERSPECTIVE;
    CBitmap& dest = Bind(caps, false);
    std::memset(dest.m_Pixels, 0, Width * 2);
    Gradients g;
    g.du = 100;
    g.dz = 1e-5f;
    // By the rule the split test pins, 5000 pixels split into 156 blocks of 32 and a rest of 8.
    Fill(caps, g, 0, Width, dest);
    AsRowSpan(Find(RASTER_CPU_MMX, caps)->span)(0, Width, edge, right);
    for (int x = 0; x < Width; ++x)
        ASSERT_EQ(reinterpret_cast<std::uint16_t*>(dest.m_Pixels)[x], 0xABCD) << x;
}

TEST_F(MmxSpan, AnEightBitTextureWhosePaletteIsElsewhereDrawsTheWireframe) {
    // A 64x64 8-bit surface and a 256x35 palette made separately, so the palette block does not
    // end at the first texel.
    CMemorySurface texels{64, 64, Format(PIXFMT_PALETTE8)};
    CMemorySurface palette{256, 35, Format(PIXFMT_R5G6B5)};
    // A CPU kind with MMX and CMOV, the kind under which the tuned routines are expected to be
    // chosen.
    context.SetCpuKind(CPU_FEATURE_MMX | CPU_FEATURE_CMOV);
    context.SetDestination(&dest565);
    context.SetTexture(&texels);
    context.SetPalette(&palette);
    CapturedLog log;
    context.Select(RASTER_TEXTURE | RASTER_TEXEL8);
    // Select falls back to the wireframe routine and logs the reason.
    EXPECT_STREQ(g_RasterName, "wireframe");
    EXPECT_NE(CapturedLog::Text().find("reads the palette block that ends at the first texel"),
              std::string::npos);
    // The block built before its texels serves.
    context.SetTexture(&texture8_565.Texture());
    context.SetPalette(&texture8_565.Palette());
    context.Select(RASTER_TEXTURE | RASTER_TEXEL8);
    EXPECT_STREQ(g_RasterName, "Texture8Linear1516II");
}

} // namespace

namespace {

// Packs channels without masking; callers pass in-range values.
std::uint16_t Pixel565(int p_R, int p_G, int p_B) {
    return static_cast<std::uint16_t>(p_R << 11 | p_G << 5 | p_B);
}
std::uint16_t Pixel555(int p_R, int p_G, int p_B) {
    return static_cast<std::uint16_t>(p_R << 10 | p_G << 5 | p_B);
}
// The first two words are the layout's red-blue and green masks. For 565, 0xF81F holds red bits
// 11..15 and blue bits 0..4, and 0x07E0 holds green bits 5..10. The factors follow in red, green,
// blue order.
RasterBlendInputs Inputs(bool p_555, std::uint16_t p_R, std::uint16_t p_G, std::uint16_t p_B) {
    return p_555 ? RasterBlendInputs{0x7C1F, 0x03E0, 0x80E0, 0xFC00, p_R, p_G, p_B}
                 : RasterBlendInputs{0xF81F, 0x07E0, 0x00E0, 0xF800, p_R, p_G, p_B};
}

// One table of worked pixels checks both lane kinds, so the model and the SSE2 lanes are held to
// the same numbers.
template <class Lanes> void CheckBlendExamples() {
    const bool on555 = true, on565 = false;
    const struct {
        const char* what;
        std::uint16_t (*blend)(std::uint16_t, std::uint16_t, const RasterBlendInputs&);
        bool is555;
        std::uint16_t factors[3]; // red, green, blue
        // Worked values: Add saturates 20 + 15 = 35 to 31 and 40 + 30 to 63, and SrcSubDest clamps
        // 10 - 25 to 0. Var 565 with factors 32, 16, 0 keeps source red 20, averages green to 35
        // and keeps destination blue 25. Var 555 at 16 averages red 20 and 15 to 17.
        std::uint16_t source, dest, expected;
    } cases[] = {
        {"Add",
         &Lanes::Add,
         on565,
         {0, 0, 0},
         Pixel565(20, 40, 10),
         Pixel565(15, 30, 25),
         Pixel565(31, 63, 31)},
        {"SrcSubDest",
         &Lanes::SrcSubDest,
         on565,
         {0, 0, 0},
         Pixel565(20, 40, 10),
         Pixel565(15, 30, 25),
         Pixel565(5, 10, 0)},
        {"DestSubSrc",
         &Lanes::DestSubSrc,
         on565,
         {0, 0, 0},
         Pixel565(20, 40, 10),
         Pixel565(15, 30, 25),
         Pixel565(0, 0, 15)},
        {"Var 565",
         &Lanes::Var,
         on565,
         {32, 16, 0},
         Pixel565(20, 40, 10),
         Pixel565(15, 30, 25),
         Pixel565(20, 35, 25)},
        {"Var 555",
         &Lanes::Var,
         on555,
         {16, 16, 16},
         Pixel555(20, 20, 10),
         Pixel555(15, 30, 25),
         Pixel555(17, 25, 17)},
        {"Var 555 red", &Lanes::Var, on555, {16, 16, 16}, Pixel555(31, 0, 0), 0, Pixel555(14, 0, 0)},
        {"AddVar quarter",
         &Lanes::AddVar,
         on565,
         {8, 8, 8},
         Pixel565(20, 40, 10),
         Pixel565(15, 30, 25),
         Pixel565(25, 50, 29)},
        {"AddVar half",
         &Lanes::AddVar,
         on565,
         {16, 16, 16},
         Pixel565(20, 40, 10),
         Pixel565(15, 30, 25),
         Pixel565(31, 63, 31)},
        {"SrcSubDestVar",
         &Lanes::SrcSubDestVar,
         on565,
         {8, 8, 8},
         0xFFFF,
         Pixel565(5, 5, 5),
         Pixel565(9, 26, 9)},
        {"DestSubSrcVar",
         &Lanes::DestSubSrcVar,
         on565,
         {8, 8, 8},
         Pixel565(1, 1, 1),
         Pixel565(5, 5, 5),
         Pixel565(5, 5, 5)},
    };
    for (const auto& c : cases) {
        // The factors of each case go into the layout's inputs before the blend is called.
        const RasterBlendInputs in = Inputs(c.is555, c.factors[0], c.factors[1], c.factors[2]);
        EXPECT_EQ(c.blend(c.source, c.dest, in), c.expected) << c.what;
    }
    // A white 16-bit texel at intensity 16384 added to (5, 5, 5).
    EXPECT_EQ(Lanes::AddShaded(0xFFFF, 16384, Pixel565(5, 5, 5), Inputs(on565, 0, 0, 0)),
              Pixel565(20, 36, 20));
}

TEST(MmxBlend, TheWorkedExamplesInTheModelAndInSse2) {
    // Both lane kinds must pass the same table.
    CheckBlendExamples<RasterScalarLanes>();
    CheckBlendExamples<RasterSse2Lanes>();
}

} // namespace

namespace {

// Every channel's values as source and destination, every factor word 0..32, both layouts, the
// other channels at random: the SSE2 blends equal the model, and 5-5-5 results keep bit 15 clear.
TEST(MmxBlend, EveryChannelValueAndFactorEqualsTheModel) {
    using Blend = std::uint16_t (*)(std::uint16_t, std::uint16_t, const RasterBlendInputs&);
    // Each model blend is paired with its SSE2 counterpart, and both see the same inputs.
    const std::pair<Blend, Blend> blends[] = {
        {&RasterScalarLanes::Add, &RasterSse2Lanes::Add},
        {&RasterScalarLanes::SrcSubDest, &RasterSse2Lanes::SrcSubDest},
        {&RasterScalarLanes::DestSubSrc, &RasterSse2Lanes::DestSubSrc},
        {&RasterScalarLanes::Var, &RasterSse2Lanes::Var},
        {&RasterScalarLanes::AddVar, &RasterSse2Lanes::AddVar},
        {&RasterScalarLanes::SrcSubDestVar, &RasterSse2Lanes::SrcSubDestVar},
        {&RasterScalarLanes::DestSubSrcVar, &RasterSse2Lanes::DestSubSrcVar},
    };
    // Its own seed, independent of the fixture's generator.
    std::mt19937 random(211);
    for (bool is555 : {false, true}) {
        const int shifts[3] = {is555 ? 10 : 11, 5, 0};
        // 565 green has 64 values; every other channel has 32.
        const int maxima[3] = {31, is555 ? 31 : 63, 31};
        for (int channel = 0; channel < 3; ++channel) {
            const int shift = shifts[channel], max = maxima[channel];
            // For each layout and channel there are 33 factors times (max + 1)^2 pairs, for
            // example 33 x 64 x 64 = 135168 for 565 green.
            for (std::uint16_t f = 0; f <= 32; ++f) {
                const RasterBlendInputs in = Inputs(is555, f, f, f);
                for (int a = 0; a <= max; ++a)
                    for (int b = 0; b <= max; ++b) {
                        // Only the tested channel is masked out of a 16-bit random, so in 555 bit
                        // 15 of the inputs may be set. The results must still clear it.
                        const auto others = static_cast<std::uint16_t>(random() & ~(max << shift) & 0xFFFF);
                        const auto s = static_cast<std::uint16_t>(others | a << shift);
                        const auto d =
                            static_cast<std::uint16_t>((random() & ~(max << shift) & 0xFFFF) | b << shift);
                        // A random intensity in 0..32767 for AddShaded and Shade.
                        const auto intensity = static_cast<std::uint16_t>(random() & 0x7FFF);
                        for (const auto& [model, sse] : blends) {
                            const std::uint16_t expected = model(s, d, in);
                            ASSERT_EQ(sse(s, d, in), expected)
                                << is555 << " channel " << channel << " f " << f;
                            if (is555) {
                                ASSERT_EQ(expected & 0x8000, 0);
                            }
                        }
                        const std::uint16_t shaded = RasterScalarLanes::AddShaded(s, intensity, d, in);
                        ASSERT_EQ(RasterSse2Lanes::AddShaded(s, intensity, d, in), shaded);
                        // Shade's spread is built from the mask words, as in ShadingOfWhite: for
                        // 565 it is 0x07E0F81F.
                        ASSERT_EQ(RasterSse2Lanes::Shade(s, intensity, in.rb | std::uint32_t{in.g} << 16),
                                  RasterScalarLanes::Shade(s, intensity, in.rb | std::uint32_t{in.g} << 16));
                        if (is555) {
                            ASSERT_EQ(shaded & 0x8000, 0);
                        }
                    }
            }
        }
    }
}

// Every record that the tuned classes reach has its three routines: a family without a span for
// a record leaves all three absent.
TEST(TunedCatalog, NoReachableRecordLacksARoutine) {
    for (const RasterCatalogEntry& entry : g_RasterCatalog) {
        // Only records whose class byte is MMX, PII, PIII or both PII and PIII are checked.
        const std::uint32_t cpu = entry.kind & 0xFF;
        if (cpu != RASTER_CPU_MMX && cpu != RASTER_CPU_PII && cpu != RASTER_CPU_PIII &&
            cpu != (RASTER_CPU_PII | RASTER_CPU_PIII))
            continue;
        // Each checked record must have all three routines set.
        EXPECT_NE(entry.setup, nullptr) << entry.name;
        EXPECT_NE(entry.edge, nullptr) << entry.name;
        EXPECT_NE(entry.span, nullptr) << entry.name;
    }
}

} // namespace

// The Pentium II/III spans of 24- and 32-bit destinations against the portable ones, filled from
// the same gradients.
#include "raster/catalog.h"
#include "raster/mmx/mmx.h"
#include "raster/portable/portable.h"

#include "framework/bitmap.h"
#include "framework/fpconvert.h"
#include "raster/rasterizer.h"
#include "raster_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Checks that the spans of the RASTER_CPU_PII | RASTER_CPU_PIII class for 24- and 32-bit
// destinations write the same bytes as the portable spans with the same caps. The fixture's Draw
// builds one random edge record and sets every global gradient in its float and fixed forms. For
// each family it restores the same random destination and z row, calls the span, and returns the
// destination bytes followed by the z bytes. The tuned span is reached through the row-address
// globals and the portable one through the span globals. Find pairs catalogue entries by class,
// destination bit and caps.
constexpr int Width = 400;

class DeepSpan : public ::testing::Test {
protected:
    CMemorySurface dest32{Width, 1, Format(PIXFMT_A8R8G8B8)};
    CMemorySurface dest24{Width + 1, 1, Format(PIXFMT_R8G8B8)}; // one pixel of guard bytes
    CMemorySurface zrow{Width, 1, Format(PIXFMT_Z32)};
    CMemorySurface texture{256, 256, Format(PIXFMT_A8R8G8B8)};
    CRasterizer context;
    RasterEdgeRecord edge{}, right{};
    // A fixed seed makes every trial, and any failure it reports, reproducible.
    std::mt19937 random{105};

    void SetUp() override {
        context.Init();
        // Random texels make a fetch from the wrong texel show up as a byte difference.
        for (int k = 0; k < 256 * 256; ++k)
            reinterpret_cast<std::uint32_t*>(texture.m_Pixels)[k] = static_cast<std::uint32_t>(random());
        context.SetTexture(&texture);
    }

    // One span of every mode by both families from the same inputs; returns the two rows.
    std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> Draw(const RasterCatalogEntry& p_Tuned,
                                                                         const RasterCatalogEntry& p_Portable,
                                                                         CBitmap& p_Dest, std::int32_t p_X0,
                                                                         std::int32_t p_X1) {
        std::uniform_real_distribution<float> unit(0, 1);
        // Perspective entries get z in [0.5, 1) with no z step; the others get z in [2^30, 2^31)
        // with a random step of up to half a million per pixel.
        const bool perspective = (p_Tuned.caps & RASTER_FASTPERSPECTIVE) != 0;
        edge = RasterEdgeRecord{};
        edge.x = static_cast<float>(p_X0 + 1);
        edge.i = unit(random) * 32767;
        // The slope takes the intensity from edge.i to another random value in [0, 32767) across
        // the span.
        g_RasterDiDx = (unit(random) * 32767 - edge.i) / static_cast<float>(p_X1 - p_X0);
        if (perspective) {
            edge.z = 0.5f + 0.5f * unit(random);
            g_RasterDzDx = 0;
        } else {
            edge.z = 1073741824.0f * (1 + unit(random));
            g_RasterDzDx = (unit(random) - 0.5f) * 1e6f;
        }
        // u and v are multiplied by z, so u/z and v/z lie in [0, 1e6).
        edge.u = unit(random) * 1e6f * edge.z;
        edge.v = unit(random) * 1e6f * edge.z;
        g_RasterDuDx = (unit(random) - 0.5f) * 2048 * edge.z;
        g_RasterDvDx = (unit(random) - 0.5f) * 2048 * edge.z;
        // The *32 globals are the per-pixel steps scaled by 32.
        g_RasterDuDx32 = g_RasterDuDx * 32, g_RasterDvDx32 = g_RasterDvDx * 32,
        g_RasterDzDx32 = g_RasterDzDx * 32;
        // The fixed u and v steps are the truncated low 32 bits shifted left by 6; the Step2
        // arrays hold twice those values for both lanes.
        const auto su = static_cast<std::uint32_t>(TruncateLow32(g_RasterDuDx)) << 6;
        const auto sv = static_cast<std::uint32_t>(TruncateLow32(g_RasterDvDx)) << 6;
        g_RasterDuDxInt = g_RasterUVStep[0] = static_cast<std::int32_t>(su);
        g_RasterDvDxInt = g_RasterUVStep[1] = static_cast<std::int32_t>(sv);
        g_RasterUStep2[0] = g_RasterUStep2[1] = static_cast<std::int32_t>(2 * su);
        g_RasterVStep2[0] = g_RasterVStep2[1] = static_cast<std::int32_t>(2 * sv);
        g_RasterDzDxInt = g_RasterZStep = TruncateLow32(g_RasterDzDx);
        const auto iStep = static_cast<std::uint32_t>(TruncateLow32(g_RasterDiDx));
        g_RasterDiDxInt = static_cast<std::int32_t>(iStep);
        // DiDxWord keeps the low 16 bits of the step, and each IStep2 lane holds twice the step
        // cut to 16 bits; a step of 0x12345 gives 0x2345 and lanes of 0x468A.
        g_RasterDiDxWord = iStep & 0xFFFF;
        for (std::uint16_t& lane : g_RasterIStep2)
            lane = static_cast<std::uint16_t>(2 * iStep);
        const std::size_t bytes = static_cast<std::size_t>(p_Dest.m_Width) * p_Dest.BytesPerPixel();
        std::vector<std::uint8_t> start(bytes), zStart(Width * 4);
        for (auto& byte : start)
            byte = static_cast<std::uint8_t>(random());
        auto* cells = reinterpret_cast<std::uint32_t*>(zStart.data());
        for (int x = 0; x < Width; ++x)
            cells[x] = static_cast<std::uint32_t>(edge.z) + (random() % 3 == 0 ? 100000000u : 0u);
        std::vector<std::uint8_t> results[2];
        for (int family = 0; family < 2; ++family) {
            // Both families start from identical destination and z bytes, so any difference comes
            // from the spans.
            std::memcpy(p_Dest.m_Pixels, start.data(), bytes);
            std::memcpy(zrow.m_Pixels, zStart.data(), Width * 4);
            if (family == 0) {
                g_RasterRowX0 = p_X0;
                g_RasterDestRowAddr = p_Dest.m_Pixels;
                g_RasterZRowAddr = zrow.m_Pixels;
                AsRowSpan(p_Tuned.span)(p_X0, p_X1, edge, right);
            } else {
                g_RasterSpanEdge = &edge;
                g_RasterSpanX0 = p_X0;
                g_RasterSpanX1 = p_X1;
                g_RasterDestRow = p_Dest.m_Pixels;
                g_RasterZRow = zrow.m_Pixels;
                p_Portable.span();
            }
            // Destination and z row go into one vector, so a single comparison covers both.
            results[family].assign(p_Dest.m_Pixels, p_Dest.m_Pixels + bytes);
            results[family].insert(results[family].end(), zrow.m_Pixels, zrow.m_Pixels + Width * 4);
        }
        return {results[0], results[1]};
    }
};

const RasterCatalogEntry* Find(std::uint32_t p_Class, std::uint32_t p_Dest, std::uint32_t p_Caps) {
    // The low byte of kind is the CPU class and p_Dest is tested as a bit mask; RASTER_AFFINETWIN
    // is ignored on both sides. The first match is returned, or nullptr when none matches.
    for (const RasterCatalogEntry& entry : g_RasterCatalog)
        if ((entry.kind & 0xFF) == p_Class && (entry.kind & p_Dest) != 0 &&
            (entry.caps & ~RASTER_AFFINETWIN) == (p_Caps & ~RASTER_AFFINETWIN))
            return &entry;
    return nullptr;
}

TEST_F(DeepSpan, LinearModesEqualThePortableSpansButTheShadedTopByte) {
    int compared = 0;
    for (const RasterCatalogEntry& tuned : g_RasterCatalog) {
        // Only linear entries of the tuned class that write 24 or 32 bits are compared.
        if ((tuned.kind & 0xFF) != (RASTER_CPU_PII | RASTER_CPU_PIII) ||
            (tuned.kind & (RASTER_DEST_24 | RASTER_DEST_32)) == 0 ||
            (tuned.caps & RASTER_FASTPERSPECTIVE) != 0)
            continue;
        const bool deep32 = (tuned.kind & RASTER_DEST_32) != 0;
        // kind & 0xFF00 carries the tuned entry's destination bits to the portable lookup.
        const RasterCatalogEntry* portable = Find(RASTER_CPU_C, tuned.kind & 0xFF00, tuned.caps);
        ASSERT_NE(portable, nullptr) << tuned.name;
        CBitmap& dest = deep32 ? static_cast<CBitmap&>(dest32) : dest24;
        context.SetDestination(&dest);
        context.SetOpacityLevel(0x5A);
        for (int trial = 0; trial < 10; ++trial) {
            const std::int32_t x0 = static_cast<std::int32_t>(random() % 50);
            // Trial 0 runs to the row's end; the other trials end at most 350 pixels in.
            const std::int32_t x1 = trial == 0 ? Width : x0 + 1 + static_cast<std::int32_t>(random() % 300);
            auto [a, b] = Draw(tuned, *portable, dest, x0, x1);
            // For shaded 32-bit spans, byte 3 of each pixel is copied from the portable row before
            // comparing, because the tuned span also scales that byte, as the last test shows.
            if (deep32 && (tuned.caps & RASTER_GOURAUDMONO) != 0)
                for (int x = 0; x < Width; ++x)
                    a[static_cast<std::size_t>(x) * 4 + 3] = b[static_cast<std::size_t>(x) * 4 + 3];
            EXPECT_EQ(a, b) << tuned.name << " trial " << trial;
            ++compared;
        }
    }
    // 10 trials per entry, so the catalogue must hold exactly 16 such linear entries.
    EXPECT_EQ(compared, 160);
}

TEST_F(DeepSpan, A24BitRowNeverWritesPastItsLastPixel) {
    const RasterCatalogEntry* tuned =
        Find(RASTER_CPU_PII | RASTER_CPU_PIII, RASTER_DEST_24, RASTER_TEXTURE | RASTER_TEXEL32);
    ASSERT_NE(tuned, nullptr);
    const RasterCatalogEntry* portable = Find(RASTER_CPU_C, RASTER_DEST_24, RASTER_TEXTURE | RASTER_TEXEL32);
    ASSERT_NE(portable, nullptr);
    context.SetDestination(&dest24);
    Draw(*tuned, *portable, dest24, 0, Width);
    // The guard pixel past the row's last pixel is set after Draw, so only the second span can
    // change it.
    std::memset(dest24.m_Pixels + Width * 3, 0xEE, 3);
    g_RasterRowX0 = 0;
    g_RasterDestRowAddr = dest24.m_Pixels;
    // A span over the last three pixels must leave the guard bytes at 0xEE.
    AsRowSpan(tuned->span)(Width - 3, Width, edge, right);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(dest24.m_Pixels[Width * 3 + k], 0xEE) << k;
}

TEST_F(DeepSpan, ShadingScalesTheTopByteToo) {
    EXPECT_EQ(RasterPiiDeepSpanFor(RASTER_DEST_32, RASTER_TEXTURE | RASTER_TEXEL32) != nullptr, true);
    const RasterCatalogEntry* tuned = Find(RASTER_CPU_PII | RASTER_CPU_PIII, RASTER_DEST_32,
                                           RASTER_TEXTURE | RASTER_TEXEL32 | RASTER_GOURAUDMONO);
    ASSERT_NE(tuned, nullptr);
    context.SetDestination(&dest32);
    for (int k = 0; k < 256 * 256; ++k)
        reinterpret_cast<std::uint32_t*>(texture.m_Pixels)[k] = 0xFFFFFFFF;
    edge = RasterEdgeRecord{};
    edge.x = 1;
    edge.i = 32767;
    // All intensity steps are zeroed, so each of the three pixels gets the same full shade.
    g_RasterDiDx = 0;
    g_RasterDiDxWord = 0;
    for (std::uint16_t& lane : g_RasterIStep2)
        lane = 0;
    g_RasterRowX0 = 0;
    g_RasterDestRowAddr = dest32.m_Pixels;
    AsRowSpan(tuned->span)(0, 3, edge, right);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(reinterpret_cast<std::uint32_t*>(dest32.m_Pixels)[x], 0xF7F7F7F7u) << x;
}

} // namespace

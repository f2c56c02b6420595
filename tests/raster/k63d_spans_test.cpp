// The K6-3D spans: a per-pixel model of their stepping with per-channel colour formulas, which
// every textured routine must equal bit for bit on random spans; the worked numbers of their modes
// and blends; the 24/32-bit spans against the portable ones; the z-only and shadow spans.
#include "raster/k63d/k63d.h"

#include "framework/bitmap.h"
#include "framework/fpconvert.h"
#include "raster/rasterizer.h"
#include "raster/reciprocal_estimate.h"
#include "raster/texture8.h"
#include "raster_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t K63DFeatures = 0x80800001;

// Scans g_RasterCatalog in order and returns the first entry whose kind contains every bit of
// p_KindBits and whose name matches exactly, or null when there is none. The default asks for the
// K6-3D bit. CompareWithPortable passes RASTER_CPU_C to find a record's portable twin.
const RasterCatalogEntry* K63DRecord(const char* p_Name, std::uint32_t p_KindBits = RASTER_CPU_K63D) {
    for (const RasterCatalogEntry& entry : g_RasterCatalog)
        if ((entry.kind & p_KindBits) == p_KindBits && std::strcmp(entry.name, p_Name) == 0) return &entry;
    return nullptr;
}

// Converts through TruncateToInt32 on a double, then reinterprets the signed result as unsigned. A
// negative value comes back as its two's complement word, so the model's additions wrap modulo
// 2^32 the way the span's integer steps do.
std::uint32_t Trunc(float p_Value) {
    return static_cast<std::uint32_t>(TruncateToInt32(static_cast<double>(p_Value)));
}

// One pixel's three channel values. The defaulted == lets EXPECT_EQ compare whole pixels, and the
// operator<< below prints them on failure.
struct Channels {
    std::uint32_t r, g, b;
    bool operator==(const Channels&) const = default;
};

// Channel layout of a 15/16-bit destination.
struct Layout {
    bool is565;
    // In 565 red sits at bits 11..15 and green has six bits; in 555 red sits at bits 10..14 and
    // green has five. Blue is bits 0..4 in both.
    std::uint32_t redShift() const { return is565 ? 11 : 10; }
    std::uint32_t greenMax() const { return is565 ? 63 : 31; }
    // Masking each field drops bit 15 of a 555 word. For example, 0xFFFF splits to (31, 63, 31) in
    // 565 and to (31, 31, 31) in 555.
    Channels Split(std::uint32_t p) const { return {(p >> redShift()) & 31, (p >> 5) & greenMax(), p & 31}; }
    // Join does not mask, so each channel must already be within its range or it spills into its
    // neighbour.
    std::uint32_t Join(const Channels& c) const { return c.r << redShift() | c.g << 5 | c.b; }
};

// Lets gtest print Channels values in assertion messages.
std::ostream& operator<<(std::ostream& p_Out, const Channels& c) {
    return p_Out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The per-channel results the lane procedures must give.
struct ColourModel {
    // Decides which channel widths Shade, Scaled and Blend use.
    Layout layout;
    // Factor words in 0..32, one per channel. The random test draws them with % 33 and hands f /
    // 32 to SetTransparencyFactors.
    std::uint32_t fr = 0, fg = 0, fb = 0;

    // Scales each channel by shade s (lane >> 10, normally 0..31) over 32, truncating. In 555, red
    // drops its low bit and is scaled by s / 16. White at s = 31 therefore gives red 31 x 31 / 32
    // = 30 in 565 but 15 x 31 / 16 = 29 in 555, as ShadingOfSixteenBitTexels expects.
    Channels Shade(Channels c, std::uint32_t s) const {
        const std::uint32_t red = layout.is565 ? c.r * s / 32 : (c.r >> 1) * s / 16;
        return {red, c.g * s / 32, c.b * s / 32};
    }
    // Divides by 32 rounding toward minus infinity, unlike integer division. For example, -1 gives
    // -1, not 0, and -240 gives -8. The negative result wraps to an unsigned word that the caller
    // adds and masks.
    static std::uint32_t Floor32(std::int32_t p_Value) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(p_Value / 32.0)));
    }
    // The source scaled by the factor words for the Var blends with Add or Sub.
    Channels Scaled(Channels s) const {
        // Results reach 62 at most, so AddVar and both Sub variants saturate them. Worked example
        // with every factor 8 and source (20, 40, 10): red 2 x (160 / 32) = 10, green 320 / 16 =
        // 20, blue 2 x (80 / 32) = 4.
        const std::uint32_t red = layout.is565 ? 2 * (s.r * fr / 32) : 2 * ((s.r >> 1) * fr / 16);
        return {red, s.g * fg / 16, 2 * (s.b * fb / 32)};
    }
    // Clamps to the channel's maximum. Sub clamps an unsigned difference at zero instead of
    // letting it wrap.
    static std::uint32_t Sat(std::uint32_t v, std::uint32_t max) { return v > max ? max : v; }
    static std::uint32_t Sub(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

    // Gives the per-channel result the lane routines must produce for a source pixel s over
    // destination d. None returns the source unchanged.
    Channels Blend(RasterBlend p_Blend, Channels s, Channels d) const {
        const std::uint32_t gm = layout.greenMax();
        const Channels k = Scaled(s);
        switch (p_Blend) {
        case RasterBlend::Add:
            // Each channel saturates at its own maximum. For example, (20, 40, 10) + (15, 30, 25)
            // = (35, 70, 35) becomes (31, 63, 31).
            return {Sat(s.r + d.r, 31), Sat(s.g + d.g, gm), Sat(s.b + d.b, 31)};
        case RasterBlend::SrcSubDest:
            return {Sub(s.r, d.r), Sub(s.g, d.g), Sub(s.b, d.b)};
        case RasterBlend::DestSubSrc:
            return {Sub(d.r, s.r), Sub(d.g, s.g), Sub(d.b, s.b)};
        case RasterBlend::AddVar:
            // With factor 8 the scaled source (10, 20, 4) plus (15, 30, 25) gives (25, 50, 29),
            // the AddVar case of BlendExamples.
            return {Sat(d.r + k.r, 31), Sat(d.g + k.g, gm), Sat(d.b + k.b, 31)};
        case RasterBlend::SrcSubDestVar:
            // The scaled source saturates before the subtraction. White with factor 8 scales to
            // (14, 31, 14); minus (5, 5, 5) that gives (9, 26, 9).
            return {Sub(Sat(k.r, 31), d.r), Sub(Sat(k.g, gm), d.g), Sub(Sat(k.b, 31), d.b)};
        case RasterBlend::DestSubSrcVar:
            return {Sub(d.r, Sat(k.r, 31)), Sub(d.g, Sat(k.g, gm)), Sub(d.b, Sat(k.b, 31))};
        case RasterBlend::Var: {
            // Moves the destination toward the source by f / 32 of their difference and masks with
            // the channel maximum rather than clamping. For example, a = 38, b = 30, f = 16 gives
            // 30 + floor(8 x 16 / 32) = 34. A falling difference rounds down: a = 10, b = 25, f =
            // 16 gives 25 + floor(-7.5) = 17.
            const auto step = [](std::uint32_t a, std::uint32_t b, std::uint32_t f, std::uint32_t max) {
                return (b + Floor32((static_cast<std::int32_t>(a) - static_cast<std::int32_t>(b)) *
                                    static_cast<std::int32_t>(f))) &
                       max;
            };
            // Each channel uses its own factor word. For 555 this red is replaced just below.
            Channels out{step(s.r, d.r, fr, 31), step(s.g, d.g, fg, gm), step(s.b, d.b, fb, 31)};
            if (!layout.is565) {
                // Red's upper four bits step on their own; its lowest bit is bit 15 of the blue
                // lane's result.
                const std::uint32_t upper = step(s.r >> 1, d.r >> 1, fr, 15);
                // Packs red's low bit at bit 15 and blue at bits 5..9 of a 16-bit word for both
                // source and destination.
                const std::uint32_t a0 = (s.r & 1) << 15 | s.b << 5, b0 = (d.r & 1) << 15 | d.b << 5;
                // The wrapped 16-bit difference times the blue factor, kept to 16 bits.
                const auto product = static_cast<std::uint16_t>(((a0 - b0) & 0xFFFF) * fb);
                // Reinterpreting as signed makes the shift by 5 arithmetic, so a negative product
                // stays negative.
                const auto moved = static_cast<std::uint32_t>(static_cast<std::int16_t>(product) >> 5);
                // Bit 15 of the destination word plus the moved amount becomes red's low bit,
                // under the four upper bits stepped with mask 15.
                out.r = upper << 1 | (((b0 + moved) >> 15) & 1);
            }
            return out;
        }
        case RasterBlend::None:
            break;
        }
        return s;
    }
};

// Everything a span reads, set into the span state as an edge walker would.
struct SpanCase {
    // Pixels x0 up to but not including x1; the defaults are one pixel. The edge record supplies x
    // and the start values of z, u, v and i, and the d*dx fields are per-pixel gradients.
    std::int32_t x0 = 0, x1 = 1;
    RasterEdgeRecord left{};
    float dudx = 0, dvdx = 0, dzdx = 0, didx = 0;

    // Writes the gradients into the globals the span routines read, as an edge walker would. These
    // are float steps per pixel and per 32-pixel block, texel steps truncated and shifted into
    // units of 64, doubled steps for pixel pairs, the depth step, and the intensity word with its
    // doubled lane steps. It must run before each span call, and before ModelSteps, which reads
    // g_RasterZStep.
    void Install(bool p_Perspective, bool p_Zi32) {
        g_RasterDuDx = dudx;
        g_RasterDvDx = dvdx;
        g_RasterDzDx = dzdx;
        g_RasterDiDx = didx;
        g_RasterDuDx32 = dudx * 32.0f;
        g_RasterDvDx32 = dvdx * 32.0f;
        g_RasterDzDx32 = dzdx * 32.0f;
        // For example, dudx = 1024 gives a step word of 1024 << 6 = 65536, and the pair steps
        // below hold 131072.
        g_RasterUVStep[0] = static_cast<std::int32_t>(Trunc(dudx) << 6);
        g_RasterUVStep[1] = static_cast<std::int32_t>(Trunc(dvdx) << 6);
        g_RasterUStep2[0] = g_RasterUStep2[1] = static_cast<std::int32_t>(2u * (Trunc(dudx) << 6));
        g_RasterVStep2[0] = g_RasterVStep2[1] = static_cast<std::int32_t>(2u * (Trunc(dvdx) << 6));
        // Perspective z-buffered spans keep the reciprocal depth scaled by 2^31. For example, dzdx
        // = 0.0001 gives 214748, the step PairsWithAHiddenOrTransparentPartner checks. Other spans
        // truncate the gradient as given.
        g_RasterZStep =
            static_cast<std::int32_t>(p_Zi32 && p_Perspective ? Trunc(dzdx * 2147483648.0f) : Trunc(dzdx));
        // Only the low 16 bits of the truncated intensity gradient are kept, and each 16-bit pair
        // lane gets twice that value.
        g_RasterDiDxWord = Trunc(didx) & 0xFFFF;
        for (std::uint16_t& lane : g_RasterIStep2)
            lane = static_cast<std::uint16_t>(2u * Trunc(didx));
    }
};

// The family's stepping written out pixel by pixel: texel words, depth and intensity lane of every
// pixel of the span.
struct PixelValues {
    // u and v are texel words in units of 1/64 of the scaled coordinate, before the texture masks.
    // z is the integer depth and lane is the 16-bit intensity lane the pixel is shaded from.
    std::uint32_t u, v, z;
    std::uint16_t lane;
};

// Reproduces the span stepping for the whole span. Draw must already have called Install, because
// the depth steps are read from g_RasterZStep.
std::vector<PixelValues> ModelSteps(const SpanCase& c, const TexturedSpanMode& m) {
    const std::int32_t n = c.x1 - c.x0;
    // The first pixel is sampled at x0 + 1 measured from the edge's x. An edge at x0 + 1, as
    // OnePixel uses, gives d = 0 and the edge's own values.
    const float d = static_cast<float>(c.x0 + 1) - c.left.x;
    std::vector<PixelValues> out(static_cast<std::size_t>(n));
    if (!m.perspective) {
        // Linear spans truncate only the start values. Each pixel then adds the truncated step,
        // with unsigned wrap.
        const std::uint32_t u0 = Trunc(c.left.u + d * c.dudx) << 6, v0 = Trunc(c.left.v + d * c.dvdx) << 6;
        for (std::int32_t k = 0; k < n; ++k) {
            out[static_cast<std::size_t>(k)].u = u0 + static_cast<std::uint32_t>(k) * (Trunc(c.dudx) << 6);
            out[static_cast<std::size_t>(k)].v = v0 + static_cast<std::uint32_t>(k) * (Trunc(c.dvdx) << 6);
        }
    } else {
        // w is the reciprocal depth, and a and b are u and v multiplied by it. Dividing a and b by
        // w recovers the texel coordinate at the division points.
        float w = c.left.z + d * c.dzdx, a = c.left.u + d * c.dudx, b = c.left.v + d * c.dvdx;
        float uS = a * ReciprocalEstimate14(w), vS = b * ReciprocalEstimate14(w);
        std::int32_t k = 0;
        // Each full block of 32 pixels divides at both of its ends, so the first pixel of every
        // block is exact. The pixels in between are interpolated by a constant integer step.
        for (; k + 32 <= n; k += 32) {
            w += c.dzdx * 32.0f;
            a += c.dudx * 32.0f;
            b += c.dvdx * 32.0f;
            const float uE = a * ReciprocalEstimate14(w), vE = b * ReciprocalEstimate14(w);
            // The difference is truncated, then shifted right by 5 arithmetically, which floors.
            // For example, a fall of 33.0 becomes -33 >> 5 = -2 and then -128 per pixel, matching
            // BlockStep.
            const std::uint32_t du = static_cast<std::uint32_t>(TruncateToInt32(uE - uS) >> 5) << 6;
            const std::uint32_t dv = static_cast<std::uint32_t>(TruncateToInt32(vE - vS) >> 5) << 6;
            for (std::uint32_t j = 0; j < 32; ++j) {
                out[static_cast<std::size_t>(k) + j].u = (Trunc(uS) << 6) + j * du;
                out[static_cast<std::size_t>(k) + j].v = (Trunc(vS) << 6) + j * dv;
            }
            uS = uE;
            vS = vE;
        }
        // The pixels left after the full blocks form one last segment. It divides at its own last
        // pixel, tail - 1 pixels on, so that pixel is exact as well.
        const std::int32_t tail = n - k;
        std::uint32_t du = 0, dv = 0;
        // A tail of 0 or 1 pixel keeps step 0 and only writes the block's end value. For n = 33,
        // the 33rd pixel therefore takes the division that closed the first block.
        if (tail > 1) {
            const auto last = static_cast<float>(tail - 1);
            const float r = ReciprocalEstimate14(w + last * c.dzdx);
            const float inverse = 1.0f / last;
            // Unlike the block step, the tail step divides the float difference by tail - 1 before
            // truncating, so for n = 31 pixel 30 lands on the division.
            du = Trunc(((a + last * c.dudx) * r - uS) * inverse) << 6;
            dv = Trunc(((b + last * c.dvdx) * r - vS) * inverse) << 6;
        }
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(tail); ++j) {
            out[static_cast<std::size_t>(k) + j].u = (Trunc(uS) << 6) + j * du;
            out[static_cast<std::size_t>(k) + j].v = (Trunc(vS) << 6) + j * dv;
        }
    }
    const float z = c.left.z + d * c.dzdx;
    // Perspective depths are the reciprocal depth times 2^31, truncated. For example, 0.25 gives
    // 2^29.
    const std::uint32_t z0 = m.perspective ? Trunc(z * 2147483648.0f) : Trunc(z);
    const std::uint32_t i0 = Trunc(c.left.i + d * c.didx);
    // The two lanes hold a pixel pair. Perspective spans saturate the second lane's start, while
    // linear spans add the low word with 16-bit wrap.
    std::uint16_t lanes[2] = {static_cast<std::uint16_t>(i0), 0};
    const auto word = static_cast<std::uint16_t>(Trunc(c.didx));
    lanes[1] = m.perspective ? raster_lanes::AddSaturated(lanes[0], word)
                             : static_cast<std::uint16_t>(i0 + (Trunc(c.didx) & 0xFFFF));
    const auto pairStep = static_cast<std::uint16_t>(2u * Trunc(c.didx));
    // Even pixels take lane 0 and odd pixels lane 1. Both lanes advance by the doubled step, with
    // saturating addition, after each odd pixel, so pixel k reads the start plus k steps.
    for (std::int32_t k = 0; k < n; ++k) {
        PixelValues& p = out[static_cast<std::size_t>(k)];
        // Depth advances by the installed step with unsigned wrap, so a negative step counts down.
        p.z = z0 + static_cast<std::uint32_t>(k) * static_cast<std::uint32_t>(g_RasterZStep);
        p.lane = lanes[k & 1];
        if ((k & 1) != 0)
            for (std::uint16_t& lane : lanes)
                lane = raster_lanes::AddSaturated(lane, pairStep);
    }
    return out;
}

// One row of each destination, a z-buffer row and the textures, with a K6-3D context.
class K63DSpan : public ::testing::Test {
public:
    // The row width of every destination. The random spans end at most at 3 + 150 = 153, inside
    // it.
    static constexpr int Width = 160;
    CMemorySurface dest565{Width, 1, Format(PIXFMT_R5G6B5)};
    CMemorySurface dest555{Width, 1, Format(PIXFMT_R5G5B5)};
    // dest24 is a 24-bit row of Width + 2 pixels.
    CMemorySurface dest24{Width + 2, 1, Format(PIXFMT_R8G8B8)};
    CMemorySurface dest32{Width, 1, Format(PIXFMT_A8R8G8B8)};
    // One row of 32-bit depth cells shared by every z-buffered span in the fixture.
    CMemorySurface zrow{Width, 1, Format(PIXFMT_Z32)};
    CMemorySurface texture16{256, 256, Format(PIXFMT_R5G6B5)};
    CMemorySurface texture32{256, 256, Format(PIXFMT_A8R8G8B8)};
    // The 8-bit texture with its palette. Palette rows are 256 entries each, read through
    // PaletteRow.
    CRasterTexture8 texture8{256, 256, Format(PIXFMT_R5G6B5)};
    CRasterizer context;
    // Both stay null until Use binds a record and destination; Draw and Pixels16 need them.
    const RasterCatalogEntry* record = nullptr;
    CBitmap* dest = nullptr;

    void SetUp() override {
        // The surfaces are one row high, so width times bytes per pixel clears each whole row.
        for (CBitmap* surface :
             {static_cast<CBitmap*>(&dest565), static_cast<CBitmap*>(&dest555),
              static_cast<CBitmap*>(&dest24), static_cast<CBitmap*>(&dest32), static_cast<CBitmap*>(&zrow)})
            std::memset(surface->m_Pixels, 0, surface->m_Width * surface->BytesPerPixel());
        context.Init();
        // Every test in the fixture runs with the K6-3D feature word and zero transparency factors
        // until it sets its own.
        context.SetCpuKind(K63DFeatures);
        context.SetTransparencyFactors(0, 0, 0, 0);
    }

    // Binds the destination and the texture the record's capability bits ask for. It then points
    // the row globals straight at the destination row and the z row, because spans are called here
    // one row at a time without an edge walker.
    void Use(const RasterCatalogEntry& p_Record, CBitmap& p_Dest) {
        record = &p_Record;
        dest = &p_Dest;
        context.SetDestination(&p_Dest);
        if ((record->caps & RASTER_TEXEL8) != 0) {
            context.SetTexture(&texture8.Texture());
            context.SetPalette(&texture8.Palette());
        } else {
            // Records without the 8-bit texel cap take the 32-bit texture if they carry
            // RASTER_TEXEL32, otherwise the 16-bit one.
            context.SetTexture((record->caps & RASTER_TEXEL32) != 0 ? &texture32 : &texture16);
        }
        g_RasterDestRowAddr = p_Dest.m_Pixels;
        g_RasterZRowAddr = zrow.m_Pixels;
    }
    void Use(const char* p_Name, CBitmap& p_Dest) {
        const RasterCatalogEntry* found = K63DRecord(p_Name);
        // A failed assertion here returns only from this helper, leaving the earlier binding in
        // place.
        ASSERT_NE(found, nullptr) << p_Name;
        Use(*found, p_Dest);
    }

    // Derives the span's mode from the record, installs the gradients for it, and calls the
    // routine with the same edge passed as both edges.
    void Draw(SpanCase& c) {
        const TexturedSpanMode m = TexturedModeOf(record->kind, record->caps);
        c.Install(m.perspective, m.zi32);
        AsRowSpan(record->span)(c.x0, c.x1, c.left, c.left);
    }

    // Reads the bound destination as 16-bit pixels, which is right only for the 15/16-bit rows.
    std::uint16_t* Pixels16() { return reinterpret_cast<std::uint16_t*>(dest->m_Pixels); }
    std::uint32_t* Cells() { return reinterpret_cast<std::uint32_t*>(zrow.m_Pixels); }
    std::uint16_t* Texels16() { return reinterpret_cast<std::uint16_t*>(texture16.m_Pixels); }
    std::uint32_t* Texels32() { return reinterpret_cast<std::uint32_t*>(texture32.m_Pixels); }
    // Row p_Row of the palette; each row holds 256 colours.
    std::uint16_t* PaletteRow(int p_Row) {
        return reinterpret_cast<std::uint16_t*>(texture8.Palette().m_Pixels) + p_Row * 256;
    }

    // The colour of one pixel drawn alone by the record: texel t at (0, 0) of the texture, the
    // given intensity, over the destination pixel D.
    std::uint32_t OnePixel(std::uint32_t t, std::uint32_t D, float p_Intensity = 32767.0f) {
        // With all gradients zero, every texel coordinate stays at zero, so index 0 is the texel
        // read.
        if ((record->caps & RASTER_TEXEL8) != 0)
            texture8.Texels()[0] = static_cast<std::uint8_t>(t);
        else
            Texels16()[0] = static_cast<std::uint16_t>(t);
        Pixels16()[3] = static_cast<std::uint16_t>(D);
        SpanCase c;
        c.x0 = 3;
        c.x1 = 4;
        // The edge at x0 + 1 makes d zero, so the pixel takes the edge's values directly,
        // including z = 1 for depth-tested records.
        c.left.x = 4.0f;
        c.left.z = 1.0f;
        c.left.i = p_Intensity;
        Draw(c);
        return Pixels16()[3];
    }
};

// Collects entries whose kind equals p_Kind exactly and that carry RASTER_TEXTURE, in catalog
// order.
std::vector<const RasterCatalogEntry*> K63DTexturedRecords(std::uint32_t p_Kind) {
    std::vector<const RasterCatalogEntry*> records;
    for (const RasterCatalogEntry& entry : g_RasterCatalog)
        if (entry.kind == p_Kind && (entry.caps & RASTER_TEXTURE) != 0) records.push_back(&entry);
    return records;
}

TEST_F(K63DSpan, EveryTextured1516RoutineEqualsTheModel) {
    // The exact count catches records added to or dropped from this kind.
    const auto records = K63DTexturedRecords(0x610);
    ASSERT_EQ(records.size(), 104u);
    // A fixed seed keeps every random span, texel and factor reproducible between runs.
    std::mt19937 random(37);
    const auto uniform = [&](float p_Low, float p_High) {
        return std::uniform_real_distribution<float>(p_Low, p_High)(random);
    };
    for (int t = 0; t < 65536; ++t)
        Texels16()[t] = static_cast<std::uint16_t>(random());
    for (int t = 0; t < 65536; ++t)
        texture8.Texels()[t] = static_cast<std::uint8_t>(random());
    std::array<std::uint32_t, 256> colours{};
    for (std::uint32_t& colour : colours)
        colour = static_cast<std::uint32_t>(random());
    // The lengths sit on both sides of the 32- and 64-pixel block boundaries and include a
    // one-pixel span and a long 150-pixel span.
    const std::int32_t lengths[] = {1, 2, 3, 31, 32, 33, 63, 64, 65, 97, 150};
    for (const RasterCatalogEntry* entry : records) {
        for (bool is565 : {true, false}) {
            CBitmap& destination = is565 ? static_cast<CBitmap&>(dest565) : dest555;
            Use(*entry, destination);
            if (is565) {
                // In 565 the palette is built directly from the random colours.
                texture8.SetColours(colours);
            } else {
                // Same texels, palette in the 555 layout.
                CRasterTexture8 palette555(1, 1, Format(PIXFMT_R5G5B5));
                // A one-texel 555 texture converts the same colours; its whole palette block is
                // then copied over the shared texture's palette.
                palette555.SetColours(colours);
                std::memcpy(texture8.Palette().m_Pixels, palette555.Palette().m_Pixels,
                            CRasterTexture8::PaletteBytes);
            }
            const TexturedSpanMode m = TexturedModeOf(entry->kind, entry->caps);
            // The model's factor words are drawn as 0..32 and handed to the context divided by 32,
            // so both see the same factors.
            ColourModel colour{{is565}};
            colour.fr = random() % 33;
            colour.fg = random() % 33;
            colour.fb = random() % 33;
            context.SetTransparencyFactors(colour.fr / 32.0f, colour.fg / 32.0f, colour.fb / 32.0f, 0);
            context.SetOpacityLevel(random() & 0xFF);
            const std::string where = std::string(entry->name) + (is565 ? " 565" : " 555");
            for (std::int32_t n : lengths) {
                SpanCase c;
                // The start column varies from 0 to 3.
                c.x0 = static_cast<std::int32_t>(random() % 4);
                c.x1 = c.x0 + n;
                c.left.x = static_cast<float>(c.x0) + uniform(0.05f, 1.0f);
                const float w = uniform(0.1f, 0.9f);
                // Perspective spans take the reciprocal depth directly, linear z-buffered spans an
                // integer depth scaled by 2^31, and untested spans zero.
                c.left.z = m.perspective ? w : (m.zi32 ? w * 2147483648.0f : 0.0f);
                c.dzdx = m.perspective ? uniform(-0.003f, 0.003f) : uniform(-3e6f, 3e6f);
                // Perspective u and v are stored premultiplied by the reciprocal depth, so the
                // coordinates after division keep the ranges drawn.
                const float scale = m.perspective ? w : 1.0f;
                c.left.u = uniform(-3e5f, 3e5f) * scale;
                c.left.v = uniform(-3e5f, 3e5f) * scale;
                c.dudx = uniform(-3000.0f, 3000.0f) * scale;
                c.dvdx = uniform(-3000.0f, 3000.0f) * scale;
                // Intensities within 0..32767 at the first two pixels; some spans rise past it.
                c.left.i = uniform(0.0f, 32000.0f);
                // The intensity at pixel k is i + (d + k) x didx with d + k below n + 1. A
                // gradient no lower than -i / (n + 1) therefore keeps every pixel's intensity at
                // or above zero.
                c.didx = uniform(-c.left.i / static_cast<float>(n + 1), 600.0f);
                std::vector<std::uint16_t> before(Width);
                std::vector<std::uint32_t> cellsBefore(Width);
                for (int x = 0; x < Width; ++x) {
                    before[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(random());
                    // About one cell in three holds the largest depth, which no pixel's depth can
                    // exceed. The others hold values below 2^30.
                    cellsBefore[static_cast<std::size_t>(x)] = random() % 3 == 0 ? 0xFFFFFFFF : random() >> 2;
                }
                std::memcpy(Pixels16(), before.data(), Width * 2);
                std::memcpy(Cells(), cellsBefore.data(), Width * 4);
                // Draw runs first because it installs the globals ModelSteps reads.
                Draw(c);

                const auto steps = ModelSteps(c, m);
                std::vector<std::uint16_t> expected = before;
                std::vector<std::uint32_t> expectedCells = cellsBefore;
                const auto* palette = reinterpret_cast<const std::uint16_t*>(texture8.Palette().m_Pixels);
                for (std::int32_t k = 0; k < n; ++k) {
                    const PixelValues& p = steps[static_cast<std::size_t>(k)];
                    const auto x = static_cast<std::size_t>(c.x0 + k);
                    // A pixel is hidden only when its depth is below the stored one; an equal
                    // depth passes.
                    if (m.zi32 && p.z < expectedCells[x]) continue;
                    const std::uint32_t index =
                        ((p.u & g_RasterTexMaskU[0]) | (p.v & g_RasterTexMaskV[0])) >> g_RasterTexShift;
                    const std::uint32_t texel =
                        m.texel == RasterTexel::Index8 ? texture8.Texels()[index] : Texels16()[index];
                    // Keyed texels are skipped before any depth is written.
                    if (m.opacity && texel == g_RasterLevel) continue;
                    // Only unblended spans write the depth. BlendsTestTheZBufferAndNeverWriteIt
                    // checks this directly.
                    if (m.zi32 && m.blend == RasterBlend::None) expectedCells[x] = p.z;
                    // Lanes up to 32767 give shades 0..31, while higher lanes give 32 or more.
                    const std::uint32_t s = p.lane >> 10;
                    Channels source;
                    if (m.texel == RasterTexel::Index8)
                        source = colour.layout.Split(palette[(m.gouraud ? (3 + (s & 31)) * 256 : 0) + texel]);
                    else
                        source = m.gouraud ? colour.Shade(colour.layout.Split(texel), s)
                                           : colour.layout.Split(texel);
                    if (m.blend == RasterBlend::None) {
                        // Texels and palette entries are written whole, shaded texels by channel.
                        if (m.texel == RasterTexel::Index8)
                            expected[x] = palette[(m.gouraud ? (3 + (s & 31)) * 256 : 0) + texel];
                        else
                            expected[x] =
                                static_cast<std::uint16_t>(m.gouraud ? colour.layout.Join(source) : texel);
                    } else {
                        // Blends mix the shaded source with the destination as it stands in the
                        // expected row.
                        expected[x] = static_cast<std::uint16_t>(colour.layout.Join(
                            colour.Blend(m.blend, source, colour.layout.Split(expected[x]))));
                    }
                }
                // Every pixel and cell of the row is compared, including those outside the span,
                // so any write past the span's ends fails.
                for (std::size_t x = 0; x < Width; ++x) {
                    ASSERT_EQ(Pixels16()[x], expected[x]) << where << " length " << n << " pixel " << x;
                    ASSERT_EQ(Cells()[x], expectedCells[x]) << where << " length " << n << " cell " << x;
                }
            }
        }
    }
}

TEST_F(K63DSpan, OnePixelSpansAndTheirNeighbours) {
    // The cells are zero, so the depth 2^29 passes the test, and both it and the texel are
    // written.
    Use("Zi32Texture16FastPerspective1516K63D", dest565);
    Texels16()[0] = 0x1234;
    for (int x = 0; x < Width; ++x)
        Pixels16()[x] = 0xAAAA;
    std::memset(Cells(), 0, Width * 4);
    SpanCase c;
    c.x0 = 10;
    c.x1 = 11;
    c.left.x = 10.5f;
    c.left.z = 0.25f; // a point at depth 4: the integer depth 2^29
    Draw(c);
    EXPECT_EQ(Pixels16()[10], 0x1234);
    EXPECT_EQ(Cells()[10], 0x20000000u);
    // The neighbours on both sides must keep their fill and their zero depth.
    EXPECT_EQ(Pixels16()[9], 0xAAAA);
    EXPECT_EQ(Pixels16()[11], 0xAAAA);
    EXPECT_EQ(Cells()[9], 0u);
    EXPECT_EQ(Cells()[11], 0u);
}

TEST(K63DSteps, TheBlockStepTruncatesTheFloatDifferenceFirst) {
    // A block whose u falls by 33.0 scaled units steps by -2 per pixel; by 32.5, by -1.
    EXPECT_EQ(static_cast<std::int32_t>(k63d_span::BlockStep(100.0f, 67.0f)), -2 * 64);
    EXPECT_EQ(static_cast<std::int32_t>(k63d_span::BlockStep(100.0f, 67.5f)), -1 * 64);
    // 64.9 truncates to 64, and 64 >> 5 is 2, giving 128 per pixel.
    EXPECT_EQ(static_cast<std::int32_t>(k63d_span::BlockStep(0.0f, 64.9f)), 2 * 64);
}

TEST_F(K63DSpan, PerspectiveSegments) {
    // With a constant depth of 1 every division is exact: u = 1024 x (pixel + 0.5) in scaled
    // units is column pixel of a 256-wide texture; each column holds its number.
    for (int u = 0; u < 256; ++u)
        Texels16()[u] = static_cast<std::uint16_t>(u);
    Use("Texture16FastPerspective1516K63D", dest565);
    // The 33- and 64-pixel spans use full blocks, 33 with a one-pixel tail. The 31- and 5-pixel
    // spans are a single tail, and the 1-pixel span divides only at its start.
    const struct { std::int32_t length; } cases[] = {{33}, {64}, {31}, {5}, {1}};
    for (const auto& test : cases) {
        std::memset(Pixels16(), 0xFF, Width * 2);
        SpanCase c;
        c.x0 = 0;
        c.x1 = test.length;
        c.left.x = 1.0f;
        c.left.z = 1.0f;
        c.left.u = 512.0f;
        c.dudx = 1024.0f;
        Draw(c);
        for (std::int32_t x = 0; x < test.length; ++x)
            EXPECT_EQ(Pixels16()[x], x) << test.length << " pixel " << x;
        // The pixel just past the span must keep the 0xFF fill.
        EXPECT_EQ(Pixels16()[test.length], 0xFFFF) << test.length;
    }
}

TEST_F(K63DSpan, PerspectiveDivisionsFallOnTheSplitPixels) {
    // Under a falling depth the coordinates are exact only where the span divides: pixel 0 and
    // every 32nd pixel, and a last segment's own last pixel. Each column holds its number.
    for (int u = 0; u < 256; ++u)
        Texels16()[u] = static_cast<std::uint16_t>(u);
    Use("Texture16FastPerspective1516K63D", dest565);
    // The scaled coordinate is 5376 / 0.5 = 10752 = 1024 x 10 + 512.
    const double w0 = 0.5, dw = 0.004, a0 = 5376.0; // pixel 0 at the middle of column 10
    const struct {
        std::int32_t length;
        std::vector<int> exact; // pixels divided on
        double slack;           // scaled units the pixel may stray from the division
    } cases[] = {{33, {0, 32}, 8}, {64, {0, 32}, 8}, {31, {0, 30}, 40}, {5, {0, 4}, 12}};
    for (const auto& c : cases) {
        // The last divided pixel k at the middle of column 10 + k.
        const int last = c.exact.back();
        // The gradient is chosen so that the last divided pixel lands exactly on the middle of
        // column 10 + last.
        const double da = ((1024.0 * (10 + last) + 512.0) * (w0 + last * dw) - a0) / last;
        const auto u = [&](int k) {
            // a0 and da are rounded to float as the span receives them before the exact quotient
            // is formed.
            return (static_cast<float>(a0) + k * static_cast<double>(static_cast<float>(da))) / (w0 + k * dw);
        };
        SpanCase span;
        span.x0 = 0;
        span.x1 = c.length;
        span.left.x = 1.0f;
        span.left.z = static_cast<float>(w0);
        span.dzdx = static_cast<float>(dw);
        span.left.u = static_cast<float>(a0);
        span.dudx = static_cast<float>(da);
        Draw(span);
        for (int k : c.exact) {
            const double exact = u(k);
            const double margin = std::fabs(exact / 1024.0 - std::round(exact / 1024.0)) * 1024.0;
            // Checks the test data, not the span: the exact coordinate must lie farther than slack
            // from a column edge, so estimate error cannot move it into the next column.
            ASSERT_GT(margin, c.slack)
                << "pick coordinates away from a column edge: " << c.length << " " << k;
            // The coordinate is positive here, so the integer conversion is the floor, the column
            // number.
            EXPECT_EQ(Pixels16()[k], static_cast<int>(exact / 1024.0)) << c.length << " pixel " << k;
        }
    }
}

TEST_F(K63DSpan, ShadingOfSixteenBitTexels) {
    const struct {
        bool is565;
        float intensity;
        Channels expected;
    } cases[] = {
        {true, 32767, {30, 61, 30}}, {true, 16384, {15, 31, 15}},  {true, 1024, {0, 1, 0}},
        {true, 1023, {0, 0, 0}},     {false, 32767, {29, 30, 30}}, {false, 16384, {15, 15, 15}},
    };
    for (const auto& c : cases) {
        Use("Texture16LinearGouraudmono1516K63D", c.is565 ? static_cast<CBitmap&>(dest565) : dest555);
        const Layout layout{c.is565};
        // The layout's maximum value in every channel, white in that layout.
        const std::uint32_t white = layout.Join({31, layout.greenMax(), 31});
        EXPECT_EQ(layout.Split(OnePixel(white, 0, c.intensity)), c.expected) << c.is565 << " " << c.intensity;
    }
}

TEST_F(K63DSpan, EightBitShadeRows) {
    Use("Texture8LinearGouraudmono1516K63D", dest565);
    // Rows 0 to 34 cover the highest row a shade masked to 31 can select, 3 + 31.
    for (int row = 0; row < 35; ++row)
        PaletteRow(row)[9] = static_cast<std::uint16_t>(0x100 + row);
    // Intensity 5000 is shade 4, palette row 7.
    EXPECT_EQ(OnePixel(9, 0, 5000.0f), 0x107u);
    // Beyond 32767 the lane reads as a shade above 31; AND 31 keeps the row in the block.
    EXPECT_EQ(OnePixel(9, 0, 40000.0f), 0x100u + 3 + ((40000 >> 10) & 31));
    Use("Texture8Linear1516K63D", dest565);
    // The unshaded record reads row 0 whatever the intensity.
    EXPECT_EQ(OnePixel(9, 0), 0x100u);
}

TEST_F(K63DSpan, IntensityStaysAtTheTopOnceItRisesPastIt) {
    Use("Texture16LinearGouraudmono1516K63D", dest565);
    for (int u = 0; u < 256; ++u)
        Texels16()[u] = 0xFFFF;
    SpanCase c;
    c.x0 = 0;
    c.x1 = 40;
    c.left.x = 1.0f;
    c.left.i = 30000.0f;
    // Each pixel's green is 63 times its shade over 32, with the intensity capped at 32767.
    c.didx = 500.0f; // would pass 32767 after six pixels
    Draw(c);
    const Layout layout{true};
    for (int x = 0; x < 40; ++x) {
        const std::int32_t intensity = std::min(30000 + 500 * x, 32767);
        EXPECT_EQ(layout.Split(Pixels16()[x]).g, 63u * static_cast<std::uint32_t>(intensity >> 10) / 32) << x;
    }
    // The last pixel carries the top shade 31: white becomes (30, 61, 30).
    EXPECT_EQ(layout.Split(Pixels16()[39]), (Channels{30, 61, 30}));
}

TEST_F(K63DSpan, PairsWithAHiddenOrTransparentPartner) {
    // The first pixel of each pair is hidden (z-buffer) or keyed out (opacity); the second is
    // drawn with its own depth and intensity.
    for (const char* name : {"Zi32Texture16LinearOpacityGouraudmono1516K63D",
                             "Zi32Texture16FastPerspectiveGouraudmono1516K63D"}) {
        Use(name, dest565);
        context.SetOpacityLevel(0xFF);
        std::memset(Pixels16(), 0, Width * 2);
        // Keyed is the linear record, with integer depths; the other is the perspective record,
        // with reciprocal depths.
        const bool keyed = std::strstr(name, "Opacity") != nullptr;
        // Keyed: texel columns alternate between the key and white; else all white, the even
        // pixels behind the stored depth.
        for (int u = 0; u < 256; ++u)
            Texels16()[u] = static_cast<std::uint16_t>(keyed && u % 2 == 0 ? 0x00FF : 0xFFFF);
        for (int x = 0; x < 8; ++x)
            Cells()[x] = keyed || x % 2 == 1 ? 0 : 0xFFFFFFFF;
        SpanCase c;
        c.x0 = 0;
        c.x1 = 8;
        c.left.x = 1.0f;
        c.left.z = keyed ? 1.0e8f : 0.05f;
        c.dzdx = keyed ? 1000.0f : 0.0001f;
        // Setting the premultiplied u to 1536 times the reciprocal depth makes every perspective
        // pixel read column 1, which is white.
        c.left.u = keyed ? 512.0f : 1536.0f * c.left.z;
        c.dudx = keyed ? 1024.0f : 1536.0f * c.dzdx;
        c.left.i = 8192.0f;
        c.didx = 2048.0f;
        Draw(c);
        const Layout layout{true};
        const std::uint32_t step = keyed ? 1000u : Trunc(0.0001f * 2147483648.0f);
        const std::uint32_t z0 = keyed ? 100000000u : Trunc(0.05f * 2147483648.0f);
        for (std::uint32_t x = 0; x < 8; ++x) {
            if (x % 2 == 0) {
                EXPECT_EQ(Pixels16()[x], 0) << name << " " << x;
                continue;
            }
            // The shade of odd pixel x is (8192 + 2048 x) >> 10 = 8 + 2 x; at x = 1 that is 10,
            // giving (9, 19, 9).
            const std::uint32_t shade = (8192 + 2048 * x) >> 10;
            EXPECT_EQ(layout.Split(Pixels16()[x]),
                      (Channels{31 * shade / 32, 63 * shade / 32, 31 * shade / 32}))
                << name << " " << x;
            // Each drawn pixel stores its own depth, x steps from the start.
            EXPECT_EQ(Cells()[x], z0 + x * step) << name << " " << x;
        }
    }
}

TEST_F(K63DSpan, BlendExamples) {
    // Packs channels in the 565 layout.
    const auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r << 11 | g << 5 | b; };
    const Layout layout{true};
    const struct {
        const char* record;
        float fr, fg, fb;
        std::uint32_t source, dest;
        Channels expected;
    } cases[] = {
        {"Texture16LinearAddTransparency1516K63D", 0, 0, 0, rgb(20, 40, 10), rgb(15, 30, 25), {31, 63, 31}},
        {"Texture16LinearSrcSubDestTransparency1516K63D",
         0,
         0,
         0,
         rgb(20, 40, 10),
         rgb(15, 30, 25),
         {5, 10, 0}},
        {"Texture16LinearDestSubSrcTransparency1516K63D",
         0,
         0,
         0,
         rgb(20, 40, 10),
         rgb(15, 30, 25),
         {0, 0, 15}},
        {"Texture16LinearAddVarTransparency1516K63D",
         .25f,
         .25f,
         .25f,
         rgb(20, 40, 10),
         rgb(15, 30, 25),
         {25, 50, 29}},
        {"Texture16LinearAddVarTransparency1516K63D",
         .5f,
         .5f,
         .5f,
         rgb(20, 40, 10),
         rgb(15, 30, 25),
         {31, 63, 31}},
        {"Texture16LinearAddVarTransparency1516K63D",
         0,
         1 / 32.0f,
         0,
         rgb(0, 63, 0),
         rgb(0, 10, 31),
         {0, 13, 31}},
        {"Texture16LinearSrcSubDestVarTransparency1516K63D",
         .25f,
         .25f,
         .25f,
         0xFFFF,
         rgb(5, 5, 5),
         {9, 26, 9}},
        {"Texture16LinearDestSubSrcVarTransparency1516K63D",
         .25f,
         .25f,
         .25f,
         rgb(1, 1, 1),
         rgb(5, 5, 5),
         {5, 5, 5}},
        {"Texture16LinearDestSubSrcVarTransparency1516K63D",
         .25f,
         .25f,
         .25f,
         rgb(20, 40, 10),
         0xFFFF,
         {21, 43, 27}},
        {"Texture16LinearVarTransparencyGouraudmono1516K63D", .5f, .5f, .5f, 0xFFFF, 0, {15, 30, 15}},
        {"Texture16LinearVarTransparencyGouraudmono1516K63D",
         1,
         .5f,
         0,
         rgb(20, 40, 10),
         rgb(15, 30, 25),
         {19, 34, 25}},
        // The shaded white (30, 61, 30) added to the destination.
        {"Texture16LinearAddTransparencyGouraudmono1516K63D", 0, 0, 0, 0xFFFF, rgb(1, 1, 1), {31, 62, 31}},
    };
    // The factors are set after Use and before the pixel is drawn, so each case sees its own.
    for (const auto& c : cases) {
        Use(c.record, dest565);
        context.SetTransparencyFactors(c.fr, c.fg, c.fb, 0);
        EXPECT_EQ(layout.Split(OnePixel(c.source, c.dest)), c.expected) << c.record;
    }
}

TEST(K63DBlend, EveryChannelValueAndFactorEqualsTheChannelFormulas) {
    for (bool is565 : {true, false}) {
        const Layout layout{is565};
        // Per layout, two 32-bit constants split into low and high 16-bit input words.
        const std::uint32_t spread = is565 ? 0x07E0F81F : 0x03E07C1F,
                            overflow = is565 ? 0xF80000E0 : 0xFC0080E0;
        for (std::uint32_t f = 0; f <= 32; ++f) {
            const auto word = static_cast<std::uint16_t>(f);
            const RasterBlendInputs in{static_cast<std::uint16_t>(spread),
                                       static_cast<std::uint16_t>(spread >> 16),
                                       static_cast<std::uint16_t>(overflow),
                                       static_cast<std::uint16_t>(overflow >> 16),
                                       word,
                                       word,
                                       word};
            // One factor word, shared by all three channels, for every value 0..32.
            ColourModel model{layout, f, f, f};
            // Each channel over its whole range against the others at a fixed pattern.
            for (int channel = 0; channel < 3; ++channel) {
                const std::uint32_t max = channel == 1 ? layout.greenMax() : 31;
                for (std::uint32_t s = 0; s <= max; ++s)
                    for (std::uint32_t d = 0; d <= max; ++d) {
                        // Each pass sweeps one channel of both pixels over its full range while
                        // the other channels hold these fixed values.
                        Channels cs{7, is565 ? 45u : 22u, 19}, cd{26, 9, 3};
                        (channel == 0 ? cs.r : channel == 1 ? cs.g : cs.b) = s;
                        (channel == 0 ? cd.r : channel == 1 ? cd.g : cd.b) = d;
                        const std::uint32_t S = layout.Join(cs), D = layout.Join(cd);
                        const auto check = [&](RasterBlend p_Blend, std::uint32_t p_Got) {
                            ASSERT_EQ(layout.Split(p_Got), model.Blend(p_Blend, cs, cd))
                                << is565 << " blend " << static_cast<int>(p_Blend) << " f " << f << " S "
                                << cs << " D " << cd;
                        };
                        using L = k63d_span::Lanes;
                        // Each lane routine is checked directly on the packed pixels, without a
                        // span.
                        const auto s16 = static_cast<std::uint16_t>(S), d16 = static_cast<std::uint16_t>(D);
                        check(RasterBlend::Add, L::Add(s16, d16, in));
                        check(RasterBlend::SrcSubDest, L::SrcSubDest(s16, d16, in));
                        check(RasterBlend::DestSubSrc, L::DestSubSrc(s16, d16, in));
                        check(RasterBlend::AddVar, L::AddVar(s16, d16, in));
                        check(RasterBlend::SrcSubDestVar, L::SrcSubDestVar(s16, d16, in));
                        check(RasterBlend::DestSubSrcVar, L::DestSubSrcVar(s16, d16, in));
                        check(RasterBlend::Var, L::Var(s16, d16, in));
                        // 555: bit 15 of every result is clear whatever the pixels held there.
                        if (!is565) {
                            const auto high = static_cast<std::uint16_t>(0x8000);
                            EXPECT_EQ(L::Add(s16 | high, d16 | high, in) & 0x8000, 0u);
                            EXPECT_EQ(L::Var(s16, d16 | high, in) & 0x8000, 0u);
                        }
                    }
            }
        }
    }
}

TEST_F(K63DSpan, BlendsTestTheZBufferAndNeverWriteIt) {
    Use("Zi32Texture16LinearAddTransparency1516K63D", dest565);
    // The texel is (1, 2, 1) in 565, which added to a zero destination stays the same.
    Texels16()[0] = 0x0841; // (1, 2, 1)
    Cells()[3] = 1000;
    Cells()[4] = 1000;
    Pixels16()[3] = Pixels16()[4] = 0;
    SpanCase c;
    c.x0 = 3;
    c.x1 = 5;
    c.left.x = 4.0f;
    // Pixel 3 has depth 1000, equal to the stored one, so it passes. Pixel 4 has depth 999, below
    // the stored one, so it is hidden.
    c.left.z = 1000.0f; // pixel 3 at the stored depth, pixel 4 one step behind it
    c.dzdx = -1.0f;
    Draw(c);
    EXPECT_EQ(Pixels16()[3], 0x0841);
    EXPECT_EQ(Pixels16()[4], 0);
    // The drawn pixel leaves its cell at 1000, as an unblended span would not.
    EXPECT_EQ(Cells()[3], 1000u);
    EXPECT_EQ(Cells()[4], 1000u);
}

TEST_F(K63DSpan, DeepSpansShadeAllFourBytes) {
    for (const char* name :
         {"Texture32LinearGouraudmono32AsmK63D", "Zi32Texture32FastPerspectiveOpacityGouraudmono32AsmK63D"}) {
        Use(name, dest32);
        context.SetOpacityLevel(0x12);
        // White at intensity 32767, shade 31, gives 255 x 31 / 32 = 247, 0xF7, in each of the four
        // bytes.
        Texels32()[0] = 0xFFFFFFFF;
        // Cleared cells let the z-buffered record's depth pass at every pixel.
        std::memset(Cells(), 0, Width * 4);
        SpanCase c;
        c.x0 = 0;
        c.x1 = 3;
        c.left.x = 1.0f;
        c.left.z = 0.5f;
        c.left.i = 32767.0f;
        Draw(c);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(reinterpret_cast<std::uint32_t*>(dest32.m_Pixels)[x], 0xF7F7F7F7u) << name;
    }
    // A negative intensity reads as a level above 31: the products are recombined unsaturated, a
    // ninth bit of bytes 0 and 2 landing in bytes 1 and 3 (255 x 40 >> 5 = 0x13E).
    Use("Texture32LinearGouraudmono32AsmK63D", dest32);
    Texels32()[0] = 0x00FF00FF;
    SpanCase c;
    c.x0 = 0;
    c.x1 = 1;
    c.left.x = 1.0f;
    // Kept to 16 bits, this intensity becomes 40 << 10, shade 40.
    c.left.i = static_cast<float>(40 << 10) - 65536.0f;
    Draw(c);
    EXPECT_EQ(reinterpret_cast<std::uint32_t*>(dest32.m_Pixels)[0], 0x013E013Eu);
}

TEST_F(K63DSpan, TwentyFourBitSpansWriteThreeBytesAPixel) {
    Use("Zi32Texture32LinearOpacityGouraudmono24AsmK63D", dest24);
    // The level bound before the destination becomes a whole pixel word, the key.
    context.SetOpacityLevel(0x12);
    context.SetDestination(&dest24);
    // Binding the destination again widens the level byte to a whole pixel word; this key then
    // matches only even columns.
    ASSERT_EQ(g_RasterLevel, 0x121212u);
    // Texel columns alternate between the key and a colour.
    for (int u = 0; u < 256; ++u)
        Texels32()[u] = u % 2 == 0 ? g_RasterLevel : 0x80FF4020;
    // Marks every byte, including the two spare pixels, so untouched bytes read 0xEE.
    std::memset(dest24.m_Pixels, 0xEE, (Width + 2) * 3);
    std::memset(Cells(), 0, Width * 4);
    SpanCase c;
    c.x0 = 0;
    c.x1 = 9;
    c.left.x = 1.0f;
    c.left.z = 1000.0f;
    c.left.u = 512.0f;
    c.dudx = 1024.0f;
    c.left.i = 32767.0f;
    Draw(c);
    const std::uint8_t* bytes = dest24.m_Pixels;
    for (int x = 0; x < 9; ++x) {
        // The texel's three low bytes, shaded by 31 / 32 and written in memory order; its top byte
        // is not written.
        const std::uint8_t expected[3] = {0x20 * 31 / 32, 0x40 * 31 / 32, 0xFF * 31 / 32};
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(bytes[3 * x + b], x % 2 == 0 ? 0xEE : expected[b]) << x << " byte " << b;
        // The keyed even pixels leave their cells at zero, while the drawn odd ones store depth
        // 1000.
        EXPECT_EQ(Cells()[x], x % 2 == 0 ? 0u : 1000u) << x;
    }
    // The first byte after nine three-byte pixels must stay untouched.
    EXPECT_EQ(bytes[27], 0xEE);
}

// Random spans through a K6-3D record and its portable twin with the same inputs: the texel
// coordinates that p_Decode reads back from a pixel within one of each other, the depth within
// 512 (single-precision start values).
void CompareWithPortable(K63DSpan& p_Test, const RasterCatalogEntry& p_Ours, const char* p_Portable,
                         CBitmap& p_Dest, std::uint32_t (*p_Pixel)(const CBitmap&, std::int32_t),
                         std::uint32_t p_Seed) {
    // The portable twin carries the portable CPU kind bit instead of the K6-3D one.
    const RasterCatalogEntry* portable = K63DRecord(p_Portable, RASTER_CPU_C);
    ASSERT_NE(portable, nullptr) << p_Portable;
    p_Test.Use(p_Ours, p_Dest);
    const TexturedSpanMode m = TexturedModeOf(p_Ours.kind, p_Ours.caps);
    std::mt19937 random(p_Seed);
    const auto uniform = [&](float p_Low, float p_High) {
        return std::uniform_real_distribution<float>(p_Low, p_High)(random);
    };
    // The portable span writes its own z row and destination, so both results are kept for
    // comparison.
    CMemorySurface zPortable(K63DSpan::Width, 1, Format(PIXFMT_Z32));
    CMemorySurface portableDest(K63DSpan::Width + 2, 1, p_Dest.m_PixelFormat);
    for (int trial = 0; trial < 40; ++trial) {
        SpanCase c;
        c.x0 = 2;
        // Lengths 1 to 150 from column 2, with the edge between 2.1 and 3.0.
        c.x1 = 2 + 1 + static_cast<std::int32_t>(random() % 150);
        c.left.x = uniform(2.1f, 3.0f);
        const float w = uniform(0.2f, 0.9f);
        // Moderate perspective: the depth changes by at most 30 % along the span.
        c.dzdx = m.perspective ? uniform(-0.3f, 0.3f) * w / 150.0f : uniform(-1e6f, 1e6f);
        // Linear spans take the depth scaled by 2^31, as their z-buffer stores it.
        c.left.z = m.perspective ? w : w * 2147483648.0f;
        const float scale = m.perspective ? w : 1.0f;
        c.left.u = uniform(0, 2.6e5f) * scale;
        c.left.v = uniform(0, 2.6e5f) * scale;
        c.dudx = uniform(-1000.0f, 1000.0f) * scale;
        c.dvdx = uniform(-1000.0f, 1000.0f) * scale;
        std::memset(p_Test.Cells(), 0, K63DSpan::Width * 4);
        std::memset(zPortable.m_Pixels, 0, K63DSpan::Width * 4);
        // Draw installs the gradients before the portable span runs, and that span takes its
        // integer steps from them.
        p_Test.Draw(c);
        g_RasterSpanEdge = &c.left;
        g_RasterSpanX0 = c.x0;
        g_RasterSpanX1 = c.x1;
        g_RasterDestRow = portableDest.m_Pixels;
        g_RasterZRow = zPortable.m_Pixels;
        // Both routines step by the same truncated integer gradients.
        g_RasterDuDxInt = g_RasterUVStep[0];
        g_RasterDvDxInt = g_RasterUVStep[1];
        g_RasterDzDxInt = g_RasterZStep;
        portable->span();
        // True when a and b differ by at most one modulo 256 in their low byte.
        const auto near = [](std::uint32_t a, std::uint32_t b) { return ((a - b + 1) & 0xFF) <= 2; };
        for (std::int32_t x = c.x0; x < c.x1; ++x) {
            const std::uint32_t ours = p_Pixel(p_Dest, x), theirs = p_Pixel(portableDest, x);
            // Texel (x, y) holds x | y << 8, so the low two bytes of a pixel are the column and
            // row it read.
            EXPECT_TRUE(near(ours, theirs) && near(ours >> 8, theirs >> 8)) << p_Ours.name << " " << x;
            if (m.zi32) {
                const auto z = reinterpret_cast<const std::uint32_t*>(zPortable.m_Pixels)[x];
                EXPECT_LE(
                    std::abs(static_cast<std::int64_t>(p_Test.Cells()[x]) - static_cast<std::int64_t>(z)),
                    512)
                    << p_Ours.name << " " << x;
            }
        }
    }
}

std::uint32_t Pixel16(const CBitmap& p_Dest, std::int32_t p_X) {
    return reinterpret_cast<const std::uint16_t*>(p_Dest.m_Pixels)[p_X];
}
std::uint32_t Pixel32(const CBitmap& p_Dest, std::int32_t p_X) {
    return reinterpret_cast<const std::uint32_t*>(p_Dest.m_Pixels)[p_X];
}

TEST_F(K63DSpan, SpansAgreeWithThePortableOnes) {
    // Texel (column, row) holds column | row << 8.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // The 32-bit texel adds a constant third byte, which the comparison does not read.
            Texels16()[y * 256 + x] = static_cast<std::uint16_t>(x | y << 8);
            Texels32()[y * 256 + x] = static_cast<std::uint32_t>(x | y << 8 | 0x00AA0000);
        }
    for (const RasterCatalogEntry* entry : K63DTexturedRecords(0x1010)) {
        const TexturedSpanMode m = TexturedModeOf(entry->kind, entry->caps);
        // Shaded and keyed records are skipped, so only coordinates and depth are compared.
        if (m.gouraud || m.opacity) continue;
        std::string portableName = entry->name;
        // The portable twin's name replaces the seven characters of "AsmK63D" with "C".
        portableName.replace(portableName.find("AsmK63D"), 7, "C");
        CompareWithPortable(*this, *entry, portableName.c_str(), dest32, Pixel32, 6217);
    }
    const struct {
        const char* ours;
        const char* portable;
    } pairs[] = {
        {"Texture16Linear1516K63D", "Texture1516Linear1516C"},
        {"Texture16FastPerspective1516K63D", "Texture1516FastPerspective1516C"},
        {"Zi32Texture16Linear1516K63D", "Zi32Texture1516Linear1516C"},
        {"Zi32Texture16FastPerspective1516K63D", "Zi32Texture1516FastPerspective1516C"},
    };
    for (const auto& pair : pairs)
        CompareWithPortable(*this, *K63DRecord(pair.ours), pair.portable, dest565, Pixel16, 6219);
}

TEST(K63DZOnly, FillsRewriteAnEqualDepthAndKeepTheUpperHalf) {
    std::uint16_t cells16[4] = {0x3FFF, 0x4000, 0x4001, 0};
    std::uint32_t cells32[4] = {0x40000000, 0x40000001, 0, 0};
    RasterEdgeRecord left{};
    left.x = 0.5f;
    // The start depth is 0.5 x 2^31 = 0x40000000, and a zero step keeps it there across the span.
    left.z = 0.5f * 2147483648.0f; // reciprocal depth 0.5
    g_RasterDzDx = 0;
    g_RasterZStep = 0;
    g_RasterZRowAddr = reinterpret_cast<std::uint8_t*>(cells16);
    // The 16-bit fill compares against the upper half 0x4000. 0x3FFF is below and is replaced,
    // 0x4000 is rewritten, 0x4001 is kept, and cell 3 lies outside the span.
    Zi32b15AsmMMX3K63D(0, 3, left, left);
    EXPECT_EQ(cells16[0], 0x4000);
    EXPECT_EQ(cells16[1], 0x4000);
    EXPECT_EQ(cells16[2], 0x4001);
    EXPECT_EQ(cells16[3], 0);
    g_RasterZRowAddr = reinterpret_cast<std::uint8_t*>(cells32);
    // Equal is rewritten and greater is kept; cell 2 lies past the two-pixel span.
    Zi32b32AsmMMX3K63D(0, 2, left, left);
    EXPECT_EQ(cells32[0], 0x40000000u);
    EXPECT_EQ(cells32[1], 0x40000001u);
    EXPECT_EQ(cells32[2], 0u);
}

class K63DShadow : public ::testing::Test {
protected:
    std::uint16_t pixels[8] = {};
    std::uint32_t cells[8] = {};
    std::uint16_t image[16 * 16] = {};
    RasterEdgeRecord left{};

    void SetUp() override {
        CRasterizer context;
        context.Init();
        // The 16x16 16-bit depth image is bound through a context. The texel pointer is then set
        // to the member image after that binding.
        CMemorySurface depthImage(16, 16, Format(PIXFMT_Z16));
        context.SetTexture(&depthImage);
        g_RasterTexPixels = reinterpret_cast<const std::uint8_t*>(image);
        // All projection terms, offsets and the bias start at zero, and each test sets the ones it
        // needs.
        std::memset(g_RasterShadowMatrix, 0, sizeof g_RasterShadowMatrix);
        g_RasterShadowRowW = g_RasterShadowRowS = g_RasterShadowRowT = 0;
        g_RasterShadowOffsetS = g_RasterShadowOffsetT = 0;
        g_RasterShadowBias = 0;
        // The colour shadowed pixels are expected to take.
        g_RasterFlatColor = 0x1234;
        g_RasterDestRowAddr = reinterpret_cast<std::uint8_t*>(pixels);
        g_RasterZRowAddr = reinterpret_cast<std::uint8_t*>(cells);
    }
};

TEST_F(K63DShadow, AZeroProjectionWritesNothing) {
    for (std::uint32_t& cell : cells)
        cell = 0x40000000;
    for (std::uint16_t& texel : image)
        texel = 0x7FFF;
    // A bias far below any difference, with every projection term zero, must still leave all eight
    // pixels unwritten.
    g_RasterShadowBias = -100000;
    ShadowFlatK63D(0, 8, left, left);
    for (std::uint16_t pixel : pixels)
        EXPECT_EQ(pixel, 0);
}

TEST_F(K63DShadow, ShadowsWhereTheImageIsNearerAndSkipsZeroDepths) {
    // Stored depth 2 everywhere but pixel 4; W = 1, so the point's depth term is 32767; the
    // pixel's column x projects to image column x (S = 2 x 0.5 x, nearly), row 2.
    g_RasterShadowMatrix[3][0] = 1.0f;
    g_RasterShadowMatrix[1][2] = 0.5f;
    g_RasterShadowMatrix[3][3] = 2.0f;
    g_RasterShadowOffsetS = g_RasterShadowOffsetT = 0.5f;
    for (std::uint32_t& cell : cells)
        cell = 0x40000000;
    cells[4] = 0;
    for (int x = 0; x < 8; ++x)
        image[2 * 16 + x] = static_cast<std::uint16_t>(32767 + (x % 2 == 0 ? 1 : 0));
    for (int x = 8; x < 16; ++x)
        image[2 * 16 + x] = 40000;
    ShadowFlatK63D(0, 8, left, left);
    // trunc(32767 x q) with q the estimate of 1 is 32767: texel minus that exceeds the bias 0
    // only where the texel is 32768.
    for (int x = 0; x < 8; ++x) {
        // Pixel 4's zero cell is skipped, so only the other even pixels are shadowed.
        const bool shadowed = x != 4 && x % 2 == 0;
        EXPECT_EQ(pixels[x], shadowed ? 0x1234 : 0) << x;
    }
}

} // namespace

// The portable textured spans, one template over texel kind, texturing, z-buffer, opacity key,
// intensity, blend and destination layout. The catalog stamps out its 128 records from it; each
// record's caps decide its mode, whatever its stored name says.
#pragma once

#include "framework/fpconvert.h"
#include "raster/portable/portable.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace raster_textured {

// Where the colour of a pixel comes from and how it meets the destination pixel, per channel.
inline std::uint32_t Saturate(std::uint32_t p_Value, std::uint32_t p_Max) {
    // Returns p_Value clamped to p_Max, so Add and AddVar cannot run past the channel's largest
    // value; for a 5-bit channel 20 + 20 = 40 gives 31.
    return p_Value > p_Max ? p_Max : p_Value;
}
inline std::uint32_t FloorAtZero(std::int32_t p_Value) {
    // Turns a negative difference into 0; the subtracting blends compute in unsigned arithmetic,
    // and the cast to int32 brings back the sign first.
    return p_Value < 0 ? 0u : static_cast<std::uint32_t>(p_Value);
}

// One blend of a channel: a the source value, b the destination value, f the factor word, max
// the largest value of the channel; p_RoundUp makes DestSubSrcVar subtract the rounded-up scaled
// source, as red and green do.
template <RasterBlend B>
inline std::uint32_t BlendChannel(std::uint32_t a, std::uint32_t b, std::uint32_t f, std::uint32_t max,
                                  bool p_RoundUp) {
    if constexpr (B == RasterBlend::Add) {
        return Saturate(a + b, max);
    } else if constexpr (B == RasterBlend::SrcSubDest) {
        // a and b are below 2^16, so a - b read as int32 is the true difference; for a = 3, b = 10
        // it is -7, and the result is 0.
        return FloorAtZero(static_cast<std::int32_t>(a - b));
    } else if constexpr (B == RasterBlend::DestSubSrc) {
        return FloorAtZero(static_cast<std::int32_t>(b - a));
    } else if constexpr (B == RasterBlend::Var) {
        // Factors above 1.0 leave the range between the two and wrap within the channel.
        const std::int32_t moved = (static_cast<std::int32_t>(a - b) * static_cast<std::int32_t>(f)) >> 5;
        // moved is (a - b) · f / 32 with an arithmetic shift, so f = 32 gives the source and f =
        // 16 gives the midpoint; a = 31, b = 0, f = 16 gives 15. The mask keeps the sum within the
        // channel's bits.
        return (b + static_cast<std::uint32_t>(moved)) & max;
    } else if constexpr (B == RasterBlend::AddVar) {
        // Here the factor is shifted by 4, not 5, so f = 16 (0.5 in SetTransparencyFactors' scale)
        // adds the source unscaled.
        return Saturate(b + ((a * f) >> 4), max);
    } else if constexpr (B == RasterBlend::SrcSubDestVar) {
        // The scaled source is clamped to the channel before the destination is subtracted, so an
        // overflowing factor cannot raise the result above max minus b.
        return FloorAtZero(static_cast<std::int32_t>(Saturate((a * f) >> 4, max) - b));
    } else {
        static_assert(B == RasterBlend::DestSubSrcVar);
        // The rounded-up form is the ceiling of a · f / 16; a = 3, f = 3 gives 9/16, which is 0
        // rounded down but 1 rounded up.
        const std::uint32_t scaled = p_RoundUp ? (a * f + 15) >> 4 : (a * f) >> 4;
        return FloorAtZero(static_cast<std::int32_t>(b - scaled));
    }
}

// Everything one span needs, read once from the span state.
template <TexturedSpanMode M> class SpanPixels {
public:
    // p_Distance is the distance from the left edge to the first pixel, and each start value is
    // interpolated from the left edge record by it.
    explicit SpanPixels(double p_Distance) {
        const RasterEdgeRecord& left = *g_RasterSpanEdge;
        if constexpr (M.zi32) {
            const double z = static_cast<double>(left.z) + p_Distance * static_cast<double>(g_RasterDzDx);
            // Perspective spans scale z by 2^31 before it becomes an integer word; affine spans
            // take it as it stands. Run then adds m_ZStep per pixel.
            m_Z = static_cast<std::uint32_t>(TruncateLow32(M.perspective ? z * 2147483648.0 : z));
            m_ZStep = static_cast<std::uint32_t>(g_RasterDzDxInt);
            m_ZRow = reinterpret_cast<std::uint32_t*>(g_RasterZRow);
        }
        if constexpr (M.gouraud) {
            // The intensity is started the same way and stepped by m_IStep; Colour reads its bits
            // from 10 upward.
            m_I = static_cast<std::uint32_t>(
                TruncateLow32(static_cast<double>(left.i) + p_Distance * static_cast<double>(g_RasterDiDx)));
            m_IStep = static_cast<std::uint32_t>(g_RasterDiDxInt);
        }
        if constexpr (M.texel == RasterTexel::Index8)
            m_Palette = reinterpret_cast<const std::uint16_t*>(g_RasterPalette);
        if constexpr (M.dest == RasterDestLayout::Pixel1516) {
            m_Red = g_RasterRedMask;
            m_Green = g_RasterGreenMask;
            // Setting bit 16 makes an empty mask give a shift of 16, not 32; 0xF800 gives 11 and
            // 0x07E0 gives 5.
            m_RedShift = static_cast<unsigned>(std::countr_zero(m_Red | 0x10000u));
            m_GreenShift = static_cast<unsigned>(std::countr_zero(m_Green | 0x10000u));
        }
        m_Texels = g_RasterTexPixels;
        m_MaskU = g_RasterTexMaskU[0];
        m_MaskV = g_RasterTexMaskV[0];
        // The shift word is 32 - lh - lw, stored as an unsigned value; clamping to 32 keeps a
        // wrapped negative difference from reaching the 64-bit shift in Pixel.
        m_Shift = static_cast<unsigned>(std::min<std::uint64_t>(g_RasterTexShift, 32));
        m_Level = g_RasterLevel;
        m_Dest = g_RasterDestRow;
        m_FactorR = g_RasterTransFactorR;
        m_FactorG = g_RasterTransFactorG;
        m_FactorB = g_RasterTransFactorB;
    }

    // Draws pixels p_X up to p_End, U and V stepping by p_DU and p_DV after each.
    void Run(std::int32_t p_X, std::int32_t p_End, std::uint32_t p_U, std::uint32_t p_V, std::uint32_t p_DU,
             std::uint32_t p_DV) {
        // The range is half-open, and an end at or before the start draws nothing. U, V, z and
        // intensity advance even for pixels that Pixel rejects, so every value stays aligned with
        // its x.
        for (std::int32_t x = p_X; x < p_End; ++x) {
            Pixel(x, p_U, p_V);
            p_U += p_DU;
            p_V += p_DV;
            if constexpr (M.zi32) m_Z += m_ZStep;
            if constexpr (M.gouraud) m_I += m_IStep;
        }
    }

private:
    void Pixel(std::int32_t p_X, std::uint32_t p_U, std::uint32_t p_V) {
        if constexpr (M.zi32)
            if (m_Z < m_ZRow[p_X]) return;
        const std::uint32_t index =
            static_cast<std::uint32_t>(std::uint64_t{(p_U & m_MaskU) | (p_V & m_MaskV)} >> m_Shift);
        std::uint32_t texel;
        if constexpr (M.texel == RasterTexel::Index8)
            texel = m_Texels[index];
        else if constexpr (M.texel == RasterTexel::Pixel16)
            texel = reinterpret_cast<const std::uint16_t*>(m_Texels)[index];
        else
            texel = reinterpret_cast<const std::uint32_t*>(m_Texels)[index];
        if constexpr (M.opacity)
            if (texel == m_Level) return;
        // Z is written only by unblended spans and only after the key test, so keyed texels leave
        // the z-buffer alone, and blended pixels are tested without writing.
        if constexpr (M.zi32 && M.blend == RasterBlend::None) m_ZRow[p_X] = m_Z;
        const std::uint32_t colour = Colour(texel);
        if constexpr (M.dest == RasterDestLayout::Pixel32) {
            reinterpret_cast<std::uint32_t*>(m_Dest)[p_X] = colour;
        } else if constexpr (M.dest == RasterDestLayout::Pixel24) {
            // A 24-bit pixel is stored as three bytes, low byte first; the colour's top byte is
            // dropped.
            std::uint8_t* pixel = m_Dest + static_cast<std::ptrdiff_t>(p_X) * 3;
            pixel[0] = static_cast<std::uint8_t>(colour);
            pixel[1] = static_cast<std::uint8_t>(colour >> 8);
            pixel[2] = static_cast<std::uint8_t>(colour >> 16);
        } else {
            std::uint16_t* pixel = reinterpret_cast<std::uint16_t*>(m_Dest) + p_X;
            // Only 16-bit destinations blend, which TexturedSpanC's static_assert enforces,
            // because only they have the channel masks Blend reads.
            if constexpr (M.blend == RasterBlend::None)
                *pixel = static_cast<std::uint16_t>(colour);
            else
                *pixel = static_cast<std::uint16_t>(Blend(colour, *pixel));
        }
    }

    std::uint32_t Colour(std::uint32_t p_Texel) const {
        if constexpr (M.texel == RasterTexel::Index8) {
            if constexpr (!M.gouraud) {
                return m_Palette[p_Texel];
            } else {
                // An intensity outside 0..32767 would pick a row outside the 35 of the palette.
                const std::int32_t shade = std::clamp(static_cast<std::int32_t>(m_I) >> 10, 0, 31);
                // The shade picks one of rows 3 to 34 of 256 entries, which is why PaletteServes
                // asks for 35 rows; I = 16384 gives shade 16, and the entry at 19 · 256 + texel.
                return m_Palette[p_Texel + static_cast<std::uint32_t>(shade + 3) * 256];
            }
        } else if constexpr (!M.gouraud) {
            return p_Texel;
        } else if constexpr (M.texel == RasterTexel::Pixel16) {
            // s / 32 scales each field in place, and the mask drops what the multiply carried out
            // of the field; blue 31 with s = 16 becomes 15.
            const std::uint32_t s = m_I >> 10;
            return ((((p_Texel & m_Red) * s) >> 5) & m_Red) | ((((p_Texel & m_Green) * s) >> 5) & m_Green) |
                   ((((p_Texel & 0x1Fu) * s) >> 5) & 0x1Fu);
        } else {
            const std::uint32_t s = m_I >> 10;
            // Only the three low bytes are scaled and kept, so the top byte of a 32-bit texel is
            // dropped; byte 200 with s = 16 becomes 100.
            const auto scale = [s](std::uint32_t p_Byte) { return ((p_Byte * s) >> 5) & 0xFFu; };
            return scale(p_Texel & 0xFF) | (scale((p_Texel >> 8) & 0xFF) << 8) |
                   (scale((p_Texel >> 16) & 0xFF) << 16);
        }
    }

    std::uint32_t Blend(std::uint32_t p_Source, std::uint32_t p_Dest) const {
        // Each channel is taken down to bit 0 for BlendChannel and shifted back after; for 565
        // red's max is 31 and green's 63. Blue is fixed at the low 5 bits and never rounds up.
        const std::uint32_t redMax = m_Red >> m_RedShift, greenMax = m_Green >> m_GreenShift;
        const std::uint32_t red = BlendChannel<M.blend>(
            (p_Source & m_Red) >> m_RedShift, (p_Dest & m_Red) >> m_RedShift, m_FactorR, redMax, true);
        const std::uint32_t green =
            BlendChannel<M.blend>((p_Source & m_Green) >> m_GreenShift, (p_Dest & m_Green) >> m_GreenShift,
                                  m_FactorG, greenMax, true);
        const std::uint32_t blue =
            BlendChannel<M.blend>(p_Source & 0x1F, p_Dest & 0x1F, m_FactorB, 0x1F, false);
        // Bits outside the red, green and blue fields, such as the top bit of a 555 pixel, come
        // out as 0.
        return (red << m_RedShift) | (green << m_GreenShift) | blue;
    }

    std::uint8_t* m_Dest = nullptr;
    std::uint32_t* m_ZRow = nullptr;
    std::uint32_t m_Z = 0, m_ZStep = 0;
    std::uint32_t m_I = 0, m_IStep = 0;
    const std::uint8_t* m_Texels = nullptr;
    const std::uint16_t* m_Palette = nullptr;
    std::uint32_t m_MaskU = 0, m_MaskV = 0;
    unsigned m_Shift = 0;
    // Compared against raw texels in Pixel; SetOpacityLevel and SetDestination both write the
    // shared value it is read from.
    std::uint32_t m_Level = 0;
    std::uint32_t m_Red = 0, m_Green = 0;
    unsigned m_RedShift = 0, m_GreenShift = 0;
    // Factor words from SetTransparencyFactors, where 32 stands for 1.0 in Var's scale.
    std::uint32_t m_FactorR = 0, m_FactorG = 0, m_FactorB = 0;
};

} // namespace raster_textured

template <TexturedSpanMode M> void TexturedSpanC() {
    // Blending is compiled only for 16-bit destinations, the only ones Blend can split into
    // channels.
    static_assert(M.blend == RasterBlend::None || M.dest == RasterDestLayout::Pixel1516);
    const RasterEdgeRecord& left = *g_RasterSpanEdge;
    const std::int32_t x0 = g_RasterSpanX0, x1 = g_RasterSpanX1;
    // From the left edge to the centre of the first pixel; start values and divisions are taken
    // in double precision, as the processor-specific families do.
    const double d = static_cast<double>(x0 + 1) - static_cast<double>(left.x);
    raster_textured::SpanPixels<M> pixels(d);
    const auto word = [](double p_Value) { return static_cast<std::uint32_t>(TruncateLow32(p_Value)); };
    if constexpr (!M.perspective) {
        // U and V are shifted left 6 to line up with the texture masks; the per-pixel steps are
        // used as stored.
        const std::uint32_t u = word(static_cast<double>(left.u) + d * static_cast<double>(g_RasterDuDx))
                                << 6;
        const std::uint32_t v = word(static_cast<double>(left.v) + d * static_cast<double>(g_RasterDvDx))
                                << 6;
        pixels.Run(x0, x1, u, v, static_cast<std::uint32_t>(g_RasterDuDxInt),
                   static_cast<std::uint32_t>(g_RasterDvDxInt));
    } else {
        // Exact division every 32 pixels and at the span's end, affine steps between.
        double uz = static_cast<double>(left.u) + d * static_cast<double>(g_RasterDuDx);
        double vz = static_cast<double>(left.v) + d * static_cast<double>(g_RasterDvDx);
        double zz = static_cast<double>(left.z) + d * static_cast<double>(g_RasterDzDx);
        // w is the reciprocal that turns the interpolated u·z and v·z back into texture
        // coordinates at the first pixel.
        double w = 1.0 / zz;
        std::uint32_t us = word(uz * w), vs = word(vz * w);
        const std::int32_t n = x1 - x0;
        std::int32_t x = x0;
        // n >> 5 full blocks are drawn; n = 70 gives two blocks of 32 and a remainder of 6. An
        // empty or reversed span runs no block and draws nothing.
        for (std::int32_t block = n >> 5; block > 0; --block, x += 32) {
            zz += static_cast<double>(g_RasterDzDx32);
            uz += static_cast<double>(g_RasterDuDx32);
            vz += static_cast<double>(g_RasterDvDx32);
            w = 1.0 / zz;
            const std::uint32_t ue = word(uz * w), ve = word(vz * w);
            // A floor division by 32 of the change over the block.
            const auto du = static_cast<std::uint32_t>(static_cast<std::int32_t>(ue - us) >> 5) << 6;
            const auto dv = static_cast<std::uint32_t>(static_cast<std::int32_t>(ve - vs) >> 5) << 6;
            pixels.Run(x, x + 32, us << 6, vs << 6, du, dv);
            // Each block's exact end values start the next block, so stepping errors do not build
            // up across blocks.
            us = ue;
            vs = ve;
        }
        const std::int32_t r = n & 31;
        if (r > 0) {
            const double rd = static_cast<double>(r);
            // The remainder's end is reached with the per-pixel deltas times r, and one exact
            // division is made there.
            w = 1.0 / (zz + rd * static_cast<double>(g_RasterDzDx));
            const std::uint32_t ue = word((uz + rd * static_cast<double>(g_RasterDuDx)) * w);
            const std::uint32_t ve = word((vz + rd * static_cast<double>(g_RasterDvDx)) * w);
            // r is not a power of two, so the step divides by multiplying with 1/r.
            const double inverse = 1.0 / rd;
            const std::uint32_t du = word(static_cast<double>(static_cast<std::int32_t>(ue - us)) * inverse)
                                     << 6;
            const std::uint32_t dv = word(static_cast<double>(static_cast<std::int32_t>(ve - vs)) * inverse)
                                     << 6;
            pixels.Run(x, x1, us << 6, vs << 6, du, dv);
        }
    }
}

// The textured spans of the MMX and Pentium II/III records (15/16-bit destinations, and the
// Pentium II/III ones of 24- and 32-bit destinations with 32-bit texels): one template over the
// record's mode and a lane-procedure policy (RasterScalarLanes, the model, or
// the SSE2 form). Every pixel takes the values of the pair procedure: U, V and z step by their
// per-pixel steps straight across the span, and the intensity runs in two 16-bit lanes, one for
// the left and one for the right pixel of each pair, stepped per pair with signed saturation.
#pragma once

#include "framework/fpconvert.h"
#include "raster/mmx/lanes.h"
#include "raster/portable/portable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Bytes of the palette block that ends at the first texel of an 8-bit texture, and the offset
// from its start of the shade rows.
inline constexpr std::ptrdiff_t RASTER_PALETTE_BLOCK_BYTES = 17920;
inline constexpr std::ptrdiff_t RASTER_PALETTE_SHADE_OFFSET = 17920 - 16384;

namespace raster_mmx {

// The values at a span's first pixel: its integer depth, and the intensity lanes of the pair it
// begins (the left and the right pixel's).
struct SpanStart {
    std::uint32_t z = 0;
    std::uint16_t intensity[2] = {0, 0};
};

// A span's pixels, drawn run by run in the per-pixel order of every tuned family: z test, texel,
// opacity key, z write, colour, store. The families differ in how they reach the start values and
// each run's texel steps, not here.
template <TexturedSpanMode M, class Lanes> class Pixels {
public:
    Pixels(std::int32_t p_X0, const SpanStart& p_Start) {
        m_Row = g_RasterDestRowAddr;
        m_Texels = g_RasterTexPixels;
        m_MaskU = g_RasterTexMaskU[0];
        m_MaskV = g_RasterTexMaskV[0];
        m_Shift = static_cast<unsigned>(std::min<std::uint64_t>(g_RasterTexShift, 32));
        m_Level = g_RasterLevel;
        m_Spread = g_RasterSpreadMask[0];
        if constexpr (M.blend != RasterBlend::None) {
            m_Blend.rb = static_cast<std::uint16_t>(g_RasterSpreadMask[0]);
            m_Blend.g = static_cast<std::uint16_t>(g_RasterSpreadMask[0] >> 16);
            m_Blend.f0 = static_cast<std::uint16_t>(g_RasterOverflowMask[0]);
            m_Blend.f1 = static_cast<std::uint16_t>(g_RasterOverflowMask[0] >> 16);
            m_Blend.fb = static_cast<std::uint16_t>(g_RasterTransFactorRB[0]);
            m_Blend.fr = static_cast<std::uint16_t>(g_RasterTransFactorRB[0] >> 16);
            m_Blend.fg = static_cast<std::uint16_t>(g_RasterTransFactorG16[0] >> 16);
        }
        if constexpr (M.texel == RasterTexel::Index8)
            m_Palette = reinterpret_cast<const std::uint16_t*>(m_Texels - RASTER_PALETTE_BLOCK_BYTES);
        if constexpr (M.zi32) {
            m_ZRow = reinterpret_cast<std::uint32_t*>(g_RasterZRowAddr);
            m_Z = p_Start.z;
            m_ZStep = static_cast<std::uint32_t>(g_RasterZStep);
        }
        if constexpr (M.gouraud) {
            m_Intensity[0] = p_Start.intensity[0];
            m_Intensity[1] = p_Start.intensity[1];
            // 16-bit texels hold {I_A, I_A, I_B, I_B}, 8- and 32-bit ones {I_A, I_B}.
            m_IStepA = g_RasterIStep2[0];
            m_IStepB = g_RasterIStep2[M.texel == RasterTexel::Pixel16 ? 2 : 1];
        }
        m_X = p_X0;
    }

    // Draws p_Count pixels from the current one, U and V stepping by p_DU and p_DV.
    void Run(std::int32_t p_Count, std::uint32_t p_U, std::uint32_t p_V, std::uint32_t p_DU,
             std::uint32_t p_DV) {
        if constexpr (!M.zi32 && !M.opacity && !M.gouraud && M.blend == RasterBlend::None &&
                      M.texel == RasterTexel::Pixel16) {
            // The plain copy, the most common row, without the per-pixel bookkeeping.
            std::uint16_t* dest = reinterpret_cast<std::uint16_t*>(m_Row) + m_X;
            const auto* texels = reinterpret_cast<const std::uint16_t*>(m_Texels);
            const std::uint32_t maskU = m_MaskU, maskV = m_MaskV;
            const unsigned shift = m_Shift;
            for (std::int32_t k = 0; k < p_Count; ++k, p_U += p_DU, p_V += p_DV)
                dest[k] = texels[std::uint64_t{(p_U & maskU) | (p_V & maskV)} >> shift];
            m_X += p_Count;
            return;
        }
        for (std::int32_t k = 0; k < p_Count; ++k) {
            Pixel(p_U, p_V);
            p_U += p_DU;
            p_V += p_DV;
            if constexpr (M.zi32) m_Z += m_ZStep;
            if constexpr (M.gouraud) {
                m_Odd ^= 1;
                if (m_Odd == 0) {
                    m_Intensity[0] = raster_lanes::AddSaturated(m_Intensity[0], m_IStepA);
                    m_Intensity[1] = raster_lanes::AddSaturated(m_Intensity[1], m_IStepB);
                }
            }
            ++m_X;
        }
    }

private:
    void Pixel(std::uint32_t p_U, std::uint32_t p_V) {
        const std::int32_t x = m_X;
        if constexpr (M.zi32)
            if (m_Z < m_ZRow[x]) return;
        const auto index =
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
        if constexpr (M.zi32 && M.blend == RasterBlend::None) m_ZRow[x] = m_Z;
        const std::uint16_t intensity = m_Intensity[m_Odd];
        if constexpr (M.dest != RasterDestLayout::Pixel1516) {
            const std::uint32_t colour = M.gouraud ? Lanes::Shade32(texel, intensity) : texel;
            if constexpr (M.dest == RasterDestLayout::Pixel32) {
                reinterpret_cast<std::uint32_t*>(m_Row)[x] = colour;
            } else {
                std::uint8_t* pixel = m_Row + static_cast<std::ptrdiff_t>(x) * 3;
                pixel[0] = static_cast<std::uint8_t>(colour);
                pixel[1] = static_cast<std::uint8_t>(colour >> 8);
                pixel[2] = static_cast<std::uint8_t>(colour >> 16);
            }
            return;
        }
        std::uint16_t& destination = reinterpret_cast<std::uint16_t*>(m_Row)[x];
        if constexpr (M.blend == RasterBlend::Add && M.gouraud && M.texel == RasterTexel::Pixel16) {
            // The shading's partial results are added before their final masks.
            destination =
                Lanes::AddShaded(static_cast<std::uint16_t>(texel), intensity, destination, m_Blend);
            return;
        }
        std::uint16_t source;
        if constexpr (M.texel == RasterTexel::Index8) {
            if constexpr (M.gouraud) {
                const std::uint32_t row = (static_cast<std::uint32_t>(intensity) >> 10) & 31;
                source = m_Palette[RASTER_PALETTE_SHADE_OFFSET / 2 + row * 256 + texel];
            } else {
                source = m_Palette[texel];
            }
        } else if constexpr (M.gouraud) {
            source = Lanes::Shade(static_cast<std::uint16_t>(texel), intensity, m_Spread);
        } else {
            source = static_cast<std::uint16_t>(texel);
        }
        if constexpr (M.blend == RasterBlend::None)
            destination = source;
        else if constexpr (M.blend == RasterBlend::Add)
            destination = Lanes::Add(source, destination, m_Blend);
        else if constexpr (M.blend == RasterBlend::SrcSubDest)
            destination = Lanes::SrcSubDest(source, destination, m_Blend);
        else if constexpr (M.blend == RasterBlend::DestSubSrc)
            destination = Lanes::DestSubSrc(source, destination, m_Blend);
        else if constexpr (M.blend == RasterBlend::Var)
            destination = Lanes::Var(source, destination, m_Blend);
        else if constexpr (M.blend == RasterBlend::AddVar)
            destination = Lanes::AddVar(source, destination, m_Blend);
        else if constexpr (M.blend == RasterBlend::SrcSubDestVar)
            destination = Lanes::SrcSubDestVar(source, destination, m_Blend);
        else
            destination = Lanes::DestSubSrcVar(source, destination, m_Blend);
    }

    std::uint8_t* m_Row = nullptr;
    const std::uint8_t* m_Texels = nullptr;
    const std::uint16_t* m_Palette = nullptr;
    std::uint32_t* m_ZRow = nullptr;
    std::uint32_t m_MaskU = 0, m_MaskV = 0;
    unsigned m_Shift = 0;
    std::uint32_t m_Level = 0;
    std::uint32_t m_Spread = 0;
    RasterBlendInputs m_Blend{};
    std::uint32_t m_Z = 0, m_ZStep = 0;
    std::uint16_t m_Intensity[2] = {0, 0}; // the left and the right pixel of the current pair
    std::uint16_t m_IStepA = 0, m_IStepB = 0;
    unsigned m_Odd = 0;
    std::int32_t m_X = 0;
};

// A perspective span of p_Count pixels: blocks of 32, then a last segment of 1 to 32 pixels.
struct PerspectiveSplit {
    std::int32_t blocks, rest;
};
constexpr PerspectiveSplit SplitSpan(std::int32_t p_Count) {
    if (p_Count <= 32) return {0, p_Count};
    if ((p_Count & 31) == 0) return {(p_Count >> 5) - 1, 32};
    return {p_Count >> 5, p_Count & 31};
}

// The per-pixel step of a 32-pixel block between two division points: the ends are shifted
// before they are subtracted.
constexpr std::uint32_t BlockStep(std::uint32_t p_From, std::uint32_t p_To) {
    return ((p_To >> 5) - (p_From >> 5)) << 6;
}

// Truncated to 32 bits as the texel words are.
inline std::uint32_t Word(double p_Value) {
    return static_cast<std::uint32_t>(TruncateLow32(p_Value));
}

} // namespace raster_mmx

// Pixels p_X0 <= x < p_X1 of the row at g_RasterDestRowAddr (and g_RasterZRowAddr), the left edge
// at that row. Adds 1 to g_RasterRowX0 and changes nothing else of the span state.
template <TexturedSpanMode M, class Lanes>
void RasterMmxSpan(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord& p_Left, RasterEdgeRecord&) {
    static_assert((M.dest == RasterDestLayout::Pixel1516) == (M.texel != RasterTexel::Pixel32));
    using raster_mmx::Word;
    ++g_RasterRowX0;
    // From the left edge to the centre of the first pixel, in the half-pixel-shifted coordinates.
    const double d = static_cast<double>(p_X0 + 1) - static_cast<double>(p_Left.x);
    raster_mmx::SpanStart start;
    if constexpr (M.zi32) {
        const double z = static_cast<double>(p_Left.z) + d * static_cast<double>(g_RasterDzDx);
        // With perspective the depth is rounded to a float before it is scaled.
        start.z = Word(M.perspective ? static_cast<double>(static_cast<float>(z)) * 2147483648.0 : z);
    }
    if constexpr (M.gouraud) {
        const std::uint32_t i = Word(static_cast<double>(p_Left.i) + d * static_cast<double>(g_RasterDiDx));
        start.intensity[0] = static_cast<std::uint16_t>(i);
        start.intensity[1] = static_cast<std::uint16_t>(i + g_RasterDiDxWord);
    }
    raster_mmx::Pixels<M, Lanes> pixels(p_X0, start);
    const std::int32_t n = p_X1 - p_X0;
    if constexpr (!M.perspective) {
        const std::uint32_t u = Word(static_cast<double>(p_Left.u) + d * static_cast<double>(g_RasterDuDx))
                                << 6;
        const std::uint32_t v = Word(static_cast<double>(p_Left.v) + d * static_cast<double>(g_RasterDvDx))
                                << 6;
        pixels.Run(n, u, v, static_cast<std::uint32_t>(g_RasterUVStep[0]),
                   static_cast<std::uint32_t>(g_RasterUVStep[1]));
    } else {
        // An exact division at pixel 0, every 32 pixels after it and at the last pixel; the last
        // segment holds 1 to 32 pixels. The points are found as the blocks are drawn, so a span of
        // any length draws.
        double uz = static_cast<double>(p_Left.u) + d * static_cast<double>(g_RasterDuDx);
        double vz = static_cast<double>(p_Left.v) + d * static_cast<double>(g_RasterDvDx);
        double zz = static_cast<double>(p_Left.z) + d * static_cast<double>(g_RasterDzDx);
        double q = 1.0 / zz;
        std::uint32_t au = Word(uz * q), av = Word(vz * q);
        const auto [blocks, rest] = raster_mmx::SplitSpan(n);
        for (std::int32_t k = 1; k <= blocks; ++k) {
            zz += static_cast<double>(g_RasterDzDx32);
            uz += static_cast<double>(g_RasterDuDx32);
            vz += static_cast<double>(g_RasterDvDx32);
            q = 1.0 / zz;
            const std::uint32_t bu = Word(uz * q), bv = Word(vz * q);
            pixels.Run(32, au << 6, av << 6, raster_mmx::BlockStep(au, bu), raster_mmx::BlockStep(av, bv));
            au = bu;
            av = bv;
        }
        const auto us = static_cast<float>(uz * q), vs = static_cast<float>(vz * q);
        const double c = static_cast<double>(g_RasterCountTable[static_cast<std::size_t>(rest - 1)][0]);
        const double t = static_cast<double>(g_RasterRecipTable[static_cast<std::size_t>(rest - 1)][0]);
        const double qe = 1.0 / (zz + c * static_cast<double>(g_RasterDzDx));
        const double ue = (uz + c * static_cast<double>(g_RasterDuDx)) * qe;
        const double ve = (vz + c * static_cast<double>(g_RasterDvDx)) * qe;
        const std::uint32_t du = Word((ue - static_cast<double>(us)) * t) << 6;
        const std::uint32_t dv = Word((ve - static_cast<double>(vs)) * t) << 6;
        pixels.Run(rest, au << 6, av << 6, du, dv);
    }
}

// The 104 modes of the span template: thirteen modes, each with 16- or 8-bit texels, Linear or
// FastPerspective, without or with Zi32; entry i as a record's caps (RASTER_AFFINETWIN left out).
inline constexpr std::size_t RASTER_MMX_SPAN_COUNT = 104;
constexpr std::uint32_t RasterMmxCapsAt(std::size_t p_Index) {
    constexpr std::uint32_t Var = RASTER_VARTRANSPARENCY, Gouraud = RASTER_GOURAUDMONO,
                            Opacity = RASTER_OPACITY;
    constexpr std::uint32_t modes[13] = {0,
                                         Opacity,
                                         Gouraud,
                                         Opacity | Gouraud,
                                         RASTER_ADDTRANSPARENCY,
                                         RASTER_ADDTRANSPARENCY | Gouraud,
                                         RASTER_SRCSUBDEST,
                                         RASTER_DESTSUBSRC,
                                         Var | RASTER_ADDTRANSPARENCY,
                                         Var | RASTER_SRCSUBDEST,
                                         Var | RASTER_DESTSUBSRC,
                                         Var | Gouraud,
                                         Var | Opacity | Gouraud};
    std::uint32_t caps = modes[p_Index % 13] | RASTER_TEXTURE;
    const std::size_t variant = p_Index / 13;
    if ((variant & 1) != 0) caps |= RASTER_TEXEL8;
    if ((variant & 2) != 0) caps |= RASTER_FASTPERSPECTIVE | RASTER_DEPTH;
    if ((variant & 4) != 0) caps |= RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZI32;
    return caps;
}
constexpr TexturedSpanMode RasterMmxModeAt(std::size_t p_Index) {
    return TexturedModeOf(RASTER_DEST_555 | RASTER_DEST_565, RasterMmxCapsAt(p_Index));
}

// The 32 modes of the 24- and 32-bit spans: plain, Opacity, Gouraudmono, both; Linear or
// FastPerspective; without or with Zi32; entry i as a record's caps.
inline constexpr std::size_t RASTER_DEEP_SPAN_COUNT = 16;
constexpr std::uint32_t RasterDeepCapsAt(std::size_t p_Index) {
    constexpr std::uint32_t modes[4] = {0, RASTER_OPACITY, RASTER_GOURAUDMONO,
                                        RASTER_OPACITY | RASTER_GOURAUDMONO};
    std::uint32_t caps = modes[p_Index % 4] | RASTER_TEXTURE | RASTER_TEXEL32;
    if (((p_Index / 4) & 1) != 0) caps |= RASTER_FASTPERSPECTIVE | RASTER_DEPTH;
    if (((p_Index / 4) & 2) != 0) caps |= RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZI32;
    return caps;
}

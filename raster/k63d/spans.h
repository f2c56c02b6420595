// The K6-3D textured spans, one template over the modes of the 15/16-bit records (texel kind,
// texturing, z-buffer, opacity key, intensity and the nine blends) and of the 24- and 32-bit
// records. Start values and perspective divisions are single precision with the reciprocal
// estimate; colours are worked on the lane form of a pixel with the packed-integer operations.
#pragma once

#include "framework/fpconvert.h"
#include "raster/k63d/lanes.h"
#include "raster/portable/portable.h"
#include "raster/reciprocal_estimate.h"
#include "raster/span_state.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace k63d_span {

using namespace k63d_lanes;

inline std::uint32_t TruncWord(float p_Value) {
    return static_cast<std::uint32_t>(TruncateToInt32(static_cast<double>(p_Value)));
}

// The per-pixel step of a 32-pixel block as a texel-address word: the float difference of the
// block's ends truncated, then floored to a multiple of 32.
inline std::uint32_t BlockStep(float p_Start, float p_End) {
    return static_cast<std::uint32_t>(TruncateToInt32(static_cast<double>(p_End - p_Start)) >> 5) << 6;
}

// Shading of a 16-bit texel by shade s on its lane form X: A holds the shaded green lane, B the
// shaded red-blue lane. On 555 red is shaded from its upper four bits: its lowest bit stays at
// the top of the red-blue lane when the word is shifted by 5.
struct ShadedLanes {
    Word a, b;
};
inline ShadedLanes Shade16(Word p_Texel, Word p_Shade, Word p_Mask) {
    const Word x = Spread(p_Texel, p_Mask);
    const Word shades = Lanes(p_Shade, p_Shade);
    return {ShrW(MulW(x, shades), 5) & p_Mask, (MulW(x << 5, shades) >> 10) & p_Mask};
}

// Each byte of a 32-bit texel times level L, shifted right by 5: bytes 0 and 2 and bytes 1 and 3
// as two 16-bit products.
inline Word ShadeBytes(Word p_Texel, Word p_Level) {
    const Word levels = Lanes(p_Level, p_Level);
    const Word even = ShrW(MulW(p_Texel & 0x00FF00FF, levels), 5);
    const Word odd = ShlW(ShrW(MulW((p_Texel >> 8) & 0x00FF00FF, levels), 5), 8);
    return even | odd;
}

// The blends of a source colour S with the destination pixel D on the lane form; M the spread
// mask, P the overflow fillers, RB the factor lanes {fb, fr}, G the factor lanes {0, fg}.
struct BlendMasks {
    Word m, p, rb, g;
};

// The scaled source of the Var blends with Add or Sub: green floor(S_g fg / 16) with fraction bits
// below it; red and blue doubled with byte saturation.
inline Word ScaledGreen(Word p_Source, const BlendMasks& k) {
    return ShrW(MulW(Spread(p_Source, k.m), k.g), 4);
}
inline Word ScaledRedBlue(Word p_Source, const BlendMasks& k) {
    const Word q = (MulW(Spread(p_Source, k.m) << 5, k.rb) >> 10) & k.m;
    return AddB(q, q);
}

template <RasterBlend B> Word BlendPixel(Word S, Word D, const BlendMasks& k) {
    const Word d = Spread(D, k.m);
    if constexpr (B == RasterBlend::Add) {
        // The source's bits outside its channels are kept: they lie below a channel and cannot
        // carry into it.
        const Word x = Widen(S) | k.p;
        return Merge(AddW(d, x) & k.m, AddB(d, x) & k.m);
    } else if constexpr (B == RasterBlend::SrcSubDest) {
        const Word s = Spread(S, k.m);
        return Merge(SubW(s, d) & k.m, SubB(s, d) & k.m);
    } else if constexpr (B == RasterBlend::DestSubSrc) {
        const Word s = Spread(S, k.m);
        return Merge(SubW(d, s) & k.m, SubB(d, s) & k.m);
    } else if constexpr (B == RasterBlend::AddVar) {
        const Word y = d | k.p;
        return Merge(AddW(ScaledGreen(S, k), y) & k.m, AddB(ScaledRedBlue(S, k), y) & k.m);
    } else {
        const Word green = AddW(ScaledGreen(S, k), k.p) & k.m;
        const Word redBlue = AddB(ScaledRedBlue(S, k), k.p) & k.m;
        if constexpr (B == RasterBlend::SrcSubDestVar) {
            return Merge(SubW(green, d) & k.m, SubB(redBlue, d) & k.m);
        } else {
            static_assert(B == RasterBlend::DestSubSrcVar);
            const Word t = (green & 0xFFFF0000u) | (redBlue & 0xFFFFu);
            return Merge(SubW(d, t), SubB(d, t));
        }
    }
}

// A step from the destination toward the shaded source lanes by the factors.
inline Word VarBlend(const ShadedLanes& p_Source, Word D, const BlendMasks& k) {
    const Word e = Spread(D, k.m);
    const Word e5 = e << 5;
    const Word green = SarW(PlusW(MulW(MinusW(p_Source.a, e), k.g), e5), 5) & k.m;
    const Word redBlue = (PlusW(SarW(MulW(MinusW(p_Source.b << 5, e5), k.rb), 5), e5) >> 5) & k.m;
    return Merge(green, redBlue);
}

// Per-span values and the per-pixel order: z test, texel, opacity key, z write, colour, store.
template <TexturedSpanMode M> class Pixels {
public:
    Pixels(const RasterEdgeRecord& p_Left, float p_Distance) {
        if constexpr (M.zi32) {
            const float z = p_Left.z + p_Distance * g_RasterDzDx;
            m_Z = M.perspective ? TruncWord(z * 2147483648.0f) : TruncWord(z);
            m_ZStep = static_cast<std::uint32_t>(g_RasterZStep);
            m_ZRow = reinterpret_cast<std::uint32_t*>(g_RasterZRowAddr);
        }
        if constexpr (M.gouraud) {
            const std::uint32_t start = TruncWord(p_Left.i + p_Distance * g_RasterDiDx);
            m_Lane[0] = static_cast<std::uint16_t>(start);
            // The affine spans add in 32 bits and keep 16, the perspective ones saturate.
            m_Lane[1] = M.perspective
                            ? AddSignedSaturate(m_Lane[0], static_cast<std::uint16_t>(g_RasterDiDxWord))
                            : static_cast<std::uint16_t>(start + g_RasterDiDxWord);
            m_LaneStep = g_RasterIStep2[0];
        }
        m_Texels = g_RasterTexPixels;
        m_MaskU = g_RasterTexMaskU[0];
        m_MaskV = g_RasterTexMaskV[0];
        m_Shift = g_RasterTexShift;
        m_Level = g_RasterLevel;
        m_Dest = g_RasterDestRowAddr;
        m_Blend = {g_RasterSpreadMask[0], g_RasterOverflowMask[0], g_RasterTransFactorRB[0],
                   g_RasterTransFactorG16[0]};
    }

    // p_Count pixels from p_X, U and V stepping by p_DU and p_DV after each.
    void Run(std::int32_t p_X, std::int32_t p_Count, std::uint32_t p_U, std::uint32_t p_V, std::uint32_t p_DU,
             std::uint32_t p_DV) {
        for (std::int32_t end = p_X + p_Count; p_X < end; ++p_X) {
            Pixel(p_X, p_U, p_V);
            p_U += p_DU;
            p_V += p_DV;
            if constexpr (M.zi32) m_Z += m_ZStep;
            if constexpr (M.gouraud) {
                // Both lanes of a pair step together once its second pixel is done.
                if (m_Odd) {
                    m_Lane[0] = AddSignedSaturate(m_Lane[0], m_LaneStep);
                    m_Lane[1] = AddSignedSaturate(m_Lane[1], m_LaneStep);
                }
                m_Odd = !m_Odd;
            }
        }
    }

private:
    std::uint32_t Shade() const { return std::uint32_t{m_Lane[m_Odd ? 1 : 0]} >> 10; }

    void Pixel(std::int32_t p_X, std::uint32_t p_U, std::uint32_t p_V) {
        if constexpr (M.zi32)
            if (m_Z < m_ZRow[p_X]) return;
        const std::uint32_t packed = (p_U & m_MaskU) | (p_V & m_MaskV);
        const std::size_t index = m_Shift >= 32 ? 0 : packed >> m_Shift;
        std::uint32_t texel;
        if constexpr (M.texel == RasterTexel::Index8)
            texel = m_Texels[index];
        else if constexpr (M.texel == RasterTexel::Pixel16)
            texel = reinterpret_cast<const std::uint16_t*>(m_Texels)[index];
        else
            texel = reinterpret_cast<const std::uint32_t*>(m_Texels)[index];
        if constexpr (M.opacity)
            if (texel == m_Level) return;
        if constexpr (M.zi32 && M.blend == RasterBlend::None) m_ZRow[p_X] = m_Z;
        if constexpr (M.dest == RasterDestLayout::Pixel1516) {
            auto* pixel = reinterpret_cast<std::uint16_t*>(m_Dest) + p_X;
            *pixel = static_cast<std::uint16_t>(Colour1516(texel, *pixel));
        } else {
            const std::uint32_t colour = M.gouraud ? ShadeBytes(texel, Shade()) : texel;
            if constexpr (M.dest == RasterDestLayout::Pixel32) {
                reinterpret_cast<std::uint32_t*>(m_Dest)[p_X] = colour;
            } else {
                std::uint8_t* pixel = m_Dest + static_cast<std::ptrdiff_t>(p_X) * 3;
                pixel[0] = static_cast<std::uint8_t>(colour);
                pixel[1] = static_cast<std::uint8_t>(colour >> 8);
                pixel[2] = static_cast<std::uint8_t>(colour >> 16);
            }
        }
    }

    // The palette rows end at the first texel: row 0 17920 bytes before it, shade row s
    // 16384 - 512 s bytes before it.
    std::uint32_t PaletteEntry(std::uint32_t p_Index, std::ptrdiff_t p_RowOffset) const {
        std::uint16_t entry;
        std::memcpy(&entry, m_Texels + p_RowOffset + 2 * static_cast<std::ptrdiff_t>(p_Index), sizeof entry);
        return entry;
    }
    std::uint32_t ShadeRowEntry(std::uint32_t p_Index) const {
        return PaletteEntry(p_Index, -16384 + 512 * static_cast<std::ptrdiff_t>(Shade() & 31));
    }

    std::uint32_t Colour1516(std::uint32_t p_Texel, std::uint32_t p_Dest) const {
        if constexpr (M.blend == RasterBlend::Var) {
            ShadedLanes source;
            if constexpr (M.texel == RasterTexel::Index8) {
                const Word lanes = Spread(ShadeRowEntry(p_Texel), m_Blend.m);
                source = {lanes, lanes};
            } else {
                source = Shade16(p_Texel, Shade(), m_Blend.m);
            }
            return VarBlend(source, p_Dest, m_Blend);
        } else {
            std::uint32_t source;
            if constexpr (!M.gouraud) {
                source = M.texel == RasterTexel::Index8 ? PaletteEntry(p_Texel, -17920) : p_Texel;
            } else if constexpr (M.texel == RasterTexel::Index8) {
                source = ShadeRowEntry(p_Texel);
            } else {
                const ShadedLanes shaded = Shade16(p_Texel, Shade(), m_Blend.m);
                source = Merge(shaded.a, shaded.b);
            }
            if constexpr (M.blend == RasterBlend::None)
                return source;
            else
                return BlendPixel<M.blend>(source, p_Dest, m_Blend);
        }
    }

    std::uint8_t* m_Dest = nullptr;
    std::uint32_t* m_ZRow = nullptr;
    std::uint32_t m_Z = 0, m_ZStep = 0;
    std::uint16_t m_Lane[2] = {0, 0};
    std::uint16_t m_LaneStep = 0;
    bool m_Odd = false;
    const std::uint8_t* m_Texels = nullptr;
    std::uint32_t m_MaskU = 0, m_MaskV = 0;
    std::uint64_t m_Shift = 0;
    std::uint32_t m_Level = 0;
    BlendMasks m_Blend{};
};

} // namespace k63d_span

template <TexturedSpanMode M> void TexturedSpanK63D() {
    using k63d_span::TruncWord;
    const std::int32_t x0 = g_RasterRowX0, x1 = g_RasterRowX1;
    const RasterEdgeRecord& left = *g_RasterRowLeft;
    // From the left edge to the centre of pixel x0.
    const float d = static_cast<float>(x0 + 1) - left.x;
    k63d_span::Pixels<M> pixels(left, d);
    if constexpr (!M.perspective) {
        const std::uint32_t u = TruncWord(left.u + d * g_RasterDuDx) << 6;
        const std::uint32_t v = TruncWord(left.v + d * g_RasterDvDx) << 6;
        pixels.Run(x0, x1 - x0, u, v, static_cast<std::uint32_t>(g_RasterUVStep[0]),
                   static_cast<std::uint32_t>(g_RasterUVStep[1]));
    } else {
        float w = left.z + d * g_RasterDzDx;
        float a = left.u + d * g_RasterDuDx;
        float b = left.v + d * g_RasterDvDx;
        float r = ReciprocalEstimate14(w);
        float uS = a * r, vS = b * r;
        const std::int32_t n = x1 - x0;
        std::int32_t x = x0;
        // Blocks of 32 pixels, each from its own division point: no error carries across them.
        for (std::int32_t blocks = n >> 5; blocks > 0; --blocks, x += 32) {
            w += g_RasterDzDx32;
            a += g_RasterDuDx32;
            b += g_RasterDvDx32;
            r = ReciprocalEstimate14(w);
            const float uE = a * r, vE = b * r;
            pixels.Run(x, 32, TruncWord(uS) << 6, TruncWord(vS) << 6, k63d_span::BlockStep(uS, uE),
                       k63d_span::BlockStep(vS, vE));
            uS = uE;
            vS = vE;
        }
        // The last segment ends on its own last pixel.
        const std::int32_t m = n & 31;
        if (m == 1) {
            pixels.Run(x, 1, TruncWord(uS) << 6, TruncWord(vS) << 6, 0, 0);
        } else if (m > 1) {
            const float k = g_RasterCountTable[static_cast<std::size_t>(m - 1)][0];
            const float inverse = g_RasterRecipTable[static_cast<std::size_t>(m - 1)][0];
            r = ReciprocalEstimate14(w + k * g_RasterDzDx);
            const float uE = (a + k * g_RasterDuDx) * r, vE = (b + k * g_RasterDvDx) * r;
            pixels.Run(x, m, TruncWord(uS) << 6, TruncWord(vS) << 6, TruncWord((uE - uS) * inverse) << 6,
                       TruncWord((vE - vS) * inverse) << 6);
        }
    }
}

// The lane model of the 15/16-bit tuned spans, in plain C++: a pixel p spread into two 16-bit
// lanes {p & RB, p & G} (red and blue in the low lane, green alone in the high one) and the lane
// procedures that shade it. It is the reference the SSE2 forms are held to, lane for lane.
#pragma once

#include <algorithm>
#include <cstdint>

namespace raster_lanes {

// Signed saturating addition of two 16-bit lanes.
inline std::uint16_t AddSaturated(std::uint16_t p_A, std::uint16_t p_B) {
    const std::int32_t sum = static_cast<std::int16_t>(p_A) + static_cast<std::int16_t>(p_B);
    return static_cast<std::uint16_t>(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
}

// Low 16 bits of the product of two lanes.
inline std::uint16_t MulLow(std::uint32_t p_A, std::uint32_t p_B) {
    return static_cast<std::uint16_t>((p_A & 0xFFFF) * (p_B & 0xFFFF));
}

} // namespace raster_lanes

// The layout's lanes and fillers and the three factor words of a blend: RB and G from
// g_RasterSpreadMask, F0 and F1 from g_RasterOverflowMask, fr, fg and fb from the factor pairs.
struct RasterBlendInputs {
    std::uint16_t rb, g, f0, f1;
    std::uint16_t fr, fg, fb;
};

namespace raster_lanes {

// Byte-wise and 16-bit saturating sums and differences of unsigned lanes.
inline std::uint16_t AddBytes(std::uint32_t p_A, std::uint32_t p_B) {
    const std::uint32_t low = std::min<std::uint32_t>((p_A & 0xFF) + (p_B & 0xFF), 0xFF);
    const std::uint32_t high = std::min<std::uint32_t>(((p_A >> 8) & 0xFF) + ((p_B >> 8) & 0xFF), 0xFF);
    return static_cast<std::uint16_t>(high << 8 | low);
}
inline std::uint16_t SubBytes(std::uint32_t p_A, std::uint32_t p_B) {
    const std::int32_t low = static_cast<std::int32_t>(p_A & 0xFF) - static_cast<std::int32_t>(p_B & 0xFF);
    const std::int32_t high =
        static_cast<std::int32_t>((p_A >> 8) & 0xFF) - static_cast<std::int32_t>((p_B >> 8) & 0xFF);
    return static_cast<std::uint16_t>((high < 0 ? 0 : high) << 8 | (low < 0 ? 0 : low));
}
inline std::uint16_t AddWords(std::uint32_t p_A, std::uint32_t p_B) {
    return static_cast<std::uint16_t>(std::min<std::uint32_t>((p_A & 0xFFFF) + (p_B & 0xFFFF), 0xFFFF));
}
inline std::uint16_t SubWords(std::uint32_t p_A, std::uint32_t p_B) {
    return static_cast<std::uint16_t>((p_A & 0xFFFF) > (p_B & 0xFFFF) ? (p_A & 0xFFFF) - (p_B & 0xFFFF) : 0);
}
// Arithmetic shift of a 16-bit lane.
inline std::uint16_t ShiftSigned(std::uint32_t p_Lane, int p_Count) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(p_Lane) >> p_Count);
}

// The word (p & G) << 16 | (p & RB) shifted left by 5: red and blue in the low half and green in
// the high one, each with five bits of room below it.
inline std::uint32_t Widened(std::uint32_t p_Pixel, std::uint32_t p_RB, std::uint32_t p_G) {
    return (((p_Pixel & p_G) << 16) | (p_Pixel & p_RB)) << 5;
}

} // namespace raster_lanes

// The scalar lane procedures, one pixel at a time.
struct RasterScalarLanes {
    // The two partial results of shading a 16-bit texel by the intensity lane I (unsigned,
    // s = I >> 10), before their final masks: the green lane (t & G) * s, low 16 bits, >> 5, and
    // the low half of the word Widened(t) with each half times s (low 16 bits), shifted right by
    // 10. The masked parts or-ed make the shaded texel; on 5-5-5 red thus loses its lowest bit.
    struct Parts {
        std::uint16_t green, redBlue;
    };
    static Parts ShadeParts(std::uint16_t p_Texel, std::uint16_t p_Intensity, std::uint32_t p_RB,
                            std::uint32_t p_G) {
        const std::uint32_t s = static_cast<std::uint32_t>(p_Intensity) >> 10;
        const std::uint16_t green = static_cast<std::uint16_t>(raster_lanes::MulLow(p_Texel & p_G, s) >> 5);
        const std::uint32_t word = raster_lanes::Widened(p_Texel, p_RB, p_G);
        const std::uint32_t multiplied =
            (std::uint32_t{raster_lanes::MulLow(word >> 16, s)} << 16) | raster_lanes::MulLow(word, s);
        return {green, static_cast<std::uint16_t>(multiplied >> 10)};
    }
    // p_Spread is the layout's lanes RB | G << 16.
    static std::uint16_t Shade(std::uint16_t p_Texel, std::uint16_t p_Intensity, std::uint32_t p_Spread) {
        const std::uint32_t rb = p_Spread & 0xFFFF, g = p_Spread >> 16;
        const Parts parts = ShadeParts(p_Texel, p_Intensity, rb, g);
        return static_cast<std::uint16_t>((parts.green & g) | (parts.redBlue & rb));
    }

    // A 32-bit texel shaded by the intensity lane: every byte, the top one included, becomes
    // (c * s) >> 5 in 16-bit lanes split by 0x00FF00FF.
    static std::uint32_t Shade32(std::uint32_t p_Texel, std::uint16_t p_Intensity) {
        const std::uint32_t s = static_cast<std::uint32_t>(p_Intensity) >> 10;
        std::uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8)
            result |= ((raster_lanes::MulLow((p_Texel >> shift) & 0xFF, s) >> 5) & 0xFFu) << shift;
        return result;
    }

    // min(max_c, S_c + D_c): the unmasked source or-ed with the fillers, so that a lane or byte
    // saturates exactly when its channel passes its maximum.
    static std::uint16_t Add(std::uint16_t p_S, std::uint16_t p_D, const RasterBlendInputs& p_In) {
        return SumWithFillers(p_S, p_S, p_D, p_In);
    }
    // Add of a 16-bit texel shaded by p_Intensity, from the shading's partial results.
    static std::uint16_t AddShaded(std::uint16_t p_Texel, std::uint16_t p_Intensity, std::uint16_t p_D,
                                   const RasterBlendInputs& p_In) {
        const Parts parts = ShadeParts(p_Texel, p_Intensity, p_In.rb, p_In.g);
        return SumWithFillers(parts.green, parts.redBlue, p_D, p_In);
    }
    // max(0, S_c - D_c).
    static std::uint16_t SrcSubDest(std::uint16_t p_S, std::uint16_t p_D, const RasterBlendInputs& p_In) {
        return Difference(p_S & p_In.g, p_S & p_In.rb, p_D & p_In.g, p_D & p_In.rb);
    }
    // max(0, D_c - S_c).
    static std::uint16_t DestSubSrc(std::uint16_t p_S, std::uint16_t p_D, const RasterBlendInputs& p_In) {
        return Difference(p_D & p_In.g, p_D & p_In.rb, p_S & p_In.g, p_S & p_In.rb);
    }
    // floor((D_c (32 - f) + S_c f) / 32) by halves of the widened words; on 5-5-5 red's lowest
    // bit comes from bit 15 of the blue lane's result.
    static std::uint16_t Var(std::uint16_t p_S, std::uint16_t p_D, const RasterBlendInputs& p_In) {
        using namespace raster_lanes;
        const std::uint32_t a = Widened(p_S, p_In.rb, p_In.g), b = Widened(p_D, p_In.rb, p_In.g);
        const std::uint16_t difference = static_cast<std::uint16_t>((p_S & p_In.g) - (p_D & p_In.g));
        const std::uint16_t green = static_cast<std::uint16_t>(
            ShiftSigned(static_cast<std::uint16_t>(MulLow(difference, p_In.fg) + (b >> 16)), 5) & p_In.g);
        const auto half = [](std::uint32_t p_A, std::uint32_t p_B, std::uint16_t p_F) {
            const std::uint16_t moved = ShiftSigned(MulLow(static_cast<std::uint16_t>(p_A - p_B), p_F), 5);
            return static_cast<std::uint16_t>(moved + p_B);
        };
        const std::uint32_t low = half(a & 0xFFFF, b & 0xFFFF, p_In.fb);
        const std::uint32_t high = half(a >> 16, b >> 16, p_In.fr);
        const std::uint16_t redBlue = static_cast<std::uint16_t>(((high << 16 | low) >> 5) & p_In.rb);
        return static_cast<std::uint16_t>(green | redBlue);
    }
    // min(max_c, D_c + scaled S_c). The scaled green needs a seventh bit above a factor word of
    // 16, which the filler would cover: it is limited to the channel first, as in the Sub forms.
    static std::uint16_t AddVar(std::uint16_t p_S, std::uint16_t p_D, const RasterBlendInputs& p_In) {
        const Parts limited = Limited(Scaled(p_S, p_In), p_In);
        return SumWithFillers(limited.green, limited.redBlue, p_D, p_In);
    }
    // max(0, min(max_c, scaled S_c) - D_c).
    static std::uint16_t SrcSubDestVar(std::uint16_t p_S, std::uint16_t p_D, const RasterBlendInputs& p_In) {
        const Parts limited = Limited(Scaled(p_S, p_In), p_In);
        return Difference(limited.green, limited.redBlue, p_D & p_In.g, p_D & p_In.rb);
    }
    // max(0, D_c - min(max_c, scaled S_c)).
    static std::uint16_t DestSubSrcVar(std::uint16_t p_S, std::uint16_t p_D, const RasterBlendInputs& p_In) {
        const Parts limited = Limited(Scaled(p_S, p_In), p_In);
        return Difference(p_D & p_In.g, p_D & p_In.rb, limited.green, limited.redBlue);
    }

private:
    static std::uint16_t SumWithFillers(std::uint16_t p_Green, std::uint16_t p_RedBlue, std::uint16_t p_D,
                                        const RasterBlendInputs& p_In) {
        using namespace raster_lanes;
        const std::uint16_t green = AddWords(p_D & p_In.g, p_Green | p_In.f1) & p_In.g;
        const std::uint16_t redBlue = AddBytes(p_D & p_In.rb, p_RedBlue | p_In.f0) & p_In.rb;
        return static_cast<std::uint16_t>(green | redBlue);
    }
    static std::uint16_t Difference(std::uint16_t p_GreenA, std::uint16_t p_RedBlueA, std::uint16_t p_GreenB,
                                    std::uint16_t p_RedBlueB) {
        return static_cast<std::uint16_t>(raster_lanes::SubWords(p_GreenA, p_GreenB) |
                                          raster_lanes::SubBytes(p_RedBlueA, p_RedBlueB));
    }
    // The scaled source of the Var blends with Add or Sub: green (S & G) * fg >> 4 (floor(G fg / 16)
    // with the remainder below the field); red and blue the halves of the widened word times fb and
    // fr, shifted right by 10, masked and doubled with byte saturation: 2 floor(c f / 32).
    static Parts Scaled(std::uint16_t p_S, const RasterBlendInputs& p_In) {
        using namespace raster_lanes;
        const std::uint16_t green = static_cast<std::uint16_t>(MulLow(p_S & p_In.g, p_In.fg) >> 4);
        const std::uint32_t word = Widened(p_S, p_In.rb, p_In.g);
        const std::uint32_t multiplied =
            (std::uint32_t{MulLow(word >> 16, p_In.fr)} << 16) | MulLow(word, p_In.fb);
        const std::uint16_t redBlue = static_cast<std::uint16_t>((multiplied >> 10) & p_In.rb);
        return {green, AddBytes(redBlue, redBlue)};
    }
    // The scaled source limited to each channel's maximum by the fillers.
    static Parts Limited(Parts p_Scaled, const RasterBlendInputs& p_In) {
        using namespace raster_lanes;
        return {static_cast<std::uint16_t>(AddWords(p_Scaled.green, p_In.f1) & p_In.g),
                static_cast<std::uint16_t>(AddBytes(p_Scaled.redBlue, p_In.f0) & p_In.rb)};
    }
};

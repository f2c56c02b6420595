// The arithmetic of the HNM decoder's vector forms, written once over a lane type's operations
// and stamped out per register width: the one-dimensional inverse transform on 32-bit lanes that
// wrap, and the colour conversion on 16-bit lanes that saturate. Every family thus computes what
// the plain form computes, bit for bit; only how a family moves a block through its registers
// (loads, transposes, the lines it may skip) is its own.
//
// Included by the families' sources only, each built for its own instruction set. Everything
// here is a template over the lane type, so no code compiled for one set is shared with another.
#pragma once

#include "media/movie/hnm_tables.h"

#include <cstddef>
#include <cstdint>

// A lane type L gives:
//   V, a register;
//   Add32, Sub32, Shl32<n>, Sar32<n>: 32-bit lanes that wrap;
//   Set16, Add16, Sub16, AddSat16, SubSat16, Shl16<n>, Shr16<n>, Sar16<n>, MulHigh16, Min16,
//   Max16, CmpGt16, And, Or, Zero: 16-bit lanes, the saturating ones signed;
//   kRows, the block rows one register of 16-bit lanes holds (8 values a row);
//   PackRows<n>(rows): kRows rows of eight 32-bit values, each shifted right by n and saturated
//   to 16 bits, in the lane order StoreRgb32 and Store16 expect;
//   StoreRgb32(out, pitch, blue, green, red) and Store16(out, pitch, pixels): kRows rows of
//   pixels from components clamped to 0 .. 255 (StoreRgb32 clamps them itself);
//   NoneSet(v): true when every bit of v is clear.
template <typename L> struct HnmLaneKernels {
    using V = typename L::V;

    // Products by shifts and additions, wrapping as the plain form's 32-bit products do.
    static V Mul3(V p_X) { return L::Add32(p_X, L::template Shl32<1>(p_X)); }
    static V Mul17(V p_X) { return L::Add32(p_X, L::template Shl32<4>(p_X)); }
    static V Mul30(V p_X) { return L::Sub32(L::template Shl32<5>(p_X), L::template Shl32<1>(p_X)); }
    static V Mul40(V p_X) { return L::Add32(L::template Shl32<5>(p_X), L::template Shl32<3>(p_X)); }

    // One line a lane: c[i] holds input i of every line, and receives output i.
    static void InverseDct(V* c) {
        const V t10 = L::Add32(c[0], c[4]), t11 = L::Sub32(c[0], c[4]);
        const V t13 = L::Add32(c[2], c[6]);
        const V t12 = L::Sub32(L::template Sar32<1>(Mul3(L::Sub32(c[2], c[6]))), t13);
        const V p0 = L::Add32(t10, t13), p3 = L::Sub32(t10, t13);
        const V p1 = L::Add32(t11, t12), p2 = L::Sub32(t11, t12);
        const V z13 = L::Add32(c[5], c[3]), z10 = L::Sub32(c[5], c[3]);
        const V z11 = L::Add32(c[1], c[7]), z12 = L::Sub32(c[1], c[7]);
        const V p7 = L::Add32(z11, z13);
        const V u11 = L::template Sar32<1>(Mul3(L::Sub32(z11, z13)));
        const V z5 = Mul30(L::Add32(z10, z12));
        const V u10 = L::template Sar32<4>(L::Sub32(Mul17(z12), z5));
        const V u12 = L::template Sar32<4>(L::Sub32(z5, Mul40(z10)));
        const V p6 = L::Sub32(u12, p7), p5 = L::Sub32(u11, p6);
        const V p4 = L::Add32(u10, p5);
        c[0] = L::Add32(p0, p7);
        c[7] = L::Sub32(p0, p7);
        c[1] = L::Add32(p1, p6);
        c[6] = L::Sub32(p1, p6);
        c[2] = L::Add32(p2, p5);
        c[5] = L::Sub32(p2, p5);
        c[4] = L::Add32(p3, p4);
        c[3] = L::Sub32(p3, p4);
    }

    // Signed 16-bit division rounding toward zero, exact over the whole 16-bit range.
    static V Div10(V p_X) {
        const V q = L::template Sar16<2>(L::MulHigh16(p_X, L::Set16(26215)));
        return L::Sub16(q, L::template Sar16<15>(p_X));
    }
    static V Div3(V p_X) {
        const V q = L::MulHigh16(p_X, L::Set16(21846));
        return L::Sub16(q, L::template Sar16<15>(p_X));
    }

    // The colour conversion in saturating 16-bit lanes. Where a 32-bit value leaves the 16-bit
    // range, so far that no table offset brings it back to 0 .. 255, saturation gives the same
    // clamped component; the colour-difference indexes, saturated, still fail the range test.
    template <int Format>
    static bool OutputBlock(const int32_t* p_Y, const int32_t* p_Cb, const int32_t* p_Cr,
                            uint8_t* p_Destination, std::ptrdiff_t p_Pitch) {
        V lowest = L::Set16(HnmColourIndexMin), highest = L::Set16(HnmColourIndexMax);
#pragma GCC unroll 8
        for (int row = 0; row < 8; row += L::kRows) {
            const int first = 8 * row;
            const V l = L::AddSat16(L::template PackRows<4>(p_Y + first), L::Set16(128));
            const V cr = L::template PackRows<4>(p_Cr + first);
            const V cb3 = L::template PackRows<3>(p_Cb + first); // Cb >> 3, the blue offset
            const V cb = L::template Sar16<1>(cb3);
            lowest = L::Min16(lowest, L::Min16(cr, cb));
            highest = L::Max16(highest, L::Max16(cr, cb));
            // In range, 16 v + 8 fits 16 bits.
            const V c = Div10(L::Add16(L::template Shl16<4>(cr), L::Set16(8)));
            const V red = L::AddSat16(l, c);
            const V green = L::SubSat16(L::SubSat16(l, L::template Sar16<1>(c)), Div3(cb));
            const V blue = L::AddSat16(l, cb3);
            uint8_t* out = p_Destination + row * p_Pitch;
            if constexpr (Format == 2) {
                L::StoreRgb32(out, p_Pitch, blue, green, red);
            } else {
                const V zero = L::Zero(), top = L::Set16(0xF8);
                auto clamp = [&](V p_X) { return L::Min16(L::Max16(p_X, zero), L::Set16(255)); };
                const V r16 = clamp(red), g16 = clamp(green), b16 = clamp(blue);
                const V bluePart = L::template Shr16<3>(L::And(b16, top));
                V pixel;
                // The top green value is never produced.
                if constexpr (Format == 0) {
                    const V g = L::Min16(L::And(g16, top), L::Set16(0xF0));
                    pixel = L::Or(L::Or(L::template Shl16<7>(L::And(r16, top)), L::template Shl16<2>(g)),
                                  bluePart);
                } else {
                    const V g = L::Min16(L::And(g16, L::Set16(0xFC)), L::Set16(0xF8));
                    pixel = L::Or(L::Or(L::template Shl16<8>(L::And(r16, top)), L::template Shl16<3>(g)),
                                  bluePart);
                }
                L::Store16(out, p_Pitch, pixel);
            }
        }
        const V bad = L::Or(L::CmpGt16(L::Set16(HnmColourIndexMin), lowest),
                            L::CmpGt16(highest, L::Set16(HnmColourIndexMax)));
        return L::NoneSet(bad);
    }
};

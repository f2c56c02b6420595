// Plain forms of the HNM decoder's inner routines: rectangle copies in eight isometries, the
// integer inverse transform and the colour conversion into 15-, 16- and 32-bit pixels.
#include "media/movie/hnm_kernels.h"

#include "media/movie/hnm_tables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// Destination pixels are produced in raster order, each read just before it is written, so a
// copy inside the picture being decoded sees the rows it has already written.
template <typename Pixel, int W, int H, int E>
void CopyRect(const uint8_t* p_Source, uint8_t* p_Destination, std::ptrdiff_t p_Pitch) {
    // sw and sh are the source rectangle's width and height: isometries 4 to 7 swap the axes, so
    // their source is H wide and W tall. For example, with W=4, H=8 and E=7, sw=8 and sh=4, and
    // destination pixel (x=3, y=5) reads source pixel (5, 3).
    constexpr int sw = E >= 4 ? H : W;
    constexpr int sh = E >= 4 ? W : H;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            int sx = x, sy = y;
            // E chooses the isometry: 0 copies straight, 1 mirrors columns, 2 mirrors rows, 3 does
            // both, and 4 to 7 swap the axes with the four mirrorings.
            if constexpr (E == 1) {
                sx = sw - 1 - x;
            } else if constexpr (E == 2) {
                sy = sh - 1 - y;
            } else if constexpr (E == 3) {
                sx = sw - 1 - x;
                sy = sh - 1 - y;
            } else if constexpr (E == 4) {
                sx = sw - 1 - y;
                sy = sh - 1 - x;
            } else if constexpr (E == 5) {
                sx = y;
                sy = sh - 1 - x;
            } else if constexpr (E == 6) {
                sx = sw - 1 - y;
                sy = x;
            } else if constexpr (E == 7) {
                sx = y;
                sy = x;
            }
            // memmove is used because source and destination may be the same bytes; one pixel at a
            // time keeps the raster-order reads.
            std::memmove(p_Destination + y * p_Pitch + x * static_cast<std::ptrdiff_t>(sizeof(Pixel)),
                         p_Source + sy * p_Pitch + sx * static_cast<std::ptrdiff_t>(sizeof(Pixel)),
                         sizeof(Pixel));
        }
    }
}

template <typename Pixel, std::size_t... I>
constexpr std::array<HnmCopyRoutine, 56> MakeCopyTable(std::index_sequence<I...>) {
    return {&CopyRect<Pixel, HnmShapeWidth[I / 8], HnmShapeHeight[I / 8], static_cast<int>(I % 8)>...};
}

template <typename Pixel, int W, int H>
void CopyRows(const uint8_t* p_Source, uint8_t* p_Destination, std::ptrdiff_t p_Pitch) {
    for (int y = 0; y < H; ++y) {
        // The whole row is buffered before it is written, so an overlapping source row is read in
        // full first and, unlike CopyRect, never sees its own writes.
        Pixel row[W];
        std::memcpy(row, p_Source + y * p_Pitch, sizeof row);
        std::memcpy(p_Destination + y * p_Pitch, row, sizeof row);
    }
}

template <typename Pixel, std::size_t... I>
constexpr std::array<HnmCopyRoutine, 7> MakeRowCopyTable(std::index_sequence<I...>) {
    // There are seven entries, one per shape group, all of them isometry 0.
    return {&CopyRows<Pixel, HnmShapeWidth[I], HnmShapeHeight[I]>...};
}

constexpr std::array<HnmCopyRoutine, 7> kRowCopies16 =
    MakeRowCopyTable<uint16_t>(std::make_index_sequence<7>{});
constexpr std::array<HnmCopyRoutine, 7> kRowCopies32 =
    MakeRowCopyTable<uint32_t>(std::make_index_sequence<7>{});

constexpr std::array<HnmCopyRoutine, 56> kCopies16 = MakeCopyTable<uint16_t>(std::make_index_sequence<56>{});
constexpr std::array<HnmCopyRoutine, 56> kCopies32 = MakeCopyTable<uint32_t>(std::make_index_sequence<56>{});

// The transform runs on 32-bit lanes that wrap, as the multimedia registers it was designed
// for do; arithmetic right shifts throughout.
using u32 = uint32_t;
// Casting to signed before the shift makes it fill with the sign bit, which C++20 defines as
// arithmetic.
inline u32 Sar(u32 p_Value, int p_Shift) {
    return static_cast<u32>(static_cast<int32_t>(p_Value) >> p_Shift);
}

// One line of eight values, `p_Step` apart, transformed in place.
void InverseDct1D(int32_t* p_Line, int p_Step) {
    // Values are read as unsigned so that sums and products wrap modulo 2^32 instead of
    // overflowing signed ints.
    auto at = [&](int i) { return static_cast<u32>(p_Line[i * p_Step]); };
    const u32 c0 = at(0), c1 = at(1), c2 = at(2), c3 = at(3), c4 = at(4), c5 = at(5), c6 = at(6), c7 = at(7);
    const u32 t10 = c0 + c4, t11 = c0 - c4, t13 = c2 + c6;
    // Sar(3u * x, 1) scales by 1.5 and rounds toward negative infinity; the 17, 30 and 40 factors
    // below are scaled down by 16 in the same way.
    const u32 t12 = Sar(3u * (c2 - c6), 1) - t13;
    const u32 p0 = t10 + t13, p3 = t10 - t13, p1 = t11 + t12, p2 = t11 - t12;
    const u32 z13 = c5 + c3, z10 = c5 - c3, z11 = c1 + c7, z12 = c1 - c7;
    const u32 p7 = z11 + z13;
    const u32 u11 = Sar(3u * (z11 - z13), 1);
    const u32 z5 = 30u * (z10 + z12);
    const u32 u10 = Sar(17u * z12 - z5, 4);
    const u32 u12 = Sar(z5 - 40u * z10, 4);
    const u32 p6 = u12 - p7, p5 = u11 - p6, p4 = u10 + p5;
    // The outputs come in mirrored pairs: out[i] and out[7 - i] are the sum and the difference of
    // the same two terms.
    const u32 out[8] = {p0 + p7, p1 + p6, p2 + p5, p3 - p4, p3 + p4, p2 - p5, p1 - p6, p0 - p7};
    for (int i = 0; i < 8; ++i)
        p_Line[i * p_Step] = static_cast<int32_t>(out[i]);
}

int HighestBit(uint8_t p_Byte) {
    // This is the index of the highest set bit: 0x05 gives 2 and 0x80 gives 7.
    return 31 - __builtin_clz(p_Byte);
}

template <int Format>
bool OutputBlock(const int32_t* p_Y, const int32_t* p_Cb, const int32_t* p_Cr, uint8_t* p_Destination,
                 std::ptrdiff_t p_Pitch) {
    for (int row = 0; row < 8; ++row) {
        uint8_t* out = p_Destination + row * p_Pitch;
        for (int col = 0; col < 8; ++col) {
            const int i = row * 8 + col;
            // An out-of-range chroma index fails the whole block, and rows already written before
            // it stay written.
            const int r = p_Cr[i] >> 4, b = p_Cb[i] >> 4;
            if (r < HnmColourIndexMin || r > HnmColourIndexMax || b < HnmColourIndexMin ||
                b > HnmColourIndexMax)
                return false;
            // Dropping four fraction bits and adding 128 recentres luma, so a Y of -2048 gives 0
            // before clamping.
            const int l = (p_Y[i] >> 4) + 128;
            const int c = HnmCrTable(r);
            const int red = std::clamp(l + c, 0, 255);
            const int green = std::clamp(l - (c >> 1) - HnmThirdTable(b), 0, 255);
            // Blue uses Cb >> 3 directly instead of a table, which keeps one more bit than the
            // index does.
            const int blue = std::clamp(l + (p_Cb[i] >> 3), 0, 255);
            if constexpr (Format == 2) {
                const uint32_t pixel = HnmPack32(red, green, blue);
                std::memcpy(out + col * 4, &pixel, 4);
            } else {
                const uint16_t pixel = static_cast<uint16_t>(Format == 0 ? HnmPack15(red, green, blue)
                                                                         : HnmPack16(red, green, blue));
                std::memcpy(out + col * 2, &pixel, 2);
            }
        }
    }
    return true;
}

} // namespace

// Any size other than 4 selects the 2-byte tables.
const HnmCopyRoutine* HnmRowCopyTable(int p_BytesPerPixel) {
    return p_BytesPerPixel == 4 ? kRowCopies32.data() : kRowCopies16.data();
}

const HnmCopyRoutine* HnmCopyTable(int p_BytesPerPixel) {
    return p_BytesPerPixel == 4 ? kCopies32.data() : kCopies16.data();
}

void HnmCodec_InverseDct(int32_t* p_Block, uint16_t p_Mask) {
    // When only row 0 and column 0 are marked, the block is the DC value alone, and it is copied
    // to all 64 entries without scaling.
    if (p_Mask == 0x101) {
        std::fill(p_Block + 1, p_Block + 64, p_Block[0]);
        return;
    }
    // Bits of the high byte mark the rows that may hold values, and bits of the low byte mark the
    // columns.
    const auto rows = static_cast<uint8_t>(p_Mask >> 8);
    const auto columns = static_cast<uint8_t>(p_Mask & 0xFF);
    // The order matters because the shifts round; the comparison is a signed one.
    if (static_cast<int8_t>(rows) >= static_cast<int8_t>(columns)) {
        // Only columns up to the highest marked one are transformed; the others are zero and stay
        // zero.
        for (int c = 0; c <= HighestBit(columns); ++c)
            InverseDct1D(p_Block + c, 8);
        for (int r = 0; r < 8; ++r) {
            // With only column 0 marked, each row holds a single value, and its 1D transform
            // yields that value in all eight places, so a fill gives the same result.
            if (columns == 1)
                std::fill(p_Block + r * 8 + 1, p_Block + r * 8 + 8, p_Block[r * 8]);
            else
                InverseDct1D(p_Block + r * 8, 1);
        }
    } else {
        // A worked case: rows 0x80 and columns 0x01 compare as -128 < 1, so the rows pass runs
        // first over rows 0 to 7.
        for (int r = 0; r <= HighestBit(rows); ++r)
            InverseDct1D(p_Block + r * 8, 1);
        for (int c = 0; c < 8; ++c) {
            // This mirrors the column case: when only row 0 holds values, copying it down each
            // column equals the column transform.
            if (rows == 1) {
                for (int r = 1; r < 8; ++r)
                    p_Block[r * 8 + c] = p_Block[c];
            } else {
                InverseDct1D(p_Block + c, 8);
            }
        }
    }
}

bool HnmCodec_OutputBlock15(const int32_t* p_Y, const int32_t* p_Cb, const int32_t* p_Cr,
                            uint8_t* p_Destination, std::ptrdiff_t p_Pitch) {
    return OutputBlock<0>(p_Y, p_Cb, p_Cr, p_Destination, p_Pitch);
}
bool HnmCodec_OutputBlock16(const int32_t* p_Y, const int32_t* p_Cb, const int32_t* p_Cr,
                            uint8_t* p_Destination, std::ptrdiff_t p_Pitch) {
    return OutputBlock<1>(p_Y, p_Cb, p_Cr, p_Destination, p_Pitch);
}
bool HnmCodec_OutputBlock32(const int32_t* p_Y, const int32_t* p_Cb, const int32_t* p_Cr,
                            uint8_t* p_Destination, std::ptrdiff_t p_Pitch) {
    return OutputBlock<2>(p_Y, p_Cb, p_Cr, p_Destination, p_Pitch);
}

const HnmKernelSet& HnmCodec_PlainKernels() {
    // The set is built once, on the first call; its trailing null pair fills the slots where the
    // AVX2 set puts its whole-row copy tables.
    static const HnmKernelSet set = {
        "plain",
        &HnmCodec_InverseDct,
        {&HnmCodec_OutputBlock15, &HnmCodec_OutputBlock16, &HnmCodec_OutputBlock32},
        {nullptr, nullptr}};
    return set;
}

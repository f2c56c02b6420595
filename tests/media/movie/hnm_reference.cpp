// The slow reference HNM decoder.
#include "tests/media/movie/hnm_reference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Decodes an HNM picture payload the slow, direct way. Run reads a 24-byte header holding a signed
// quality and five stream offsets, builds luma and chroma multipliers from the quality, then walks
// 8×8 blocks in raster order through a bit-coded tree. Tree bits, 16-bit long words, packed spiral
// codes and coefficient nibbles each come from their own stream position. Leaves copy rectangles
// under one of eight isometries or decode three coefficient blocks through RefInverseDct and
// RefPixel. Any read past a stream or out-of-bounds source clears ok, and Run then fails.
const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
// Luma base quantizers, which Run scales by the quality factor s into the multipliers my.
const int kK1[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                     14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                     18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
// Chroma base quantizers: a 4×4 table in the top-left corner and 99 elsewhere; i=9 (row 1, column
// 1) gives 21, i=12 gives 99.
int K2(int i) {
    const int r = i / 8, c = i % 8;
    const int top[4][4] = {{17, 18, 24, 47}, {18, 21, 26, 66}, {24, 26, 56, 99}, {47, 66, 99, 99}};
    return r < 4 && c < 4 ? top[r][c] : 99;
}
// Scale in units of 1/16384 from a(row)·a(column), where a(0)=1 and a(k)=√2·cos(kπ/16); i=0 gives
// 16384.
int ScaleFactor(int i) {
    auto a = [](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * M_PI / 16); };
    return static_cast<int>(std::lround(16384 * a(i / 8) * a(i % 8)));
}

// Walks square rings from the outside in while n counts down from 4095, so low codes lie near the
// centre. The rings cover 4·(63+61+…+1) = 4096 entries and offsets span -31..32; code 1 is (0, 0)
// and code 0 is (1, 0).
struct Spiral {
    int dx[4096], dy[4096];
    Spiral() {
        int n = 4095, x = 32, y = 32;
        for (int side = 63; side >= 1; side -= 2) {
            for (int i = 0; i < side; ++i, --x, --n)
                dx[n] = x, dy[n] = y;
            for (int i = 0; i < side; ++i, --y, --n)
                dx[n] = x, dy[n] = y;
            for (int i = 0; i < side; ++i, ++x, --n)
                dx[n] = x, dy[n] = y;
            for (int i = 0; i < side; ++i, ++y, --n)
                dx[n] = x, dy[n] = y;
            --x, --y;
        }
    }
};
const Spiral kSpiral;

struct Rect {
    int x, y, w, h;
};

// Holds references to the payload and both pictures, so they must outlive Run; the reference is
// indexed with the destination's width, so both must share dimensions.
class Ref {
public:
    Ref(const std::vector<uint8_t>& p, int f, const RefPicture& r, RefPicture& d)
        : data(p), format(f), ref(r), dst(d) {}

    bool Run() {
        if (data.size() < 24) return false;
        // Negative quality selects intra decoding for every block; zero is rejected.
        const int32_t quality = static_cast<int32_t>(U32(0));
        // Offsets 0..2 start the tree-bit, long-word and spiral streams; offsets 3 and 4 bound the
        // coefficient nibbles, kept below in nibble units (twice the byte offset).
        uint32_t off[5];
        for (int i = 0; i < 5; ++i) {
            off[i] = U32(4 + 4 * i);
            if (off[i] > data.size()) return false;
        }
        if (off[3] > off[4] || quality == 0) return false;
        bitPos = off[0];
        longPos = off[1];
        spiralPos = off[2];
        nibble = 2ull * off[3];
        nibbleEnd = 2ull * off[4];
        // Magnitude is taken in 64 bits because negating INT32_MIN in 32 bits overflows; anything
        // above 100 acts as 100.
        int64_t q = quality < 0 ? -static_cast<int64_t>(quality) : quality;
        q = std::min<int64_t>(q, 100);
        // q=25 gives s=200 and q=75 gives 50; at q=75, kK1[0]=16 gives (800+50)/100 = 8, within
        // 8..255, and my[0] = (8·16384)>>13 = 16.
        const int s = q < 50 ? static_cast<int>(5000 / q) : static_cast<int>(200 - 2 * q);
        for (int i = 0; i < 64; ++i) {
            const int qy = std::clamp((kK1[i] * s + 50) / 100, 8, 255);
            const int qc = std::clamp((K2(i) * s + 50) / 100, 8, 255);
            my[i] = (qy * ScaleFactor(i)) >> 13;
            mc[i] = (qc * ScaleFactor(i)) >> 13;
        }
        for (Y = 0; Y < dst.height; Y += 8)
            for (X = 0; X < dst.width; X += 8) {
                if (quality < 0 ? !Intra8() : !Inter8()) return false;
                // Stream readers return 0 and clear ok instead of failing, so a block can report
                // true on exhausted data; ok is therefore checked after every block.
                if (!ok) return false;
            }
        return ok;
    }

private:
    uint32_t U32(std::size_t at) const {
        return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    }
    // Tree bits come from 32-bit little-endian words, read most significant bit first.
    int Bit() {
        if (bitsLeft == 0) {
            if (bitPos + 4 > data.size()) {
                ok = false;
                return 0;
            }
            word = U32(bitPos);
            bitPos += 4;
            bitsLeft = 32;
        }
        --bitsLeft;
        return (word >> bitsLeft) & 1;
    }
    int Bits(int n) {
        int v = 0;
        for (int i = 0; i < n; ++i)
            v = v * 2 + Bit();
        return v;
    }
    int Word() {
        if (longPos + 2 > data.size()) {
            ok = false;
            return 0;
        }
        const int w = data[longPos] | data[longPos + 1] << 8;
        longPos += 2;
        return w;
    }
    // Three bytes hold two 12-bit codes: one call returns the low 12 bits and saves the high 12,
    // and the next returns the saved code without reading. On exhaustion it returns 1, the zero
    // offset, with ok cleared.
    int SpiralCode() {
        if (spiralCount++ % 2 == 1) return spiralSecond;
        if (spiralPos + 3 > data.size()) {
            ok = false;
            return 1;
        }
        const int v = data[spiralPos] | data[spiralPos + 1] << 8 | data[spiralPos + 2] << 16;
        spiralPos += 3;
        spiralSecond = v >> 12;
        return v & 0xFFF;
    }
    // The low nibble of each byte comes first; positions at or past nibbleEnd clear ok and read as
    // 0, which Block takes as the end token.
    int Nibble() {
        if (nibble >= nibbleEnd) {
            ok = false;
            return 0;
        }
        const int b = data[nibble / 2];
        return nibble++ % 2 == 0 ? b & 15 : b >> 4;
    }

    // Source pixel of destination (x, y) under isometry e; sw, sh are the source's size.
    static void Iso(int e, int x, int y, int sw, int sh, int& sx, int& sy) {
        // Isometries 0..3 are identity, horizontal mirror, vertical mirror and both; 4..7 swap the
        // axes with the same kinds of flips, so the source is d.h wide. With e=1 and sw=4,
        // destination x=0 reads source x=3.
        switch (e) {
        case 0:
            sx = x, sy = y;
            break;
        case 1:
            sx = sw - 1 - x, sy = y;
            break;
        case 2:
            sx = x, sy = sh - 1 - y;
            break;
        case 3:
            sx = sw - 1 - x, sy = sh - 1 - y;
            break;
        case 4:
            sx = sw - 1 - y, sy = sh - 1 - x;
            break;
        case 5:
            sx = y, sy = sh - 1 - x;
            break;
        case 6:
            sx = sw - 1 - y, sy = x;
            break;
        default:
            sx = y, sy = x;
            break;
        }
    }
    // The whole sw×sh source is bounds-checked once, then the destination is filled pixel by
    // pixel; fromDst reads the picture being decoded, otherwise the reference.
    bool CopyRect(bool fromDst, int srcX, int srcY, Rect d, int e) {
        const int sw = e >= 4 ? d.h : d.w, sh = e >= 4 ? d.w : d.h;
        if (srcX < 0 || srcY < 0 || srcX + sw > dst.width || srcY + sh > dst.height) {
            ok = false;
            return false;
        }
        for (int y = 0; y < d.h; ++y)
            for (int x = 0; x < d.w; ++x) {
                int sx, sy;
                Iso(e, x, y, sw, sh, sx, sy);
                const std::size_t si = static_cast<std::size_t>(srcY + sy) * dst.width + srcX + sx;
                dst.At(d.x + x, d.y + y) = fromDst ? dst.pixels[si] : ref.pixels[si];
            }
        return true;
    }
    // Zero-offset identity copy from the reference at the same place.
    bool Keep(Rect r) { return CopyRect(false, r.x, r.y, r, 0); }
    bool SpiralCopy(Rect r) {
        const int n = SpiralCode();
        return CopyRect(false, r.x + kSpiral.dx[n], r.y + kSpiral.dy[n], r, 0);
    }
    int Column(int h) const {
        int c = X + 128 - h;
        if (c < 0)
            c += dst.width;
        else if (c >= dst.width)
            c -= dst.width;
        return c;
    }
    // v sits in bits 0..6 and h in bits 7..14; bit 15 picks the current picture at row Y-v+b or
    // the reference at row Y+64-v. Rows count from the block's top Y, with b=4 for halves and 4×4
    // nodes.
    bool LongInter(Rect r, int b) {
        const int e = Bits(3);
        const int w = Word();
        const int v = w & 127, h = (w >> 7) & 255;
        if (w >> 15) return CopyRect(true, Column(h), Y - v + b, r, e);
        return CopyRect(false, Column(h), Y + 64 - v, r, e);
    }
    // The isometry is 2·(2-bit code) + word bit 15, and the source is always the current picture.
    bool LongIntra(Rect r, int b) {
        const int ee = Bits(2);
        const int w = Word();
        return CopyRect(true, Column((w >> 7) & 255), Y - (w & 127) + b, r, ee * 2 + (w >> 15));
    }
    // Index n gives an offset from the block corner: (63-n%128, 6-n/128) in the current picture,
    // used for every intra window, or (31-n%64, 31-n/64) in the reference; bits 12..14 give the
    // isometry.
    bool WindowCopy(Rect r, bool intra) {
        const int w = Word();
        const int n = w & 0xFFF, e = (w >> 12) & 7;
        if (intra || (w >> 15)) return CopyRect(true, X + 63 - n % 128, Y + 6 - n / 128, r, e);
        return CopyRect(false, X + 31 - n % 64, Y + 31 - n / 64, r, e);
    }

    static Rect Top(Rect r) { return {r.x, r.y, r.w, r.h / 2}; }
    static Rect Bottom(Rect r) { return {r.x, r.y + r.h / 2, r.w, r.h / 2}; }
    static Rect Left(Rect r) { return {r.x, r.y, r.w / 2, r.h}; }
    static Rect Right(Rect r) { return {r.x + r.w / 2, r.y, r.w / 2, r.h}; }
    // && stops at the first failing quadrant, so no further bits are read after a failure.
    bool Quarters(Rect r, bool (Ref::*leaf)(Rect)) {
        return (this->*leaf)(Top(Left(r))) && (this->*leaf)(Top(Right(r))) &&
               (this->*leaf)(Bottom(Left(r))) && (this->*leaf)(Bottom(Right(r)));
    }

    // Prefix codes: 00 spiral, 010 long, 011 transform, 100 and 101 halves, 110 keep, 1110 four
    // 4×4 nodes; 1111 is invalid.
    bool Inter8() {
        const Rect r{X, Y, 8, 8};
        if (Bit() == 0) {
            if (Bit() == 0) return SpiralCopy(r);
            if (Bit() == 0) return LongInter(r, 0);
            return Transform();
        }
        if (Bit() == 0) {
            if (Bit() == 0) return InterHalf(Top(r)) && InterHalf(Bottom(r));
            return InterHalf(Left(r)) && InterHalf(Right(r));
        }
        if (Bit() == 0) return Keep(r);
        if (Bit() == 0) return Quarters(r, &Ref::Inter4);
        ok = false;
        return false;
    }
    // 00 spiral, 01 long with b=4, 10 split into two 4×4 across the long side, 11 keep.
    bool InterHalf(Rect r) {
        if (Bit() == 0) return Bit() == 0 ? SpiralCopy(r) : LongInter(r, 4);
        if (Bit() == 0)
            return r.w == 8 ? Inter4(Left(r)) && Inter4(Right(r)) : Inter4(Top(r)) && Inter4(Bottom(r));
        return Keep(r);
    }
    // After 00 spiral and 01 long, a 2-bit code selects keep, a 4×2 pair, a 2×4 pair or four 2×2.
    bool Inter4(Rect r) {
        if (Bit() == 0) return Bit() == 0 ? SpiralCopy(r) : LongInter(r, 4);
        switch (Bits(2)) {
        case 0:
            return Keep(r);
        case 1:
            return InterSmall(Top(r)) && InterSmall(Bottom(r));
        case 2:
            return InterSmall(Left(r)) && InterSmall(Right(r));
        default:
            return Quarters(r, &Ref::Inter2);
        }
    }
    // 0 spiral, 10 window, 110 keep, 111 two 2×2 halves cut across the long side.
    bool InterSmall(Rect r) {
        if (Bit() == 0) return SpiralCopy(r);
        if (Bit() == 0) return WindowCopy(r, false);
        if (Bit() == 0) return Keep(r);
        return r.w == 4 ? Inter2(Left(r)) && Inter2(Right(r)) : Inter2(Top(r)) && Inter2(Bottom(r));
    }
    bool Inter2(Rect r) {
        if (Bit() == 0) return SpiralCopy(r);
        if (Bit() == 0) return WindowCopy(r, false);
        return Keep(r);
    }

    // Intra codes: 00 and 01 halves, 10 quadrants, 110 transform, 111 long copy with b=0.
    bool Intra8() {
        const Rect r{X, Y, 8, 8};
        switch (Bits(2)) {
        case 0:
            return IntraHalf(Top(r)) && IntraHalf(Bottom(r));
        case 1:
            return IntraHalf(Left(r)) && IntraHalf(Right(r));
        case 2:
            return Quarters(r, &Ref::Intra4);
        default:
            return Bit() == 0 ? Transform() : LongIntra(r, 0);
        }
    }
    bool IntraHalf(Rect r) {
        if (Bit() == 0)
            return r.w == 8 ? Intra4(Left(r)) && Intra4(Right(r)) : Intra4(Top(r)) && Intra4(Bottom(r));
        return LongIntra(r, 4);
    }
    bool Intra4(Rect r) {
        switch (Bits(2)) {
        case 0:
            return LongIntra(r, 4);
        case 1:
            return IntraSmall(Top(r)) && IntraSmall(Bottom(r));
        case 2:
            return IntraSmall(Left(r)) && IntraSmall(Right(r));
        default:
            return Quarters(r, &Ref::IntraWindow);
        }
    }
    bool IntraWindow(Rect r) { return WindowCopy(r, true); }
    bool IntraSmall(Rect r) {
        if (Bit() == 0) return WindowCopy(r, true);
        return r.w == 4 ? IntraWindow(Left(r)) && IntraWindow(Right(r))
                        : IntraWindow(Top(r)) && IntraWindow(Bottom(r));
    }

    // Two-bit field to value: 0→1, 1→2, 2→-2, 3→-1.
    static int TwoBit(int v) { return v == 0 ? 1 : v == 1 ? 2 : v == 2 ? -2 : -1; }
    // Nibble to a nonzero value: 0..7 → 1..8, 8..15 → -8..-1.
    static int NibbleValue(int n) { return n <= 7 ? n + 1 : n - 16; }
    // Signed byte from two nibbles, high first: 15 then 13 gives -3.
    int ByteValue() {
        const int a = Nibble();
        const int b = Nibble();
        return (a >= 8 ? a - 16 : a) * 16 + b;
    }

    // Fills natural order, each value multiplied by its position's multiplier; k is the zigzag
    // position of the next value. mask marks columns holding stored values in its low byte and
    // rows in its high byte, starting with the DC at row 0, column 0.
    bool Block(int32_t out[64], uint16_t& mask, const int* mult) {
        std::fill(out, out + 64, 0);
        mask = 0x101;
        out[0] = ByteValue() * mult[0];
        int k = 1;
        bool bad = false;
        auto value = [&](int v) {
            // Storing past position 63 marks the block bad.
            if (k > 63) {
                bad = true;
                return;
            }
            out[kZigzag[k]] = v * mult[kZigzag[k]];
            mask |= 1 << (kZigzag[k] % 8) | 1 << (8 + kZigzag[k] / 8);
            ++k;
        };
        // Tokens: 0 ends, 1 skips 5, 14 skips 1, 2..7 skip t/2 and store -1 for odd t else 1. 8
        // and 9 read a nibble a for a skip of a/4+1 and a count from a%4, 10 stores two 2-bit
        // values, 11..13 store t-10 nibble values, 15 one byte. E.g. t=5 at k=1 stores -1 at
        // position 3.
        while (ok) {
            const int t = Nibble();
            bool stores = true;
            if (t == 0) break;
            if (t == 1) {
                k += 5;
                stores = false;
            } else if (t == 14) {
                k += 1;
                stores = false;
            } else if (t <= 7) {
                k += t / 2;
                value(t % 2 ? -1 : 1);
            } else if (t == 8) {
                // The t=8 count is m+2: two fields come from the first payload nibble, a third
                // (m=1) or fourth (m≥2) from a second, and a fifth from the high bits of a third
                // when m=3.
                const int a = Nibble();
                k += a / 4 + 1;
                const int m = a % 4;
                int fields[6];
                const int b = Nibble();
                fields[0] = b >> 2, fields[1] = b & 3;
                int count = 2;
                if (m >= 1) {
                    const int c = Nibble();
                    fields[2] = c >> 2, fields[3] = c & 3;
                    count = m == 1 ? 3 : 4;
                }
                if (m == 3) {
                    fields[4] = Nibble() >> 2;
                    count = 5;
                }
                for (int i = 0; i < count; ++i)
                    value(TwoBit(fields[i]));
            } else if (t == 9) {
                const int a = Nibble();
                k += a / 4 + 1;
                for (int i = 0; i <= a % 4; ++i)
                    value(NibbleValue(Nibble()));
            } else if (t == 10) {
                const int a = Nibble();
                value(TwoBit(a >> 2));
                value(TwoBit(a & 3));
            } else if (t <= 13) {
                for (int i = 0; i < t - 10; ++i)
                    value(NibbleValue(Nibble()));
            } else {
                value(ByteValue());
            }
            // Running past 64 positions fails; a value stored at 63 ends the block without an end
            // nibble, while a skip reaching 64 still needs one.
            if (bad || k > 64) return false;
            if (stores && k == 64) break;
        }
        return ok;
    }

    // Reads luma then two chroma blocks, inverts each in the order its mask selects, and writes
    // the 64 results as pixels in raster order from the block corner.
    bool Transform() {
        int32_t blocks[3][64];
        uint16_t masks[3];
        if (!Block(blocks[0], masks[0], my) || !Block(blocks[1], masks[1], mc) ||
            !Block(blocks[2], masks[2], mc)) {
            ok = false;
            return false;
        }
        for (int b = 0; b < 3; ++b)
            RefInverseDct(blocks[b], RefColumnsFirst(masks[b]));
        for (int i = 0; i < 64; ++i) {
            uint32_t pixel;
            if (!RefPixel(format, blocks[0][i], blocks[1][i], blocks[2][i], pixel)) {
                ok = false;
                return false;
            }
            dst.At(X + i % 8, Y + i / 8) = pixel;
        }
        return true;
    }

    const std::vector<uint8_t>& data;
    int format;
    const RefPicture& ref;
    RefPicture& dst;
    bool ok = true;
    // Byte positions of the tree-bit, long-word and spiral streams.
    std::size_t bitPos = 0, longPos = 0, spiralPos = 0;
    // Coefficient position and end, in nibbles.
    uint64_t nibble = 0, nibbleEnd = 0;
    uint32_t word = 0;
    int bitsLeft = 0;
    // An odd spiralCount means a second code is waiting in spiralSecond.
    int spiralCount = 0, spiralSecond = 0;
    int my[64], mc[64];
    int X = 0, Y = 0;
};

// Wrapping 32-bit arithmetic, as the decoder's lanes.
int32_t W(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// One 8-point integer inverse transform over c[0], c[step] … c[7·step], with step 8 for a column
// and 1 for a row. Every intermediate is wrapped to 32 bits by W before any shift, so results
// match lanes that overflow. Even inputs form p0..p3, odd inputs p4..p7, and the outputs are their
// sums and differences.
void Line(int32_t* c, int step) {
    const int64_t c0 = c[0], c1 = c[step], c2 = c[2 * step], c3 = c[3 * step], c4 = c[4 * step],
                  c5 = c[5 * step], c6 = c[6 * step], c7 = c[7 * step];
    const int32_t t10 = W(c0 + c4), t11 = W(c0 - c4), t13 = W(c2 + c6);
    const int32_t t12 = W((W(int64_t{3} * W(c2 - c6)) >> 1) - int64_t{t13});
    const int32_t p0 = W(int64_t{t10} + t13), p3 = W(int64_t{t10} - t13), p1 = W(int64_t{t11} + t12),
                  p2 = W(int64_t{t11} - t12);
    const int32_t z13 = W(c5 + c3), z10 = W(c5 - c3), z11 = W(c1 + c7), z12 = W(c1 - c7);
    const int32_t p7 = W(int64_t{z11} + z13);
    const int32_t u11 = W(int64_t{3} * W(int64_t{z11} - z13)) >> 1;
    const int32_t z5 = W(int64_t{30} * W(int64_t{z10} + z12));
    const int32_t u10 = W(int64_t{W(17 * int64_t{z12})} - z5) >> 4;
    const int32_t u12 = W(int64_t{z5} - W(40 * int64_t{z10})) >> 4;
    const int32_t p6 = W(int64_t{u12} - p7), p5 = W(int64_t{u11} - p6), p4 = W(int64_t{u10} + p5);
    const int32_t o[8] = {W(int64_t{p0} + p7), W(int64_t{p1} + p6), W(int64_t{p2} + p5), W(int64_t{p3} - p4),
                          W(int64_t{p3} + p4), W(int64_t{p2} - p5), W(int64_t{p1} - p6), W(int64_t{p0} - p7)};
    for (int i = 0; i < 8; ++i)
        c[i * step] = o[i];
}

} // namespace

// The row byte and column byte are compared as signed 8-bit values, so a value in row or column 7
// makes that byte negative. With only the DC both bytes are 1 and columns go first.
bool RefColumnsFirst(uint16_t p_Mask) {
    return static_cast<int8_t>(p_Mask >> 8) >= static_cast<int8_t>(p_Mask & 0xFF);
}

// Two passes of Line: columns first when p_ColumnsFirst is set, rows first otherwise.
void RefInverseDct(int32_t p_Block[64], bool p_ColumnsFirst) {
    for (int pass = 0; pass < 2; ++pass) {
        const bool columns = (pass == 0) == p_ColumnsFirst;
        for (int i = 0; i < 8; ++i) {
            if (columns)
                Line(p_Block + i, 8);
            else
                Line(p_Block + 8 * i, 1);
        }
    }
}

// Fails only when a chroma sample shifted down by 4 lies outside -256..511; channels are clamped
// otherwise. Format 0 packs 5-5-5 with a green of 0xF8 lowered to 0xF0, format 1 packs 5-6-5 with
// 0xFC lowered to 0xF8, others 0xRRGGBB. Y=0, Cb=0, Cr=160 gives r=10, c=16, R=144, G=120, B=128,
// and 0x49F0 in format 0.
bool RefPixel(int p_Format, int32_t p_Y, int32_t p_Cb, int32_t p_Cr, uint32_t& p_Pixel) {
    const int r = p_Cr >> 4, b = p_Cb >> 4;
    if (r < -256 || r > 511 || b < -256 || b > 511) return false;
    const int L = (p_Y >> 4) + 128;
    const int c = (16 * r + 8) / 10;
    const int R = std::clamp(L + c, 0, 255);
    const int G = std::clamp(L - (c >> 1) - b / 3, 0, 255);
    const int B = std::clamp(L + (p_Cb >> 3), 0, 255);
    if (p_Format == 0) {
        int g = G & 0xF8;
        if (g == 0xF8) g = 0xF0;
        p_Pixel = (R & 0xF8) << 7 | g << 2 | (B & 0xF8) >> 3;
    } else if (p_Format == 1) {
        int g = G & 0xFC;
        if (g == 0xFC) g = 0xF8;
        p_Pixel = (R & 0xF8) << 8 | g << 3 | (B & 0xF8) >> 3;
    } else {
        p_Pixel = static_cast<uint32_t>(R) << 16 | G << 8 | B;
    }
    return true;
}

// p_Destination's size sets the block grid; on a malformed payload it returns false and keeps the
// blocks decoded so far.
bool RefDecodePicture(const std::vector<uint8_t>& p_Payload, int p_Format, const RefPicture& p_Reference,
                      RefPicture& p_Destination) {
    return Ref(p_Payload, p_Format, p_Reference, p_Destination).Run();
}

// Little-endian bytes: four per pixel for format 2, two for any other.
std::vector<uint8_t> RefToBytes(const RefPicture& p_Picture, int p_Format) {
    const int bpp = p_Format == 2 ? 4 : 2;
    std::vector<uint8_t> out(p_Picture.pixels.size() * bpp);
    for (std::size_t i = 0; i < p_Picture.pixels.size(); ++i)
        for (int b = 0; b < bpp; ++b)
            out[i * bpp + b] = static_cast<uint8_t>(p_Picture.pixels[i] >> (8 * b));
    return out;
}

// Inverse of RefToBytes; p_Bytes must hold at least width·height·bpp bytes.
RefPicture RefFromBytes(const std::vector<uint8_t>& p_Bytes, int p_Width, int p_Height, int p_Format) {
    const int bpp = p_Format == 2 ? 4 : 2;
    RefPicture p{p_Width, p_Height, std::vector<uint32_t>(static_cast<std::size_t>(p_Width) * p_Height)};
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        for (int b = 0; b < bpp; ++b)
            p.pixels[i] |= static_cast<uint32_t>(p_Bytes[i * bpp + b]) << (8 * b);
    return p;
}

// HNM video decoding: creation of the decoding state, dequantisation, coefficient tokens and the
// intra and inter block trees. Every stream read is bounded by its stream's end and every copy's
// source rectangle by the picture, so a damaged picture is refused, never overrun.
#include "media/movie/hnm_codec.h"

#include "framework/bytereader.h"

#include "media/movie/hnm_kernels.h"
#include "media/movie/hnm_tables.h"
#include "platform/cpu.h"
#include "platform/dispatch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

namespace {

std::atomic<HnmKernelFamily> g_Family{HnmKernelFamily::Auto};

using KernelRow = platform::FormRow<const HnmKernelSet*>;

const KernelRow (&Forms())[3] {
    static const KernelRow rows[3] = {{"avx2", platform::kHostAvx2, HnmKernels_Avx2()},
                                      {"sse2", platform::kHostSse2, HnmKernels_Sse2()},
                                      {"plain", 0, &HnmCodec_PlainKernels()}};
    return rows;
}

const HnmKernelSet* Usable(const char* p_Name) {
    const KernelRow* row = platform::FindForm(Forms(), p_Name, platform::HostSimd());
    return row != nullptr ? row->entry : nullptr;
}

const HnmKernelSet& ChooseKernels() {
    // The processor's best family, found once.
    static const HnmKernelSet* const best = platform::Pick(Forms(), platform::HostSimd()).entry;
    const HnmKernelSet* chosen = nullptr;
    switch (g_Family.load()) {
    case HnmKernelFamily::Auto:
        return *best;
    case HnmKernelFamily::Sse2:
        chosen = Usable("sse2");
        break;
    case HnmKernelFamily::Avx2:
        chosen = Usable("avx2");
        break;
    case HnmKernelFamily::Plain:
        break;
    }
    return chosen != nullptr ? *chosen : HnmCodec_PlainKernels();
}

// Everything that depends on the width and the pixel size, so that the decoder only adds
// precomputed offsets.
void HnmCodec_BuildFormatTables(HnmCodecState* st, int p_Height, int p_Width, int bpp) {
    st->bytesPerPixel = bpp;
    st->height = p_Height;
    st->width = p_Width;
    st->pitch = p_Width * bpp;
    const int p = st->pitch;

    for (int shape = 0; shape < 7; ++shape) {
        for (int i = 0; i < 16; ++i) {
            const HnmPiecePosition pos = HnmCodec_PiecePosition(shape, i);
            st->pieceOffset[shape][i] = pos.y * p + pos.x * bpp;
        }
    }
    const HnmCopyRoutine* copies = HnmCopyTable(bpp);
    std::copy(copies, copies + 56, st->copies);
    const HnmCopyRoutine* rowCopies = HnmRowCopyTable(bpp);
    std::copy(rowCopies, rowCopies + 7, st->rowCopies);
    for (int n = 0; n < 4096; ++n)
        st->spiral[n] = HnmSpiral[n].dy * p_Width + HnmSpiral[n].dx;
    int n = 0;
    for (int dy = 31; dy >= -32; --dy)
        for (int dx = 31; dx >= -32; --dx)
            st->referenceWindow[n++] = dy * p + dx * bpp;
    n = 0;
    for (int dy = 6; dy >= -25; --dy)
        for (int dx = 63; dx >= -64; --dx)
            st->currentWindow[n++] = dy * p + dx * bpp;
    for (int i = -1024; i < 1024; ++i) {
        int t = (i + 128) * bpp;
        if (t < 0)
            t += p;
        else if (t >= p)
            t -= p;
        st->columnWrap[i + 1024] = t;
    }
}

HnmCodecState* CreateState(int p_Height, int p_Width, int p_FormatCode) {
    if (!HnmCodec_SizeServed(p_Height, p_Width)) return nullptr;
    auto* st = new (std::nothrow) HnmCodecState{};
    if (st == nullptr) return nullptr;
    HnmCodec_BuildFormatTables(st, p_Height, p_Width, p_FormatCode == 2 ? 4 : 2);
    st->formatCode = p_FormatCode;
    st->kernels = &ChooseKernels();
    st->output = st->kernels->output[p_FormatCode];
    if (const HnmCopyRoutine* rowCopies = st->kernels->rowCopies[st->bytesPerPixel == 4 ? 1 : 0])
        std::copy(rowCopies, rowCopies + 7, st->rowCopies);
    return st;
}

// Readers of the four streams of one picture. A read past a stream's end yields zeros and marks
// the picture as refused; the tree then winds down without effect.
struct Streams {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t bitPos = 0;
    uint32_t word = 0;
    int bitsLeft = 0;
    std::size_t longPos = 0;
    std::size_t spiralPos = 0;
    bool spiralHasSecond = false;
    uint32_t spiralSecond = 0;
    std::size_t nibblePos = 0, nibbleEnd = 0; // in nibbles
    int status = HNM_OK;

    void Fail(int p_Code) {
        if (status == HNM_OK) status = p_Code;
    }
    uint32_t Bit() {
        if (bitsLeft == 0) {
            if (size - bitPos < 4) {
                Fail(HNM_ERR_STREAM);
                return 0;
            }
            word = CByteReader(data, size).U32At(bitPos);
            bitPos += 4;
            bitsLeft = 32;
        }
        --bitsLeft;
        return (word >> bitsLeft) & 1;
    }
    uint32_t Bits(int p_Count) {
        uint32_t v = 0;
        while (p_Count-- > 0)
            v = v << 1 | Bit();
        return v;
    }
    uint32_t Word16() {
        if (size - longPos < 2) {
            Fail(HNM_ERR_STREAM);
            return 0;
        }
        const uint32_t w = data[longPos] | static_cast<uint32_t>(data[longPos + 1]) << 8;
        longPos += 2;
        return w;
    }
    int SpiralCode() {
        if (spiralHasSecond) {
            spiralHasSecond = false;
            return static_cast<int>(spiralSecond);
        }
        if (size - spiralPos < 3) {
            Fail(HNM_ERR_STREAM);
            return 1; // (0, 0)
        }
        const uint32_t v = data[spiralPos] | static_cast<uint32_t>(data[spiralPos + 1]) << 8 |
                           static_cast<uint32_t>(data[spiralPos + 2]) << 16;
        spiralPos += 3;
        spiralHasSecond = true;
        spiralSecond = v >> 12;
        return static_cast<int>(v & 0xFFF);
    }
    int Nibble() {
        if (nibblePos >= nibbleEnd) {
            Fail(HNM_ERR_STREAM);
            return 0;
        }
        const int n = (data[nibblePos >> 1] >> ((nibblePos & 1) << 2)) & 15;
        ++nibblePos;
        return n;
    }
};

constexpr int kTwoBitValue[4] = {1, 2, -2, -1};
// Tokens 1 to 7 and 14: the zeros they skip before their value, and the value (0 for none).
constexpr int kShortRun[16] = {0, 5, 1, 1, 2, 2, 3, 3, 0, 0, 0, 0, 0, 0, 1, 0};
constexpr int kShortValue[16] = {0, 0, 1, -1, 1, -1, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int NibbleValue(int p_N) {
    return p_N < 8 ? p_N + 1 : p_N - 16;
}
constexpr int ByteValue(int p_A, int p_B) {
    return (p_A < 8 ? p_A : p_A - 16) * 16 + p_B;
}

// One step of the fast coefficient decoder, by a token and the nibble after it (a byte of the
// stream): the zeros the token skips, the values it puts (up to three) and its values. The first
// value is complete but for token 15, whose second nibble is added (lowNibble 15); a second or
// third value may be the value of nibble 2 or 3 (all-ones selectors). Tokens 0, 8 and 9 are not
// stepped this way.
struct alignas(8) TokenStep {
    uint8_t skip, count, lowNibble;
    int8_t first, second, secondNibble, thirdNibble;
};
constexpr uint32_t kLongTokens = 1u << 8 | 1u << 9;
// The nibbles each stepped token takes, 4 bits a token: a shift of a constant puts the next
// token's position one table read sooner than a field of the step would.
constexpr uint64_t kStepNibbles = [] {
    constexpr int nibbles[16] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 2, 2, 3, 4, 1, 3};
    uint64_t packed = 0;
    for (int t = 0; t < 16; ++t)
        packed |= static_cast<uint64_t>(nibbles[t]) << (4 * t);
    return packed;
}();
constexpr std::array<TokenStep, 256> kTokenSteps = [] {
    std::array<TokenStep, 256> steps{};
    for (int n = 0; n < 16; ++n) {
        auto at = [&](int t) -> TokenStep& { return steps[n << 4 | t]; };
        at(1) = {5, 0, 0, 0, 0, 0, 0};
        at(14) = {1, 0, 0, 0, 0, 0, 0};
        for (int t = 2; t < 8; ++t)
            at(t) = {static_cast<uint8_t>(kShortRun[t]), 1, 0, static_cast<int8_t>(kShortValue[t]), 0, 0, 0};
        at(10) = {0, 2, 0, static_cast<int8_t>(kTwoBitValue[n >> 2]), static_cast<int8_t>(kTwoBitValue[n & 3]), 0,
                  0};
        const auto value = static_cast<int8_t>(NibbleValue(n));
        at(11) = {0, 1, 0, value, 0, 0, 0};
        at(12) = {0, 2, 0, value, 0, -1, 0};
        at(13) = {0, 3, 0, value, 0, -1, -1};
        at(15) = {0, 1, 15, static_cast<int8_t>(ByteValue(n, 0)), 0, 0, 0};
    }
    return steps;
}();
constexpr std::array<int8_t, 16> kNibbleValues = [] {
    std::array<int8_t, 16> v{};
    for (int n = 0; n < 16; ++n)
        v[n] = static_cast<int8_t>(NibbleValue(n));
    return v;
}();
// Zigzag positions run on to 71 (a token starting at 64 may skip to 69 and store at two more):
// past 63 they name natural position 63, which no live token has written (a value there ends the
// block), so the zeros stored there are harmless.
constexpr std::array<uint8_t, 72> kZigzagPadded = [] {
    std::array<uint8_t, 72> z{};
    for (int k = 0; k < 72; ++k)
        z[k] = HnmZigzag[std::min(k, 63)];
    return z;
}();
// Mask bits of `count` values put from zigzag position `at`: [at][count]. A zero run from 64
// reaches 69 before it is refused.
constexpr std::array<std::array<uint16_t, 6>, 72> kMaskRun = [] {
    std::array<std::array<uint16_t, 6>, 72> m{};
    for (int at = 0; at < 72; ++at)
        for (int count = 0; count < 6; ++count)
            for (int i = 0; i < count && at + i < 64; ++i)
                m[at][count] = static_cast<uint16_t>(m[at][count] | HnmMaskBits(HnmZigzag[at + i]));
    return m;
}();

class Decoder {
public:
    Decoder(HnmCodecState& p_State, Streams& p_Streams, const uint8_t* p_Reference, uint8_t* p_Destination)
        : st(p_State), in(p_Streams), ref(p_Reference), dst(p_Destination) {}

    void Run(bool p_Intra) {
        for (y = 0; y < st.height && in.status == HNM_OK; y += 8) {
            for (x = 0; x < st.width && in.status == HNM_OK; x += 8) {
                mb = static_cast<std::ptrdiff_t>(y) * st.pitch +
                     static_cast<std::ptrdiff_t>(x) * st.bytesPerPixel;
                if (p_Intra)
                    Intra8x8();
                else
                    Inter8x8();
            }
        }
    }

private:
    // ---- leaves ----
    // Copies into piece (shape, index) from pixel (sx, sy) of a source picture, refusing a source
    // rectangle that leaves the picture.
    void Copy(const uint8_t* p_Picture, int p_Sx, int p_Sy, int p_Shape, int p_Index, int p_Isometry) {
        if (in.status != HNM_OK) return;
        int sw = HnmShapeWidth[p_Shape], sh = HnmShapeHeight[p_Shape];
        if (p_Isometry >= 4) std::swap(sw, sh);
        if (p_Sx < 0 || p_Sy < 0 || p_Sx > st.width - sw || p_Sy > st.height - sh) {
            in.Fail(HNM_ERR_VECTOR);
            return;
        }
        if (p_Picture == nullptr) {
            in.Fail(HNM_ERR_STATE);
            return;
        }
        const uint8_t* source = p_Picture + static_cast<std::ptrdiff_t>(p_Sy) * st.pitch +
                                static_cast<std::ptrdiff_t>(p_Sx) * st.bytesPerPixel;
        uint8_t* target = dst + mb + st.pieceOffset[p_Shape][p_Index];
        if (p_Isometry == 0) {
            // Whole rows give the pixel-by-pixel result unless the source lies a little to the
            // left on the same rows of this picture, where each pixel repeats along the row.
            const HnmPiecePosition pos = HnmCodec_PiecePosition(p_Shape, p_Index);
            const int dx = x + pos.x - p_Sx;
            if (p_Picture != dst || p_Sy != y + pos.y || dx <= 0 || dx >= sw) {
                st.rowCopies[p_Shape](source, target, st.pitch);
                return;
            }
        }
        st.copies[8 * p_Shape + p_Isometry](source, target, st.pitch);
    }
    void Keep(int p_Shape, int p_Index) {
        const HnmPiecePosition pos = HnmCodec_PiecePosition(p_Shape, p_Index);
        Copy(ref, x + pos.x, y + pos.y, p_Shape, p_Index, 0);
    }
    void Spiral(int p_Shape, int p_Index) {
        const int code = in.SpiralCode();
        const HnmPiecePosition pos = HnmCodec_PiecePosition(p_Shape, p_Index);
        Copy(ref, x + pos.x + HnmSpiral[code].dx, y + pos.y + HnmSpiral[code].dy, p_Shape, p_Index, 0);
    }
    int WrappedColumn(uint32_t p_Word) const {
        const int h = static_cast<int>((p_Word >> 7) & 0xFF);
        return st.columnWrap[x - h + 1024] / st.bytesPerPixel;
    }
    // Long copy; b is the row bias of copies from the picture being decoded.
    void LongInter(int p_Shape, int p_Index, int p_Bias) {
        const int isometry = static_cast<int>(in.Bits(3));
        const uint32_t w = in.Word16();
        const int v = static_cast<int>(w & 0x7F);
        if (w & 0x8000)
            Copy(dst, WrappedColumn(w), y - v + p_Bias, p_Shape, p_Index, isometry);
        else
            Copy(ref, WrappedColumn(w), y + 64 - v, p_Shape, p_Index, isometry);
    }
    void LongIntra(int p_Shape, int p_Index, int p_Bias) {
        const int high = static_cast<int>(in.Bits(2));
        const uint32_t w = in.Word16();
        const int isometry = high * 2 + static_cast<int>(w >> 15);
        Copy(dst, WrappedColumn(w), y - static_cast<int>(w & 0x7F) + p_Bias, p_Shape, p_Index, isometry);
    }
    void Window(int p_Shape, int p_Index, bool p_Intra) {
        const uint32_t w = in.Word16();
        const int n = static_cast<int>(w & 0xFFF);
        const int isometry = static_cast<int>((w >> 12) & 7);
        if (p_Intra || (w & 0x8000))
            Copy(dst, x + 63 - (n & 127), y + 6 - (n >> 7), p_Shape, p_Index, isometry);
        else
            Copy(ref, x + 31 - (n & 63), y + 31 - (n >> 6), p_Shape, p_Index, isometry);
    }
    void DecodeDctBlock() {
        if (in.status != HNM_OK) return;
        DecodeCoefficients();
        if (in.status != HNM_OK) return;
        for (int b = 0; b < 3; ++b)
            st.kernels->inverseDct(st.blocks[b], st.masks[b]);
        if (!st.output(st.blocks[0], st.blocks[1], st.blocks[2], dst + mb, st.pitch)) in.Fail(HNM_ERR_COLOUR);
    }

    // One leaf reads at most 573 nibbles, and each 16-nibble window starts at a nibble the leaf
    // reads: with 640 left, the fast reads need no bound check.
    static constexpr std::size_t kLeafNibbles = 640;

    struct CheckedNibbles {
        Streams& in;
        int operator()() { return in.Nibble(); }
    };

    void DecodeCoefficients() {
        if (in.nibbleEnd - in.nibblePos >= kLeafNibbles)
            DecodeCoefficientsFast();
        else
            DecodeCoefficientsWith(CheckedNibbles{in});
    }

    // The three blocks cleared by whole vectors: a string store is slow to start for so few
    // bytes, and the compiler turns a loop or a memset into one.
    using Lanes = int32_t __attribute__((vector_size(16), may_alias));
    static_assert(sizeof(HnmCodecState::blocks) % sizeof(Lanes) == 0);
    template <std::size_t... I> static void ClearLanes(Lanes* p_Lanes, std::index_sequence<I...>) {
        ((p_Lanes[I] = Lanes{}), ...);
    }
    void ClearBlocks() {
        ClearLanes(reinterpret_cast<Lanes*>(st.blocks),
                   std::make_index_sequence<sizeof(HnmCodecState::blocks) / sizeof(Lanes)>{});
    }

    // The general form, every read checked against the stream's end: for the leaves near it.
    template <typename NibbleReader> NibbleReader DecodeCoefficientsWith(NibbleReader nibble) {
        ClearBlocks();
        for (int b = 0; b < 3 && in.status == HNM_OK; ++b) {
            int32_t* block = st.blocks[b];
            const int32_t* mult = b == 0 ? st.multiplierLuma : st.multiplierChroma;
            uint16_t mask = 0x101;
            {
                const int a = nibble();
                block[0] = ByteValue(a, nibble()) * mult[0];
            }
            int k = 1;
            bool overrun = false;
            auto put = [&](int p_Value) {
                if (k >= 64) {
                    overrun = true;
                    return;
                }
                const int n = HnmZigzag[k];
                block[n] = p_Value * mult[k];
                mask |= HnmMaskBits(n);
                ++k;
            };
            for (;;) {
                const int t = nibble();
                if (t == 0) break;
                bool stored = true;
                if (t < 8 || t == 14) {
                    // The short tokens (a zero run, or a short run and a value of 1 or -1), the
                    // most frequent ones, without a jump on the token: a value that does not fit
                    // goes to a scratch cell, as the overrun it is.
                    const int value = kShortValue[t];
                    stored = value != 0;
                    k += kShortRun[t];
                    const bool fits = k < 64;
                    const bool write = stored && fits;
                    const int at = fits ? k : 63;
                    const int n = HnmZigzag[at];
                    int32_t scratch;
                    *(write ? block + n : &scratch) = value * mult[at];
                    mask |= write ? HnmMaskBits(n) : 0;
                    overrun |= stored && !fits;
                    k += write;
                    if (overrun || k > 64) {
                        in.Fail(HNM_ERR_COEFFICIENT);
                        break;
                    }
                    if (stored && k == 64) break;
                    continue;
                }
                switch (t) {
                case 1:
                    k += 5;
                    stored = false;
                    break;
                case 14:
                    k += 1;
                    stored = false;
                    break;
                case 2:
                case 3:
                case 4:
                case 5:
                case 6:
                case 7:
                    k += t / 2;
                    put(t & 1 ? -1 : 1);
                    break;
                case 8: {
                    const int a = nibble();
                    k += (a >> 2) + 1;
                    const int m = a & 3;
                    const int b1 = nibble();
                    put(kTwoBitValue[b1 >> 2]);
                    put(kTwoBitValue[b1 & 3]);
                    if (m >= 1) {
                        const int c = nibble();
                        put(kTwoBitValue[c >> 2]);
                        if (m >= 2) put(kTwoBitValue[c & 3]);
                        if (m == 3) put(kTwoBitValue[nibble() >> 2]);
                    }
                    break;
                }
                case 9: {
                    const int a = nibble();
                    k += (a >> 2) + 1;
                    for (int i = 0; i <= (a & 3); ++i)
                        put(NibbleValue(nibble()));
                    break;
                }
                case 10: {
                    const int a = nibble();
                    put(kTwoBitValue[a >> 2]);
                    put(kTwoBitValue[a & 3]);
                    break;
                }
                case 11:
                case 12:
                case 13:
                    for (int i = 10; i < t; ++i)
                        put(NibbleValue(nibble()));
                    break;
                case 15: {
                    const int a = nibble();
                    put(ByteValue(a, nibble()));
                    break;
                }
                }
                if (overrun || k > 64) {
                    in.Fail(HNM_ERR_COEFFICIENT);
                    break;
                }
                if (stored && k == 64) break;
            }
            st.masks[b] = mask;
        }
        return nibble;
    }

    // The next 16 nibbles from a nibble position; the leaf's margin keeps the 8 bytes inside the
    // stream.
    static uint64_t NibbleWindow(const uint8_t* p_Data, std::size_t p_Pos) {
        uint64_t w;
        std::memcpy(&w, p_Data + (p_Pos >> 1), sizeof w);
        return w >> ((p_Pos & 1) << 2);
    }

    // The same tokens as DecodeCoefficientsWith, read from 16-nibble windows without a jump on
    // the token's values: each token stores as many values as its kind can put (three, or five
    // for tokens 8 and 9) from its first position on, those it does not put being zeros at
    // positions no token has written yet, highest first, so that a value put at 63 survives the
    // zeros past it. The jumps left are the block's end and tokens 8 and 9.
    void DecodeCoefficientsFast() {
        ClearBlocks();
        const uint8_t* data = in.data;
        std::size_t pos = in.nibblePos;
        for (int b = 0; b < 3; ++b) {
            int32_t* block = st.blocks[b];
            const int32_t* mult = b == 0 ? st.multiplierLuma : st.multiplierChroma;
            const uint64_t dc = NibbleWindow(data, pos);
            block[0] = ByteValue(static_cast<int>(dc & 15), static_cast<int>((dc >> 4) & 15)) * mult[0];
            pos += 2;
            uint32_t mask = 0x101;
            int k = 1;
            for (;;) {
                const uint64_t w = NibbleWindow(data, pos);
                const auto t = static_cast<unsigned>(w & 15);
                if (t == 0) {
                    ++pos;
                    break;
                }
                if (kLongTokens >> t & 1) {
                    // Zeros, then up to four nibble values (9) or five two-bit values (8), as
                    // many as the next nibble says; the values it does not put are zeros again.
                    auto nibbleAt = [w](int p_I) { return static_cast<int>((w >> (4 * p_I)) & 15); };
                    const int a = nibbleAt(1);
                    const int at = k + (a >> 2) + 1;
                    const int count = (a & 3) + (t == 8 ? 2 : 1);
                    if (at + count > 64) {
                        in.Fail(HNM_ERR_COEFFICIENT);
                        return;
                    }
                    int values[5];
                    if (t == 8) {
                        for (int i = 0; i < 5; ++i)
                            values[i] = kTwoBitValue[(nibbleAt(2 + i / 2) >> (i & 1 ? 0 : 2)) & 3];
                        pos += 3 + (count > 2) + (count > 4);
                    } else {
                        for (int i = 0; i < 4; ++i)
                            values[i] = kNibbleValues[nibbleAt(2 + i)];
                        values[4] = 0;
                        pos += 2 + count;
                    }
                    for (int i = 4; i >= 0; --i)
                        block[kZigzagPadded[at + i]] = (values[i] & -(i < count)) * mult[at + i];
                    mask |= kMaskRun[at][count];
                    k = at + count;
                    if (k == 64) break;
                    continue;
                }
                const TokenStep& step = kTokenSteps[w & 0xFF];
                const int count = step.count;
                const int at = k + step.skip;
                const auto n2 = static_cast<int>((w >> 8) & 15), n3 = static_cast<int>((w >> 12) & 15);
                const int first = step.first + (n2 & step.lowNibble);
                const int second = step.second + (kNibbleValues[n2] & step.secondNibble);
                const int third = kNibbleValues[n3] & step.thirdNibble;
                block[kZigzagPadded[at + 2]] = third * mult[at + 2];
                block[kZigzagPadded[at + 1]] = second * mult[at + 1];
                block[kZigzagPadded[at]] = first * mult[at];
                mask |= kMaskRun[at][count];
                pos += (kStepNibbles >> (4 * t)) & 15;
                k = at + count;
                if (k >= 64) {
                    // Past the end is refused; a value at 63 ends the block, a run of zeros
                    // to 64 leaves it to the next token.
                    if (k > 64) {
                        in.Fail(HNM_ERR_COEFFICIENT);
                        return;
                    }
                    if (count != 0) break;
                }
            }
            st.masks[b] = static_cast<uint16_t>(mask);
        }
        in.nibblePos = pos;
    }

    // ---- inter tree ----
    void Inter8x8() {
        if (in.Bit() == 0) {
            if (in.Bit() == 0)
                Spiral(HNM_8x8, 0);
            else if (in.Bit() == 0)
                LongInter(HNM_8x8, 0, 0);
            else
                DecodeDctBlock();
        } else if (in.Bit() == 0) {
            const int shape = in.Bit() == 0 ? HNM_8x4 : HNM_4x8;
            InterHalf(shape, 0);
            InterHalf(shape, 1);
        } else if (in.Bit() == 0) {
            Keep(HNM_8x8, 0);
        } else if (in.Bit() == 0) {
            for (int q = 0; q < 4; ++q)
                Inter4x4(q);
        } else {
            in.Fail(HNM_ERR_CODE);
        }
    }
    void InterHalf(int p_Shape, int p_Index) {
        if (in.Bit() == 0) {
            if (in.Bit() == 0)
                Spiral(p_Shape, p_Index);
            else
                LongInter(p_Shape, p_Index, 4);
        } else if (in.Bit() == 0) {
            if (p_Shape == HNM_8x4) {
                Inter4x4(2 * p_Index);
                Inter4x4(2 * p_Index + 1);
            } else {
                Inter4x4(p_Index);
                Inter4x4(p_Index + 2);
            }
        } else {
            Keep(p_Shape, p_Index);
        }
    }
    void Inter4x4(int p_Quarter) {
        if (in.Bit() == 0) {
            if (in.Bit() == 0)
                Spiral(HNM_4x4, p_Quarter);
            else
                LongInter(HNM_4x4, p_Quarter, 4);
            return;
        }
        switch (in.Bits(2)) {
        case 0:
            Keep(HNM_4x4, p_Quarter);
            break;
        case 1:
            InterSmall(HNM_4x2, 2 * p_Quarter);
            InterSmall(HNM_4x2, 2 * p_Quarter + 1);
            break;
        case 2:
            InterSmall(HNM_2x4, 2 * p_Quarter);
            InterSmall(HNM_2x4, 2 * p_Quarter + 1);
            break;
        default:
            for (int i = 0; i < 4; ++i)
                Inter2x2(4 * p_Quarter + i);
            break;
        }
    }
    void InterSmall(int p_Shape, int p_Index) {
        if (in.Bit() == 0) {
            Spiral(p_Shape, p_Index);
        } else if (in.Bit() == 0) {
            Window(p_Shape, p_Index, false);
        } else if (in.Bit() == 0) {
            Keep(p_Shape, p_Index);
        } else {
            const int first = SmallHalf(p_Shape, p_Index);
            Inter2x2(first);
            Inter2x2(first + (p_Shape == HNM_4x2 ? 1 : 2));
        }
    }
    void Inter2x2(int p_Index) {
        if (in.Bit() == 0)
            Spiral(HNM_2x2, p_Index);
        else if (in.Bit() == 0)
            Window(HNM_2x2, p_Index, false);
        else
            Keep(HNM_2x2, p_Index);
    }
    // First 2x2 piece of a 4x2 (left) or 2x4 (top) piece.
    static int SmallHalf(int p_Shape, int p_Index) {
        return p_Shape == HNM_4x2 ? 2 * p_Index : ((2 * p_Index) & ~3) + (p_Index & 1);
    }

    // ---- intra tree ----
    void Intra8x8() {
        switch (in.Bits(2)) {
        case 0:
            IntraHalf(HNM_8x4, 0);
            IntraHalf(HNM_8x4, 1);
            break;
        case 1:
            IntraHalf(HNM_4x8, 0);
            IntraHalf(HNM_4x8, 1);
            break;
        case 2:
            for (int q = 0; q < 4; ++q)
                Intra4x4(q);
            break;
        default:
            if (in.Bit() == 0)
                DecodeDctBlock();
            else
                LongIntra(HNM_8x8, 0, 0);
            break;
        }
    }
    void IntraHalf(int p_Shape, int p_Index) {
        if (in.Bit() != 0) {
            LongIntra(p_Shape, p_Index, 4);
        } else if (p_Shape == HNM_8x4) {
            Intra4x4(2 * p_Index);
            Intra4x4(2 * p_Index + 1);
        } else {
            Intra4x4(p_Index);
            Intra4x4(p_Index + 2);
        }
    }
    void Intra4x4(int p_Quarter) {
        switch (in.Bits(2)) {
        case 0:
            LongIntra(HNM_4x4, p_Quarter, 4);
            break;
        case 1:
            IntraSmall(HNM_4x2, 2 * p_Quarter);
            IntraSmall(HNM_4x2, 2 * p_Quarter + 1);
            break;
        case 2:
            IntraSmall(HNM_2x4, 2 * p_Quarter);
            IntraSmall(HNM_2x4, 2 * p_Quarter + 1);
            break;
        default:
            for (int i = 0; i < 4; ++i)
                Window(HNM_2x2, 4 * p_Quarter + i, true);
            break;
        }
    }
    void IntraSmall(int p_Shape, int p_Index) {
        if (in.Bit() == 0) {
            Window(p_Shape, p_Index, true);
        } else {
            const int first = SmallHalf(p_Shape, p_Index);
            Window(HNM_2x2, first, true);
            Window(HNM_2x2, first + (p_Shape == HNM_4x2 ? 1 : 2), true);
        }
    }

    HnmCodecState& st;
    Streams& in;
    const uint8_t* ref;
    uint8_t* dst;
    int x = 0, y = 0;
    std::ptrdiff_t mb = 0;
};

} // namespace

HnmPiecePosition HnmCodec_PiecePosition(int p_Shape, int p_Index) {
    auto quarter = [](int q) { return HnmPiecePosition{4 * (q & 1), 4 * ((q >> 1) & 1)}; };
    switch (p_Shape) {
    case HNM_4x8:
        return {4 * (p_Index & 1), 0};
    case HNM_8x4:
        return {0, 4 * (p_Index & 1)};
    case HNM_4x4:
        return quarter(p_Index);
    case HNM_2x4: {
        const HnmPiecePosition q = quarter(p_Index >> 1);
        return {q.x + 2 * (p_Index & 1), q.y};
    }
    case HNM_4x2: {
        const HnmPiecePosition q = quarter(p_Index >> 1);
        return {q.x, q.y + 2 * (p_Index & 1)};
    }
    case HNM_2x2: {
        const HnmPiecePosition q = quarter(p_Index >> 2);
        return {q.x + 2 * (p_Index & 1), q.y + 2 * ((p_Index >> 1) & 1)};
    }
    default:
        return {0, 0};
    }
}

const HnmKernelSet* HnmCodec_Sse2Kernels() {
    return Usable("sse2");
}

const HnmKernelSet* HnmCodec_Avx2Kernels() {
    return Usable("avx2");
}

void HnmCodec_SetKernelFamily(HnmKernelFamily p_Family) {
    g_Family.store(p_Family);
}

bool HnmCodec_SizeServed(int p_Height, int p_Width) {
    return p_Width > 0 && p_Width <= HnmMaxWidth && p_Width % 8 == 0 && p_Height > 0 &&
           p_Height <= HnmMaxHeight && p_Height % 8 == 0;
}

HnmCodecState* HnmCodec_Init15(int p_Height, int p_Width) {
    return CreateState(p_Height, p_Width, 0);
}
HnmCodecState* HnmCodec_Init16(int p_Height, int p_Width) {
    return CreateState(p_Height, p_Width, 1);
}
HnmCodecState* HnmCodec_Init32(int p_Height, int p_Width) {
    return CreateState(p_Height, p_Width, 2);
}
void HnmCodec_Free(HnmCodecState* p_State) {
    delete p_State;
}

bool HnmCodec_SetQuality(HnmCodecState* p_State, int p_Quality) {
    if (p_Quality <= 0) return false;
    const int q = std::min(p_Quality, 100);
    const int s = q < 50 ? 5000 / q : 200 - 2 * q;
    int32_t luma[64], chroma[64];
    for (int i = 0; i < 64; ++i) {
        p_State->quantLuma[i] = std::clamp((HnmLumaQuant[i] * s + 50) / 100, 8, 255);
        p_State->quantChroma[i] = std::clamp((HnmChromaQuant[i] * s + 50) / 100, 8, 255);
        luma[i] = (p_State->quantLuma[i] * HnmScaleFactors[i]) >> 13;
        chroma[i] = (p_State->quantChroma[i] * HnmScaleFactors[i]) >> 13;
    }
    for (int k = 0; k < 64; ++k) {
        p_State->multiplierLuma[k] = luma[HnmZigzag[k]];
        p_State->multiplierChroma[k] = chroma[HnmZigzag[k]];
    }
    std::fill(std::begin(p_State->multiplierLuma) + 64, std::end(p_State->multiplierLuma), 0);
    std::fill(std::begin(p_State->multiplierChroma) + 64, std::end(p_State->multiplierChroma), 0);
    return true;
}

int HnmCodec_DecodeFrame(const uint8_t* p_Payload, std::size_t p_Size, const uint8_t* p_Reference,
                         uint8_t* p_Destination, HnmCodecState* p_State) {
    if (p_State == nullptr || p_Destination == nullptr || (p_Payload == nullptr && p_Size != 0))
        return HNM_ERR_STATE;
    if (p_Size < 24) return HNM_ERR_HEADER;
    CByteReader header(p_Payload, p_Size);
    const int32_t quality = header.I32();
    std::size_t offsets[5];
    for (int i = 0; i < 5; ++i) {
        offsets[i] = header.U32();
        if (offsets[i] > p_Size) return HNM_ERR_HEADER;
    }
    if (offsets[3] > offsets[4]) return HNM_ERR_HEADER;
    if (quality == 0) return HNM_ERR_QUALITY;
    const bool intra = quality < 0;
    if (!intra && p_Reference == nullptr) return HNM_ERR_STATE;
    HnmCodec_SetQuality(p_State, intra ? (quality < -100 ? 100 : -quality) : quality);

    Streams in;
    in.data = p_Payload;
    in.size = p_Size;
    in.bitPos = offsets[0];
    in.longPos = offsets[1];
    in.spiralPos = offsets[2];
    in.nibblePos = offsets[3] * 2;
    in.nibbleEnd = offsets[4] * 2;
    Decoder(*p_State, in, p_Reference, p_Destination).Run(intra);
    return in.status;
}

HnmCodec::~HnmCodec() {
    Release();
}

bool HnmCodec::Hold(HnmCodecState* p_State) {
    m_State = p_State;
    return p_State != nullptr;
}
bool HnmCodec::Create15(int p_Height, int p_Width) {
    Release();
    return Hold(HnmCodec_Init15(p_Height, p_Width));
}
bool HnmCodec::Create16(int p_Height, int p_Width) {
    Release();
    return Hold(HnmCodec_Init16(p_Height, p_Width));
}
bool HnmCodec::Create32(int p_Height, int p_Width) {
    Release();
    return Hold(HnmCodec_Init32(p_Height, p_Width));
}
int HnmCodec::Decode(const uint8_t* p_Payload, std::size_t p_Size, const uint8_t* p_Reference,
                     uint8_t* p_Destination) {
    return HnmCodec_DecodeFrame(p_Payload, p_Size, p_Reference, p_Destination, m_State);
}
void HnmCodec::Release() {
    HnmCodec_Free(m_State);
    m_State = nullptr;
}

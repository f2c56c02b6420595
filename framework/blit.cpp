// The software blitter. One template stamps out the 16 RGB conversion loops (source size x
// destination size), each with and without a colour key; the channel shifts are worked out
// once per call so that the loops make no calls and no lookups per pixel. The 16-to-32 and
// 32-to-16 loops, which presentation and loading use most, hand each row to the processor
// family's wider form first.
#include "framework/blit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>

#include "framework/blit_kernels.h"
#include "framework/fpconvert.h"
#include "platform/cpu.h"
#include "platform/dispatch.h"

namespace {

// Holds no row routines, so ConvertLoop's own per-pixel loop converts every row. Kernels() returns
// it when Plain is asked for, and when the avx2 row is not found.
const BlitKernelSet kPlain = {"plain", nullptr, nullptr};

// The family asked for; the best one the processor has is found once.
std::atomic<BlitFamily> g_Family{BlitFamily::Auto};

using KernelRow = platform::FormRow<const BlitKernelSet*>;

// Holds both candidate rows, built once on first use. The avx2 row needs the kHostAvx2 host
// feature and holds whatever Blit_Avx2Kernels() returns, which is null in builds without the AVX2
// form. The plain row needs no feature and holds kPlain.
const KernelRow (&Forms())[2] {
    static const KernelRow rows[2] = {{"avx2", platform::kHostAvx2, Blit_Avx2Kernels()},
                                      {"plain", 0, &kPlain}};
    return rows;
}

// g_Family is read afresh on each call, so Blit_SetFamily affects every later ConvertLoop call.
// Plain gives kPlain. Avx2 gives the avx2 row when FindForm finds it for this host, and kPlain
// otherwise. Auto gives the set picked on the first call.
const BlitKernelSet& Kernels() {
    // Chosen once, on the first call, from the host's features; later family changes never pick it
    // again.
    static const BlitKernelSet* const best = platform::Pick(Forms(), platform::HostSimd()).entry;
    switch (g_Family.load(std::memory_order_relaxed)) {
    case BlitFamily::Plain:
        return kPlain;
    case BlitFamily::Avx2: {
        const KernelRow* row = platform::FindForm(Forms(), "avx2", platform::HostSimd());
        return row != nullptr ? *row->entry : kPlain;
    }
    default:
        return *best;
    }
}

// The rectangle that both bitmaps share, anchored at their top-left pixels. The steps are signed
// and in bytes, so adding one moves past any row padding.
struct Area {
    std::uint8_t* m_Destination;
    std::int64_t m_DestinationStep; // bytes from one row to the next
    const std::uint8_t* m_Source;
    std::int64_t m_SourceStep;
    std::uint32_t m_Width;
    std::uint32_t m_Height;
};

// The pitch is multiplied by the bytes per pixel, so it counts pixels: a 640-pixel pitch at 2
// bytes gives a step of 1280 bytes. Width and height are the smaller of the two bitmaps' values.
Area CommonArea(CBitmap& p_Destination, const CBitmap& p_Source) {
    return {p_Destination.m_Pixels,
            static_cast<std::int64_t>(p_Destination.m_Pitch) * p_Destination.BytesPerPixel(),
            p_Source.m_Pixels,
            static_cast<std::int64_t>(p_Source.m_Pitch) * p_Source.BytesPerPixel(),
            std::min(p_Destination.m_Width, p_Source.m_Width),
            std::min(p_Destination.m_Height, p_Source.m_Height)};
}

// Reads one pixel of 1 to 4 bytes. memcpy allows unaligned addresses. The 3-byte form puts the
// first byte lowest, so the bytes 0x11, 0x22, 0x33 read as 0x332211.
template <unsigned Bytes> inline std::uint32_t ReadPixel(const std::uint8_t* p_Address) {
    if constexpr (Bytes == 1) {
        return *p_Address;
    } else if constexpr (Bytes == 2) {
        std::uint16_t value;
        std::memcpy(&value, p_Address, 2);
        return value;
    } else if constexpr (Bytes == 3) {
        return p_Address[0] | p_Address[1] << 8 | static_cast<std::uint32_t>(p_Address[2]) << 16;
    } else {
        std::uint32_t value;
        std::memcpy(&value, p_Address, 4);
        return value;
    }
}

// Stores the low Bytes bytes of p_Value and drops the rest, in the same byte order that ReadPixel
// reads.
template <unsigned Bytes> inline void WritePixel(std::uint8_t* p_Address, std::uint32_t p_Value) {
    if constexpr (Bytes == 1) {
        *p_Address = static_cast<std::uint8_t>(p_Value);
    } else if constexpr (Bytes == 2) {
        const auto value = static_cast<std::uint16_t>(p_Value);
        std::memcpy(p_Address, &value, 2);
    } else if constexpr (Bytes == 3) {
        p_Address[0] = static_cast<std::uint8_t>(p_Value);
        p_Address[1] = static_cast<std::uint8_t>(p_Value >> 8);
        p_Address[2] = static_cast<std::uint8_t>(p_Value >> 16);
    } else {
        std::memcpy(p_Address, &p_Value, 4);
    }
}

// One channel: (pixel AND source mask) moved so that the two masks' top bits line up, then
// confined to the destination mask.
struct Channel {
    // Stays 0 unless the constructor finds the tops of the two masks within 32 bits of each other;
    // a zero mask makes Apply give 0.
    std::uint32_t m_SourceMask = 0;
    std::uint32_t m_DestinationMask = 0;
    // At most one of m_Right and m_Left is nonzero, and both stay below 32.
    unsigned m_Right = 0;
    unsigned m_Left = 0;

    Channel() = default;
    // top is the bit just above the mask's highest bit, taken as shift plus width; d is the source
    // top minus the destination top. A 5-bit red 0xF800 has top 16 and an 8-bit red 0xFF0000 has
    // top 24, so d = -8 and m_Left = 8. Pixel 0xF800 then becomes 0xF80000, whose low three
    // channel bits stay 0. The reverse pair gives m_Right = 8.
    Channel(std::uint32_t p_SourceMask, std::uint32_t p_DestinationMask)
        : m_DestinationMask(p_DestinationMask) {
        const int top = static_cast<int>(MaskShift(p_SourceMask) + CountMaskBits(p_SourceMask));
        const int d = top - static_cast<int>(MaskShift(p_DestinationMask) + CountMaskBits(p_DestinationMask));
        // Shifting a 32-bit value by 32 or more is undefined in C++. Such channels therefore keep
        // a zero source mask and zero shifts, and convert to 0.
        if (d >= 32 || d <= -32) return; // everything is shifted out
        m_SourceMask = p_SourceMask;
        m_Right = d > 0 ? static_cast<unsigned>(d) : 0;
        m_Left = d < 0 ? static_cast<unsigned>(-d) : 0;
    }
    std::uint32_t Apply(std::uint32_t p_Pixel) const {
        return ((p_Pixel & m_SourceMask) >> m_Right << m_Left) & m_DestinationMask;
    }
};

// The pixel rule chosen once per call: three or four channels, then the opaque bits.
struct Converter {
    std::array<Channel, 4> m_Channels; // red, green, blue, alpha (alpha unused: both masks 0)
    // ORed into every converted pixel. When the source has no alpha it is set to the destination's
    // alpha mask, so those pixels come out fully opaque.
    std::uint32_t m_Opaque = 0;

    // Alpha is converted only when both formats have it. A source without alpha gets the
    // destination's alpha bits set through m_Opaque. A source alpha with no destination alpha is
    // dropped, because channel 3 keeps zero masks.
    Converter(const CPixelFormat& p_Source, const CPixelFormat& p_Destination) {
        m_Channels[0] = Channel(p_Source.m_RedMask, p_Destination.m_RedMask);
        m_Channels[1] = Channel(p_Source.m_GreenMask, p_Destination.m_GreenMask);
        m_Channels[2] = Channel(p_Source.m_BlueMask, p_Destination.m_BlueMask);
        const bool sourceAlpha = p_Source.m_Flags & PixelFlag::Alpha;
        const bool destinationAlpha = p_Destination.m_Flags & PixelFlag::Alpha;
        if (sourceAlpha && destinationAlpha) {
            m_Channels[3] = Channel(p_Source.m_AlphaMask, p_Destination.m_AlphaMask);
        } else if (!sourceAlpha) {
            m_Opaque = p_Destination.m_AlphaMask;
        }
    }
    // Each channel lands only inside its own destination mask, so the ORs combine separate fields
    // whenever the destination masks do not overlap.
    std::uint32_t Apply(std::uint32_t p_Pixel) const {
        return m_Channels[0].Apply(p_Pixel) | m_Channels[1].Apply(p_Pixel) | m_Channels[2].Apply(p_Pixel) |
               m_Channels[3].Apply(p_Pixel) | m_Opaque;
    }
};

// Converts the Area row by row. The pixel sizes and the key are compile-time, so none of the 32
// instantiations branches on format per pixel. The 16-to-32 and 32-to-16 loops first let the
// chosen row routine take the leading pixels of each row.
template <unsigned SourceBytes, unsigned DestinationBytes, bool Keyed>
void ConvertLoop(const Area& p_Area, const Converter& p_Converter, std::uint32_t p_Key) {
    // Everything the inner loop needs in locals: the byte stores below may alias any memory,
    // and the compiler must be free to keep masks and shifts in registers and to vectorise.
    const std::uint32_t width = p_Area.m_Width, height = p_Area.m_Height;
    const std::int64_t destinationStep = p_Area.m_DestinationStep, sourceStep = p_Area.m_SourceStep;
    const std::uint32_t redMask = p_Converter.m_Channels[0].m_SourceMask;
    const std::uint32_t redOut = p_Converter.m_Channels[0].m_DestinationMask;
    const unsigned redRight = p_Converter.m_Channels[0].m_Right, redLeft = p_Converter.m_Channels[0].m_Left;
    const std::uint32_t greenMask = p_Converter.m_Channels[1].m_SourceMask;
    const std::uint32_t greenOut = p_Converter.m_Channels[1].m_DestinationMask;
    const unsigned greenRight = p_Converter.m_Channels[1].m_Right,
                   greenLeft = p_Converter.m_Channels[1].m_Left;
    const std::uint32_t blueMask = p_Converter.m_Channels[2].m_SourceMask;
    const std::uint32_t blueOut = p_Converter.m_Channels[2].m_DestinationMask;
    const unsigned blueRight = p_Converter.m_Channels[2].m_Right, blueLeft = p_Converter.m_Channels[2].m_Left;
    const std::uint32_t alphaMask = p_Converter.m_Channels[3].m_SourceMask;
    const std::uint32_t alphaOut = p_Converter.m_Channels[3].m_DestinationMask;
    const unsigned alphaRight = p_Converter.m_Channels[3].m_Right,
                   alphaLeft = p_Converter.m_Channels[3].m_Left;
    const std::uint32_t opaque = p_Converter.m_Opaque;
    const std::uint32_t key = p_Key;

    // Only the 2-to-4 and 4-to-2 instantiations ask Kernels() for a routine, once per call. In the
    // other 14 size pairs, and whenever the set's routine is null, wide stays null and the plain
    // loop does everything.
    BlitRowRoutine wide = nullptr;
    if constexpr (SourceBytes == 2 && DestinationBytes == 4) wide = Kernels().from16To32;
    if constexpr (SourceBytes == 4 && DestinationBytes == 2) wide = Kernels().from32To16;
    // Filled only when a routine will be used, with the same masks, shifts and opaque bits that
    // the plain loop below uses.
    BlitChannels channels{};
    if (wide != nullptr) {
        for (int c = 0; c < 4; ++c) {
            channels.sourceMask[c] = p_Converter.m_Channels[c].m_SourceMask;
            channels.destinationMask[c] = p_Converter.m_Channels[c].m_DestinationMask;
            channels.right[c] = p_Converter.m_Channels[c].m_Right;
            channels.left[c] = p_Converter.m_Channels[c].m_Left;
        }
        channels.opaque = opaque;
    }

    std::uint8_t* destination = p_Area.m_Destination;
    const std::uint8_t* source = p_Area.m_Source;
    for (std::uint32_t y = 0; y < height; ++y) {
        // The routine returns how many leading pixels it wrote. For a 40-pixel row the AVX2 form
        // does 32, and the loop below starts at x = 32 for the last 8. Keyed is passed as a plain
        // bool.
        const std::size_t done = wide != nullptr ? wide(source, destination, width, channels, Keyed, key) : 0;
        for (std::size_t x = done; x < width; ++x) {
            const std::uint32_t pixel = ReadPixel<SourceBytes>(source + x * SourceBytes);
            // Uses the same formula as Converter::Apply, unrolled over the locals cached above.
            std::uint32_t out = (((pixel & redMask) >> redRight << redLeft) & redOut) |
                                (((pixel & greenMask) >> greenRight << greenLeft) & greenOut) |
                                (((pixel & blueMask) >> blueRight << blueLeft) & blueOut) |
                                (((pixel & alphaMask) >> alphaRight << alphaLeft) & alphaOut) | opaque;
            // The key is compared with the whole raw source pixel, including bits outside every
            // mask. A match writes 0, which clears the opaque bits too.
            if constexpr (Keyed) out = pixel == key ? 0 : out;
            WritePixel<DestinationBytes>(destination + x * DestinationBytes, out);
        }
        // Rows advance by the full byte steps, so the padding between rows is never written.
        destination += destinationStep;
        source += sourceStep;
    }
}

using ConvertFunction = void (*)(const Area&, const Converter&, std::uint32_t);

// Maps one source size to each of the four destination sizes, ordered so that destination bytes
// minus 1 indexes the loop.
template <unsigned SourceBytes, bool Keyed> constexpr std::array<ConvertFunction, 4> LoopsFrom() {
    return {&ConvertLoop<SourceBytes, 1, Keyed>, &ConvertLoop<SourceBytes, 2, Keyed>,
            &ConvertLoop<SourceBytes, 3, Keyed>, &ConvertLoop<SourceBytes, 4, Keyed>};
}

// [keyed][source bytes - 1][destination bytes - 1]
constexpr std::array<std::array<std::array<ConvertFunction, 4>, 4>, 2> kLoops{{
    {{LoopsFrom<1, false>(), LoopsFrom<2, false>(), LoopsFrom<3, false>(), LoopsFrom<4, false>()}},
    {{LoopsFrom<1, true>(), LoopsFrom<2, true>(), LoopsFrom<3, true>(), LoopsFrom<4, true>()}},
}};

// Bytes of an 8, 16, 24 or 32-bit pixel, else 0.
unsigned PixelBytes(const CPixelFormat& p_Format) {
    // 8 bits gives 1 byte and 32 bits gives 4. A result of 0 makes every caller return without
    // converting.
    switch (p_Format.m_BitsPerPixel) {
    case 8:
    case 16:
    case 24:
    case 32:
        return p_Format.m_BitsPerPixel / 8;
    default:
        return 0;
    }
}

// When both sides have unpadded rows (each step equals width times bytes), the area is one block.
// For example, 320 pixels of 4 bytes give 1280-byte rows, moved in a single call of 1280 times
// height bytes. Otherwise the copy goes row by row. memmove handles a source and destination that
// overlap.
void CopyIdentical(const Area& p_Area, std::uint32_t p_BytesPerPixel) {
    const std::size_t rowBytes = static_cast<std::size_t>(p_Area.m_Width) * p_BytesPerPixel;
    if (rowBytes == 0 || p_Area.m_Height == 0) return;
    if (p_Area.m_DestinationStep == static_cast<std::int64_t>(rowBytes) &&
        p_Area.m_SourceStep == static_cast<std::int64_t>(rowBytes)) {
        std::memmove(p_Area.m_Destination, p_Area.m_Source, rowBytes * p_Area.m_Height);
        return;
    }
    std::uint8_t* destination = p_Area.m_Destination;
    const std::uint8_t* source = p_Area.m_Source;
    for (std::uint32_t y = 0; y < p_Area.m_Height; ++y) {
        std::memmove(destination, source, rowBytes);
        destination += p_Area.m_DestinationStep;
        source += p_Area.m_SourceStep;
    }
}

// Each source byte indexes the 256-entry table directly, so no index can fall outside it. The
// entries already hold converted destination pixels.
template <unsigned DestinationBytes>
void PaletteLoop(const Area& p_Area, const std::array<std::uint32_t, 256>& p_Table) {
    std::uint8_t* destination = p_Area.m_Destination;
    const std::uint8_t* source = p_Area.m_Source;
    for (std::uint32_t y = 0; y < p_Area.m_Height; ++y) {
        for (std::uint32_t x = 0; x < p_Area.m_Width; ++x) {
            WritePixel<DestinationBytes>(destination + x * DestinationBytes, p_Table[source[x]]);
        }
        destination += p_Area.m_DestinationStep;
        source += p_Area.m_SourceStep;
    }
}

// Builds a 256-entry table of destination pixels from the palette bitmap, then maps every source
// byte through it.
void ConvertPalette(CBitmap& p_Destination, const CBitmap& p_Source, const CBitmap& p_Palette, bool p_Keyed,
                    std::uint32_t p_Key) {
    const unsigned entryBytes = PixelBytes(p_Palette.m_PixelFormat);
    const unsigned destinationBytes = PixelBytes(p_Destination.m_PixelFormat);
    // Palette entries must be 16, 24 or 32 bits, and the destination must be one of the four
    // sizes; otherwise the destination is left unchanged.
    if (entryBytes < 2 || destinationBytes == 0 || p_Palette.m_Pixels == nullptr) return;

    // Each entry converted once; indices beyond the palette's entries give 0.
    const bool copyEntries = p_Palette.m_PixelFormat == p_Destination.m_PixelFormat && !p_Keyed;
    // The source side of this conversion takes only the palette's red, green and blue masks.
    const Converter converter(CPixelFormat(0, PixelFlag::Rgb, 0, p_Palette.m_PixelFormat.m_RedMask,
                                           p_Palette.m_PixelFormat.m_GreenMask,
                                           p_Palette.m_PixelFormat.m_BlueMask, 0),
                              p_Destination.m_PixelFormat);
    // Counted in 64 bits so that width times height cannot overflow. A palette of width 0 gives 0
    // entries, so the loop never divides by the width.
    const std::uint64_t entries = static_cast<std::uint64_t>(p_Palette.m_Width) * p_Palette.m_Height;
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t index = 0; index < 256 && index < entries; ++index) {
        // The entry index runs across rows. In a palette 16 wide with pitch 16, index 37 is row 2,
        // column 5, which lies at (2 × 16 + 5) × 4 = 148 bytes for 4-byte entries.
        const std::uint8_t* address =
            p_Palette.m_Pixels + (static_cast<std::int64_t>(index / p_Palette.m_Width) * p_Palette.m_Pitch +
                                  index % p_Palette.m_Width) *
                                     static_cast<std::int64_t>(entryBytes);
        const std::uint32_t entry = entryBytes == 2   ? ReadPixel<2>(address)
                                    : entryBytes == 3 ? ReadPixel<3>(address)
                                                      : ReadPixel<4>(address);
        table[index] = copyEntries ? entry : converter.Apply(entry);
    }
    // Here the key is a palette index, not a colour; a key of 256 or more changes nothing.
    if (p_Keyed && p_Key < 256) table[p_Key] = 0;

    const Area area = CommonArea(p_Destination, p_Source);
    // destinationBytes is 1 to 4 after the check above, so the default case serves 4.
    switch (destinationBytes) {
    case 1:
        PaletteLoop<1>(area, table);
        break;
    case 2:
        PaletteLoop<2>(area, table);
        break;
    case 3:
        PaletteLoop<3>(area, table);
        break;
    default:
        PaletteLoop<4>(area, table);
        break;
    }
}

// The 16-bit floating depth form: exponent (index of the highest set bit) times 2048, plus the
// 11 bits that follow the highest bit, left-aligned.
std::uint16_t FloatingDepth(std::int32_t p_Value) {
    // Negative inputs are taken as unsigned, so their top bit gives exponent 31. The largest
    // result, 31 × 2048 + 2047 = 65535, still fits 16 bits.
    const auto value = static_cast<std::uint32_t>(p_Value);
    if (value == 0) return 0;
    const unsigned exponent = 31u - static_cast<unsigned>(std::countl_zero(value));
    const std::uint32_t rest = value & ~(1u << exponent);
    // rest is below 2 to the power of the exponent, so the mantissa stays below 2048. For value 3,
    // the exponent is 1 and rest 1 shifts left by 10 to 1024, giving 2048 + 1024 = 3072. Exponents
    // above 11 drop their lowest bits.
    const std::uint32_t mantissa = exponent >= 11 ? rest >> (exponent - 11) : rest << (11 - exponent);
    return static_cast<std::uint16_t>(exponent * 2048 + mantissa);
}

// Reinterprets four bytes as a float in native byte order; memcpy allows any alignment.
float ReadDepth(const std::uint8_t* p_Address) {
    float value;
    std::memcpy(&value, p_Address, 4);
    return value;
}

} // namespace

// A shift count of 32 or more in either direction would be undefined in C++, so those return 0,
// and with them excluded, negating p_Shift cannot overflow. ShiftChannel(0xF800, 8) gives 0xF8,
// and ShiftChannel(0xF8, -8) gives 0xF800.
std::uint32_t ShiftChannel(std::uint32_t p_Value, int p_Shift) {
    if (p_Shift >= 32 || p_Shift <= -32) return 0;
    if (p_Shift > 0) return p_Value >> p_Shift;
    if (p_Shift < 0) return p_Value << -p_Shift;
    return p_Value;
}

// Needs a 32-bit source, and not both sides integer. A float source with an integer destination of
// 32 or 16 bits gets a scaled integer. Any other 16-bit destination gets the floating form. Every
// remaining pair returns with the destination unchanged.
void BlitDepth(CBitmap& p_Destination, const CBitmap& p_Source) {
    const CPixelFormat& source = p_Source.m_PixelFormat;
    const CPixelFormat& destination = p_Destination.m_PixelFormat;
    const bool sourceInteger = source.m_Flags & PixelFlag::Integer;
    const bool destinationInteger = destination.m_Flags & PixelFlag::Integer;
    if (sourceInteger && destinationInteger) return;
    if (source.m_BitsPerPixel != 32) return;
    const Area area = CommonArea(p_Destination, p_Source);

    enum class Form { Int32, Int16, Floating16 };
    Form form;
    if (!sourceInteger && destinationInteger) {
        if (destination.m_BitsPerPixel == 32) {
            form = Form::Int32;
        } else if (destination.m_BitsPerPixel == 16) {
            form = Form::Int16;
        } else {
            return;
        }
    } else if (destination.m_BitsPerPixel == 16) {
        form = Form::Floating16;
    } else {
        return;
    }

    std::uint8_t* destinationRow = area.m_Destination;
    const std::uint8_t* sourceRow = area.m_Source;
    for (std::uint32_t y = 0; y < area.m_Height; ++y) {
        for (std::uint32_t x = 0; x < area.m_Width; ++x) {
            // Widened to double so that multiplying by 2^31 adds no rounding of its own.
            const double value = ReadDepth(sourceRow + x * 4);
            switch (form) {
            case Form::Int32:
                // A value of 0.5 becomes 2^30 before TruncateToInt32, and 1.0 becomes 2^31.
                WritePixel<4>(destinationRow + x * 4,
                              static_cast<std::uint32_t>(TruncateToInt32(value * 2147483648.0)));
                break;
            case Form::Int16:
                // Scaled by 65535 rather than 2^31; only the low 16 bits of the result are stored.
                WritePixel<2>(destinationRow + x * 2,
                              static_cast<std::uint32_t>(TruncateToInt32(value * 65535.0)));
                break;
            case Form::Floating16:
                // Uses the same 2^31 scale as Int32, then FloatingDepth. A value of 0.5 gives 2^30
                // before TruncateToInt32, and 2^30 maps to exponent 30 with no mantissa, so 30 ×
                // 2048 = 61440.
                WritePixel<2>(destinationRow + x * 2, FloatingDepth(TruncateToInt32(value * 2147483648.0)));
                break;
            }
        }
        destinationRow += area.m_DestinationStep;
        sourceRow += area.m_SourceStep;
    }
}

// Tries the cases in order and stops at the first that applies. Identical formats without a key
// are copied byte for byte. Two RGB formats go through kLoops. An 8-bit paletted source with an
// RGB palette and an RGB destination goes through the palette. Two depth formats go to BlitDepth.
void BlitConvert(CBitmap& p_Destination, const CBitmap& p_Source, const CBitmap* p_Palette, bool p_Keyed,
                 std::uint32_t p_Key) {
    if (p_Destination.m_Pixels == nullptr || p_Source.m_Pixels == nullptr) return;
    const CPixelFormat& source = p_Source.m_PixelFormat;
    const CPixelFormat& destination = p_Destination.m_PixelFormat;

    // A key forces the converting path even when the formats match, because a byte copy could not
    // zero the keyed pixels.
    if (source == destination && !p_Keyed) {
        CopyIdentical(CommonArea(p_Destination, p_Source), p_Source.BytesPerPixel());
        return;
    }
    if ((source.m_Flags & PixelFlag::Rgb) && (destination.m_Flags & PixelFlag::Rgb)) {
        const unsigned sourceBytes = PixelBytes(source), destinationBytes = PixelBytes(destination);
        if (sourceBytes == 0 || destinationBytes == 0) return;
        const bool keyed = p_Keyed && !(source.m_Flags & PixelFlag::Alpha); // alpha sources ignore the key
        // keyed picks the outer index as 0 or 1. Both byte counts are 1 to 4 here, so every index
        // stays in range.
        kLoops[keyed][sourceBytes - 1][destinationBytes - 1](CommonArea(p_Destination, p_Source),
                                                             Converter(source, destination), p_Key);
        return;
    }
    if (p_Palette != nullptr && (p_Palette->m_PixelFormat.m_Flags & PixelFlag::Rgb) &&
        (source.m_Flags & PixelFlag::Paletted) && source.m_BitsPerPixel == 8 &&
        (destination.m_Flags & PixelFlag::Rgb)) {
        ConvertPalette(p_Destination, p_Source, *p_Palette, p_Keyed, p_Key);
        return;
    }
    if ((source.m_Flags & PixelFlag::Depth) && (destination.m_Flags & PixelFlag::Depth)) {
        BlitDepth(p_Destination, p_Source);
    }
}

// Takes the destination lock before the source lock. It passes no palette, so paletted sources
// never reach the palette path from here.
void BlitKeyed(CBitmap& p_Destination, CBitmap& p_Source, bool p_Keyed, std::uint32_t p_Key) {
    CSoftwareLock destinationLock(p_Destination, CBitmap::WriteLock);
    CSoftwareLock sourceLock(p_Source, CBitmap::ReadLock);
    BlitConvert(p_Destination, p_Source, nullptr, p_Keyed, p_Key);
    destinationLock.Unlock(); // the destination is unlocked first
}

// Relaxed order is enough because only the stored value is shared, and each later Kernels() call
// picks it up; the Auto choice is not recomputed.
void Blit_SetFamily(BlitFamily p_Family) {
    g_Family.store(p_Family, std::memory_order_relaxed);
}

// Goes through Kernels(), so the first call here may be the one that picks the Auto set.
const char* Blit_FamilyName() {
    return Kernels().name;
}

// The unkeyed form; the 0 key is never compared.
void Blit(CBitmap& p_Destination, CBitmap& p_Source) {
    BlitKeyed(p_Destination, p_Source, false, 0);
}

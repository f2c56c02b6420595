// The warp context's bindings and the variant chooser's table.
#include "media/warprender/warpcontext.h"

#include "framework/bitmap.h"
#include "framework/cpuinfo.h"
#include "framework/pixelformat.h"
#include "raster/span_state.h"
#include "media/warprender/warpfamily.h"
#include "media/warprender/warproutines.h"

// Written by SetTexture as (pitch << 16) | 1, the same value in both halves.
std::uint32_t g_WarpTexIndexPair[2] = {0, 0};
std::uint32_t g_WarpChannelMasks[2] = {0, 0};
std::uint64_t g_WarpRedShift = 0;
std::uint64_t g_WarpCoordShift = 0;
std::int32_t g_WarpLastRowIndex = 0;
std::int32_t g_WarpMaxU = 0;
std::int32_t g_WarpMaxV = 0;

namespace {

// Destination layouts (byte 1 of the kind word).
enum : std::uint32_t {
    // Each layout is one bit placed in byte 1 of m_Kind by SetDestination; ChooseVariant only
    // tests that byte for Layout32.
    LayoutPalette = 1,
    Layout16 = 2,
    Layout565 = 4,
    Layout24 = 8,
    Layout32 = 16,
};

// The three routines Load copies into g_RasterSetup, g_RasterEdge and g_RasterSpan, in that order.
struct Triple {
    RasterRoutine setup;
    RasterRoutine edge;
    RasterRoutine span;
};

// The plain triples, for class 1 and the classes the table does not list.
constexpr Triple Plain16{WarpSetupC, WarpEdgeC, WarpSpan16C};
// The BF triples fill only the bilinear columns of a row.
constexpr Triple Plain16BF{WarpSetupC, WarpEdgeC, WarpSpan16BFC};
constexpr Triple Plain24{WarpSetupC, WarpEdgeC, WarpSpan24C};
constexpr Triple Plain24BF{WarpSetupC, WarpEdgeC, WarpSpan24BFC};
constexpr Triple Plain32{WarpSetupC, WarpEdgeC, WarpSpan32C};
constexpr Triple Plain32BF{WarpSetupC, WarpEdgeC, WarpSpan32BFC};
// The Pentium family; with the MMX 16-bit span for the MMX class, and the Pentium II 24/32-bit
// spans (MMX instructions only) for that class's 24/32-bit faces.
constexpr Triple P5{WarpSetupP5, WarpEdgeP5, WarpSpan16P5};
constexpr Triple P5Mmx16{WarpSetupP5, WarpEdgeP5, WarpSpan16MMX};
constexpr Triple P5Mmx24{WarpSetupP5, WarpEdgeP5, WarpSpan24PII};
constexpr Triple P5Mmx32{WarpSetupP5, WarpEdgeP5, WarpSpan32PII};
constexpr Triple P5Mmx24BF{WarpSetupP5, WarpEdgeP5, WarpSpan24BFPII};
constexpr Triple P5Mmx32BF{WarpSetupP5, WarpEdgeP5, WarpSpan32BFPII};
// The Pentium II family, with the MMX 16-bit span for nearest texels.
constexpr Triple PII16{WarpSetupPII, WarpEdgePII, WarpSpan16MMX};
constexpr Triple PII16BF{WarpSetupPII, WarpEdgePII, WarpSpan16BFPII};
constexpr Triple PII24{WarpSetupPII, WarpEdgePII, WarpSpan24PII};
constexpr Triple PII24BF{WarpSetupPII, WarpEdgePII, WarpSpan24BFPII};
constexpr Triple PII32{WarpSetupPII, WarpEdgePII, WarpSpan32PII};
constexpr Triple PII32BF{WarpSetupPII, WarpEdgePII, WarpSpan32BFPII};
// The K6-3D family: nearest texels only.
constexpr Triple K6_16{WarpSetupK63D, WarpEdgeK63D, WarpSpan16K63D};
constexpr Triple K6_24{WarpSetupK63D, WarpEdgeK63D, WarpSpan24K63D};
constexpr Triple K6_32{WarpSetupK63D, WarpEdgeK63D, WarpSpan32K63D};

// The name goes into g_RasterName next to the triple's routines.
struct Choice {
    Triple triple;
    const char* name;
};

// One row per class: 16-bit nearest, 16-bit bilinear, then 24-bit and 32-bit, nearest and
// bilinear.
struct ClassRow {
    std::uint8_t cpuClass;
    Choice near16, bilinear16;
    Choice near24, near32, bilinear24, bilinear32;
};

// RowOf's fallback for any class missing from ClassRows, including class 1; the Pentium row also
// borrows its 24/32-bit choices.
constexpr ClassRow PlainRow{WARP_CPU_PLAIN,          {Plain16, "warpC"},   {Plain16BF, "warpC"},
                            {Plain24, "warp24C"},    {Plain32, "warp32C"}, {Plain24BF, "warp24BFC"},
                            {Plain32BF, "warp32BFC"}};

// Class 4's 24/32-bit rows are ours: its Pentium set-up and edge walker (no conditional moves)
// feeding the Pentium II 24/32-bit spans, which need MMX alone and take the 21-bit scales that
// SetTexture gives the class; smoothing picks their bilinear forms as on the other classes.
constexpr ClassRow ClassRows[] = {
    {WARP_CPU_PENTIUM,
     {P5, "warpP5"},
     {P5, "warpP5"},
     PlainRow.near24,
     PlainRow.near32,
     PlainRow.bilinear24,
     PlainRow.bilinear32},
    {WARP_CPU_MMX,
     {P5Mmx16, "warpMMX"},
     {P5Mmx16, "warpMMX"},
     {P5Mmx24, "warp24MMX"},
     {P5Mmx32, "warp32MMX"},
     {P5Mmx24BF, "warp24BFMMX"},
     {P5Mmx32BF, "warp32BFMMX"}},
    {WARP_CPU_PII,
     {PII16, "warp16PII"},
     {PII16BF, "warp16BFPII"},
     {PII24, "warp24PII"},
     {PII32, "warp32PII"},
     {PII24BF, "warp24BFPII"},
     {PII32BF, "warp32BFPII"}},
    {WARP_CPU_K63D,
     {K6_16, "warpK63D"},
     {K6_16, "warpK63D"},
     {K6_24, "warp24K63D"},
     {K6_32, "warp32K63D"},
     {K6_24, "warp24K63D"},
     {K6_32, "warp32K63D"}},
    {WARP_CPU_K7,
     {K6_16, "warpK63D"},
     {PII16BF, "warpBFPII(OnK7)"},
     {K6_24, "warp24K63D"},
     {K6_32, "warp32K63D"},
     {PII24BF, "warp24BFPII"},
     {PII32BF, "warp32BFPII"}},
    {WARP_CPU_P4,
     {PII16, "warpPII"},
     {PII16BF, "warpBFPII"},
     {PII24, "warp24PII"},
     {PII32, "warp32PII"},
     {PII24BF, "warp24BFPII"},
     {PII32BF, "warp32BFPII"}},
};

// A linear search by class; a class with no row, such as one WarpCpuClassOf never returns, gets
// PlainRow.
const ClassRow& RowOf(std::uint8_t p_Class) {
    for (const ClassRow& row : ClassRows) {
        if (row.cpuClass == p_Class) return row;
    }
    return PlainRow;
}

// Classes 1 and 2 draw with coordinates of 8 fraction bits, every other class with 21.
constexpr bool FamilyScales(std::uint8_t p_Class) {
    // For example, class 8 gives true, so SetTexture scales by 2^21 = 2097152; class 2 gives false
    // and scales by 256.
    return p_Class != WARP_CPU_PLAIN && p_Class != WARP_CPU_PENTIUM;
}

// Fills only the routine slots and the name; ChooseVariant records the caps and kind words
// afterwards.
void Load(const Choice& p_Choice) {
    g_RasterSetup = p_Choice.triple.setup;
    g_RasterEdge = p_Choice.triple.edge;
    g_RasterSpan = p_Choice.triple.span;
    g_RasterName = p_Choice.name;
}

} // namespace

// The tests run in a fixed order, so 3DNow! outranks MMX. For example, 0x00808001 (MMX, CMOV and
// FPU bits, no SSE2) gives WARP_CPU_PII; 0x80008000 gives WARP_CPU_K7.
std::uint8_t WarpCpuClassOf(std::uint32_t p_Features) {
    constexpr std::uint32_t ThreeDNow = 0x80000000, Mmx = 0x800000, Cmov = 0x8000, Sse2 = 0x4000000,
                            Fpu = 0x1;
    if ((p_Features & ThreeDNow) != 0) return (p_Features & Cmov) != 0 ? WARP_CPU_K7 : WARP_CPU_K63D;
    if ((p_Features & Mmx) != 0) {
        if ((p_Features & Cmov) == 0) return WARP_CPU_MMX;
        return (p_Features & Sse2) != 0 ? WARP_CPU_P4 : WARP_CPU_PII;
    }
    return (p_Features & Fpu) != 0 ? WARP_CPU_PENTIUM : WARP_CPU_PLAIN;
}

// Both shared words start as all ones until a ChooseVariant call loads real ones; m_Kind is still
// 0 here, so the layout byte stays 0 until SetDestination.
CWarpContext::CWarpContext() {
    g_RasterCaps = 0xFFFFFFFF;
    g_RasterKind = 0xFFFFFFFF;
    SetCpuClass(CCpuInfo::Features);
}

void CWarpContext::SetCpuClass(std::uint32_t p_Features) {
    // Replaces byte 0 and keeps the layout byte. SetTexture reads the class when choosing its
    // scales, so call this before binding the face.
    m_Kind = (m_Kind & ~0xFFu) | WarpCpuClassOf(p_Features);
}

// A null surface clears the destination bit but leaves the layout byte as it was.
void CWarpContext::SetDestination(CBitmap* p_Surface) {
    g_RasterDestination = p_Surface;
    if (p_Surface == nullptr) {
        m_Mode &= ~WARP_MODE_DEST;
        return;
    }
    m_Mode |= WARP_MODE_DEST;
    const CPixelFormat& format = p_Surface->m_PixelFormat;
    std::uint32_t layout = 0;
    switch (format.m_BitsPerPixel) {
    case 8:
        layout = LayoutPalette;
        break;
    case 16: {
        CPixelFormat r5g6b5;
        r5g6b5.SetById(PIXFMT_R5G6B5);
        // The whole format must equal R5G6B5 to get Layout565; any other 16-bit format gets
        // Layout16.
        layout = format == r5g6b5 ? Layout565 : Layout16;
        // Duplicating each mask lets two packed pixels be masked at once. For R5G6B5, blue 0x001F
        // becomes 0x001F001F, green 0x07E0 becomes 0x07E007E0, and the red shift is 6 + 5 = 11.
        g_WarpChannelMasks[0] = format.m_BlueMask | format.m_BlueMask << 16;
        g_WarpChannelMasks[1] = format.m_GreenMask | format.m_GreenMask << 16;
        g_WarpRedShift = CountMaskBits(format.m_GreenMask) + CountMaskBits(format.m_BlueMask);
        break;
    }
    case 24:
        layout = Layout24;
        // 0x00FF00FF keeps bytes 0 and 2 of each 32-bit word.
        g_WarpChannelMasks[0] = g_WarpChannelMasks[1] = 0x00FF00FF;
        break;
    case 32:
        layout = Layout32;
        g_WarpChannelMasks[0] = g_WarpChannelMasks[1] = 0x00FF00FF;
        break;
    default:
        return;
    }
    // Only byte 1 changes, so the processor class in byte 0 survives.
    m_Kind = (m_Kind & ~0xFF00u) | layout << 8;
}

// Inclusive bounds become exclusive ends. With left 10 and right 639, XEnd is 640 and the float
// pair is {640, -10}.
void CWarpContext::SetClipRect(const CPixelRect& p_Rect) {
    m_Clip = p_Rect;
    g_RasterClipTop = p_Rect.top;
    g_RasterClipYEnd = p_Rect.bottom + 1;
    g_RasterClipXEnd = p_Rect.right + 1;
    g_RasterClipLeft = p_Rect.left;
    g_RasterClipLeftF = static_cast<float>(p_Rect.left);
    g_RasterClipXPair[0] = static_cast<float>(p_Rect.right + 1);
    g_RasterClipXPair[1] = -static_cast<float>(p_Rect.left);
}

// WARP_MODE_ZBUFFER is two bits, and ChooseVariant's mask 0xE03E covers both, so while a z-buffer
// is bound it matches neither drawable combination.
void CWarpContext::SetZBuffer(CBitmap* p_Surface) {
    m_ZBuffer = p_Surface;
    if (p_Surface != nullptr)
        m_Mode |= WARP_MODE_ZBUFFER;
    else
        m_Mode &= ~WARP_MODE_ZBUFFER;
}

void CWarpContext::SetTexture(CBitmap* p_Texture) {
    m_Texture = p_Texture;
    if (p_Texture == nullptr) {
        m_Mode &= ~WARP_MODE_TEXTURE;
        return;
    }
    m_Mode |= WARP_MODE_TEXTURE;
    // Clearing the low three bits compares whole bytes: 24 and 32 bpp set the bit, 16 gives 16 and
    // does not. The bit is never cleared here.
    const bool texel32 = (p_Texture->m_PixelFormat.m_BitsPerPixel & ~7u) > 16;
    if (texel32) m_Mode |= WARP_MODE_TEXEL32;
    const std::int32_t pitch = p_Texture->m_Pitch;
    const auto width = static_cast<std::int32_t>(p_Texture->m_Width);
    const auto height = static_cast<std::int32_t>(p_Texture->m_Height);
    g_RasterTexPitch = pitch;
    g_RasterTexPixels = p_Texture->m_Pixels;
    // For example, height 256 and pitch 512 give 255 x 512 = 130560.
    g_WarpLastRowIndex = (height - 1) * pitch;
    // Only the 21-bit branch writes the coordinate shift of 6.
    if (FamilyScales(CpuClass())) {
        g_RasterTexScaleV = static_cast<float>(height) * 2097152.0f;
        g_RasterTexScaleU = static_cast<float>(width) * 2097152.0f;
        g_WarpCoordShift = 6;
    } else {
        g_RasterTexScaleV = static_cast<float>(height) * 256.0f;
        g_RasterTexScaleU = static_cast<float>(width) * 256.0f;
    }
    // In units of 1/256 texel whatever the class. For example, width 256 gives 65535.
    g_WarpMaxU = width * 256 - 1;
    g_WarpMaxV = height * 256 - 1;
    const std::uint32_t pair = static_cast<std::uint32_t>(pitch) << 16 | 1;
    g_WarpTexIndexPair[0] = g_WarpTexIndexPair[1] = pair;
}

// Only ever clears TEXEL32; call it after SetTexture when a shallower face follows a deeper one.
void CWarpContext::CheckTextureDepth() {
    if (m_Texture != nullptr && (m_Texture->m_PixelFormat.m_BitsPerPixel & ~7u) == 16)
        m_Mode &= ~WARP_MODE_TEXEL32;
}

// Needs SetDestination and SetZBuffer first, since it reads their surfaces.
void CWarpContext::Begin() {
    m_Active = 1;
    if (g_RasterDestination != nullptr) {
        // m_Pitch is scaled by bytes per pixel; for example, 16 bpp and pitch 640 give 1280. The
        // texture pitch in SetTexture is stored unscaled.
        g_RasterDestPitch = static_cast<std::int32_t>(g_RasterDestination->m_PixelFormat.m_BitsPerPixel / 8) *
                            g_RasterDestination->m_Pitch;
        g_RasterDestPixels = g_RasterDestination->m_Pixels;
    }
    if (m_ZBuffer != nullptr) {
        g_RasterZPitch =
            static_cast<std::int32_t>(m_ZBuffer->m_PixelFormat.m_BitsPerPixel / 8) * m_ZBuffer->m_Pitch;
        g_RasterZPixels = m_ZBuffer->m_Pixels;
    }
}

// Only clears the active flag; the shared pointers cached by Begin stay set.
void CWarpContext::End() {
    m_Active = 0;
}

void CWarpContext::ChooseVariant(std::uint32_t p_Flags) {
    const bool bilinear = (p_Flags & WARP_FLAG_BILINEAR) != 0;
    // Only two masked combinations can be drawn: 0x28 (destination and texture) takes the 16-bit
    // columns, and 0x4028 (adding TEXEL32) takes the 24/32-bit ones.
    const std::uint32_t m = m_Mode & 0xE03E;
    const ClassRow& row = RowOf(CpuClass());
    if (m == (WARP_MODE_DEST | WARP_MODE_TEXTURE)) {
        Load(bilinear ? row.bilinear16 : row.near16);
    } else if (m == (WARP_MODE_DEST | WARP_MODE_TEXTURE | WARP_MODE_TEXEL32)) {
        // Any layout other than Layout32 takes the 24-bit column.
        const bool dest32 = ((m_Kind >> 8) & 0xFF) == Layout32;
        if (bilinear)
            Load(dest32 ? row.bilinear32 : row.bilinear24);
        else
            Load(dest32 ? row.near32 : row.near24);
    } else {
        // An empty set-up slot marks "nothing to draw". The caps and kind words keep the last
        // successful choice.
        g_RasterSetup = nullptr;
        return;
    }
    // Records the mode and kind words behind the routines just loaded.
    g_RasterCaps = m_Mode;
    g_RasterKind = m_Kind;
}

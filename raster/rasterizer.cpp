// The rasteriser context and the chooser over the routine catalog.
#include "raster/rasterizer.h"

#include "framework/bitmap.h"
#include "framework/cpuinfo.h"
#include "framework/debugstream.h"
#include "framework/fpconvert.h"
#include "platform/dispatch.h"
#include "raster/catalog.h"
#include "raster/span_state.h"
#include "raster/texture8.h"

#include <cmath>
#include <cstring>
#include <ostream>

namespace {

// The record whose routines are in the slots, for DrawPolygon's swap to its twin.
const RasterCatalogEntry* s_Loaded = nullptr;

// Fills the routine slots and records the caps and kind that SelectRoutine's early return compares
// against. s_Loaded is the record DrawPolygon swaps from.
void Load(const RasterCatalogEntry& p_Entry, std::uint32_t p_Caps, std::uint32_t p_Kind) {
    g_RasterSetup = p_Entry.setup;
    g_RasterEdge = p_Entry.edge;
    g_RasterSpan = p_Entry.span;
    g_RasterCaps = p_Caps;
    g_RasterKind = p_Kind;
    g_RasterName = p_Entry.name;
    s_Loaded = &p_Entry;
}

// The first record from p_From whose caps, apart from the twin bit, equal p_Want exactly and whose
// kind holds every bit of p_Kind wins.
const RasterCatalogEntry* Scan(std::size_t p_From, std::uint32_t p_Want, std::uint32_t p_Kind) {
    for (std::size_t i = p_From; i < RASTER_CATALOG_SIZE; ++i) {
        const RasterCatalogEntry& entry = g_RasterCatalog[i];
        if ((entry.caps & ~RASTER_AFFINETWIN) == p_Want && (entry.kind & p_Kind) == p_Kind) return &entry;
    }
    return nullptr;
}

std::uint32_t CeilLog2(std::uint32_t p_Value) {
    std::uint32_t n = 0;
    // Gives the smallest n with 2^n ≥ p_Value; 0 and 1 give 0, 100 gives 7, and values above 2^31
    // give 32.
    while (n < 32 && (std::uint64_t{1} << n) < p_Value)
        ++n;
    return n;
}

std::uint32_t FloorLog2(std::uint32_t p_Value) {
    std::uint32_t n = 0;
    // Gives the position of the highest set bit; 0 and 1 give 0, and 100 gives 6.
    while (p_Value > 1)
        p_Value >>= 1, ++n;
    return n;
}

bool IsPowerOfTwo(std::uint32_t p_Value) {
    return p_Value != 0 && (p_Value & (p_Value - 1)) == 0;
}

CPixelFormat Named(PixelFormatId p_Id) {
    CPixelFormat format;
    format.SetById(p_Id);
    return format;
}

void SetChannelMasks(std::uint32_t p_Spread, std::uint32_t p_Overflow) {
    g_RasterSpreadMask[0] = g_RasterSpreadMask[1] = p_Spread;
    g_RasterOverflowMask[0] = g_RasterOverflowMask[1] = p_Overflow;
}

// The clip rectangle of the shared bounds lies within the surface.
bool ClipFits(const CBitmap* p_Surface) {
    // False for a null surface or one without pixels; the end bounds are exclusive, so they may
    // equal the height and width.
    return p_Surface != nullptr && p_Surface->m_Pixels != nullptr && g_RasterClipTop >= 0 &&
           g_RasterClipLeft >= 0 && g_RasterClipYEnd <= static_cast<std::int64_t>(p_Surface->m_Height) &&
           g_RasterClipXEnd <= static_cast<std::int64_t>(p_Surface->m_Width);
}

} // namespace

RasterTextureWords ComputeRasterTextureWords(std::uint32_t p_Width, std::uint32_t p_Height,
                                             std::int32_t p_Pitch, std::uint32_t p_BitsPerPixel) {
    RasterTextureWords words{};
    // For 256 × 128 at 8 bits with pitch 256: lw 8, lh 7, pitchLog2 8, scaleV 2^26, scaleU 2^19,
    // maskU 0x01FFFFFF, maskV 0xFE000000, shift 17. The index is then row · 256 + column.
    words.lw = CeilLog2(p_Width);
    words.lh = CeilLog2(p_Height);
    const std::uint32_t bytes = p_BitsPerPixel / 8;
    words.pitchLog2 = static_cast<std::int32_t>(
        FloorLog2(p_Pitch > 0 ? static_cast<std::uint32_t>(p_Pitch) : 1) + FloorLog2(bytes > 0 ? bytes : 1));
    // These not-masks are exact only for powers of two, which SetTexture requires.
    words.widthNotMask = ~(p_Width - 1);
    words.heightNotMask = ~(p_Height - 1);
    const int lw = static_cast<int>(words.lw), lh = static_cast<int>(words.lh);
    words.scaleV = static_cast<float>(std::ldexp(static_cast<double>(p_Height), 26 - lh));
    words.scaleU = static_cast<float>(std::ldexp(static_cast<double>(p_Width), 26 - lh - lw));
    // The 64-bit shift keeps lh = 32 defined, giving maskU 0.
    words.maskU = static_cast<std::uint32_t>(std::uint64_t{0xFFFFFFFF} >> words.lh);
    words.maskV = ~words.maskU;
    // Goes negative, and wraps, when lh + lw exceeds 32; SpanPixels clamps the shift to 32.
    words.shift = static_cast<std::uint64_t>(std::int64_t{32} - lh - lw);
    return words;
}

void CRasterizer::Init() {
    m_Clip = CPixelRect();
    m_Color = 0;
    m_LevelWord = 0;
    m_CapsMask = 0;
    m_Kind = 0;
    m_ZFormat = 0;
    // Values no selection stores, so the SelectRoutine below cannot take its early return.
    g_RasterCaps = 0xFFFFFFFF;
    g_RasterKind = 0xFFFFFFFF;
    // Runs before the first selection, which starts its scan at g_RasterFirstByKind.
    RasterCatalog_BuildIndex();
    SetCpuKind(CCpuInfo::Features);
    // m_CapsMask is 0 here, so no request needing a granted bit can be chosen until the bindings
    // grant it.
    SelectRoutine(RASTER_WIREFRAME, RASTER_DEST_555 | RASTER_CPU_C);
}

// The processor class by feature word, best first: 3DNow! before everything, then the MMX
// classes, and without MMX the floating-point unit alone decides between the two C classes.
constexpr platform::FormRow<std::uint32_t> kCpuClasses[] = {
    {"k63d", CPU_FEATURE_3DNOW, RASTER_CPU_K63D},
    {"piii", CPU_FEATURE_MMX | CPU_FEATURE_SSE, RASTER_CPU_PIII},
    {"pii", CPU_FEATURE_MMX | CPU_FEATURE_CMOV, RASTER_CPU_PII},
    {"mmx", CPU_FEATURE_MMX, RASTER_CPU_MMX},
    {"p5", CPU_FEATURE_FPU, RASTER_CPU_P5},
    {"c", 0, RASTER_CPU_C},
};

void CRasterizer::SetCpuKind(std::uint32_t p_Features) {
    m_ZFormat = 0x106;
    // 0x106 is the value GetZBufferFormat maps to Z32. Only the class byte of the kind word is
    // replaced; the destination layout byte is kept.
    m_Kind = (m_Kind & ~0xFFu) | platform::Pick(kCpuClasses, p_Features).entry;
}

CPixelFormat& CRasterizer::GetZBufferFormat(CPixelFormat& p_Format) const {
    switch (m_ZFormat) {
    // Three z-format values give Z16; a value not listed leaves p_Format unchanged.
    case 0x86:
    case 0x806:
    case 0x1006:
        p_Format.SetById(PIXFMT_Z16);
        break;
    case 0x106:
        p_Format.SetById(PIXFMT_Z32);
        break;
    case 0x206:
        p_Format.SetById(PIXFMT_D16);
        break;
    case 0x406:
        p_Format.SetById(PIXFMT_D32);
        break;
    default:
        break;
    }
    return p_Format;
}

void CRasterizer::SetClipRect(const CPixelRect& p_Rect) {
    m_Clip = p_Rect;
    g_RasterClipTop = p_Rect.top;
    // The rectangle is inclusive, but the shared end bounds are exclusive; right = 319 gives an x
    // end of 320.
    g_RasterClipYEnd = p_Rect.bottom + 1;
    g_RasterClipXEnd = p_Rect.right + 1;
    g_RasterClipLeft = p_Rect.left;
    g_RasterClipLeftF = static_cast<float>(p_Rect.left);
    g_RasterClipXPair[0] = static_cast<float>(p_Rect.right) + 1.0f;
    g_RasterClipXPair[1] = -static_cast<float>(p_Rect.left);
}

void CRasterizer::SetDestination(CBitmap* p_Surface) {
    g_RasterDestination = p_Surface;
    if (p_Surface == nullptr) {
        // A null destination clears the layout byte, so later selections ask for no layout.
        m_Kind &= ~0xFF00u;
        return;
    }
    const CPixelFormat& format = p_Surface->m_PixelFormat;
    g_RasterFlatColor = MakePixel(format, m_Color);
    // The flat colour and level word are converted into the new surface's format; this overwrites
    // the raw byte that SetOpacityLevel stored, so whichever call came last decides.
    g_RasterLevel = MakePixel(format, m_LevelWord);
    std::uint32_t layout = 0;
    switch (format.m_BitsPerPixel) {
    case 8:
        layout = RASTER_DEST_8;
        break;
    case 16:
        if (format == Named(PIXFMT_R5G6B5)) {
            layout = RASTER_DEST_565;
            SetChannelMasks(0x07E0F81F, 0xF80000E0);
            g_RasterGreenMask = 0x07E0;
            g_RasterRedMask = 0xF800;
            g_RasterRedHighMask = 0xFFFFF800;
            g_RasterAboveRedMask = 0xFFFF0000;
        } else if (format == Named(PIXFMT_R5G5B5) || format == Named(PIXFMT_Z16)) {
            layout = RASTER_DEST_555;
            SetChannelMasks(0x03E07C1F, 0xFC0080E0);
            g_RasterGreenMask = 0x03E0;
            g_RasterRedMask = 0x7C00;
            g_RasterRedHighMask = 0xFFFFFC00;
            g_RasterAboveRedMask = 0xFFFF8000;
        } else {
            // Other 16-bit formats get the shadow layout, and the channel masks keep whatever an
            // earlier binding wrote.
            layout = RASTER_DEST_SHADOW;
        }
        break;
    case 24:
        layout = RASTER_DEST_24;
        SetChannelMasks(0x00FF00FF, 0xF80000E0);
        break;
    case 32:
        layout = RASTER_DEST_32;
        SetChannelMasks(0x00FF00FF, 0xF80000E0);
        break;
    default:
        // Other depths return with the layout byte unchanged.
        return;
    }
    m_Kind = (m_Kind & ~0xFF00u) | layout;
}

void CRasterizer::SetZBuffer(CBitmap* p_Surface) {
    m_ZBuffer = p_Surface;
    // Binding a z-buffer grants both depth bits, and unbinding withdraws both.
    if (p_Surface != nullptr)
        m_CapsMask |= RASTER_DEPTH | RASTER_ZBUFFER;
    else
        m_CapsMask &= ~(RASTER_DEPTH | RASTER_ZBUFFER);
}

void CRasterizer::SetTexture(CBitmap* p_Texture) {
    if (p_Texture != nullptr && (!IsPowerOfTwo(p_Texture->m_Width) || !IsPowerOfTwo(p_Texture->m_Height) ||
                                 p_Texture->m_Pitch != static_cast<std::int64_t>(p_Texture->m_Width))) {
        // Static, so only the first refusal in the process is logged.
        static bool logged = false;
        if (!logged) {
            logged = true;
            DebugOut << "CRasterizer::SetTexture: a " << p_Texture->m_Width << " x " << p_Texture->m_Height
                     << " texture of pitch " << p_Texture->m_Pitch
                     << " is refused: sides must be powers of two and the pitch the width" << std::endl;
        }
        p_Texture = nullptr;
    }
    m_Texture = p_Texture;
    if (p_Texture == nullptr) {
        m_CapsMask &= ~RASTER_TEXTURE;
        return;
    }
    const CPixelFormat& format = p_Texture->m_PixelFormat;
    // Z16 and Z32 textures grant the depth-texture bits instead of RASTER_TEXTURE.
    if (format == Named(PIXFMT_Z16)) {
        m_CapsMask |= RASTER_DEPTHTEX16;
    } else if (format == Named(PIXFMT_Z32)) {
        m_CapsMask |= RASTER_DEPTHTEX32;
    } else {
        m_CapsMask |= RASTER_TEXTURE;
        // Masking off the low 3 bits and testing for more than 16 picks 24- and 32-bit texels.
        if ((format.m_BitsPerPixel & ~7u) > 16) m_CapsMask |= RASTER_TEXEL32;
    }
    const RasterTextureWords words = ComputeRasterTextureWords(p_Texture->m_Width, p_Texture->m_Height,
                                                               p_Texture->m_Pitch, format.m_BitsPerPixel);
    g_RasterTexPixels = p_Texture->m_Pixels;
    g_RasterTexPitch = p_Texture->m_Pitch;
    g_RasterTexPitchLog2 = words.pitchLog2;
    g_RasterTexWidthNotMask = words.widthNotMask;
    g_RasterTexHeightNotMask = words.heightNotMask;
    g_RasterTexScaleU = words.scaleU;
    g_RasterTexScaleV = words.scaleV;
    g_RasterTexMaskU[0] = g_RasterTexMaskU[1] = words.maskU;
    g_RasterTexMaskV[0] = g_RasterTexMaskV[1] = words.maskV;
    g_RasterTexShift = words.shift;
}

void CRasterizer::SetPalette(CBitmap* p_Palette) {
    m_Palette = p_Palette;
    if (p_Palette == nullptr) {
        m_CapsMask &= ~RASTER_TEXEL8;
        return;
    }
    m_CapsMask |= RASTER_TEXEL8;
    g_RasterPalette = p_Palette->m_Pixels;
}

void CRasterizer::SetColor(std::uint32_t p_Argb) {
    m_Color = p_Argb;
    if (g_RasterDestination != nullptr)
        g_RasterFlatColor = MakePixel(g_RasterDestination->m_PixelFormat, p_Argb);
}

void CRasterizer::SetOpacityLevel(std::uint32_t p_Level) {
    const std::uint32_t level = p_Level & 0xFF;
    // The byte is repeated in all four bytes, so 0x7F becomes 0x7F7F7F7F, for SetDestination to
    // convert; the spans compare the raw byte.
    m_LevelWord = level * 0x01010101u;
    g_RasterLevel = level;
}

void CRasterizer::SetTransparencyFactors(float p_Red, float p_Green, float p_Blue, float) {
    const auto factor = [](float p_Value) {
        // Each factor is times 32 as an integer, so 1.0 gives 32 and 0.5 gives 16.
        return static_cast<std::uint16_t>(TruncateToInt32(static_cast<double>(p_Value * 32.0f)));
    };
    const std::uint16_t r = factor(p_Red), g = factor(p_Green), b = factor(p_Blue);
    g_RasterTransFactorR = r;
    g_RasterTransFactorG = g;
    g_RasterTransFactorB = b;
    // The paired words put red in the high half with blue below, and green in the high half.
    g_RasterTransFactorRB[0] = g_RasterTransFactorRB[1] = (std::uint32_t{r} << 16) | b;
    g_RasterTransFactorG16[0] = g_RasterTransFactorG16[1] = std::uint32_t{g} << 16;
}

void CRasterizer::Begin() {
    m_Active = 1;
    CBitmap* destination = g_RasterDestination;
    if (destination != nullptr) {
        // The pitch is in pixels, so multiplying by bytes per pixel gives a byte pitch; 320 pixels
        // at 2 bytes gives 640.
        g_RasterDestPitch = static_cast<std::int32_t>(destination->BytesPerPixel()) * destination->m_Pitch;
        g_RasterDestPixels = destination->m_Pixels;
    }
    if (m_ZBuffer != nullptr) {
        g_RasterZPitch = static_cast<std::int32_t>(m_ZBuffer->BytesPerPixel()) * m_ZBuffer->m_Pitch;
        g_RasterZPixels = m_ZBuffer->m_Pixels;
    }
    // The clip fit is taken from the shared clip bounds now, so SetClipRect and the bindings must
    // come before Begin.
    g_RasterClipFitsDest = ClipFits(destination);
    g_RasterClipFitsZ = ClipFits(m_ZBuffer);
}

void CRasterizer::End() {
    m_Active = 0;
}

void CRasterizer::SelectRoutine(std::uint32_t p_Caps, std::uint32_t p_Kind) {
    // A palette may have been bound since: an 8-bit request is always chosen again.
    if (p_Caps == g_RasterCaps && p_Kind == g_RasterKind && (p_Caps & RASTER_TEXEL8) == 0) return;
    // The twin bit is kept apart: records are matched without it, and it is loaded only if the
    // chosen record has it too.
    const std::uint32_t twin = p_Caps & RASTER_AFFINETWIN;
    std::uint32_t want = p_Caps & ~RASTER_AFFINETWIN;
    // A z-buffer asked for without naming its format gets the context's format.
    if ((p_Caps & 0x1FC6) == (RASTER_DEPTH | RASTER_ZBUFFER)) want |= m_ZFormat;
    std::uint32_t kind = p_Kind;
    const RasterCatalogEntry* entry = &g_RasterCatalog[0];
    // If any requested bit under 0xE03E has not been granted by a binding, record 0 stays
    // selected.
    if ((want & 0xE03E & ~m_CapsMask) == 0) {
        // The scan starts at the first record of the processor class. If nothing matches, it
        // searches again from the catalog's start as the C class, keeping the layout byte.
        const RasterCatalogEntry* found = Scan(g_RasterFirstByKind[kind & 0xFF], want, kind);
        if (found == nullptr) {
            kind = (kind & 0xFF00) | RASTER_CPU_C;
            found = Scan(0, want, kind);
        }
        if (found != nullptr) entry = found;
    }
    if (!PaletteServes(*entry)) entry = &g_RasterCatalog[0];
    Load(*entry, want | (twin & entry->caps & RASTER_AFFINETWIN), kind);
    m_Entry = entry;
}

bool CRasterizer::PaletteServes(const RasterCatalogEntry& p_Entry) const {
    if ((p_Entry.caps & RASTER_TEXEL8) == 0) return true;
    // Gouraud-shaded 8-bit spans read rows 3 to 34 of 256 entries, as Colour in the textured spans
    // shows.
    const std::uint64_t needed = (p_Entry.caps & RASTER_GOURAUDMONO) != 0 ? 35 : 1;
    std::uint64_t rows = 0;
    const CBitmap* palette = m_Palette;
    if (palette != nullptr && palette->m_Pixels != nullptr && palette->m_Pitch > 0 && palette->m_Height > 0) {
        // The byte count runs up to the end of the last row's pixels; 512 bytes make a row of 256
        // 16-bit entries. Pitch 256, height 35, width 256 and 2 bytes give 17920 bytes, which is
        // 35 rows.
        const std::uint64_t bytes =
            (std::uint64_t(palette->m_Pitch) * (palette->m_Height - 1) + palette->m_Width) *
            palette->BytesPerPixel();
        rows = bytes / 512;
    }
    if (rows < needed) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            DebugOut << "CRasterizer::Select: " << p_Entry.name << " reads " << needed
                     << " palette rows of 256 pixels, the bound palette holds " << rows
                     << ": wireframe instead" << std::endl;
        }
        return false;
    }
    // The tuned families read the palette block in the 17920 bytes that end at the first texel.
    if ((p_Entry.kind & 0xFF) == RASTER_CPU_C) return true;
    if (m_Texture != nullptr && m_Texture->m_Pixels != nullptr &&
        palette->m_Pixels + CRasterTexture8::PaletteBytes == m_Texture->m_Pixels && rows >= 35)
        return true;
    static bool loggedPlace = false;
    if (!loggedPlace) {
        loggedPlace = true;
        DebugOut << "CRasterizer::Select: " << p_Entry.name
                 << " reads the palette block that ends at the first texel, and the bound palette is not"
                    " there: wireframe instead"
                 << std::endl;
    }
    return false;
}

void CRasterizer::DrawPolygon() {
    const RasterCatalogEntry* entry = s_Loaded;
    // a and b are the x extents from vertex 0 to vertices 1 and 2, truncated.
    const int a =
        TruncateToInt32(std::fabs(static_cast<double>(g_RasterVertices[0].x - g_RasterVertices[1].x)));
    const int b =
        TruncateToInt32(std::fabs(static_cast<double>(g_RasterVertices[0].x - g_RasterVertices[2].x)));
    // The loaded record draws alone if it has no twin, is the wireframe record, or either extent
    // exceeds 32.
    if (entry == nullptr || (entry->caps & RASTER_AFFINETWIN) == 0 || entry == &g_RasterCatalog[0] ||
        a > 32 || b > 32) {
        if (g_RasterSetup != nullptr) g_RasterSetup();
        return;
    }
    // The twin is the record just before the loaded one in the catalog.
    const RasterCatalogEntry& twin = entry[-1];
    // The twin is loaded only for this setup call, and the loaded record is restored after it,
    // with its own caps and kind.
    Load(twin, twin.caps, twin.kind);
    if (g_RasterSetup != nullptr) g_RasterSetup();
    Load(*entry, entry->caps, entry->kind);
}

void CRasterizer::PushPosition(const RasterPosition& p_Position) {
    RasterVertex* vertex = RasterVertexBuffer_Next();
    // A null slot means the buffer is full, and the position is dropped.
    if (vertex == nullptr) return;
    vertex->x = p_Position.x;
    vertex->y = p_Position.y;
    // The position's depth is not copied, only x, y and w.
    vertex->w = p_Position.w;
}

void CRasterizer::FlushPolygon() {
    RasterVertexBuffer_Draw();
}

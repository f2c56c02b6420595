// GDI text calls over the font engine: device-context state, metrics, widths, placement and
// text output blended into 15-, 16-, 24- and 32-bit pixels.
#include "platform/gdi_text.h"
#include "platform/font_engine.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {

// Hands this file's functions references to a device context's state fields, so the getters and
// setters below read and swap them in place.
struct DcAccess {
    static HFONT& Font(DeviceContext& dc) { return dc.font_; }
    static int& MapMode(DeviceContext& dc) { return dc.mapMode_; }
    static UINT& TextAlign(DeviceContext& dc) { return dc.textAlign_; }
    static COLORREF& TextColor(DeviceContext& dc) { return dc.textColor_; }
    static COLORREF& BkColor(DeviceContext& dc) { return dc.bkColor_; }
    static int& BkMode(DeviceContext& dc) { return dc.bkMode_; }
};

namespace {

using A = DcAccess;

// Channel layout of a pixel view, for packing and blending colours.
struct Channel {
    std::uint32_t mask;
    int shift;
    std::uint32_t max;
    // For a 5-5-5 green mask of 0x03E0, shift is 5 and max is 31. Pack(200) gives (6200+127)/255 =
    // 24 before the shift, and Unpack takes 24 back to 197. A zero mask packs and unpacks to 0.
    explicit Channel(std::uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0), max(m >> shift) {}
    std::uint32_t Pack(std::uint32_t v8) const { return max ? ((v8 * max + 127) / 255) << shift : 0; }
    std::uint32_t Unpack(std::uint32_t pixel) const {
        return max ? (((pixel & mask) >> shift) * 255 + max / 2) / max : 0;
    }
};

class PixelWriter {
public:
    // A 15-bit surface is stored in 2 bytes; any other depth uses bitsPerPixel/8 bytes.
    explicit PixelWriter(const SurfacePixels& p)
        : p_(p), bytes_(p.bitsPerPixel == 15 ? 2 : p.bitsPerPixel / 8), r_(p.redMask), g_(p.greenMask),
          b_(p.blueMask) {}

    bool Usable() const {
        return p_.bits && p_.width > 0 && p_.height > 0 && (bytes_ == 2 || bytes_ == 3 || bytes_ == 4);
    }

    // Blends colour over the pixel with a coverage of 0..255.
    void Blend(int x, int y, COLORREF colour, unsigned coverage) {
        // Writes outside the surface are dropped, which clips glyphs at the edges, and zero
        // coverage leaves the pixel unchanged.
        if (x < 0 || y < 0 || x >= p_.width || y >= p_.height || coverage == 0) return;
        // Offsets are taken in ptrdiff_t so that row times pitch is not computed in int.
        std::uint8_t* at = static_cast<std::uint8_t*>(p_.bits) + static_cast<std::ptrdiff_t>(y) * p_.pitch +
                           static_cast<std::ptrdiff_t>(x) * bytes_;
        std::uint32_t old = Read(at);
        // A COLORREF holds red in its low byte, green in the next and blue in the third.
        std::uint32_t cr = colour & 0xFF, cg = (colour >> 8) & 0xFF, cb = (colour >> 16) & 0xFF;
        // Full coverage writes the colour as it is. Otherwise each channel is mixed with the old
        // one; for example, old 0, new 255 and coverage 128 give (32640+127)/255 = 128.
        if (coverage < 255) {
            auto mix = [&](std::uint32_t dst, std::uint32_t src) {
                return (dst * (255 - coverage) + src * coverage + 127) / 255;
            };
            cr = mix(r_.Unpack(old), cr);
            cg = mix(g_.Unpack(old), cg);
            cb = mix(b_.Unpack(old), cb);
        }
        // Bits outside all three channel masks are kept as they were.
        std::uint32_t keep = old & ~(r_.mask | g_.mask | b_.mask);
        Write(at, keep | r_.Pack(cr) | g_.Pack(cg) | b_.Pack(cb));
    }

    // The rectangle is half-open and clamped to the surface, and each pixel inside it is written
    // at full coverage.
    void Fill(int left, int top, int right, int bottom, COLORREF colour) {
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, p_.width);
        bottom = std::min(bottom, p_.height);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                Blend(x, y, colour, 255);
    }

private:
    std::uint32_t Read(const std::uint8_t* at) const {
        std::uint32_t v = 0;
        // Pixel bytes are read and written least significant first, whatever the host's byte
        // order.
        for (int i = 0; i < bytes_; ++i)
            v |= std::uint32_t(at[i]) << (8 * i);
        return v;
    }
    void Write(std::uint8_t* at, std::uint32_t v) const {
        for (int i = 0; i < bytes_; ++i)
            at[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    // Holds a reference to the device context's pixels, so the writer must not outlive them.
    const SurfacePixels& p_;
    int bytes_;
    Channel r_, g_, b_;
};

// Realize touches the shared font caches, so the caller must already hold FontLock; every caller
// here takes it first.
RealizedFont& Selected(HDC dc) {
    return Realize(*A::Font(*dc));
}

struct PlacedGlyph {
    std::uint32_t glyph;
    int advance;
};

// The characters of a code-page text as glyphs with their natural advances; byteOf receives
// the first byte of each character.
std::vector<PlacedGlyph> GlyphsOfText(RealizedFont& font, const char* text, std::size_t count,
                                      std::vector<std::size_t>* byteOf = nullptr) {
    std::vector<PlacedGlyph> glyphs;
    for (std::size_t pos = 0; pos < count;) {
        UINT code = 0;
        // len is the byte length of the character at pos, so a double-byte character advances two
        // bytes.
        std::size_t len = font.Table().NextChar(text, count, pos, &code);
        std::uint32_t g = font.GlyphOfCode(code);
        glyphs.push_back({g, font.Glyph(g).advance});
        // byteOf[i] is the first byte of character i, and the next entry or count ends it. Callers
        // use this to map per-byte arrays to characters.
        if (byteOf) byteOf->push_back(pos);
        pos += len;
    }
    return glyphs;
}

} // namespace

// The default font counts as selected, so DeleteObject refuses to delete a font while a DC holds
// it.
DeviceContext::DeviceContext(const SurfacePixels& pixels) : pixels_(pixels), font_(DefaultFont()) {
    std::lock_guard lock(FontLock());
    ++font_->selections;
}

// Releases the selection count of whichever font is selected at destruction.
DeviceContext::~DeviceContext() {
    std::lock_guard lock(FontLock());
    --font_->selections;
}

FontObject::FontObject(FontDescription d) : desc(std::move(d)) {
    // Serials start at 1 and are unique across threads.
    static std::atomic<std::uint64_t> next{1};
    serial = next++;
}

HDC CreateSurfaceDC(const SurfacePixels& pixels) {
    return new DeviceContext(pixels);
}

BOOL DeleteDC(HDC dc) {
    if (!dc) return 0;
    delete dc;
    return 1;
}

HFONT CreateFontA(int height, int width, int /*escapement*/, int /*orientation*/, int weight, DWORD italic,
                  DWORD /*underline*/, DWORD /*strikeOut*/, DWORD charSet, DWORD /*outputPrecision*/,
                  DWORD /*clipPrecision*/, DWORD quality, DWORD /*pitchAndFamily*/, const char* face) {
    FontDescription d;
    d.height = height;
    // A negative width is treated as 0, the weight is held to 0..1000, and only the low byte of
    // the character set is kept.
    d.width = std::max(width, 0);
    d.weight = std::clamp(weight, 0, 1000);
    d.italic = italic != 0;
    d.charSet = charSet & 0xFF;
    d.quality = quality;
    // strnlen bounds the read at 32 bytes even when the name has no terminator. The resize then
    // cuts, for example, a 40-character name to 31.
    if (face) d.face.assign(face, strnlen(face, 32)); // LOGFONT's face holds 31 characters
    if (d.face.size() > 31) d.face.resize(31);
    return new FontObject(std::move(d));
}

HFONT DefaultFont() {
    // Built once, thread-safely, as a 16-pixel stock font that DeleteObject never frees.
    static FontObject* font = [] {
        FontDescription d;
        d.height = 16;
        auto* f = new FontObject(d);
        f->stock = true;
        return f;
    }();
    return font;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    auto* font = dynamic_cast<FontObject*>(object);
    // Only font objects can be selected; anything else returns null and leaves the selection as it
    // was.
    if (!dc || !font) return nullptr;
    std::lock_guard lock(FontLock());
    HFONT previous = A::Font(*dc);
    --previous->selections;
    ++font->selections;
    A::Font(*dc) = font;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (!object) return 0;
    std::lock_guard lock(FontLock());
    if (object->stock) return 1; // stock objects are never deleted, and that is no error
    // A font still selected into some DC is refused.
    if (object->selections > 0) return 0;
    delete object;
    return 1;
}

int SetMapMode(HDC dc, int mode) {
    // Only MM_TEXT is accepted. The previous mode is returned, and 0 means failure.
    if (!dc || mode != MM_TEXT) return 0;
    return std::exchange(A::MapMode(*dc), mode);
}
int GetMapMode(HDC dc) {
    return dc ? A::MapMode(*dc) : 0;
}
UINT SetTextAlign(HDC dc, UINT align) {
    return dc ? std::exchange(A::TextAlign(*dc), align) : 0;
}
UINT GetTextAlign(HDC dc) {
    return dc ? A::TextAlign(*dc) : 0;
}
COLORREF SetTextColor(HDC dc, COLORREF c) {
    // Only the 24 colour bits are stored.
    return dc ? std::exchange(A::TextColor(*dc), c & 0xFFFFFF) : 0;
}
COLORREF GetTextColor(HDC dc) {
    return dc ? A::TextColor(*dc) : 0;
}
COLORREF SetBkColor(HDC dc, COLORREF c) {
    return dc ? std::exchange(A::BkColor(*dc), c & 0xFFFFFF) : 0;
}
COLORREF GetBkColor(HDC dc) {
    return dc ? A::BkColor(*dc) : 0;
}
int SetBkMode(HDC dc, int mode) {
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(A::BkMode(*dc), mode);
}
int GetBkMode(HDC dc) {
    return dc ? A::BkMode(*dc) : 0;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
    if (!dc || !metrics) return 0;
    std::lock_guard lock(FontLock());
    *metrics = Selected(dc).Metrics();
    return 1;
}

BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* widths) {
    // widths must hold last-first+1 entries. Capping last at 0xFFFF keeps the inclusive loop from
    // wrapping UINT.
    if (!dc || !widths || last < first || last > 0xFFFF) return 0;
    std::lock_guard lock(FontLock());
    RealizedFont& font = Selected(dc);
    for (UINT code = first; code <= last; ++code)
        widths[code - first] = font.AbcOfCode(code);
    return 1;
}

DWORD GetFontLanguageInfo(HDC dc) {
    if (!dc) return 0;
    std::lock_guard lock(FontLock());
    RealizedFont& font = Selected(dc);
    // Double-byte code pages report GCP_DBCS, and Hebrew and Arabic character sets report
    // GCP_REORDER.
    DWORD flags = font.Table().DoubleByte() ? DWORD(GCP_DBCS) : 0u;
    BYTE set = font.Metrics().tmCharSet;
    if (set == HEBREW_CHARSET || set == ARABIC_CHARSET) flags |= GCP_REORDER;
    return flags;
}

DWORD GetCharacterPlacementA(HDC dc, const char* text, int count, int maxExtent, GCP_RESULTSA* results,
                             DWORD flags) {
    if (!dc || !results || count < 0 || (count > 0 && !text)) return 0;
    std::lock_guard lock(FontLock());
    RealizedFont& font = Selected(dc);
    std::vector<std::size_t> byteOf;
    std::vector<PlacedGlyph> glyphs = GlyphsOfText(font, text, static_cast<std::size_t>(count), &byteOf);
    const std::size_t n = glyphs.size();
    // lpDx and lpGlyphs need room for all n glyphs. lpOrder and lpOutString are indexed by byte,
    // up to count.
    if ((results->lpDx || results->lpGlyphs) && results->nGlyphs < n) return 0;
    // The whole run is mirrored only when reordering and input classes are both requested and the
    // first class marks a right-to-left boundary.
    bool reverse = (flags & GCP_REORDER) && (flags & GCP_CLASSIN) && results->lpClass &&
                   (static_cast<BYTE>(results->lpClass[0]) & (GCPCLASS_POSTBOUNDRTL | GCPCLASS_PREBOUNDRTL));
    // With 3 glyphs in a reversed run, logical 0 lands at visual 2.
    auto visual = [&](std::size_t logical) { return reverse ? n - 1 - logical : logical; };
    int total = 0, fit = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t v = visual(i);
        std::size_t begin = byteOf[i], end = i + 1 < n ? byteOf[i + 1] : static_cast<std::size_t>(count);
        if (results->lpOrder)
            for (std::size_t b = begin; b < end; ++b)
                results->lpOrder[b] = static_cast<UINT>(v);
        if (results->lpDx) results->lpDx[v] = glyphs[i].advance;
        if (results->lpGlyphs)
            results->lpGlyphs[v] = static_cast<WORD>(glyphs[i].glyph <= 0xFFFF ? glyphs[i].glyph : 0);
        total += glyphs[i].advance;
        // nMaxFit counts each glyph whose running total stays within maxExtent; a negative
        // maxExtent counts every glyph.
        if (total <= maxExtent || maxExtent < 0) ++fit;
    }
    // Characters are copied in visual order, each with all its bytes, so double-byte characters
    // stay whole.
    if (results->lpOutString) {
        std::size_t out = 0;
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t i = reverse ? n - 1 - k : k;
            std::size_t begin = byteOf[i], end = i + 1 < n ? byteOf[i + 1] : static_cast<std::size_t>(count);
            for (std::size_t b = begin; b < end; ++b)
                results->lpOutString[out++] = text[b];
        }
    }
    results->nGlyphs = static_cast<UINT>(n);
    results->nMaxFit = fit;
    // The width goes in the low word and the height in the high word; a 70-pixel run of a 16-pixel
    // font gives 0x00100046.
    return (static_cast<DWORD>(total) & 0xFFFF) | (static_cast<DWORD>(font.Metrics().tmHeight) << 16);
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                 const int* dx) {
    // Any rectangle argument is refused with 0.
    if (!dc || rect || (count > 0 && !text)) return 0;
    std::lock_guard lock(FontLock());
    RealizedFont& font = Selected(dc);
    std::vector<PlacedGlyph> glyphs;
    // In glyph-index mode, text holds count 16-bit indices, copied with memcpy because they may be
    // unaligned, and dx gives one advance per glyph.
    if (options & ETO_GLYPH_INDEX) {
        for (UINT i = 0; i < count; ++i) {
            WORD g = 0;
            std::memcpy(&g, text + 2 * static_cast<std::size_t>(i), sizeof g);
            glyphs.push_back({g, dx ? dx[i] : font.Glyph(g).advance});
        }
    } else {
        std::vector<std::size_t> byteOf;
        glyphs = GlyphsOfText(font, text, count, &byteOf);
        // In code-page mode dx has one entry per byte, so a double-byte character with dx 8 and 8
        // advances 16.
        if (dx)
            for (std::size_t i = 0; i < glyphs.size(); ++i) {
                std::size_t end = i + 1 < glyphs.size() ? byteOf[i + 1] : count;
                glyphs[i].advance = 0;
                for (std::size_t b = byteOf[i]; b < end; ++b)
                    glyphs[i].advance += dx[b];
            }
    }
    int total = 0;
    for (const PlacedGlyph& g : glyphs)
        total += g.advance;

    const TEXTMETRICA& tm = font.Metrics();
    UINT align = A::TextAlign(*dc);
    int left = x;
    // TA_CENTER is compared whole because it shares a bit with TA_RIGHT.
    if ((align & TA_CENTER) == TA_CENTER) {
        left = x - total / 2;
    } else if (align & TA_RIGHT) {
        left = x - total;
    }
    int top = y;
    // TA_BASELINE likewise includes the TA_BOTTOM bit, so it is tested first.
    if ((align & TA_BASELINE) == TA_BASELINE) {
        top = y - tm.tmAscent;
    } else if (align & TA_BOTTOM) {
        top = y - tm.tmHeight;
    }

    PixelWriter out(dc->Pixels());
    if (!out.Usable()) return 0;
    // The opaque background covers the whole run width and cell height before any glyph is drawn
    // over it.
    if (A::BkMode(*dc) == OPAQUE) out.Fill(left, top, left + total, top + tm.tmHeight, A::BkColor(*dc));
    const COLORREF colour = A::TextColor(*dc);
    const int baseline = top + tm.tmAscent;
    // Right-to-left drawing applies only to code-page text. The pen starts at the run's right end
    // and steps back by each advance before that glyph is drawn.
    const bool rtl = (options & ETO_RTLREADING) && !(options & ETO_GLYPH_INDEX);
    int pen = rtl ? left + total : left;
    for (const PlacedGlyph& pg : glyphs) {
        if (rtl) pen -= pg.advance;
        const GlyphImage& g = font.Glyph(pg.glyph);
        // Coverage is stored row by row, width bytes per row, with row 0 at g.top above the
        // baseline.
        for (int row = 0; row < g.rows; ++row)
            for (int col = 0; col < g.width; ++col)
                out.Blend(pen + g.left + col, baseline - g.top + row, colour,
                          g.coverage[static_cast<std::size_t>(row) * g.width + col]);
        if (!rtl) pen += pg.advance;
    }
    return 1;
}

} // namespace platform

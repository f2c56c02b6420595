// GDI text stand-in: fonts, device contexts over pixel memory, metrics, character widths,
// character placement and text output, drawn anti-aliased with FreeType.
//
// A device context draws into a plain pixel view. To give a locked surface a DC:
//
//     platform::SurfacePixels px{bits, pitch, width, height, 16, 0xF800, 0x07E0, 0x001F};
//     platform::DeviceContext dc(px);   // or HDC hdc = platform::CreateSurfaceDC(px) ... DeleteDC(hdc)
//
// The DC keeps the view until it is destroyed; the pixels must stay valid (locked) meanwhile.
// Only the MM_TEXT map mode exists: one logical unit is one pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using BOOL = int;
using COLORREF = std::uint32_t; // 0x00BBGGRR

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return r | (g << 8) | (DWORD(b) << 16);
}

struct RECT {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Pixel memory a DC draws into. pitch is in bytes and may be negative (bottom-up rows).
// bitsPerPixel is 15, 16, 24 or 32; the masks give the channels' positions (15 bits: 0x7C00,
// 0x03E0, 0x001F; 16: 0xF800, 0x07E0, 0x001F; 24 and 32: 0xFF0000, 0x00FF00, 0x0000FF).
struct SurfacePixels {
    void* bits = nullptr;
    std::int32_t pitch = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 32;
    std::uint32_t redMask = 0xFF0000;
    std::uint32_t greenMask = 0x00FF00;
    std::uint32_t blueMask = 0x0000FF;
};

// GDI objects. Only fonts exist here.
class GdiObject {
public:
    virtual ~GdiObject() = default;
    int selections = 0; // number of DCs that have it selected
    bool stock = false;
};
class RealizedFont;

// What CreateFontA was given (the fields that change the glyphs).
struct FontDescription {
    int height = 0;
    int width = 0;
    int weight = 0;
    bool italic = false;
    std::uint32_t charSet = 1;
    std::uint32_t quality = 0;
    std::string face;
    bool operator<(const FontDescription& o) const;
};

class FontObject : public GdiObject {
public:
    explicit FontObject(FontDescription d);
    FontDescription desc;
    std::uint64_t serial; // unique per object, unlike an address that a later font may reuse
    std::shared_ptr<RealizedFont> realized; // the face found on first use
};

class DeviceContext;
using HGDIOBJ = GdiObject*;
using HFONT = FontObject*;
using HDC = DeviceContext*;

// Character sets (font creation and TEXTMETRIC) and their Windows code pages.
enum : DWORD {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    MAC_CHARSET = 77,
    SHIFTJIS_CHARSET = 128,
    HANGUL_CHARSET = 129,
    HANGEUL_CHARSET = 129,
    JOHAB_CHARSET = 130,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    VIETNAMESE_CHARSET = 163,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
    OEM_CHARSET = 255,
};

enum : int {
    FW_DONTCARE = 0,
    FW_THIN = 100,
    FW_EXTRALIGHT = 200,
    FW_LIGHT = 300,
    FW_NORMAL = 400,
    FW_MEDIUM = 500,
    FW_SEMIBOLD = 600,
    FW_BOLD = 700,
    FW_EXTRABOLD = 800,
    FW_HEAVY = 900,
};

enum : DWORD {
    DEFAULT_QUALITY = 0,
    NONANTIALIASED_QUALITY = 3,
    ANTIALIASED_QUALITY = 4,
    VARIABLE_PITCH = 2,
};

enum : int { MM_TEXT = 1 };
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : UINT {
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};
enum : UINT { ETO_RTLREADING = 0x80, ETO_GLYPH_INDEX = 0x10 };

// GetFontLanguageInfo and GetCharacterPlacementA flags.
enum : DWORD {
    GCP_DBCS = 0x0001,
    GCP_REORDER = 0x0002,
    GCP_USEKERNING = 0x0008,
    GCP_GLYPHSHAPE = 0x0010,
    GCP_LIGATE = 0x0020,
    GCP_DIACRITIC = 0x0100,
    GCP_CLASSIN = 0x00080000,
};
enum : BYTE { GCPCLASS_POSTBOUNDRTL = 0x10, GCPCLASS_PREBOUNDRTL = 0x40 };

struct TEXTMETRICA {
    std::int32_t tmHeight = 0; // ascent + descent, the cell height
    std::int32_t tmAscent = 0;
    std::int32_t tmDescent = 0;
    std::int32_t tmInternalLeading = 0;
    std::int32_t tmExternalLeading = 0;
    std::int32_t tmAveCharWidth = 0;
    std::int32_t tmMaxCharWidth = 0;
    std::int32_t tmWeight = 0;
    BYTE tmBreakChar = ' ';
    BYTE tmItalic = 0;
    BYTE tmCharSet = 0;
};

struct ABC {
    std::int32_t abcA = 0;
    std::uint32_t abcB = 0;
    std::int32_t abcC = 0;
};

// Placement results: arrays sized by the caller; every array may be null except where noted.
// lpOrder has one entry per input byte (both bytes of a double-byte character name the same
// glyph); lpDx and lpGlyphs have one entry per output glyph; nGlyphs is their capacity on entry
// and the number of glyphs on return.
struct GCP_RESULTSA {
    DWORD lStructSize = sizeof(GCP_RESULTSA);
    char* lpOutString = nullptr;
    UINT* lpOrder = nullptr;
    int* lpDx = nullptr;
    char* lpClass = nullptr;
    WORD* lpGlyphs = nullptr;
    UINT nGlyphs = 0;
    int nMaxFit = 0;
};

// The device context: drawing state over one pixel view.
class DeviceContext {
public:
    explicit DeviceContext(const SurfacePixels& pixels);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    const SurfacePixels& Pixels() const { return pixels_; }

private:
    friend struct DcAccess;
    SurfacePixels pixels_;
    HFONT font_;
    int mapMode_ = MM_TEXT;
    UINT textAlign_ = TA_LEFT | TA_TOP;
    COLORREF textColor_ = 0;
    COLORREF bkColor_ = 0xFFFFFF;
    int bkMode_ = OPAQUE;
};

HDC CreateSurfaceDC(const SurfacePixels& pixels);
BOOL DeleteDC(HDC dc);

// Fonts. Creation only records the description; the face is found when the font is first used
// (fontconfig match by face name, weight, slant and the character set's language). A face that
// no installed font carries falls back to fontconfig's choice, and that is logged once per font.
// height < 0: the em size in pixels; height > 0: the cell height (ascent + descent); 0: a default.
// width 0: the face's own proportions, else the average character width in pixels.
// Escapement, orientation, underline, strike-out and the precisions are accepted and not drawn.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outputPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* face);

// Selects a font (the only object kind); returns the previous one, null on a bad argument.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Fails (0) on null, on a stock object and on an object still selected in a DC.
BOOL DeleteObject(HGDIOBJ object);
// The DC's initial font (a default sans-serif face, 16-pixel cell).
HFONT DefaultFont();

int SetMapMode(HDC dc, int mode); // MM_TEXT only; 0 for any other mode
int GetMapMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align); // returns the previous alignment
UINT GetTextAlign(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode); // TRANSPARENT or OPAQUE; 0 otherwise
int GetBkMode(HDC dc);

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);

// ABC widths of the codes first..last of the selected font's code page. A code above 255 is a
// double-byte character (lead x 256 + trail) of a double-byte code page; codes that are not
// characters of the code page get the default character's widths.
BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* widths);

// GCP_DBCS for a double-byte code page, GCP_REORDER for a right-to-left character set.
DWORD GetFontLanguageInfo(HDC dc);

// One glyph per character, no shaping. Reorders into visual order (reversed) when flags hold
// GCP_REORDER and the class array (GCP_CLASSIN) begins with a right-to-left class.
// Returns width | height << 16, 0 on failure.
DWORD GetCharacterPlacementA(HDC dc, const char* text, int count, int maxExtent, GCP_RESULTSA* results,
                             DWORD flags);

// Draws count bytes of text (or, with ETO_GLYPH_INDEX, count 16-bit glyph indices read from text)
// at (x, y) in the text colour; an opaque background fills the cells first. dx, when given, holds
// the advance of each byte (a character advances by the sum over its bytes) or of each glyph.
// ETO_RTLREADING lays the characters out from the right end of the run. No clipping rectangle.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                 const int* dx);

// Registers a font file for this process only (nothing is copied or written anywhere): it is read
// whole, at most a font's bound of file_limits.h, and its faces draw those bytes whatever the file
// becomes. Returns the number of faces added, 0 when the file cannot be used (told in the font
// log, once for the same file unchanged).
int AddFontResourceA(const char* path);

// Code pages of the character sets, and the double-byte rules of the code pages.
UINT CodePageOfCharset(DWORD charSet);
bool IsDoubleByteCodePage(UINT codePage);
bool IsDBCSLeadByteEx(UINT codePage, BYTE byte);
// Text in a code page to UTF-8 (invalid bytes become U+FFFD), and back (false when a character
// has no form in the code page).
std::string CodePageToUtf8(UINT codePage, std::string_view text);
// Whether the bytes are well-formed UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF).
bool IsUtf8(std::string_view text);
// The byte length of the well-formed UTF-8 sequence the text starts with; 0 when it starts with
// none (an empty text, a stray byte, an overlong form, a surrogate, a code past U+10FFFF, or a
// sequence the text's end cuts).
std::size_t Utf8SequenceLength(std::string_view text);
// A message that may join the program's own texts (UTF-8) and texts of the data (in a code page)
// to UTF-8, for a message box, a log or a terminal: each well-formed UTF-8 sequence stays as it
// is, every other character is read in the code page. A data text of a one-byte code page forms
// a UTF-8 sequence only where a letter of 0xC2..0xF4 is followed by signs of 0x80..0xBF (in the
// Western page an accented capital before an ellipsis), which texts seldom hold. UTF-8 comes out
// as it went in, so a message converted twice is unchanged.
std::string MessageToUtf8(UINT codePage, std::string_view text);
// The same in the code page of the data texts the messages join (MessageCodePage), asked only when
// the message is not UTF-8 already. Every output of the program goes through it where it leaves
// (the debug output, a message box and its line on standard error, the game's log).
std::string MessageToUtf8(std::string_view text);
// How many of the bytes of a message, read as MessageToUtf8 reads it, end on a whole character:
// a UTF-8 sequence or a double-byte character of the code page that the text's end cuts is left
// out, so that a message handed on in pieces is converted as it would be whole. The second form
// asks MessageCodePage only when the text is not UTF-8.
std::size_t WholeMessageLength(UINT codePage, std::string_view text);
std::size_t WholeMessageLength(std::string_view text);
// The code page of the data texts: what the source set by the game answers (the subtitle
// language's), else the Western page (1252). The source is called on the thread that converts.
void SetMessageCodePageSource(UINT (*source)());
UINT MessageCodePage();
bool Utf8ToCodePage(UINT codePage, std::string_view utf8, std::string& out);

// Logs of the font layer (fallback faces); default: the debug output.
void SetFontLogHandler(void (*handler)(const char* line));

} // namespace platform

// The game's fonts over the text library.
#include "game/text/fonts.h"
#include "game/text/fonts_testing.h"

#include "framework/fpconvert.h"

#include "framework/bitmap.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "platform/gdi_text.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Pairs a name as written in font.txt with the number it decodes to; the decoders search the
// tables below linearly and stop at the first equal name.
struct NamedValue {
    const char* m_Name;
    std::uint32_t m_Value;
};

// Several names share a value (FW_ULTRALIGHT and FW_EXTRALIGHT both give 200); any name absent
// here decodes to 400.
constexpr NamedValue kWeights[] = {
    {"FW_DONTCARE", 0},    {"FW_THIN", 100},       {"FW_EXTRALIGHT", 200}, {"FW_LIGHT", 300},
    {"FW_NORMAL", 400},    {"FW_MEDIUM", 500},     {"FW_SEMIBOLD", 600},   {"FW_EXTRABOLD", 800},
    {"FW_HEAVY", 900},     {"FW_ULTRALIGHT", 200}, {"FW_REGULAR", 400},    {"FW_DEMIBOLD", 600},
    {"FW_ULTRABOLD", 800}, {"FW_BLACK", 900},      {"FW_BOLD", 700},
};

// A name absent here, such as ANSI_CHARSET, is not an error: KelFont_DecodeCharSet then takes the
// subtitle language's set.
constexpr NamedValue kCharSets[] = {
    {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},   {"SHIFTJIS_CHARSET", 128},
    {"HANGEUL_CHARSET", 129},    {"GB2312_CHARSET", 134}, {"CHINESEBIG5_CHARSET", 136},
    {"OEM_CHARSET", 255},        {"JOHAB_CHARSET", 130},  {"HEBREW_CHARSET", 177},
    {"ARABIC_CHARSET", 178},     {"GREEK_CHARSET", 161},  {"TURKISH_CHARSET", 162},
    {"VIETNAMESE_CHARSET", 163}, {"THAI_CHARSET", 222},   {"EASTEUROPE_CHARSET", 238},
    {"RUSSIAN_CHARSET", 204},    {"MAC_CHARSET", 77},     {"BALTIC_CHARSET", 186},
};

// The module's state, from the program's start to its end.
struct Fonts {
    // The single manager whose font, text, colours and box every print rewrites before it draws.
    CTextManager m_TextManager;
    // Owns one font handle per key; a handle is deleted when its key is created again, at
    // KelFont_MainClose, or at KelFont_ResetState.
    std::map<CString, platform::HFONT> m_FontTable;
    // Null until KelFont_SetWorkingSurface gives one; each KelFont_Print checks it before drawing.
    CBitmap* m_WorkingSurface = nullptr;
    std::atomic<std::int64_t> m_Prints{0}; // texts drawn since the start, by any thread (subtitles)
};

// Built on the first call, so any function of the module may run first.
Fonts& State() {
    static Fonts fonts;
    return fonts;
}

// A device context over the pixels of a surface, locked for the context's life.
class SurfaceDC {
public:
    explicit SurfaceDC(CBitmap& p_Surface)
        : m_Lock(p_Surface, CBitmap::WriteLock), m_Dc(PixelsOf(p_Surface)) {}
    platform::HDC Get() { return &m_Dc; }

private:
    static platform::SurfacePixels PixelsOf(const CBitmap& p_Surface) {
        const CPixelFormat& format = p_Surface.m_PixelFormat;
        platform::SurfacePixels pixels;
        pixels.bits = p_Surface.m_Pixels;
        // m_Pitch is counted in pixels, and the device context wants bytes: a pitch of 800 at 4
        // bytes per pixel gives 3200.
        pixels.pitch = p_Surface.m_Pitch * static_cast<std::int32_t>(p_Surface.BytesPerPixel());
        pixels.width = static_cast<std::int32_t>(p_Surface.m_Width);
        pixels.height = static_cast<std::int32_t>(p_Surface.m_Height);
        pixels.bitsPerPixel = static_cast<std::int32_t>(format.m_BitsPerPixel);
        pixels.redMask = format.m_RedMask;
        pixels.greenMask = format.m_GreenMask;
        pixels.blueMask = format.m_BlueMask;
        return pixels;
    }

    // Declared before m_Dc, so the surface is locked before PixelsOf reads its pixel pointer, and
    // it is unlocked only after the context is gone.
    CSoftwareLock m_Lock;
    platform::DeviceContext m_Dc;
};

// Logged by both the drawing and the measuring KelFont_Print when no surface is set.
const char* const kNoSurface = "KelFont_Print() : KelFont_WorkingSurface non initializée.";

// Lays the text out with the key's font on the working surface; false when the print fails.
bool PrintOnSurface(const CString& p_Key, const CString& p_Text, platform::COLORREF p_Colour,
                    CTextZoneList* p_Zones) {
    Fonts& state = State();
    CTextManager& manager = state.m_TextManager;
    // The manager keeps only a pointer, so the text is copied into a buffer that outlives the
    // print and is cleared at the end.
    const std::string buffer = p_Text.c_str();
    manager.m_Text = buffer.c_str();
    manager.m_TextLength = static_cast<std::int32_t>(buffer.size());
    manager.m_TextColor = p_Colour;
    manager.m_BackColor = 0;
    // Only the glyphs are painted; the background colour of 0 is never filled in.
    manager.m_Transparent = 1;
    bool printed;
    {
        // The block holds the lock only for the select and the print, and releases it before the
        // manager's text is reset.
        SurfaceDC dc(*state.m_WorkingSurface);
        manager.m_Font.Select(dc.Get(), KelFont_GetFont(p_Key));
        printed = manager.Print(dc.Get(), p_Zones, nullptr);
    }
    // Clearing the pointer keeps the manager from pointing into the freed buffer after the return.
    manager.m_Text = "";
    manager.m_TextLength = 0;
    return printed;
}

// A line of font.txt quoted in the log: its first characters, other bytes than printable ASCII
// shown as '?', so that a damaged file gives the log a short line.
std::string Excerpt(const CString& p_Line) {
    // A 200-byte line is logged as its first 60 characters followed by "... (200 octets)".
    constexpr int Quoted = 60;
    const std::string line = p_Line.c_str();
    std::string excerpt;
    for (std::size_t i = 0; i < line.size() && excerpt.size() < Quoted; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        excerpt += c == '\t' ? ' ' : c >= 0x20 && c < 0x7f ? char(c) : '?';
    }
    // Each byte adds one character, so the sizes differ only when the loop stopped at the limit.
    if (line.size() > excerpt.size()) excerpt += "... (" + std::to_string(line.size()) + " octets)";
    return excerpt;
}

} // namespace

std::int32_t KelFont_DecodeWeight(const CString& p_Name) {
    for (const NamedValue& weight : kWeights)
        if (p_Name == weight.m_Name) return static_cast<std::int32_t>(weight.m_Value);
    return 400;
}

std::uint32_t KelFont_DecodeCharSet(const CString& p_Name) {
    for (const NamedValue& set : kCharSets)
        if (p_Name == set.m_Name) return set.m_Value;
    // Reached only when no table name matched.
    KelConfig_SousTitre.ToLower();
    return KelConfig_SubtitleCharSet();
}

std::int32_t KelFont_ScaleHeight(std::int32_t p_Height, std::int32_t p_WindowWidth) {
    float factor = 1.0f;
    // Any other width, such as 800, keeps the factor of 1 and the height unchanged.
    if (p_WindowWidth == 640) factor = 0.9f;
    if (p_WindowWidth == 1024) factor = 1.1f;
    // The single-precision factor is widened, so 20 x 1.1 gives 22 and 20 x 0.9 gives 17.
    return TruncateToInt32(static_cast<double>(p_Height) * static_cast<double>(factor));
}

platform::HFONT KelFont_GetFont(const CString& p_Key) {
    return State().m_FontTable[p_Key];
}

CTextManager& KelFont_GetTextManager() {
    return State().m_TextManager;
}

void KelFont_CreateFont(const CString& p_Key, const CString& p_Face, std::int32_t p_Height,
                        std::int32_t p_Width, std::int32_t p_Weight, bool p_Italic, std::uint32_t p_CharSet) {
    CTextFont& font = State().m_TextManager.m_Font;
    // The window width is read only here, so a font keeps its height until its key is created
    // again.
    font.m_Height = KelFont_ScaleHeight(p_Height, KelDisplay_GetWindowWidth());
    font.m_Width = p_Width;
    font.m_Escapement = 0;
    font.m_Orientation = 0;
    font.m_Weight = p_Weight;
    font.m_Italic = p_Italic ? 1 : 0;
    font.m_Underline = 0;
    font.m_StrikeOut = 0;
    font.m_CharSet = p_CharSet;
    font.m_OutPrecision = 0;
    font.m_ClipPrecision = 0;
    font.m_Quality = platform::ANTIALIASED_QUALITY;
    font.m_PitchAndFamily = platform::VARIABLE_PITCH;
    font.m_Face = p_Face.c_str(); // read by Create only
    // A reference into the map stays valid while the map grows, and a key not yet present starts
    // with a null handle, which is not deleted.
    platform::HFONT& slot = State().m_FontTable[p_Key];
    if (slot) platform::DeleteObject(slot); // nothing else holds a font between prints
    slot = font.Create();
    // Reset after Create so that the font no longer points into p_Face's buffer once the caller's
    // string is gone.
    font.m_Face = "Arial";
}

void KelFont_AddFont(const CString& p_Key, const CString& p_Face, std::int32_t p_Height, std::int32_t p_Width,
                     const CString& p_WeightName, const CString& p_Italic, const CString& p_CharSetName) {
    CString italic = p_Italic;
    italic.ToLower();
    // Italic only when the field lower-cases to "true": "TRUE" and "True" qualify, "1" does not.
    KelFont_CreateFont(p_Key, p_Face, p_Height, p_Width, KelFont_DecodeWeight(p_WeightName), italic == "true",
                       KelFont_DecodeCharSet(p_CharSetName));
}

void KelFont_MainInit() {
    Fonts& state = State();
    state.m_TextManager.Init(TEXTLIB_VERSION);
    // Faces that font.txt names and no installed font carries are reported into the game's log.
    platform::SetFontLogHandler([](const char* p_Line) { KelDebug_Log("%s", p_Line); });

    char path[1024];
    // snprintf truncates a path longer than the buffer instead of overrunning it.
    std::snprintf(path, sizeof path, "%s%s%s.ttf", KelMain_ProgramDir, KelFile_DataRoot.c_str(),
                  KelFile_GetFontPath("Kelmora").c_str());
    CTextFont::InstallFontFile(path, true, "Kelmora");

    const CString list = KelFile_GetFontPath("font.txt");
    CString text;
    // On any failed load the module keeps no fonts from font.txt; the size check only adds a
    // clearer log line.
    if (!KelFile_LoadTextFile(list, text, platform::FileKind::FontList)) {
        // The load tells a list that does not open or is too large; an empty one makes no font of
        // the game's all the same, and is told here.
        if (KelFile_Exists(list) && KelFile_GetSizeByName(list) == 0)
            KelError_Log("KelFont_MainInit() : %s : empty, aucune police du jeu n'est créée.",
                         KelFile_GetFullPath(list).c_str());
        return;
    }
    while (!text.EndOfText()) {
        CString line = text.ReadLine();
        CString fields[7];
        int count = 0;
        // Reads at most seven non-empty tokens; repeated separators give empty tokens, which are
        // not counted, and anything after the seventh token is ignored.
        while (count < 7 && !line.EndOfText()) {
            line >> fields[count];
            if (!fields[count].IsEmpty()) ++count;
        }
        if (count == 0) continue; // blank lines between fonts
        if (count < 7) {
            KelDebug_Log("KelFont_MainInit() : ligne incomplète dans font.txt : %s", Excerpt(line).c_str());
            continue;
        }
        // Fields: key, face, height, width, weight name, italic, character set.
        KelFont_AddFont(fields[0], fields[1], fields[2].ToInt(), fields[3].ToInt(), fields[4], fields[5],
                        fields[6]);
    }
}

void KelFont_MainClose() {
    for (auto& [key, font] : State().m_FontTable) {
        if (font) platform::DeleteObject(font);
        font = nullptr; // a deleted font is never selected again
    }
}

void KelFont_SetWorkingSurface(CBitmap* p_Surface, std::int32_t p_Left, std::int32_t p_Right,
                               std::int32_t p_Top, std::int32_t p_Bottom, std::int32_t p_HorizontalAlign,
                               std::int32_t p_VerticalAlign) {
    Fonts& state = State();
    state.m_WorkingSurface = p_Surface;
    CTextManager& manager = state.m_TextManager;
    manager.m_Left = 0;
    manager.m_Top = 0;
    // The clip rectangle is inclusive, so a 640-pixel-wide surface gives a right edge of 639;
    // without a surface it collapses to 0.
    manager.m_Right = p_Surface ? static_cast<std::int32_t>(p_Surface->m_Width) - 1 : 0;
    manager.m_Bottom = p_Surface ? static_cast<std::int32_t>(p_Surface->m_Height) - 1 : 0;
    manager.m_MarginLeft = p_Left;
    manager.m_MarginRight = p_Right;
    manager.m_MarginTop = p_Top;
    manager.m_MarginBottom = p_Bottom;
    manager.m_HorizontalAlign = p_HorizontalAlign;
    manager.m_VerticalAlign = p_VerticalAlign;
}

CBitmap* KelFont_GetWorkingSurface() {
    return State().m_WorkingSurface;
}

void KelFont_Print(const CString& p_Key, const CString& p_Text) {
    KelFont_Print(p_Key, p_Text, 255, 255, 255);
}

void KelFont_Print(const CString& p_Key, const CString& p_Text, std::int32_t p_Red, std::int32_t p_Green,
                   std::int32_t p_Blue) {
    if (!State().m_WorkingSurface) {
        KelDebug_Log("%s", kNoSurface);
        return;
    }
    // Counted before the print, so a print that then fails still counts.
    ++State().m_Prints;
    // Red takes the low byte and blue the high one: (255, 128, 0) gives 255 + 32768 = 0x0080FF.
    PrintOnSurface(p_Key, p_Text, static_cast<platform::COLORREF>(p_Red + p_Green * 256 + p_Blue * 65536),
                   nullptr);
}

bool KelFont_Print(const CString& p_Key, const CString& p_Text, CTextZoneList& p_Zones) {
    Fonts& state = State();
    if (!state.m_WorkingSurface) {
        KelDebug_Log("%s", kNoSurface);
        return false;
    }
    // With m_Draw at 0 the manager only lays out the text; it is set back to 1 so that later
    // prints draw again.
    state.m_TextManager.m_Draw = 0;
    const bool printed = PrintOnSurface(p_Key, p_Text, 0xFFFFFF, &p_Zones);
    state.m_TextManager.m_Draw = 1;
    if (!printed) KelDebug_Log("KelFont_Print() : KelFont: Impossible d'obtenir les infos.");
    return printed;
}

std::int64_t KelFont_GetPrintCount() {
    // An atomic load, so another thread may read the count while prints run.
    return State().m_Prints;
}

void KelFont_ResetState() {
    // The handles are deleted before the keys are dropped, so that no handle is lost undeleted.
    KelFont_MainClose();
    State().m_FontTable.clear();
    State().m_WorkingSurface = nullptr;
}

// Realising font descriptions: fontconfig finds the face, FreeType sizes it the way the
// Windows font mapper does (cell or em height, average width) and renders the glyphs. A font
// file drawn from or added is read whole through the checked open of the files, bounded by what a
// font can be, and closed; FreeType reads its faces from those bytes and fontconfig is given their
// descriptions. Neither library opens a font by its path, so what stands in a font's place is never
// waited on, no font keeps a descriptor, and a face draws the bytes it was made from whatever its
// file becomes.
#include "platform/font_engine.h"
#include "platform/debug_output.h"
#include "platform/file.h"
#include "platform/font_engine_testing.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fcfreetype.h>
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace platform {

namespace {

void (*logHandler)(const char*) = nullptr;

// A font file's bytes, shared by the faces made from them: FreeType reads a face's bytes for as
// long as it lives, and the bytes go with the last face and add that hold them.
using FontBytes = std::shared_ptr<const std::string>;

// The pattern element that names the add a face of an added file came from.
constexpr const char* AddedFileObject = "kelmoraadded";

// The one FreeType library and the faces opened from it, freed in order at exit.
struct Engine {
    FT_Library library = nullptr;
    std::uint64_t generation = 1; // bumped when a font file is added
    // The fonts realised since the last add, by description (those realised before are found no
    // more: the font objects that hold them keep them).
    std::map<FontDescription, std::shared_ptr<RealizedFont>> realized;
    // The faces of the files added, described for fontconfig's match beside the system's; the
    // latest add first, so that where two adds describe the same face the later one is drawn.
    FcFontSet* added = nullptr;
    // Each add, by the number its faces' descriptions carry: a face is drawn from the bytes read
    // when it was added, whatever its file or its path holds since (a path added again with other
    // bytes has an add of its own).
    struct Add {
        std::string path;
        HostFileReader::Version version;
        // Held while this is the latest add at its path; once another file was added there, only
        // the faces made from it hold its bytes, and it leaves the match with the last of them.
        FontBytes bytes;
        std::weak_ptr<const std::string> used;
        int faces = 0;
    };
    std::map<int, Add> adds;
    int lastAdd = 0;
    // The file last refused at each path: offered again unchanged (the game adds its font each time
    // it sets its fonts up), it is refused without reading it or telling it again.
    std::map<std::string, HostFileReader::Version> refused;
    // The system's font files drawn from, by host path, while faces made from them live.
    std::map<std::string, std::weak_ptr<const std::string>> files;
    // Bytes read from the font files, and those held now, for the tests.
    std::atomic<std::uint64_t> bytesRead{0};
    std::atomic<std::uint64_t> bytesHeld{0};
    Engine() {
        FcInit();
        FT_Init_FreeType(&library);
        added = FcFontSetCreate();
    }
};

// Never destroyed: font objects held by statics elsewhere may outlive any static of ours.
Engine& TheEngine() {
    static Engine* engine = new Engine;
    return *engine;
}

const char* LanguageOfCharset(DWORD charSet) {
    switch (charSet) {
    case SHIFTJIS_CHARSET:
        return "ja";
    case HANGUL_CHARSET:
    case JOHAB_CHARSET:
        return "ko";
    case GB2312_CHARSET:
        return "zh-cn";
    case CHINESEBIG5_CHARSET:
        return "zh-tw";
    case GREEK_CHARSET:
        return "el";
    case TURKISH_CHARSET:
        return "tr";
    case VIETNAMESE_CHARSET:
        return "vi";
    case HEBREW_CHARSET:
        return "he";
    case ARABIC_CHARSET:
        return "ar";
    case BALTIC_CHARSET:
        return "lt";
    case RUSSIAN_CHARSET:
        return "ru";
    case THAI_CHARSET:
        return "th";
    case EASTEUROPE_CHARSET:
        return "cs";
    default:
        return nullptr;
    }
}

// Family names compare as fontconfig compares them: without regard to case or blanks, so that
// a one-token face name ("DejaVuSans") names the family "DejaVu Sans".
bool SameFamily(const char* a, const char* b) {
    auto skip = [](const char*& p) {
        while (*p == ' ')
            ++p;
    };
    for (skip(a), skip(b); *a && *b; ++a, ++b, skip(a), skip(b))
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Fontconfig's answer for a description: file, face index, whether the family was found, and
// what the face lacks (weight, slant) so that it can be synthesised.
struct Match {
    std::string file;
    int added = 0; // the add whose file holds the face; 0 for a system font
    int index = 0;
    std::string family;
    bool familyFound = false;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

void DropUnusedAdds();

Match FindFace(const FontDescription& d) {
    DropUnusedAdds();
    Match m;
    FcPattern* pattern = FcPatternCreate();
    bool named = !d.face.empty();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(named ? d.face.c_str() : "sans-serif"));
    if (d.weight > 0)
        FcPatternAddInteger(pattern, FC_WEIGHT, static_cast<int>(FcWeightFromOpenTypeDouble(d.weight)));
    FcPatternAddInteger(pattern, FC_SLANT, d.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (const char* lang = LanguageOfCharset(d.charSet))
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The system's faces and those added, as fontconfig would match its own application fonts.
    FcFontSet* sets[] = {FcConfigGetFonts(nullptr, FcSetSystem), TheEngine().added};
    FcPattern* found = FcFontSetMatch(nullptr, sets, 2, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return m;
    FcChar8* text = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &text) == FcResultMatch)
        m.file = reinterpret_cast<const char*>(text);
    FcPatternGetInteger(found, AddedFileObject, 0, &m.added);
    FcPatternGetInteger(found, FC_INDEX, 0, &m.index);
    FcPatternGetInteger(found, FC_WEIGHT, 0, &m.weight);
    FcPatternGetInteger(found, FC_SLANT, 0, &m.slant);
    for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &text) == FcResultMatch; ++i) {
        const char* family = reinterpret_cast<const char*>(text);
        if (i == 0) m.family = family;
        if (named && SameFamily(family, d.face.c_str())) m.familyFound = true;
    }
    FcPatternDestroy(found);
    return m;
}

int Round(double v) {
    return static_cast<int>(std::lround(v));
}

// The adds superseded at their path whose faces are all gone leave the match, and their bytes
// are gone with them.
void DropUnusedAdds() {
    Engine& engine = TheEngine();
    std::set<int> unused;
    for (auto add = engine.adds.begin(); add != engine.adds.end();)
        if (!add->second.bytes && add->second.used.expired()) {
            unused.insert(add->first);
            add = engine.adds.erase(add);
        } else {
            ++add;
        }
    if (unused.empty()) return;
    FcFontSet* kept = FcFontSetCreate();
    for (int i = 0; i < engine.added->nfont; ++i) {
        FcPattern* pattern = engine.added->fonts[i];
        int add = 0;
        FcPatternGetInteger(pattern, AddedFileObject, 0, &add);
        if (unused.count(add)) continue;
        FcPatternReference(pattern);
        if (!FcFontSetAdd(kept, pattern)) FcPatternDestroy(pattern);
    }
    FcFontSetDestroy(engine.added);
    engine.added = kept;
}

// A font file's bytes, counted while they are held.
struct HeldBytes : std::string {
    HeldBytes() = default;
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;
    ~HeldBytes() { TheEngine().bytesHeld -= size(); }
};

// The whole of an open font file; null with the cause in p_Problem (one too large for a font is
// refused from its size, before any of it is read).
FontBytes ReadFontFile(const HostFileReader& p_File, std::string& p_Problem) {
    auto bytes = std::make_shared<HeldBytes>();
    p_Problem = p_File.ReadWhole(*bytes, FileKind::Font);
    TheEngine().bytesRead += bytes->size();
    TheEngine().bytesHeld += bytes->size();
    if (!p_Problem.empty()) return nullptr;
    return bytes;
}

// The bytes of the file a match names: the add's own, or the system font at its path, read while
// faces made from it live; null with the cause in p_Problem when it is no file that can be read.
FontBytes FontBytesOf(const Match& p_Match, std::string& p_Problem) {
    Engine& engine = TheEngine();
    if (p_Match.added) {
        const auto add = engine.adds.find(p_Match.added);
        if (add == engine.adds.end()) return nullptr;
        return add->second.bytes ? add->second.bytes : add->second.used.lock();
    }
    std::weak_ptr<const std::string>& known = engine.files[p_Match.file];
    if (FontBytes bytes = known.lock()) return bytes;
    const std::unique_ptr<HostFileReader> file = HostFileReader::Open(p_Match.file, p_Problem);
    FontBytes bytes = file ? ReadFontFile(*file, p_Problem) : nullptr;
    known = bytes;
    return bytes;
}

// A face of a font file's bytes, which it holds for as long as FreeType reads them.
class MemoryFace {
public:
    MemoryFace(FontBytes p_Bytes, FT_Long p_Index) : m_Bytes(std::move(p_Bytes)) {
        if (m_Bytes &&
            FT_New_Memory_Face(TheEngine().library, reinterpret_cast<const FT_Byte*>(m_Bytes->data()),
                               static_cast<FT_Long>(m_Bytes->size()), p_Index, &m_Face) != 0)
            m_Face = nullptr;
    }
    ~MemoryFace() {
        if (m_Face) FT_Done_Face(m_Face);
    }
    MemoryFace(const MemoryFace&) = delete;
    MemoryFace& operator=(const MemoryFace&) = delete;
    FT_Face Get() const { return m_Face; }

private:
    FontBytes m_Bytes;
    FT_Face m_Face = nullptr;
};

// Whether the face draws any of a few common letters and digits (or, where it maps none of them,
// any of its first glyphs): a face whose glyph table or glyph places lie past its bytes opens, and
// loads every glyph empty.
bool DrawsALetter(FT_Face p_Face) {
    std::vector<FT_UInt> glyphs;
    for (const char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"))
        if (const FT_UInt glyph = FT_Get_Char_Index(p_Face, static_cast<FT_ULong>(c)))
            glyphs.push_back(glyph);
    if (glyphs.empty())
        for (FT_Long glyph = 1; glyph < std::min<FT_Long>(p_Face->num_glyphs, 64); ++glyph)
            glyphs.push_back(static_cast<FT_UInt>(glyph));
    const bool scalable = FT_IS_SCALABLE(p_Face);
    if (!scalable && p_Face->num_fixed_sizes > 0) FT_Select_Size(p_Face, 0);
    for (const FT_UInt glyph : glyphs) {
        if (FT_Load_Glyph(p_Face, glyph, scalable ? FT_LOAD_NO_SCALE : FT_LOAD_DEFAULT) != 0) continue;
        const FT_GlyphSlot slot = p_Face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE ? slot->outline.n_points > 0
                                                    : slot->bitmap.rows > 0 && slot->bitmap.width > 0)
            return true;
    }
    return false;
}

} // namespace

struct RealizedFont::Face : MemoryFace {
    using MemoryFace::MemoryFace;
};

std::uint64_t FontFileBytesRead() {
    return TheEngine().bytesRead.load();
}

std::uint64_t FontFileBytesHeld() {
    return TheEngine().bytesHeld.load();
}

bool FontDescription::operator<(const FontDescription& o) const {
    return std::tie(height, width, weight, italic, charSet, quality, face) <
           std::tie(o.height, o.width, o.weight, o.italic, o.charSet, o.quality, o.face);
}

std::recursive_mutex& FontLock() {
    static std::recursive_mutex mutex;
    return mutex;
}

void SetFontLogHandler(void (*handler)(const char* line)) {
    std::lock_guard lock(FontLock());
    logHandler = handler;
}

void FontLog(const std::string& line) {
    if (logHandler) {
        logHandler(line.c_str());
    } else {
        OutputDebugText((line + "\n").c_str());
    }
}

RealizedFont::RealizedFont(const FontDescription& d, std::uint64_t generation)
    : table_(&CodePageTable::Get(CodePageOfCharset(d.charSet))), generation_(generation) {
    Match m = FindFace(d);
    std::string problem;
    FontBytes bytes = m.file.empty() ? nullptr : FontBytesOf(m, problem);
    if (!problem.empty()) FontLog("font: cannot read " + m.file + " (" + problem + ")");
    face_ = std::make_shared<Face>(std::move(bytes), m.index);
    if (!face_->Get()) {
        FontLog("font: no face found for \"" + d.face + "\"");
        fellBack_ = true;
        return;
    }
    if (!d.face.empty() && !m.familyFound) {
        fellBack_ = true;
        FontLog("font: face \"" + d.face + "\" is not installed, using \"" + m.family + "\"");
    }
    FT_Face face = face_->Get();
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    FT_Size size = nullptr;
    FT_New_Size(face, &size);
    size_ = size;
    FT_Activate_Size(size);

    double upem = face->units_per_EM ? face->units_per_EM : 2048;
    double ascentUnits = face->ascender, descentUnits = -face->descender;
    double avgUnits = upem / 2;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            ascentUnits = os2->usWinAscent;
            descentUnits = os2->usWinDescent;
        }
        if (os2->xAvgCharWidth > 0) avgUnits = os2->xAvgCharWidth;
    }
    if (ascentUnits + descentUnits <= 0) {
        ascentUnits = upem * 0.8;
        descentUnits = upem * 0.2;
    }
    // Negative height: the em; positive: the cell (ascent + descent); 0: a 16-pixel cell.
    // Heights come from a text file: no font is taller than 2000 pixels, and no arithmetic
    // below meets the int limits.
    const int height = std::clamp(d.height, -2000, 2000);
    int cell = height > 0 ? height : (height == 0 ? 16 : 0);
    int emY = height < 0 ? -height : Round(cell * upem / (ascentUnits + descentUnits));
    emY = std::clamp(emY, 1, 2000);
    int emX = d.width > 0 ? std::clamp(Round(d.width * upem / avgUnits), 1, 4000) : emY;
    FT_Set_Pixel_Sizes(face, emX, emY);

    TEXTMETRICA& tm = metrics_;
    tm.tmAscent = Round(ascentUnits * emY / upem);
    tm.tmDescent = cell > 0 ? std::max(0, cell - tm.tmAscent) : Round(descentUnits * emY / upem);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - emY);
    tm.tmExternalLeading =
        std::max(0, Round((face->height - (face->ascender - face->descender)) * emY / upem));
    tm.tmAveCharWidth = d.width > 0 ? d.width : std::max(1, Round(avgUnits * emX / upem));
    tm.tmMaxCharWidth = std::max(1, Round(face->max_advance_width * emX / upem));
    tm.tmWeight = d.weight > 0 ? d.weight : FW_NORMAL;
    tm.tmItalic = d.italic ? 1 : 0;
    tm.tmCharSet = static_cast<BYTE>(d.charSet == DEFAULT_CHARSET ? ANSI_CHARSET : d.charSet);
    tm.tmBreakChar = ' ';
    emboldenSynth_ = d.weight >= FW_SEMIBOLD && m.weight < FC_WEIGHT_DEMIBOLD;
    obliqueSynth_ = d.italic && m.slant == FC_SLANT_ROMAN;
    mono_ = d.quality == NONANTIALIASED_QUALITY;
}

RealizedFont::~RealizedFont() {
    if (size_) FT_Done_Size(static_cast<FT_Size>(size_));
}

std::uint32_t RealizedFont::GlyphOfCode(UINT code) {
    char32_t c = table_->ToUnicode(code);
    if (!face_->Get() || c < 0x20) return 0;
    return FT_Get_Char_Index(face_->Get(), c);
}

const GlyphImage& RealizedFont::Glyph(std::uint32_t glyphIndex) {
    auto it = glyphs_.find(glyphIndex);
    if (it != glyphs_.end()) return it->second;
    GlyphImage& g = glyphs_[glyphIndex];
    FT_Face face = face_->Get();
    if (!face) {
        g.advance = metrics_.tmAveCharWidth;
        return g;
    }
    FT_Activate_Size(static_cast<FT_Size>(size_));
    FT_Int32 flags = FT_LOAD_DEFAULT | (mono_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    if (obliqueSynth_) FT_GlyphSlot_Oblique(slot);
    if (emboldenSynth_) FT_GlyphSlot_Embolden(slot);
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, mono_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    g.coverage.assign(static_cast<std::size_t>(g.width) * g.rows, 0);
    for (int y = 0; y < g.rows; ++y) {
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
            std::uint8_t v =
                bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255 : row[x];
            g.coverage[static_cast<std::size_t>(y) * g.width + x] = v;
        }
    }
    // Trim empty columns so that the ABC widths describe the ink itself.
    int first = g.width, last = -1;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.coverage[static_cast<std::size_t>(y) * g.width + x]) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    if (last < 0) {
        g.left = g.width = g.rows = 0;
        g.coverage.clear();
    } else if (first > 0 || last < g.width - 1) {
        int w = last - first + 1;
        std::vector<std::uint8_t> trimmed(static_cast<std::size_t>(w) * g.rows);
        for (int y = 0; y < g.rows; ++y)
            std::copy_n(&g.coverage[static_cast<std::size_t>(y) * g.width + first], w,
                        &trimmed[static_cast<std::size_t>(y) * w]);
        g.coverage = std::move(trimmed);
        g.left += first;
        g.width = w;
    }
    return g;
}

ABC RealizedFont::AbcOfCode(UINT code) {
    const GlyphImage& g = Glyph(GlyphOfCode(code));
    ABC abc;
    if (g.width == 0) {
        abc.abcC = g.advance; // no ink: the whole advance is spacing
        return abc;
    }
    abc.abcA = g.left;
    abc.abcB = static_cast<std::uint32_t>(g.width);
    abc.abcC = g.advance - g.left - g.width;
    return abc;
}

RealizedFont& Realize(FontObject& font) {
    Engine& engine = TheEngine();
    if (font.realized && (!font.realized->FellBack() || font.realized->Generation() == engine.generation))
        return *font.realized;
    auto& slot = engine.realized[font.desc];
    // A font file added since the slot was realised may hold the face now (a path added again
    // with other bytes, or the face that was missing); font objects realised before keep theirs.
    if (!slot || slot->Generation() != engine.generation)
        slot = std::make_shared<RealizedFont>(font.desc, engine.generation);
    font.realized = slot;
    return *slot;
}

int AddFontResourceA(const char* path) {
    if (!path || !*path) return 0;
    const std::string file = ResolvePath(path); // a game path ("Datas\font\x.ttf") or a host path
    std::lock_guard lock(FontLock());
    Engine& engine = TheEngine();
    // Opened anew: the file added is the one at the path now, whatever was added from there before.
    std::string problem;
    std::unique_ptr<HostFileReader> opened = HostFileReader::Open(file, problem);
    if (!opened) {
        FontLog("font: cannot add " + file + " (" + problem + ")");
        return 0;
    }
    const HostFileReader::Version version = opened->Opened();
    // The same file added again, unchanged, is the add it was (the game adds its font each time it
    // sets its fonts up), and the same file refused is refused again: nothing of it is read again.
    for (auto earlier = engine.adds.rbegin(); earlier != engine.adds.rend(); ++earlier)
        if (earlier->second.path == file && earlier->second.bytes) {
            if (earlier->second.version == version) return earlier->second.faces;
            break;
        }
    if (const auto refused = engine.refused.find(file);
        refused != engine.refused.end() && refused->second == version)
        return 0;
    const auto refuse = [&](const std::string& p_Why) {
        FontLog("font: cannot add " + file + " (" + p_Why + ")");
        engine.refused[file] = version;
        return 0;
    };
    const FontBytes bytes = ReadFontFile(*opened, problem);
    opened.reset();
    if (!bytes) return refuse(problem);
    const int add = engine.lastAdd + 1;
    std::vector<FcPattern*> patterns;
    FT_Long faces = 0, blank = 0;
    if (const MemoryFace probe(bytes, -1); probe.Get()) faces = probe.Get()->num_faces;
    for (FT_Long index = 0; index < faces; ++index) {
        const MemoryFace face(bytes, index);
        if (face.Get() && !DrawsALetter(face.Get())) {
            ++blank;
            continue;
        }
        FcPattern* pattern =
            face.Get() ? FcFreeTypeQueryFace(face.Get(), reinterpret_cast<const FcChar8*>(file.c_str()),
                                             static_cast<unsigned>(index), nullptr)
                       : nullptr;
        if (pattern && !FcPatternAddInteger(pattern, AddedFileObject, add)) {
            FcPatternDestroy(pattern);
            pattern = nullptr;
        }
        if (pattern) patterns.push_back(pattern);
    }
    if (patterns.empty()) return refuse(blank ? "no letter of it can be drawn" : "not a font file");
    if (blank)
        FontLog("font: " + file + ": " + std::to_string(blank) + " of its " + std::to_string(faces) +
                " faces draw no letter and are left out");
    engine.refused.erase(file);
    FcFontSet* set = FcFontSetCreate();
    for (FcPattern* pattern : patterns)
        if (!FcFontSetAdd(set, pattern)) FcPatternDestroy(pattern);
    for (int i = 0; i < engine.added->nfont; ++i) {
        FcPatternReference(engine.added->fonts[i]);
        if (!FcFontSetAdd(set, engine.added->fonts[i])) FcPatternDestroy(engine.added->fonts[i]);
    }
    FcFontSetDestroy(engine.added);
    engine.added = set;
    // The adds before at this path are held by their faces only from now on.
    for (auto& [number, earlier] : engine.adds)
        if (earlier.path == file) earlier.bytes.reset();
    engine.adds[add] = {file, version, bytes, bytes, static_cast<int>(patterns.size())};
    engine.lastAdd = add;
    ++engine.generation;
    engine.realized.clear();
    DropUnusedAdds();
    return static_cast<int>(patterns.size());
}

} // namespace platform

// The GDI text stand-in: font sizes, widths, code pages, placement and drawing into pixels.
#include "platform/font_engine_testing.h"
#include "platform/gdi_text.h"
#include "tests/support/pipe_readers.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace {

HFONT Font(int height, DWORD charSet = ANSI_CHARSET, const char* face = "DejaVu Sans", int width = 0,
           int weight = FW_NORMAL) {
    return CreateFontA(height, width, 0, 0, weight, 0, 0, 0, charSet, 0, 0, ANTIALIASED_QUALITY,
                       VARIABLE_PITCH, face);
}

// A 32-bit surface with its DC; the font is selected and deselected around the test.
struct Canvas {
    std::vector<std::uint32_t> pixels;
    SurfacePixels view;
    DeviceContext dc;
    explicit Canvas(int w = 200, int h = 60, std::uint32_t fill = 0)
        : pixels(static_cast<std::size_t>(w) * h, fill), view{pixels.data(), w * 4,  w,   h, 32,
                                                              0xFF0000,      0xFF00, 0xFF},
          dc(view) {}
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * view.width + x]; }
    // Bounding box of the pixels that differ from the fill: left, top, right, bottom (exclusive).
    RECT Ink(std::uint32_t fill = 0) const {
        RECT r{view.width, view.height, -1, -1};
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x)
                if (At(x, y) != fill) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        return r;
    }
};

struct Selection {
    HDC dc;
    HGDIOBJ previous;
    HFONT font;
    Selection(HDC d, HFONT f) : dc(d), previous(SelectObject(d, f)), font(f) {}
    ~Selection() {
        SelectObject(dc, previous);
        DeleteObject(font);
    }
};

} // namespace

TEST(GdiText, HeightsFollowTheCellOrTheEm) {
    struct Case {
        int height;
        bool exactCell;
    } cases[] = {{20, true}, {12, true}, {33, true}, {-20, false}, {-8, false}};
    for (const Case& c : cases) {
        Canvas canvas;
        Selection s(&canvas.dc, Font(c.height));
        TEXTMETRICA tm;
        ASSERT_TRUE(GetTextMetricsA(&canvas.dc, &tm));
        if (c.exactCell) {
            EXPECT_EQ(tm.tmHeight, c.height) << c.height;
        } else {
            EXPECT_GE(tm.tmHeight, -c.height) << c.height; // the cell holds the em and the leading
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.height) << c.height;
        }
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        EXPECT_GT(tm.tmAveCharWidth, 0);
        EXPECT_EQ(tm.tmBreakChar, ' ');
        EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
    }
}

TEST(GdiText, WidthSetsTheAverageCharacterWidth) {
    Canvas canvas;
    HFONT narrowFont = Font(-20, ANSI_CHARSET, "DejaVu Sans", 5);
    Selection s(&canvas.dc, narrowFont);
    TEXTMETRICA tm;
    GetTextMetricsA(&canvas.dc, &tm);
    EXPECT_EQ(tm.tmAveCharWidth, 5);
    ABC narrow, wide;
    GetCharABCWidthsA(&canvas.dc, 'W', 'W', &narrow);
    HFONT normal = Font(-20);
    SelectObject(&canvas.dc, normal);
    GetCharABCWidthsA(&canvas.dc, 'W', 'W', &wide);
    SelectObject(&canvas.dc, narrowFont);
    DeleteObject(normal);
    EXPECT_LT(narrow.abcA + int(narrow.abcB) + narrow.abcC, wide.abcA + int(wide.abcB) + wide.abcC);
}

TEST(GdiText, AbcSumsEqualTheAdvances) {
    Canvas canvas;
    Selection s(&canvas.dc, Font(-18));
    std::vector<ABC> abc(256);
    ASSERT_TRUE(GetCharABCWidthsA(&canvas.dc, 0, 255, abc.data()));
    std::string all;
    for (int c = 32; c < 256; ++c)
        all += static_cast<char>(c);
    std::vector<int> dx(all.size());
    std::vector<UINT> order(all.size());
    GCP_RESULTSA r;
    r.lpDx = dx.data();
    r.lpOrder = order.data();
    r.nGlyphs = static_cast<UINT>(all.size());
    DWORD extent =
        GetCharacterPlacementA(&canvas.dc, all.data(), static_cast<int>(all.size()), 0x100000, &r, 0);
    ASSERT_NE(extent, 0u);
    int sum = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const ABC& w = abc[static_cast<unsigned char>(all[i])];
        EXPECT_EQ(w.abcA + int(w.abcB) + w.abcC, dx[order[i]])
            << "code " << int(static_cast<unsigned char>(all[i]));
        sum += dx[order[i]];
    }
    EXPECT_EQ(int(extent & 0xFFFF), sum);
    EXPECT_GT(abc['M'].abcB, abc['i'].abcB);
}

TEST(GdiText, InkStaysInsideTheCellOfTheRun) {
    const std::string text = "Hajg, Wy\xE9!";
    for (int height : {-12, -17, 24}) {
        Canvas canvas(300, 80);
        Selection s(&canvas.dc, Font(height));
        SetTextColor(&canvas.dc, 0xFFFFFF);
        SetBkMode(&canvas.dc, TRANSPARENT);
        TEXTMETRICA tm;
        GetTextMetricsA(&canvas.dc, &tm);
        std::vector<ABC> abc(256);
        GetCharABCWidthsA(&canvas.dc, 0, 255, abc.data());
        int total = 0;
        for (char c : text) {
            const ABC& w = abc[static_cast<unsigned char>(c)];
            total += w.abcA + int(w.abcB) + w.abcC;
        }
        const ABC& first = abc[static_cast<unsigned char>(text.front())];
        const ABC& last = abc[static_cast<unsigned char>(text.back())];
        ASSERT_TRUE(ExtTextOutA(&canvas.dc, 10, 20, 0, nullptr, text.data(), text.size(), nullptr));
        RECT ink = canvas.Ink();
        EXPECT_EQ(ink.left, 10 + first.abcA) << height;
        EXPECT_EQ(ink.right, 10 + total - last.abcC) << height;
        EXPECT_GE(ink.top, 20) << height;
        EXPECT_LE(ink.bottom, 20 + tm.tmHeight) << height;
    }
}

// A message joins texts of the program (UTF-8) and of the data (their code page): each part
// reads right, nothing is converted twice, and a converted message goes through unchanged.
TEST(GdiText, MessagesJoiningUtf8AndCodePageTextsComeOutInUtf8) {
    const struct {
        UINT codePage;
        const char *bytes, *utf8;
    } cases[] = {
        {1252,
         "Fichier de donn\xE9"
         "es manquant ou incorrect. (chapi000.con : aucun monde charg\u00e9 par sa zone INIT)",
         "Fichier de donn\u00e9es manquant ou incorrect. (chapi000.con : aucun monde charg\u00e9 par sa zone "
         "INIT)"},
        {1252,
         "Erreur d'\xE9"
         "criture de fichier. (save : \u00e9criture de 4 octets impossible)",
         "Erreur d'\u00e9criture de fichier. (save : \u00e9criture de 4 octets impossible)"},
        {1252, "M\xE9moire \x80 \x9C", "M\u00e9moire \u20ac \u0153"},
        {1252, "D\u00e9j\u00e0 en UTF-8", "D\u00e9j\u00e0 en UTF-8"},
        {1252, "\xC0\x80 overlong, \xED\xA0\x80 surrogate",
         "\u00c0\u20ac overlong, \u00ed\u00a0\u20ac surrogate"},
        {1252, "cut \xC3", "cut \u00c3"},
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2 : n'est pas initialis\u00e9",
         "\u041f\u0440\u0438\u0432\u0435\u0442 : n'est pas initialis\u00e9"},
        {1253, "\xE1\xE2 \u00e9", "\u03b1\u03b2 \u00e9"},
        {1252, "plain ASCII", "plain ASCII"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        const std::string shown = MessageToUtf8(c.codePage, c.bytes);
        EXPECT_EQ(shown, c.utf8);
        EXPECT_TRUE(IsUtf8(shown));
        EXPECT_EQ(MessageToUtf8(c.codePage, shown), shown) << "converted once only";
    }
    EXPECT_FALSE(IsUtf8("donn\xE9"
                        "es"));
    EXPECT_FALSE(IsUtf8("\xC0\x80"));
    EXPECT_TRUE(IsUtf8("charg\u00e9 \U0001F600"));
}

// In a double-byte code page a lead byte takes the next byte only when that byte can be a trail:
// a stray lead converts alone, and the line end, bracket or letter after it stays itself.
TEST(GdiText, AStrayLeadByteConvertsAloneAndKeepsTheNextByte) {
    const struct {
        UINT codePage;
        std::string bytes, utf8;
    } cases[] = {
        {950, "ab\xA4\nnext", "ab\uFFFD\nnext"},
        {950, "name\xA4(charg\u00e9)", "name\uFFFD(charg\u00e9)"},
        {950, "\xA4\x40\xA4", "\u4E00\uFFFD"}, // a whole pair, then a lead at the end
        {932, "\x82\xA0\x82\n", "\u3042\uFFFD\n"},
        {932, "\x82 x", "\uFFFD x"},
        {936, "\xB0\xA1\xB0(", "\u554A\uFFFD("},
        {949, "\xB0\xA1\xB0\n", "\uAC00\uFFFD\n"},
        {949, "\xB0\x30", "\uFFFD0"}, // a digit is no trail in this page
        {1361, "\x88\x61\x88\n", "\uAC00\uFFFD\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(MessageToUtf8(c.codePage, c.bytes), c.utf8);
    }
}

// A message handed on in pieces keeps each character whole: what a piece's end would cut of a
// UTF-8 sequence or of a double-byte character waits for the next piece.
TEST(GdiText, AMessageEndsOnAWholeCharacter) {
    const struct {
        UINT codePage;
        std::string bytes;
        std::size_t whole;
    } cases[] = {
        {950, "ab\xA4", 2},       // a lead without its trail
        {950, "ab\xA4\x40", 4},   // the pair whole
        {950, "\xA4\xA4\xA4", 2}, // a pair, then a lead: pairs are read from the start
        {950, "x\xE4\xB8", 1},    // a pair, or the start of a UTF-8 sequence: waits either way
        {932, "\x82\xA0\x82", 2},
        {1252, "\xE2\x82\xAC", 3}, // a whole UTF-8 sequence
        {1252, "x\xE2\x82", 1},    // a cut one
        {1252, "x\xED\xA0", 3},    // no UTF-8 sequence starts so (a surrogate): page letters
        {1252, "x\xE0\x80", 3},    // nor so (an overlong form)
        {1252, "x\xF4\x90", 3},    // nor so (past U+10FFFF)
        {1252, "caf\xE9 au lait", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(WholeMessageLength(c.codePage, c.bytes), c.whole);
    }
}

TEST(GdiText, CodePagesMapToTheirCharacters) {
    struct Case {
        UINT codePage;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {1252, "\xE9t\xE9", "été"},        {1253, "\xE1\xE2", "αβ"}, {1251, "\xE0\xE1", "аб"},
        {932, "\x82\xA0\x81\x42", "あ。"}, {936, "\xC4\xE3", "你"},  {1250, "\x9A", "š"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePageToUtf8(c.codePage, c.bytes), c.utf8) << c.codePage;
        std::string back;
        ASSERT_TRUE(Utf8ToCodePage(c.codePage, c.utf8, back)) << c.codePage;
        EXPECT_EQ(back, c.bytes) << c.codePage;
    }
    std::string out;
    EXPECT_FALSE(Utf8ToCodePage(1252, "あ", out));
    EXPECT_EQ(CodePageToUtf8(1252, "\x81"), "\xEF\xBF\xBD"); // no character: U+FFFD
    EXPECT_EQ(CodePageOfCharset(GREEK_CHARSET), 1253u);
    EXPECT_EQ(CodePageOfCharset(RUSSIAN_CHARSET), 1251u);
    EXPECT_EQ(CodePageOfCharset(SHIFTJIS_CHARSET), 932u);
    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x82));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA1)); // half-width katakana is single-byte
    EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x82));
}

TEST(GdiText, TheSameByteDrawsTheGlyphOfTheFontsCodePage) {
    Canvas canvas;
    auto glyphOf = [&](DWORD charSet, const char* bytes) {
        Selection s(&canvas.dc, Font(-16, charSet));
        WORD glyph = 0;
        GCP_RESULTSA r;
        r.lpGlyphs = &glyph;
        r.nGlyphs = 1;
        GetCharacterPlacementA(&canvas.dc, bytes, static_cast<int>(std::strlen(bytes)), 0x100000, &r, 0);
        return glyph;
    };
    WORD eAcute = glyphOf(ANSI_CHARSET, "\xE9"), alpha = glyphOf(GREEK_CHARSET, "\xE1"),
         cyrillicA = glyphOf(RUSSIAN_CHARSET, "\xE0");
    EXPECT_NE(eAcute, 0);
    EXPECT_NE(alpha, 0);
    EXPECT_NE(cyrillicA, 0);
    EXPECT_NE(eAcute, alpha);
    EXPECT_NE(alpha, cyrillicA);
    EXPECT_EQ(glyphOf(RUSSIAN_CHARSET, "a"), glyphOf(ANSI_CHARSET, "a"));
}

TEST(GdiText, DoubleByteFontsCoverEveryCode) {
    Canvas canvas;
    Selection s(&canvas.dc, Font(-16, SHIFTJIS_CHARSET));
    std::vector<ABC> table(65536);
    for (UINT block = 0; block < 256; ++block)
        ASSERT_TRUE(GetCharABCWidthsA(&canvas.dc, block * 256, block * 256 + 255, &table[block * 256]));
    EXPECT_GT(table['A'].abcB, 0u);
    EXPECT_EQ(GetFontLanguageInfo(&canvas.dc) & GCP_DBCS, DWORD(GCP_DBCS));
    // One glyph for the two bytes of a double-byte character; both bytes point at it.
    UINT order[3] = {};
    int dx[3] = {};
    GCP_RESULTSA r;
    r.lpOrder = order;
    r.lpDx = dx;
    r.nGlyphs = 3;
    GetCharacterPlacementA(&canvas.dc,
                           "\x82\xA0"
                           "A",
                           3, 0x100000, &r, 0);
    EXPECT_EQ(r.nGlyphs, 2u);
    EXPECT_EQ(order[0], 0u);
    EXPECT_EQ(order[1], 0u);
    EXPECT_EQ(order[2], 1u);
    EXPECT_FALSE(GetCharABCWidthsA(&canvas.dc, 0, 0x10000, table.data()));
}

TEST(GdiText, PlacementReordersRightToLeftRuns) {
    Canvas canvas;
    Selection s(&canvas.dc, Font(-16, HEBREW_CHARSET));
    EXPECT_EQ(GetFontLanguageInfo(&canvas.dc) & GCP_REORDER, DWORD(GCP_REORDER));
    char classes[3] = {static_cast<char>(GCPCLASS_POSTBOUNDRTL), 0, 0};
    UINT order[3] = {};
    char out[4] = {};
    GCP_RESULTSA r;
    r.lpOrder = order;
    r.lpClass = classes;
    r.lpOutString = out;
    GetCharacterPlacementA(&canvas.dc, "abc", 3, 0x100000, &r, GCP_REORDER | GCP_CLASSIN);
    EXPECT_EQ(std::string(out), "cba");
    EXPECT_EQ(order[0], 2u);
    EXPECT_EQ(order[2], 0u);
    classes[0] = 0;
    GetCharacterPlacementA(&canvas.dc, "abc", 3, 0x100000, &r, GCP_REORDER | GCP_CLASSIN);
    EXPECT_EQ(std::string(out), "abc");
}

TEST(GdiText, RightToLeftReadingPutsTheFirstCharacterRight) {
    auto inkOfFirst = [](UINT options) {
        Canvas canvas;
        Selection s(&canvas.dc, Font(-20));
        SetTextColor(&canvas.dc, 0xFFFFFF);
        SetBkMode(&canvas.dc, TRANSPARENT);
        int dx[2] = {30, 10}; // "I" then a blank: the run is 40 pixels wide
        ExtTextOutA(&canvas.dc, 50, 10, options, nullptr, "I ", 2, dx);
        return canvas.Ink().left;
    };
    // Left to right the I starts the run at 50; right to left it ends it, its cell at [60, 90).
    EXPECT_EQ(inkOfFirst(ETO_RTLREADING) - inkOfFirst(0), 10);
}

TEST(GdiText, DrawsIntoEveryPixelFormat) {
    struct Format {
        int bpp;
        std::uint32_t r, g, b;
        std::uint32_t redPixel, bluePixel;
    } formats[] = {
        {15, 0x7C00, 0x03E0, 0x001F, 0x7C00, 0x001F},
        {16, 0xF800, 0x07E0, 0x001F, 0xF800, 0x001F},
        {24, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x0000FF},
        {32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x0000FF},
    };
    for (const Format& f : formats) {
        const int w = 60, h = 30, bytes = f.bpp == 15 ? 2 : f.bpp / 8;
        std::vector<std::uint8_t> mem(static_cast<std::size_t>(w) * h * bytes + 1, 0); // +1: no overrun
        SurfacePixels view{mem.data(), w * bytes, w, h, f.bpp, f.r, f.g, f.b};
        DeviceContext dc(view);
        Selection s(&dc, Font(-26));
        SetTextColor(&dc, RGB(255, 0, 0));
        SetBkColor(&dc, RGB(0, 0, 255));
        SetBkMode(&dc, OPAQUE);
        ASSERT_TRUE(ExtTextOutA(&dc, 0, 0, 0, nullptr, "I", 1, nullptr));
        auto pixel = [&](int x, int y) {
            std::uint32_t v = 0;
            for (int i = 0; i < bytes; ++i)
                v |= std::uint32_t(mem[(y * w + x) * bytes + i]) << (8 * i);
            return v;
        };
        int red = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                red += pixel(x, y) == f.redPixel;
        EXPECT_GT(red, 10) << f.bpp;                  // the stem of the I is solid text colour
        EXPECT_EQ(pixel(1, 1), f.bluePixel) << f.bpp; // the cell got the background
        EXPECT_EQ(pixel(w - 1, h - 1), 0u) << f.bpp;  // outside the cell nothing changed
        EXPECT_EQ(mem.back(), 0) << f.bpp;
    }
}

TEST(GdiText, DrawingIsClippedToTheSurface) {
    Canvas canvas(20, 10, 0x123456);
    Selection s(&canvas.dc, Font(-40));
    SetTextColor(&canvas.dc, 0xFFFFFF);
    EXPECT_TRUE(ExtTextOutA(&canvas.dc, -15, -12, 0, nullptr, "WWW", 3, nullptr));
    EXPECT_TRUE(ExtTextOutA(&canvas.dc, 5000, -5000, 0, nullptr, "W", 1, nullptr));
    EXPECT_NE(canvas.Ink(0x123456).right, -1);
}

TEST(GdiText, DeviceContextStateAndObjects) {
    Canvas canvas;
    HDC dc = &canvas.dc;
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    EXPECT_EQ(SetMapMode(dc, 8), 0);
    EXPECT_EQ(SetTextColor(dc, 0x123456), 0u);
    EXPECT_EQ(GetTextColor(dc), 0x123456u);
    EXPECT_EQ(SetBkColor(dc, 1), 0xFFFFFFu);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(SetTextAlign(dc, TA_BASELINE), UINT(TA_LEFT));
    EXPECT_EQ(GetTextAlign(dc), UINT(TA_BASELINE));

    HFONT font = Font(-12);
    HGDIOBJ previous = SelectObject(dc, font);
    EXPECT_EQ(previous, DefaultFont());
    EXPECT_FALSE(DeleteObject(font)); // still selected
    EXPECT_EQ(SelectObject(dc, previous), font);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteObject(DefaultFont())); // stock objects stay
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_FALSE(ExtTextOutA(nullptr, 0, 0, 0, nullptr, "a", 1, nullptr));
}

namespace {
std::vector<std::string> logged;
void Capture(const char* line) {
    logged.emplace_back(line);
}
} // namespace

TEST(GdiText, AMissingFaceFallsBackAndIsLogged) {
    logged.clear();
    SetFontLogHandler(Capture);
    Canvas canvas;
    {
        Selection s(&canvas.dc, Font(-16, ANSI_CHARSET, "No Such Face Anywhere"));
        TEXTMETRICA tm;
        GetTextMetricsA(&canvas.dc, &tm);
        EXPECT_GT(tm.tmHeight, 0);
        ABC abc;
        GetCharABCWidthsA(&canvas.dc, 'A', 'A', &abc);
        EXPECT_GT(abc.abcB, 0u);
    }
    for (const char* sameFamily : {"DejaVu Sans", "dejavusans", "DejaVuSans"}) {
        Selection s(&canvas.dc, Font(-16, ANSI_CHARSET, sameFamily));
        TEXTMETRICA tm;
        GetTextMetricsA(&canvas.dc, &tm);
    }
    SetFontLogHandler(nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("No Such Face Anywhere"), std::string::npos);
}

namespace {

// A system font file's bytes with its family renamed (to a name of the same length), so that only
// the file carrying them holds that family; empty when the file cannot be read or does not name
// the family.
std::string RenamedFont(const char* p_File, const std::string& p_Family, const std::string& p_Renamed) {
    std::ifstream file(std::string("/usr/share/fonts/truetype/dejavu/") + p_File, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (p_Family.size() != p_Renamed.size()) return {};
    std::string wide, wideRenamed; // the name table's UTF-16 big-endian records
    for (std::size_t i = 0; i < p_Family.size(); ++i) {
        wide += {'\0', p_Family[i]};
        wideRenamed += {'\0', p_Renamed[i]};
    }
    int renames = 0;
    for (const auto& [from, to] : {std::pair{p_Family, p_Renamed}, std::pair{wide, wideRenamed}})
        for (std::size_t at = bytes.find(from); at != std::string::npos;
             at = bytes.find(from, at + 1), ++renames)
            bytes.replace(at, from.size(), to);
    return renames > 0 ? bytes : std::string();
}

// A fresh folder of its own for a test's font files.
std::filesystem::path FontFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelmora-fonts-XXXXXX").string();
    return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

} // namespace

// What is no file in a font file's place is never opened nor waited on (a named pipe without a
// writer would hold the open), and is named in the font log with its kind.
TEST(GdiText, WhatIsNoFontFileIsNamedAndNeverWaitedOn) {
    namespace fs = std::filesystem;
    const fs::path folder = FontFolder();
    ASSERT_FALSE(folder.empty());
    const std::string pipe = (folder / "pipe.ttf").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    testing_support::PipeReaders readers(pipe);
    fs::create_symlink("/dev/zero", folder / "zero.ttf");
    fs::create_symlink(folder / "gone.ttf", folder / "dangling.ttf");
    fs::create_directory(folder / "folder.ttf");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (folder / "socket.ttf").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const struct {
        const char* name;
        std::string problem;
    } cases[] = {
        {"pipe.ttf", "is a named pipe, not a file"},
        {"zero.ttf", "is a character device, not a file"},
        {"socket.ttf", "is a socket, not a file"},
        {"dangling.ttf",
         "is a symbolic link to " + (folder / "gone.ttf").string() + ": No such file or directory"},
        {"folder.ttf", "is a folder"},
        {"missing.ttf", "No such file or directory"},
    };
    SetFontLogHandler(Capture);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        const std::string path = (folder / c.name).string();
        EXPECT_EQ(AddFontResourceA(path.c_str()), 0);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], "font: cannot add " + path + " (" + c.problem + ")");
    }
    SetFontLogHandler(nullptr);
    EXPECT_EQ(readers.Stop(), 0) << "the named pipe was opened";
    ::close(listener);
    fs::remove_all(folder);
}

// An added font is drawn from the bytes read when it was added: what stands at its path later
// (here a named pipe) is never opened. The fixture is the system's sans face under a family
// name of its own, so that only the added file carries it.
TEST(GdiText, AnAddedFontIsDrawnFromTheBytesItWasAddedWith) {
    namespace fs = std::filesystem;
    const std::string renamed = "Kelmora Xyz";
    const std::string bytes = RenamedFont("DejaVuSans.ttf", "DejaVu Sans", renamed);
    ASSERT_FALSE(bytes.empty());
    const fs::path folder = FontFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = (folder / "Kelmora.ttf").string();
    std::ofstream(path, std::ios::binary) << bytes;
    ASSERT_EQ(AddFontResourceA(path.c_str()), 1);
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    testing_support::PipeReaders readers(path);
    logged.clear();
    SetFontLogHandler(Capture);
    Canvas canvas;
    {
        Selection s(&canvas.dc, Font(-16, ANSI_CHARSET, renamed.c_str()));
        ABC abc;
        ASSERT_TRUE(GetCharABCWidthsA(&canvas.dc, 'A', 'A', &abc));
        EXPECT_GT(abc.abcB, 0u);
        EXPECT_TRUE(ExtTextOutA(&canvas.dc, 2, 2, 0, nullptr, "A", 1, nullptr));
    }
    SetFontLogHandler(nullptr);
    EXPECT_TRUE(logged.empty()) << logged.front();
    EXPECT_LT(canvas.Ink().left, canvas.view.width) << "nothing was drawn";
    EXPECT_EQ(readers.Stop(), 0) << "the font's path was opened again";
    fs::remove_all(folder);
}

namespace {

// The pixels of a few letters drawn in a face at an em height.
std::vector<std::uint32_t> Drawn(const std::string& p_Face, int p_Em, const std::string& p_Text = "Rag") {
    Canvas canvas;
    Selection s(&canvas.dc, Font(-p_Em, ANSI_CHARSET, p_Face.c_str()));
    ExtTextOutA(&canvas.dc, 2, 2, 0, nullptr, p_Text.c_str(), static_cast<UINT>(p_Text.size()), nullptr);
    return canvas.pixels;
}

// The pixels of a text drawn by a font object already selected into a canvas.
std::vector<std::uint32_t> DrawnBy(Canvas& p_Canvas, const std::string& p_Text) {
    std::fill(p_Canvas.pixels.begin(), p_Canvas.pixels.end(), 0u);
    ExtTextOutA(&p_Canvas.dc, 2, 2, 0, nullptr, p_Text.c_str(), static_cast<UINT>(p_Text.size()), nullptr);
    return p_Canvas.pixels;
}

// The descriptors the process has open.
long OpenDescriptors() {
    return static_cast<long>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator()));
}

// A line of /proc/self/status in kilobytes ("VmHWM"); -1 when it cannot be read.
long StatusKilobytes(const std::string& p_Name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(p_Name + ":", 0) == 0)
            return std::strtol(line.c_str() + p_Name.size() + 1, nullptr, 10);
    return -1;
}

// What each byte of a font read whole may cost at the peak: itself and room to spare, and under
// ThreadSanitizer the shadow it keeps of every byte written too.
#if defined(__SANITIZE_THREAD__)
constexpr long PeakPerByteRead = 6;
#else
constexpr long PeakPerByteRead = 2;
#endif

// Starts the process' peak resident memory again from what it holds now, so that each case of a
// test measures its own peak (the kernel's high-water mark is otherwise the whole run's).
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return !clear.fail();
}

// The font's bytes with the table of a tag placed and sized anew in the table directory.
std::string WithTable(std::string p_Font, const char* p_Tag, std::uint32_t p_Offset, std::uint32_t p_Length) {
    const auto at = [&](std::size_t p) { return static_cast<unsigned char>(p_Font[p]); };
    const std::size_t tables = std::size_t(at(4)) << 8 | at(5);
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * i;
        if (p_Font.compare(record, 4, p_Tag) != 0) continue;
        for (int b = 0; b < 4; ++b) {
            p_Font[record + 8 + b] = static_cast<char>(p_Offset >> (24 - 8 * b));
            p_Font[record + 12 + b] = static_cast<char>(p_Length >> (24 - 8 * b));
        }
        return p_Font;
    }
    return {};
}

// A collection of two fonts: a collection header, then each font with its tables' offsets moved to
// where it lies.
std::string Collection(const std::string& p_First, const std::string& p_Second) {
    const auto put = [](std::string& p_To, std::size_t p_At, std::uint32_t p_Value) {
        for (std::size_t b = 0; b < 4; ++b)
            p_To[p_At + b] = static_cast<char>(p_Value >> (24 - 8 * b));
    };
    const auto moved = [&](std::string p_Font, std::uint32_t p_Base) {
        const std::size_t tables =
            std::size_t(static_cast<unsigned char>(p_Font[4])) << 8 | static_cast<unsigned char>(p_Font[5]);
        for (std::size_t i = 0; i < tables; ++i) {
            std::uint32_t offset = 0;
            for (std::size_t b = 0; b < 4; ++b)
                offset = offset << 8 | static_cast<unsigned char>(p_Font[12 + 16 * i + 8 + b]);
            put(p_Font, 12 + 16 * i + 8, offset + p_Base);
        }
        return p_Font;
    };
    std::string collection = "ttcf" + std::string(16, '\0');
    put(collection, 4, 0x00010000);
    put(collection, 8, 2);
    const std::uint32_t first = 20,
                        second = first + static_cast<std::uint32_t>((p_First.size() + 3) & ~std::size_t(3));
    put(collection, 12, first);
    put(collection, 16, second);
    collection += moved(p_First, first);
    collection.resize(second, '\0');
    return collection + moved(p_Second, second);
}

// Where the table of a tag lies in the font's bytes: its offset and length; zeros when it has none.
std::pair<std::uint32_t, std::uint32_t> TableOf(const std::string& p_Font, const char* p_Tag) {
    const auto word = [&](std::size_t p) {
        std::uint32_t v = 0;
        for (std::size_t b = 0; b < 4; ++b)
            v = v << 8 | static_cast<unsigned char>(p_Font[p + b]);
        return v;
    };
    const std::size_t tables = word(4) >> 16;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * i;
        if (p_Font.compare(record, 4, p_Tag) == 0) return {word(record + 8), word(record + 12)};
    }
    return {0, 0};
}

} // namespace

// A font file is read whole, bounded by what a font can be: one larger is refused from its size,
// before any of it is read, with its name, its size and the bound in the log; one that is no font
// is refused with its name; a font whose table runs to the end of its file up to the bound is added
// and costs that much. Each case's reads and peak memory are its own. The large files are sparse:
// they cost no disk.
TEST(GdiText, FontFilesAreReadWholeWithinTheBoundOfAFont) {
    namespace fs = std::filesystem;
    const std::string font = RenamedFont("DejaVuSans.ttf", "DejaVu Sans", "Kelmora Pad");
    ASSERT_GT(font.size(), 65536u);
    constexpr std::uint64_t large = 2ull << 30, bound = 64ull << 20;
    const std::uint32_t cmap = TableOf(font, "cmap").first;
    ASSERT_NE(cmap, 0u);
    // The font with its character map running to the end of the file, zeros after the font's bytes.
    const auto tableTo = [&](std::uint64_t p_Size) {
        return WithTable(font, "cmap", cmap, static_cast<std::uint32_t>(p_Size - cmap));
    };
    const auto tooLarge = [](std::uint64_t p_Size) {
        return "too large for a font: " + std::to_string(p_Size) + " bytes, at most 67108864";
    };
    const struct {
        const char* name;
        std::string start;   // the file's first bytes
        std::uint64_t size;  // zeros up to that size
        int faces;           // what the add gives
        std::string refused; // why it is refused when it gives none
    } cases[] = {
        {"empty.ttf", "", 0, 0, "not a font file"},
        {"cut.ttf", font.substr(0, 4096), 4096, 0, "not a font file"},
        {"zeros.ttf", "", large, 0, tooLarge(large)},
        {"padded.ttf", font, large, 0, tooLarge(large)},
        {"table-past-the-padding.ttf", tableTo(large), large, 0, tooLarge(large)},
        {"table-past-the-bound.ttf", tableTo(bound + 1), bound + 1, 0, tooLarge(bound + 1)},
        {"table-to-the-bound.ttf", tableTo(bound), bound, 1, ""},
    };
    const fs::path folder = FontFolder();
    ASSERT_FALSE(folder.empty());
    SetFontLogHandler(Capture);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        std::ofstream(path, std::ios::binary) << c.start;
        fs::resize_file(path, c.size);
        const std::uint64_t readBefore = FontFileBytesRead();
        ASSERT_TRUE(ResetPeak()) << "the peak memory cannot be measured";
        const long peakBefore = StatusKilobytes("VmHWM");
        logged.clear();
        EXPECT_EQ(AddFontResourceA(path.c_str()), c.faces);
        // A file within the bound is read whole, once; nothing of one past it is read.
        const std::uint64_t whole = c.refused.rfind("too large", 0) == 0 ? 0 : c.size;
        EXPECT_EQ(FontFileBytesRead() - readBefore, whole) << "bytes read";
        EXPECT_LT(StatusKilobytes("VmHWM") - peakBefore,
                  static_cast<long>(whole / 1024) * PeakPerByteRead + 32 * 1024)
            << "kilobytes more at the peak";
        if (c.faces == 0) {
            EXPECT_EQ(logged, std::vector<std::string>{"font: cannot add " + path + " (" + c.refused + ")"});
        } else {
            EXPECT_TRUE(logged.empty()) << logged.front();
        }
    }
    SetFontLogHandler(nullptr);
    {
        Canvas canvas;
        Selection s(&canvas.dc, Font(-16, ANSI_CHARSET, "Kelmora Pad"));
        EXPECT_TRUE(ExtTextOutA(&canvas.dc, 2, 2, 0, nullptr, "Rag", 3, nullptr));
        EXPECT_EQ(canvas.pixels, Drawn("DejaVu Sans", 16)) << "the font at the bound as drawn";
    }
    fs::remove_all(folder);
}

// The game adds its font at every set-up of its fonts, and makes its fonts again: a file changed
// before each add (here a copy renamed over it) keeps no descriptor open and no more memory than
// the one file drawn, however often it changes.
TEST(GdiText, AFontFileChangedAtEveryAddKeepsDescriptorsAndMemoryFlat) {
    namespace fs = std::filesystem;
    const std::string font = RenamedFont("DejaVuSans.ttf", "DejaVu Sans", "Kelmora Chg");
    ASSERT_FALSE(font.empty());
    const fs::path folder = FontFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = (folder / "Kelmora.ttf").string(), next = (folder / "next.ttf").string();
    const std::vector<std::uint32_t> expected = Drawn("DejaVu Sans", 16);
    long descriptors = 0;
    std::uint64_t held = 0;
    constexpr int settled = 20, changes = 220;
    for (int change = 0; change < changes; ++change) {
        std::ofstream(next, std::ios::binary) << font;
        fs::rename(next, path);
        ASSERT_EQ(AddFontResourceA(path.c_str()), 1) << "change " << change;
        ASSERT_EQ(Drawn("Kelmora Chg", 16), expected) << "change " << change;
        if (change == settled) {
            descriptors = OpenDescriptors();
            held = FontFileBytesHeld();
        }
    }
    EXPECT_EQ(OpenDescriptors(), descriptors) << "descriptors after " << changes - settled << " more changes";
    EXPECT_EQ(FontFileBytesHeld(), held) << "bytes of fonts held after " << changes - settled
                                         << " more changes of a " << font.size() << "-byte font";
    EXPECT_GE(held, font.size()) << "the font drawn is held";
    fs::remove_all(folder);
}

// A face drawn before its file changed in place (another font copied over it, the file cut or
// overwritten) keeps drawing what it drew, and so do new fonts of its family: the change is seen
// when the file is added again, where a font replaces the add and what is no font is refused,
// told once with the file's name, the add before standing.
TEST(GdiText, AFaceKeepsDrawingWhatItDrewWhenItsFileChangesInPlace) {
    namespace fs = std::filesystem;
    const std::string other = RenamedFont("DejaVuSans.ttf", "DejaVu Sans", "Kelmora Oth");
    ASSERT_FALSE(other.empty());
    const struct {
        const char* name;
        std::string family;  // of the first file (DejaVu Serif renamed)
        std::string bytes;   // what is written over it, in place
        std::string refused; // why the file is refused when added again; none: it is added
    } cases[] = {
        {"another font copied over it", "Kelmora Srfa", other, ""},
        {"cut to nothing", "Kelmora Srfb", "", "not a font file"},
        {"cut short", "Kelmora Srfc", other.substr(0, 4096), "not a font file"},
        {"zeros written over it", "Kelmora Srfd", std::string(other.size(), '\0'), "not a font file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = RenamedFont("DejaVuSerif.ttf", "DejaVu Serif", c.family);
        ASSERT_FALSE(first.empty());
        const fs::path folder = FontFolder();
        ASSERT_FALSE(folder.empty());
        const std::string path = (folder / "Kelmora.ttf").string();
        std::ofstream(path, std::ios::binary) << first;
        ASSERT_EQ(AddFontResourceA(path.c_str()), 1);
        Canvas held;
        Selection kept(&held.dc, Font(-16, ANSI_CHARSET, c.family.c_str()));
        ASSERT_EQ(DrawnBy(held, "Rag"), Drawn("DejaVu Serif", 16));

        const fs::file_status before = fs::status(path);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes; // the same file, rewritten
        ASSERT_EQ(fs::status(path).type(), before.type());
        EXPECT_EQ(DrawnBy(held, "Wfk"), Drawn("DejaVu Serif", 16, "Wfk")) << "the face drawn before";
        EXPECT_EQ(Drawn(c.family, 24), Drawn("DejaVu Serif", 24)) << "a new size of its family";

        logged.clear();
        SetFontLogHandler(Capture);
        EXPECT_EQ(AddFontResourceA(path.c_str()), c.refused.empty() ? 1 : 0);
        EXPECT_EQ(AddFontResourceA(path.c_str()), c.refused.empty() ? 1 : 0) << "the same file again";
        SetFontLogHandler(nullptr);
        if (c.refused.empty()) {
            EXPECT_TRUE(logged.empty()) << logged.front();
            EXPECT_EQ(Drawn("Kelmora Oth", 20), Drawn("DejaVu Sans", 20)) << "the font copied over it";
        } else {
            ASSERT_EQ(logged.size(), 1u) << "told once";
            EXPECT_EQ(logged[0], "font: cannot add " + path + " (" + c.refused + ")");
        }
        EXPECT_EQ(DrawnBy(held, "Mop"), Drawn("DejaVu Serif", 16, "Mop")) << "the face drawn before";
        EXPECT_EQ(Drawn(c.family, 20), Drawn("DejaVu Serif", 20)) << "a new font of its family";
        fs::remove_all(folder);
    }
}

// A font whose glyph table, or whose glyphs' places, lie past its end opens and loads every glyph
// empty: it is refused, told once with its name, and its family is found among the installed
// fonts, which draw. Such a face of a collection is left out of it.
TEST(GdiText, AFontThatCanDrawNoLetterIsRefusedAndToldOnce) {
    namespace fs = std::filesystem;
    const std::string font = RenamedFont("DejaVuSans.ttf", "DejaVu Sans", "Kelmora Nol");
    ASSERT_FALSE(font.empty());
    const auto [loca, places] = TableOf(font, "loca");
    const std::uint32_t head = TableOf(font, "head").first;
    ASSERT_TRUE(loca && head);
    ASSERT_EQ(font[head + 51], 1) << "glyph places of four bytes";
    std::string placesPast = font; // every glyph's place far past the end
    for (std::size_t at = loca; at + 4 <= loca + places; at += 4)
        placesPast.replace(at, 4, "\x7f\xff\x00\x00", 4);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"glyph-table-past-the-end.ttf",
         WithTable(font, "glyf", static_cast<std::uint32_t>(font.size()) + 4096, 65536)},
        {"glyph-places-past-the-end.ttf", placesPast},
    };
    const fs::path folder = FontFolder();
    ASSERT_FALSE(folder.empty());
    // In a collection, a face that draws no letter is left out, and told once with the file's name.
    {
        const std::string collected = RenamedFont("DejaVuSans.ttf", "DejaVu Sans", "Kelmora Col");
        ASSERT_FALSE(collected.empty());
        const std::string path = (folder / "collection.ttc").string();
        std::ofstream(path, std::ios::binary)
            << Collection(collected, WithTable(collected, "glyf", 0x7fff0000, 65536));
        logged.clear();
        SetFontLogHandler(Capture);
        EXPECT_EQ(AddFontResourceA(path.c_str()), 1);
        EXPECT_EQ(AddFontResourceA(path.c_str()), 1) << "the same file again";
        SetFontLogHandler(nullptr);
        EXPECT_EQ(logged, std::vector<std::string>{"font: " + path +
                                                   ": 1 of its 2 faces draw no letter and are left out"});
        EXPECT_EQ(Drawn("Kelmora Col", 16), Drawn("DejaVu Sans", 16)) << "the face that draws";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        const std::string path = (folder / c.name).string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        logged.clear();
        SetFontLogHandler(Capture);
        EXPECT_EQ(AddFontResourceA(path.c_str()), 0);
        EXPECT_EQ(AddFontResourceA(path.c_str()), 0) << "the same file again";
        SetFontLogHandler(nullptr);
        ASSERT_EQ(logged.size(), 1u) << "told once";
        EXPECT_EQ(logged[0], "font: cannot add " + path + " (no letter of it can be drawn)");
        Canvas canvas;
        Selection s(&canvas.dc, Font(-16, ANSI_CHARSET, "Kelmora Nol"));
        ASSERT_TRUE(ExtTextOutA(&canvas.dc, 2, 2, 0, nullptr, "Rag", 3, nullptr));
        EXPECT_LT(canvas.Ink().left, canvas.view.width) << "nothing was drawn";
    }
    fs::remove_all(folder);
}

// A font file added again at its path, after another file was renamed over it, adds the new file
// (the same file again is the same add);
// the faces realised from the first add keep drawing the first file (which the rename unlinked),
// and so do new fonts of its family when the new file names another. Where both name the same
// family, new fonts of it, at the size realised before as at another, are drawn from the file
// added last.
TEST(GdiText, AFontAddedAgainAtItsPathLeavesTheFirstAddsFacesTheirFile) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        std::string first;          // family of the first file (DejaVu Sans renamed)
        std::string second;         // family of the second file (DejaVu Serif renamed)
        std::string firstFamilyNow; // the system face new fonts of the first family draw as
    } cases[] = {
        {"another family", "Kelmora Aaa", "Kelmora Bbbb", "DejaVu Sans"},
        {"the same family", "Kelmora Ccc", "Kelmora Ccc ", "DejaVu Serif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = RenamedFont("DejaVuSans.ttf", "DejaVu Sans", c.first);
        const std::string second = RenamedFont("DejaVuSerif.ttf", "DejaVu Serif", c.second);
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        const fs::path folder = FontFolder();
        ASSERT_FALSE(folder.empty());
        const std::string path = (folder / "Kelmora.ttf").string();
        std::ofstream(path, std::ios::binary) << first;
        ASSERT_EQ(AddFontResourceA(path.c_str()), 1);
        // The same file again, unchanged (the game adds its font each time it sets its fonts up),
        // is the add it was: nothing more is read or kept open.
        const long descriptors = OpenDescriptors();
        const std::uint64_t read = FontFileBytesRead();
        for (int again = 0; again < 3; ++again)
            EXPECT_EQ(AddFontResourceA(path.c_str()), 1);
        EXPECT_EQ(OpenDescriptors(), descriptors);
        EXPECT_EQ(FontFileBytesRead(), read);

        Canvas held;
        Selection kept(&held.dc, Font(-16, ANSI_CHARSET, c.first.c_str()));
        ASSERT_TRUE(ExtTextOutA(&held.dc, 2, 2, 0, nullptr, "Rag", 3, nullptr));
        EXPECT_EQ(held.pixels, Drawn("DejaVu Sans", 16));

        const std::string next = (folder / "next.ttf").string();
        std::ofstream(next, std::ios::binary) << second;
        fs::rename(next, path);
        ASSERT_EQ(AddFontResourceA(path.c_str()), 1);

        std::fill(held.pixels.begin(), held.pixels.end(), 0u);
        ASSERT_TRUE(ExtTextOutA(&held.dc, 2, 2, 0, nullptr, "Rag", 3, nullptr));
        EXPECT_EQ(held.pixels, Drawn("DejaVu Sans", 16)) << "the face realised first";
        EXPECT_EQ(Drawn(c.first, 16), Drawn(c.firstFamilyNow, 16)) << "a new font of the first family";
        EXPECT_EQ(Drawn(c.first, 24), Drawn(c.firstFamilyNow, 24)) << "a new size of the first family";
        EXPECT_EQ(Drawn(c.second, 20), Drawn("DejaVu Serif", 20)) << "the second family";
        EXPECT_NE(Drawn("DejaVu Sans", 24), Drawn("DejaVu Serif", 24));
        fs::remove_all(folder);
    }
}

TEST(GdiText, AddFontResourceAcceptsFontFilesOnly) {
    EXPECT_EQ(AddFontResourceA(nullptr), 0);
    EXPECT_EQ(AddFontResourceA("/nonexistent/font.ttf"), 0);
    std::string junk = testing::TempDir() + "not_a_font.ttf";
    std::ofstream(junk) << "this is not a font";
    EXPECT_EQ(AddFontResourceA(junk.c_str()), 0);
    std::remove(junk.c_str());
    EXPECT_EQ(AddFontResourceA("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 1);
}

// The game's fonts: font.txt, the height table, the working surface and the three prints.
#include "game/text/fonts.h"

#include "framework/bitmap.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tools/writers/font_txt_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace {

class FontsTest : public KernelTest {
protected:
    void TearDown() override {
        KelFont_MainClose();
        KelFont_SetWorkingSurface(nullptr, 0, 0, 0, 0, 0, 0);
        KernelTest::TearDown();
    }

    // The description the font of a key was created from.
    static const platform::FontDescription& Description(const char* key) {
        // A missing key records a failure naming that key. The helper then returns a static
        // default description, so the caller's field checks still read valid memory instead of
        // going through a null font.
        platform::HFONT font = KelFont_GetFont(key);
        EXPECT_NE(font, nullptr) << key;
        static platform::FontDescription none;
        return font ? font->desc : none;
    }

    // Counts the pixels equal to a packed value. Each pixel is rebuilt low byte first from
    // BytesPerPixel bytes, so the same check serves 2-, 3- and 4-byte formats. For example, bytes
    // 00 00 FF give 0xFF0000. The offset multiplies y * m_Pitch + x by the pixel size, so m_Pitch
    // is counted in pixels here, not bytes.
    static int Count(const CMemorySurface& surface, std::uint32_t pixel) {
        int count = 0;
        for (std::uint32_t y = 0; y < surface.m_Height; ++y)
            for (std::uint32_t x = 0; x < surface.m_Width; ++x) {
                // The ptrdiff_t cast keeps y * m_Pitch from being worked out in 32-bit unsigned
                // arithmetic before the pointer is offset.
                const std::uint8_t* at =
                    surface.m_Pixels +
                    (static_cast<std::ptrdiff_t>(y) * surface.m_Pitch + x) * surface.BytesPerPixel();
                std::uint32_t value = 0;
                for (std::uint32_t i = 0; i < surface.BytesPerPixel(); ++i)
                    value |= std::uint32_t(at[i]) << (8 * i);
                count += value == pixel;
            }
        return count;
    }

    // Makes the pixel format of an identifier, so a test can build a surface of each format from
    // the id alone.
    static CPixelFormat Format(PixelFormatId id) {
        CPixelFormat format;
        format.SetById(id);
        return format;
    }
};

} // namespace

// The cases show the scale by window width. At 640, 20 becomes 17 and 10 becomes 8. At 1024, 20
// becomes 22 and 30 becomes 33. At 800 and 1280 the height is unchanged. A negative height keeps
// its sign, and zero stays zero.
TEST(FontHeights, FollowTheWindowWidth) {
    struct Case {
        int height, windowWidth, expected;
    } cases[] = {
        {20, 640, 17},
        {10, 640, 8},
        {-20, 640, -17},
        {20, 1024, 22},
        {30, 1024, 33},
        {-30, 1024, -33},
        {20, 800, 20},
        {-13, 800, -13},
        {20, 1280, 20},
        {0, 640, 0},
        {2147483647, 1024, INT32_MIN}, // out of range after scaling: the processor's answer
    };
    for (const Case& c : cases)
        EXPECT_EQ(KelFont_ScaleHeight(c.height, c.windowWidth), c.expected)
            << c.height << " at " << c.windowWidth;
}

// Weight names are matched exactly: "fw_bold" and the unknown "FW_SUPERBOLD" both fall back to
// 400. ANSI_CHARSET takes its value from the subtitle language in KelConfig_SousTitre, matched
// whatever its case: rus gives 204, gre 161, chi 136, isr 177, and fra leaves 0.
TEST_F(FontsTest, WeightAndCharacterSetNames) {
    struct Weight {
        const char* name;
        int value;
    } weights[] = {{"FW_DONTCARE", 0},     {"FW_THIN", 100},     {"FW_EXTRALIGHT", 200},
                   {"FW_ULTRALIGHT", 200}, {"FW_LIGHT", 300},    {"FW_NORMAL", 400},
                   {"FW_REGULAR", 400},    {"FW_MEDIUM", 500},   {"FW_SEMIBOLD", 600},
                   {"FW_DEMIBOLD", 600},   {"FW_BOLD", 700},     {"FW_EXTRABOLD", 800},
                   {"FW_ULTRABOLD", 800},  {"FW_HEAVY", 900},    {"FW_BLACK", 900},
                   {"fw_bold", 400},       {"FW_SUPERBOLD", 400}};
    for (const Weight& w : weights)
        EXPECT_EQ(KelFont_DecodeWeight(w.name), w.value) << w.name;

    struct Set {
        const char* name;
        const char* language;
        std::uint32_t value;
    } sets[] = {
        {"GREEK_CHARSET", "fra", 161},    {"HANGEUL_CHARSET", "fra", 129}, {"MAC_CHARSET", "fra", 77},
        {"SHIFTJIS_CHARSET", "fra", 128}, {"OEM_CHARSET", "fra", 255},     {"ANSI_CHARSET", "fra", 0},
        {"ANSI_CHARSET", "RUS", 204},     {"RUSIAN_CHARSET", "Rus", 204},  {"ANSI_CHARSET", "gre", 161},
        {"ANSI_CHARSET", "CHI", 136},     {"ANSI_CHARSET", "isr", 177},    {"HANGUL_CHARSET", "usa", 0}};
    for (const Set& s : sets) {
        KelConfig_SousTitre = s.language;
        EXPECT_EQ(KelFont_DecodeCharSet(s.name), s.value) << s.name << " " << s.language;
    }
    // DecodeCharSet rewrites KelConfig_SousTitre itself, so after one call the setting reads "rus"
    // instead of "RUS".
    KelConfig_SousTitre = "RUS";
    KelFont_DecodeCharSet("ANSI_CHARSET");
    EXPECT_EQ(KelConfig_SousTitre, "rus"); // lowered in place
}

// A damaged font.txt (a line of binary bytes, megabytes long) gives the log a short excerpt.
TEST_F(FontsTest, AGarbageLineIsQuotedShortly) {
    // Builds one line of 200000 bytes with no spaces, every seventh byte 0xC3 and the rest
    // letters. It follows a valid first line, which must still yield its font.
    std::string garbage;
    for (int i = 0; i < 200000; ++i)
        garbage += static_cast<char>(i % 7 == 0 ? 0xC3 : 'A' + i % 26);
    tree->Write("font/font.txt", WriteFontTxt({{"KelFont_Default", "DejaVuSans", -16, 0, "FW_NORMAL", false,
                                                "ANSI_CHARSET"}}) +
                                     garbage + "\r\n");
    OpenLog();
    KelFont_MainInit();
    const std::string log = LogText();
    const std::string prefix = "ligne incomplète dans font.txt : ";
    const std::size_t at = log.find(prefix);
    ASSERT_NE(at, std::string::npos) << log.substr(0, 400);
    // Keeps the text from just after the prefix up to the end of that log line, the part that
    // quotes the bad line.
    const std::string line = log.substr(at + prefix.size(), log.find('\n', at) - at - prefix.size());
    EXPECT_LT(line.size(), 160u) << line.substr(0, 400);
    EXPECT_NE(line.find("(200000 octets)"), std::string::npos) << line.substr(0, 400);
    EXPECT_EQ(line.find('\xC3'), std::string::npos) << "bytes of no text are not copied";
    EXPECT_EQ(Description("KelFont_Default").face, "DejaVuSans");
}

// Shows how each line is read. A later line with the same key replaces the earlier one, and blank
// or whitespace-only lines are skipped. A line one field short is logged as incomplete and makes
// no font. For the italic field, TRUE gives italic and "yes" gives upright.
TEST_F(FontsTest, FontTxtLinesBecomeFonts) {
    std::vector<FontTxtEntry> entries = {
        {"KelFont_Default", "DejaVuSans", -16, 0, "FW_NORMAL", false, "ANSI_CHARSET"},
        {"KelFont_Titre", "DejaVuSerif", 30, 12, "FW_BOLD", false, "GREEK_CHARSET"},
        {"KelFont_Bulle", "DejaVuSans", -12, 0, "FW_LIGHT", false, "RUSSIAN_CHARSET"},
        {"KelFont_Default", "DejaVuSansMono", -14, 0, "FW_NORMAL", false,
         "ANSI_CHARSET"}, // replaces the first
    };
    std::string text = WriteFontTxt(entries);
    text += "KelFont_Credit DejaVuSans -16 0 FW_NORMAL TRUE ANSI_CHARSET\r\n";
    text += "\r\n  \t\r\n";                                                  // blank lines are skipped
    text += "KelFont_Special DejaVuSans -16 0 FW_NORMAL True\r\n";           // a field short: left out
    text += "KelFont_Oblique DejaVuSans -16 0 FW_NORMAL yes ANSI_CHARSET\n"; // any other word is upright
    tree->Write("font/font.txt", text);
    OpenLog();
    KelFont_MainInit();
    EXPECT_NE(LogText().find("ligne incomplète"), std::string::npos);

    EXPECT_EQ(Description("KelFont_Default").face, "DejaVuSansMono");
    const platform::FontDescription& titre = Description("KelFont_Titre");
    EXPECT_EQ(titre.face, "DejaVuSerif");
    EXPECT_EQ(titre.width, 12);
    EXPECT_EQ(titre.weight, 700);
    EXPECT_EQ(titre.charSet, 161u);
    EXPECT_EQ(titre.quality, platform::ANTIALIASED_QUALITY);
    EXPECT_EQ(Description("KelFont_Bulle").weight, 300);
    EXPECT_EQ(Description("KelFont_Bulle").charSet, 204u);
    EXPECT_TRUE(Description("KelFont_Credit").italic);
    EXPECT_FALSE(Description("KelFont_Oblique").italic);
    EXPECT_EQ(KelFont_GetFont("KelFont_Special"), nullptr);
    EXPECT_EQ(KelFont_GetTextManager().m_Font.m_Face, std::string("Arial")); // not left on a freed name

    // Closing drops every font, and MainInit can run again afterwards, reading font.txt afresh.
    KelFont_MainClose();
    EXPECT_EQ(KelFont_GetFont("KelFont_Default"), nullptr);
    KelFont_MainInit();
    EXPECT_NE(KelFont_GetFont("KelFont_Default"), nullptr);
}

// With no font/font.txt in the tree, MainInit returns having made no font at all.
TEST_F(FontsTest, AMissingFontTxtLeavesNoFonts) {
    KelFont_MainInit();
    EXPECT_EQ(KelFont_GetFont("KelFont_Default"), nullptr);
}

// The writer throws invalid_argument for a field with a space or an empty field, as either would
// change the field count when read back. A valid entry becomes space-separated fields with a
// lower-case boolean and a CRLF ending.
TEST_F(FontsTest, TheWriterRefusesFieldsThatWouldSplit) {
    EXPECT_THROW(WriteFontTxt({{"KelFont_Default", "DejaVu Sans"}}), std::invalid_argument);
    EXPECT_THROW(WriteFontTxt({{"", "DejaVuSans"}}), std::invalid_argument);
    EXPECT_EQ(WriteFontTxt({{"K", "F", -3, 4, "FW_BOLD", true, "GREEK_CHARSET"}}),
              "K F -3 4 FW_BOLD true GREEK_CHARSET\r\n");
}

// With no working surface, both forms of KelFont_Print only log. The zone form returns false and
// adds no zone. The warning is searched for a second time after its first place, to show each call
// wrote it.
TEST_F(FontsTest, PrintsWithoutASurfaceOnlyLog) {
    OpenLog();
    CTextZoneList zones;
    EXPECT_FALSE(KelFont_Print("KelFont_Default", "text", zones));
    KelFont_Print("KelFont_Default", "text", 1, 2, 3);
    const std::string log = LogText();
    const std::string line = "KelFont_Print() : KelFont_WorkingSurface non initializée.";
    ASSERT_NE(log.find(line), std::string::npos);
    EXPECT_NE(log.find(line, log.find(line) + 1), std::string::npos); // once for each print
    EXPECT_EQ(zones.GetCount(), 0);
}

// Repeats for four pixel formats, each on a cleared 320 by 100 surface. The manager's m_Right and
// m_Bottom are the last column and row, 319 and 99. The zone form only measures: it gives one zone
// and leaves every pixel zero. The colour form then draws, and red appearing without blue shows
// the channels land right in every format.
TEST_F(FontsTest, PrintsDrawInTheirColourInsideTheBox) {
    tree->Write("font/font.txt", WriteFontTxt(DemoFontTxtEntries()));
    KelFont_MainInit();
    for (PixelFormatId id : {PIXFMT_X8R8G8B8, PIXFMT_R5G6B5, PIXFMT_R5G5B5, PIXFMT_R8G8B8}) {
        CMemorySurface surface(320, 100, Format(id));
        std::memset(surface.m_Pixels, 0,
                    static_cast<std::size_t>(surface.m_Pitch) * surface.BytesPerPixel() * 100);
        KelFont_SetWorkingSurface(&surface, 10, 10, 35, 25, 2, 1);
        const CTextManager& manager = KelFont_GetTextManager();
        EXPECT_EQ(manager.m_Right, 319);
        EXPECT_EQ(manager.m_Bottom, 99);

        CTextZoneList zones;
        ASSERT_TRUE(KelFont_Print("KelFont_Default", "Hello Kelmora", zones));
        EXPECT_EQ(manager.m_Draw, 1);
        ASSERT_EQ(zones.GetCount(), 1);
        platform::RECT box;
        zones.GetZone(0, &box);
        EXPECT_LE(box.bottom, 100 - 25);
        EXPECT_NEAR(box.left - 10, 309 - box.right, 1); // centred: the free width shared
        EXPECT_EQ(Count(surface, 0), 320 * 100);        // measuring drew nothing

        KelFont_Print("KelFont_Default", "Hello Kelmora", 255, 0, 0);
        const std::uint32_t red = MakePixel(surface.m_PixelFormat, 0xFFFF0000);
        EXPECT_GT(Count(surface, red), 20) << id;
        EXPECT_EQ(Count(surface, MakePixel(surface.m_PixelFormat, 0xFF0000FF)), 0) << id; // (255,0,0) is red
    }
}

// One height is far below the int range, the other is the int maximum. Each font is selected into
// a 1 by 1 device context only to read its metrics, which must come out positive and at most 4000.
TEST_F(FontsTest, AbsurdHeightsInFontTxtAreKeptInRange) {
    tree->Write("font/font.txt", "KelFont_Default DejaVuSans -99999999999 0 FW_NORMAL false ANSI_CHARSET\r\n"
                                 "KelFont_Titre DejaVuSans 2147483647 0 FW_NORMAL false ANSI_CHARSET\r\n");
    KelFont_MainInit();
    std::uint32_t pixel = 0;
    platform::DeviceContext dc(platform::SurfacePixels{&pixel, 4, 1, 1});
    for (const char* key : {"KelFont_Default", "KelFont_Titre"}) {
        platform::HFONT font = KelFont_GetFont(key);
        ASSERT_NE(font, nullptr) << key;
        platform::SelectObject(&dc, font);
        platform::TEXTMETRICA metrics{};
        EXPECT_TRUE(platform::GetTextMetricsA(&dc, &metrics)) << key;
        EXPECT_GT(metrics.tmHeight, 0) << key;
        EXPECT_LE(metrics.tmHeight, 4000) << key;
    }
}

// The margins and alignments are all zero. A key with no font still prints: some pixel of the
// cleared surface changes. An empty text makes the zone form return false, and m_Draw is 1 after
// both calls.
TEST_F(FontsTest, AKeyWithoutAFontStillPrints) {
    CMemorySurface surface(200, 40, Format(PIXFMT_X8R8G8B8));
    std::memset(surface.m_Pixels, 0, 200 * 40 * 4);
    KelFont_SetWorkingSurface(&surface, 0, 0, 0, 0, 0, 0);
    KelFont_Print("KelFont_Nothing", "Hello");
    EXPECT_LT(Count(surface, 0), 200 * 40);
    CTextZoneList zones;
    EXPECT_FALSE(KelFont_Print("KelFont_Nothing", "", zones)); // an empty text fails the layout
    EXPECT_EQ(KelFont_GetTextManager().m_Draw, 1);
}

// Needs the system's DejaVuSans.ttf; the ASSERT stops the test when it is absent. The backslashed
// game path under Datas is mapped to the tree's font folder, with no regard to the case of the
// name or the extension. A missing file returns false.
TEST_F(FontsTest, TheGamesFontFileIsFoundByItsGamePath) {
    std::ifstream dejavu("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(dejavu)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    tree->Write("font/kelmora.TTF", bytes); // the game path's case need not match
    EXPECT_TRUE(CTextFont::InstallFontFile("Datas\\font\\Kelmora.ttf", true, "Kelmora"));
    EXPECT_FALSE(CTextFont::InstallFontFile("Datas\\font\\Missing.ttf", true, "Kelmora"));
}

namespace {

// A font.txt that yields no font is told naming the file: empty, or what stands there in its
// place with its kind, or too large with its size. The game goes on with the default faces.
TEST_F(FontsTest, AFontListThatYieldsNoFontIsNamedWithWhyNot) {
    // path is where the game's Datas\font\font.txt lies on disk. bound is the size limit set for
    // FileKind::FontList.
    const std::string path = tree->Root() + "/Datas/font/font.txt";
    const std::uint64_t bound = platform::BoundOf(platform::FileKind::FontList).maxBytes;
    const struct {
        const char* name;
        std::function<void()> make;
        std::string told;
    } cases[] = {
        {"empty", [&] { tree->Write("font/font.txt", ""); },
         "KelFont_MainInit() : Datas\\font\\font.txt : empty, aucune police du jeu n'est créée."},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "impossible d'ouvrir le fichier font\\font.txt (Datas\\font\\font.txt : is a named pipe, not a "
         "file)."},
        {"a folder", [&] { std::filesystem::create_directory(path); },
         "impossible d'ouvrir le fichier font\\font.txt (Datas\\font\\font.txt : is a folder)."},
        // Sparse past the list's text: it costs no disk.
        {"one byte too large",
         [&] {
             tree->Write("font/font.txt", WriteFontTxt(DemoFontTxtEntries()));
             // Grows the file to exactly one byte over the limit, so the refusal comes from the
             // size alone.
             std::filesystem::resize_file(path, bound + 1);
         },
         "fichier refusé, Datas\\font\\font.txt : too large for a font list: " + std::to_string(bound + 1) +
             " bytes, at most " + std::to_string(bound) + "."},
    };
    OpenLog();
    // Each case removes whatever stands at path before making its own file, pipe or folder. Only
    // the log written during its own MainInit is searched, so an earlier case's message cannot
    // satisfy a later one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        c.make();
        const std::size_t before = LogText().size();
        KelFont_MainInit();
        const std::string log = LogText().substr(before);
        EXPECT_NE(log.find(c.told), std::string::npos) << log;
        EXPECT_EQ(KelFont_GetFont("KelFont_Default"), nullptr) << "no font of the list is made";
        // Closes the fonts before the next case, so each MainInit starts from an empty font table.
        KelFont_MainClose();
    }
}

} // namespace

// CTextFont with real fonts: script classes, renderers and what the printed text covers.
#include "media/text/textmanager.h"
#include "media/text/wordbreak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

using namespace platform;

namespace {

// Pixels start at zero, so any nonzero pixel afterwards is ink. pixels is declared before dc so
// that its buffer exists when dc is built from it; swapping the two members would hand dc a
// pointer into an empty vector.
struct Surface {
    std::vector<std::uint32_t> pixels;
    DeviceContext dc;
    int width, height;
    // The pitch passed is w * 4 bytes, which is one 32-bit pixel per column with no padding.
    Surface(int w, int h)
        : pixels(static_cast<std::size_t>(w) * h, 0), dc(SurfacePixels{pixels.data(), w * 4, w, h, 32}),
          width(w), height(h) {}
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Fills the font's request fields and creates the font; the caller owns the returned handle. The
// face is fixed, so results depend only on height and character set.
HFONT MakeFont(CTextFont& font, int height, std::uint32_t charSet) {
    font.m_Height = height;
    font.m_Width = 0;
    font.m_CharSet = charSet;
    font.m_Face = "DejaVu Sans";
    return font.Create();
}

} // namespace

// Each character set should give a script class, a renderer type, a word-break rule and three
// flags. The ABC renderer keeps a 256-entry code table, while placement renderers are expected to
// report none.
TEST(TextFont, ScriptClassesChooseRendererRuleAndFlags) {
    enum Renderer { Abc, Placement };
    enum Rule { Western, Japanese, Simplified, Traditional, Korean };
    struct Case {
        std::uint32_t charSet;
        int scriptClass;
        Renderer renderer;
        Rule rule;
        bool doubleByte, rtl, complex;
        int codes; // ABC table size
    } cases[] = {
        {SHIFTJIS_CHARSET, 1, Placement, Japanese, true, false, false, 0},
        {GB2312_CHARSET, 2, Placement, Simplified, true, false, false, 0},
        {CHINESEBIG5_CHARSET, 3, Placement, Traditional, true, false, false, 0},
        {HANGUL_CHARSET, 4, Placement, Korean, true, false, false, 0},
        {HEBREW_CHARSET, 5, Placement, Western, false, true, false, 0},
        {ARABIC_CHARSET, 6, Placement, Western, false, true, false, 0},
        {THAI_CHARSET, 7, Placement, Western, false, false, true, 0},
        {ANSI_CHARSET, 8, Abc, Western, false, false, false, 256},
        {JOHAB_CHARSET, 9, Abc, Western, false, false, false, 256},
        {GREEK_CHARSET, 10, Abc, Western, false, false, false, 256},
        {RUSSIAN_CHARSET, 14, Abc, Western, false, false, false, 256},
        {DEFAULT_CHARSET, 8, Abc, Western, false, false, false, 256}, // realised as ANSI
        {OEM_CHARSET, 0, Abc, Western, false, false, false, 256},
    };
    for (const Case& c : cases) {
        Surface surface(8, 8);
        CTextFont font;
        HFONT handle = MakeFont(font, -16, c.charSet);
        // On a fresh surface, Select returns the default font as the previous object. That object
        // is selected back at the end so the handle is not deleted while in use.
        HGDIOBJ previous = font.Select(&surface.dc, handle);
        EXPECT_EQ(previous, DefaultFont());
        EXPECT_EQ(font.m_ScriptClass, c.scriptClass) << c.charSet;
        EXPECT_EQ(font.m_DoubleByte != 0, c.doubleByte) << c.charSet;
        EXPECT_EQ(font.m_RightToLeft != 0, c.rtl) << c.charSet;
        EXPECT_EQ(font.m_ComplexScript != 0, c.complex) << c.charSet;
        CTextRenderer* renderer = font.m_Renderer.get();
        if (c.renderer == Abc) {
            // dynamic_cast tells the two renderer types apart, and a null result fails the case
            // before the code count is read.
            auto* abc = dynamic_cast<CTextRendererABC*>(renderer);
            ASSERT_NE(abc, nullptr) << c.charSet;
            EXPECT_EQ(abc->GetCodeCount(), c.codes) << c.charSet;
        } else {
            EXPECT_NE(dynamic_cast<CTextRendererPlacement*>(renderer), nullptr) << c.charSet;
        }
        CWordBreak* rule = font.m_WordBreak.get();
        // typeid on the dereferenced pointer gives the rule's dynamic type. It is compared with
        // the entry indexed by the Rule value, so the expected array must follow the enum order.
        const std::type_info& ruleType = typeid(*rule);
        const std::type_info* expected[] = {&typeid(CWordBreakWestern), &typeid(CWordBreakJapanese),
                                            &typeid(CWordBreakChineseSimplified),
                                            &typeid(CWordBreakChineseTraditional), &typeid(CWordBreakKorean)};
        EXPECT_EQ(ruleType, *expected[c.rule]) << c.charSet;
        // Every character set must also leave positive text metrics.
        EXPECT_GT(font.m_TextHeight, 0);
        EXPECT_GT(font.m_AveCharWidth, 0);
        SelectObject(&surface.dc, previous);
        DeleteObject(handle);
    }
}

TEST(TextFont, TheRendererIsKeptUntilTheFontChanges) {
    Surface surface(8, 8);
    CTextFont font;
    HFONT small = MakeFont(font, -10, ANSI_CHARSET);
    // Selecting the same handle twice must reuse the renderer and build its width table only once.
    font.Select(&surface.dc, small);
    auto* renderer = dynamic_cast<CTextRendererABC*>(font.m_Renderer.get());
    ASSERT_NE(renderer, nullptr);
    font.Select(&surface.dc, small);
    EXPECT_EQ(font.m_Renderer.get(), renderer);
    EXPECT_EQ(renderer->GetBuildCount(), 1); // no new table for the same font
    ASSERT_NE(font.m_WordBreak, nullptr);

    // Measures the whole string with the current renderer and returns its width. A failed measure
    // is reported, and the width then stays 0.
    auto widthOf = [&](const char* text) {
        int width = 0, height = 0;
        EXPECT_TRUE(font.m_Renderer->Measure(&surface.dc, text, static_cast<int>(std::strlen(text)), &width,
                                             &height, 0, 0, -1));
        return width;
    };
    const int smallWidth = widthOf("WWWW");
    // A font deleted and another created, perhaps at the same address: the widths follow.
    SelectObject(&surface.dc, DefaultFont());
    // The small font is deselected before it is deleted. The new handle may reuse the old address,
    // so the renderer must notice the change by more than the handle value; going from height 10
    // to 30 should more than double the width of WWWW.
    DeleteObject(small);
    HFONT large = MakeFont(font, -30, ANSI_CHARSET);
    font.Select(&surface.dc, large);
    EXPECT_GT(widthOf("WWWW"), smallWidth * 2);
    SelectObject(&surface.dc, DefaultFont());
    DeleteObject(large);
}

// Each byte's advance is its full A+B+C width, except that the first character drops a positive A
// and the last drops a negative C. The middle bytes, here j and the blank, keep their full width.
TEST(TextFont, AbcAdvancesTrimTheRunEnds) {
    Surface surface(8, 8);
    CTextFont font;
    HFONT handle = MakeFont(font, -40, ANSI_CHARSET);
    font.Select(&surface.dc, handle);
    ABC widths[256];
    ASSERT_TRUE(GetCharABCWidthsA(&surface.dc, 0, 255, widths));
    auto full = [&](unsigned char c) { return widths[c].abcA + int(widths[c].abcB) + widths[c].abcC; };
    const char* text = "Tj f";
    CTextAdvances adv;
    // The fourth argument is extra spacing, 0 in this first call.
    ASSERT_TRUE(font.m_Renderer->Advances(&surface.dc, text, 4, 0, false, adv));
    const ABC& t = widths[static_cast<unsigned char>('T')];
    const ABC& f = widths[static_cast<unsigned char>('f')];
    EXPECT_EQ(adv.m_PerByte[0], full('T') - std::max(0, t.abcA));
    EXPECT_EQ(adv.m_PerByte[1], full('j'));
    EXPECT_EQ(adv.m_PerByte[2], full(' '));
    EXPECT_EQ(adv.m_PerByte[3], f.abcC < 0 ? f.abcA + int(f.abcB) : full('f'));
    ASSERT_TRUE(font.m_Renderer->Advances(&surface.dc, text, 4, 7, false, adv));
    EXPECT_EQ(adv.m_PerByte[2], full(' ') + 7); // the extra goes to the one blank
    SelectObject(&surface.dc, DefaultFont());
    DeleteObject(handle);
}

// Alignments 0, 2 and 3 are each printed on a 320x200 surface with 12-pixel side margins and an
// 8-pixel top margin. Every lit pixel must fall inside some reported zone.
TEST(TextFont, PrintedInkLiesInsideTheReportedZones) {
    for (int align : {0, 2, 3}) {
        Surface surface(320, 200);
        CTextManager manager;
        HFONT handle = MakeFont(manager.m_Font, -18, ANSI_CHARSET);
        manager.m_Font.Select(&surface.dc, handle);
        manager.m_Left = 0;
        manager.m_Top = 0;
        manager.m_Right = 319;
        manager.m_Bottom = 199;
        manager.m_MarginLeft = manager.m_MarginRight = 12;
        manager.m_MarginTop = 8;
        manager.m_HorizontalAlign = align;
        const std::string text = "Kelmora: the Hermit waits beyond the Hall of Mirrors.\nTake the Torch, "
                                 "then Walk to the Eastern Gate before Nightfall.";
        manager.m_Text = text.c_str();
        manager.m_TextLength = static_cast<int>(text.size());
        CTextZoneList zones;
        ASSERT_TRUE(manager.Print(&surface.dc, &zones, nullptr));
        ASSERT_GE(zones.GetCount(), 4) << align;
        // As in GDI, a first character with a negative A width ("T") overhangs the start by it.
        ABC widths[256];
        GetCharABCWidthsA(&surface.dc, 0, 255, widths);
        std::vector<RECT> rects(static_cast<std::size_t>(zones.GetCount()));
        for (int i = 0; i < zones.GetCount(); ++i) {
            RECT& r = rects[static_cast<std::size_t>(i)];
            zones.GetZone(i, &r);
            // zones.GetValue(i) gives the text index of the zone's first character. A negative A
            // width of that character widens the zone leftward by that amount; a positive one
            // leaves the zone unchanged.
            r.left += std::min(0, widths[static_cast<unsigned char>(text[zones.GetValue(i)])].abcA);
        }
        int ink = 0, outside = 0;
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x) {
                if (surface.At(x, y) == 0) continue;
                ++ink;
                bool inside = false;
                for (const RECT& r : rects)
                    inside |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                outside += !inside;
            }
        // More than 500 lit pixels proves the text was really drawn, so an empty surface cannot
        // pass the zero-outside check.
        EXPECT_GT(ink, 500) << align;
        EXPECT_EQ(outside, 0) << align;
        for (int i = 0; i < zones.GetCount(); ++i) {
            RECT r;
            zones.GetZone(i, &r);
            // The zones without the overhang adjustment must stay within the margins: left at
            // least 12 and right at most 307.
            EXPECT_GE(r.left, 12);
            EXPECT_LE(r.right, 319 - 12);
        }
        if (align == 3) {
            RECT first;
            zones.GetZone(0, &first);
            // Under alignment 3, the first line, which is followed by more text, must reach the
            // right margin at 307.
            EXPECT_EQ(first.right, 319 - 12); // a justified line fills the width
        }
        // The default font is selected again before the handle is deleted.
        SelectObject(&surface.dc, DefaultFont());
        DeleteObject(handle);
    }
}

TEST(TextFont, CodePageTextDrawsItsOwnCharacters) {
    // The same bytes draw different ink under Western, Greek and Cyrillic fonts.
    auto draw = [](std::uint32_t charSet, const char* bytes) {
        Surface surface(60, 40);
        CTextManager manager;
        HFONT handle = MakeFont(manager.m_Font, -20, charSet);
        manager.m_Font.Select(&surface.dc, handle);
        manager.m_Right = 59;
        manager.m_Bottom = 39;
        manager.m_Text = bytes;
        manager.m_TextLength = static_cast<int>(std::strlen(bytes));
        EXPECT_TRUE(manager.Print(&surface.dc, nullptr, nullptr));
        SelectObject(&surface.dc, DefaultFont());
        DeleteObject(handle);
        return surface.pixels;
    };
    // The same single byte is drawn under three character sets. Each pair of images must differ,
    // and the ANSI image must not be blank, so the differences come from drawn glyphs.
    auto ansi = draw(ANSI_CHARSET, "\xE9"), greek = draw(GREEK_CHARSET, "\xE9"),
         russian = draw(RUSSIAN_CHARSET, "\xE9");
    EXPECT_NE(ansi, greek);
    EXPECT_NE(greek, russian);
    EXPECT_NE(ansi, russian);
    EXPECT_NE(ansi, std::vector<std::uint32_t>(ansi.size(), 0));
}

TEST(TextFont, InstallFontFile) {
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Installation fails for a null path or a missing file, and registering (second argument true)
    // also needs a value name. The existing file installs both with registration and without it.
    EXPECT_FALSE(CTextFont::InstallFontFile(nullptr, false, nullptr));
    EXPECT_FALSE(CTextFont::InstallFontFile(dejavu, true, nullptr)); // register needs a value name
    EXPECT_FALSE(CTextFont::InstallFontFile("/nonexistent/Kelmora.ttf", true, "Kelmora"));
    EXPECT_TRUE(CTextFont::InstallFontFile(dejavu, true, "Kelmora"));
    EXPECT_TRUE(CTextFont::InstallFontFile(dejavu, false, nullptr));
}

// Text from placement renderers with alignment 4 must print as a single zone. The Hebrew case ends
// at the right edge, 190, and the Shift-JIS case starts at the left edge, 10.
TEST(TextFont, PlacementFontsPrintInsideTheirZones) {
    struct Case {
        std::uint32_t charSet;
        std::string text;
        int expectedLeft; // -1: not checked
    } cases[] = {
        {HEBREW_CHARSET, "\xF9\xEC\xE5\xED \xF2\xE5\xEC\xED", -1}, // natural alignment: right
        {SHIFTJIS_CHARSET, "\x82\xA0\x82\xA2 abc", 10},
    };
    for (const Case& c : cases) {
        Surface surface(200, 40);
        CTextManager manager;
        HFONT handle = MakeFont(manager.m_Font, -20, c.charSet);
        manager.m_Font.Select(&surface.dc, handle);
        manager.m_Left = 10;
        manager.m_Right = 190;
        manager.m_Bottom = 39;
        manager.m_HorizontalAlign = 4;
        manager.m_Text = c.text.c_str();
        manager.m_TextLength = static_cast<int>(c.text.size());
        CTextZoneList zones;
        ASSERT_TRUE(manager.Print(&surface.dc, &zones, nullptr)) << c.charSet;
        ASSERT_EQ(zones.GetCount(), 1);
        RECT zone;
        zones.GetZone(0, &zone);
        if (c.expectedLeft >= 0) {
            EXPECT_EQ(zone.left, c.expectedLeft);
        } else {
            EXPECT_EQ(zone.right, 190);
        }
        // Placement widths are whole advances: a side bearing may overhang the ends by a pixel or two.
        int ink = 0, outside = 0;
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x)
                if (surface.At(x, y) != 0) {
                    ++ink;
                    // Two pixels of slack on each side allow for side bearings, but vertically all
                    // ink must lie within the zone.
                    outside += x < zone.left - 2 || x >= zone.right + 2 || y < zone.top || y >= zone.bottom;
                }
        // More than 50 lit pixels shows that glyphs were actually drawn.
        EXPECT_GT(ink, 50) << c.charSet;
        EXPECT_EQ(outside, 0) << c.charSet;
        SelectObject(&surface.dc, DefaultFont());
        DeleteObject(handle);
    }
}

// Layout rules of the text manager against a fixed-width renderer: every character is 10
// pixels wide and lines are 20 high, so positions can be worked out by hand.
#include "media/text/textmanager.h"
#include "media/text/wordbreak.h"
#include "platform/message_box_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using platform::RECT;

namespace {

// One record per Draw call on the fixed renderer: the drawn bytes, the pen position, the
// justification extra passed in and the direction flag.
struct DrawCall {
    std::string text;
    int x, y, extra;
    bool rtl;
};

// A renderer whose characters are all 10 pixels wide. It paints nothing and appends each Draw call
// to draws, so tests can read back lines and positions.
class FixedRenderer : public CTextRenderer {
public:
    using CTextRenderer::CTextRenderer;
    // Filled in call order, so index 0 is the first line drawn. Lines and Ys read it.
    std::vector<DrawCall> draws;

    bool Prepare(platform::HDC) override { return true; }
    // Gives each character 10 pixels on its first byte and nothing on the rest, so a double-byte
    // character still counts as one width. Blanks then take their share of p_Extra as
    // SpreadJustification splits it.
    bool Advances(platform::HDC, const char* p_Text, int p_Bytes, int p_Extra, bool,
                  CTextAdvances& p_Out) override {
        // Starting from zero leaves the trailing byte of a double-byte character at 0, which
        // Measure relies on when it sums per byte.
        p_Out.m_PerByte.assign(static_cast<std::size_t>(p_Bytes), 0);
        std::vector<int> blanks;
        for (int i = 0; i < p_Bytes; i += m_Font->CharLength(p_Text + i)) {
            p_Out.m_PerByte[static_cast<std::size_t>(i)] = 10;
            if (static_cast<unsigned char>(p_Text[i]) == m_Font->m_BreakChar) blanks.push_back(i);
        }
        // One share per blank, in text order. With no blanks the count is zero and p_Extra is
        // placed nowhere.
        std::vector<int> shares(blanks.size());
        SpreadJustification(p_Extra, static_cast<int>(blanks.size()), shares.data());
        for (std::size_t k = 0; k < blanks.size(); ++k)
            p_Out.m_PerByte[static_cast<std::size_t>(blanks[k])] += shares[k];
        return true;
    }
    // Sums the advances of the characters from p_Start on, p_Count of them or all of them when
    // p_Count is negative, both counted in characters. The height is the font's text height. For
    // example, "abc" with start 1 and count 1 gives 10.
    bool Measure(platform::HDC p_Dc, const char* p_Text, int p_Bytes, int* p_Width, int* p_Height,
                 int p_Extra, int p_Start, int p_Count) override {
        CTextAdvances adv;
        Advances(p_Dc, p_Text, p_Bytes, p_Extra, false, adv);
        *p_Width = 0;
        *p_Height = m_Font->m_TextHeight;
        // index counts characters while i steps over bytes, so the range test stays in characters
        // for double-byte text.
        int index = 0;
        for (int i = 0; i < p_Bytes; i += m_Font->CharLength(p_Text + i), ++index)
            if (index >= p_Start && (p_Count < 0 || index < p_Start + p_Count))
                *p_Width += adv.m_PerByte[static_cast<std::size_t>(i)];
        return true;
    }
    // p_Count is a number of characters. The loop turns it into bytes with CharLength, so the
    // recorded text holds whole characters.
    bool Draw(platform::HDC, const char* p_Text, int p_Count, int p_X, int p_Y, bool p_Rtl,
              int p_Extra) override {
        int bytes = 0;
        for (int i = 0; i < p_Count; ++i)
            bytes += m_Font->CharLength(p_Text + bytes);
        draws.push_back({std::string(p_Text, static_cast<std::size_t>(bytes)), p_X, p_Y, p_Extra, p_Rtl});
        return true;
    }
};

// A manager with the fixed renderer and the Western rule over a box of the given width and height.
struct Layout {
    // A 16 by 16 surface of 32-bit pixels, so the row pitch given to the device context is 64
    // bytes.
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(16 * 16);
    platform::DeviceContext dc{platform::SurfacePixels{pixels.data(), 64, 16, 16}};
    CTextManager manager;
    // Points at the renderer owned by the font's m_Renderer, so it stays valid only as long as
    // manager.
    FixedRenderer* renderer;
    std::string text;

    // Only the right and bottom edges are set. A text height of 20 and an average width of 10
    // agree with FixedRenderer.
    Layout(int width, int height) {
        manager.m_Right = width;
        manager.m_Bottom = height;
        // The raw pointer is taken before the move, since r is empty afterwards.
        auto r = std::make_unique<FixedRenderer>(&manager.m_Font);
        renderer = r.get();
        manager.m_Font.m_Renderer = std::move(r);
        manager.m_Font.m_WordBreak = std::make_unique<CWordBreakWestern>(&manager.m_Font);
        manager.m_Font.m_TextHeight = 20;
        manager.m_Font.m_AveCharWidth = 10;
    }
    // The text is kept in a member so that the pointer given to the manager, and any range-request
    // pointers into it, stay valid during and after Print.
    bool Print(const std::string& t, CTextZoneList* zones = nullptr, CTextRangeQuery* query = nullptr) {
        text = t;
        manager.m_Text = text.c_str();
        manager.m_TextLength = static_cast<int>(text.size());
        return manager.Print(&dc, zones, query);
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const DrawCall& d : renderer->draws)
            lines.push_back(d.text);
        return lines;
    }
    std::vector<int> Ys() const {
        std::vector<int> ys;
        for (const DrawCall& d : renderer->draws)
            ys.push_back(d.y);
        return ys;
    }
};

using Lines = std::vector<std::string>;

} // namespace

TEST(TextLayout, EmptyTextFailsAndDrawsNothing) {
    Layout layout(100, 100);
    // An empty text fails with this error code and a zero detail, and draws nothing.
    EXPECT_FALSE(layout.Print(""));
    EXPECT_EQ(layout.manager.GetError(), -7425);
    EXPECT_EQ(layout.manager.GetErrorDetail(), 0);
    // The same manager then shows that a null text fails even when the length claims 5 bytes.
    layout.manager.m_Text = nullptr;
    layout.manager.m_TextLength = 5;
    EXPECT_FALSE(layout.manager.Print(&layout.dc, nullptr, nullptr));
    EXPECT_TRUE(layout.renderer->draws.empty());
    EXPECT_TRUE(layout.Print("a"));
    EXPECT_EQ(layout.manager.GetError(), 0); // a print clears the previous error
}

// The mode decides which sequence ends a paragraph. Mode 1 splits on "\n" only and keeps a "\r" in
// the line, mode 2 splits only on "\r\n", and mode 0 splits on "\r". A line end at the very end
// gives an empty last line, and a zero byte ends the text before m_TextLength.
TEST(TextLayout, ParagraphsFollowTheLineEndMode) {
    struct Case {
        int mode;
        std::string text;
        Lines lines;
    } cases[] = {
        {1, "ab\ncd", {"ab", "cd"}},
        {1, "ab\n", {"ab", ""}},
        {1, "ab\r\ncd", {"ab\r", "cd"}},
        {2, "ab\r\ncd", {"ab", "cd"}},
        {2, "ab\ncd", {"ab\ncd"}},
        {2, "ab\rcd\r\n", {"ab\rcd", ""}},
        {0, "ab\rcd", {"ab", "cd"}},
        {1, std::string("ab\0cd", 5), {"ab"}}, // the end character ends the text
    };
    for (const Case& c : cases) {
        Layout layout(200, 200);
        layout.manager.m_Font.m_LineEndMode = c.mode;
        ASSERT_TRUE(layout.Print(c.text));
        EXPECT_EQ(layout.Lines(), c.lines) << "mode " << c.mode << " text " << c.text;
        // Every line, the empty ones included, is drawn 20 pixels below the previous one, so
        // "ab\n" in mode 1 ends with a draw at y 20.
        EXPECT_EQ(layout.renderer->draws.back().y, 20 * (static_cast<int>(c.lines.size()) - 1));
    }
}

// Alignment 0 is left, 1 is right and 2 is centred with the half truncated. Alignment 4 follows
// the direction: left for left-to-right text, right for right-to-left. "abc" is 30 wide, so right
// alignment in 100 puts it at 70.
TEST(TextLayout, HorizontalAlignment) {
    struct Case {
        int align;
        int width;
        bool rtl;
        int x;
    } cases[] = {
        {0, 100, false, 0}, {1, 100, false, 70}, {2, 100, false, 35}, {2, 101, false, 35}, // (101 - 30) / 2
        {4, 100, false, 0}, {4, 100, true, 70},
    };
    for (const Case& c : cases) {
        Layout layout(c.width, 100);
        layout.manager.m_HorizontalAlign = c.align;
        layout.manager.m_Font.m_RightToLeft = c.rtl;
        ASSERT_TRUE(layout.Print("abc"));
        ASSERT_EQ(layout.renderer->draws.size(), 1u);
        EXPECT_EQ(layout.renderer->draws[0].x, c.x) << "align " << c.align << " width " << c.width;
    }
    // Right alignment measures back from m_Right less the right margin, so neither m_Left nor the
    // left margin moves the line.
    Layout margins(100, 100);
    margins.manager.m_Left = 5;
    margins.manager.m_MarginLeft = 10;
    margins.manager.m_MarginRight = 15;
    margins.manager.m_HorizontalAlign = 1;
    margins.Print("abc");
    EXPECT_EQ(margins.renderer->draws[0].x, 100 - 15 - 30); // right edge at right - right margin
}

// "aaa bb cc" is 90 wide and adding " dd" makes 120, so the first line ends before "dd" and gets
// the 10 spare pixels as extra. The last line stays unjustified at its start edge (x 80 when
// right-to-left) unless m_JustifyLastLines gives it all 80 spare pixels.
TEST(TextLayout, JustificationSpreadsOverTheBlanksButNotTheLastLine) {
    struct Case {
        bool justifyLast;
        bool rtl;
        int lastX, lastExtra;
    } cases[] = {{false, false, 0, 0}, {true, false, 0, 80}, {false, true, 80, 0}};
    for (const Case& c : cases) {
        Layout layout(100, 100);
        layout.manager.m_HorizontalAlign = 3;
        layout.manager.m_JustifyLastLines = c.justifyLast;
        layout.manager.m_Font.m_RightToLeft = c.rtl;
        CTextZoneList zones;
        ASSERT_TRUE(layout.Print("aaa bb cc dd", &zones));
        ASSERT_EQ(layout.Lines(), (Lines{"aaa bb cc", "dd"}));
        EXPECT_EQ(layout.renderer->draws[0].x, 0);
        EXPECT_EQ(layout.renderer->draws[0].extra, 10); // W - width = 100 - 90
        EXPECT_EQ(layout.renderer->draws[1].x, c.lastX);
        EXPECT_EQ(layout.renderer->draws[1].extra, c.lastExtra);
        RECT first;
        ASSERT_TRUE(zones.GetZone(0, &first));
        EXPECT_EQ(first.right, 100); // the zone covers the spread line
    }
}

// These shares are checked: 7 over 2 blanks gives 3 then 4, 5 over 4 puts the spare pixel on the
// last blank, 10 over 3 gives 3 each, and zero extra gives zeros.
TEST(TextLayout, JustificationSharesCarryTheirFractions) {
    struct Case {
        int extra;
        std::vector<int> shares;
    } cases[] = {{7, {3, 4}}, {5, {1, 1, 1, 2}}, {10, {3, 3, 3}}, {0, {0, 0}}, {3, {1, 1, 1}}};
    for (const Case& c : cases) {
        // Filling with -1 shows that every slot is written, the zero ones included.
        std::vector<int> shares(c.shares.size(), -1);
        SpreadJustification(c.extra, static_cast<int>(shares.size()), shares.data());
        EXPECT_EQ(shares, c.shares) << c.extra;
    }
}

// Three 20-pixel lines in a 100-pixel box start at 0 for top, at 100 - 60 = 40 for bottom and at
// 20 for centre, and spread adds (100 - 60) / 2 = 20 to each step. Spacing is a percentage of the
// line height, so 150 gives steps of 30, and m_ExtraSpacing adds its pixels to each step.
TEST(TextLayout, VerticalAlignmentAndSpacing) {
    struct Case {
        int align, spacing, extraSpacing, lineHeight;
        std::vector<int> ys;
    } cases[] = {
        {3, 100, 0, 20, {0, 40, 80}}, // spread: extra step (100 - 60) / 2
        {0, 100, 0, 20, {0, 20, 40}},
        {1, 100, 0, 20, {40, 60, 80}},
        {2, 100, 0, 20, {20, 40, 60}},
        {0, 150, 0, 20, {0, 30, 60}},
        {0, 100, 5, 20, {0, 25, 50}},
        {0, 110, 0, 15, {0, 17, 33}}, // steps of 16 (16.5 truncated) and one pixel of remainder: 49 - 48
        {3, 110, 0, 15, {0, 42, 84}}, // (100 - 49) / 2 = 25 extra, remainder 51 mod 2 + 1 = 2
    };
    for (const Case& c : cases) {
        Layout layout(100, 100);
        layout.manager.m_VerticalAlign = c.align;
        layout.manager.m_LineSpacing = c.spacing;
        layout.manager.m_ExtraSpacing = c.extraSpacing;
        layout.manager.m_Font.m_TextHeight = c.lineHeight;
        ASSERT_TRUE(layout.Print("a\nb\nc"));
        EXPECT_EQ(layout.Ys(), c.ys) << "align " << c.align << " spacing " << c.spacing;
    }
    // With one line there is no gap to widen, so spread leaves it at the top.
    Layout single(100, 100);
    single.manager.m_VerticalAlign = 3;
    single.Print("a");
    EXPECT_EQ(single.Ys(), std::vector<int>{0}); // nothing to spread a single line over
}

TEST(TextLayout, WesternBreaking) {
    struct Case {
        int width;
        std::string text;
        bool breakLong;
        Lines lines;
    } cases[] = {
        {60, "aaa bbbb", false, {"aaa", "bbbb"}},          // overflow inside a word: before the word
        {70, "aa bbb x cc", false, {"aa bbb", "x cc"}},    // plain blank before the overflow
        {70, "aa bbb ! cc", false, {"aa", "bbb !", "cc"}}, // the mark stays with its word
        {70, "aa bbb : cc", false, {"aa", "bbb :", "cc"}},
        {70, "aa bbb ? cc", false, {"aa", "bbb ?", "cc"}},
        {60, "aa bbb  ?", false, {"aa", "bbb  ?"}},         // overflow on a blank before the mark
        {60, "aaa bb   cc", false, {"aaa bb", "cc"}},       // the next line skips every blank
        {70, "aa\tbbb cc", false, {"aa\tbbb", "cc"}},       // a tab is a blank
        {50, "abcdefghij", true, {"abcde", "fghij"}},       // long word cut where it stops fitting
        {50, "abcdefghij kl", false, {"abcdefghij", "kl"}}, // long word kept whole on its line
        {40, "aaa bb   ", false, {"aaa", "bb"}},            // trailing blanks make no extra line
        {5, "ab", true, {"a", "b"}},                        // nothing fits: one character a line
    };
    // A line holds width / 10 characters. At width 70 "aa bbb " fits and the overflow falls on the
    // eighth character, which decides where each case breaks.
    for (const Case& c : cases) {
        Layout layout(c.width, 200);
        // When set, a word wider than the box is cut where it stops fitting. When clear, it stays
        // whole on a line of its own and overflows.
        layout.manager.m_BreakLongWords = c.breakLong;
        ASSERT_TRUE(layout.Print(c.text)) << c.text;
        EXPECT_EQ(layout.Lines(), c.lines) << "width " << c.width << " text \"" << c.text << "\"";
    }
}

// The lines start at y 0, 20 and 40. Without clipping, a line prints when its top is above the
// bottom, so 41 keeps the third line and 40 drops it. m_ClipLines also needs the line's bottom,
// 60, not to pass the bottom, and m_ClipToBox needs its last row, 59, inside.
TEST(TextLayout, ClippingAtTheBottom) {
    struct Case {
        int height;
        bool clipLines, clipToBox;
        int printed;
    } cases[] = {
        {50, false, false, 3}, // the third line starts at 40, above 50, and crosses the margin
        {50, true, false, 2},  // it ends at 60, below 50
        {60, true, false, 3},  {41, false, false, 3},
        {40, false, false, 2}, {58, false, true, 2}, // its box (rows 40..59) leaves the margins
        {59, false, true, 3},
    };
    for (const Case& c : cases) {
        Layout layout(100, c.height);
        layout.manager.m_ClipLines = c.clipLines;
        layout.manager.m_ClipToBox = c.clipToBox;
        CTextZoneList zones;
        ASSERT_TRUE(layout.Print("a\nb\nc", &zones));
        EXPECT_EQ(static_cast<int>(layout.renderer->draws.size()), c.printed) << c.height;
        // A zone is recorded only for a printed line, so the zone count matches the draw count.
        EXPECT_EQ(zones.GetCount(), c.printed) << c.height;
    }
    Layout wide(30, 100);
    // m_ClipToBox also applies across the box: "abcdef" is 60 wide in 30 pixels and is kept whole
    // because long words are not broken, so it is left out.
    wide.manager.m_ClipToBox = 1;
    wide.manager.m_BreakLongWords = 0;
    wide.Print("abcdef gh");
    EXPECT_EQ(wide.Lines(), Lines{"gh"}); // the overflowing word is outside the box
}

// With m_Draw at 0 the layout still runs and fills the zones but never calls Draw. "aaa bbb" is 70
// wide in 60, so there are three lines. Each zone starts at m_Left plus the left margin (10) and
// below m_Top (10), is 20 high, and its value is the byte offset of the line's first character: 0,
// then 4 past the skipped blank, then 8 past the line end.
TEST(TextLayout, ZoneListsWithoutDrawing) {
    Layout layout(60, 100);
    layout.manager.m_Top = 10;
    layout.manager.m_Left = 4;
    layout.manager.m_MarginLeft = 6;
    layout.manager.m_Draw = 0;
    CTextZoneList zones;
    ASSERT_TRUE(layout.Print("aaa bbb\ncc", &zones));
    EXPECT_TRUE(layout.renderer->draws.empty());
    ASSERT_EQ(zones.GetCount(), 3);
    struct Expect {
        RECT rect;
        int value;
    } expected[] = {{{10, 10, 40, 30}, 0}, {{10, 30, 40, 50}, 4}, {{10, 50, 30, 70}, 8}};
    for (int i = 0; i < 3; ++i) {
        RECT r;
        ASSERT_TRUE(zones.GetZone(i, &r));
        EXPECT_EQ(r.left, expected[i].rect.left) << i;
        EXPECT_EQ(r.top, expected[i].rect.top) << i;
        EXPECT_EQ(r.right, expected[i].rect.right) << i;
        EXPECT_EQ(r.bottom, expected[i].rect.bottom) << i;
        EXPECT_EQ(zones.GetValue(i), expected[i].value) << i;
    }
    // Out-of-range indexes and a null rectangle return false and leave the given rectangle as it
    // was.
    RECT untouched{1, 2, 3, 4};
    EXPECT_FALSE(zones.GetZone(3, &untouched));
    EXPECT_FALSE(zones.GetZone(-1, &untouched));
    EXPECT_EQ(untouched.left, 1);
    EXPECT_FALSE(zones.GetZone(0, nullptr));
    CTextZoneList empty;
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_FALSE(empty.GetZone(0, &untouched));
}

TEST(TextLayout, RangeQueriesGiveTheRectanglesOfCharacters) {
    Layout layout(90, 100);
    CTextRangeQuery query;
    layout.text = "hello big world";
    // Each request is a pointer into the text that Print hands to the manager, plus a character
    // count: "big", "g wo" and "l".
    query.m_Requests = {
        {layout.text.c_str() + 6, 3}, {layout.text.c_str() + 8, 4}, {layout.text.c_str() + 2, 1}};
    ASSERT_TRUE(layout.Print(layout.text, nullptr, &query));
    ASSERT_EQ(layout.Lines(), (Lines{"hello big", "world"}));
    // Results come as one vector per drawn line, and within a line they are in request order, not
    // in position order.
    ASSERT_EQ(query.m_Results.size(), 2u);
    // Line 0: "big" at 60..90 (request 0), "g" (request 1 cut at the line end), "l" at 20..30.
    ASSERT_EQ(query.m_Results[0].size(), 3u);
    EXPECT_EQ(query.m_Results[0][0].m_Rect.left, 60);
    EXPECT_EQ(query.m_Results[0][0].m_Rect.right, 90);
    EXPECT_EQ(query.m_Results[0][0].m_Count, 3);
    EXPECT_EQ(query.m_Results[0][1].m_Count, 1);
    EXPECT_EQ(query.m_Results[0][1].m_Request, 1);
    EXPECT_EQ(query.m_Results[0][2].m_Rect.left, 20);
    EXPECT_EQ(query.m_Results[0][2].m_Rect.right, 30);
    // Line 1: request 1 goes on with "wo" (it began before the line, at the skipped blank).
    ASSERT_EQ(query.m_Results[1].size(), 1u);
    EXPECT_EQ(query.m_Results[1][0].m_Match, layout.text.c_str() + 10);
    EXPECT_EQ(query.m_Results[1][0].m_Count, 2);
    EXPECT_EQ(query.m_Results[1][0].m_Rect.left, 0);
    EXPECT_EQ(query.m_Results[1][0].m_Rect.right, 20);
    EXPECT_EQ(query.m_Results[1][0].m_Rect.top, 20);
}

// With context saving left at its default, Print restores the text colour, background mode and
// text alignment it changes. With m_SaveContext at 0, the transparent mode and the run's colour
// remain.
TEST(TextLayout, TheDeviceContextIsRestored) {
    Layout layout(100, 100);
    platform::SetTextColor(&layout.dc, 0x123456);
    platform::SetBkMode(&layout.dc, platform::OPAQUE);
    platform::SetTextAlign(&layout.dc, platform::TA_BASELINE);
    layout.manager.m_Transparent = 1;
    ASSERT_TRUE(layout.Print("abc"));
    EXPECT_EQ(platform::GetTextColor(&layout.dc), 0x123456u);
    EXPECT_EQ(platform::GetBkMode(&layout.dc), platform::OPAQUE);
    EXPECT_EQ(platform::GetTextAlign(&layout.dc), platform::UINT(platform::TA_BASELINE));
    layout.manager.m_SaveContext = 0;
    ASSERT_TRUE(layout.Print("abc"));
    EXPECT_EQ(platform::GetTextColor(&layout.dc), 0xFFFFFFu); // the run's colour stays
    EXPECT_EQ(platform::GetBkMode(&layout.dc), platform::TRANSPARENT);
}

TEST(TextLayout, InitWarnsOnAVersionMismatch) {
    // Message boxes are recorded rather than shown. Clearing first keeps boxes from earlier tests
    // out of the count.
    platform::ClearRecordedMessageBoxes();
    CTextManager manager;
    EXPECT_TRUE(manager.Init(257001));
    EXPECT_TRUE(platform::RecordedMessageBoxes().empty());
    // A different version still initialises but records one warning naming both versions, and
    // m_Banner is set afterwards.
    EXPECT_TRUE(manager.Init(256000));
    auto boxes = platform::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "WARNING...");
    EXPECT_EQ(boxes[0].text, "DUDERA reports to be at version 256000\nand LIBRARY indicates version 257001.\n"
                             "Check out for updated library\nat technical direction offices.\n");
    EXPECT_NE(manager.m_Banner, nullptr);
}

// ---- East Asian rules, on Shift-JIS text.

namespace {

// Converts UTF-8 to Shift-JIS through code page 932. A failed conversion fails the test, and the
// function returns whatever out holds.
std::string Sjis(const char* utf8) {
    std::string out;
    EXPECT_TRUE(platform::Utf8ToCodePage(932, utf8, out)) << utf8;
    return out;
}

// Where the Japanese rule breaks a line whose overflow is the last character of utf8: the
// number of characters kept on the line.
int JapaneseBreak(const char* utf8) {
    CTextFont font;
    font.m_DoubleByte = 1;
    font.m_CodePage = 932;
    CWordBreakJapanese rule(&font);
    std::string text = Sjis(utf8);
    // Starting at -1 shows that FindBreak writes skip, which must be 0 for every case here.
    int skip = -1;
    const char* point = rule.FindBreak(text.c_str(), text.c_str() + text.size(), &skip);
    EXPECT_EQ(skip, 0);
    // The break pointer gives a byte offset, and CharCount turns it into characters, since the
    // kana take two bytes each.
    return font.CharCount(text.c_str(), static_cast<int>(point - text.c_str()));
}

} // namespace

TEST(TextWordBreak, JapaneseBracketsAndStops) {
    EXPECT_EQ(JapaneseBreak("あいう。"), 4); // the full stop hangs at the end of the line
    EXPECT_EQ(JapaneseBreak("あい「う"), 2); // the opening bracket goes down with its character
    EXPECT_EQ(JapaneseBreak("あいう」"), 2); // the closing bracket takes the character before it
    EXPECT_EQ(JapaneseBreak("あいうえ"), 3); // a plain character starts the next line
    // Both opening brackets go down with "う", leaving only "あ".
    EXPECT_EQ(JapaneseBreak("あ「「う"), 1);
    EXPECT_EQ(JapaneseBreak("ーー"), 0);  // no place to break: the paragraph start
    EXPECT_EQ(JapaneseBreak("ab.c!"), 3); // single-byte marks of the table
}

TEST(TextWordBreak, EastAsianTablesConvertWhole) {
    CTextFont font;
    struct Case {
        std::unique_ptr<CWordBreakEastAsian> rule;
        std::size_t hang, notEnd, notBegin;
    };
    // The expected counts are each rule's whole tables in its own code page, and the Korean rule
    // has no hanging characters at all.
    Case cases[4];
    cases[0] = {std::make_unique<CWordBreakJapanese>(&font), 8, 20, 81};
    cases[1] = {std::make_unique<CWordBreakChineseSimplified>(&font), 9, 26, 44};
    cases[2] = {std::make_unique<CWordBreakChineseTraditional>(&font), 9, 26,
                59}; // no half-width comma in 950
    cases[3] = {std::make_unique<CWordBreakKorean>(&font), 0, 17, 35};
    for (const Case& c : cases) {
        const auto& t = c.rule->GetTables();
        EXPECT_EQ(t.m_MayHang.size(), c.hang);
        EXPECT_EQ(t.m_NotEnd.size(), c.notEnd);
        EXPECT_EQ(t.m_NotBegin.size(), c.notBegin);
    }
}

TEST(TextWordBreak, KoreanHasNoHangingCharacters) {
    CTextFont font;
    font.m_DoubleByte = 1;
    font.m_CodePage = 949;
    CWordBreakKorean rule(&font);
    std::string text;
    ASSERT_TRUE(platform::Utf8ToCodePage(949, "가나다.", text));
    int skip = 0;
    // The final stop cannot hang at the line end, so it drags the character before it onto the
    // next line.
    const char* point = rule.FindBreak(text.c_str(), text.c_str() + text.size(), &skip);
    EXPECT_EQ(font.CharCount(text.c_str(), static_cast<int>(point - text.c_str())),
              2); // "다." go down together
}

TEST(TextLayout, JapaneseLinesBreakByTheTables) {
    // Each Shift-JIS character is 10 pixels wide here, since only its lead byte gets an advance,
    // so 40 pixels hold four.
    Layout layout(40, 200); // four characters a line
    layout.manager.m_Font.m_DoubleByte = 1;
    layout.manager.m_Font.m_CodePage = 932;
    layout.manager.m_Font.m_ScriptClass = 1;
    layout.manager.m_Font.m_WordBreak = std::make_unique<CWordBreakJapanese>(&layout.manager.m_Font);
    // "あいう「" would fit, but an opening bracket cannot end a line, so it goes down. "「えお」" fits
    // whole, "かき。く" fits, and "け" starts the last line.
    ASSERT_TRUE(layout.Print(Sjis("あいう「えお」かき。くけ")));
    EXPECT_EQ(layout.Lines(), (Lines{Sjis("あいう"), Sjis("「えお」"), Sjis("かき。く"), Sjis("け")}));
}

TEST(TextLayout, ComplexScriptBlanksOnlyBreak) {
    Layout layout(60, 100);
    // A complex script breaks only at blanks, and a blank takes no width, so "aaabbb" fills
    // exactly 60. The third line starts at byte 8.
    layout.manager.m_Font.m_ComplexScript = 1;
    layout.manager.m_HorizontalAlign = 3; // no justification for such a script
    CTextZoneList zones;
    ASSERT_TRUE(layout.Print("aaa bbb ccc", &zones));
    EXPECT_EQ(layout.Lines(), (Lines{"aaabbb", "ccc"})); // the blank fits: it takes no width
    EXPECT_EQ(layout.renderer->draws[0].extra, 0);
    EXPECT_EQ(zones.GetValue(1), 8);
}

// The interface element: defaults and Reset, its sprite draw, its text box and the bubble.
#include "page_fixture.h"

#include "media/text/textmanager.h"
#include "tools/demo/demo_menus.h"
#include "tools/writers/font_txt_writer.h"

#include <optional>

namespace {

class ElementTest : public PageTest {};

TEST_F(ElementTest, DefaultsAndResetKeepingColourAndAlignment) {
    CElementInterface e;
    EXPECT_EQ(e.x0, INT32_MIN);
    EXPECT_EQ(
        std::vector<int>({e.y0, e.x1, e.y1, e.width, e.height, e.spriteFileSize, e.frame, e.frameCount}),
        std::vector<int>(8, 0));
    EXPECT_EQ(std::vector<int>({e.textTop, e.textLeft, e.textRight, e.textBottom}),
              std::vector<int>({1, 1, 800, 600}));
    EXPECT_EQ(e.font, "KelFont_Default");
    EXPECT_TRUE(e.selectable && e.clickable && e.displayed);
    EXPECT_FALSE(e.permanent || e.animating || e.hovered || e.clicked || e.bulle || e.text || e.loop ||
                 e.playOnce);
    EXPECT_FLOAT_EQ(e.framePeriod, 1.0f / 15.0f);
    EXPECT_EQ(e.zoom, 1.0f);
    EXPECT_EQ(e.spriteData, nullptr);

    e.colorR = 1, e.colorG = 2, e.colorB = 3, e.alignH = 4, e.alignV = 2;
    e.nomref = "A", e.x0 = 5, e.zoom = 2.0f, e.clickable = false, e.font = "KelFont_Titre";
    e.hoverClock.m_Start = 42.0;
    e.animClock.m_Start = 43.0;
    e.Reset();
    EXPECT_EQ(std::vector<int>({e.colorR, e.colorG, e.colorB, e.alignH, e.alignV}),
              std::vector<int>({1, 2, 3, 4, 2}));
    EXPECT_EQ(e.nomref, "");
    EXPECT_EQ(e.x0, INT32_MIN);
    EXPECT_EQ(e.zoom, 1.0f);
    EXPECT_TRUE(e.clickable);
    EXPECT_EQ(e.font, "KelFont_Default");
    EXPECT_EQ(e.hoverClock.m_Start, 42.0); // set by the constructor only
    EXPECT_EQ(e.animClock.m_Start, 0.0);
    // A copy carries every field, clocks and sprite pointer included.
    std::uint8_t byte = 0;
    e.spriteData = &byte;
    const CElementInterface copy = e;
    EXPECT_EQ(copy.spriteData, &byte);
    EXPECT_EQ(copy.hoverClock.m_Start, 42.0);
    EXPECT_EQ(copy.colorB, 3);
}

TEST_F(ElementTest, PlainDrawOnlyAtZoomOne) {
    Sprite("carre", {Solid(10, 10, 0xC08040)});
    CInterface page;
    tools::PageDescription desc;
    desc.elements.push_back(
        tools::PageElement().Key("nomref", "A").Key("nomspr", "carre").Key("pos", "10 10 0 0"));
    Describe(page, desc);
    LoadSprites(page);
    CElementInterface& e = page.elements[0];
    KelSpr_SetSurface(&Menu_Surface);
    for (const float zoom : {1.0f, 0.999f, 2.0f}) {
        Clear(Menu_Surface, 0);
        e.zoom = zoom;
        e.Display(0);
        const int size = zoom == 1.0f ? 10 : int(10 * zoom);
        EXPECT_EQ(MenuPixel(10 + size - 1, 10 + size - 1), 0xC08040u) << zoom;
        EXPECT_EQ(MenuPixel(10 + size, 10 + size), 0u) << zoom;
    }
}

TEST_F(ElementTest, TextBoxAsMarginsFromTheWindowEdges) {
    CElementInterface e;
    e.textTop = 100, e.textLeft = 50, e.textRight = 300, e.textBottom = 200;
    e.alignH = 2, e.alignV = 3;
    e.texte = "Bonjour";
    e.DisplayText();
    const CTextManager& m = KelFont_GetTextManager();
    EXPECT_EQ(std::vector<int>({m.m_MarginLeft, m.m_MarginRight, m.m_MarginTop, m.m_MarginBottom}),
              std::vector<int>({50, 500, 100, 400}));
    EXPECT_EQ(m.m_HorizontalAlign, 2);
    EXPECT_EQ(m.m_VerticalAlign, 3);
    EXPECT_EQ(KelFont_GetWorkingSurface(), KelDisplay_GetDrawSurface());
}

class BubbleTest : public PageTest {
protected:
    // The bubble of an element hovered long enough, with the mouse at (x, y).
    // With a place, the element hovered lies there.
    // With an element, that one is hovered.
    CBulleRect Bubble(int x, int y, const std::string& p_Text = "0123456789",
                      std::optional<CBulleRect> p_Place = std::nullopt,
                      CElementInterface* p_Element = nullptr) {
        CElementInterface own;
        CElementInterface& e = p_Element ? *p_Element : own;
        e.bulleText = p_Text.c_str();
        if (p_Place) {
            e.width = p_Place->right - p_Place->left;
            e.height = p_Place->bottom - p_Place->top;
            e.SetPos(p_Place->left, p_Place->top);
        }
        e.hoverClock.Restart();
        clock.Advance(0.5);
        Mouse(x, y);
        Clear(Menu_Surface, 0);
        e.DisplayBulleFond();
        EXPECT_TRUE(CElementInterface::bulleReady);
        return CElementInterface::bulleRect;
    }
};

TEST_F(BubbleTest, WaitsHalfASecond) {
    CElementInterface e;
    e.bulleText = "x";
    e.hoverClock.Restart();
    clock.Advance(0.4);
    e.DisplayBulleFond();
    EXPECT_FALSE(CElementInterface::bulleReady);
    clock.Advance(0.1);
    e.DisplayBulleFond();
    EXPECT_TRUE(CElementInterface::bulleReady);
}

TEST_F(BubbleTest, EstimatedThenMeasuredOnTheFirstLine) {
    const CBulleRect r = Bubble(500, 300);
    // The estimate is the box the text was measured in: left 550, top 280, right 750, bottom 298.
    const CTextManager& m = KelFont_GetTextManager();
    EXPECT_EQ(std::vector<int>({m.m_MarginLeft, m.m_MarginRight, m.m_MarginTop, m.m_MarginBottom}),
              std::vector<int>({550, 800 - 750, 280, 600 - 298}));
    EXPECT_EQ(m.m_HorizontalAlign, 0);
    EXPECT_EQ(m.m_VerticalAlign, 1);
    // Measured: one line at the left of the box, ending at its bottom.
    EXPECT_EQ(r.left, 550);
    EXPECT_GT(r.right, r.left);
    EXPECT_LT(r.right, 750);
    EXPECT_LE(r.bottom, 298);
    EXPECT_GT(r.bottom, r.top);
}

TEST_F(BubbleTest, FillAndBevelColours) {
    const CBulleRect r = Bubble(300, 300);
    const std::uint32_t fill = 0x4b6074, light = 0x94b0c9, dark = 0x354859;
    const struct {
        int x, y;
        std::uint32_t colour;
    } pixels[] = {
        {r.left, r.top, fill},          {r.right - 1, r.bottom - 1, fill}, {r.right, r.top, dark},
        {r.left - 2, r.top, light},     {r.left - 1, r.top + 1, light},    {r.left, r.top - 2, light},
        {r.left + 1, r.top - 1, light}, {r.left, r.bottom + 1, dark},      {r.left + 1, r.bottom, dark},
        {r.right + 2, r.top, dark},     {r.right + 1, r.top + 1, dark},    {r.left - 3, r.top, 0},
        {r.right + 3, r.top, 0},        {r.left, r.bottom + 2, 0},         {r.left, r.top - 3, 0},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(MenuPixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

// The bubble and its frame lie wholly on the screen, at every size, for the French and German
// texts of the pages' back buttons, wherever the mouse is: right of the mouse and above it where
// that fits, left of it at the right edge, below it at the top edge, never over the mouse.
TEST_F(BubbleTest, StaysWhollyOnTheScreenBesideTheMouse) {
    const char* texts[] = {"Appliquer et revenir au menu", "Retour aux options", "Anwenden und zurueck",
                           "Zurueck zu den Optionen"};
    enum Side { Right, Left };
    enum Height { Above, Below };
    const struct {
        const char* name;
        double x, y; // the mouse, in shares of the screen (1.0: the last pixel)
        Side side;
        Height height;
    } places[] = {
        {"middle", 0.5, 0.5, Right, Above},
        {"right edge", 1.0, 0.5, Left, Above},
        {"bottom edge", 0.3, 1.0, Right, Above},
        {"bottom-right corner", 1.0, 1.0, Left, Above},
        {"a back button at the bottom right", 920.0 / 1024, 700.0 / 768, Left, Above},
        {"top edge", 0.3, 0.0, Right, Below},
        {"top-right corner", 1.0, 0.0, Left, Below},
        {"left edge", 0.0, 0.5, Right, Above},
    };
    for (const auto& [width, height] : {std::pair{640, 480}, {800, 600}, {1024, 768}}) {
        Open(width, height);
        for (const char* text : texts) {
            Mouse(width / 3, height / 2);
            const CBulleRect free = Bubble(width / 3, height / 2, text);
            for (const auto& p : places) {
                const int mx = int(p.x * (width - 1)), my = int(p.y * (height - 1));
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + ", '" + text + "', " +
                             p.name + " (" + std::to_string(mx) + ", " + std::to_string(my) + ")");
                const CBulleRect r = Bubble(mx, my, text);
                // The frame: two pixels left of, above and right of the fill, one below it.
                EXPECT_GE(r.left - 2, 0);
                EXPECT_LE(r.right + 2, width - 1);
                EXPECT_GE(r.top - 2, 0);
                EXPECT_LE(r.bottom + 1, height - 1);
                EXPECT_EQ(r.right - r.left, free.right - free.left) << "moved, not cut";
                EXPECT_EQ(r.bottom - r.top, free.bottom - free.top);
                EXPECT_EQ(MenuPixel(r.right + 2, r.top), 0x354859u) << "the right frame edge is drawn";
                EXPECT_EQ(MenuPixel(r.left, r.bottom + 1), 0x354859u) << "the bottom frame edge is drawn";
                EXPECT_EQ(MenuPixel(r.left - 2, r.top - 2), 0x94b0c9u) << "the top-left corner is drawn";
                if (p.side == Right)
                    EXPECT_EQ(r.left, mx + 50);
                else
                    EXPECT_EQ(r.right, mx - 50);
                if (p.height == Above)
                    EXPECT_LT(r.bottom + 1, my);
                else
                    EXPECT_GE(r.top - 2, my);
                EXPECT_TRUE(mx < r.left - 2 || mx > r.right + 2 || my < r.top - 2 || my > r.bottom + 1)
                    << "the frame covers the mouse";
            }
        }
    }
}

// A bubble never hides the element it tells of: wherever the mouse is on a button, at every size,
// the frame lies clear of the button (whose label may be anywhere in it), on the screen. The back
// buttons at the bottom right, the slots of the start page, a wide button and one at the top left.
TEST_F(BubbleTest, NeverLiesOverItsOwnButton) {
    const struct {
        const char* name;
        int x, y, w, h; // at 1024 x 768, scaled with the screen
        const char* text;
    } buttons[] = {
        {"back", 840, 680, 160, 40, "Retour aux options"},
        {"load page's back", 840, 722, 160, 40, "Retour"},
        {"slot", 392, 200, 240, 44, "Commencer ou continuer la partie 1"},
        {"wide", 150, 470, 600, 44, "Langues et sous-titres"},
        {"top left", 0, 0, 200, 40, "Spiel beginnen oder fortsetzen: 1"},
    };
    for (const auto& [width, height] : {std::pair{640, 480}, {800, 600}, {1024, 768}}) {
        Open(width, height);
        for (const auto& b : buttons) {
            const CBulleRect place{b.x * width / 1024, b.y * width / 1024, (b.x + b.w) * width / 1024,
                                   (b.y + b.h) * width / 1024};
            for (const double share : {0.05, 0.5, 0.95}) {
                const int mx = place.left + int(share * (place.right - place.left - 1));
                const int my = (place.top + place.bottom) / 2;
                SCOPED_TRACE(std::to_string(width) + ", " + b.name + ", mouse at " + std::to_string(mx));
                const CBulleRect r = Bubble(mx, my, b.text, place);
                EXPECT_TRUE(r.right + 2 < place.left || r.left - 2 >= place.right ||
                            r.bottom + 1 < place.top || r.top - 2 >= place.bottom)
                    << "the frame " << r.left << "," << r.top << " - " << r.right << "," << r.bottom
                    << " over the button";
                EXPECT_GE(r.left - 2, 0);
                EXPECT_LE(r.right + 2, width - 1);
                EXPECT_GE(r.top - 2, 0);
                EXPECT_LE(r.bottom + 1, height - 1);
            }
        }
    }
}

// The demo's menu pages read from their files as the game reads them: the sprites carry their
// places (no "pos"), the texts are those of each language and the bubble font that of the demo.
// Wherever a player rests the mouse on a button with a bubble (its corners, the middle of each
// end, its centre), at every size and in every language, the bubble's frame leaves the button's
// whole label visible and lies on the screen.
TEST_F(BubbleTest, LeavesTheLabelOfEveryDemoButtonVisible) {
    tools::WriteDemoMenus(tree->Root() + "/Datas", "fra");
    tree->Write("font/font.txt", WriteFontTxt(DemoFontTxtEntries()));
    int rests = 0;
    std::vector<std::string> over, cut;
    for (const int width : {640, 800, 1024}) {
        const int height = width * 3 / 4;
        Open(width, height);
        KelFont_MainClose();
        KelFont_MainInit();
        for (const std::string& language : tools::DemoLanguages()) {
            for (const std::string name :
                 {"i_debut", "i_princ", "i_load", "i_save", "i_outil", "i_option", "i_langue"}) {
                CInterface page;
                page.LoadDesc(Menu_LoadDesc((name == "i_langue" ? name + "_" + language : name).c_str()));
                LoadSprites(page);
                page.LoadText(("loc\\text\\" + language + "\\" + name + ".txt").c_str());
                for (CElementInterface& e : page.elements) {
                    if (!e.bulle || !e.spriteData) continue;
                    const tools::SprPicture button = tools::DemoMenuSprite(e.nomspr.c_str(), width).front();
                    const tools::DemoLabelArea label = tools::DemoMenuLabel(e.nomspr.c_str(), width);
                    ASSERT_LT(label.left, label.right) << e.nomspr.c_str();
                    const int l = button.X, t = button.Y, r = l + button.Width - 1, b = t + button.Height - 1;
                    const int mx = (l + r) / 2, my = (t + b) / 2;
                    for (const auto& [x, y] :
                         {std::pair{l, t}, {r, t}, {l, b}, {r, b}, {l, my}, {r, my}, {mx, my}}) {
                        const std::int32_t point[2] = {x, y};
                        ASSERT_EQ(Spr_Collision(e.spriteData, point, e.x0, e.y0, 0), 1)
                            << "a point of the button";
                        const std::string where = std::to_string(width) + " " + language + " " + name + " " +
                                                  e.nomref.c_str() + " at " + std::to_string(x) + "," +
                                                  std::to_string(y);
                        const CBulleRect f = Bubble(x, y, e.bulleText.c_str(), std::nullopt, &e);
                        ++rests;
                        // The frame: two pixels left of, above and right of the fill, one below.
                        if (f.left - 2 < label.right && f.right + 2 >= label.left &&
                            f.top - 2 < label.bottom && f.bottom + 1 >= label.top)
                            over.push_back(where);
                        if (f.left - 2 < 0 || f.right + 2 > width - 1 || f.top - 2 < 0 ||
                            f.bottom + 1 > height - 1)
                            cut.push_back(where);
                    }
                }
            }
        }
    }
    EXPECT_EQ(rests, 3 * 3 * 7 * 19) << "every button with a bubble of the seven pages";
    EXPECT_TRUE(over.empty()) << over.size() << " of " << rests << " bubbles over their label, the first "
                              << over.front();
    EXPECT_TRUE(cut.empty()) << cut.size() << " of " << rests << " bubbles cut by the screen, the first "
                             << cut.front();
}

// An element without a bubble text shows no bubble, not an empty frame.
TEST_F(BubbleTest, NoneWithoutAText) {
    CElementInterface e;
    e.hoverClock.Restart();
    clock.Advance(0.5);
    Mouse(300, 300);
    Clear(Menu_Surface, 0);
    e.DisplayBulleFond();
    EXPECT_FALSE(CElementInterface::bulleReady);
    int drawn = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            drawn += MenuPixel(x, y) != 0;
    EXPECT_EQ(drawn, 0);
}

// A bubble that no place beside the mouse can hold: as near it as the screen lets it be, its frame
// still on the screen, at a size where the left of the mouse is too narrow for it too.
TEST_F(BubbleTest, TooWideForEitherSideStaysOnTheScreen) {
    Open(640, 480);
    const char* text = "Appliquer les reglages et revenir au menu principal";
    const CBulleRect free = Bubble(100, 300, text);
    const int width = free.right - free.left;
    ASSERT_LT(width + 5, 640) << "one line";
    // The mouse in the middle: the right placement passes the right edge, the left one the left.
    const int mx = 320;
    ASSERT_GT(mx + 50 + width + 2, 639);
    ASSERT_LT(mx - 50 - width - 2, 0);
    const CBulleRect r = Bubble(mx, 300, text);
    EXPECT_EQ(r.left - 2, 0);
    EXPECT_LE(r.right + 2, 639);
    EXPECT_EQ(r.right - r.left, width);
}

// The text printed in the bubble lies inside its frame, every line of it: a short text, one
// pushed back at the right edge, and one wider than the screen, which is cut to the screen.
TEST_F(BubbleTest, TheFrameHoldsEveryPrintedLine) {
    const std::string wide = [] {
        std::string text;
        for (int i = 0; i < 30; ++i)
            text += "Charger une partie ";
        return text + "fin";
    }();
    const struct {
        const char* name;
        int x, y;
        std::string text;
        bool oneLine;
    } cases[] = {
        {"short", 300, 300, "Charger une partie", true},
        {"pushed back at the right edge", 700, 300, "Volumes du son", true},
        {"two words near the right edge", 780, 200, "Charger une partie sauvegardee", true},
        {"wider than the screen", 100, 500, wide, false},
        {"at the top-right corner", 799, 0, "Appliquer et revenir au menu", true},
        {"wider than the screen, at the top", 100, 5, wide, false},
    };
    for (const auto& c : cases) {
        CBitmap& draw = *KelDisplay_GetDrawSurface();
        KelDisplay_LockSurfaceObject(draw);
        Clear(draw, 0);
        KelDisplay_UnlockSurfaceObject(draw);
        const CBulleRect r = Bubble(c.x, c.y, c.text);
        CElementInterface e;
        e.bulleText = c.text.c_str();
        e.DisplayBulle();
        EXPECT_GE(r.left - 2, 0) << c.name;
        EXPECT_LE(r.right + 2, 799) << c.name;
        EXPECT_GE(r.top - 2, 0) << c.name;
        EXPECT_LE(r.bottom + 1, 599) << c.name;
        if (c.oneLine)
            EXPECT_LT(r.bottom - r.top, 30) << c.name;
        else
            EXPECT_GT(r.bottom - r.top, 30) << c.name << ": several lines";
        KelDisplay_LockSurfaceObject(draw);
        int inside = 0, outside = 0, outsideX = -1, outsideY = -1;
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(draw.m_Pixels);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                if ((pixels[y * draw.m_Pitch + x] & 0xFFFFFF) == 0) continue;
                const bool in = x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
                if (!in && outside == 0) outsideX = x, outsideY = y;
                (in ? inside : outside) += 1;
            }
        KelDisplay_UnlockSurfaceObject(draw);
        EXPECT_GT(inside, 20) << c.name << ": the text is printed";
        EXPECT_EQ(outside, 0) << c.name << ": text printed outside the frame " << r.left << "," << r.top
                              << " - " << r.right << "," << r.bottom << ", the first at " << outsideX << ","
                              << outsideY;
    }
}

} // namespace

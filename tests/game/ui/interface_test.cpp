// The page engine on written page files and sprites: hit tests, clicks, links, sliders,
// animations by kind, bubbles, and the loading, freeing and reloading of sprites.
#include "page_fixture.h"

#include "game/kernel/kernel_testing.h"
#include "game/kernel/main.h"
#include "game/kernel/save.h"
#include "game/ui/ui.h"
#include "platform/file_testing.h"
#include "platform/message_box_testing.h"

#include <filesystem>

namespace {

// An element block: name, kind, sprite and position, and further keys.
tools::PageElement El(const std::string& p_Name, const std::string& p_Type, const std::string& p_Spr, int x,
                      int y) {
    return tools::PageElement()
        .Key("nomref", p_Name)
        .Key("type", p_Type)
        .Key("nomspr", p_Spr)
        .Key("pos", std::to_string(x) + " " + std::to_string(y) + " 0 0");
}

// A 20x10 sprite whose left half is transparent.
tools::SprPicture HalfTransparent(std::uint32_t rgb) {
    tools::SprPicture p = Solid(20, 10, rgb);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            p.Pixels[y * 20 + x] = 0;
    return p;
}

class EngineTest : public PageTest {
protected:
    void Load(std::vector<tools::PageElement> p_Elements) {
        tools::PageDescription desc;
        desc.elements = std::move(p_Elements);
        Describe(page, desc);
        LoadSprites(page);
    }
    CElementInterface& E(const char* p_Name) {
        CElementInterface* e = page.FindElement(p_Name);
        if (!e) throw std::runtime_error(std::string("no element ") + p_Name);
        return *e;
    }
    // A completed left click at the point.
    CElementInterface* Click(int x, int y) {
        Mouse(x, y);
        KelMouse_LeftClick = 1;
        KelMouse_LeftHeld = 0;
        return page.GetClicked();
    }
    CInterface page;
};

TEST_F(EngineTest, EarlierElementWinsAndTransparentPixelsMiss) {
    Sprite("plein", Frames(4));
    Sprite("demi", {HalfTransparent(0x123456)});
    Load({El("A", "BT_ANIME", "plein", 100, 100), El("B", "BT_ANIME", "plein", 110, 100),
          El("C", "BT_ANIME", "demi", 300, 100), El("D", "BT_ANIME", "plein", 300, 100)});
    Mouse(115, 105);
    EXPECT_EQ(page.GetHovered(), &E("A"));
    EXPECT_EQ(Click(115, 105), &E("A"));
    EXPECT_TRUE(E("A").clicked);
    EXPECT_FALSE(E("B").clicked);
    // Drawn last, hit first: A stays the answer although B covers it on screen.
    page.Display();
    EXPECT_EQ(MenuPixel(115, 105), 0x000010u); // B drawn over A, frame 0
    // The transparent half of C lets the click through to D.
    Mouse(305, 105);
    EXPECT_EQ(page.GetHovered(), &E("D"));
    Mouse(315, 105);
    EXPECT_EQ(page.GetHovered(), &E("C"));
    EXPECT_FALSE(E("D").hovered); // every element after the hit loses its hover
    // Misses before the hit lose their click; elements after it keep theirs.
    E("D").clicked = true;
    EXPECT_EQ(Click(315, 105), &E("C"));
    EXPECT_FALSE(E("A").clicked);
    EXPECT_TRUE(E("D").clicked);
    Mouse(700, 500);
    EXPECT_EQ(page.GetHovered(), nullptr);
    EXPECT_FALSE(E("C").hovered);
}

TEST_F(EngineTest, ClickCountsOnlyAfterTheRelease) {
    Sprite("plein", Frames(4));
    Load({El("A", "BT_ANIME", "plein", 100, 100).Key("soundOnClickUp", "clic.apc")});
    QueueCommands();
    Mouse(105, 105);
    KelMouse_LeftClick = 1;
    KelMouse_LeftHeld = 1;
    EXPECT_EQ(page.GetClicked(), nullptr);
    EXPECT_EQ(Queued("(PlaySound = clic.apc)"), 0u);
    KelMouse_LeftHeld = 0;
    EXPECT_EQ(page.GetClicked(), &E("A"));
    EXPECT_EQ(KelMouse_LeftClick, 1); // the handlers consume the click
    EXPECT_EQ(Queued("(PlaySound = clic.apc)"), 1u);
    KelMouse_LeftClick = 0;
    EXPECT_EQ(page.GetClicked(), nullptr);
    // Hidden or not clickable elements are not clicked.
    E("A").clickable = false;
    EXPECT_EQ(Click(105, 105), nullptr);
    E("A").clickable = true;
    E("A").displayed = false;
    EXPECT_EQ(Click(105, 105), nullptr);
}

TEST_F(EngineTest, LockButtonsAndLinks) {
    Sprite("quatre", Frames(4));
    Load({El("LOCK", "BT_LOCK", "quatre", 0, 0).Key("bulle", "on"), El("LOCK1", "BT_LOCK1", "quatre", 0, 50),
          El("LOCKED", "BT_LOCK", "quatre", 0, 100).Key("clickable", "off").Key("selectable", "off"),
          El("ON", "BT_ANIME", "quatre", 100, 0).Key("link", "OFF"),
          El("OFF", "BT_ANIME", "quatre", 100, 50)
              .Key("link", "ON")
              .Key("clickable", "off")
              .Key("selectable", "off"),
          El("TXT", "CLICK_TEXT", "quatre", 100, 100).Key("link", "ON"),
          El("BAD", "BT_ANIME", "quatre", 200, 0).Key("link", "NOWHERE")});
    EXPECT_EQ(E("LOCKED").frame, 3); // the locked look
    // A lock button is never hovered and never gets a bubble.
    Mouse(5, 5);
    EXPECT_EQ(page.GetHovered(), nullptr);
    EXPECT_FALSE(E("LOCK").hovered);
    clock.Advance(1.0);
    page.Display();
    EXPECT_EQ(page.bulleElement, nullptr);

    E("LOCK").frame = 1;
    const int lockFrames[] = {2, 0, 2};
    for (const int f : lockFrames) {
        Click(5, 5);
        EXPECT_EQ(E("LOCK").frame, f);
    }
    const int lock1Frames[] = {1, 2, 3, 0};
    for (const int f : lock1Frames) {
        Click(5, 55);
        EXPECT_EQ(E("LOCK1").frame, f);
    }
    // Pressed lock buttons show frame 1 while the left button is down.
    E("LOCK").clicked = true;
    DXMouseButtons.current = 1;
    page.Display();
    EXPECT_EQ(MenuPixel(5, 5), 0x000020u);
    DXMouseButtons.current = 0;
    page.Display();
    EXPECT_EQ(MenuPixel(5, 5), 0x000030u);

    // The pair hands the active state over.
    EXPECT_EQ(Click(105, 5), &E("ON"));
    EXPECT_EQ(E("ON").frame, 2);
    EXPECT_FALSE(E("ON").selectable || E("ON").clickable);
    EXPECT_EQ(E("OFF").frame, 0);
    EXPECT_TRUE(E("OFF").selectable && E("OFF").clickable);
    EXPECT_EQ(Click(105, 55), &E("OFF"));
    EXPECT_TRUE(E("ON").clickable);
    EXPECT_FALSE(E("OFF").clickable);
    // A click text keeps its link to itself.
    E("ON").frame = 1;
    EXPECT_EQ(Click(105, 105), &E("TXT"));
    EXPECT_EQ(E("ON").frame, 1);
    EXPECT_EQ(E("TXT").frame, 0);
    EXPECT_THROW(Click(205, 5), GameQuit);
    KelError_Reset();
    EXPECT_NE(LogText().find("lien dans sprite BAD inconnu : NOWHERE"), std::string::npos);
}

TEST_F(EngineTest, SlidersFollowTheMouseInScaledBounds) {
    Sprite("glisse", Frames(11, 800, 10));
    Sprite("glisse", Frames(11, 1024, 10), 1024);
    Load({El("H", "SLIDER", "glisse", 0, 100)
              .Key("xmin", "100")
              .Key("xmax", "500")
              .Key("soundOnClickDown", "tic.apc"),
          El("V", "SLIDER", "glisse", 0, 200).Key("ymin", "-400").Key("ymax", "400"),
          El("EQ", "SLIDER", "glisse", 0, 300).Key("xmin", "100").Key("xmax", "100"),
          El("NONE", "SLIDER", "glisse", 0, 400).Key("xmin", "100")});
    EXPECT_EQ(E("H").frame, 10); // a slider starts on its last frame
    QueueCommands();
    const auto Press = [&](int x, int y) {
        Mouse(x, y);
        KelMouse_LeftHeld = 1;
        return page.UpdateSliders();
    };
    // At 800 the bounds 100 and 500 are 78 and 390.
    const struct {
        int x, frame;
    } cases[] = {{234, 5}, {77, 0}, {78, 0}, {390, 10}, {389, 10}, {391, 10}, {106, 0}, {107, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Press(c.x, 105), &E("H"));
        EXPECT_EQ(E("H").frame, c.frame) << c.x;
    }
    EXPECT_EQ(Queued("(PlaySound = tic.apc)"), std::size(cases));
    // Vertical: -312 and 312 at 800; the mouse at y 205 is past the middle.
    Press(5, 205);
    EXPECT_EQ(E("V").frame, (205 + 312) * 11 / 624);
    // Equal bounds with the mouse on them: frame 0, no division.
    Press(78, 305);
    EXPECT_EQ(E("EQ").frame, 0);
    // One bound only: the slider does not move.
    Press(300, 405);
    EXPECT_EQ(E("NONE").frame, 10);
    // Only while the button is held.
    KelMouse_LeftHeld = 0;
    EXPECT_EQ(page.UpdateSliders(), nullptr);
    // At 1024 the bounds are used as they are.
    Open(1024, 768);
    page.ReloadSpr();
    Press(300, 105);
    EXPECT_EQ(E("H").frame, 5);
}

TEST_F(EngineTest, BubbleAfterHalfASecondOfHover) {
    Sprite("plein", Frames(4));
    Load({El("A", "BT_ANIME", "plein", 100, 100).Key("bulle", "on"),
          El("B", "BT_ANIME", "plein", 200, 100).Key("bulle", "on"), El("C", "BT_ANIME", "plein", 300, 100)});
    E("A").bulleText = "bulle A";
    const std::uint32_t fill = 0x4b6074;
    const auto Frame = [&](int x, int y) {
        Clear(Menu_Surface, 0);
        Mouse(x, y);
        page.GetHovered();
        page.Display();
    };
    Frame(105, 105);
    EXPECT_EQ(page.bulleElement, &E("A"));
    EXPECT_FALSE(CElementInterface::bulleReady);
    clock.Advance(0.4);
    Frame(105, 105);
    EXPECT_FALSE(CElementInterface::bulleReady);
    clock.Advance(0.1);
    Frame(105, 105);
    EXPECT_TRUE(CElementInterface::bulleReady);
    const CBulleRect r = CElementInterface::bulleRect;
    EXPECT_EQ(MenuPixel(r.left, r.top), fill);
    // Another element restarts the delay.
    Frame(205, 105);
    EXPECT_EQ(page.bulleElement, &E("B"));
    EXPECT_FALSE(CElementInterface::bulleReady);
    EXPECT_NE(MenuPixel(r.left, r.top), fill);
    // An element without a bubble, or a page with bubbles off, draws none.
    clock.Advance(1.0);
    Frame(305, 105);
    EXPECT_EQ(page.bulleElement, nullptr);
    page.bullesOn = false;
    Frame(205, 105);
    EXPECT_EQ(page.bulleElement, &E("B"));
    EXPECT_FALSE(CElementInterface::bulleReady);
}

TEST_F(EngineTest, SpritesFreedKeepTheirMeasureAndFollowTheWidth) {
    Sprite("perm", Frames(2, 20, 10));
    Sprite("perm", Frames(3, 40, 30), 1024);
    Sprite("libre", Frames(4, 20, 10));
    Load({El("P1", "IMG", "perm", 0, 0).Key("permanent", "on"),
          El("P2", "IMG", "perm", 0, 50).Key("permanent", "on"), El("N", "BT_ANIME", "libre", 100, 0)});
    // One cache entry per permanent element, never shared.
    ASSERT_EQ(page.sprCache.size(), 2u);
    EXPECT_NE(E("P1").spriteData, E("P2").spriteData);
    EXPECT_EQ(E("N").width, 20);
    EXPECT_EQ(E("N").x1, 120);
    EXPECT_EQ(E("N").frameCount, 4);

    page.FreeSpr();
    EXPECT_EQ(E("N").spriteData, nullptr);
    EXPECT_NE(E("P1").spriteData, nullptr);
    EXPECT_EQ(E("N").width, 20);
    EXPECT_EQ(E("N").frameCount, 4);
    // Read again without measuring again.
    Sprite("libre", Frames(2, 30, 15));
    page.ReloadSpr();
    ASSERT_NE(E("N").spriteData, nullptr);
    EXPECT_EQ(E("N").spriteFileSize, std::int32_t(tools::WriteSpriteFile(Frames(2, 30, 15)).size()));
    EXPECT_EQ(E("N").width, 20);
    EXPECT_EQ(E("N").frameCount, 4);

    // Another window width: the permanent sprites come from its directory.
    Open(1024, 768);
    Sprite("libre", Frames(2, 30, 15), 1024);
    const std::uint8_t* before = E("P1").spriteData;
    page.ReloadSpr();
    EXPECT_EQ(E("P1").spriteFileSize, std::int32_t(tools::WriteSpriteFile(Frames(3, 40, 30)).size()));
    EXPECT_NE(E("P1").spriteData, before);
    EXPECT_EQ(page.sprCache.size(), 2u);
    EXPECT_EQ(E("P1").width, 20); // measured once
    Mouse(35, 25);                // inside the new 40x30 picture only
    E("P1").selectable = true;
    EXPECT_EQ(page.GetHovered(), &E("P1"));
}

TEST_F(EngineTest, MissingSpritesAreReportedOnceAndHidden) {
    Sprite("plein", Frames(1));
    // A save's thumbnail may be missing; the page goes on without it.
    Load({El("A", "IMG", "save\\absent", 0, 0), El("T", "ZONE_TEXT", "", 0, 0),
          El("B", "IMG", "plein", 0, 0)});
    page.Display();
    page.Display();
    EXPECT_EQ(Count("Il manque A IMG 0"), 1u);
    EXPECT_FALSE(E("A").displayed);
    EXPECT_TRUE(E("T").displayed); // text zones draw nothing and need no sprite
    EXPECT_TRUE(E("B").displayed);
    EXPECT_EQ(MenuPixel(0, 0), 0x000010u);
}

TEST_F(EngineTest, EscapeFromTheStartPageLocksTheGameMenuButtons) {
    Describe(Menu_PagePrinc, tools::PageDescription{
                                 "",
                                 "",
                                 {El("BT_LOAD", "BT_ANIME", "", 0, 0), El("BT_SAVE", "BT_ANIME", "", 0, 0),
                                  El("BT_BACK", "BT_ANIME", "", 0, 0), El("BT_QUIT", "BT_ANIME", "", 0, 0)}});
    KelMain_SetLoop(KelMain_loop_MENU);
    Menu_CurrentPage = 0;
    KelSave_SetGameNumber(0);
    KelKeyboard_Escape();
    EXPECT_EQ(Menu_CurrentPage, 1);
    for (const char* name : {"BT_LOAD", "BT_SAVE", "BT_BACK"}) {
        EXPECT_FALSE(Menu_PagePrinc.FindElement(name)->selectable) << name;
        EXPECT_FALSE(Menu_PagePrinc.FindElement(name)->clickable) << name;
    }
    EXPECT_TRUE(Menu_PagePrinc.FindElement("BT_QUIT")->clickable);
    Menu_PagePrinc.elements.clear();
    Menu_CurrentPage = 0;
}

// Frame drawn by Display (its colour) and the frame after it, over a clock timeline.
class AnimationTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Sprite("anim", Frames(4));
    }
    int Drawn(const char* p_Name) {
        Clear(Menu_Surface, 0);
        page.Display();
        const CElementInterface& e = E(p_Name);
        return int(MenuPixel(e.x0 + 1, e.y0 + 1) / 0x10) - 1;
    }
};

TEST_F(AnimationTest, ImageAnimationsRunOnClickAndLoop) {
    Load({El("ONCE", "IMG_ANIME", "anim", 0, 0).Key("fps", "10").Key("clickable", "on"),
          El("LOOP", "IMG_ANIME", "anim", 100, 0).Key("fps", "10").Key("loop", "on"),
          El("STILL", "IMG_ANIME", "anim", 200, 0).Key("fps", "0").Key("loop", "on")});
    EXPECT_EQ(Click(5, 5), &E("ONCE"));
    E("LOOP").StartRun();
    // time, drawn frame of ONCE and its frame after the pass, drawn frame of LOOP
    const struct {
        double t;
        int drawn, after, loopDrawn;
    } steps[] = {{0.0, 0, 0, 0},  {0.15, 0, 1, 0}, {0.25, 1, 2, 1}, {0.35, 2, 3, 2},
                 {0.45, 3, 0, 3}, {0.5, 0, 0, 0},  {0.56, 0, 0, 0}, {0.62, 0, 0, 1}};
    double now = 0.0;
    for (const auto& s : steps) {
        clock.Advance(s.t - now);
        now = s.t;
        const int loopBefore = E("LOOP").frame;
        EXPECT_EQ(Drawn("ONCE"), s.drawn) << s.t;
        EXPECT_EQ(E("ONCE").frame, s.after) << s.t;
        EXPECT_EQ(loopBefore, s.loopDrawn) << s.t;
    }
    EXPECT_FALSE(E("ONCE").animating);
    EXPECT_TRUE(E("LOOP").animating);
    // An fps of 0 never leaves frame 0.
    EXPECT_EQ(E("STILL").frame, 0);
    EXPECT_TRUE(E("STILL").animating);
}

TEST_F(AnimationTest, ButtonKinds) {
    Load({El("IA", "BT_IMG_ANIME", "anim", 0, 0).Key("fps", "10"),
          El("B2", "BT_ANIME2", "anim", 100, 0).Key("fps", "10"), El("B", "BT_ANIME", "anim", 200, 0),
          El("OFF", "BT_ANIME", "anim", 300, 0).Key("selectable", "off"),
          El("Z", "BT_ANIME2", "anim", 400, 0).Key("fps", "0")});
    // An image button shows frame 1 under the mouse until clicked.
    Mouse(5, 5);
    page.GetHovered();
    EXPECT_EQ(Drawn("IA"), 1);
    EXPECT_EQ(Drawn("OFF"), 3); // not selectable: the disabled look
    // Plain buttons: 0, 1 under the mouse, 2 pressed.
    EXPECT_EQ(Drawn("B"), 0);
    Mouse(205, 5);
    page.GetHovered();
    EXPECT_EQ(Drawn("B"), 1);
    DXMouseButtons.current = 1;
    EXPECT_EQ(Drawn("B"), 2);
    DXMouseButtons.current = 0;

    // A hover animation cycles frames 1 to 3 and resumes where it stopped.
    Mouse(105, 5);
    page.GetHovered();
    const struct {
        double t;
        int after;
    } steps[] = {{0.0, 1}, {0.25, 2}, {0.35, 3}, {0.45, 1}, {0.55, 1}, {0.65, 2}};
    double now = 0.0;
    for (const auto& s : steps) {
        clock.Advance(s.t - now);
        now = s.t;
        Drawn("B2");
        EXPECT_EQ(E("B2").frame, s.after) << s.t;
    }
    clock.Advance(0.1); // frame 3
    Drawn("B2");
    ASSERT_EQ(E("B2").frame, 3);
    Mouse(700, 500);
    page.GetHovered();
    EXPECT_EQ(Drawn("B2"), 0);
    clock.Advance(5.0);
    Mouse(105, 5);
    page.GetHovered();
    EXPECT_EQ(Drawn("B2"), 3);
    // A click sends it back to 0.
    Click(105, 5);
    EXPECT_EQ(E("B2").frame, 0);
    // With an fps of 0 the hovered frame stays 1, without NaN on the way.
    Mouse(405, 5);
    page.GetHovered();
    clock.Advance(1.0);
    Drawn("Z");
    EXPECT_EQ(E("Z").frame, 1);
    EXPECT_FLOAT_EQ(E("Z").animPhase, float(E("Z").animClock.Elapsed()) - 1.0f);
}

} // namespace

namespace {

TEST_F(EngineTest, UnreadableSpritesEndTheGame) {
    tree->Write("menu/spr_800/32bits/casse.spr", "SPRVESK garbage that is no sprite body");
    {
        CInterface page;
        Describe(page,
                 tools::PageDescription{"", "", {El("P", "IMG", "casse", 0, 0).Key("permanent", "on")}});
        EXPECT_THROW(page.FirstLoadSpr(), GameQuit);
        EXPECT_NE(LogText().find("CInterface.FirstLoadSpr() : imposible de charger le SPR permanent "
                                 "Datas\\menu\\spr_800\\32bits\\casse.spr : damaged (a count or an offset "
                                 "outside the file) >>>"),
                  std::string::npos);
    }
    KelError_Reset();
    CInterface page;
    Describe(page, tools::PageDescription{"", "", {El("N", "IMG", "casse", 0, 0)}});
    EXPECT_THROW(page.ReloadSpr(), GameQuit);
    EXPECT_NE(
        LogText().find("CInterface.ReloadSpr() : imposible de charger le SPR permanent "
                       "Datas\\menu\\spr_800\\32bits\\casse.spr : damaged (a count or an offset outside "
                       "the file) >>>"),
        std::string::npos);
}

// A menu sprite or a save's thumbnail one byte too large for its kind is refused from the size of
// the file its load opened, once, named with its size and the bound, before any of it is read: a
// page's sprite ends the game, the box naming it; a thumbnail stays an empty picture, logged. A
// sprite within its bound is read through its one open, its bytes once.
TEST_F(EngineTest, ASpriteTooLargeForItsKindIsRefusedNamedBeforeAnyOfItIsRead) {
    const std::uint64_t menu = platform::BoundOf(platform::FileKind::MenuSprite).maxBytes;
    const std::uint64_t thumbnail = platform::BoundOf(platform::FileKind::Thumbnail).maxBytes;
    const auto sparse = [&](const std::string& p_Path, std::uint64_t p_Size) {
        tree->Write(p_Path, "SPRVESK1");
        std::filesystem::resize_file(tree->Root() + "/Datas/" + p_Path, p_Size);
    };
    const std::string folder = "Datas\\menu\\spr_800\\32bits\\";
    const struct {
        const char* what;
        const char* spr;
        bool permanent;
        std::string told; // in the box, or in the log for a thumbnail
    } cases[] = {
        {"a page's sprite", "grand", false,
         "CInterface.ReloadSpr() : imposible de charger le SPR permanent " + folder +
             "grand.spr : too large for a menu sprite: " + std::to_string(menu + 1) + " bytes, at most " +
             std::to_string(menu)},
        {"a permanent sprite", "grand", true,
         "CInterface.FirstLoadSpr() : imposible de charger le SPR permanent " + folder +
             "grand.spr : too large for a menu sprite: " + std::to_string(menu + 1) + " bytes, at most " +
             std::to_string(menu)},
        {"a save's thumbnail", "save\\game1_1.sav", false,
         "CInterface.ReloadSpr() : SPR " + folder +
             "save\\game1_1.sav.spr illisible (too large for a save "
             "thumbnail: " +
             std::to_string(thumbnail + 1) + " bytes, at most " + std::to_string(thumbnail) +
             "), image laissée vide"},
    };
    sparse("menu/spr_800/32bits/grand.spr", menu + 1);
    sparse("menu/spr_800/32bits/save/game1_1.sav.spr", thumbnail + 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KelError_Reset();
        platform::ClearRecordedMessageBoxes();
        CInterface sprites;
        tools::PageElement element = El("E", "IMG", c.spr, 0, 0);
        if (c.permanent) element.Key("permanent", "on");
        Describe(sprites, tools::PageDescription{"", "", {element}});
        const bool thumbnailCase = std::string(c.spr).rfind("save", 0) == 0;
        platform::CountFiles(true);
        if (thumbnailCase) {
            EXPECT_NO_THROW(LoadSprites(sprites));
            EXPECT_NE(LogText().find(c.told), std::string::npos) << LogText();
            EXPECT_TRUE(platform::RecordedMessageBoxes().empty()) << "the page goes on";
        } else {
            EXPECT_THROW(LoadSprites(sprites), GameQuit);
            ASSERT_FALSE(platform::RecordedMessageBoxes().empty());
            EXPECT_EQ(platform::RecordedMessageBoxes().back().text.c_str(), c.told);
        }
        const platform::FileCounts counted = platform::CountedFiles();
        platform::CountFiles(false);
        EXPECT_EQ(counted.bytesReadWhole, 0u) << "nothing of it is read";
        EXPECT_EQ(counted.OpensOf(thumbnailCase ? "game1_1.sav.spr" : "grand.spr"), 1) << "opened once";
        EXPECT_EQ(sprites.FindElement("E")->spriteData, nullptr);
    }

    KelError_Reset();
    const std::vector<std::uint8_t> file = tools::WriteSpriteFile(Frames(2));
    Sprite("petit", Frames(2));
    CInterface page;
    Describe(page, tools::PageDescription{"", "", {El("P", "IMG", "petit", 0, 0)}});
    platform::CountFiles(true);
    LoadSprites(page);
    const platform::FileCounts counted = platform::CountedFiles();
    platform::CountFiles(false);
    EXPECT_NE(page.FindElement("P")->spriteData, nullptr);
    EXPECT_EQ(counted.OpensOf("petit.spr"), 1);
    EXPECT_EQ(counted.bytesReadWhole, file.size());
}

// A save's thumbnail, cut, empty or damaged, is an empty picture; the page goes on.
TEST_F(EngineTest, ADamagedSaveThumbnailStaysEmpty) {
    for (const std::string& bytes : {std::string(), std::string("SPRVESK1"), std::string("SPRVESK1\1\2\3"),
                                     std::string("garbage that is no sprite at all")}) {
        SCOPED_TRACE(bytes.size());
        tree->Write("menu/spr_800/32bits/save/game1_1.sav.spr", bytes);
        CInterface load;
        Describe(load, tools::PageDescription{"", "", {El("T", "IMG", "vignette", 0, 0)}});
        CElementInterface* thumbnail = load.FindElement("T");
        ASSERT_NE(thumbnail, nullptr);
        thumbnail->nomspr = "save\\game1_1.sav";
        load.ReloadSpr();
        EXPECT_EQ(thumbnail->spriteData, nullptr);
        EXPECT_NE(LogText().find("save\\game1_1.sav.spr illisible"), std::string::npos) << LogText();
        EXPECT_FALSE(KelError_IsBusy()) << "the game goes on";
    }
}

} // namespace

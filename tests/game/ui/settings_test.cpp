// The settings pages and the disc prompt on written page files, the real kernel and a manual
// clock: the sound page's sliders, the options page's entry, clicks and display change (also a
// refused one), the language rings and page, and the disc-swap prompt driven from its loop.
#include "page_fixture.h"

#include "game/kernel/config.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/main.h"
#include "game/sound/sound.h"
#include "platform/ddraw_testing.h"
#include "platform/file.h"
#include "platform/file_testing.h"
#include "platform/present.h"
#include "platform/window.h"
#include "tools/writers/scenario_writer.h"
#include "game/ui/menu.h"
#include "game/ui/ui_testing.h"
#include "game/warp/warpview.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using Spec = MenuSpec;

class SettingsTest : public MenuPageTest {
protected:
    void SetUp() override {
        MenuPageTest::SetUp();
        // Each test starts as a hard-disk install, the version the disc prompt logs as "Version
        // Flat" and that asks for no disc.
        KelConfig_Version = "FLA";
    }
    void TearDown() override {
        // The tests switch to "CD" or "DVD" and raise the panorama size to 1024, so both are put
        // back before the base fixture tears down and the next test starts.
        KelConfig_Version = "FLA";
        KelConfig_WarpRes = 512;
        MenuPageTest::TearDown();
    }

    // Looks an element up by name. A missing one fails the test with its name and returns one
    // shared static blank element, so the caller's expectations read defaults instead of
    // dereferencing null. Writes through that blank element persist across calls.
    static CElementInterface& E(CInterface& p_Page, const char* p_Name) {
        CElementInterface* e = p_Page.FindElement(p_Name);
        EXPECT_NE(e, nullptr) << p_Name;
        static CElementInterface none;
        return e ? *e : none;
    }

    // The game menu with its two buttons that open the settings pages.
    void GameMenu() {
        // Both buttons are animated images. The sound and options pages stay in state 0 while
        // their opener on this page still has `animating` set.
        Page(Menu_PagePrinc, "i_princ",
             {{"BT_IMG_ANIME", "BT_OUTIL", 10, 10, 6, {{"fps", "15"}}},
              {"BT_IMG_ANIME", "BT_OPTION", 10, 30, 6, {{"fps", "15"}}}});
    }

    // A page entered from its opener: state 0 until the opener stops, then 1.
    template <class Handler> void Enter(std::int32_t p_Page, Handler p_Handler) {
        // The handler runs one frame. With the opener idle, that one frame must complete the
        // entry, which the assertion checks as state 1.
        Menu_CurrentPage = p_Page;
        Menu_PageState = 0;
        p_Handler();
        ASSERT_EQ(Menu_PageState, 1);
    }

    // Four sliders stacked 30 apart from y 100, each with the same xmin/xmax bounds, plus a back
    // button; the page's handler reads the sliders by these names.
    void SoundPage() {
        std::vector<Spec> specs;
        int y = 100;
        // The order gives master at y 100, music 130, effects 160 and voices 190.
        for (const char* slider : {"SL_MASTER", "SL_MUSIC", "SL_SFX", "SL_VOICE"}) {
            specs.push_back({"SLIDER", slider, 100, y, 20, {{"xmin", "128"}, {"xmax", "384"}}, "", 250});
            y += 30;
        }
        specs.push_back({"BT_ANIME", "BT_BACK", 10, 400, 4});
        Page(Menu_PageOutil, "i_outil", specs);
    }

    // Each smoothing and depth button names its partner through "link", so clicking one flips the
    // pair. BT_RESOLUTION, the only BT_LOCK1, cycles through sizes instead of toggling.
    void OptionPage() {
        Page(Menu_PageOption, "i_option",
             {{"BT_LOCK1", "BT_RESOLUTION", 10, 10, 3},
              {"BT_LOCK", "BT_SMOOTH", 10, 30, 3, {{"link", "BT_NOSMOOTH"}}},
              {"BT_LOCK", "BT_NOSMOOTH", 40, 30, 3, {{"link", "BT_SMOOTH"}}},
              {"BT_LOCK", "BT_32BITS", 10, 50, 3, {{"link", "BT_16BITS"}}},
              {"BT_LOCK", "BT_16BITS", 40, 50, 3, {{"link", "BT_32BITS"}}},
              {"BT_LOCK", "BT_VISEUR", 10, 70, 3},
              {"BT_LOCK", "BT_SOURIS", 10, 90, 3},
              {"BT_LOCK", "BT_TITRE", 10, 110, 3},
              {"BT_LOCK", "BT_TEXTURE", 10, 130, 3},
              {"IMG", "LED_text", 40, 130, 2},
              {"BT_IMG_ANIME", "BT_LANGUE", 10, 150, 6, {{"fps", "15"}}},
              {"BT_ANIME", "BT_BACK", 10, 400, 4}});
    }

    // The options page active on the display as it is.
    void EnterOptions() {
        // A page is built only when its element list is empty, so a test that reset the menu gets
        // fresh pages and one that built its own keeps them. Page 5 is the options page.
        if (Menu_PagePrinc.elements.empty()) GameMenu();
        if (Menu_PageOption.elements.empty()) OptionPage();
        Enter(5, P_Option);
    }

    // A click is only recorded on the element; one frame of the handler is needed for it to take
    // effect.
    void ClickOption(const char* p_Name) {
        Click(Menu_PageOption, p_Name);
        P_Option();
    }
};

// --- Sound page -----------------------------------------------------------------------------

TEST_F(SettingsTest, TheSlidersFollowTheVolumesUntilTheOpenerStopsThenADragSetsAVolume) {
    // Volumes show as slider frames of volume / 5, truncated: 99 gives 19, 50 gives 10, 37 gives
    // 7, and later 80 gives 16.
    GameMenu();
    SoundPage();
    KelSound_GlobalVolume = 99;
    KelSound_MusicVolume = 50;
    KelSound_SfxVolume = 0;
    KelSound_VoicesVolume = 37;
    Menu_CurrentPage = 4;
    // While the opener animates, the page is still entering, yet it already copies the volumes
    // onto the sliders each frame.
    E(Menu_PagePrinc, "BT_OUTIL").animating = true;
    P_Outil();
    EXPECT_EQ(Menu_PageState, 0) << "waits for the game menu's button";
    EXPECT_EQ(E(Menu_PageOutil, "SL_MASTER").frame, 19) << "99 shows as 19";
    EXPECT_EQ(E(Menu_PageOutil, "SL_MUSIC").frame, 10);
    EXPECT_EQ(E(Menu_PageOutil, "SL_SFX").frame, 0);
    EXPECT_EQ(E(Menu_PageOutil, "SL_VOICE").frame, 7);
    KelSound_MusicVolume = 80; // every frame of the entry
    P_Outil();
    EXPECT_EQ(E(Menu_PageOutil, "SL_MUSIC").frame, 16);
    // Once the opener stops, the next frame finishes the entry and turns the page's bubbles on.
    E(Menu_PagePrinc, "BT_OUTIL").animating = false;
    P_Outil();
    ASSERT_EQ(Menu_PageState, 1);
    EXPECT_TRUE(Menu_PageOutil.bullesOn);

    // Held on the music slider's right end (the track runs 100..300 at 800): frame 19, volume 95.
    Mouse(299, E(Menu_PageOutil, "SL_MUSIC").y0 + 2);
    // Both flags are set for a drag. While LeftHeld is 1, the slider follows the mouse and the
    // click stays pending.
    KelMouse_LeftClick = KelMouse_LeftHeld = 1;
    P_Outil();
    EXPECT_EQ(E(Menu_PageOutil, "SL_MUSIC").frame, 19);
    // The frame the drag reached is turned back into a volume as frame × 5: 19 gives 95.
    EXPECT_EQ(KelSound_MusicVolume, 95);
    // Dragging one slider sets only its own volume.
    EXPECT_EQ(KelSound_GlobalVolume, 99);
    EXPECT_EQ(KelMouse_LeftClick, 1) << "the click waits while the button is held";
    // Let go on the slider: the click is consumed, nothing else happens.
    KelMouse_LeftHeld = 0;
    P_Outil();
    EXPECT_EQ(KelMouse_LeftClick, 0);
    EXPECT_EQ(Menu_CurrentPage, 4);
    // Back leaves for page 1, the game menu, and resets the state so that page runs its own entry.
    Click(Menu_PageOutil, "BT_BACK");
    P_Outil();
    EXPECT_EQ(Menu_CurrentPage, 1);
    EXPECT_EQ(Menu_PageState, 0);
}

// A page lacking the sliders still enters, and the missing-element message is logged once even
// though the page is entered twice.
TEST_F(SettingsTest, ASoundPageWithoutASliderLogsItAndGoesOn) {
    GameMenu();
    Page(Menu_PageOutil, "i_outil", {{"BT_ANIME", "BT_BACK", 10, 400, 4}});
    Enter(4, P_Outil);
    Enter(4, P_Outil);
    EXPECT_EQ(Count("la page i_outil n'a pas d'élément SL_MUSIC"), 1u);
}

// --- Options page ---------------------------------------------------------------------------

TEST_F(SettingsTest, TheOptionsPageShowsTheSettingsItEntersWith) {
    // One case per install: the display it opens with, the smoothing setting and the version
    // string.
    struct Case {
        bool smooth;
        PixelFormatId format;
        int width, height;
        const char* version;
    };
    // A 32-bit 800 × 600 smoothed hard-disk install, then a 16-bit 640 × 480 unsmoothed CD
    // install.
    for (const Case c :
         {Case{true, PIXFMT_X8R8G8B8, 800, 600, "FLA"}, Case{false, PIXFMT_R5G6B5, 640, 480, "CD"}}) {
        SCOPED_TRACE(c.version);
        // Menu_Reset comes before each case; EnterOptions then builds again any page whose element
        // list is empty.
        Menu_Reset();
        Open(c.width, c.height, c.format);
        KelDisplay_SetSmooth(c.smooth);
        KelConfig_Version = c.version;
        // Set to 1024 before entry, so the last check shows whether entering forces it back to
        // 512.
        KelConfig_WarpRes = 1024;
        KelConfig_Cursor = 1;
        KelConfig_InvertMouseY = 1;
        KelConfig_SubTitleOn = 0;
        EnterOptions();
        // The toggle matching the current state shows frame 2 and is locked (neither clickable nor
        // selectable); its partner shows frame 0 and stays live.
        CElementInterface& active = E(Menu_PageOption, c.smooth ? "BT_SMOOTH" : "BT_NOSMOOTH");
        CElementInterface& other = E(Menu_PageOption, c.smooth ? "BT_NOSMOOTH" : "BT_SMOOTH");
        EXPECT_EQ(active.frame, 2);
        EXPECT_FALSE(active.clickable || active.selectable);
        EXPECT_EQ(other.frame, 0);
        EXPECT_TRUE(other.clickable && other.selectable);
        const bool sixteen = c.format == PIXFMT_R5G6B5;
        EXPECT_EQ(E(Menu_PageOption, sixteen ? "BT_16BITS" : "BT_32BITS").frame, 2);
        EXPECT_TRUE(E(Menu_PageOption, sixteen ? "BT_32BITS" : "BT_16BITS").clickable);
        // The resolution button's frame follows the width: 0 at 640, 1 at 800.
        EXPECT_EQ(E(Menu_PageOption, "BT_RESOLUTION").frame, c.width == 640 ? 0 : 1);
        // Cursor and inverted mouse are set to 1 and show frame 2; subtitles are 0 and show frame
        // 0.
        EXPECT_EQ(E(Menu_PageOption, "BT_VISEUR").frame, 2);
        EXPECT_EQ(E(Menu_PageOption, "BT_SOURIS").frame, 2);
        EXPECT_EQ(E(Menu_PageOption, "BT_TITRE").frame, 0);
        // Entering leaves nothing pending: no resolution index (-1), no display-change flag, and a
        // pending format equal to the display's current one.
        EXPECT_EQ(Menu_PendingResolution, -1);
        EXPECT_FALSE(Menu_DisplayChange);
        CPixelFormat format;
        KelDisplay_GetPixelFormat(format);
        EXPECT_TRUE(Menu_PendingFormat == format);
        // A CD install has the panoramas of 512 only, and no texture button.
        const bool cd = std::string(c.version) == "CD";
        EXPECT_EQ(E(Menu_PageOption, "BT_TEXTURE").frame, cd ? 0 : 2);
        EXPECT_EQ(E(Menu_PageOption, "BT_TEXTURE").clickable, !cd);
        if (cd) {
            EXPECT_FALSE(E(Menu_PageOption, "LED_text").clickable);
        }
        EXPECT_EQ(KelConfig_WarpRes, cd ? 512 : 1024);
    }
}

// A window takes the depth chosen as a full screen does: the page offers the other one, a change
// of size keeps the depth, and a change of depth applied from the page is the window's and the
// configuration's.
TEST_F(SettingsTest, InAWindowTheDepthIsChosenAsInFullScreen) {
    // A game started in a 16-bit window: the pages and the sprite library start at that depth.
    Menu_Reset();
    // The library is marked stopped, so the depth it starts at comes from opening this window.
    KelSpr_LibraryStarted = false;
    // The last argument opens a window rather than a full screen, as checked later by
    // KelDisplay_IsFullScreen.
    Open(800, 600, PIXFMT_R5G6B5, false);
    const auto depth = [] {
        CPixelFormat used;
        KelDisplay_GetPixelFormat(used);
        return used.m_BitsPerPixel;
    };
    ASSERT_EQ(depth(), 16u);
    EnterOptions();
    EXPECT_EQ(E(Menu_PageOption, "BT_16BITS").frame, 2);
    EXPECT_FALSE(E(Menu_PageOption, "BT_16BITS").clickable);
    EXPECT_EQ(E(Menu_PageOption, "BT_32BITS").frame, 0);
    EXPECT_TRUE(E(Menu_PageOption, "BT_32BITS").clickable && E(Menu_PageOption, "BT_32BITS").selectable);
    // Back applies the pending size.
    ClickOption("BT_RESOLUTION"); // 800 to 1024
    ClickOption("BT_BACK");
    ASSERT_EQ(KelDisplay_GetWindowWidth(), 1024);
    EXPECT_EQ(depth(), 16u);
    // The written configuration names the resolution, but no pixel format, since the depth was not
    // changed.
    KelConfig_MainWrite();
    std::string written = tree->Read("Datas/Kelmora3.cfg");
    EXPECT_NE(written.find("Resolution"), std::string::npos) << written;
    EXPECT_EQ(written.find("PixelFormat"), std::string::npos) << written;

    // The second visit changes only the depth, applied on the window itself. The menu surface is
    // made again at 32 bits and the configuration records "32bits".
    EnterOptions();
    ClickOption("BT_32BITS");
    ClickOption("BT_BACK");
    EXPECT_FALSE(KelDisplay_IsFullScreen());
    EXPECT_EQ(depth(), 32u);
    EXPECT_TRUE(Menu_Surface.m_PixelFormat == CPixelFormat().SetById(PIXFMT_X8R8G8B8));
    KelConfig_MainWrite();
    written = tree->Read("Datas/Kelmora3.cfg");
    EXPECT_NE(written.find("PixelFormat\t\t= 32bits"), std::string::npos) << written;
}

// Toggles such as smoothing, subtitles, mouse and texture size take effect on their click. The
// depth and size are only recorded as pending, with Menu_DisplayChange set, until BT_BACK.
TEST_F(SettingsTest, ClicksSetTheTogglesAtOnceAndTheDisplayChangesWait) {
    EnterOptions();
    ClickOption("BT_NOSMOOTH");
    EXPECT_FALSE(KelDisplay_IsSmooth());
    EXPECT_EQ(E(Menu_PageOption, "BT_NOSMOOTH").frame, 2) << "the pair flipped by its link";
    ClickOption("BT_SMOOTH");
    EXPECT_TRUE(KelDisplay_IsSmooth());
    ClickOption("BT_TITRE"); // on (1) to off: frame 0
    EXPECT_EQ(KelConfig_SubTitleOn, 0);
    ClickOption("BT_SOURIS");
    EXPECT_EQ(KelConfig_InvertMouseY, 1);
    // From 32 bits, the 16-bit click leaves only a pending format of 16 bits per pixel.
    ClickOption("BT_16BITS");
    EXPECT_EQ(Menu_PendingFormat.m_BitsPerPixel, 16u);
    EXPECT_TRUE(Menu_DisplayChange);
    // The panorama size doubles at once, while the video size stays the display's 800 × 600.
    ClickOption("BT_TEXTURE"); // 512 to 1024
    EXPECT_EQ(KelConfig_WarpRes, 1024);
    EXPECT_EQ(KelConfig_HnmSize[0], 800);
    EXPECT_EQ(KelConfig_HnmSize[1], 600);
    // 800 x 600: the ring of sizes goes to 1024, to 640, then back to the size shown.
    for (const std::int16_t pending : {2, 0, -1}) {
        // Starting at 800, the first click gives pending index 2 (1024), the second 0 (640), and
        // the third -1, because the ring is back at the size shown.
        ClickOption("BT_RESOLUTION");
        EXPECT_EQ(Menu_PendingResolution, pending);
    }
    // Each click was consumed by its frame, so none is left for the next one.
    EXPECT_EQ(KelMouse_LeftClick, 0);
    EXPECT_EQ(KelDisplay_GetWindowWidth(), 800) << "nothing applied before BT_BACK";
}

TEST_F(SettingsTest, TheSameSizeChosenAgainLeavesNothingToApply) {
    // Three clicks bring the ring back to the size shown, so BT_BACK finds nothing pending and
    // must not rebuild the display.
    EnterOptions();
    // The sprites draw on the display's working surface (the fixture's choice); a display change
    // would point them at the menu surface it makes again.
    const void* working = KelDisplay_GetWorkingSurface()->m_Pixels;
    ASSERT_EQ(KelSpr_Target.Pixels, working);
    for (int i = 0; i < 3; ++i)
        ClickOption("BT_RESOLUTION");
    ClickOption("BT_BACK");
    EXPECT_EQ(Menu_CurrentPage, 1);
    EXPECT_EQ(Menu_PageState, 0);
    // Had the display been made again, the sprite target would have moved to the new menu surface.
    EXPECT_EQ(KelSpr_Target.Pixels, working) << "nothing made again";
    EXPECT_TRUE(KelSpr_LibraryStarted);
}

// One depth click and two size clicks (800 to 1024 to 640) are applied together by the single
// BT_BACK.
TEST_F(SettingsTest, BackAppliesTheSizeAndFormatAndRemakesTheMenuSurface) {
    EnterOptions();
    ClickOption("BT_16BITS");
    for (int i = 0; i < 2; ++i) // 640 x 480
        ClickOption("BT_RESOLUTION");
    ClickOption("BT_BACK");
    EXPECT_EQ(KelDisplay_GetWindowWidth(), 640);
    EXPECT_EQ(KelDisplay_GetWindowHeight(), 480);
    CPixelFormat format;
    KelDisplay_GetPixelFormat(format);
    EXPECT_EQ(format.m_BitsPerPixel, 16u);
    // The menu surface is made again at the new size and in exactly the display's new format.
    EXPECT_EQ(Menu_Surface.m_Width, 640u);
    EXPECT_EQ(Menu_Surface.m_Height, 480u);
    EXPECT_TRUE(Menu_Surface.m_PixelFormat == format);
    EXPECT_TRUE(KelSpr_LibraryStarted) << "started again on the new format";
    // After applying, nothing stays pending, so a later BT_BACK would apply nothing.
    EXPECT_EQ(Menu_PendingResolution, -1);
    EXPECT_FALSE(Menu_DisplayChange);
    EXPECT_EQ(KelWarp_GetFaces()[0].m_PixelFormat.m_BitsPerPixel, 16u) << "the warp view made again";
}

// A texture change alone also rebuilds on BT_BACK, keeping the 800 × 600 size, and the warp view's
// faces follow the new panorama size of 1024.
TEST_F(SettingsTest, TheTextureSizeAloneRemakesTheDisplayAtItsSizeAndRestartsTheSprites) {
    EnterOptions();
    ClickOption("BT_TEXTURE");
    // Before BT_BACK the sprites still draw on the working surface, so the later check shows they
    // moved.
    ASSERT_EQ(KelSpr_Target.Pixels, KelDisplay_GetWorkingSurface()->m_Pixels);
    ClickOption("BT_BACK");
    // The menu surface made again and the sprites, started again, drawing on it.
    EXPECT_EQ(KelSpr_Target.Pixels, Menu_Surface.m_Pixels) << "the sprites on the menu surface made again";
    // The sprite clip is reset to the remade surface's height, 600.
    EXPECT_EQ(KelSpr_Target.ClipBottom, 600);
    EXPECT_TRUE(KelSpr_LibraryStarted);
    EXPECT_EQ(Menu_Surface.m_Width, 800u);
    EXPECT_EQ(KelDisplay_GetWindowWidth(), 800);
    EXPECT_EQ(KelWarp_GetFaces()[0].m_Width, 1024u) << "faces of the new size";
}

TEST_F(SettingsTest, ASizeTheDisplayLacksIsRefusedAndTheMenusKeepTheirSize) {
    // Only 800 × 600 at 32 bits is offered; this must be set before Open, which reads the modes.
    platform::SetOfferedDisplayModes({{800, 600, 32}});
    Open(800, 600); // the driver's modes are read as the window opens
    EnterOptions();
    // Two clicks make 640 × 480 pending. On BT_BACK that mode is refused and logged, and the menus
    // keep 800 × 600 but still return to the game menu.
    for (int i = 0; i < 2; ++i)
        ClickOption("BT_RESOLUTION");
    ClickOption("BT_BACK");
    EXPECT_EQ(Count("le mode 640 x 480 en 32 bits n'est pas disponible"), 1u);
    EXPECT_EQ(KelDisplay_GetWindowWidth(), 800);
    EXPECT_EQ(Menu_Surface.m_Width, 800u);
    EXPECT_EQ(Menu_Surface.m_Height, 600u);
    EXPECT_EQ(Menu_CurrentPage, 1);
}

TEST_F(SettingsTest, ADvdInstallChecksItsFaceOnEveryBackAndTheLanguagePageKeepsTheChanges) {
    // A DVD install with one drive holding the 512 face's marker file.
    KelConfig_Version = "DVD";
    platform::SetDiscFolders({tree->Root() + "/dvd"}, false);
    tree->WriteAt("dvd/Kelmora512.dvd", "");
    KelCdPath_FindCdDrives();
    Page(Menu_PageLangue, "i_langue_dvd",
         {{"BT_ANIME", "BT_BACK", 10, 400, 4}, {"IMG", "LED_LG", 0, 0, 2}, {"IMG", "LED_ST", 30, 0, 2}});
    EnterOptions();
    // BT_BACK checks the DVD face even when nothing changed, which is the first log of the found
    // face.
    ClickOption("BT_BACK");
    EXPECT_EQ(Count("Face DVD 512 trouvée"), 1u) << "without a change too";
    // The options page is entered again directly, since the game menu's opener is not animating.
    Enter(5, P_Option);
    ClickOption("BT_RESOLUTION"); // 1024 x 768 waits
    ClickOption("BT_LANGUE");
    ASSERT_EQ(Menu_CurrentPage, 6);
    E(Menu_PageOption, "BT_LANGUE").animating = false; // its click played
    // Back from the language page returns to page 5 in state 1, skipping the options entry. The
    // entry would otherwise have cleared the pending 1024 size.
    Enter(6, P_Langue);
    Click(Menu_PageLangue, "BT_BACK");
    P_Langue();
    EXPECT_EQ(Menu_CurrentPage, 5);
    EXPECT_EQ(Menu_PageState, 1) << "the options page without its entry";
    EXPECT_EQ(Menu_PendingResolution, 2);
    // The size applied by this later BT_BACK triggers the face check a second time.
    ClickOption("BT_BACK");
    EXPECT_EQ(KelDisplay_GetWindowWidth(), 1024);
    EXPECT_EQ(Count("Face DVD 512 trouvée"), 2u);
}

// --- Language rings and page ----------------------------------------------------------------

class LanguageTest : public SettingsTest {
protected:
    // Slots LANGUE1.. with the codes given, and the arrows.
    void Ring(const std::vector<std::string>& p_Codes, const std::vector<int>& p_Slots = {}) {
        // For each code, a LANGUE slot with image prefix "lan_<code>_" and a SOUSTITRE slot with
        // "st_<code>_", numbered 1.. or from p_Slots so a gap can be made. Then come the four
        // arrows, the two lights and BT_BACK, on the page i_langue_fra.
        std::vector<Spec> specs;
        for (std::size_t i = 0; i < p_Codes.size(); ++i) {
            const int slot = p_Slots.empty() ? int(i) + 1 : p_Slots[i];
            specs.push_back(
                {"IMG", "LANGUE" + std::to_string(slot), 10, 20 * int(i), 6, {}, "lan_" + p_Codes[i] + "_"});
            specs.push_back({"IMG",
                             "SOUSTITRE" + std::to_string(slot),
                             300,
                             20 * int(i),
                             6,
                             {},
                             "st_" + p_Codes[i] + "_"});
        }
        for (const char* arrow : {"BT_LG_UP", "BT_LG_DN", "BT_ST_UP", "BT_ST_DN"})
            specs.push_back({"BT_ANIME", arrow, 500, 20 * int(specs.size()), 4});
        specs.push_back({"IMG", "LED_LG", 600, 0, 2});
        specs.push_back({"IMG", "LED_ST", 600, 30, 2});
        specs.push_back({"BT_ANIME", "BT_BACK", 10, 400, 4});
        Page(Menu_PageLangue, "i_langue_fra", specs);
    }

    // The frames of slots 1..p_Count as one string of digits, e.g. "01552", for a one-line
    // comparison of a whole ring.
    std::string RingFrames(const char* p_Prefix, int p_Count) {
        std::string frames;
        for (int i = 1; i <= p_Count; ++i)
            frames += std::to_string(E(Menu_PageLangue, (p_Prefix + std::to_string(i)).c_str()).frame);
        return frames;
    }

    // All LANGUE slots are hidden before the ring is shown again, so a slot that is no longer a
    // neighbour does not keep its old frame.
    void Show() {
        Menu_HideList(&Menu_PageLangue, "LANGUE");
        Menu_ShowLangue(&Menu_PageLangue);
    }
};

TEST_F(LanguageTest, TheRingShowsTheCurrentLanguageItsNeighboursAndHidesTheRest) {
    Ring({"fra", "usa", "ger", "ita", "spa"});
    EXPECT_EQ(Menu_CountLangue(&Menu_PageLangue), 5);
    Show();
    // With fra current, the frames read 0 for the current slot, 1 for the next (usa), 2 for the
    // previous (spa, wrapping from the first) and 5 for each hidden slot.
    EXPECT_EQ(RingFrames("LANGUE", 5), "01552");
    // +1 from the last slot gives the first, -1 from the first the last.
    KelConfig_Langue = "spa";
    Menu_StepLangue(&Menu_PageLangue, 1);
    EXPECT_EQ(std::string(KelConfig_Langue.c_str()), "fra");
    Menu_StepLangue(&Menu_PageLangue, -1);
    EXPECT_EQ(std::string(KelConfig_Langue.c_str()), "spa");
    Menu_StepLangue(&Menu_PageLangue, -1);
    EXPECT_EQ(std::string(KelConfig_Langue.c_str()), "ita");
    // A step also sets the language folder, the code followed by a backslash.
    EXPECT_EQ(std::string(KelConfig_LangueDir.c_str()), "ita\\");
    Show();
    // With ita in slot 4, slot 3 is previous (2), slot 5 next (1), and slots 1 and 2 are hidden:
    // "55201".
    EXPECT_EQ(RingFrames("LANGUE", 5), "55201");
    // The subtitle ring keeps its own code.
    Menu_StepSousTitre(&Menu_PageLangue, 1);
    EXPECT_EQ(std::string(KelConfig_SousTitre.c_str()), "usa");
    EXPECT_EQ(std::string(KelConfig_SousTitreDir.c_str()), "usa\\");
    EXPECT_EQ(std::string(KelConfig_Langue.c_str()), "ita");
}

TEST_F(LanguageTest, SmallRingsGapsAndAnUnknownLanguage) {
    // One slot: its arrows cannot be hovered or clicked.
    Ring({"fra"});
    Show();
    // With a single slot there is nowhere to step, so its arrows are neither selectable nor
    // clickable.
    EXPECT_FALSE(E(Menu_PageLangue, "BT_LG_UP").selectable || E(Menu_PageLangue, "BT_LG_UP").clickable);
    EXPECT_FALSE(E(Menu_PageLangue, "BT_LG_DN").clickable);
    // Two slots: the other one is both previous and next, shown as next.
    Menu_Reset();
    Ring({"fra", "usa"});
    Show();
    EXPECT_EQ(RingFrames("LANGUE", 2), "01");
    // A gap ends the list: LANGUE4 is never touched.
    Menu_Reset();
    // Slots 1, 2 and 4: the count stops at the missing slot 3, giving 2.
    Ring({"fra", "usa", "ger"}, {1, 2, 4});
    EXPECT_EQ(Menu_CountLangue(&Menu_PageLangue), 2);
    // A frame is set by hand so the check after Show proves slot 4 was not touched.
    E(Menu_PageLangue, "LANGUE4").frame = 3;
    Show();
    EXPECT_EQ(E(Menu_PageLangue, "LANGUE4").frame, 3);
    // No label for the configured language: the ring stays hidden, a step counts from slot 0.
    Menu_Reset();
    // The configured language has no slot in this ring.
    Ring({"usa", "ger", "ita"});
    Show();
    EXPECT_EQ(RingFrames("LANGUE", 3), "555");
    // From the unplaced language, -1 gives ita and, after setting "xyz", +1 gives usa.
    Menu_StepLangue(&Menu_PageLangue, -1);
    EXPECT_EQ(std::string(KelConfig_Langue.c_str()), "ita");
    KelConfig_Langue = "xyz";
    Menu_StepLangue(&Menu_PageLangue, 1);
    EXPECT_EQ(std::string(KelConfig_Langue.c_str()), "usa");
}

TEST_F(LanguageTest, ThePageStepsItsRingsAndBackReloadsTheTextsOfTheNewLanguage) {
    // A three-code ring, the options page holding the opener, and two other pages with texts
    // written in fra and ger, so the test can see which pages read their texts again.
    Ring({"fra", "usa", "ger"});
    OptionPage();
    Page(Menu_PageDebut, "i_debut", {{"BT_ANIME", "BT_LOAD1", 10, 10, 4}});
    Page(Menu_PageSave, "i_save", {{"BT_ANIME", "BT_YES", 10, 10, 4}});
    for (const char* language : {"fra", "ger"}) {
        tree->Write(std::string("loc/text/") + language + "/i_debut.txt",
                    tools::WritePageText({{"BT_LOAD1", std::string("debut ") + language, std::nullopt}}));
        tree->Write(std::string("loc/text/") + language + "/i_save.txt",
                    tools::WritePageText({{"BT_YES", std::string("save ") + language, std::nullopt}}));
    }
    // Both pages first read their texts through KelFile_GetTextPath, as the configuration stands
    // before any step.
    Menu_PageDebut.LoadText(KelFile_GetTextPath("i_debut.txt"));
    Menu_PageSave.LoadText(KelFile_GetTextPath("i_save.txt"));
    // On a CD install the language ring is locked while the subtitle ring stays live.
    KelConfig_Version = "CD";
    E(Menu_PageOption, "BT_LANGUE").animating = true;
    Menu_CurrentPage = 6;
    // Page 6 stays in state 0 while the options page's BT_LANGUE animates, and enters on the first
    // frame after it stops.
    P_Langue();
    EXPECT_EQ(Menu_PageState, 0) << "waits for the options page's button";
    E(Menu_PageOption, "BT_LANGUE").animating = false;
    P_Langue();
    ASSERT_EQ(Menu_PageState, 1);
    // Both rings start at fra: current, next and previous read "012".
    EXPECT_EQ(RingFrames("LANGUE", 3), "012");
    EXPECT_EQ(RingFrames("SOUSTITRE", 3), "012");
    EXPECT_FALSE(E(Menu_PageLangue, "BT_LG_UP").clickable) << "a CD install keeps its language";
    EXPECT_TRUE(E(Menu_PageLangue, "BT_ST_UP").clickable);

    // BT_ST_UP steps from fra back to ger, wrapping. The ring then reads 1 for fra (next), 2 for
    // usa (previous) and 0 for ger.
    Click(Menu_PageLangue, "BT_ST_UP");
    P_Langue();
    EXPECT_EQ(std::string(KelConfig_SousTitre.c_str()), "ger");
    EXPECT_EQ(RingFrames("SOUSTITRE", 3), "120");
    // The subtitle light is lit only for the frame of the click; the next frame puts it back to 0.
    EXPECT_EQ(E(Menu_PageLangue, "LED_ST").frame, 1) << "lit in the frame of the click";
    P_Langue();
    EXPECT_EQ(E(Menu_PageLangue, "LED_ST").frame, 0);
    EXPECT_EQ(Menu_CurrentPage, 6) << "only BT_BACK leaves";

    // Back returns to the options page already entered. The i_debut page's text is read again from
    // the new folder, while i_save keeps what it had.
    Click(Menu_PageLangue, "BT_BACK");
    P_Langue();
    EXPECT_EQ(Menu_CurrentPage, 5);
    EXPECT_EQ(Menu_PageState, 1);
    EXPECT_EQ(std::string(E(Menu_PageDebut, "BT_LOAD1").bulleText.c_str()), "debut ger");
    EXPECT_EQ(std::string(E(Menu_PageSave, "BT_YES").bulleText.c_str()), "save fra") << "not read again";
}

// --- Disc prompt ----------------------------------------------------------------------------

class DiscPromptTest : public SettingsTest {
protected:
    // Builds the prompt page with four backgrounds carrying bubbles and the two "needed" images.
    // Three empty folders stand for the drives, d1 to d3.
    void SetUp() override {
        SettingsTest::SetUp();
        std::vector<Spec> specs;
        for (const char* background : {"CD_FOND", "DVD512_FOND", "DVD1024_FOND", "DVDRETURN_FOND"})
            specs.push_back({"IMG", background, 0, 0, 1, {{"bulle", "on"}}});
        specs.push_back({"IMG", "IMG_CDNEEDED", 300, 10, 3});
        specs.push_back({"IMG", "IMG_DVDNEEDED", 300, 40, 1});
        Page(Menu_PageCdChange, "i_cdchange", specs);
        // Each element's bubble text is "message <name>". Elements whose name does not start with
        // 'I' (the backgrounds) are marked hovered, so their bubbles can show once the delay has
        // passed.
        for (CElementInterface& e : Menu_PageCdChange.elements) {
            e.bulleText = ("message " + std::string(e.nomref.c_str())).c_str();
            if (e.nomref.c_str()[0] != 'I') e.hovered = true;
        }
        for (const char* drive : {"d1", "d2", "d3"})
            std::filesystem::create_directories(tree->Root() + "/" + drive);
        // The three folders are registered as disc drives and found before any test asks for a
        // disc.
        platform::SetDiscFolders({tree->Root() + "/d1", tree->Root() + "/d2", tree->Root() + "/d3"}, false);
        KelCdPath_FindCdDrives();
        clock.Advance(1.0); // the message's hover delay
    }
    void TearDown() override {
        // The hook is cleared because a test's lambda captures that test's locals, which are gone
        // after it ends.
        Menu_SetDiscPromptIdleHook(nullptr);
        SettingsTest::TearDown();
    }

    // The marker of a disc in drive n (d:, e:, f:).
    void Insert(int p_Drive, const std::string& p_Marker) {
        // An empty marker file is enough for a drive to hold that disc.
        tree->WriteAt("d" + std::to_string(p_Drive) + "/" + p_Marker, "");
    }
    // Posting to the game window's queue lets the prompt's own message loop see the click or key.
    static void Post(std::uint32_t p_Message, platform::WPARAM p_WParam) {
        platform::PostMessage(KelDisplay_GetWindowHandle(), p_Message, p_WParam, 0);
    }
    static bool Displayed(const char* p_Name) { return Menu_PageCdChange.FindElement(p_Name)->displayed; }
};

TEST_F(DiscPromptTest, AHardDiskInstallOrADiscInItsDriveAsksNothing) {
    // This hook fails the test if any prompt loop runs an idle frame.
    Menu_SetDiscPromptIdleHook([] { FAIL() << "no prompt"; });
    KelConfig_Version = "FLA";
    Menu_TestChangeCD(7);
    EXPECT_EQ(Count("  Version Flat => Test OK"), 1u);
    EXPECT_EQ(Menu_NeededDiscs, 7);
    KelConfig_Version = "CD";
    Insert(2, "Kelmora3.cd2");
    Menu_TestChangeCD(7);
    EXPECT_EQ(std::string(KelFile_DiscRoot.c_str()), "e:\\");
    EXPECT_EQ(Count("   ---> Test OK"), 1u);
    // A mask of no known disc before any was asked: logged, no prompt.
    Menu_TestChangeCD(8);
    // A mask with no known disc is logged but still stored as the needed mask.
    EXPECT_EQ(Count("masque de disques 8 sans disque connu"), 1u);
    EXPECT_EQ(Menu_NeededDiscs, 8);
    // 0 re-checks only on a DVD install.
    Menu_TestChangeCD(0);
    EXPECT_EQ(Menu_NeededDiscs, 8);
    EXPECT_EQ(Count("  Version Flat => Test OK"), 2u);
}

TEST_F(DiscPromptTest, ARetryLooksOnlyForTheDiscAskedForAndTheMessageFallsAndRests) {
    // Disc 1 sits in the first drive while mask 6 asks for disc 2, so the prompt opens and runs
    // its loop, calling the hook each idle frame.
    KelConfig_Version = "CD";
    Insert(1, "Kelmora3.cd1");
    std::vector<std::int32_t> heights;
    int idle = 0, restingFrames = -1;
    std::uint64_t restSerial = 0;
    Menu_SetDiscPromptIdleHook([&] {
        ++idle;
        // Mouse heights are collected only until the message rests, and only when they change, so
        // a held height counts once.
        if (restingFrames < 0 && (heights.empty() || heights.back() != KelMouse_Y))
            heights.push_back(KelMouse_Y);
        // The first idle frame shows the CD layout: disc 2 required, the CD background, and the
        // mouse moved to x 50.
        if (idle == 1) {
            EXPECT_EQ(Menu_RequiredDisc, 2);
            EXPECT_EQ(Menu_PageCdChange.FindElement("IMG_CDNEEDED")->frame, 1);
            EXPECT_TRUE(Displayed("CD_FOND"));
            EXPECT_FALSE(Displayed("DVDRETURN_FOND"));
            EXPECT_EQ(KelMouse_X, 50);
        }
        // The exact 0.9 compare marks the frame the message came to rest; from then on frames are
        // counted.
        if (restingFrames < 0 && Menu_DiscPromptPosition() == 0.9) {
            restSerial = platform::LastPresentedFrame().serial;
            restingFrames = 0;
        } else if (restingFrames >= 0 && ++restingFrames == 50) {
            EXPECT_EQ(platform::LastPresentedFrame().serial, restSerial) << "no redraw while resting";
            // Disc 3 is inserted and a click retries, but the retry looks only for disc 2 and
            // fails.
            Insert(3, "Kelmora3.cd3"); // CD 3 would have passed the first test, not a retry
            Post(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON);
        } else if (restingFrames == 60) {
            Insert(2, "Kelmora3.cd2");
            Post(platform::WM_KEYDOWN, 'A'); // any key but Escape retries
        }
        // Each idle frame advances the manual clock 5 ms, so the message keeps moving between
        // frames.
        clock.Advance(0.005);
    });
    Menu_TestChangeCD(6);
    EXPECT_EQ(std::string(KelFile_DiscRoot.c_str()), "e:\\");
    // Two retries: the click that failed and the key that finds disc 2 in e:.
    EXPECT_EQ(Count("retry = true"), 2u);
    EXPECT_EQ(Count("Path CD retry : f:"), 0u);
    EXPECT_EQ(Count("Path CD trouvé : e:"), 1u);
    // From a tenth of 600 down to nine tenths, with a bounce on the way.
    ASSERT_GT(heights.size(), 10u);
    // At 600 pixels high, the first step gives 0.12 × 600 = 72, and the resting height is 0.9 ×
    // 600 = 540.
    EXPECT_EQ(heights.front(), 72) << "the first step at once: 0.1 + 0.02";
    EXPECT_EQ(heights.back(), 540) << "trunc(0.9 x 600)";
    EXPECT_FALSE(std::is_sorted(heights.begin(), heights.end())) << "it bounced";
}

// Closing the window while the prompt waits ends the game, as Escape does.
TEST_F(DiscPromptTest, ClosingTheWindowEndsTheGame) {
    KelConfig_Version = "CD";
    // The quit message reaches the prompt's loop. EXPECT_EXIT runs the call in a child process and
    // expects exit code 0.
    Menu_SetDiscPromptIdleHook([] { platform::PostQuitMessage(0); });
    EXPECT_EXIT(Menu_TestChangeCD(6), testing::ExitedWithCode(0), "");
}

TEST_F(DiscPromptTest, ADvdInstallShowsTheBackgroundOfWhatIsMissing) {
    KelConfig_Version = "DVD";
    struct Case {
        std::int32_t warpRes;
        const char* inDrive; // nothing, or the other face
        const char* shown;
    };
    // A 1024 install holding the 512 face asks for the face to be turned; with an empty drive it
    // asks for the face of the configured size.
    for (const Case c : {Case{1024, "Kelmora512.dvd", "DVDRETURN_FOND"}, Case{1024, "", "DVD1024_FOND"},
                         Case{512, "", "DVD512_FOND"}}) {
        SCOPED_TRACE(c.shown);
        // The drives are emptied and remade for each case, so a face from the case before is not
        // found.
        for (const char* drive : {"d1", "d2", "d3"}) {
            std::filesystem::remove_all(tree->Root() + "/" + drive);
            std::filesystem::create_directories(tree->Root() + "/" + drive);
        }
        KelConfig_WarpRes = c.warpRes;
        // An empty name inserts nothing.
        if (*c.inDrive) Insert(1, c.inDrive);
        const std::string wanted = "Kelmora" + std::to_string(c.warpRes) + ".dvd";
        bool asked = false;
        // The hook acts only on its first call: it checks which background is shown, then inserts
        // the wanted face in drive 2 and clicks to retry.
        Menu_SetDiscPromptIdleHook([&] {
            if (asked) return;
            asked = true;
            for (const char* name : {"CD_FOND", "DVD512_FOND", "DVD1024_FOND", "DVDRETURN_FOND"})
                EXPECT_EQ(Displayed(name), std::string(name) == c.shown) << name;
            EXPECT_TRUE(Displayed("IMG_DVDNEEDED"));
            EXPECT_FALSE(Displayed("IMG_CDNEEDED"));
            Insert(2, wanted);
            Post(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON);
        });
        // Mask 0 on a DVD install checks the face for the current panorama size. The prompt
        // records disc 4 as required and finds the face in e:.
        Menu_TestChangeCD(0);
        EXPECT_TRUE(asked);
        EXPECT_EQ(Menu_RequiredDisc, 4);
        EXPECT_EQ(std::string(KelFile_DiscRoot.c_str()), "e:\\");
    }
}

} // namespace

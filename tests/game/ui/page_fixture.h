// A headless 800x600 display in 32 bits, the menu surface, the sprite library started on it, a
// manual clock, and writers of page files and menu sprites into the test's data tree; for the
// menus' tests, pages written from specs with the interpreter their handlers reach.
#pragma once

#include "framework/directdraw.h"
#include "framework/draw2d.h"
#include "framework/dxinput.h"
#include "game/kernel/display.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/kernel_testing.h"
#include "game/sprite/kelspr.h"
#include "game/text/fonts.h"
#include "platform/cpu.h"
#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tests/support/manual_clock.h"
#include "tools/writers/interface_writer.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/sprite_writer.h"
#include "tools/writers/text_tables.h"
#include "game/ui/interface.h"
#include "game/ui/menu.h"
#include "game/ui/ui_testing.h"

#include <regex>
#include <set>

class PageTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
        platform::ResetDirectDrawStandIn();
        platform::SetOfferedDisplayModes({});
        for (const auto& p : platform::CpuProfiles())
            if (std::string(p.name) == "pentium2") platform::SetCpuOverride(p.answers);
        KelInput_Reset();
        DXMouseButtons = {};
        Open(800, 600);
    }

    void TearDown() override {
        Interp_InterruptBusy = 0;
        Interp_ResetCommands();
        KelFont_MainClose();
        KelFont_SetWorkingSurface(nullptr, 0, 0, 0, 0, 0, 0);
        CElementInterface::bulleReady = false;
        Menu_Surface.Release();
        KelSpr_MainClose();
        KelSpr_LibraryStarted = false;
        KelDisplay_MainClose();
        platform::ResetDirectDrawStandIn();
        platform::SetCpuOverride(std::nullopt);
        KernelTest::TearDown();
    }

    // The window (and the menu surface) at another size and format.
    void Open(std::int32_t p_Width, std::int32_t p_Height, PixelFormatId p_Format = PIXFMT_X8R8G8B8,
              bool p_FullScreen = true) {
        KelDisplay_MainClose();
        KelConfig_FullScreen = p_FullScreen;
        KelConfig_ScreenWidth = p_Width;
        KelConfig_ScreenHeight = p_Height;
        KelConfig_PixelFormat = CPixelFormat().SetById(p_Format);
        KelDisplay_MainInit();
        CPixelFormat format;
        KelDisplay_GetPixelFormat(format);
        Menu_Surface.Create(std::uint32_t(p_Width), std::uint32_t(p_Height), format);
        Clear(Menu_Surface, 0);
        CBitmap* working = KelDisplay_GetWorkingSurface();
        KelDisplay_LockSurfaceObject(*working);
        KelSpr_SetSurface(working);
        KelDisplay_UnlockSurfaceObject(*working);
    }

    // A menu sprite for one window width.
    void Sprite(const std::string& p_Name, const std::vector<tools::SprPicture>& p_Pictures,
                int p_Width = 800) {
        const std::vector<std::uint8_t> bytes = tools::WriteSpriteFile(p_Pictures);
        tree->Write("menu/spr_" + std::to_string(p_Width) + "/32bits/" + p_Name + ".spr",
                    std::string(bytes.begin(), bytes.end()));
    }

    // A page description written as menu\desc\<name>.kel and loaded into the page.
    void Describe(CInterface& p_Page, const std::string& p_Text, const std::string& p_Name = "page") {
        tree->Write("menu/desc/" + p_Name + ".kel", p_Text);
        p_Page.LoadDesc(Menu_LoadDesc(p_Name.c_str()));
    }
    void Describe(CInterface& p_Page, const tools::PageDescription& p_Desc,
                  const std::string& p_Name = "page") {
        Describe(p_Page, tools::WritePageDescription(p_Desc), p_Name);
    }
    // Loads the sprites as the menus do at start-up.
    static void LoadSprites(CInterface& p_Page) {
        p_Page.FirstLoadSpr();
        p_Page.ReloadSpr();
    }

    static void Mouse(std::int32_t x, std::int32_t y) {
        KelMouse_X = x;
        KelMouse_Y = y;
    }

    std::uint32_t MenuPixel(int x, int y) const {
        return reinterpret_cast<const std::uint32_t*>(Menu_Surface.m_Pixels)[y * Menu_Surface.m_Pitch + x] &
               0xFFFFFF;
    }

    // Sounds asked for by the elements: commands are queued (an interrupting action runs) so
    // that the test reads them back.
    static void QueueCommands() { Interp_InterruptBusy = 1; }
    static std::size_t Queued(const std::string& p_Command) {
        if (!Interp_ResumePos) return 0;
        const std::string queue = Interp_ResumePos;
        std::size_t n = 0;
        for (std::size_t at = queue.find(p_Command); at != std::string::npos;
             at = queue.find(p_Command, at + 1))
            ++n;
        return n;
    }

    std::size_t Count(const std::string& p_Pattern) const {
        const std::string log = LogText();
        const std::regex re(p_Pattern);
        return std::size_t(
            std::distance(std::sregex_iterator(log.begin(), log.end(), re), std::sregex_iterator()));
    }

    testing_support::ManualClock clock{1000.0};
};

// A w x h picture of one opaque colour (0xRRGGBB).
inline tools::SprPicture Solid(int w, int h, std::uint32_t rgb) {
    tools::SprPicture p;
    p.Width = w;
    p.Height = h;
    p.Pixels.assign(std::size_t(w) * h, 0xFF000000u | rgb);
    return p;
}

// n frames of w x h, frame i of colour 0x000010 * (i + 1).
inline std::vector<tools::SprPicture> Frames(int n, int w = 20, int h = 10) {
    std::vector<tools::SprPicture> frames;
    for (int i = 0; i < n; ++i)
        frames.push_back(Solid(w, h, 0x000010u * std::uint32_t(i + 1)));
    return frames;
}

// One element of a written menu page: its sprite ("spr_" + name unless given, frames of width x
// 10 for the window's width) at (x, y).
struct MenuSpec {
    std::string type, name;
    int x = 0, y = 0, frames = 1;
    std::vector<tools::PageKey> keys = {};
    std::string sprite = "";
    int width = 20;
};

// The menus' tests: the name tables and the interpreter the pages' handlers reach, the menu state
// reset, pages written from specs and clicks on their elements.
class MenuPageTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        tools::DefNamesWriter names;
        names.Section(0).Name("HERO");
        names.Section(1).Name("RIEN");
        names.Section(2).Name("AUCUN");
        names.Section(3);
        for (const char* name : tools::InterpreterVariableNames())
            names.Name(name);
        names.Section(4).Name("AUCUNE");
        tree->Write("scenar/defnames.con", names.End().Text());
        // The object labels a change of language reads again.
        for (const char* language : {"fra", "ger", "usa"})
            tree->Write(std::string("loc/text/") + language + "/Objects.txt", tools::WriteObjectsText({}));
        Interp_Init();
        Menu_Reset();
    }
    void TearDown() override {
        Menu_Reset();
        Interp_Close();
        Interp_ResetFrame();
        PageTest::TearDown();
    }

    void Page(CInterface& p_Page, const std::string& p_Name, const std::vector<MenuSpec>& p_Elements) {
        tools::PageDescription desc;
        for (const MenuSpec& s : p_Elements) {
            const std::string sprite = s.sprite.empty() ? "spr_" + s.name : s.sprite;
            // Every width, so that a change of size finds the page's pictures.
            for (const int width : {640, 800, 1024})
                Sprite(sprite, Frames(s.frames, s.width), width);
            tools::PageElement e;
            e.Key("type", s.type)
                .Key("nomref", s.name)
                .Key("nomspr", sprite)
                .Key("pos", std::to_string(s.x) + " " + std::to_string(s.y) + " 0 0");
            for (const tools::PageKey& k : s.keys)
                e.Key(k.key, k.value);
            desc.elements.push_back(std::move(e));
        }
        Describe(p_Page, desc, p_Name);
        LoadSprites(p_Page);
    }

    // A completed left click on the element (the mouse inside its sprite).
    static void Click(CInterface& p_Page, const char* p_Name) {
        const CElementInterface* e = p_Page.FindElement(p_Name);
        ASSERT_NE(e, nullptr) << p_Name;
        Mouse(e->x0 + 2, e->y0 + 2);
        KelMouse_LeftClick = 1;
        KelMouse_LeftHeld = 0;
    }
};

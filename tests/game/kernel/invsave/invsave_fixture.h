// The fixture of the inventory, subject and save tests, on the game's own modules: the kernel's
// fixture with its log open, name tables written by the writers and read by the game's reader,
// the display service's window (32 bits) with the sprite banks the modules open, each picture a
// block of a colour of its own, so that a draw is found on the working surface by its colour.
#pragma once

#include "game/kernel/chapter.h"
#include "game/kernel/defname.h"
#include "game/kernel/input.h"
#include "game/kernel/interp.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/save.h"
#include "game/kernel/sujet.h"
#include "game/kernel/variables.h"
#include "game/kernel/worlds.h"
#include "game/puzzles/puzzle.h"
#include "game/sprite/kelspr.h"
#include "game/ui/interfacejeu.h"
#include "game/ui/ui.h"
#include "game/warp/nav.h"
#include "game/warp/warp.h"
#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"
#include "platform/file.h"
#include "platform/file_testing.h"
#include "platform/message_box_testing.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tests/game/kernel/name_tables.h"
#include "tools/demo/puzzle_world.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/sprite_writer.h"
#include "tools/writers/text_tables.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// A picture found on the working surface: its bank (by colour), number, box and opacity.
struct Drawn {
    std::uint32_t bank = 0;
    std::int32_t sprite = 0;
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    float opacity = 1.0f;
    std::int32_t CentreX() const { return left + width / 2; }
    std::int32_t CentreY() const { return top + height / 2; }
};

class InvSaveTest : public KernelTest {
protected:
    // The banks' colour tags.
    static constexpr std::uint32_t ObjetBank = 0x10, ArrowBank = 0x20, SujetBank = 0x30, FrameBank = 0x40;
    static constexpr std::int32_t BankPictures = 48;

    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
        tools::DefNamesWriter names;
        names.Section(0).Name("HERO").Name("MARCHAND").Name("SAGE");
        names.Section(1);
        for (const auto& [objet, param] : Objets)
            names.Name(objet, {std::to_string(param)});
        for (const auto& [objet, param] : extraObjets)
            names.Name(objet, {std::to_string(param)});
        names.Section(2);
        for (int i = 0; i < 17; ++i)
            names.Name(std::string("SUJ_") + char('A' + i), {std::to_string(10 + i)});
        m_Names = std::make_unique<NameTables>(names);

        Interp_ClearVariables();
        Interp_CurrentWorld = 1;
        Interp_Chapter = 0;
        Interp_InterruptBusy = 0;
        Menu_NeededDiscs = 0;
        KelInput_Reset();
        std::fill(PuzzleFirstEntryFlags, PuzzleFirstEntryFlags + Puzzle_FirstEntryCount, std::uint8_t{0});
        KelInventaire_Reset();
        KelSujet_ResetAll();
        KelSave_SetGameNumber(1);

        // Each bank in every path the modules open it by.
        WriteBank("spr/HoggarObjets.spr", ObjetBank, 6, 4);
        WriteBank("spr/LDMObjets.spr", ObjetBank, 6, 4);
        WriteBank("spr/HoggarObjetsEnMain.spr", ObjetBank, 6, 4);
        WriteBank("spr/fleche.SPR", ArrowBank, 4, 4);
        for (const char* size : {"52", "64", "80"})
            WriteBank(std::string("spr/HoggarSujets") + size + ".spr", SujetBank, 8, 8);
        WriteBank("spr/Interface.spr", FrameBank, 8, 8, true);
        // The object labels the inventory needs, none given.
        tree->Write("loc/text/fra/Objects.txt", tools::WriteObjectsText({}));
        platform::ResetDirectDrawStandIn();
        platform::SetOfferedDisplayModes({{640, 480, 32}, {800, 600, 32}, {1024, 768, 32}, {1280, 1024, 32}});
        StartDisplay(640, 480);
    }

    void TearDown() override {
        if (KelDisplay_IsLocked()) KelDisplay_UnlockSurface();
        KelInterfaceJeu_MainClose();
        KelSpr_MainClose();
        KelDisplay_MainClose();
        platform::ResetDirectDrawStandIn();
        KelInventaire_Reset();
        KelSujet_ResetAll();
        m_Names.reset();
        KernelTest::TearDown();
    }

    // The display service's window at that size, the sprites drawing on its working surface and
    // the in-game interface's bank open.
    void StartDisplay(std::int32_t p_Width, std::int32_t p_Height) {
        if (KelDisplay_IsLocked()) KelDisplay_UnlockSurface();
        KelInterfaceJeu_MainClose();
        KelSpr_MainClose();
        KelDisplay_MainClose();
        KelConfig_FullScreen = 1;
        KelConfig_ScreenWidth = p_Width;
        KelConfig_ScreenHeight = p_Height;
        KelConfig_PixelFormat = CPixelFormat().SetById(PIXFMT_X8R8G8B8);
        KelDisplay_MainInit();
        ASSERT_EQ(KelDisplay_GetScreenWidth(), p_Width);
        KelSpr_MainInit();
        KelInterfaceJeu_MainInit();
        ASSERT_FALSE(KelInterfaceJeu_GetBankName().IsEmpty());
    }

    // The colour of picture n of a bank (opaque).
    static std::uint32_t Colour(std::uint32_t p_Bank, std::int32_t p_Sprite) {
        return p_Bank << 16 | std::uint32_t(p_Sprite + 1) * 5 << 8 | 0x80;
    }
    // Writes a bank of p_Count pictures of that size: solid blocks, or one-pixel frames
    // (a frame drawn over a block leaves the block's inside showing).
    void WriteBank(const std::string& p_Path, std::uint32_t p_Bank, int p_Width, int p_Height, bool p_Ring = false,
                   std::int32_t p_Count = BankPictures) {
        std::vector<tools::SprPicture> pictures;
        for (std::int32_t n = 0; n < p_Count; ++n) {
            tools::SprPicture picture;
            picture.Width = p_Width;
            picture.Height = p_Height;
            for (int y = 0; y < p_Height; ++y)
                for (int x = 0; x < p_Width; ++x) {
                    const bool edge = x == 0 || y == 0 || x == p_Width - 1 || y == p_Height - 1;
                    picture.Pixels.push_back(!p_Ring || edge ? 0xFF000000u | Colour(p_Bank, n) : 0u);
                }
            pictures.push_back(picture);
        }
        const std::vector<std::uint8_t> bytes = tools::WriteSpriteFile(pictures);
        tree->Write(p_Path, std::string(bytes.begin(), bytes.end()));
    }

    // Clears the working surface, runs the drawing step on it and lists what it drew, left to
    // right then top to bottom.
    template <class Step> std::vector<Drawn> Draws(Step p_Step) {
        KelDisplay_LockSurface();
        CBitmap& surface = *KelDisplay_GetWorkingSurface();
        for (std::uint32_t y = 0; y < surface.m_Height; ++y)
            std::fill_n(Row(surface, y), surface.m_Width, 0u);
        p_Step();
        std::vector<Drawn> found = Scan(surface);
        KelDisplay_UnlockSurface();
        return found;
    }
    // The same for a step that locks the working surface itself: it runs unlocked.
    template <class Step> std::vector<Drawn> DrawsUnlocked(Step p_Step) {
        KelDisplay_LockSurface();
        CBitmap& surface = *KelDisplay_GetWorkingSurface();
        for (std::uint32_t y = 0; y < surface.m_Height; ++y)
            std::fill_n(Row(surface, y), surface.m_Width, 0u);
        KelDisplay_UnlockSurface();
        p_Step();
        KelDisplay_LockSurface();
        std::vector<Drawn> found = Scan(*KelDisplay_GetWorkingSurface());
        KelDisplay_UnlockSurface();
        return found;
    }
    // The same, keeping only one bank's pictures.
    template <class Step> std::vector<Drawn> DrawsOf(std::uint32_t p_Bank, Step p_Step) {
        std::vector<Drawn> all = Draws(p_Step);
        std::erase_if(all, [&](const Drawn& d) { return d.bank != p_Bank; });
        return all;
    }
    // The working surface's pixels after the drawing step (cleared before it).
    template <class Step> std::vector<std::uint32_t> Picture(Step p_Step) {
        KelDisplay_LockSurface();
        CBitmap& surface = *KelDisplay_GetWorkingSurface();
        for (std::uint32_t y = 0; y < surface.m_Height; ++y)
            std::fill_n(Row(surface, y), surface.m_Width, 0u);
        p_Step();
        std::vector<std::uint32_t> pixels;
        for (std::uint32_t y = 0; y < surface.m_Height; ++y)
            pixels.insert(pixels.end(), Row(surface, y), Row(surface, y) + surface.m_Width);
        KelDisplay_UnlockSurface();
        return pixels;
    }
    static bool Blank(const std::vector<std::uint32_t>& p_Pixels) {
        return std::all_of(p_Pixels.begin(), p_Pixels.end(), [](std::uint32_t p) { return (p & 0xFFFFFF) == 0; });
    }

    static std::int32_t Id(std::int32_t p_Section, const std::string& p_Name) {
        return DefName_GetIdName(p_Section, p_Name.c_str());
    }
    static std::int32_t Param(const std::string& p_Objet) {
        return DefName_GetParamInt(DefName_SectionObjets, p_Objet.c_str());
    }

    // Adds objects by name, in order.
    void Carry(std::initializer_list<const char*> p_Names) {
        for (const char* name : p_Names)
            KelInventaire_AddObjet(Id(DefName_SectionObjets, name), Param(name));
    }

    std::vector<std::string> CarriedNames() const {
        std::vector<std::string> names;
        for (const KelInventaire_Entry& entry : KelInventaire_CopyList())
            names.push_back(entry.name.c_str());
        return names;
    }

    int ErrorLines(const std::string& p_Fragment) const {
        return static_cast<int>(
            std::count_if(debug.Lines().begin(), debug.Lines().end(), [&](const std::string& l) {
                return l.find("<<< erreur") != std::string::npos && l.find(p_Fragment) != std::string::npos;
            }));
    }

    // The commands the interpreter ran since the last clear of the capture, in order.
    std::vector<std::string> CommandsRun() const { return debug.ScriptCommands(); }

    // The objects of the name table, with their first parameters.
    static inline const std::vector<std::pair<std::string, std::int32_t>> Objets = {
        {"CLE", 3},    {"EPEE", 5}, {"CORDE", 7}, {"BOLA", 2},   {"PAIN", 4},
        {"PIERRE", 6}, {"VASE", 8}, {"TAPIS", 9}, {"LAMPE", 11}, {"OR", 12}};
    // Objects a derived fixture adds after those (set before SetUp).
    std::vector<std::pair<std::string, std::int32_t>> extraObjets;

private:
    static std::uint32_t* Row(CBitmap& p_Surface, std::uint32_t p_Y) {
        return reinterpret_cast<std::uint32_t*>(p_Surface.m_Pixels) + std::size_t(p_Y) * p_Surface.m_Pitch;
    }

    // The colour a picture's pixel takes at opacity level k of 31 over black.
    static std::uint32_t Faded(std::uint32_t p_Colour, int p_Level) {
        const std::uint32_t w = (std::uint32_t(p_Level) * 256 + 15) / 31;
        std::uint32_t out = 0;
        for (int shift : {0, 8, 16})
            out |= (((p_Colour >> shift & 0xFF) * w) >> 8) << shift;
        return out;
    }

    // Every picture's top-left corner: a pixel of a known colour with none of the same colour
    // just left of it or just above it.
    static std::vector<Drawn> Scan(CBitmap& p_Surface) {
        return Scan(reinterpret_cast<const std::uint32_t*>(p_Surface.m_Pixels), std::int32_t(p_Surface.m_Width),
                    std::int32_t(p_Surface.m_Height), std::int32_t(p_Surface.m_Pitch));
    }

protected:
    // The same over 32-bit pixels, p_Pitch pixels a row (a presented frame).
    static std::vector<Drawn> Scan(const std::uint32_t* p_Pixels, std::int32_t p_Width, std::int32_t p_Height,
                                   std::int32_t p_Pitch) {
        struct Known {
            std::uint32_t bank;
            std::int32_t sprite;
            float opacity;
        };
        // Opaque, half, and the fifths a fade steps through (opacity x 31, truncated).
        constexpr std::pair<int, float> levels[] = {{31, 1.0f}, {15, 0.5f}, {6, 0.2f},
                                                    {12, 0.4f}, {18, 0.6f}, {24, 0.8f}};
        std::vector<std::pair<std::uint32_t, Known>> known;
        for (std::uint32_t bank : {ObjetBank, ArrowBank, SujetBank, FrameBank})
            for (std::int32_t n = 0; n < BankPictures; ++n)
                for (const auto& [level, opacity] : levels)
                    known.push_back({level == 31 ? Colour(bank, n) : Faded(Colour(bank, n), level),
                                     {bank, n, opacity}});
        auto at = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
            if (x < 0 || y < 0 || x >= p_Width || y >= p_Height) return 0xFFFFFFFFu;
            return p_Pixels[std::size_t(y) * std::size_t(p_Pitch) + std::size_t(x)] & 0xFFFFFF;
        };
        std::vector<Drawn> found;
        for (std::int32_t y = 0; y < p_Height; ++y)
            for (std::int32_t x = 0; x < p_Width; ++x) {
                const std::uint32_t c = at(x, y);
                if (c == 0 || at(x - 1, y) == c || at(x, y - 1) == c) continue;
                const auto k = std::find_if(known.begin(), known.end(), [&](const auto& e) { return e.first == c; });
                if (k == known.end()) continue;
                Drawn d{k->second.bank, k->second.sprite, x, y, 0, 0, k->second.opacity};
                while (at(x + d.width, y) == c)
                    ++d.width;
                while (at(x, y + d.height) == c)
                    ++d.height;
                found.push_back(d);
            }
        std::sort(found.begin(), found.end(), [](const Drawn& a, const Drawn& b) {
            return std::tie(a.left, a.top) < std::tie(b.left, b.top);
        });
        return found;
    }

private:
    std::unique_ptr<NameTables> m_Names;
};

// The save and load tests' fixture: the save folders, a world file with its view 12 and chapter
// 7, whose init zone sets TIME2; the world file loaded as the running game's.
class SaveGameTest : public InvSaveTest {
protected:
    void SetUp() override {
        InvSaveTest::SetUp();
        tree->Write("save/.keep", "");
        for (const char* width : {"1024", "800", "640"})
            tree->Write(std::string("menu/spr_") + width + "/32bits/save/.keep", "");
        // What a load checks before it begins, and what it then enters: the world file with its
        // view 12, and the chapter, whose init zone sets TIME2.
        tools::PuzzleWorld world;
        world.wam = "PYRAM.wam";
        tools::PuzzleView view;
        view.id = 12;
        world.views = {view};
        tools::WritePuzzleWorld(tree->Root() + "/Datas", "hoggar", world, false);
        tree->Write("scenar/" + tools::ChapterFileName(7),
                    tools::ChapterWriter().Init().Set("(TIME2=7)").FinInit().Label(1).Text());
        KelWam_Load("PYRAM.wam");
        ForgetTheGame();
        // The menus take the screen the save pages show before any save.
        Screen(0x204060);
        platform::ClearRecordedMessageBoxes();
    }
    void TearDown() override {
        platform::SetWriteLimit(-1);
        InvSaveTest::TearDown();
    }

    // What a new game of the start page clears before a load; the camera looks ahead.
    void ForgetTheGame() {
        std::fill(Interp_Flags, Interp_Flags + Interp_FlagCount, 0);
        KelInventaire_Clear();
        KelSujet_Reset();
        Interp_Chapter = 0;
        Interp_CurrentWorld = 0;
        KelWarp_SetOrientation({0.0f, 0.0f, 0.0f, 1.0f});
        debug.Clear();
    }

    // Whether the load gave the camera the save's orientation.
    bool OrientationSet() const { return debug.Contains("Les 4 Param du Quaternion ont été trouvés"); }
    static CQuaternion Orientation() { return KelWarp_GetOrientation(); }

    // Fills the working surface and takes it as the screen the thumbnails are made from.
    void Screen(std::uint32_t p_Colour) {
        KelDisplay_LockSurface();
        CBitmap& surface = *KelDisplay_GetWorkingSurface();
        for (std::uint32_t y = 0; y < surface.m_Height; ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(surface.m_Pixels) + std::size_t(y) * surface.m_Pitch,
                        surface.m_Width, p_Colour);
        KelDisplay_UnlockSurface();
        KelDisplay_CopyScreen();
    }
    // Thumbnail i as the display service holds it, and as its file must hold it.
    static std::string Thumbnail(int p_Index) {
        const std::uint8_t* data = KelDisplay_GetThumbnailData(p_Index);
        return data ? std::string(reinterpret_cast<const char*>(data), std::size_t(KelDisplay_GetThumbnailSize(p_Index)))
                    : std::string();
    }
    static std::string ThumbnailFile(int p_Index) { return "SPRVESK1" + Thumbnail(p_Index); }
};

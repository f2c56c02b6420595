// What the tests of the hunting views of paleo.wam share on the real game modules: the demo's
// paleo.wam loaded with its names, the game's window and camera, the gaze aimed through the camera, and the sprite
// banks written with pictures that tell where and which sprite was drawn.
#pragma once

#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/warp/camera.h"
#include "game/warp/warp.h"
#include "game/warp/warpview.h"
#include "tests/game/puzzles/common/unit_game.h"
#include "tests/support/manual_clock.h"
#include "tools/demo/paleo_world.h"
#include "tools/demo/puzzle_world.h"
#include "tools/writers/sprite_writer.h"

#include <cmath>
#include <string>
#include <vector>

class HuntTest : public PuzzleUnitTest {
protected:
    void SetUp() override {
        PuzzleUnitTest::SetUp();
        std::vector<std::string> objets = {"PAL_LANCE", "PAL_CAILLOU", "PAL_CERF", "PAL_AVROCH", "PAL_CHEVAL",
                                           "PAL_BOUQUETIN", "PAL_GERBEOURS", "PAL_GERBEOURS2", "PAL_FLYINGSALMON",
                                           "PAL_FLYINGSALMON2"};
        for (const char* heart : {"PAL_COEUR_CERF", "PAL_COEUR_AVROCH", "PAL_COEUR_CHEVAL", "PAL_COEUR_BOUQUETIN"})
            objets.push_back(std::string(heart) + ",1");
        for (const char* colour : {"BLANC", "GRIS", "NOIR", "MARRON", "JAUNE"}) {
            objets.push_back(std::string("PAL_LOUP_") + colour);
            for (const char* pose : {"_COMBAT_G", "_COMBAT_D", "_SOUMIS_G", "_SOUMIS_D"})
                objets.push_back(std::string("PAL_") + colour + pose);
        }
        // The demo's paleo.wam, where the units run: its owners and zones join the names.
        const tools::PuzzleWorld paleo = tools::PaleoWorld();
        std::vector<std::string> persos = {"PAL_OURS", "PAL_TIGRE"};
        const auto add = [](std::vector<std::string>& p_Names, const std::vector<std::string>& p_More) {
            for (const std::string& name : p_More)
                if (std::find(p_Names.begin(), p_Names.end(), name) == p_Names.end() &&
                    std::find(p_Names.begin(), p_Names.end(), name + ",1") == p_Names.end())
                    p_Names.push_back(name);
        };
        add(persos, tools::PuzzleWorldNames(paleo, DefName_SectionPersonnages));
        add(objets, tools::PuzzleWorldNames(paleo, DefName_SectionObjets));
        Names({persos, objets, {}, {}, tools::PuzzleWorldNames(paleo, DefName_SectionZonesClic)});
        StartDisplay();
        tools::WritePuzzleWorld(tree->Root() + "/Datas", "hoggar", paleo, false);
        KelWam_Load("paleo.wam");
        ClearLog();
        Var("VUE") = 0;
    }

    void TearDown() override {
        KelWarp_ResetCamera();
        PuzzleUnitTest::TearDown();
    }

    // The game's window at another width (the banks follow it).
    void Width(std::int32_t p_Width) {
        KelSpr_MainClose();
        KelDisplay_MainClose();
        StartDisplay(p_Width, p_Width * 3 / 4);
    }
    void StartDisplay(std::int32_t p_Width = 800, std::int32_t p_Height = 600) {
        PuzzleUnitTest::StartDisplay(p_Width, p_Height);
        KelWarp_SetProjection(KelDisplay_GetScreenWidth(), KelDisplay_GetScreenHeight());
    }

    // The gaze, in degrees as the units read it from the camera (their degree factor times its
    // radians), set through the camera: turned from its rest and tilted until the reading is
    // within a ten-thousandth of a degree. The camera's heading runs the other way from the
    // turn about the vertical, a quarter turn apart; its pitch the other way from the tilt. The
    // reading comes from the camera's unprojection of the screen's centre and does not fall on
    // exact degrees: a gaze on a bound is aimed a thousandth of a degree beyond it.
    static void Aim(float p_Heading, float p_Pitch) {
        constexpr float Factor = 57.29747f;
        KelWarp_UnlockRotation();
        const auto differences = [&](float p_Turn, float p_Tilt) {
            KelWarp_ResetCamera();
            KelWarp_SetAngleXNow(p_Turn);
            KelWarp_TurnY(p_Tilt);
            float h = 0.0f, p = 0.0f;
            KelWarp_GetAngles(h, p);
            return std::pair{std::remainder(p_Heading - h * Factor, 360.0f), p_Pitch - p * Factor};
        };
        float turn = (90.0f - p_Heading) / Factor, tilt = -p_Pitch / Factor;
        for (int round = 0; round < 20; ++round) {
            const auto [dh, dp] = differences(turn, tilt);
            turn -= dh / Factor;
            tilt -= dp / Factor;
        }
        const auto [dh, dp] = differences(turn, tilt);
        EXPECT_LT(std::fabs(dh), 1e-4f) << "heading " << p_Heading;
        EXPECT_LT(std::fabs(dp), 1e-4f) << "pitch " << p_Pitch;
    }

    // A bank of p_Count sprites at data-tree path "spr/<name>", sprite n a 4 x 4 square of
    // SpriteColour(n) with its stored position at (StoredX, StoredY).
    void WriteBank(const std::string& p_Name, int p_Count) {
        std::vector<tools::SprPicture> pictures;
        for (int n = 0; n < p_Count; ++n)
            pictures.push_back({4, 4, StoredX, StoredY, std::vector<std::uint32_t>(16, SpriteColour(n))});
        const std::vector<std::uint8_t> bytes = tools::WriteSpriteFile(pictures);
        tree->Write("spr/" + p_Name, std::string(bytes.begin(), bytes.end()));
    }
    static std::uint32_t SpriteColour(int p_Sprite) {
        return 0xFF000000u | static_cast<std::uint32_t>(30 + 7 * p_Sprite) << 16 | 0x5090u;
    }
    // The sprite of such a bank the working surface shows at (x, y), -1 for none; and the
    // pixel there wiped.
    static int SpriteAt(int p_X, int p_Y) {
        KelDisplay_LockSurface();
        CBitmap* surface = KelDisplay_GetWorkingSurface();
        const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(surface->m_Pixels)[p_Y * surface->m_Pitch + p_X];
        KelDisplay_UnlockSurface();
        for (int n = 0; n < 64; ++n)
            if ((pixel & 0xFFFFFFu) == (SpriteColour(n) & 0xFFFFFFu)) return n;
        return -1;
    }
    static void Wipe(int p_X, int p_Y) {
        KelDisplay_LockSurface();
        CBitmap* surface = KelDisplay_GetWorkingSurface();
        reinterpret_cast<std::uint32_t*>(surface->m_Pixels)[p_Y * surface->m_Pitch + p_X] = 0;
        KelDisplay_UnlockSurface();
    }
    // Runs one frame of a unit and records the sprite it drew at (x, y), if any.
    // The unit runs after the warp view has drawn the frame, which left the working surface as
    // the sprites' target.
    template <typename Step>
    void Drawing(int p_X, int p_Y, Step p_Step) {
        Wipe(p_X, p_Y);
        KelDisplay_LockSurface();
        KelSpr_SetSurface(KelDisplay_GetWorkingSurface());
        KelDisplay_UnlockSurface();
        p_Step();
        if (const int sprite = SpriteAt(p_X, p_Y); sprite >= 0) drawn.push_back(sprite);
    }
    static bool BankOpen(const char* p_Name) { return KelSpr_IsValid(KelFile_GetSprPath(p_Name), 0); }

    static constexpr int StoredX = 20, StoredY = 30;
    std::vector<int> drawn; // the sprites drawn, one a frame
};

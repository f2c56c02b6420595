// The demo walked to its chest world end to end: from view 1 through the link into demo2.wam,
// on through the link of view 6 into LDMorts.wam and its views 27 to 30, where a click on the
// chest rings the lid's sound and opens it, and the sceptre inside is taken.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_tree.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using testing_support::Capture;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

// The lid as the chest world's writer shades frame k of its colour.
std::uint32_t LidColour(int p_Frame) {
    const double keep = 1.0 - 0.6 * p_Frame / 6;
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= static_cast<std::uint32_t>(((0xC08030u >> shift) & 0xFF) * keep) << shift;
    return out;
}

bool Near(std::uint32_t p_A, std::uint32_t p_B) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((p_A >> shift) & 0xFF) - static_cast<int>((p_B >> shift) & 0xFF)) > 3)
            return false;
    return true;
}

TEST(DemoChestWorld, TheWalkReachesTheChestWhichOpensAndGivesUpTheSceptre) {
    tools::DemoTreeOptions options;
    options.sounds = true;
    ScriptedGame game(options);
    game.Write("Datas/Kelmora3.cfg", tools::ConfigFileWriter()
                                         .Set("Resolution", "640 480")
                                         .Set("PixelFormat", "32bits")
                                         .Set("FullScreen", "false")
                                         .Set("Langue", "fra")
                                         .Set("SousTitre", "fra")
                                         .Set("LogFile", "true")
                                         .Text());
    // Views are entered facing +x; -785 pixels of motion turn a quarter to the left, and a turn
    // settles within 30 passes of 40 ms. View 1's link is behind the left quarter; demo2.wam's
    // view 5 leads ahead to view 6, whose link leads ahead into LDMorts.wam; its views are
    // entered looking ahead to the next one, and the chest stands to the right of view 30, a
    // little above the eye.
    const std::string script =
        tools::DemoStartGameLines(640, 2) +
        "14 move-by -785 0\n16 move-by -785 0\n"
        "46 click left\n" // the link into demo2.wam
        "52 move-by -785 0\n"
        "82 click left\n"                                 // view 6
        "88 click left\n"                                 // the link into LDMorts.wam, view 27
        "94 click left\n100 click left\n106 click left\n" // views 28, 29, 30
        "112 move-by 785 0\n113 move-by 0 -125\n"
        "143 shot shut\n"
        "144 click left\n"
        "145 shot opening1\n146 shot opening2\n147 shot opening3\n148 shot opening4\n"
        "149 shot opening5\n150 shot opening6\n151 shot opening7\n152 shot opening8\n"
        "153 shot opening9\n154 shot opening10\n155 shot opening11\n156 shot opening12\n"
        "158 shot open\n"
        "159 move-by 0 100\n" // down to the sceptre
        "189 click left\n"
        "191 log test: done\n192 close\n";
    testing_support::RunOptions run;
    run.stepMs = 40;
    run.timeoutSeconds = 110;
    const ScriptedRun result = game.Run(script, run);
    ASSERT_EQ(result.exitCode, 0) << result.output;

    std::size_t at = 0;
    for (const char* line :
         {"------- Warp vue01.hnm", "------- Warp annexe05.jp6", "------- Warp annexe06.hnm",
          "------- Warp ldmo27.tga", "------- Warp ldmo28.tga", "------- Warp ldmo29.tga",
          "------- Warp ldmo30.tga", "KelSound_LoadSfx(sfx\\sound111.apc) : OK",
          "Objet pris en spw : ANK_SCEPTRE", "test: done"}) {
        at = result.FindLine(line, at);
        ASSERT_NE(at, std::string::npos) << "\"" << line << "\" not found in order in:\n" << result.log;
    }

    // Beside the centre cursor: the lid shut, then its frames one after another, then open.
    const auto lid = [&](const std::string& p_Shot) {
        const Capture& shot = result.shots.at(p_Shot);
        const std::uint32_t pixel = shot.At(shot.width / 2 + 30, shot.height / 2 + 30);
        for (int k = 0; k < 6; ++k)
            if (Near(pixel, LidColour(k))) return k;
        return -1;
    };
    EXPECT_EQ(lid("shut"), 0);
    std::vector<int> frames = {0};
    for (int i = 1; i <= 12; ++i) {
        const int k = lid("opening" + std::to_string(i));
        if (k != frames.back()) frames.push_back(k);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(lid("open"), 5);
}

} // namespace

// The options page's change of depth in the game's own modules, both ways: each sprite bank is
// read from its file once for the change, whichever modules hold it (the interface's bank is held
// by the bar, the remote control and the jewel case), before the game goes on at the new depth.
#include "game/kernel/display.h"
#include "game/kernel/main.h"
#include "game/sprite/kelspr.h"
#include "game/sprite/kelspr_testing.h"
#include "tests/support/puzzle_kit.h"
#include "tools/demo/demo_menus.h"
#include "tools/writers/scenario_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using testing_support::PuzzleKit;

namespace {

struct Start {
    const char* wam;
    int vue;
    std::vector<std::string> sets;
};

std::string Chapter(const Start& p_Start) {
    tools::ChapterWriter chapter;
    chapter.Init().Set("(MONDE=1)");
    for (const std::string& set : p_Start.sets)
        chapter.Set(set);
    return chapter.Set(std::string("(CHANGEWAM=") + p_Start.wam + ")")
        .Set("(VUE=" + std::to_string(p_Start.vue) + ")")
        .FinInit()
        .Text();
}

// A click on the menu button drawn by that sprite, then time for the page to answer.
void Press(PuzzleKit& p_Kit, const std::string& p_Sprite) {
    const tools::SprPicture picture = tools::DemoMenuSprite(p_Sprite, 640).front();
    p_Kit.MoveBy(-4000, -4000);
    p_Kit.MoveBy(picture.X + picture.Width / 2, picture.Y + picture.Height / 2);
    p_Kit.Click();
    p_Kit.Passes(16);
}

std::int32_t Depth() {
    CPixelFormat format;
    KelDisplay_GetPixelFormat(format);
    return std::int32_t(format.m_BitsPerPixel);
}

TEST(DepthChangeKit, EachBankIsReadOnceForTheChangeWhicheverModulesHoldIt) {
    const Start starts[] = {
        {"demo.wam", 1, {}},
        // The garden holds the jewel case (a bank named after the depth, beside the interface's)
        // and the tower map (named after the width).
        {"jardin.wam", 19, {"(SACADOS=CLE)", "(FLAG144=1)"}},
    };
    for (const Start& start : starts)
        for (const int from : {32, 16}) {
            const int to = from == 32 ? 16 : 32;
            SCOPED_TRACE(std::string(start.wam) + " from " + std::to_string(from));
            testing_support::KitOptions options;
            options.pixelFormat = std::to_string(from) + "bits";
            PuzzleKit kit(options);
            kit.WriteChapter(0, Chapter(start));
            kit.Start();
            ASSERT_EQ(Depth(), from);
            const std::map<CString, std::int64_t> before = KelSpr_GetFileReads();

            // Escape, Options, the other depth, back to the game menu, back to the game.
            kit.Escape();
            ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == KelMain_loop_MENU; }, 10));
            kit.Passes(2);
            Press(kit, "bt_option");
            Press(kit, to == 16 ? "bt_16bits" : "bt_32bits");
            Press(kit, "bt_retour_option");
            Press(kit, "bt_retour");
            ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == KelMain_loop_WARP; }, 40)) << kit.Log();
            kit.Passes(5);
            ASSERT_EQ(Depth(), to);
            // Every bank used once more, so that none is left to be read at a later use.
            for (const auto& [name, reads] : KelSpr_GetFileReads())
                KelSpr_IsValid(name, 0);

            const std::map<CString, std::int64_t> after = KelSpr_GetFileReads();
            const auto read = [&](const CString& p_Name) {
                const auto was = before.find(p_Name);
                return after.at(p_Name) - (was == before.end() ? 0 : was->second);
            };
            EXPECT_EQ(read("spr\\Interface.spr"), 1);
            for (const auto& [name, reads] : after) {
                // An open bank was read once at the new depth; one closed for the change was not.
                EXPECT_EQ(read(name), KelSpr_IsValid(name, 0) ? 1 : 0) << name.c_str();
            }
        }
}

} // namespace

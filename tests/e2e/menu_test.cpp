// The menus end to end, on the demo's pages at 640 x 480: the start page with its hovered slot
// and bubble, a new game from it, the game menu that Escape opens, a save with its confirmation,
// the load page listing it with its thumbnail and loading it, the way back to the view, the quit
// to the start page and to the credits, and Escape there ending the game with its play time
// written.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_menus.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

using testing_support::Capture;
using testing_support::LogInOrder;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;
using testing_support::ShowsMenuSprite;

namespace {

constexpr int Width = 640;

struct Point {
    int x, y;
};

Point CentreOf(const std::string& p_Sprite, int p_Width = Width) {
    const tools::SprPicture picture = tools::DemoMenuSprite(p_Sprite, p_Width).front();
    return {picture.X + picture.Width / 2, picture.Y + picture.Height / 2};
}

// The mouse into the top-left corner at pass N, then onto the sprite's centre at N + 1.
std::string MouseOnto(int p_Pass, const std::string& p_Sprite) {
    const Point centre = CentreOf(p_Sprite);
    return std::to_string(p_Pass) + " move-by -4000 -4000\n" + std::to_string(p_Pass + 1) + " move-by " +
           std::to_string(centre.x) + " " + std::to_string(centre.y) + "\n";
}

// The share of pixels of two shots that differ.
double Differing(const Capture& p_A, const Capture& p_B) {
    std::size_t differ = 0;
    for (std::size_t i = 0; i < p_A.pixels.size(); ++i)
        differ += p_A.pixels[i] != p_B.pixels[i];
    return double(differ) / double(p_A.pixels.size());
}

TEST(Menus, ThePathThroughTheStartPageTheGameMenuSaveLoadAndCredits) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    // 40 ms passes: a button's click animation (six frames at 15 a second) lasts ten of them, the
    // save's confirmation (eight frames) fourteen.
    const std::string script =
        "2 expect-mode 6\n3 shot start\n" + MouseOnto(3, "bt_load1") +
        "6 shot hovered\n"
        "26 shot bubble\n"
        "27 click left\n"
        "36 expect-mode 3\n"
        "38 shot view\n"
        "39 key-down Escape\n40 key-up Escape\n"
        "42 expect-mode 6\n42 shot gamemenu\n" +
        MouseOnto(43, "bt_sauver") + "45 click left\n70 shot savepage\n" + MouseOnto(71, "bt_oui") +
        "73 click left\n76 expect-mode 6\n76 log test: saved\n" + MouseOnto(77, "bt_charger") +
        "79 click left\n100 shot loadpage\n" + MouseOnto(101, "ligne1") +
        "103 click left\n"
        "110 expect-mode 3\n"
        "112 shot loaded\n"
        "113 key-down Escape\n114 key-up Escape\n116 expect-mode 6\n" +
        MouseOnto(117, "bt_retour") +
        "119 click left\n"
        "126 expect-mode 3\n"
        "128 shot back\n"
        "129 key-down Escape\n130 key-up Escape\n132 expect-mode 6\n" +
        MouseOnto(133, "bt_menu") + "135 click left\n138 expect-mode 6\n140 shot startagain\n" +
        MouseOnto(141, "bt_quit") +
        "143 click left\n"
        "148 shot credits\n"
        "149 log test: credits\n"
        "150 key-down Escape\n151 key-up Escape\n"
        "162 log test: still running\n";
    testing_support::RunOptions options;
    options.stepMs = 40;
    options.timeoutSeconds = 100;
    const ScriptedRun run = game.Run(script, options);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.LogHas("<<< erreur : expect-mode"));
    EXPECT_TRUE(LogInOrder(run, {"Bouton Load 1", "Chargement d'un fichier init", "Return to game demandé",
                                 "-- Debut de la sauvegarde --", "test: saved", "-- Debut Load --",
                                 "-- Fin de Load --", "Return to game demandé", "test: credits",
                                 "Exiting Kelmora 3."}));
    EXPECT_FALSE(run.LogHas("test: still running")) << "Escape on the credits ends the game";

    // The start page, then the first slot hovered (frame 1), then its bubble beside the mouse.
    const Capture& start = run.shots.at("start");
    for (const char* button : {"bt_load1", "bt_load2", "bt_load5", "bt_quit"})
        EXPECT_TRUE(ShowsMenuSprite(start, button, 0));
    const Point slot = CentreOf("bt_load1");
    const Capture& hovered = run.shots.at("hovered");
    EXPECT_TRUE(ShowsMenuSprite(hovered, "bt_load1", 1, slot.x - 1)); // the cursor from the mouse on
    EXPECT_TRUE(ShowsMenuSprite(hovered, "bt_load2", 0));
    const Capture& bubble = run.shots.at("bubble");
    EXPECT_TRUE(ShowsMenuSprite(bubble, "bt_load1", 1, slot.x - 1));
    int bubblePixels = 0;
    for (int y = slot.y - 16; y < slot.y - 4; ++y)
        for (int x = slot.x + 52; x < slot.x + 120; ++x)
            bubblePixels += bubble.At(x, y) != hovered.At(x, y);
    EXPECT_GT(bubblePixels, 100) << "the bubble's box beside the mouse";

    // The game menu over nothing else; the mouse still lies on its first button.
    const Capture& menu = run.shots.at("gamemenu");
    EXPECT_TRUE(ShowsMenuSprite(menu, "bt_charger", 1, slot.x - 1));
    EXPECT_TRUE(ShowsMenuSprite(menu, "bt_sauver", 0));
    EXPECT_TRUE(ShowsMenuSprite(menu, "bt_retour", 0));
    EXPECT_TRUE(ShowsMenuSprite(menu, "bt_menu", 0));
    // The save confirmation over the game menu, its confirmation's animation at its last frame.
    const Capture& save = run.shots.at("savepage");
    EXPECT_TRUE(ShowsMenuSprite(save, "bt_oui", 0));
    EXPECT_TRUE(ShowsMenuSprite(save, "bt_non", 0));
    EXPECT_TRUE(ShowsMenuSprite(save, "confirmation", 7));
    EXPECT_TRUE(ShowsMenuSprite(save, "bt_menu", 0));

    // The save and its three thumbnails.
    const auto datas = game.Root() / "Datas";
    EXPECT_TRUE(std::filesystem::exists(datas / "save" / "game1_1.sav"));
    for (const char* width : {"640", "800", "1024"})
        EXPECT_TRUE(std::filesystem::exists(datas / "menu" / (std::string("spr_") + width) / "32bits" /
                                            "save" / "game1_1.sav.spr"))
            << width;
    // The load page lists it: its thumbnail, a small copy of the view, in the first row (the 640
    // layout: 150, 125), the next row's button, the slider at its first group.
    const Capture& load = run.shots.at("loadpage");
    const Capture& view = run.shots.at("view");
    const std::set<std::uint32_t> viewColours(view.pixels.begin(), view.pixels.end());
    int ofTheView = 0, placeholder = 0;
    for (int y = 125; y < 125 + tools::DemoThumbnailHeight(Width); ++y)
        for (int x = 150; x < 150 + tools::DemoThumbnailWidth(Width); ++x) {
            ofTheView += viewColours.count(load.At(x, y)) != 0;
            placeholder += load.At(x, y) == 0x404040;
        }
    // The cursor and the view's animations may add a few colours of their own.
    EXPECT_GT(ofTheView, tools::DemoThumbnailWidth(Width) * tools::DemoThumbnailHeight(Width) * 9 / 10);
    EXPECT_EQ(placeholder, 0);
    EXPECT_TRUE(ShowsMenuSprite(load, "sl_load", 0));
    EXPECT_TRUE(ShowsMenuSprite(load, "ligne2", 0));

    // Back to the view as it was: the same orientation (the view's animations move meanwhile).
    EXPECT_LT(Differing(run.shots.at("loaded"), run.shots.at("back")), 0.1);
    EXPECT_LT(Differing(run.shots.at("view"), run.shots.at("back")), 0.1);

    // The start page again, then the credits: the first background around the first text page.
    EXPECT_TRUE(ShowsMenuSprite(run.shots.at("startagain"), "bt_load3", 0));
    const Capture& credits = run.shots.at("credits");
    for (const auto& [x, y] : {std::pair{10, 10}, {200, 300}, {630, 470}, {10, 470}})
        EXPECT_EQ(credits.At(x, y), tools::DemoCreditColour(1)) << x << ", " << y;

    // The play time of the slot. Each write of the configuration restarts the play clock and drops
    // the fraction of a second it held: of the seconds played only whole ones between writes count.
    std::istringstream config(game.Read("Datas/Kelmora3.cfg"));
    int slotTime = -1;
    for (std::string line; std::getline(config, line);)
        if (line.rfind("Time", 0) == 0) std::istringstream(line.substr(4)) >> slotTime;
    EXPECT_GE(slotTime, 1) << game.Read("Datas/Kelmora3.cfg");
}

// A run of the script in 40 ms passes that must end cleanly with every mode check met (a fatal
// failure when it does not end cleanly).
ScriptedRun RunChecked(const ScriptedGame& p_Game, const std::string& p_Script, int p_TimeoutSeconds) {
    testing_support::RunOptions options;
    options.stepMs = 40;
    options.timeoutSeconds = p_TimeoutSeconds;
    ScriptedRun run = p_Game.Run(p_Script, options);
    [&] { ASSERT_EQ(run.exitCode, 0) << run.output << run.log; }();
    EXPECT_FALSE(run.LogHas("<<< erreur : expect-mode")) << run.log;
    return run;
}

// At each size: the start page's bubble and the game menu's frame their text. Escape before a
// game opens the game menu with Load, Save and Back disabled, and they look it; a click whose
// press and release come within one pass counts, on the game menu (back to the start page) and
// on the start page (a new game), after which the game menu's buttons are live again. One test
// per size, each a whole run of the real program.
class MenusAtSize : public ::testing::TestWithParam<int> {};

TEST_P(MenusAtSize, BubblesDisabledButtonsAndClicksWithinOnePass) {
    const int width = GetParam();
    ScriptedGame game;
    game.SetWindowSize(width, width * 3 / 4);
    const auto onto = [&](int p_Pass, const std::string& p_Sprite) {
        const tools::SprPicture picture = tools::DemoMenuSprite(p_Sprite, width).front();
        return std::to_string(p_Pass) + " move-by -4000 -4000\n" + std::to_string(p_Pass + 1) + " move-by " +
               std::to_string(picture.X + picture.Width / 2) + " " +
               std::to_string(picture.Y + picture.Height / 2) + "\n";
    };
    const auto quickClick = [](int p_Pass) {
        return std::to_string(p_Pass) + " button-down left\n" + std::to_string(p_Pass) + " button-up left\n";
    };
    const std::string script = "2 expect-mode 6\n" + onto(3, "bt_load1") +
                               "6 shot start\n26 shot start-bubble\n"
                               "27 key-down Escape\n28 key-up Escape\n" +
                               onto(30, "bt_outil") + "33 shot menu\n53 shot menu-bubble\n" +
                               onto(54, "bt_menu") + "57 shot menu-quit\n77 shot menu-quit-bubble\n" +
                               quickClick(78) + "84 expect-mode 6\n84 log test: start page\n" +
                               onto(85, "bt_load1") + quickClick(88) +
                               "98 expect-mode 3\n99 key-down Escape\n100 key-up Escape\n" +
                               onto(102, "bt_outil") + "106 shot live\n107 close\n";
    const ScriptedRun run = RunChecked(game, script, 100);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(LogInOrder(run, {"test: start page", "Bouton Load 1"}));

    EXPECT_TRUE(testing_support::BubbleFramesItsText(run.shots.at("start-bubble"), run.shots.at("start")));
    EXPECT_TRUE(testing_support::BubbleFramesItsText(run.shots.at("menu-bubble"), run.shots.at("menu")));
    EXPECT_TRUE(
        testing_support::BubbleFramesItsText(run.shots.at("menu-quit-bubble"), run.shots.at("menu-quit")));

    const Capture& disabled = run.shots.at("menu");
    for (const char* button : {"bt_charger", "bt_sauver", "bt_retour"})
        EXPECT_TRUE(ShowsMenuSprite(disabled, button, 3)) << button << " disabled";
    EXPECT_TRUE(ShowsMenuSprite(disabled, "bt_menu", 0));
    const Capture& live = run.shots.at("live");
    for (const char* button : {"bt_charger", "bt_sauver", "bt_retour"})
        EXPECT_TRUE(ShowsMenuSprite(live, button, 0)) << button << " live";
}

INSTANTIATE_TEST_SUITE_P(Widths, MenusAtSize, ::testing::Values(640, 800, 1024),
                         [](const ::testing::TestParamInfo<int>& p_Info) {
                             return "Width" + std::to_string(p_Info.param);
                         });

// The bubbles of the back buttons at the bottom right of the options and language pages, in French
// and in German, at each size: the bubble and its whole bevelled frame lie on the screen (its
// last column and row are the frame's dark edge), it frames its text, and it leaves the button's
// label (the middle half of the button) as the hovered button shows it. One run per language.
class BackBubblesAtSize : public ::testing::TestWithParam<int> {};

TEST_P(BackBubblesAtSize, LieWhollyOnTheScreenBesideTheLabel) {
    const int width = GetParam();
    const auto onto = [&](int p_Pass, const std::string& p_Sprite) {
        const tools::SprPicture picture = tools::DemoMenuSprite(p_Sprite, width).front();
        return std::to_string(p_Pass) + " move-by -4000 -4000\n" + std::to_string(p_Pass + 1) + " move-by " +
               std::to_string(picture.X + picture.Width / 2) + " " +
               std::to_string(picture.Y + picture.Height / 2) + "\n";
    };
    const auto clickOn = [&](int p_Pass, const std::string& p_Sprite) {
        return onto(p_Pass, p_Sprite) + std::to_string(p_Pass + 2) + " click left\n";
    };
    // Escape on the start page opens the game menu, whose options button leads to the options
    // page, whose languages button to the language page.
    const std::string script =
        "2 expect-mode 6\n3 key-down Escape\n4 key-up Escape\n" + clickOn(6, "bt_option") +
        onto(30, "bt_retour_option") + "34 shot option\n50 shot option-bubble\n" + clickOn(52, "bt_langue") +
        onto(75, "bt_retour_langue") + "79 shot langue\n95 shot langue-bubble\n96 close\n";
    // The language the game is installed in gives the menus' texts (in the fonts' code page, 1252).
    const struct {
        const char* language;
        const char* option; // the back buttons' bubbles
        const char* langue;
    } languages[] = {{"fra", "Appliquer et revenir au menu", "Retour aux options"},
                     {"ger",
                      "Anwenden und zur\xFC"
                      "ck",
                      "Zur\xFC"
                      "ck zu den Optionen"}};
    // The runs go side by side, each on its tree, then each is checked.
    std::vector<std::unique_ptr<ScriptedGame>> games;
    std::vector<std::future<ScriptedRun>> runs;
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        tools::DemoTreeOptions tree;
        tree.language = l.language;
        games.push_back(std::make_unique<ScriptedGame>(tree));
        const ScriptedGame& game = *games.back();
        game.SetWindowSize(width, width * 3 / 4);
        ASSERT_NE(game.Read(std::string("Datas/loc/text/") + l.language + "/i_option.txt").find(l.option),
                  std::string::npos);
        ASSERT_NE(game.Read(std::string("Datas/loc/text/") + l.language + "/i_langue.txt").find(l.langue),
                  std::string::npos);
        testing_support::RunOptions options;
        options.stepMs = 40;
        options.timeoutSeconds = 100;
        runs.push_back(
            std::async(std::launch::async, [&game, &script, options] { return game.Run(script, options); }));
    }
    for (std::size_t language = 0; language < std::size(languages); ++language) {
        const auto& l = languages[language];
        SCOPED_TRACE(l.language);
        const ScriptedRun run = runs[language].get();
        ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
        for (const char* page : {"option", "langue"}) {
            SCOPED_TRACE(page);
            const Capture& without = run.shots.at(page);
            const Capture& with = run.shots.at(std::string(page) + "-bubble");
            EXPECT_TRUE(testing_support::BubbleFramesItsText(with, without));
            EXPECT_TRUE(run.LogHas(std::string("lan_") + l.language + "_.spr"))
                << "the game plays in the language";
            int left = with.width, top = with.height, right = -1, bottom = -1;
            for (int y = 0; y < with.height; ++y)
                for (int x = 0; x < with.width; ++x)
                    if (with.At(x, y) != without.At(x, y)) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
            ASSERT_GE(right, 0) << "no bubble";
            constexpr std::uint32_t Light = 0x94B0C9, Dark = 0x354859;
            int cut = 0;
            for (int y = top; y <= bottom; ++y)
                cut += with.At(right, y) != Dark;
            for (int x = left; x <= right; ++x)
                cut += with.At(x, bottom) != Dark;
            for (int x = left; x < right; ++x)
                cut += with.At(x, top) != Light;
            EXPECT_EQ(cut, 0) << "the frame " << left << "," << top << " - " << right << "," << bottom
                              << " is cut by the screen's edge";
            const tools::SprPicture button =
                tools::DemoMenuSprite(std::string("bt_retour_") + page, width).front();
            int covered = 0;
            for (int y = button.Y; y < button.Y + button.Height; ++y)
                for (int x = button.X + button.Width / 4; x < button.X + button.Width * 3 / 4; ++x)
                    covered += with.At(x, y) != without.At(x, y);
            EXPECT_EQ(covered, 0) << "the bubble " << left << "," << top << " - " << right << "," << bottom
                                  << " covers the button's label";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, BackBubblesAtSize, ::testing::Values(640, 800, 1024),
                         [](const ::testing::TestParamInfo<int>& p_Info) {
                             return "Width" + std::to_string(p_Info.param);
                         });

// The points a player rests the mouse on over a button: its corners, the middle of each end and
// its centre.
std::vector<Point> RestingPoints(const std::string& p_Sprite, int p_Width) {
    const tools::SprPicture b = tools::DemoMenuSprite(p_Sprite, p_Width).front();
    const int l = b.X, t = b.Y, r = b.X + b.Width - 1, d = b.Y + b.Height - 1;
    const int mx = (l + r) / 2, my = (t + d) / 2;
    return {{l, t}, {r, t}, {l, d}, {r, d}, {l, my}, {r, my}, {mx, my}};
}

// Script lines from pass p_Pass: the mouse onto the button's first resting point, then, once its
// bubble shows, over each of its points in turn with a shot ("<sprite>-<k>") at each. Moving within
// the button keeps it hovered, so its bubble follows at once. p_Pass becomes the next free pass.
std::string RestOn(const std::string& p_Sprite, int p_Width, int& p_Pass) {
    const std::vector<Point> points = RestingPoints(p_Sprite, p_Width);
    std::string lines = std::to_string(p_Pass) + " move-by -4000 -4000\n" + std::to_string(p_Pass + 1) +
                        " move-by " + std::to_string(points[0].x) + " " + std::to_string(points[0].y) + "\n";
    int pass = p_Pass + 16; // half a second of hover at 40 ms a pass, and a little more
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (k > 0) {
            lines += std::to_string(pass) + " move-by " + std::to_string(points[k].x - points[k - 1].x) +
                     " " + std::to_string(points[k].y - points[k - 1].y) + "\n";
            ++pass;
        }
        lines += std::to_string(pass) + " shot " + p_Sprite + "-" + std::to_string(k) + "\n";
        ++pass;
    }
    p_Pass = pass + 1;
    return lines;
}

// The button's label and the bubbles' frames, on the real program's pages at each size and in each
// language: the back buttons of the load, sound, options and language pages and the start page's
// five game slots, the mouse on each point a player rests on. Each shot shows a bubble whose whole
// frame lies on the screen, away from the label, and the label as the hovered button shows it
// (but where the cursor lies). One run per size and language.
class BubblesAtEveryRest : public ::testing::TestWithParam<std::tuple<int, std::string>> {};

TEST_P(BubblesAtEveryRest, LeaveTheButtonsLabelVisible) {
    const int width = std::get<0>(GetParam()), height = width * 3 / 4;
    const std::string language = std::get<1>(GetParam());
    const auto clickOn = [&](int& p_Pass, const std::string& p_Sprite, int p_Settle) {
        const Point centre = CentreOf(p_Sprite, width);
        const std::string lines = std::to_string(p_Pass) + " move-by -4000 -4000\n" +
                                  std::to_string(p_Pass + 1) + " move-by " + std::to_string(centre.x) + " " +
                                  std::to_string(centre.y) + "\n" + std::to_string(p_Pass + 2) +
                                  " click left\n";
        p_Pass += p_Settle;
        return lines;
    };
    // Two runs side by side: the start page's slots in one, the game menu's pages in the other.
    std::vector<std::string> buttons;
    int pass = 2;
    std::string slots = "2 expect-mode 6\n";
    for (int s = 1; s <= 5; ++s) {
        buttons.push_back("bt_load" + std::to_string(s));
        slots += RestOn(buttons.back(), width, pass);
    }
    slots += std::to_string(pass) + " close\n";
    // A game started from the first slot, then Escape: the game menu, its load button live.
    pass = 2;
    std::string script = "2 expect-mode 6\n" + clickOn(pass, "bt_load1", 16);
    script += std::to_string(pass) + " expect-mode 3\n" + std::to_string(pass + 2) + " key-down Escape\n" +
              std::to_string(pass + 3) + " key-up Escape\n" + std::to_string(pass + 6) + " expect-mode 6\n";
    pass += 8;
    // Each page from the game menu, its back button's points, and back to the game menu.
    for (const auto& [open, back] : {std::pair{"bt_charger", "bt_retour_load"},
                                     {"bt_outil", "bt_retour_outil"},
                                     {"bt_option", "bt_retour_option"}}) {
        script += clickOn(pass, open, 26);
        buttons.push_back(back);
        script += RestOn(back, width, pass);
        if (std::string(back) != "bt_retour_option") script += clickOn(pass, back, 20);
    }
    // The language page opens from the options page.
    script += clickOn(pass, "bt_langue", 26);
    buttons.push_back("bt_retour_langue");
    script += RestOn(buttons.back(), width, pass);
    script += std::to_string(pass) + " close\n";

    int shots = 0;
    std::vector<std::string> over, cut, hidden;
    tools::DemoTreeOptions tree;
    tree.language = language;
    ScriptedGame slotsGame(tree), pagesGame(tree);
    // The subtitles' language gives the pages' texts.
    for (const ScriptedGame* game : {&slotsGame, &pagesGame})
        game->Write("Datas/Kelmora3.cfg",
                    tools::ConfigFileWriter()
                        .Set("Resolution", std::to_string(width) + " " + std::to_string(height))
                        .Set("PixelFormat", "32bits")
                        .Set("FullScreen", "false")
                        .Set("Langue", language)
                        .Set("SousTitre", language)
                        .Set("LogFile", "true")
                        .Text());
    std::future<ScriptedRun> slotsRun =
        std::async(std::launch::async, [&] { return RunChecked(slotsGame, slots, 200); });
    const ScriptedRun pagesRun = RunChecked(pagesGame, script, 200);
    const ScriptedRun slotsShots = slotsRun.get();
    ASSERT_FALSE(HasFatalFailure());
    for (const ScriptedRun* run : {&slotsShots, &pagesRun})
        EXPECT_TRUE(run->LogHas("lan_" + language + "_.spr")) << "the game plays in the language";
    for (const std::string& button : buttons) {
        const ScriptedRun& run = button.rfind("bt_load", 0) == 0 ? slotsShots : pagesRun;
        const tools::DemoLabelArea label = tools::DemoMenuLabel(button, width);
        const tools::SprPicture hovered = tools::DemoMenuSprite(button, width).at(1);
        const std::vector<Point> points = RestingPoints(button, width);
        for (std::size_t k = 0; k < points.size(); ++k) {
            const std::string name = button + "-" + std::to_string(k);
            const std::string where = language + " " + name;
            ASSERT_TRUE(run.shots.count(name)) << where;
            const Capture& shot = run.shots.at(name);
            ++shots;
            // The bubble's fill, then its frame: two pixels around it, whose last column and row its
            // dark edge covers.
            constexpr std::uint32_t BubbleFill = 0x4B6074;
            int left = width, top = height, right = -1, bottom = -1;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (shot.At(x, y) == BubbleFill) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
            ASSERT_GE(right, 0) << "no bubble, " << where;
            left -= 2, top -= 2, right += 3, bottom += 2;
            if (left < label.right && right >= label.left && top < label.bottom && bottom >= label.top)
                over.push_back(where);
            if (left < 0 || top < 0 || right > width - 1 || bottom > height - 1) cut.push_back(where);
            int differ = 0;
            for (int y = label.top; y < label.bottom; ++y)
                for (int x = label.left; x < label.right; ++x)
                    if (std::abs(x - points[k].x) > 32 || std::abs(y - points[k].y) > 32)
                        differ += shot.At(x, y) !=
                                  (hovered.Pixels[std::size_t(y - hovered.Y) * std::size_t(hovered.Width) +
                                                  std::size_t(x - hovered.X)] &
                                   0xFFFFFFu);
            if (differ > 0) hidden.push_back(where + " (" + std::to_string(differ) + " pixels)");
        }
    }
    EXPECT_TRUE(over.empty()) << over.size() << " of " << shots << " bubbles over their label, the first "
                              << over.front();
    EXPECT_TRUE(cut.empty()) << cut.size() << " of " << shots << " bubbles cut by the screen, the first "
                             << cut.front();
    EXPECT_TRUE(hidden.empty()) << hidden.size() << " of " << shots
                                << " labels not as shown hovered, the first " << hidden.front();
}

INSTANTIATE_TEST_SUITE_P(WidthsAndLanguages, BubblesAtEveryRest,
                         ::testing::Combine(::testing::Values(640, 800, 1024),
                                            ::testing::Values(std::string("fra"), std::string("usa"),
                                                              std::string("ger"))),
                         [](const ::testing::TestParamInfo<std::tuple<int, std::string>>& p_Info) {
                             return "Width" + std::to_string(std::get<0>(p_Info.param)) + "_" +
                                    std::get<1>(p_Info.param);
                         });

} // namespace

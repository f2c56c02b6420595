// The settings pages and the disc prompt end to end, on the demo's pages: the music slider of the
// sound page silences the music, the options page's smaller screen and smoothing apply on its way
// out (frames, menu art and configuration at the new size), the subtitle ring turned to German
// gives the game menu German bubbles; a new game's first view asks for the second CD, whose message
// falls into place, a click retries, Escape ends the game, and once the disc is there a click
// resumes play.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using testing_support::Capture;
using testing_support::LogInOrder;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;
using testing_support::ShowsMenuSprite;
using testing_support::TonePower;

namespace {

struct Point {
    int x, y;
};

Point CentreOf(const std::string& p_Sprite, int p_Width) {
    const tools::SprPicture picture = tools::DemoMenuSprite(p_Sprite, p_Width).front();
    return {picture.X + picture.Width / 2, picture.Y + picture.Height / 2};
}

// The mouse into the top-left corner at pass N, then onto the sprite's centre at N + 1.
std::string MouseOnto(int p_Pass, const std::string& p_Sprite, int p_Width) {
    const Point centre = CentreOf(p_Sprite, p_Width);
    return std::to_string(p_Pass) + " move-by -4000 -4000\n" + std::to_string(p_Pass + 1) + " move-by " +
           std::to_string(centre.x) + " " + std::to_string(centre.y) + "\n";
}

// Onto the sprite, then a click two passes later.
std::string ClickOn(int p_Pass, const std::string& p_Sprite, int p_Width) {
    return MouseOnto(p_Pass, p_Sprite, p_Width) + std::to_string(p_Pass + 2) + " click left\n";
}

// The rows of a column that show the menus' bubble box.
std::vector<int> BubbleRows(const Capture& p_Shot, int p_X) {
    constexpr std::uint32_t BubbleFill = 0x4B6074;
    std::vector<int> rows;
    for (int y = 0; y < p_Shot.height; ++y)
        if (p_Shot.At(p_X, y) == BubbleFill) rows.push_back(y);
    return rows;
}

// The power of the demo's first music over a stretch of the audio (seconds from its start).
double MusicPower(const std::vector<double>& p_Audio, double p_From, double p_To) {
    const auto from = std::size_t(p_From * 22050.0),
               to = std::min(p_Audio.size(), std::size_t(p_To * 22050.0));
    if (from >= to) return 0.0;
    const std::vector<double> part(p_Audio.begin() + std::ptrdiff_t(from),
                                   p_Audio.begin() + std::ptrdiff_t(to));
    double power = 0.0;
    for (const double note : tools::DemoMusicHertz(1))
        power += TonePower(part, note);
    return power;
}

TEST(Settings, VolumeScreenSizeSmoothingAndSubtitleLanguageFromTheGameMenu) {
    tools::DemoTreeOptions tree;
    tree.sounds = true;
    ScriptedGame game(tree);
    const std::string audio = (game.Root() / "audio.raw").string();
    // 40 ms passes: a button's click animation (six frames at 15 a second) lasts ten of them; a
    // bubble shows after half a second, thirteen.
    const std::string script =
        tools::DemoStartGameLines(800, 2) + "14 key-down Escape\n15 key-up Escape\n17 expect-mode 6\n" +
        ClickOn(18, "bt_outil", 800) + "34 log test: sound page\n" +
        // The music slider dragged to its left end while held, then let go.
        MouseOnto(35, "sl_music", 800) + "38 button-down left\n39 move-by -" +
        std::to_string(CentreOf("sl_music", 800).x - tools::DemoMenuSprite("sl_music", 800)[0].X) +
        " 0\n41 button-up left\n" + MouseOnto(43, "bt_retour_outil", 800) +
        "46 shot soundpage\n47 click left\n"
        "50 log test: music off\n" +
        ClickOn(52, "bt_option", 800) + "68 shot options\n" +
        // 800 x 600 to 1024 x 768 to 640 x 480, then the sharp display.
        ClickOn(70, "bt_resolution", 800) + ClickOn(75, "bt_resolution", 800) +
        ClickOn(80, "bt_nosmooth", 800) + MouseOnto(85, "bt_retour_option", 800) +
        "88 shot options-changed\n89 click left\n"
        "95 shot menu640\n95 expect-mode 6\n" +
        MouseOnto(96, "bt_option", 640) + "100 shot nobubble-fra\n114 shot bubble-fra\n115 click left\n" +
        ClickOn(130, "bt_langue", 640) + "150 shot language\n" + ClickOn(152, "bt_SOUSTITRE_up", 640) +
        "157 shot language-ger\n" + ClickOn(158, "bt_retour_langue", 640) +
        ClickOn(164, "bt_retour_option", 640) + MouseOnto(175, "bt_option", 640) + "178 shot nobubble-ger\n194 shot bubble-ger\n" +
        ClickOn(195, "bt_retour", 640) +
        "206 expect-mode 3\n210 shot view640\n"
        "211 close\n";
    testing_support::RunOptions options;
    options.stepMs = 40;
    options.timeoutSeconds = 120;
    options.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio};
    const ScriptedRun run = game.Run(script, options);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.LogHas("<<< erreur : expect-mode"));
    EXPECT_FALSE(run.LogHas("n'a pas d'élément")) << run.log;

    // The sound page: the music slider at its left end, the others on their volumes (99: 19).
    const Capture& sound = run.shots.at("soundpage");
    EXPECT_TRUE(ShowsMenuSprite(sound, "sl_music", 0));
    EXPECT_TRUE(ShowsMenuSprite(sound, "sl_master", 19));
    EXPECT_TRUE(ShowsMenuSprite(sound, "sl_voice", 19));
    // The options page as entered: 800 x 600, smooth and 32 bits active, panoramas of 512 (a CD
    // install); then 640 x 480 chosen and the sharp display active.
    const Capture& entered = run.shots.at("options");
    EXPECT_TRUE(ShowsMenuSprite(entered, "bt_resolution", 1));
    EXPECT_TRUE(ShowsMenuSprite(entered, "bt_smooth", 2));
    EXPECT_TRUE(ShowsMenuSprite(entered, "bt_nosmooth", 0));
    EXPECT_TRUE(ShowsMenuSprite(entered, "bt_32bits", 2));
    EXPECT_TRUE(ShowsMenuSprite(entered, "bt_texture", 0));
    const Capture& changed = run.shots.at("options-changed");
    EXPECT_TRUE(ShowsMenuSprite(changed, "bt_resolution", 0));
    EXPECT_TRUE(ShowsMenuSprite(changed, "bt_nosmooth", 2));
    EXPECT_TRUE(ShowsMenuSprite(changed, "bt_smooth", 0));

    // After "BT_BACK" the game menu is shown at 640 x 480 with the 640 art, and so is the view.
    const Capture& menu = run.shots.at("menu640");
    EXPECT_EQ(menu.width, 640);
    EXPECT_EQ(menu.height, 480);
    EXPECT_TRUE(ShowsMenuSprite(menu, "bt_charger", 0));
    EXPECT_TRUE(ShowsMenuSprite(menu, "bt_outil", 0));
    EXPECT_EQ(run.shots.at("view640").width, 640);
    EXPECT_EQ(run.shots.at("view640").height, 480);

    // The language page of a CD install: the game language cannot change, the subtitle ring turns
    // from fra to ger (the ring fra, usa, ger: ger current, fra next, usa previous).
    const Capture& language = run.shots.at("language");
    EXPECT_TRUE(ShowsMenuSprite(language, "lan_fra_", 0));
    EXPECT_TRUE(ShowsMenuSprite(language, "bt_LANGUE_up", 3));
    EXPECT_TRUE(ShowsMenuSprite(language, "st_fra_", 0));
    const Capture& german = run.shots.at("language-ger");
    EXPECT_TRUE(ShowsMenuSprite(german, "st_ger_", 0));
    EXPECT_TRUE(ShowsMenuSprite(german, "st_fra_", 1));
    EXPECT_TRUE(ShowsMenuSprite(german, "st_usa_", 2));
    // The same bubble of the game menu in French, then in German: same place, another text.
    const Capture& fra = run.shots.at("bubble-fra");
    const Capture& ger = run.shots.at("bubble-ger");
    const Point button = CentreOf("bt_option", 640);
    int bubble = 0, differ = 0;
    for (int y = button.y - 24; y < button.y; ++y)
        for (int x = button.x + 50; x < std::min(640, button.x + 200); ++x) {
            bubble += fra.At(x, y) != menu.At(x, y);
            differ += fra.At(x, y) != ger.At(x, y);
        }
    EXPECT_GT(bubble, 100) << "the French bubble";
    EXPECT_GT(differ, 50) << "the German text differs";
    // Each bubble frames its whole text.
    EXPECT_TRUE(testing_support::BubbleFramesItsText(fra, run.shots.at("nobubble-fra")));
    EXPECT_TRUE(testing_support::BubbleFramesItsText(ger, run.shots.at("nobubble-ger")));

    // The configuration written by the game menu's last click.
    const std::string config = game.Read("Datas/Kelmora3.cfg");
    EXPECT_NE(config.find("Resolution\t\t= 640 480"), std::string::npos) << config;
    EXPECT_NE(config.find("MusicVolume\t\t= 0"), std::string::npos) << config;
    EXPECT_NE(config.find("Smooth\t\t= false"), std::string::npos) << config;
    EXPECT_NE(config.find("SousTitre\t\t= ger"), std::string::npos) << config;

    // The music plays from the new game on, and is silent once its slider reached 0.
    if (!std::filesystem::exists(audio)) GTEST_SKIP() << "SDL has no disk audio driver here";
    const std::vector<double> mono = testing_support::ReadDiskAudio(audio);
    ASSERT_GT(mono.size(), 22050u * 5);
    const double seconds = double(mono.size()) / 22050.0;
    const double before = MusicPower(mono, 0.2, 1.0), after = MusicPower(mono, seconds - 2.0, seconds);
    EXPECT_GT(before, 1000.0 * std::max(after, 1e-6)) << before << " then " << after;
}

} // namespace

namespace {

class DiscPrompt : public ::testing::Test {
protected:
    DiscPrompt() { std::filesystem::remove(game.Root() / "discs" / "cd2" / "Kelmora3.cd2"); }

    ScriptedRun Run(const std::string& p_Script) {
        testing_support::RunOptions options;
        options.stepMs = 20;
        options.timeoutSeconds = 120;
        // The start without its check of the game's mode: a line for a later pass would hold back
        // every line after it while the prompt, which runs no passes, waits.
        std::string start = tools::DemoStartGameLines(800, 2);
        start.erase(start.rfind(" expect-mode 3\n") - 2);
        return game.Run(start + p_Script, options);
    }

    ScriptedGame game;
};

TEST_F(DiscPrompt, TheMessageFallsAndRestsAClickRetriesAndEscapeEndsTheGame) {
    // The new game's first view asks for the disc at once; long after, a click retries, which
    // starts the message's fall again: the shots are timed from that click.
    const ScriptedRun run = Run("5000ms log test: retry\n5000ms click left\n5100ms shot falling\n"
                                "5300ms shot lower\n7500ms shot resting\n8000ms key-down Escape\n");
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_TRUE(LogInOrder(run, {"interp: SET/set(CHANGECD=2)", "-> Version CD", "   ---> CD Requis : 2",
                                 "Debut ChangeCDLoop", "test: retry", "retry = true",
                                 "Path CD retry : ", "Exiting Kelmora 3."}));
    EXPECT_FALSE(run.LogHas("Path CD trouvé"));
    EXPECT_FALSE(run.LogHas("Path CD retry : e:")) << "the second CD is not in its drive";

    // The page asks for CD 2; its message, beside the pointer (50 pixels from the left), falls
    // from a tenth of the height and comes to rest at nine tenths, its box above the pointer.
    const Capture& resting = run.shots.at("resting");
    EXPECT_TRUE(ShowsMenuSprite(resting, "img_cdneeded", 1));
    const std::vector<int> falling = BubbleRows(run.shots.at("falling"), 110);
    const std::vector<int> lower = BubbleRows(run.shots.at("lower"), 110);
    const std::vector<int> rest = BubbleRows(resting, 110);
    ASSERT_FALSE(falling.empty());
    ASSERT_FALSE(lower.empty());
    ASSERT_FALSE(rest.empty());
    EXPECT_LT(falling.front(), lower.front());
    EXPECT_LT(lower.front(), rest.front());
    EXPECT_LT(falling.back(), 200) << "near the top";
    EXPECT_LT(rest.back(), 540) << "above the pointer at nine tenths of 600";
    EXPECT_GT(rest.front(), 540 - 30);
    // The message's white text lies inside its box, none of it above or beside.
    int left = resting.width, top = resting.height, right = -1, bottom = -1;
    for (int y = 0; y < resting.height; ++y)
        for (int x = 0; x < resting.width; ++x)
            if (resting.At(x, y) == 0x4B6074) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    int inside = 0, outside = 0;
    for (int y = 0; y < resting.height; ++y)
        for (int x = 0; x < resting.width; ++x)
            if (resting.At(x, y) == 0xFFFFFF) (x >= left && x <= right && y >= top && y <= bottom ? inside : outside)++;
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0) << "white text outside the box " << left << "," << top << " - " << right << "," << bottom;
}

// The marker of the second CD is a link to a shot the script takes while the prompt waits: the
// disc is "inserted" at that moment of the run.
TEST_F(DiscPrompt, OnceTheDiscIsInAClickResumesPlay) {
    std::filesystem::create_symlink(game.Root() / "shots" / "cd2.tga",
                                    game.Root() / "discs" / "cd2" / "Kelmora3.cd2");
    const ScriptedRun run = Run("5000ms click left\n5200ms log test: inserted\n5200ms shot cd2\n"
                                "5400ms click left\n"
                                "6400ms expect-mode 3\n6400ms shot view1\n6500ms close\n");
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.LogHas("<<< erreur : expect-mode"));
    EXPECT_TRUE(LogInOrder(run, {"Debut ChangeCDLoop", "retry = true", "Path CD retry : ", "test: inserted",
                                 "retry = true", "Path CD retry : e:\\", "Path CD trouvé : e:\\",
                                 "Fin ChangeCDLoop", "Fin Menu_TestChangeCD", "Exiting Kelmora 3."}));
    // Play goes on in view 1: the view, not the prompt's page.
    EXPECT_FALSE(ShowsMenuSprite(run.shots.at("view1"), "img_cdneeded", 1));
}

} // namespace

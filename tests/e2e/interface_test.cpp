// The in-game interface end to end in the demo world: the centre cursor turning over a view
// zone, the inventory bar fading in on a right click, and an object taken from it into the hand.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_interface.h"
#include "tools/demo/demo_menus.h"
#include "tools/demo/demo_tree.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

using testing_support::Capture;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

constexpr int Width = 640, Height = 480;

int Distance(std::uint32_t p_A, std::uint32_t p_B) {
    int d = 0;
    for (int shift : {0, 8, 16})
        d += std::abs(static_cast<int>((p_A >> shift) & 0xFF) - static_cast<int>((p_B >> shift) & 0xFF));
    return d;
}

// How many opaque pixels of the sprite, drawn centred at (x, y), the shot shows as they are.
int Matching(const Capture& p_Shot, const tools::SprPicture& p_Sprite, int p_X, int p_Y) {
    int matching = 0;
    for (int y = 0; y < p_Sprite.Height; ++y)
        for (int x = 0; x < p_Sprite.Width; ++x) {
            const std::uint32_t pixel = p_Sprite.Pixels[static_cast<std::size_t>(y) * p_Sprite.Width + x];
            if ((pixel >> 24) == 0) continue;
            const int sx = p_X - p_Sprite.Width / 2 + x, sy = p_Y - p_Sprite.Height / 2 + y;
            if (sx >= 0 && sy >= 0 && sx < p_Shot.width && sy < p_Shot.height &&
                Distance(p_Shot.At(sx, sy), pixel & 0xFFFFFF) <= 6)
                ++matching;
        }
    return matching;
}

// The centre cursor frame (1 to 39) the shot shows best, 0 when none shows.
int CentreFrame(const Capture& p_Shot, const std::vector<tools::SprPicture>& p_Sprites) {
    int best = 0, bestCount = 0;
    for (int n = 1; n <= 39; ++n) {
        const int count = Matching(p_Shot, p_Sprites[static_cast<std::size_t>(n)], Width / 2, Height / 2);
        if (count > bestCount) {
            best = n;
            bestCount = count;
        }
    }
    return bestCount > 40 ? best : 0;
}

// The mean distance of the bar's opaque pixels in the shot from the bar sprite at full opacity.
double BarDistance(const Capture& p_Shot, const tools::SprPicture& p_Bar) {
    double total = 0.0;
    int count = 0;
    const int left = Width / 2 - p_Bar.Width / 2, top = Height - 39 - p_Bar.Height / 2;
    for (int y = 0; y < p_Bar.Height; ++y)
        for (int x = 0; x < p_Bar.Width; ++x) {
            const std::uint32_t pixel = p_Bar.Pixels[static_cast<std::size_t>(y) * p_Bar.Width + x];
            const int sx = left + x, sy = top + y;
            if ((pixel >> 24) == 0 || sx < 0 || sx >= Width || sy < 0 || sy >= Height) continue;
            total += Distance(p_Shot.At(sx, sy), pixel & 0xFFFFFF);
            ++count;
        }
    return count ? total / count : 1e9;
}

TEST(InGameInterface, CentreCursorBarFadeAndAnObjectTakenIntoTheHand) {
    ScriptedGame game;
    game.Write("Datas/Kelmora3.cfg", tools::ConfigFileWriter()
                                         .Set("Resolution", "640 480")
                                         .Set("PixelFormat", "32bits")
                                         .Set("FullScreen", "false")
                                         .Set("Langue", "fra")
                                         .Set("SousTitre", "fra")
                                         .Set("LogFile", "true")
                                         .Text());
    // View 1 is entered facing its door; a quarter turn left looks at the zone to view 2. The
    // right click opens the bar; the cursor then goes by mouse deltas from the centre to the
    // second slot (80 pixels wide, in the bottom 78 rows), where the chapter put the lamp.
    // A new game from the start page enters view 1 at about pass 5.
    std::string script = tools::DemoStartGameLines(640, 2) + "13 move-by -785 0\n";
    for (int pass = 45; pass < 65; ++pass)
        script += std::to_string(pass) + " shot centre" + std::to_string(pass) + "\n";
    script += "67 click right\n";
    for (int pass = 67; pass < 75; ++pass)
        script += std::to_string(pass) + " shot bar" + std::to_string(pass) + "\n";
    script +=
        "75 expect-mode 7\n75 move-by -200 201\n77 click left\n81 expect-mode 3\n81 shot hand\n83 close\n";
    testing_support::RunOptions run;
    run.stepMs = 40;
    const ScriptedRun result = game.Run(script, run);
    ASSERT_EQ(result.exitCode, 0) << result.output << result.log;
    const std::vector<tools::SprPicture> sprites = tools::DemoInterfaceSprites();

    // Over a view zone the cursor turns through frames 1 to 12, at 15 frames a second.
    std::vector<int> cycle;
    for (int pass = 45; pass < 65; ++pass) {
        const int frame = CentreFrame(result.shots.at("centre" + std::to_string(pass)), sprites);
        ASSERT_GE(frame, 1) << "pass " << pass;
        ASSERT_LE(frame, 12) << "pass " << pass;
        if (cycle.empty() || cycle.back() != frame) cycle.push_back(frame);
    }
    ASSERT_GE(cycle.size(), 10u);
    for (std::size_t i = 1; i < cycle.size(); ++i)
        EXPECT_EQ(cycle[i], cycle[i - 1] % 12 + 1) << "frames in turn";

    // The bar fades in: each shot nearer the sprite than the one before, the last on it.
    std::vector<double> distances;
    for (int pass = 67; pass < 75; ++pass)
        distances.push_back(BarDistance(result.shots.at("bar" + std::to_string(pass)), sprites[0]));
    std::size_t steps = 0;
    for (std::size_t i = 1; i < distances.size(); ++i) {
        EXPECT_LE(distances[i], distances[i - 1] + 1.0) << "shot " << i;
        steps += distances[i] < distances[i - 1] - 5.0;
    }
    EXPECT_GE(steps, 4u) << "the fade moves by steps";
    EXPECT_LT(distances.back(), 6.0);
    EXPECT_GT(distances.front(), 60.0);

    // The lamp taken from the bar shows at the centre: the objects-in-hand sprite of its
    // parameter, most of it (the centre cursor lies over it).
    const std::vector<tools::SprPicture> inHand = tools::DemoObjetEnMainSprites();
    const Capture& hand = result.shots.at("hand");
    const auto opaque = [](const tools::SprPicture& p_Sprite) {
        return static_cast<int>(std::count_if(p_Sprite.Pixels.begin(), p_Sprite.Pixels.end(),
                                              [](std::uint32_t p_Pixel) { return (p_Pixel >> 24) != 0; }));
    };
    EXPECT_GT(Matching(hand, inHand[2], Width / 2, Height / 2), opaque(inHand[2]) * 2 / 3);
    EXPECT_LT(Matching(hand, inHand[1], Width / 2, Height / 2), opaque(inHand[1]) / 4) << "not the key";
}

int Luminance(std::uint32_t p_Pixel) {
    return (299 * static_cast<int>((p_Pixel >> 16) & 0xFF) + 587 * static_cast<int>((p_Pixel >> 8) & 0xFF) +
            114 * static_cast<int>(p_Pixel & 0xFF)) /
           1000;
}

// Every object the demo labels, ten at a time in the bag of a new game at 800 x 600 (ten slots):
// the bar opened, the cursor on each icon in turn, then away from the bar. Each object shows its
// label beside the cursor, its own, in white over nothing brighter than mid-grey: the bar's ground
// and the icons behind it are dark.
TEST(InGameInterface, EveryObjectShowsItsLabelReadableOverTheBar) {
    constexpr int W = 800, H = 600, SlotsShown = 10;
    const std::vector<std::pair<std::string, std::string>> labels = tools::DemoObjectLabels("fra");
    ASSERT_GE(labels.size(), 10u);
    // Each label's shape: its box's width and the pixels it sets in the box, to tell them apart.
    std::vector<std::pair<int, std::vector<bool>>> seen;
    // A run for each ten objects, each on a tree of its own whose chapter fills the bag: the runs
    // go side by side, then their shots are checked in order.
    std::vector<std::unique_ptr<ScriptedGame>> games;
    std::vector<std::future<ScriptedRun>> runs;
    for (std::size_t first = 0; first < labels.size(); first += SlotsShown) {
        const std::size_t count = std::min<std::size_t>(SlotsShown, labels.size() - first);
        // A new game enters view 1 with these objects in the bag, in this order.
        tools::ChapterWriter chapter;
        chapter.Init().Set("(MONDE=1)").Set("(CHANGEWAM=demo.wam)").Set("(VUE=1)");
        for (std::size_t k = 0; k < count; ++k)
            chapter.Set("(SACADOS=" + labels[first + k].first + ")");
        games.push_back(std::make_unique<ScriptedGame>());
        const ScriptedGame& game = *games.back();
        game.Write("Datas/scenar/" + tools::ChapterFileName(600), chapter.FinInit().Text());
        std::string script = tools::DemoStartGameLines(W, 2) + "14 expect-mode 3\n14 click right\n";
        int pass = 26;
        script += std::to_string(pass) + " expect-mode 7\n";
        for (std::size_t k = 0; k < count; ++k, pass += 4)
            script += std::to_string(pass) + " move-by -4000 -4000\n" + std::to_string(pass + 1) +
                      " move-by " + std::to_string(40 + 80 * static_cast<int>(k)) + " " +
                      std::to_string(H - 40) + "\n" + std::to_string(pass + 3) + " shot object" +
                      std::to_string(k) + "\n";
        script += std::to_string(pass) + " move-by -4000 -4000\n" + std::to_string(pass + 1) +
                  " move-by 400 200\n" + std::to_string(pass + 3) + " shot away\n" +
                  std::to_string(pass + 3) + " expect-mode 7\n" + std::to_string(pass + 5) + " close\n";
        testing_support::RunOptions run;
        run.stepMs = 40;
        run.timeoutSeconds = 100; // the runs share the cores
        runs.push_back(
            std::async(std::launch::async, [&game, script, run] { return game.Run(script, run); }));
    }
    for (std::size_t first = 0, chunk = 0; first < labels.size(); first += SlotsShown, ++chunk) {
        const std::size_t count = std::min<std::size_t>(SlotsShown, labels.size() - first);
        const ScriptedRun result = runs[chunk].get();
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_FALSE(result.LogHas("expect-mode")) << result.log;
        const Capture& away = result.shots.at("away");
        ASSERT_EQ(away.width, W);
        for (std::size_t k = 0; k < count; ++k) {
            SCOPED_TRACE(labels[first + k].first);
            const Capture& shot = result.shots.at("object" + std::to_string(k));
            // The label stands in the rows above the cursor's tip, in the bar: what differs there
            // from the shot with the cursor away is the label.
            int left = W, right = -1, top = H, bottom = -1, text = 0;
            for (int y = H - 40 - 24; y < H - 40; ++y)
                for (int x = 0; x < W; ++x) {
                    if (shot.At(x, y) == away.At(x, y)) continue;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    text += Luminance(shot.At(x, y)) > 200;
                }
            ASSERT_GT(text, 20) << "a label in white";
            EXPECT_GT(right - left, 20);
            int bright = 0;
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x)
                    bright += Luminance(away.At(x, y)) > 128;
            EXPECT_EQ(bright, 0) << "behind the label, from (" << left << ", " << top << ") to (" << right
                                 << ", " << bottom << ")";
            std::pair<int, std::vector<bool>> shape{right - left, {}};
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x)
                    shape.second.push_back(shot.At(x, y) != away.At(x, y));
            for (const auto& other : seen)
                EXPECT_NE(shape, other) << "a label of its own";
            seen.push_back(std::move(shape));
        }
    }
}

// The merchant of demo2.wam's view 5 at 640 x 480: his grid of two subjects, the cursor on each
// in turn, then below the grid. Each subject shows its name beside the cursor, in white, as an
// object of the bag does, its own and in each language of the demo: what differs there from the
// shot with the cursor away is the name.
TEST(InGameInterface, EachOfTheMerchantsSubjectsShowsItsName) {
    // His cells, 64 pixels square, one above the other from (450, 224).
    constexpr int CellX = 482, FirstY = 256, SecondY = 320;
    // One tree for every language: each run rewrites the configuration that names it.
    ScriptedGame game;
    for (const std::string& language : tools::DemoLanguages()) {
        SCOPED_TRACE(language);
        game.Write("Datas/Kelmora3.cfg", tools::ConfigFileWriter()
                                             .Set("Resolution", "640 480")
                                             .Set("PixelFormat", "32bits")
                                             .Set("FullScreen", "false")
                                             .Set("Langue", language)
                                             .Set("SousTitre", language)
                                             .Set("LogFile", "true")
                                             .Text());
        const std::string script = tools::DemoStartGameLines(640, 2) +
                                   "14 move-by -785 0\n16 move-by -785 0\n"
                                   "46 click left\n"      // the link into demo2.wam, view 5
                                   "52 move-by -785 0\n"  // towards view 6
                                   "53 move-by 140 140\n" // down and right onto the merchant
                                   "84 click left\n90 expect-mode 8\n"
                                   "91 move-by -4000 -4000\n92 move-by " +
                                   std::to_string(CellX) + " " + std::to_string(FirstY) +
                                   "\n94 shot first\n95 move-by 0 " + std::to_string(SecondY - FirstY) +
                                   "\n97 shot second\n98 move-by 0 120\n100 shot away\n"
                                   "100 expect-mode 8\n102 close\n";
        testing_support::RunOptions run;
        run.stepMs = 40;
        const ScriptedRun result = game.Run(script, run);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_FALSE(result.LogHas("expect-mode")) << result.log;
        const Capture& away = result.shots.at("away");
        std::vector<std::vector<bool>> names;
        for (const auto& [shot, y] : {std::pair{"first", FirstY}, {"second", SecondY}}) {
            SCOPED_TRACE(shot);
            // The name stands right of the cursor (50 pixels on), in the rows above its tip.
            std::vector<bool> name;
            int white = 0;
            for (int row = y - 24; row < y; ++row)
                for (int x = CellX + 40; x < Width; ++x) {
                    const std::uint32_t pixel = result.shots.at(shot).At(x, row);
                    name.push_back(pixel != away.At(x, row));
                    white += pixel != away.At(x, row) && Luminance(pixel) > 200;
                }
            EXPECT_GT(white, 20) << "a name in white";
            names.push_back(std::move(name));
        }
        EXPECT_NE(names[0], names[1]) << "each subject its own name";
    }
}

} // namespace

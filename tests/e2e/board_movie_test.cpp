// The tower board game's movies end to end: the demon's turn plays the movie of the square it
// lands on, and what the screen shows while it plays is counted, shot by shot.
#include "tests/e2e/puzzle_start.h"
#include "tools/demo/demo_dialogue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using testing_support::Capture;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

// Whether most of the shot is the movie: bands of its colour, each channel in its proportion.
bool ShowsMovie(const Capture& p_Shot, std::uint32_t p_Colour) {
    const int red = static_cast<int>(p_Colour >> 16 & 0xFF), green = static_cast<int>(p_Colour >> 8 & 0xFF),
              blue = static_cast<int>(p_Colour & 0xFF);
    int samples = 0, matching = 0;
    for (int y = p_Shot.height / 4; y < p_Shot.height * 3 / 4; y += 8)
        for (int x = 0; x < p_Shot.width; x += 8) {
            const std::uint32_t pixel = p_Shot.At(x, y);
            const int r = static_cast<int>(pixel >> 16 & 0xFF), g = static_cast<int>(pixel >> 8 & 0xFF),
                      b = static_cast<int>(pixel & 0xFF);
            ++samples;
            // The band's brightness, as the largest channel of the colour tells it.
            const double level = red >= green && red >= blue ? static_cast<double>(r) / red
                                 : green >= blue             ? static_cast<double>(g) / green
                                                             : static_cast<double>(b) / blue;
            matching += level > 0.2 && std::abs(r - red * level) <= 8 && std::abs(g - green * level) <= 8 &&
                        std::abs(b - blue * level) <= 8;
        }
    return matching * 10 >= samples * 9;
}

// Whether the bottom left corner, where the movie's subtitle is printed in white, holds text.
bool ShowsSubtitle(const Capture& p_Shot) {
    int white = 0;
    for (int y = p_Shot.height - 40; y < p_Shot.height; ++y)
        for (int x = 0; x < p_Shot.width / 2; ++x)
            white += (p_Shot.At(x, y) & 0xFFFFFF) == 0xFFFFFF;
    return white >= 50;
}

// A new game enters the tower's first square facing the next square's zone; a click there plays
// the demon's turn, whose throw (seed 1) lands it on a lion. The game plays the square's movie
// to its end within one pass, so the shots are taken by the clock, 40 ms apart, from the movie's
// start.
TEST(BoardMovie, TheDemonsMovieShowsWithItsSubtitleForAsLongAsItTakesToRead) {
    tools::DemoTreeOptions options;
    options.movies = true;
    ScriptedGame game(options);
    puzzle_runs::StartIn(game, "tourmagi.wam", 39, {});
    std::string chapter = game.Read("Datas/scenar/" + tools::ChapterFileName(600));
    const std::string entry = "/set(VUE=39)\r\n";
    const std::size_t at = chapter.find(entry);
    ASSERT_NE(at, std::string::npos) << chapter;
    chapter.insert(at + entry.size(), "/set(ANGLEWARPXNOW=0)\r\n/set(ANGLEWARPYNOW=11)\r\n");
    game.Write("Datas/scenar/" + tools::ChapterFileName(600), chapter);

    constexpr int ShotMs = 40, Shots = 100;
    std::string script = tools::DemoStartGameLines(640, 2) + "11 expect-mode 3\n13 click left\n" +
                         "+0 wait 300 log KelHnm_Start() : hnm loc\n"; // not the intro's
    for (int shot = 0; shot < Shots; ++shot)
        script += "+" + std::to_string(ShotMs) + "ms shot m" + std::to_string(shot) + "\n";
    script += "+1 close\n";
    testing_support::RunOptions fixed;
    fixed.stepMs = 40;
    fixed.timeoutSeconds = 110;
    fixed.keepShotFiles = false;
    const ScriptedRun run = game.Run(script, fixed);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;

    const std::string command = "(Cinema=";
    const std::size_t line = run.FindLine(command);
    ASSERT_NE(line, std::string::npos) << run.log;
    const std::string& started = run.logLines[line];
    const int movie = std::atoi(started.c_str() + started.find(command) + command.size());
    ASSERT_GT(tools::DemoPuzzleMovieFrames(movie), 0) << started;
    int shown = 0;
    for (int shot = 0; shot < Shots; ++shot) {
        const Capture& frame = run.shots.at("m" + std::to_string(shot));
        shown += ShowsMovie(frame, tools::DemoPuzzleMovieColour(movie)) && ShowsSubtitle(frame);
    }
    // A subtitle comes with the movie's first frame: one shot's time may go by before it.
    const double readingSeconds = tools::DemoMovieSubtitleTenths(movie) / 10.0;
    EXPECT_GE(shown * ShotMs / 1000.0, readingSeconds - 2 * ShotMs / 1000.0)
        << "movie " << movie << " shows with its subtitle in " << shown << " shots " << ShotMs << " ms apart";
}

} // namespace

// A scripted run repeats under load: the intro skipped and the first cinematic played with its
// sound and subtitles, twice, while every core is kept busy, give the same log, shots and audio
// byte for byte. The movie player's and the sound streams' threads run in step with the fixed
// clock; nothing they do may depend on how fast they run.
#include "tests/support/output_file.h"
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using testing_support::LogInOrder;
using testing_support::ReadOutputFile;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

// Busy loops on every core for as long as it lives.
class Load {
public:
    Load() {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i)
            m_Burners.emplace_back([this] {
                unsigned long spins = 0;
                while (!m_Stop.load(std::memory_order_relaxed))
                    m_Sink.store(++spins, std::memory_order_relaxed);
            });
    }
    ~Load() {
        m_Stop = true;
        for (std::thread& burner : m_Burners)
            burner.join();
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

private:
    std::atomic<bool> m_Stop{false};
    std::atomic<unsigned long> m_Sink{0};
    std::vector<std::thread> m_Burners;
};

TEST(Repeat, TheFirstCinematicRunsTheSameUnderLoad) {
    tools::DemoTreeOptions options;
    options.movies = true;
    ScriptedGame game(options);
    game.SetWindowSize(640, 480);
    // The click on view 1's north door plays the first cinematic before the story moves on.
    std::string chapter = game.Read("Datas/scenar/chapi600.con");
    const std::string next = "/set(CHAPTER=1)\r\n";
    const std::size_t at = chapter.find(next);
    ASSERT_NE(at, std::string::npos);
    chapter.insert(at, "/set(CINEMA=1)\r\n");
    game.Write("Datas/scenar/chapi600.con", chapter);
    // The intro skipped, a new game from the first slot, and in view 1 (entered facing the door)
    // a click: the cinematic's three seconds, shots during it and after it, the window closed.
    const std::string script = "0 log demo: start\n300ms key-down Space\n340ms key-up Space\n" +
                               tools::DemoStartGameLines(640, 20) +
                               "30 log demo: view 1\n31 click left\n"
                               "4000ms shot cinematic\n5500ms shot subtitled\n"
                               "8000ms log demo: after\n8000ms shot after\n8500ms close\n";
    const std::filesystem::path audio = game.Root() / "audio.raw";
    testing_support::RunOptions run;
    run.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio.string()};
    run.timeoutSeconds = 120;

    std::vector<ScriptedRun> runs;
    std::vector<std::string> sound;
    {
        const Load load;
        for (int i = 0; i < 2; ++i) {
            std::filesystem::remove(audio);
            runs.push_back(game.Run(script, run));
            sound.push_back(ReadOutputFile(audio).value_or(""));
        }
    }
    const ScriptedRun& first = runs[0];
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(LogInOrder(first, {"Cinématique interrompue par l'utilisateur", "demo: view 1",
                                   "KelHnm_Start() : hnm loc\\hnm\\HNM640\\fra\\hoggar\\cine001.hnm",
                                   "Fin de la cinématique", "demo: after", "Exiting Kelmora 3."}));
    // The cinematic's colour where the movie lies, then the view again once it is over.
    ASSERT_EQ(first.shots.count("cinematic"), 1u);
    const auto centre = [](const testing_support::Capture& p_Shot) { return p_Shot.At(320, 240) & 0xFFFFFF; };
    const auto near = [](std::uint32_t p_Pixel, std::uint32_t p_Colour) {
        for (int shift : {0, 8, 16})
            if (std::abs(int(p_Pixel >> shift & 0xFF) - int(p_Colour >> shift & 0xFF)) > 12) return false;
        return true;
    };
    EXPECT_TRUE(near(centre(first.shots.at("cinematic")), tools::DemoCinematicColour));
    EXPECT_FALSE(near(centre(first.shots.at("after")), tools::DemoCinematicColour));
    // More than the cinematic's three seconds of sound, 16-bit stereo at 22050 Hz.
    EXPECT_GT(sound[0].size(), 4u * 22050 * 3);

    const ScriptedRun& second = runs[1];
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(second.log, first.log);
    EXPECT_EQ(second.shotFiles, first.shotFiles);
    EXPECT_EQ(second.shotFiles.size(), 3u);
    EXPECT_TRUE(sound[1] == sound[0]) << "the audio differs: " << sound[1].size() << " bytes against "
                                      << sound[0].size();
}

} // namespace

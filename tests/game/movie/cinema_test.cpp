// The cinematics mode: refused starts, the single subtitle's fade and the chain's records, the
// threaded movie stopped by Space or Escape or ending by itself, and the frame-by-frame
// transition paced at its rate and ended by a click or by its last frame.
#include "cinema_fakes.h"
#include "game/kernel/input.h"
#include "game/movie/cinema.h"
#include "game/movie/hnm_stream.h"
#include "tests/media/movie/movie_fixtures.h"
#include "platform/window.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using fake::Subtitle;

namespace {

constexpr std::uint32_t Red = 0xE02020, Green = 0x20E020, Blue = 0x2020E0;

class CinemaTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        fake::ResetCinemaPeers();
        OpenLog();
        KelHnm_MainInit();
    }
    void TearDown() override {
        KelHnm_MainClose();
        fake::ReleaseCinemaPeers();
        KernelTest::TearDown();
    }
    // A movie of p_Frames frames of 16 x 8 where the threaded player finds it without a chain.
    void WriteMovie(const std::string& p_Name, int p_Frames) {
        tree->Write(std::string(KelFile_GetHnmPath(p_Name.c_str()).c_str()),
                    FlatMovie(16, 8, std::vector<std::uint32_t>(p_Frames, Green)));
    }
    // The lines logged so far, for failure messages.
    std::string Logged() const {
        std::string text;
        for (const std::string& line : debug.Lines())
            text += line + "\n";
        return text;
    }
    // Ends the running threaded movie and the mode.
    void EndMovie() {
        KelHnm_StopIfPlaying();
        KelHnm_Stop();
    }
};

TEST_F(CinemaTest, RefusedStartsKeepTheModeAndThePlayingMoviesSubtitles) {
    WriteMovie("cine001.hnm", 200);
    WriteMovie("cine002.hnm", 200);
    tree->Write("loc\\text\\fra\\cine001.txt", "#NEW 10 100 Premier film\n");
    tree->Write("loc\\text\\fra\\cine002.txt", "#NEW 10 100 Second film\n");
    const struct {
        const char* what;
        const char* movie;
        std::int32_t fps;
        const char* message;
    } refusals[] = {
        {"a rate of 24", "cine002.hnm", 24, "frame rate incorrect (p_Fps=24)."},
        {"a missing movie", "cine404.hnm", 15, "cinématique introuvable"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(KelHnm_Start(r.movie, "cine002.txt", r.fps, 0));
        EXPECT_EQ(fake::cinema.mode, 3);
        EXPECT_TRUE(debug.Contains(r.message));
    }
    EXPECT_TRUE(fake::cinema.Calls().empty()) << "nothing opened, nothing stopped";

    ASSERT_TRUE(KelHnm_Start("cine001.hnm", "cine001.txt", 25, 0)) << Logged();
    EXPECT_EQ(fake::cinema.mode, 4);
    EXPECT_FALSE(KelHnm_Start("cine002.hnm", "cine002.txt", 25, 0));
    EXPECT_TRUE(debug.Contains("deja en KelMain_loop_HNM!!"));
    KelHnm_UpdateSubtitles(11);
    ASSERT_FALSE(fake::cinema.Subtitles().empty());
    EXPECT_EQ(fake::cinema.Subtitles().back().text, "Premier film");
    EndMovie();
    EXPECT_EQ(fake::cinema.mode, 3);
}

TEST_F(CinemaTest, SingleSubtitleFadesInThenOut) {
    WriteMovie("cine003.hnm", 200);
    tree->Write("loc\\text\\fra\\cine003.txt",
                "// ignored\n#NEW 1 2 Brouillon\n  #NEW 10 100 Au loin, la ville\n");
    ASSERT_TRUE(KelHnm_Start("cine003.hnm", "cine003.txt", 25, 0)) << Logged();
    fake::cinema.subtitles.clear();
    for (std::int32_t frame = 1; frame <= 170; ++frame)
        KelHnm_UpdateSubtitles(frame);
    const std::vector<Subtitle> shown = fake::cinema.Subtitles();
    ASSERT_EQ(shown.size(), 71u) << "20 steps in, 50 out, the clear";
    const std::string text = "Au loin, la ville";
    EXPECT_EQ(shown[0], (Subtitle{text, 12, 11, 10, true})) << "frame 11";
    EXPECT_EQ(shown[18], (Subtitle{text, 242, 218, 190, true})) << "frame 29";
    EXPECT_EQ(shown[19], (Subtitle{text, 255, 230, 200, true})) << "frame 30, the 20th new frame";
    EXPECT_EQ(shown[20], (Subtitle{text, 249, 225, 196, true})) << "frame 101";
    EXPECT_EQ(shown[69], (Subtitle{text, 0, 0, 0, true})) << "frame 150";
    EXPECT_EQ(shown[70], Subtitle{}) << "frame 151 clears it";
    EndMovie();
}

TEST_F(CinemaTest, ChainRecordsShowAndClearByFrame) {
    // With a chain the movie comes from the language's folder.
    tree->Write(std::string(KelFile_GetLocHnmPath("cine004.hnm").c_str()),
                FlatMovie(16, 8, {Red, Red, Red}, 40));
    tree->Write("hnm\\cine004.txt", "// chain\n#NEW 3 1 0 5 10 20 30\n\n#NEW 3 2 3 0 40 50 60\n");
    fake::cinema.dialogueTexts[{3, 1}] = "Ligne un";
    fake::cinema.dialogueTexts[{3, 2}] = "Ligne deux";
    ASSERT_TRUE(KelHnm_Start("cine004.hnm", "cine004.txt", 15, 0)) << Logged();
    fake::cinema.subtitles.clear();
    for (std::int32_t frame = 1; frame <= 8; ++frame)
        KelHnm_UpdateSubtitles(frame);
    EXPECT_EQ(fake::cinema.Subtitles(), (std::vector<Subtitle>{{"Ligne un", 10, 20, 30, false},   // frame 1
                                                               {"Ligne deux", 40, 50, 60, false}, // frame 3
                                                               {},                                // frame 4
                                                               {}}));                             // frame 5
    EndMovie();

    tree->Write("hnm\\bad.txt", "#NEW 3 1 0 5 10 20 30\nNEW 3 2 3 0 40 50 60\n");
    EXPECT_THROW(Kel_Hnm_LoadUnderTitleFile("hnm\\bad.txt"), GameQuit);
    EXPECT_TRUE(debug.Contains("Kel_Hnm_LoadUnderTitleFile() : lecture code #NEW non trouve"));
}

TEST_F(CinemaTest, SpaceOrEscapeStopsTheThreadedMovie) {
    WriteMovie("long.hnm", 250); // ten seconds at 25 frames a second
    const struct {
        const char* what;
        platform::WPARAM key;
        std::uint8_t skipEscape;
    } keys[] = {{"space", 32, 0}, {"escape", 27, 1}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.what);
        fake::cinema.calls.clear();
        KelKeyboard_SkipEscape = 0;
        ASSERT_TRUE(KelHnm_Start("long.hnm", "Rien.txt", 25, 0)) << Logged();
        EXPECT_EQ(KelHnm_Starting, 1);
        platform::PostMessage(nullptr, platform::WM_KEYDOWN, k.key, 0);
        const int flips = fake::cinema.Flips();
        EXPECT_FALSE(KelHnm_Continue());
        // Stopped by the key, not at the movie's end: fewer than its 250 frames shown.
        EXPECT_LT(fake::cinema.Flips() - flips, 250);
        EXPECT_EQ(KelHnm_Starting, 0);
        EXPECT_EQ(KelKeyboard_SkipEscape, k.skipEscape);
        EXPECT_TRUE(debug.Contains("Cinématique interrompue par l'utilisateur"));
        KelHnm_Stop();
        EXPECT_EQ(fake::cinema.Calls(),
                  (std::vector<std::string>{"KelMain_SetLoop(4)", "KelDisplay_OpenStretchSurface(16,12)",
                                            "KelDisplay_ClearWorkingSurface", "KelSound_StopMusic(0)",
                                            "KelSound_StopAllSfx", "KelSound_PlayLastMusik",
                                            "KelDisplay_CloseStretchSurface", "KelMain_SetLoop(3)",
                                            "Interp_CloseInterrupt(1)"}));
        EXPECT_EQ(fake::cinema.mode, 3);
    }
}

TEST_F(CinemaTest, StopsFromAnotherThreadAtAnyMoment) {
    // The key arrives while the player starts, reads ahead or presents; every stop ends the loop
    // and the mode, with no presentation after the stop.
    WriteMovie("long.hnm", 250);
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(KelHnm_Start("long.hnm", "Rien.txt", 25, 0)) << Logged();
        std::thread poster([round] {
            std::this_thread::sleep_for(std::chrono::milliseconds(round * 9));
            platform::PostMessage(nullptr, platform::WM_KEYDOWN, round % 2 ? 27 : 32, 0);
        });
        EXPECT_FALSE(KelHnm_Continue());
        poster.join();
        KelHnm_Stop();
        // The player's presenting threads are stopped: its timer ended, nothing playing; a
        // presentation that came after the stop all the same is counted by the display.
        EXPECT_FALSE(KelHnm_Stream.Player().Playing());
        EXPECT_FALSE(KelHnm_Stream.Player().TimerActive());
        EXPECT_EQ(fake::cinema.FlipsOutsideTheMovie(), 0);
        EXPECT_EQ(fake::cinema.mode, 3);
        // A key the loop did not take before the movie ended stays for the next round.
        platform::Msg left;
        while (platform::PeekMessage(left, true)) {
        }
    }
}

using CinemaDeathTest = CinemaTest;

// The window's close turns into the quit message: the movie's own loop takes it and ends the
// game, the player stopped first, whether the message comes first or while the movie plays.
TEST_F(CinemaDeathTest, TheQuitMessageEndsTheGameFromTheMoviesLoop) {
    WriteMovie("long.hnm", 250);
    for (const int delayMs : {0, 120}) {
        SCOPED_TRACE(delayMs);
        EXPECT_EXIT(
            {
                if (!KelHnm_Start("long.hnm", "Rien.txt", 25, 0)) std::_Exit(3);
                std::thread poster([delayMs] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                    platform::PostQuitMessage(0);
                });
                poster.detach();
                KelHnm_Continue();
                std::_Exit(4); // the movie ended without the quit
            },
            testing::ExitedWithCode(0), "KelMain_Quit, the player stopped");
    }
}

TEST_F(CinemaTest, ThreadedMovieEndsByItselfCentredOnAFourThirdsScreen) {
    WriteMovie("short.hnm", 6);
    ASSERT_TRUE(KelHnm_Start("short.hnm", "Rien.txt", 25, 0)) << Logged();
    EXPECT_FALSE(KelHnm_Continue());
    EXPECT_TRUE(debug.Contains("Fin de la cinématique"));
    EXPECT_GE(fake::cinema.Flips(), 6) << "each frame presented";
    // 16 x 8 on 16 x 12: the picture in rows 2 to 9.
    const std::vector<std::uint32_t> pixels = fake::Pixels(*fake::cinema.stretch);
    for (int y = 0; y < 12; ++y)
        EXPECT_EQ(Near(pixels[y * 16 + 7], Green), y >= 2 && y < 10) << "row " << y;
    EXPECT_EQ(pixels[0], 0u);
    KelHnm_Stop();
    EXPECT_EQ(fake::cinema.stretch, nullptr);
}

class TransitionTest : public CinemaTest {
protected:
    testing_support::ManualClock clock;
};

TEST_F(TransitionTest, OneFrameAFifteenthOnBandsAndAClickEndsIt) {
    tree->Write("hnmtraj\\traj.hnm", FlatMovie(640, 360, {Red, Green, Blue, Red}));
    ASSERT_TRUE(KelHnm_Start("hnmtraj\\traj.hnm", "", 15, 1)) << Logged();
    EXPECT_TRUE(debug.Contains("KelHnm_Start : Hnm Traj demandée : hnmtraj\\traj.hnm"));
    EXPECT_EQ(fake::cinema.Calls(),
              (std::vector<std::string>{"KelMain_SetLoop(4)", "KelDisplay_OpenStretchSurface(640,480)",
                                        "KelDisplay_ClearWorkingSurface"}));
    fake::cinema.calls.clear();

    EXPECT_TRUE(KelHnm_Continue()) << "too early";
    EXPECT_EQ(fake::cinema.Flips(), 0);
    clock.Advance(0.07);
    EXPECT_TRUE(KelHnm_Continue());
    EXPECT_EQ(fake::cinema.Calls(),
              (std::vector<std::string>{"KelDisplay_LockSurface", "KelSpf_Aff(0)", "KelDisplay_UnlockSurface",
                                        "KelDisplay_WindowFlip(0)"}));
    const std::vector<std::uint32_t> pixels = fake::Pixels(*fake::cinema.stretch);
    for (int y : {0, 59, 60, 419, 420, 479})
        EXPECT_EQ(Near(pixels[y * 640 + 320], Red), y >= 60 && y < 420) << "row " << y;
    EXPECT_EQ(pixels[59 * 640], 0u);
    EXPECT_EQ(pixels[420 * 640], 0u);

    clock.Advance(0.03);
    EXPECT_TRUE(KelHnm_Continue());
    EXPECT_EQ(fake::cinema.Flips(), 1) << "the 15th of a second is not over";
    KelMouse_LeftClick = 1;
    clock.Advance(0.04);
    EXPECT_FALSE(KelHnm_Continue()) << "the click ends it after this frame";
    EXPECT_EQ(fake::cinema.Flips(), 2);
    EXPECT_EQ(KelMouse_LeftClick, 0);
    fake::cinema.calls.clear();
    KelHnm_Stop();
    EXPECT_TRUE(debug.Contains("Nb Frames : 4."));
    EXPECT_EQ(fake::cinema.Calls(),
              (std::vector<std::string>{"KelDisplay_CloseStretchSurface", "KelMain_SetLoop(3)",
                                        "Interp_CloseInterrupt(1)"}));
    EXPECT_FALSE(KelHnm_Stream.IsOpen());
}

TEST_F(TransitionTest, TheLastFrameEndsIt) {
    tree->Write("hnmtraj\\three.hnm", FlatMovie(16, 8, {Red, Green, Blue}));
    ASSERT_TRUE(KelHnm_Start("hnmtraj\\three.hnm", "", 15, 1)) << Logged();
    std::vector<bool> results;
    for (int step = 0; step < 3; ++step) {
        clock.Advance(0.07);
        results.push_back(KelHnm_Continue());
    }
    EXPECT_EQ(results, (std::vector<bool>{true, true, false}));
    KelHnm_Stop();
}

} // namespace

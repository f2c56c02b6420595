// The cinematics mode on the real display, sound service, dialogue tables and script: refused
// starts, the single subtitle's fade and the chain's records, the threaded movie stopped by
// Space or Escape or ending by itself, and the frame-by-frame transition paced at its rate, with
// the view's characters drawn over it, ended by a click or by its last frame.
#include "framework/app.h"
#include "framework/callback.h"
#include "framework/ddwindow.h"
#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/main.h"
#include "game/movie/cinema.h"
#include "game/movie/hnm_stream.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/scene3d_testing.h"
#include "game/sound/sound.h"
#include "game/sprite/kelspr.h"
#include "game/text/fonts.h"
#include "game/warp/spf.h"
#include "game/warp/wam.h"
#include "media/sound/apc_codec.h"
#include "movie_display.h"
#include "platform/cpu.h"
#include "platform/dsound_testing.h"
#include "platform/window.h"
#include "tests/media/movie/movie_fixtures.h"
#include "tests/support/manual_clock.h"
#include "tests/support/subtitle_shot.h"
#include "tools/writers/apc_writer.h"
#include "tools/writers/dialogue_tables_writer.h"
#include "tools/writers/font_txt_writer.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/sprite_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

using namespace testing_support;

constexpr std::uint32_t Red = 0xE02020, Green = 0x20E020, Blue = 0x2020E0;
constexpr std::int32_t WarpMode = KelMain_loop_WARP;

// Ten seconds of a tone, as an APC file.
std::string LongSound() {
    static const std::string bytes = [] {
        std::vector<std::int16_t> samples(220500);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(i % 50 < 25 ? 4000 : -4000);
        const std::vector<std::uint8_t> apc = ApcEncodeFile(samples, false, 22050);
        return std::string(apc.begin(), apc.end());
    }();
    return bytes;
}

class CinemaTest : public MovieDisplayTest {
protected:
    void SetUp() override {
        MovieDisplayTest::SetUp();
        platform::ResetDirectSoundStandIn();
        platform::SetDirectSoundHandMixing(true);
        KelSound_MainInit();
        tree->Write("font/font.txt", WriteFontTxt(DemoFontTxtEntries()));
        KelFont_MainInit();
        // The chain's texts come from the dialogue tables.
        tools::PersoBlock speaker;
        speaker.name = "gardien";
        speaker.mesh = "hh";
        CDialogue_ResetTables();
        tree->Write("scenar/info.txt", tools::WriteInfoText({speaker}));
        tree->Write("scenar/com.txt", tools::WriteComText({{3, 1, "v31", "gardien", 0, 0, 0},
                                                           {3, 2, "v32", "gardien", 0, 0, 0}}));
        tree->Write("loc/text/fra/dial.txt",
                    tools::WriteDialText({{"gardien", 3, 1, "Ligne un"}, {"gardien", 3, 2, "Ligne deux"}}));
        KelDial_MainInit();
        KelDial_ClearSubtitle();
        KelInput_Reset();
        Interp_ResetFrame();
        KelMain_SetLoop(WarpMode);
        KelHnm_MainInit();
    }
    void TearDown() override {
        KelHnm_MainClose();
        KelDial_ClearSubtitle();
        CDialogue_ResetTables();
        KelFont_MainClose();
        KelFont_SetWorkingSurface(nullptr, 0, 0, 0, 0, 0, 0);
        KelSound_MainClose();
        KelMain_SetLoop(KelMain_loop_IDLE);
        Interp_ResetFrame();
        Interp_ResetCommands();
        KelInput_Reset();
        MovieDisplayTest::TearDown();
        platform::ResetDirectSoundStandIn();
        Adpcm_Reset();
    }
    // A movie of p_Frames frames of 16 x 8 where the threaded player finds it without a chain.
    void WriteMovie(const std::string& p_Name, int p_Frames) {
        tree->Write(std::string(KelFile_GetHnmPath(p_Name.c_str()).c_str()),
                    FlatMovie(16, 8, std::vector<std::uint32_t>(p_Frames, Green)));
    }
    // A music and an effect, both playing for ten seconds.
    void StartMusicAndEffect() {
        tree->Write("music/theme.apc", LongSound());
        tree->Write("sfx/pas.apc", LongSound());
        ASSERT_TRUE(KelSound_LoadMusic("music\\theme.apc", true));
        ASSERT_TRUE(KelSound_LoadSfx("sfx\\pas.apc", 1, KelSound_KindSfx));
        ASSERT_TRUE(KelSound_PlaySfx("sfx\\pas.apc"));
    }
    // The lines logged so far, for failure messages.
    std::string Logged() const {
        std::string text;
        for (const std::string& line : debug.Lines())
            text += line + "\n";
        return text;
    }
    static bool OnStretchSurface(std::uint32_t p_Width, std::uint32_t p_Height) {
        const CBitmap* surface = KelDisplay_GetWorkingSurface();
        return surface != KelDisplay_GetBackSurface() && surface->m_Width == p_Width &&
               surface->m_Height == p_Height;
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
    StartMusicAndEffect();
    const struct {
        const char* what;
        const char* movie;
        std::int32_t fps;
        const char* message;
    } refusals[] = {
        {"a rate of 24", "cine002.hnm", 24, "frame rate incorrect (p_Fps=24)."},
        {"a missing movie", "cine404.hnm", 15, "cinématique introuvable"},
        // There but not readable: told with its cause, not as missing.
        {"a folder in the movie's place", "cine403.hnm", 15, "cine403.hnm : is a folder"},
    };
    std::string folder = KelFile_GetHnmPath("cine403.hnm").c_str();
    std::replace(folder.begin(), folder.end(), '\\', '/');
    std::filesystem::create_directories(tree->Root() + "/Datas/" + folder);
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(KelHnm_Start(r.movie, "cine002.txt", r.fps, 0));
        EXPECT_EQ(KelMain_GetLoop(), WarpMode);
        EXPECT_TRUE(debug.Contains(r.message));
    }
    // Nothing opened, nothing stopped.
    EXPECT_EQ(KelDisplay_GetWorkingSurface(), KelDisplay_GetBackSurface());
    EXPECT_TRUE(KelSound_IsMusic("music\\theme.apc"));
    EXPECT_TRUE(KelSound_IsSfxPlaying("sfx\\pas.apc"));

    ASSERT_TRUE(KelHnm_Start("cine001.hnm", "cine001.txt", 25, 0)) << Logged();
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_HNM);
    EXPECT_FALSE(KelHnm_Start("cine002.hnm", "cine002.txt", 25, 0));
    EXPECT_TRUE(debug.Contains("deja en KelMain_loop_HNM!!"));
    KelHnm_UpdateSubtitles(11);
    EXPECT_EQ(SubtitleShot(), PrintsShot(SharedSubtitle("Premier film", 12, 11, 10, true)));
    EndMovie();
    EXPECT_EQ(KelMain_GetLoop(), WarpMode);
}

TEST_F(CinemaTest, SingleSubtitleFadesInThenOut) {
    WriteMovie("cine003.hnm", 200);
    tree->Write("loc\\text\\fra\\cine003.txt",
                "// ignored\n#NEW 1 2 Brouillon\n  #NEW 10 100 Au loin, la ville\n");
    ASSERT_TRUE(KelHnm_Start("cine003.hnm", "cine003.txt", 25, 0)) << Logged();
    KelHnm_StopIfPlaying(); // the subtitles are driven by hand below
    // Each change of what the subtitles show, frame after frame.
    std::vector<std::vector<std::uint32_t>> shown;
    std::vector<std::uint32_t> last = SubtitleShot();
    ASSERT_EQ(last, EmptyShot());
    for (std::int32_t frame = 1; frame <= 170; ++frame) {
        KelHnm_UpdateSubtitles(frame);
        std::vector<std::uint32_t> shot = SubtitleShot();
        if (shot != last) shown.push_back(shot);
        last = std::move(shot);
    }
    ASSERT_EQ(shown.size(), 71u) << "20 steps in, 50 out, the clear";
    const std::string text = "Au loin, la ville";
    EXPECT_EQ(shown[0], PrintsShot(SharedSubtitle(text, 12, 11, 10, true))) << "frame 11";
    EXPECT_EQ(shown[18], PrintsShot(SharedSubtitle(text, 242, 218, 190, true))) << "frame 29";
    EXPECT_EQ(shown[19], PrintsShot(SharedSubtitle(text, 255, 230, 200, true)))
        << "frame 30, the 20th new frame";
    EXPECT_EQ(shown[20], PrintsShot(SharedSubtitle(text, 249, 225, 196, true))) << "frame 101";
    EXPECT_EQ(shown[69], PrintsShot(SharedSubtitle(text, 0, 0, 0, true))) << "frame 150";
    EXPECT_EQ(shown[70], EmptyShot()) << "frame 151 clears it";
    KelHnm_Stop();
}

TEST_F(CinemaTest, ChainRecordsShowAndClearByFrame) {
    // With a chain the movie comes from the language's folder.
    tree->Write(std::string(KelFile_GetLocHnmPath("cine004.hnm").c_str()),
                FlatMovie(16, 8, {Red, Red, Red}, 40));
    tree->Write("hnm\\cine004.txt", "// chain\n#NEW 3 1 0 5 10 20 30\n\n#NEW 3 2 3 0 40 50 60\n");
    ASSERT_TRUE(KelHnm_Start("cine004.hnm", "cine004.txt", 15, 0)) << Logged();
    KelHnm_StopIfPlaying(); // the subtitles are driven by hand below
    const std::vector<std::uint32_t> lineOne = PrintsShot(ShadowedLine("Ligne un", 5, 10, 20, 30));
    const std::vector<std::uint32_t> lineTwo = PrintsShot(ShadowedLine("Ligne deux", 5, 40, 50, 60));
    const std::vector<std::uint32_t> none = EmptyShot();
    const std::vector<std::uint32_t>* const expected[] = {&lineOne, &lineOne, &lineTwo, &none};
    for (std::int32_t frame = 1; frame <= 4; ++frame) {
        KelHnm_UpdateSubtitles(frame);
        EXPECT_EQ(SubtitleShot(), *expected[frame - 1]) << "frame " << frame;
    }
    // The first record's own end clears whatever shows at frame 5.
    KelDial_SetSubtitle("entre-temps", 1, 2, 3, false);
    KelHnm_UpdateSubtitles(5);
    EXPECT_EQ(SubtitleShot(), none) << "frame 5";
    for (std::int32_t frame = 6; frame <= 8; ++frame) {
        KelDial_SetSubtitle("entre-temps", 1, 2, 3, false);
        KelHnm_UpdateSubtitles(frame);
        EXPECT_NE(SubtitleShot(), none) << "frame " << frame << ": nothing left to clear";
    }
    KelDial_ClearSubtitle();
    KelHnm_Stop();

    tree->Write("hnm\\bad.txt", "#NEW 3 1 0 5 10 20 30\n// note\nNEW 3 2 3 0 40 50 60\n");
    EXPECT_THROW(Kel_Hnm_LoadUnderTitleFile("hnm\\bad.txt"), GameQuit);
    EXPECT_TRUE(debug.Contains("(hnm\\bad.txt : ligne 3 : lecture code #NEW non trouve) >>>"));
}

TEST_F(CinemaTest, AMovieWithoutSubtitlesLooksForNoFileButAMissingOneIsLogged) {
    // The intros pass "Rien.txt", the transitions no name: no line either way; a named file
    // that is missing is.
    for (const char* path : {"hnm\\Rien.txt", "hnm\\rien.TXT", "hnm\\", ""}) {
        EXPECT_FALSE(Kel_Hnm_LoadUnderTitleFile(path)) << path;
        EXPECT_FALSE(debug.Contains("Pas de fichier")) << path;
    }
    EXPECT_FALSE(Kel_Hnm_LoadUnderTitleFile("hnm\\cine009.txt"));
    EXPECT_TRUE(debug.Contains("hnm\\cine009.txt : Pas de fichier trouv"));
    // One that is there but cannot be read is an error with its cause, for both kinds of file.
    std::filesystem::create_directories(tree->Root() + "/Datas/hnm/cine008.txt");
    EXPECT_FALSE(Kel_Hnm_LoadUnderTitleFile("hnm\\cine008.txt"));
    EXPECT_TRUE(debug.Contains("<<< erreur : Kel_Hnm_LoadUnderTitleFile : sous-titres illisibles : "
                               "Datas\\hnm\\cine008.txt : is a folder"));
    KelHnm_LoadSingleSubtitle("hnm\\cine008.txt");
    EXPECT_TRUE(debug.Contains("<<< erreur : KelHnm_LoadSingleSubtitle : sous-titre unique illisible : "
                               "Datas\\hnm\\cine008.txt : is a folder"));
}

// A single subtitle file that holds no record (random bytes, bytes cut at a zero, another format)
// is told once, naming the file and its first bad line; the movie plays without it.
TEST_F(CinemaTest, ADamagedSingleSubtitleIsToldOnceAndTheMoviePlaysWithoutIt) {
    WriteMovie("cine005.hnm", 200);
    std::string noise(300, '\0');
    std::uint32_t seed = 5;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(0x20 + (seed >> 16) % 0x5F); // printable, so that the text is not cut
    }
    for (std::size_t at = 40; at < noise.size(); at += 60)
        noise[at] = '\n';
    const struct {
        const char* what;
        std::string bytes;
        const char* told;
    } cases[] = {
        {"random bytes", noise, "loc\\text\\fra\\cine005.txt : ligne 1 : lecture code #NEW non trouve"},
        {"a zero first", std::string("\0#NEW 1 2 x\n", 12),
         "loc\\text\\fra\\cine005.txt : aucun sous-titre #NEW"},
        {"comments alone", "// a\n// b\n", "loc\\text\\fra\\cine005.txt : aucun sous-titre #NEW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tree->Write("loc\\text\\fra\\cine005.txt", c.bytes);
        debug.Clear();
        ASSERT_TRUE(KelHnm_Start("cine005.hnm", "cine005.txt", 25, 0)) << Logged();
        const auto told =
            std::count_if(debug.Lines().begin(), debug.Lines().end(), [&](const std::string& l) {
                return l.find("KelHnm_LoadSingleSubtitle() : ") != std::string::npos;
            });
        EXPECT_EQ(told, 1) << Logged();
        EXPECT_TRUE(debug.Contains(c.told)) << Logged();
        EndMovie();
    }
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
        StartMusicAndEffect();
        KelKeyboard_SkipEscape = 0;
        Interp_SetInterrupt(1); // the script waits for the movie, held
        ASSERT_TRUE(KelHnm_Start("long.hnm", "Rien.txt", 25, 0)) << Logged();
        EXPECT_EQ(KelHnm_Starting, 1);
        EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_HNM);
        EXPECT_TRUE(OnStretchSurface(16, 12)) << "the movie's width on a 4:3 surface";
        EXPECT_FALSE(KelSound_IsMusic("music\\theme.apc")) << "the music stops at once";
        EXPECT_TRUE(KelSound_IsSfxPlaying("sfx\\pas.apc"));
        platform::PostMessage(nullptr, platform::WM_KEYDOWN, k.key, 0);
        const int presented = Presented();
        EXPECT_FALSE(KelHnm_Continue());
        // Stopped by the key, not at the movie's end: fewer than its 250 frames shown.
        EXPECT_LT(Presented() - presented, 250);
        EXPECT_EQ(KelHnm_Starting, 0);
        EXPECT_EQ(KelKeyboard_SkipEscape, k.skipEscape);
        EXPECT_TRUE(debug.Contains("Cinématique interrompue par l'utilisateur"));
        EXPECT_FALSE(KelSound_IsSfxPlaying("sfx\\pas.apc")) << "the key silences the effects";
        KelHnm_Stop();
        EXPECT_TRUE(KelSound_IsMusic("music\\theme.apc")) << "the last music again";
        EXPECT_EQ(KelDisplay_GetWorkingSurface(), KelDisplay_GetBackSurface());
        EXPECT_EQ(KelMain_GetLoop(), WarpMode);
        EXPECT_EQ(Interp_InterruptHold, 0) << "the hold released";
        EXPECT_EQ(Interp_InterruptBusy, 0) << "the script resumed";
        KelSound_StopMusic(0);
        KelSound_RemoveSfx("sfx\\pas.apc");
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
        // The player's presenting threads are stopped: its timer ended, nothing playing, and
        // nothing presented any more.
        EXPECT_FALSE(KelHnm_Stream.Player().Playing());
        EXPECT_FALSE(KelHnm_Stream.Player().TimerActive());
        const int presented = Presented();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_EQ(Presented(), presented);
        EXPECT_EQ(KelMain_GetLoop(), WarpMode);
        // A key the loop did not take before the movie ended stays for the next round.
        platform::Msg left;
        while (platform::PeekMessage(left, true)) {
        }
    }
}

TEST_F(CinemaTest, AStopWhileThePlayerPresentsStopsItBeforeClosingItsSurface) {
    WriteMovie("long.hnm", 250);
    ASSERT_TRUE(KelHnm_Start("long.hnm", "Rien.txt", 25, 0)) << Logged();
    const int before = Presented();
    for (int i = 0; i < 200 && Presented() < before + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(Presented(), before + 2) << "the player presents frames";
    KelHnm_Stop();
    EXPECT_FALSE(KelHnm_Stream.Player().Playing());
    EXPECT_FALSE(KelHnm_Stream.Player().TimerActive());
    EXPECT_EQ(KelDisplay_GetWorkingSurface(), KelDisplay_GetBackSurface());
    const int presented = Presented();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(Presented(), presented) << "nothing presented after the stop";
    EXPECT_EQ(KelMain_GetLoop(), WarpMode);
}

// Alt+Enter while the threaded movie presents: each switch re-opens the window and makes the
// stretch surface again, and the player's thread draws every picture into the surface of the
// moment, never into one a switch released; the movie plays on.
TEST_F(CinemaTest, ScreenSwitchesWhileTheThreadedMoviePresents) {
    WriteMovie("long.hnm", 1500); // a minute: longer than the switches take
    ASSERT_TRUE(KelHnm_Start("long.hnm", "Rien.txt", 25, 0)) << Logged();
    // Frames the player presented (a re-opened window presents through hooks of its own).
    const VeskMovie& player = KelHnm_Stream.Player();
    const std::int32_t before = player.PresentIndex();
    for (int round = 0; round < 200; ++round) {
        KelDisplay_SetFullScreen(!KelDisplay_IsFullScreen());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::int32_t switched = player.PresentIndex();
    for (int i = 0; i < 200 && player.PresentIndex() < switched + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(player.PresentIndex(), switched + 2) << "frames still presented after the switches";
    EXPECT_GT(switched, before) << "frames presented during the switches";
    EXPECT_TRUE(player.Playing()) << "the switches do not end the movie";
    KelHnm_StopIfPlaying();
    EXPECT_EQ(KelHnm_Stream.Player().StoppedAtFrame(), -1);
    // The stretch surface the last switch made holds the movie's picture, in rows 2 to 9.
    ASSERT_TRUE(OnStretchSurface(16, 12));
    const std::vector<std::uint32_t> pixels = Pixels(*KelDisplay_GetWorkingSurface());
    EXPECT_TRUE(Near(pixels[5 * 16 + 7], Green)) << std::hex << pixels[5 * 16 + 7];
    KelHnm_Stop();
    EXPECT_EQ(KelMain_GetLoop(), WarpMode);
}

using CinemaDeathTest = CinemaTest;

// The game's shut-down, reduced to what the fixture opened: it says whether the threaded player
// still ran, and closes the fonts.
void ReportThePlayer(CApplication*) {
    std::fprintf(stderr, "shut-down, the player %s\n",
                 KelHnm_Stream.Player().Playing() ? "playing" : "stopped");
    std::fflush(stderr);
    KelFont_MainClose();
}

// The window's close turns into the quit message: the movie's own loop takes it and ends the
// game, the player stopped first, whether the message comes first or while the movie plays.
TEST_F(CinemaDeathTest, TheQuitMessageEndsTheGameFromTheMoviesLoop) {
    WriteMovie("long.hnm", 250);
    for (const int delayMs : {0, 120}) {
        SCOPED_TRACE(delayMs);
        EXPECT_EXIT(
            {
                AppSetOnTerminate(CAppCallbackHolder(CFunctionCallback<CApplication*>(&ReportThePlayer)));
                if (!KelHnm_Start("long.hnm", "Rien.txt", 25, 0)) std::_Exit(3);
                std::thread poster([delayMs] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                    platform::PostQuitMessage(0);
                });
                poster.detach();
                KelHnm_Continue();
                std::_Exit(4); // the movie ended without the quit
            },
            testing::ExitedWithCode(0), "shut-down, the player stopped");
    }
}

// Alt+Enter typed while the threaded movie plays: the movie's own loop dispatches the key's
// window message, so the screen switches then, not once the movie has ended, and the movie plays
// on to its end on the stretch surface the switch made again.
TEST_F(CinemaTest, AltEnterSwitchesInsideTheThreadedMoviesLoop) {
    CDirectDrawWindow::OnSwitchScreen = CFunctionCallback<CDirectDrawWindow*>(&KelKeyboard_OnSwitchScreen);
    WriteMovie("short.hnm", 12);
    ASSERT_TRUE(KelHnm_Start("short.hnm", "Rien.txt", 25, 0)) << Logged();
    const bool fullScreen = KelDisplay_IsFullScreen();
    debug.Clear();
    platform::PostMessage(KelDisplay_GetWindowHandle(), platform::WM_KEYDOWN, 0x0D,
                          1 | 0x1C << 16 | platform::KEYDATA_ALTDOWN);
    EXPECT_FALSE(KelHnm_Continue());
    CDirectDrawWindow::OnSwitchScreen = CWindowCallbackHolder();
    EXPECT_NE(KelDisplay_IsFullScreen(), fullScreen);
    const std::vector<std::string> lines = debug.Lines();
    const auto line = [&](const char* p_Fragment) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(p_Fragment) != std::string::npos; });
    };
    ASSERT_NE(line("KelDisplay_OpenWindow()"), lines.end()) << Logged();
    EXPECT_LT(line("KelDisplay_OpenWindow()"), line("Fin de la cinématique")) << Logged();
    EXPECT_EQ(KelHnm_Stream.Player().StoppedAtFrame(), -1) << "played to its end";
    EXPECT_TRUE(OnStretchSurface(16, 12));
    KelHnm_Stop();
    EXPECT_EQ(KelMain_GetLoop(), WarpMode);
}

TEST_F(CinemaTest, ThreadedMovieEndsByItselfCentredOnAFourThirdsScreen) {
    WriteMovie("short.hnm", 6);
    ASSERT_TRUE(KelHnm_Start("short.hnm", "Rien.txt", 25, 0)) << Logged();
    EXPECT_FALSE(KelHnm_Continue());
    EXPECT_TRUE(debug.Contains("Fin de la cinématique"));
    EXPECT_GE(Presented(), 6) << "each frame presented";
    // 16 x 8 on 16 x 12: the picture in rows 2 to 9.
    ASSERT_TRUE(OnStretchSurface(16, 12));
    const std::vector<std::uint32_t> pixels = Pixels(*KelDisplay_GetWorkingSurface());
    for (int y = 0; y < 12; ++y)
        EXPECT_EQ(Near(pixels[y * 16 + 7], Green), y >= 2 && y < 10) << "row " << y;
    EXPECT_EQ(pixels[0], 0u);
    KelHnm_Stop();
    EXPECT_EQ(KelDisplay_GetWorkingSurface(), KelDisplay_GetBackSurface());
}

// A threaded movie whose frames are cut or damaged after a sound header ends early: the log says
// so once, with the file and the frame, before the movie's normal end line.
TEST_F(CinemaTest, AThreadedMovieCutOrDamagedSaysWhereItStopped) {
    const std::string movie = FlatMovie(16, 8, std::vector<std::uint32_t>(6, Green));
    auto frameStart = [&](int p_Frame) {
        std::size_t at = 64;
        for (int f = 0; f < p_Frame; ++f)
            at += (static_cast<std::uint8_t>(movie[at]) | static_cast<std::uint8_t>(movie[at + 1]) << 8 |
                   static_cast<std::uint8_t>(movie[at + 2]) << 16);
        return at;
    };
    std::string sizeZero = movie;
    sizeZero.replace(64, 4, std::string(4, '\0'));
    const struct {
        const char* what;
        std::string bytes;
        const char* line; // empty: no line
    } cases[] = {
        {"whole", movie, ""},
        {"cut inside the third frame", movie.substr(0, frameStart(2) + 10),
         "cinématique coupée ou abîmée, arrêtée à l'image 3 sur 6 (code 3)"},
        {"cut after the fifth frame", movie.substr(0, frameStart(5)),
         "cinématique coupée ou abîmée, arrêtée à l'image 6 sur 6 (code 3)"},
        {"first frame's size 0", sizeZero,
         "cinématique coupée ou abîmée, arrêtée à l'image 1 sur 6 (code 9)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = KelFile_GetHnmPath("cut.hnm").c_str();
        tree->Write(path, c.bytes);
        debug.Clear();
        ASSERT_TRUE(KelHnm_Start("cut.hnm", "Rien.txt", 25, 0)) << Logged();
        EXPECT_FALSE(KelHnm_Continue());
        KelHnm_Stop();
        const auto said =
            std::count_if(debug.Lines().begin(), debug.Lines().end(), [&](const std::string& l) {
                return l.find("KelHnm_Continue(" + path + "): ") != std::string::npos;
            });
        EXPECT_EQ(said, *c.line ? 1 : 0) << Logged();
        if (*c.line) {
            EXPECT_TRUE(debug.Contains("KelHnm_Continue(" + path + "): " + c.line)) << Logged();
        }
        EXPECT_TRUE(debug.Contains("Fin de la cinématique"));
    }
}

// Headers whose fields the screen or the file cannot hold, on both players: each movie is skipped
// with a log line before a screen of its size is opened or the music stops, and the game stays in
// the mode it was in.
TEST_F(CinemaTest, DamagedHeadersAreSkippedBeforeTheirScreenOpens) {
    const std::string movie = FlatMovie(16, 8, std::vector<std::uint32_t>(40, Green));
    const struct {
        const char* what;
        int width, height, frames;
    } cases[] = {
        {"65535 x 65535", 65535, 65535, 40},
        {"taller than its 4:3 screen", 640, 488, 40},
        {"more frames than the file holds", 16, 8, 65535},
        {"no height", 16, 0, 40},
    };
    StartMusicAndEffect();
    for (const auto& c : cases) {
        std::string bytes = movie;
        for (auto [at, value] : {std::pair{8, c.width}, {10, c.height}, {16, c.frames}}) {
            bytes[at] = static_cast<char>(value & 0xFF);
            bytes[at + 1] = static_cast<char>(value >> 8 & 0xFF);
        }
        for (const int choice : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (choice ? ", frame by frame" : ", threaded"));
            const std::string name = choice ? "hnmtraj\\damaged.hnm" : "damaged.hnm";
            const std::string path = choice ? name : std::string(KelFile_GetHnmPath(name.c_str()).c_str());
            tree->Write(path, bytes);
            debug.Clear();
            EXPECT_FALSE(KelHnm_Start(name.c_str(), "Rien.txt", 15, choice));
            EXPECT_TRUE(debug.Contains("KelHnm_start(" + path + "): cinématique illisible")) << Logged();
            EXPECT_FALSE(debug.Contains("KelHnm_Start() : hnm"));
            EXPECT_EQ(KelMain_GetLoop(), WarpMode);
            EXPECT_EQ(KelDisplay_GetWorkingSurface(), KelDisplay_GetBackSurface()) << "no screen opened";
            EXPECT_FALSE(KelHnm_Stream.IsOpen());
            EXPECT_FALSE(KelHnm_Stream.Player().IsOpen());
            EXPECT_TRUE(KelSound_IsMusic("music\\theme.apc"));
        }
    }
    // The same movie whole plays on either.
    tree->Write(std::string(KelFile_GetHnmPath("whole.hnm").c_str()), movie);
    ASSERT_TRUE(KelHnm_Start("whole.hnm", "Rien.txt", 15, 0)) << Logged();
    EndMovie();
}

// A transition from view 12 to view 7 with one character, KABIR, whose bank draws a green
// square at (100, 100) on the movie's first frame and a blue one at (200, 200) on the second.
class TransitionTest : public CinemaTest {
protected:
    void SetUp() override {
        CinemaTest::SetUp();
        for (const auto& p : platform::CpuProfiles())
            if (std::string(p.name) == "pentium2") platform::SetCpuOverride(p.answers);
        tools::DefNamesWriter names;
        names.Section(0).Name("KABIR").Section(1).Name("CMP_CLEF").Section(2).Name("SUJ_BONJOUR");
        names.Section(3).Name("VUE").Section(4).Name("Z_AUCUNE");
        tree->Write("scenar/defnames.con", names.End().Text());
        DefName_Release();
        LoadDefNames();
        KelAnim_Reset();
        std::strcpy(m_Perso.nom_defname, "KABIR");
        std::strcpy(m_Perso.prefixe, "kb");
        m_SavedPersos = std::exchange(wam_game.persos, &m_Perso);
        m_Depart.id = 12;
        m_Arrivee.id = 7;
        m_Destination.vue = 7;
        m_Depart.destinations = &m_Destination;
        m_Destination.id_spfs = &m_Spf;
        std::strcpy(m_Spf.nom_perso, "KABIR");
        std::string bank = KelFile_GetSpfPath("kb012007.spr").c_str();
        const std::vector<std::uint8_t> bytes =
            tools::WriteSpriteFile({Square(100, 100, 0xFF00FF00), Square(200, 200, 0xFF0000FF)});
        tree->Write(bank, std::string(bytes.begin(), bytes.end()));
        KelSpr_InitSpf(&m_Depart, &m_Arrivee);
        ASSERT_EQ(KelSpf_GetBanks().size(), 1u) << Logged();
    }
    void TearDown() override {
        KelSpf_MainClose();
        KelSpr_MainClose();
        wam_game.persos = m_SavedPersos;
        DefName_Release();
        CinemaTest::TearDown();
        platform::SetCpuOverride(std::nullopt);
    }
    static tools::SprPicture Square(int p_X, int p_Y, std::uint32_t p_Colour) {
        tools::SprPicture picture;
        picture.Width = picture.Height = 4;
        picture.X = p_X;
        picture.Y = p_Y;
        picture.Pixels.assign(16, p_Colour);
        return picture;
    }

    testing_support::ManualClock clock;
    wam_perso m_Perso;
    wam_perso* m_SavedPersos = nullptr;
    wam_vue m_Depart, m_Arrivee;
    wam_destination m_Destination;
    wam_id_spf m_Spf;
};

TEST_F(TransitionTest, OneFrameAFifteenthOnBandsAndAClickEndsIt) {
    tree->Write("hnmtraj\\traj.hnm", FlatMovie(640, 360, {Red, Green, Blue, Red}));
    Interp_SetInterrupt(1);
    ASSERT_TRUE(KelHnm_Start("hnmtraj\\traj.hnm", "", 15, 1)) << Logged();
    EXPECT_TRUE(debug.Contains("KelHnm_Start : Hnm Traj demandée : hnmtraj\\traj.hnm"));
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_HNM);
    ASSERT_TRUE(OnStretchSurface(640, 480));
    EXPECT_EQ(Pixels(*KelDisplay_GetWorkingSurface()), std::vector<std::uint32_t>(640 * 480, 0u))
        << "cleared";

    const int presented = Presented();
    EXPECT_TRUE(KelHnm_Continue()) << "too early";
    EXPECT_EQ(Presented(), presented);
    clock.Advance(0.07);
    EXPECT_TRUE(KelHnm_Continue());
    EXPECT_EQ(Presented(), presented + 1);
    EXPECT_FALSE(KelDisplay_IsLocked());
    // The first frame between black bands, the character's first sprite over it, presented.
    const std::vector<std::uint32_t> pixels = Pixels(*KelDisplay_GetWorkingSurface());
    for (int y : {0, 59, 60, 419, 420, 479})
        EXPECT_EQ(Near(pixels[y * 640 + 320], Red), y >= 60 && y < 420) << "row " << y;
    EXPECT_EQ(pixels[59 * 640], 0u);
    EXPECT_EQ(pixels[420 * 640], 0u);
    EXPECT_EQ(pixels[101 * 640 + 101], 0x00FF00u) << "sprite 0 of the bank, for frame 0";
    EXPECT_TRUE(Near(pixels[201 * 640 + 201], Red)) << "not sprite 1";
    EXPECT_TRUE(Near(PresentedPixel(320, 240), Red));
    EXPECT_EQ(PresentedPixel(320, 10), 0u);
    EXPECT_EQ(PresentedPixel(101, 101), 0x00FF00u);

    clock.Advance(0.03);
    EXPECT_TRUE(KelHnm_Continue());
    EXPECT_EQ(Presented(), presented + 1) << "the 15th of a second is not over";
    KelMouse_LeftClick = 1;
    clock.Advance(0.04);
    EXPECT_FALSE(KelHnm_Continue()) << "the click ends it after this frame";
    EXPECT_EQ(Presented(), presented + 2);
    EXPECT_EQ(PresentedPixel(201, 201), 0x0000FFu) << "sprite 1 over frame 1";
    EXPECT_EQ(KelMouse_LeftClick, 0);
    EXPECT_EQ(KelSpf_GetBanks().size(), 1u) << "drawn while the movie plays";
    KelHnm_Stop();
    EXPECT_TRUE(KelSpf_GetBanks().empty()) << "done with at the movie's end";
    EXPECT_TRUE(debug.Contains("Nb Frames : 4."));
    EXPECT_EQ(KelDisplay_GetWorkingSurface(), KelDisplay_GetBackSurface());
    EXPECT_EQ(KelMain_GetLoop(), WarpMode);
    EXPECT_EQ(Interp_InterruptHold, 0);
    EXPECT_EQ(Interp_InterruptBusy, 0);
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
    // The next transition finds nothing left open: no complaint of banks not cleared.
    EXPECT_TRUE(KelSpf_GetBanks().empty());
    KelSpr_InitSpf(&m_Depart, &m_Arrivee);
    EXPECT_EQ(KelSpf_GetBanks().size(), 1u);
    EXPECT_EQ(Logged().find("spf not cleared"), std::string::npos) << Logged();
}

} // namespace

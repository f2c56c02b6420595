// Voice lines and the shared subtitle on the real sound service, fonts and dialogue tables:
// slot order, rows, freeing ended voices, and what the shared subtitle hides. A frame's prints
// are checked against the same prints drawn straight through the fonts on a blank surface.
#include "game/scene3d/scene3d_testing.h"
#include "game/scene3d/voice_lines.h"

#include "framework/bitmap.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/timer.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/sound/sound.h"
#include "game/text/fonts.h"
#include "media/sound/apc_codec.h"
#include "platform/ddraw_testing.h"
#include "platform/dsound_testing.h"
#include "platform/present.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/subtitle_shot.h"
#include "tools/writers/apc_writer.h"
#include "tools/writers/dialogue_tables_writer.h"
#include "tools/writers/font_txt_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

// The voice of dialogue d line l is "v<d>_<l>", its text "line d.l".
std::string VoiceName(int p_Dialogue, int p_Line) {
    return "v" + std::to_string(p_Dialogue) + "_" + std::to_string(p_Line);
}

// A tone of p_Frames mono frames at 22050 Hz, as an APC file.
std::string Voice(std::size_t p_Frames) {
    std::vector<std::int16_t> samples(p_Frames);
    for (std::size_t i = 0; i < p_Frames; ++i)
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(6.283185307179586 * 440.0 * i / 22050.0));
    const std::vector<std::uint8_t> bytes = ApcEncodeFile(samples, false, 22050);
    return std::string(bytes.begin(), bytes.end());
}

std::int64_t Energy(const std::vector<std::int16_t>& p_Samples) {
    std::int64_t sum = 0;
    for (const std::int16_t s : p_Samples)
        sum += std::abs(static_cast<int>(s));
    return sum;
}

class VoiceLinesTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
        platform::ResetDirectSoundStandIn();
        platform::SetDirectSoundHandMixing(true);
        KelConfig_ScreenWidth = 640;
        KelConfig_ScreenHeight = 480;
        KelConfig_SubTitleOn = 1;
        KelDisplay_MainInit(); // the window the sound device cooperates with
        KelSound_MainInit();
        tree->Write("font/font.txt", WriteFontTxt(DemoFontTxtEntries()));
        KelFont_MainInit();

        static const std::string voice = Voice(44100); // two seconds: a voice plays on unless ended
        std::vector<tools::ComLine> lines;
        std::vector<tools::DialRecord> texts;
        for (int dialogue = 1; dialogue <= 4; ++dialogue)
            for (int line = 1; line <= 4; ++line) {
                lines.push_back({dialogue, line, VoiceName(dialogue, line), "gardien", 0, 0, 0});
                texts.push_back({"gardien", dialogue, line,
                                 "line " + std::to_string(dialogue) + "." + std::to_string(line)});
                tree->Write(VoicePath(dialogue, line).c_str(), voice);
            }
        tools::PersoBlock speaker;
        speaker.name = "gardien";
        speaker.mesh = "hh";
        CDialogue_ResetTables();
        tree->Write("scenar/info.txt", tools::WriteInfoText({speaker}));
        tree->Write("scenar/com.txt", tools::WriteComText(lines));
        tree->Write("loc/text/fra/dial.txt", tools::WriteDialText(texts));
        KelDial_MainInit();
        KelDial_FreeVoiceSlots();
        KelDial_ClearSubtitle();
    }
    void TearDown() override {
        KelDial_FreeVoiceSlots();
        KelDial_ClearSubtitle();
        KelFont_MainClose();
        KelFont_SetWorkingSurface(nullptr, 0, 0, 0, 0, 0, 0);
        KelSound_MainClose();
        KelDisplay_MainClose();
        CDialogue_ResetTables();
        platform::ResetDirectDrawStandIn();
        platform::ResetDirectSoundStandIn();
        Adpcm_Reset();
        KernelTest::TearDown();
    }

    static CString VoicePath(int p_Dialogue, int p_Line) {
        return KelFile_GetVoicePath((VoiceName(p_Dialogue, p_Line) + ".apc").c_str());
    }
    static std::vector<std::int16_t> Mix(std::size_t p_Frames) {
        std::vector<std::int16_t> out(p_Frames * 2);
        platform::MixDirectSound(out);
        return out;
    }
    static bool Playing(int p_Dialogue, int p_Line) {
        return KelSound_IsSfxPlaying(VoicePath(p_Dialogue, p_Line));
    }
};

TEST_F(VoiceLinesTest, ThreeVoicesTakeThreeRowsAndAFourthIsDropped) {
    KelDial_PlayVoice(1, 1, 255, 0, 0);
    KelDial_PlayVoice(1, 2, 0, 255, 0);
    KelDial_PlayVoice(1, 3, 0, 0, 255);
    KelDial_PlayVoice(1, 4, 9, 9, 9);
    for (int line = 1; line <= 3; ++line) {
        EXPECT_TRUE(debug.Contains("KelSound_LoadSfx(" + std::string(VoicePath(1, line).c_str()) + ") : OK"))
            << line;
        EXPECT_TRUE(Playing(1, line)) << line;
    }
    EXPECT_FALSE(KelSound_IsSfxLoaded(VoicePath(1, 4))) << "no slot left: neither loaded nor played";
    EXPECT_EQ(SubtitleShot(), PrintsShot(Prints({ShadowedLine("line 1.1", 5, 255, 0, 0),
                                                 ShadowedLine("line 1.2", 20, 0, 255, 0),
                                                 ShadowedLine("line 1.3", 35, 0, 0, 255)})));
}

TEST_F(VoiceLinesTest, VoicesPlayAsVoicesAndGoOnceEnded) {
    const std::int32_t sfx = KelSound_SfxVolume, voices = KelSound_VoicesVolume;
    // Of the volumes, only the voices' reaches the line.
    KelSound_SetSfxVolume(0);
    KelSound_SetVoicesVolume(99);
    KelDial_PlayVoice(1, 1, 255, 0, 0);
    EXPECT_GT(Energy(Mix(1000)), 0);
    KelDial_StopAllVoices();
    KelSound_SetSfxVolume(99);
    KelSound_SetVoicesVolume(0);
    KelDial_PlayVoice(1, 2, 255, 0, 0);
    EXPECT_TRUE(Playing(1, 2));
    EXPECT_EQ(Energy(Mix(1000)), 0);
    KelSound_SetSfxVolume(sfx);
    KelSound_SetVoicesVolume(voices);
    // Not kept: once the voice is over the sound service lets it go at its next tick.
    Mix(4 * 44100);
    EXPECT_FALSE(Playing(1, 2));
    KelTimer_SoundTick = 1;
    KelSound_Update();
    EXPECT_FALSE(KelSound_IsSfxLoaded(VoicePath(1, 2)));
}

TEST_F(VoiceLinesTest, EndedVoicesFreeTheirSlotsEvenWithSubtitlesOff) {
    KelConfig_SubTitleOn = 0;
    for (int line = 1; line <= 3; ++line)
        KelDial_PlayVoice(2, line, 1, 1, 1);
    Mix(4 * 44100); // the three voices end, whatever the output's rate
    for (int line = 1; line <= 3; ++line)
        ASSERT_FALSE(Playing(2, line)) << line;
    EXPECT_EQ(SubtitleShot(), EmptyShot());
    KelDial_PlayVoice(2, 4, 1, 1, 1);
    EXPECT_TRUE(Playing(2, 4));
    KelConfig_SubTitleOn = 1;
    // The fourth voice took slot 0, the bottom row.
    EXPECT_EQ(SubtitleShot(), PrintsShot(ShadowedLine("line 2.4", 5, 1, 1, 1)));
}

TEST_F(VoiceLinesTest, StoppingVoicesByPathOrAll) {
    KelDial_PlayVoice(3, 1, 200, 10, 10);
    KelDial_PlayVoice(3, 2, 10, 200, 10);
    KelDial_StopVoice(KelFile_GetVoicePath("v9_9.apc"));
    EXPECT_TRUE(Playing(3, 1));
    EXPECT_TRUE(Playing(3, 2));
    EXPECT_EQ(SubtitleShot(), PrintsShot(Prints({ShadowedLine("line 3.1", 5, 200, 10, 10),
                                                 ShadowedLine("line 3.2", 20, 10, 200, 10)})));
    KelDial_StopVoice(VoicePath(3, 1));
    EXPECT_FALSE(Playing(3, 1));
    EXPECT_TRUE(Playing(3, 2));
    // The second keeps its row.
    EXPECT_EQ(SubtitleShot(), PrintsShot(ShadowedLine("line 3.2", 20, 10, 200, 10)));
    KelDial_StopAllVoices();
    EXPECT_FALSE(Playing(3, 2));
    EXPECT_EQ(SubtitleShot(), EmptyShot());
}

TEST_F(VoiceLinesTest, TheSharedSubtitleHidesTheSlots) {
    KelDial_PlayVoice(4, 1, 1, 1, 1);
    KelDial_SetSubtitle("partage", 10, 20, 30, false);
    EXPECT_EQ(SubtitleShot(), PrintsShot(ShadowedLine("partage", 5, 10, 20, 30)));

    KelDial_SetSubtitle("special", 1, 2, 3, true);
    EXPECT_EQ(SubtitleShot(), PrintsShot({{"KelFont_Special", "special", 10, 10, 35, 25, 2, 1, 1, 2, 3}}));
    // Not the default font at the same place: the special subtitle's font is its own.
    EXPECT_NE(SubtitleShot(), PrintsShot({{"KelFont_Default", "special", 10, 10, 35, 25, 2, 1, 1, 2, 3}}));

    KelDial_ClearSubtitle();
    EXPECT_EQ(SubtitleShot(), PrintsShot(ShadowedLine("line 4.1", 5, 1, 1, 1)));
}

// A voice that is missing or does not open still shows its line: the subtitle stays up for its
// reading time (two seconds at the least, half a second and fifteen characters a second beyond),
// the slot is freed after it. A missing file is logged once; one that does not open as the sound
// service logs any such sound.
TEST_F(VoiceLinesTest, AnUnplayableVoiceShowsItsSubtitleForItsReadingTime) {
    const std::string longText(60, 'x'); // 0.5 + 60 / 15 = 4.5 s
    std::vector<tools::DialRecord> texts;
    for (int line = 1; line <= 4; ++line)
        texts.push_back({"gardien", 1, line, line == 3 ? longText : "line 1." + std::to_string(line)});
    tree->Write("loc/text/fra/dial.txt", tools::WriteDialText(texts));
    KelDial_MainInit();
    const auto remove = [&](int p_Line) {
        std::string path = VoicePath(1, p_Line).c_str();
        std::replace(path.begin(), path.end(), '\\', '/');
        ASSERT_EQ(std::remove((tree->Root() + "/Datas/" + path).c_str()), 0) << path;
    };
    const struct {
        const char* name;
        int line;
        std::function<void()> damage;
        double seconds;
        const char* logged;
        bool once;
    } cases[] = {
        {"missing", 1, [&] { remove(1); }, 2.0, " n'existe pas.", true},
        {"not an APC file", 2, [&] { tree->Write(VoicePath(1, 2).c_str(), std::string(300, 'z')); }, 2.0,
         ") : Not OK", false},
        {"missing, with a long line", 3, [&] { remove(3); }, 4.5, " n'existe pas.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        ManualClock clock;
        debug.Clear();
        KelDial_PlayVoice(1, c.line, 255, 0, 0);
        const std::string file = VoicePath(1, c.line).c_str();
        const auto named =
            std::count_if(debug.Lines().begin(), debug.Lines().end(),
                          [&](const std::string& p_Line) { return p_Line.find(file) != std::string::npos; });
        if (c.once)
            EXPECT_EQ(named, 1);
        else
            EXPECT_GE(named, 1);
        EXPECT_TRUE(debug.Contains(file + c.logged));
        const std::string text = c.line == 3 ? longText : "line 1." + std::to_string(c.line);
        const std::vector<std::uint32_t> shown = PrintsShot(ShadowedLine(text, 5, 255, 0, 0));
        EXPECT_EQ(SubtitleShot(), shown);
        clock.Advance(c.seconds - 0.05);
        EXPECT_EQ(SubtitleShot(), shown) << "still up just before its reading time ends";
        clock.Advance(0.1);
        EXPECT_EQ(SubtitleShot(), EmptyShot()) << "gone after it";
        // Its slot is free again: the next line takes the bottom row.
        KelDial_PlayVoice(1, 4, 9, 9, 9);
        EXPECT_EQ(SubtitleShot(), PrintsShot(ShadowedLine("line 1.4", 5, 9, 9, 9)));
        KelDial_StopAllVoices();
    }
}

} // namespace

// The subtitles are drawn over every frame the display presents, whatever the mode, from the
// dialogue module's start to its stop; a world change, which stops and starts it, keeps them.
TEST_F(VoiceLinesTest, EveryFramePresentedShowsTheSubtitleWhileTheDialogueModuleRuns) {
    const auto presented = [] {
        KelDisplay_ClearWorkingSurface();
        KelDisplay_WindowFlip(0);
        return platform::LastPresentedFrame().pixels;
    };
    const std::vector<std::uint32_t> bare = presented();
    KelDial_SetSubtitle("partage", 200, 210, 220, false);
    const std::vector<std::uint32_t> subtitled = presented();
    EXPECT_NE(subtitled, bare);
    KelDial_MainClose();
    EXPECT_FALSE(KelDisplay_FlipDrawsOverlays());
    EXPECT_EQ(presented(), bare) << "the module stopped draws nothing";
    KelDial_MainInit();
    EXPECT_TRUE(KelDisplay_FlipDrawsOverlays());
    EXPECT_EQ(presented(), subtitled);
}

// What the presentation draws over the view is known to the display: a frame that shows a voice
// line is never taken for the bare view that a still pass patches, or the line would stay on
// screen after its voice, until the view next moves.
TEST_F(VoiceLinesTest, TheDisplayKnowsALineIsShownForAsLongAsItsVoicePlays) {
    EXPECT_FALSE(KelDial_SubtitleShown());
    EXPECT_FALSE(KelDisplay_FlipDrawsOverlays());
    KelDial_PlayVoice(1, 1, 255, 0, 0);
    EXPECT_TRUE(KelDial_SubtitleShown());
    EXPECT_TRUE(KelDisplay_FlipDrawsOverlays());
    KelConfig_SubTitleOn = 0;
    EXPECT_FALSE(KelDial_SubtitleShown()) << "subtitles off: nothing is drawn";
    KelConfig_SubTitleOn = 1;
    Mix(4 * 44100); // the voice ends
    ASSERT_FALSE(Playing(1, 1));
    EXPECT_FALSE(KelDial_SubtitleShown());
    EXPECT_FALSE(KelDisplay_FlipDrawsOverlays());

    // An unheard line, for its reading time.
    std::string path = VoicePath(1, 2).c_str();
    std::replace(path.begin(), path.end(), '\\', '/');
    ASSERT_EQ(std::remove((tree->Root() + "/Datas/" + path).c_str()), 0) << path;
    ManualClock clock;
    KelDial_PlayVoice(1, 2, 255, 0, 0);
    EXPECT_TRUE(KelDial_SubtitleShown());
    clock.Advance(2.1);
    EXPECT_FALSE(KelDial_SubtitleShown());
}

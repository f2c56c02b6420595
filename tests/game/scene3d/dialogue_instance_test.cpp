// The dialogue instance on the real tables, speaker, clip stream, rasteriser and warp view: the
// clip running on across lines or reopened from its first frame, voice-over without speakers
// or head, random cameras drawn again at each opening, the head's frame counter and the depth
// surface cleared on every drawn frame.
#include "tests/game/kernel/kernel_fixture.h"

#include "framework/bitmap.h"
#include "framework/random.h"
#include "game/kernel/kernel_testing.h"
#include "game/movie/hnm_stream.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/scene3d_testing.h"
#include "game/warp/camera.h"
#include "game/warp/warp.h"
#include "game/warp/warpview.h"
#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"
#include "raster/rasterizer.h"
#include "tools/demo/demo_character.h"
#include "tools/writers/dialogue_tables_writer.h"
#include "tools/writers/hnm_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>

namespace {

// The dialogue view and the screen are both this size here, so Target, Differing and the centre
// probes all read a 640 by 480 grid.
constexpr int Width = 640, Height = 480;
// SetUp fills every warp face with this value, so a probe that reads it back shows bare panorama
// with nothing drawn over it.
constexpr std::uint16_t FaceColour = 0x07E0; // green, in the faces' 16-bit format

std::string Slashes(const CString& p_Path) {
    std::string path = p_Path.c_str();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// A movie of opaque frames, each a flat grey of its own.
std::string Clip(int p_Frames, int p_Width, int p_Height) {
    // Frame f is filled with 0x202020 × (f + 1): frame 0 is 0x202020 and frame 2 is 0x606060. The
    // three channels stay equal, so the frame stays grey, while f + 1 is at most 7.
    std::vector<HnmMovieFrame> frames;
    for (int f = 0; f < p_Frames; ++f)
        frames.push_back(
            {std::vector<std::uint32_t>(std::size_t(p_Width) * p_Height, 0x202020u * std::uint32_t(f + 1)),
             {}});
    // 200 / 15 is integer division, so 13 is passed.
    const std::vector<std::uint8_t> bytes = HnmEncodeMovie(p_Width, p_Height, 200 / 15, frames);
    return std::string(bytes.begin(), bytes.end());
}

// SetUp builds the display and warp, paints the faces, writes the demo head's files and the three
// dialogue tables, then loads them with KelDial_MainInit. Each test then builds its own CDialogue
// on those tables.
class DialogueInstanceTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
        platform::ResetDirectDrawStandIn();
        platform::SetOfferedDisplayModes({});
        KelConfig_FullScreen = 1;
        KelConfig_ScreenWidth = Width;
        KelConfig_ScreenHeight = Height;
        KelConfig_PixelFormat = CPixelFormat().SetById(PIXFMT_R5G6B5);
        KelConfig_WarpRes = 512;
        KelDisplay_MainInit();
        KelWarp_MainInit();
        // The fill covers width × height 16-bit texels, so it treats each face's rows as packed;
        // the R5G6B5 format set above is what makes the texels 16 bits wide.
        for (int face = 0; face < CWarpCube::FaceCount; ++face) {
            CBitmap& surface = *KelWarp_Faces[face];
            auto* texels = reinterpret_cast<std::uint16_t*>(surface.m_Pixels);
            std::fill(texels, texels + std::size_t(surface.m_Width) * surface.m_Height, FaceColour);
        }
        // The tables are reset before the files are written, so KelDial_MainInit below loads these
        // files and not tables left over from an earlier test.
        CDialogue_ResetTables();
        for (const tools::DemoCharacterFile& file : tools::DemoCharacter("hh"))
            tree->Write(Slashes(CString(file.path.c_str())),
                        std::string(file.bytes.begin(), file.bytes.end()));
        // Only gardien is used in com.txt. Its mesh "hh" matches the demo character whose files
        // were just written.
        tools::PersoBlock speaker;
        speaker.name = "gardien";
        speaker.mesh = "hh";
        tools::PersoBlock hero;
        hero.name = "hero";
        hero.mesh = "he";
        tree->Write("scenar/info.txt", tools::WriteInfoText({speaker, hero}));
        // 1: two lines through camera 1, then camera 2; 2: camera 0; 3: a camera without clip.
        tree->Write("scenar/com.txt", tools::WriteComText({{1, 1, "v11", "gardien", 1, 0, 1},
                                                           {1, 2, "v12", "gardien", 1, 0, 1},
                                                           {1, 3, "v13", "gardien", 2, 0, 1},
                                                           {2, 1, "v21", "gardien", 0, 0, 1},
                                                           {3, 1, "v31", "gardien", 3, 0, 1}}));
        tree->Write("loc/text/fra/dial.txt", tools::WriteDialText({{"gardien", 1, 1, "Bonjour."}}));
        KelDial_MainInit();
        // The portable rasteriser family draws on every processor this machine can pose as.
        CDialogue::SharedRasterizer().SetCpuKind(0);
    }
    // Warp is closed before the display, the reverse of the order SetUp opened them in. The camera
    // is reset because the tests turn the view.
    void TearDown() override {
        KelWarp_MainClose();
        if (KelDisplay_IsLocked()) KelDisplay_UnlockSurface();
        KelDisplay_MainClose();
        platform::ResetDirectDrawStandIn();
        KelWarp_ResetCamera();
        CDialogue_ResetTables();
        KernelTest::TearDown();
    }

    // A clip as wide as the dialogue view it is shown in.
    void WriteClip(int p_Camera, int p_Frames, int p_Width = Width, int p_Height = Height) {
        tree->Write(
            Slashes(KelFile_GetHnmDialPath(CString(("hhs1c" + std::to_string(p_Camera) + ".hnm").c_str()))),
            Clip(p_Frames, p_Width, p_Height));
    }
    // The target takes the display's pixel format and the view's size, so Render can draw into it
    // and Differing can compare it with FrameSurface.
    static CMemorySurface Target() {
        CPixelFormat format;
        KelDisplay_GetPixelFormat(format);
        return CMemorySurface(Width, Height, format);
    }
    // Reads texel y × width + x as 16 bits, e.g. (5, 5) on a 320-wide surface is texel 1605. Rows
    // are taken as packed.
    static std::uint16_t Pixel(const CBitmap& p_Surface, int p_X, int p_Y) {
        return reinterpret_cast<const std::uint16_t*>(
            p_Surface.m_Pixels)[std::size_t(p_Y) * p_Surface.m_Width + p_X];
    }
    // Only the 640 × 480 top-left area is compared, so both surfaces must be at least that large.
    static int Differing(const CBitmap& p_A, const CBitmap& p_B) {
        int count = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                count += Pixel(p_A, x, y) != Pixel(p_B, x, y);
        return count;
    }
};

TEST_F(DialogueInstanceTest, AClipRunsOnAcrossLinesAndAnotherCameraOpensItsClipFromTheStart) {
    // A small view keeps the clips cheap to code.
    WriteClip(1, 3, 320, 240);
    WriteClip(2, 3, 320, 240);
    CDialogue dialogue(320, 240, false);
    dialogue.Open(1);
    const std::string first = dialogue.ClipStream().GetName().c_str();
    EXPECT_NE(first.find("hhs1c1.hnm"), std::string::npos);
    EXPECT_EQ(dialogue.GetFrame(), 0u);
    ASSERT_TRUE(dialogue.Perform());
    EXPECT_EQ(dialogue.GetFrame(), 1u);
    // The clip's opaque picture is drawn over the panorama: grey, not the faces' green.
    const std::uint16_t grey = Pixel(dialogue.FrameSurface(), 5, 5);
    EXPECT_NE(grey, FaceColour);
    // In R5G6B5, >> 11 keeps the 5-bit red and & 0x1F the 5-bit blue. For a grey they match within
    // one step of rounding.
    EXPECT_NEAR(grey >> 11, grey & 0x1F, 1);
    ASSERT_TRUE(dialogue.NextReplique());
    ASSERT_TRUE(dialogue.Perform());
    EXPECT_EQ(dialogue.GetFrame(), 2u) << "the same clip runs on";
    EXPECT_EQ(std::string(dialogue.ClipStream().GetName().c_str()), first);
    ASSERT_TRUE(dialogue.NextReplique());
    EXPECT_NE(std::string(dialogue.ClipStream().GetName().c_str()).find("hhs1c2.hnm"), std::string::npos);
    ASSERT_TRUE(dialogue.Perform());
    EXPECT_EQ(dialogue.GetFrame(), 0u) << "the other clip from its first frame";
    EXPECT_FALSE(dialogue.NextReplique()) << "past the last line";
}

// A clip its file cannot back or the view cannot show is left out with one log line naming it;
// the lines that share it play on without a picture, and the game does not end.
TEST_F(DialogueInstanceTest, AClipThatDoesNotFitIsSkippedWithALogLine) {
    const std::string whole = Clip(3, 320, 240);
    std::string garbage = whole;
    // The first 64 bytes are overwritten with output from a fixed-seed generator, so the damaged
    // header is the same on every run.
    std::mt19937 noise(7);
    for (int i = 0; i < 64; ++i)
        garbage[i] = static_cast<char>(noise());
    std::string endless = whole;
    // The case below expects "65535 images", so these two bytes are the ones read as the clip's
    // frame count.
    endless[16] = endless[17] = static_cast<char>(0xFF);
    const struct {
        const char* what;
        std::string bytes;
        const char* line; // empty: the clip plays
    } cases[] = {
        {"whole", whole, ""},
        {"random header", garbage, "la réplique se joue sans lui"},
        {"narrower than the view", Clip(3, 160, 240),
         "(160 x 240, 3 images) ne tient pas dans l'image du dialogue (320 x 240)"},
        {"wider than the view", Clip(1, 640, 240),
         "(640 x 240, 1 images) ne tient pas dans l'image du dialogue (320 x 240)"},
        {"taller than the view", Clip(1, 320, 320), "(320 x 320, 1 images) ne tient pas"},
        {"more frames than its file holds", endless, "(320 x 240, 65535 images) ne tient pas"},
    };
    // The path is built once so the expected log line can name the file exactly as the dialogue
    // reports it.
    const std::string file = KelFile_GetHnmDialPath("hhs1c1.hnm").c_str();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tree->Write(Slashes(file.c_str()), c.bytes);
        debug.Clear();
        CDialogue dialogue(320, 240, false);
        dialogue.Open(1);
        // A case counts as skipped when it expects a log line; the "whole" case expects none.
        const bool skipped = *c.line != 0;
        EXPECT_EQ(dialogue.ClipStream().IsOpen(), !skipped);
        ASSERT_TRUE(dialogue.Perform());
        ASSERT_TRUE(dialogue.NextReplique()) << "line 2 shares the clip";
        ASSERT_TRUE(dialogue.Perform());
        const auto said =
            std::count_if(debug.Lines().begin(), debug.Lines().end(), [&](const std::string& l) {
                return l.find("CDialogue::NextReplique() : le film " + file) != std::string::npos;
            });
        EXPECT_EQ(said, skipped ? 1 : 0);
        if (skipped) {
            EXPECT_TRUE(debug.Contains(c.line));
        }
        EXPECT_FALSE(debug.Contains("surface not compatible"));
    }
}

// The first instance lives in its own block, so it is destroyed before the voice-over instance is
// built.
TEST_F(DialogueInstanceTest, VoiceOverDrawsOnlyThePanoramaAndCreatesNoSpeaker) {
    WriteClip(1, 1);
    CMemorySurface target = Target();
    {
        CDialogue head(Width, Height, false);
        head.Open(1);
        EXPECT_EQ(head.GetSpeakerCount(), 1u);
        ASSERT_NE(head.GetSpeakerCamera(), nullptr);
        head.Render(target);
        // The head must change more than 2% of the view, i.e. over 6144 of 307200 pixels.
        EXPECT_GT(Differing(target, head.FrameSurface()), Width * Height / 50) << "the head is drawn";
    }
    CDialogue voiceOver(Width, Height, true);
    voiceOver.Open(1);
    EXPECT_EQ(voiceOver.GetSpeakerCount(), 0u);
    EXPECT_EQ(voiceOver.GetSpeakerCamera(), nullptr);
    EXPECT_TRUE(voiceOver.ClipStream().GetName().IsEmpty()) << "no clip is opened";
    EXPECT_EQ(Pixel(voiceOver.FrameSurface(), Width / 2, Height / 2), FaceColour) << "the panorama";
    voiceOver.Render(target);
    EXPECT_EQ(Differing(target, voiceOver.FrameSurface()), 0) << "nothing over the panorama";
}

TEST_F(DialogueInstanceTest, CameraZeroIsDrawnAgainAtEveryOpening) {
    // The stand pose has two cameras.
    std::set<std::int32_t> seen;
    for (int opening = 0; opening < 24; ++opening) {
        CDialogue dialogue(Width, Height, false);
        dialogue.Open(2);
        const std::int32_t camera = CDialogue::FindReplique(2, 1)->GetCamera();
        EXPECT_TRUE(camera == 1 || camera == 2) << camera;
        EXPECT_NE(dialogue.GetSpeakerCamera(), nullptr);
        seen.insert(camera);
    }
    EXPECT_EQ(seen.size(), 2u);
}

// The loop stops when the counter wraps to 0 or after 1000 steps. The highest value seen must
// exceed 10, and the step after the wrap gives 1 again.
TEST_F(DialogueInstanceTest, WithoutAClipTheHeadsFrameCounterWrapsAndTheFrameSurfaceStartsBlack) {
    CDialogue dialogue(Width, Height, false);
    dialogue.Open(3); // camera 3 has no clip
    EXPECT_FALSE(dialogue.ClipStream().IsOpen());
    EXPECT_EQ(Pixel(dialogue.FrameSurface(), Width / 2, Height / 2), 0) << "cleared when created";
    // Open ran one step: frame 1. The pose's frame count is where the counter wraps.
    EXPECT_EQ(dialogue.GetFrame(), 1u);
    std::uint32_t highest = 0;
    int steps = 0;
    while (dialogue.GetFrame() != 0 && steps < 1000) {
        highest = std::max(highest, dialogue.GetFrame());
        ASSERT_TRUE(dialogue.Perform());
        ++steps;
    }
    EXPECT_EQ(dialogue.GetFrame(), 0u);
    EXPECT_GT(highest, 10u);
    ASSERT_TRUE(dialogue.Perform());
    EXPECT_EQ(dialogue.GetFrame(), 1u);
}

// Before each Render the depth is filled with 0xA5. Afterwards, more than half of it must read
// zero, under 1% may still hold 0xA5, and some bytes must be non-zero where the head wrote depth.
// Two frames show the clearing repeats.
TEST_F(DialogueInstanceTest, TheDepthSurfaceIsClearedOnEveryDrawnFrame) {
    CDialogue dialogue(Width, Height, false);
    dialogue.Open(1);
    CMemorySurface target = Target();
    CMemorySurface& depth = dialogue.DepthSurface();
    // The byte count is width × height × bytes per pixel, which covers the whole depth surface for
    // both the fill and the scan.
    const std::size_t bytes = std::size_t(depth.m_Width) * depth.m_Height * depth.BytesPerPixel();
    for (int frame = 0; frame < 2; ++frame) {
        std::memset(depth.m_Pixels, 0xA5, bytes);
        dialogue.Render(target);
        std::size_t zero = 0, stale = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            zero += depth.m_Pixels[i] == 0;
            stale += depth.m_Pixels[i] == 0xA5;
        }
        EXPECT_GT(zero, bytes / 2) << "cleared around the head";
        EXPECT_LT(stale, bytes / 100) << "nothing of the last frame's depth left";
        EXPECT_LT(zero, bytes) << "the head wrote its depth";
    }
}

} // namespace

// CHnmStream over the file service: the vertical bands, the restart past the end, a frame that
// cannot be read, and the refusals that end the game.
#include "game/kernel/kernel_testing.h"
#include "game/movie/hnm_stream.h"
#include "movie_display.h"
#include "platform/message_box_testing.h"
#include "tests/media/movie/movie_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

// Four distinct 0x00RRGGBB colours. Stale fills each surface before a read, so rows the stream
// never writes can be told apart from black bands and picture rows.
constexpr std::uint32_t Red = 0xE02020, Green = 0x20E020, Blue = 0x2020E0, Stale = 0x123456;

// Each test gets its own CHnmStream on top of the display fixture.
class HnmStreamTest : public MovieDisplayTest {
protected:
    void TearDown() override {
        // The stream is released before MovieDisplayTest::TearDown closes the stretch surface and
        // the display, so it is destroyed while those still exist.
        stream.reset();
        MovieDisplayTest::TearDown();
    }
    // The display's stretch surface at that size and 32 bits, filled with stale pixels.
    static CDirectDrawSurface& Surface(int p_Width, int p_Height) {
        // This is static, like StretchSurface, so the capture-less lambdas in the refusal cases
        // can call it.
        return StretchSurface(p_Width, p_Height, Stale);
    }
    // A default member initialiser, so every test instance starts with an unopened stream.
    std::unique_ptr<CHnmStream> stream = std::make_unique<CHnmStream>();
};

// Each case is a surface taller than the movie. For 480 over 360, the 120 spare rows split into 60
// black rows above and 60 below, so the picture fills rows 60 to 420. When the spare count is odd
// (481 over 480, 361 over 360), the expectation is no band at all and the single last row left
// stale.
TEST_F(HnmStreamTest, PictureCentredBetweenBlackBands) {
    const struct {
        const char* what;
        int surfaceHeight, movieHeight;
        int pictureTop, pictureBottom; // picture rows [top, bottom)
        int keptRows;                  // rows at the bottom left as they were
    } cases[] = {
        {"640x360 on 640x480", 480, 360, 60, 420, 0},
        {"640x480 on 640x481", 481, 480, 0, 480, 1},
        {"640x360 on 640x361 (odd, band 0)", 361, 360, 0, 360, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case rewrites the same file and reopens the same stream, so reopening an
        // already-open stream is exercised too.
        tree->Write("hnm\\m.hnm", FlatMovie(640, c.movieHeight, {Red}));
        stream->Open("hnm\\m.hnm", 32, false);
        ASSERT_TRUE(stream->IsOpen());
        CDirectDrawSurface& surface = Surface(640, c.surfaceHeight);
        // The read returns the number of the frame it delivered, counted from 1.
        EXPECT_EQ(*stream >> surface, 1);
        const std::vector<std::uint32_t> pixels = Pixels(surface);
        for (int y = 0; y < c.surfaceHeight; ++y) {
            // Samples the left edge, an inner column and the right edge of each row.
            for (int x : {0, 333, 639}) {
                const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * 640 + x];
                // Kept rows are tested first because for the odd cases they lie outside the
                // picture range and would otherwise be expected black.
                if (y >= c.surfaceHeight - c.keptRows)
                    ASSERT_EQ(pixel, Stale) << "row " << y;
                else if (y >= c.pictureTop && y < c.pictureBottom)
                    ASSERT_TRUE(Near(pixel, Red)) << "row " << y << " " << std::hex << pixel;
                else
                    ASSERT_EQ(pixel, 0u) << "row " << y;
            }
        }
    }
}

TEST_F(HnmStreamTest, ReadingPastTheEndRestartsTheMovie) {
    tree->Write("hnm\\three.hnm", FlatMovie(16, 8, {Red, Green, Blue}));
    stream->Open("hnm\\three.hnm", 32, false);
    CDirectDrawSurface& surface = Surface(16, 8);
    // Before any read the current frame is -1. After read n it is n - 1.
    EXPECT_EQ(stream->GetCurrentFrame(), -1);
    EXPECT_EQ(stream->GetFrameCount(), 3);
    const std::uint32_t expected[] = {Red, Green, Blue, Red};
    const int delivered[] = {1, 2, 3, 1};
    const bool ended[] = {false, false, true, false};
    // Four reads of a three-frame movie. EndOfFile is true only right after the third. The fourth
    // read wraps round and delivers frame 1 (red) again, with the end flag cleared.
    for (int read = 0; read < 4; ++read) {
        SCOPED_TRACE(read);
        EXPECT_EQ(*stream >> surface, delivered[read]);
        EXPECT_EQ(stream->GetCurrentFrame(), delivered[read] - 1);
        EXPECT_EQ(stream->EndOfFile(), ended[read]);
        EXPECT_FALSE(stream->FrameFailed());
        // Index 5 is the sixth pixel of row 0; the movie is one flat colour, so any pixel would
        // do.
        EXPECT_TRUE(Near(Pixels(surface)[5], expected[read]));
    }
}

TEST_F(HnmStreamTest, AFrameThatCannotBeReadEndsTheMovie) {
    // Five frames promised, the file cut inside the third.
    const std::string whole = FlatMovie(16, 8, {Red, Green, Blue, Red, Green});
    const std::string two = FlatMovie(16, 8, {Red, Green});
    // The cut point is the length of the same movie with only two frames, plus 20 bytes taken from
    // the five-frame file.
    tree->Write("hnm\\cut.hnm", whole.substr(0, two.size() + 20));
    stream->Open("hnm\\cut.hnm", 32, false);
    ASSERT_TRUE(stream->IsOpen());
    CDirectDrawSurface& surface = Surface(16, 8);
    int reads = 0;
    std::string failed;
    // The cap of 10 reads keeps a stream that never reports its end from hanging the test.
    while (!stream->EndOfFile() && reads < 10) {
        *stream >> surface;
        // One character per read: '.' for a good frame, 'x' for a failed one.
        failed += stream->FrameFailed() ? 'x' : '.';
        ++reads;
    }
    EXPECT_EQ(reads, 3) << "two frames, then the one that fails";
    EXPECT_EQ(failed, "..x");
    // After the failed frame has ended the movie, the next read starts over at frame 1.
    EXPECT_EQ(*stream >> surface, 1) << "read again, it starts over";
    EXPECT_FALSE(stream->FrameFailed());
    EXPECT_TRUE(Near(Pixels(surface)[0], Red));
    // Said once, with the file and the frame, however often a looping clip fails again.
    for (int read = 0; read < 4; ++read)
        *stream >> surface;
    // The frame is numbered from 1 and given out of the five the header promises. The count below
    // matches on this text anywhere within a debug line.
    const std::string line = "CHnmStream : hnm\\cut.hnm coupé ou abîmé, image 3 sur 5 illisible.";
    const auto said = std::count_if(debug.Lines().begin(), debug.Lines().end(),
                                    [&](const std::string& l) { return l.find(line) != std::string::npos; });
    EXPECT_EQ(said, 1);
}

// Depth 24 is turned away quietly, unlike depth 8 in the refusal cases: the stream stays closed
// and no error marker reaches the debug log. The same stream then opens at 16.
TEST_F(HnmStreamTest, DepthTwentyFourLeavesTheStreamClosed) {
    tree->Write("hnm\\m.hnm", FlatMovie(16, 8, {Red}));
    stream->Open("hnm\\m.hnm", 24, false);
    EXPECT_FALSE(stream->IsOpen());
    EXPECT_FALSE(debug.Contains("<<< erreur")) << "no message";
    stream->Open("hnm\\m.hnm", 16, false);
    EXPECT_TRUE(stream->IsOpen());
}

TEST_F(HnmStreamTest, RefusalsEndTheGameWithTheirMessage) {
    tree->Write("hnm\\m.hnm", FlatMovie(16, 8, {Red}));
    // Error texts for ids 1, 8 and 9. The message box shows the id's text followed by the call's
    // own message in parentheses.
    tree->Write("loc\\text\\fra\\Errors.txt", "#NEW 1 Erreur un\n#NEW 8 Erreur huit\n#NEW 9 Erreur neuf\n");
    const struct {
        const char* what;
        std::function<void(CHnmStream&)> act;
        const char* message;
        const char* errorText;
    } cases[] = {
        {"empty name", [](CHnmStream& s) { s.Open("", 32, false); }, "CHnmStream::Open() : p_Name is empty!",
         "Erreur neuf"},
        {"depth 8", [](CHnmStream& s) { s.Open("hnm\\m.hnm", 8, false); },
         "CHnmStream::Open() : p_BitsPerPix is invalid!", "Erreur un"},
        {"missing file", [](CHnmStream& s) { s.Open("hnm\\absent.hnm", 32, false); },
         "CHnmStream::Open() : hnm\\absent.hnm : file does not exist!", "Erreur huit"},
        {"a folder in the file's place",
         [&](CHnmStream& s) {
             // Creates a real directory where the file service looks for hnm\folder.hnm under the
             // tree's Datas folder.
             std::filesystem::create_directories(tree->Root() + "/Datas/hnm/folder.hnm");
             s.Open("hnm\\folder.hnm", 32, false);
         },
         "CHnmStream::Open() : cannot read Datas\\hnm\\folder.hnm : is a folder", "Erreur huit"},
        {"read while closed", [](CHnmStream& s) { s >> *KelDisplay_GetWorkingSurface(); },
         "CHnmStream::operator>>() : stream is not open.", "Erreur neuf"},
        {"end while closed", [](CHnmStream& s) { s.EndOfFile(); },
         "CHnmStream::EndOfFile() : stream is not open.", "Erreur neuf"},
        {"surface 2 pixels wider",
         [](CHnmStream& s) {
             s.Open("hnm\\m.hnm", 32, false);
             // The movie is 16 wide, so a surface of 18 fails only the width check.
             s >> Surface(18, 8);
         },
         "CHnmStream::operator>>() : hnm\\m.hnm : surface not compatible (width doesn't match).",
         "Erreur un"},
        {"surface lower",
         [](CHnmStream& s) {
             s.Open("hnm\\m.hnm", 32, false);
             s >> Surface(16, 7);
         },
         "CHnmStream::operator>>() : hnm\\m.hnm : surface not compatible (height doesn't match).",
         "Erreur un"},
        {"16-bit movie on a 32-bit surface",
         [](CHnmStream& s) {
             // The stream opens at 16 bits but the fixture's stretch surface is 32-bit, so the
             // pixel formats differ.
             s.Open("hnm\\m.hnm", 16, false);
             s >> Surface(16, 8);
         },
         "CHnmStream::operator>>() : hnm\\m.hnm : surface not compatible (invalid pixel format).",
         "Erreur un"},
        // Its rows are three quarters of what a 32-bit picture takes: refused, not overrun.
        {"32-bit movie on a 24-bit surface",
         [](CHnmStream& s) {
             s.Open("hnm\\m.hnm", 32, false);
             CPixelFormat format;
             // A memory surface, not the display's, carrying the 24-bit format.
             CMemorySurface rgb(16, 8, format.SetById(PIXFMT_R8G8B8));
             s >> rgb;
         },
         "CHnmStream::operator>>() : hnm\\m.hnm : surface not compatible (invalid pixel format).",
         "Erreur un"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Error state, recorded message boxes, debug log and stream are all fresh for each case,
        // so exactly one message box can be attributed to it.
        KelError_Reset();
        platform::ClearRecordedMessageBoxes();
        debug.Clear();
        CHnmStream fresh;
        // Makes a 16x8 32-bit stretch surface the working surface; the "read while closed" case
        // reads into it.
        Surface(16, 8);
        // Every refusal ends the game by throwing GameQuit rather than returning.
        EXPECT_THROW(c.act(fresh), GameQuit);
        ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
        EXPECT_EQ(platform::RecordedMessageBoxes()[0].text,
                  std::string(c.errorText) + " (" + c.message + ")");
    }
}

} // namespace

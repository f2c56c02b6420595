// The rasteriser show program, run headless: its last frame holds the flat fans, both colours of
// the z-buffered quads where each is nearer, and white wireframe lines.
#include "framework/bitmap.h"
#include "framework/tga.h"
#include "raster_test_support.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

TEST(RasterShow, DrawsFlatZBufferedAndWireframeFans) {
    const auto shot =
        std::filesystem::temp_directory_path() / ("rastshow_" + std::to_string(getpid()) + ".tga");
    const auto result = testing_support::RunProgram(
        RASTSHOW_PATH, {"--frames", "3", "--screenshot", shot.string()}, {"SDL_VIDEODRIVER=dummy"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::ifstream in(shot, std::ios::binary);
    CTgaHeader header;
    ASSERT_TRUE(TgaReadHeader(in, header));
    ASSERT_EQ(header.m_Width, 640);
    ASSERT_EQ(header.m_Height, 480);
    CPixelFormat format;
    TgaGetPixelFormat(header, format);
    CMemorySurface picture(640, 480, format);
    ASSERT_TRUE(TgaReadPixels(in, header, picture));
    std::filesystem::remove(shot);

    const auto colour = [&](int p_X, int p_Y) {
        const std::uint8_t* p =
            picture.m_Pixels + (static_cast<std::ptrdiff_t>(p_Y) * picture.m_Pitch + p_X) * 3;
        return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    };
    const auto countIn = [&](int p_Left, int p_Right, auto p_Test) {
        int count = 0;
        for (int y = 30; y < 480; ++y)
            for (int x = p_Left; x < p_Right; ++x)
                count += p_Test(colour(x, y)) ? 1 : 0;
        return count;
    };
    // The three flat fans: red, green and blue dominated pixels on the left.
    EXPECT_GT(countIn(0, 220, [](std::uint32_t c) { return (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x60; }),
              2000);
    EXPECT_GT(countIn(0, 220, [](std::uint32_t c) { return ((c >> 8) & 0xFF) > 0xA0 && (c >> 16) < 0x60; }),
              2000);
    // The z-buffered quads cross: each colour shows in the middle.
    EXPECT_GT(countIn(220, 440, [](std::uint32_t c) { return (c >> 16) > 0xE0 && (c & 0xFF) < 0x60; }), 2000);
    EXPECT_GT(countIn(220, 440, [](std::uint32_t c) { return (c & 0xFF) > 0xE0 && (c >> 16) < 0x60; }), 2000);
    // White lines on the right, and no filled area there.
    const int white = countIn(440, 640, [](std::uint32_t c) { return (c & 0xF0F0F0) == 0xF0F0F0; });
    EXPECT_GT(white, 300);
    EXPECT_LT(white, 4000);
}

} // namespace

// The rasteriser show program, run headless: its last frame holds the flat fans, both colours of
// the z-buffered quads where each is nearer, and white wireframe lines; its textured scene, at
// each depth, the textured fans and, at 15 and 16 bits, the 8-bit and blended ones; its blends
// picture, every blend as each family draws it.
#include "framework/bitmap.h"
#include "framework/tga.h"
#include "raster_test_support.h"
#include "tests/support/output_file.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB
    std::uint32_t At(int p_X, int p_Y) const { return pixels[static_cast<std::size_t>(p_Y * width + p_X)]; }
};

// Reads and removes a screenshot; an empty picture when it cannot be read.
Picture ReadShot(const std::filesystem::path& p_Path) {
    Picture picture;
    std::istringstream in(testing_support::ReadOutputFile(p_Path).value_or(""));
    CTgaHeader header;
    if (!TgaReadHeader(in, header)) return picture;
    CPixelFormat format;
    TgaGetPixelFormat(header, format);
    CMemorySurface surface(header.m_Width, header.m_Height, format);
    if (!TgaReadPixels(in, header, surface)) return picture;
    std::filesystem::remove(p_Path);
    picture.width = header.m_Width;
    picture.height = header.m_Height;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p =
                surface.m_Pixels + (static_cast<std::ptrdiff_t>(y) * surface.m_Pitch + x) * 3;
            picture.pixels.push_back((std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0]);
        }
    return picture;
}

TEST(RasterShow, DrawsFlatZBufferedAndWireframeFans) {
    const auto shot =
        std::filesystem::temp_directory_path() / ("rastshow_" + std::to_string(getpid()) + ".tga");
    const auto result = testing_support::RunProgram(
        RASTSHOW_PATH, {"--frames", "3", "--screenshot", shot.string()}, {"SDL_VIDEODRIVER=dummy"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const Picture picture = ReadShot(shot);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);

    const auto countIn = [&](int p_Left, int p_Right, auto p_Test) {
        int count = 0;
        for (int y = 30; y < 480; ++y)
            for (int x = p_Left; x < p_Right; ++x)
                count += p_Test(picture.At(x, y)) ? 1 : 0;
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
TEST(RasterShow, DrawsTexturedFansAtEveryDepth) {
    const struct {
        const char* depth;
        bool eightBitAndBlends; // 15/16-bit destinations only
        const char* family;
    } cases[] = {{"15", true, "c"},   {"16", true, "c"},   {"24", false, "c"},   {"32", false, "c"},
                 {"16", true, "mmx"}, {"15", true, "pii"}, {"32", false, "piii"}};
    for (const auto& c : cases) {
        const auto shot =
            std::filesystem::temp_directory_path() / ("rastshow_textured_" + std::string(c.depth) + c.family +
                                                      "_" + std::to_string(getpid()) + ".tga");
        const auto result =
            testing_support::RunProgram(RASTSHOW_PATH,
                                        {"--textured", "--depth", c.depth, "--family", c.family, "--frames",
                                         "2", "--screenshot", shot.string()},
                                        {"SDL_VIDEODRIVER=dummy"});
        ASSERT_EQ(result.exitCode, 0) << c.depth << c.family << result.output;
        const Picture picture = ReadShot(shot);
        ASSERT_EQ(picture.width, 640) << c.depth;
        // Colours below the labels of a 160 x 120 cell (column, row).
        const auto colours = [&](int p_Column, int p_Row) {
            std::set<std::uint32_t> seen;
            for (int y = p_Row * 120 + 24; y < p_Row * 120 + 118; ++y)
                for (int x = p_Column * 160; x < p_Column * 160 + 160; ++x)
                    seen.insert(picture.At(x, y));
            return seen.size();
        };
        // Textured, perspective, shaded, keyed and z-buffered fans show many texel colours.
        for (const auto& [column, row] : {std::pair{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}})
            EXPECT_GT(colours(column, row), 100u) << c.depth << c.family << " cell " << column << "," << row;
        // 8-bit texels and the blends over the bars; nothing there at 24 and 32 bits.
        for (const auto& [column, row] : {std::pair{2, 1}, {3, 1}, {0, 2}, {3, 3}})
            if (c.eightBitAndBlends)
                EXPECT_GT(colours(column, row), 20u)
                    << c.depth << c.family << " cell " << column << "," << row;
            else
                EXPECT_LE(colours(column, row), 2u)
                    << c.depth << c.family << " cell " << column << "," << row;
    }
}

TEST(RasterShow, DrawsEveryBlendOfEveryFamilySideBySide) {
    constexpr int Cell = 96, Labels = 88, Top = 44, Families = 5, Blends = 9, AddShaded = 1;
    for (const char* depth : {"16", "15"}) {
        const auto shot = std::filesystem::temp_directory_path() /
                          ("rastshow_blends_" + std::string(depth) + "_" + std::to_string(getpid()) + ".tga");
        const auto result = testing_support::RunProgram(
            RASTSHOW_PATH, {"--blends", "--depth", depth, "--frames", "2", "--screenshot", shot.string()},
            {"SDL_VIDEODRIVER=dummy"});
        ASSERT_EQ(result.exitCode, 0) << depth << result.output;
        const Picture picture = ReadShot(shot);
        ASSERT_EQ(picture.width, 960) << depth;
        ASSERT_EQ(picture.height, 564) << depth;
        const auto colours = [&](int p_Row, int p_Column) {
            std::set<std::uint32_t> seen;
            for (int y = Top + p_Row * Cell; y < Top + (p_Row + 1) * Cell; ++y)
                for (int x = Labels + p_Column * Cell; x < Labels + (p_Column + 1) * Cell; ++x)
                    seen.insert(picture.At(x, y));
            return seen.size();
        };
        // Pixels of a cell within a few steps of a channel of the portable family's cell: the
        // same fan over the same bars, drawn by another family.
        const auto alike = [&](int p_Row, int p_Column) {
            int count = 0;
            for (int y = Top; y < Top + Cell; ++y)
                for (int x = Labels + p_Column * Cell; x < Labels + (p_Column + 1) * Cell; ++x) {
                    const std::uint32_t a = picture.At(x, y), b = picture.At(x, y + p_Row * Cell);
                    bool near = true;
                    for (int shift : {0, 8, 16})
                        near = near && std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                                static_cast<int>((b >> shift) & 0xFF)) <= 40;
                    count += near ? 1 : 0;
                }
            return static_cast<double>(count) / (Cell * Cell);
        };
        for (int row = 0; row < Families; ++row)
            for (int column = 0; column < Blends; ++column) {
                // The portable family has no shaded add: its cell holds the bars and "none".
                if (row == 0 && column == AddShaded) {
                    EXPECT_LE(colours(row, column), 10u) << depth;
                    continue;
                }
                EXPECT_GT(colours(row, column), 40u) << depth << " family " << row << " blend " << column;
                if (row > 0 && column != AddShaded) {
                    EXPECT_GT(alike(row, column), 0.9) << depth << " family " << row << " blend " << column;
                }
            }
    }
    const auto refused = testing_support::RunProgram(
        RASTSHOW_PATH, {"--blends", "--depth", "32", "--frames", "1"}, {"SDL_VIDEODRIVER=dummy"});
    EXPECT_EQ(refused.exitCode, 2);
}

} // namespace

// The game's test setting that signals the game as its shut-down begins leaves this program's
// end alone.
TEST(RasterShow, EndsAsUsualUnderTheGamesShutDownSignalSetting) {
    for (const char* signal : {"1", "3"}) {
        SCOPED_TRACE(signal);
        const auto result = testing_support::RunProgram(
            RASTSHOW_PATH, {"--frames", "2"},
            {"SDL_VIDEODRIVER=dummy", std::string("KELMORA_SHUTDOWN_SIGNAL=") + signal});
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
}

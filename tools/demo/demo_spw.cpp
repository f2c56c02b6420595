// The demo's view animations.
#include "tools/demo/demo_spw.h"

#include "tools/demo/demo_tree.h"
#include "tools/writers/sprite_writer.h"

#include <cmath>
#include <initializer_list>

namespace tools {
namespace {

constexpr int FaceAhead = 0; // the face a view looks at when entered
constexpr int FaceRight = 5;

// A picture of the size, transparent, with filled rectangles painted on it.
struct Canvas {
    SprPicture picture;
    Canvas(int p_X, int p_Y, int p_Width, int p_Height) {
        picture.X = p_X;
        picture.Y = p_Y;
        picture.Width = p_Width;
        picture.Height = p_Height;
        picture.Pixels.assign(static_cast<std::size_t>(p_Width) * p_Height, 0u);
    }
    Canvas& Fill(int p_Left, int p_Top, int p_Width, int p_Height, std::uint32_t p_Colour) {
        for (int y = std::max(0, p_Top); y < std::min(picture.Height, p_Top + p_Height); ++y)
            for (int x = std::max(0, p_Left); x < std::min(picture.Width, p_Left + p_Width); ++x)
                picture.Pixels[static_cast<std::size_t>(y) * picture.Width + x] = p_Colour;
        return *this;
    }
};

// The guard: a robed figure swaying (animation 1) or raising its arm (animation 2), from p_Left.
SprPicture Guard(int p_Sway, int p_Arm, int p_Left = 150) {
    constexpr std::uint32_t robe = 0xFF000000u | DemoGuardRobe;
    Canvas c(p_Left + p_Sway, 250, 70, 160);
    c.Fill(20, 40, 30, 120, robe);        // robe
    c.Fill(24, 10, 22, 28, 0xFFD8B08C);   // head
    c.Fill(22, 6, 26, 8, 0xFF202020);     // hair
    c.Fill(10, 44, 10, 50, robe);         // left arm
    c.Fill(50, 44 - p_Arm, 10, 50, robe); // right arm, raised by p_Arm
    return c.picture;
}

// The lamp of view 2: a base and a flame whose height flickers.
SprPicture Lamp(int p_Flame) {
    Canvas c(200, 290, 40, 70);
    c.Fill(8, 50, 24, 20, 0xFFB08020);
    c.Fill(14, 40 - p_Flame, 12, 10 + p_Flame, 0xFFFFD040);
    return c.picture;
}

// A glowing frame around the north door (the zone to the right of view 1).
SprPicture DoorGlow(int p_Step) {
    const std::uint32_t level = 0x60 + 0x18u * static_cast<std::uint32_t>(p_Step);
    const std::uint32_t colour = 0xFF000000u | (level << 16) | (level << 8) | 0x20u;
    Canvas c(180, 170, 152, 172);
    c.Fill(0, 0, 152, 6, colour)
        .Fill(0, 166, 152, 6, colour)
        .Fill(0, 0, 6, 172, colour)
        .Fill(146, 0, 6, 172, colour);
    return c.picture;
}

// The merchant of view 5, nodding.
SprPicture Merchant(int p_Nod) {
    Canvas c(300, 260, 60, 140);
    c.Fill(10, 40, 40, 100, 0xFF205A7A);
    c.Fill(18, 10 + p_Nod, 24, 28, 0xFFD8B08C);
    return c.picture;
}

template <typename F> std::vector<std::uint8_t> Animation(int p_Frames, int p_Face, F&& p_Frame) {
    std::vector<SpwFrame> frames(static_cast<std::size_t>(p_Frames));
    for (int i = 0; i < p_Frames; ++i)
        frames[static_cast<std::size_t>(i)][static_cast<std::size_t>(p_Face)] = p_Frame(i);
    return WriteAnimationFile(frames);
}

} // namespace

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> DemoAnimationFiles() {
    const std::string dir = "spw/SPW512/hoggar/";
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    // Five sways a cycle, between which the guard may raise its arm instead.
    files.emplace_back(dir + "GAa1001001.SPW", Animation(40, FaceAhead, [](int i) {
                           return Guard(static_cast<int>(std::lround(6.0 * std::sin(i * 0.785))), 0);
                       }));
    files.emplace_back(dir + "GAb1001001.SPW",
                       Animation(6, FaceAhead, [](int i) { return Guard(0, 8 * (i < 3 ? i : 5 - i)); }));
    files.emplace_back(dir + "GAc1004004.SPW", Animation(8, FaceAhead, [](int i) {
                           return Guard(static_cast<int>(std::lround(4.0 * std::sin(i * 0.785))), 0);
                       }));
    // In view 2, where he has followed the player, he stands right of the lamp.
    files.emplace_back(dir + "GAd1002002.SPW", Animation(8, FaceAhead, [](int i) {
                           return Guard(static_cast<int>(std::lround(3.0 * std::sin(i * 0.785))), 0, 290);
                       }));
    files.emplace_back(dir + "LAa1002002.SPW",
                       Animation(4, FaceAhead, [](int i) { return Lamp((i * 3) % 5); }));
    files.emplace_back(dir + "PNa1001001.SPW",
                       Animation(6, FaceRight, [](int i) { return DoorGlow(i < 3 ? i : 5 - i); }));
    files.emplace_back(dir + "PNa2002002.SPW", Animation(6, FaceRight, [](int i) { return DoorGlow(i); }));
    files.emplace_back(dir + "MAa1005005.SPW",
                       Animation(4, FaceAhead, [](int i) { return Merchant(i % 2 * 3); }));
    return files;
}

namespace {

// Knocks at 180 Hz dying away within a twentieth of a second, one starting at each of p_Starts
// (in samples), in half a second of sound.
std::vector<std::int16_t> Knocks(std::initializer_list<int> p_Starts) {
    constexpr int Rate = 22050;
    std::vector<std::int16_t> samples(Rate / 2, 0);
    for (const int start : p_Starts)
        for (int i = 0; i < Rate / 20; ++i)
            samples[static_cast<std::size_t>(start + i)] = static_cast<std::int16_t>(
                std::lround(9000.0 * std::exp(-60.0 * i / Rate) * std::sin(2.0 * M_PI * 180.0 * i / Rate)));
    return samples;
}

} // namespace

std::vector<std::int16_t> DemoGuardSound() {
    return Knocks({0, 22050 / 5});
}

std::vector<std::int16_t> DemoKnockSound() {
    return Knocks({0});
}

std::vector<std::int16_t> DemoAnimationSound(const std::string& p_Sound) {
    return p_Sound.starts_with("GA") ? DemoGuardSound() : DemoKnockSound();
}

} // namespace tools

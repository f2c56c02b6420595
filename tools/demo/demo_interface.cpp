// The demo's in-game interface art, painted procedurally.
#include "tools/demo/demo_interface.h"

#include "tools/demo/demo_tree.h"
#include "tools/writers/picture_paint.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace tools {

namespace {

constexpr std::uint32_t Opaque = 0xFF000000u;

void Disc(SprPicture& p, double cx, double cy, double r, std::uint32_t c) {
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x)
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) PutPixel(p, x, y, c);
}

void Ring(SprPicture& p, double cx, double cy, double r0, double r1, std::uint32_t c) {
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d >= r0 && d <= r1) PutPixel(p, x, y, c);
        }
}

void Frame(SprPicture& p, int thickness, std::uint32_t c) {
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x)
            if (x < thickness || y < thickness || x >= p.Width - thickness || y >= p.Height - thickness)
                PutPixel(p, x, y, c);
}

// A centre-cursor frame: a ring of the group's colour and a dot turning around it.
SprPicture CentreFrame(int n) {
    const std::uint32_t colour = n < 13 ? 0x40E0F0 : n < 25 ? 0xF0D040 : 0xF05040;
    const int first = n < 13 ? 1 : n < 25 ? 13 : 25;
    const int count = n < 25 ? 12 : 15;
    SprPicture p = BlankPicture(32, 32);
    Ring(p, 16, 16, 9, 11, Opaque | colour);
    const double angle = 2.0 * M_PI * (n - first) / count;
    Disc(p, 16 + 12 * std::cos(angle), 16 + 12 * std::sin(angle), 3.5, Opaque | 0xFFFFFF);
    return p;
}

SprPicture Arrow() {
    SprPicture p = BlankPicture(12, 19);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x <= std::min(y, 11); ++x) {
            const bool edge = x == 0 || x == std::min(y, 11) || y == 18;
            if (y < 16 || x < 4) PutPixel(p, x, y, Opaque | (edge ? 0x000000 : 0xFFFFFF));
        }
    return p;
}

// The colour at about half its brightness.
std::uint32_t Dimmed(std::uint32_t colour) {
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= (((colour >> shift) & 0xFF) * 9 / 20) << shift;
    return out;
}

// An object picture: a disc of its colour ringed in white, alone (in hand); on a dark square
// (icons), in darker tones ringed in bronze, so that the white label the bar shows beside the
// cursor, over the next icons, reads over them. An icon's letter lies below the disc's centre.
SprPicture Objet(int size, std::uint32_t colour, bool icon, char p_Letter) {
    SprPicture p = BlankPicture(size, size, icon ? Opaque | 0x282018 : 0);
    Disc(p, size / 2.0, size / 2.0, size * 0.35, Opaque | (icon ? Dimmed(colour) : colour));
    Ring(p, size / 2.0, size / 2.0, size * 0.35, size * 0.4, Opaque | (icon ? 0x6A5030 : 0xFFFFFF));
    if (icon && p_Letter != 0) PaintGlyph(p, p_Letter, size / 2 - 4, size / 2 + 2, 1, Opaque | 0xFFFFFF);
    return p;
}

constexpr std::uint32_t PlainColour = 0x808080, LampColour = 0xE06020;

// What tells an object apart beside its hue: the digit its name ends in (the clues, the
// feathers), else the first letter of the last word of its name (PAL_COEUR_CERF: 'C').
char ObjetLetter(const std::string& p_Name) {
    if (!p_Name.empty() && std::isdigit(static_cast<unsigned char>(p_Name.back()))) return p_Name.back();
    const std::size_t word = p_Name.rfind('_');
    return p_Name[word == std::string::npos ? 0 : word + 1];
}

std::vector<SprPicture> ObjetPictures(int p_Size, bool p_Icon) {
    std::vector<std::pair<int, std::string>> carried;
    int last = 0;
    for (const auto& [name, label] : DemoObjectLabels("fra")) {
        carried.emplace_back(DemoObjetParam(name), name);
        last = std::max(last, carried.back().first);
    }
    std::vector<SprPicture> sprites;
    for (int param = 0; param <= last; ++param)
        sprites.push_back(Objet(p_Size, PlainColour, p_Icon, 0));
    for (const auto& [param, name] : carried) {
        // The lamp keeps the colour the first world paints it in.
        const std::uint32_t colour = name == "LAMPE" ? LampColour : DistinctHue(param);
        sprites[static_cast<std::size_t>(param)] = Objet(p_Size, colour, p_Icon, ObjetLetter(name));
    }
    return sprites;
}

} // namespace

std::vector<SprPicture> DemoInterfaceSprites() {
    std::vector<SprPicture> sprites;
    // The bar is drawn over the inventory's slots, centred on the screen, from one bank at every
    // width: 1024 wide, a shaded band along its top and a dark ground open where the objects
    // show, with posts between the slots: the white label of the object pointed at reads over
    // it. The slots lie 80 pixels apart from x = 0 at 640 and 800 and from x = 34 at 1024;
    // centred, the bar's x = 34 + 80 k falls on a slot's left edge at each width. Each icon
    // (64 x 64) shows 8 pixels in from its slot's edges, 6 rows below the bar's top.
    constexpr int BarWidth = 1024, BarHeight = 78, FirstSlot = 34, Slot = 80, Icon = 64;
    SprPicture bar = BlankPicture(BarWidth, BarHeight);
    for (int y = 0; y < BarHeight; ++y)
        for (int x = 0; x < BarWidth; ++x) {
            const int inSlot = ((x - FirstSlot) % Slot + Slot) % Slot;
            // Two pixels wider each side: at 640 and 800 the centred bar falls 2 pixels right.
            const bool window =
                inSlot >= (Slot - Icon) / 2 - 2 && inSlot < (Slot + Icon) / 2 + 2 && y >= 6 && y < 6 + Icon;
            if (!window) PutPixel(bar, x, y, Opaque | 0x1C1810);
        }
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < BarWidth; ++x)
            PutPixel(bar, x, y,
                     Opaque | (std::uint32_t(0x30 + 16 * y) << 16 | std::uint32_t(0x20 + 8 * y) << 8 | 0x18));
    for (int x = 0; x < BarWidth; ++x)
        for (int y = BarHeight - 3; y < BarHeight; ++y)
            PutPixel(bar, x, y, Opaque | 0x8A7040);
    for (int post = FirstSlot - 2; post < BarWidth; post += Slot)
        for (int y = 0; y < BarHeight; ++y)
            for (int x = post; x < std::min(post + 3, BarWidth); ++x)
                PutPixel(bar, x, y, Opaque | 0x8A7040);
    sprites.push_back(bar);
    for (int n = 1; n <= 39; ++n)
        sprites.push_back(CentreFrame(n));
    sprites.push_back(Arrow());
    for (const int size : {48, 64, 80}) {
        SprPicture cell = BlankPicture(size, size);
        Frame(cell, 2, Opaque | 0xC0C0E0);
        sprites.push_back(cell);
    }
    return sprites;
}

int DemoObjetParam(const std::string& p_Name) {
    if (p_Name == "CLE") return 1;
    if (p_Name == "LAMPE") return 2;
    int next = 3;
    for (const auto& [name, label] : DemoObjectLabels("fra")) {
        if (name.rfind("LDM_PLUME", 0) == 0 && name.size() == 10) {
            if (name == p_Name) return DemoFeatherParam + (name.back() - '0');
            continue;
        }
        if (name == "CLE" || name == "LAMPE") continue;
        if (next == DemoFeatherParam) next += 10;
        if (name == p_Name) return next;
        ++next;
    }
    return 0;
}

std::vector<SprPicture> DemoObjetSprites() {
    return ObjetPictures(64, true);
}

std::vector<SprPicture> DemoObjetEnMainSprites() {
    return ObjetPictures(48, false);
}

std::vector<SprPicture> DemoFlecheSprites() {
    std::vector<SprPicture> sprites;
    for (const bool right : {false, true}) {
        SprPicture p = BlankPicture(16, 40);
        for (int y = 0; y < 40; ++y) {
            const int half = 20 - std::abs(y - 20);
            for (int x = 0; x < std::min(16, half); ++x)
                PutPixel(p, right ? x : 15 - x, y, Opaque | 0xE0E0E0);
        }
        sprites.push_back(p);
    }
    return sprites;
}

} // namespace tools

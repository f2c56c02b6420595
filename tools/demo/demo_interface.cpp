// The demo's in-game interface art, painted procedurally.
#include "tools/demo/demo_interface.h"

#include "tools/demo/demo_tree.h"
#include "tools/writers/picture_paint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// An object's silhouette: whether a point of the picture, in fractions of its side from the
// top-left corner, lies inside. Built from a few figures joined (|) and cut out (-).
struct Shape {
    std::function<bool(double, double)> inside;
    bool operator()(double u, double v) const { return inside(u, v); }
};

Shape operator|(Shape a, Shape b) {
    return {[a, b](double u, double v) { return a(u, v) || b(u, v); }};
}

Shape operator-(Shape a, Shape b) {
    return {[a, b](double u, double v) { return a(u, v) && !b(u, v); }};
}

Shape operator&(Shape a, Shape b) {
    return {[a, b](double u, double v) { return a(u, v) && b(u, v); }};
}

Shape Circle(double cx, double cy, double r) {
    return {[=](double u, double v) { return std::hypot(u - cx, v - cy) <= r; }};
}

Shape Ellipse(double cx, double cy, double rx, double ry, double p_Turn = 0.0) {
    const double c = std::cos(p_Turn), s = std::sin(p_Turn);
    return {[=](double u, double v) {
        const double x = (u - cx) * c + (v - cy) * s, y = -(u - cx) * s + (v - cy) * c;
        return (x * x) / (rx * rx) + (y * y) / (ry * ry) <= 1.0;
    }};
}

Shape Box(double x0, double y0, double x1, double y1) {
    return {[=](double u, double v) { return u >= x0 && u <= x1 && v >= y0 && v <= y1; }};
}

// A stroke of half-width r from a to b, rounded at both ends.
Shape Stroke(double ax, double ay, double bx, double by, double r) {
    return {[=](double u, double v) {
        const double dx = bx - ax, dy = by - ay;
        const double t = std::clamp(((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(u - ax - t * dx, v - ay - t * dy) <= r;
    }};
}

// A polygon (even-odd rule), corners in order.
Shape Polygon(std::vector<std::pair<double, double>> p_Corners) {
    return {[corners = std::move(p_Corners)](double u, double v) {
        bool in = false;
        for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const auto [xi, yi] = corners[i];
            const auto [xj, yj] = corners[j];
            if ((yi > v) != (yj > v) && u < (xj - xi) * (v - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    }};
}

// A regular polygon of n corners around (cx, cy), the first straight up.
Shape Regular(int n, double cx, double cy, double r) {
    std::vector<std::pair<double, double>> corners;
    for (int k = 0; k < n; ++k) {
        const double a = -M_PI / 2.0 + 2.0 * M_PI * k / n;
        corners.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return Polygon(std::move(corners));
}

Shape Mirrored(Shape a) {
    return {[a](double u, double v) { return a(1.0 - u, v); }};
}

Shape Heart() {
    return Circle(0.39, 0.56, 0.13) | Circle(0.61, 0.56, 0.13) |
           Polygon({{0.27, 0.61}, {0.73, 0.61}, {0.5, 0.9}});
}

// A figure drawn about the origin, turned by p_Turn and placed at (cx, cy).
Shape Turned(Shape p_Local, double cx, double cy, double p_Turn) {
    const double c = std::cos(p_Turn), s = std::sin(p_Turn);
    return {[=](double u, double v) {
        return p_Local((u - cx) * c + (v - cy) * s, -(u - cx) * s + (v - cy) * c);
    }};
}

// A feather leaning right (or left, mirrored), its quill along its length and its vane in one
// of five forms: a leaf, long and narrow, a broad drop, forked at its tip, or on one side of
// the quill only. The ten feathers are the five forms leaning either way, beside their number.
Shape Feather(int p_Form, bool p_Left) {
    Shape vane = Ellipse(0.0, 0.0, 0.2, 0.37);
    if (p_Form == 1) vane = Ellipse(0.0, 0.0, 0.11, 0.43);
    if (p_Form == 2) vane = Circle(0.0, 0.12, 0.25) | Polygon({{-0.24, 0.06}, {0.24, 0.06}, {0.0, -0.44}});
    if (p_Form == 3) vane = vane - Polygon({{0.0, 0.1}, {-0.3, -0.5}, {0.3, -0.5}});
    if (p_Form == 4) vane = Ellipse(0.0, 0.0, 0.26, 0.37) & Box(0.0, -1.0, 1.0, 1.0);
    const Shape feather = Turned(vane | Stroke(0.0, -0.46, 0.0, 0.44, 0.025), 0.5, 0.52, 0.35);
    return p_Left ? Mirrored(feather) : feather;
}

// A clay tablet of its number's own outline: three corners for the first clue, four for the
// second, and so on.
Shape Tablet(int p_Number) {
    return Regular(p_Number + 2, 0.5, 0.56, 0.4) - Box(0.2, 0.24, 0.8, 0.27);
}

// Each object of the demo in a silhouette of its own: its hue alone does not tell it apart in a
// dark bag, nor does a letter shared by several names.
Shape ObjetShape(const std::string& p_Name) {
    if (p_Name == "CLE") // an old key lying down: a round bow, a shaft, two teeth
        return (Circle(0.24, 0.5, 0.16) - Circle(0.24, 0.5, 0.07)) | Box(0.36, 0.45, 0.9, 0.55) |
               Box(0.72, 0.55, 0.78, 0.7) | Box(0.84, 0.55, 0.9, 0.66);
    if (p_Name == "LAMPE") // an oil lamp: the body, its spout, the handle and the flame
        return Ellipse(0.45, 0.66, 0.3, 0.16) |
               Polygon({{0.62, 0.58}, {0.95, 0.5}, {0.9, 0.62}, {0.62, 0.74}}) |
               (Circle(0.13, 0.6, 0.1) - Circle(0.13, 0.6, 0.05)) | Ellipse(0.88, 0.32, 0.06, 0.14);
    if (p_Name == "PAL_LANCE") // a spear across, its head up right
        return Stroke(0.1, 0.92, 0.7, 0.32, 0.035) |
               Polygon({{0.6, 0.36}, {0.66, 0.24}, {0.94, 0.06}, {0.76, 0.34}});
    if (p_Name == "PAL_CAILLOU") // a rough pebble that fills the hand
        return Polygon({{0.3, 0.3},
                        {0.55, 0.22},
                        {0.76, 0.34},
                        {0.82, 0.58},
                        {0.7, 0.8},
                        {0.42, 0.84},
                        {0.2, 0.7},
                        {0.16, 0.46}});
    if (p_Name == "MMA_PIERRE") // a cut block of the market: a cube seen from a corner
        return Polygon({{0.5, 0.12}, {0.86, 0.3}, {0.86, 0.74}, {0.5, 0.92}, {0.14, 0.74}, {0.14, 0.3}}) -
               Stroke(0.5, 0.5, 0.5, 0.92, 0.015) - Stroke(0.5, 0.5, 0.14, 0.3, 0.015) -
               Stroke(0.5, 0.5, 0.86, 0.3, 0.015);
    if (p_Name == "LDM_CARTELIEUX") // a map folded in three, a dotted way across it
        return Polygon({{0.08, 0.2},
                        {0.36, 0.28},
                        {0.64, 0.2},
                        {0.92, 0.28},
                        {0.92, 0.84},
                        {0.64, 0.76},
                        {0.36, 0.84},
                        {0.08, 0.76}}) -
               Circle(0.22, 0.66, 0.04) - Circle(0.4, 0.56, 0.04) - Circle(0.58, 0.5, 0.04) -
               Circle(0.76, 0.4, 0.04);
    if (p_Name == "HOG_OBJ_CRANE") // a skull: the head, the jaw, eyes and nose cut out
        return (Circle(0.5, 0.42, 0.32) | Box(0.3, 0.55, 0.7, 0.88)) - Circle(0.37, 0.45, 0.08) -
               Circle(0.63, 0.45, 0.08) - Polygon({{0.5, 0.56}, {0.45, 0.68}, {0.55, 0.68}}) -
               Box(0.4, 0.78, 0.43, 0.88) - Box(0.57, 0.78, 0.6, 0.88);
    if (p_Name == "CHF_ECRIN_SCARABEE") // a jewel case: a domed lid on a box, its clasp
        return (Box(0.14, 0.5, 0.86, 0.86) | (Ellipse(0.5, 0.5, 0.36, 0.26) & Box(0, 0, 1, 0.5))) -
               Box(0.14, 0.48, 0.86, 0.52) - Circle(0.5, 0.64, 0.05);
    if (p_Name == "CMP_TELECOMMANDE") { // a remote control standing, rows of buttons
        Shape remote = Box(0.34, 0.08, 0.66, 0.94) - Circle(0.5, 0.2, 0.06);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 2; ++column)
                remote = remote - Box(0.39 + 0.13 * column, 0.36 + 0.13 * row, 0.48 + 0.13 * column,
                                      0.42 + 0.13 * row);
        return remote;
    }
    if (p_Name == "ANK_SCEPTRE") // a crook: a staff, its top bent over
        return Stroke(0.56, 0.3, 0.56, 0.94, 0.045) |
               ((Circle(0.42, 0.3, 0.18) - Circle(0.42, 0.3, 0.09)) & Box(0, 0, 1, 0.32)) |
               Stroke(0.24, 0.3, 0.24, 0.4, 0.045);
    if (p_Name == "LDM_CLEFCOFFRE") // the chest's key standing: a square bow, a broad bit
        return (Box(0.36, 0.06, 0.64, 0.34) - Box(0.44, 0.14, 0.56, 0.26)) | Box(0.46, 0.34, 0.54, 0.92) |
               (Box(0.54, 0.7, 0.76, 0.9) - Box(0.6, 0.76, 0.66, 0.84));
    if (p_Name == "LDM_BALANCE_PR") // a scale's pan on its three cords, a ring above
        return (Ellipse(0.5, 0.7, 0.4, 0.16) & Box(0, 0.7, 1, 1)) | Box(0.1, 0.66, 0.9, 0.72) |
               Stroke(0.12, 0.68, 0.5, 0.2, 0.02) | Stroke(0.88, 0.68, 0.5, 0.2, 0.02) |
               Stroke(0.5, 0.68, 0.5, 0.2, 0.02) | (Circle(0.5, 0.14, 0.08) - Circle(0.5, 0.14, 0.04));
    if (p_Name == "HOG_OBJ_TOUPIE") // a spinning top on its point, its stem up
        return Ellipse(0.5, 0.44, 0.36, 0.16) | Polygon({{0.16, 0.46}, {0.84, 0.46}, {0.5, 0.94}}) |
               Box(0.46, 0.08, 0.54, 0.3);
    if (p_Name == "BAG_BANANE") // three bananas, crescents side by side
        return ((Circle(0.4, 0.3, 0.42) - Circle(0.46, 0.22, 0.42)) & Box(0, 0.3, 1, 1)) |
               ((Circle(0.5, 0.26, 0.42) - Circle(0.56, 0.18, 0.42)) & Box(0, 0.3, 1, 1)) |
               Stroke(0.44, 0.1, 0.46, 0.34, 0.04);
    if (p_Name == "BAG_PERCHE") // a long pole flat across, bound at both ends
        return Box(0.03, 0.47, 0.97, 0.55) | Box(0.1, 0.42, 0.16, 0.6) | Box(0.84, 0.42, 0.9, 0.6);
    if (p_Name == "BAG_MAP_TOUR") // a sheet showing the tower, its battlements at the top
        return Box(0.12, 0.08, 0.88, 0.92) - (Box(0.38, 0.3, 0.62, 0.84) | Box(0.32, 0.2, 0.4, 0.3) |
                                              Box(0.46, 0.2, 0.54, 0.3) | Box(0.6, 0.2, 0.68, 0.3));
    if (p_Name.rfind("PMA_INDICE", 0) == 0) return Tablet(p_Name.back() - '0');
    if (p_Name == "PMA_CHIFFON") // a rag, its edges frayed in waves
        return {[](double u, double v) {
            return u > 0.12 && u < 0.88 && v > 0.26 + 0.06 * std::sin(u * 22.0) &&
                   v < 0.78 + 0.06 * std::sin(u * 17.0 + 1.0);
        }};
    if (p_Name == "BAG_SAPHIR") // a cut gem: its crown over a pointed pavilion
        return Polygon({{0.3, 0.22}, {0.7, 0.22}, {0.88, 0.4}, {0.5, 0.9}, {0.12, 0.4}}) -
               Stroke(0.12, 0.4, 0.88, 0.4, 0.015);
    if (p_Name == "BAG_RUBIS") // a polished stone, round, with its glint
        return Ellipse(0.5, 0.54, 0.3, 0.36) - Ellipse(0.4, 0.4, 0.05, 0.09);
    if (p_Name == "BAG_EMERAUDE") // an emerald in steps: an octagon within an octagon
        return Polygon({{0.3, 0.14},
                        {0.7, 0.14},
                        {0.86, 0.3},
                        {0.86, 0.78},
                        {0.7, 0.94},
                        {0.3, 0.94},
                        {0.14, 0.78},
                        {0.14, 0.3}}) -
               (Polygon({{0.36, 0.28},
                         {0.64, 0.28},
                         {0.72, 0.36},
                         {0.72, 0.72},
                         {0.64, 0.8},
                         {0.36, 0.8},
                         {0.28, 0.72},
                         {0.28, 0.36}}) -
                Box(0.34, 0.34, 0.66, 0.74));
    if (p_Name == "BAG_CORNE_LICORNE") { // a long twisted horn rising to the right
        Shape horn = Polygon({{0.1, 0.8}, {0.26, 0.94}, {0.94, 0.06}});
        for (int k = 1; k < 5; ++k) {
            const double t = 0.18 * k;
            horn = horn - Stroke(0.18 + 0.76 * t - 0.1, 0.87 - 0.81 * t - 0.04, 0.18 + 0.76 * t + 0.06,
                                 0.87 - 0.81 * t + 0.06, 0.012);
        }
        return horn;
    }
    if (p_Name == "PAL_COEUR_CERF") // the stag's heart under branching antlers
        return Heart() | Stroke(0.42, 0.46, 0.28, 0.1, 0.03) | Stroke(0.58, 0.46, 0.72, 0.1, 0.03) |
               Stroke(0.34, 0.26, 0.14, 0.22, 0.03) | Stroke(0.66, 0.26, 0.86, 0.22, 0.03);
    if (p_Name == "PAL_COEUR_AVROCH") // the aurochs' heart under wide horns, their tips up
        return Heart() |
               ((Ellipse(0.5, 0.14, 0.44, 0.3) - Ellipse(0.5, 0.1, 0.34, 0.24)) & Box(0, 0.14, 1, 0.5));
    if (p_Name == "PAL_COEUR_CHEVAL") // the horse's heart under a horseshoe
        return Heart() | ((Circle(0.5, 0.25, 0.17) - Circle(0.5, 0.25, 0.09)) - Box(0.44, 0.3, 0.56, 0.5));
    if (p_Name == "PAL_COEUR_BOUQUETIN") { // the ibex's heart under two tall ridged horns
        Shape heart = Heart() | Stroke(0.42, 0.46, 0.34, 0.05, 0.04) | Stroke(0.58, 0.46, 0.66, 0.05, 0.04);
        for (int k = 0; k < 3; ++k)
            heart = heart | Circle(0.4 - 0.02 * k, 0.34 - 0.1 * k, 0.055) |
                    Circle(0.6 + 0.02 * k, 0.34 - 0.1 * k, 0.055);
        return heart;
    }
    if (p_Name.rfind("LDM_PLUME", 0) == 0) {
        const int k = p_Name.back() - '0';
        return Feather(k / 2, k % 2 == 1);
    }
    return Circle(0.5, 0.5, 0.35); // no object of the demo has it
}

// An object picture: its silhouette in its colour outlined in white, alone (in hand); on a dark
// square (icons), in darker tones outlined in bronze, so that the white label the bar shows
// beside the cursor, over the next icons, reads over them. The numbered objects (the clues, the
// feathers) show their number in the silhouette's lower half, below the rows the label covers.
SprPicture Objet(int size, std::uint32_t colour, bool icon, const Shape& p_Shape,
                 const std::string& p_Number) {
    const std::uint32_t ground = icon ? Opaque | 0x282018 : 0;
    SprPicture p = BlankPicture(size, size, ground);
    const auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < size && y < size && p_Shape((x + 0.5) / size, (y + 0.5) / size);
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            if (!inside(x, y)) continue;
            const bool edge =
                !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            const std::uint32_t fill = icon ? Dimmed(colour) : colour;
            PutPixel(p, x, y, Opaque | (edge ? (icon ? 0x8A7040 : 0xFFFFFF) : fill));
        }
    if (icon)
        for (std::size_t k = 0; k < p_Number.size(); ++k)
            PaintGlyph(p, p_Number[k],
                       size / 2 - 4 * static_cast<int>(p_Number.size()) + 8 * static_cast<int>(k),
                       size / 2 + 2, 1, Opaque | 0xFFFFFF);
    return p;
}

constexpr std::uint32_t PlainColour = 0x808080, LampColour = 0xE06020;

// The number a numbered object's label reads: the clues count from 1 in their names, the
// feathers from 0 ("LDM_PLUME0" is the first feather). Empty for the others.
std::string ObjetNumber(const std::string& p_Name) {
    if (p_Name.rfind("PMA_INDICE", 0) == 0) return p_Name.substr(10);
    if (p_Name.rfind("LDM_PLUME", 0) == 0 && p_Name.size() == 10)
        return std::to_string(p_Name.back() - '0' + 1);
    return "";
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
        sprites.push_back(Objet(p_Size, PlainColour, p_Icon, ObjetShape(""), ""));
    for (const auto& [param, name] : carried) {
        // The lamp keeps the colour the first world paints it in.
        const std::uint32_t colour = name == "LAMPE" ? LampColour : DistinctHue(param);
        sprites[static_cast<std::size_t>(param)] =
            Objet(p_Size, colour, p_Icon, ObjetShape(name), ObjetNumber(name));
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

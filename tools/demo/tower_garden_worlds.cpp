// The demo's puzzle worlds of the tops, the garden, the drawers, the corridor and the tower, and
// the board game's overlay art.
#include "tools/demo/tower_garden_worlds.h"

#include "game/puzzles/cartetour.h"
#include "tools/writers/panorama_painter.h"
#include "tools/writers/picture_paint.h"
#include "tools/writers/sprite_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tools {
namespace {

// Headings as the world files' zones take them: Ahead is where a view looks when entered, Behind
// its opposite, Left and Right the two across.
constexpr float Ahead = 1.5707964f;
constexpr float Behind = -1.5707964f;
constexpr float Left = 3.1415927f;
constexpr float Right = 0.0f;

// Fills the fields every animation here sets; the rest keep PuzzleAnimation's defaults (an object
// of kind 2, timed, visible, half 24, number 1, no click action).
PuzzleAnimation Animation(const std::string& p_Name, const std::string& p_Prefix, std::int32_t p_Vue,
                          PuzzleSpot p_Spot, std::int32_t p_Frames, std::uint32_t p_Colour) {
    PuzzleAnimation a;
    a.defName = p_Name;
    a.prefix = p_Prefix;
    a.vue = p_Vue;
    a.spot = p_Spot;
    a.frames = p_Frames;
    a.colour = p_Colour;
    return a;
}

// Shown by its frame table: frame 0 closed, the others opening it.
PuzzleAnimation Still(const std::string& p_Name, const std::string& p_Prefix, std::int32_t p_Vue,
                      PuzzleSpot p_Spot, std::int32_t p_Frames, std::uint32_t p_Colour, std::int32_t p_Half) {
    PuzzleAnimation a = Animation(p_Name, p_Prefix, p_Vue, p_Spot, p_Frames, p_Colour);
    // Untimed, so the frame table shows its frames, with endFrame equal to the frame count.
    a.timed = 0;
    a.endFrame = p_Frames;
    a.half = p_Half;
    return a;
}

// An object the player picks up.
PuzzleAnimation PickUp(const std::string& p_Name, const std::string& p_Prefix, std::int32_t p_Vue,
                       PuzzleSpot p_Spot, std::uint32_t p_Colour, std::int32_t p_Visible = 1) {
    // One frame only, clicked to pick up (action 1), 12 texels half-size; p_Visible 0 leaves it
    // hidden in the world file.
    PuzzleAnimation a = Animation(p_Name, p_Prefix, p_Vue, p_Spot, 1, p_Colour);
    a.action = 1;
    a.visible = p_Visible;
    a.half = 12;
    return a;
}

// Kind 1, leading to view p_To of the same file, at eye level.
PuzzleZone ViewZone(std::int32_t p_To, float p_Heading) {
    return {1, p_To, "", {p_Heading, 0.0f}, 0.3f};
}

// Kind 2: p_To is the view entered in the other file, and must match a PuzzleLink of the world.
PuzzleZone LinkZone(std::int32_t p_To, float p_Heading) {
    return {2, p_To, "", {p_Heading, 0.0f}, 0.3f};
}

// Kind 3 with id 0: the game sets the id from the zone's name.
PuzzleZone ActionZone(const std::string& p_Name, PuzzleSpot p_Spot, float p_Half) {
    return {3, 0, p_Name, p_Spot, p_Half};
}

// Two-digit number after the stem: ("HOG_TOUPIE_ZONE", 3) gives "HOG_TOUPIE_ZONE03"; snprintf cuts
// any name past 31 characters.
std::string Numbered(const char* p_Stem, int p_Number) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d", p_Stem, p_Number);
    return name;
}

// Row and column as plain digits: ("PMA_TT", 2, 3) gives "PMA_TT23"; the callers keep both below
// 10.
std::string Drawer(const char* p_Stem, int p_Row, int p_Column) {
    return p_Stem + std::to_string(p_Row) + std::to_string(p_Column);
}

// A drawer of a chest ahead: rows down, columns across.
PuzzleSpot DrawerSpot(int p_Row, int p_Column) {
    // Column 1 lies 0.24 left of ahead and column 4 0.24 right; row 1 sits at pitch 0.3, each row
    // 0.14 lower, down to -0.26 for row 5.
    return {Ahead + 0.16f * static_cast<float>(p_Column) - 0.4f,
            0.3f - 0.14f * static_cast<float>(p_Row - 1)};
}

// A full turn in radians.
constexpr float Turn = 6.2831853f;

struct SpecialSquare {
    std::int32_t square;
    int kind; // 1 lion, 2 serpent, 3 well, 4 moon
};
// The board's special squares and their kinds; a kind indexes KindWords and PlateColours, where
// index 0 is an ordinary square.
constexpr SpecialSquare SpecialSquares[] = {{46, 1}, {50, 2}, {51, 1}, {58, 4}, {62, 2}, {64, 1},
                                            {73, 2}, {86, 2}, {89, 1}, {92, 3}, {97, 2}};
constexpr const char* KindWords[] = {"", "LION", "SERPENT", "PUITS", "LUNE"};

// Where the board game turns the player who arrives on a square, as its scenario commands give
// it, radians: heading -156 degrees (-90 on the last square), pitch 20 degrees, 60 on a special
// square. The corridor's link brings him onto the first square the same way.
struct Arrival {
    float heading;
    float pitch;
};
Arrival ArrivalAngles(std::int32_t p_Square) {
    // Radians per degree: -156 degrees is about -2.723 radians, 20 about 0.349, 60 about 1.047.
    constexpr float Degree = 0.017453292f;
    return {(p_Square == TowerLastSquare ? -90.0f : -156.0f) * Degree,
            (TowerSquareKind(p_Square) != 0 ? 60.0f : 20.0f) * Degree};
}

// One colour per square kind 0 to 4, ordinary first.
constexpr std::uint32_t PlateColours[] = {0xFF6A6A78, 0xFF8A5A1A, 0xFF2A6A3A, 0xFF303048, 0xFF4A4A8A};
constexpr std::uint32_t PlateInk = 0xFFF8F4E0, PlateRim = 0xFF202020, PawnOutline = 0xFF400A0A;

// Alpha 0: StampFrame and the outline test treat such a texel as not painted.
constexpr std::uint32_t Clear = 0x00000000;

SprPicture Blank(int p_Width, int p_Height) {
    SprPicture p;
    p.Width = p_Width;
    p.Height = p_Height;
    // Every pixel starts clear, so anything left unpainted stays transparent.
    p.Pixels.assign(static_cast<std::size_t>(p_Width) * p_Height, Clear);
    return p;
}

void Fill(SprPicture& p_Picture, int p_X, int p_Y, int p_Width, int p_Height, std::uint32_t p_Colour) {
    // Clipped to the picture: the parts of the rectangle outside it are skipped, and a zero or
    // negative size paints nothing.
    for (int y = std::max(0, p_Y); y < std::min(p_Picture.Height, p_Y + p_Height); ++y)
        for (int x = std::max(0, p_X); x < std::min(p_Picture.Width, p_X + p_Width); ++x)
            p_Picture.Pixels[static_cast<std::size_t>(y) * p_Picture.Width + x] = p_Colour;
}

void Disc(SprPicture& p_Picture, int p_X, int p_Y, int p_Radius, std::uint32_t p_Colour) {
    for (int y = -p_Radius; y <= p_Radius; ++y)
        for (int x = -p_Radius; x <= p_Radius; ++x)
            if (x * x + y * y <= p_Radius * p_Radius) Fill(p_Picture, p_X + x, p_Y + y, 1, 1, p_Colour);
}

void Ellipse(SprPicture& p_Picture, double p_X, double p_Y, double p_Rx, double p_Ry,
             std::uint32_t p_Colour) {
    for (int y = static_cast<int>(p_Y - p_Ry); y <= static_cast<int>(p_Y + p_Ry) + 1; ++y)
        for (int x = static_cast<int>(p_X - p_Rx); x <= static_cast<int>(p_X + p_Rx) + 1; ++x) {
            // Pixel centres are tested against the unit ellipse, so both radii must be above zero;
            // the loop bounds reach one past the edge so rounding drops no pixel.
            const double u = (x + 0.5 - p_X) / p_Rx, v = (y + 0.5 - p_Y) / p_Ry;
            if (u * u + v * v <= 1.0) PutPixel(p_Picture, x, y, p_Colour);
        }
}

// The picture turned by an angle about its centre, in a square big enough to hold it.
SprPicture Turned(const SprPicture& p_Picture, float p_Angle) {
    // The diagonal plus 2 holds the picture at any angle: a 16 by 24 picture turns in a 30 by 30
    // square.
    const int side = static_cast<int>(std::hypot(p_Picture.Width, p_Picture.Height)) + 2;
    SprPicture out = Blank(side, side);
    const double c = std::cos(p_Angle), s = std::sin(p_Angle);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Each output texel is rotated back into the source about both centres and takes the
            // nearest source texel by floor; texels falling outside the source stay clear.
            const double u = x + 0.5 - side / 2.0, v = y + 0.5 - side / 2.0;
            const auto sx = static_cast<int>(std::floor(c * u + s * v + p_Picture.Width / 2.0));
            const auto sy = static_cast<int>(std::floor(-s * u + c * v + p_Picture.Height / 2.0));
            if (sx >= 0 && sy >= 0 && sx < p_Picture.Width && sy < p_Picture.Height)
                out.Pixels[static_cast<std::size_t>(y) * side + x] =
                    p_Picture.Pixels[static_cast<std::size_t>(sy) * p_Picture.Width + sx];
        }
    return out;
}

// A picture laid on a view's cube, centred on the spot's texel and moved by (dx, dy) texels.
struct Stamp {
    PuzzleSpot spot;
    SprPicture picture;
    int dx = 0, dy = 0;
};

// One animation frame of pictures laid around the view: each face's piece is the box of what
// was laid on it. A picture is cut at its face's edge.
SpwFrame StampFrame(const std::vector<Stamp>& p_Stamps, int p_Side) {
    // One canvas per cube face, in face order; a face's canvas is allocated only when a stamp
    // falls on it.
    std::array<std::vector<std::uint32_t>, 6> canvas;
    for (const Stamp& stamp : p_Stamps) {
        const PuzzleTexel at = PuzzleSpotTexel(stamp.spot, p_Side);
        std::vector<std::uint32_t>& face = canvas[static_cast<std::size_t>(at.face)];
        if (face.empty()) face.assign(static_cast<std::size_t>(p_Side) * p_Side, Clear);
        // The ceiling's face is seen turned: a picture laid there is turned back by the heading
        // it is seen at, so that it reads upright.
        const SprPicture p =
            at.face == 2 ? Turned(stamp.picture, Turn / 2 + stamp.spot.heading + Turn / 4) : stamp.picture;
        // The picture is centred on the spot's texel, then moved by dx, dy; only painted (non-zero
        // alpha) texels inside the face are written, and later stamps cover earlier ones.
        const int left = at.column - p.Width / 2 + stamp.dx, top = at.row - p.Height / 2 + stamp.dy;
        for (int y = 0; y < p.Height; ++y)
            for (int x = 0; x < p.Width; ++x) {
                const std::uint32_t colour = p.Pixels[static_cast<std::size_t>(y) * p.Width + x];
                const int fx = left + x, fy = top + y;
                if ((colour >> 24) != 0 && fx >= 0 && fy >= 0 && fx < p_Side && fy < p_Side)
                    face[static_cast<std::size_t>(fy) * p_Side + fx] = colour;
            }
    }
    SpwFrame frame;
    for (std::size_t f = 0; f < canvas.size(); ++f) {
        if (canvas[f].empty()) continue;
        // The box starts empty (x0 past the face, x1 at -1); a face whose stamps were all clipped
        // or clear keeps x1 at -1 and gets no piece.
        int x0 = p_Side, y0 = p_Side, x1 = -1, y1 = -1;
        for (int y = 0; y < p_Side; ++y)
            for (int x = 0; x < p_Side; ++x)
                if ((canvas[f][static_cast<std::size_t>(y) * p_Side + x] >> 24) != 0) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        if (x1 < 0) continue;
        // The piece holds the box of painted texels, clear ones inside it included, and X and Y
        // place it on its face.
        SprPicture& piece = frame[f];
        piece = Blank(x1 - x0 + 1, y1 - y0 + 1);
        piece.X = x0;
        piece.Y = y0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                piece.Pixels[static_cast<std::size_t>(y - y0) * piece.Width + (x - x0)] =
                    canvas[f][static_cast<std::size_t>(y) * p_Side + x];
    }
    return frame;
}

// The demon's pawn, p_Height texels tall: horned head, body and round base in the demon's red,
// outlined; its eyes glow brighter and dimmer from frame to frame.
SprPicture PawnPicture(int p_Height, int p_Frame) {
    const double h = p_Height;
    // Width 0.7 of the height plus 2: 52 texels for a 72-texel pawn.
    SprPicture p = Blank(static_cast<int>(h * 0.7) + 2, p_Height);
    const double cx = p.Width / 2.0;
    // The body widens downward from a half-width of 0.09 of the height at 0.33 to 0.25 at 0.86,
    // above the base ellipse at 0.88 and under the round head at 0.22.
    for (int y = static_cast<int>(h * 0.33); y < static_cast<int>(h * 0.86); ++y) {
        const double t = (y - h * 0.33) / (h * 0.53);
        const double half = h * (0.09 + 0.16 * t);
        Fill(p, static_cast<int>(cx - half), y, static_cast<int>(2 * half) + 1, 1, TowerDemonColour);
    }
    Ellipse(p, cx, h * 0.88, h * 0.32, h * 0.08, TowerDemonColour);
    Ellipse(p, cx, h * 0.22, h * 0.13, h * 0.13, TowerDemonColour);
    for (const double side : {-1.0, 1.0})
        for (int y = static_cast<int>(h * 0.02); y < static_cast<int>(h * 0.14); ++y) {
            const double t = (y - h * 0.02) / (h * 0.12);
            const double x = cx + side * h * (0.17 - 0.07 * t);
            Fill(p, static_cast<int>(x - t * h * 0.03), y, static_cast<int>(t * h * 0.06) + 1, 1,
                 TowerDemonColour);
        }
    // The outline: body pixels beside a clear one.
    const SprPicture body = p;
    const auto clear = [&body](int x, int y) {
        return x < 0 || y < 0 || x >= body.Width || y >= body.Height ||
               body.Pixels[static_cast<std::size_t>(y) * body.Width + x] == Clear;
    };
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x)
            if (!clear(x, y) && (clear(x - 1, y) || clear(x + 1, y) || clear(x, y - 1) || clear(x, y + 1)))
                PutPixel(p, x, y, PawnOutline);
    // The eyes' red and green run from 0xA0 at frame 0 to 0xF4 at frame 7, then start again, the
    // 8-frame cycle of PawnFrames.
    const auto glow = static_cast<std::uint32_t>(0xA0 + 0x0C * (p_Frame % 8));
    // At least one texel: 0.04 of 44 gives 1, of 72 gives 2, of 144 gives 5.
    const int eye = std::max(1, static_cast<int>(h * 0.04));
    for (const double side : {-1.0, 1.0})
        Fill(p, static_cast<int>(cx + side * h * 0.055) - eye / 2, static_cast<int>(h * 0.2), eye, eye,
             0xFF000000 | glow << 16 | glow << 8 | 0x20);
    return p;
}

// The glow on the square under the pawn, pulsing.
SprPicture GlowPicture(int p_Height, int p_Frame) {
    const double h = p_Height;
    SprPicture p = Blank(static_cast<int>(h * 0.9) + 2, static_cast<int>(h * 0.28) + 2);
    // The level runs from 0x90 to 0xF2 over eight frames; red takes it and green half of it.
    const auto level = static_cast<std::uint32_t>(0x90 + 0x0E * (p_Frame % 8));
    const double cx = p.Width / 2.0, cy = p.Height / 2.0;
    Ellipse(p, cx, cy, h * 0.45, h * 0.14, 0xFF000000 | level << 16 | (level / 2) << 8);
    // The inner ellipse in Clear carves the middle out, leaving a ring.
    Ellipse(p, cx, cy, h * 0.34, h * 0.08, Clear);
    return p;
}

// The square's plate: its number, and a lion, serpent, well or moon with its name where the
// square holds one.
SprPicture PlatePicture(std::int32_t p_Square, int p_Scale) {
    // Scale s is 1 on 512-texel faces and 2 on 1024; the plate is 128s by 112s with a 3s rim.
    const int s = p_Scale, kind = TowerSquareKind(p_Square);
    SprPicture p = Blank(128 * s, 112 * s);
    Fill(p, 0, 0, p.Width, p.Height, PlateRim);
    Fill(p, 3 * s, 3 * s, p.Width - 6 * s, p.Height - 6 * s, PlateColours[kind]);
    const std::string number = std::to_string(p_Square);
    // Each digit at scale 4s, 32s apart, from the top left.
    for (std::size_t i = 0; i < number.size(); ++i)
        PaintGlyph(p, number[i], (8 + 32 * static_cast<int>(i)) * s, 8 * s, 4 * s, PlateInk);
    // The emblem is centred at (100s, 40s) with radius 22s.
    const int ex = 100 * s, ey = 40 * s, r = 22 * s;
    switch (kind) {
    case 1: // lion: a mane around a golden face
        Disc(p, ex, ey, r, 0xFFA05010);
        Disc(p, ex, ey, r * 2 / 3, 0xFFE8C030);
        break;
    case 2: // serpent: a green wave with its head
        for (int x = -r; x <= r; ++x)
            Disc(p, ex + x, ey + static_cast<int>(r * 0.4 * std::sin(x * Turn / r / 1.5)), 2 * s, 0xFF50D050);
        Disc(p, ex + r, ey, 5 * s, 0xFF50D050);
        break;
    case 3: // well: a dark shaft in a stone rim
        Disc(p, ex, ey, r, 0xFF9090A0);
        Disc(p, ex, ey, r * 3 / 4, 0xFF080810);
        break;
    case 4: // moon: a crescent
        Disc(p, ex, ey, r, 0xFFF0F0C8);
        // A disc in the plate's own colour, moved right and up, covers most of the pale one and
        // leaves a crescent; it must keep matching the background fill.
        Disc(p, ex + r / 2, ey - r / 4, r, PlateColours[kind]);
        break;
    default:
        break;
    }
    const std::string word = KindWords[kind];
    // The word is centred: "SERPENT" at s = 1 starts at (128 - 7 x 16) / 2 = 8; an ordinary
    // square's word is empty and paints nothing.
    const int left = (p.Width - 16 * s * static_cast<int>(word.size())) / 2;
    for (std::size_t i = 0; i < word.size(); ++i)
        PaintGlyph(p, word[i], left + 16 * s * static_cast<int>(i), 76 * s, 2 * s, PlateInk);
    return p;
}

// The demon's pawn p_Offset squares from the player, its first animation (the pawn) or its
// second (the glow under it), on faces of p_Side texels.
std::vector<SpwFrame> PawnFrames(std::int32_t p_Offset, int p_Number, int p_Side) {
    // The nearer squares' pawn stands 72 texels tall on 512-texel faces, the farther 44, both
    // doubled on 1024-texel faces.
    const int height = (std::abs(p_Offset) == 1 ? 72 : 44) * p_Side / 512;
    std::vector<SpwFrame> frames;
    for (int k = 0; k < 8; ++k) {
        Stamp stamp{TowerPawnSpot(p_Offset), p_Number == 1 ? PawnPicture(height, k) : GlowPicture(height, k)};
        // The glow is moved down by 9/20 of the pawn's height, towards its base: 19 texels for a
        // 44-texel pawn.
        if (p_Number != 1) stamp.dy = height * 9 / 20;
        frames.push_back(StampFrame({stamp}, p_Side));
    }
    return frames;
}

// The plate where the player looks on arriving, and again on the floor under him.
SpwFrame PlateFrame(std::int32_t p_Square, int p_Side) {
    // The second stamp lays the same plate at pitch 1.45, close to straight down, which is under
    // the player.
    const SprPicture plate = PlatePicture(p_Square, p_Side / 512);
    return StampFrame({{TowerPlateSpot(p_Square), plate}, {{Ahead, 1.45f}, plate}}, p_Side);
}

} // namespace

// Linear search of the special squares; any other square is 0.
int TowerSquareKind(std::int32_t p_Square) {
    for (const SpecialSquare& special : SpecialSquares)
        if (special.square == p_Square) return special.kind;
    return 0;
}

PuzzleSpot TowerPlateSpot(std::int32_t p_Square) {
    // The angles a view is entered at are those of the world file's spots (a positive pitch
    // looks down).
    const Arrival arrival = ArrivalAngles(p_Square);
    return {arrival.heading, arrival.pitch};
}

// The colour of the square's kind, as on its plate.
std::uint32_t TowerPlateColour(std::int32_t p_Square) {
    return PlateColours[TowerSquareKind(p_Square)];
}

PuzzleSpot TowerPawnSpot(std::int32_t p_Offset) {
    // On the floor either side of the next square's zone, the nearer square lower down.
    const bool near = std::abs(p_Offset) == 1;
    const float side = near ? 0.45f : -0.3f, pitch = near ? 0.22f : 0.1f;
    return p_Offset > 0 ? PuzzleSpot{Ahead + side, pitch} : PuzzleSpot{Behind - side, pitch};
}

PuzzleWorld HoggarWorld() {
    PuzzleWorld world;
    world.wam = "hoggar.wam";
    world.place = "hoggar";
    PuzzleView one;
    one.id = 1;
    // View 1 leads back to view 2 and, to the left, to view TowerGardenEntryVue of LDMorts.wam,
    // matching the first link record.
    one.zones = {ViewZone(2, Behind), LinkZone(TowerGardenEntryVue, Left)};
    for (int k = 1; k <= 5; ++k) {
        // Five tops 0.32 apart, from Ahead - 0.64 (k = 1) to Ahead + 0.64 (k = 5); each has an
        // action zone, a hidden 160-frame spin and a hidden 4-frame star above it.
        const float heading = Ahead + 0.32f * static_cast<float>(k - 3);
        one.zones.push_back(ActionZone(Numbered("HOG_TOUPIE_ZONE", k), {heading, -0.3f}, 0.12f));
        PuzzleAnimation top = Animation(Numbered("HOG_ANIM_TOUPIE", k), "T" + std::to_string(k), 1,
                                        {heading, -0.3f}, 160, 0xFFD07020);
        top.visible = 0;
        top.half = 14;
        one.animations.push_back(top);
        PuzzleAnimation star =
            Animation(Numbered("HOG_ETOILE", k), "E" + std::to_string(k), 1, {heading, 0.35f}, 4, 0xFFF0F0A0);
        star.visible = 0;
        star.half = 10;
        one.animations.push_back(star);
    }
    // The top the player picks up, visible at the right.
    one.animations.push_back(PickUp("HOG_OBJ_TOUPIE", "TO", 1, {Right, -0.3f}, 0xFFD07020));
    PuzzleView two;
    two.id = 2;
    two.zones = {ViewZone(1, Ahead), ViewZone(3, Behind)};
    PuzzleView three;
    three.id = 3;
    three.zones = {ViewZone(2, Ahead), LinkZone(19, Left)};
    // Views 1, 2 and 3 form a row; view 3 links on to view 19 of jardin.wam.
    world.views = {one, two, three};
    world.links = {{1, TowerGardenEntryVue, "LDMorts.wam"}, {3, 19, "jardin.wam"}};
    return world;
}

PuzzleWorld JardinWorld() {
    PuzzleWorld world;
    world.wam = "jardin.wam";
    world.place = "jardin";
    PuzzleView bunch;
    bunch.id = 19;
    bunch.zones = {ViewZone(20, Behind), LinkZone(3, Left)};
    // Three animations of one owner, numbers 0 to 2 naming their files; number 1 has 10 frames and
    // the bright colour, the others 4. Only number 0 starts visible, and all are clicked as
    // objects (action 3).
    for (const int number : {0, 1, 2}) {
        PuzzleAnimation a = Animation("BAG_REGIMEBANANE", "RB", 19, {Ahead, 0.3f}, number == 1 ? 10 : 4,
                                      number == 1 ? 0xFFF0E040 : 0xFFB0C030);
        a.number = number;
        a.action = 3;
        a.visible = number == 0 ? 1 : 0;
        a.half = 20;
        bunch.animations.push_back(a);
    }
    // The banana starts hidden; the pole is visible.
    bunch.animations.push_back(PickUp("BAG_BANANE", "BA", 19, {Ahead, -0.3f}, 0xFFF0F020, 0));
    bunch.animations.push_back(PickUp("BAG_PERCHE", "PE", 19, {Right, -0.2f}, 0xFF806040));
    // The jewel case's zone, a little left of where the view is entered.
    bunch.zones.push_back({3, 0, "BAG_ZONE_ECRIN", {Right + 0.6f, 0.0f}, 0.12f});
    world.views.push_back(bunch);
    // The monkey's four animations in both of its places: resting and leaving in view 20, then
    // in view 100.
    for (const std::int32_t id : {20, 100}) {
        PuzzleView view;
        view.id = id;
        // View 20 sits between 19 ahead and 100 behind; view 100 leads back to 20 and links to
        // view 11 of pmagi.wam.
        view.zones = id == 20 ? std::vector<PuzzleZone>{ViewZone(19, Ahead), ViewZone(100, Behind)}
                              : std::vector<PuzzleZone>{ViewZone(20, Ahead), LinkZone(11, Left)};
        for (int number = 1; number <= 4; ++number) {
            PuzzleAnimation monkey =
                Animation("BAG_SINGE", "SI", id, {Right + 0.2f * static_cast<float>(number - 2), 0.1f}, 8,
                          number % 2 == 1 ? 0xFF905020 : 0xFFC07040);
            monkey.kind = 1;
            monkey.number = number;
            // Only number 1 is shown in view 20 and only number 3 in view 100.
            monkey.visible = (id == 20 && number == 1) || (id == 100 && number == 3) ? 1 : 0;
            view.animations.push_back(monkey);
        }
        if (id == 20) view.animations.push_back(PickUp("BAG_MAP_TOUR", "MT", 20, {Left, -0.3f}, 0xFFE0D0A0));
        world.views.push_back(view);
    }
    // Each record matches a link zone: view 19's zone 3 and view 100's zone 11.
    world.links = {{19, 3, "hoggar.wam"}, {100, 11, "pmagi.wam"}};
    return world;
}

PuzzleWorld PmagiCabinetWorld() {
    PuzzleWorld world;
    world.wam = "pmagi.wam";
    world.place = "pmagi";
    // Views 11 and 12 of pmagi.wam, both using the panorama pmag11.tga; each leads behind to the
    // other.
    for (const std::int32_t id : {11, 12}) {
        PuzzleView cabinet;
        cabinet.id = id;
        cabinet.panorama = "pmag11.tga";
        cabinet.zones = {ViewZone(id == 11 ? 12 : 11, Behind)};
        if (id == 11) cabinet.zones.push_back(LinkZone(100, Left));
        if (id == 12) cabinet.zones.push_back(ViewZone(111, Right));
        for (int r = 1; r <= 5; ++r)
            for (int c = 1; c <= 4; ++c) {
                // Twenty drawers, 5 rows by 4 columns, each untimed with 2 frames; the name is
                // PMA_TT with row and column, e.g. PMA_TT23.
                PuzzleAnimation drawer = Still(Drawer("PMA_TT", r, c), "C" + std::to_string(r), id,
                                               DrawerSpot(r, c), 2, 0xFF704020, 14);
                // The upper drawers are clicked as objects, the bottom row through its zones.
                drawer.action = r < 5 ? 3 : 0;
                // The prefix set here replaces Still's: rows 1 to 5 take 'B' to 'F', so row 2,
                // column 3 is "C3".
                drawer.prefix = std::string(1, static_cast<char>('A' + r)) + std::to_string(c);
                cabinet.animations.push_back(drawer);
            }
        for (int k = 1; k <= 4; ++k) {
            // Each bottom-row drawer gets a small action zone and a hidden clue to pick up 0.1
            // lower in pitch.
            const PuzzleSpot bottom = DrawerSpot(5, k);
            cabinet.zones.push_back(ActionZone("PMA_ZONE_TT5" + std::to_string(k), bottom, 0.05f));
            cabinet.animations.push_back(PickUp("PMA_INDICE" + std::to_string(k), "I" + std::to_string(k), id,
                                                {bottom.heading, bottom.pitch - 0.1f}, 0xFFF0F0F0, 0));
        }
        world.views.push_back(cabinet);
    }
    // Views 111 and 112 also use pmag11.tga; 111 leads back to 12 on its right and 112 links to
    // view 15 of couloir.wam.
    for (const std::int32_t id : {111, 112}) {
        PuzzleView chest;
        chest.id = id;
        chest.panorama = "pmag11.tga";
        chest.zones = {ViewZone(id == 111 ? 112 : 111, Behind)};
        if (id == 111) chest.zones.push_back(ViewZone(12, Right));
        if (id == 112) chest.zones.push_back(LinkZone(15, Left));
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 4; ++c) {
                PuzzleAnimation drawer = Still(Drawer("PMA_TR", r, c), "R" + std::to_string(r), id,
                                               DrawerSpot(r, c), 2, 0xFF906030, 14);
                drawer.action = 3;
                // Rows 1 to 4 take prefixes 'L' to 'O', so none repeats the cabinet's 'B' to 'F'.
                drawer.prefix = std::string(1, static_cast<char>('K' + r)) + std::to_string(c);
                chest.animations.push_back(drawer);
            }
        // The cupboard at Right + 0.3: 13 frames, 40 texels half-size.
        chest.animations.push_back(
            Still("PMA_PLACARD01", "PL", id, {Right + 0.3f, 0.0f}, 13, 0xFF604020, 40));
        struct Hidden {
            const char* name;
            const char* prefix;
            float pitch;
        };
        // The pull-tab and the lamp share the cupboard's heading at their own pitches, untimed, 10
        // frames, and start hidden.
        for (const Hidden& hidden : {Hidden{"PMA_TIRETTE", "TI", 0.25f}, Hidden{"PMA_LAMPE", "LP", 0.05f}}) {
            PuzzleAnimation a =
                Still(hidden.name, hidden.prefix, id, {Right + 0.3f, hidden.pitch}, 10, 0xFFF0D060, 10);
            a.visible = 0;
            chest.animations.push_back(a);
        }
        chest.animations.push_back(PickUp("PMA_CHIFFON", "CH", id, {Right + 0.3f, -0.2f}, 0xFFA0A0F0, 0));
        world.views.push_back(chest);
    }
    // Match the link zones 100 of view 11 and 15 of view 112.
    world.links = {{11, 100, "jardin.wam"}, {112, 15, "couloir.wam"}};
    return world;
}

std::string CorridorShutDoor(std::int32_t p_Vue, char p_Side) {
    // The view and the side letter after the stem: (15, 'G') gives "COU_FERMEE15G".
    return "COU_FERMEE" + std::to_string(p_Vue) + p_Side;
}

PuzzleWorld CouloirWorld() {
    PuzzleWorld world;
    world.wam = "couloir.wam";
    world.place = "couloir";
    // The four corridor views in a row 15, 17, 18, 20, each with its ways on; view 15 links back
    // to 112 of pmagi.wam, view 20 on to 39 of tourmagi.wam.
    const std::pair<std::int32_t, std::vector<PuzzleZone>> views[] = {
        {15, {ViewZone(17, Ahead), LinkZone(112, Behind)}},
        {17, {ViewZone(18, Ahead), ViewZone(15, Behind)}},
        {18, {ViewZone(20, Ahead), ViewZone(17, Behind)}},
        {20, {ViewZone(18, Behind), LinkZone(39, Ahead + 0.6f)}},
    };
    for (const auto& [id, zones] : views) {
        PuzzleView view;
        view.id = id;
        // The link into the tower turns towards its zone and arrives facing the first square's
        // plate, as the board game's moves arrive.
        if (id == 20) {
            const Arrival arrival = ArrivalAngles(TowerFirstSquare);
            // The destination for square TowerFirstSquare carries the arrival heading and pitch of
            // the board game's moves.
            view.destinations.push_back(
                {"", TowerFirstSquare, 0, 0, WamNotGiven, WamNotGiven, arrival.heading, arrival.pitch});
        }
        // Every corridor view uses the panorama coul15.tga.
        view.panorama = "coul15.tga";
        view.zones = zones;
        // A door on each side, 'G' at Left and 'D' at Right, each with a zone of half 0.25, its
        // one-frame shut object and its 21-frame untimed opening, in that order.
        for (const char side : {'G', 'D'}) {
            const std::string door = "COU_PORTE" + std::to_string(id) + side;
            const PuzzleSpot spot{side == 'G' ? Left : Right, 0.0f};
            view.zones.push_back(ActionZone("COU_ZONE_PORTE" + std::to_string(id) + side, spot, 0.25f));
            // The doors puzzle shows a door's frames only while it opens: the shut door is an
            // object of its own, drawn first so that the opening frames cover it.
            PuzzleAnimation shut = Animation(CorridorShutDoor(id, side), std::string("F") + side, id, spot, 1,
                                             CorridorDoorColour);
            shut.half = 40;
            view.animations.push_back(shut);
            view.animations.push_back(
                Still(door, std::string("P") + side, id, spot, 21, CorridorDoorColour, 40));
        }
        world.views.push_back(view);
    }
    world.links = {{15, 112, "pmagi.wam"}, {20, 39, "tourmagi.wam"}};
    return world;
}

PuzzleWorld TourmagiWorld() {
    PuzzleWorld world;
    world.wam = "tourmagi.wam";
    world.place = "tour";
    // One view per board square, every one using tour39.tga and a zone ahead for the next square.
    for (std::int32_t id = TowerFirstSquare; id <= TowerLastSquare; ++id) {
        PuzzleView square;
        square.id = id;
        square.panorama = "tour39.tga";
        square.zones = {ActionZone("TAS_ZONE_CASESUIV", {Ahead, -0.2f}, 0.2f)};
        // Only the first square links back, behind, to view 20 of couloir.wam.
        if (id == TowerFirstSquare) square.zones.push_back(LinkZone(20, Behind));
        // The square's plate: its frames are TowerSquareFiles'.
        PuzzleAnimation plate =
            Animation(TowerSquareOwner, "TC", id, TowerPlateSpot(id), 1, TowerPlateColour(id));
        square.animations.push_back(plate);
        world.views.push_back(square);
    }
    // The pawn owners: their records belong to no view; the board game loads their files.
    const char* const owners[] = {"TAS_DEMONPLUS1", "TAS_DEMONPLUS2", "TAS_DEMONMOINS1", "TAS_DEMONMOINS2"};
    // Four owners, two animations each (pawn and glow), kind 1, with view 0; their records sit in
    // the first square's list.
    for (int i = 0; i < 4; ++i)
        for (int number = 1; number <= 2; ++number) {
            PuzzleAnimation pawn =
                Animation(owners[i], "D" + std::to_string(i), 0, {Ahead, 0.0f}, 1, TowerDemonColour);
            pawn.kind = 1;
            pawn.number = number;
            world.views.front().animations.push_back(pawn);
        }
    // Matches the link zone 20 of the first square.
    world.links = {{39, 20, "couloir.wam"}};
    return world;
}

std::vector<PuzzleWorld> TowerGardenWorlds() {
    // The five worlds in this order: hoggar, jardin, pmagi, couloir, tourmagi.
    return {HoggarWorld(), JardinWorld(), PmagiCabinetWorld(), CouloirWorld(), TourmagiWorld()};
}

std::vector<std::string> TowerGardenFixUpNames(std::int32_t p_Section) {
    // Section 0 gives 21 names, section 1 gives 23, any other section none.
    if (p_Section == 0)
        return {"HOG_BOSS",
                "HOG_GARDIEN03",
                "HOG_TOUAREGBLESSE",
                "CMP_BOSS",
                "CMP_GARDIEN03",
                "CMP_BOSS2",
                "GRO_GARDIEN03",
                "CMP_KELMORE",
                "CMP_KELMOREFIGE",
                "HOG_GARDIEN04",
                "HOG_TOUAREGBL",
                "HOG_TOUAREGLI",
                "BAG_SOLDAT_BOIS",
                "BAG_HOURISVERTE_DEHORS",
                "BAG_HOURISVERTE_DEDANS",
                "BAG_SOLDAT_TERRE",
                "BAG_HOURISROUGE_DEHORS",
                "BAG_HOURISROUGE_DEDANS",
                "BAG_SOLDAT_PIERRE",
                "BAG_HOURISBLEUE_DEHORS",
                "BAG_HOURISBLEUE_DEDANS"};
    if (p_Section == 1)
        return {"HOG_DISQUE_TOUPIE",
                "CMP_MENBRANE",
                "CMP_CLOCHE",
                "CMP_HOGGAR",
                "CMP_BAGDAD",
                "CMP_BAGDADFIN",
                "CMP_PALEO",
                "CMP_PALEOFIN",
                "CMP_TORCHE_ELECTRIQUE",
                "CMP_CLEF1",
                "CMP_COUTEAU",
                "BAG_3BATONS",
                "BAG_BOULE_LAITEUSE",
                "BAG_BOULE_LAITEUSEPOSEE",
                "BAG_CAGE",
                "BAG_CAGEBAISSEE",
                "BAG_CORNESERRURE",
                "BAG_POT_TERRE",
                "BAG_PIERRES_GARDE",
                "PMA_SUPPORTCRANE",
                "PMA_COBRAS",
                "PMA_LIENSLIGHT",
                "PMA_ETOILESLIGHT"};
    return {};
}

std::vector<std::pair<std::string, std::int32_t>> CorridorDoorZones() {
    std::vector<std::pair<std::string, std::int32_t>> zones;
    // Only the door zones are kind 3 in the corridor, so each of the 8 pairs is a door zone:
    // ending 'G' takes 30, 'D' takes 31, e.g. COU_ZONE_PORTE17D gives 31.
    for (const PuzzleView& view : CouloirWorld().views)
        for (const PuzzleZone& zone : view.zones)
            if (zone.kind == 3) zones.emplace_back(zone.name, zone.name.back() == 'G' ? 30 : 31);
    return zones;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>>
TowerPawnFiles(const std::string& p_WorldDirectory) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    // The demon stands ahead of the player (one or two squares) or behind him.
    const std::pair<char, std::int32_t> rows[] = {{'a', 1}, {'b', 2}, {'c', -1}, {'d', -2}};
    for (const auto& [letter, offset] : rows)
        for (int number = 1; number <= 2; ++number) {
            char name[32];
            // E.g. letter 'c' and number 2 give "pdc2000000.spw"; each is written at both face
            // sizes, 16 files in all.
            std::snprintf(name, sizeof name, "pd%c%d000000.spw", letter, number);
            for (const auto& [directory, side] : {std::pair{"SPW512", 512}, {"SPW1024", 1024}})
                files.emplace_back(std::string("spw/") + directory + "/" + p_WorldDirectory + "/" + name,
                                   WriteAnimationFile(PawnFrames(offset, number, side)));
        }
    return files;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>>
TowerSquareFiles(const std::string& p_WorldDirectory) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    // The world is built again to find the plate animations; the pawns' records have other owner
    // names and are skipped.
    for (const PuzzleView& view : TourmagiWorld().views)
        for (const PuzzleAnimation& a : view.animations) {
            if (a.defName != TowerSquareOwner) continue;
            for (const auto& [directory, side] : {std::pair{"SPW512", 512}, {"SPW1024", 1024}})
                files.emplace_back(std::string("spw/") + directory + "/" + p_WorldDirectory + "/" +
                                       PuzzleAnimationFile(a),
                                   WriteAnimationFile({PlateFrame(view.id, side)}));
        }
    return files;
}

void WriteTowerPanorama(const std::string& p_DataRoot, const std::string& p_WorldDirectory) {
    const PuzzleWorld world = TourmagiWorld();
    PanoramaLook look;
    look.skyTop = 0x2C2C54;
    look.label = world.wam;
    // The name is that of the first square's view; the stem before the first '.' is passed on, the
    // whole name if it has none.
    const std::string name = PuzzleViewPanorama(world, TowerFirstSquare);
    const std::string directory = p_DataRoot + "/warp/Warp512/" + p_WorldDirectory;
    // The directory is made first so the write can succeed; create_directories throws if it cannot
    // be made.
    std::filesystem::create_directories(directory);
    if (!WritePanoramaTga(directory, name.substr(0, name.find('.')), PaintPanorama(512, look)))
        throw std::runtime_error("cannot write the panorama of " + name);
}

namespace {

// The console's screen is 160 x 100 from its anchor.
std::vector<SprPicture> ConsoleScreen() {
    // Indices matter: 0 to 41 the six columns, 42 to 239 the strips, 240 the screen, 241 to 420
    // the results, 421 pictures in all.
    std::vector<SprPicture> pictures;
    // Columns: frame 7k at rest, 7k+1 .. 7k+6 lighting up.
    for (int k = 0; k < 6; ++k)
        for (int f = 0; f < 7; ++f) {
            SprPicture p = Blank(160, 100);
            // Frame 0 at level 0x30; frames 1 to 6 from 0x78 to 0xF0; green takes the level, blue
            // half of it.
            const auto level = static_cast<std::uint32_t>(f == 0 ? 0x30 : 0x60 + 0x18 * f);
            Fill(p, 10 + 25 * k, 60, 18, 34, 0xFF000000 | level << 8 | level / 2);
            pictures.push_back(p);
        }
    // The indicator strips (42 to 239): a marker running across; each strip its colour.
    for (int n = 42; n <= 239; ++n) {
        SprPicture p = Blank(160, 100);
        // Strips 42 to 141 run the marker over 100 steps, white except a yellow stretch from 71 to
        // 90; strips 142 to 239 run 0 to 97 in cyan. At step 99 the marker sits at x 153, inside
        // the 160-texel screen.
        const int along = (n - 42) % 100;
        const std::uint32_t colour =
            n < 142 ? (along >= 71 && along <= 90 ? 0xFFF0F040 : 0xFFF0F0F0) : 0xFF40F0F0;
        Fill(p, 5 + along * 3 / 2, 10, 5, 24, colour);
        pictures.push_back(p);
    }
    SprPicture screen = Blank(160, 100);
    Fill(screen, 0, 0, 160, 100, 0xFF103010);
    pictures.push_back(screen);
    // The result animations (241 to 420): a bar growing along the top.
    for (int n = 241; n <= 420; ++n) {
        SprPicture p = Blank(160, 100);
        // The bar is 1 texel wide at 241 and 150 at 420.
        Fill(p, 5, 44, ((n - 241) % 180) * 150 / 180 + 1, 8, 0xFF60F060);
        pictures.push_back(p);
    }
    return pictures;
}

// The casing is 400 x 300 from its anchor; the button's centre lies at (303, 268).
std::vector<SprPicture> ConsoleCasing() {
    // Index 0 the casing, 1 and 2 the button dark and lit, 3 to 8 the displays of throws 1 to 6.
    std::vector<SprPicture> pictures;
    SprPicture casing = Blank(400, 300);
    Fill(casing, 130, 70, 260, 225, 0xFF707880);
    pictures.push_back(casing);
    for (const std::uint32_t colour : {0xFF801010u, 0xFFE03030u}) {
        SprPicture button = Blank(400, 300);
        Disc(button, 303, 268, 14, colour);
        pictures.push_back(button);
    }
    for (int throwValue = 1; throwValue <= 6; ++throwValue) {
        SprPicture display = Blank(400, 300);
        // One dot per point thrown, 18 texels apart from x 160.
        for (int i = 0; i < throwValue; ++i)
            Disc(display, 160 + 18 * i, 250, 6, 0xFFF0F0F0);
        pictures.push_back(display);
    }
    return pictures;
}

std::vector<SprPicture> Pawns() {
    std::vector<SprPicture> pictures;
    for (int n = 0; n <= 157; ++n) {
        SprPicture p = Blank(16, 24);
        // Pictures 0 to 74 pulse in red, 75 to 157 in blue; the pulse runs 0x80 to 0xF0 over n %
        // 8.
        const bool demon = n < 75;
        const auto pulse = static_cast<std::uint32_t>(0x80 + (n % 8) * 0x10);
        Fill(p, 2, 4, 12, 20, demon ? 0xFF000000 | pulse << 16 : 0xFF000000 | pulse);
        pictures.push_back(p);
    }
    return pictures;
}

// The plan is drawn centred on the screen and covers the pawns' squares: on parchment, the board's
// path of squares from the first (green) to the last (red), each where its pawn stands.
SprPicture Plan(int p_Width, int p_Height) {
    // The plan leaves 3/20 of the width and 1/10 of the height on each side: at 800 by 600, a 560
    // by 480 plan 120 and 60 from the screen's corner.
    const int left = p_Width * 3 / 20, top = p_Height / 10;
    SprPicture plan = Blank(p_Width - 2 * left, p_Height - 2 * top);
    Fill(plan, 0, 0, plan.Width, plan.Height, 0xFF403020);
    Fill(plan, 4, 4, plan.Width - 8, plan.Height - 8, 0xFFC0A070);
    const double scale = p_Width / 800.0;
    // A square's screen position scaled from 800 wide, less the plan's margins, gives its texel on
    // the plan.
    const auto at = [&](int p_Square) {
        return std::pair{static_cast<int>(KelCarteTour_SquareX[p_Square] * scale) - left,
                         static_cast<int>(KelCarteTour_SquareY[p_Square] * scale) - top};
    };
    for (int k = 0; k + 1 < KelCarteTour_SquareCount; ++k) {
        const auto [x0, y0] = at(k);
        const auto [x1, y1] = at(k + 1);
        // The path is stepped by the longer axis with integer interpolation; max(steps, 1) keeps
        // two squares at one place from dividing by zero.
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int t = 0; t <= steps; ++t)
            Fill(plan, x0 + (x1 - x0) * t / std::max(steps, 1), y0 + (y1 - y0) * t / std::max(steps, 1), 1, 1,
                 TowerPlanPath);
    }
    // Radius 2 at 640 and 800 wide, 3 at 1024; the first and last squares are 2 larger and drawn
    // over the path.
    const int radius = std::max(2, p_Width / 320);
    for (int k = 0; k < KelCarteTour_SquareCount; ++k) {
        const auto [x, y] = at(k);
        const std::uint32_t colour = k == 0                              ? 0xFF20A020
                                     : k + 1 == KelCarteTour_SquareCount ? 0xFFC02020
                                                                         : TowerPlanSquare;
        Disc(plan, x, y, k == 0 || k + 1 == KelCarteTour_SquareCount ? radius + 2 : radius, colour);
    }
    return plan;
}

} // namespace

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> TowerOverlayBanks() {
    // Six banks: the console screen, the casing, the pawns, and one plan per screen size, each
    // under "spr/".
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> banks;
    banks.emplace_back("spr/GBoy.spr", WriteSpriteFile(ConsoleScreen()));
    banks.emplace_back("spr/Boitier.spr", WriteSpriteFile(ConsoleCasing()));
    banks.emplace_back("spr/PionsTour.spr", WriteSpriteFile(Pawns()));
    for (const auto& [width, height] : {std::pair{640, 480}, {800, 600}, {1024, 768}})
        banks.emplace_back("spr/CarteTour" + std::to_string(width) + ".spr",
                           WriteSpriteFile({Plan(width, height)}));
    return banks;
}

} // namespace tools

// The hunting world of the demo and the throws' sprite banks.
#include "tools/demo/paleo_world.h"

#include "tools/demo/hand_puzzle_demo.h"
#include "tools/writers/picture_paint.h"

#include <algorithm>
#include <cmath>

namespace tools {
namespace {

// Angles are radians. Ahead and Behind are a quarter turn either way from heading 0, and Degree
// turns the tables' degree values into radians.
constexpr float Pi = 3.14159265f;
constexpr float Ahead = Pi / 2.0f;
constexpr float Behind = -Pi / 2.0f;
constexpr float Degree = Pi / 180.0f;

// One hunted animal of view 4. start and end bound its hit window in degrees of heading. run is
// both its frame count and the number of frames it takes to circle the view once, through the turn
// set in PaleoWorld.
struct Runner {
    const char* name;
    const char* prefix;
    float start, end; // the hit window's edges at frame 0, degrees of the gaze's heading
    float pitch;      // degrees, inside the animal's band
    std::int32_t run;
    std::uint32_t colour;
};
// PaleoAnimalSpot and the hunt's loop index these 0 to 3, so entry order fixes which animation
// entry of view 4 each animal becomes.
constexpr Runner Runners[] = {
    {"PAL_CERF", "CE", 160.0f, 132.0f, 5.5f, 141, 0xFFA06030},
    {"PAL_AVROCH", "AV", -76.0f, -104.0f, -17.5f, 131, 0xFF503020},
    {"PAL_CHEVAL", "CH", -130.0f, -158.0f, 5.5f, 121, 0xFFD0B080},
    {"PAL_BOUQUETIN", "BO", 111.0f, 91.0f, -17.5f, 170, 0xFF909090},
};

struct WolfLook {
    const char* colour;
    const char* prefix; // two characters per pose: standing, then G/D fighting and submitting
    std::uint32_t rgb;
};
// Index w places each wolf at heading Ahead - 0.5 + 0.25w: the white one at Ahead - 0.5, the black
// one (w = 2) straight ahead, the yellow at Ahead + 0.5. It also picks the letters of its pose
// prefixes.
constexpr WolfLook Wolves[] = {
    {"BLANC", "WB", 0xFFF0F0F0},  {"GRIS", "WG", 0xFF909090},  {"NOIR", "WN", 0xFF202020},
    {"MARRON", "WM", 0xFF704020}, {"JAUNE", "WJ", 0xFFE0C040},
};

// Fills the fields every animation of this world sets, with a default half-size of 14 texels, a
// 28-texel square once written. Everything else keeps PuzzleAnimation's defaults, and callers
// override number, visible, half or turn afterwards.
PuzzleAnimation Animation(const std::string& p_Name, const std::string& p_Prefix, std::int32_t p_Kind,
                          std::int32_t p_Vue, PuzzleSpot p_Spot, std::int32_t p_Frames,
                          std::uint32_t p_Colour) {
    PuzzleAnimation a;
    a.defName = p_Name;
    a.prefix = p_Prefix;
    a.kind = p_Kind;
    a.vue = p_Vue;
    a.spot = p_Spot;
    a.frames = p_Frames;
    a.colour = p_Colour;
    a.half = 14;
    return a;
}

// The bear fishing, its splash, and the salmon where the view has one.
void AddRiver(PuzzleView& p_View, const char* p_Splash, const char* p_Salmon) {
    const PuzzleSpot river{Ahead + 0.5f, -0.3f};
    // The resting bear is a single hidden frame on the same spot as the fishing run.
    PuzzleAnimation idle = Animation("PAL_OURS", "OU", 1, p_View.id, river, 1, 0xFF603818);
    idle.visible = 0;
    p_View.animations.push_back(idle);
    // The fishing run shares name, prefix and view with the resting bear. number 2 goes into its
    // file name through PuzzleAnimationFile, and half 20 draws a 40-texel square.
    PuzzleAnimation fishing = Animation("PAL_OURS", "OU", 1, p_View.id, river, 15, 0xFF7A4A20);
    fishing.number = 2;
    fishing.half = 20;
    p_View.animations.push_back(fishing);
    // Index 13 is just past "PAL_GERBEOURS", so it reads the terminator there and '2' for
    // "PAL_GERBEOURS2", giving prefix GE or G2. The name must be at least 13 characters long.
    PuzzleAnimation splash = Animation(p_Splash, p_Splash[13] == '2' ? "G2" : "GE", 2, p_View.id,
                                       {Ahead + 0.3f, -0.4f}, 8, 0xFFB0E0FF);
    splash.visible = 0;
    p_View.animations.push_back(splash);
    if (p_Salmon != nullptr) {
        // Likewise index 16 follows "PAL_FLYINGSALMON": the prefix is SA for it and S2 for
        // "PAL_FLYINGSALMON2".
        PuzzleAnimation salmon = Animation(p_Salmon, p_Salmon[16] == '2' ? "S2" : "SA", 2, p_View.id,
                                           {Ahead + 0.2f, -0.1f}, 10, 0xFFF08070);
        salmon.visible = 0;
        // WritePuzzleAnimation lowers the heading by turn each frame, so the salmon's 10 frames
        // drift 0.18 radian.
        salmon.turn = 0.02f;
        p_View.animations.push_back(salmon);
    }
}

// A kind-1 zone whose id is the view it leads to, with an empty name and half-size 0.2, at pitch 0
// unless p_Pitch is given.
void Link(PuzzleView& p_View, std::int32_t p_To, float p_Heading, float p_Pitch = 0.0f) {
    p_View.zones.push_back({1, p_To, "", {p_Heading, p_Pitch}, 0.2f});
}

} // namespace

// There is no bounds check, so p_Animal must be 0 to 3. The horse (index 2) gives (-130 + -158) /
// 2 = -144 degrees of heading at pitch 5.5 degrees, both turned into radians.
PuzzleSpot PaleoAnimalSpot(int p_Animal) {
    const Runner& r = Runners[p_Animal];
    return {(r.start + r.end) / 2.0f * Degree, r.pitch * Degree};
}

PuzzleSpot PaleoTigerSpot() {
    return {55.0f * Degree, -3.5f * Degree};
}

PuzzleWorld PaleoWorld() {
    PuzzleWorld world;
    world.wam = "paleo.wam";
    world.place = "paleo";

    // The clearing: the wolves standing in a row; in view 2 the two fighting places below them.
    for (std::int32_t id : {1, 2}) {
        PuzzleView view;
        view.id = id;
        for (int w = 0; w < 5; ++w) {
            const PuzzleSpot spot{Ahead - 0.5f + 0.25f * static_cast<float>(w), 0.0f};
            const WolfLook& look = Wolves[w];
            view.animations.push_back(Animation(std::string("PAL_LOUP_") + look.colour,
                                                std::string(look.prefix), 2, id, spot, 1, look.rgb));
            if (id != 2) continue;
            // Each standing wolf gets a kind-3 zone named PAL_ZL plus its colour, e.g. PAL_ZLGRIS,
            // which is the name PuzzleWorldNames lists for section 4.
            view.zones.push_back({3, 0, std::string("PAL_ZL") + look.colour, spot, 0.09f});
            for (int pose = 0; pose < 4; ++pose) {
                static const char* const Poses[] = {"_COMBAT_G", "_COMBAT_D", "_SOUMIS_G", "_SOUMIS_D"};
                const std::string name = std::string("PAL_") + look.colour + Poses[pose];
                // The brown wolf submits on the right in its fighting pose.
                if (name == "PAL_MARRON_SOUMIS_D") continue;
                const bool left = pose % 2 == 0;
                const bool submitting = pose >= 2;
                // Letters run in wolf-then-pose order, so every pose prefix differs: the white
                // wolf gets PA to PD, the yellow one (w = 4) PQ to PT.
                const std::string prefix{'P', static_cast<char>('A' + w * 4 + pose)};
                // Left poses sit at Ahead + 0.2 and right ones at Ahead - 0.2. Submitting poses
                // take pitch 0.45, fighting ones 0.35.
                PuzzleAnimation a =
                    Animation(name, prefix, 2, id,
                              {Ahead + (left ? 0.2f : -0.2f), submitting ? 0.45f : 0.35f}, 1, look.rgb);
                a.visible = 0;
                view.animations.push_back(a);
            }
        }
        if (id == 2) view.zones.push_back({3, 0, "PAL_ZLCOMBAT", {Ahead, 0.4f}, 0.08f});
        if (id == 1) {
            Link(view, 2, Ahead + 0.9f);
            // Zone 30 pairs with the link {1, 30, LDMorts.wam} added at the end of this function.
            view.zones.push_back({2, 30, "", {Behind, 0.0f}, 0.3f});
        } else {
            Link(view, 1, Behind);
            Link(view, 4, 0.0f);
        }
        world.views.push_back(view);
    }

    // The hunt: the four animals first, then the five hunting zones around the view at eye
    // level; the ways out lie far below.
    PuzzleView hunt;
    hunt.id = 4;
    for (int i = 0; i < 4; ++i) {
        const Runner& r = Runners[i];
        PuzzleAnimation a = Animation(r.name, r.prefix, 2, 4, PaleoAnimalSpot(i), r.run, r.colour);
        a.half = 12;
        // One full circle per run: the deer's 141 frames each turn about 0.0446 radian (2.55
        // degrees). Since each frame's heading is lowered by turn, frame 141 would be back at
        // frame 0's place.
        a.turn = 2.0f * Pi / static_cast<float>(r.run);
        hunt.animations.push_back(a);
    }
    // Headings 72 degrees apart, starting from -180: z = 0 to 4 sit at -180, -108, -36, 36 and 108
    // degrees, named PAL_ZONE_LANCE1 to PAL_ZONE_LANCE5.
    for (int z = 0; z < 5; ++z)
        hunt.zones.push_back({3,
                              0,
                              "PAL_ZONE_LANCE" + std::to_string(z + 1),
                              {2.0f * Pi / 5.0f * static_cast<float>(z) - Pi, 0.0f},
                              0.66f});
    Link(hunt, 2, Ahead, -1.15f);
    Link(hunt, 22, Behind, -1.15f);
    world.views.push_back(hunt);

    PuzzleView river;
    river.id = 22;
    AddRiver(river, "PAL_GERBEOURS", nullptr);
    Link(river, 4, Behind);
    Link(river, 26, 0.0f);
    world.views.push_back(river);

    PuzzleView tiger;
    tiger.id = 26;
    AddRiver(tiger, "PAL_GERBEOURS", "PAL_FLYINGSALMON");
    // The prowl passes the stone's target around frame 110 of 170.
    PuzzleAnimation prowl = Animation("PAL_TIGRE", "TI", 1, 26, PaleoTigerSpot(), 170, 0xFFE08020);
    prowl.turn = 2.0f * Degree;
    // Frame k's heading is 55 + 220 - 2k degrees, so frame 110 lands exactly on PaleoTigerSpot,
    // where the PAL_ZONE_LANCER zone stands.
    prowl.spot.heading += 110.0f * prowl.turn;
    tiger.animations.push_back(prowl);
    tiger.zones.push_back({3, 0, "PAL_ZONE_LANCER", PaleoTigerSpot(), 0.3f});
    Link(tiger, 22, Behind);
    Link(tiger, 40, Pi);
    world.views.push_back(tiger);

    PuzzleView down;
    down.id = 40;
    AddRiver(down, "PAL_GERBEOURS2", "PAL_FLYINGSALMON2");
    Link(down, 26, Behind);
    // Zone 10 pairs with the link {40, 10, pmagi.wam}.
    down.zones.push_back({2, 10, "", {Ahead, 0.0f}, 0.3f});
    world.views.push_back(down);

    world.links.push_back({1, 30, "LDMorts.wam"});
    world.links.push_back({40, 10, "pmagi.wam"});
    AddPaleoHeartsView(world);
    return world;
}

std::vector<SprPicture> PaleoThrowSprites(int p_Width, int p_Steps, std::uint32_t p_Colour, bool p_Round) {
    // Sprites are placed on a 4:3 screen, so a width of 640 gives a height of 480.
    const int height = p_Width * 3 / 4;
    std::vector<SprPicture> sprites;
    for (int k = 0; k < p_Steps; ++k) {
        // t runs from 0 to 1 over the steps. max(1, ...) keeps a single step at t = 0 instead of
        // dividing by zero.
        const float t = static_cast<float>(k) / static_cast<float>(std::max(1, p_Steps - 1));
        // Sizes shrink from a fifth of the width down to at least 4: at 640, step 0 is 128 square
        // and the last step is 4.
        const int size = std::max(4, static_cast<int>((1.0f - t) * static_cast<float>(p_Width) / 5.0f));
        SprPicture p = BlankPicture(size, size);
        // A disc: every pixel whose centre lies within r of the square's centre.
        if (p_Round) {
            const float r = static_cast<float>(size) / 2.0f;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (std::hypot(static_cast<float>(x) + 0.5f - r, static_cast<float>(y) + 0.5f - r) <= r)
                        p.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + x] = p_Colour;
        } else {
            // A diagonal stick from bottom-left to top-right, three pixels thick; clamping folds
            // the extra pixels back in at both ends.
            for (int i = 0; i < size; ++i)
                for (int d = -1; d <= 1; ++d) {
                    const int x = std::clamp(i + d, 0, size - 1);
                    p.Pixels[static_cast<std::size_t>(size - 1 - i) * static_cast<std::size_t>(size) + x] =
                        p_Colour;
                }
        }
        // The centre slides from below and right of the screen centre to the centre itself. At
        // 640, step 0 aims at (426, 432), so X = 362, and Y is clamped from 368 to 480 - 128 =
        // 352.
        const int cx = p_Width / 2 + static_cast<int>((1.0f - t) * static_cast<float>(p_Width) / 6.0f);
        const int cy = height / 2 + static_cast<int>((1.0f - t) * static_cast<float>(height) / 2.5f);
        p.X = std::clamp(cx - size / 2, 0, p_Width - size);
        p.Y = std::clamp(cy - size / 2, 0, height - size);
        sprites.push_back(std::move(p));
    }
    return sprites;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> PaleoThrowBanks() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> banks;
    for (int width : {640, 800, 1024}) {
        const std::string w = std::to_string(width);
        // At 1024 the spear-thrower and stone banks end in .SPR, while the spear bank keeps .spr
        // at every width.
        const std::string upper = width == 1024 ? ".SPR" : ".spr";
        banks.emplace_back("Lance" + w + ".spr", WriteSpriteFile(PaleoThrowSprites(width, 26, 0xFFC0A060)));
        banks.emplace_back("propulseur" + w + upper,
                           WriteSpriteFile(PaleoThrowSprites(width, 26, 0xFFE0E0E0)));
        banks.emplace_back("CaillouTigre" + w + upper,
                           WriteSpriteFile(PaleoThrowSprites(width, 21, 0xFF808080, true)));
    }
    return banks;
}

} // namespace tools

// The star room and the market of the demo.
#include "tools/demo/told_worlds.h"

#include "tools/demo/paleo_world.h"
#include "tools/writers/picture_paint.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/sprite_writer.h"

#include <cstdio>
#include <tuple>

namespace tools {
namespace {

// Pi to float precision; the headings below and the star step derive from it.
constexpr float Pi = 3.14159265f;
// Heading pi/2 looks along +z, the way a view looks when entered; Behind is the opposite heading,
// -pi/2.
constexpr float Ahead = Pi / 2.0f;
constexpr float Behind = -Pi / 2.0f;
constexpr float StarStep = 2.0f * Pi / 43.0f;

} // namespace

// Star n lies at heading -n x StarStep at eye level: star 0 at heading 0, star 1 at about -0.146,
// star 42 at about -6.137, one step short of a full turn.
PuzzleSpot PmagiStarSpot(int p_Star) {
    return {-StarStep * static_cast<float>(p_Star), 0.0f};
}

PuzzleWorld PmagiWorld() {
    PuzzleWorld world;
    world.wam = "pmagi.wam";
    world.place = "pmagi";
    PuzzleView room;
    room.id = 10;
    // The 43 star zones are kind 3, so their ids are left 0 and come from the name tables; "%.2d"
    // pads the number to two digits, giving PMA_ZONE_ETOILE00 to PMA_ZONE_ETOILE42.
    for (int n = 0; n < 43; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "PMA_ZONE_ETOILE%.2d", n);
        room.zones.push_back({3, 0, name, PmagiStarSpot(n), 0.06f});
    }
    // The stars picture starts on star 0 and its heading falls by StarStep at each frame, so frame
    // k lands on PmagiStarSpot(k), the zone of star k; untimed, one frame per star.
    PuzzleAnimation stars;
    stars.defName = "PMA_ETOILESLIGHT";
    stars.prefix = "ET";
    stars.vue = 10;
    stars.spot = PmagiStarSpot(0);
    stars.turn = StarStep;
    stars.frames = 43;
    stars.timed = 0;
    stars.half = 8;
    stars.colour = 0xFFFFF0A0;
    room.animations.push_back(stars);
    // Copied from the stars picture, so it keeps their view, kind and untimed frame table; its 105
    // frames of 2 pi / 105 each also make one full turn.
    PuzzleAnimation links = stars;
    links.defName = "PMA_LIENSLIGHT";
    links.prefix = "LI";
    links.spot = {0.0f, 0.3f};
    links.turn = 2.0f * Pi / 105.0f;
    links.frames = 105;
    links.half = 4;
    links.colour = 0xFF80C0FF;
    room.animations.push_back(links);
    // The view zone to view 9 and the two link zones: the link zones' ids 5 and 40 must match the
    // zone fields of the PuzzleLink records pushed at the end, which name the files they lead to.
    room.zones.push_back({1, 9, "", {Ahead, 0.9f}, 0.2f});
    room.zones.push_back({2, 5, "", {Ahead, -0.9f}, 0.2f});
    room.zones.push_back({2, 40, "", {Behind, -0.9f}, 0.2f});
    world.views.push_back(room);
    PuzzleView hall;
    hall.id = 9;
    hall.zones.push_back({1, 10, "", {Ahead, 0.0f}, 0.3f});
    hall.zones.push_back({2, 1, "", {Behind, 0.0f}, 0.3f});
    world.views.push_back(hall);
    // Each record pairs a kind-2 zone of view 10 or 9 with the world file where the view of that
    // id is entered.
    world.links.push_back({10, 5, "mmarchd.wam"});
    world.links.push_back({10, 40, "paleo.wam"});
    world.links.push_back({9, 1, "interdim.wam"});
    return world;
}

PuzzleWorld MmarchdWorld() {
    PuzzleWorld world;
    world.wam = "mmarchd.wam";
    world.place = "marche";
    // Views 5, 11 and 12 are built in that order; only view 5 holds the guard and the stone zone.
    for (std::int32_t id : {5, 11, 12}) {
        PuzzleView view;
        view.id = id;
        if (id == 5) {
            for (int n = 0; n < 5; ++n) {
                // The guard's five animations share one owner and spot; number n + 1 becomes the
                // digit of each file name. Only the first (8 frames) starts visible; the four
                // 12-frame ones start hidden.
                PuzzleAnimation guard;
                guard.defName = "MMA_GARDE";
                guard.prefix = "GD";
                guard.kind = 1;
                guard.vue = 5;
                guard.number = n + 1;
                guard.spot = {Ahead + 0.3f, 0.0f};
                guard.frames = n == 0 ? 8 : 12;
                guard.visible = n == 0 ? 1 : 0;
                guard.half = 20;
                // Each animation is shaded a little lighter so they can be told apart: n = 4 adds
                // 0x00804000, giving 0xFFB090C0, with no carry between channels.
                guard.colour = 0xFF3050C0 + static_cast<std::uint32_t>(n) * 0x00201000;
                view.animations.push_back(guard);
            }
            view.zones.push_back({3, 0, "MMA_ZONE_PIERRE", {Ahead, 0.0f}, 0.15f});
            view.zones.push_back({2, 10, "", {Behind, 0.0f}, 0.3f});
            view.zones.push_back({1, 11, "", {0.0f, 0.0f}, 0.3f});
        } else {
            // Views 11 and 12 lead ahead to each other and back behind to view 5.
            view.zones.push_back({1, id == 11 ? 12 : 11, "", {Ahead, 0.0f}, 0.3f});
            view.zones.push_back({1, 5, "", {Behind, 0.0f}, 0.3f});
        }
        world.views.push_back(view);
    }
    // Matches the link zone of id 10 in view 5.
    world.links.push_back({5, 10, "pmagi.wam"});
    return world;
}

// A function-local static, built once; InterdimWorld reads indices 0 to 15, so the list must keep
// sixteen names.
const std::vector<std::string>& InterdimBubbles() {
    static const std::vector<std::string> bubbles = {
        "INT_BULLESNETTES",   "INT_BULLESMOYENNES",   "INT_BULLESFLOUES",     "INT_BULLENETFIN",
        "INT_BULLEF2FIN",     "INT_BULLEF3FIN",       "INT_BULLENETCOMPLEXE", "INT_BULLEFLOUCOMPLEXE",
        "INT_BULLENETMARAIS", "INT_BULLENETMAGICIEN", "INT_BULLEF2MARAIS",    "INT_BULLEF2MAGICIEN",
        "INT_BULLEF3MARAIS",  "INT_BULLEF3MAGICIEN",  "INT_BULLENETCOULOIR",  "INT_BULLEFLOUCOULOIR"};
    return bubbles;
}

PuzzleWorld InterdimWorld() {
    PuzzleWorld world;
    world.wam = "interdim.wam";
    world.place = "interdim";
    PuzzleView bubbles;
    bubbles.id = 1;
    for (int b = 0; b < 16; ++b) {
        const std::string& name = InterdimBubbles()[static_cast<std::size_t>(b)];
        PuzzleAnimation a;
        a.defName = name;
        // Prefixes BA to BP: 'A' + b gives each bubble its own second letter.
        a.prefix = std::string{'B', static_cast<char>('A' + b)};
        a.vue = 1;
        // Headings spread evenly from Ahead - 0.6 (bubble 0) to Ahead + 0.6 (bubble 15); pitch
        // cycles 0, 0.1, 0.2 with b % 3.
        a.spot = {Ahead - 0.6f + 0.08f * static_cast<float>(b), 0.1f * static_cast<float>(b % 3)};
        a.half = 10;
        // Sharp bubbles bright, blurred ones pale.
        const bool sharp = name.find("NET") != std::string::npos;
        a.colour = sharp ? 0xFF60A0FF : 0xFFB0C8E0;
        bubbles.animations.push_back(a);
    }
    bubbles.zones.push_back({1, 8, "", {Ahead, -0.6f}, 0.2f});
    bubbles.zones.push_back({2, 9, "", {Behind, 0.0f}, 0.3f});
    bubbles.zones.push_back({2, 10, "", {0.0f, 0.0f}, 0.3f});
    world.views.push_back(bubbles);
    PuzzleView dolphin;
    dolphin.id = 8;
    // The dolphin's two animations share the owner INT_DAUPHIN; only number 2 starts visible.
    for (int n = 1; n <= 2; ++n) {
        PuzzleAnimation a;
        a.defName = "INT_DAUPHIN";
        a.prefix = "DA";
        a.kind = 1;
        a.vue = 8;
        a.number = n;
        a.spot = {Ahead, 0.0f};
        a.frames = 10;
        a.visible = n == 2 ? 1 : 0;
        a.half = 24;
        a.colour = 0xFF40A0B0;
        dolphin.animations.push_back(a);
    }
    dolphin.zones.push_back({1, 1, "", {Behind, 0.0f}, 0.3f});
    dolphin.zones.push_back({3, 0, "INT_ZONE_DAUPHIN", {Ahead, 0.0f}, 0.2f});
    world.views.push_back(dolphin);
    // Views 2 to 7, where the skull's jump lands, lead to the bubbles and on around the ring.
    for (std::int32_t id = 2; id <= 7; ++id) {
        PuzzleView landing;
        landing.id = id;
        landing.zones.push_back({1, 1, "", {0.0f, 0.0f}, 0.3f});
        // Behind each landing view is the view two further on in the ring 2 to 7: 2 leads to 4, 5
        // to 7, 6 wraps to 2 and 7 to 3.
        landing.zones.push_back({1, id % 6 + 2, "", {Behind, 0.0f}, 0.3f});
        world.views.push_back(landing);
    }
    // Match the link zones 9 and 10 of view 1.
    world.links.push_back({1, 9, "pmagi.wam"});
    world.links.push_back({1, 10, "rhea.wam"});
    return world;
}

PuzzleWorld RheaWorld() {
    PuzzleWorld world;
    world.wam = "rhea.wam";
    world.place = "rhea";
    for (std::int32_t id = 10; id <= 13; ++id) {
        PuzzleView view;
        view.id = id;
        // Each tuple gives one character's owner name, prefix, heading and colour; the old man
        // stands 0.3 right of ahead, the old woman 0.3 left.
        for (const auto& [name, prefix, heading, colour] :
             {std::tuple{"INT_VIEUX", "VX", Ahead + 0.3f, 0xFF806040u},
              std::tuple{"INT_VIEILLE", "VL", Ahead - 0.3f, 0xFFA06080u}}) {
            PuzzleAnimation a;
            a.defName = name;
            a.prefix = prefix;
            a.kind = 1;
            a.vue = id;
            a.spot = {heading, 0.0f};
            a.frames = 4;
            a.colour = colour;
            a.action = 2; // talked to: the subjects the unit enabled
            view.animations.push_back(a);
        }
        // The four views form a chain: forward at heading 0 except from view 13, back at heading
        // Pi except from view 10.
        if (id < 13) view.zones.push_back({1, id + 1, "", {0.0f, 0.0f}, 0.3f});
        if (id > 10) view.zones.push_back({1, id - 1, "", {Pi, 0.0f}, 0.3f});
        world.views.push_back(view);
    }
    // front() is view 10, the first pushed; its link zone of id 1 matches the record to
    // interdim.wam.
    world.views.front().zones.push_back({2, 1, "", {Behind, 0.0f}, 0.3f});
    world.views.front().zones.push_back({3, 0, "RHE_ZONE_VIEUX", {Ahead + 0.3f, 0.0f}, 0.15f});
    world.links.push_back({10, 1, "interdim.wam"});
    return world;
}

// Thirteen subjects; SubjectSprites gives subject n the parameter n + 1, so the hub's take
// parameters 1 to 13.
std::vector<std::string> HubSubjects() {
    return {"DIAL_INT_HOGGAR",  "DIAL_INT_BAGDAD", "DIAL_INT_PALEO",  "DIAL_INT_COULOIR", "DIAL_INT_DAUPHIN",
            "DIAL_INT_CRANE",   "DIAL_INT_VIEUX",  "DIAL_INT_TARGUI", "DIAL_INT_OMEGA",   "DIAL_INT_HUMANITE",
            "DIAL_INT_HEROINE", "DIAL_INT_EXPAND", "DIAL_INT_BOSS"};
}

const std::vector<std::string>& RheaSubjects() {
    static const std::vector<std::string> subjects = {"DIAL_INT_OMEGA",    "DIAL_INT_VIEUX",
                                                      "DIAL_INT_HUMANITE", "DIAL_INT_EXPAND",
                                                      "DIAL_INT_CRANE",    "DIAL_INT_HEROINE"};
    return subjects;
}

void RheaAnswerBlock(ChapterWriter& p_Chapter, int p_Label) {
    // The whole block is guarded by a subject having been chosen (SUJET above 0).
    p_Chapter.Label(p_Label).Con("(SUJET>0)");
    // For each character and each subject index k from 0, the pair sets flag 877 to tens + k + 1:
    // INT_VIEILLE asked about RheaSubjects()[2] (DIAL_INT_HUMANITE) sets 23.
    for (const auto& [perso, tens] : {std::pair{"INT_VIEUX", 10}, {"INT_VIEILLE", 20}})
        for (std::size_t k = 0; k < RheaSubjects().size(); ++k)
            p_Chapter.Con(std::string("(CLICPERSO=") + perso + ")&(SUJET=" + RheaSubjects()[k] + ")")
                .Set("(FLAG877=" + std::to_string(tens + static_cast<int>(k) + 1) + ")");
}

std::vector<SprPicture> SubjectSprites(int p_Size) {
    // The letter of each parameter's subject: the hub's from 1 in order, then the merchant's two.
    std::string letters(16, ' ');
    const std::vector<std::string> hub = HubSubjects();
    for (std::size_t n = 0; n < hub.size(); ++n)
        letters[n + 1] = hub[n][hub[n].rfind('_') + 1];
    // Parameters 14 and 15 are the merchant's subjects; without these two lines their tiles would
    // stay blank.
    letters[DemoMerchantSubjectParams[0]] = 'P';
    letters[DemoMerchantSubjectParams[1]] = 'V';
    std::vector<SprPicture> sprites;
    for (int n = 0; n < 16; ++n) {
        // A tile of the subject's own hue, framed, with its letter twice the font's size.
        SprPicture p = BlankPicture(p_Size, p_Size, 0xFF000000u | DistinctHue(n));
        for (int y = 0; y < p_Size; ++y)
            for (int x = 0; x < p_Size; ++x)
                if (x < 2 || y < 2 || x >= p_Size - 2 || y >= p_Size - 2) PutPixel(p, x, y, 0xFF202020u);
        // Scale 2 for the 52 size, 3 for 64 and 80; the glyph's origin is set 4 x scale left of
        // and 8 x scale above the centre, e.g. (18, 10) at size 52.
        const int scale = p_Size >= 64 ? 3 : 2;
        PaintGlyph(p, letters[static_cast<std::size_t>(n)], p_Size / 2 - 4 * scale, p_Size / 2 - 8 * scale,
                   scale, 0xFF101010u);
        sprites.push_back(p);
    }
    return sprites;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> SubjectBanks() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> banks;
    // Six banks in all: for each size, one for Hoggar and one for Inter, both from the same
    // pictures.
    for (const auto& [suffix, size] : {std::pair{"52", 52}, {"64", 64}, {"80", 80}})
        for (const char* world : {"Hoggar", "Inter"})
            banks.emplace_back(std::string(world) + "Sujets" + suffix + ".spr",
                               WriteSpriteFile(SubjectSprites(size)));
    return banks;
}

std::vector<SprPicture> MarketStoneSprites(int p_Width) {
    // The stone's frames come from the paleo throw frames, 40 of them, in grey.
    return PaleoThrowSprites(p_Width, 40, 0xFFA0A0A0);
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> MarketStoneBanks() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> banks;
    // One bank per window width, 640, 800 and 1024, named by its width.
    for (int width : {640, 800, 1024})
        banks.emplace_back("PierreVoleur" + std::to_string(width) + ".spr",
                           WriteSpriteFile(MarketStoneSprites(width)));
    return banks;
}

} // namespace tools

// The overlays' art and the worlds of the star dial and the hub for the demo.
#include "tools/demo/hand_puzzle_demo.h"

#include "tools/writers/picture_paint.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/sprite_writer.h"

#include <iterator>
#include <tuple>

namespace tools {
namespace {

// Alpha byte at full. Box and Inset colours are given without it and ORed with this, while the
// colours passed to Picture already carry 0xFF in their top byte.
constexpr std::uint32_t Opaque = 0xFF000000u;
// Headings are in radians, a quarter turn apart. A spot pairs one of them with a pitch.
constexpr float Ahead = 1.5707964f;
constexpr float Behind = -1.5707964f;
constexpr float Left = 3.1415927f;
constexpr float Right = 0.0f;

// A filled rectangle with a lighter border, so that neighbours can be told apart.
SprPicture Box(int p_Width, int p_Height, std::uint32_t p_Colour) {
    // Fills the whole picture, then overwrites the first and last row and column in white, so a 36
    // x 36 box keeps a 34 x 34 coloured inside. Width and height must be at least 1 for the border
    // writes to land inside.
    SprPicture p = BlankPicture(p_Width, p_Height, Opaque | p_Colour);
    for (int x = 0; x < p_Width; ++x) {
        PutPixel(p, x, 0, Opaque | 0xFFFFFF);
        PutPixel(p, x, p_Height - 1, Opaque | 0xFFFFFF);
    }
    for (int y = 0; y < p_Height; ++y) {
        PutPixel(p, 0, y, Opaque | 0xFFFFFF);
        PutPixel(p, p_Width - 1, y, Opaque | 0xFFFFFF);
    }
    return p;
}

// A picture of p_Width x p_Height, transparent but for a box at (x, y): drawn at the screen
// centre it shows the box there.
SprPicture Inset(int p_Width, int p_Height, int p_X, int p_Y, int p_BoxWidth, int p_BoxHeight,
                 std::uint32_t p_Colour) {
    // The box is copied pixel by pixel from its row-major Pixels (index y * width + x), border
    // included, so it must fit. For example, JewelCaseBank's third gem ends at x 170 + 40 = 210
    // and y 60 + 40 = 100, inside 240 x 160.
    SprPicture p = BlankPicture(p_Width, p_Height);
    const SprPicture box = Box(p_BoxWidth, p_BoxHeight, p_Colour);
    for (int y = 0; y < p_BoxHeight; ++y)
        for (int x = 0; x < p_BoxWidth; ++x)
            PutPixel(p, p_X + x, p_Y + y, box.Pixels[static_cast<std::size_t>(y) * p_BoxWidth + x]);
    return p;
}

// Scales each of the three low bytes by (p_Steps - p_Step / 2) / p_Steps with integer division, so
// brightness drops only every second step. With 20 steps, frame 19 keeps 11/20 and 0xE0 (224)
// becomes 123. The top byte is dropped here, and Box ORs the alpha back in.
std::uint32_t Darker(std::uint32_t p_Colour, int p_Step, int p_Steps) {
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const auto channel = ((p_Colour >> shift) & 0xFF) * static_cast<std::uint32_t>(p_Steps - p_Step / 2) /
                             static_cast<std::uint32_t>(p_Steps);
        out |= channel << shift;
    }
    return out;
}

// Sprite 0 is the 560 x 420 board, sprites 1 to 5 and 6 to 10 are two sets of 36 x 36 squares in
// two colours. The push order fixes each sprite's index in the written file.
std::vector<std::uint8_t> MapBank() {
    std::vector<SprPicture> s{Box(560, 420, 0x705830)};
    for (int k = 0; k < 5; ++k)
        s.push_back(Box(36, 36, 0xC08040));
    for (int k = 0; k < 5; ++k)
        s.push_back(Box(36, 36, 0xF0E060));
    return WriteSpriteFile(s);
}

// Sprite 0 is the case. Sprites 1 to 3 are case-sized and transparent but for one gem each at x
// 30, 100 and 170, so each gem drawn at the case's origin lands in place.
std::vector<std::uint8_t> JewelCaseBank() {
    std::vector<SprPicture> s{Box(240, 160, 0x402060)};
    const std::uint32_t gems[3] = {0x2040E0, 0xE02030, 0x20C050};
    for (int i = 0; i < 3; ++i)
        s.push_back(Inset(240, 160, 30 + 70 * i, 60, 40, 40, gems[i]));
    return WriteSpriteFile(s);
}

// Indices 0 and 1 are two 260 x 180 backgrounds, 2 and 3 two 60 x 40 pieces and 4 a 1 x 1 blank.
// Indices 5 to 24 are the twenty frames fading by Darker, 25 sprites in all.
std::vector<std::uint8_t> ScarabBank() {
    std::vector<SprPicture> s{Box(260, 180, 0x604020), Box(260, 180, 0x806040), Box(60, 40, 0xD0D0D0),
                              Box(60, 40, 0xF0C020), BlankPicture(1, 1)};
    for (int frame = 0; frame < 20; ++frame)
        s.push_back(Box(60, 40, Darker(0x30A0E0, frame, 20)));
    return WriteSpriteFile(s);
}

// Four buttons of 14, 15, 15 and 15 frames fill indices 0 to 58 in that order, each fading over
// its own count. The two 360 x 480 panels follow at 59 and 60, so changing a frame count moves
// them.
std::vector<std::uint8_t> RemoteBank() {
    std::vector<SprPicture> s;
    const std::uint32_t colours[4] = {0xE04040, 0x40E040, 0x4040E0, 0xE0E040};
    const int frames[4] = {14, 15, 15, 15};
    for (int b = 0; b < 4; ++b)
        for (int f = 0; f < frames[b]; ++f)
            s.push_back(Box(32, 32, Darker(colours[b], f, frames[b])));
    s.push_back(Box(360, 480, 0x303030));
    s.push_back(Box(360, 480, 0x505050));
    return WriteSpriteFile(s);
}

// View p_Id gets a kind-1 zone ahead to the next id unless it is p_Last, and one behind to the
// previous id unless it is p_First. In RowView(1, 1, 4), view 1 has only the way ahead and view 4
// only the way back.
PuzzleView RowView(std::int32_t p_Id, std::int32_t p_First, std::int32_t p_Last) {
    PuzzleView view;
    view.id = p_Id;
    if (p_Id < p_Last) view.zones.push_back({1, p_Id + 1, "", {Ahead, 0.0f}, 0.3f});
    if (p_Id > p_First) view.zones.push_back({1, p_Id - 1, "", {Behind, 0.0f}, 0.3f});
    return view;
}

// timed starts at 0 and endFrame at the frame count. Callers change timed or visible on the
// returned copy before pushing it.
PuzzleAnimation Picture(const std::string& p_Name, const std::string& p_Prefix, std::int32_t p_Vue,
                        PuzzleSpot p_Spot, std::int32_t p_Frames, std::uint32_t p_Colour,
                        std::int32_t p_Half = 16) {
    PuzzleAnimation a;
    a.defName = p_Name;
    a.prefix = p_Prefix;
    a.vue = p_Vue;
    a.spot = p_Spot;
    a.frames = p_Frames;
    a.timed = 0;
    a.endFrame = p_Frames;
    a.half = p_Half;
    a.colour = p_Colour;
    return a;
}

// The chest, the scale and the ten feathers of view 3; the lid's opening is the fourth entry.
void AddFeathers(PuzzleView& p_View) {
    const std::int32_t v = p_View.id;
    p_View.animations.push_back(Picture("LDM_COUVERCLE", "CV", v, {Right, -0.3f}, 15, 0xFF806040, 30));
    p_View.animations.push_back(Picture("LDM_PLUMES", "PL", v, {Right, -0.2f}, 2, 0xFFF0F0F0, 20));
    p_View.animations.push_back(Picture("LDM_BALANCE", "BA", v, {Left, 0.1f}, 2, 0xFFC0A060, 30));
    // Timed and starting hidden, unlike the three pictures before it, which keep Picture's
    // defaults.
    PuzzleAnimation opening = Picture("LDM_OUVERTURE", "OU", v, {Right, -0.3f}, 8, 0xFFA07050, 30);
    opening.timed = 1;
    opening.visible = 0;
    p_View.animations.push_back(opening);
    // Feather k sits at heading Left + 0.05 (k - 5), from Left - 0.25 for k = 0 to Left + 0.2 for
    // k = 9. Each is named LDM_PLUMEk with prefix Pk.
    for (int k = 0; k < 10; ++k)
        p_View.animations.push_back(Picture("LDM_PLUME" + std::to_string(k), "P" + std::to_string(k), v,
                                            {Left + 0.05f * static_cast<float>(k - 5), -0.1f}, 4, 0xFFE0E0FF,
                                            6));
    // Kind-3 zones with id 0 are told apart only by their names. The two pan zones lie 0.2 either
    // side of Left.
    p_View.zones.push_back({3, 0, "LDM_COUVERCLEPLUMES", {Right, -0.3f}, 0.15f});
    p_View.zones.push_back({3, 0, "LDM_ACCROCHEBALANCE", {Left, 0.35f}, 0.1f});
    p_View.zones.push_back({3, 0, "LDM_BALANCEG", {Left + 0.2f, -0.1f}, 0.08f});
    p_View.zones.push_back({3, 0, "LDM_BALANCED", {Left - 0.2f, -0.1f}, 0.08f});
}

// Tile n of a set is drawn above place n; its place zones run along a row of the wall.
void AddIsisWall(PuzzleView& p_View) {
    std::vector<PuzzleZone> places;
    for (const auto& [set, prefix, zone, pitch] :
         {std::tuple{4, "LDM_ISISKI", "LDM_ZNKI_", 0.2f}, std::tuple{5, "LDM_ISISKS", "LDM_ZNKS_", -0.2f}})
        for (int n = 0; n < 12; ++n) {
            // Place n of a row sits at heading Ahead - 0.5 + 0.09 n, from Ahead - 0.5 to Ahead +
            // 0.49 over twelve places. Set 4 is at pitch 0.2 and set 5 at -0.2.
            const PuzzleSpot spot{Ahead + 0.09f * static_cast<float>(n) - 0.5f, pitch};
            // Frame p of every tile lies on place p: the tile is drawn where it stands.
            PuzzleAnimation tile =
                Picture(prefix + std::to_string(n), std::string(set == 4 ? "I" : "S") + "ABCDEFGHIJKL"[n],
                        p_View.id, {Ahead - 0.5f, pitch}, 12, set == 4 ? 0xFFD0B070 : 0xFF70B0D0, 10);
            // Every tile is laid at place 0's spot and turns 0.09 per frame, the same magnitude as
            // the place spacing. Its prefix is the set's letter then the tile's: IC for set 4,
            // tile 2.
            tile.turn = -0.09f;
            p_View.animations.push_back(tile);
            // Places are zones of the set's own kind, which the names do not number: their id
            // is written here, and must not be 0, which reads as no click.
            places.push_back({set, n + 1, zone + std::to_string(n), spot, 0.04f});
        }
    // Before the way on ahead, which the click at the wall's middle would find first.
    p_View.zones.insert(p_View.zones.begin(), places.begin(), places.end());
}

// The scale's view: what stands at positions 2 to 6 matters.
void AddScale(PuzzleView& p_View) {
    // Only the resting scale and the fish are timed; the others keep Picture's timed 0. The push
    // order is the order of the view's animation list.
    const std::int32_t v = p_View.id;
    p_View.animations.push_back(Picture("LDM_FRESQUE1", "F1", v, {Left, 0.3f}, 1, 0xFF605040));
    p_View.animations.push_back(Picture("LDM_FRESQUE2", "F2", v, {Left, -0.3f}, 1, 0xFF504060));
    PuzzleAnimation resting = Picture("LDM_BALANCE_PR", "BP", v, {Ahead, 0.0f}, 4, 0xFFC0A060, 30);
    resting.timed = 1;
    p_View.animations.push_back(resting);
    p_View.animations.push_back(Picture("LDM_BALANCEPE", "BE", v, {Ahead, 0.0f}, 12, 0xFFE0C080, 30));
    p_View.animations.push_back(Picture("LDM_PESEE2", "E2", v, {Ahead, 0.3f}, 12, 0xFFA08060, 12));
    // A still picture, drawn whenever the fish is shown.
    PuzzleAnimation fish = Picture("LDM_POISSON2", "PO", v, {Right, -0.2f}, 1, 0xFF80C0E0, 14);
    fish.timed = 1;
    p_View.animations.push_back(fish);
    p_View.animations.push_back(Picture("LDM_PESEE3", "E3", v, {Ahead, -0.3f}, 12, 0xFFA06080, 12));
}

// The ten feathers again under their view-3 names, now one-frame pictures all at one spot, with a
// single named zone over them.
void AddJudgement(PuzzleView& p_View) {
    for (int k = 0; k < 10; ++k)
        p_View.animations.push_back(Picture("LDM_PLUME" + std::to_string(k), "P" + std::to_string(k),
                                            p_View.id, {Ahead, 0.0f}, 1, 0xFFE0E0FF, 8));
    p_View.zones.push_back({3, 0, "LDM_ZONE_PLUME", {Ahead, 0.0f}, 0.1f});
}

} // namespace

// The row is linked in list order, so reordering the array relinks the views.
void AddLdmPictureViews(PuzzleWorld& p_World) {
    const std::int32_t row[] = {2, 3, 4, 7, 8, 9, 10, 11, 20};
    const std::size_t count = std::size(row);
    // After the chest's views.
    std::vector<PuzzleView> views;
    for (std::size_t i = 0; i < count; ++i) {
        PuzzleView view;
        view.id = row[i];
        // Each view but the last (20) leads ahead to the next in the row.
        if (i + 1 < count) view.zones.push_back({1, row[i + 1], "", {Ahead, 0.0f}, 0.3f});
        // The first view (2) leads back to 27 instead of to a view of the row.
        view.zones.push_back({1, i == 0 ? 27 : row[i - 1], "", {Behind, 0.0f}, 0.3f});
        // The chest seen from the views beside it.
        if (view.id == 2 || view.id == 4)
            view.animations.push_back(
                Picture("LDM_COUVERCLE", "CV", view.id, {Right, -0.3f}, 15, 0xFF806040, 12));
        if (view.id == 3) AddFeathers(view);
        if (view.id == 10) AddIsisWall(view);
        if (view.id == 11) AddScale(view);
        if (view.id == 20) AddJudgement(view);
        views.push_back(view);
    }
    // Appended after the views already in p_World. Nothing checks for ids already present.
    p_World.views.insert(p_World.views.end(), views.begin(), views.end());
    // Every view with id 27 gets the way right into view 2. If there is none, the row can be left
    // from 2 but not entered.
    for (PuzzleView& view : p_World.views)
        if (view.id == 27) view.zones.push_back({1, 2, "", {Right, 0.0f}, 0.3f});
}

// Element e lies at heading Ahead + 0.45 - 0.3 e and pitch -0.2: element 0 at Ahead + 0.45,
// element 3 at Ahead - 0.45.
PuzzleSpot HeartsElementSpot(int p_Element) {
    return {Ahead + 0.45f - 0.3f * static_cast<float>(p_Element), -0.2f};
}

void AddPaleoHeartsView(PuzzleWorld& p_World) {
    static const char* const hearts[] = {"PAL_COEUR_CERF", "PAL_COEUR_AVROCH", "PAL_COEUR_CHEVAL",
                                         "PAL_COEUR_BOUQUETIN"};
    static const char* const zones[] = {"PAL_ZFEU", "PAL_ZAIR", "PAL_ZEAU", "PAL_ZTERRE"};
    PuzzleView view;
    view.id = 5;
    for (int e = 0; e < 4; ++e)
        view.zones.push_back({3, 0, zones[e], HeartsElementSpot(e), 0.1f});
    // Frame e of a heart lies on element e; the four hearts stand apart by their height.
    for (int h = 0; h < 4; ++h) {
        // Every heart starts at element 0's heading and turns 0.3 per frame, the magnitude of the
        // elements' spacing. Pitches of -0.26, -0.22, -0.18 and -0.14 keep the hearts apart.
        // Colour h adds 0x100800 h, so heart 3 is 0xFFF03830, with no channel carrying into the
        // next.
        PuzzleAnimation heart =
            Picture(hearts[h], std::string("C") + static_cast<char>('A' + h), 5,
                    {HeartsElementSpot(0).heading, -0.26f + 0.04f * static_cast<float>(h)}, 4,
                    0xFFC02030 + 0x00100800u * static_cast<std::uint32_t>(h), 5);
        heart.turn = 0.3f;
        view.animations.push_back(heart);
    }
    // The way back to view 40. The loop below adds the matching way in from 40, and adds nothing
    // if the world has no view 40.
    view.zones.push_back({1, 40, "", {Behind, 0.0f}, 0.3f});
    p_World.views.push_back(view);
    for (PuzzleView& other : p_World.views)
        if (other.id == 40) other.zones.push_back({1, 5, "", {Left, 0.0f}, 0.2f});
}

// Views 1 to 4 are pushed first, so the reference to view 1 is taken after the last push_back and
// cannot be invalidated by a reallocation.
PuzzleWorld CFunerWorld() {
    PuzzleWorld world;
    world.wam = "CFuner.wam";
    world.place = "cfuner";
    for (std::int32_t id = 1; id <= 4; ++id)
        world.views.push_back(RowView(id, 1, 4));
    PuzzleView& dial = world.views.front();
    // Set field by field to the same values Picture would give with a half of 30.
    PuzzleAnimation star;
    star.defName = "CHF_ETOILE01";
    star.prefix = "CE";
    star.vue = 1;
    star.spot = {Ahead, 0.25f};
    star.frames = 5;
    star.timed = 0;
    star.endFrame = 5;
    star.half = 30;
    star.colour = 0xFFF0D040;
    dial.animations.push_back(star);
    // Two kind-3 zones, 0.35 either side of the star's heading.
    dial.zones.push_back({3, 0, "CHF_ETOILEZONEG", {Ahead + 0.35f, 0.0f}, 0.12f});
    dial.zones.push_back({3, 0, "CHF_ETOILEZONED", {Ahead - 0.35f, 0.0f}, 0.12f});
    // The kind-2 zone and the link record both name view 29 of LDMorts.wam. The link's first field
    // is this view, 1.
    dial.zones.push_back({2, StarDialEntryVue, "", {Left, 0.0f}, 0.3f});
    world.links.push_back({1, StarDialEntryVue, "LDMorts.wam"});
    return world;
}

// Ecrin16 and Ecrin32 get identical content, each from its own JewelCaseBank call.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> HandOverlayBanks() {
    return {
        {"spr/Carte.spr", MapBank()},
        {"spr/GrandCrane.spr", WriteSpriteFile({Box(220, 260, 0xD8D0B0)})},
        {"spr/Ecrin16.spr", JewelCaseBank()},
        {"spr/Ecrin32.spr", JewelCaseBank()},
        {"spr/Scarabee.spr", ScarabBank()},
        {"spr/Telecommande.spr", RemoteBank()},
    };
}

// Each chapter's text is a comment line, then an INIT block that sets one flag. The pairs keep the
// order 500, 52, 607.
std::vector<std::pair<std::int32_t, std::string>> HandOverlayChapters() {
    std::vector<std::pair<std::int32_t, std::string>> chapters;
    for (const auto& [number, flag] :
         {std::pair{500, "(FLAG950=1)"}, {52, "(FLAG952=1)"}, {607, "(FLAG957=1)"}}) {
        ChapterWriter chapter;
        chapter.Comment("Kelmora 3 demo: chapter " + std::to_string(number)).Init().Set(flag).FinInit();
        chapters.emplace_back(number, chapter.Text());
    }
    return chapters;
}

std::vector<std::string> HandOverlayStartCommands() {
    return {"(SACADOS=LDM_CARTELIEUX)",
            "(SACADOS=HOG_OBJ_CRANE)",
            "(SACADOS=CHF_ECRIN_SCARABEE)",
            "(SACADOS=CMP_TELECOMMANDE)",
            "(FLAG80=1)",
            "(FLAG891=1)"};
}

std::vector<std::string> HandPuzzleSubjects() {
    return {"DIAL_ECRIN_SCARABEE", "DIAL_SCARABEE",      "DIAL_LARVE",       "DIAL_SCARABEEOR",
            "DIAL_TOUTES_PLUMES",  "DIAL_PLUME_CHOISIE", "DIAL_CLEF_PLUMES", "DIAL_COFFRE_PLUMES",
            "DIAL_BALANCE",        "DIAL_PLACE_BALANCE", "DIAL_GP"};
}

std::vector<std::string> HandPuzzleVariables() {
    return {"TROP_DE_PLUMES", "GP_PAS_VU", "LDM_CHAPITRE_DEPART", "LDM_CHAPITRE_ARRIVEE",
            "LDM_CARREAUENMAIN"};
}

std::vector<std::string> HandPuzzleNames() {
    return {"CHF_OISEAUBOIS", "CHF_COUVERCLE01", "CHF_COUVERCLE02", "LDM_CLEFCOFFRE", "CMP_BAGDAD",
            "CMP_BAGDADFIN",  "CMP_HOGGAR",      "CMP_PALEO",       "CMP_PALEOFIN"};
}

} // namespace tools

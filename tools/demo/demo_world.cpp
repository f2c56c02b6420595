// The demo's world files.
#include "tools/demo/demo_world.h"

#include <cmath>

namespace tools {
namespace {

constexpr float Pi = 3.1415927f;
constexpr float Ahead = Pi / 2.0f; // the heading of +z, where a view looks when entered
constexpr float Right = 0.0f;
constexpr float Behind = -Pi / 2.0f;
constexpr float Left = Pi;
constexpr float Half = 0.35f;

WamVec3 Direction(float p_Heading, float p_Pitch) {
    return {std::cos(p_Pitch) * std::cos(p_Heading), std::sin(p_Pitch),
            std::cos(p_Pitch) * std::sin(p_Heading)};
}

WamVec3 Cross(const WamVec3& a, const WamVec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const WamVec3& a, const WamVec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

WamAnimationSpec Anim(char p_State, int p_Number, int p_Vue, int p_Action, const char* p_Linked) {
    WamAnimationSpec a;
    a.state = p_State;
    a.number = p_Number;
    a.vueC = p_Vue;
    a.vueP = p_Vue;
    a.weight = 1;
    a.action = p_Action;
    a.linked = p_Linked;
    return a;
}

} // namespace

std::vector<WamVec3> DemoSquareZone(float p_Heading, float p_Pitch, float p_Half) {
    const WamVec3 c = Direction(p_Heading, p_Pitch);
    // Two directions across the centre one: along the heading's circle and across it.
    const WamVec3 side = Direction(p_Heading + Pi / 2.0f, 0.0f);
    const WamVec3 up = Cross(c, side);
    const float t = std::tan(p_Half);
    std::vector<WamVec3> corners;
    for (const auto& [s, u] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
        corners.push_back({c.x + t * (s * side.x + u * up.x), c.y + t * (s * side.y + u * up.y),
                           c.z + t * (s * side.z + u * up.z)});
    if (Dot(c, Cross(corners[0], corners[1])) < 0.0f) std::swap(corners[1], corners[3]);
    return corners;
}

std::vector<DemoPanorama> DemoPanoramas() {
    return {{"demo.wam", 1, "vue01.hnm"}, {"demo.wam", 2, "vue02.jp6"},     {"demo.wam", 3, "vue03.tga"},
            {"demo.wam", 4, "vue04.hnm"}, {"demo2.wam", 5, "annexe05.jp6"}, {"demo2.wam", 6, "annexe06.hnm"}};
}

WamWriter DemoWam() {
    WamWriter w("WAM  2.08 demo");
    w.HeaderExt({'K', 'e', 'l', 'm', 'o', 'r', 'a', ' ', 'd', 'e', 'm', 'o'});
    w.Lieu("demo", 1);

    // View 1: ahead to view 2 (forced angles, a movie, a character's transition sprites), the
    // north door as a scenario zone to the right, the link into demo2.wam to the left, an
    // unreported zone behind.
    w.Vue("vue01.hnm", 1)
        .Destination({"traj0102.hnm", 2, 0, 1, Ahead, 0.0f, Ahead, 0.1f})
        .IdSpf("GARDIEN")
        .Zone(1, 2, "", DemoSquareZone(Ahead, 0.0f, Half))
        .Zone(3, 0, "PORTE_NORD", DemoSquareZone(Right, 0.0f, Half))
        .Zone(2, 5, "", DemoSquareZone(Left, 0.0f, Half))
        .Zone(88888, 88888, "", DemoSquareZone(Behind, 0.0f, Half))
        .Bruitage(1);
    // View 2: back to view 1 (no angles: towards the zone, arriving as it left), on to view 3
    // (departure given, arrival not), and an action zone of kind 5.
    w.Vue("vue02.jp6", 2)
        .Destination({"", 1})
        .Destination({"", 3, 0, 0, Right, 0.0f, WamNotGiven, WamNotGiven})
        .Zone(1, 1, "", DemoSquareZone(Behind, 0.0f, Half))
        .Zone(1, 3, "", DemoSquareZone(Right, 0.0f, Half))
        .Zone(5, 105, "", DemoSquareZone(Ahead, -0.6f, 0.2f))
        .Bruitage(1)
        .Bruitage(2);
    // View 3: back to 2 and on to 4 without destinations, the stairs as a scenario zone.
    w.Vue("vue03.tga", 3)
        .Zone(1, 2, "", DemoSquareZone(Left, 0.0f, Half))
        .Zone(1, 4, "", DemoSquareZone(Ahead, 0.0f, Half))
        .Zone(3, 0, "ESCALIER", DemoSquareZone(Ahead, 0.8f, 0.25f))
        .Bruitage(2);
    // View 4: back to 3 (the view in the record's short form).
    w.Vue("vue04.hnm", 4, true).Zone(1, 3, "", DemoSquareZone(Behind, 0.0f, Half)).Bruitage(1);
    w.Lien(1, 5, "demo2.wam");

    WamSonSpec wind;
    wind.id = 1;
    wind.name = "vent";
    // The sound service places a sound by the first two values of its triple, as x and z.
    wind.position = {10.5f, -3.0f, 0.0f};
    wind.weights = {60, 40, 0, 0};
    wind.files = {"vent1.apc", "vent2.apc"};
    w.Son(wind);
    WamSonSpec birds;
    birds.id = 2;
    birds.name = "oiseaux";
    birds.position = {-4.0f, 6.0f, 0.0f};
    birds.weights = {100, 0, 0, 0};
    birds.files = {"oiseaux.apc"};
    w.Son(birds, true);

    // The guard of view 1 stands there all the time, swaying or raising its arm, chosen by
    // weight at the end of each cycle; a click talks to it. No random delay: an animation shows
    // nothing while it waits. Both follow the clock; the arm starts hidden, and is shown when
    // chosen in the sway's place.
    WamAnimationSpec sway = Anim('a', 1, 1, 2, "");
    sway.weight = 100;
    WamAnimationSpec wave = Anim('b', 1, 1, 2, "");
    wave.weight = 50;
    wave.visible = 0;
    // In view 2 the guard, who has followed the player through the movie, stands and calls; in
    // view 4 he waits for the player, and speaks with it there.
    w.Perso("gardien", "GA", 0, "GARDIEN", 1)
        .Animation(sway)
        .Animation(wave)
        .Animation(Anim('c', 1, 4, 2, ""))
        .Animation(Anim('d', 1, 2, 0, ""));
    w.Perso("lampe", "LA", 0, "LAMPE", 2).Animation(Anim('a', 1, 2, 1, ""));
    w.Perso("porte", "PN", 0, "PORTE_NORD", 3)
        .Animation(Anim('a', 1, 1, 3, ""), 32)
        .Animation(Anim('a', 2, 2, 0, ""));
    for (std::uint32_t kind = 0x11; kind <= 0x17; ++kind)
        w.Path(kind, "c:\\kelmora\\demo");
    return w.End();
}

WamWriter DemoWam2() {
    WamWriter w("WAM  2.08 demo annexe");
    w.Lieu("annexe", 2);
    w.Vue("annexe05.jp6", 5)
        .Destination({"", 6})
        .Zone(1, 6, "", DemoSquareZone(Ahead, 0.0f, Half))
        .Zone(2, 1, "", DemoSquareZone(Behind, 0.0f, Half))
        .Zone(3, 0, "FONTAINE", DemoSquareZone(Right, 0.0f, Half))
        .Bruitage(1);
    // View 6: back to 5, and a link ahead into the chest world LDMorts.wam, view 27.
    w.Vue("annexe06.hnm", 6)
        .Zone(1, 5, "", DemoSquareZone(Behind, 0.0f, Half))
        .Zone(2, 27, "", DemoSquareZone(Ahead, 0.0f, Half))
        .Bruitage(1);
    w.Lien(5, 1, "demo.wam");
    w.Lien(6, 27, "LDMorts.wam");
    WamSonSpec fountain;
    fountain.id = 1;
    fountain.name = "fontaine";
    fountain.position = {5.0f, 2.0f, 0.0f};
    fountain.weights = {1, 0, 0, 0};
    fountain.files = {"fontaine.apc"};
    w.Son(fountain);
    w.Perso("marchand", "MA", 0, "MARCHAND", 1).Animation(Anim('a', 1, 5, 2, ""));
    return w.End();
}

std::string DemoCoordText(int p_File) {
    // Each view listens where it stands, x then z: the views of a place a few metres apart.
    if (p_File == 2)
        return "// Kelmora 3 demo: positions of demo2.wam (x z y)\r\n[WarpList]\r\nWarp5 0 0 0\r\n"
               "Warp6 0 12 0\r\n[EndWarpList]\r\n";
    return "// Kelmora 3 demo: positions of demo.wam (x z y)\r\n[WarpList]\r\nWarp1 0 0 0\r\n"
           "Warp2 0 10 0\r\nWarp3 10 10 0\r\nWarp4 10 20 0\r\n[EndWarpList]\r\n"
           "[PersoList]\r\nPerso1 GA001 2 4 0\r\n[EndPersoList]\r\n";
}

} // namespace tools

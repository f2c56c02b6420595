// The demo's route walked world by world as a chain of runs: each step continues a save placed
// where the step before it ended, plays its part of the route by the mouse, and saves. Each step
// checks what it must show (log lines in order, shots) and that its own save lands where, and
// holds what, the saves of the steps that follow it start from, so that the chain is one walk.
#include "tests/e2e/route_start.h"
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_menus.h"
#include "tools/demo/demo_tree.h"
#include "tools/demo/puzzle_world.h"
#include "tools/demo/tower_garden_worlds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using route_start::Bag;
using route_start::Flags;
using route_start::HuntedBag;
using route_start::MouseOnto;
using route_start::RouteStart;
using route_start::SaveText;
using route_start::TakeFromSlot;
using route_start::TakeLast;
using testing_support::Capture;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

struct RouteStep {
    std::string name;
    std::string from; // the step whose closing save this one starts from; empty: none
    RouteStart start;
    std::uint32_t stepMs = 40;
    // Script lines numbered from the pass the game is in the view; the closing save starts at
    // savePass. A step that ends a branch of the route saves nothing: the program is left at
    // pass -savePass.
    std::string lines;
    int savePass = 0;
    std::vector<std::string> logInOrder;
    std::map<int, int> savesFlags = {}; // flags the step's closing save holds
    std::function<void(const ScriptedRun&)> checkShots = {};
    // Set when the step cannot pass until a fault of the demo named here is mended.
    std::string waitsFor = {};
    bool movies = false; // the tree with its movies and the dialogue's clips
};

// A save's world file, view, flags and objects.
struct SavedGame {
    std::string wam;
    int vue = 0;
    std::map<int, int> flags;
    std::vector<std::string> objets;
};

SavedGame ReadSave(const std::string& p_Text) {
    SavedGame saved;
    std::istringstream in(p_Text);
    std::string line;
    const auto value = [&] { return line.substr(line.find('=') + 2); };
    while (std::getline(in, line) && line.rfind("NBFlag", 0) != 0) {
        if (line.rfind("Wam = ", 0) == 0) saved.wam = value();
        if (line.rfind("Vue = ", 0) == 0) saved.vue = std::stoi(value());
    }
    while (std::getline(in, line) && line.rfind("NBObjet", 0) != 0)
        saved.flags[std::stoi(line.substr(0, line.find('=')))] = std::stoi(value());
    while (std::getline(in, line) && line.rfind("//", 0) != 0)
        saved.objets.push_back(line);
    return saved;
}

// Script lines numbered from p_Offset on.
std::string Shifted(const std::string& p_Lines, int p_Offset) {
    std::istringstream in(p_Lines);
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const std::size_t space = line.find(' ');
        out += std::to_string(std::stoi(line.substr(0, space)) + p_Offset) + line.substr(space) + "\n";
    }
    return out;
}

// The step's whole script: into the game (a new game, or slot 1's "continue" of the save), the
// step's lines, then Escape and the save page answered yes, and the program left.
std::string StepScript(const RouteStep& p_Step) {
    int offset = 12;
    std::string script;
    if (p_Step.start.wam.empty()) {
        script = tools::DemoStartGameLines(640, 2);
    } else {
        script = route_start::ContinueLines();
        offset = route_start::ContinuedPass;
    }
    if (p_Step.savePass < 0)
        return script + Shifted(p_Step.lines, offset) + std::to_string(offset - p_Step.savePass) + " quit\n";
    const int save = p_Step.savePass + offset;
    const auto at = [&](int p_Offset) { return std::to_string(save + p_Offset); };
    return script + Shifted(p_Step.lines, offset) + at(0) + " key-down Escape\n" + at(1) + " key-up Escape\n" +
           at(3) + " expect-mode 6\n" + MouseOnto(save + 4, "bt_sauver") + at(6) + " click left\n" +
           MouseOnto(save + 32, "bt_oui") + at(34) + " click left\n" + at(37) + " log route: saved\n" + at(40) +
           " quit\n";
}

bool Near(std::uint32_t p_A, std::uint32_t p_B, int p_Tolerance = 6) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((p_A >> shift) & 0xFF) - static_cast<int>((p_B >> shift) & 0xFF)) >
            p_Tolerance)
            return false;
    return true;
}

// The pixels of a colour in a box of the shot around (x, y).
int PixelsNear(const Capture& p_Shot, int p_X, int p_Y, int p_Half, std::uint32_t p_Colour) {
    int count = 0;
    for (int y = std::max(0, p_Y - p_Half); y <= std::min(p_Shot.height - 1, p_Y + p_Half); ++y)
        for (int x = std::max(0, p_X - p_Half); x <= std::min(p_Shot.width - 1, p_X + p_Half); ++x)
            count += Near(p_Shot.At(x, y), p_Colour);
    return count;
}

// The pixels of a colour anywhere in the shot.
int PixelsOf(const Capture& p_Shot, std::uint32_t p_Colour) {
    return PixelsNear(p_Shot, p_Shot.width / 2, p_Shot.height / 2, std::max(p_Shot.width, p_Shot.height),
                      p_Colour);
}

// A shot that failed its check, kept as "frames/DemoRouteChain/<name>.tga" in the working folder.
::testing::AssertionResult Kept(::testing::AssertionResult p_Result, const Capture& p_Shot,
                                const std::string& p_Name) {
    if (!p_Result) {
        const std::filesystem::path folder = std::filesystem::path("frames") / "DemoRouteChain";
        std::filesystem::create_directories(folder);
        testing_support::WriteCapture(folder / (p_Name + ".tga"), p_Shot);
    }
    return p_Result;
}

// The pixels of any frame of a demo animation of that colour in a box of the shot around (x, y).
::testing::AssertionResult ShowsAnimation(const ScriptedRun& p_Run, const std::string& p_Shot, int p_Pixels,
                                          std::uint32_t p_Colour, int p_Frames, int p_X, int p_Y, int p_Half) {
    const Capture& shot = p_Run.shots.at(p_Shot);
    int count = 0;
    for (int y = std::max(0, p_Y - p_Half); y <= std::min(shot.height - 1, p_Y + p_Half); ++y)
        for (int x = std::max(0, p_X - p_Half); x <= std::min(shot.width - 1, p_X + p_Half); ++x)
            for (int k = 0; k < p_Frames; ++k)
                if (Near(shot.At(x, y), tools::PuzzleFrameColour(0xFF000000 | p_Colour, k, p_Frames) & 0xFFFFFF,
                         3)) {
                    ++count;
                    break;
                }
    if (count >= p_Pixels) return ::testing::AssertionSuccess();
    return Kept(::testing::AssertionFailure() << p_Shot << " shows " << count << " pixels of the animation "
                                              << std::hex << p_Colour << std::dec << ", fewer than " << p_Pixels,
                shot, p_Shot);
}

::testing::AssertionResult ShowsAtLeast(const ScriptedRun& p_Run, const std::string& p_Shot, int p_Pixels,
                                        std::uint32_t p_Colour, int p_X = -1, int p_Y = -1, int p_Half = 12) {
    const auto found = p_Run.shots.find(p_Shot);
    if (found == p_Run.shots.end()) return ::testing::AssertionFailure() << "no shot " << p_Shot;
    const Capture& shot = found->second;
    const int count = p_X < 0 ? PixelsOf(shot, p_Colour) : PixelsNear(shot, p_X, p_Y, p_Half, p_Colour);
    if (count >= p_Pixels) return ::testing::AssertionSuccess();
    return Kept(::testing::AssertionFailure() << p_Shot << " shows " << count << " pixels of " << std::hex
                                              << p_Colour << std::dec << ", fewer than " << p_Pixels,
                shot, p_Shot);
}

// The colours the demo's worlds paint their owners in.
constexpr std::uint32_t ChestLid = 0xC08030, Sceptre = 0x40E0F0, Bear = 0x7A4A20;

// Script lines numbered from p_From: a turn settles within 30 passes of 40 ms, within 6 of 200.
const std::vector<RouteStep>& RouteSteps() {
    static const std::vector<RouteStep> steps = {
        // Views 1 to 4 of demo.wam: the walk into view 2 through its movie, where the guard's
        // line and the second music start; view 3, and the guard's dialogue in view 4.
        {"Home",
         "",
         {},
         40,
         "1 move-by -785 0\n21 click left\n" // view 2
         "60 shot voice\n67 expect-mode 3\n"
         "71 move-by 785 0\n91 click left\n"    // view 3
         "113 move-by -785 0\n143 click left\n" // view 4
         "154 shot guard\n",
         530,
         {"------- Warp vue02.jp6",
          "KelHnm_Start : Hnm Traj demandée : hnmtraj\\HNM640\\hoggar\\traj0102.hnm",
          "Condition verifiée:(ARRIVEEVUE=2)", "(STARTMUSIK=2)", "(PLAYVOICE=2,", "------- Warp vue03.tga",
          "------- Warp vue04.hnm", "Condition verifiée:(ARRIVEEVUE=4)", "(DIAL=1)", "(FLAG5=1)"},
         {},
         {},
         {},
         true},
        // From view 1 through the passage into demo2.wam; the merchant of view 5, his grid and
        // a subject he answers; view 6 and the chest world's views 27 and 28.
        {"Merchant",
         "",
         {},
         40,
         "2 move-by -785 0\n4 move-by -785 0\n"
         "34 click left\n"      // the passage into demo2.wam, view 5, facing away from view 6
         "40 move-by -785 0\n"  // towards view 6
         "41 move-by 140 140\n" // down and right onto the merchant
         "71 shot merchant\n72 click left\n"
         "78 expect-mode 8\n78 shot grid\n"
         "79 move-by -4000 -4000\n80 move-by 482 256\n" // his first subject
         "82 click left\n86 expect-mode 3\n"
         "87 move-by -140 -140\n"
         "117 click left\n" // view 6
         "123 click left\n" // the link into LDMorts.wam, view 27
         "129 click left\n" // view 28
         "150 shot v28\n",
         160,
         {"------- Warp annexe05.jp6", "(CLICPERSO=MARCHAND)&(SUJET=PORTE)", "(PLAYVOICE=182,1",
          "------- Warp annexe06.hnm", "------- Warp ldmo27.tga", "------- Warp ldmo28.tga"},
         {},
         [](const ScriptedRun& p_Run) {
             // The grid draws the subjects over the view where the click chooses the first.
             const Capture& before = p_Run.shots.at("merchant");
             const Capture& grid = p_Run.shots.at("grid");
             int changed = 0;
             for (int y = 256 - 16; y < 256 + 16; ++y)
                 for (int x = 482 - 16; x < 482 + 16; ++x)
                     changed += before.At(x, y) != grid.At(x, y);
             EXPECT_GT(changed, 500);
             // View 28 sees the chest ahead and above, its lid shut.
             EXPECT_TRUE(ShowsAtLeast(p_Run, "v28", 500, ChestLid, 320, 135, 40));
         }},
        // View 28 on to view 30, where the chest opens and gives up its sceptre.
        {"ChestWorld",
         "Merchant",
         {"LDMorts.wam", 28, Flags({}), Bag()},
         40,
         "1 move-by -785 0\n" // ahead, towards view 29
         "31 click left\n37 click left\n"
         "43 move-by 785 0\n44 move-by 0 -125\n" // the chest, right of view 30, a little above
         "74 shot shut\n75 click left\n"
         "97 shot open\n98 move-by 0 100\n" // down to the sceptre
         "128 click left\n",
         140,
         {"------- Warp ldmo29.tga", "------- Warp ldmo30.tga", "KelSound_LoadSfx(sfx\\sound111.apc) : OK",
          "Objet pris en spw : ANK_SCEPTRE"},
         {},
         [](const ScriptedRun& p_Run) {
             EXPECT_TRUE(ShowsAtLeast(p_Run, "shut", 300, ChestLid, 320, 240, 30));
             EXPECT_TRUE(ShowsAtLeast(p_Run, "open", 60, Sceptre, 320, 320, 30));
         }},
        // The way up ahead of view 30 into paleo.wam; the clearing's wolves set against each
        // other by clicks in the order that leaves the white one standing: grey, black, brown,
        // white, yellow. Passes of 200 ms: a fight lasts two steps of 4 s.
        {"Wolves",
         "ChestWorld",
         {"LDMorts.wam", 30, Flags({{1995, 1}}), Bag({"ANK_SCEPTRE"})},
         200,
         "1 move-by -785 -250\n8 click left\n" // paleo.wam, view 1
         "14 move-by -1235 0\n21 click left\n" // view 2
         "29 move-by 575 0\n37 shot wolves\n37 click left\n"
         "38 move-by -125 0\n46 click left\n"
         "92 move-by -125 0\n100 click left\n"
         "146 move-by 375 0\n154 click left\n"
         "200 move-by -500 0\n208 click left\n",
         262,
         {"------- Warp pale01.tga", "------- Warp pale02.tga"},
         {{105, 1}},
         [](const ScriptedRun& p_Run) {
             // The grey wolf under the cross before the first click.
             EXPECT_TRUE(ShowsAnimation(p_Run, "wolves", 100, 0x909090, 1, 320, 240, 20));
         }},
        // The hunt: the spear taken from the bag and thrown at the deer running through.
        {"Hunt",
         "Wolves",
         {"paleo.wam", 2, Flags({{105, 1}, {1995, 1}}), Bag({"ANK_SCEPTRE"})},
         40,
         "1 click left\n" + TakeFromSlot(5, 2) + "16 expect-mode 3\n17 move-by 0 45\n87 click left\n",
         130,
         {"------- Warp pale04.tga", "(sacados=NOT_PAL_LANCE)", "(PlaySound=201)", "(HideObjet=PAL_CERF)",
          "(SacADos=PAL_COEUR_CERF)", "(sacados=PAL_LANCE)"}},
        // Down to the river, where the bear fishes, and on to the tiger's view.
        {"Bear",
         "Hunt",
         {"paleo.wam", 4, Flags({{105, 1}}), HuntedBag()},
         40,
         "1 move-by 785 -575\n35 click left\n" // view 22
         "64 move-by 1320 425\n94 shot bear\n"
         "95 move-by 1035 150\n129 click left\n", // view 26
         150,
         {"------- Warp pale22.tga", "------- Warp pale26.tga"},
         {},
         [](const ScriptedRun& p_Run) {
             EXPECT_TRUE(ShowsAnimation(p_Run, "bear", 300, Bear, 15, 320, 240, 20));
         }},
        // The tiger hit by the stone taken from the bag, thrown as it prowls past, then down the
        // river to view 40.
        {"Tiger",
         "Bear",
         {"paleo.wam", 26, Flags({{105, 1}}), HuntedBag()},
         40,
         "1 move-by -480 -30\n" + TakeFromSlot(35, 2) + "46 expect-mode 3\n50 shot aim\n154 click left\n" +
             "195 move-by -1090 30\n226 click left\n", // view 40
         240,
         {"(ShowPerso=PAL_TIGRE)", "------- Warp pale40.tga"},
         {{111, 1}},
         [](const ScriptedRun& p_Run) {
             // The stone held up for the throw.
             EXPECT_TRUE(ShowsAtLeast(p_Run, "aim", 40, 0x808080));
         }},
        // Into pmagi.wam's star room, where a constellation is completed by clicks on its stars,
        // and up into the market, where the stone used on its zone makes the guard turn.
        {"StarRoomAndMarket",
         "Tiger",
         {"paleo.wam", 40, Flags({{105, 1}, {111, 1}}), HuntedBag()},
         40,
         "1 move-by -785 0\n31 click left\n" // pmagi.wam, view 10, facing star 0
         "37 move-by 657 0\n"                // star 9; each further star 73 pixels right
         "67 click left\n68 move-by 73 0\n87 click left\n88 move-by 73 0\n107 click left\n"
         "108 move-by 73 0\n127 click left\n128 move-by 73 0\n147 click left\n148 move-by 73 0\n"
         "167 click left\n"
         "200 move-by -1810 -450\n231 click left\n" // mmarchd.wam, view 5
         "237 move-by -785 0\n" +
             TakeFromSlot(267, 3) + "280 expect-mode 3\n282 click left\n",
         -400,
         {"------- Warp pmag10.tga", "Tip Salle Etoile #1...", "Constellation 1 Compl", "------- Warp",
          "(SacADos=NOT_MMA_PIERRE)", "(AngleWarpXNow=590)", "(playcutanimp=MMA_GARDE,3)"}},
        // From view 28 of the chest world into hoggar.wam: the spinning top taken from view 1 and
        // spun at each of the five places in an order that lights the five stars; views 2 and 3,
        // and the garden's view 19, left for view 20. Passes of 200 ms: a top spins 11 s.
        {"Tops",
         "Merchant",
         {"LDMorts.wam", 28, Flags({}), Bag()},
         200,
         "1 move-by -1570 0\n8 click left\n" // hoggar.wam, view 1
         "14 move-by 0 -150\n20 click left\n" +
             TakeLast(24) +
             "62 move-by -945 0\n68 click left\n69 shot spin\n"
             "131 move-by 480 0\n137 click left\n"
             "199 move-by -320 0\n205 click left\n"
             "267 move-by -320 0\n273 click left\n"
             "335 move-by 480 0\n341 click left\n"
             "400 move-by 0 325\n408 shot stars\n"     // down to the stars
             "409 move-by 1410 -175\n416 click left\n" // view 2
             "422 click left\n"                        // view 3
             "428 move-by 785 0\n435 click left\n"     // jardin.wam, view 19
             "441 click left\n",                       // view 20, behind as the garden is entered
         451,
         {"------- Warp hogg01.tga", "Objet pris en spw : HOG_OBJ_TOUPIE", "(showobjet=HOG_ANIM_TOUPIE04)",
          "(showobjet=HOG_ANIM_TOUPIE01)", "(showobjet=HOG_ANIM_TOUPIE03)", "(showobjet=HOG_ANIM_TOUPIE05)",
          "(showobjet=HOG_ANIM_TOUPIE02)", "(sacados=NOT_HOG_OBJ_TOUPIE)", "------- Warp hogg02.tga",
          "------- Warp hogg03.tga", "(FLAG144=1)", "------- Warp jard19.tga", "------- Warp jard20.tga"},
         {{13, 1}, {420, 1}, {421, 1}, {422, 1}, {423, 1}, {424, 1}},
         [](const ScriptedRun& p_Run) {
             // The five stars lit above the places.
             EXPECT_TRUE(ShowsAnimation(p_Run, "stars", 400, 0xF0F0A0, 4, 320, 240, 320));
         }},
        // The garden: the monkey flees from view 20 as the player comes; in view 19 the jewel case
        // opens on its three gems; through view 100 into pmagi.wam's drawers, views 11 and 12.
        {"Garden",
         "Tops",
         {"jardin.wam", 20, Flags({{13, 1}, {144, 1}}), Bag()},
         40,
         "1 shot monkey\n"
         "2 move-by -785 0\n33 click left\n" // view 19
         "62 move-by 485 0\n92 click left\n"
         "96 expect-mode 14\n96 shot case\n"
         // The case's gems lie 70 pixels apart, the first at (50, 80) from the screen centre.
         "102 move-by 50 80\n106 click left\n110 move-by 70 0\n114 click left\n118 move-by 70 0\n"
         "122 click left\n132 expect-mode 3\n"
         "133 move-by 1085 0\n163 click left\n" // view 20
         "170 click left\n"                     // view 100
         "177 move-by 785 0\n208 click left\n"  // pmagi.wam, view 11
         "214 click left\n",                    // view 12, behind as the drawers are entered
         225,
         {"Ecrin stop", "(SacADos=BAG_SAPHIR)", "(SacADos=BAG_RUBIS)", "(SacADos=BAG_EMERAUDE)",
          "------- Warp jard20.tga", "------- Warp jard00.tga", "------- Warp pmag11.tga"},
         {},
         [](const ScriptedRun& p_Run) {
             // The monkey's leaving animation under the cross as the game comes back in view 20.
             EXPECT_TRUE(ShowsAnimation(p_Run, "monkey", 300, 0xC07040, 8, 320, 280, 30));
         }},
        // The tower's map taken in view 20 of the garden opens over the view, centred, with its
        // places; Escape closes it.
        {"TowerMap",
         "Tops",
         {"jardin.wam", 20, Flags({{13, 1}, {144, 1}}), Bag()},
         40,
         "1 move-by -1570 -150\n70 shot before\n71 click left\n75 expect-mode 10\n79 shot map\n"
         "84 key-down Escape\n85 key-up Escape\n89 expect-mode 3\n",
         -99,
         {"Objet pris en spw : BAG_MAP_TOUR"},
         {},
         [](const ScriptedRun& p_Run) {
             // The plan's frame is centred on the screen, and what it holds is more than a
             // plain panel: the path and its squares.
             const Capture& before = p_Run.shots.at("before");
             const Capture& map = p_Run.shots.at("map");
             constexpr std::uint32_t frame = 0x403020;
             int left = map.width, right = -1, top = map.height, bottom = -1;
             for (int y = 0; y < map.height; ++y)
                 for (int x = 0; x < map.width; ++x)
                     if (map.At(x, y) == frame && before.At(x, y) != frame) {
                         left = std::min(left, x), right = std::max(right, x);
                         top = std::min(top, y), bottom = std::max(bottom, y);
                     }
             ASSERT_GE(right, 0) << "no plan drawn";
             EXPECT_NEAR(left, map.width - 1 - right, 4) << left << "-" << right;
             EXPECT_NEAR(top, map.height - 1 - bottom, 4) << top << "-" << bottom;
             std::map<std::uint32_t, int> colours;
             for (int y = top; y <= bottom; ++y)
                 for (int x = left; x <= right; ++x)
                     ++colours[map.At(x, y)];
             int drawn = 0;
             for (const auto& [colour, count] : colours)
                 drawn += count >= 20;
             EXPECT_GE(drawn, 4) << "colours of 20 pixels or more in the plan";
         }},
        // pmagi.wam: a locked drawer of view 12 opened, which unlocks its lock; a drawer of view
        // 111 opened; view 112 and the link into the corridor, views 15 and 17.
        {"Drawers",
         "Garden",
         {"pmagi.wam", 12, Flags({{13, 1}, {144, 1}}), Bag({"BAG_SAPHIR", "BAG_RUBIS", "BAG_EMERAUDE"})},
         40,
         "1 move-by -665 150\n31 shot shut\n32 click left\n44 shot open\n"
         "45 move-by 665 -150\n76 click left\n" // view 111
         "82 move-by -665 150\n112 click left\n124 shot open111\n"
         "125 move-by 1450 -150\n156 click left\n" // view 112
         "162 move-by 785 0\n193 click left\n"     // couloir.wam, view 15
         "199 move-by -1570 0\n230 click left\n",  // view 17
         240,
         {"-- Deverrouillage Tiroir", "------- Warp pmag11.tga", "-------- Action Tiroir 0;0",
          "-- Ouverture Tiroir 0;0", "------- Warp coul15.tga"},
         {},
         [](const ScriptedRun& p_Run) {
             // A drawer drawn open (the cabinet turns which one shows open) after the click, none
             // before it.
             const std::uint32_t open = tools::PuzzleFrameColour(0xFF704020, 1, 2) & 0xFFFFFF;
             EXPECT_TRUE(ShowsAnimation(p_Run, "shut", 300, 0x704020, 1, 320, 240, 12));
             EXPECT_LT(PixelsOf(p_Run.shots.at("shut"), open), 50);
             EXPECT_TRUE(ShowsAtLeast(p_Run, "open", 300, open));
             EXPECT_TRUE(
                 ShowsAtLeast(p_Run, "open111", 300, tools::PuzzleFrameColour(0xFF906030, 1, 2) & 0xFFFFFF));
         }},
        // The corridor: back to view 15, its left door drawn shut and answering a click, the
        // first step of the doors' order.
        {"Corridor",
         "Drawers",
         {"couloir.wam", 17, Flags({{13, 1}, {144, 1}}), Bag({"BAG_SAPHIR", "BAG_RUBIS", "BAG_EMERAUDE"})},
         40,
         "1 move-by 785 0\n32 click left\n" // view 15
         "38 move-by 785 0\n68 shot door\n69 click left\n",
         // The rest of the doors' order, to the tower, is DemoCorridor's; the board game starts
         // from a save in view 20.
         -100,
         {"(CLICZONE=COU_ZONE_PORTE15G)", "(FLAG920=30)", "clic sur porte COU_PORTE15G"},
         {},
         [](const ScriptedRun& p_Run) {
             EXPECT_TRUE(ShowsAnimation(p_Run, "door", 1000, 0x806050, 21, 320, 240, 40));
         }},
        // The link into the tower: the demon's turn of the board game, then the handheld console
        // with its panel and its music.
        {"BoardGame",
         "Corridor",
         {"couloir.wam", 20, Flags({{13, 1}, {144, 1}}), Bag({"BAG_SAPHIR", "BAG_RUBIS", "BAG_EMERAUDE"})},
         40,
         "1 move-by -1085 0\n31 click left\n" // tourmagi.wam, view 39
         "36 shot arrival\n"
         "37 move-by 994 -274\n67 click left\n" // the next square ahead, from the plate
         "500 shot console\n",
         -510,
         {"------- Warp tour39.tga", "---------------- DemonGotoCase", "(StartMusik=40)",
          "-------- Lancement console portable"},
         {},
         [](const ScriptedRun& p_Run) {
             for (const std::string& line : p_Run.logLines) {
                 EXPECT_EQ(line.find("n'existe pas"), std::string::npos) << line;
                 EXPECT_EQ(line.find("Pas de fichier trouv"), std::string::npos) << line;
             }
             // The link arrives facing the first square's plate.
             EXPECT_TRUE(
                 ShowsAtLeast(p_Run, "arrival", 5000, tools::TowerPlateColour(39) & 0xFFFFFF, 320, 240, 60));
             // The console's casing and its screen.
             EXPECT_TRUE(ShowsAtLeast(p_Run, "console", 20000, 0x707880));
             EXPECT_TRUE(ShowsAtLeast(p_Run, "console", 8000, 0x103010));
         },
         "",
         true},
        // Back in the garden's view 19, its zone opens the unicorn race: a beacon laid from the
        // reserve, and the start click runs the race.
        {"UnicornRace",
         "Tops",
         {"jardin.wam", 20, Flags({{13, 1}, {144, 1}}), Bag()},
         100,
         "1 move-by -785 0\n8 click left\n" // view 19, facing the zone
         "14 click left\n20 expect-mode 11\n20 shot race\n"
         // From the race's centred cursor: the reserve, the pawn dragged onto node (7;1), the
         // start node.
         "38 move-by 24 216\n40 click left\n42 move-by 104 -376\n44 click left\n46 move-by 192 251\n"
         "48 click left\n65 expect-mode 11\n",
         -67,
         {"------- Warp jard19.tga", "(FLAG147=1)", "Image en 640x480...", "Balise #0 plac", "NodeList[",
          "Licorne Debut"}},
    };
    return steps;
}

class DemoRouteChain : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DemoRouteChain, TheStepShowsItsPartAndSavesWhereTheNextStarts) {
    const RouteStep& step = RouteSteps()[GetParam()];
    if (!step.waitsFor.empty()) GTEST_SKIP() << "waits for " << step.waitsFor;
    tools::DemoTreeOptions options;
    options.sounds = true;
    options.movies = options.dialogueClips = step.movies;
    ScriptedGame game(options);
    game.SetWindowSize(640, 480);
    if (!step.start.wam.empty()) game.Write("Datas/save/game1_1.sav", SaveText(step.start));
    testing_support::RunOptions run;
    run.stepMs = step.stepMs;
    run.timeoutSeconds = 110;
    const ScriptedRun result = game.Run(StepScript(step), run);
    ASSERT_EQ(result.exitCode, 0) << result.output << result.log;
    EXPECT_FALSE(result.LogHas("expect-mode")) << result.log;
    std::size_t at = 0;
    for (const std::string& line : step.logInOrder) {
        at = result.FindLine(line, at);
        ASSERT_NE(at, std::string::npos) << "\"" << line << "\" not found in order in:\n" << result.log;
        ++at;
    }
    if (step.checkShots) step.checkShots(result);
    if (step.savePass < 0) return;
    ASSERT_NE(result.FindLine("route: saved", at), std::string::npos) << result.log;

    // The save the step closed on is where each step that follows it starts, with all it holds.
    const std::string savedName = step.start.wam.empty() ? "Datas/save/game1_1.sav" : "Datas/save/game1_2.sav";
    const SavedGame saved = ReadSave(game.Read(savedName));
    for (const auto& [flag, value] : step.savesFlags)
        EXPECT_EQ(saved.flags.count(flag) ? saved.flags.at(flag) : 0, value) << "flag " << flag;
    for (const RouteStep& next : RouteSteps()) {
        if (next.from != step.name) continue;
        SCOPED_TRACE("the start of " + next.name);
        EXPECT_EQ(saved.wam, next.start.wam);
        EXPECT_EQ(saved.vue, next.start.vue);
        for (const auto& [flag, value] : next.start.flags)
            EXPECT_EQ(saved.flags.count(flag) ? saved.flags.at(flag) : 0, value) << "flag " << flag;
        EXPECT_EQ(saved.objets, next.start.bag);
    }
}

// A save made in the view a passage into another world led to, before any walk there, names that
// view and loads back in it.
TEST(DemoRouteSaves, ASaveInTheViewAPassageLedIntoLoadsBackThere) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    RouteStep step;
    step.start = {"LDMorts.wam", 30, Flags({}), Bag()};
    game.Write("Datas/save/game1_1.sav", SaveText(step.start));
    step.lines = "1 move-by -785 -250\n31 click left\n"; // the way up ahead into paleo.wam, view 1
    step.savePass = 50;
    testing_support::RunOptions run;
    run.stepMs = 40;
    run.timeoutSeconds = 110;
    ScriptedRun result = game.Run(StepScript(step), run);
    ASSERT_EQ(result.exitCode, 0) << result.output << result.log;
    EXPECT_TRUE(testing_support::LogInOrder(result, {"------- Warp pale01.tga", "route: saved"})) << result.log;
    const SavedGame saved = ReadSave(game.Read("Datas/save/game1_2.sav"));
    EXPECT_EQ(saved.wam, "paleo.wam");
    EXPECT_EQ(saved.vue, 1);

    // Slot 1's "continue" loads that save, the latest.
    result = game.Run(route_start::ContinueLines() + "40 quit\n", run);
    ASSERT_EQ(result.exitCode, 0) << result.output << result.log;
    EXPECT_FALSE(result.LogHas("expect-mode")) << result.log;
    EXPECT_TRUE(testing_support::LogInOrder(result, {"-- Debut Load --", "------- Warp pale01.tga", "-- Fin de Load --"}))
        << result.log;
}

INSTANTIATE_TEST_SUITE_P(Route, DemoRouteChain, ::testing::Range<std::size_t>(0, RouteSteps().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& p_Info) {
                             return RouteSteps()[p_Info.param].name;
                         });

} // namespace

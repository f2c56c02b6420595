// Alt+Enter at every moment of a 16-bit game where a player can press it: a movie, a cinematic,
// a dialogue, the inventory, the menu pages, the puzzles and overlays of the demo's route. Each
// moment is played twice side by side, by a 16-bit game and by a 32-bit one, from a window to
// full screen and back, or from full screen to a window and back; every shot of the 16-bit game
// is the 32-bit game's at the same pass within the 16-bit rounding, and both end cleanly,
// without a sanitizer's report.
#include "tests/e2e/puzzle_start.h"
#include "tests/e2e/route_start.h"
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_menus.h"
#include "tools/demo/hand_puzzle_demo.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using testing_support::Capture;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;
using route_start::Shifted;

namespace {

// A colour channel of 5 or 6 bits, sampled from faces of that depth and rounded again on the
// screen, lies this far at most from the 32-bit picture's.
constexpr int SixteenBitRounding = 15;

// The lines of one stop at a moment, from p_At (a script line's time: a pass, "+2", or with
// p_Unit "ms" a time of the clock, steps of p_Step of it, for a movie that holds the passes): a
// shot "<name>-0", Alt+Enter (the left Alt key held over Return), a shot "<name>-1" once the
// screen has switched, Alt+Enter again, a shot "<name>-2". It takes ten steps. Without the keys
// (p_Keys false), log markers stand in their place at the same times: the run is the same but
// for the switches.
std::string StopAt(const std::string& p_Name, const std::string& p_At, const std::string& p_Unit, int p_Step,
                   bool p_Keys) {
    const auto after = [&](int p_Steps) { return "+" + std::to_string(p_Steps * p_Step) + p_Unit + " "; };
    const auto line = [&](const char* p_Key) { return p_Keys ? p_Key : "log test: no key"; };
    const std::string altEnter = after(1) + line("key-down scancode-226") + "\n" + after(0) +
                                 line("key-down Return") + "\n" + after(1) + line("key-up Return") + "\n" +
                                 after(0) + line("key-up scancode-226") + "\n";
    return p_At + " shot " + p_Name + "-0\n" + altEnter + after(3) + "shot " + p_Name + "-1\n" + altEnter +
           after(3) + "shot " + p_Name + "-2\n";
}

// A stop from p_When, a pass or a time of the clock.
std::string Stop(const std::string& p_Name, int p_When, const std::string& p_Unit = "", int p_Step = 1) {
    return StopAt(p_Name, std::to_string(p_When) + p_Unit, p_Unit, p_Step, true);
}

struct Moment {
    std::string name;
    tools::DemoTreeOptions tree;
    // What the tree is given before the runs: the save the run continues, or the new game's
    // chapter.
    std::function<void(const ScriptedGame&)> prepare;
    std::uint32_t stepMs;
    // The whole script, its stops (Stop) among its lines; the program is left at its end.
    std::string script;
    std::vector<std::string> stops;
    // Log lines, in order, that show the 32-bit run reached the moments.
    std::vector<std::string> logInOrder;
    // Menu sprites whose places the comparison leaves out: they show the depth chosen, 16 bits
    // in one game and 32 in the other, as they should.
    std::vector<std::string> showTheDepth = {};
};

tools::DemoTreeOptions Plain() {
    return {};
}

tools::DemoTreeOptions Movies() {
    tools::DemoTreeOptions tree;
    tree.movies = true;
    return tree;
}

tools::DemoTreeOptions Clips() {
    tools::DemoTreeOptions tree;
    tree.dialogueClips = true;
    return tree;
}

// The run continues a save of the route in the view of the world file.
std::function<void(const ScriptedGame&)> FromSave(route_start::RouteStart p_Start) {
    return [start = std::move(p_Start)](const ScriptedGame& p_Game) {
        p_Game.Write("Datas/save/game1_1.sav", route_start::SaveText(start));
    };
}

// The new game's chapter enters the view of the world file, facing the heading in degrees, with
// the commands given run first; each condition then runs its command.
std::function<void(const ScriptedGame&)>
NewGameIn(std::string p_Wam, int p_Vue, std::vector<std::string> p_Sets, int p_Heading = 90,
          std::vector<std::pair<std::string, std::string>> p_Reports = {}) {
    return [=](const ScriptedGame& p_Game) {
        tools::ChapterWriter chapter;
        chapter.Init().Set("(MONDE=1)");
        for (const std::string& set : p_Sets)
            chapter.Set(set);
        chapter.Set("(CHANGEWAM=" + p_Wam + ")")
            .Set("(ANGLEWARPX=" + std::to_string(p_Heading) + ")")
            .Set("(ANGLEWARPY=0)")
            .Set("(VUE=" + std::to_string(p_Vue) + ")")
            .FinInit();
        for (const auto& [condition, set] : p_Reports)
            chapter.Con(condition).Set(set);
        p_Game.Write("Datas/scenar/" + tools::ChapterFileName(600), chapter.Text());
    };
}

// A new game from the start page (640 wide) is in its first view by pass 12; the lines given are
// numbered from there.
std::string NewGame(const std::string& p_Lines) {
    return tools::DemoStartGameLines(640, 2) + "12 expect-mode 3\n" + Shifted(p_Lines, 12);
}

// A save continued from the start page is in its view by route_start::ContinuedPass; the lines
// given are numbered from there.
std::string Continued(const std::string& p_Lines) {
    return route_start::ContinueLines() + Shifted(p_Lines, route_start::ContinuedPass);
}

// The new game's chapter enters the world's view (puzzle_runs::StartIn), with the commands given
// run first; its conditions run their commands.
std::function<void(const ScriptedGame&)>
StartIn(std::string p_Wam, int p_Vue, std::vector<std::string> p_Sets,
        std::vector<std::pair<std::string, std::string>> p_Reports = {}) {
    return [=](const ScriptedGame& p_Game) { puzzle_runs::StartIn(p_Game, p_Wam, p_Vue, p_Sets, p_Reports); };
}

// A new game in view 1 with the objects that open the hand overlays in the bag: the key, the lamp,
// the spear, the stone, then the overlays' four.
void HandOverlayStart(const ScriptedGame& p_Game) {
    std::vector<std::string> sets = {"(SACADOS=CLE)", "(SACADOS=LAMPE)", "(SACADOS=PAL_LANCE)",
                                     "(SACADOS=PAL_CAILLOU)"};
    for (const std::string& command : tools::HandOverlayStartCommands())
        sets.push_back(command);
    puzzle_runs::StartIn(p_Game, "demo.wam", 1, sets);
}

// The first cinematic played by the click on view 1's north door, the intro left out.
void CinematicAtTheDoor(const ScriptedGame& p_Game) {
    std::filesystem::remove(p_Game.Root() / "Datas" / "hnm" / "intro.hnm");
    std::string chapter = p_Game.Read("Datas/scenar/chapi600.con");
    const std::size_t door = chapter.find("(CLICZONE=PORTE_NORD)");
    if (door == std::string::npos) throw std::runtime_error("chapter 600 has no north door");
    chapter.insert(chapter.find('\n', door) + 1, "/set(CINEMA=1)\r\n");
    p_Game.Write("Datas/scenar/chapi600.con", chapter);
}

const std::vector<Moment>& Moments() {
    using route_start::Bag;
    using route_start::Flags;
    using route_start::HuntedBag;
    using route_start::MouseOnto;
    using route_start::TakeFromSlot;
    const std::map<int, int> garden = {{13, 1}, {144, 1}};
    static const std::vector<Moment> moments = {
        // The start page, a new game from it, the game menu that Escape opens, the save page
        // and its confirmation, then the load page listing the save with its thumbnail.
        {"MenuPages",
         Plain(),
         {},
         40,
         "2 expect-mode 6\n" + MouseOnto(3, "bt_load1") + Stop("start", 6) + MouseOnto(18, "bt_load1") +
             "20 click left\n28 expect-mode 3\n30 key-down Escape\n31 key-up Escape\n33 expect-mode 6\n" +
             Stop("gamemenu", 34) + MouseOnto(46, "bt_sauver") + "48 click left\n" + Stop("savepage", 74) +
             MouseOnto(86, "bt_oui") + "88 click left\n91 expect-mode 6\n" + MouseOnto(92, "bt_charger") +
             "94 click left\n" + Stop("loadpage", 116) + "128 expect-mode 6\n129 quit\n",
         {"start", "gamemenu", "savepage", "loadpage"},
         {"Bouton Load 1", "-- Debut de la sauvegarde --"}},
        // The game menu's settings pages: sound, options, and the language page the options page
        // opens.
        {"SettingsPages",
         Plain(),
         {},
         40,
         tools::DemoStartGameLines(640, 2) + "12 key-down Escape\n13 key-up Escape\n15 expect-mode 6\n" +
             MouseOnto(16, "bt_outil") + "18 click left\n" + Stop("sound", 44) +
             MouseOnto(56, "bt_retour_outil") + "58 click left\n" + MouseOnto(78, "bt_option") +
             "80 click left\n" + Stop("options", 106) + MouseOnto(118, "bt_langue") + "120 click left\n" +
             Stop("language", 146) + "158 expect-mode 6\n159 quit\n",
         {"sound", "options", "language"},
         {},
         {"bt_32bits", "bt_16bits"}},
        // The inventory bar a right click opens in view 1.
        {"Inventory",
         Plain(),
         {},
         40,
         NewGame("2 click right\n6 expect-mode 7\n" + Stop("bar", 8) + "20 expect-mode 7\n21 quit\n"),
         {"bar"},
         {}},
        // The transition movie from view 1 to view 2, played pass by pass.
        {"TransitionMovie",
         Movies(),
         [](const ScriptedGame& p_Game) {
             std::filesystem::remove(p_Game.Root() / "Datas" / "hnm" / "intro.hnm");
         },
         40,
         NewGame("1 move-by -785 0\n21 click left\n" + Stop("movie", 28) + "60 expect-mode 3\n61 quit\n"),
         {"movie"},
         {"KelHnm_Start : Hnm Traj demandée : hnmtraj\\HNM640\\hoggar\\traj0102.hnm"}},
        // The intro movie the game opens on, which holds the passes: the stops go by the clock.
        {"Intro",
         Movies(),
         {},
         20,
         Stop("intro", 1000, "ms", 100) + "+1 wait 400 mode 6\n+2 quit\n",
         {"intro"},
         {"KelHnm_Start() : hnm hnm\\intro.hnm", "Fin de la cinématique"}},
        // The first cinematic, which holds the passes: the stops go by the clock.
        {"Cinematic",
         Movies(),
         CinematicAtTheDoor,
         20,
         NewGame("0 click left\n") + Stop("cinematic", 1000, "ms", 100) + "3600ms log test: after\n+2 quit\n",
         {"cinematic"},
         {"interp: SET/set(CINEMA=1)", "KelHnm_Start() : hnm loc\\hnm\\HNM640\\fra\\hoggar\\cine001.hnm",
          "Fin de la cinématique", "test: after"}},
        // The guard's dialogue entered from view 3: his line over the clip behind his head, then
        // the hero's answer.
        {"DialogueLine",
         Clips(),
         FromSave({"demo.wam", 3, {{80, 1}, {614, 1}, {891, 1}, {tools::DemoNewGameFlag, 1}}, {"CLE"}}),
         40,
         Continued("1 move-by -785 0\n31 click left\n" + Stop("guard", 44) + Stop("hero", 129) +
                   "141 quit\n"),
         {"guard", "hero"},
         {"------- Warp vue04.hnm", "interp: SET/set(DIAL=1)", "SpeakerName : gardien"}},
        // The merchant of demo2.wam's view 5 and his grid of subjects.
        {"SubjectChoice",
         Plain(),
         {},
         40,
         NewGame("2 move-by -785 0\n4 move-by -785 0\n34 click left\n40 move-by -785 0\n41 move-by 140 140\n"
                 "72 click left\n78 expect-mode 8\n" +
                 Stop("subjects", 80) + "92 expect-mode 8\n93 quit\n"),
         {"subjects"},
         {"------- Warp annexe05.jp6"}},
        // The tower's first square, where a click on the next one plays the demon's turn and its
        // movie and opens the handheld console.
        {"BoardGame",
         Movies(),
         FromSave({"couloir.wam", 20, Flags(garden), Bag({"BAG_SAPHIR", "BAG_RUBIS", "BAG_EMERAUDE"})}),
         40,
         Continued("1 move-by -1085 0\n31 click left\n" + Stop("board", 34) +
                   "46 move-by 994 -274\n76 click left\n" + Stop("console", 90) + "102 quit\n"),
         {"board", "console"},
         {"------- Warp tour39.tga", "---------------- DemonGotoCase",
          "-------- Lancement console portable"}},
        // pmagi.wam's star room, then its first star clicked.
        {"StarRoom",
         Plain(),
         FromSave({"paleo.wam", 40, Flags({{105, 1}, {111, 1}}), HuntedBag()}),
         40,
         Continued("1 move-by -785 0\n31 click left\n" + Stop("room", 38) +
                   "50 move-by 657 0\n80 click left\n" + Stop("star", 82) + "94 quit\n"),
         {"room", "star"},
         {"------- Warp pmag10.tga", "Tip Salle Etoile #1"}},
        // The unicorn race over the garden: its board, then the race run from the start node.
        {"UnicornRace",
         Plain(),
         StartIn("jardin.wam", 19, {"(FLAG147=1)"}),
         100,
         [] {
             // The start page's lines without their check of the warp mode: the race opens at once.
             std::string start = tools::DemoStartGameLines(640, 2);
             start.erase(start.rfind('\n', start.rfind(" expect-mode 3")) + 1);
             return start;
         }() +
             "15 expect-mode 11\n" + Stop("board", 17) +
             "33 move-by 24 216\n35 click left\n37 move-by 104 -376\n39 click left\n41 move-by 192 251\n"
             "43 click left\n" +
             Stop("race", 46) + "60 expect-mode 11\n61 quit\n",
         {"board", "race"},
         {"Image en 640x480...", "Balise #0 plac", "Licorne Debut"}},
        // The overlays of objects in hand: the scarab's case, opened; the remote control; the
        // map of journeys.
        {"HandOverlays",
         Plain(),
         HandOverlayStart,
         20,
         NewGame(TakeFromSlot(10, 6) + "24 expect-mode 13\n" + Stop("scarab", 25) + "36 click left\n" +
                 Stop("scarab-open", 40) + "52 click right\n62 expect-mode 3\n" + TakeFromSlot(66, 7) +
                 "80 expect-mode 18\n" + Stop("remote", 81) + "92 click right\n100 expect-mode 3\n" +
                 TakeFromSlot(104, 4) + "118 expect-mode 9\n" + Stop("map", 119) +
                 "130 expect-mode 9\n131 quit\n"),
         {"scarab", "scarab-open", "remote", "map"},
         {"(PlaySound=110)", "(killsuj,CHF_PSYCHOP,DIAL_ECRIN_SCARABEE)"}},
        // The skull in hand.
        {"Skull",
         Plain(),
         HandOverlayStart,
         20,
         NewGame(TakeFromSlot(10, 5) + "24 expect-mode 15\n" + Stop("skull", 25) +
                 "36 expect-mode 15\n37 quit\n"),
         {"skull"},
         {}},
        // The jewel case the garden's zone opens, and a gem taken from it.
        {"JewelCase",
         Plain(),
         StartIn("jardin.wam", 19, {"(SACADOS=CLE)", "(FLAG144=1)"}),
         20,
         NewGame("2 move-by -300 0\n20 click left\n24 expect-mode 14\n" + Stop("case", 25) +
                 "36 expect-mode 14\n37 quit\n"),
         {"case"},
         {"Ecrin"}},
        // The picture puzzles: the star dial of CFuner.wam turned once.
        {"StarDial",
         Plain(),
         NewGameIn("CFuner.wam", 1, {}),
         20,
         NewGame("2 move-by -175 0\n" + Stop("dial", 24) + "37 click left\n" + Stop("turned", 40) +
                 "52 quit\n"),
         {"dial", "turned"},
         {"(PlaySound = 101)"}},
        // The hearts' view, a heart laid on its element of air.
        {"Hearts",
         Plain(),
         NewGameIn("paleo.wam", 40, {"(SACADOS=PAL_COEUR_CERF)", "(SACADOS=PAL_COEUR_AVROCH)"}, 180),
         20,
         NewGame("4 click left\n32 move-by 710 -100\n" + TakeFromSlot(62, 0) +
                 "80 expect-mode 3\n82 click left\n" + Stop("laid", 90) + "102 quit\n"),
         {"laid"},
         {"Warp pale05.tga", "(PlaySound=200)"}},
        // The Isis wall of LDMorts.wam's view 10, then the scale of view 11.
        {"IsisWallAndScale",
         Plain(),
         NewGameIn("LDMorts.wam", 10, {}),
         20,
         NewGame(Stop("isis", 4) + "16 move-by 30 0\n36 click left\n" + Stop("scale", 60) + "72 quit\n"),
         {"isis", "scale"},
         {"Warp ldmo10.tga", "Warp ldmo11.tga"}},
        // A locked drawer of pmagi.wam's view 12 opened.
        {"Drawers",
         Plain(),
         FromSave({"pmagi.wam", 12, Flags(garden), Bag({"BAG_SAPHIR", "BAG_RUBIS", "BAG_EMERAUDE"})}),
         40,
         Continued("1 move-by -665 150\n32 click left\n" + Stop("opening", 33) + Stop("open", 46) +
                   "58 quit\n"),
         {"opening", "open"},
         {"-- Deverrouillage Tiroir"}},
        // The corridor's left door of view 15 opening on its click.
        {"Doors",
         Plain(),
         FromSave({"couloir.wam", 17, Flags(garden), Bag({"BAG_SAPHIR", "BAG_RUBIS", "BAG_EMERAUDE"})}),
         40,
         Continued("1 move-by 785 0\n32 click left\n38 move-by 785 0\n69 click left\n" + Stop("door", 70) +
                   "82 quit\n"),
         {"door"},
         {"clic sur porte COU_PORTE15G"}},
        // The wolves of paleo.wam's view 2: the grey one set against the black one.
        {"Wolves",
         Plain(),
         StartIn("paleo.wam", 2, {"(SACADOS=CLE)", "(SACADOS=PAL_LANCE)", "(FLAG614=1)"}),
         400,
         NewGame("1 move-by -660 0\n5 click left\n6 move-by -125 0\n10 click left\n" + Stop("fight", 11) +
                 "23 quit\n"),
         {"fight"},
         {"Warp pale02.tga"}},
        // The spear taken from the bag and aimed at the deer running through view 4, then thrown.
        {"Deer",
         Plain(),
         StartIn("paleo.wam", 4, {"(SACADOS=CLE)", "(SACADOS=PAL_LANCE)", "(FLAG614=1)"}),
         40,
         NewGame("1 click right\n3 expect-mode 7\n3 move-by -200 200\n7 click left\n10 expect-mode 3\n"
                 "13 move-by 0 45\n" +
                 Stop("aim", 60) + "83 click left\n" + Stop("thrown", 86) + "110 quit\n"),
         {"aim", "thrown"},
         {"(sacados=NOT_PAL_LANCE)", "(HideObjet=PAL_CERF)"}},
        // The bear fishing in the river of paleo.wam's view 22.
        {"Bear",
         Plain(),
         FromSave({"paleo.wam", 4, Flags({{105, 1}}), HuntedBag()}),
         40,
         Continued("1 move-by 785 -575\n35 click left\n64 move-by 1320 425\n" + Stop("bear", 94) +
                   "106 quit\n"),
         {"bear"},
         {"------- Warp pale22.tga"}},
        // The stone held up for the throw at the tiger prowling in view 26.
        {"Tiger",
         Plain(),
         FromSave({"paleo.wam", 26, Flags({{105, 1}}), HuntedBag()}),
         40,
         Continued("1 move-by -480 -30\n" + TakeFromSlot(35, 2) + "46 expect-mode 3\n" + Stop("aim", 50) +
                   "62 quit\n"),
         {"aim"},
         {"(ShowPerso=PAL_TIGRE)"}},
        // The spinning top of hoggar.wam spun at its first place.
        {"SpinningTop",
         Plain(),
         FromSave({"LDMorts.wam", 28, Flags({}), Bag()}),
         200,
         Continued("1 move-by -1570 0\n8 click left\n14 move-by 0 -150\n20 click left\n" +
                   route_start::TakeLast(24) + "62 move-by -945 0\n68 click left\n" + Stop("spin", 69) +
                   "81 quit\n"),
         {"spin"},
         {"Objet pris en spw : HOG_OBJ_TOUPIE", "(showobjet=HOG_ANIM_TOUPIE04)"}},
        // The tower's map taken in the garden's view 20, open over the view.
        {"TowerMap",
         Plain(),
         FromSave({"jardin.wam", 20, Flags(garden), Bag()}),
         40,
         Continued("1 move-by -1570 -150\n71 click left\n75 expect-mode 10\n" + Stop("map", 79) +
                   "92 key-down Escape\n93 key-up Escape\n97 expect-mode 3\n98 quit\n"),
         {"map"},
         {"Objet pris en spw : BAG_MAP_TOUR"}},
    };
    return moments;
}

// How many pixels, outside the places of the sprites named, have a channel further than the
// tolerance from the reference's; every pixel when the sizes differ.
std::size_t Differing(const Capture& p_Shot, const Capture& p_Reference, int p_Tolerance,
                      const std::vector<std::string>& p_LeftOut) {
    if (p_Shot.width != p_Reference.width || p_Shot.height != p_Reference.height)
        return p_Reference.pixels.size();
    std::vector<bool> compared(p_Shot.pixels.size(), true);
    for (const std::string& sprite : p_LeftOut)
        for (const tools::SprPicture& frame : tools::DemoMenuSprite(sprite, p_Shot.width))
            for (int y = std::max(frame.Y, 0); y < std::min(frame.Y + frame.Height, p_Shot.height); ++y)
                for (int x = std::max(frame.X, 0); x < std::min(frame.X + frame.Width, p_Shot.width); ++x)
                    compared[static_cast<std::size_t>(y) * static_cast<std::size_t>(p_Shot.width) +
                             static_cast<std::size_t>(x)] = false;
    std::size_t count = 0;
    for (std::size_t i = 0; i < p_Shot.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            if (compared[i] &&
                std::abs(static_cast<int>((p_Shot.pixels[i] >> shift) & 0xFF) -
                         static_cast<int>((p_Reference.pixels[i] >> shift) & 0xFF)) > p_Tolerance) {
                ++count;
                break;
            }
    return count;
}

// A run of the script on a tree prepared as given, in a 640 x 480 game of that depth started in a
// window or full screen.
ScriptedRun Play(const tools::DemoTreeOptions& p_Tree,
                 const std::function<void(const ScriptedGame&)>& p_Prepare, std::uint32_t p_StepMs,
                 const std::string& p_Script, int p_Bits, bool p_FullScreen) {
    ScriptedGame game(p_Tree);
    if (p_Prepare) p_Prepare(game);
    game.Write("Datas/Kelmora3.cfg", tools::ConfigFileWriter()
                                         .Set("Resolution", "640 480")
                                         .Set("PixelFormat", std::to_string(p_Bits) + "bits")
                                         .Set("FullScreen", p_FullScreen ? "true" : "false")
                                         .Set("Langue", "fra")
                                         .Set("SousTitre", "fra")
                                         .Set("LogFile", "true")
                                         .Text());
    testing_support::RunOptions options;
    options.stepMs = p_StepMs;
    options.timeoutSeconds = 110;
    options.keepShotFiles = false; // the pictures are compared, not their files
    return game.Run(p_Script, options);
}

ScriptedRun Play(const Moment& p_Moment, int p_Bits, bool p_FullScreen) {
    return Play(p_Moment.tree, p_Moment.prepare, p_Moment.stepMs, p_Moment.script, p_Bits, p_FullScreen);
}

class AltEnterAtMoments : public ::testing::TestWithParam<std::tuple<std::size_t, bool>> {};

TEST_P(AltEnterAtMoments, EveryShotIsTheThirtyTwoBitGamesWithinSixteenBitRounding) {
    const Moment& moment = Moments()[std::get<0>(GetParam())];
    const bool fullScreenFirst = std::get<1>(GetParam());
    std::future<ScriptedRun> referenceRun =
        std::async(std::launch::async, [&] { return Play(moment, 32, fullScreenFirst); });
    const ScriptedRun sixteen = Play(moment, 16, fullScreenFirst);
    const ScriptedRun thirtyTwo = referenceRun.get();

    // The 32-bit game plays the moments as the script means them, or the comparison means nothing.
    ASSERT_EQ(thirtyTwo.exitCode, 0) << thirtyTwo.output << thirtyTwo.log;
    ASSERT_FALSE(thirtyTwo.LogHas("<<< erreur : expect-mode")) << thirtyTwo.log;
    std::size_t at = 0;
    for (const std::string& line : moment.logInOrder) {
        at = thirtyTwo.FindLine(line, at);
        ASSERT_NE(at, std::string::npos) << "\"" << line << "\" not found in order in:\n" << thirtyTwo.log;
        ++at;
    }
    EXPECT_TRUE(testing_support::NoSanitizerReport(thirtyTwo));

    EXPECT_EQ(sixteen.exitCode, 0) << sixteen.output;
    EXPECT_TRUE(testing_support::NoSanitizerReport(sixteen));
    EXPECT_FALSE(sixteen.LogHas("<<< erreur : expect-mode")) << sixteen.log;
    for (const std::string& stop : moment.stops)
        for (const char* k : {"-0", "-1", "-2"}) {
            const std::string name = stop + k;
            const auto reference = thirtyTwo.shots.find(name);
            ASSERT_NE(reference, thirtyTwo.shots.end()) << "the 32-bit game took no shot " << name;
            const auto shot = sixteen.shots.find(name);
            if (shot == sixteen.shots.end()) {
                ADD_FAILURE() << "the 16-bit game took no shot " << name;
                continue;
            }
            const std::size_t off =
                Differing(shot->second, reference->second, SixteenBitRounding, moment.showTheDepth);
            EXPECT_EQ(off, 0u) << "pixels of the 16-bit game's shot " << name
                               << " further than the 16-bit rounding from the 32-bit game's";
            if (off != 0) {
                const std::string folder = std::string("frames/AltEnterAtMoments/") + moment.name +
                                           (fullScreenFirst ? "-fs" : "-window");
                testing_support::WriteCapture(folder + "/" + name + "-16.tga", shot->second);
                testing_support::WriteCapture(folder + "/" + name + "-32.tga", reference->second);
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Moments, AltEnterAtMoments,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Moments().size()),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<std::size_t, bool>>& p_Info) {
                             return Moments()[std::get<0>(p_Info.param)].name +
                                    (std::get<1>(p_Info.param) ? "_FullScreenFirst" : "_WindowFirst");
                         });

// Alt+Enter pressed while the game holds the player: a movie (on the player's threads, which
// holds the passes, or pass by pass), a dialogue's clip, an animation during which a puzzle
// ignores the player's input. Each switch opens the window again at once, inside the moment, and
// the moment goes on in the new mode: its shots are those of the same run without the keys.
struct HeldMoment {
    std::string name;
    tools::DemoTreeOptions tree;
    std::function<void(const ScriptedGame&)> prepare;
    std::uint32_t stepMs;
    // The script with its stop inside the moment (StopAt), with or without the keys; it logs
    // "test: shots taken" after the stop's last shot.
    std::function<std::string(bool p_Keys)> script;
    // The log lines where the moment begins and, the first after it, where it ends.
    std::string begins, ends;
};

constexpr const char* WindowOpening = "KelDisplay_OpenWindow() : PixelFormat() rgba=";
constexpr const char* ShotsTaken = "test: shots taken";

// The stop named p_Name inside a moment, from p_At; by the clock in steps of 100 ms (p_Unit
// "ms"), or by passes.
std::string Inside(const std::string& p_Name, const std::string& p_At, const std::string& p_Unit,
                   bool p_Keys) {
    return StopAt(p_Name, p_At, p_Unit, p_Unit == "ms" ? 100 : 1, p_Keys) + "+0 log " + ShotsTaken + "\n";
}

const std::vector<HeldMoment>& HeldMoments() {
    using route_start::Bag;
    using route_start::Flags;
    const std::map<int, int> garden = {{13, 1}, {144, 1}};
    static const std::vector<HeldMoment> moments = {
        // The intro the game opens on: Alt+Enter from 200 ms into it.
        {"Intro",
         Movies(),
         {},
         20,
         [](bool p_Keys) { return Inside("intro", "100ms", "ms", p_Keys) + "+1 wait 400 mode 6\n+2 quit\n"; },
         "KelHnm_Start() : hnm hnm\\intro.hnm",
         "KelHnm_Stop : Stop effectué avec succès"},
        // The first cinematic, played by the click on view 1's north door.
        {"Cinematic", Movies(), CinematicAtTheDoor, 20,
         [](bool p_Keys) {
             return NewGame("0 click left\n+0 wait 300 log KelHnm_Start() : hnm loc\n") +
                    Inside("cinematic", "+200ms", "ms", p_Keys) + "+1 wait 400 mode 3\n+2 quit\n";
         },
         "KelHnm_Start() : hnm loc\\hnm\\HNM640\\fra\\hoggar\\cine001.hnm",
         "KelHnm_Stop : Stop effectué avec succès"},
        // The transition movie from view 1 to view 2, played pass by pass.
        {"TransitionMovie", Movies(),
         [](const ScriptedGame& p_Game) {
             std::filesystem::remove(p_Game.Root() / "Datas" / "hnm" / "intro.hnm");
         },
         40,
         [](bool p_Keys) {
             return NewGame("1 move-by -785 0\n21 click left\n" + Inside("movie", "28", "", p_Keys) +
                            "60 expect-mode 3\n61 quit\n");
         },
         "Hnm Traj demandée : hnmtraj\\HNM640\\hoggar\\traj0102.hnm",
         "KelHnm_Stop : Stop effectué avec succès"},
        // The board game's demon turn from the tower's first square: its throw (seed 1) lands on
        // a lion, whose movie (69) plays while the board holds the input.
        {"BoardMovie", Movies(),
         FromSave({"couloir.wam", 20, Flags(garden), Bag({"BAG_SAPHIR", "BAG_RUBIS", "BAG_EMERAUDE"})}), 40,
         [](bool p_Keys) {
             return Continued("1 move-by -1085 0\n31 click left\n46 move-by 994 -274\n76 click left\n"
                              "+0 wait 300 log KelHnm_Start() : hnm loc\n") +
                    Inside("board", "+200ms", "ms", p_Keys) +
                    "+1 wait 400 log Lancement console portable\n"
                    "+2 quit\n";
         },
         "(Cinema=69,fps=25)", "KelHnm_Stop : Stop effectué avec succès"},
        // The unicorn's movie, which the race in the garden opens on.
        {"UnicornMovie", Movies(), StartIn("jardin.wam", 19, {"(FLAG147=1)"}), 40,
         [](bool p_Keys) {
             std::string start = tools::DemoStartGameLines(640, 2);
             start.erase(start.rfind('\n', start.rfind(" expect-mode 3")) + 1);
             return start + "+0 wait 300 log KelHnm_Start() : hnm loc\n" +
                    Inside("unicorn", "+200ms", "ms", p_Keys) + "+1 wait 400 mode 11\n+2 quit\n";
         },
         "(Cinema=77,fps=25)", "KelHnm_Stop : Stop effectué avec succès"},
        // The guard's line over the clip behind his head.
        {"DialogueClip", Clips(),
         FromSave({"demo.wam", 3, {{80, 1}, {614, 1}, {891, 1}, {tools::DemoNewGameFlag, 1}}, {"CLE"}}), 40,
         [](bool p_Keys) {
             return Continued("1 move-by -785 0\n31 click left\n" + Inside("guard", "44", "", p_Keys) +
                              "141 quit\n");
         },
         "SpeakerName : gardien", "KelSound_RemoveSfx(loc\\voix\\fra\\hoggar\\dial0101.apc)"},
        // The scale of LDMorts.wam's view 11 weighing, with the input held.
        {"ScaleWeighing", Plain(), NewGameIn("LDMorts.wam", 10, {}, 90, {{"(ARRIVEEVUE=11)", "(FLAG87=1)"}}),
         20,
         [](bool p_Keys) {
             return NewGame("16 move-by 30 0\n36 click left\n+0 wait 200 log (FLAG87=1)\n" +
                            Inside("weighing", "+2", "", p_Keys) +
                            "+1 wait 400 log (showobjet=LDM_BALANCE_PR)\n+2 quit\n");
         },
         "(FLAG87=1)", "(showobjet=LDM_BALANCE_PR)"},
        // The corridor's left door of view 15 opening on its click, with the input held.
        {"Door", Plain(),
         FromSave({"couloir.wam", 17, Flags(garden), Bag({"BAG_SAPHIR", "BAG_RUBIS", "BAG_EMERAUDE"})}), 40,
         [](bool p_Keys) {
             return Continued("1 move-by 785 0\n32 click left\n38 move-by 785 0\n69 click left\n" +
                              Inside("door", "70", "", p_Keys) + "+1 wait 400 log Etape validée\n+2 quit\n");
         },
         "clic sur porte COU_PORTE15G", "Etape validée"},
    };
    return moments;
}

// The count of window openings in the lines [p_From, p_To).
int Openings(const ScriptedRun& p_Run, std::size_t p_From, std::size_t p_To) {
    int count = 0;
    for (std::size_t i = p_From; i < p_To && i < p_Run.logLines.size(); ++i)
        count += p_Run.logLines[i].find(WindowOpening) != std::string::npos;
    return count;
}

struct HeldConfig {
    int bits;
    bool fullScreenFirst;
};

void PrintTo(const HeldConfig& p_Config, std::ostream* p_Out) {
    *p_Out << p_Config.bits << " bits, " << (p_Config.fullScreenFirst ? "full screen first" : "window first");
}

class AltEnterInHeldMoments : public ::testing::TestWithParam<std::tuple<std::size_t, HeldConfig>> {};

TEST_P(AltEnterInHeldMoments, EachKeySwitchesInsideTheMomentWhichGoesOnAsWithoutIt) {
    const HeldMoment& moment = HeldMoments()[std::get<0>(GetParam())];
    const HeldConfig config = std::get<1>(GetParam());
    std::future<ScriptedRun> stillRun = std::async(std::launch::async, [&] {
        return Play(moment.tree, moment.prepare, moment.stepMs, moment.script(false), config.bits,
                    config.fullScreenFirst);
    });
    const ScriptedRun switched = Play(moment.tree, moment.prepare, moment.stepMs, moment.script(true),
                                      config.bits, config.fullScreenFirst);
    const ScriptedRun still = stillRun.get();

    for (const ScriptedRun* run : {&still, &switched}) {
        const char* which = run == &still ? "the run without the keys" : "the run with the keys";
        ASSERT_EQ(run->exitCode, 0) << which << "\n" << run->output << run->log;
        EXPECT_TRUE(testing_support::NoSanitizerReport(*run)) << which;
        EXPECT_FALSE(run->LogHas("<<< erreur : expect-mode")) << which << "\n" << run->log;
        const std::size_t begins = run->FindLine(moment.begins);
        ASSERT_NE(begins, std::string::npos) << which << ": \"" << moment.begins << "\" not in\n" << run->log;
        const std::size_t ends = run->FindLine(moment.ends, begins + 1);
        ASSERT_NE(ends, std::string::npos)
            << which << ": \"" << moment.ends << "\" not after \"" << moment.begins << "\" in\n"
            << run->log;
        const std::size_t shots = run->FindLine(ShotsTaken, begins);
        EXPECT_LT(shots, ends) << which << ": the shots are taken inside the moment\n" << run->log;
        // Both keys switch inside the moment, when they come; none is left for later.
        const int expected = run == &still ? 0 : 2;
        EXPECT_EQ(Openings(*run, begins, ends), expected) << which << ": window openings inside the moment\n"
                                                          << run->log;
        EXPECT_EQ(Openings(*run, 0, run->logLines.size()), 1 + expected) << which << "\n" << run->log;
    }
    EXPECT_EQ(still.shots.size(), 3u) << "the stop's three shots";
    for (const auto& [name, picture] : still.shots) {
        const auto shot = switched.shots.find(name);
        ASSERT_NE(shot, switched.shots.end()) << "no shot " << name << " with the keys";
        const std::size_t off = Differing(shot->second, picture, SixteenBitRounding, {});
        EXPECT_EQ(off, 0u) << "pixels of the shot " << name << " unlike the run without the keys";
        if (off != 0) {
            const std::string folder = "frames/AltEnterInHeldMoments/" + moment.name;
            testing_support::WriteCapture(folder + "/" + name + "-switched.tga", shot->second);
            testing_support::WriteCapture(folder + "/" + name + "-still.tga", picture);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HeldMoments, AltEnterInHeldMoments,
                         ::testing::Combine(::testing::Range<std::size_t>(0, HeldMoments().size()),
                                            ::testing::Values(HeldConfig{16, false}, HeldConfig{32, true})),
                         [](const ::testing::TestParamInfo<std::tuple<std::size_t, HeldConfig>>& p_Info) {
                             const HeldConfig config = std::get<1>(p_Info.param);
                             return HeldMoments()[std::get<0>(p_Info.param)].name + "_" +
                                    std::to_string(config.bits) +
                                    (config.fullScreenFirst ? "BitsFullScreenFirst" : "BitsWindowFirst");
                         });

} // namespace

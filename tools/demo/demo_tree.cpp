// The demo data tree.
#include "tools/demo/demo_tree.h"

#include "tools/demo/demo_character.h"
#include "tools/demo/demo_dialogue.h"
#include "tools/demo/demo_interface.h"
#include "tools/demo/demo_menus.h"
#include "tools/demo/demo_panoramas.h"
#include "tools/demo/demo_scene.h"
#include "tools/demo/demo_spw.h"
#include "tools/demo/demo_world.h"
#include "tools/demo/hand_puzzle_demo.h"
#include "tools/demo/licorne_scene.h"
#include "tools/demo/paleo_world.h"
#include "tools/demo/puzzle_world.h"
#include "tools/demo/told_worlds.h"
#include "tools/demo/tower_garden_worlds.h"
#include "tools/writers/apc_writer.h"
#include "tools/writers/dialogue_tables_writer.h"
#include "tools/writers/font_txt_writer.h"
#include "tools/writers/hnm_encoder.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/sprite_writer.h"
#include "tools/writers/text_tables.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace tools {
namespace {

void WriteFile(const fs::path& p_Path, const std::string& p_Bytes) {
    fs::create_directories(p_Path.parent_path());
    std::ofstream out(p_Path, std::ios::binary | std::ios::trunc);
    out.write(p_Bytes.data(), static_cast<std::streamsize>(p_Bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p_Path.string());
}

// The demo's own scenario variables, after every name the interpreter looks up.
const char* const DemoVariables[] = {"NEARW77", "BAG_PUZZLESINGEOK"};

// The objects whose presence in the hand the puzzle dispatcher tests on every frame: the name
// tables must know them.
const char* const PuzzleHandObjets[] = {
    "LDM_CARTELIEUX", "BAG_MAP_TOUR",     "CHF_ECRIN_SCARABEE", "HOG_OBJ_CRANE",    "PMA_CRANE",
    "PAL_CRANE",      "CMP_TELECOMMANDE", "BAG_TELECOMMANDE",   "PAL_TELECOMMANDE", "CMP_OMEGA"};

// The objects a view lets the player take. The pole, the banana, the clues of the locked drawers
// and the rag have flags the fix-ups of jardin.wam and pmagi.wam read (the banana lies there
// while flag 803 is set); the others have flags of the demo's own.
const DemoTakenObject TakenObjects[] = {
    {"LAMPE", 1994, 1, true},        {"ANK_SCEPTRE", 1995, 1, true}, {"HOG_OBJ_TOUPIE", 1996, 1, true},
    {"BAG_MAP_TOUR", 1997, 1, true}, {"BAG_PERCHE", 127, 1, false},  {"BAG_BANANE", 803, 0, false},
    {"PMA_INDICE1", 902, 1, false},  {"PMA_INDICE2", 903, 1, false}, {"PMA_INDICE3", 904, 1, false},
    {"PMA_INDICE4", 905, 1, false},  {"PMA_CHIFFON", 58, 1, false},
};

// The names the game's fix-ups of the chest world show and hide whenever it is loaded: the
// name tables must know them too.
const char* const LdmMortsFixUpObjets[] = {"LDM_PLUMES",     "LDM_FRESQUE1", "LDM_FRESQUE2",
                                           "LDM_FRESQUE3",   "LDM_ANKHPR",   "LDM_BALANCEPE",
                                           "LDM_BALANCE_PR", "LDM_POISSON2", "LDM_ANKH"};
const char* const LdmMortsFixUpPersos[] = {"LDM_PECHEUR01", "LDM_PECHEUR02", "CHF_PSYCHOP"};

// The names of the tops', garden's, drawers', corridor's and tower's worlds in a section, and
// those their fix-ups show and hide, each once, but for those already named.
void TowerGardenNames(DefNamesWriter& p_Names, std::int32_t p_Section, std::vector<std::string> p_Named) {
    for (const std::string& name : TowerGardenFixUpNames(p_Section)) {
        if (std::find(p_Named.begin(), p_Named.end(), name) != p_Named.end()) continue;
        p_Names.Name(name);
        p_Named.push_back(name);
    }
    for (const PuzzleWorld& world : TowerGardenWorlds())
        for (const std::string& name : PuzzleWorldNames(world, p_Section)) {
            if (std::find(p_Named.begin(), p_Named.end(), name) != p_Named.end()) continue;
            p_Names.Name(name);
            p_Named.push_back(name);
        }
}

// The garden's zone that opens the unicorn race.
void LicorneLines(ChapterWriter& p_Chapter) {
    p_Chapter.Label(7).Con(std::string("(CLICZONE=") + LicorneZoneName + ")").Set("(FLAG147=1)");
}

// The lines of both chapters for the garden and the merchant: walking into the garden (view 19
// of jardin.wam, from the link of hoggar.wam) lets its jewel case open (flag 144); the merchant
// of view 5 answers each of the subjects the new game gives him, chosen in his grid, with a line
// of the market.
void GardenAndMerchantLines(ChapterWriter& p_Chapter) {
    p_Chapter.Label(5)
        .Con("(DEPARTVUE=19)")
        .Set("(FLAG144=1)")
        .Label(6)
        .Con("(SUJET>0)")
        .Con("(CLICPERSO=MARCHAND)&(SUJET=PORTE)")
        .Set("(PLAYVOICE=182,1,255,255,255)")
        .Con("(CLICPERSO=MARCHAND)&(SUJET=VOYAGE)")
        .Set("(PLAYVOICE=186,1,255,255,255)");
}

// The chapters' blocks of the corridor, labels 10 to 18: each door zone tells the doors puzzle which
// side was clicked, and arriving in the corridor sets the flags that its solution needs. Each
// condition is the guard of a block of its own: a failed guard skips the rest of its block.
void CorridorLines(ChapterWriter& p_Chapter) {
    int label = 10;
    for (const auto& [zone, side] : CorridorDoorZones())
        p_Chapter.Label(label++).Con("(CLICZONE=" + zone + ")").Set("(FLAG920=" + std::to_string(side) + ")");
    p_Chapter.Label(label).Con("(ARRIVEEVUE=15)");
    for (const char* flag : {"(FLAG159=1)", "(FLAG866=1)", "(FLAG867=1)", "(FLAG908=1)", "(FLAG605=1)"})
        p_Chapter.Set(flag);
}

// The name tables with each object the player can carry given its own parameter, which picks its
// pictures: the objects are named in many places above, some with the parameter of another's.
std::string WithObjetParams(const std::string& p_Text) {
    std::string out;
    bool objets = false;
    for (std::size_t at = 0; at < p_Text.size();) {
        const std::size_t end = std::min(p_Text.find("\r\n", at), p_Text.size());
        std::string line = p_Text.substr(at, end - at);
        at = end + 2;
        if (line.rfind('#', 0) == 0) objets = line == DefNamesSectionMarkers[1];
        const int param = objets ? DemoObjetParam(line.substr(0, line.find(','))) : 0;
        if (param > 0) line = line.substr(0, line.find(',')) + "," + std::to_string(param);
        out += line + "\r\n";
    }
    return out;
}

std::string DemoDefNames() {
    DefNamesWriter names;
    names.Comment("Kelmora 3 demo: the names of the first chapter");
    names.Section(0).Name("HERO").Name("VOL").Name("GARDIEN").Name("MARCHAND");
    for (const char* perso : LdmMortsFixUpPersos)
        names.Name(perso);
    for (const std::string& perso : PuzzleWorldNames(PaleoWorld(), 0))
        names.Name(perso);
    names.Name("PAL_LOUP_NOIR"); // hidden by the world's entry until the wolves are met
    for (const std::string& perso : PuzzleWorldNames(MmarchdWorld(), 0))
        names.Name(perso);
    names.Name("MMA_CHAT");
    for (const PuzzleWorld& world : {InterdimWorld(), RheaWorld()})
        for (const std::string& perso : PuzzleWorldNames(world, 0))
            names.Name(perso);
    TowerGardenNames(names, 0, {});
    names.Section(1).Name("RIEN").Name("CLE", {"1"}).Name("LAMPE", {"2"});
    for (const char* objet : PuzzleHandObjets)
        names.Name(objet);
    for (const std::string& objet : PuzzleWorldNames(LdmMortsWorld(), 1))
        if (objet != "LAMPE") names.Name(objet);
    for (const char* objet : LdmMortsFixUpObjets)
        names.Name(objet);
    // The feathers' parameters are those they go back into the bag with from the scale's pans.
    for (int k = 0; k < 10; ++k)
        names.Name("LDM_PLUME" + std::to_string(k), {std::to_string(DemoFeatherParam + k)});
    for (int k = 0; k < 10; ++k)
        names.Name("COF_PLUME" + std::to_string(k));
    // The hunt's spear, the tiger's stone and the hearts, drawn as the key and the lamp.
    names.Name("PAL_LANCE", {"1"}).Name("PAL_CAILLOU", {"2"});
    for (const char* heart :
         {"PAL_COEUR_CERF", "PAL_COEUR_AVROCH", "PAL_COEUR_CHEVAL", "PAL_COEUR_BOUQUETIN"})
        names.Name(heart, {"1"});
    for (const std::string& objet : PuzzleWorldNames(PaleoWorld(), 1))
        if (objet.rfind("PAL_COEUR_", 0) != 0) names.Name(objet); // the hearts are named above
    // What the hunting world's entry shows or hides by the scenario's flags.
    for (const char* objet :
         {"PAL_HERO_MORTE", "PAL_SOUCHE", "PAL_SOUCHE2", "PAL_LEVIER", "PAL_PERCHE", "PAL_PROPULSEUR"})
        names.Name(objet);
    // The market's stone, drawn as the lamp; the star room and the market and what their entries
    // show or hide.
    names.Name("MMA_PIERRE", {"2"});
    // The jewel case's gems, drawn as the key.
    for (const char* gem : {"BAG_SAPHIR", "BAG_RUBIS", "BAG_EMERAUDE"})
        names.Name(gem, {"1"});
    // The unicorn race's prize, drawn as the lamp.
    names.Name("BAG_CORNE_LICORNE", {"2"});
    // The drawers' worlds below name some of these too: each name goes in once.
    std::vector<std::string> named = {"BAG_MAP_TOUR"};
    for (const PuzzleWorld& world : {PmagiWorld(), MmarchdWorld(), InterdimWorld()})
        for (const std::string& objet : PuzzleWorldNames(world, 1))
            named.push_back(objet);
    for (const std::string& objet : PuzzleWorldNames(CFunerWorld(), 1))
        named.push_back(objet);
    for (const std::string& objet : HandPuzzleNames())
        named.push_back(objet);
    for (const char* objet :
         {"PMA_SUPPORTCRANE", "PMA_CHIFFON", "PMA_LAMPE", "PMA_TIRETTE", "PMA_COBRAS", "MMA_COUVERCLE",
          "MMA_COUVERCLEOUVERT", "MMA_VASE", "MMA_VASEBRISE", "MMA_ECHELLE", "MMA_ECHELLEBALCON",
          "PMA_INDICE1", "PMA_INDICE2", "PMA_INDICE3", "PMA_INDICE4"})
        named.push_back(objet);
    for (std::size_t i = 1; i < named.size(); ++i)
        names.Name(named[i]);
    TowerGardenNames(names, 1, named);
    // The merchant's subjects, with icons after the hub's.
    names.Section(2)
        .Name("AUCUN")
        .Name("PORTE", {std::to_string(DemoMerchantSubjectParams[0])})
        .Name("VOYAGE", {std::to_string(DemoMerchantSubjectParams[1])});
    const std::vector<std::string> hubSubjects = HubSubjects();
    for (std::size_t n = 0; n < hubSubjects.size(); ++n)
        names.Name(hubSubjects[n], {std::to_string(n + 1)});
    for (const std::string& subject : HandPuzzleSubjects())
        names.Name(subject);
    names.Section(3);
    for (const char* variable : InterpreterVariableNames())
        names.Name(variable);
    for (const char* variable : DemoVariables)
        names.Name(variable);
    for (const std::string& variable : HandPuzzleVariables())
        names.Name(variable);
    names.Section(4).Name("AUCUNE").Name("PORTE_NORD").Name("ESCALIER").Name("FONTAINE");
    for (const std::string& zone : PuzzleWorldNames(LdmMortsWorld(), 4))
        names.Name(zone);
    for (const std::string& zone : PuzzleWorldNames(PaleoWorld(), 4))
        names.Name(zone);
    for (const PuzzleWorld& world :
         {PmagiWorld(), MmarchdWorld(), InterdimWorld(), RheaWorld(), CFunerWorld()})
        for (const std::string& zone : PuzzleWorldNames(world, 4))
            names.Name(zone);
    TowerGardenNames(names, 4, {});
    names.Name(LicorneZoneName);
    return WithObjetParams(names.End().Text());
}

// The body's blocks of both chapters that note each object taken from a view (labels 20 on),
// ahead of the others: a take's pass is the body's first block that holds.
ChapterWriter& TakenObjectBlocks(ChapterWriter& p_Chapter) {
    int label = 20;
    for (const DemoTakenObject& taken : DemoTakenObjects())
        p_Chapter.Label(label++)
            .Con(std::string("(CLICOBJET=") + taken.name + ")")
            .Set("(FLAG" + std::to_string(taken.flag) + "=" + std::to_string(taken.value) + ")");
    return p_Chapter;
}

// The blocks of a chapter's INIT zone that bring a loaded game back as it was played, each
// under p_When, from label p_Label on: the world's music (the second once view 2 started it),
// the objects taken that no world-file fix-up hides, and no arrival in the view the load
// entered (the view's entry by the load sets ARRIVEEVUE; the player saw that arrival before
// saving). A chapter change runs them too, where they change nothing. One action a block: a
// holding block of the INIT zone runs its later lines twice. Returns the next free label.
int LoadedGameBlocks(ChapterWriter& p_Chapter, const std::string& p_When, int p_Label) {
    const std::string music = "(FLAG" + std::to_string(DemoSecondMusicFlag) + "=";
    p_Chapter.Label(p_Label++).Con(p_When + "&" + music + "1)").Set("(STARTMUSIK=2)");
    p_Chapter.Label(p_Label++).Con(p_When + "&" + music + "0)").Set("(STARTMUSIK=1)");
    for (const DemoTakenObject& taken : DemoTakenObjects())
        if (taken.hiddenByChapters)
            p_Chapter.Label(p_Label++)
                .Con(p_When + "&(FLAG" + std::to_string(taken.flag) + "=1)")
                .Set(std::string("(HIDEOBJET=") + taken.name + ")");
    p_Chapter.Label(p_Label++).Con(p_When).Set("(ARRIVEEVUE=0)");
    return p_Label;
}

// The blocks of both chapters, labels 1 and 2: arriving in view 2 cross-fades to the second
// music and plays the guard's voice line with its subtitle; arriving in the last view, 4, ends
// the story with the guard's dialogue, after which the script goes on and raises flag 5. Other
// worlds number their views from 1 too: both hold only in the demo's first worlds (demo.wam and
// demo2.wam), which the player leaves and comes back to only by the link between view 6 of
// demo2.wam and view 27 of LDMorts.wam (labels 8 and 9 keep DemoAwayFlag).
ChapterWriter& ArrivalBlocks(ChapterWriter& p_Chapter) {
    const std::string home = "&(FLAG" + std::to_string(DemoAwayFlag) + "=0)";
    return p_Chapter.Label(1)
        .Con("(ARRIVEEVUE=2)" + home)
        .Set("(STARTMUSIK=2)")
        .Set("(FLAG" + std::to_string(DemoSecondMusicFlag) + "=1)")
        .Set("(PLAYVOICE=2,1,255,200,80)")
        .Label(2)
        .Con("(ARRIVEEVUE=4)" + home)
        .Set("(DIAL=1)")
        .Set("(FLAG5=1)")
        .Label(8)
        .Con("(DEPARTVUE=27)&(VUE=6)")
        .Set("(FLAG" + std::to_string(DemoAwayFlag) + "=1)")
        .Label(9)
        .Con("(DEPARTVUE=6)&(VUE=27)")
        .Set("(FLAG" + std::to_string(DemoAwayFlag) + "=0)");
}

// Chapter 0 runs at start-up, under the menus: it loads the first world file, where no view is
// entered yet.
std::string DemoChapter0() {
    ChapterWriter chapter;
    chapter.Comment("Kelmora 3 demo: chapter 0, the start-up")
        .Init()
        .Set("(MONDE=1)")
        .Set("(TIME1=0)")
        .Set("(CHANGEWAM=demo.wam)")
        .FinInit();
    return chapter.Text();
}

// Chapter 600, the new game of a start-page slot, sets up the first world, enters view 1 (which
// asks for the second CD on a CD install), starts the world's music, rings the chime and fills
// the bag; views 2 and 4 as ArrivalBlocks says. A click on the north door turns the view towards
// view 2, waits for the turn to end, then moves the story to chapter 1.
// Loading a save runs the INIT zone of the saved chapter too: the set-up runs only while
// DemoNewGameFlag is clear (a new game clears every flag) and sets it last, so a save made in
// this chapter comes back where it was made. A block of the INIT zone whose condition holds runs
// its later action lines a second time: each action has a block of its own, labelled past the
// body's labels.
std::string DemoChapter600() {
    std::vector<std::string> setUp = {"(MONDE=1)",
                                      "(TIME1=0)",
                                      "(CHANGEWAM=demo.wam)",
                                      "(VUE=1)",
                                      "(STARTMUSIK=1)",
                                      "(PLAYSOUND=1)",
                                      "(SACADOS=CLE)",
                                      "(SACADOS=LAMPE)",
                                      "(SACADOS=PAL_LANCE)",
                                      "(SACADOS=PAL_CAILLOU)",
                                      "(SACADOS=MMA_PIERRE)",
                                      "(FLAG614=1)",
                                      "(ENABLESUJ=MARCHAND,PORTE,VOYAGE)"};
    for (const std::string& command : HandOverlayStartCommands())
        setUp.push_back(command);
    ChapterWriter chapter;
    chapter.Comment("Kelmora 3 demo: chapter 600, a new game").Init();
    const std::string once = "(FLAG" + std::to_string(DemoNewGameFlag) + "=0)";
    // A load finds the set-up done: ahead of it, what brings the loaded game back.
    LoadedGameBlocks(chapter, "(FLAG" + std::to_string(DemoNewGameFlag) + "=1)", 90);
    int label = 100;
    for (const std::string& command : setUp)
        chapter.Label(label++).Con(once).Set(command);
    // The disc prompt holds the walk up and goes on with its block's next line: the flag, which
    // may run twice.
    chapter.Label(label++)
        .Con(once)
        .Set("(CHANGECD=2)") // the first view lies on the second disc
        .Set("(FLAG" + std::to_string(DemoNewGameFlag) + "=1)");
    // Where a failed condition of the last block lets the walk go on: the end of the zone.
    chapter.Label(label).FinInit();
    TakenObjectBlocks(chapter);
    ArrivalBlocks(chapter)
        .Label(3)
        .Con("(CLICZONE=PORTE_NORD)")
        .Set("(ANGLEWARPX=90)")
        .Set("(ANGLEWARPY=0)")
        .Set("(INITRECALAGE=1)")
        .Set("(WAITFORRECALAGE=1)")
        .Set("(FLAG1=1)")
        .Set("(FLAG" + std::to_string(DemoDoorFlag) + "=1)")
        .Set("(CHAPTER=1)");
    CorridorLines(chapter);
    // Rhea's old man and old woman answered by the subjects chosen.
    RheaAnswerBlock(chapter, 4);
    GardenAndMerchantLines(chapter);
    LicorneLines(chapter);
    chapter.Timer(1, "(TIME1>600)").Set("(TIME1=0)");
    return chapter.Text();
}

// Chapter 666, the test start of the start page's fifth slot (with SuperCine on): view 1 and at
// once the first cinematic.
std::string DemoChapter666() {
    ChapterWriter chapter;
    chapter.Comment("Kelmora 3 demo: chapter 666, the cinematics test")
        .Init()
        .Set("(MONDE=1)")
        .Set("(CHANGEWAM=demo.wam)")
        .Set("(VUE=1)")
        .Set("(CINEMA=1)")
        .FinInit();
    return chapter.Text();
}

// Chapter 1, entered by the north door's click, waits for the end of the guard's first
// animation, then rings the chime; a load of a save made in it does neither, and is brought back
// as in chapter 600 (the wait suspends the INIT zone, which ends there: those blocks come
// first). The stairs of view 3 play the first cinematic, and the script goes on after it, back
// to chapter 600. Views 2 and 4 are met as in chapter 600.
std::string DemoChapter1() {
    ChapterWriter chapter;
    chapter.Comment("Kelmora 3 demo: chapter 1").Init().Set("(FLAG2=1)");
    const int door = LoadedGameBlocks(chapter, "(FLAG" + std::to_string(DemoNewGameFlag) + "=1)", 90);
    const std::string doorFlag = "(FLAG" + std::to_string(DemoDoorFlag) + "=";
    chapter.Label(door)
        .Con(doorFlag + "1)")
        .Set(doorFlag + "0)")
        .Set("(WAITFORFINANIMP=GARDIEN,0)")
        .Set("(PLAYSOUND=1)")
        .Label(door + 1)
        .FinInit();
    TakenObjectBlocks(chapter);
    ArrivalBlocks(chapter)
        .Label(3)
        .Con("(CLICZONE=ESCALIER)")
        .Set("(CINEMA=1)")
        .Set("(FLAG4=1)")
        .Set("(CHAPTER=600)");
    CorridorLines(chapter);
    GardenAndMerchantLines(chapter);
    LicorneLines(chapter);
    return chapter.Text();
}

// A movie of p_Frames frames, 320 x 240: a corridor of bands of the
// colour sliding by, brighter towards its end.
std::vector<std::uint8_t> DemoMovie(int p_Frames, std::uint32_t p_Colour) {
    constexpr int width = 320, height = 240;
    std::vector<HnmMovieFrame> frames(static_cast<std::size_t>(p_Frames));
    for (int f = 0; f < p_Frames; ++f) {
        auto& rgb = frames[static_cast<std::size_t>(f)].rgb;
        rgb.resize(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int band = ((x + y / 2 + f * 12) / 24) % 2;
                const int light = 60 + (band ? 120 : 40) + f * 4;
                const auto scale = [&](int p_Shift) {
                    return static_cast<std::uint32_t>(((p_Colour >> p_Shift) & 0xFF) * std::min(light, 255) /
                                                      255);
                };
                rgb[static_cast<std::size_t>(y) * width + x] = scale(16) << 16 | scale(8) << 8 | scale(0);
            }
    }
    return HnmEncodeMovie(width, height, DemoMoviePeriod, frames);
}

// The guard drawn over each frame of the movie from view 1 to view 2: one sprite a frame, placed
// by the position stored in the sprite, within the movie's 320 x 240 picture (the screen the
// movie is drawn on); he steps aside, in the robe he wears in view 1, as the walk nears him.
std::vector<std::uint8_t> DemoGuardBank(int p_Frames) {
    std::vector<SprPicture> pictures;
    for (int f = 0; f < p_Frames; ++f) {
        SprPicture figure;
        figure.Width = 24;
        figure.Height = 64;
        figure.X = 120 - f * 6;
        figure.Y = 110;
        figure.Pixels.resize(24 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 24; ++x) {
                const bool head = y < 16 && (x - 12) * (x - 12) + (y - 8) * (y - 8) < 49;
                const bool body = y >= 16 && x >= 4 && x < 20;
                figure.Pixels[static_cast<std::size_t>(y) * 24 + x] = head   ? 0xFFD8B08C
                                                                      : body ? 0xFF000000 | DemoGuardRobe
                                                                             : 0x00000000;
            }
        pictures.push_back(std::move(figure));
    }
    return WriteSpriteFile(pictures);
}

// The game's font: the DejaVu Sans of the system, under the name the game installs.
void CopyDemoFont(const fs::path& p_Destination) {
    for (const char* candidate :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"}) {
        std::error_code error;
        if (fs::exists(candidate, error)) {
            fs::create_directories(p_Destination.parent_path());
            fs::copy_file(candidate, p_Destination, fs::copy_options::overwrite_existing);
            return;
        }
    }
}

// Mono 22050 Hz: the sum of the tones, each of the amplitude, under an envelope that rises over
// 10 ms and, when p_Decay is set, falls away exponentially (a bell); a steady tone otherwise.
std::vector<std::int16_t> DemoTones(double p_Seconds, std::span<const double> p_Hertz, double p_Amplitude,
                                    bool p_Decay) {
    constexpr double rate = 22050.0;
    const auto frames = static_cast<std::size_t>(p_Seconds * rate);
    std::vector<std::int16_t> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        double envelope = std::min(1.0, t / 0.01);
        if (p_Decay) envelope *= std::exp(-3.0 * t);
        double value = 0.0;
        for (const double hertz : p_Hertz)
            value += std::sin(2.0 * M_PI * hertz * t);
        samples[i] = static_cast<std::int16_t>(std::lrint(p_Amplitude * envelope * value));
    }
    return samples;
}

void WriteApc(const fs::path& p_Path, const std::vector<std::int16_t>& p_Samples) {
    fs::create_directories(p_Path.parent_path());
    if (!ApcWriteFile(p_Path.string(), p_Samples, false, 22050))
        throw std::runtime_error("cannot write " + p_Path.string());
}

// The kernel's error texts of a language (French for any but English and German), with their
// accents, in the code page the fonts use.
std::string DemoErrorsText(const std::string& p_Language) {
    using Texts = std::vector<std::pair<int, const char*>>;
    const Texts english = {
        {1, "Error initializing the sprites or the movies."},
        {2, "Error initializing the sound."},
        {3, "Wrong version of the movie library."},
        {5, "DirectX 6 or later is required."},
        {6, "File read error."},
        {7, "File write error."},
        {8, "Data file missing or incorrect."},
        {9, "Inconsistent data."},
        {10, "DirectDraw copy error."},
        {11, "Name table full or incorrect name."},
        {12, "Out of memory."},
    };
    const Texts german = {
        {1, "Fehler beim Initialisieren der Sprites oder der Filme."},
        {2, "Fehler beim Initialisieren des Tons."},
        {3, "Falsche Version der Filmbibliothek."},
        {5, "DirectX 6 oder höher wird benötigt."},
        {6, "Fehler beim Lesen einer Datei."},
        {7, "Fehler beim Schreiben einer Datei."},
        {8, "Datendatei fehlt oder ist fehlerhaft."},
        {9, "Widersprüchliche Daten."},
        {10, "Fehler beim Kopieren mit DirectDraw."},
        {11, "Namenstabelle voll oder ungültiger Name."},
        {12, "Speicher voll."},
    };
    const Texts french = {
        {1, "Erreur d'initialisation des sprites ou des films."},
        {2, "Erreur d'initialisation du son."},
        {3, "Version de la librairie de films incorrecte."},
        {5, "DirectX 6 ou plus est nécessaire."},
        {6, "Erreur de lecture de fichier."},
        {7, "Erreur d'écriture de fichier."},
        {8, "Fichier de données manquant ou incorrect."},
        {9, "Données incohérentes."},
        {10, "Erreur de copie DirectDraw."},
        {11, "Table de noms pleine ou nom incorrect."},
        {12, "Mémoire pleine."},
    };
    const Texts& texts = p_Language == "usa" ? english : p_Language == "ger" ? german : french;
    std::vector<std::pair<int, std::string>> entries;
    for (const auto& [code, text] : texts)
        entries.emplace_back(code, ToCodePage1252(text));
    return WriteErrorsText(entries);
}

// messages.txt of a language, in the code page its fonts use.
std::string DemoMessagesText(const std::string& p_Language) {
    std::vector<std::string> lines;
    if (p_Language == "usa")
        lines = {"Welcome to the Kelmora 3 demo.", "Insert the next disc.", "Game saved."};
    else if (p_Language == "ger")
        lines = {"Willkommen zur Demo von Kelmora 3.", "Bitte die nächste CD einlegen.",
                 "Spielstand gespeichert."};
    else
        lines = {"Bienvenue dans la démonstration de Kelmora 3.", "Insérez le disque suivant.",
                 "Partie sauvegardée."};
    for (std::string& line : lines)
        line = ToCodePage1252(line);
    return WriteMessagesText(lines);
}

// Objects.txt of a language, in the code page its fonts use: the objects' labels, then the
// names of the merchant's subjects.
std::string DemoObjectsText(const std::string& p_Language) {
    std::vector<std::pair<std::string, std::string>> labels = DemoObjectLabels(p_Language);
    for (auto& subject : DemoSubjectLabels(p_Language))
        labels.push_back(std::move(subject));
    for (auto& [name, label] : labels)
        label = ToCodePage1252(label);
    return WriteObjectsText(labels);
}

// The skull's jump makes the hub world 5, and the hub's links lead on into the first world's
// files: world 5 finds them in its own directories, as hard links to the first world's (copies
// where the file system has none). What world 5 has of its own is kept.
void ShareWorldFiles(const fs::path& p_Data, const std::string& p_From, const std::string& p_To) {
    std::vector<fs::path> folders;
    for (const char* folder : {"warp/Warp512", "warp/Warp1024", "spw/SPW512", "spw/SPW1024", "hnmtraj/HNM640",
                               "spf/SPF640", "hnm/HNM640", "hnmdial/HNM640", "music"})
        folders.push_back(p_Data / folder);
    std::error_code error;
    for (const fs::path& language : {p_Data / "loc" / "voix", p_Data / "loc" / "hnm" / "HNM640"})
        for (const auto& entry : fs::directory_iterator(language, error))
            folders.push_back(entry.path());
    for (const fs::path& folder : folders) {
        if (!fs::is_directory(folder / p_From, error)) continue;
        fs::create_directories(folder / p_To);
        for (const auto& entry : fs::directory_iterator(folder / p_From)) {
            const fs::path target = folder / p_To / entry.path().filename();
            if (!entry.is_regular_file() || fs::exists(target)) continue;
            fs::create_hard_link(entry.path(), target, error);
            if (error) fs::copy_file(entry.path(), target);
        }
    }
}

} // namespace

std::vector<std::string> DemoTreeLanguages(const std::string& p_Language) {
    std::vector<std::string> languages = DemoLanguages();
    if (std::find(languages.begin(), languages.end(), p_Language) == languages.end())
        languages.push_back(p_Language);
    return languages;
}

std::vector<std::pair<std::string, std::string>> DemoObjectLabels(const std::string& p_Language) {
    struct Label {
        const char *name, *fra, *usa, *ger;
    };
    // Every object the demo lets the player carry: the bag's first objects, those picked up in
    // its worlds and those its puzzles hand over.
    static const Label labels[] = {
        {"CLE", "une vieille clé", "an old key", "ein alter Schlüssel"},
        {"LAMPE", "la lampe à huile", "the oil lamp", "die Öllampe"},
        {"PAL_LANCE", "la lance du chasseur", "the hunter's spear", "der Speer des Jägers"},
        {"PAL_CAILLOU", "une pierre de jet", "a throwing stone", "ein Wurfstein"},
        {"MMA_PIERRE", "la pierre du marché", "the market's stone", "der Stein vom Markt"},
        {"LDM_CARTELIEUX", "la carte des voyages", "the map of journeys", "die Karte der Reisen"},
        {"HOG_OBJ_CRANE", "un crâne", "a skull", "ein Schädel"},
        {"CHF_ECRIN_SCARABEE", "l'écrin du scarabée", "the scarab's case", "das Kästchen des Skarabäus"},
        {"CMP_TELECOMMANDE", "la télécommande", "the remote control", "die Fernbedienung"},
        {"ANK_SCEPTRE", "le sceptre d'Osiris", "the sceptre of Osiris", "das Zepter des Osiris"},
        {"LDM_CLEFCOFFRE", "la clé du coffre", "the chest's key", "der Truhenschlüssel"},
        {"LDM_BALANCE_PR", "le plateau de la balance", "the scale's pan", "die Waagschale"},
        {"HOG_OBJ_TOUPIE", "une toupie", "a spinning top", "ein Kreisel"},
        {"BAG_BANANE", "des bananes", "some bananas", "Bananen"},
        {"BAG_PERCHE", "une longue perche", "a long pole", "eine lange Stange"},
        {"BAG_MAP_TOUR", "le plan de la tour", "the map of the tower", "der Plan des Turms"},
        {"PMA_INDICE1", "le premier indice", "the first clue", "der erste Hinweis"},
        {"PMA_INDICE2", "le deuxième indice", "the second clue", "der zweite Hinweis"},
        {"PMA_INDICE3", "le troisième indice", "the third clue", "der dritte Hinweis"},
        {"PMA_INDICE4", "le quatrième indice", "the fourth clue", "der vierte Hinweis"},
        {"PMA_CHIFFON", "un chiffon", "a rag", "ein Lappen"},
        {"BAG_SAPHIR", "un saphir", "a sapphire", "ein Saphir"},
        {"BAG_RUBIS", "un rubis", "a ruby", "ein Rubin"},
        {"BAG_EMERAUDE", "une émeraude", "an emerald", "ein Smaragd"},
        {"BAG_CORNE_LICORNE", "la corne de la licorne", "the unicorn's horn", "das Horn des Einhorns"},
        {"PAL_COEUR_CERF", "le cœur du cerf", "the stag's heart", "das Herz des Hirschs"},
        {"PAL_COEUR_AVROCH", "le cœur de l'aurochs", "the aurochs' heart", "das Herz des Auerochsen"},
        {"PAL_COEUR_CHEVAL", "le cœur du cheval", "the horse's heart", "das Herz des Pferdes"},
        {"PAL_COEUR_BOUQUETIN", "le cœur du bouquetin", "the ibex's heart", "das Herz des Steinbocks"},
    };
    static const char* const ordinalsFra[] = {"première", "deuxième", "troisième", "quatrième", "cinquième",
                                              "sixième",  "septième", "huitième",  "neuvième",  "dixième"};
    static const char* const ordinalsUsa[] = {"first", "second",  "third",  "fourth", "fifth",
                                              "sixth", "seventh", "eighth", "ninth",  "tenth"};
    static const char* const ordinalsGer[] = {"erste",   "zweite", "dritte", "vierte", "fünfte",
                                              "sechste", "siebte", "achte",  "neunte", "zehnte"};
    std::vector<std::pair<std::string, std::string>> out;
    for (const Label& label : labels)
        out.emplace_back(label.name, p_Language == "usa"   ? label.usa
                                     : p_Language == "ger" ? label.ger
                                                           : label.fra);
    for (int k = 0; k < 10; ++k) {
        const auto n = static_cast<std::size_t>(k);
        out.emplace_back("LDM_PLUME" + std::to_string(k),
                         p_Language == "usa"   ? std::string("the ") + ordinalsUsa[n] + " feather"
                         : p_Language == "ger" ? std::string("die ") + ordinalsGer[n] + " Feder"
                                               : std::string("la ") + ordinalsFra[n] + " plume");
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> DemoSubjectLabels(const std::string& p_Language) {
    struct Label {
        const char *name, *fra, *usa, *ger;
    };
    static const Label labels[] = {
        {"PORTE", "la porte", "the door", "die Tür"},
        {"VOYAGE", "le voyage", "the journey", "die Reise"},
    };
    std::vector<std::pair<std::string, std::string>> out;
    for (const Label& label : labels)
        out.emplace_back(label.name, p_Language == "usa"   ? label.usa
                                     : p_Language == "ger" ? label.ger
                                                           : label.fra);
    return out;
}

std::span<const double> DemoChimeHertz() {
    static const double hertz[] = {1568.0};
    return hertz;
}

double DemoAmbientHertz(const std::string& p_File) {
    if (p_File == "vent1.apc") return 600.0;
    if (p_File == "vent2.apc") return 650.0;
    if (p_File == "oiseaux.apc") return 1250.0;
    return 900.0; // the fountain
}

std::span<const double> DemoMusicHertz(int p_Music) {
    // Music 1: A major (A3, C#4, E4); music 2: D minor (D3, F3, A3 an octave up: A4).
    static const double first[] = {220.0, 277.18, 329.63};
    static const double second[] = {146.83, 174.61, 440.0};
    return p_Music == 1 ? std::span<const double>(first) : std::span<const double>(second);
}

std::uint32_t DemoIntroColour(int p_Second) {
    static const std::uint32_t colours[] = {0xC02020, 0x20A040, 0x2040C0, 0xE0C020};
    return colours[static_cast<unsigned>(p_Second) % std::size(colours)];
}

double DemoIntroHertz(int p_Second) {
    static const double hertz[] = {440.0, 554.37, 659.25, 880.0};
    return hertz[static_cast<unsigned>(p_Second) % std::size(hertz)];
}

std::vector<std::uint8_t> DemoIntroMovie() {
    constexpr int fps = DemoMovieFps, frames = fps * DemoIntroSeconds;
    std::vector<HnmMovieFrame> pictures;
    const std::size_t pixels = static_cast<std::size_t>(DemoIntroWidth) * DemoIntroHeight;
    for (int f = 0; f < frames; ++f)
        pictures.push_back({std::vector<std::uint32_t>(pixels, DemoIntroColour(f / fps)), {}});
    // Each second's tone, then silence for the sound that runs ahead of the last pictures.
    HnmSoundTrack track;
    for (int second = 0; second < DemoIntroSeconds; ++second) {
        const double hertz[] = {DemoIntroHertz(second)};
        const std::vector<std::int16_t> tone = DemoTones(1.0, hertz, 8000.0, false);
        track.samples.insert(track.samples.end(), tone.begin(), tone.end());
    }
    return HnmEncodeMovie(DemoIntroWidth, DemoIntroHeight, DemoMoviePeriod, pictures, {}, nullptr, &track);
}

int DemoPuzzleMovieFrames(int p_Movie) {
    return static_cast<int>((DemoMovieSubtitleTenths(p_Movie) * DemoPuzzleMovieFps + 9) / 10);
}

std::uint32_t DemoPuzzleMovieColour(int p_Movie) {
    switch (p_Movie) {
    case 67:
        return 0xE0C040;
    case 68:
        return 0x40A040;
    case 69:
        return 0xE08040;
    case 70:
        return 0x308030;
    case 77:
        return 0xF0F0F0;
    default:
        return 0;
    }
}

std::vector<std::uint8_t> DemoCinematicMovie() {
    const std::vector<HnmMovieFrame> pictures(
        DemoCinematicFrames, {std::vector<std::uint32_t>(640 * 360, DemoCinematicColour), {}});
    const double hertz[] = {DemoCinematicHertz};
    HnmSoundTrack track;
    track.samples = DemoTones(static_cast<double>(DemoCinematicFrames) / DemoMovieFps, hertz, 8000.0, false);
    return HnmEncodeMovie(640, 360, DemoMoviePeriod, pictures, {}, nullptr, &track);
}

std::string DemoDialogueLine(int p_Line) {
    return p_Line == 1 ? "Le gardien veille sur la porte." : "Personne ne passe sans la cle.";
}

std::string DemoStartGameLines(int p_WindowWidth, int p_Pass) {
    const std::vector<SprPicture> button = DemoMenuSprite("bt_load1", p_WindowWidth);
    const int x = button.front().X + button.front().Width / 2,
              y = button.front().Y + button.front().Height / 2;
    const auto at = [&](int p_Offset) { return std::to_string(p_Pass + p_Offset) + " "; };
    return at(0) + "expect-mode 6\n" + at(0) + "move-by -4000 -4000\n" + at(1) + "move-by " +
           std::to_string(x) + " " + std::to_string(y) + "\n" + at(2) + "click left\n" + at(8) +
           "expect-mode 3\n";
}

std::string DemoScriptText() {
    // The view turns by about a five-hundredth of a radian per pixel of one mouse motion: -785
    // turns a quarter to the left. Clicks on view zones walk from view 1 to view 3; the walk
    // waits a second and a bit for the transition movie from view 1 to view 2.
    // Space ends the intro (passes stand still while it plays) and does nothing on the start page
    // when the tree has no intro; a click on the first slot starts a new game in view 1.
    return "# The demo's scripted session: pass numbers, or times with ms.\n"
           "0 log demo: start\n"
           "300ms key-down Space\n"
           "340ms key-up Space\n"
           "20 shot start\n" +
           DemoStartGameLines(800, 20) +
           "30 log demo: view 1\n"
           "30 shot view1\n"
           "32 move-by -785 0\n"
           "62 shot view1-turned\n"
           "63 click left\n"
           "64 log demo: clicked\n"
           "138 expect-mode 3\n"
           "140 shot view2\n"
           "142 move-by 785 0\n"
           "172 click left\n"
           "192 shot view3\n"
           "194 move-by -785 0\n"
           "224 shot view3-turned\n"
           "225 close\n";
}

std::string DemoDiscFolders(const std::string& p_Root) {
    const fs::path discs = fs::path(p_Root) / "discs";
    return (discs / "cd1").string() + ":" + (discs / "cd2").string() + ":" + (discs / "cd3").string();
}

std::string DemoRegistryText(const std::string& p_Language, const std::string& p_Install) {
    return "[HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 3]\nLanguage=" + p_Language +
           "\nInstall=" + p_Install + "\n";
}

void WriteDemoTree(const std::string& p_Root, const DemoTreeOptions& p_Options) {
    const fs::path root(p_Root);
    const fs::path data = root / "Datas";
    WriteFile(root / "registry.ini", DemoRegistryText(p_Options.language, p_Options.install));
    WriteFile(root / "demo.script", DemoScriptText());
    WriteFile(root / "dialogue.script", DemoDialogueScriptText());
    WriteFile(data / "Kelmora3.cfg", ConfigFileWriter()
                                         .Comment("Kelmora 3 demo")
                                         .Set("Resolution", "800 600")
                                         .Set("PixelFormat", "32bits")
                                         .Set("FullScreen", "false")
                                         .Set("Langue", p_Options.language)
                                         .Set("SousTitre", p_Options.language)
                                         .Set("LogFile", "true")
                                         .Text());
    const fs::path text = data / "loc" / "text" / p_Options.language;
    WriteFile(text / "Errors.txt", DemoErrorsText(p_Options.language));
    WriteFile(text / "messages.txt", DemoMessagesText(p_Options.language));
    WriteFile(text / "Objects.txt", DemoObjectsText(p_Options.language));
    // The three discs of a CD install, each with its marker; ./run.sh and the scripted runs give
    // them to the game as its CD-ROM drives (DemoDiscFolders).
    for (int disc = 1; disc <= 3; ++disc)
        WriteFile(root / "discs" / ("cd" + std::to_string(disc)) / ("Kelmora3.cd" + std::to_string(disc)),
                  "");
    // The saves and their thumbnails go into directories that the game does not create.
    fs::create_directories(data / "save");
    for (const char* width : {"1024", "800", "640"})
        fs::create_directories(data / "menu" / (std::string("spr_") + width) / "32bits" / "save");
    WriteFile(data / "scenar" / "defnames.con", DemoDefNames());
    WriteFile(data / "scenar" / ChapterFileName(0), DemoChapter0());
    WriteFile(data / "scenar" / ChapterFileName(1), DemoChapter1());
    WriteFile(data / "scenar" / ChapterFileName(600), DemoChapter600());
    WriteFile(data / "scenar" / ChapterFileName(666), DemoChapter666());
    WriteDemoMenus(data.string(), p_Options.language);
    WriteFile(data / "font" / "font.txt", WriteFontTxt(DemoFontTxtEntries()));
    // The views' panoramas, in the first world's panorama directory at the default resolution.
    if (p_Options.panoramas)
        WriteDemoPanoramas((data / "warp" / "Warp512" / "hoggar").string(),
                           p_Options.panoramaNames.empty() ? DemoPanoramaNames() : p_Options.panoramaNames);
    for (const auto& [name, world] : {std::pair{"demo.wam", DemoWam()}, {"demo2.wam", DemoWam2()}})
        WriteFile(data / "wam" / name, std::string(world.Bytes().begin(), world.Bytes().end()));
    // Every animation written gets its sound: one its world file leaves untimed is made timed by
    // a command or a puzzle, and each timed cycle starts with the sound.
    std::vector<std::string> animationSounds;
    const auto addSound = [&](const std::string& p_Sound) {
        if (std::find(animationSounds.begin(), animationSounds.end(), p_Sound) == animationSounds.end())
            animationSounds.push_back(p_Sound);
    };
    for (const auto& [path, bytes] : DemoAnimationFiles()) {
        WriteFile(data / path, std::string(bytes.begin(), bytes.end()));
        addSound(AnimationSoundFile(fs::path(path).filename().string()));
    }
    WriteFile(data / "scenar" / "Coorddemo.txt", DemoCoordText(1));
    WriteFile(data / "scenar" / "Coorddemo2.txt", DemoCoordText(2));
    // The chest world is reached from demo2.wam while the demo stays in its first world: its
    // files lie in that world's directories.
    // A test that asks for a few panoramas gets none of the puzzle worlds', which take long to paint.
    const bool puzzlePanoramas = p_Options.panoramas && p_Options.panoramaNames.empty();
    const auto writeWorld = [&](const std::vector<std::string>& p_Directories, const PuzzleWorld& p_World,
                                bool p_Panoramas) {
        WriteSharedPuzzleWorld(data.string(), p_Directories, p_World, p_Panoramas);
        for (const std::string& sound : PuzzleWorldSounds(p_World))
            addSound(sound);
    };
    writeWorld({"hoggar"}, LdmMortsWorld(), puzzlePanoramas);
    // The hunting world and the market are also where the skull's jumps from paleo (world 4) and
    // bagdad (world 3) start: their files lie in those worlds' directories too.
    writeWorld({"hoggar", "paleo"}, PaleoWorld(), puzzlePanoramas);
    for (const auto& [name, bank] : PaleoThrowBanks())
        WriteFile(data / "spr" / name, std::string(bank.begin(), bank.end()));
    writeWorld({"hoggar", "bagdad"}, MmarchdWorld(), p_Options.panoramas);
    // The hub is walked into from the star room's hall in this world and jumped to by the skull,
    // which makes it world 5: its animations and panoramas lie in both worlds' directories.
    writeWorld({"hoggar", "inter"}, InterdimWorld(), p_Options.panoramas);
    writeWorld({"hoggar"}, RheaWorld(), p_Options.panoramas);
    writeWorld({"hoggar"}, CFunerWorld(), p_Options.panoramas);
    for (const auto& [number, text] : HandOverlayChapters())
        WriteFile(data / "scenar" / ChapterFileName(number), text);
    for (const auto& [name, bank] : MarketStoneBanks())
        WriteFile(data / "spr" / name, std::string(bank.begin(), bank.end()));
    for (const auto& [name, bank] : SubjectBanks())
        WriteFile(data / "spr" / name, std::string(bank.begin(), bank.end()));
    // The puzzle worlds that follow it, the board game's pawns and its overlays' art.
    // pmagi.wam holds the drawers' views and the star room's.
    for (PuzzleWorld world : TowerGardenWorlds()) {
        if (world.wam == "jardin.wam") AddLicorneZone(world);
        if (world.wam == PmagiWorld().wam) {
            const PuzzleWorld stars = PmagiWorld();
            world.views.insert(world.views.end(), stars.views.begin(), stars.views.end());
            world.links.insert(world.links.end(), stars.links.begin(), stars.links.end());
        }
        writeWorld({"hoggar"}, world, p_Options.panoramas);
    }
    // The demon's pawn, which the board game shows and sounds as it moves.
    for (const auto& [path, bytes] : TowerPawnFiles("hoggar")) {
        WriteFile(data / path, std::string(bytes.begin(), bytes.end()));
        addSound(AnimationSoundFile(fs::path(path).filename().string()));
    }
    // Over the plain rectangles and the first square's panorama label that the world's writer
    // gave the squares: their plates, and a panorama that names no square.
    for (const auto& [path, bytes] : TowerSquareFiles("hoggar"))
        WriteFile(data / path, std::string(bytes.begin(), bytes.end()));
    if (p_Options.panoramas) WriteTowerPanorama(data.string(), "hoggar");
    for (const auto& [path, bytes] : TowerOverlayBanks())
        WriteFile(data / path, std::string(bytes.begin(), bytes.end()));
    CopyDemoFont(data / "font" / "Kelmora.ttf");
    if (p_Options.sounds) {
        WriteApc(data / "sfx" / "sound001.apc", DemoTones(1.0, DemoChimeHertz(), 12000.0, true));
        for (const std::string& name : animationSounds)
            WriteApc(data / "sfx" / name, DemoAnimationSound(name));
        // The chest's lid as it opens.
        static const double lid[] = {392.0, 523.25};
        WriteApc(data / "sfx" / "sound111.apc", DemoTones(0.5, lid, 9000.0, true));
        // The spear's throw and the bear's two growls.
        static const double spear[] = {880.0}, growl[] = {110.0, 165.0}, grunt[] = {98.0};
        WriteApc(data / "sfx" / "sound201.apc", DemoTones(0.3, spear, 7000.0, true));
        WriteApc(data / "sfx" / "sound202.apc", DemoTones(0.6, growl, 7000.0, true));
        WriteApc(data / "sfx" / "sound203.apc", DemoTones(0.4, grunt, 7000.0, true));
        // The star room's selection and completion; the market's ambience and crowd.
        static const double select[] = {1320.0}, complete[] = {660.0, 990.0}, market[] = {300.0, 450.0},
                            crowd1[] = {520.0}, crowd2[] = {580.0};
        WriteApc(data / "sfx" / "sound803.apc", DemoTones(0.2, select, 7000.0, true));
        WriteApc(data / "sfx" / "sound804.apc", DemoTones(0.6, complete, 7000.0, true));
        WriteApc(data / "sfx" / "AmbMMA.apc", DemoTones(1.5, market, 3000.0, false));
        // The unicorn race: a beacon sent back, picked up and laid, and the gallop while it runs.
        static const double back[] = {440.0}, pick[] = {990.0}, lay[] = {740.0}, gallop[] = {196.0, 294.0};
        WriteApc(data / "sfx" / "sound805.apc", DemoTones(0.2, back, 6000.0, true));
        WriteApc(data / "sfx" / "sound806.apc", DemoTones(0.15, pick, 6000.0, true));
        WriteApc(data / "sfx" / "sound809.apc", DemoTones(0.2, lay, 6000.0, true));
        WriteApc(data / "sfx" / "sound810.apc", DemoTones(1.0, gallop, 4000.0, false));
        WriteApc(data / "sfx" / "Sound800.APC", DemoTones(0.7, crowd1, 4000.0, true));
        WriteApc(data / "sfx" / "Sound801.APC", DemoTones(0.7, crowd2, 4000.0, true));
        // The feathers laid in the chest, the Isis tiles, the scarab case, the remote control's
        // two sounds, the hearts given back, the star dial turned left and right, the feathers'
        // scale tipping or levelling, the locked drawers all unlocked (or one locked again) and
        // the drawers' cupboard opening.
        for (const auto& [name, hertz] : {std::pair{"sound010.apc", 587.0},
                                          {"sound104.apc", 698.0},
                                          {"sound105.apc", 784.0},
                                          {"sound110.apc", 932.0},
                                          {"sound050.apc", 1047.0},
                                          {"sound051.apc", 1175.0},
                                          {"sound200.apc", 349.0},
                                          {"sound101.apc", 622.0},
                                          {"sound102.apc", 740.0},
                                          {"sound103.apc", 415.0},
                                          {"sound807.apc", 1397.0},
                                          {"sound808.apc", 262.0}}) {
            const double tone[] = {hertz};
            WriteApc(data / "sfx" / name, DemoTones(0.3, tone, 7000.0, true));
        }
        // The first world's musics, where the game looks for "Muzik0<n>.apc": the two of the
        // first views, the handheld console's (6) and the tower board game's (40).
        WriteApc(data / "music" / "hoggar" / "Muzik01.apc", DemoTones(2.0, DemoMusicHertz(1), 6000.0, false));
        WriteApc(data / "music" / "hoggar" / "Muzik02.apc", DemoTones(2.0, DemoMusicHertz(2), 6000.0, false));
        static const double console[] = {523.25, 659.25}, board[] = {146.83, 220.0};
        WriteApc(data / "music" / "hoggar" / "Muzik06.apc", DemoTones(2.0, console, 5000.0, false));
        WriteApc(data / "music" / "hoggar" / "Muzik040.apc", DemoTones(2.0, board, 6000.0, false));
        // The views' ambient sounds, short enough to be started again while a view is shown.
        for (const char* name : {"vent1.apc", "vent2.apc", "oiseaux.apc", "fontaine.apc"}) {
            const double hertz[] = {DemoAmbientHertz(name)};
            WriteApc(data / "sfx" / name, DemoTones(0.8, hertz, 5000.0, false));
        }
    }
    if (p_Options.movies) {
        // The movie from view 1 to view 2 with the guard's bank, and the first cinematic.
        constexpr int frames = 15;
        const auto bytes = [](const std::vector<std::uint8_t>& p_Data) {
            return std::string(p_Data.begin(), p_Data.end());
        };
        // Under the directories of the 512-texel warp resolution.
        WriteFile(data / "hnmtraj" / "HNM640" / "hoggar" / "traj0102.hnm",
                  bytes(DemoMovie(frames, 0xC0A070)));
        WriteFile(data / "spf" / "SPF640" / "hoggar" / "GA001002.spr", bytes(DemoGuardBank(frames)));
        // With a chain of subtitles a cinematic is looked for in the language's movies: each
        // language the demo offers has its own.
        const std::vector<std::string> languages = DemoTreeLanguages(p_Options.language);
        const std::string cinematic = bytes(DemoCinematicMovie());
        for (const std::string& language : languages)
            WriteFile(data / "loc" / "hnm" / "HNM640" / language / "hoggar" / "cine001.hnm", cinematic);
        WriteFile(data / "hnm" / "cine001.txt", "// dialogue line start end red green blue\r\n"
                                                "#NEW 1 1 0 12 255 255 255\r\n"
                                                "#NEW 1 2 13 25 255 220 160\r\n");
        WriteFile(text / "cine001.txt", std::string("#NEW 26 40 ") + DemoCinematicSubtitle + "\r\n");
        // The board game's movies, the player's (67 forward, 68 back) and the demon's (69
        // forward, 70 back), and the unicorn race's (77), each with its subtitle from its first
        // frame to its last.
        for (const int number : {67, 68, 69, 70, 77}) {
            const std::string name = "cine0" + std::to_string(number);
            const int frames = DemoPuzzleMovieFrames(number);
            WriteFile(data / "hnm" / (name + ".txt"), "// dialogue line start end red green blue\r\n#NEW " +
                                                          std::to_string(number) + " 1 0 " +
                                                          std::to_string(frames) + " 255 255 255\r\n");
            const std::string movie = bytes(DemoMovie(frames, DemoPuzzleMovieColour(number)));
            for (const std::string& language : languages)
                WriteFile(data / "loc" / "hnm" / "HNM640" / language / "hoggar" / (name + ".hnm"), movie);
        }
    }
    const auto bytes = [](const std::vector<std::uint8_t>& p_Data) {
        return std::string(p_Data.begin(), p_Data.end());
    };
    if (p_Options.movies) {
        // The intro of each language: English plays its own in the place of the French one,
        // German plays its own after it.
        const std::string intro = bytes(DemoIntroMovie());
        WriteFile(data / "hnm" / "intro.hnm", intro);
        WriteFile(data / "hnm" / "intro_usa.hnm", intro);
        WriteFile(data / "hnm" / "intro_ger.hnm", bytes(DemoMovie(DemoMovieFps, DemoGermanIntroColour)));
    }
    // One dialogue: the guardian's two lines, the first cinematic's chain of subtitles.
    tools::PersoBlock gardien;
    gardien.name = "gardien";
    gardien.mesh = "gardien";
    WriteFile(data / "scenar" / "info.txt", WriteInfoText({gardien}));
    WriteFile(data / "scenar" / "com.txt", WriteComText({{1, 1, "gardien01.apc", "gardien", 1, 1, 0},
                                                         {1, 2, "gardien02.apc", "gardien", 1, 1, 0}}));
    WriteFile(text / "dial.txt", WriteDialText({{"gardien", 1, 1, DemoDialogueLine(1)},
                                                {"gardien", 1, 2, DemoDialogueLine(2)}}));
    // The in-game interface and the first world's objects.
    WriteFile(data / "spr" / "Interface.spr", bytes(WriteSpriteFile(DemoInterfaceSprites())));
    // The same pictures for the worlds a skull is carried in: an object is held only when its
    // world's in-hand bank draws it.
    for (const char* world : {"Hoggar", "Bagdad", "Paleo"}) {
        WriteFile(data / "spr" / (std::string(world) + "Objets.spr"),
                  bytes(WriteSpriteFile(DemoObjetSprites())));
        WriteFile(data / "spr" / (std::string(world) + "ObjetsEnMain.spr"),
                  bytes(WriteSpriteFile(DemoObjetEnMainSprites())));
    }
    WriteFile(data / "spr" / "fleche.SPR", bytes(WriteSpriteFile(DemoFlecheSprites())));
    for (const auto& [path, bank] : HandOverlayBanks())
        WriteFile(data / path, bytes(bank));
    WriteFile(data / "mesh" / "cube.db", bytes(DemoCubeScene()));
    WriteFile(data / "map" / "cube.tga", bytes(DemoCubeTexture()));
    // The unicorn race's scenes, textures, and boards at the three screen widths.
    for (const auto& [path, content] : LicorneRaceFiles({640, 800, 1024}))
        WriteFile(data / path, bytes(content));
    // The dialogue tables, the voices and the clips behind the talking head.
    for (const auto& [path, content] : DemoDialogueFiles(p_Options.language, p_Options.dialogueClips))
        WriteFile(data / path, content);
    // The other languages of the language page: their own error texts, messages, subtitles and
    // object names.
    for (const std::string& language : DemoLanguages()) {
        if (language == p_Options.language) continue;
        const fs::path other = data / "loc" / "text" / language;
        WriteFile(other / "Errors.txt", DemoErrorsText(language));
        WriteFile(other / "messages.txt", DemoMessagesText(language));
        WriteFile(other / "dial.txt", DemoDialText(language));
        WriteFile(other / "Objects.txt", DemoObjectsText(language));
    }
    ShareWorldFiles(data, "hoggar", "inter");
    // The talking head of the demo's dialogue character, stand pose 1 with its eye images.
    for (const DemoCharacterFile& file : DemoCharacter("hh")) {
        std::string path = file.path;
        std::replace(path.begin(), path.end(), '\\', '/');
        WriteFile(data / path, bytes(file.bytes));
    }
}

std::span<const DemoTakenObject> DemoTakenObjects() {
    return TakenObjects;
}

std::span<const char* const> PuzzleHandObjetNames() {
    return PuzzleHandObjets;
}

} // namespace tools

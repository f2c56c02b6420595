// The puzzle dispatcher on the real game modules: which units and overlays it reaches for each
// world file and view, seen through what they do (their state, their bytes, the banks they open
// and the game's log), with small world files written under the names the dispatcher knows.
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/main.h"
#include "game/kernel/variables.h"
#include "game/puzzles/hand_overlays.h"
#include "game/puzzles/licorne.h"
#include "game/puzzles/overlays.h"
#include "game/puzzles/picture_units.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/units.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/scene3d_testing.h"
#include "game/scene3d/voice_lines.h"
#include "game/warp/warp.h"
#include "tests/game/puzzles/common/unit_game.h"
#include "tools/demo/licorne_scene.h"
#include "tools/demo/puzzle_world.h"
#include "tools/writers/dialogue_tables_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// The names the units look up.
const std::vector<std::string> Persos = {"PAL_OURS",
                                         "PAL_TIGRE",
                                         "BAG_SOLDAT_BOIS",
                                         "BAG_SOLDAT_TERRE",
                                         "BAG_SOLDAT_PIERRE",
                                         "BAG_SINGE",
                                         "BAG_HOURISBLEUE_DEDANS",
                                         "BAG_HOURISBLEUE_DEHORS",
                                         "INT_VIEUX",
                                         "INT_VIEILLE",
                                         "MMA_GARDE"};
const std::vector<std::string> Objets = {
    "PAL_LANCE",        "PAL_CAILLOU",      "PAL_CERF",         "PAL_AVROCH",       "PAL_CHEVAL",
    "PAL_BOUQUETIN",    "LDM_CARTELIEUX",   "BAG_MAP_TOUR",     "CHF_ECRIN_SCARABEE", "HOG_OBJ_CRANE",
    "PMA_CRANE",        "PAL_CRANE",        "CMP_TELECOMMANDE", "BAG_TELECOMMANDE", "PAL_TELECOMMANDE",
    "CMP_OMEGA",        "CLE",              "BAG_POT_TERRE",    "BAG_PIERRES_GARDE",
    "HOG_OBJ_TOUPIE",   "HOG_ANIM_TOUPIE01", "BAG_SAPHIR",      "BAG_RUBIS",        "BAG_EMERAUDE"};
// The hub's subjects.
const std::vector<std::string> Sujets = {"DIAL_INT_BAGDAD",   "DIAL_INT_BOSS",  "DIAL_INT_COULOIR", "DIAL_INT_CRANE",
                                         "DIAL_INT_DAUPHIN",  "DIAL_INT_EXPAND", "DIAL_INT_HEROINE", "DIAL_INT_HOGGAR",
                                         "DIAL_INT_HUMANITE", "DIAL_INT_OMEGA", "DIAL_INT_PALEO",   "DIAL_INT_TARGUI",
                                         "DIAL_INT_VIEUX"};
const std::vector<std::string> Variables = {"BAG_PUZZLESINGEOK", "LDM_CARREAUENMAIN"};
// The objects the units' set-up and frames show, hide and look up.
const std::vector<std::string> UnitObjets = {
    "PAL_LOUP_BLANC",  "PAL_LOUP_GRIS",   "PAL_LOUP_NOIR",  "PAL_LOUP_MARRON",     "PAL_LOUP_JAUNE",
    "PAL_COEUR_CERF",  "PAL_COEUR_AVROCH", "PAL_COEUR_CHEVAL", "PAL_COEUR_BOUQUETIN", "PAL_GERBEOURS",
    "PAL_FLYINGSALMON", "LDM_COUVERCLE",  "LDM_PLUMES",     "LDM_BALANCE",         "LDM_BALANCEPE",
    "PMA_ETOILESLIGHT", "PMA_LIENSLIGHT", "PMA_PLACARD01",  "PMA_TIRETTE",         "PMA_LAMPE",
    "CHF_ETOILE01",    "MMA_PIERRE",      "BAG_REGIMEBANANE", "COU_PORTE20G"};

class Dispatcher : public PuzzleUnitTest {
protected:
    void SetUp() override {
        PuzzleUnitTest::SetUp();
        std::vector<std::string> objets = Objets;
        for (const char* set : {"LDM_ISISKI", "LDM_ISISKS"}) // the tiles
            for (int n = 0; n < PuzzleIsis_TilesPerSet; ++n)
                objets.push_back(set + std::to_string(n));
        objets.insert(objets.end(), UnitObjets.begin(), UnitObjets.end());
        for (int n = 0; n < 10; ++n) // the feathers
            objets.push_back("LDM_PLUME" + std::to_string(n));
        for (int row = 1; row <= 5; ++row) // the drawers, then the locked drawers
            for (int column = 1; column <= 4; ++column)
                objets.push_back("PMA_TT" + std::to_string(row * 10 + column));
        for (int row = 1; row <= 4; ++row)
            for (int column = 1; column <= 4; ++column)
                objets.push_back("PMA_TR" + std::to_string(row * 10 + column));
        Names({Persos, objets, Sujets, Variables, {}});
        StartDisplay();
        // The dispatcher's own record as a new game has it, every screen closed.
        Puzzle_ZoneCliquee = wam_zclic{};
        Puzzle_FlagTour = 0;
        Puzzle_FlagInterdim = 0;
        CloseOverlays();
    }

    // Enters a view of a world file of that name (a file of one view, written once per name),
    // as the game loads it.
    void In(const std::string& p_Wam, std::int32_t p_Vue) {
        if (written.insert(p_Wam).second) {
            tools::PuzzleWorld world;
            world.wam = p_Wam;
            tools::PuzzleView view;
            view.id = p_Vue;
            view.zones.push_back({1, p_Vue, "", {}, 0.3f});
            world.views.push_back(view);
            tools::WritePuzzleWorld(tree->Root() + "/Datas", "hoggar", world, false);
        }
        Interp_CurrentWorld = 1; // the directories the file was written into
        KelWam_Load(p_Wam.c_str());
        ASSERT_EQ(KelWam_GetWamName(), p_Wam.c_str());
        Var("VUE") = p_Vue;
        ClearLog();
    }

    // The units and overlays whose sprite banks were reopened, in their order: each names
    // itself in the error it logs for a bank that does not open (no bank is written here).
    std::vector<std::string> Reloaded() const {
        static const std::pair<const char*, const char*> Owners[] = {
            {"pb ouverture spr de la lance", "PuzzleLance"},
            {"pb ouverture spr de caillou", "PuzzleTigre"},
            {"PuzzleGarde_ReloadSprBank", "PuzzleGarde"},
            {"KelCarteTour_ReloadSprBank", "KelCarteTour"},
            {"KelEcrin_ReloadSprBank", "KelEcrin"},
            {"KelGBoy_ReloadSprBank", "KelGBoy"},
            {"KelCarte_ReloadSprBank", "KelCarte"},
            {"KelScarabee_MainInit", "KelScarabee"},
            {"KelInterfaceJeu_MainInit", "KelInterfaceJeu"},
            // The inventory, no world's objects bank named yet, opens the empty name.
            {"le fichier  est introuvable", "KelInventaire"},
            {"KelCraneBagdad_ReloadSprBank", "KelCraneBagdad"},
            {"PuzzleTelecommande_ReloadSprBank", "PuzzleTelecommande"},
        };
        std::vector<std::string> owners;
        for (const std::string& line : Log()) {
            for (const auto& [fragment, owner] : Owners)
                if (line.find(fragment) != std::string::npos && (owners.empty() || owners.back() != owner))
                    owners.push_back(owner);
        }
        return owners;
    }

    static wam_zclic Zone(std::int32_t p_Kind, std::int32_t p_Id, const char* p_Name) {
        wam_zclic zone{};
        zone.type_zone = p_Kind;
        zone.id = p_Id;
        std::strncpy(zone.nom, p_Name, sizeof zone.nom - 1);
        return zone;
    }
    void Hold(const char* p_Objet) { Var("OBJETENMAIN") = ObjetId(p_Objet); }

    // Every overlay screen closed (a closed one logs its refusal) and the warp mode back.
    void CloseOverlays() {
        KelLicorne_Close();
        KelCarte_Close();
        KelCarteTour_Close();
        KelScarabee_Close();
        KelCraneBagdad_Stop();
        PuzzleTelecommande_Close();
        KelEcrin_Stop();
        KelMain_SetLoop(KelMain_loop_WARP);
        ClearLog();
    }

    // A frame run as during an interrupt: the commands the units run wait in the queue (a jump
    // to another world would otherwise load it at once). The queue's text; the queue emptied.
    std::string FrameQueued() {
        Interp_InterruptBusy = 1;
        Puzzle_Continue();
        Interp_InterruptBusy = 0;
        std::string queued = Interp_QueueExists() ? Interp_ResumePos : "";
        Interp_FreeQueue();
        return queued;
    }

    // The dialogue line the garden's entry plays as a voice (its sound file left out).
    void StartDialogue() {
        CDialogue_ResetTables();
        tools::PersoBlock hero;
        hero.name = hero.mesh = "hero";
        tree->Write("scenar/info.txt", tools::WriteInfoText({hero}));
        tree->Write("scenar/com.txt", tools::WriteComText({{199, 1, "d199_1", "hero", 1, 0, 0}}));
        tree->Write("loc/text/fra/dial.txt", tools::WriteDialText({{"hero", 199, 1, "texte"}}));
        KelDial_MainInit();
        StartSound();
        dialogue = true;
    }
    // The times the garden's line was started as a voice: the sound service looks for its file.
    std::size_t VoiceStarts() const {
        return CountLog(std::string("KelSound_LoadSfx : le fichier ") + CDialogue::GetApcNameFromDial(199, 1).c_str());
    }
    void TearDown() override {
        if (dialogue) {
            KelDial_ReleaseOnQuit();
            KelDial_StopAllVoices();
            CDialogue_ResetTables();
        }
        PuzzleUnitTest::TearDown();
    }

    bool dialogue = false;
    std::set<std::string> written;
    std::string firstIsLauncher; // name tables the game points into
};

struct ViewCase {
    const char* wam;
    std::int32_t vue;
    std::vector<PuzzleUnit> units; // the units set up, in their order
};

// Each unit's set-up clears its restore byte; the tops' set-up instead lets a top in hand be
// dropped on its place, which has no animation here and is refused with a line in the log.
TEST_F(Dispatcher, ViewEntryRunsTheHooksOfTheWorldFileAndView) {
    using enum PuzzleUnit;
    const ViewCase cases[] = {
        {"Paleo.WAM", 1, {Loups}}, // the name is compared in lower case
        {"paleo.wam", 4, {Lance}},
        {"paleo.wam", 9, {Coeurs}},
        {"paleo.wam", 26, {Ours, Tigre}},
        {"paleo.wam", 30, {}},
        {"hoggar.wam", 3, {Toupies}},
        {"hoggar.wam", 4, {}},
        {"ldmorts.wam", 2, {Plumes}},
        {"ldmorts.wam", 11, {Balance}},
        {"mmarchd.wam", 99, {Garde}},
        {"tourmagi.wam", 1, {Tour}},
        {"pmagi.wam", 10, {SalleEtoile}},
        {"pmagi.wam", 12, {TiroirsVerrou}},
        {"pmagi.wam", 111, {Tiroirs}},
        {"couloir.wam", 5, {Couloir}},
        {"rhea.wam", 5, {Rhea}},
        {"cfuner.wam", 4, {EtoilesCFuner}},
        {"demo.wam", 1, {}},
    };
    const std::string refused = "PuzzleToupies : pas d'animation pour HOG_ANIM_TOUPIE01";
    const wam_zclic place = Zone(5, 42, "HOG_TOUPIE_ZONE01");
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(std::string(c.wam) + " view " + std::to_string(c.vue));
        In(c.wam, c.vue);
        std::fill(PuzzleFirstEntryFlags, PuzzleFirstEntryFlags + Puzzle_FirstEntryCount, std::uint8_t{1});
        Puzzle_InitVue();
        std::vector<PuzzleUnit> cleared;
        for (std::int32_t unit = 0; unit < Puzzle_FirstEntryCount; ++unit)
            if (PuzzleFirstEntryFlags[unit] == 0) cleared.push_back(static_cast<PuzzleUnit>(unit));
        std::vector<PuzzleUnit> expected = c.units;
        std::erase(expected, Toupies);
        EXPECT_EQ(cleared, expected);
        // The star room widens the vertical limit before its own set-up runs.
        const bool starRoom = std::string(c.wam) == "pmagi.wam" && c.vue == 10;
        std::vector<std::string> limits = {"(LIMITEANGLEWARPY=70)"};
        if (starRoom) limits.push_back("(LIMITEANGLEWARPY=85)");
        EXPECT_EQ(CommandsStarting("(LIMITEANGLEWARPY"), limits);
        if (starRoom) {
            EXPECT_EQ(Commands().at(2), "(ShowObjet=PMA_ETOILESLIGHT)");
        }
        EXPECT_EQ(Puzzle_FlagInterdim, 0);
        if (std::ranges::find(c.units, Toupies) != c.units.end()) {
            Hold("HOG_OBJ_TOUPIE");
            ClearLog();
            PuzzleToupies_ClicZone(&place);
            EXPECT_EQ(CountLog(refused), 1u);
            Var("OBJETENMAIN") = 0;
        }
    }
}

struct BankCase {
    const char* wam;
    std::int32_t vue;
    std::vector<std::string> reloaded;
};

// Only the banks named after the width or the depth are opened again, by world file and view; the
// sprite cache makes every other bank again itself, once.
TEST_F(Dispatcher, BanksNamedAfterTheWidthOrDepthAreReloadedByWorldFileAndView) {
    const BankCase cases[] = {
        {"paleo.wam", 4, {"PuzzleLance", "PuzzleTigre"}},
        {"Paleo.wam", 26, {"PuzzleTigre"}},
        {"paleo.wam", 5, {}},
        {"mmarchd.wam", 1, {"PuzzleGarde"}},
        {"jardin.wam", 1, {"KelCarteTour", "KelEcrin"}},
        {"tourmagi.wam", 1, {"KelCarteTour"}},
        {"ldmorts.wam", 30, {}},
        {"cfuner.wam", 2, {}},
        {"demo.wam", 1, {}},
    };
    for (const BankCase& c : cases) {
        SCOPED_TRACE(std::string(c.wam) + " view " + std::to_string(c.vue));
        In(c.wam, c.vue);
        Puzzle_ReloadSprBank();
        EXPECT_EQ(Reloaded(), c.reloaded);
    }
}

struct LauncherCase {
    const char* name;
    const char* objet;
    std::vector<std::pair<std::int32_t, std::int32_t>> flags;
    std::int32_t loop;  // the mode of the screen started; 3, the warp: none
    bool handEmptied;
    bool jump;          // to the interdimension hub
};

TEST_F(Dispatcher, ObjectsInHandStartTheirScreensAndEmptyTheHand) {
    const LauncherCase cases[] = {
        {"map", "LDM_CARTELIEUX", {}, 9, true, false},
        {"tower map", "BAG_MAP_TOUR", {}, 10, true, false},
        {"scarab", "CHF_ECRIN_SCARABEE", {}, 13, true, false},
        {"hoggar skull", "HOG_OBJ_CRANE", {{891, 1}}, 15, true, false},
        {"pmagi skull", "PMA_CRANE", {{893, 1}}, 15, true, false},
        {"paleo skull", "PAL_CRANE", {{117, 1}}, 15, true, false},
        {"skull not allowed yet", "HOG_OBJ_CRANE", {{893, 1}}, 3, false, false},
        {"skull after the jump", "PAL_CRANE", {{117, 1}, {901, 1}}, 3, false, false},
        {"pending jump wins over a skull", "PAL_CRANE", {{117, 1}, {900, 1}}, 3, true, true},
        {"remote control", "CMP_TELECOMMANDE", {}, 18, true, false},
        {"bagdad remote", "BAG_TELECOMMANDE", {}, 18, true, false},
        {"paleo remote", "PAL_TELECOMMANDE", {}, 18, true, false},
        {"omega", "CMP_OMEGA", {}, 3, false, true},
        {"another object", "CLE", {}, 3, false, false},
    };
    In("demo.wam", 1);
    for (const LauncherCase& c : cases) {
        SCOPED_TRACE(c.name);
        CloseOverlays();
        std::fill(Interp_Flags, Interp_Flags + Interp_FlagCount, 0);
        Hold(c.objet);
        for (auto [flag, value] : c.flags)
            Interp_Flags[flag] = value;
        const std::int32_t flag901 = Interp_Flags[901];
        const std::string queued = FrameQueued();
        EXPECT_EQ(KelMain_GetLoop(), c.loop);
        EXPECT_EQ(Var("OBJETENMAIN"), c.handEmptied ? 0 : ObjetId(c.objet));
        // The jump to the interdimension hub.
        EXPECT_EQ(queued.find("/set(changewam=Interdim.wam)") != std::string::npos, c.jump) << queued;
        if (std::string(c.name) == "pending jump wins over a skull") {
            EXPECT_EQ(Interp_Flags[900], 0);
            EXPECT_EQ(Interp_Flags[901], 1);
        } else {
            EXPECT_EQ(Interp_Flags[901], flag901);
        }
    }
    CloseOverlays();
}

struct FrameCase {
    const char* wam;
    std::int32_t vue;
    std::int32_t idAfter;
    const char* unit; // the unit whose own effect shows, or nullptr
};

// Hooks given the clicked zone clear its id after the call; the rest leave it. Where a unit's
// frame has an effect of its own with nothing set up, it is checked too: the hearts' matched
// flags, the bear's lookup of its fishing animation, the hub's flag once its three worlds are done.
TEST_F(Dispatcher, FramesRunTheUnitOfTheViewAndClearTheZoneAfterHooksGivenIt) {
    const FrameCase cases[] = {
        {"Paleo.WAM", 1, 0, nullptr},
        {"paleo.wam", 4, 0, nullptr},
        {"paleo.wam", 8, 0, "Coeurs"},
        {"paleo.wam", 9, 7, nullptr}, // hearts: an Init but no frames
        {"paleo.wam", 22, 7, "Ours"},
        {"paleo.wam", 26, 0, "Ours"}, // and the tiger's, given the zone
        {"hoggar.wam", 2, 7, nullptr},
        {"cfuner.wam", 1, 0, nullptr},
        {"cfuner.wam", 2, 7, nullptr},
        {"ldmorts.wam", 2, 7, nullptr}, // feathers: an Init but no frames
        {"ldmorts.wam", 20, 0, nullptr},
        {"ldmorts.wam", 9, 7, nullptr},
        {"ldmorts.wam", 10, 0, nullptr},
        {"ldmorts.wam", 11, 0, nullptr},
        {"mmarchd.wam", 3, 0, nullptr},
        {"jardin.wam", 19, 7, nullptr},
        {"pmagi.wam", 10, 0, nullptr},
        {"pmagi.wam", 112, 0, nullptr},
        {"interdim.wam", 4, 0, "Interdim"},
        {"rhea.wam", 1, 0, nullptr},
        {"demo.wam", 1, 7, nullptr}, // no unit: the click stays until the next overwrites it
    };
    StartDialogue(); // the units' tips and lines
    const std::string bearFishing = "GetSPWid : Perso " + std::to_string(PersoId("PAL_OURS")) + " - Pos 1 ";
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(std::string(c.wam) + " view " + std::to_string(c.vue));
        std::fill(Interp_Flags, Interp_Flags + Interp_FlagCount, 0);
        for (std::int32_t flag : {159, 866, 867}) // the hub's three worlds done
            Interp_Flags[flag] = 1;
        Interp_Flags[874] = 1; // the talking heads set up already
        In(c.wam, c.vue);
        // The view entered as the game enters it: its units set up from the flags (no heart
        // placed), then the scenario moves the hearts' flags, which a hearts' frame rewrites.
        std::fill(PuzzleFirstEntryFlags, PuzzleFirstEntryFlags + Puzzle_FirstEntryCount, std::uint8_t{1});
        Puzzle_InitVue();
        for (std::int32_t flag = 616; flag <= 619; ++flag)
            Interp_Flags[flag] = 3;
        ClearLog();
        Puzzle_ZoneCliquee.id = 7;
        Puzzle_Continue();
        EXPECT_EQ(Puzzle_ZoneCliquee.id, c.idAfter);
        EXPECT_EQ(Puzzle_FlagTour, 0);
        const std::string unit = c.unit != nullptr ? c.unit : "";
        EXPECT_EQ(Interp_Flags[616] + Interp_Flags[617] + Interp_Flags[618] + Interp_Flags[619],
                  unit == "Coeurs" ? 0 : 12);
        EXPECT_EQ(CountLog(bearFishing), unit == "Ours" ? 1u : 0u);
        EXPECT_EQ(Interp_Flags[25], unit == "Interdim" ? 1 : 0);
    }
}

// Units with a solved state get no frames once solved, and Resolu after the frame that solved:
// a frame reached the unit when it cleared the clicked zone. The locked drawers are solved by the
// scenario's finished flag, seen in a frame; the corridor by its last door opened in turn (the
// step before restored from its flag), whose Resolu records the solution.
TEST_F(Dispatcher, SolvedUnitsStopGettingFrames) {
    struct Case {
        const char* wam;
        std::int32_t vue;
        const char* unit;
    };
    for (const Case& c : {Case{"pmagi.wam", 11, "PuzzleTiroirsVerrou"}, Case{"couloir.wam", 20, "PuzzleCouloir"}}) {
        SCOPED_TRACE(c.unit);
        const bool corridor = std::string(c.unit) == "PuzzleCouloir";
        std::fill(Interp_Flags, Interp_Flags + Interp_FlagCount, 0);
        std::fill(PuzzleFirstEntryFlags, PuzzleFirstEntryFlags + Puzzle_FirstEntryCount, std::uint8_t{1});
        KelSpw_Tab.count = 0;
        In(c.wam, c.vue);
        std::int32_t door = -1;
        if (corridor) {
            for (std::int32_t flag : {159, 866, 867, 908, 605}) // what the corridor's solution needs
                Interp_Flags[flag] = 1;
            Interp_Flags[918] = 1; // set up, five doors opened in turn
            Interp_Flags[871] = 5;
            door = AddEntry(2, ObjetId("COU_PORTE20G"), 0);
            KelSpw_Tab.entries[door].timed = 0;
        }
        Puzzle_InitVue();

        // Not solved: the frame reaches the unit; the corridor's last door starts opening.
        if (corridor) Interp_Flags[920] = 30;
        Puzzle_ZoneCliquee.id = 4;
        Puzzle_Continue();
        EXPECT_EQ(Puzzle_ZoneCliquee.id, 0);
        if (corridor) {
            EXPECT_EQ(CountLog("clic sur porte COU_PORTE20G"), 1u);
            EXPECT_EQ(Interp_Flags[873], 0);
        }

        // The frame that solves it, then Resolu.
        if (corridor)
            KelSpw_Tab.entries[door].finished = 1;
        else
            Interp_Flags[811] = 1;
        Puzzle_ZoneCliquee.id = 4;
        Puzzle_Continue();
        EXPECT_EQ(Puzzle_ZoneCliquee.id, 0);
        if (corridor) {
            EXPECT_EQ(CountLog("Puzzle Résolu"), 1u);
            EXPECT_EQ(Interp_Flags[873], 1);
        }

        // Solved: no more frames.
        Interp_Flags[873] = 0;
        if (corridor) Interp_Flags[920] = 30;
        Puzzle_ZoneCliquee.id = 4;
        ClearLog();
        Puzzle_Continue();
        EXPECT_EQ(Puzzle_ZoneCliquee.id, 4);
        EXPECT_EQ(Interp_Flags[873], 0);
        EXPECT_EQ(CountLog("clic sur porte"), 0u);
        KelSpw_FreeAll();
    }
}

// The race opens first, the map over it: closing the map goes back to the race, which the
// race's own opening had started with its cinema command; the hand is emptied.
TEST_F(Dispatcher, TheUnicornRaceStartsBeforeTheMap) {
    for (const auto& [path, content] : tools::LicorneRaceFiles({800}))
        tree->Write(path, std::string(content.begin(), content.end()));
    // The board is built once in a process, as the program's start-up builds it.
    static const bool boardBuilt = [] {
        KelLicorne_MainInit();
        return true;
    }();
    ASSERT_TRUE(boardBuilt);
    KelLicorne_ReloadSprBank();
    In("demo.wam", 1);
    Hold("LDM_CARTELIEUX");
    Interp_Flags[147] = 1;
    Puzzle_Continue();
    const std::int32_t map = KelMain_GetLoop();
    const std::vector<std::string> log = Log();
    KelCarte_Close();
    const std::int32_t underMap = KelMain_GetLoop();
    KelLicorne_Close();
    const std::int32_t underRace = KelMain_GetLoop();
    KelLicorne_MainClose();
    EXPECT_EQ(map, 9);
    EXPECT_EQ(underMap, 11);
    EXPECT_EQ(underRace, 3);
    EXPECT_EQ(CountCommand("(Cinema=77,fps=25)"), 1u);
    EXPECT_EQ(Var("OBJETENMAIN"), 0);
}

// An empty hand holds nothing, even when the name table's first object is a launcher.
TEST_F(Dispatcher, AnEmptyHandStartsNothing) {
    std::vector<std::string> variables = {"NONE"};
    for (const char* name : tools::InterpreterVariableNames())
        variables.emplace_back(name);
    tools::DefNamesWriter names;
    names.Section(DefName_SectionPersonnages).Name("AUCUN");
    names.Section(DefName_SectionObjets).Name("LDM_CARTELIEUX");
    names.Section(DefName_SectionSujets).Name("AUCUN");
    names.Section(DefName_SectionVariables);
    for (const std::string& name : variables)
        names.Name(name);
    names.Section(DefName_SectionZonesClic).Name("AUCUN");
    firstIsLauncher = names.End().Text();
    DefName_Reset();
    ASSERT_EQ(DefName_Init(firstIsLauncher.data(), static_cast<std::int32_t>(firstIsLauncher.size())), 1);
    ASSERT_EQ(ObjetId("LDM_CARTELIEUX"), 0);
    In("demo.wam", 1);
    CloseOverlays();
    Var("OBJETENMAIN") = 0;
    Puzzle_Continue();
    EXPECT_EQ(KelMain_GetLoop(), 3);
    EXPECT_EQ(CountLog("erreur"), 0u);
}

TEST_F(Dispatcher, GardenEntryFixesTheGuardsAndPlaysItsVoiceOnce) {
    StartDialogue();
    In("jardin.wam", 5);
    Interp_Flags[128] = Interp_Flags[134] = Interp_Flags[139] = 1;
    Puzzle_InitVue();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"(LIMITEANGLEWARPY=70)", "(HidePerso=BAG_SOLDAT_BOIS)",
                                                    "(ShowObjet=BAG_POT_TERRE)", "(HidePerso=BAG_SOLDAT_TERRE)",
                                                    "(HidePerso=BAG_SOLDAT_PIERRE)",
                                                    "(HideObjet=BAG_PIERRES_GARDE)"}));
    EXPECT_EQ(VoiceStarts(), 1u);
    EXPECT_EQ(Interp_Flags[829], 1);
    EXPECT_EQ(Interp_Flags[912], 1); // the monkey's first entry
    EXPECT_EQ(Interp_Flags[911], 0); // the bananas only in view 19

    // Once played, not again; the water-carrier's view shows her inside.
    Interp_Flags[128] = Interp_Flags[134] = Interp_Flags[139] = 0;
    In("JARDIN.wam", 31);
    Puzzle_InitVue();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"(LIMITEANGLEWARPY=70)", "(showperso=BAG_HOURISBLEUE_DEDANS)",
                                                    "(hideperso=BAG_HOURISBLEUE_DEHORS)"}));
    EXPECT_EQ(VoiceStarts(), 0u);
    In("jardin.wam", 19);
    Puzzle_InitVue();
    EXPECT_EQ(Commands(), std::vector<std::string>{"(LIMITEANGLEWARPY=70)"});
    EXPECT_EQ(Interp_Flags[911], 1); // the bananas set up
}

TEST_F(Dispatcher, GardenGuardLeavesItsObjectOnceItsAnimationHasEnded) {
    In("jardin.wam", 3);
    const std::int32_t soldier = PersoId("BAG_SOLDAT_TERRE");
    AddEntry(1, soldier, 2);
    const std::int32_t run = AddEntry(1, soldier, 3);
    Puzzle_Continue();
    EXPECT_TRUE(Commands().empty()); // the animation has not ended
    KelSpw_Tab.entries[run].finished = 1;
    Puzzle_Continue();
    Puzzle_Continue();
    EXPECT_EQ(Commands(), std::vector<std::string>{"(ShowObjet=BAG_POT_TERRE)"});
    EXPECT_EQ(Interp_Flags[827], 1);

    // A guard without an animation at its position gives nothing (the lookup logs it).
    In("jardin.wam", 6);
    Puzzle_Continue();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(CountLog("GetSPWid : Perso " + std::to_string(PersoId("BAG_SOLDAT_PIERRE")) + " - Pos 2"), 1u);
}

TEST_F(Dispatcher, ClickedZonesAreCopiedAndTheGardenZoneOpensTheJewelCaseOnce) {
    // The tops take clicks in view 1 only: a top in hand dropped on its place, which has no
    // animation here, is refused with a line in the log.
    const std::string refused = "PuzzleToupies : pas d'animation pour HOG_ANIM_TOUPIE01";
    const wam_zclic place = Zone(5, 42, "HOG_TOUPIE_ZONE01");
    for (const std::int32_t vue : {2, 1}) {
        SCOPED_TRACE(vue);
        In("hoggar.wam", vue);
        Puzzle_InitVue();
        Hold("HOG_OBJ_TOUPIE");
        ClearLog();
        Puzzle_ClicZone(&place);
        EXPECT_EQ(CountLog(refused), vue == 1 ? 1u : 0u);
        EXPECT_EQ(Puzzle_ZoneCliquee.type_zone, 5);
        EXPECT_EQ(Puzzle_ZoneCliquee.id, 42);
        EXPECT_STREQ(Puzzle_ZoneCliquee.nom, "HOG_TOUPIE_ZONE01");
    }

    In("jardin.wam", 12);
    CloseOverlays();
    const wam_zclic lower = Zone(4, 9, "bag_zone_ecrin");
    const wam_zclic ecrin = Zone(4, 9, "BAG_ZONE_ECRIN");
    Puzzle_ClicZone(&ecrin); // flag 144 not yet set
    Interp_Flags[144] = 1;
    Puzzle_ClicZone(&lower); // the zone name is compared with its case
    EXPECT_EQ(KelMain_GetLoop(), 3);
    EXPECT_EQ(Interp_Flags[131], 0);
    Puzzle_ClicZone(&ecrin);
    EXPECT_EQ(KelMain_GetLoop(), 14); // the jewel case
    EXPECT_EQ(Interp_Flags[131], 1);
    CloseOverlays();
    Puzzle_ClicZone(&ecrin);
    EXPECT_EQ(KelMain_GetLoop(), 3);
}

TEST_F(Dispatcher, HubViewsSetTheSwayFlagAndOtherWorldFilesClearIt) {
    In("interdim.wam", 3);
    Puzzle_InitVue();
    EXPECT_EQ(PuzzleFirstEntry(PuzzleUnit::Interdim), 0); // the hub's unit has run
    EXPECT_EQ(Puzzle_FlagInterdim, 1);
    In("hoggar.wam", 9);
    Puzzle_InitVue();
    EXPECT_EQ(Puzzle_FlagInterdim, 0);
}

TEST_F(Dispatcher, IsisViewEntryDropsAPendingClick) {
    In("ldmorts.wam", 8);
    Puzzle_ZoneCliquee.id = 12;
    Var("LDM_CARREAUENMAIN") = 5;
    Puzzle_InitVue();
    EXPECT_EQ(Puzzle_ZoneCliquee.id, 0);
    // The tiles' unit has run: no tile in hand, their places saved.
    EXPECT_EQ(Var("LDM_CARREAUENMAIN"), 0);
    EXPECT_EQ(Interp_Flags[506], 1);
}

TEST_F(Dispatcher, TowerFramesRaiseTheTowerFlagUntilAnotherWorldFile) {
    In("tourmagi.wam", 5);
    Puzzle_ZoneCliquee.id = 3;
    Puzzle_Continue();
    EXPECT_EQ(Puzzle_ZoneCliquee.id, 0); // the tower had the click
    EXPECT_EQ(Puzzle_FlagTour, 1);
    In("hoggar.wam", 9);
    Puzzle_Continue();
    EXPECT_EQ(Puzzle_FlagTour, 0);
    Puzzle_FlagTour = 1;
    Puzzle_MainInit();
    EXPECT_EQ(Puzzle_FlagTour, 0);
}

TEST_F(Dispatcher, EveryUnitHasItsOwnRestoreByte) {
    for (std::uint8_t& byte : PuzzleFirstEntryFlags)
        byte = 0;
    PuzzleFirstEntry(PuzzleUnit::Rhea) = 1;
    EXPECT_EQ(PuzzleFirstEntryFlags[static_cast<int>(PuzzleUnit::Rhea)], 1);
    EXPECT_EQ(std::count(PuzzleFirstEntryFlags, PuzzleFirstEntryFlags + Puzzle_FirstEntryCount, 1), 1);
}


} // namespace

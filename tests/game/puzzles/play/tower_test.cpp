// The tower board game played turn by turn: clicks on the next-square zone, the demon's moves
// and movies, the console's throw, the player's moves by changes of view.
#include "framework/random.h"
#include "game/kernel/anim.h"
#include "game/kernel/config.h"
#include "game/kernel/input.h"
#include "game/kernel/variables.h"
#include "game/puzzles/gboy.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/tour.h"
#include "game/puzzles/units.h"
#include "tests/game/puzzles/play/play_fakes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace play_fakes;
using Strings = std::vector<std::string>;
using Squares = std::vector<std::int32_t>;

namespace {

constexpr const char* PawnOwners[] = {"TAS_DEMONPLUS1", "TAS_DEMONPLUS2", "TAS_DEMONMOINS1",
                                      "TAS_DEMONMOINS2"};
constexpr const char* PawnFiles[] = {"pda1000000.spw", "pda2000000.spw", "pdb1000000.spw", "pdb2000000.spw",
                                     "pdc1000000.spw", "pdc2000000.spw", "pdd1000000.spw", "pdd2000000.spw"};

class Tower : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        for (const char* file : PawnFiles)
            rec.spwFiles.insert(std::string("spw\\") + file);
        // The world file's pawn owners, each with two animation records.
        for (int i = 0; i < 4; ++i) {
            wam_perso& owner = owners[i];
            owner = wam_perso{};
            std::strcpy(owner.nom, PawnOwners[i]);
            std::strcpy(owner.nom_defname, PawnOwners[i]);
            owner.type_perso = KelAnim_Perso;
            owner.id = Perso(PawnOwners[i]);
            animations[i][0] = wam_animation{};
            animations[i][1] = wam_animation{};
            animations[i][0].num_anim = 1;
            animations[i][1].num_anim = 2;
            animations[i][0].next = &animations[i][1];
            owner.animations = &animations[i][0];
            owner.next = i < 3 ? &owners[i + 1] : nullptr;
        }
        wam_game.persos = &owners[0];
    }
    void TearDown() override {
        if (rec.loop == 12) KelGBoy_Close();
        KelSpw_FreeAll();
    }

    // A saved board (flags 800, 801 and 914) loaded.
    void Load(std::int32_t p_Player, std::int32_t p_Demon) {
        Interp_Flags[800] = p_Player;
        Interp_Flags[801] = p_Demon;
        Interp_Flags[914] = 1;
        PuzzleFirstEntry(PuzzleUnit::Tour) = 1;
        Enter(p_Player);
    }

    // The view of a square: its own animation, then what the board game loads.
    void Enter(std::int32_t p_Vue) {
        KelSpw_FreeAll();
        AddEntry(KelAnim_Objet, "TAS_TORCHE", 1, "TTa1039039");
        Var("VUE") = p_Vue;
        PuzzleTour_Init();
    }

    // One warp frame; a view change enters the new view as the warp view does.
    void Frame(bool p_Click = false) {
        wam_zclic zone{};
        if (p_Click) {
            zone.id = 4;
            std::strcpy(zone.nom, "TAS_ZONE_CASESUIV");
        }
        const std::size_t before = rec.calls.size();
        PuzzleTour(zone);
        for (std::size_t i = before; i < rec.calls.size(); ++i) {
            std::int32_t vue = 0;
            if (std::sscanf(rec.calls[i].c_str(), "RunOneCommand((Vue=%d))", &vue) == 1) Enter(vue);
        }
    }

    // A whole turn: the click, the demon's moves until the console opens, the console's throw,
    // and the player's moves.
    void Turn(std::int32_t p_Throw) {
        Frame(true);
        EXPECT_EQ(KelMain_InputFrozen, 1);
        for (int i = 0; i < 20 && rec.loop != 12; ++i)
            Frame();
        ASSERT_EQ(rec.loop, 12) << "the console opened";
        EXPECT_EQ(KelMain_InputFrozen, 0);
        KelGBoy_Close();
        KelGBoy_Resultat = p_Throw;
        for (int i = 0; i < 8; ++i)
            Frame();
    }

    // The squares in the log lines that start with the text.
    Squares Logged(const std::string& p_Start) {
        Squares squares;
        for (const std::string& line : rec.log)
            if (line.rfind(p_Start, 0) == 0) squares.push_back(std::stoi(line.substr(p_Start.size())));
        return squares;
    }

    // The pawn files in the view's table.
    Strings Pawn() {
        Strings files;
        for (std::int32_t i = 0; i < KelSpw_Tab.count; ++i)
            if (std::strncmp(KelSpw_Tab.entries[i].name.c_str(), "pd", 2) == 0)
                files.push_back(KelSpw_Tab.entries[i].name.c_str());
        return files;
    }

    wam_perso owners[4];
    wam_animation animations[4][2];
};

TEST_F(Tower, ANewBoardPutsThePlayerOn39AndTheDemonOn40AheadOfHim) {
    Enter(39);
    EXPECT_EQ(CaseJoueur, 39);
    EXPECT_EQ(CaseDemon, 40);
    EXPECT_EQ(Interp_Flags[800], 39);
    EXPECT_EQ(Interp_Flags[801], 40);
    EXPECT_EQ(Interp_Flags[914], 1);
    EXPECT_EQ(Pawn(), (Strings{"pda1000000", "pda2000000"}));
    EXPECT_EQ(KelSpw_Tab.entries[1].owner_id, Perso("TAS_DEMONPLUS1"));
}

TEST_F(Tower, TheDemonsCourseFrom40) {
    Enter(39);
    for (int turn = 0; turn < 5; ++turn)
        Turn(1);
    EXPECT_EQ(Logged("---------------- DemonGotoCase : "), (Squares{46, 56, 62, 52, 58, 78, 84, 90}));
    EXPECT_EQ(CallsStarting("RunOneCommand((Cinema="),
              (Strings{"RunOneCommand((Cinema=69,fps=25))", "RunOneCommand((Cinema=70,fps=25))",
                       "RunOneCommand((Cinema=69,fps=25))"}));
    EXPECT_EQ(CountLog("Démon Lion"), 1u);
    EXPECT_EQ(CountLog("Démon Serpent"), 1u);
    EXPECT_EQ(CountLog("Démon Lune"), 1u);
    EXPECT_EQ(CaseJoueur, 44);
    EXPECT_EQ(Interp_Flags[801], 90);
    EXPECT_EQ(CallsStarting("RunOneCommand((Vue="),
              (Strings{"RunOneCommand((Vue=40))", "RunOneCommand((Vue=41))", "RunOneCommand((Vue=42))",
                       "RunOneCommand((Vue=43))", "RunOneCommand((Vue=44))"}));
    EXPECT_EQ(CountLog("-------- Lancement Game Boy"), 5u);
}

TEST_F(Tower, FromTheSquaresBeforeTheWellTheDemonFallsInAboutFortyPercentOfItsTurns) {
    for (const std::int32_t square : {90, 91}) {
        SCOPED_TRACE(square);
        Load(39, square);
        int well = 0;
        for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
            RandomSeed(seed);
            const std::int32_t throwValue = DemonLancerDe();
            if (throwValue == 92 - square) {
                ++well;
            } else {
                EXPECT_EQ(throwValue, 6);
            }
        }
        EXPECT_GT(well, 340);
        EXPECT_LT(well, 460);
    }
    const std::pair<std::int32_t, std::int32_t> exact[] = {{40, 6}, {89, 6}, {93, 6}, {96, 3}, {98, 1}};
    for (const auto& [square, expected] : exact) {
        Load(39, square);
        EXPECT_EQ(DemonLancerDe(), expected) << square;
    }
    Load(39, 92);
    EXPECT_EQ(DemonLancerDe(), 6);
    EXPECT_EQ(CountLog("erreur: DemonLancerDe n'a pas trouvé un lancer correct"), 1u);
}

TEST_F(Tower, ADemonLandingOnThePlayerStepsBackAndThatSquaresKindApplies) {
    Load(46, 40);
    Turn(0);
    EXPECT_EQ(Logged("---------------- DemonGotoCase : "), (Squares{46, 45}));
    EXPECT_EQ(CaseDemon, 45);
    EXPECT_EQ(Pawn(), (Strings{"pdc1000000", "pdc2000000"})) << "one square behind";

    SetUp();
    Load(51, 45);
    Turn(0);
    EXPECT_EQ(Logged("---------------- DemonGotoCase : "), (Squares{51, 50, 40}));
    EXPECT_EQ(CallsStarting("RunOneCommand((Cinema="), (Strings{"RunOneCommand((Cinema=70,fps=25))"}));
    EXPECT_EQ(CaseJoueur, 51) << "a throw of 0 moves nothing";
}

TEST_F(Tower, PlayerMovesBouncesSpecialSquaresAndTheDemonsSquare) {
    struct Case {
        const char* name;
        std::int32_t player, demon, throwValue;
        Squares views;
        Strings movies;
        std::int32_t arrival;
    };
    const Case cases[] = {
        {"onto the demon: one square behind it", 50, 49, 5, {54}, {}, 54},
        {"95 + 6 bounces to 97, a serpent, then 87", 95, 60, 6, {97, 87}, {"(Cinema=68,fps=25)"}, 87},
        {"89 is a lion to 99", 83, 60, 6, {89, 99}, {"(Cinema=67,fps=25)"}, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Load(c.player, c.demon);
        KelSound_MusicVolume = 70;
        Turn(c.throwValue);
        Squares views;
        Strings movies;
        for (const std::string& command : Commands()) {
            if (command.rfind("(Vue=", 0) == 0) views.push_back(std::stoi(command.substr(5)));
            if (command.rfind("(Cinema=6", 0) == 0 && command != "(Cinema=69,fps=25)")
                movies.push_back(command);
        }
        EXPECT_EQ(views, c.views);
        EXPECT_EQ(movies, c.movies);
        EXPECT_EQ(CaseJoueur, c.arrival);
        EXPECT_EQ(Interp_Flags[800], c.arrival);
    }
    // The last case won.
    EXPECT_EQ(Interp_Flags[151], 1);
    EXPECT_EQ(CountLog("Joueur a Gagne !!!"), 1u);
    const Strings commands = Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "(AngleWarpX=-90)"), commands.end());
    EXPECT_EQ(CallsStarting("CtrlScenarIN").size(), 2u) << "the console's close, then the win";
    ClearRecords();
    Frame(true);
    EXPECT_EQ(KelMain_InputFrozen, 0) << "game over: the next-square zone does nothing";
    EXPECT_TRUE(rec.log.empty());
}

TEST_F(Tower, TheDemonWinningResetsTheBoardForTheNextEntry) {
    Load(80, 93);
    Frame(true);
    Frame();
    EXPECT_EQ(CountLog("Demon a Gagne !!!"), 1u);
    EXPECT_EQ(Interp_Flags[914], 0);
    EXPECT_EQ(Interp_Flags[981], 1);
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_EQ(CallsStarting("KelSound_StopAllSfx").size(), 1u);
    EXPECT_EQ(CallsStarting("CtrlScenarIN").size(), 1u);
    Frame();
    EXPECT_NE(rec.loop, 12) << "no console after the demon's win";
    Enter(80);
    EXPECT_EQ(CaseJoueur, 39);
    EXPECT_EQ(CaseDemon, 40);
}

TEST_F(Tower, ALoadRestoresTheSquaresAndGameOverAndRefusesSquaresOffTheBoard) {
    Interp_Flags[151] = 1;
    Load(99, 97);
    EXPECT_EQ(CaseJoueur, 99);
    EXPECT_EQ(CaseDemon, 97);
    EXPECT_EQ(Pawn(), (Strings{"pdd1000000", "pdd2000000"}));
    Frame(true);
    EXPECT_EQ(KelMain_InputFrozen, 0) << "game over restored";

    for (const auto& [player, demon] : {std::pair{120, 50}, {60, -4}, {38, 40}}) {
        SetUp();
        Load(player, demon);
        EXPECT_EQ(CaseJoueur, 39);
        EXPECT_EQ(CaseDemon, 40);
        EXPECT_EQ(Interp_Flags[800], 39);
        EXPECT_EQ(CountLog("erreur: PuzzleTour_Init : cases hors du plateau"), 1u);
    }
}

TEST_F(Tower, InputFoundFrozenWhileIdleIsLoggedAndFreed) {
    Enter(39);
    KelMain_InputFrozen = 1;
    Frame();
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_EQ(CountLog("erreur: PuzzleTour : InputFreezed alors que le démon n'est pas en train de jouer"),
              1u);
}

TEST_F(Tower, ThePawnLeavesTheTableWhereverItStoodAndAMissingOwnerShowsNone) {
    Enter(39);
    // Another animation loaded after the pawn, chained to the view's own.
    KelSpw_Entry& late = AddEntry(KelAnim_Objet, "TAS_PORTE", 1, "TPa1039039");
    late.chain_target = 0;
    KelSpw_Tab.entries[0].chain_target = 3;
    ClearRecords();
    CaseJoueur = 44;
    CaseDemon = 42; // two squares behind
    PuzzleTour_LoadDemon();
    EXPECT_EQ(CallsStarting("KelMemory_Free(spw)").size(), 2u);
    ASSERT_EQ(KelSpw_Tab.count, 4);
    EXPECT_EQ(std::string(KelSpw_Tab.entries[1].name.c_str()), "TPa1039039");
    EXPECT_EQ(KelSpw_Tab.entries[0].chain_target, 1);
    EXPECT_EQ(KelSpw_Tab.entries[1].chain_target, 0);
    EXPECT_EQ(Pawn(), (Strings{"pdd1000000", "pdd2000000"}));
    EXPECT_EQ(KelSpw_GetNbSpw(), 4) << "no hole";

    // The pawn two squares behind is missing from the world file.
    owners[2].next = nullptr;
    ClearRecords();
    Load(44, 42);
    EXPECT_TRUE(Pawn().empty());
    EXPECT_EQ(CountLog("erreur: PuzzleTour_LoadDemon : pion TAS_DEMONMOINS2"), 1u);
    Load(44, 50);
    EXPECT_TRUE(Pawn().empty()) << "too far for any pawn";
}

} // namespace

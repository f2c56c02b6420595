// The tower board game played turn by turn: clicks on the next-square zone, the demon's moves
// and movies, the console's throw, the player's moves by changes of view.
#include "framework/random.h"
#include "game/kernel/anim.h"
#include "game/kernel/config.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/main.h"
#include "game/kernel/variables.h"
#include "game/puzzles/gboy.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/tour.h"
#include "game/puzzles/units.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/voice_lines.h"
#include "game/sound/sound.h"
#include "game/text/fonts.h"
#include "game/warp/wam.h"
#include "platform/gdi_text.h"
#include "tests/support/puzzle_unit.h"
#include "tools/demo/demo_tree.h"
#include "tools/writers/apc_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

using Strings = std::vector<std::string>;
using Squares = std::vector<std::int32_t>;

namespace {

// The sound a test plays to see the demon's win stop every sound.
const char* const Rumble = "sound990.apc";

class Tower : public testing_support::PuzzleUnitTest {
protected:
    // The board of the demo's tourmagi.wam, whose squares are views 39 to 99.
    void SetUp() override {
        StartIn("tourmagi.wam", 39);
        NewGame();
    }
    void TearDown() override {
        if (KelMain_GetLoop() == KelMain_loop_GBOY) KelGBoy_Close();
        PuzzleUnitTest::TearDown();
    }

    // The flags of a new game and the records emptied.
    void NewGame() {
        ClearFlags();
        ClearRecords();
    }

    // A saved board (flags 800, 801 and 914) loaded, in the player's view (or another when his
    // square is off the board, which has no view).
    void Load(std::int32_t p_Player, std::int32_t p_Demon, std::int32_t p_Vue = 0) {
        Interp_Flags[800] = p_Player;
        Interp_Flags[801] = p_Demon;
        Interp_Flags[914] = 1;
        PuzzleFirstEntry(PuzzleUnit::Tour) = 1;
        Enter(p_Vue != 0 ? p_Vue : p_Player);
    }

    // The view of a square: the board game loads its pawn there.
    void Enter(std::int32_t p_Vue) { EnterVue(p_Vue); }

    // One warp frame; the unit's view changes enter their views.
    void Frame(bool p_Click = false) {
        wam_zclic zone{};
        if (p_Click) {
            zone.id = 4;
            std::strcpy(zone.nom, "TAS_ZONE_CASESUIV");
        }
        PuzzleTour(zone);
    }

    // A whole turn: the click, the demon's moves until the console opens, the console's throw,
    // and the player's moves.
    void Turn(std::int32_t p_Throw) {
        Frame(true);
        EXPECT_EQ(KelMain_InputFrozen, 1);
        for (int i = 0; i < 20 && KelMain_GetLoop() != KelMain_loop_GBOY; ++i)
            Frame();
        ASSERT_EQ(KelMain_GetLoop(), KelMain_loop_GBOY) << "the console opened";
        EXPECT_EQ(KelMain_InputFrozen, 0);
        KelGBoy_Close();
        KelGBoy_Resultat = p_Throw;
        for (int i = 0; i < 8; ++i)
            Frame();
    }

    // The squares in the log lines that start with the text.
    Squares Logged(const std::string& p_Start) {
        Squares squares;
        for (const std::string& line : LogStarting(p_Start))
            squares.push_back(std::stoi(line));
        return squares;
    }

    // The pawn files in the view's table.
    static Strings Pawn() {
        Strings files;
        for (std::int32_t i = 0; i < KelSpw_Tab.count; ++i)
            if (std::strncmp(KelSpw_Tab.entries[i].name.c_str(), "pd", 2) == 0)
                files.push_back(KelSpw_Tab.entries[i].name.c_str());
        return files;
    }
};

TEST_F(Tower, ANewBoardPutsThePlayerOn39AndTheDemonOn40AheadOfHim) {
    Enter(39);
    EXPECT_EQ(CaseJoueur, 39);
    EXPECT_EQ(CaseDemon, 40);
    EXPECT_EQ(Interp_Flags[800], 39);
    EXPECT_EQ(Interp_Flags[801], 40);
    EXPECT_EQ(Interp_Flags[914], 1);
    EXPECT_EQ(Pawn(), (Strings{"pda1000000", "pda2000000"}));
    EXPECT_GE(Index("TAS_DEMONPLUS1", 1, true), 0);
    EXPECT_GE(Index("TAS_DEMONPLUS1", 2, true), 0);
}

TEST_F(Tower, TheDemonsCourseFrom40) {
    Enter(39);
    for (int turn = 0; turn < 5; ++turn)
        Turn(1);
    EXPECT_EQ(Logged("---------------- DemonGotoCase : "), (Squares{46, 56, 62, 52, 58, 78, 84, 90}));
    EXPECT_EQ(CommandsStarting("(Cinema="),
              (Strings{"(Cinema=69,fps=25)", "(Cinema=70,fps=25)", "(Cinema=69,fps=25)"}));
    EXPECT_EQ(CountLog("Démon Lion"), 1u);
    EXPECT_EQ(CountLog("Démon Serpent"), 1u);
    EXPECT_EQ(CountLog("Démon Lune"), 1u);
    EXPECT_EQ(CaseJoueur, 44);
    EXPECT_EQ(Interp_Flags[801], 90);
    EXPECT_EQ(CommandsStarting("(Vue="),
              (Strings{"(Vue=40)", "(Vue=41)", "(Vue=42)", "(Vue=43)", "(Vue=44)"}));
    EXPECT_EQ(CountLog("-------- Lancement console portable"), 5u);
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
    EXPECT_EQ(CountLog("<<< erreur : DemonLancerDe n'a pas trouvé un lancer correct"), 1u);
}

TEST_F(Tower, ADemonLandingOnThePlayerStepsBackAndThatSquaresKindApplies) {
    Load(46, 40);
    Turn(0);
    EXPECT_EQ(Logged("---------------- DemonGotoCase : "), (Squares{46, 45}));
    EXPECT_EQ(CaseDemon, 45);
    EXPECT_EQ(Pawn(), (Strings{"pdc1000000", "pdc2000000"})) << "one square behind";

    NewGame();
    Load(51, 45);
    Turn(0);
    EXPECT_EQ(Logged("---------------- DemonGotoCase : "), (Squares{51, 50, 40}));
    EXPECT_EQ(CommandsStarting("(Cinema="), (Strings{"(Cinema=70,fps=25)"}));
    EXPECT_EQ(CaseJoueur, 51) << "a throw of 0 moves nothing";
}

// What a movie's subtitle must name, in one language (in lower case): the pawn that moves, the way it goes
// and the square's kind (lion, serpent, well, moon).
struct MovieWords {
    const char* language;
    const char* player;
    const char* demon;
    const char* forward;
    const char* back;
    const char* kinds[5];
};
constexpr MovieWords MovieLanguages[] = {
    {"fra", " tu ", "démon", "avance", "recule", {"", "lion", "serpent", "puits", "lune"}},
    {"usa", " you ", "demon", "forward", "back", {"", "lion", "serpent", "well", "moon"}},
    {"ger", " du ", "dämon", " vor", "zurück", {"", "löwe", "schlange", "brunnen", "mond"}},
};

void PrintTo(const MovieWords& p_Words, std::ostream* p_Out) {
    *p_Out << p_Words.language;
}

// The board in the language's tree, at 800 x 600.
class TowerInLanguage : public Tower {
protected:
    void StartInLanguage(const char* p_Language) {
        testing_support::KitOptions options = Screen(800, 600);
        options.tree.language = p_Language;
        StartIn("tourmagi.wam", 39, {}, 1, {}, options);
        NewGame();
    }
    // The subtitle of the demo's movie n, line 1 of dialogue n, as the player reads it.
    // Lower case, between spaces.
    static std::string Subtitle(std::int32_t p_Movie) {
        const platform::UINT codePage = platform::CodePageOfCharset(KelFont_DecodeCharSet("ANSI_CHARSET"));
        std::string text = platform::CodePageToUtf8(codePage, CDialogue::GetTextFromDial(p_Movie, 1).c_str());
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return " " + text + " ";
    }
};

class TowerMovies : public TowerInLanguage, public ::testing::WithParamInterface<MovieWords> {
protected:
    void SetUp() override { StartInLanguage(GetParam().language); }
};

// One kind of special square (1 lion, 2 serpent, 3 well, 4 moon) in one language: a run each, so
// that no run plays every turn of every kind.
class TowerSquareMovies : public TowerInLanguage,
                          public ::testing::WithParamInterface<std::tuple<MovieWords, int>> {
protected:
    void SetUp() override { StartInLanguage(std::get<0>(GetParam()).language); }
};

// Each special square, reached by the demon and by the player in a turn that meets no other: the
// movie the board game plays says, in its subtitle, who moves, which way, and on what.
TEST_P(TowerSquareMovies, EachMoviesSubtitleSaysWhatHappensInIt) {
    struct Case {
        const char* logLine;
        std::int32_t player, demon, throwValue;
        bool demonMoves;
        int kind; // 1 lion, 2 serpent, 3 well, 4 moon
    };
    const Case cases[] = {
        {"Démon Lion", 39, 40, 1, true, 1},    {"Démon Serpent", 53, 56, 1, true, 2},
        {"Démon Puits", 80, 86, 1, true, 3},   {"Démon Lune", 53, 52, 1, true, 4},
        {"Voleur Lion", 45, 70, 1, false, 1},  {"Voleur Serpent", 49, 70, 1, false, 2},
        {"Voleur Puits", 91, 70, 1, false, 3}, {"Voleur Lune", 57, 70, 1, false, 4},
    };
    const auto& [words, kind] = GetParam();
    int played = 0;
    for (const Case& c : cases) {
        if (c.kind != kind) continue;
        ++played;
        SCOPED_TRACE(c.logLine);
        NewGame();
        Load(c.player, c.demon);
        Turn(c.throwValue);
        ASSERT_EQ(CountLog(c.logLine), 1u);
        const Strings movies = CommandsStarting("(Cinema=");
        ASSERT_EQ(movies.size(), 1u);
        const std::string subtitle = Subtitle(std::stoi(movies.front().substr(8)));
        const bool forward = c.kind == 1 || c.kind == 4;
        for (const char* word : {c.demonMoves ? words.demon : words.player,
                                 forward ? words.forward : words.back, words.kinds[c.kind]})
            EXPECT_NE(subtitle.find(word), std::string::npos)
                << movies.front() << ": \"" << subtitle << "\" says nothing of \"" << word << "\"";
        for (const char* word :
             {c.demonMoves ? words.player : words.demon, forward ? words.back : words.forward})
            EXPECT_EQ(subtitle.find(word), std::string::npos)
                << movies.front() << ": \"" << subtitle << "\" speaks of \"" << word << "\"";
    }
    EXPECT_EQ(played, 2) << "the demon's turn and the player's";
}

constexpr const char* SquareKinds[] = {"", "Lion", "Serpent", "Well", "Moon"};

INSTANTIATE_TEST_SUITE_P(Languages, TowerSquareMovies,
                         ::testing::Combine(::testing::ValuesIn(MovieLanguages), ::testing::Range(1, 5)),
                         [](const ::testing::TestParamInfo<std::tuple<MovieWords, int>>& p_Info) {
                             return std::string(std::get<0>(p_Info.param).language) + "_" +
                                    SquareKinds[std::get<1>(p_Info.param)];
                         });

// Each movie of the board game, and the unicorn race's, plays as long as its subtitle, shown from
// its first frame to its last, takes to read by the game's own measure: at eight frames they
// showed for a third of a second.
TEST_P(TowerMovies, EachMovieLastsAsLongAsItsSubtitleTakesToRead) {
    for (const int movie : {67, 68, 69, 70, 77}) {
        const double seconds =
            static_cast<double>(tools::DemoPuzzleMovieFrames(movie)) / tools::DemoPuzzleMovieFps;
        const CString& text = CDialogue::GetTextFromDial(movie, 1);
        ASSERT_FALSE(text.IsEmpty()) << movie;
        EXPECT_GE(seconds, KelDial_ReadingSeconds(text)) << movie << ": \"" << Subtitle(movie) << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TowerMovies, ::testing::ValuesIn(MovieLanguages),
                         [](const ::testing::TestParamInfo<MovieWords>& p_Info) {
                             return p_Info.param.language;
                         });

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
        NewGame();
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
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 2u) << "the console's close, then the win";
    ClearRecords();
    Frame(true);
    EXPECT_EQ(KelMain_InputFrozen, 0) << "game over: the next-square zone does nothing";
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Tower, TheDemonWinningResetsTheBoardForTheNextEntry) {
    // A sound playing when the demon wins: every sound stops.
    const std::vector<std::int16_t> samples(22050 * 4, 8000);
    const std::vector<std::uint8_t> rumble = ApcEncodeFile(samples, false, 22050);
    kit->Write("Datas/sfx/" + std::string(Rumble), std::string(rumble.begin(), rumble.end()));
    const CString rumblePath = KelFile_GetSfxPath(Rumble);
    ASSERT_TRUE(KelSound_LoadSfx(rumblePath, 0, 1));
    ASSERT_TRUE(KelSound_PlaySfx(rumblePath));
    ASSERT_TRUE(KelSound_IsSfxPlaying(rumblePath));
    Load(80, 93);
    Frame(true);
    Frame();
    EXPECT_EQ(CountLog("Demon a Gagne !!!"), 1u);
    EXPECT_EQ(Interp_Flags[914], 0);
    EXPECT_EQ(Interp_Flags[981], 1);
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_FALSE(KelSound_IsSfxPlaying(rumblePath)) << "every sound stopped";
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u);
    Frame();
    EXPECT_NE(KelMain_GetLoop(), KelMain_loop_GBOY) << "no console after the demon's win";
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
        NewGame();
        Load(player, demon, 60);
        EXPECT_EQ(CaseJoueur, 39);
        EXPECT_EQ(CaseDemon, 40);
        EXPECT_EQ(Interp_Flags[800], 39);
        EXPECT_EQ(CountLog("<<< erreur : PuzzleTour_Init : cases hors du plateau"), 1u);
    }
}

TEST_F(Tower, InputFoundFrozenWhileIdleIsLoggedAndFreed) {
    Enter(39);
    KelMain_InputFrozen = 1;
    Frame();
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_EQ(
        CountLog("<<< erreur : PuzzleTour : InputFreezed alors que le démon n'est pas en train de jouer"),
        1u);
}

TEST_F(Tower, ThePawnLeavesTheTableWhereverItStoodAndAMissingOwnerShowsNone) {
    Enter(39);
    // The view's own animations (the square's plate) come first and stay where they are.
    const std::int32_t own = KelSpw_Tab.count - 2;
    ASSERT_GE(own, 1);
    // Two other animations loaded after the pawn, the second chained to the first and back.
    // (A pawn's entry not freed as it leaves would be a leak the sanitizer reports at the end.)
    wam_perso* owner = wam_game.persos;
    ASSERT_NE(owner, nullptr);
    for (const char* file : {"TPa1039039.spw", "TTa1039039.spw"}) {
        kit->Write(std::string("Datas/") + KelFile_GetSpwPath(file).c_str(),
                   kit->Read(std::string("Datas/") + KelFile_GetSpwPath("pda1000000.spw").c_str()));
        ASSERT_GE(KelSpw_load(KelFile_GetSpwPath(file), owner, owner->animations), 0) << file;
    }
    ASSERT_EQ(KelSpw_Tab.count, own + 4);
    const std::string plate = KelSpw_Tab.entries[0].name.c_str();
    KelSpw_Tab.entries[own + 2].chain_target = own + 3;
    KelSpw_Tab.entries[own + 3].chain_target = own + 2;
    ClearRecords();
    CaseJoueur = 44;
    CaseDemon = 42; // two squares behind
    PuzzleTour_LoadDemon();
    ASSERT_EQ(KelSpw_Tab.count, own + 4);
    EXPECT_EQ(std::string(KelSpw_Tab.entries[0].name.c_str()), plate);
    EXPECT_EQ(std::string(KelSpw_Tab.entries[own].name.c_str()), "TPa1039039");
    EXPECT_EQ(std::string(KelSpw_Tab.entries[own + 1].name.c_str()), "TTa1039039");
    EXPECT_EQ(KelSpw_Tab.entries[own].chain_target, own + 1);
    EXPECT_EQ(KelSpw_Tab.entries[own + 1].chain_target, own);
    EXPECT_EQ(Pawn(), (Strings{"pdd1000000", "pdd2000000"}));
    EXPECT_EQ(KelSpw_GetNbSpw(), own + 4) << "no hole";

    // The pawn two squares behind is missing from the world file.
    wam_perso** link = &wam_game.persos;
    while (*link != nullptr && std::strcmp((*link)->nom_defname, "TAS_DEMONMOINS2") != 0)
        link = &(*link)->next;
    ASSERT_NE(*link, nullptr);
    wam_perso* missing = *link;
    *link = missing->next;
    ClearRecords();
    Load(44, 42);
    EXPECT_TRUE(Pawn().empty());
    EXPECT_EQ(CountLog("<<< erreur : PuzzleTour_LoadDemon : pion TAS_DEMONMOINS2"), 1u);
    Load(44, 50);
    EXPECT_TRUE(Pawn().empty()) << "too far for any pawn";
    *link = missing; // the world file whole again, as the game frees it
}

} // namespace

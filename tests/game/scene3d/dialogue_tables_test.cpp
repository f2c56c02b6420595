// The dialogue tables over info.txt, com.txt and dial.txt written by the tools' writers: every
// keyword, the stand drawn from the files that exist, texts per language, and the fatal paths.
#include "game/kernel/kernel_testing.h"
#include "tests/game/kernel/kernel_fixture.h"

#include "framework/random.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/scene3d_testing.h"
#include "game/text/fonts.h"
#include "platform/gdi_text.h"
#include "tools/demo/demo_dialogue.h"
#include "tools/writers/dialogue_tables_writer.h"
#include "platform/message_box_testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace {

tools::PersoBlock Perso(const std::string& p_Name, const std::string& p_Mesh = "") {
    tools::PersoBlock block;
    block.name = p_Name;
    block.mesh = p_Mesh;
    return block;
}

class DialogueTablesTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // Tables left over from an earlier test would otherwise still be loaded here. TearDown
        // resets them again for the same reason.
        CDialogue_ResetTables();
        OpenLog();
        // The fatal tests expect their message boxes to start with "erreur huit" and "erreur
        // neuf", which are the texts of error codes 8 and 9 written here.
        tree->Write("loc/text/fra/Errors.txt", "#NEW 8 erreur huit\r\n#NEW 9 erreur neuf\r\n");
    }
    void TearDown() override {
        CDialogue_ResetTables();
        KernelTest::TearDown();
    }
    // Writes the three files at the paths the game reads them from. The texts go to the French
    // subtitle folder, which these tests read unless they change the language.
    void WriteTables(const std::vector<tools::PersoBlock>& p_Persos,
                     const std::vector<tools::ComLine>& p_Lines,
                     const std::vector<tools::DialRecord>& p_Texts) {
        tree->Write("scenar/info.txt", tools::WriteInfoText(p_Persos));
        tree->Write("scenar/com.txt", tools::WriteComText(p_Lines));
        tree->Write("loc/text/fra/dial.txt", tools::WriteDialText(p_Texts));
    }
    // The string returned by GetTextFromDial is copied into a std::string through c_str so that
    // tests can compare it directly with literals.
    std::string Text(int p_Dialogue, int p_Line) {
        return CDialogue::GetTextFromDial(p_Dialogue, p_Line).c_str();
    }
    // Checks for a fragment anywhere in the log text, so a message passes whatever text surrounds
    // it.
    bool Logged(const std::string& p_Fragment) const {
        return LogText().find(p_Fragment) != std::string::npos;
    }
};

// Speaker and mesh names come back lower-cased ("Hero" becomes "hero", "HeroHead" becomes
// "herohead"). Of the two "dame" blocks only the later one stays, so the table holds two speakers,
// not three.
TEST_F(DialogueTablesTest, SpeakersKeepEveryKeywordAndTheLastBlockOfAName) {
    tools::PersoBlock hero = Perso("Hero", "HeroHead");
    hero.idText = {"garde", "ombre"};
    hero.smooth = 2.5f;
    hero.stretch = 1.5f;
    hero.globalWeight = 0.5f;
    hero.weights = {{3, 0.5f}, {9, 7.0f}};
    hero.focale1 = {60, 45};
    hero.focale2 = {30};
    WriteTables({hero, Perso("dame", "old"), Perso("dame", "new")}, {}, {});
    KelDial_MainInit();

    ASSERT_EQ(CDialogue::GetPersoCount(), 2u);
    const CPersoData* perso = CDialogue::FindPerso("hero");
    ASSERT_NE(perso, nullptr);
    EXPECT_EQ(perso->GetMesh(), "herohead");
    ASSERT_EQ(perso->GetIdText().size(), 2u);
    EXPECT_EQ(perso->GetIdText()[1], "ombre");
    EXPECT_FLOAT_EQ(perso->GetSmooth(), 2.5f);
    EXPECT_FLOAT_EQ(perso->GetStretch(), 1.5f);
    EXPECT_FLOAT_EQ(perso->GetGlobalWeight(), 0.5f);
    // Only index 3 was given among the nine weights. Every other index keeps the weight 1.0 it
    // gets when none is given.
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(perso->GetWeights()[i], i == 3 ? 0.5f : 1.0f) << i;
    EXPECT_TRUE(Logged("[TabWeight] 9")); // outside the nine weights: logged, ignored

    // Stand 1 was given cameras 1 and 2 (60 and 45), and stand 2 was given camera 1 (30). Any
    // other pair, including stand or camera 0 or 3, gets 76, the value returned where no focale
    // was given.
    const struct {
        int stand, camera;
        float focale;
    } focales[] = {{1, 1, 60}, {1, 2, 45}, {1, 3, 76}, {1, 0, 76},
                   {2, 1, 30}, {2, 2, 76}, {3, 1, 76}, {0, 1, 76}};
    for (const auto& c : focales)
        EXPECT_FLOAT_EQ(perso->GetFocale(c.stand, c.camera), c.focale) << c.stand << "/" << c.camera;

    const CPersoData* dame = CDialogue::FindPerso("dame");
    ASSERT_NE(dame, nullptr);
    EXPECT_EQ(dame->GetMesh(), "new");
    // The second "dame" block gave only a mesh, so its smooth is the 1.0 used when none is given.
    EXPECT_FLOAT_EQ(dame->GetSmooth(), 1.0f);
    EXPECT_FLOAT_EQ(dame->GetFocale(1, 1), 76.0f);
}

TEST_F(DialogueTablesTest, LinesTakeTheirWordsTextsAndDrawnStands) {
    // Stands are counted from mesh/heads1.db upward. Here the count is 2, because heads3 is a
    // folder, and heads4 is never reached.
    tree->Write("mesh/heads1.db", "x");
    tree->Write("mesh/heads2.db", "x");
    // The count of stands ends at a file that is there but cannot be read, and tells it.
    std::filesystem::create_directories(tree->Root() + "/Datas/mesh/heads3.db");
    tree->Write("mesh/heads4.db", "x");
    // For the speaker "clip" the two clip files for dialogue 7, cameras 1 and 2, are what line (7,
    // 1) draws its stand and camera from.
    tree->Write("hnmdial/HNM640/hoggar/clips1c1.hnm", "x");
    tree->Write("hnmdial/HNM640/hoggar/clips1c2.hnm", "x");
    WriteTables({Perso("Hero", "Head"), Perso("clip", "clip"), Perso("nobody")},
                {{12, 3, "say12", "Hero", 0, 0, 2},
                 {12, 1, "first", "hero", 4, 2, 0},
                 {12, 2, "old", "hero", 1, 1, 1},
                 {12, 2, "again", "hero", 5, 0, 1},
                 {7, 1, "clipline", "clip", 0, 0, 0},
                 {7, 2, "plain", "nobody", 0, 0, 0},
                 {7, 3, "ghost", "stranger", 1, 1, 1}},
                {{"hero", 12, 1, "Bonjour,  (toi) ; ami"},
                 {"dame", 12, 3, "unknown speaker"},
                 {"hero", 13, 1, "unknown dialogue"},
                 {"hero", 12, 9, "unknown line"},
                 {"clip", 12, 3, "a text given by another speaker"}});
    // Seeds the random draws so that the drawn stands and cameras come out the same on every run.
    RandomSeed(1);
    KelDial_MainInit();

    const CReplique* line = CDialogue::FindReplique(12, 3);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetSpeaker(), "hero");
    EXPECT_EQ(line->GetStand(), 2);
    EXPECT_EQ(line->GetCamera(), 0);
    EXPECT_EQ(line->GetMorphVariant(), 0);
    EXPECT_EQ(line->GetVoice(), "say12");
    // The voice path is built from the subtitle language folder, the world folder "hoggar" and the
    // line's voice, with the extension .apc added.
    EXPECT_EQ(std::string(CDialogue::GetApcNameFromDial(12, 3).c_str()), "loc\\voix\\fra\\hoggar\\say12.apc");
    EXPECT_EQ(Text(12, 3), "a text given by another speaker");

    line = CDialogue::FindReplique(12, 1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetCamera(), 4);
    EXPECT_EQ(line->GetMorphVariant(), 2);
    // This line was given stand 0, so its stand is drawn from the two stands counted.
    EXPECT_TRUE(line->GetStand() == 1 || line->GetStand() == 2);
    EXPECT_TRUE(Logged("s3.db : is a folder, compte arrêté à 2"));
    EXPECT_EQ(Text(12, 1), "Bonjour,  (toi) ; ami"); // the rest of the line as it stands

    // Two com lines share (12, 2); the later one, with voice "again" and camera 5, replaces the
    // earlier.
    line = CDialogue::FindReplique(12, 2); // given twice: the second wins, no text yet
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetVoice(), "again");
    EXPECT_EQ(line->GetCamera(), 5);
    EXPECT_EQ(Text(12, 2), "<void>");

    line = CDialogue::FindReplique(7, 1); // clips only: stand and camera drawn from them
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetStand(), 1);
    EXPECT_TRUE(line->GetCamera() == 1 || line->GetCamera() == 2);
    // "nobody" has no mesh, so no stands are found for it and its stand stays 0.
    line = CDialogue::FindReplique(7, 2); // no stand poses at all
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetStand(), 0);
    EXPECT_EQ(CDialogue::FindReplique(7, 3), nullptr); // speaker unknown to info.txt: dropped silently

    for (const char* message :
         {"personnage dame est introuvable NoDial 12 NoRep 3",
          "numéro de dialogue incorrect NoDial 13 NoRep 1", "numéro de réplique incorrect NoDial 12 NoRep 9"})
        EXPECT_TRUE(Logged(message)) << message;
    // An unknown dialogue gives an empty text. An unknown line in a known dialogue gives an empty
    // voice path and is logged.
    EXPECT_EQ(Text(40, 1), "");
    EXPECT_EQ(std::string(CDialogue::GetApcNameFromDial(12, 40).c_str()), "");
    EXPECT_TRUE(Logged("GetApcNameFromDial() : numéro de réplique incorrect NoDial 12 NoRep 40"));
    EXPECT_EQ(CDialogue::FindReplique(40, 1), nullptr); // lookups create nothing
    // Only dialogues 7 and 12 exist, so none of the lookups above added an entry.
    EXPECT_EQ(CDialogue::GetDialogTable().size(), 2u);
}

// The constructor takes speaker, stand, camera, morph variant and voice. A camera of 0 is redrawn
// from 1 to the count on every PickCamera call, while a given camera never changes.
TEST_F(DialogueTablesTest, PickCameraDrawsAtEachOpeningOnlyWhenNoneWasGiven) {
    CReplique drawn("hero", 1, 0, 0, "v");
    CReplique given("hero", 1, 3, 0, "v");
    std::set<int> seen;
    for (int i = 0; i < 50; ++i) {
        drawn.PickCamera(3);
        given.PickCamera(5);
        seen.insert(drawn.GetCamera());
        EXPECT_EQ(given.GetCamera(), 3);
    }
    // Fifty draws with a count of 3 are expected to reach every camera from 1 to 3.
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
    // With a count of 0 there is nothing to draw from, so the camera stays 0.
    drawn.PickCamera(0);
    EXPECT_EQ(drawn.GetCamera(), 0);
    const CReplique empty;
    EXPECT_EQ(empty.GetSpeaker(), "<void>");
    EXPECT_EQ(empty.GetVoice(), "<void>");
}

TEST_F(DialogueTablesTest, WorldAndLanguageChangesReloadTheTexts) {
    WriteTables({Perso("hero")}, {{1, 1, "a", "hero", 1, 0, 1}, {1, 2, "b", "hero", 1, 0, 1}},
                {{"hero", 1, 1, "un"}, {"hero", 1, 2, "deux"}});
    tree->Write("loc/text/eng/dial.txt", tools::WriteDialText({{"hero", 1, 1, "one"}}));
    KelDial_MainInit();
    EXPECT_EQ(Text(1, 2), "deux");

    // Switching to the English folder and reloading overlays the English texts on the loaded ones.
    // A line the English file lacks keeps its French text.
    KelConfig_SousTitreDir = "eng\\";
    KelDial_LoadTexts();
    EXPECT_EQ(Text(1, 1), "one");
    EXPECT_EQ(Text(1, 2), "deux"); // absent from the new file: kept

    tree->Write("scenar/com.txt", tools::WriteComText({{5, 1, "c", "hero", 1, 0, 1}}));
    // Closing empties the speaker table. The next init then reads the rewritten com.txt, in which
    // only line (5, 1) exists.
    KelDial_MainClose();
    EXPECT_EQ(CDialogue::GetPersoCount(), 0u);
    // A world change reads the tables again: no error; setting the renderer up twice is one.
    KelDial_MainInit();
    EXPECT_FALSE(Logged("le mode dialogue est déjà initialisé"));
    CDialogue::Initialize();
    EXPECT_TRUE(Logged("CDialogue::Initialize() : le mode dialogue est déjà initialisé."));
    EXPECT_EQ(CDialogue::FindReplique(1, 1), nullptr);
    // The subtitle folder is still English, and no English text exists for (5, 1), so the line has
    // no text.
    EXPECT_EQ(Text(5, 1), "<void>");
}

// The demo's tables as mkdemo writes them, read by the game in each subtitle language: each line
// comes back with its accents once decoded in the code page of the fonts' character set, as the
// subtitle is drawn.
TEST_F(DialogueTablesTest, TheDemosSubtitlesReadBackWithTheirAccentsInEachLanguage) {
    // Only the scenar files are taken from the French demo tables. The dial.txt of each language
    // is written separately below.
    for (const auto& [path, bytes] : tools::DemoDialogueTables("fra"))
        if (path.rfind("scenar/", 0) == 0) tree->Write(path, bytes);
    for (const char* language : {"fra", "usa", "ger"})
        tree->Write(std::string("loc/text/") + language + "/dial.txt", tools::DemoDialText(language));
    const struct {
        const char* language;
        int dialogue, line;
        const char* text;
    } cases[] = {
        {"fra", 2, 1, "Qui va l\u00e0 ? Montre-toi, \u00e9tranger."},
        {"fra", 1, 3, "La porte des \u00e9toiles ? Elle se m\u00e9rite."},
        {"fra", 190, 1, "Je t'ai \u00e0 l'\u0153il, toi."},
        {"usa", 2, 1, "Who goes there? Show yourself, stranger."},
        {"ger", 2, 1, "Wer da? Zeig dich, Fremder."},
        {"ger", 1, 4, "Komm zur\u00fcck, wenn du den Himmel lesen kannst."},
        {"ger", 216, 2, "W\u00e4hle sie alle, und nur sie."},
    };
    for (const auto& c : cases) {
        // Each case sets both the subtitle language and its folder, then reinits. This way the
        // texts are read from that language's dial.txt alone.
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.dialogue));
        KelConfig_SousTitre = c.language;
        KelConfig_SousTitreDir = std::string(c.language) + "\\";
        KelDial_MainInit();
        // The text comes back as bytes in the code page of the character set that the fonts decode
        // from "ANSI_CHARSET". It is converted to UTF-8 to compare with the expected accents.
        const platform::UINT codePage = platform::CodePageOfCharset(KelFont_DecodeCharSet("ANSI_CHARSET"));
        EXPECT_EQ(platform::CodePageToUtf8(codePage, Text(c.dialogue, c.line)), c.text);
        KelDial_MainClose();
    }
    EXPECT_FALSE(Logged("<<< erreur"));
}

TEST_F(DialogueTablesTest, BadFilesAndEarlyCallsAreFatal) {
    // The array is zero-filled and static, so the capture-less lambdas can pass it as the nine
    // weights.
    static const float weights[9] = {};
    // Every call is made before KelDial_MainInit. Each is expected to stop the game with error 9
    // and the name of the calling function.
    const std::vector<std::function<void()>> early = {
        [] { CDialogue::AddPersoData("a", "b", {}, 1, 1, weights, 1, {}, {}); },
        [] { CDialogue::AddDialogEntry(1, 1, "a", 1, 1, 0, "v"); },
        [] { CDialogue::AddDialogText(1, 1, "a", "t"); },
        [] { CDialogue::GetTextFromDial(1, 1); },
        [] { CDialogue::GetApcNameFromDial(1, 1); },
    };
    for (const auto& call : early) {
        KelError_Reset();
        EXPECT_THROW(call(), GameQuit);
        const std::string box = platform::RecordedMessageBoxes().back().text;
        EXPECT_EQ(box.rfind("erreur neuf (", 0), 0u) << box;
        EXPECT_NE(box.find(" : le mode dialogue n'est pas initialisé)"), std::string::npos) << box;
    }
    // The last box comes from GetApcNameFromDial, the last call in the list, and is checked in
    // full.
    EXPECT_EQ(platform::RecordedMessageBoxes().back().text,
              "erreur neuf (CDialogue::GetApcNameFromDial() : le mode dialogue n'est pas initialisé)");

    const struct {
        const char* file;
        std::string text;
        const char* box;
    } bad[] = {
        {"scenar/info.txt", "[Perso] hero\r\n[Mesh] head\r\n",
         "erreur huit (scenar\\info.txt : fin du fichier dans [Perso] hero)"},
        {"loc/text/fra/dial.txt", "#NEW hero - 1 1 bon\r\n\r\nhero - 1 2 sans code\r\n",
         "erreur huit (loc\\text\\fra\\dial.txt : ligne 3 : lecture dialogue code #NEW non trouve)"},
    };
    for (const auto& c : bad) {
        // The tables are reset so that each MainInit starts uninitialised. Valid info.txt and
        // dial.txt files are then written before the file under test is overwritten. This way each
        // case fails on its own bad file alone.
        CDialogue_ResetTables();
        KelError_Reset();
        tree->Write("scenar/info.txt", "[Perso] hero\r\n[FinPerso]\r\n");
        tree->Write("loc/text/fra/dial.txt", "");
        tree->Write(c.file, c.text);
        EXPECT_THROW(KelDial_MainInit(), GameQuit) << c.file;
        EXPECT_EQ(platform::RecordedMessageBoxes().back().text, c.box);
    }
}

} // namespace

// Save and load: round trips through the save file on a temporary data tree, the thumbnails,
// the slot names, the quaternion lines, and damaged or edited save files.
#include "tests/game/kernel/invsave/invsave_fixture.h"

#include "platform/file.h"
#include "platform/file_testing.h"
#include "platform/message_box_testing.h"
#include "tests/support/pipe_readers.h"
#include "tests/support/unprivileged.h"
#include "tools/writers/wam_writer.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// A save as the game writes it: MARCHAND (1) has SUJ_D disabled, SAGE (2) has SUJ_A.
const std::string GoodSave = "CurrentCD = 2\n"
                             "DateAndTime = 12/14/26 08:00:00\n"
                             "Wam = PYRAM.wam\n"
                             "Monde = 1\n"
                             "Vue = 12\n"
                             "Chapitre = 7\n"
                             "NBFlag = 2\n"
                             "17 = 3\n"
                             "40 = -8\n"
                             "NBObjet = 2\n"
                             "CORDE\n"
                             "CLE\n"
                             "//== Sauvegarde des dialogues ==\n"
                             "NBPersoAvecDial = 2\n"
                             "Perso = 1\n"
                             "NBSuj = 1\n"
                             "Etat = 0\n"
                             "ID = 3\n"
                             "NBSprite = 13\n"
                             "Perso = 2\n"
                             "NBSuj = 1\n"
                             "Etat = 1\n"
                             "ID = 0\n"
                             "NBSprite = 10\n"
                             "Quaternion0 = 0.500000\n"
                             "Quaternion1 = -0.500000\n"
                             "Quaternion2 = 0.500000\n"
                             "Quaternion3 = 0.500000\n";

bool Holds(const CString& p_Text, const std::string& p_Fragment) {
    return std::string(p_Text.c_str()).find(p_Fragment) != std::string::npos;
}

std::string Replace(std::string p_Text, const std::string& p_From, const std::string& p_To) {
    std::size_t at = p_Text.find(p_From);
    if (at != std::string::npos) p_Text.replace(at, p_From.size(), p_To);
    return p_Text;
}

class SaveTest : public SaveGameTest {
protected:
    // Sets a game in progress: disc, world, view, chapter, flags, objects, subjects, camera.
    void PlaySomething() {
        Menu_NeededDiscs = 4;
        Interp_CurrentWorld = 1;
        Interp_SetRecordedVueId(12);
        Interp_Chapter = 7;
        Interp_Flags[0] = -5;
        Interp_Flags[17] = 3;
        Interp_Flags[2047] = 1;
        Carry({"CORDE", "CLE", "EPEE"});
        KelSujet_EnableSuj("MARCHAND,SUJ_A,SUJ_B)");
        KelSujet_DisableSuj("MARCHAND,SUJ_B)");
        KelSujet_EnableSuj("SAGE,SUJ_C)");
        KelWarp_SetOrientation({0.5f, -0.5f, 0.5f, 0.5f});
    }

    bool Load(const std::string& p_Text) {
        tree->Write("save/game1_1.sav", p_Text);
        return KelSave_LoadGame("save\\game1_1.sav");
    }
    std::string SaveFile(const std::string& p_Name) const { return tree->Read("Datas/save/" + p_Name); }
};

TEST_F(SaveTest, AGameSurvivesASaveAndALoad) {
    PlaySomething();
    const CString name = KelSave_GetNewSlotName();
    ASSERT_EQ(name, "save\\game1_1.sav");
    EXPECT_TRUE(KelSave_SaveGame(name));
    const std::string text = SaveFile("game1_1.sav");
    EXPECT_TRUE(std::regex_search(text, std::regex("^CurrentCD = 4\nDateAndTime = \\d\\d/\\d\\d/\\d\\d "
                                                   "\\d\\d:\\d\\d:\\d\\d\nWam = PYRAM.wam\nMonde = 1\n"
                                                   "Vue = 12\nChapitre = 7\nNBFlag = 3\n0 = -5\n17 = 3\n"
                                                   "2047 = 1\nNBObjet = 3\nCORDE\nCLE\nEPEE\n")))
        << text;
    EXPECT_NE(
        text.find("//== Sauvegarde des dialogues ==\nNBPersoAvecDial = 2\nPerso = 1\nNBSuj = 2\n"
                  "Etat = 1\nID = 0\nNBSprite = 10\nEtat = 0\nID = 1\nNBSprite = 11\nPerso = 2\nNBSuj = 1\n"
                  "Etat = 1\nID = 2\nNBSprite = 12\nQuaternion0 = 0.500000\nQuaternion1 = -0.500000\n"
                  "Quaternion2 = 0.500000\nQuaternion3 = 0.500000\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_FALSE(tree->Exists("Datas/save/game1_1.sav.tmp"));

    ForgetTheGame();
    ASSERT_TRUE(KelSave_LoadGame(name)) << KelSave_GetLoadError().c_str();
    EXPECT_EQ(Interp_Flags[0], -5);
    EXPECT_EQ(Interp_Flags[17], 3);
    EXPECT_EQ(Interp_Flags[2047], 1);
    EXPECT_EQ(std::count_if(Interp_Flags, Interp_Flags + 2048, [](int v) { return v != 0; }), 3);
    EXPECT_EQ(CarriedNames(), (std::vector<std::string>{"CORDE", "CLE", "EPEE"}));
    EXPECT_EQ(KelInventaire_GetObjetParam(Id(DefName_SectionObjets, "EPEE")), 5);
    const KelSujet_Record* marchand = KelSujet_GetRecord(1);
    ASSERT_EQ(marchand->count, 2);
    EXPECT_EQ(marchand->slots[1].param, 11);
    EXPECT_EQ(marchand->slots[1].id, 1);
    EXPECT_EQ(marchand->slots[1].enabled, 0);
    EXPECT_EQ(KelSujet_GetRecord(2)->slots[0].param, 12);
    ASSERT_TRUE(OrientationSet());
    EXPECT_FLOAT_EQ(Orientation().x, 0.5f);
    EXPECT_FLOAT_EQ(Orientation().y, -0.5f);
    EXPECT_FLOAT_EQ(Orientation().z, 0.5f);
    EXPECT_FLOAT_EQ(Orientation().w, 0.5f);
    EXPECT_EQ(Interp_Chapter, 7);
    EXPECT_EQ(Interp_Var("CHAPTER"), 7);
    EXPECT_EQ(std::count(PuzzleFirstEntryFlags, PuzzleFirstEntryFlags + 21, 1), 21);
    // The disc, the world, the view (which sets its pitch limit), then the new chapter's init zone.
    EXPECT_EQ(CommandsRun(), (std::vector<std::string>{"(changecd=4)", "(monde=1)", "(Vue=12)",
                                                       "(LIMITEANGLEWARPY=70)", "/set(TIME2=7)"}));
    EXPECT_EQ(Menu_NeededDiscs, 4);
    EXPECT_EQ(KelWam_GetWamName(), "PYRAM.wam");
    EXPECT_EQ(Interp_CurrentWorld, 1);
    EXPECT_EQ(Interp_GetRecordedVueId(), 12);
    ASSERT_NE(current_vue, nullptr);
    EXPECT_EQ(current_vue->id, 12);
    EXPECT_EQ(Interp_Var("TIME2"), 7);
    const Interp_WorldReturn* back = Interp_GetWorldReturn(1);
    EXPECT_EQ(back->chapter, 7);
    EXPECT_EQ(back->vue, 12);
    EXPECT_EQ(back->wam_index, Interp_GetWorldIndex("pyram.wam"));
    EXPECT_TRUE(debug.Contains("-- Fin de Load --"));
}

TEST_F(SaveTest, AnEmptyGameWritesZeroCounts) {
    KelSave_SaveGame("save\\game1_1.sav");
    const std::string text = SaveFile("game1_1.sav");
    EXPECT_NE(text.find("Chapitre = 0\nNBFlag = 0\nNBObjet = 0\n//== Sauvegarde des dialogues ==\n"
                        "NBPersoAvecDial = 0\nQuaternion0 = "),
              std::string::npos)
        << text;
}

TEST_F(SaveTest, ASaveWritesThreeThumbnailsAndAQuickSaveNone) {
    Screen(0x336699);
    KelSave_SaveGame("save\\game1_1.sav");
    const std::string names[] = {"1024", "800", "640"};
    std::string taken[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        taken[i] = Thumbnail(i);
        EXPECT_GT(taken[i].size(), 0u);
        EXPECT_EQ(tree->Read("Datas/menu/spr_" + names[i] + "/32bits/save/game1_1.sav.spr"),
                  ThumbnailFile(i));
    }
    EXPECT_NE(taken[0], taken[2]) << "three sizes";

    // Another screen: a quick save takes no thumbnail and writes none.
    Screen(0x996633);
    KelSave_SaveGame("save\\quick1_3.sav");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Thumbnail(i), taken[i]) << names[i];
    EXPECT_TRUE(tree->Exists("Datas/save/quick1_3.sav"));
    EXPECT_FALSE(tree->Exists("Datas/menu/spr_1024/32bits/save/quick1_3.sav.spr"));
}

TEST_F(SaveTest, AMissingThumbnailDirectoryIsLogged) {
    tree.reset();
    tree = std::make_unique<testing_support::DataTree>();
    tree->Write("save/.keep", "");
    EXPECT_TRUE(KelSave_SaveGame("save\\game1_1.sav"));
    EXPECT_TRUE(tree->Exists("Datas/save/game1_1.sav"));
    EXPECT_EQ(ErrorLines("impossible de créer la vignette"), 3);
}

// The disk fills up in the middle of the new file: the write stops there.
TEST_F(SaveTest, ASaveThatDiesHalfwayLeavesTheOldSave) {
    KelSave_SaveGame("save\\game1_1.sav");
    const std::string old = SaveFile("game1_1.sav");
    PlaySomething();
    KelSave_SaveGame("save\\game1_2.sav");
    const std::string whole = SaveFile("game1_2.sav");
    ASSERT_GT(whole.size(), old.size());
    platform::SetWriteLimit(static_cast<long long>(whole.size() / 2));
    EXPECT_FALSE(KelSave_SaveGame("save\\game1_1.sav"));
    EXPECT_EQ(SaveFile("game1_1.sav"), old);
    EXPECT_FALSE(tree->Exists("Datas/save/game1_1.sav.tmp"));
    platform::SetWriteLimit(-1);
    KelSave_SaveGame("save\\game1_1.sav");
    EXPECT_NE(SaveFile("game1_1.sav"), old);
    EXPECT_FALSE(tree->Exists("Datas/save/game1_1.sav.tmp"));
}

// The newest save is the highest number of the game's slots, whatever numbers a player removed
// below it, and a new save goes above it, to the first number nothing stands at; names the game
// does not give, and numbers past the load page's rows, are no slots. With the last number taken
// no number is left.
TEST_F(SaveTest, TheNewestSlotIsTheHighestNumberWhateverIsMissingBelowIt) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        const char* last;
        const char* next; // "" for a full slot
        std::vector<std::string> folders = {};
    };
    const Case cases[] = {
        {"none", {}, "Rien", "save\\game1_1.sav"},
        {"an unbroken run", {"game1_1.sav", "game1_2.sav"}, "save\\game1_2.sav", "save\\game1_3.sav"},
        {"the second removed", {"game1_1.sav", "game1_3.sav"}, "save\\game1_3.sav", "save\\game1_4.sav"},
        {"the first removed", {"game1_2.sav"}, "save\\game1_2.sav", "save\\game1_3.sav"},
        {"a gap after two",
         {"game1_1.sav", "game1_2.sav", "game1_4.sav"},
         "save\\game1_4.sav",
         "save\\game1_5.sav"},
        {"numbers, not letters, ordered",
         {"game1_9.sav", "game1_10.sav"},
         "save\\game1_10.sav",
         "save\\game1_11.sav"},
        {"another case", {"GAME1_6.SAV"}, "save\\game1_6.sav", "save\\game1_7.sav"},
        {"no slot names",
         {"game1_07.sav", "game1_x.sav", "game1_.sav", "game1_5.sav.tmp", "game12_8.sav",
          "game1_1234567890.sav", "quick1_9.sav"},
         "Rien",
         "save\\game1_1.sav"},
        {"nine digits alone", {"game1_999999999.sav"}, "Rien", "save\\game1_1.sav"},
        {"nine and ten digits above a save",
         {"game1_3.sav", "game1_999999999.sav", "game1_1000000000.sav", "game1_99999999999999999999.sav"},
         "save\\game1_3.sav",
         "save\\game1_4.sav"},
        {"past the page's rows",
         {"game1_2.sav", "game1_257.sav", "GAME1_300.SAV"},
         "save\\game1_2.sav",
         "save\\game1_3.sav"},
        {"one number left", {"game1_255.sav"}, "save\\game1_255.sav", "save\\game1_256.sav"},
        {"the last number taken", {"game1_256.sav"}, "save\\game1_256.sav", ""},
        {"full above a gap", {"game1_1.sav", "game1_256.sav", "game1_300.sav"}, "save\\game1_256.sav", ""},
        {"a folder at the last number", {"game1_255.sav"}, "save\\game1_255.sav", "", {"game1_256.sav"}},
        {"a folder at the next number",
         {"game1_4.sav"},
         "save\\game1_4.sav",
         "save\\game1_6.sav",
         {"game1_5.sav"}},
    };
    const std::filesystem::path folder = std::filesystem::path(tree->Root()) / "Datas" / "save";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        for (const std::string& file : c.files)
            tree->Write("save/" + file, GoodSave);
        for (const std::string& made : c.folders)
            std::filesystem::create_directory(folder / made);
        EXPECT_EQ(std::string(KelSave_GetLastSlotName().c_str()), c.last);
        EXPECT_EQ(std::string(KelSave_GetNewSlotName().c_str()), c.next);
    }
    KelSave_SetGameNumber(2);
    EXPECT_EQ(KelSave_GetLastSlotName(), "Rien");
    EXPECT_EQ(KelSave_GetGameNumber(), 2);
}

// Saves numbered past the slots' range are no saves of the game: a new save goes below them and
// writes over none, and each is logged once, however often the slot is scanned.
TEST_F(SaveTest, SavesPastTheRangeAreLoggedOnceAndNeverWrittenOver) {
    KelSave_ResetState(); // names an earlier test logged are logged again
    KelSave_SetGameNumber(1);
    PlaySomething();
    const std::vector<std::string> strays = {"game1_999999999.sav", "game1_1000000000.sav", "game1_300.sav"};
    for (const std::string& stray : strays)
        tree->Write("save/" + stray, Replace(GoodSave, "17 = 3", "17 = 9"));
    for (int save = 1; save <= 3; ++save) {
        SCOPED_TRACE(save);
        ASSERT_TRUE(KelSave_SaveNewSlot());
        EXPECT_EQ(std::string(KelSave_GetLastSlotName().c_str()),
                  "save\\game1_" + std::to_string(save) + ".sav");
    }
    EXPECT_FALSE(tree->Exists("Datas/save/game1_4.sav"));
    const std::string log = LogText();
    for (const std::string& stray : strays) {
        EXPECT_EQ(tree->Read("Datas/save/" + stray), Replace(GoodSave, "17 = 3", "17 = 9")) << stray;
        const std::string said = stray + " n'est pas une sauvegarde du jeu : ses numéros vont de 1 à 256";
        const std::size_t first = log.find(said);
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find(said, first + 1), std::string::npos) << "logged more than once: " << stray;
    }
}

// A slot whose last number is taken has no number left: the save is told in a box and the log,
// and nothing is written, neither a save nor a thumbnail.
TEST_F(SaveTest, AFullSlotSaysSoInABoxAndWritesNothing) {
    Screen(0x336699);
    PlaySomething();
    const std::filesystem::path datas = std::filesystem::path(tree->Root()) / "Datas";
    tree->Write("save/game1_3.sav", GoodSave);
    tree->Write("save/game1_256.sav", GoodSave);
    auto count = [&]() {
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(datas))
            files += entry.is_regular_file() ? 1 : 0;
        return files;
    };
    const std::size_t before = count();
    platform::ClearRecordedMessageBoxes();
    EXPECT_FALSE(KelSave_SaveNewSlot());
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_NE(
        platform::RecordedMessageBoxes()[0].text.find(
            "cette partie n'a plus de numéro libre, le dernier (256, save\\game1_256.sav) est déjà pris"),
        std::string::npos)
        << platform::RecordedMessageBoxes()[0].text;
    EXPECT_NE(LogText().find("KelSave_SaveNewSlot() : la sauvegarde n'est pas écrite"), std::string::npos);
    EXPECT_EQ(count(), before) << "a file was written";
    EXPECT_EQ(tree->Read("Datas/save/game1_256.sav"), GoodSave);
}

// A save folder that cannot be listed shows no slot, but what stands at a number is still seen:
// a new save is never written over the save already there.
TEST_F(SaveTest, ANewSaveInAFolderThatCannotBeListedGoesPastTheSavesThere) {
    const std::filesystem::path folder = std::filesystem::path(tree->Root()) / "Datas" / "save";
    tree->Write("save/game1_1.sav", GoodSave);
    tree->Write("save/game1_2.sav", GoodSave);
    std::filesystem::permissions(folder,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec);
    const std::string failure = testing_support::RunUnprivileged({tree->Root()}, [&]() -> std::string {
        const CString name = KelSave_GetNewSlotName();
        return name == "save\\game1_3.sav" ? "" : std::string("the new save is ") + name.c_str();
    });
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(failure, "");
}

TEST_F(SaveTest, TheHeaderGivesTheDateAndTime) {
    tree->Write("save/game1_1.sav", GoodSave);
    EXPECT_EQ(KelSave_ReadHeader("save\\game1_1.sav"), "12/14/26 08:00:00");
}

// A save cut short under the running game still shows its date on the load page; the log says
// which file lost its end, once however often the page is opened.
TEST_F(SaveTest, ASaveCutToAThirdIsLoggedOnceWhenItsHeaderIsRead) {
    tree->Write("save/game1_1.sav", GoodSave);
    tree->Write("save/game1_2.sav", GoodSave.substr(0, GoodSave.size() / 3));
    for (int page = 0; page < 3; ++page) {
        EXPECT_EQ(KelSave_ReadHeader("save\\game1_1.sav"), "12/14/26 08:00:00");
        EXPECT_EQ(KelSave_ReadHeader("save\\game1_2.sav"), "12/14/26 08:00:00");
    }
    const std::string log = LogText();
    std::size_t told = 0;
    for (std::size_t at = 0; (at = log.find("est coupée", at)) != std::string::npos; ++at)
        ++told;
    EXPECT_EQ(told, 1u) << log;
    EXPECT_NE(log.find("la sauvegarde save\\game1_2.sav est coupée"), std::string::npos) << log;
}

// A load opens its save once. A save one byte too large for its kind is refused from the size of
// the file it opened, before any of it is read, by the load and by the load page alike, named with
// its size and the bound; the running game stays as it was.
TEST_F(SaveTest, ALoadOpensItsSaveOnceAndOneTooLargeIsRefusedUnread) {
    platform::CountFiles(true);
    EXPECT_TRUE(Load(GoodSave));
    EXPECT_EQ(platform::CountedFiles().OpensOf("save/game1_1.sav"), 1);

    const std::uint64_t bound = platform::BoundOf(platform::FileKind::Save).maxBytes;
    tree->Write("save/game1_2.sav", GoodSave);
    std::filesystem::resize_file(tree->Root() + "/Datas/save/game1_2.sav", bound + 1);
    Interp_Flags[5] = 9;
    platform::CountFiles(true);
    EXPECT_FALSE(KelSave_LoadGame("save\\game1_2.sav"));
    EXPECT_EQ(KelSave_ReadHeader("save\\game1_2.sav"), "");
    const platform::FileCounts counted = platform::CountedFiles();
    platform::CountFiles(false);
    EXPECT_EQ(counted.bytesReadWhole, 0u) << "nothing of it is read";
    EXPECT_EQ(counted.OpensOf("save/game1_2.sav"), 2) << "once by the load, once by the page";
    EXPECT_EQ(Interp_Flags[5], 9);
    const std::string told = "Datas\\save\\game1_2.sav : too large for a save: " + std::to_string(bound + 1) +
                             " bytes, at most " + std::to_string(bound);
    EXPECT_EQ(KelSave_GetLoadError().c_str(),
              "la sauvegarde save\\game1_2.sav est trop grande (" + told + ")");
    EXPECT_NE(
        LogText().find("KelSave_ReadHeader() : la sauvegarde save\\game1_2.sav ne pourra pas être chargée (" +
                       told + ")"),
        std::string::npos)
        << LogText();
}

TEST_F(SaveTest, AMissingFileLoadsNothing) {
    Interp_Flags[5] = 9;
    EXPECT_FALSE(KelSave_LoadGame("save\\game1_9.sav"));
    EXPECT_TRUE(CommandsRun().empty());
    EXPECT_EQ(Interp_Flags[5], 9);
}

TEST_F(SaveTest, QuaternionLinesInAnyOrderWithCommentsAndExtraLines) {
    const std::string head = GoodSave.substr(0, GoodSave.find("Quaternion0"));
    struct Case {
        const char* name;
        std::string rest;
        bool set;
        CQuaternion expected;
    };
    const Case cases[] = {
        {"any order",
         "Quaternion3 = 0.5\nQuaternion1 = -0.5\nQuaternion0 = 0.5\nQuaternion2 = 0.5\n",
         true,
         {0.5f, -0.5f, 0.5f, 0.5f}},
        {"comments, blanks, extra lines",
         "// Quaternion0 = 9\n\n  \nCamera = 3\nQuaternion0 = 0.6\nQuaternion1 = 0\nQuaternion2 = 0\n"
         "Quaternion3 = 0.8\nFin = 1\n",
         true,
         {0.6f, 0.0f, 0.0f, 0.8f}},
        // The game ends every line it writes: a last line without its end is cut, its value not taken.
        {"no final line end",
         "Quaternion0 = 0\nQuaternion1 = 0\nQuaternion2 = 0\nQuaternion3 = 1",
         false,
         {}},
        {"the last line ends with CR alone",
         "Quaternion0 = 0\r\nQuaternion1 = 0\r\nQuaternion2 = 0\r\nQuaternion3 = 1\r",
         false,
         {}},
        {"CR LF line ends",
         "Quaternion0 = 0.6\r\nQuaternion1 = 0\r\nQuaternion2 = 0\r\nQuaternion3 = -0.8\r\n",
         true,
         {0.6f, 0.0f, 0.0f, -0.8f}},
        {"close to unit: normalised",
         "Quaternion0 = 0\nQuaternion1 = 0\nQuaternion2 = 0.6\nQuaternion3 = 0.84\n",
         true,
         {0.0f, 0.0f, 0.6f / std::sqrt(0.36f + 0.84f * 0.84f), 0.84f / std::sqrt(0.36f + 0.84f * 0.84f)}},
        {"huge but finite",
         "Quaternion0 = 1e30\nQuaternion1 = 0\nQuaternion2 = 0\nQuaternion3 = 1\n",
         false,
         {}},
        {"near the float limit",
         "Quaternion0 = 3e38\nQuaternion1 = 3e38\nQuaternion2 = 0\nQuaternion3 = 1\n",
         false,
         {}},
        {"all zero", "Quaternion0 = 0\nQuaternion1 = 0\nQuaternion2 = 0\nQuaternion3 = 0\n", false, {}},
        {"half a unit", "Quaternion0 = 0\nQuaternion1 = 0\nQuaternion2 = 0\nQuaternion3 = 0.5\n", false, {}},
        {"case counts", "quaternion0 = 1\nQuaternion1 = 0\nQuaternion2 = 0\nQuaternion3 = 1\n", false, {}},
        {"one missing", "Quaternion0 = 1\nQuaternion1 = 0\nQuaternion3 = 1\n", false, {}},
        {"none", "", false, {}},
        {"cut at a zero byte",
         std::string("Quaternion0 = 1\nQuaternion1 = 0\nQuaternion2 = 0\n\0Quaternion3 = 1\n", 50),
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetTheGame();
        ASSERT_TRUE(Load(head + c.rest)) << KelSave_GetLoadError().c_str();
        ASSERT_EQ(OrientationSet(), c.set);
        if (!c.set) {
            EXPECT_FLOAT_EQ(Orientation().w, 1.0f) << "the view's own orientation stays";
            continue;
        }
        EXPECT_FLOAT_EQ(Orientation().x, c.expected.x);
        EXPECT_FLOAT_EQ(Orientation().y, c.expected.y);
        EXPECT_FLOAT_EQ(Orientation().z, c.expected.z);
        EXPECT_FLOAT_EQ(Orientation().w, c.expected.w);
    }
}

TEST_F(SaveTest, DamagedOrEditedSavesAreRefusedOrSkipped) {
    struct Case {
        const char* name;
        std::string text;
        bool loaded;
        const char* logged; // a fragment of an error line, or ""
        std::function<void()> check;
    };
    auto nothingRan = [this] { EXPECT_TRUE(CommandsRun().empty()); };
    auto subjectsOfSage = [this] {
        EXPECT_EQ(KelSujet_GetRecord(2)->count, 1);
        EXPECT_EQ(KelSujet_GetRecord(2)->slots[0].param, 10);
        EXPECT_TRUE(OrientationSet()) << "the lines after the section are still in step";
    };
    std::string eighteen = "NBSuj = 18\n";
    for (int i = 0; i < 18; ++i)
        eighteen += "Etat = 1\nID = " + std::to_string(i) + "\nNBSprite = " + std::to_string(100 + i) + "\n";

    const Case cases[] = {
        {"flag index above 2047", Replace(GoodSave, "17 = 3", "2048 = 3"), true, "ligne de flag ignorée",
         [] { EXPECT_EQ(Interp_Flags[40], -8); }},
        {"negative flag index", Replace(GoodSave, "17 = 3", "-1 = 3"), true, "ligne de flag ignorée",
         [] { EXPECT_EQ(Interp_Flags[40], -8); }},
        {"flag line without =", Replace(GoodSave, "17 = 3", "17 3"), true, "ligne de flag ignorée", nullptr},
        {"absurd flag count", Replace(GoodSave, "NBFlag = 2", "NBFlag = 99999999"), false,
         "nombre de flags invalide", nothingRan},
        {"negative flag count", Replace(GoodSave, "NBFlag = 2", "NBFlag = -3"), false,
         "nombre de flags invalide", nothingRan},
        {"absurd object count", Replace(GoodSave, "NBObjet = 2", "NBObjet = 401"), false,
         "nombre d'objets invalide", nothingRan},
        {"ends in the objects", GoodSave.substr(0, GoodSave.find("CLE\n")), false, "est incomplète",
         nothingRan},
        {"ends in the header", GoodSave.substr(0, GoodSave.find("Chapitre")), false, "est incomplète",
         nothingRan},
        {"empty file", "", false, "est vide", nothingRan},
        {"character outside the table", Replace(GoodSave, "Perso = 1\n", "Perso = 300\n"), true,
         "personnage hors table", subjectsOfSage},
        {"more than 16 subjects", Replace(GoodSave, "NBSuj = 1\nEtat = 0\nID = 3\nNBSprite = 13\n", eighteen),
         true, "seuls les 16 premiers",
         [&] {
             EXPECT_EQ(KelSujet_GetRecord(1)->count, 16);
             EXPECT_EQ(KelSujet_GetRecord(1)->slots[15].param, 115);
             subjectsOfSage();
         }},
        {"absurd character count", Replace(GoodSave, "NBPersoAvecDial = 2", "NBPersoAvecDial = 100000"), true,
         "nombre de personnages invalide", [] { EXPECT_EQ(KelSujet_GetCount(2), 0); }},
        {"ends in the subjects", GoodSave.substr(0, GoodSave.find("NBSuj")), false,
         "fin de fichier inattendue", nothingRan},
        {"commands spliced into the disc", Replace(GoodSave, "CurrentCD = 2", "CurrentCD = 2)(exit=1"), true,
         "", [this] { EXPECT_EQ(CommandsRun().at(0), "(changecd=2)"); }},
        {"commands spliced into the world", Replace(GoodSave, "Monde = 1", "Monde = 1)(chapter=3"), true, "",
         [this] { EXPECT_EQ(CommandsRun().at(1), "(monde=1)"); }},
        {"commands spliced into the view", Replace(GoodSave, "Vue = 12", "Vue = 12)(exit=1"), true, "",
         [this] { EXPECT_EQ(CommandsRun().at(2), "(Vue=12)"); }},
        {"world file up the tree", Replace(GoodSave, "PYRAM.wam", "..\\..\\x.wam"), false,
         "nom de fichier wam refusé", nothingRan},
        {"world file with a slash", Replace(GoodSave, "PYRAM.wam", "wam/x.wam"), false,
         "nom de fichier wam refusé", nothingRan},
        {"world file with a backslash", Replace(GoodSave, "PYRAM.wam", "c:\\x.wam"), false,
         "nom de fichier wam refusé", nothingRan},
        {"quaternion value no float holds",
         Replace(GoodSave, "Quaternion1 = -0.500000", "Quaternion1 = 1e39"), true,
         "Param 1 de Quaternion hors limites", [this] { EXPECT_FALSE(OrientationSet()); }},
        {"subject icon past every bank", Replace(GoodSave, "NBSprite = 13", "NBSprite = 2147483647"), true,
         "sprite de sujet hors limites",
         [&] {
             EXPECT_EQ(KelSujet_GetCount(1), 0);
             subjectsOfSage();
         }},
        {"negative subject icon", Replace(GoodSave, "NBSprite = 13", "NBSprite = -1"), true,
         "sprite de sujet hors limites",
         [&] {
             EXPECT_EQ(KelSujet_GetCount(1), 0);
             subjectsOfSage();
         }},
        {"a bad icon among eighteen subjects",
         Replace(GoodSave, "NBSuj = 1\nEtat = 0\nID = 3\nNBSprite = 13\n",
                 Replace(eighteen, "NBSprite = 101\n", "NBSprite = 4096\n")),
         true, "sprite de sujet hors limites",
         [&] {
             const KelSujet_Record* marchand = KelSujet_GetRecord(1);
             ASSERT_EQ(marchand->count, 16);
             EXPECT_EQ(marchand->slots[0].param, 100);
             EXPECT_EQ(marchand->slots[1].param, 102) << "the others close up";
             EXPECT_EQ(marchand->slots[15].param, 116);
             subjectsOfSage();
         }},
        {"refused quaternion line, then a good one",
         Replace(GoodSave, "Quaternion1 = -0.500000", "Quaternion1 = -1e39\nQuaternion1 = -0.5"), true,
         "Param 1 de Quaternion hors limites",
         [this] {
             ASSERT_TRUE(OrientationSet());
             EXPECT_FLOAT_EQ(Orientation().y, -0.5f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetTheGame();
        EXPECT_EQ(Load(c.text), c.loaded);
        if (*c.logged) {
            EXPECT_GE(ErrorLines(c.logged), 1);
        }
        if (c.check) c.check();
    }
}

// The chapter goes away (a disc taken out) once the save has been checked, before it is read.
TEST_F(SaveTest, AChapterThatFailsPastItsChecksEndsTheGameInABox) {
    const std::string chapter = tree->Root() + "/Datas/scenar/chapi007.con";
    debug.OnLine([&](const std::string& p_Line) {
        if (p_Line.find("Chargement du quaternion") != std::string::npos) std::filesystem::remove(chapter);
    });
    EXPECT_THROW(Load(GoodSave), GameQuit);
    EXPECT_TRUE(debug.Contains("chapitre introuvable scenar\\chapi007.con"));
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_NE(platform::RecordedMessageBoxes()[0].text.find("chapitre introuvable"), std::string::npos);
}

// What a running game holds, to compare before and after a refused load.
struct GameState {
    std::vector<int> flags;
    std::vector<std::string> objects;
    std::vector<std::int32_t> subjects;
    bool operator==(const GameState&) const = default;
};

TEST_F(SaveTest, ARefusedLoadLeavesTheRunningGameExactlyAsItWasAndSaysWhy) {
    std::string garbage(1 << 20, '\0');
    std::uint32_t seed = 7;
    for (char& c : garbage)
        c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    struct Case {
        const char* name;
        std::string text;
        const char* why; // a fragment of KelSave_GetLoadError
    };
    const Case cases[] = {
        {"1 MB of garbage", garbage, "invalide"},
        {"1 MB of garbage after a good header", GoodSave.substr(0, GoodSave.find("NBFlag")) + garbage,
         "NBFlag"},
        {"world 0", Replace(GoodSave, "Monde = 1", "Monde = 0"), "monde impossible"},
        {"world 6", Replace(GoodSave, "Monde = 1", "Monde = 6"), "monde impossible"},
        {"world not a number", Replace(GoodSave, "Monde = 1", "Monde = un"), "Monde"},
        {"chapter without a file", Replace(GoodSave, "Chapitre = 7", "Chapitre = 99"),
         "chapitre introuvable"},
        {"negative chapter", Replace(GoodSave, "Chapitre = 7", "Chapitre = -7"), "chapitre introuvable"},
        {"world file missing", Replace(GoodSave, "PYRAM.wam", "NOWHERE.wam"), "wam introuvable"},
        {"world file empty", Replace(GoodSave, "Wam = PYRAM.wam", "Wam = "), "wam refusé"},
        {"unknown object", Replace(GoodSave, "CORDE\n", "LICORNE\n"), "objet inconnu"},
        // The cut name is no name: the file stops before its last object.
        {"cut inside an object name", GoodSave.substr(0, GoodSave.find("CLE\n") + 2),
         "dans les objets ; sa dernière ligne, sans sa fin de ligne, est coupée"},
        {"cut at NBObjet", GoodSave.substr(0, GoodSave.find("NBObjet")), "NBObjet"},
        {"cut inside NBObjet", GoodSave.substr(0, GoodSave.find("NBObjet") + 5), "NBObjet"},
        {"NBObjet without its number", GoodSave.substr(0, GoodSave.find("NBObjet") + 10), "NBObjet"},
        {"subject value cut", GoodSave.substr(0, GoodSave.rfind("NBSprite = ") + 11), "dialogues"},
        // The view the load would enter must be one of the first place of the world file.
        {"view 50", Replace(GoodSave, "Vue = 12", "Vue = 50"), "vue 50 introuvable"},
        {"view 0", Replace(GoodSave, "Vue = 12", "Vue = 0"), "vue 0 introuvable"},
        {"view -1", Replace(GoodSave, "Vue = 12", "Vue = -1"), "vue -1 introuvable"},
        {"view 99999", Replace(GoodSave, "Vue = 12", "Vue = 99999"), "vue 99999 introuvable"},
        {"view 2147483647", Replace(GoodSave, "Vue = 12", "Vue = 2147483647"), "vue 2147483647 introuvable"},
        {"view of another world file", Replace(GoodSave, "PYRAM.wam", "AUTRE.wam"), "vue 12 introuvable"},
        {"view only in a second place", Replace(GoodSave, "PYRAM.wam", "DEUX.wam"), "vue 12 introuvable"},
        {"world file without a place", Replace(GoodSave, "PYRAM.wam", "VIDE.wam"), "vue 12 introuvable"},
        {"empty file", "", "vide"},
    };
    auto state = [] {
        GameState now;
        now.flags.assign(Interp_Flags, Interp_Flags + 2048);
        for (const KelInventaire_Entry& entry : KelInventaire_CopyList())
            now.objects.push_back(entry.name.c_str());
        for (int perso = 0; perso < KelSujet_MaxPersos; ++perso)
            for (int i = 0; i < KelSujet_GetCount(perso); ++i)
                now.subjects.push_back(KelSujet_GetRecord(perso)->slots[i].param);
        return now;
    };
    // World files beside PYRAM.wam: one without view 12, one with it in its second place only,
    // one with no place at all.
    ASSERT_TRUE(tools::WamWriter().Lieu("lieu", 1).Vue("a1", 1).Vue("a2", 2).End().WriteFile(
        tree->Root() + "/Datas/wam/AUTRE.wam"));
    ASSERT_TRUE(tools::WamWriter().Lieu("un", 1).Vue("d1", 1).Lieu("deux", 2).Vue("d12", 12).End().WriteFile(
        tree->Root() + "/Datas/wam/DEUX.wam"));
    ASSERT_TRUE(tools::WamWriter().Vue("v12", 12).End().WriteFile(tree->Root() + "/Datas/wam/VIDE.wam"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetTheGame();
        PlaySomething();
        const GameState before = state();
        debug.Clear();
        ASSERT_FALSE(Load(c.text));
        EXPECT_TRUE(state() == before);
        EXPECT_TRUE(CommandsRun().empty());
        EXPECT_FALSE(OrientationSet());
        EXPECT_NE(std::string(KelSave_GetLoadError().c_str()).find(c.why), std::string::npos)
            << KelSave_GetLoadError().c_str();
        EXPECT_TRUE(tree->Exists("Datas/save/game1_1.sav")) << "a refused save is kept";
    }
}

TEST_F(SaveTest, CrLfLineEndsLoadAsTheGameWroteThem) {
    std::string crlf;
    for (char c : GoodSave) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    ForgetTheGame();
    ASSERT_TRUE(Load(crlf)) << KelSave_GetLoadError().c_str();
    EXPECT_EQ(KelWam_GetWamName(), "PYRAM.wam");
    EXPECT_EQ(CommandsRun().front(), "(changecd=2)");
    EXPECT_EQ(CarriedNames(), (std::vector<std::string>{"CORDE", "CLE"}));
    EXPECT_EQ(Interp_Flags[40], -8);
    EXPECT_EQ(KelSujet_GetRecord(2)->slots[0].param, 10);
    EXPECT_TRUE(OrientationSet());
    tree->Write("save/game1_1.sav", crlf);
    EXPECT_EQ(KelSave_ReadHeader("save\\game1_1.sav"), "12/14/26 08:00:00");
}

// Cut at the start of each line and within each line: everything the load acts on comes before
// the orientation, so a file cut before it is refused whole; one cut in the orientation loads
// with the view's own.
TEST_F(SaveTest, ASaveCutAtAnyLineIsRefusedUpToItsOrientation) {
    const std::size_t orientation = GoodSave.find("Quaternion0");
    int refused = 0;
    for (std::size_t start = 0; start < GoodSave.size(); start = GoodSave.find('\n', start) + 1) {
        const std::size_t end = GoodSave.find('\n', start);
        for (const std::size_t cut : {start, start + (end - start) / 2, end}) {
            SCOPED_TRACE(GoodSave.substr(0, cut));
            ForgetTheGame();
            const bool loaded = Load(GoodSave.substr(0, cut));
            // A file that ends right after its last subject line is whole but for the orientation;
            // one that ends inside a line lost that line.
            if (cut < orientation) {
                EXPECT_FALSE(loaded);
                EXPECT_TRUE(CommandsRun().empty());
                refused += !loaded;
            } else {
                EXPECT_TRUE(loaded);
                EXPECT_FALSE(OrientationSet()) << "the last line without its line end is not taken";
            }
        }
    }
    EXPECT_GT(refused, 60);
}

// The load page's line about a cut save says what its load then does, wherever the file is cut:
// refused ("ne pourra pas être chargée"), loaded without the orientation that was cut away (the
// load says so too), or loaded with it when its last line is whole (no line).
TEST_F(SaveTest, TheLoadPagesLineAboutACutSaveSaysWhatItsLoadDoes) {
    const std::size_t orientation = GoodSave.find("Quaternion0");
    int refused = 0, withoutOrientation = 0, whole = 0;
    for (std::size_t cut = 0; cut <= GoodSave.size(); cut += cut + 120 < GoodSave.size() ? 5 : 1) {
        SCOPED_TRACE(GoodSave.substr(0, cut));
        KelSave_ResetState(); // each cut is a file the page has not seen
        ForgetTheGame();
        tree->Write("save/game1_1.sav", GoodSave.substr(0, cut));
        KelSave_ReadHeader("save\\game1_1.sav");
        const bool refusalForetold = debug.Contains("ne pourra pas être chargée");
        const bool lossForetold = debug.Contains("elle se chargera sans son orientation");
        EXPECT_FALSE(refusalForetold && lossForetold);
        debug.Clear();
        const bool loaded = KelSave_LoadGame("save\\game1_1.sav");
        EXPECT_EQ(loaded, !refusalForetold);
        EXPECT_EQ(loaded, cut >= orientation);
        if (!loaded) {
            ++refused;
            continue;
        }
        // Cut right before its orientation lines, it is a whole save without them (they are
        // optional): neither the page nor the load speaks of a loss.
        EXPECT_EQ(OrientationSet(), !lossForetold && cut != orientation);
        // Four lines whose values make no orientation are refused as such by the load.
        EXPECT_EQ(debug.Contains("chargée sans son orientation") || debug.Contains("orientation refusée"),
                  lossForetold);
        withoutOrientation += lossForetold;
        whole += !lossForetold;
    }
    EXPECT_GT(refused, 50);
    EXPECT_GT(withoutOrientation, 80) << "cut anywhere in the orientation lines";
    EXPECT_EQ(whole, 2) << "the whole file, and the file without its optional orientation lines";
}

// The load page's line and the load read a file alike: a last line without its line end is cut
// and its value not taken (the subject icon 1 of a cut "NBSprite = 15", a heading a few degrees
// off); the orientation lines are optional; line ends the game never wrote are refused by both.
TEST_F(SaveTest, TheLoadPagesLineAndTheLoadAgreeOnCutLastValuesAndLineEnds) {
    const std::string turned = Replace(GoodSave, "NBSprite = 10\n", "NBSprite = 15\n");
    const std::size_t orientation = turned.find("Quaternion0");
    std::string crcrlf;
    for (char c : turned)
        crcrlf += c == '\n' ? std::string("\r\r\n") : std::string(1, c);
    std::string crOnly = turned;
    std::replace(crOnly.begin(), crOnly.end(), '\n', '\r');
    enum Told { Nothing, Refused, OrientationLost };
    struct Case {
        const char* name;
        std::string text;
        Told page;              // what the load page's line foretells
        bool loaded;            // and what the load does
        bool oriented;          // the save's orientation taken
        const char* named = ""; // a fragment the load page's line and the refusal both give
    };
    const Case cases[] = {
        {"whole", turned, Nothing, true, true},
        {"cut inside the last subject value", turned.substr(0, orientation - 2), Refused, false, false},
        {"cut before the last subject line end", turned.substr(0, orientation - 1), Refused, false, false},
        {"cut inside the last orientation value", turned.substr(0, turned.size() - 3), OrientationLost, true,
         false},
        {"cut before the last line end", turned.substr(0, turned.size() - 1), OrientationLost, true, false},
        {"without orientation lines", turned.substr(0, orientation), Nothing, true, false},
        {"CR CR LF line ends", crcrlf, Refused, false, false},
        {"CR line ends", crOnly, Refused, false, false, "fins de ligne CR seul"},
        {"one CR line end among LF ones", Replace(turned, "Monde = 1\n", "Monde = 1\r"), Refused, false,
         false, "fins de ligne CR seul"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KelSave_ResetState();
        ForgetTheGame();
        tree->Write("save/game1_1.sav", c.text);
        KelSave_ReadHeader("save\\game1_1.sav");
        const bool refusal = debug.Contains("ne pourra pas être chargée");
        const bool loss = debug.Contains("elle se chargera sans son orientation");
        EXPECT_EQ(refusal ? Refused : loss ? OrientationLost : Nothing, c.page) << LogText();
        if (c.text == crcrlf) {
            EXPECT_TRUE(debug.Contains("la ligne CurrentCD finit par un CR de trop")) << LogText();
        }
        if (*c.named) {
            EXPECT_TRUE(debug.Contains(c.named)) << LogText();
            EXPECT_FALSE(debug.Contains("coupée")) << LogText();
        }
        debug.Clear();
        EXPECT_EQ(KelSave_LoadGame("save\\game1_1.sav"), c.loaded) << KelSave_GetLoadError().c_str();
        if (*c.named) {
            EXPECT_TRUE(Holds(KelSave_GetLoadError(), c.named)) << KelSave_GetLoadError().c_str();
            EXPECT_FALSE(Holds(KelSave_GetLoadError(), "incomplète")) << KelSave_GetLoadError().c_str();
        }
        EXPECT_EQ(OrientationSet(), c.oriented);
        if (c.loaded) {
            EXPECT_EQ(KelSujet_GetRecord(1)->slots[0].param, 13);
            EXPECT_EQ(KelSujet_GetRecord(2)->slots[0].param, 15) << "the value the game wrote";
        }
        // Only a loss is an error: a save without orientation lines loads as the game allows.
        EXPECT_EQ(ErrorLines("sans son orientation"), c.page == OrientationLost ? 1 : 0) << LogText();
        EXPECT_EQ(debug.Contains("n'a pas de lignes d'orientation"), c.text == turned.substr(0, orientation));
    }
}

// A save the game cannot read (mode 000, as a copy made by another user leaves it) and a folder in
// a save's place are named with their cause and passed over: the scan goes on past them to the
// newest save that opens, a new save takes a number nothing holds, and neither is ever written
// over, nor is a file the game could not read loaded in silence.
TEST_F(SaveTest, WhatStandsInASavesPlaceAndCannotBeReadIsNamedPassedOverAndNeverWrittenOver) {
    const std::filesystem::path folder = std::filesystem::path(tree->Root()) / "Datas" / "save";
    const std::string newer = Replace(GoodSave, "17 = 3", "17 = 4");
    tree->Write("save/game1_1.sav", GoodSave);
    tree->Write("save/game1_2.sav", newer);
    std::filesystem::create_directory(folder / "game1_3.sav");
    tree->Write("save/game1_4.sav", newer);
    tree->Write("save/game2_1.sav", newer);
    for (const char* locked : {"game1_2.sav", "game2_1.sav"})
        std::filesystem::permissions(folder / locked, std::filesystem::perms::none);
    const std::string failure = testing_support::RunUnprivileged({tree->Root()}, [&]() -> std::string {
        std::string failed;
        auto expect = [&](bool p_Holds, const std::string& p_What) {
            if (!p_Holds) failed += p_What + "\n";
        };
        KelSave_PassedSlot passed;
        expect(KelSave_GetLastSlotName(&passed) == "save\\game1_4.sav", "the scan stops at what it passes");
        expect(passed.name.IsEmpty(), "nothing passed over is newer than game1_4");
        const std::string log = LogText();
        expect(
            log.find("game1_2.sav ne peut pas être lu (Permission denied) ; il est passé et gardé tel quel "
                     "(une sauvegarde plus récente est prise : save\\game1_4.sav)") != std::string::npos,
            "the unreadable save is not named: " + log);
        expect(log.find("game1_3.sav est un dossier, pas une sauvegarde") != std::string::npos,
               "the folder is not named");
        expect(KelSave_GetNewSlotName() == "save\\game1_5.sav", "the new save goes past all four");
        std::filesystem::remove(folder / "game1_4.sav");
        expect(KelSave_GetLastSlotName(&passed) == "save\\game1_1.sav", "game1_1 is the newest that opens");
        expect(passed.name == "save\\game1_3.sav" && Holds(passed.why, "est un dossier"),
               "the folder is the newest passed over");
        expect(KelSave_GetNewSlotName() == "save\\game1_4.sav", "the first number nothing holds");
        // The only file of game 2 cannot be read: no save is taken, and it is told.
        KelSave_SetGameNumber(2);
        expect(KelSave_GetLastSlotName(&passed) == "Rien", "game 2 has no save that opens");
        expect(passed.name == "save\\game2_1.sav" && Holds(passed.why, "Permission denied"),
               "game2_1 is passed over with its cause");
        expect(KelSave_GetNewSlotName() == "save\\game2_2.sav", "game2_1 is not written over");
        expect(!KelSave_LoadGame("save\\game2_1.sav") && Holds(KelSave_GetLoadError(), "Permission denied"),
               std::string("the load tells why: ") + KelSave_GetLoadError().c_str());
        // Written over by name, as a quick save is: refused, told, and kept.
        KelSave_SetGameNumber(1);
        platform::ClearRecordedMessageBoxes();
        for (const char* name : {"save\\game1_2.sav", "save\\game1_3.sav"})
            expect(!KelSave_SaveGame(name), std::string(name) + " is written over");
        expect(platform::RecordedMessageBoxes().size() == 2 &&
                   platform::RecordedMessageBoxes()[0].text.find("Permission denied") != std::string::npos &&
                   platform::RecordedMessageBoxes()[1].text.find("est un dossier") != std::string::npos,
               "each refusal is told to the player");
        return failed;
    });
    EXPECT_EQ(failure, "");
    for (const char* locked : {"game1_2.sav", "game2_1.sav"}) {
        EXPECT_EQ(tree->Read(std::string("Datas/save/") + locked), newer) << locked;
        EXPECT_EQ(std::filesystem::status(folder / locked).permissions(), std::filesystem::perms::none)
            << locked;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "game1_3.sav"));
}

// A named pipe and a link to a device in a save's place are no saves: the slot scan names what
// each is and passes it over without opening it, a load says what it is rather than "empty", a
// new save goes above them, and a save written by name over them is refused and keeps them.
TEST_F(SaveTest, WhatIsNoFileInASavesPlaceIsNamedPassedOverAndNeverOpened) {
    const std::filesystem::path folder = std::filesystem::path(tree->Root()) / "Datas" / "save";
    tree->Write("save/game1_1.sav", GoodSave);
    ASSERT_EQ(::mkfifo((folder / "game1_2.sav").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "game1_3.sav");
    testing_support::PipeReaders readers((folder / "game1_2.sav").string());
    KelSave_PassedSlot passed;
    EXPECT_EQ(KelSave_GetLastSlotName(&passed), "save\\game1_1.sav");
    EXPECT_EQ(passed.name, "save\\game1_3.sav");
    EXPECT_TRUE(Holds(passed.why, "est un périphérique caractère, pas une sauvegarde")) << passed.why.c_str();
    EXPECT_TRUE(debug.Contains("game1_2.sav est un tube nommé, pas une sauvegarde ; il est passé"))
        << LogText();
    EXPECT_EQ(KelSave_GetNewSlotName(), "save\\game1_4.sav");
    struct Case {
        const char* name;
        const char* named;
    };
    const Case cases[] = {{"save\\game1_2.sav", "un tube nommé"}, {"save\\game1_3.sav", "un périphérique"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(KelSave_LoadGame(c.name));
        EXPECT_TRUE(Holds(KelSave_GetLoadError(), c.named)) << KelSave_GetLoadError().c_str();
        EXPECT_FALSE(Holds(KelSave_GetLoadError(), "est vide")) << KelSave_GetLoadError().c_str();
        platform::ClearRecordedMessageBoxes();
        EXPECT_FALSE(KelSave_SaveGame(c.name));
        ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
        EXPECT_NE(platform::RecordedMessageBoxes()[0].text.find(c.named), std::string::npos);
    }
    EXPECT_EQ(readers.Stop(), 0) << "the pipe was opened";
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "game1_2.sav"));
    EXPECT_EQ(std::filesystem::read_symlink(folder / "game1_3.sav"), "/dev/zero");
}

// What stands in a thumbnail's place and the game cannot read (a file of another user's, mode 000)
// or is no file (a named pipe) is not written over: the save stands, the other thumbnails are
// written, and the player is told which was kept and why.
TEST_F(SaveTest, WhatStandsInAThumbnailsPlaceAndCannotBeReadIsKept) {
    Screen(0x336699);
    PlaySomething();
    const std::filesystem::path menu = std::filesystem::path(tree->Root()) / "Datas" / "menu";
    const std::filesystem::path locked = menu / "spr_800" / "32bits" / "save" / "game1_2.sav.spr";
    const std::filesystem::path pipe = menu / "spr_1024" / "32bits" / "save" / "game1_2.sav.spr";
    tree->Write("menu/spr_800/32bits/save/game1_2.sav.spr", "theirs");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    const std::string failure = testing_support::RunUnprivileged({tree->Root()}, [&]() -> std::string {
        platform::ClearRecordedMessageBoxes();
        if (!KelSave_SaveGame("save\\game1_2.sav")) return "the save is told as failed";
        if (platform::RecordedMessageBoxes().size() != 1) return "no box, or more than one";
        const std::string box = platform::RecordedMessageBoxes()[0].text;
        for (const std::string& told :
             {std::string("Datas/menu/spr_800/32bits/save/game1_2.sav.spr ne peut pas être lu (Permission "
                          "denied) ; il est gardé tel quel"),
              std::string(
                  "Datas/menu/spr_1024/32bits/save/game1_2.sav.spr est un tube nommé, pas une vignette ; "
                  "il est gardé tel quel")})
            if (box.find(told) == std::string::npos) return "the box does not say: " + told + "\n" + box;
        return "";
    });
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(tree->Read("Datas/menu/spr_800/32bits/save/game1_2.sav.spr"), "theirs");
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    // Written by the child that saved: a picture of its screen.
    const std::string written = tree->Read("Datas/menu/spr_640/32bits/save/game1_2.sav.spr");
    EXPECT_EQ(written.rfind("SPRVESK1", 0), 0u);
    EXPECT_GT(written.size(), 8u);
    EXPECT_TRUE(tree->Exists("Datas/save/game1_2.sav"));
}

// A save that could not be written says the previous one is kept only when there is one: the
// file of that name, or for a new slot an older save of the game.
TEST_F(SaveTest, AFailedSaveSaysThePreviousIsKeptOnlyWhenOneIs) {
    struct Case {
        const char* name;
        const char* before; // a save written first, or none
        const char* saved;
        bool kept;
    };
    const Case cases[] = {
        {"the first save of the game", nullptr, "save\\game1_1.sav", false},
        {"a second save", "save/game1_1.sav", "save\\game1_2.sav", true},
        {"a first quick save", nullptr, "save\\quick1_1.sav", false},
        {"a quick save over the last", "save/quick1_1.sav", "save\\quick1_1.sav", true},
        {"a first quick save beside a game's save", "save/game1_1.sav", "save\\quick1_1.sav", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : {"Datas/save/game1_1.sav", "Datas/save/quick1_1.sav"})
            std::filesystem::remove(tree->Root() + "/" + file);
        if (c.before) tree->Write(c.before, GoodSave);
        platform::ClearRecordedMessageBoxes();
        platform::SetWriteLimit(0);
        EXPECT_FALSE(KelSave_SaveGame(c.saved));
        platform::SetWriteLimit(-1);
        ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
        const std::string box = platform::RecordedMessageBoxes()[0].text;
        EXPECT_NE(box.find("La sauvegarde n'a pas pu être écrite"), std::string::npos) << box;
        EXPECT_EQ(box.find("la précédente est gardée") != std::string::npos, c.kept) << box;
    }
}

// A folder in a save's place is no save: Continue passes it over with a line naming it, whether
// it stands alone or after the saves of the game.
TEST_F(SaveTest, AFolderInASavesPlaceIsNamedWhenContinuePassesItOver) {
    const std::filesystem::path folder = std::filesystem::path(tree->Root()) / "Datas" / "save";
    std::filesystem::create_directory(folder / "game1_1.sav");
    EXPECT_EQ(KelSave_GetLastSlotName(), "Rien");
    EXPECT_TRUE(debug.Contains("Datas/save/game1_1.sav est un dossier, pas une sauvegarde")) << LogText();
    EXPECT_TRUE(debug.Contains("(aucune sauvegarde n'est prise)"));
    debug.Clear();
    std::filesystem::remove(folder / "game1_1.sav");
    tree->Write("save/game1_1.sav", GoodSave);
    std::filesystem::create_directory(folder / "game1_2.sav");
    EXPECT_EQ(KelSave_GetLastSlotName(), "save\\game1_1.sav");
    EXPECT_TRUE(debug.Contains("Datas/save/game1_2.sav est un dossier, pas une sauvegarde")) << LogText();
    EXPECT_TRUE(debug.Contains("(la sauvegarde d'avant est prise : save\\game1_1.sav)"));
    debug.Clear();
    std::filesystem::remove(folder / "game1_2.sav");
    EXPECT_EQ(KelSave_GetLastSlotName(), "save\\game1_1.sav");
    EXPECT_FALSE(debug.Contains("dossier")) << "a slot that is simply free says nothing";
}

TEST_F(SaveTest, AWriteThatFailsKeepsTheOldSaveAndTellsThePlayer) {
    Screen(0x336699);
    ASSERT_TRUE(KelSave_SaveGame("save\\game1_1.sav"));
    const std::string old = SaveFile("game1_1.sav");
    const std::string oldThumbnail = tree->Read("Datas/menu/spr_800/32bits/save/game1_1.sav.spr");
    PlaySomething();
    Screen(0x996633);
    // A full disk at every point of the save file: nothing of it lands.
    for (const long long room : {0LL, 1LL, 40LL, static_cast<long long>(old.size())}) {
        SCOPED_TRACE(room);
        platform::ClearRecordedMessageBoxes();
        platform::SetWriteLimit(room);
        EXPECT_FALSE(KelSave_SaveGame("save\\game1_1.sav"));
        EXPECT_EQ(SaveFile("game1_1.sav"), old);
        EXPECT_FALSE(tree->Exists("Datas/save/game1_1.sav.tmp"));
        EXPECT_EQ(tree->Read("Datas/menu/spr_800/32bits/save/game1_1.sav.spr"), oldThumbnail);
        ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
        EXPECT_NE(platform::RecordedMessageBoxes()[0].text.find("n'a pas pu être écrite"), std::string::npos);
        EXPECT_NE(platform::RecordedMessageBoxes()[0].text.find("No space left"), std::string::npos);
    }
    // Room for the save and the first thumbnail only: the others keep their old pictures whole.
    platform::SetWriteLimit(-1);
    KelSave_SaveGame("save\\game1_2.sav");
    const std::size_t saveSize = SaveFile("game1_2.sav").size();
    ASSERT_NE(ThumbnailFile(1), oldThumbnail) << "the new screen makes new pictures";
    platform::ClearRecordedMessageBoxes();
    platform::SetWriteLimit(static_cast<long long>(saveSize + ThumbnailFile(0).size()) + 5);
    EXPECT_TRUE(KelSave_SaveGame("save\\game1_1.sav"));
    EXPECT_NE(SaveFile("game1_1.sav"), old);
    EXPECT_EQ(tree->Read("Datas/menu/spr_1024/32bits/save/game1_1.sav.spr"), ThumbnailFile(0));
    EXPECT_EQ(tree->Read("Datas/menu/spr_800/32bits/save/game1_1.sav.spr"), oldThumbnail);
    for (const char* width : {"1024", "800", "640"})
        EXPECT_FALSE(
            tree->Exists(std::string("Datas/menu/spr_") + width + "/32bits/save/game1_1.sav.spr.tmp"));
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_NE(platform::RecordedMessageBoxes()[0].text.find("vignettes"), std::string::npos);
}

// Save and thumbnail folders that can be written but not listed (mode 0300): the save lands whole
// with its thumbnails, and the player is told no failure; only each folder's sync is logged as not
// done.
TEST_F(SaveTest, ASaveFolderThatCannotBeListedTakesTheSaveWhole) {
    Screen(0x336699);
    PlaySomething();
    const std::filesystem::path datas = std::filesystem::path(tree->Root()) / "Datas";
    std::vector<std::filesystem::path> folders = {datas / "save"};
    for (const char* width : {"1024", "800", "640"})
        folders.push_back(datas / "menu" / (std::string("spr_") + width) / "32bits" / "save");
    for (const std::filesystem::path& folder : folders)
        std::filesystem::permissions(folder, std::filesystem::perms::owner_write |
                                                 std::filesystem::perms::owner_exec);
    const std::string failure = testing_support::RunUnprivileged({tree->Root()}, [&]() -> std::string {
        platform::ClearRecordedMessageBoxes();
        if (!KelSave_SaveGame("save\\game1_2.sav")) return "the save is told as failed";
        if (!platform::RecordedMessageBoxes().empty())
            return "a box: " + platform::RecordedMessageBoxes()[0].text;
        const std::string log = LogText();
        if (log.find("game1_2.sav est écrite, mais son dossier n'a pas pu être synchronisé") ==
            std::string::npos)
            return "the folder's sync is not logged";
        for (const char* width : {"1024", "800", "640"})
            if (log.find(std::string("menu\\spr_") + width +
                         "\\32bits\\save\\game1_2.sav.spr est écrite, mais son dossier n'a pas pu être "
                         "synchronisé (ouverture du dossier ") == std::string::npos)
                return std::string("the sync of the thumbnails' folder at ") + width +
                       " is not logged: " + log;
        return "";
    });
    for (const std::filesystem::path& folder : folders)
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(failure, "");
    for (const char* width : {"1024", "800", "640"})
        EXPECT_TRUE(tree->Exists(std::string("Datas/menu/spr_") + width + "/32bits/save/game1_2.sav.spr"))
            << width;
    EXPECT_FALSE(tree->Exists("Datas/save/game1_2.sav.tmp"));
    ForgetTheGame();
    EXPECT_TRUE(KelSave_LoadGame("save\\game1_2.sav")) << KelSave_GetLoadError().c_str();
    EXPECT_EQ(Interp_Flags[17], 3);
}

TEST_F(SaveTest, StaleTemporariesGoAndNothingElse) {
    const std::string thumbnails = "menu/spr_640/32bits/save/";
    for (const std::string& file : std::vector<std::string>{
             "save/game1_1.sav", "save/game1_2.sav.tmp", "save/quick1_3.sav.tmp", "save/notes.tmp",
             thumbnails + "game1_1.sav.spr", thumbnails + "game1_2.sav.spr.tmp"})
        tree->Write(file, "x");
    KelSave_RemoveTemporaries();
    EXPECT_TRUE(tree->Exists("Datas/save/game1_1.sav"));
    EXPECT_TRUE(tree->Exists("Datas/save/notes.tmp"));
    EXPECT_TRUE(tree->Exists("Datas/" + thumbnails + "game1_1.sav.spr"));
    EXPECT_FALSE(tree->Exists("Datas/save/game1_2.sav.tmp"));
    EXPECT_FALSE(tree->Exists("Datas/save/quick1_3.sav.tmp"));
    EXPECT_FALSE(tree->Exists("Datas/" + thumbnails + "game1_2.sav.spr.tmp"));
}

// Every kind of line a file may repeat by the million gives the log the same few lines: the
// file's share, then one count. The flag and subject parts are bounded by their own counts, so
// their lines are long ones; the rest of the file repeats one line to 4 MB.
TEST_F(SaveTest, MillionsOfRepeatedOrUnknownLinesGiveTheLogAFewLines) {
    const std::size_t orientation = GoodSave.find("Quaternion0");
    const std::string head = GoodSave.substr(0, orientation);
    const std::string quaternion = GoodSave.substr(orientation);
    const std::string longWord(20000, 'Q');
    auto repeated = [](const std::string& p_Line, std::size_t p_Bytes) {
        std::string text;
        text.reserve(p_Bytes + p_Line.size());
        while (text.size() + p_Line.size() < p_Bytes)
            text += p_Line;
        return text;
    };
    std::string badFlags = "NBFlag = 2048\n";
    for (int i = 0; i < 2048; ++i)
        badFlags += "9999" + longWord + " = 1\n";
    std::string strangers = "NBPersoAvecDial = 256\n";
    for (int i = 0; i < 256; ++i) {
        strangers += "Perso = " + std::to_string(1000 + i) + "\nNBSuj = 17\n";
        for (int k = 0; k < 17; ++k)
            strangers += "Etat = 1\nID = 0\nNBSprite = 2147483647\n";
    }
    std::string badIcons = "NBPersoAvecDial = 256\n";
    for (int i = 0; i < 256; ++i) {
        badIcons += "Perso = " + std::to_string(i) + "\nNBSuj = 16\n";
        for (int k = 0; k < 16; ++k)
            badIcons += "Etat = 1\nID = 0\nNBSprite = -5\n";
    }
    const std::size_t big = 4u << 20;
    struct Case {
        const char* name;
        std::string text;
        bool orientation; // the file's own orientation is taken
    };
    const Case cases[] = {
        {"one quaternion line", head + repeated("Quaternion0 = 1\n", big), false},
        {"a quaternion value no float holds", head + repeated("Quaternion1 = 1e39\n", big) + quaternion,
         true},
        {"an unknown word", head + repeated("Camera = 3\n", big) + quaternion, true},
        {"comments", head + repeated("// rien\n", big) + quaternion, true},
        {"empty lines", head + repeated("\n", big) + quaternion, true},
        {"CR LF lines of one long word", head + repeated(longWord + "\r\n", big) + quaternion, true},
        {"flag lines out of range",
         Replace(Replace(GoodSave, "17 = 3\n40 = -8\n", ""), "NBFlag = 2\n", badFlags), true},
        {"characters outside the table",
         GoodSave.substr(0, GoodSave.find("NBPersoAvecDial")) + strangers + quaternion, true},
        {"subject icons out of range",
         GoodSave.substr(0, GoodSave.find("NBPersoAvecDial")) + badIcons + quaternion, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetTheGame();
        ASSERT_TRUE(Load(c.text)) << KelSave_GetLoadError().c_str();
        EXPECT_EQ(OrientationSet(), c.orientation);
        const auto& lines = debug.Lines();
        std::size_t bytes = 0;
        for (const std::string& line : lines)
            bytes += line.size();
        // The load's own steps log a dozen lines; the file's lines 32 at most, 120 characters quoted.
        EXPECT_LE(lines.size(), 64u);
        EXPECT_LE(bytes, 8192u);
        EXPECT_TRUE(debug.Contains("lignes de plus non journalisées"));
        EXPECT_TRUE(debug.Contains("-- Fin de Load --"));
    }
}

TEST_F(SaveTest, ATenMegabyteSaveLoadsWithABoundedLog) {
    const std::size_t orientation = GoodSave.find("Quaternion0");
    std::string big = GoodSave.substr(0, orientation);
    while (big.size() < 10u << 20)
        big += "// une ligne de commentaire ajoutée pour grossir le fichier\n";
    big += GoodSave.substr(orientation);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Load(big));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(OrientationSet());
    const auto& lines = debug.Lines();
    const auto logged = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Ligne : ") != std::string::npos || l.find("Word : ") != std::string::npos;
    });
    EXPECT_LE(logged, 32);
    EXPECT_TRUE(debug.Contains("lignes de plus non journalisées"));
    EXPECT_LT(seconds, 20.0) << "one pass over the file, even under the sanitizers";
}

} // namespace

// The menu state machine and its pages on written page files, the real kernel and a manual
// clock: the frame dispatch, the entry of a sub-page after its button's animation, the start
// page's slots, the game menu, the load list, the save confirmation and the credits.
#include "page_fixture.h"

#include "game/kernel/chapter.h"
#include "game/kernel/config.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/main.h"
#include "game/kernel/save.h"
#include "game/kernel/variables.h"
#include "game/ui/menu.h"
#include "game/ui/ui_testing.h"
#include "game/warp/warp.h"
#include "platform/message_box_testing.h"
#include "platform/present.h"
#include "tests/support/unprivileged.h"
#include "tools/demo/puzzle_world.h"
#include "tools/writers/scenario_writer.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Spec = MenuSpec;

class MenuTest : public MenuPageTest {
protected:
    void SetUp() override {
        MenuPageTest::SetUp();
        KelSave_SetGameNumber(0);
        KelConfig_TimeSlot = -1;
        KelMain_TestMode = 0;
    }
    void TearDown() override {
        KelMain_TestMode = 0;
        KelConfig_TimeSlot = -1;
        MenuPageTest::TearDown();
    }

    // A save file whose header holds its date; loading it fails cleanly (it ends there).
    // A save file's first lines only: enough for the load list, refused by the loader (which
    // checks the whole file before anything of the game changes).
    void Save(int p_Game, int p_Number) {
        tree->Write("save/game" + std::to_string(p_Game) + "_" + std::to_string(p_Number) + ".sav",
                    "CurrentCD = 0\nDateAndTime = jour " + std::to_string(p_Number) + "\n");
    }

    void StartPage() {
        std::vector<Spec> specs;
        for (int s = 1; s <= 5; ++s)
            specs.push_back({"BT_ANIME", "BT_LOAD" + std::to_string(s), 10, 20 * s, 4});
        specs.push_back({"BT_ANIME", "BT_QUIT", 10, 200, 4});
        specs.push_back({"BT_ANIME", "AUTRE", 200, 200, 4});
        Page(Menu_PageDebut, "i_debut", specs);
    }

    void GameMenu() {
        Page(Menu_PagePrinc, "i_princ",
             {{"BT_IMG_ANIME", "BT_LOAD", 10, 10, 6, {{"fps", "15"}}},
              {"BT_IMG_ANIME", "BT_SAVE", 10, 30, 6, {{"fps", "15"}}},
              {"BT_ANIME", "BT_QUIT", 10, 50, 4},
              {"BT_ANIME", "AUTRE", 10, 70, 4},
              {"IMG_ANIME", "BT_CONFIRMATION", 100, 10, 8, {{"displayed", "off"}, {"fps", "15"}}}});
    }

    void LoadPage() {
        std::vector<Spec> specs;
        for (int r = 1; r <= 6; ++r)
            specs.push_back({"BT_ANIME", "SAVE" + std::to_string(r), 300, 20 * r, 4});
        for (int r = 1; r <= 6; ++r)
            specs.push_back({"IMG", "SPR_SAVE" + std::to_string(r), 0, 0, 1, {{"displayed", "off"}}});
        specs.push_back({"SLIDER", "SL_LOAD", 10, 300, 11, {{"xmin", "10"}, {"xmax", "230"}}});
        specs.push_back({"BT_ANIME", "BT_BACK", 10, 400, 4});
        Page(Menu_PageLoad, "i_load", specs);
    }

    // The load page active on the current game's list.
    void EnterLoadPage() {
        if (Menu_PagePrinc.elements.empty()) GameMenu();
        P_LoadListe();
        Menu_CurrentPage = 2;
        Menu_PageState = 0;
        P_Load();
        ASSERT_EQ(Menu_PageState, 1);
    }

    // The configuration file the game writes ("datas\\Kelmora3.cfg" from the working directory).
    std::string Config() const {
        return tree->Exists("Datas/Kelmora3.cfg") ? tree->Read("Datas/Kelmora3.cfg") : "";
    }
};

TEST_F(MenuTest, PagesWithoutAHandlerStillShowTheMenuSurface) {
    StartPage();
    for (const std::int32_t page : {3, 7}) {
        SCOPED_TRACE(page);
        Menu_CurrentPage = page;
        Clear(Menu_Surface, 0x123456);
        const std::uint64_t before = platform::LastPresentedFrame().serial;
        EXPECT_TRUE(Menu_Continue());
        const platform::CapturedFrame shown = platform::LastPresentedFrame();
        EXPECT_GT(shown.serial, before) << "presented";
        ASSERT_EQ(shown.width, 800);
        EXPECT_EQ(shown.pixels[5 * 800 + 5], 0x123456u);
        EXPECT_EQ(shown.pixels[599 * 800 + 799], 0x123456u);
        EXPECT_EQ(Menu_CurrentPage, page);
    }
}

// Every page description a start-up reads (a missing one ends the game), each with nothing but a
// sound, but p_Kept, written by the test.
void WritePlainPages(auto& p_Tree, const std::string& p_Kept = {}) {
    for (const char* name :
         {"i_debut", "i_princ", "i_load", "i_save", "i_outil", "i_option", "i_cdchange", "i_credit"})
        if (name != p_Kept)
            p_Tree.Write(std::string("menu/desc/") + name + ".kel", "#SOUND_WHEN_OPENED ouvre.apc\n");
}

TEST_F(MenuTest, StartUpLoadsTheLanguagePageOfTheInstall) {
    WritePlainPages(*tree);
    // Each language page holds one element named after it.
    for (const char* name : {"dvd", "fra"})
        tree->Write(std::string("menu/desc/i_langue_") + name + ".kel",
                    std::string("#ELEMENT\n{\nnomref LANGUE_") + name + "\n}\n");
    for (const auto& [install, page] : {std::pair{"DVD", "LANGUE_dvd"}, {"CD", "LANGUE_fra"}}) {
        SCOPED_TRACE(install);
        Menu_Reset();
        KelConfig_Version = install;
        Menu_MainInit();
        ASSERT_EQ(Menu_PageLangue.elements.size(), 1u);
        EXPECT_EQ(Menu_PageLangue.elements[0].nomref, page);
        EXPECT_EQ(Menu_CurrentPage, 0);
        EXPECT_EQ(Menu_Surface.m_Width, 800u);
    }
    // The disc prompt's missing backgrounds are logged, once each per start.
    EXPECT_EQ(Count("n'a pas d'élément CD_FOND"), 2u);
}

// Every page's bubbles have their texts from the start, the load page's too: without them its
// back button's bubble would be an empty frame until the language page was left once.
TEST_F(MenuTest, StartUpReadsTheBubbleTextsOfTheLoadPage) {
    LoadPage();
    WritePlainPages(*tree, "i_load");
    for (const char* name : {"dvd", "fra"})
        tree->Write(std::string("menu/desc/i_langue_") + name + ".kel", "#SOUND_WHEN_OPENED ouvre.apc\n");
    tree->Write("loc/text/fra/i_load.txt", "#ELEMENT BT_BACK\n{\nbulle Retour\n}\n");
    Menu_Reset();
    Menu_MainInit();
    const CElementInterface* back = Menu_PageLoad.FindElement("BT_BACK");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back->bulleText.c_str()), "Retour");
}

TEST_F(MenuTest, ASubPageWaitsForItsButtonsAnimationThenEnters) {
    GameMenu();
    LoadPage();
    Menu_CurrentPage = 1;
    Click(Menu_PagePrinc, "BT_LOAD");
    P_Princ();
    ASSERT_EQ(Menu_CurrentPage, 2);
    EXPECT_EQ(Menu_PageState, 0);
    EXPECT_EQ(KelMouse_LeftClick, 0);
    EXPECT_TRUE(Menu_PagePrinc.FindElement("BT_LOAD")->animating);
    for (int i = 0; i < 3; ++i) { // six frames at 15 a second: 0.4 s
        clock.Advance(0.1);
        P_Load();
        EXPECT_EQ(Menu_PageState, 0) << i;
        EXPECT_FALSE(Menu_PageLoad.bullesOn);
    }
    clock.Advance(0.15);
    P_Load(); // draws the run's end
    P_Load();
    EXPECT_EQ(Menu_PageState, 1);
    EXPECT_TRUE(Menu_PageLoad.bullesOn);
    EXPECT_TRUE(Menu_PagePrinc.bullesOn);
    EXPECT_EQ(Menu_PageLoad.FindElement("SL_LOAD")->frame, 0);
}

TEST_F(MenuTest, EveryClickOnTheGameMenuWritesTheConfigurationFirst) {
    GameMenu();
    std::filesystem::remove(tree->Root() + "/Datas/Kelmora3.cfg");
    Menu_CurrentPage = 1;
    P_Princ();
    EXPECT_EQ(Config(), "") << "no click, no write";
    Click(Menu_PagePrinc, "AUTRE");
    P_Princ();
    EXPECT_NE(Config().find("Time"), std::string::npos);
    EXPECT_EQ(Menu_CurrentPage, 1);
    EXPECT_EQ(KelMouse_LeftClick, 0) << "a click no branch acts on is consumed";

    Click(Menu_PagePrinc, "BT_QUIT");
    P_Princ();
    EXPECT_EQ(Menu_CurrentPage, 0);
    EXPECT_EQ(KelMain_MenuReturnMode, 1);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_MENU);
}

TEST_F(MenuTest, TheLoadListShowsTheNewestSavesInGroupsOfFiveWithSixRows) {
    LoadPage();
    for (int n = 1; n <= 7; ++n)
        Save(1, n);
    Save(1, 300);
    Save(2, 8);
    KelSave_SetGameNumber(1);
    EnterLoadPage();
    EXPECT_EQ(Menu_LoadListCount, 7) << "save 300 is never listed, nor another game's";
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(std::string(Menu_LoadListFile[i].c_str()), "save\\game1_" + std::to_string(7 - i) + ".sav");
    EXPECT_EQ(std::string(KelSave_GetLastSlotName().c_str()), Menu_LoadListFile[0].c_str())
        << "the top row is the save Continue takes";
    EXPECT_EQ(std::string(Menu_LoadListText[0].c_str()), "jour 7");
    EXPECT_EQ(std::string(Menu_LoadListFile[7].c_str()), "...");

    // Group 1 shows saves 2 and 1 in its first two rows, then rows without a save.
    Menu_LoadListPos = 1;
    P_LoadAffListe();
    EXPECT_EQ(std::string(Menu_PageLoad.FindElement("SPR_SAVE1")->nomspr.c_str()), "save\\game1_2.sav");
    EXPECT_EQ(std::string(Menu_PageLoad.FindElement("SPR_SAVE2")->nomspr.c_str()), "save\\game1_1.sav");
    EXPECT_TRUE(Menu_PageLoad.FindElement("SPR_SAVE2")->displayed);
    EXPECT_FALSE(Menu_PageLoad.FindElement("SPR_SAVE3")->displayed);
    // The 800 layout: thumbnails from (187, 156), 70 apart.
    EXPECT_EQ(Menu_PageLoad.FindElement("SPR_SAVE2")->x0, 187);
    EXPECT_EQ(Menu_PageLoad.FindElement("SPR_SAVE2")->y0, 156 + 70);

    // An empty row loads nothing and only consumes the click.
    Click(Menu_PageLoad, "SAVE3");
    P_Load();
    EXPECT_EQ(Menu_CurrentPage, 2);
    EXPECT_EQ(KelMouse_LeftClick, 0);
    // The second row of group 1 loads game1_1.sav; refused, it leaves the game as it was, on the
    // page, and says why.
    const std::int32_t loop = KelMain_GetLoop();
    Interp_Flags[3] = 5;
    platform::ClearRecordedMessageBoxes();
    Click(Menu_PageLoad, "SAVE2");
    P_Load();
    EXPECT_EQ(std::string(Menu_SaveName.c_str()), "save\\game1_1.sav");
    EXPECT_EQ(Menu_CurrentPage, 2);
    EXPECT_EQ(KelMain_GetLoop(), loop);
    EXPECT_EQ(Interp_Flags[3], 5) << "nothing of the running game is cleared";
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_NE(platform::RecordedMessageBoxes()[0].text.find("save\\game1_1.sav ne peut pas être chargée"),
              std::string::npos);
}

// The load page lists the saves Continue finds, by the same rules: numbers 1 to 256 whatever is
// missing between them, the newest on top. What stands at a slot's name and is no save (a folder,
// a named pipe) is named in the log and passed by, as a number past the slots is; a name the game
// never gives (game1_01.sav) is no slot at all.
TEST_F(MenuTest, TheLoadPageListsTheSavesContinueFindsAndNamesWhatIsNoSave) {
    LoadPage();
    KelSave_ResetState(); // a number past the slots that an earlier test logged is logged again
    for (int n : {1, 2, 4, 7})
        Save(1, n);
    Save(1, 300);
    tree->Write("save/game1_01.sav", "CurrentCD = 0\nDateAndTime = jour 01\n");
    const std::filesystem::path folder = std::filesystem::path(tree->Root()) / "Datas" / "save";
    ASSERT_TRUE(std::filesystem::create_directory(folder / "game1_5.sav"));
    ASSERT_EQ(::mkfifo((folder / "game1_8.sav").c_str(), 0600), 0);
    KelSave_SetGameNumber(1);
    EnterLoadPage();
    const std::vector<std::string> expected = {"save\\game1_7.sav", "save\\game1_4.sav", "save\\game1_2.sav",
                                               "save\\game1_1.sav"};
    std::vector<std::string> rows;
    for (int i = 0; i < Menu_LoadListCount; ++i)
        rows.emplace_back(Menu_LoadListFile[i].c_str());
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(std::string(Menu_LoadListText[0].c_str()), "jour 7");
    EXPECT_EQ(std::string(KelSave_GetLastSlotName().c_str()), expected[0]) << "the save Continue takes";
    EXPECT_EQ(Count("game1_5[.]sav est un dossier, pas une sauvegarde ; il est passé"), 2u)
        << "named by the load page, then by Continue";
    EXPECT_EQ(Count("game1_8[.]sav est un tube nommé, pas une sauvegarde ; il est passé"), 2u);
    EXPECT_EQ(Count("game1_300[.]sav n'est pas une sauvegarde du jeu"), 1u) << "named once";
    EXPECT_EQ(Count("game1_01[.]sav"), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "game1_5.sav"));
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "game1_8.sav"));
}

// A save's thumbnail is written by the game and may be removed: its row shows an empty picture,
// and the log names the thumbnail's own file, which is missing, not the save, which is there.
TEST_F(MenuTest, ASaveWithoutItsThumbnailIsLoggedByTheThumbnailsFile) {
    LoadPage();
    Save(1, 2);
    KelSave_SetGameNumber(1);
    EnterLoadPage();
    ASSERT_EQ(Menu_LoadListCount, 1);
    const std::string thumbnail = Menu_SprPath("save\\game1_2.sav").c_str();
    EXPECT_TRUE(thumbnail.ends_with("\\save\\game1_2.sav.spr")) << thumbnail;
    EXPECT_FALSE(tree->Exists(thumbnail));
    const std::string log = LogText();
    EXPECT_NE(log.find("la vignette " + thumbnail + " de la sauvegarde save\\game1_2.sav n'existe pas"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("SPR save\\game1_2.sav n'existe pas"), std::string::npos) << log;
    EXPECT_FALSE(Menu_PageLoad.FindElement("SPR_SAVE1")->spriteData) << "an empty picture";
}

TEST_F(MenuTest, ARowLoadsTheSaveItShowsEvenAfterOneWasDeletedByHand) {
    LoadPage();
    for (int n : {1, 2, 4, 5})
        Save(1, n);
    KelSave_SetGameNumber(1);
    EnterLoadPage();
    // Rows: 5, 4, 2, 1. Counted from the list's length (4), the first row would load game1_4.
    Click(Menu_PageLoad, "SAVE1");
    P_Load();
    EXPECT_EQ(std::string(Menu_SaveName.c_str()), "save\\game1_5.sav");
}

TEST_F(MenuTest, SliderGroupsPastTheListReadAsEmptyRows) {
    LoadPage();
    Save(1, 1);
    KelSave_SetGameNumber(1);
    EnterLoadPage();
    for (const std::int32_t group : {50, 51, 60, 1000}) {
        Menu_LoadListPos = group;
        P_LoadAffListe();
        EXPECT_FALSE(Menu_PageLoad.FindElement("SPR_SAVE1")->displayed) << group;
        Click(Menu_PageLoad, "SAVE6");
        P_Load();
        EXPECT_EQ(Menu_CurrentPage, 2) << group;
    }
}

TEST_F(MenuTest, WhileTheButtonIsHeldTheSliderMovesTheListAndNoClickIsHandled) {
    LoadPage();
    KelSave_SetGameNumber(1);
    EnterLoadPage();
    const CElementInterface& slider = *Menu_PageLoad.FindElement("SL_LOAD");
    Mouse(slider.x0 + 2, slider.y0 + 2);
    KelMouse_LeftClick = 1;
    KelMouse_LeftHeld = 1;
    Mouse(25, slider.y0 + 2); // the track runs from 7 to 179 at 800: frame 18 x 11 / 172
    P_Load();
    EXPECT_EQ(slider.frame, 1);
    EXPECT_EQ(Menu_LoadListPos, 1);
    EXPECT_EQ(KelMouse_LeftClick, 1) << "the click waits for the release";
    EXPECT_EQ(Menu_CurrentPage, 2);
}

// (Saving itself, on "BT_YES", is seen end to end: it needs the display's thumbnails.)
TEST_F(MenuTest, TheSaveConfirmationWaitsForItsAnimationThenAnswersBackToTheGameMenu) {
    GameMenu();
    Page(Menu_PageSave, "i_save", {{"BT_ANIME", "BT_YES", 300, 100, 4}, {"BT_ANIME", "BT_NO", 300, 150, 4}});
    Menu_CurrentPage = 1;
    Click(Menu_PagePrinc, "BT_SAVE");
    P_Princ();
    ASSERT_EQ(Menu_CurrentPage, 8);
    CElementInterface& confirmation = *Menu_PagePrinc.FindElement("BT_CONFIRMATION");
    P_Save();
    EXPECT_EQ(Menu_PageState, 0);
    EXPECT_FALSE(confirmation.displayed) << "shown only while the game menu is drawn";
    clock.Advance(0.6); // eight frames at 15 a second
    P_Save();
    P_Save();
    EXPECT_EQ(Menu_PageState, 1);
    EXPECT_EQ(confirmation.frame, 7);
    EXPECT_TRUE(Menu_PageSave.bullesOn);
    EXPECT_FALSE(Menu_PagePrinc.bullesOn);

    P_Save();
    EXPECT_EQ(Menu_CurrentPage, 8) << "no answer yet";
    EXPECT_FALSE(confirmation.displayed);
    Click(Menu_PageSave, "BT_NO");
    P_Save();
    EXPECT_EQ(Menu_CurrentPage, 1);
    EXPECT_EQ(Menu_PageState, 0);
    EXPECT_EQ(confirmation.frame, 0);
    EXPECT_TRUE(Menu_PagePrinc.bullesOn);
    EXPECT_FALSE(tree->Exists("Datas/save/game0_1.sav"));
}

TEST_F(MenuTest, AGameMenuWithoutItsConfirmationAsksWithoutWaiting) {
    Page(Menu_PagePrinc, "i_princ", {{"BT_ANIME", "BT_SAVE", 10, 30, 4}});
    Page(Menu_PageSave, "i_save", {{"BT_ANIME", "BT_NO", 300, 100, 4}});
    Menu_CurrentPage = 1;
    Click(Menu_PagePrinc, "BT_SAVE");
    P_Princ();
    P_Save();
    EXPECT_EQ(Menu_PageState, 1);
    Click(Menu_PageSave, "BT_NO");
    P_Save();
    EXPECT_EQ(Menu_CurrentPage, 1);
    EXPECT_EQ(Count("la page i_princ n'a pas d'élément BT_CONFIRMATION"), 1u);
}

// A new game's chapter 600 that enters view 1 of a one-view world, as a start chapter must.
void WriteNewGameChapter(testing_support::DataTree& p_Tree) {
    tools::PuzzleWorld world;
    world.wam = "NEUF.wam";
    tools::PuzzleView view;
    view.id = 1;
    world.views = {view};
    tools::WritePuzzleWorld(p_Tree.Root() + "/Datas", "hoggar", world, false);
    p_Tree.Write("scenar/chapi600.con",
                 "/INIT\r\n/set(MONDE=1)\r\n/set(CHANGEWAM=NEUF.wam)\r\n/set(VUE=1)\r\n/FININIT\r\n");
}

TEST_F(MenuTest, ASlotContinuesItsHighestSaveWhateverIsMissingBelowIt) {
    StartPage();
    GameMenu();
    for (int n : {1, 2, 4})
        Save(1, n);
    Menu_PagePrinc.FindElement("BT_LOAD")->clickable = false;
    WriteNewGameChapter(*tree);
    platform::ClearRecordedMessageBoxes();
    Click(Menu_PageDebut, "BT_LOAD1");
    P_Debut();
    EXPECT_EQ(std::string(Menu_SaveName.c_str()), "save\\game1_4.sav");
    EXPECT_EQ(KelSave_GetGameNumber(), 1);
    EXPECT_EQ(KelConfig_TimeSlot, 0);
    // None of 4, 2 and 1 loads: the player is told, the files stay, and the slot starts anew.
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_NE(platform::RecordedMessageBoxes()[0].text.find("Aucune sauvegarde de cette partie"),
              std::string::npos);
    EXPECT_EQ(Count("Chargement d'un fichier init"), 1u);
    for (const char* older : {"game1_2[.]sav refusée", "game1_1[.]sav refusée"})
        EXPECT_EQ(Count(older), 1u) << "the older save was tried: " << older;
    EXPECT_TRUE(std::filesystem::exists(tree->Root() + "/Datas/save/game1_4.sav"));
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    EXPECT_TRUE(Menu_PagePrinc.FindElement("BT_LOAD")->clickable) << "enabled again once a game runs";
    EXPECT_EQ(Count("Bouton Load 1"), 1u);
}

// A new game started from the start page after another game (its script left suspended, as
// under a view animation it waits for, or not) runs its start chapter at once; one that enters no
// view ends with the box it gives at start-up, not in the previous game's view.
TEST_F(MenuTest, ANewGameAfterAnotherTellsAStartChapterThatEntersNoViewAsAtStartUp) {
    const struct {
        const char* name;
        bool suspended;
        const char* chapter;
    } cases[] = {
        {"the world file loaded again", false,
         "/INIT\r\n/set(MONDE=1)\r\n/set(CHANGEWAM=NEUF.wam)\r\n/FININIT\r\n"},
        {"the world file kept", false, "/INIT\r\n/set(MONDE=1)\r\n/FININIT\r\n"},
        {"after a suspended script", true,
         "/INIT\r\n/set(MONDE=1)\r\n/set(CHANGEWAM=NEUF.wam)\r\n/FININIT\r\n"},
    };
    StartPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteNewGameChapter(*tree);
        Menu_CurrentPage = 0;
        Menu_ReloadSpr();
        Click(Menu_PageDebut, "BT_LOAD1");
        P_Debut();
        ASSERT_NE(current_vue, nullptr) << "the first game stands in view 1";
        if (c.suspended) Interp_Suspend(Interp_EmptyResult());
        tree->Write("scenar/chapi600.con", c.chapter);
        Menu_CurrentPage = 0;
        Menu_ReloadSpr();
        platform::ClearRecordedMessageBoxes();
        Click(Menu_PageDebut, "BT_LOAD2");
        EXPECT_THROW(P_Debut(), GameQuit);
        ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
        EXPECT_NE(platform::RecordedMessageBoxes()[0].text.find(
                      "chapi600.con : aucune vue chargée par sa zone INIT"),
                  std::string::npos)
            << platform::RecordedMessageBoxes()[0].text;
        // The game ended there: the next case is a program started again.
        KelError_Reset();
        Interp_ResetFrame();
    }
}

// Continue never loads an older save as if the newest were not there: a newest save the game
// cannot read (mode 000) is told, the older one loaded; the scan goes on past a folder in a save's
// place to the newest save; an only save that cannot be read is told before the new game.
TEST_F(MenuTest, ContinueTellsANewerSaveItCannotReadAndGoesOnPastAFolder) {
    StartPage();
    WriteNewGameChapter(*tree);
    const std::string loads = "CurrentCD = 0\nDateAndTime = jour\nWam = NEUF.wam\nMonde = 1\nVue = 1\n"
                              "Chapitre = 600\nNBFlag = 0\nNBObjet = 0\n//== Sauvegarde des dialogues ==\n"
                              "NBPersoAvecDial = 0\n";
    const std::filesystem::path folder = std::filesystem::path(tree->Root()) / "Datas" / "save";
    tree->Write("save/game1_1.sav", loads);
    tree->Write("save/game1_2.sav", loads);
    tree->Write("save/game2_1.sav", loads);
    std::filesystem::create_directory(folder / "game2_2.sav");
    tree->Write("save/game2_3.sav", loads);
    tree->Write("save/game3_1.sav", loads);
    for (const char* locked : {"game1_2.sav", "game3_1.sav"})
        std::filesystem::permissions(folder / locked, std::filesystem::perms::none);
    const struct {
        const char* slot;
        const char* taken;
        std::vector<std::string> told; // in the one box, or none
    } cases[] = {
        {"BT_LOAD1",
         "save\\game1_1.sav",
         {"La dernière sauvegarde (save\\game1_2.sav) ne peut pas être chargée", "Permission denied",
          "la sauvegarde précédente (save\\game1_1.sav) a été chargée"}},
        {"BT_LOAD2", "save\\game2_3.sav", {}},
        {"BT_LOAD3",
         "Rien",
         {"Aucune sauvegarde de cette partie ne peut être chargée (save\\game3_1.sav", "Permission denied"}},
    };
    const std::string failure = testing_support::RunUnprivileged({tree->Root()}, [&]() -> std::string {
        std::string failed;
        for (const auto& c : cases) {
            Menu_CurrentPage = 0;
            Menu_ReloadSpr();
            platform::ClearRecordedMessageBoxes();
            Click(Menu_PageDebut, c.slot);
            P_Debut();
            if (!(Menu_SaveName == c.taken))
                failed += std::string(c.slot) + " took " + Menu_SaveName.c_str() + "\n";
            const auto& boxes = platform::RecordedMessageBoxes();
            if (boxes.size() != (c.told.empty() ? 0u : 1u)) {
                failed += std::string(c.slot) + ": " + std::to_string(boxes.size()) + " boxes\n";
                continue;
            }
            for (const std::string& fragment : c.told)
                if (boxes[0].text.find(fragment) == std::string::npos)
                    failed += std::string(c.slot) + ": no '" + fragment + "' in " + boxes[0].text + "\n";
        }
        return failed;
    });
    EXPECT_EQ(failure, "");
    for (const char* locked : {"game1_2.sav", "game3_1.sav"})
        EXPECT_EQ(tree->Read(std::string("Datas/save/") + locked), loads) << locked;
}

TEST_F(MenuTest, TheSameSlotTwiceAddsTheTimePlayedSinceTheFirstChoice) {
    StartPage();
    Save(2, 1);
    WriteNewGameChapter(*tree);
    KelConfig_Time[1] = 100;
    Click(Menu_PageDebut, "BT_LOAD2");
    P_Debut();
    clock.Advance(7.5);
    Menu_CurrentPage = 0;
    Menu_ReloadSpr(); // freed when the menus left for the game
    Click(Menu_PageDebut, "BT_LOAD2");
    P_Debut();
    EXPECT_EQ(KelConfig_Time[1], 107);
}

TEST_F(MenuTest, TheFifthSlotWithSuperCineStartsTheTestChapterWithoutLookingForASave) {
    StartPage();
    Save(5, 1);
    KelConfig_SuperCine = 1;
    Interp_Var("GAMEOVER") = 1;
    Interp_Flags[12] = 1;
    Click(Menu_PageDebut, "BT_LOAD5");
    // The test tree has no chapter 666: its load ends the game, after the start page set all up.
    EXPECT_THROW(P_Debut(), GameQuit);
    EXPECT_EQ(KelMain_TestMode, 1);
    EXPECT_EQ(KelSave_GetGameNumber(), 5);
    EXPECT_EQ(std::string(Menu_SaveName.c_str()), "Rien");
    EXPECT_EQ(Interp_Flags[12], 0);
    EXPECT_EQ(Interp_Var("GAMEOVER"), 0);
    EXPECT_EQ(Count("Mode 666 HaHaHa"), 1u);
    KelConfig_SuperCine = 0;
}

TEST_F(MenuTest, TheStartPageActsInItsFirstStateOnlyAndConsumesStrayClicks) {
    StartPage();
    Menu_PageState = 3;
    Click(Menu_PageDebut, "BT_LOAD1");
    P_Debut();
    EXPECT_EQ(KelSave_GetGameNumber(), 0) << "another state: no slot";
    EXPECT_EQ(KelMouse_LeftClick, 1);
    Menu_PageState = 0;
    Click(Menu_PageDebut, "AUTRE");
    P_Debut();
    EXPECT_EQ(KelMouse_LeftClick, 0);
    EXPECT_EQ(Menu_CurrentPage, 0);
    EXPECT_EQ(KelSave_GetGameNumber(), 0);
}

class CreditsTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        std::vector<Spec> specs;
        for (int b = 1; b <= 10; ++b)
            specs.push_back({"IMG", "IMGFOND" + std::to_string(b), 0, 0, 1, {{"clickable", "on"}}});
        Page(Menu_PageCredit, "i_credit", specs);
        for (int i = 0; i < 3; ++i) {
            CElementInterface text;
            text.type = "ZONE_TEXT";
            text.nomref = ("PAGE" + std::to_string(i)).c_str();
            text.link = ("PAGE" + std::to_string((i + 1) % 3)).c_str();
            Menu_PageCredit.elements.push_back(text);
        }
    }
    std::string Shown() const {
        std::string shown;
        for (const CElementInterface& e : Menu_PageCredit.elements)
            if (e.displayed) shown += std::string(shown.empty() ? "" : " ") + e.nomref.c_str();
        return shown;
    }
};

TEST_F(CreditsTest, TextEveryThreeSecondsBackgroundEverySixAndBackToTheFirst) {
    Menu_OpenCredits();
    EXPECT_EQ(Menu_CurrentPage, 9);
    EXPECT_EQ(Shown(), "IMGFOND1 PAGE0");
    EXPECT_EQ(std::string(Menu_PageCredit.FindElement("PAGE1")->font.c_str()), "KelFont_Titre");
    EXPECT_EQ(std::string(Menu_PageCredit.FindElement("PAGE2")->font.c_str()), "KelFont_Credit");
    EXPECT_EQ(Menu_PageCredit.FindElement("PAGE0")->textLeft, 320); // 800 x 0.4
    EXPECT_EQ(Menu_PageCredit.FindElement("PAGE0")->textBottom, 480);
    clock.Advance(2.9);
    P_Credit();
    EXPECT_EQ(Shown(), "IMGFOND1 PAGE0");
    clock.Advance(0.2);
    P_Credit();
    EXPECT_EQ(Shown(), "IMGFOND1 PAGE1") << "the first step keeps the first background";
    clock.Advance(3.1);
    P_Credit();
    EXPECT_EQ(Shown(), "IMGFOND2 PAGE2");
    for (int step = 0; step < 16; ++step) {
        clock.Advance(3.1);
        P_Credit();
    }
    EXPECT_EQ(Menu_CreditBackground, 10);
    clock.Advance(3.1);
    P_Credit();
    clock.Advance(3.1);
    P_Credit();
    EXPECT_EQ(Menu_CreditBackground, 1);
    EXPECT_EQ(Shown().rfind("IMGFOND1 ", 0), 0u);
}

TEST_F(CreditsTest, AClickMovesOnAtOnceAndRestartsTheWait) {
    Menu_OpenCredits();
    clock.Advance(2.0);
    Click(Menu_PageCredit, "IMGFOND1");
    P_Credit();
    EXPECT_EQ(Shown(), "IMGFOND1 PAGE1");
    EXPECT_EQ(KelMouse_LeftClick, 0);
    clock.Advance(2.9);
    P_Credit();
    EXPECT_EQ(Shown(), "IMGFOND1 PAGE1");
    clock.Advance(0.2);
    P_Credit();
    EXPECT_EQ(Shown(), "IMGFOND2 PAGE2");
}

TEST_F(CreditsTest, ALinkToNothingStartsTheChainAgainAndTheSwitchIsNotReset) {
    Menu_PageCredit.FindElement("PAGE1")->link = "PAGE9";
    Menu_OpenCredits();
    for (int step = 0; step < 3; ++step) {
        clock.Advance(3.1);
        P_Credit();
    }
    EXPECT_EQ(Shown(), "IMGFOND2 PAGE1");
    EXPECT_EQ(Count("n'a pas d'élément PAGE9"), 1u);
    // Opened again, the credits keep the switch: the first step changes the background.
    EXPECT_TRUE(Menu_CreditSwitch);
    Menu_OpenCredits();
    clock.Advance(3.1);
    P_Credit();
    EXPECT_EQ(Shown(), "IMGFOND2 PAGE1");
}

} // namespace

// The configuration file: accepted and rejected values, the writer's exact lines, play times.
#include "game/kernel/kernel_testing.h"
#include "platform/file_testing.h"
#include "tests/game/kernel/kernel_fixture.h"

#include "platform/message_box_testing.h"
#include "tests/support/manual_clock.h"
#include "tests/support/output_file.h"
#include "tests/support/unprivileged.h"
#include "tools/writers/text_tables.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Builds a CPixelFormat from its numeric id, so cases can compare the configured format with the
// one a line should give.
CPixelFormat Format(int p_Id) {
    CPixelFormat format;
    format.SetById(PixelFormatId(p_Id));
    return format;
}

// Each test gets an error text 8 in French, which is the text fatal configuration errors show as
// "Fichier incorrect", and an open display, which the writer reads the size and depth from.
class ConfigTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        tree->Write("loc/text/fra/Errors.txt", tools::WriteErrorsText({{8, "Fichier incorrect"}}));
        KelConfig_RegistryLangue = "fra";
        // The writer takes the size and format from the display, opened as configured.
        KelDisplay_MainInit();
    }
    void TearDown() override {
        KelDisplay_MainClose();
        KernelTest::TearDown();
    }
    // The text of the configuration file as the writer left it.
    std::string Written() const { return tree->Read("Datas/Kelmora3.cfg"); }
};

// Each case writes a comment, an empty line and the one line under test, reads the file, and
// checks the predicate with no message box shown. Version is cleared before each read so the
// "Install" case shows it sets nothing. Volumes are clamped to 0..99 (150 gives 99, -4 and "loud"
// give 0). WarpRes 1024 gives a video size of 800 by 600 and 512 gives 640 by 480. The ignored
// lines leave WarpRes at 512.
TEST_F(ConfigTest, AcceptedValues) {
    struct Case {
        const char* line;
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {"Resolution = 1024 768",
         [] { return KelConfig_ScreenWidth == 1024 && KelConfig_ScreenHeight == 768; }},
        {"Resolution = 640 480",
         [] { return KelConfig_ScreenWidth == 640 && KelConfig_ScreenHeight == 480; }},
        {"Resolution\t= 800,600",
         [] { return KelConfig_ScreenWidth == 800 && KelConfig_ScreenHeight == 600; }},
        {"PixelFormat = x8r8g8b8", [] { return KelConfig_PixelFormat == Format(150); }},
        {"PixelFormat = r8g8b8", [] { return KelConfig_PixelFormat == Format(148); }},
        {"PixelFormat = r5g6b5", [] { return KelConfig_PixelFormat == Format(138); }},
        {"PixelFormat = r5g5b5", [] { return KelConfig_PixelFormat == Format(136); }},
        {"PixelFormat = 32bits", [] { return KelConfig_PixelFormat == Format(150); }},
        {"PixelFormat = 16bits", [] { return KelConfig_PixelFormat == Format(138); }},
        {"FullScreen = false", [] { return KelConfig_FullScreen == 0; }},
        {"  FullScreen = true", [] { return KelConfig_FullScreen == 1; }},
        {"Langue = eng", [] { return KelConfig_Langue == "eng" && KelConfig_LangueDir == "eng\\"; }},
        {"SousTitre = ger", [] { return KelConfig_SousTitre == "ger" && KelConfig_SousTitreDir == "ger\\"; }},
        {"Version = DVD", [] { return KelConfig_Version == "DVD"; }},
        {"Install = DVD", [] { return KelConfig_Version == ""; }},
        {"Time 10 20 30 40 50", [] { return KelConfig_Time[0] == 10 && KelConfig_Time[4] == 50; }},
        {"WarpRes = 1024",
         [] {
             return KelConfig_WarpRes == 1024 && KelConfig_HnmSize[0] == 800 && KelConfig_HnmSize[1] == 600;
         }},
        {"WarpRes = 512",
         [] {
             return KelConfig_WarpRes == 512 && KelConfig_HnmSize[0] == 640 && KelConfig_HnmSize[1] == 480;
         }},
        {"Smooth\t\t= false", [] { return KelConfig_Smooth == 0; }},
        {"Cursor = false", [] { return KelConfig_Cursor == 0; }},
        {"InvertMouseY = true", [] { return KelConfig_InvertMouseY == 1; }},
        {"SubTitleOn = false", [] { return KelConfig_SubTitleOn == 0; }},
        {"GlobalVolume = 12", [] { return KelSound_GlobalVolume == 12; }},
        {"SFXVolume = 0", [] { return KelSound_SfxVolume == 0; }},
        {"VoicesVolume = 98", [] { return KelSound_VoicesVolume == 98; }},
        {"MusicVolume = 150", [] { return KelSound_MusicVolume == 99; }},
        {"MusicVolume = -4", [] { return KelSound_MusicVolume == 0; }},
        {"MusicVolume = loud", [] { return KelSound_MusicVolume == 0; }},
        {"LogFile = true", [] { return KelDebug_LogOn == 1; }},
        // 1 and 0 are the booleans such files are often written with.
        {"LogFile = 1", [] { return KelDebug_LogOn == 1; }},
        {"Cursor = 0", [] { return KelConfig_Cursor == 0; }},
        {"InvertMouseY = 1", [] { return KelConfig_InvertMouseY == 1; }},
        {"Humeur = true", [] { return KelConfig_Humeur == 1; }},
        {"SuperCine = true", [] { return KelConfig_SuperCine == 1; }},
        // Comments, unknown keys, keys in another case and keys glued to their "=" are ignored.
        {"// WarpRes = 1024", [] { return KelConfig_WarpRes == 512; }},
        {"Unknown = 3", [] { return true; }},
        {"warpres = 1024", [] { return KelConfig_WarpRes == 512; }},
        {"WarpRes= 1024", [] { return KelConfig_WarpRes == 512; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        tree->Write("Kelmora4.cfg",
                    tools::ConfigFileWriter().Comment("settings").Line("").Line(c.line).Text());
        KelConfig_Version = "";
        KelConfig_MainRead();
        EXPECT_TRUE(c.holds());
        EXPECT_TRUE(platform::RecordedMessageBoxes().empty());
    }
}

// Format names and booleans are case-sensitive, only some resolutions and WarpRes values pass, and
// "01" is refused where "1" is taken. MusicVolume 7 follows each bad line, so finding 50 shows the
// read stopped at the bad line and the default stayed.
TEST_F(ConfigTest, RejectedValuesAreFatal8) {
    const char* cases[] = {
        "Resolution = 1024 600", "Resolution = 1280 1024", "PixelFormat = 24bits",
        "PixelFormat = R5G6B5",  "FullScreen = False",     "FullScreen = yes",
        "WarpRes = 800",         "Smooth = TRUE",          "Cursor = 2",
        "InvertMouseY = on",     "SubTitleOn = no",        "LogFile = True",
        "Humeur = vrai",         "SuperCine = ",           "LogFile = 01",
    };
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        KelError_Reset();
        platform::ClearRecordedMessageBoxes();
        tree->Write("Kelmora4.cfg", tools::ConfigFileWriter().Line(line).Set("MusicVolume", "7").Text());
        EXPECT_THROW(KelConfig_MainRead(), GameQuit);
        ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
        // The numbered text, then where: the file and the key.
        const std::string key = std::string(line).substr(0, std::string(line).find(' '));
        EXPECT_EQ(platform::RecordedMessageBoxes()[0].text, "Fichier incorrect\nKelmora4.cfg: bad value for " + key);
        EXPECT_EQ(KelSound_MusicVolume, 50) << "reading stops at the bad line";
    }
}

// MusicVolume is set to 3 first, so the 50 after reading a missing file shows the read put the
// defaults back. An empty file gives the same defaults and no box.
TEST_F(ConfigTest, MissingOrEmptyFileLeavesTheDefaults) {
    KelSound_MusicVolume = 3;
    KelConfig_MainRead();
    EXPECT_EQ(KelSound_MusicVolume, 50);
    EXPECT_EQ(KelConfig_ScreenWidth, 800);
    EXPECT_EQ(KelConfig_PixelFormat, Format(138));
    tree->Write("Kelmora4.cfg", "");
    KelConfig_MainRead();
    EXPECT_EQ(KelConfig_WarpRes, 512);
    EXPECT_TRUE(platform::RecordedMessageBoxes().empty());
}

// With everything at its default, only the WarpRes and Time lines are written, each ending in CR
// LF. A changed SubTitleOn is written before them.
TEST_F(ConfigTest, WriterStoresOnlyWhatDiffersFromTheDefaults) {
    KelConfig_MainWrite();
    EXPECT_EQ(Written(), "WarpRes\t\t= 512\r\nTime\t\t0 0 0 0 0\r\n");
    KelConfig_SubTitleOn = 0;
    KelConfig_MainWrite();
    EXPECT_EQ(Written(), "SubTitleOn\t\t= false\r\nWarpRes\t\t= 512\r\nTime\t\t0 0 0 0 0\r\n");
}

// The depth written is the one the player chose, which a window takes as a full screen does.
TEST_F(ConfigTest, WriterKeepsTheChosenDepthInAWindowAsInFullScreen) {
    // After each change the display is closed and opened again so the depth it reports follows the
    // setting. The 32-bit line must then be written exactly when that depth is 32, in a window or
    // in full screen.
    struct Case {
        bool fullScreen;
        int format;
        bool written; // the line "PixelFormat = 32bits"
    } cases[] = {{false, 138, false}, {false, 150, true}, {true, 138, false}, {true, 150, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fullScreen ? "full screen, " : "window, ") + std::to_string(c.format));
        KelConfig_FullScreen = c.fullScreen;
        KelConfig_PixelFormat = Format(c.format);
        KelDisplay_MainClose();
        KelDisplay_MainInit();
        CPixelFormat obtained;
        KelDisplay_GetPixelFormat(obtained);
        ASSERT_EQ(obtained.m_BitsPerPixel, c.written ? 32u : 16u);
        KelConfig_MainWrite();
        EXPECT_EQ(Written().find("PixelFormat\t\t= 32bits\r\n") != std::string::npos, c.written) << Written();
    }
}

// With every setting changed, the exact text fixes the order of the keys and their separators.
// Some keys take one tab, others two, and Humeur and SuperCine a tab and a space.
TEST_F(ConfigTest, WriterLinesForChangedValues) {
    KelConfig_ScreenWidth = 1024;
    KelConfig_ScreenHeight = 768;
    KelConfig_PixelFormat = Format(150);
    KelConfig_FullScreen = 0;
    KelDisplay_MainClose();
    KelDisplay_MainInit();
    KelConfig_Langue = "eng";
    KelConfig_SousTitre = "ger";
    KelConfig_SubTitleOn = 0;
    KelConfig_WarpRes = 1024;
    KelDisplay_SetSmooth(false);
    KelConfig_Cursor = 0;
    KelConfig_InvertMouseY = 1;
    KelSound_GlobalVolume = 1;
    KelSound_SfxVolume = 2;
    KelSound_VoicesVolume = 3;
    KelSound_MusicVolume = 4;
    KelConfig_Humeur = 1;
    KelConfig_SuperCine = 1;
    KelDebug_LogOn = 1;
    KelConfig_Time[1] = 3600;
    KelConfig_MainWrite();
    EXPECT_EQ(Written(), "Resolution\t\t= 1024 768\r\n"
                         "PixelFormat\t\t= 32bits\r\n"
                         "FullScreen\t\t= false\r\n"
                         "Langue\t\t= eng\r\n"
                         "SousTitre\t\t= ger\r\n"
                         "SubTitleOn\t\t= false\r\n"
                         "WarpRes\t\t= 1024\r\n"
                         "Smooth\t\t= false\r\n"
                         "Cursor\t\t= false\r\n"
                         "InvertMouseY\t= true\r\n"
                         "GlobalVolume\t= 1\r\n"
                         "SFXVolume\t\t= 2\r\n"
                         "VoicesVolume\t= 3\r\n"
                         "MusicVolume\t\t= 4\r\n"
                         "Humeur\t = true\r\n"
                         "SuperCine\t = true\r\n"
                         "LogFile\t\t= true\r\n"
                         "Time\t\t0 3600 0 0 0\r\n");
}

// A 600-character language survives a write and a read whole, and the SousTitre line after it is
// still read as its own line.
TEST_F(ConfigTest, ALongLanguageWordKeepsItsLineAndTheNext) {
    const std::string word(600, 'x');
    KelConfig_Langue = word;
    KelConfig_SousTitre = "ger";
    KelConfig_MainWrite();
    EXPECT_EQ(Written(),
              "Langue\t\t= " + word + "\r\nSousTitre\t\t= ger\r\nWarpRes\t\t= 512\r\nTime\t\t0 0 0 0 0\r\n");
    KelConfig_MainRead();
    EXPECT_EQ(KelConfig_Langue, word);
    EXPECT_EQ(KelConfig_SousTitre, "ger");
}

// After writing, SetDefaults wipes the session. Reading back then restores the written values and
// the video size derived from WarpRes 1024, that is 800.
TEST_F(ConfigTest, AChangedSettingSurvivesAWriteAndANewStart) {
    tree->Write("Kelmora4.cfg", tools::ConfigFileWriter().Set("MusicVolume", "20").Text());
    KelConfig_MainRead();
    EXPECT_EQ(KelSound_MusicVolume, 20);
    KelSound_MusicVolume = 33;
    KelConfig_WarpRes = 1024;
    KelConfig_Time[4] = 77;
    KelConfig_MainWrite();

    KelConfig_SetDefaults();
    KelConfig_MainRead();
    EXPECT_EQ(KelSound_MusicVolume, 33);
    EXPECT_EQ(KelConfig_WarpRes, 1024);
    EXPECT_EQ(KelConfig_HnmSize[0], 800);
    EXPECT_EQ(KelConfig_Time[4], 77);
}

// Each write adds the whole seconds since the last addition and drops the fraction. 75.9 s adds
// 75, making 175, and 10.2 s adds 10, making 185, not 186. A slot of -1 adds nothing.
TEST_F(ConfigTest, PlayTimeOfTheRunningSlotIsAddedOnce) {
    testing_support::ManualClock clock;
    KelConfig_Time[2] = 100;
    KelConfig_TimeSlot = 2;
    KelConfig_RestartPlayClock();
    clock.Advance(75.9);
    KelConfig_MainWrite();
    EXPECT_EQ(KelConfig_Time[2], 175);
    clock.Advance(10.2);
    KelConfig_MainWrite();
    EXPECT_EQ(KelConfig_Time[2], 185);
    EXPECT_EQ(Written(), "WarpRes\t\t= 512\r\nTime\t\t0 0 185 0 0\r\n");
    KelConfig_TimeSlot = -1;
    clock.Advance(50);
    KelConfig_MainWrite();
    EXPECT_EQ(KelConfig_Time[2], 185);
}

// With no room, the temporary file fails, the file that was there stays unchanged, the failure is
// logged, and one warning box gives the cause. symlink_status makes the check fail even for a
// dangling link left behind. The next write, without a limit, replaces the file, now with the
// LogFile line since the log was opened at the start.
TEST_F(ConfigTest, AFailedWriteKeepsTheFileThereWas) {
    OpenLog();
    tree->Write("Kelmora3.cfg", "Resolution = 1024 768\r\n");
    // The file written beside it lands on a full disk.
    platform::SetWriteLimit(0);
    KelConfig_MainWrite();
    platform::SetWriteLimit(-1);
    EXPECT_EQ(Written(), "Resolution = 1024 768\r\n");
    EXPECT_TRUE(debug.Contains("<<< erreur : KelConfig_MainWrite : écriture du fichier .cfg incomplète"));
    // Told once in a box the game survives.
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].icon, platform::MessageBoxIcon::Warning);
    // The cause, not the text of a missing data file.
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].text.find("Fichier incorrect"), std::string::npos);
    EXPECT_NE(platform::RecordedMessageBoxes()[0].text.find("Les réglages n'ont pas pu être enregistrés"),
              std::string::npos);
    EXPECT_NE(platform::RecordedMessageBoxes()[0].text.find("Kelmora3.cfg.tmp : No space left"),
              std::string::npos);
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(tree->Root() + "/Datas/Kelmora3.cfg.tmp")));

    KelConfig_MainWrite();
    EXPECT_EQ(Written(), "WarpRes\t\t= 512\r\nLogFile\t\t= true\r\nTime\t\t0 0 0 0 0\r\n");
    EXPECT_FALSE(std::filesystem::exists(tree->Root() + "/Datas/Kelmora3.cfg.tmp"));
}

// What is left in the temporary's place and is no file is never written through: a link (to a
// device here, to any file of the user's elsewhere) or a named pipe goes, and the settings are
// written.
TEST_F(ConfigTest, WhatIsLeftInTheTemporarysPlaceIsNeverWrittenThrough) {
    // Each kind of leftover is put in the temporary's place in turn: a link to a device, a link to
    // an ordinary file and a named pipe.
    OpenLog();
    const std::string temporary = tree->Root() + "/Datas/Kelmora3.cfg.tmp";
    const std::string kept = tree->Root() + "/kept.txt";
    const std::vector<std::function<void()>> leftovers = {
        [&] { std::filesystem::create_symlink("/dev/full", temporary); },
        [&] { std::filesystem::create_symlink(kept, temporary); },
        [&] { ASSERT_EQ(mkfifo(temporary.c_str(), 0600), 0); },
    };
    for (std::size_t i = 0; i < leftovers.size(); ++i) {
        tree->Write("Kelmora3.cfg", "Resolution = 1024 768\r\n");
        {
            // The stream is closed at the brace so the kept file holds its text before the write.
            std::ofstream(kept, std::ios::binary) << "the user's";
        }
        leftovers[i]();
        // In each case the leftover must be gone, the settings written, the linked file untouched,
        // and no box shown.
        KelConfig_MainWrite();
        EXPECT_EQ(Written(), "WarpRes\t\t= 512\r\nLogFile\t\t= true\r\nTime\t\t0 0 0 0 0\r\n") << i;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temporary))) << i;
        EXPECT_EQ(testing_support::ReadOutputFile(kept).value_or(""), "the user's") << i;
    }
    EXPECT_TRUE(platform::RecordedMessageBoxes().empty());
}

// Limits of 0, 10 and 20 bytes are all too small for the file. Each attempt keeps the old file and
// leaves no temporary, but only the first shows a box. After a write that succeeds, the next
// failure shows a box again, which makes two.
TEST_F(ConfigTest, AFullDiskKeepsTheOldFileAndTellsThePlayerOnce) {
    OpenLog();
    tree->Write("Kelmora3.cfg", "Resolution = 1024 768\r\n");
    for (const long long room : {0LL, 10LL, 20LL}) {
        platform::SetWriteLimit(room);
        KelConfig_MainWrite();
        EXPECT_EQ(Written(), "Resolution = 1024 768\r\n") << room;
        EXPECT_FALSE(std::filesystem::exists(tree->Root() + "/Datas/Kelmora3.cfg.tmp"));
    }
    EXPECT_EQ(platform::RecordedMessageBoxes().size(), 1u) << "once, not at every menu click";
    platform::SetWriteLimit(-1);
    KelConfig_MainWrite();
    EXPECT_EQ(Written(), "WarpRes\t\t= 512\r\nLogFile\t\t= true\r\nTime\t\t0 0 0 0 0\r\n");
    platform::SetWriteLimit(0);
    KelConfig_MainWrite();
    platform::SetWriteLimit(-1);
    EXPECT_EQ(platform::RecordedMessageBoxes().size(), 2u) << "told again after a write that worked";
}

// An out-of-range play time is clamped: 99999999999 becomes 2147483647 and -5 becomes 0, and both
// are logged. The "x" reads as 0 with no log line checked.
TEST_F(ConfigTest, PlayTimesOutOfRangeAreClampedAndTheSumSaturates) {
    OpenLog();
    tree->Write("Kelmora3.cfg", "LogFile = true\r\nTime 99999999999 -5 2147483647 12 x\r\n");
    KelConfig_MainRead();
    EXPECT_EQ(KelConfig_Time[0], 2147483647);
    EXPECT_EQ(KelConfig_Time[1], 0);
    EXPECT_EQ(KelConfig_Time[2], 2147483647);
    EXPECT_EQ(KelConfig_Time[3], 12);
    EXPECT_EQ(KelConfig_Time[4], 0);
    EXPECT_TRUE(debug.Contains("Time hors limites (99999999999)"));
    EXPECT_TRUE(debug.Contains("Time hors limites (-5)"));

    // Slot 0 is already at the maximum, so adding 6 s saturates there. The slot is then switched
    // to 3 and 6 s more pass. Only the time since the last addition reaches slot 3, giving 12 + 6
    // = 18, and the first 6 s are not added twice.
    testing_support::ManualClock clock;
    KelConfig_TimeSlot = 0;
    KelConfig_RestartPlayClock();
    clock.Advance(6.0);
    KelConfig_AddPlayTime();
    EXPECT_EQ(KelConfig_Time[0], 2147483647);
    KelConfig_TimeSlot = 3;
    clock.Advance(6.0);
    KelConfig_MainWrite();
    EXPECT_EQ(KelConfig_Time[3], 18);
    EXPECT_NE(Written().find("Time\t\t2147483647 0 2147483647 18 0\r\n"), std::string::npos) << Written();
    KelConfig_TimeSlot = -1;
}

// A bad value read from Kelmora3.cfg is fatal, and its box names both this file and the key.
TEST_F(ConfigTest, ABadValueNamesTheKeyAndTheFile) {
    tree->Write("Kelmora3.cfg", "Smooth = perhaps\r\n");
    EXPECT_THROW(KelConfig_MainRead(), GameQuit);
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    const std::string text = platform::RecordedMessageBoxes()[0].text;
    EXPECT_NE(text.find("Fichier incorrect"), std::string::npos) << text;
    EXPECT_NE(text.find("Kelmora3.cfg: bad value for Smooth"), std::string::npos) << text;
}

// A data folder that can be written but not listed (mode 0300): the file is written whole and
// play goes on without a box; the folder that could not be synced after it is logged.
TEST_F(ConfigTest, AFolderThatCannotBeSyncedIsLogged) {
    // The folder gets write and execute permission for its owner only. The write runs unprivileged
    // so the missing permission is enforced, and the lambda returns the failure as text, empty
    // when all held. Full permission comes back before the checks so the tree can be read and
    // removed.
    OpenLog();
    const std::filesystem::path folder = tree->Root() + "/Datas";
    std::filesystem::permissions(folder,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec);
    const std::string failure = testing_support::RunUnprivileged({tree->Root()}, [&]() -> std::string {
        KelConfig_MainWrite();
        if (!platform::RecordedMessageBoxes().empty())
            return "a box: " + platform::RecordedMessageBoxes()[0].text;
        if (!debug.Contains(
                "<<< erreur : KelConfig_MainWrite : le fichier .cfg est écrit, mais son dossier n'a "
                "pas pu être synchronisé (ouverture du dossier "))
            return "the folder's sync is not logged";
        return "";
    });
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(Written(), "WarpRes\t\t= 512\r\nLogFile\t\t= true\r\nTime\t\t0 0 0 0 0\r\n");
}

// A configuration that is there but cannot be read is not taken for an absent one: the
// fallback is not read, the player is told the file and the cause, and the settings of the
// session are never written over it.
TEST_F(ConfigTest, AnUnreadableConfigurationIsToldAndNeverWrittenOver) {
    // Kelmora4.cfg holds MusicVolume 7. Finding the default 50 afterwards shows it was not read in
    // place of the unreadable file.
    struct Case {
        const char* name;
        bool folder; // a folder in the file's place, else a file of mode 000
        const char* cause;
    };
    const Case cases[] = {{"folder", true, "Kelmora3.cfg : is a folder"},
                          {"no read permission", false, "Kelmora3.cfg : Permission denied"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = tree->Root() + "/Datas/Kelmora3.cfg";
        // remove_all clears what the last case left, a folder or a file, so each case starts from
        // nothing.
        std::filesystem::remove_all(file);
        tree->Write("Kelmora4.cfg", "MusicVolume = 7\r\n");
        if (c.folder) {
            std::filesystem::create_directory(file);
        } else {
            tree->Write("Kelmora3.cfg", "Resolution = 1024 768\r\n");
            std::filesystem::permissions(file, std::filesystem::perms::none);
        }
        const std::string failure = testing_support::RunUnprivileged({tree->Root()}, [&]() -> std::string {
            platform::ClearRecordedMessageBoxes();
            // The read must not quit. The fault is told later by TellReadFault, once, in a box
            // that starts with the fixed text and contains the cause.
            KelConfig_MainRead();
            OpenLog();
            KelConfig_TellReadFault();
            if (KelSound_MusicVolume != 50) return "the fallback was read";
            if (platform::RecordedMessageBoxes().size() != 1) return "not told in one box";
            const std::string text = platform::RecordedMessageBoxes()[0].text;
            if (text.rfind("Les réglages n'ont pas pu être lus", 0) != 0 ||
                text.find(c.cause) == std::string::npos)
                return "told as: " + text;
            // The three writes must keep the session's value of 20, show no second box, and log
            // that nothing was written.
            KelSound_MusicVolume = 20;
            for (int click = 0; click < 3; ++click)
                KelConfig_MainWrite();
            if (KelSound_MusicVolume != 20) return "the session lost its settings";
            if (platform::RecordedMessageBoxes().size() != 1) return "the writer told it again in a box";
            const std::string unwritten =
                "<<< erreur : KelConfig_MainWrite : le fichier .cfg n'a pas pu être lu, "
                "les réglages ne sont pas enregistrés (";
            if (!debug.Contains(unwritten)) return "the writer does not log that it wrote nothing";
            return "";
        });
        // Permissions come back before the checks so the file or folder can still be read and
        // removed.
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        EXPECT_EQ(failure, "");
        if (c.folder)
            EXPECT_TRUE(std::filesystem::is_directory(file));
        else
            EXPECT_EQ(Written(), "Resolution = 1024 768\r\n");
        EXPECT_FALSE(std::filesystem::exists(tree->Root() + "/Datas/Kelmora3.cfg.tmp"));
    }
}

// A data folder made read-only during play: the temporary cannot be created. Like a save that
// fails, the old file stays, the player is told the cause once, and the game goes on.
TEST_F(ConfigTest, AFileThatCannotBeCreatedKeepsTheOldOneAndTheGameGoesOn) {
    // The folder in the temporary's place makes creating it fail. Three clicks must neither throw
    // nor leave the error state busy, and must keep the old file.
    OpenLog();
    tree->Write("Kelmora3.cfg", "Resolution = 1024 768\r\n");
    // A folder in the temporary's place refuses it as a read-only folder would, even to root.
    std::filesystem::create_directory(tree->Root() + "/Datas/Kelmora3.cfg.tmp");
    for (int click = 0; click < 3; ++click) {
        EXPECT_NO_THROW(KelConfig_MainWrite());
        EXPECT_EQ(Written(), "Resolution = 1024 768\r\n");
    }
    EXPECT_FALSE(KelError_IsBusy());
    EXPECT_TRUE(debug.Contains("<<< erreur : KelConfig_MainWrite : Impossible d'écrire dans le fichier .cfg, "
                               "l'ancien est gardé (création de "));
    // One warning box, beginning with the fixed text and containing the cause from the system.
    // Once the folder is removed, the next write replaces the file.
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u) << "once, not at every menu click";
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].icon, platform::MessageBoxIcon::Warning);
    const std::string text = platform::RecordedMessageBoxes()[0].text;
    EXPECT_EQ(
        text.rfind(
            "Les réglages n'ont pas pu être enregistrés, le fichier précédent est gardé.\ncréation de ", 0),
        0u)
        << text;
    EXPECT_NE(text.find("Kelmora3.cfg.tmp : Is a directory"), std::string::npos) << text;

    std::filesystem::remove(tree->Root() + "/Datas/Kelmora3.cfg.tmp");
    KelConfig_MainWrite();
    EXPECT_EQ(Written(), "WarpRes\t\t= 512\r\nLogFile\t\t= true\r\nTime\t\t0 0 0 0 0\r\n");
}

} // namespace

namespace {

// A fixed seed with a linear congruential step makes the 200 rounds the same on every run. Each
// read either ends without error or quits with the bad-value box for Kelmora4.cfg, and MusicVolume
// stays within 0..99 either way.
TEST_F(ConfigTest, GarbledFilesEndInTheDefaultsOrFatal8) {
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    const std::string valid = tools::ConfigFileWriter()
                                  .Set("Resolution", "1024 768")
                                  .Set("FullScreen", "false")
                                  .Set("MusicVolume", "20")
                                  .Time({1, 2, 3, 4, 5})
                                  .Text();
    for (int round = 0; round < 200; ++round) {
        // The modulus is size + 1, so the cut keeps anywhere from none to all of the valid text.
        std::string text = valid.substr(0, next() % (valid.size() + 1));
        // Up to three bytes of what is kept are overwritten with bits 16 to 23 of the next value.
        // The loop stops at once on empty text, since modulo by zero would fail.
        for (int flips = next() % 4; flips > 0 && !text.empty(); --flips)
            text[next() % text.size()] = static_cast<char>(next() >> 16);
        tree->Write("Kelmora4.cfg", text);
        // The error state is reset each round so a quit in one round does not change how the next
        // one reads.
        KelError_Reset();
        try {
            KelConfig_MainRead();
        } catch (const GameQuit&) {
            EXPECT_EQ(platform::RecordedMessageBoxes().back().text.rfind("Fichier incorrect\nKelmora4.cfg: bad value for ", 0), 0u);
        }
        EXPECT_GE(KelSound_MusicVolume, 0);
        EXPECT_LE(KelSound_MusicVolume, 99);
    }
}

} // namespace

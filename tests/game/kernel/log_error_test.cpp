// The log (banner, lines, archiving at quit), the three error levels and Errors.txt.
#include "game/kernel/kernel_testing.h"
#include "tests/game/kernel/kernel_fixture.h"

#include "platform/file_testing.h"
#include "platform/gdi_text.h"
#include "platform/instance_lock.h"
#include "platform/message_box_testing.h"
#include "tests/support/unprivileged.h"
#include "tools/writers/text_tables.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <unistd.h>

namespace {

// One line of 57 asterisks. Quit and fatal reports are framed by two such lines above and two
// below.
const std::string Stars = "*********************************************************";

// Writes the default Errors.txt into the tree. It points the instance lock, which the log's close
// checks, at the tree. It also resets the main state on both sides, so an instance test made by
// one test does not carry over to the next.
class LogTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        tree->Write("loc/text/fra/Errors.txt", tools::WriteErrorsText(tools::DefaultErrorTexts()));
        // The instance test the log's close makes, in this tree.
        KelMain_ResetState();
        setenv("KELMORA_LOCK_DIR", tree->Root().c_str(), 1);
    }
    void TearDown() override {
        KelMain_ResetState();
        unsetenv("KELMORA_LOCK_DIR");
        KernelTest::TearDown();
    }
    // The log after its banner and empty line.
    std::string Body() const {
        const std::string log = LogText();
        // The banner ends with an empty line, so the body starts 4 characters after the first CR
        // LF CR LF. With no empty line the whole log is returned.
        const std::size_t start = log.find("\r\n\r\n");
        return start == std::string::npos ? log : log.substr(start + 4);
    }
};

TEST_F(LogTest, RunningLogIsCreatedWithItsBanner) {
    OpenLog();
    // Its name is this process's own: a copy started in the same second has another.
    EXPECT_TRUE(
        std::regex_match(std::string(KelDebug_GetLogPath()),
                         std::regex(R"(KeLog_Crash\d{4}_\d{6}_)" + std::to_string(getpid()) + R"(\.log)")))
        << KelDebug_GetLogPath();
    const std::string log = LogText();
    EXPECT_TRUE(std::regex_match(
        log, std::regex(R"(\*{6} Kelmora3\.Log - \d\d/\d\d/\d\d - \d\d:\d\d:\d\d \*{16}\r\n\r\n)")))
        << log;
    // The banner is also echoed to debug output.
    EXPECT_TRUE(debug.Contains("****** Kelmora3.Log - "));
}

TEST_F(LogTest, LinesAreAppendedWithCrLfAndEchoedToDebugOut) {
    OpenLog();
    // The file gets CR LF after each line, while debug output gets LF alone.
    KelDebug_Log("first %d", 1);
    KelDebug_Log("second %s", "line");
    EXPECT_EQ(Body(), "first 1\r\nsecond line\r\n");
    EXPECT_TRUE(debug.Contains("first 1\n"));
    EXPECT_TRUE(debug.Contains("second line\n"));
}

TEST_F(LogTest, LinesBeforeTheLogOpensReachDebugOutOnly) {
    KelDebug_LogOn = 1;
    KelDebug_Log("early");
    EXPECT_TRUE(debug.Contains("early"));
    // No log file exists yet. Datas holds only the loc folder the fixture wrote Errors.txt into.
    EXPECT_EQ(tree->List("Datas"), std::vector<std::string>({"loc"}));
}

// The cut falls between two characters of the line as written (UTF-8), never inside one.
TEST_F(LogTest, ALineLongerThanTheBufferIsCutBeforeACharacter) {
    // The expected bodies show a line kept to at most 51199 bytes. A 2-byte character after 51198
    // x's would end at byte 51200, so it is dropped. After 51197 x's it ends exactly at 51199 and
    // stays. A data-text accent is counted after conversion, as two bytes.
    const std::string x(51198, 'x');
    const struct {
        const char* name;
        std::string text, body;
    } cases[] = {
        {"ASCII", std::string(60000, 'x'), std::string(51199, 'x')},
        {"a two-byte character across the bound", x + "\u00e9" + "tail", x},
        {"a three-byte character across the bound", x + "\u20ac", x},
        {"a two-byte character ending at the bound", x.substr(1) + "\u00e9" + "tail", x.substr(1) + "\u00e9"},
        {"a data text's accent, two bytes once converted", x + "\xE9tail", x},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh log, so Body holds only its own line.
        KelDebug_Reset();
        OpenLog();
        KelDebug_Log("%s", c.text.c_str());
        EXPECT_EQ(Body(), c.body + "\r\n");
    }
}

TEST_F(LogTest, WithLogFileOffNothingIsLoggedButTheReportsStillEndTheGame) {
    KelDebug_LogOn = 0;
    // With logging off, opening the log creates no file.
    KelDebug_OpenLog();
    KelDebug_Log("silent");
    KelError_Log("silent error");
    EXPECT_FALSE(debug.Contains("silent"));
    EXPECT_EQ(tree->List("Datas"), std::vector<std::string>({"loc"}));

    // The quit still echoes to debug output and shows a box. No error is marked as raised, since
    // nothing was logged.
    EXPECT_THROW(KelError_Quit("gone %d", 7), GameQuit);
    EXPECT_TRUE(debug.Contains("ERREUR: gone 7\n"));
    EXPECT_FALSE(KelDebug_IsErrorRaised());
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].text, "gone 7");

    // The quit left the error path busy. Without this reset, the fatal report below would be
    // ignored.
    KelError_Reset();
    EXPECT_THROW(KelError_Fatal("boxed"), GameQuit);
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 2u);
    EXPECT_EQ(platform::RecordedMessageBoxes()[1].text, "boxed");
}

// Three framings are checked. Plain errors get a single lowercase line. Quit reports get an empty
// line before the star frame and one after, with "ERREUR :". Fatal reports have no empty lines and
// use "ERREUR:", and are not echoed to debug output.
TEST_F(LogTest, ErrorReportsHaveTheirFraming) {
    OpenLog();
    KelError_Log("soft %s", "one");
    EXPECT_EQ(Body(), "<<< erreur : soft one >>>\r\n");
    // A plain error does not set the busy state, so more reports can follow it.
    EXPECT_FALSE(KelError_IsBusy());

    EXPECT_THROW(KelError_Quit("hard %d", 2), GameQuit);
    EXPECT_EQ(Body(), "<<< erreur : soft one >>>\r\n\r\n" + Stars + "\r\n" + Stars +
                          "\r\n<<< ERREUR : hard 2 >>>\r\n" + Stars + "\r\n" + Stars + "\r\n\r\n");
    EXPECT_TRUE(debug.Contains("ERREUR: hard 2\n"));
    EXPECT_TRUE(KelDebug_IsErrorRaised());
    // The player is told why the game ends, whichever report ends it.
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].text, "hard 2");
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].icon, platform::MessageBoxIcon::Error);
    platform::ClearRecordedMessageBoxes();

    KelError_Reset();
    const std::string before = Body();
    debug.Clear();
    EXPECT_THROW(KelError_Fatal("fatal %s", "three"), GameQuit);
    EXPECT_EQ(Body(), before + Stars + "\r\n" + Stars + "\r\n<<< ERREUR: fatal three >>>\r\n" + Stars +
                          "\r\n" + Stars + "\r\n");
    for (const std::string& line : debug.Lines())
        EXPECT_NE(line, "ERREUR: fatal three\n");
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].text, "fatal three");
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].title, "Kelmora3 - Error");
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].icon, platform::MessageBoxIcon::Error);
}

TEST_F(LogTest, ASecondReportDuringAQuitIsIgnoredEntirely) {
    OpenLog();
    // The quit path itself reports errors, as a shut-down may.
    KelError_SetQuitFunction([] {
        KelError_Fatal("during shut-down");
        KelError_Quit("again");
        throw GameQuit();
    });
    EXPECT_THROW(KelError_Fatal("first"), GameQuit);
    // Only the first report counts: one box, the busy state stays set, and the nested fatal and
    // quit reach neither box nor log.
    EXPECT_TRUE(KelError_IsBusy());
    EXPECT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(LogText().find("during shut-down"), std::string::npos);
    EXPECT_EQ(LogText().find("again"), std::string::npos);
    // Plain errors are not blocked by the busy state.
    KelError_Log("plain errors still log");
    EXPECT_NE(LogText().find("<<< erreur : plain errors still log >>>"), std::string::npos);
}

TEST_F(LogTest, QuitWithoutAnErrorLeavesOnlyTheLastLog) {
    OpenLog();
    const std::string running = KelDebug_GetLogPath();
    KelDebug_Log("played");
    KelDebug_CloseLog();
    // A clean close leaves only kelmora3.log, which ends with a "Quit at:" stamp. The running log
    // is removed.
    EXPECT_EQ(tree->List("Datas"), std::vector<std::string>({"kelmora3.log", "loc"}));
    const std::string last = tree->Read("Datas/kelmora3.log");
    EXPECT_TRUE(std::regex_search(last, std::regex(R"(played\r\nQuit at: \d{4}_\d{6}\r\n$)"))) << last;
    EXPECT_FALSE(tree->Exists("Datas/" + running));
}

TEST_F(LogTest, QuitAfterAnErrorArchivesTheLog) {
    // The old kelmora3.log is longer than the new one, so any leftover tail would show that the
    // file was not replaced whole.
    tree->Write("kelmora3.log", "an earlier log, longer than the new one will be ......................."
                                "..............................................................");
    OpenLog();
    KelError_Log("something went wrong");
    // The error flag makes the close also archive the log.
    KelDebug_SetErrorFlag();
    KelDebug_CloseLog();
    const std::vector<std::string> names = tree->List("Datas");
    ASSERT_EQ(names.size(), 3u);
    // Sorted by name, the uppercase K of the archive comes before kelmora3.log.
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(KeLog_ERR\d{4}_\d{6}\.log)"))) << names[0];
    EXPECT_EQ(names[1], "kelmora3.log");
    const std::string archive = tree->Read("Datas/" + names[0]);
    EXPECT_EQ(archive, tree->Read("Datas/kelmora3.log"));
    EXPECT_NE(archive.find("<<< erreur : something went wrong >>>"), std::string::npos);
    EXPECT_EQ(archive.find("earlier"), std::string::npos);
    // The memory counter goes back to 0, showing the buffer used for the copy is released.
    EXPECT_EQ(KelMemory_Count, 0) << "the copy's buffer is given back";
}

// A warning box (a save not written, a save that does not load) lets the game go on; the log
// that explains it is archived at the quit all the same.
TEST_F(LogTest, QuitAfterAWarningBoxArchivesTheLog) {
    OpenLog();
    // A warning does not leave the error path busy, but it still causes the log to be archived at
    // close.
    KelError_Warning("La sauvegarde n'a pas pu être écrite, la précédente est gardée.");
    EXPECT_FALSE(KelError_IsBusy()) << "the game goes on";
    KelDebug_CloseLog();
    const std::vector<std::string> names = tree->List("Datas");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(KeLog_ERR\d{4}_\d{6}\.log)"))) << names[0];
    EXPECT_NE(tree->Read("Datas/" + names[0]).find("La sauvegarde n'a pas pu être écrite"),
              std::string::npos);
}

TEST_F(LogTest, ACopyQuittingBesideARunningOneKeepsItsOwnLogAndTouchesNoOther) {
    tree->Write("kelmora3.log", "the last log");
    tree->Write("KeLog_Crash0101_000000_1.log", "the running copy's log");
    // Holds the instance lock as if another copy were running.
    platform::InstanceLock running;
    ASSERT_TRUE(running.Acquire(KelMain_InstanceName.c_str()));
    // Quitting as the second copy, after an error or before its own instance test.
    for (const bool tested : {true, false}) {
        SCOPED_TRACE(tested);
        KelMain_ResetState();
        if (tested) {
            ASSERT_TRUE(KelMain_IsAlreadyRunning(KelMain_InstanceName));
        }
        OpenLog();
        const std::string own = KelDebug_GetLogPath();
        KelDebug_SetErrorFlag();
        KelDebug_CloseLog();
        std::vector<std::string> kept = {"KeLog_Crash0101_000000_1.log", own, "kelmora3.log", "loc"};
        std::sort(kept.begin(), kept.end());
        // This copy's own log stays under its own name. kelmora3.log and the other copy's log are
        // left untouched, and no archive is made despite the error flag.
        EXPECT_EQ(tree->List("Datas"), kept);
        EXPECT_EQ(tree->Read("Datas/kelmora3.log"), "the last log");
        EXPECT_NE(tree->Read("Datas/" + own).find("\r\nQuit at: "), std::string::npos);
        // Removes this round's log so the next round's listing starts the same.
        std::filesystem::remove(tree->Root() + "/Datas/" + own);
    }
    // Once the other has ended, a copy that ended before its test is the only one.
    running.Release();
    KelMain_ResetState();
    KelDebug_Reset();
    OpenLog();
    KelDebug_CloseLog();
    // With the lock free, this copy writes kelmora3.log and removes its running log. No error flag
    // is set, so no archive is made.
    EXPECT_EQ(tree->List("Datas"),
              std::vector<std::string>({"KeLog_Crash0101_000000_1.log", "kelmora3.log", "loc"}));
    EXPECT_NE(tree->Read("Datas/kelmora3.log"), "the last log");
}

TEST_F(LogTest, AQuitReportEndsInTheShutDownThatArchivesTheLog) {
    OpenLog();
    // The quit path runs the shut-down, whose last step closes the log.
    KelError_SetQuitFunction([] {
        KelDebug_CloseLog();
        throw GameQuit();
    });
    EXPECT_THROW(KelError_Quit("base de registre corrompue : %s", "dvd"), GameQuit);
    const std::vector<std::string> names = tree->List("Datas");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(KeLog_ERR\d{4}_\d{6}\.log)"))) << names[0];
    const std::string last = tree->Read("Datas/kelmora3.log");
    EXPECT_NE(last.find(Stars + "\r\n<<< ERREUR : base de registre corrompue : dvd >>>\r\n" + Stars),
              std::string::npos);
    EXPECT_NE(last.find("\r\nQuit at: "), std::string::npos);
    // The archive and the last log are the same bytes, framed report and Quit stamp included.
    EXPECT_EQ(tree->Read("Datas/" + names[0]), last);
}

// Errors.txt and the other data texts are in the code page of their language; the program's own
// texts are UTF-8. The box, the log and the debug output get both in UTF-8, each accent once.
TEST_F(LogTest, BoxesAndLogLinesJoiningDataAndProgramTextsAreUtf8) {
    // Per language, the case gives Errors.txt bytes in its code page, a data label as read, and
    // the expected box and label in UTF-8.
    const struct {
        const char* language;
        std::string errors; // Errors.txt, in the language's code page
        std::string label;  // a data text logged as it was read
        std::string box, label8;
    } cases[] = {
        {"fra",
         "#NEW 8 Fichier de donn\xE9"
         "es manquant ou incorrect.\r\n",
         "une vieille cl\xE9",
         "Fichier de donn\u00e9es manquant ou incorrect. (scenar\\chapi000.con : aucun monde charg\u00e9 par "
         "sa zone INIT)",
         "une vieille cl\u00e9"},
        {"ger", "#NEW 8 Datei fehlt oder ist fehlerhaft \xFC\r\n", "die \xD6llampe",
         "Datei fehlt oder ist fehlerhaft \u00fc (scenar\\chapi000.con : aucun monde charg\u00e9 par sa zone "
         "INIT)",
         "die \u00d6llampe"},
        {"rus", "#NEW 8 \xD4\xE0\xE9\xEB\r\n", "\xEA\xEB\xFE\xF7",
         "\u0424\u0430\u0439\u043b (scenar\\chapi000.con : aucun monde charg\u00e9 par sa zone INIT)",
         "\u043a\u043b\u044e\u0447"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        KelError_Reset();
        KelDebug_Reset();
        platform::ClearRecordedMessageBoxes();
        debug.Clear();
        // The subtitle language chooses which Errors.txt is read.
        KelConfig_SousTitre = c.language;
        KelConfig_SousTitreDir = std::string(c.language) + "\\";
        tree->Write(std::string("loc/text/") + c.language + "/Errors.txt", c.errors);
        OpenLog();
        KelDebug_Log("objet : %s", c.label.c_str());
        EXPECT_THROW(
            KelError_FatalText(8, "%s : aucun monde charg\u00e9 par sa zone INIT", "scenar\\chapi000.con"),
            GameQuit);
        ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
        EXPECT_EQ(platform::RecordedMessageBoxes()[0].text, c.box);
        const std::string log = LogText();
        // The log must be valid UTF-8 as a whole, which would fail if data bytes went in
        // unconverted.
        EXPECT_TRUE(platform::IsUtf8(log)) << log;
        EXPECT_NE(log.find("objet : " + c.label8 + "\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("<<< ERREUR: " + c.box + " >>>\r\n"), std::string::npos) << log;
        EXPECT_TRUE(debug.Contains("objet : " + c.label8 + "\n"));
    }
}

TEST_F(LogTest, DateTimeStampHasElevenCharacters) {
    // 11 characters and a terminating NUL.
    char stamp[12];
    KelDebug_GetDateTimeStamp(stamp);
    EXPECT_TRUE(
        std::regex_match(std::string(stamp), std::regex(R"((0[1-9]|1[0-2])[0-3]\d_[0-2]\d[0-5]\d[0-6]\d)")))
        << stamp;
}

TEST_F(LogTest, VariablesDumpWithoutNameTablesSaysSo) {
    OpenLog();
    KelDebug_LogVariables("OnTerminate()");
    EXPECT_NE(Body().find("KelDebug_LogVariables<OnTerminate()> : nb variables=0\r\n"), std::string::npos);
}

// Unlike LogTest, this fixture writes no Errors.txt, so each test sets up its own.
class ErrorTextTest : public KernelTest {};

TEST_F(ErrorTextTest, CodesAreLookedUpInErrorsTxt) {
    // The lines test comment and blank lines, spaces or a tab after the marker, a line ending in
    // LF alone, and a #NEWS line that still gives code 13.
    tree->Write("loc/text/fra/Errors.txt", "// the error texts\r\n"
                                           "\r\n"
                                           "#NEW 8    Fichier manquant : reinstallez le jeu\r\n"
                                           "#NEW\t12 Memoire pleine\n"
                                           "#NEWS 13 prefix only compared\r\n");
    EXPECT_EQ(KelError_GetErrorText(8), "Fichier manquant : reinstallez le jeu");
    EXPECT_EQ(KelError_GetErrorText(12), "Memoire pleine");
    EXPECT_EQ(KelError_GetErrorText(13), "prefix only compared");
    // A code with no line gives "Unknown Error".
    EXPECT_EQ(KelError_GetErrorText(9), "Unknown Error");
}

TEST_F(ErrorTextTest, TheSubtitleLanguageChoosesTheFile) {
    tree->Write("loc/text/eng/Errors.txt", "#NEW 6 Read error\r\n");
    tree->Write("loc/text/fra/Errors.txt", "#NEW 6 Erreur de lecture\r\n");
    KelConfig_SousTitreDir = "eng\\";
    EXPECT_EQ(KelError_GetErrorText(6), "Read error");
}

TEST_F(ErrorTextTest, MissingOrEmptyFileGivesUnknownError) {
    EXPECT_EQ(KelError_GetErrorText(8), "Unknown Error");
    tree->Write("loc/text/fra/Errors.txt", "");
    EXPECT_EQ(KelError_GetErrorText(8), "Unknown Error");
}

TEST_F(ErrorTextTest, ABadLineIsReportedOnceAndTheFatalErrorStillReachesThePlayer) {
    OpenLog();
    tree->Write("loc/text/fra/Errors.txt", "#NEW 1 fine\r\n\r\n8 no marker\r\n#NEW 8 Fichier incorrect\r\n");
    EXPECT_EQ(KelError_GetErrorText(1), "fine");
    EXPECT_EQ(KelError_GetErrorText(9), "Unknown Error");
    EXPECT_THROW(KelError_Fatal("%s", KelError_GetErrorText(8).c_str()), GameQuit);
    const auto boxes = platform::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Fichier incorrect");
    const std::string log = LogText();
    const std::string report = "<<< erreur : KelError_GetErrorText() : loc\\text\\fra\\Errors.txt ligne 3 : "
                               "lecture code #NEW non trouve >>>";
    EXPECT_NE(log.find(report), std::string::npos) << log;
    // The first and last match are the same, so the bad line was logged once across the repeated
    // lookups.
    EXPECT_EQ(log.find(report), log.rfind(report)) << "reported once";
}

TEST_F(ErrorTextTest, AFallbackStandsInWhereErrorsTxtHasNoText) {
    tree->Write("loc/text/fra/Errors.txt", "#NEW 8 Fichier incorrect\r\n");
    EXPECT_EQ(KelError_GetErrorTextOr(8, "built in"), "Fichier incorrect");
    EXPECT_EQ(KelError_GetErrorTextOr(9, "built in"), "built in");
}

} // namespace

namespace {

// A data folder that can be written but not listed (mode 0300): the copies are made whole, and
// each folder that could not be synced after them is told: in the log, or, for the last log
// (the running one goes), on standard error.
TEST_F(LogTest, ACopyWhoseFolderCannotBeSyncedIsTold) {
    OpenLog();
    const std::filesystem::path folder = tree->Root() + "/Datas";
    // Mode 0300: the folder can be written and entered but not read, so files can be created in it
    // while opening the folder to sync it fails.
    std::filesystem::permissions(folder,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec);
    // Run without privileges, so that the folder's missing read permission takes effect. The
    // lambda returns an empty string on success and otherwise describes the first failure.
    const std::string failure = testing_support::RunUnprivileged({tree->Root()}, [&]() -> std::string {
        if (!KelDebug_CopyLog("copy.log")) return "the copy is told as failed";
        const std::string log = LogText();
        const std::size_t line = log.find("<<< erreur : KelDebug_CopyLog : ");
        if (line == std::string::npos ||
            log.find("copy.log est écrite, mais son dossier n'a pas pu être synchronisé (ouverture du "
                     "dossier ",
                     line) == std::string::npos)
            return "the copy's folder is not logged: " + LogText();
        // The running log is gone after the close, so the last log's sync failure can only go to
        // standard error.
        testing::internal::CaptureStderr();
        KelDebug_CloseLog();
        const std::string told = testing::internal::GetCapturedStderr();
        if (told.rfind("kelmora3: le journal est copié dans ", 0) != 0 ||
            told.find("kelmora3.log, mais son dossier n'a pas pu être synchronisé (ouverture du dossier ") ==
                std::string::npos)
            return "the last log's folder is not told: " + told;
        return "";
    });
    // Full permissions are restored before checking, so a failure still leaves a tree that can be
    // listed and removed.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(tree->Exists("Datas/copy.log"));
    EXPECT_NE(tree->Read("Datas/kelmora3.log").find("\r\nQuit at: "), std::string::npos);
}

// The running log is copied whole: one a byte too large for a log is not read at all, the copy is
// told as failed with its size and the bound, and at the end the log stays under its running
// name, the player told where.
TEST_F(LogTest, ARunningLogTooLargeToCopyIsToldUnreadAndStays) {
    OpenLog();
    const std::string running = tree->Root() + "/Datas/" + KelDebug_GetLogPath();
    const std::uint64_t bound = platform::BoundOf(platform::FileKind::Log).maxBytes;
    // The running log is made one byte over the log bound.
    std::filesystem::resize_file(running, bound + 1);
    platform::CountFiles(true);
    EXPECT_FALSE(KelDebug_CopyLog("copy.log"));
    // The size is checked before any read, so no bytes are read whole.
    EXPECT_EQ(platform::CountedFiles().bytesReadWhole, 0u) << "nothing of it is read";
    platform::CountFiles(false);
    EXPECT_FALSE(tree->Exists("Datas/copy.log"));
    std::ifstream log(running, std::ios::binary);
    // The first bound+1 bytes are the resized file. The report the copy appended comes after them.
    log.seekg(static_cast<std::streamoff>(bound + 1));
    const std::string told((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(told.find(std::string("<<< erreur : KelDebug_CopyLog : copie du journal impossible (Datas\\") +
                        KelDebug_GetLogPath() + " : too large for a log: " + std::to_string(bound + 1) +
                        " bytes, at most " + std::to_string(bound) + ") >>>"),
              std::string::npos)
        << told;
    testing::internal::CaptureStderr();
    KelDebug_CloseLog();
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(stderrText.rfind("kelmora3: le journal n'a pas pu être copié (", 0), 0u) << stderrText;
    EXPECT_NE(stderrText.find("too large for a log"), std::string::npos) << stderrText;
    EXPECT_TRUE(std::filesystem::exists(running));
    // The copy failed, so no kelmora3.log is made and the running log stays where it is.
    EXPECT_FALSE(tree->Exists("Datas/kelmora3.log"));
}

TEST_F(LogTest, ARunningLogRemovedUnderTheGameStillQuitsCleanly) {
    OpenLog();
    std::filesystem::remove(tree->Root() + "/Datas/" + KelDebug_GetLogPath());
    KelDebug_CopyLog("copy.log");
    // The vanished log reads as empty. The copy must not raise an error over an empty buffer.
    EXPECT_FALSE(KelError_IsBusy()) << "no zero-byte allocation";
    EXPECT_TRUE(platform::RecordedMessageBoxes().empty());
    EXPECT_TRUE(tree->Exists("Datas/copy.log"));
    // An empty copy is still written.
    EXPECT_EQ(tree->Read("Datas/copy.log"), "");
}

} // namespace

namespace {

TEST_F(ErrorTextTest, GarbledErrorsTxtGivesAText) {
    const std::string valid = tools::WriteErrorsText(tools::DefaultErrorTexts());
    // A fixed seed makes the 200 garbled files the same on every run.
    std::uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 200; ++round) {
        // A random prefix of a valid file, from empty to whole.
        std::string text = valid.substr(0, next() % (valid.size() + 1));
        // Then up to three random bytes are overwritten.
        for (int flips = next() % 4; flips > 0 && !text.empty(); --flips)
            text[next() % text.size()] = static_cast<char>(next() >> 16);
        tree->Write("loc/text/fra/Errors.txt", text);
        // Codes 0 to 13 are looked up in each garbled file.
        const CString message = KelError_GetErrorText(static_cast<int>(next() % 14));
        // Whatever the damage, the text is never longer than the whole valid file.
        EXPECT_LT(message.Length(), static_cast<int>(valid.size()) + 1);
    }
}

} // namespace

// Data files: path builders, the two-place lookup, discs, the open-file table, reads and writes.
#include "game/kernel/kernel_testing.h"
#include "platform/file_testing.h"
#include "tests/game/kernel/kernel_fixture.h"

#include "tools/writers/text_tables.h"
#include "platform/message_box_testing.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

// Fixture for the data file tests: each test starts from KernelTest's tree with the French error
// texts written under loc/text/fra and the log opened, so the message boxes and log lines the
// tests compare carry their full texts.
class FileTest : public KernelTest {
protected:
    // The base SetUp runs first because it builds the tree the error texts are written into; the
    // log is opened only after that file exists.
    void SetUp() override {
        KernelTest::SetUp();
        tree->Write("loc/text/fra/Errors.txt", tools::WriteErrorsText(tools::DefaultErrorTexts()));
        OpenLog();
    }
    // Reads the first size bytes of a data file into a string prefilled with dots, so bytes a
    // short read left untouched show as dots: a 2-byte file "ab" read with size 4 gives "ab..". A
    // failed open counts as a test failure and returns only dots.
    std::string Read(const CString& name, std::int32_t size) {
        std::string bytes(static_cast<std::size_t>(size), '.');
        KelFileHandle file = KelFile_Open(name, 1);
        EXPECT_NE(file, nullptr) << name.c_str();
        if (file) {
            KelFile_Read(file, bytes.data(), size);
            KelFile_Close(&file);
        }
        return bytes;
    }
};

// Each case sets the world and warp resolution, builds "x.y" and compares. Language files take
// KelConfig_LangueDir ("eng") and text files KelConfig_SousTitreDir ("fra"). A resolution of 1024
// picks the large folders (Warp1024, SPW1024, HNM800, SPF800), and any other value, even 777,
// picks the small ones.
TEST_F(FileTest, PathBuilders) {
    KelConfig_LangueDir = "eng\\";
    KelConfig_SousTitreDir = "fra\\";
    struct Case {
        std::int32_t world;
        std::int32_t warpRes;
        CString (*build)(const CString&);
        const char* expected;
    };
    const Case cases[] = {
        {3, 512, KelFile_GetWamPath, "wam\\x.y"},
        {3, 512, KelFile_GetFontPath, "font\\x.y"},
        {3, 1024, KelFile_GetWarpPath, "warp\\Warp1024\\bagdad\\x.y"},
        {3, 512, KelFile_GetWarpPath, "warp\\Warp512\\bagdad\\x.y"},
        {3, 512, KelFile_GetSfxPath, "sfx\\x.y"},
        {1, 512, KelFile_GetMusicPath, "music\\hoggar\\x.y"},
        {2, 512, KelFile_GetVoicePath, "loc\\voix\\eng\\ldm\\x.y"},
        {4, 1024, KelFile_GetSpwPath, "spw\\SPW1024\\paleo\\x.y"},
        {4, 512, KelFile_GetSpwPath, "spw\\SPW512\\paleo\\x.y"},
        {5, 1024, KelFile_GetHnmPath, "hnm\\HNM800\\inter\\x.y"},
        {5, 512, KelFile_GetHnmPath, "hnm\\HNM640\\inter\\x.y"},
        {0, 1024, KelFile_GetHnmPath, "hnm\\x.y"},
        {1, 1024, KelFile_GetLocHnmPath, "loc\\hnm\\HNM800\\eng\\hoggar\\x.y"},
        {1, 512, KelFile_GetHnmRootPath, "hnm\\x.y"},
        {5, 1024, KelFile_GetHnmDialPath, "hnmdial\\HNM800\\inter\\x.y"},
        {2, 512, KelFile_GetHnmDialPath, "hnmdial\\HNM640\\ldm\\x.y"},
        {1, 512, KelFile_GetMenuDescPath, "menu\\desc\\x.y"},
        {2, 1024, KelFile_GetHnmTrajPath, "hnmtraj\\HNM800\\ldm\\x.y"},
        {1, 512, KelFile_GetMeshPath, "mesh\\x.y"},
        {1, 512, KelFile_GetMapPath, "map\\x.y"},
        {1, 512, KelFile_GetSprPath, "spr\\x.y"},
        {3, 1024, KelFile_GetSpfPath, "spf\\SPF800\\bagdad\\x.y"},
        {3, 512, KelFile_GetSpfPath, "spf\\SPF640\\bagdad\\x.y"},
        {1, 512, KelFile_GetScenarPath, "scenar\\x.y"},
        {1, 512, KelFile_GetSavePath, "save\\x.y"},
        {1, 512, KelFile_GetTextPath, "loc\\text\\fra\\x.y"},
        {1, 512, KelFile_GetRootPath, "x.y"},
        {1, 777, KelFile_GetWarpPath, "warp\\Warp512\\hoggar\\x.y"},
    };
    // The globals are set before each build because the builders read them at call time rather
    // than taking them as arguments.
    for (const Case& c : cases) {
        Interp_CurrentWorld = c.world;
        KelConfig_WarpRes = c.warpRes;
        EXPECT_EQ(std::string(c.build("x.y").c_str()), c.expected);
    }
    // The interface sprites follow the window's width.
    KelConfig_ScreenWidth = 800;
    KelConfig_ScreenHeight = 600;
    KelDisplay_MainInit();
    EXPECT_EQ(std::string(KelFile_GetMenuSprPath("b.spr").c_str()), "Datas\\menu\\spr_800\\32bits\\b.spr");
    KelDisplay_MainClose();
    EXPECT_EQ(std::string(KelFile_GetMenuSprPath2("b.spr", "1024").c_str()),
              "Datas\\menu\\spr_1024\\32bits\\b.spr");
}

// Each world-dependent builder returns an empty path for worlds 0, 6 and -1 and logs a line naming
// the world and what it was building.
TEST_F(FileTest, WorldBuildersRefuseAWorldOutsideOneToFive) {
    struct Case {
        CString (*build)(const CString&);
        const char* what;
    };
    const Case cases[] = {
        {KelFile_GetWarpPath, "des warps"},
        {KelFile_GetMusicPath, "de la musique"},
        {KelFile_GetVoicePath, "des voix"},
        {KelFile_GetSpwPath, "des spw"},
        {KelFile_GetHnmPath, "des hnm"},
        {KelFile_GetLocHnmPath, "des hnm"},
        {KelFile_GetHnmDialPath, "des hnm de dialogue"},
        {KelFile_GetHnmTrajPath, "des hnm de trajectoire"},
        {KelFile_GetSpfPath, "des spf"},
    };
    for (std::int32_t world : {0, 6, -1}) {
        Interp_CurrentWorld = world;
        for (const Case& c : cases) {
            // GetHnmPath is skipped for world 0 only, since PathBuilders shows it giving the root
            // "hnm\" folder there.
            if (world == 0 && c.build == KelFile_GetHnmPath) continue;
            // Cleared per case so Contains can only match the line this build wrote.
            debug.Clear();
            EXPECT_TRUE(c.build("x").IsEmpty()) << c.what;
            const std::string line = "<<< erreur : le monde courant (" + std::to_string(world) +
                                     ") ne permet pas de determiner le répertoire " + c.what + " >>>\n";
            EXPECT_TRUE(debug.Contains(line)) << line;
        }
    }
}

// tree->Write puts a file under Datas, the first place, and WriteAt puts it under the working
// directory's "datas" folder, the second place. When both hold the name, the full path, the open
// file's name and the bytes read all come from Datas.
TEST_F(FileTest, HardDiskCopyWinsOverTheDisc) {
    tree->Write("wam/a.wam", "hard disk");
    tree->WriteAt("datas/wam/a.wam", "second place");
    EXPECT_EQ(std::string(KelFile_GetFullPath("wam\\a.wam").c_str()), "Datas\\wam\\a.wam");
    KelFileHandle file = KelFile_Open("wam\\a.wam", 1);
    EXPECT_EQ(std::string(KelFile_GetOpenFileName(file).c_str()), "Datas\\wam\\a.wam");
    KelFile_Close(&file);
    EXPECT_EQ(Read("wam\\a.wam", 9), "hard disk");

    // Before a disc is found, the second place is "datas\" in the working directory.
    tree->Write("wam/b.wam", "");
    // With the Datas copy gone the lookup falls through to the second place, which keeps the
    // lower-case "datas\" of its folder.
    std::filesystem::remove(tree->Root() + "/Datas/wam/a.wam");
    EXPECT_EQ(std::string(KelFile_GetFullPath("wam\\a.wam").c_str()), "datas\\wam\\a.wam");
    EXPECT_EQ(Read("wam\\a.wam", 12), "second place");
    EXPECT_EQ(KelFile_GetSizeByName("wam\\a.wam"), 12);
    EXPECT_TRUE(KelFile_Exists("wam\\a.wam"));
    EXPECT_FALSE(KelFile_Exists("wam\\c.wam"));
    // A name found in neither place has size 0, an empty full path and a null handle; none of
    // these ends the game.
    EXPECT_EQ(KelFile_GetSizeByName("wam\\c.wam"), 0);
    EXPECT_TRUE(KelFile_GetFullPath("wam\\c.wam").IsEmpty());
    EXPECT_EQ(KelFile_Open("wam\\c.wam", 1), nullptr);
}

// Two folders stand for drives d: and e:. FindFileOnCd returns the root of the drive holding a
// name, matching "KELMORA3.CD2" to "kelmora3.cd2", and "" when no drive holds it.
TEST_F(FileTest, FoundDiscIsTheSecondPlace) {
    tree->WriteAt("discD/marker.d1", "");
    tree->WriteAt("discE/DATAS/Sfx/Door.WAV", "from the disc");
    tree->WriteAt("discE/kelmora3.cd2", "");
    platform::SetDiscFolders({tree->Root() + "/discD", tree->Root() + "/discE"}, false);
    KelCdPath_FindCdDrives();
    ASSERT_EQ(KelCdPath_DriveCount, 2);
    EXPECT_EQ(KelCdPath_Drives[0], "d:\\");
    EXPECT_EQ(KelCdPath_Drives[1], "e:\\");
    EXPECT_EQ(KelCdPath_FindFileOnCd("KELMORA3.CD2"), "e:\\");
    EXPECT_EQ(KelCdPath_FindFileOnCd("marker.d1"), "d:\\");
    EXPECT_EQ(KelCdPath_FindFileOnCd("nothing"), "");

    // KelFile_DiscRoot is not yet set, so the disc is not a place the lookup tries.
    EXPECT_FALSE(KelFile_Exists("sfx\\door.wav"));
    KelFile_DiscRoot = KelCdPath_FindFileOnCd("kelmora3.cd2");
    // The full path is built from the lower-case name asked for, although the disc's folders are
    // DATAS and Sfx and its file is Door.WAV.
    EXPECT_EQ(std::string(KelFile_GetFullPath("sfx\\door.wav").c_str()), "e:\\datas\\sfx\\door.wav");
    EXPECT_EQ(Read("sfx\\door.wav", 13), "from the disc");
    EXPECT_TRUE(KelFile_ExistsAbsolute("e:\\datas\\sfx\\door.wav"));
    // ExistsAbsolute takes the path as it stands; a data name is not looked up in either place.
    EXPECT_FALSE(KelFile_ExistsAbsolute("sfx\\door.wav"));
    // Finding a disc leaves the data root, the first place, unchanged.
    EXPECT_EQ(KelCdPath_GetDataRoot(), "Datas\\");
}

TEST_F(FileTest, NoDiscDriveMeansNoDisc) {
    platform::SetDiscFolders({}, false);
    KelCdPath_FindCdDrives();
    EXPECT_EQ(KelCdPath_DriveCount, 0);
    EXPECT_EQ(KelCdPath_FindFileOnCd("kelmora3.cd1"), "");
}

// Each part of the name is matched whatever its case: "menu\desc\options.txt" opens
// Menu/DESC/Options.TXT.
TEST_F(FileTest, MixedCaseNamesAreFound) {
    tree->Write("Menu/DESC/Options.TXT", "objects");
    tree->Write("wam/Hoggar.Wam", "wam");
    EXPECT_EQ(Read("menu\\desc\\options.txt", 7), "objects");
    EXPECT_EQ(Read("WAM\\HOGGAR.WAM", 3), "wam");
}

// Close sets the caller's handle to null; closing that null handle again, or passing a null
// pointer to Close, does not stop the test. MainClose then reports only the handle still open.
TEST_F(FileTest, FileNeverClosedIsNamedInTheQuitReport) {
    tree->Write("scenar/chap001.con", "chapter");
    tree->Write("scenar/chap002.con", "chapter");
    KelFileHandle kept = KelFile_Open("scenar\\chap001.con", 1);
    KelFileHandle closed = KelFile_Open("scenar\\chap002.con", 1);
    ASSERT_NE(kept, nullptr);
    KelFile_Close(&closed);
    EXPECT_EQ(closed, nullptr);
    KelFile_Close(&closed);
    KelFile_Close(nullptr);
    debug.Clear();
    KelFile_MainClose();
    // The handle is printed as the upper-case hex of the whole pointer, matching the report's
    // format; the strlen check expects more than 8 digits, which holds where the heap lies above 4
    // GiB.
    char handle[32];
    std::snprintf(handle, sizeof handle, "%llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(kept)));
    const std::vector<std::string> expected = {
        "KelFile_MainClose(): " + std::string(47, '-') + "\n",
        "Nombre de fichiers non fermés : 1\n",
        std::string(handle) + " : Datas\\scenar\\chap001.con\n",
        std::string(68, '-') + "\n",
    };
    EXPECT_EQ(debug.Lines(), expected);
    EXPECT_GT(std::strlen(handle), 8u) << "the address is printed whole";
    // Once closed, the handle has no name in the open-file table.
    KelFile_Close(&kept);
    EXPECT_TRUE(KelFile_GetOpenFileName(kept).IsEmpty());
}

// A read of 0 bytes raises GameQuit after one message box naming the full path and the reason; a
// read from a null handle names "(aucun fichier)", and a write of null data is fatal as well. A
// save of 0 bytes instead succeeds and leaves an empty file with no error pending.
TEST_F(FileTest, ZeroSizeReadIsFatal6WhileZeroSizeWriteIsAccepted) {
    tree->Write("save/game.sav", "old contents");
    KelFileHandle file = KelFile_Open("save\\game.sav", 1);
    char buffer[4];
    EXPECT_THROW(KelFile_Read(file, buffer, 0), GameQuit);
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].text,
              "Erreur de lecture de fichier. (Datas\\save\\game.sav : lecture de 0 octets impossible (taille "
              "nulle ou négative))");
    KelFile_Close(&file);

    // The error state is reset before each further fatal case, so each one starts from a clear
    // state and records its own message box.
    KelError_Reset();
    EXPECT_THROW(KelFile_LoadFile("save\\game.sav", buffer, 0), GameQuit);
    KelError_Reset();
    EXPECT_THROW(KelFile_Read(nullptr, buffer, 4), GameQuit);
    EXPECT_EQ(platform::RecordedMessageBoxes().back().text,
              "Erreur de lecture de fichier. ((aucun fichier) : lecture de 4 octets impossible (fichier non "
              "ouvert))");
    KelError_Reset();

    EXPECT_TRUE(KelFile_SaveFile("save\\game.sav", buffer, 0));
    EXPECT_TRUE(tree->Exists("Datas/save/game.sav"));
    EXPECT_EQ(tree->Read("Datas/save/game.sav"), "");
    EXPECT_FALSE(KelError_IsBusy());

    // Mode 2 opens the file for writing; the write is refused for its null data, not for its size.
    file = KelFile_Open("save\\game.sav", 2);
    EXPECT_THROW(KelFile_Write(file, nullptr, 4), GameQuit);
    EXPECT_EQ(
        platform::RecordedMessageBoxes().back().text,
        "Erreur d'ecriture de fichier. (Datas\\save\\game.sav : écriture de 4 octets impossible (pas de "
        "données))");
    KelFile_Close(&file);
}

// Mode 10 appends: "AB" lands after the ten digits. Seek's last argument counts from the start
// (0), the current position (1) or the end (2): after reading 3 bytes Seek(0, 1) gives 3, and on
// the 12-byte file Seek(-2, 2) gives 10.
TEST_F(FileTest, ReadWriteSeekAndSize) {
    tree->Write("save/other.sav", "");
    EXPECT_TRUE(KelFile_SaveFile("save\\new.sav", "0123456789", 10));
    EXPECT_EQ(tree->Read("Datas/save/new.sav"), "0123456789");
    KelFileHandle file = KelFile_Open("save\\new.sav", 10);
    KelFile_Write(file, "AB", 2);
    KelFile_Close(&file);
    EXPECT_EQ(tree->Read("Datas/save/new.sav"), "0123456789AB");

    file = KelFile_Open("save\\NEW.SAV", 1);
    char buffer[8] = {};
    KelFile_Read(file, buffer, 3);
    EXPECT_EQ(KelFile_GetSize(file), 12);
    EXPECT_EQ(KelFile_Seek(file, 0, 1), 3) << "GetSize keeps the position";
    EXPECT_EQ(KelFile_Seek(file, -2, 2), 10);
    std::memcpy(buffer, "xxxxxxxx", 8);
    // From offset 10 only "AB" remain, so 2 of the 6 bytes asked for are read and the rest of the
    // buffer keeps its x's.
    KelFile_Read(file, buffer, 6); // a short read: the buffer keeps its bytes past the end
    EXPECT_EQ(std::string(buffer, 8), "ABxxxxxx");
    EXPECT_EQ(KelFile_Seek(file, 4, 0), 4);
    KelFile_Read(file, buffer, 2);
    EXPECT_EQ(std::string(buffer, 2), "45");
    KelFile_Close(&file);
}

// A missing file returns false, leaves the text as it was and logs the name; an empty file returns
// false but empties the text. Content stops at a zero byte: of 14 bytes only "before\r\n" (8) are
// kept, and the load succeeds.
TEST_F(FileTest, LoadTextFile) {
    CString text = "unchanged";
    EXPECT_FALSE(KelFile_LoadTextFile("scenar\\missing.txt", text, platform::FileKind::ScenarioTable));
    EXPECT_EQ(text, "unchanged");
    EXPECT_NE(LogText().find("<<< erreur : KelFile_LoadTextFile() : impossible d'ouvrir le fichier "
                             "scenar\\missing.txt. >>>"),
              std::string::npos);

    tree->Write("scenar/empty.txt", "");
    EXPECT_FALSE(KelFile_LoadTextFile("scenar\\empty.txt", text, platform::FileKind::ScenarioTable));
    EXPECT_TRUE(text.IsEmpty());

    tree->Write("scenar/zero.txt", std::string("before\r\n\0after", 14));
    EXPECT_TRUE(KelFile_LoadTextFile("scenar\\zero.txt", text, platform::FileKind::ScenarioTable));
    EXPECT_EQ(std::string(text.c_str()), "before\r\n");

    debug.Clear();
    // The quit report lists every file still open, so no ".txt" in it shows each load closed its
    // file, on failure as well as success.
    KelFile_MainClose();
    EXPECT_TRUE(debug.Contains("Nombre de fichiers non fermés : "));
    EXPECT_FALSE(debug.Contains(".txt")) << "no text file stays open";
}

// A file of that size under Datas that costs no disk: its bytes are a hole.
void WriteSparse(const testing_support::DataTree& p_Tree, const std::string& p_Path, std::uint64_t p_Size) {
    const std::filesystem::path path = p_Tree.Root() + "/Datas/" + p_Path;
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::remove(path);
    { std::ofstream created(path); }
    std::filesystem::resize_file(path, p_Size);
}

// Builds the refusal text the reader is expected to give: for "scenar\file" with a bound of 1000
// bytes and a size of 1001 it reads "Datas\scenar\file : too large for <kind name>: 1001 bytes, at
// most 1000".
std::string TooLarge(const char* p_Path, const platform::FileKindBound& p_Bound, std::uint64_t p_Size) {
    return std::string("Datas\\") + p_Path + " : too large for " + p_Bound.name + ": " +
           std::to_string(p_Size) + " bytes, at most " + std::to_string(p_Bound.maxBytes);
}

// Every kind of file read whole is bounded from the size of the file it opened, once, nothing
// read: at its bound the reader asks for a block of its size (refused here, so that nothing is
// read); one byte past it is named with its path, its size and the bound, and no block is asked
// for.
TEST_F(FileTest, EveryKindIsBoundedFromTheSizeOfItsOpenFile) {
    // Counting opens and bytes read whole lets the test check that each read opens its file once
    // and, with every block refused, reads nothing.
    platform::CountFiles(true);
    for (const platform::FileKindBound& bound : platform::FileKindBounds) {
        SCOPED_TRACE(bound.name);
        // Each kind is tried at its bound and one byte past it.
        for (const std::uint64_t size : {bound.maxBytes, bound.maxBytes + 1}) {
            const bool within = size == bound.maxBytes;
            WriteSparse(*tree, "scenar/file", size);
            const std::string told =
                within ? "Datas\\scenar\\file : no memory for " + std::to_string(size) + " bytes"
                       : TooLarge("scenar\\file", bound, size);
            const int opens = platform::CountedFiles().OpensOf("scenar/file");
            std::vector<std::size_t> asked;
            // Set to 1 and end set to Read beforehand, so the checks below show that ReadWhole
            // writes both itself on each outcome.
            std::size_t read = 1;
            KelFile_ReadEnd end = KelFile_ReadEnd::Read;
            // The block callback records the size asked for and returns null, so the read ends as
            // Failed at the bound and reads nothing.
            EXPECT_EQ(KelFile_ReadWhole(
                          "scenar\\file", bound.kind,
                          [&asked](std::size_t p_Count) {
                              asked.push_back(p_Count);
                              return nullptr;
                          },
                          read, &end),
                      told.c_str());
            EXPECT_EQ(platform::CountedFiles().OpensOf("scenar/file") - opens, 1) << "opened once";
            EXPECT_EQ(asked, within ? std::vector<std::size_t>{bound.maxBytes} : std::vector<std::size_t>{});
            EXPECT_EQ(end, within ? KelFile_ReadEnd::Failed : KelFile_ReadEnd::TooLarge);
            EXPECT_EQ(read, 0u);
            // SizeFault judges an already open handle against the kind's bound, giving "" at the
            // bound and the same refusal text past it; GetFullSize gives the 64-bit size.
            KelFileHandle file = KelFile_Open("scenar\\file", 1);
            EXPECT_EQ(KelFile_SizeFault(file, bound.kind), within ? "" : told.c_str());
            EXPECT_EQ(KelFile_GetFullSize(file), static_cast<std::int64_t>(size));
            KelFile_Close(&file);
        }
    }
    EXPECT_EQ(platform::CountedFiles().bytesReadWhole, 0u);
    platform::CountFiles(false);
}

// The texts are read whole at their bound and refused one byte past it, the log naming the file
// and its size; nothing of a refused file is handed to the reader.
TEST_F(FileTest, ATextOfEachKindIsReadAtItsBoundAndRefusedOneBytePast) {
    // Only the text kinds are tried here, each loaded through LoadTextFile and through the string
    // form of ReadWhole.
    for (const platform::FileKind kind :
         {platform::FileKind::Configuration, platform::FileKind::FontList, platform::FileKind::TextTable,
          platform::FileKind::ScenarioTable, platform::FileKind::MenuDescription}) {
        const platform::FileKindBound& bound = platform::BoundOf(kind);
        SCOPED_TRACE(bound.name);
        for (const std::uint64_t size : {bound.maxBytes, bound.maxBytes + 1}) {
            const bool within = size == bound.maxBytes;
            tree->Write("scenar/text.txt", std::string(static_cast<std::size_t>(size), 'x'));
            debug.Clear();
            // "before" has 6 characters, so a refused load is seen as a text still 6 long.
            CString text = "before";
            EXPECT_EQ(KelFile_LoadTextFile("scenar\\text.txt", text, kind), within);
            EXPECT_EQ(static_cast<std::uint64_t>(text.Length()), within ? size : 6u);
            const std::string told =
                "KelFile_LoadTextFile() : fichier refusé, " + TooLarge("scenar\\text.txt", bound, size) + ".";
            EXPECT_EQ(debug.Contains(told), !within) << told;
            std::string bytes = "before";
            // The string form returns an empty message on success and empties the output on
            // refusal.
            EXPECT_EQ(KelFile_ReadWhole("scenar\\text.txt", kind, bytes).IsEmpty(), within);
            EXPECT_EQ(bytes.size(), within ? size : 0u);
            EXPECT_EQ(KelFile_TextFault("scenar\\text.txt", kind), "") << "told by the load, not here";
        }
    }
}

// A size past 2 GiB or 4 GiB is never wrapped: the 32-bit sizes hold at INT32_MAX, the whole size
// is told, and a file of 4 GiB and one byte is not taken for a one-byte file.
TEST_F(FileTest, ASizePastTwoOrFourGibIsNeverWrapped) {
    // 2^31 is one past INT32_MAX, and 2^32 + 1 would read as 1 if its size were cut to 32 bits.
    const platform::FileKindBound& bound = platform::BoundOf(platform::FileKind::TextTable);
    for (const std::uint64_t size : {std::uint64_t{1} << 31, (std::uint64_t{1} << 32) + 1}) {
        SCOPED_TRACE(size);
        WriteSparse(*tree, "loc/text/fra/big.txt", size);
        // The 32-bit size getters both give INT32_MAX (2147483647) for these files, while the full
        // size is exact and the refusal names it.
        EXPECT_EQ(KelFile_GetSizeByName("loc\\text\\fra\\big.txt"), INT32_MAX);
        KelFileHandle file = KelFile_Open("loc\\text\\fra\\big.txt", 1);
        EXPECT_EQ(KelFile_GetSize(file), INT32_MAX);
        EXPECT_EQ(KelFile_GetFullSize(file), static_cast<std::int64_t>(size));
        KelFile_Close(&file);
        CString text = "before";
        EXPECT_FALSE(KelFile_LoadTextFile("loc\\text\\fra\\big.txt", text, platform::FileKind::TextTable));
        EXPECT_EQ(text, "before");
        EXPECT_TRUE(debug.Contains(TooLarge("loc\\text\\fra\\big.txt", bound, size)));
    }
}

// What stands in a text's place and is no file is named with its kind; an absent file is only
// absent, as before.
TEST_F(FileTest, AnOpenThatFailsNamesTheKindOfWhatStandsThere) {
    // A folder and a named pipe take the place of two text files; mkfifo is the POSIX call. The
    // third name has nothing there, so its message carries no kind.
    std::filesystem::create_directories(tree->Root() + "/Datas/scenar/folder.txt");
    ASSERT_EQ(::mkfifo((tree->Root() + "/Datas/scenar/pipe.txt").c_str(), 0600), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"scenar\\folder.txt",
         "impossible d'ouvrir le fichier scenar\\folder.txt (Datas\\scenar\\folder.txt : is "
         "a folder)."},
        {"scenar\\pipe.txt",
         "impossible d'ouvrir le fichier scenar\\pipe.txt (Datas\\scenar\\pipe.txt : is a "
         "named pipe, not a file)."},
        {"scenar\\absent.txt", "impossible d'ouvrir le fichier scenar\\absent.txt."},
    };
    for (const auto& [name, told] : cases) {
        SCOPED_TRACE(name);
        CString text;
        EXPECT_FALSE(KelFile_LoadTextFile(name, text, platform::FileKind::ScenarioTable));
        EXPECT_TRUE(debug.Contains(told)) << told;
    }
}

} // namespace

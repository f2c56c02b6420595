// Data files: path builders, the two-place lookup, discs, the open-file table, reads and writes.
#include "game/kernel/kernel_testing.h"
#include "platform/file_testing.h"
#include "tests/game/kernel/kernel_fixture.h"

#include "tools/writers/text_tables.h"
#include "platform/message_box_testing.h"

#include <cstring>
#include <filesystem>
#include <regex>

namespace {

class FileTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        tree->Write("loc/text/fra/Errors.txt", tools::WriteErrorsText(tools::DefaultErrorTexts()));
        OpenLog();
    }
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
            if (world == 0 && c.build == KelFile_GetHnmPath) continue;
            debug.Clear();
            EXPECT_TRUE(c.build("x").IsEmpty()) << c.what;
            const std::string line = "<<< erreur : le monde courant (" + std::to_string(world) +
                                     ") ne permet pas de determiner le répertoire " + c.what + " >>>\n";
            EXPECT_TRUE(debug.Contains(line)) << line;
        }
    }
}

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
    std::filesystem::remove(tree->Root() + "/Datas/wam/a.wam");
    EXPECT_EQ(std::string(KelFile_GetFullPath("wam\\a.wam").c_str()), "datas\\wam\\a.wam");
    EXPECT_EQ(Read("wam\\a.wam", 12), "second place");
    EXPECT_EQ(KelFile_GetSizeByName("wam\\a.wam"), 12);
    EXPECT_TRUE(KelFile_Exists("wam\\a.wam"));
    EXPECT_FALSE(KelFile_Exists("wam\\c.wam"));
    EXPECT_EQ(KelFile_GetSizeByName("wam\\c.wam"), 0);
    EXPECT_TRUE(KelFile_GetFullPath("wam\\c.wam").IsEmpty());
    EXPECT_EQ(KelFile_Open("wam\\c.wam", 1), nullptr);
}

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

    EXPECT_FALSE(KelFile_Exists("sfx\\door.wav"));
    KelFile_DiscRoot = KelCdPath_FindFileOnCd("kelmora3.cd2");
    EXPECT_EQ(std::string(KelFile_GetFullPath("sfx\\door.wav").c_str()), "e:\\datas\\sfx\\door.wav");
    EXPECT_EQ(Read("sfx\\door.wav", 13), "from the disc");
    EXPECT_TRUE(KelFile_ExistsAbsolute("e:\\datas\\sfx\\door.wav"));
    EXPECT_FALSE(KelFile_ExistsAbsolute("sfx\\door.wav"));
    EXPECT_EQ(KelCdPath_GetDataRoot(), "Datas\\");
}

TEST_F(FileTest, NoDiscDriveMeansNoDisc) {
    platform::SetDiscFolders({}, false);
    KelCdPath_FindCdDrives();
    EXPECT_EQ(KelCdPath_DriveCount, 0);
    EXPECT_EQ(KelCdPath_FindFileOnCd("kelmora3.cd1"), "");
}

TEST_F(FileTest, MixedCaseNamesAreFound) {
    tree->Write("Menu/DESC/Options.TXT", "objects");
    tree->Write("wam/Hoggar.Wam", "wam");
    EXPECT_EQ(Read("menu\\desc\\options.txt", 7), "objects");
    EXPECT_EQ(Read("WAM\\HOGGAR.WAM", 3), "wam");
}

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
    KelFile_Close(&kept);
    EXPECT_TRUE(KelFile_GetOpenFileName(kept).IsEmpty());
}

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

    file = KelFile_Open("save\\game.sav", 2);
    EXPECT_THROW(KelFile_Write(file, nullptr, 4), GameQuit);
    EXPECT_EQ(
        platform::RecordedMessageBoxes().back().text,
        "Erreur d'ecriture de fichier. (Datas\\save\\game.sav : écriture de 4 octets impossible (pas de "
        "données))");
    KelFile_Close(&file);
}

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
    KelFile_Read(file, buffer, 6); // a short read: the buffer keeps its bytes past the end
    EXPECT_EQ(std::string(buffer, 8), "ABxxxxxx");
    EXPECT_EQ(KelFile_Seek(file, 4, 0), 4);
    KelFile_Read(file, buffer, 2);
    EXPECT_EQ(std::string(buffer, 2), "45");
    KelFile_Close(&file);
}

TEST_F(FileTest, LoadTextFile) {
    CString text = "unchanged";
    EXPECT_FALSE(KelFile_LoadTextFile("scenar\\missing.txt", text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_NE(LogText().find("<<< erreur : KelFile_LoadTextFile() : impossible d'ouvrir le fichier "
                             "scenar\\missing.txt. >>>"),
              std::string::npos);

    tree->Write("scenar/empty.txt", "");
    EXPECT_FALSE(KelFile_LoadTextFile("scenar\\empty.txt", text));
    EXPECT_TRUE(text.IsEmpty());

    tree->Write("scenar/zero.txt", std::string("before\r\n\0after", 14));
    EXPECT_TRUE(KelFile_LoadTextFile("scenar\\zero.txt", text));
    EXPECT_EQ(std::string(text.c_str()), "before\r\n");

    debug.Clear();
    KelFile_MainClose();
    EXPECT_TRUE(debug.Contains("Nombre de fichiers non fermés : "));
    EXPECT_FALSE(debug.Contains(".txt")) << "no text file stays open";
}

} // namespace

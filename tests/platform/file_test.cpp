// Game paths resolved without regard to case, drive letters and disc folders.
#include "platform/file.h"
#include "platform/file_testing.h"
#include "tests/support/output_file.h"
#include "tests/support/pipe_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kelmora-path-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        platform::ResetDiscFolders();
        fs::remove_all(root);
    }
    void Touch(const std::string& path) {
        fs::create_directories(fs::path(root + "/" + path).parent_path());
        std::ofstream(root + "/" + path) << path;
    }
    std::string root;
};

TEST_F(PathTest, ComponentsAreMatchedWithoutCase) {
    Touch("Datas/Warp/Warp512/Hoggar/Face1.TGA");
    Touch("Datas/save/x.sav");
    const std::pair<std::string, std::string> cases[] = {
        {"\\Datas\\warp\\WARP512\\hoggar\\face1.tga", "/Datas/Warp/Warp512/Hoggar/Face1.TGA"},
        {"/datas/SAVE/X.SAV", "/Datas/save/x.sav"},
        // What does not exist keeps the caller's spelling, from the first missing component on.
        {"\\DATAS\\save\\New.sav", "/Datas/save/New.sav"},
        {"\\datas\\Missing\\Warp\\a", "/Datas/Missing/Warp/a"},
        {"\\datas\\\\save\\x.sav", "/Datas/save/x.sav"},
    };
    for (const auto& [game, host] : cases)
        EXPECT_EQ(platform::ResolvePath(root + game), root + host) << game;
}

TEST_F(PathTest, AnExactNameWinsOverAnotherCase) {
    Touch("d/File.txt");
    Touch("d/file.txt");
    Touch("d/FILE.TXT");
    EXPECT_EQ(platform::ResolvePath(root + "/d/file.txt"), root + "/d/file.txt");
    EXPECT_EQ(platform::ResolvePath(root + "/d/fIle.txt"), root + "/d/FILE.TXT") << "first in byte order";
}

TEST_F(PathTest, DiscFoldersAreCdRomDrivesFromD) {
    Touch("one/Datas/a.txt");
    Touch("two/marker");
    platform::SetDiscFolders({root + "/one", root + "/two"}, false);
    EXPECT_EQ(platform::GetDriveType("c:\\"), platform::DriveType::Fixed);
    EXPECT_EQ(platform::GetDriveType("D:\\"), platform::DriveType::CdRom);
    EXPECT_EQ(platform::GetDriveType("e:/"), platform::DriveType::CdRom);
    EXPECT_EQ(platform::GetDriveType("f:\\"), platform::DriveType::NoRootDir);
    EXPECT_EQ(platform::GetDriveType("a:\\"), platform::DriveType::NoRootDir);
    EXPECT_EQ(platform::ResolvePath("d:\\datas\\A.TXT"), root + "/one/Datas/a.txt");
    EXPECT_EQ(platform::ResolvePath("E:\\MARKER"), root + "/two/marker");
    EXPECT_EQ(platform::OpenFile("f:\\marker", std::ios::in), nullptr);
    EXPECT_NE(platform::OpenFile("e:\\marker", std::ios::in), nullptr);
}

TEST_F(PathTest, TheSettingNamesDiscFolders) {
    Touch("s1/x");
    Touch("s2/y");
    ::setenv("KELMORA_DISCS", (root + "/s1:" + root + "/s2").c_str(), 1);
    platform::ResetDiscFolders();
    const std::vector<std::string> folders = platform::DiscFolders();
    ::unsetenv("KELMORA_DISCS");
    ASSERT_GE(folders.size(), 2u);
    EXPECT_EQ(folders[0], root + "/s1");
    EXPECT_EQ(folders[1], root + "/s2");
}

TEST_F(PathTest, DirectoriesDoNotOpenAsFilesAndDeleteRemovesFiles) {
    Touch("dir/file");
    EXPECT_EQ(platform::OpenFile(root + "\\DIR", std::ios::in), nullptr);
    EXPECT_TRUE(platform::DeleteFile(root + "\\dir\\FILE"));
    EXPECT_FALSE(fs::exists(root + "/dir/file"));
    EXPECT_FALSE(platform::DeleteFile(root + "\\dir\\file"));
}

std::string Contents(const std::string& p_Path) {
    return testing_support::ReadOutputFile(p_Path).value_or("");
}

TEST_F(PathTest, AReplacedFileHoldsTheOldBytesOrTheNewOnesNeverPart) {
    Touch("Save/game.sav");
    const std::string old = Contents(root + "/Save/game.sav");
    const std::string bytes(5000, 'n');
    // A file system that fills up at every point of the write.
    for (const long long room : {0LL, 1LL, 4096LL, 4999LL}) {
        SCOPED_TRACE(room);
        platform::SetWriteLimit(room);
        bool created = false;
        const std::string failure = platform::ReplaceFile(root + "\\save\\GAME.sav", bytes, &created);
        EXPECT_TRUE(created);
        EXPECT_NE(failure.find("No space left on device"), std::string::npos) << failure;
        EXPECT_NE(failure.find("game.sav.tmp"), std::string::npos) << "says which file: " << failure;
        EXPECT_EQ(Contents(root + "/Save/game.sav"), old);
        EXPECT_FALSE(fs::exists(root + "/Save/game.sav.tmp"));
    }
    platform::SetWriteLimit(5000);
    EXPECT_EQ(platform::ReplaceFile(root + "\\save\\GAME.sav", bytes), "");
    EXPECT_EQ(Contents(root + "/Save/game.sav"), bytes);
    EXPECT_NE(platform::ReplaceFile(root + "\\save\\GAME.sav", "x"), "") << "the room is used up";
    platform::SetWriteLimit(-1);
    EXPECT_EQ(platform::ReplaceFile(root + "\\save\\new.sav", ""), "");
    EXPECT_TRUE(fs::exists(root + "/Save/new.sav"));

    bool created = true;
    const std::string failure = platform::ReplaceFile(root + "\\missing\\game.sav", "x", &created);
    EXPECT_FALSE(created);
    EXPECT_NE(failure.find("No such file"), std::string::npos) << failure;
}

TEST_F(PathTest, FoldersListTheirEntriesAndSayWhetherTheyCanBeWritten) {
    Touch("dir/a");
    Touch("dir/b.tmp");
    std::vector<std::string> names = platform::ListDirectory(root + "\\DIR");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b.tmp"}));
    EXPECT_TRUE(platform::ListDirectory(root + "\\none").empty());
    EXPECT_TRUE(platform::IsWritableDirectory(root + "\\dir"));
    EXPECT_FALSE(platform::IsWritableDirectory(root + "\\dir\\a"));
    EXPECT_FALSE(platform::IsWritableDirectory(root + "\\none"));
}

// Why a file or folder cannot be used, and whether nothing at all is there: a link to nothing, a
// file in a folder's place or a folder in a file's place is something, whatever its text says.
TEST_F(PathTest, AProblemSaysWhetherNothingIsThere) {
    Touch("dir/a");
    Touch("No such file");
    fs::create_symlink(root + "/gone", root + "/link");
    const struct {
        const char* path;
        bool folder; // asked of FolderProblem, else of FileReadProblem
        const char* problem;
        bool missing;
    } cases[] = {
        {"\\none", true, "No such file or directory", true},
        {"\\none", false, "No such file or directory", true},
        {"\\dir\\none\\a", false, "No such file or directory", true},
        {"\\link", true, "is a symbolic link to ", false},
        {"\\link", false, "is a symbolic link to ", true},
        {"\\dir\\a", true, "is not a folder", false},
        {"\\No such file", true, "is not a folder", false},
        {"\\dir", false, "is a folder", false},
        {"\\dir\\a\\b", false, "Not a directory", false},
        {"\\dir", true, "", false},
        {"\\dir\\a", false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        bool missing = !c.missing;
        const std::string problem = c.folder ? platform::FolderProblem(root + c.path, &missing)
                                             : platform::FileReadProblem(root + c.path, &missing);
        EXPECT_EQ(problem.substr(0, std::string(c.problem).size()), c.problem) << problem;
        EXPECT_EQ(problem.empty(), *c.problem == '\0') << problem;
        EXPECT_EQ(missing, c.missing) << problem;
    }
}

} // namespace

namespace {

// Only a regular file opens as a data file: what else stands at the path is named, never waited
// on (a named pipe without a writer would hold the open) and never written through.
TEST_F(PathTest, OnlyARegularFileOpensAndWhatElseStandsThereIsNamed) {
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", root + "/device");
    fs::create_directory(root + "/dir");
    testing_support::PipeReaders readers(root + "/pipe");
    const struct {
        const char* name;
        platform::EntryKind kind;
        const char* problem;
    } cases[] = {
        {"pipe", platform::EntryKind::NamedPipe, "is a named pipe, not a file"},
        {"device", platform::EntryKind::CharacterDevice, "is a character device, not a file"},
        {"dir", platform::EntryKind::Folder, "is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root + "/" + c.name;
        EXPECT_EQ(platform::KindAt(path), c.kind);
        for (const std::ios::openmode mode :
             {std::ios::in, std::ios::out, std::ios::out | std::ios::app, std::ios::in | std::ios::out})
            EXPECT_EQ(platform::OpenFile(path, mode | std::ios::binary), nullptr) << mode;
        EXPECT_EQ(platform::OpenHostFileForReading(path), nullptr);
        EXPECT_EQ(platform::FileReadProblem(path), c.problem);
        std::string text;
        EXPECT_EQ(platform::ReadHostFile(path, text, platform::FileKind::TextTable), c.problem);
        EXPECT_EQ(platform::ReplaceFile(path + ".x", "bytes"), "") << "a file beside it is written";
    }
    // The temporary's name is the writer's own: a pipe left there is taken away, never opened
    // (a write to it would wait for a reader for ever), and the file is written.
    ASSERT_EQ(::mkfifo((root + "/pipe.x.tmp").c_str(), 0600), 0);
    EXPECT_EQ(platform::ReplaceFile(root + "/pipe.x", "new"), "");
    EXPECT_EQ(readers.Stop(), 0) << "a pipe was opened";
    EXPECT_TRUE(fs::is_fifo(root + "/pipe"));
    EXPECT_EQ(Contents(root + "/pipe.x"), "new");
    EXPECT_FALSE(fs::exists(fs::symlink_status(root + "/pipe.x.tmp")));
}

// A regular file opens in the modes of the standard file streams.
TEST_F(PathTest, ARegularFileOpensInEachStreamMode) {
    const struct {
        std::ios::openmode mode;
        const char* before; // the file's bytes first, or none for no file
        const char* written;
        bool opens;
        const char* after;
    } cases[] = {
        {std::ios::in, "old", "", true, "old"},
        {std::ios::in, nullptr, "", false, nullptr},
        {std::ios::out, "old", "new", true, "new"},
        {std::ios::out, nullptr, "new", true, "new"},
        {std::ios::out | std::ios::app, "old", "+", true, "old+"},
        {std::ios::in | std::ios::out, "old", "N", true, "Nld"},
        {std::ios::in | std::ios::out, nullptr, "N", false, nullptr},
        {std::ios::in | std::ios::out | std::ios::ate, "old", "+", true, "old+"},
        {std::ios::in | std::ios::trunc, "old", "", false, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.mode)) + (c.before ? c.before : " (none)"));
        fs::remove(root + "/f");
        if (c.before) std::ofstream(root + "/f", std::ios::binary) << c.before;
        {
            const auto stream = platform::OpenFile(root + "/f", c.mode | std::ios::binary);
            ASSERT_EQ(stream != nullptr, c.opens);
            if (stream) {
                stream->write(c.written, std::streamsize(std::strlen(c.written)));
                EXPECT_TRUE(stream->good());
            }
        }
        EXPECT_EQ(fs::exists(root + "/f"), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(Contents(root + "/f"), c.after);
        }
    }
}

} // namespace

namespace {

// A file of that size that costs no disk: its bytes are a hole.
void Sparse(const std::string& p_Path, std::uint64_t p_Size) {
    const int file = ::open(p_Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0) << p_Path;
    ASSERT_EQ(::ftruncate(file, static_cast<off_t>(p_Size)), 0) << p_Path;
    ::close(file);
}

// Every kind of file read whole holds a file at its bound: the reader asks for a block of its
// size (refused here, so that nothing is read). One byte past it is refused, named with its size
// and the bound, from the size of the open file alone: no block is asked for, nothing is read.
TEST_F(PathTest, EachKindOfFileReadWholeHoldsItsBoundAndRefusesOneBytePast) {
    const std::string path = root + "/sparse";
    platform::CountFiles(true);
    for (const platform::FileKindBound& bound : platform::FileKindBounds) {
        SCOPED_TRACE(bound.name);
        EXPECT_GT(bound.maxBytes, 0u);
        for (const std::uint64_t size : {bound.maxBytes, bound.maxBytes + 1}) {
            Sparse(path, size);
            const auto stream = platform::OpenFile(path, std::ios::in | std::ios::binary);
            ASSERT_NE(stream, nullptr);
            std::vector<std::size_t> asked;
            std::size_t read = 1;
            const std::string problem = platform::ReadRest(
                *stream, bound.kind,
                [&asked](std::size_t p_Count) {
                    asked.push_back(p_Count);
                    return nullptr;
                },
                read);
            if (size == bound.maxBytes) {
                EXPECT_EQ(asked, std::vector<std::size_t>{bound.maxBytes});
                EXPECT_EQ(problem, "no memory for " + std::to_string(size) + " bytes");
            } else {
                EXPECT_TRUE(asked.empty());
                EXPECT_EQ(problem, "too large for " + std::string(bound.name) + ": " + std::to_string(size) +
                                       " bytes, at most " + std::to_string(bound.maxBytes));
            }
            EXPECT_EQ(read, 0u);
        }
    }
    EXPECT_EQ(platform::CountedFiles().bytesReadWhole, 0u);
    EXPECT_EQ(platform::CountedFiles().OpensOf("/sparse"),
              2 * static_cast<int>(platform::FileKindBounds.size()));
    platform::CountFiles(false);
    EXPECT_EQ(platform::SizeProblem(16 * 1024 * 1024 + 1, platform::FileKind::Registry),
              "too large for a registry file: 16777217 bytes, at most 16777216");
}

// The reader reads the rest of the open file, from its read position, through the descriptor it
// was given: what the path names meanwhile (another file renamed over it) is not read.
TEST_F(PathTest, TheWholeFileReaderReadsTheRestOfTheFileItWasGiven) {
    const std::string path = root + "/rest";
    std::ofstream(path, std::ios::binary) << "head:the rest";
    const auto stream = platform::OpenFile(path, std::ios::in | std::ios::binary);
    ASSERT_NE(stream, nullptr);
    std::ofstream(root + "/other", std::ios::binary) << "another file, longer than the first";
    fs::rename(root + "/other", path);
    char head[5];
    stream->read(head, 5);
    std::string text = "kept";
    EXPECT_EQ(platform::ReadRest(*stream, platform::FileKind::TextTable, text), "");
    EXPECT_EQ(text, "the rest");
    std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(platform::ReadRest(*stream, platform::FileKind::TextTable, bytes), "");
    EXPECT_TRUE(bytes.empty()) << "nothing is left";
    stream->seekg(0);
    EXPECT_EQ(platform::ReadRest(*stream, platform::FileKind::TextTable, bytes), "");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "head:the rest");
}

// A whole-file read (here of the registry) checks the size from the open file
// first: nothing of one too large is read, and a size past 4 GiB is told whole, not wrapped to
// the few bytes of its low word.
TEST_F(PathTest, AWholeFileReadRefusesAFileTooLargeForItsKindWithoutReadingIt) {
    const std::string path = root + "/registry.ini";
    const std::uint64_t bound = platform::BoundOf(platform::FileKind::Registry).maxBytes;
    const struct {
        std::uint64_t size;
        const char* problem;
    } cases[] = {
        {bound, ""},
        {bound + 1, "too large for a registry file: 16777217 bytes, at most 16777216"},
        {std::uint64_t{1} << 31, "too large for a registry file: 2147483648 bytes, at most 16777216"},
        {(std::uint64_t{1} << 32) + 1, "too large for a registry file: 4294967297 bytes, at most 16777216"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Sparse(path, c.size);
        std::string text = "kept ";
        platform::FileIdentity identity;
        EXPECT_EQ(platform::ReadHostFile(path, text, platform::FileKind::Registry, &identity), c.problem);
        EXPECT_EQ(text.size(), *c.problem ? 5u : 5u + c.size);
        EXPECT_NE(identity.inode, 0u) << "the identity is had all the same";
        const auto stream = platform::OpenFile(path, std::ios::in | std::ios::binary);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->Size(), c.size) << "the size of the open file, from its descriptor";
    }
}

} // namespace

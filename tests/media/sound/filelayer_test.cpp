// The file layer over plain files and an archive made by the writer: lookups, directory changes,
// entry reads at and past the end, seeks, the directory stack, handles, and the multimedia-I/O
// procedure.
#include "media/sound/filelayer.h"
#include "media/sound/soundmanager.h"

#include "tools/writers/sound_archive_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Fills bytes with p_Seed + 7i truncated to 8 bits, so seed 1 gives 1, 8, 15, and entries with
// different seeds differ.
std::vector<std::uint8_t> Bytes(std::size_t p_Count, std::uint8_t p_Seed) {
    std::vector<std::uint8_t> bytes(p_Count);
    for (std::size_t i = 0; i < p_Count; ++i)
        bytes[i] = static_cast<std::uint8_t>(p_Seed + i * 7);
    return bytes;
}

class FileLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Adding the process id keeps concurrent test runs from sharing a directory.
        m_Dir = std::filesystem::temp_directory_path() / ("filelayer-" + std::to_string(getpid()));
        // The sfx directory on disk is used when a file of the same relative path is written
        // there.
        std::filesystem::create_directories(m_Dir / "sfx");
        m_Door = Bytes(2000, 1);
        m_Wind = Bytes(300, 9);
        // Only "empty" sets the third field. The tests below expect it to be found neither by Open
        // nor by FindEntry as a file.
        m_Items = {
            {"sfx/Door.apc", m_Door},
            {"sfx/wind.APC", m_Wind},
            {"music/theme.apc", Bytes(50, 3)},
            {"top.txt", {'a', 'b', 'c'}},
            // A directory and a file of the same name, with neighbours on both sides.
            {"data/inner.bin", Bytes(10, 4)},
            {"data", Bytes(20, 5)},
            {"Dat", Bytes(5, 6)},
            {"datb", Bytes(5, 7)},
            {"empty", {}, true},
            // Here the search meets the file first, and the directory lies to its left.
            {"pair/data/x", Bytes(3, 8)},
            {"pair/data", Bytes(4, 9)},
            {"pair/z", Bytes(2, 1)},
        };
        m_Archive = (m_Dir / "sounds.arc").string();
        ASSERT_TRUE(SoundArchiveWriteFile(m_Archive, m_Items));
        // Every test starts with this archive open in m_Layer.
        ASSERT_TRUE(m_Layer.OpenArchive(m_Archive.c_str()));
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }

    // Reads in p_Chunk pieces until a read comes up short. For 2000 bytes in 64-byte chunks that
    // is 31 full reads and then 16 bytes. The guard ends the loop should a read never fall short.
    std::vector<std::uint8_t> ReadAll(std::int32_t p_Handle, std::int32_t p_Chunk) {
        std::vector<std::uint8_t> all;
        std::vector<std::uint8_t> chunk(static_cast<std::size_t>(p_Chunk));
        for (int guard = 0; guard < 100000; ++guard) {
            std::int32_t read = 0;
            EXPECT_TRUE(m_Layer.Read(p_Handle, chunk.data(), p_Chunk, &read));
            all.insert(all.end(), chunk.begin(), chunk.begin() + read);
            // A read that exactly fills the chunk continues, so a 2000-byte entry read 1 byte at a
            // time ends with a read of 0.
            if (read < p_Chunk) break;
        }
        return all;
    }

    std::filesystem::path m_Dir;
    std::string m_Archive;
    std::vector<std::uint8_t> m_Door, m_Wind;
    std::vector<SoundArchiveItem> m_Items;
    CFileLayer m_Layer;
};

TEST_F(FileLayerTest, EntriesAreFoundWithoutRegardToCaseAndReadWhole) {
    struct Case {
        const char* path;
        bool found;
        std::size_t size;
    };
    // Covers both separators, a leading separator, and a "c:" prefix. Directories, the "empty"
    // item, missing names and a path running through a file are all expected to fail.
    const Case cases[] = {
        {"sfx\\door.apc", true, 2000},
        {"SFX/WIND.apc", true, 300},
        {"\\music\\Theme.APC", true, 50},
        {"c:\\top.txt", true, 3},
        {"top.txt", true, 3},
        {"sfx/none.apc", false, 0},
        {"nodir/door.apc", false, 0},
        {"data/inner.bin", true, 10},
        {"data", true, 20},
        {"sfx", false, 0},
        {"empty", false, 0},
        {"sfx\\door.apc\\x", false, 0},
    };
    for (const Case& c : cases) {
        // Presetting -5 shows the handle is written on success, and the check below requires it to
        // be positive.
        std::int32_t handle = -5;
        EXPECT_EQ(m_Layer.Open(c.path, &handle, FL_MODE_BINARY), c.found) << c.path;
        // Whether or not an Open succeeds, it must leave the current directory at the root and the
        // directory stack empty.
        EXPECT_EQ(m_Layer.CurrentDir(), m_Layer.RootDir()) << c.path << ": the current directory is kept";
        EXPECT_EQ(m_Layer.StackDepth(), 0u) << c.path;
        if (!c.found) continue;
        EXPECT_GT(handle, 0);
        EXPECT_EQ(ReadAll(handle, 64).size(), c.size) << c.path;
        EXPECT_TRUE(m_Layer.Close(handle));
    }
    std::int32_t handle = 0;
    ASSERT_TRUE(m_Layer.Open("sfx/door.apc", &handle, FL_MODE_TEXT));
    EXPECT_EQ(ReadAll(handle, 1), m_Door) << "byte by byte, text mode reads the bytes unchanged";
    m_Layer.Close(handle);
}

TEST_F(FileLayerTest, AReadPastTheEndIsCutAndSetsTheEndFlagUntilASeek) {
    std::int32_t door = 0, wind = 0;
    ASSERT_TRUE(m_Layer.Open("sfx/door.apc", &door, FL_MODE_BINARY));
    ASSERT_TRUE(m_Layer.Open("sfx/wind.apc", &wind, FL_MODE_BINARY));
    std::vector<std::uint8_t> buffer(1000);
    std::int32_t read = 0;
    // Origin 0 measures from the start of the entry.
    ASSERT_TRUE(m_Layer.Seek(door, 1400, 0));
    EXPECT_EQ(m_Layer.Tell(door), 1400);
    // Reads of the other entry in between move the shared archive stream.
    ASSERT_TRUE(m_Layer.Read(wind, buffer.data(), 100, &read));
    ASSERT_TRUE(m_Layer.Read(door, buffer.data(), 1000, &read));
    // 2000 - 1400 leaves 600 bytes, so the 1000-byte request is cut to 600.
    EXPECT_EQ(read, 600);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 600, m_Door.begin() + 1400));
    EXPECT_TRUE(m_Layer.IsEof(door));
    EXPECT_EQ(m_Layer.Tell(door), 2000);
    // Reading at the end succeeds with 0 bytes.
    ASSERT_TRUE(m_Layer.Read(door, buffer.data(), 10, &read));
    EXPECT_EQ(read, 0) << "nothing past the entry's end";

    struct Seek {
        std::int32_t offset;
        std::int32_t origin;
        bool ok;
        std::int32_t at;
    };
    // Origin 2 counts back from the end (10 gives 1990), and origin 1 moves from the current
    // position. Seeks before 0 or past 2000 fail and keep the position, here 0. Seeking exactly to
    // 2000 is allowed. Unknown origin 9 reports success without moving.
    const Seek seeks[] = {
        {10, 2, true, 1990}, {5, 1, true, 1995},  {-6, 1, true, 1989}, {0, 0, true, 0},
        {-1, 0, false, 0},   {2001, 0, false, 0}, {2001, 2, false, 0}, {2000, 0, true, 2000},
        {0, 2, true, 2000},  {-2000, 1, true, 0}, {77, 9, true, 0},
    };
    for (const Seek& s : seeks) {
        EXPECT_EQ(m_Layer.Seek(door, s.offset, s.origin), s.ok) << s.offset << "/" << s.origin;
        EXPECT_EQ(m_Layer.Tell(door), s.at) << s.offset << "/" << s.origin;
        if (s.ok) {
            // Every successful seek clears the end flag.
            EXPECT_FALSE(m_Layer.IsEof(door));
        }
    }
    ASSERT_TRUE(m_Layer.Seek(door, 10, 2));
    // The entry read follows the seek: 4 bytes from 1990.
    ASSERT_TRUE(m_Layer.Read(door, buffer.data(), 4, &read));
    EXPECT_EQ(read, 4);
    EXPECT_EQ(buffer[0], m_Door[1990]);
    // wind resumes at 100, where its earlier read stopped, despite the door reads in between.
    ASSERT_TRUE(m_Layer.Read(wind, buffer.data(), 200, &read));
    EXPECT_EQ(read, 200);
    EXPECT_EQ(buffer[0], m_Wind[100]);
    m_Layer.Close(door);
    m_Layer.Close(wind);
}

TEST_F(FileLayerTest, DirectoryChangesTakeEffectOnlyAsAWhole) {
    ASSERT_TRUE(m_Layer.ChangeDir("sfx"));
    // Saved so that a later ChangeDir through music and then "/sfx" can be compared with it.
    const CDirNode* sfx = m_Layer.CurrentDir();
    EXPECT_NE(sfx, m_Layer.RootDir());
    EXPECT_NE(m_Layer.FindFile("DOOR.apc"), nullptr);
    // A component naming a file, and one missing, leave the directory as it was.
    ASSERT_TRUE(m_Layer.ChangeDir("\\"));
    EXPECT_EQ(m_Layer.CurrentDir(), m_Layer.RootDir());
    // These four paths name a file, end at a file, name a missing entry, and contain an empty
    // component.
    for (const char* path : {"top.txt", "sfx/door.apc", "music/none", "music//x"}) {
        EXPECT_FALSE(m_Layer.ChangeDir(path)) << path;
        EXPECT_EQ(m_Layer.CurrentDir(), m_Layer.RootDir()) << path;
    }
    // A trailing separator is accepted, and a leading one starts again from the root.
    ASSERT_TRUE(m_Layer.ChangeDir("music\\"));
    ASSERT_TRUE(m_Layer.ChangeDir("/sfx"));
    EXPECT_EQ(m_Layer.CurrentDir(), sfx);
    ASSERT_TRUE(m_Layer.ChangeDir("/"));

    // Same name, both kinds, whichever side of the search they lie.
    ASSERT_NE(m_Layer.FindEntry("data", FL_ENTRY_DIRECTORY), nullptr);
    // The search ignores case and keeps the file and the directory named "data" apart by kind.
    const auto* file = static_cast<const CFileRecord*>(m_Layer.FindEntry("DATA", FL_ENTRY_FILE));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size, 20);
    EXPECT_EQ(m_Layer.FindFile("data"), file);
    // "dat" finds "Dat", not its neighbours "data" or "datb".
    EXPECT_EQ(m_Layer.FindFile("dat")->size, 5);
    EXPECT_EQ(m_Layer.FindEntry("empty", FL_ENTRY_FILE), nullptr);
    ASSERT_TRUE(m_Layer.ChangeDir("pair"));
    // In pair the file is met first and the directory lies to its left, yet both are found.
    EXPECT_EQ(m_Layer.FindFile("data")->size, 4);
    EXPECT_NE(m_Layer.FindEntry("data", FL_ENTRY_DIRECTORY), nullptr);
    ASSERT_TRUE(m_Layer.ChangeDir("data"));
    EXPECT_EQ(m_Layer.FindFile("x")->size, 3);
    ASSERT_TRUE(m_Layer.ChangeDir("/"));
    EXPECT_EQ(m_Layer.FindEntry("zzz", FL_ENTRY_FILE), nullptr);

    std::vector<std::string> parts;
    // Empty components are kept at the start and between doubled separators, and the trailing
    // separator adds none: "\a\\b/c/" gives "", "a", "", "b", "c".
    ASSERT_TRUE(CFileLayer::SplitPath("\\a\\\\b/c/", &parts));
    EXPECT_EQ(parts, (std::vector<std::string>{"", "a", "", "b", "c"}));
}

TEST_F(FileLayerTest, TheDirectoryStackHoldsTwoHundredFiftySixEntries) {
    // 256 pushes succeed and the 257th fails.
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(m_Layer.PushDir()) << i;
    EXPECT_FALSE(m_Layer.PushDir());
    EXPECT_EQ(m_Layer.GetErrorCode(), FLERR_STACK_FULL);
    std::int32_t handle = 0;
    EXPECT_FALSE(m_Layer.Open("sfx/door.apc", &handle, FL_MODE_BINARY)) << "an open needs the stack too";
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(m_Layer.PopDir());
    EXPECT_FALSE(m_Layer.PopDir());
    EXPECT_EQ(m_Layer.GetErrorCode(), FLERR_STACK_EMPTY);
    // DropDir on an empty stack fails with the same error code as PopDir.
    EXPECT_FALSE(m_Layer.DropDir());
    EXPECT_EQ(m_Layer.GetErrorCode(), FLERR_STACK_EMPTY);
}

TEST_F(FileLayerTest, DiskFirstDecidesWhereAFileOnBothIsRead) {
    // A 5-byte file on disk at the same relative path as an archive entry of 2000 bytes.
    std::ofstream(m_Dir / "sfx" / "door.apc", std::ios::binary) << "disk!";
    const std::string path = (m_Dir / "sfx" / "door.apc").string();
    struct Case {
        bool diskFirst;
        std::size_t size;
    };
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working directory moves so that the relative path can reach the disk file. It is
    // restored after the loop.
    std::filesystem::current_path(m_Dir);
    // Disk-first reads the 5 disk bytes; otherwise the 2000-byte archive entry is read.
    for (const Case c : {Case{true, 5}, Case{false, 2000}}) {
        m_Layer.SetDiskFirst(c.diskFirst);
        std::int32_t handle = 0;
        ASSERT_TRUE(m_Layer.Open("sfx/door.apc", &handle, FL_MODE_BINARY));
        EXPECT_EQ(ReadAll(handle, 100).size(), c.size) << c.diskFirst;
        m_Layer.Close(handle);
    }
    std::filesystem::current_path(previous);
    m_Layer.SetArchiveInUse(false);
    std::int32_t handle = 0;
    // wind exists only in the archive, so with the archive off the open fails with FLERR_OPEN.
    EXPECT_FALSE(m_Layer.Open("sfx/wind.apc", &handle, FL_MODE_BINARY)) << "only on the disk now";
    EXPECT_EQ(m_Layer.GetErrorCode(), FLERR_OPEN);
    ASSERT_TRUE(m_Layer.Open(path.c_str(), &handle, FL_MODE_BINARY));
    EXPECT_TRUE(m_Layer.Seek(handle, 2, 0));
    EXPECT_EQ(m_Layer.Tell(handle), 2);
    // Unknown origin 7 is refused for this disk file, whereas the archive entry accepted origin 9.
    EXPECT_FALSE(m_Layer.Seek(handle, 0, 7));
    std::vector<std::uint8_t> buffer(10);
    std::int32_t read = 0;
    ASSERT_TRUE(m_Layer.Read(handle, buffer.data(), 10, &read));
    // Position 2 in a 5-byte file leaves 3 bytes.
    EXPECT_EQ(read, 3);
    EXPECT_TRUE(m_Layer.IsEof(handle));
    m_Layer.Close(handle);
}

TEST_F(FileLayerTest, HandlesOutOfRangeOrClosedAreRefused) {
    std::vector<std::uint8_t> buffer(4);
    std::int32_t read = 0, handle = 0;
    // Handles 0 and below, 65, a very large value, and 3, which no Open has returned, are all
    // refused.
    for (const std::int32_t bad : {0, -1, 65, 1 << 30, 3}) {
        EXPECT_FALSE(m_Layer.Read(bad, buffer.data(), 4, &read)) << bad;
        EXPECT_EQ(m_Layer.GetErrorCode(), FLERR_ARGUMENT);
        EXPECT_EQ(m_Layer.Tell(bad), -1) << bad;
        EXPECT_FALSE(m_Layer.Seek(bad, 0, 0)) << bad;
        EXPECT_FALSE(m_Layer.IsEof(bad)) << bad;
    }
    EXPECT_FALSE(m_Layer.Close(0));
    EXPECT_FALSE(m_Layer.Open(nullptr, &handle, 0));
    // The detail code is 1 for a null path and 2 for a null handle pointer.
    EXPECT_EQ(m_Layer.GetErrorDetail(), 1);
    EXPECT_FALSE(m_Layer.Open("top.txt", nullptr, 0));
    EXPECT_EQ(m_Layer.GetErrorDetail(), 2);
    ASSERT_TRUE(m_Layer.Open("top.txt", &handle, 0));
    EXPECT_FALSE(m_Layer.Read(handle, nullptr, 4, &read));
    EXPECT_FALSE(m_Layer.Read(handle, buffer.data(), -4, &read));
    EXPECT_TRUE(m_Layer.Close(handle));
    // Closing a slot that is already free still reports success, but reading from it afterwards
    // fails.
    EXPECT_TRUE(m_Layer.Close(handle)) << "closing a free slot";
    EXPECT_FALSE(m_Layer.Read(handle, buffer.data(), 4, &read));

    std::vector<std::int32_t> handles;
    // Filling every slot makes the next Open fail.
    for (std::size_t i = 0; i < CFileLayer::kSlotCount; ++i) {
        ASSERT_TRUE(m_Layer.Open("top.txt", &handle, 0)) << i;
        handles.push_back(handle);
    }
    EXPECT_FALSE(m_Layer.Open("top.txt", &handle, 0)) << "the table is full";
    for (const std::int32_t h : handles)
        m_Layer.Close(h);
}

// Truncated or damaged archives are refused whole.
TEST_F(FileLayerTest, DamagedArchivesAreRefused) {
    const std::vector<std::uint8_t> good = SoundArchiveEncode(m_Items);
    const auto write = [&](const std::vector<std::uint8_t>& p_Bytes) {
        const std::string path = (m_Dir / "bad.arc").string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(p_Bytes.data()),
                  static_cast<std::streamsize>(p_Bytes.size()));
        return path;
    };
    const auto u32At = [&](std::vector<std::uint8_t>& p_Bytes, std::size_t p_At, std::uint32_t p_Value) {
        for (int i = 0; i < 4; ++i)
            p_Bytes[p_At + i] = static_cast<std::uint8_t>(p_Value >> (8 * i));
    };
    // The 32-bit value at offset 8, read little-endian. One of the cuts below ends one byte short
    // of it.
    std::uint32_t base = good[8] | good[9] << 8 | good[10] << 16 | good[11] << 24;
    std::vector<std::vector<std::uint8_t>> bad;
    // Cuts at 0, 10 and 20 bytes, one byte short of base, and one byte short of the whole image.
    for (const std::size_t cut :
         {std::size_t{0}, std::size_t{10}, std::size_t{20}, std::size_t{base - 1}, good.size() - 1})
        bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    auto magic = good;
    magic[0] = 'X';
    bad.push_back(magic);
    auto root = good;
    u32At(root, 12, base + 100);
    bad.push_back(root);
    auto loop = good;
    u32At(loop, 12, 8); // the root inside the header
    bad.push_back(loop);
    auto count = good;
    // An impossibly large count.
    u32At(count, 16, 0xFFFFFFF0u);
    bad.push_back(count);
    auto kind = good;
    // An unknown kind byte.
    kind[20] = 3;
    bad.push_back(kind);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        // A fresh layer for each image keeps one failure from affecting the next.
        CFileLayer layer;
        EXPECT_FALSE(layer.OpenArchive(write(bad[i]).c_str())) << i;
        EXPECT_EQ(layer.GetErrorCode(), FLERR_OPEN) << i;
    }
    // A directory that names itself as its own child.
    const std::vector<std::uint8_t> self = {'S', 'M', 'X', 'A', 'R', 'C', 'H', '1', 31, 0, 0, 0, 16, 0, 0, 0,
                                            1,   0,   0,   0,   1,   1,   'a', 16,  0,  0, 0, 0, 0,  0, 0};
    CFileLayer layer;
    EXPECT_FALSE(layer.OpenArchive(write(self).c_str()));
}

// Entry reads from several threads share one archive stream: each still reads its own bytes.
TEST_F(FileLayerTest, ThreadsReadingEntriesEachGetTheirOwnBytes) {
    // Each round opens, reads in 37-byte pieces until a short read, closes, and compares with the
    // expected bytes. Any failed step clears *p_Ok.
    const auto reader = [&](const char* p_Path, const std::vector<std::uint8_t>* p_Expected, bool* p_Ok) {
        *p_Ok = true;
        for (int round = 0; round < 50; ++round) {
            std::int32_t handle = 0;
            if (!m_Layer.Open(p_Path, &handle, FL_MODE_BINARY)) {
                *p_Ok = false;
                return;
            }
            std::vector<std::uint8_t> all, chunk(37);
            std::int32_t read = 0;
            do {
                if (!m_Layer.Read(handle, chunk.data(), 37, &read)) *p_Ok = false;
                all.insert(all.end(), chunk.begin(), chunk.begin() + read);
            } while (read == 37);
            m_Layer.Close(handle);
            if (all != *p_Expected) *p_Ok = false;
        }
    };
    bool first = false, second = false;
    // Both threads use the same m_Layer, so their reads interleave on the shared archive stream.
    std::thread a(reader, "sfx/door.apc", &m_Door, &first);
    std::thread b(reader, "sfx/wind.apc", &m_Wind, &second);
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

TEST_F(FileLayerTest, TheMultimediaProcedureOpensThroughTheCurrentLayer) {
    CSoundManager manager; // installs the procedure and forgets any current layer
    // MMIO_FINDPROC looks up the procedure the manager installed, without installing a new one.
    const platform::MMIOPROC proc =
        platform::mmioInstallIOProc(SMX_FILEPROC_CODE, nullptr, platform::MMIO_FINDPROC);
    ASSERT_EQ(proc, &SMXFileIOProc);
    platform::MMIOINFO info;
    const auto name = [](const char* p_Text) { return reinterpret_cast<std::intptr_t>(p_Text); };
    // With no current layer, even a name that opens later is refused.
    EXPECT_EQ(proc(&info, platform::MMIOM_OPEN, name("sfx\\door.VBFM+apc"), 0), platform::MMIOERR_CANNOTOPEN)
        << "no current layer";
    SMXSetFileLayer(&m_Layer);
    EXPECT_EQ(proc(&info, platform::MMIOM_OPEN, name("sfx\\none.VBFM+apc"), 0), platform::MMIOERR_CANNOTOPEN);
    // Only the name carrying "VBFM+" before the extension opens. The plain entry name is refused
    // even though the layer holds it.
    EXPECT_EQ(proc(&info, platform::MMIOM_OPEN, name("sfx\\door.apc"), 0), platform::MMIOERR_CANNOTOPEN);
    ASSERT_EQ(proc(&info, platform::MMIOM_OPEN, name("sfx\\door.VBFM+apc"), 0), 0);
    // lDiskOffset tracks the position within the entry.
    EXPECT_EQ(info.lDiskOffset, 0);
    std::vector<std::uint8_t> buffer(100);
    // Seek from the end returns the new position, 2000 - 10 = 1990.
    EXPECT_EQ(proc(&info, platform::MMIOM_SEEK, 10, 2), 1990);
    // Only the 10 remaining bytes are read.
    EXPECT_EQ(proc(&info, platform::MMIOM_READ, reinterpret_cast<std::intptr_t>(buffer.data()), 100), 10);
    EXPECT_EQ(buffer[0], m_Door[1990]);
    EXPECT_EQ(info.lDiskOffset, 2000);
    EXPECT_EQ(proc(&info, platform::MMIOM_READ, reinterpret_cast<std::intptr_t>(buffer.data()), 100), 0);
    // An unknown origin, a write, and a read after close each return -1.
    EXPECT_EQ(proc(&info, platform::MMIOM_SEEK, 0, 5), -1);
    EXPECT_EQ(proc(&info, platform::MMIOM_WRITE, 0, 0), -1);
    EXPECT_EQ(proc(&info, platform::MMIOM_CLOSE, 0, 0), 0);
    EXPECT_EQ(proc(&info, platform::MMIOM_READ, reinterpret_cast<std::intptr_t>(buffer.data()), 100), -1);
    // The layer is cleared before shutdown so the procedure holds no pointer to m_Layer.
    SMXSetFileLayer(nullptr);

    // Shutdown is expected to return false here.
    EXPECT_TRUE(manager.Shutdown() == false);
    EXPECT_EQ(platform::mmioInstallIOProc(SMX_FILEPROC_CODE, nullptr, platform::MMIO_FINDPROC), nullptr)
        << "shut-down removes it";
}

} // namespace

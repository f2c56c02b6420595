// The game's sprite banks: opening once, the drawing rules of opacity, centring and stored
// positions, collision, the messages, and the start of the library from the target surface.
#include "game/sprite/kelspr.h"
#include "game/sprite/kelspr_testing.h"

#include "platform/dynlib.h"
#include "platform/file_testing.h"
#include "platform/message_box_testing.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tests/media/sprite/sprite_fixture.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

using namespace sprtest;

constexpr std::uint32_t BACKGROUND = 0x204060;

class KelSprTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
        m_Format.SetById(PIXFMT_X8R8G8B8);
        m_Surface.Create(200, 120, m_Format);
        Fill();
        for (const auto& p : platform::CpuProfiles())
            if (std::string(p.name) == "pentium2") platform::SetCpuOverride(p.answers);
        KelSpr_SetSurface(&m_Surface);
        ASSERT_TRUE(KelSpr_LibraryStarted);
    }
    void TearDown() override {
        KelSpr_MainClose();
        platform::SetCpuOverride(std::nullopt);
        Spr_SetLibraryDirectory("");
        KernelTest::TearDown();
    }

    void Fill() {
        for (std::uint32_t i = 0; i < 200 * 120; ++i)
            reinterpret_cast<std::uint32_t*>(m_Surface.m_Pixels)[i] = BACKGROUND;
    }
    std::uint32_t At(int x, int y) const {
        return reinterpret_cast<const std::uint32_t*>(m_Surface.m_Pixels)[y * m_Surface.m_Pitch + x];
    }
    // Writes a sprite file into the data tree.
    void WriteSprite(const std::string& name, const std::vector<tools::SprPicture>& pics) {
        const std::vector<std::uint8_t> bytes = tools::WriteSpriteFile(pics);
        tree->Write(name, std::string(bytes.begin(), bytes.end()));
    }
    // The drawn box of colour c on the surface: {left, top, right, bottom} exclusive, or all -1.
    std::array<int, 4> Box(std::uint32_t c) const {
        std::array<int, 4> b{-1, -1, -1, -1};
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x)
                if (At(x, y) == c) {
                    if (b[0] < 0 || x < b[0]) b[0] = x;
                    if (b[1] < 0) b[1] = y;
                    b[2] = std::max(b[2], x + 1);
                    b[3] = y + 1;
                }
        return b;
    }

    CPixelFormat m_Format;
    CMemorySurface m_Surface;
};

tools::SprPicture Solid(int w, int h, std::uint32_t rgb, int x = 0, int y = 0) {
    return MakePicture(
        w, h, [&](int, int) { return 0xFF000000u | rgb; }, x, y);
}

TEST_F(KelSprTest, BanksOpenOnceByNameAndClose) {
    WriteSprite("spr/a.spr", {Solid(2, 2, 0xFF0000)});
    const CString bank = KelSpr_OpenBank("spr\\a.spr");
    EXPECT_EQ(bank, "spr\\a.spr");
    EXPECT_TRUE(KelSpr_IsValid(bank, 0));
    EXPECT_FALSE(KelSpr_IsValid(bank, 1));
    // A second open loads nothing: the file's new content is not seen.
    WriteSprite("spr/a.spr", {Solid(2, 2, 0xFF0000), Solid(2, 2, 0xFF0000)});
    EXPECT_EQ(KelSpr_OpenBank("spr\\a.spr"), "spr\\a.spr");
    EXPECT_FALSE(KelSpr_IsValid(bank, 1));
    KelSpr_CloseBank(bank);
    EXPECT_FALSE(KelSpr_IsValid(bank, 0));
    KelSpr_CloseBank(bank); // closing what is closed does nothing
    EXPECT_EQ(KelSpr_OpenBank("spr\\a.spr"), "spr\\a.spr");
    EXPECT_TRUE(KelSpr_IsValid(bank, 1));
    EXPECT_FALSE(KelSpr_IsValid("", 0));
}

TEST_F(KelSprTest, MissingAndUnreadableFilesGiveTheEmptyHandle) {
    EXPECT_EQ(KelSpr_OpenBank("spr\\none.spr"), "");
    EXPECT_NE(LogText().find("KelSpr_OpenBank() : le fichier spr\\none.spr est introuvable."),
              std::string::npos);
    // A folder in the file's place is told with its cause, not as a missing file.
    std::filesystem::create_directories(tree->Root() + "/Datas/spr/folder.spr");
    EXPECT_EQ(KelSpr_OpenBank("spr\\folder.spr"), "");
    EXPECT_NE(LogText().find("KelSpr_OpenBank() : le fichier spr\\folder.spr est illisible : "),
              std::string::npos);
    EXPECT_NE(LogText().find("folder.spr : is a folder"), std::string::npos);
    EXPECT_EQ(LogText().find("folder.spr est introuvable"), std::string::npos);
    // A file that went away after its bank was opened.
    WriteSprite("spr/gone.spr", {Solid(1, 1, 1)});
    ASSERT_EQ(KelSpr_OpenBank("spr\\gone.spr"), "spr\\gone.spr");
    std::filesystem::remove(tree->Root() + "/Datas/spr/gone.spr");
    EXPECT_EQ(KelSpr_OpenBank("spr\\gone.spr"), "");
    // A wrong magic or a truncated body: the bank is not kept.
    tree->Write("spr/bad.spr", "SPRVESKX\x40\0\0\0");
    EXPECT_EQ(KelSpr_OpenBank("spr\\bad.spr"), "");
    EXPECT_FALSE(KelSpr_IsValid("spr\\bad.spr", 0));
    KelSpr_Aff("spr\\bad.spr", 0, 0, 0, 1.0f);
    EXPECT_NE(LogText().find("KelSpr_Aff() : handle invalide."), std::string::npos);
}

// A bank is read through one open, its bytes once; one a byte too large for a bank is refused from
// the size of the file it opened, named with its size and the bound, before any of it is read.
TEST_F(KelSprTest, ABankIsOpenedOnceAndOneTooLargeIsRefusedUnread) {
    const std::vector<std::uint8_t> bytes = tools::WriteSpriteFile({Solid(2, 2, 0xFF0000)});
    tree->Write("spr/a.spr", std::string(bytes.begin(), bytes.end()));
    const std::uint64_t bound = platform::BoundOf(platform::FileKind::SpriteBank).maxBytes;
    tree->Write("spr/big.spr", "SPRVESK1");
    std::filesystem::resize_file(tree->Root() + "/Datas/spr/big.spr", bound + 1);
    platform::CountFiles(true);
    EXPECT_EQ(KelSpr_OpenBank("spr\\a.spr"), "spr\\a.spr");
    EXPECT_EQ(platform::CountedFiles().OpensOf("spr/a.spr"), 1);
    EXPECT_EQ(platform::CountedFiles().bytesReadWhole, bytes.size());
    EXPECT_EQ(KelSpr_OpenBank("spr\\big.spr"), "");
    const platform::FileCounts counted = platform::CountedFiles();
    platform::CountFiles(false);
    EXPECT_EQ(counted.OpensOf("spr/big.spr"), 1);
    EXPECT_EQ(counted.bytesReadWhole, bytes.size()) << "nothing of the large one is read";
    EXPECT_NE(
        LogText().find("KelSpr : la bank spr\\big.spr est refusée, Datas\\spr\\big.spr : too large for a "
                       "sprite bank: " +
                       std::to_string(bound + 1) + " bytes, at most " + std::to_string(bound) + "."),
        std::string::npos)
        << LogText();
    EXPECT_FALSE(KelSpr_IsValid("spr\\big.spr", 0));
}

TEST_F(KelSprTest, OpacityChoosesNothingTranslucentOrOpaque) {
    WriteSprite("spr/o.spr", {Solid(4, 4, 0xF08040)});
    const CString bank = KelSpr_OpenBank("spr\\o.spr");
    const auto blend = [](int level) {
        const std::uint32_t w = (std::uint32_t(level) * 256 + 15) / 31;
        const auto ch = [&](std::uint32_t s, std::uint32_t d) { return (s * w + d * (256 - w)) >> 8; };
        return ch(0xF0, 0x20) << 16 | ch(0x80, 0x40) << 8 | ch(0x40, 0x60);
    };
    struct Case {
        float Opacity;
        std::uint32_t Want;
    } cases[] = {{-1.0f, BACKGROUND}, {0.0f, BACKGROUND}, {0.5f, blend(15)},
                 {0.999f, blend(30)}, {1.0f, 0xF08040},   {3.0f, 0xF08040},
                 // Just below k / 31: level k - 1, although the single-precision product is k.
                 {0.0322580636f, BACKGROUND}, {0.516129017f, blend(15)}, {0.967741907f, blend(29)}};
    for (const Case& c : cases) {
        Fill();
        KelSpr_Aff(bank, 0, 10, 10, c.Opacity);
        EXPECT_EQ(At(11, 11), c.Want) << c.Opacity;
    }
    EXPECT_EQ(LogText().find("KelSpr_Aff()"), std::string::npos); // nothing logged
}

TEST_F(KelSprTest, StoredPositionAndCentring) {
    WriteSprite("spr/p.spr", {Solid(5, 3, 0x00FF00, 30, 40)});
    const CString bank = KelSpr_OpenBank("spr\\p.spr");
    KelSpr_Aff(bank, 0, SPR_STORED_POSITION, 77, 1.0f);
    EXPECT_EQ(Box(0x00FF00), (std::array{30, 40, 35, 43}));
    Fill();
    KelSpr_Aff(bank, 0, SPR_STORED_POSITION, 5, 0.5f); // translucent: x and y passed unchanged
    EXPECT_EQ(Box(At(30, 40)), (std::array{30, 40, 35, 43}));
    Fill();
    KelSpr_AffCentre(bank, 0, 100, 100, 1.0f);
    EXPECT_EQ(Box(0x00FF00), (std::array{98, 99, 103, 102}));
}

TEST_F(KelSprTest, BadHandlesAndNumbersAreLoggedAndDrawNothing) {
    WriteSprite("spr/n.spr", {Solid(2, 2, 0xFFFFFF)});
    const CString bank = KelSpr_OpenBank("spr\\n.spr");
    KelSpr_Aff("", 0, 0, 0, 1.0f);
    KelSpr_Aff(bank, 1, 0, 0, 1.0f);
    KelSpr_Aff(bank, -1, 0, 0, 0.0f); // opacity first: nothing, no message
    KelSpr_AffCentre("spr\\other.spr", 0, 0, 0, 1.0f);
    KelSpr_AffCentre(bank, 2, 0, 0, 1.0f);
    const std::string log = LogText();
    EXPECT_NE(log.find("KelSpr_Aff() : handle invalide."), std::string::npos);
    EXPECT_NE(log.find("KelSpr_AffCentre() : handle invalide."), std::string::npos);
    EXPECT_NE(log.find("KelSpr_AffCentre() : no de sprite incorrect."), std::string::npos);
    const auto first = log.find("KelSpr_Aff() : no de sprite incorrect.");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("KelSpr_Aff() : no de sprite incorrect.", first + 1), std::string::npos);
    EXPECT_EQ(Box(0xFFFFFF), (std::array{-1, -1, -1, -1}));
}

TEST_F(KelSprTest, CollisionOnDrawnPixels) {
    WriteSprite("spr/c.spr", {MakePicture(3, 1, [](int x, int) { return x == 1 ? 0u : 0xFFFFFFFFu; })});
    const CString bank = KelSpr_OpenBank("spr\\c.spr");
    EXPECT_TRUE(KelSpr_Collision(bank, 0, 10, 20, {10, 20}));
    EXPECT_FALSE(KelSpr_Collision(bank, 0, 10, 20, {11, 20}));
    EXPECT_TRUE(KelSpr_Collision(bank, 0, 10, 20, {12, 20}));
    EXPECT_FALSE(KelSpr_Collision(bank, 0, 10, 20, {12, 21}));
    const std::string before = LogText();
    EXPECT_FALSE(KelSpr_Collision(bank, 3, 10, 20, {10, 20}));
    EXPECT_EQ(LogText(), before); // an out-of-range number: false, no message
    EXPECT_FALSE(KelSpr_Collision("", 0, 10, 20, {10, 20}));
    EXPECT_NE(LogText().find("KelSpr_Collision() : handle invalide."), std::string::npos);
}

TEST_F(KelSprTest, LibraryRestartsWithTheNewMasksAfterTheFlagIsCleared) {
    EXPECT_EQ(Spr_GetFormat().Mode, 2);
    CPixelFormat f565;
    f565.SetById(PIXFMT_R5G6B5);
    CMemorySurface narrow(16, 16, f565);
    KelSpr_SetSurface(&narrow);
    EXPECT_EQ(Spr_GetFormat().Mode, 2); // still started: only the target changes
    EXPECT_EQ(KelSpr_Target.Pixels, narrow.m_Pixels);
    EXPECT_EQ(KelSpr_Target.ClipRight, 16);
    KelSpr_LibraryStarted = false;
    KelSpr_SetSurface(&narrow);
    EXPECT_TRUE(KelSpr_LibraryStarted);
    EXPECT_EQ(Spr_GetFormat().Mode, 0);
    KelSpr_MainClose();
    EXPECT_FALSE(KelSpr_LibraryStarted);
    EXPECT_FALSE(Spr_IsLoaded());
}

// A bank is prepared for the library's masks as it loads. Once the library starts again on other
// masks, a bank opened before draws what the same file opened afterwards draws, under its old
// handle; one whose file no longer reads as a sprite file is closed, with a line in the log.
TEST_F(KelSprTest, BanksOpenBeforeARestartOnOtherMasksAreMadeAgainForThem) {
    struct Case {
        PixelFormatId from, to;
    };
    const auto closedLines = [&] {
        const std::string log = LogText(), line = "la bank spr\\gone.spr n'a pu être refaite";
        std::size_t n = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    };
    std::size_t closed = 0;
    for (const Case c : {Case{PIXFMT_R5G6B5, PIXFMT_X8R8G8B8}, Case{PIXFMT_X8R8G8B8, PIXFMT_R5G6B5}}) {
        SCOPED_TRACE(std::to_string(int(c.from)) + " to " + std::to_string(int(c.to)));
        KelSpr_MainClose();
        const CPixelFormat from = CPixelFormat().SetById(c.from), to = CPixelFormat().SetById(c.to);
        CMemorySurface before(8, 4, from), after(8, 4, to);
        KelSpr_SetSurface(&before);
        const tools::SprPicture brown = MakePicture(
            4, 4, [](int x, int y) { return 0xFF000000u | ((y < 2 ? 0x8C5A2Bu : 0xD2B48Cu) + std::uint32_t(x)); });
        WriteSprite("spr/kept.spr", {brown});
        WriteSprite("spr/gone.spr", {brown});
        const CString kept = KelSpr_OpenBank("spr\\kept.spr");
        ASSERT_EQ(KelSpr_OpenBank("spr\\gone.spr"), "spr\\gone.spr");
        tree->Write("spr/gone.spr", "not a sprite file");
        WriteSprite("spr/fresh.spr", {brown});

        KelSpr_LibraryStarted = false;
        KelSpr_SetSurface(&after);
        std::memset(after.m_Pixels, 0, std::size_t(after.m_Pitch) * 4 * (to.m_BitsPerPixel / 8));
        KelSpr_Aff(kept, 0, 0, 0, 1.0f);
        KelSpr_Aff(KelSpr_OpenBank("spr\\fresh.spr"), 0, 4, 0, 1.0f);
        const std::size_t bytes = to.m_BitsPerPixel / 8;
        for (int y = 0; y < 4; ++y) {
            const std::uint8_t* row = after.m_Pixels + std::size_t(y) * std::size_t(after.m_Pitch) * bytes;
            EXPECT_EQ(std::memcmp(row, row + 4 * bytes, 4 * bytes), 0) << "row " << y;
            EXPECT_NE(std::count(row, row + 4 * bytes, std::uint8_t{0}), std::ptrdiff_t(4 * bytes)) << y;
        }
        EXPECT_FALSE(KelSpr_IsValid("spr\\gone.spr", 0));
        EXPECT_EQ(closedLines(), ++closed);
    }
}

// Banks are stale only from a restart on other masks to their next use: until then no use looks
// among them (a draw with no change pending pays one comparison), and each stale bank is read once,
// at its first use, whichever use it is.
TEST_F(KelSprTest, UsesLookAmongTheStaleBanksOnlyWhileSomeAreAndReadEachOnce) {
    WriteSprite("spr/a.spr", {Solid(4, 4, 0xFF0000)});
    WriteSprite("spr/b.spr", {Solid(4, 4, 0x00FF00)});
    const std::map<CString, std::int64_t> earlier = KelSpr_GetFileReads(); // by the tests before
    const auto reads = [&](const char* p_Bank) {
        const auto was = earlier.find(p_Bank);
        return KelSpr_GetFileReads().at(p_Bank) - (was == earlier.end() ? 0 : was->second);
    };
    const CString a = KelSpr_OpenBank("spr\\a.spr"), b = KelSpr_OpenBank("spr\\b.spr");
    ASSERT_EQ(reads("spr\\a.spr"), 1);
    // Every use of a bank, with nothing stale.
    const std::vector<std::function<void()>> uses = {
        [&] { KelSpr_Aff(a, 0, 0, 0, 1.0f); }, [&] { KelSpr_AffCentre(b, 0, 20, 20, 0.5f); },
        [&] { KelSpr_IsValid(a, 0); },         [&] { KelSpr_Collision(b, 0, 0, 0, {1, 1}); },
        [&] { KelSpr_OpenBank(a); },
    };
    const std::int64_t lookups = KelSpr_GetStaleLookups();
    for (const auto& use : uses)
        use();
    EXPECT_EQ(KelSpr_GetStaleLookups(), lookups) << "nothing stale: no lookup";
    EXPECT_EQ(reads("spr\\a.spr"), 1);

    CPixelFormat f565;
    f565.SetById(PIXFMT_R5G6B5);
    CMemorySurface other(8, 4, f565);
    KelSpr_LibraryStarted = false;
    KelSpr_SetSurface(&other);
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& use : uses)
            use();
    EXPECT_EQ(reads("spr\\a.spr"), 2) << "read again once";
    EXPECT_EQ(reads("spr\\b.spr"), 2);
    // Both stale banks made again, the uses stop looking.
    const std::int64_t settled = KelSpr_GetStaleLookups();
    EXPECT_GT(settled, lookups);
    for (const auto& use : uses)
        use();
    EXPECT_EQ(KelSpr_GetStaleLookups(), settled);
}

TEST_F(KelSprTest, ATargetOf24BitsIsNeverDrawnInto) {
    // The library writes four bytes a pixel in mode 2, which a 24-bit surface shares with
    // 32 bits: drawing there would run past the surface's last row.
    CPixelFormat f888;
    f888.SetById(PIXFMT_R8G8B8);
    CMemorySurface packed(8, 4, f888);
    std::memset(packed.m_Pixels, 0x11, 8 * 4 * 3);
    WriteSprite("spr/t.spr", {Solid(8, 4, 0xFFFFFF)});
    const CString bank = KelSpr_OpenBank("spr\\t.spr");
    KelSpr_SetSurface(&packed);
    EXPECT_EQ(KelSpr_Target.Pixels, packed.m_Pixels);
    KelSpr_Aff(bank, 0, 0, 0, 1.0f);
    KelSpr_Aff(bank, 0, 0, 0, 0.5f);
    KelSpr_AffCentre(bank, 0, 4, 2, 1.0f);
    for (int i = 0; i < 8 * 4 * 3; ++i)
        ASSERT_EQ(packed.m_Pixels[i], 0x11) << i;
    EXPECT_NE(LogText().find("KelSpr_SetSurface() : surface 24 bits"), std::string::npos);
    // A 32-bit surface afterwards is drawn into again.
    KelSpr_SetSurface(&m_Surface);
    KelSpr_Aff(bank, 0, 0, 0, 1.0f);
    EXPECT_EQ(At(7, 3), 0xFFFFFFu);
}

// Every descriptor the process may open in use, under its limit lowered to a few more than it held,
// until destroyed.
class NoDescriptorLeft {
public:
    NoDescriptorLeft() {
        getrlimit(RLIMIT_NOFILE, &m_Limit);
        int highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
        rlimit lowered = m_Limit;
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 16;
        m_Lowered = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        for (int taken; m_Lowered && (taken = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_Taken.push_back(taken);
    }
    ~NoDescriptorLeft() {
        for (const int taken : m_Taken)
            ::close(taken);
        setrlimit(RLIMIT_NOFILE, &m_Limit);
    }
    NoDescriptorLeft(const NoDescriptorLeft&) = delete;
    NoDescriptorLeft& operator=(const NoDescriptorLeft&) = delete;
    bool Taken() const { return m_Lowered && errno == EMFILE && !m_Taken.empty(); }

private:
    rlimit m_Limit{};
    bool m_Lowered = false;
    std::vector<int> m_Taken;
};

// A library that cannot start ends the game with an error box naming what failed: the library's
// file and the loader's cause, a file that is missing as a process out of descriptors.
TEST_F(KelSprTest, AFailedLibraryStartIsFatalNamingWhatFailed) {
    // A copy of the libraries in a folder of their own: one the process has not loaded yet, which
    // the loader must open.
    const std::filesystem::path copies = std::filesystem::path(tree->Root()) / "libraries";
    std::filesystem::create_directories(copies);
    for (const char* library : {"spr_p5", "spr_p6"}) {
        const std::string file = platform::SharedLibraryFileName(library);
        std::filesystem::copy_file(platform::ProgramDirectory() + file, copies / file);
    }
    const struct {
        const char* name;
        std::string folder; // where the libraries are looked for
        bool descriptors;   // every descriptor in use
        const char* cause;  // the loader's cause
    } cases[] = {
        {"no library", tree->Root() + "/", false,
         "cannot open shared object file: No such file or directory"},
        {"no descriptor left", copies.string() + "/", true, "Too many open files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KelSpr_MainClose();
        KelError_Reset(); // the error before has ended its game
        Spr_SetLibraryDirectory(c.folder);
        platform::ClearRecordedMessageBoxes();
        {
            std::optional<NoDescriptorLeft> full;
            if (c.descriptors) {
                full.emplace();
                ASSERT_TRUE(full->Taken());
            }
            EXPECT_THROW(KelSpr_SetSurface(&m_Surface), GameQuit);
        }
        EXPECT_FALSE(KelSpr_LibraryStarted);
        ASSERT_FALSE(platform::RecordedMessageBoxes().empty());
        const platform::RecordedMessageBox box = platform::RecordedMessageBoxes().back();
        EXPECT_EQ(box.title, "Kelmora3 - Error");
        EXPECT_NE(box.text.find(" (KelSpr_SetSurface() : Spr_InitGDI() failed : "), std::string::npos)
            << box.text;
        EXPECT_NE(box.text.find(c.folder + "libspr_p6.so: "), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(c.cause), std::string::npos) << box.text;
    }
}

} // namespace

// TGA data files loaded and converted into the caller's surface.
#include "tests/game/kernel/kernel_fixture.h"

#include "framework/bitmap.h"
#include "tools/writers/tga_writer.h"

#include <atomic>
#include <cstring>
#include <vector>

// The sanitizers call this on every allocation; elsewhere it is never called, and the test that
// reads it says so.
std::atomic<std::size_t> LargestAllocation{0};
extern "C" void __sanitizer_malloc_hook(const volatile void*, std::size_t p_Size) {
    // compare_exchange_weak reloads largest when it fails, so the loop retries until the stored
    // value is at least p_Size. For example, with 100 stored and calls for 200 and 300 racing,
    // whichever order they land in leaves 300.
    std::size_t largest = LargestAllocation.load(std::memory_order_relaxed);
    while (p_Size > largest && !LargestAllocation.compare_exchange_weak(largest, p_Size))
        ;
}

namespace {

// The file tree stores file contents as strings, so the encoded bytes are copied into one.
std::string Bytes(const std::vector<std::uint8_t>& p_Data) {
    return std::string(p_Data.begin(), p_Data.end());
}

// Builds a pixel format from its numeric id through SetById.
CPixelFormat Format(int p_Id) {
    CPixelFormat format;
    format.SetById(PixelFormatId(p_Id));
    return format;
}

class TgaFileTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
    }
    // A 3 x 2 true-colour image, top row first: blue, green, red bytes.
    static std::vector<std::uint8_t> Pixels24() {
        // Pixel (x, y) starts at byte 3 * (y * 3 + x), stored as blue, green, red. Read as a
        // 32-bit value masked to 24 bits, pixel (0, 0) gives 0x030201.
        return {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23,
                0x31, 0x32, 0x33, 0x41, 0x42, 0x43, 0x51, 0x52, 0x53};
    }
    static std::uint32_t Pixel32(const CMemorySurface& p_Surface, int p_X, int p_Y) {
        std::uint32_t value;
        // m_Pitch counts pixels, so the byte offset is (y * pitch + x) * 4. The copy reads the
        // value in native order.
        std::memcpy(&value, p_Surface.m_Pixels + (p_Y * p_Surface.m_Pitch + p_X) * 4, 4);
        return value;
    }
    // Clearing the debug text and closing the main file reports which files are still open. A
    // mention of the name means the loader left the file open.
    bool OpenFilesMention(const char* p_Name) {
        debug.Clear();
        KelFile_MainClose();
        return debug.Contains(p_Name);
    }
};

TEST_F(TgaFileTest, TrueColourImageIsConvertedIntoTheCallersFormat) {
    // Image type 2 stores the pixels plainly and type 10 run-length encoded; both must give the
    // same surface.
    for (bool runLength : {false, true}) {
        SCOPED_TRACE(runLength);
        TgaImageSpec spec;
        spec.m_Width = 3;
        spec.m_Height = 2;
        spec.m_BitsPerPixel = 24;
        spec.m_ImageType = runLength ? 10 : 2;
        tree->Write("warp/face.tga", Bytes(TgaEncode(spec, Pixels24())));
        // The surface starts at 8 x 8 in another format. The load must give it the image's size
        // and the caller's format.
        CMemorySurface surface(8, 8, Format(138));
        // The stored file is "warp/face.tga", so the loader matches this backslash path despite
        // its different case.
        ASSERT_TRUE(KelFile_LoadTgaFile("WARP\\Face.TGA", surface, Format(150)));
        EXPECT_EQ(surface.m_Width, 3u);
        EXPECT_EQ(surface.m_Height, 2u);
        EXPECT_EQ(surface.m_PixelFormat, Format(150));
        surface.Lock(0);
        EXPECT_EQ(Pixel32(surface, 0, 0) & 0xFFFFFF, 0x030201u);
        // The top row of the file lands at y = 0. For example, pixel (2, 0) holds the bytes 21 22
        // 23, which read as 0x232221.
        EXPECT_EQ(Pixel32(surface, 2, 0) & 0xFFFFFF, 0x232221u);
        EXPECT_EQ(Pixel32(surface, 0, 1) & 0xFFFFFF, 0x333231u);
        EXPECT_EQ(Pixel32(surface, 2, 1) & 0xFFFFFF, 0x535251u);
        surface.Unlock();
        EXPECT_FALSE(OpenFilesMention("face.tga"));
    }
}

TEST_F(TgaFileTest, PalettisedImageIsRefusedAndTheSurfaceReleased) {
    TgaImageSpec spec;
    spec.m_Width = 2;
    spec.m_Height = 1;
    spec.m_BitsPerPixel = 8;
    spec.m_ImageType = 1;
    spec.m_ColourMapType = 1;
    spec.m_ColourMapLength = 2;
    spec.m_ColourMapEntrySize = 24;
    spec.m_ColourMap = {0, 0, 0, 255, 255, 255};
    tree->Write("spr/pal.tga", Bytes(TgaEncode(spec, std::vector<std::uint8_t>{0, 1})));
    CMemorySurface surface(4, 4, Format(150));
    // Image type 1 with a colour map is refused. The test then checks that the surface's pixels
    // have been released.
    EXPECT_FALSE(KelFile_LoadTgaFile("spr\\pal.tga", surface, Format(150)));
    EXPECT_EQ(surface.m_Pixels, nullptr);
    EXPECT_NE(
        LogText().find("<<< erreur : KelFile_LoadTgaFile() : la TGA spr\\pal.tga est au format paletté. >>>"),
        std::string::npos);
    EXPECT_FALSE(OpenFilesMention("pal.tga"));
}

TEST_F(TgaFileTest, MissingDamagedAndShortFilesAreRefused) {
    CMemorySurface surface(4, 4, Format(150));
    EXPECT_FALSE(KelFile_LoadTgaFile("spr\\none.tga", surface, Format(150)));
    // A missing file leaves no line in the log either, as the next check shows.
    EXPECT_EQ(surface.m_Width, 4u) << "a missing file leaves the surface untouched";
    EXPECT_EQ(LogText().find("none.tga"), std::string::npos);

    TgaImageSpec spec;
    spec.m_Width = 3;
    spec.m_Height = 2;
    const std::string whole = Bytes(TgaEncode(spec, Pixels24()));
    // Dropping the last 4 bytes cuts the pixel data short, so the file is reported as incomplete.
    tree->Write("spr/short.tga", whole.substr(0, whole.size() - 4));
    EXPECT_FALSE(KelFile_LoadTgaFile("spr\\short.tga", surface, Format(150)));
    EXPECT_EQ(surface.m_Pixels, nullptr);
    EXPECT_NE(LogText().find("la TGA spr\\short.tga est incomplete."), std::string::npos);

    // Ten bytes are fewer than the 18-byte TGA header, so the file is reported as unreadable.
    tree->Write("spr/header.tga", whole.substr(0, 10));
    EXPECT_FALSE(KelFile_LoadTgaFile("spr\\header.tga", surface, Format(150)));
    EXPECT_NE(LogText().find("la TGA spr\\header.tga est illisible."), std::string::npos);
    EXPECT_FALSE(OpenFilesMention(".tga"));
}

TEST_F(TgaFileTest, ARunPastTheEndOfAFullImageIsCutAndTheImageLoaded) {
    TgaImageSpec spec;
    spec.m_Width = 3;
    spec.m_Height = 1;
    spec.m_BitsPerPixel = 24;
    spec.m_ImageType = 10;
    std::vector<std::uint8_t> file = TgaEncodeHeader(spec);
    // 0x81 is a run packet of 2 pixels (high bit set, low bits plus one) of 01 02 03. 0x85 asks
    // for 6 pixels of 11 12 13, but only 1 of the 3 is left, so it is cut to that. Pixels 0 and 1
    // read 0x030201 and pixel 2 reads 0x131211.
    for (std::uint8_t byte : {0x81, 0x01, 0x02, 0x03, 0x85, 0x11, 0x12, 0x13})
        file.push_back(byte);
    tree->Write("warp/run.tga", Bytes(file));
    CMemorySurface surface(1, 1, Format(150));
    ASSERT_TRUE(KelFile_LoadTgaFile("warp\\run.tga", surface, Format(150)));
    surface.Lock(0);
    EXPECT_EQ(Pixel32(surface, 1, 0) & 0xFFFFFF, 0x030201u);
    EXPECT_EQ(Pixel32(surface, 2, 0) & 0xFFFFFF, 0x131211u);
    surface.Unlock();
}

TEST_F(TgaFileTest, AHeaderPromisingMoreThanTheFileHoldsIsRefusedBeforeAllocating) {
    LargestAllocation = 0;
    // An 8 MiB allocation checks that the hook records allocations at all; when it does not, the
    // test is skipped.
    std::vector<std::uint8_t> probe(std::size_t{8} << 20);
    if (LargestAllocation.load() < probe.size()) GTEST_SKIP() << "needs the sanitizers' allocation hook";
    for (std::uint8_t type : {2, 10}) {
        SCOPED_TRACE(int(type));
        TgaImageSpec spec;
        // The header claims 4096 * 3552 * 4 = 58,195,968 bytes, but only 15 bytes of data follow.
        // The load must fail without any allocation of 1 MiB or more.
        spec.m_Width = 4096;
        spec.m_Height = 3552;
        spec.m_BitsPerPixel = 32;
        spec.m_ImageType = type;
        std::vector<std::uint8_t> file = TgaEncodeHeader(spec);
        file.resize(file.size() + 15, 0x7F);
        tree->Write("warp/huge.tga", Bytes(file));
        CMemorySurface surface(1, 1, Format(150));
        LargestAllocation = 0;
        EXPECT_FALSE(KelFile_LoadTgaFile("warp\\huge.tga", surface, Format(150)));
        EXPECT_LT(LargestAllocation.load(), std::size_t{1} << 20);
        EXPECT_NE(LogText().find("la TGA warp\\huge.tga est incomplete."), std::string::npos);
    }
}

} // namespace

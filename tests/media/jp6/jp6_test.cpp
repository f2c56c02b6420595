// The JP6 container: writing and reading back, the header checks, the reading options and
// damaged files.
#include "media/jp6/imagefile.h"
#include "platform/file_limits.h"
#include "tests/support/pipe_readers.h"
#include "tools/writers/jp6_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Each face is 512 x 512 pixels at 3 bytes a pixel, so FaceBytes is 512 * 512 * 3 = 786432, the
// size every face buffer below is given.
constexpr std::uint32_t Side = 512;
constexpr std::size_t FaceBytes = Side * Side * 3;

// Face f: a flat colour of its own in the top half, a vertical grey ramp in the bottom half.
struct Cube {
    // Six separate buffers of FaceBytes each, filled once by the constructor and never changed, so
    // they serve as the expected values after lossy coding.
    std::array<std::vector<std::uint8_t>, 6> faces;
    Cube() {
        for (int f = 0; f < 6; ++f) {
            faces[f].resize(FaceBytes);
            for (std::uint32_t y = 0; y < Side; ++y) {
                for (std::uint32_t x = 0; x < Side; ++x) {
                    // Pixel (x, y) starts at byte (y * 512 + x) * 3; for example (100, 300) is at
                    // 460800.
                    std::uint8_t* p = &faces[f][(y * Side + x) * 3];
                    if (y < Side / 2) {
                        p[0] = static_cast<std::uint8_t>(40 * f);       // blue
                        p[1] = static_cast<std::uint8_t>(200 - 30 * f); // green
                        p[2] = static_cast<std::uint8_t>(20 + 35 * f);  // red
                    } else {
                        // The ramp value is half the distance below the middle row: row 256 gives
                        // 0, row 300 gives 22 and row 511 gives 127, the same in all three bytes.
                        p[0] = p[1] = p[2] = static_cast<std::uint8_t>((y - Side / 2) / 2);
                    }
                }
            }
        }
    }
    // The pointers point into faces, so they stay usable only while this Cube lives.
    std::array<const std::uint8_t*, 6> Pointers() const {
        std::array<const std::uint8_t*, 6> pointers{};
        for (int f = 0; f < 6; ++f)
            pointers[f] = faces[f].data();
        return pointers;
    }
};

class Jp6Test : public ::testing::Test {
protected:
    // The directory name joins the process id and the test name, so tests of one run and runs side
    // by side never share a file, and TearDown can remove it whole.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("jp6_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        path = (dir / "cube.jp6").string();
    }
    // remove_all also takes away the pipe, link and folder that some tests create in the
    // directory.
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Reads the whole file at path as bytes; a file that cannot be opened gives an empty vector.
    std::vector<std::uint8_t> ReadBytes() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Replaces the file at path with exactly these bytes, which is how the tests hand a damaged
    // copy to the reader.
    void WriteBytes(const std::vector<std::uint8_t>& p_Bytes) const {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(p_Bytes.data()),
                   static_cast<std::streamsize>(p_Bytes.size()));
    }
    // Little-endian 32-bit read; the top byte is widened to uint32 before the shift by 24 so that
    // it cannot land in an int's sign bit. The caller keeps p_At + 3 inside the vector.
    static std::uint32_t U32(const std::vector<std::uint8_t>& p_Bytes, std::size_t p_At) {
        return p_Bytes[p_At] | p_Bytes[p_At + 1] << 8 | p_Bytes[p_At + 2] << 16 |
               static_cast<std::uint32_t>(p_Bytes[p_At + 3]) << 24;
    }

    std::filesystem::path dir;
    std::string path;
};

// Compares the three bytes of one pixel within a tolerance; the bytes are promoted to int, so the
// difference may be negative before std::abs.
bool Near(const std::uint8_t* p_A, const std::uint8_t* p_B, int p_Tolerance) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(p_A[i] - p_B[i]) > p_Tolerance) return false;
    }
    return true;
}

TEST_F(Jp6Test, SixFacesComeBackInFileOrderAndASeventhIsRefused) {
    Cube cube;
    ASSERT_TRUE(Jp6WriteFile(path, cube.Pointers(), 95));
    const std::vector<std::uint8_t> bytes = ReadBytes();
    // The offset table starts at byte 16, and its first entry equals the header size: face 0
    // begins right after the header.
    ASSERT_EQ(U32(bytes, 16), CJp6File::HeaderSize);
    for (int f = 0; f < 6; ++f) {
        const std::uint32_t offset = U32(bytes, 16 + 4 * f);
        // Each face begins with the JPEG start-of-image marker FF D8.
        EXPECT_EQ(bytes[offset], 0xFF);
        EXPECT_EQ(bytes[offset + 1], 0xD8);
    }

    CJp6File file;
    // Open refuses to run until CheckVersion has accepted this exact string.
    ASSERT_TRUE(file.CheckVersion("v1.00.00"));
    // With SetBgr(true) the bytes come back in the order the Cube wrote them, so they are compared
    // with no swapping.
    file.SetBgr(true);
    ASSERT_TRUE(file.Open(path.c_str()));
    EXPECT_EQ(file.Width(), Side);
    EXPECT_EQ(file.ImageSize(), FaceBytes);
    std::vector<std::uint8_t> face(FaceBytes);
    for (int f = 0; f < 6; ++f) {
        ASSERT_TRUE(file.ReadFace(face.data())) << f;
        // Rows 10 and 200 lie in the flat top half and rows 300 and 500 in the ramp, all at column
        // 100; a tolerance of 4 absorbs the loss at quality 95.
        for (std::uint32_t y : {10u, 200u, 300u, 500u}) {
            const std::size_t at = (y * Side + 100) * 3;
            EXPECT_TRUE(Near(&face[at], &cube.faces[f][at], 4)) << "face " << f << " row " << y;
        }
    }
    // A seventh ReadFace must fail and must leave the last error code as it was after the sixth
    // read.
    const std::int32_t code = file.GetLastError();
    EXPECT_FALSE(file.ReadFace(face.data()));
    EXPECT_EQ(file.GetLastError(), code);
    EXPECT_TRUE(file.CloseRead());
}

TEST_F(Jp6Test, ReadingOptionsPlaceRowsAndBytes) {
    Cube cube;
    ASSERT_TRUE(Jp6WriteFile(path, cube.Pointers(), 95));
    // The first pixel of face 2's top row and the first pixel of its last row, row 511.
    const std::uint8_t* top = &cube.faces[2][0];
    const std::uint8_t* bottom = &cube.faces[2][((Side - 1) * Side) * 3];
    const struct {
        const char* name;
        bool bgr;
        bool bottomUp;
        std::uint32_t gap;
    } cases[] = {{"plain", true, false, 0},
                 {"rgb order", false, false, 0},
                 {"bottom-up", true, true, 0},
                 {"gap of 6", true, false, 6}};
    for (const auto& c : cases) {
        CJp6File file;
        file.CheckVersion("v1.00.00");
        file.SetBgr(c.bgr);
        file.SetBottomUp(c.bottomUp);
        ASSERT_TRUE(file.Open(path.c_str()));
        // The row gap is set after Open, unlike the byte order and row direction, which are set
        // before it.
        file.SetRowGap(c.gap);
        // Each row takes 1536 pixel bytes plus the gap; with a gap of 6 the stride is 1542, and
        // the face needs 1542 * 512 bytes.
        const std::size_t stride = Side * 3 + c.gap;
        // 0xAB marks every byte, so any gap byte the reader writes shows up.
        std::vector<std::uint8_t> face(stride * Side, 0xAB);
        // Faces come in file order into the same buffer, so after three reads it holds face 2.
        for (int f = 0; f <= 2; ++f)
            ASSERT_TRUE(file.ReadFace(face.data())) << c.name;
        const std::uint8_t* first = &face[0];
        const std::uint8_t* last = &face[(Side - 1) * stride];
        // Bottom-up places the picture's last row at the start of the buffer and its first row at
        // the end.
        const std::uint8_t* expectFirst = c.bottomUp ? bottom : top;
        const std::uint8_t* expectLast = c.bottomUp ? top : bottom;
        if (c.bgr) {
            EXPECT_TRUE(Near(first, expectFirst, 4)) << c.name;
            EXPECT_TRUE(Near(last, expectLast, 4)) << c.name;
        } else {
            // With SetBgr(false) the expected bytes are reversed; only the first row is checked in
            // this case.
            const std::uint8_t swapped[3] = {expectFirst[2], expectFirst[1], expectFirst[0]};
            EXPECT_TRUE(Near(first, swapped, 4)) << c.name;
        }
        // The loop runs only when there is a gap, and every gap byte of all 512 rows must still be
        // 0xAB.
        for (std::uint32_t y = 0; y < Side && c.gap > 0; ++y) {
            for (std::uint32_t g = 0; g < c.gap; ++g) {
                ASSERT_EQ(face[y * stride + Side * 3 + g], 0xAB) << "gap byte " << g << " of row " << y;
            }
        }
    }
}

TEST_F(Jp6Test, AGreyStreamReportsEightBitsAndIsWidenedWhenReadAsAFace) {
    // Each value is its row divided by 2, so row 300 is 150 across the whole row.
    std::vector<std::uint8_t> grey(Side * Side);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<std::uint8_t>(i / Side / 2);
    const std::array<const std::uint8_t*, 6> faces = {grey.data(), grey.data(), grey.data(),
                                                      grey.data(), grey.data(), grey.data()};
    // The extra true asks the writer for the grey stream that the checks below expect.
    ASSERT_TRUE(Jp6WriteFile(path, faces, 95, true));
    const std::vector<std::uint8_t> bytes = ReadBytes();

    CJp6File file;
    file.CheckVersion("v1.00.00");
    ASSERT_TRUE(file.Open(path.c_str()));
    // Face 0's stream length is the second table entry minus the first.
    ASSERT_TRUE(file.LoadData(static_cast<std::int32_t>(U32(bytes, 20) - U32(bytes, 16))));
    EXPECT_EQ(file.BitsPerPixel(), 8u);
    EXPECT_TRUE(file.IsGrey());
    // 1024 bytes hold 256 entries of 4 bytes; the 0xEE fill shows which bytes Decode writes.
    std::vector<std::uint8_t> palette(1024, 0xEE);
    std::vector<std::uint8_t> pixels(Side * Side);
    file.SetPalette(palette.data());
    file.SetPixels(pixels.data());
    ASSERT_TRUE(file.Decode());
    // Entry 77 holds grey level 77 with a zero fourth byte.
    EXPECT_EQ(palette[4 * 77], 77);
    EXPECT_EQ(palette[4 * 77 + 3], 0);
    EXPECT_NEAR(pixels[300 * Side], 150, 3);

    // Has 64 spare bytes, so the face must stop at FaceBytes while a one-byte grey pixel is
    // widened to three equal bytes.
    std::vector<std::uint8_t> face(FaceBytes + 64, 0xAB);
    ASSERT_TRUE(file.ReadFace(face.data())); // the second face
    const std::uint8_t* pixel = &face[(300 * Side + 7) * 3];
    EXPECT_NEAR(pixel[0], 150, 3);
    EXPECT_EQ(pixel[0], pixel[1]);
    EXPECT_EQ(pixel[1], pixel[2]);
    // The first spare byte is untouched.
    EXPECT_EQ(face[FaceBytes], 0xAB);
}

TEST_F(Jp6Test, HeaderChecks) {
    Cube cube;
    ASSERT_TRUE(Jp6WriteFile(path, cube.Pointers(), 50));
    const std::vector<std::uint8_t> good = ReadBytes();
    // Each case overwrites bytes at an offset of a good file: width at 8 and height at 10, both
    // 16-bit little-endian, bits at 12, face count at 13, and the fields the magic and version
    // cases poke at 0 and 4.
    const struct {
        const char* name;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
        bool opens;
        std::int32_t code;
    } cases[] = {
        {"256 x 256", 8, {0x00, 0x01, 0x00, 0x01}, true, 0},
        {"magic", 0, {'J', 'P', '7'}, false, JP6_ERR_SOURCE},
        {"version", 4, {0x00, 0x00, 0x02, 0x00}, false, JP6_ERR_SOURCE},
        {"width and height differ", 10, {0x00, 0x01}, false, JP6_ERR_SOURCE},
        {"16 bits", 12, {16}, false, JP6_ERR_SOURCE},
        {"five faces", 13, {5}, false, JP6_ERR_SOURCE},
        {"side 0", 8, {0, 0, 0, 0}, false, JP6_ERR_SOURCE},
        {"side 8192", 8, {0x00, 0x20, 0x00, 0x20}, false, JP6_ERR_SOURCE},
    };
    for (const auto& c : cases) {
        // Every case starts again from the good bytes, so only one field is wrong at a time.
        std::vector<std::uint8_t> bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        WriteBytes(bytes);
        CJp6File file;
        file.CheckVersion("v1.00.00");
        EXPECT_EQ(file.Open(path.c_str()), c.opens) << c.name;
        EXPECT_EQ(file.GetLastError(), c.code) << c.name;
    }
    // A file of 20 bytes ends inside the header; it is reported as JP6_ERR_NOFILE rather than
    // JP6_ERR_SOURCE.
    WriteBytes(std::vector<std::uint8_t>(good.begin(), good.begin() + 20));
    CJp6File shortFile;
    shortFile.CheckVersion("v1.00.00");
    EXPECT_FALSE(shortFile.Open(path.c_str()));
    EXPECT_EQ(shortFile.GetLastError(), JP6_ERR_NOFILE);
}

TEST_F(Jp6Test, NothingRunsBeforeTheVersionIsAccepted) {
    Cube cube;
    ASSERT_TRUE(Jp6WriteFile(path, cube.Pointers(), 50));
    // nullptr stands for never calling CheckVersion; the two strings differ from the accepted one
    // by one digit and by a trailing space.
    for (const char* version : {static_cast<const char*>(nullptr), "v1.00.01", "v1.00.00 "}) {
        CJp6File file;
        if (version != nullptr) {
            EXPECT_FALSE(file.CheckVersion(version));
        }
        EXPECT_FALSE(file.Open(path.c_str()));
        // A refused Open sets no error code in any of these cases.
        EXPECT_EQ(file.GetLastError(), 0);
    }
    CJp6File missing;
    missing.CheckVersion("v1.00.00");
    // A file that does not exist also leaves the code at 0, unlike the short file above.
    EXPECT_FALSE(missing.Open((dir / "absent.jp6").string().c_str()));
    EXPECT_EQ(missing.GetLastError(), 0);
}

// Only a regular file opens as a cube image: what else stands at the path is refused as a file
// that is not there, and never waited on (a named pipe without a writer would hold the open).
TEST_F(Jp6Test, WhatIsNoFileIsRefusedWithoutWaitingOnIt) {
    const std::string pipe = (dir / "pipe.jp6").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // readers.Stop must return 0 at the end, which the test takes to mean that nothing opened the
    // pipe.
    testing_support::PipeReaders readers(pipe);
    // A link to a character device that would never run out of bytes.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.jp6");
    std::filesystem::create_directory(dir / "folder.jp6");
    for (const char* name : {"pipe.jp6", "zero.jp6", "folder.jp6"}) {
        SCOPED_TRACE(name);
        CJp6File file;
        ASSERT_TRUE(file.CheckVersion("v1.00.00"));
        EXPECT_FALSE(file.Open((dir / name).string().c_str()));
        EXPECT_EQ(file.GetLastError(), 0);
    }
    EXPECT_EQ(readers.Stop(), 0) << "the named pipe was opened";
}

// Its faces are each read whole, the last up to the end of the file: a cube image one byte too
// large for its kind is refused from the size of the file it opened, before any of it is read,
// and the error names the size and the bound.
TEST_F(Jp6Test, ACubeImageTooLargeIsRefusedFromItsSize) {
    Cube cube;
    ASSERT_TRUE(Jp6WriteFile(path, cube.Pointers(), 50));
    // The byte bound for the CubeImage kind comes from platform and is not spelled out here.
    const std::uint64_t bound = platform::BoundOf(platform::FileKind::CubeImage).maxBytes;
    for (const std::uint64_t size : {bound, bound + 1}) {
        SCOPED_TRACE(size);
        // resize_file pads with zero bytes when it grows the file; only the size differs between
        // the two rounds.
        std::filesystem::resize_file(path, size);
        CJp6File file;
        file.CheckVersion("v1.00.00");
        const bool within = size == bound;
        EXPECT_EQ(file.Open(path.c_str()), within);
        EXPECT_EQ(file.GetLastError(), within ? 0 : JP6_ERR_TOOLARGE);
        if (!within) {
            // The text gives the file's size and the bound as decimal numbers, for example bound +
            // 1 followed by bound.
            EXPECT_EQ(file.GetErrorText(file.GetLastError()),
                      "Erreur fichier refusé, too large for a cube image: " + std::to_string(size) +
                          " bytes, at most " + std::to_string(bound));
        }
    }
}

TEST_F(Jp6Test, TheWriterTakesOnly512PixelsAt24Bits) {
    const struct {
        std::uint32_t side;
        std::uint32_t bits;
        std::int32_t code;
    } cases[] = {{256, 24, JP6_ERR_SOURCE}, {512, 32, JP6_ERR_COLOUR}, {512, 24, 0}};
    for (const auto& c : cases) {
        CJp6File file;
        file.CheckVersion("v1.00.00");
        // SetFormat takes width, height and bits; Create accepts only 512 x 512 at 24 bits, giving
        // JP6_ERR_SOURCE for the side and JP6_ERR_COLOUR for the depth.
        file.SetFormat(c.side, c.side, c.bits, false);
        EXPECT_EQ(file.Create(path.c_str()), c.code == 0) << c.side << " " << c.bits;
        EXPECT_EQ(file.GetLastError(), c.code);
    }
}

TEST_F(Jp6Test, ErrorTexts) {
    CJp6File file;
    // The texts are compared byte for byte; an unknown code such as -1 gets the generic text.
    EXPECT_EQ(file.GetErrorText(JP6_ERR_SOURCE), "Erreur Source de donné inconnu !");
    EXPECT_EQ(file.GetErrorText(JP6_ERR_NODATA), "Erreur Lecture des donnés impossible !");
    EXPECT_EQ(file.GetErrorText(-1), "Erreur inconu !");
}

// Every face read into a buffer of exactly the header's size: the sanitizers catch any write
// past it.
std::vector<bool> ReadAll(const std::string& p_Path, std::vector<std::int32_t>* p_Codes = nullptr) {
    CJp6File file;
    file.CheckVersion("v1.00.00");
    std::vector<bool> read;
    // A refused Open gives an empty vector, and a successful one always gives six results.
    if (!file.Open(p_Path.c_str())) return read;
    // Width is converted to size_t before multiplying, so the size is worked out in size_t.
    std::vector<std::uint8_t> face(static_cast<std::size_t>(file.Width()) * file.Height() * 3);
    for (int f = 0; f < 6; ++f) {
        read.push_back(file.ReadFace(face.data()));
        if (p_Codes != nullptr) p_Codes->push_back(file.GetLastError());
    }
    return read;
}

TEST_F(Jp6Test, DamagedStreamsAreRefusedFaceByFace) {
    Cube cube;
    ASSERT_TRUE(Jp6WriteFile(path, cube.Pointers(), 80));
    const std::vector<std::uint8_t> good = ReadBytes();
    // The offsets of faces 3 and 4 come from table entries 3 and 4, at bytes 28 and 32.
    const std::uint32_t face3 = U32(good, 16 + 12);
    const std::uint32_t face4 = U32(good, 16 + 16);

    // Face 3's stream declares a 1024-pixel picture: it would overrun a 512 buffer.
    std::vector<std::uint8_t> oversized = good;
    // Looks only inside face 3 for a JPEG frame header (FF C0 or FF C2); i + 8 < face4 keeps the
    // writes within face 3.
    for (std::uint32_t i = face3; i + 8 < face4; ++i) {
        if (oversized[i] == 0xFF && (oversized[i + 1] == 0xC0 || oversized[i + 1] == 0xC2)) {
            // After the marker and its 2-byte length, the precision byte comes, then the height at
            // i + 5 and the width at i + 7, both big-endian; 04 00 makes each 1024.
            oversized[i + 5] = 0x04;
            oversized[i + 6] = 0x00;
            oversized[i + 7] = 0x04;
            oversized[i + 8] = 0x00;
            break;
        }
    }
    WriteBytes(oversized);
    std::vector<std::int32_t> codes;
    // Only the damaged face fails; the faces after it are still found through the offset table.
    EXPECT_EQ(ReadAll(path, &codes), (std::vector<bool>{true, true, true, false, true, true}));
    EXPECT_EQ(codes[3], JP6_ERR_SOURCE);

    // Face 3 is garbage.
    std::vector<std::uint8_t> garbage = good;
    for (std::uint32_t i = face3; i < face4; ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 7);
    WriteBytes(garbage);
    codes.clear();
    EXPECT_EQ(ReadAll(path, &codes), (std::vector<bool>{true, true, true, false, true, true}));
    EXPECT_EQ(codes[3], JP6_ERR_DECOMPRESS);

    // The file ends in the middle of face 4: face 4 ends early, face 5 lies beyond the end.
    WriteBytes(std::vector<std::uint8_t>(good.begin(), good.begin() + face4 + (good.size() - face4) / 8));
    EXPECT_EQ(ReadAll(path), (std::vector<bool>{true, true, true, true, false, false}));

    // Offsets out of order give a negative length.
    std::vector<std::uint8_t> swapped = good;
    // Copies the fourth entry (bytes 32 to 35) over the first (bytes 20 to 23): face 1 then starts
    // at face 4's offset, after face 2, so its length face2 - face4 is negative.
    std::copy(good.begin() + 16 + 16, good.begin() + 16 + 20, swapped.begin() + 16 + 4);
    WriteBytes(swapped);
    codes.clear();
    const std::vector<bool> read = ReadAll(path, &codes);
    // Open still succeeds, because the header fields are untouched.
    ASSERT_EQ(read.size(), 6u);
    EXPECT_FALSE(read[1]);

    // Bytes flipped anywhere in the streams: read or refused, never written past the face.
    std::srand(26);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::uint8_t> flipped = good;
        for (int k = 0; k < 12; ++k) {
            // Only bytes past the header are changed, so Open succeeds and all six faces are
            // tried.
            const std::size_t at = CJp6File::HeaderSize + static_cast<std::size_t>(std::rand()) %
                                                              (flipped.size() - CJp6File::HeaderSize);
            flipped[at] = static_cast<std::uint8_t>(std::rand());
        }
        WriteBytes(flipped);
        // Whether each face reads is not checked; the six-entry result shows that Open went
        // through, and a write past the buffer would be caught by the sanitizers.
        EXPECT_EQ(ReadAll(path).size(), 6u);
    }
}

TEST_F(Jp6Test, BytesAfterTheLastStreamGoWithIt) {
    Cube cube;
    ASSERT_TRUE(Jp6WriteFile(path, cube.Pointers(), 80));
    std::vector<std::uint8_t> bytes = ReadBytes();
    // The last stream runs to the end of the file, so the 100 bytes of 0x5A belong to face 5, and
    // it still decodes.
    bytes.insert(bytes.end(), 100, 0x5A);
    WriteBytes(bytes);
    EXPECT_EQ(ReadAll(path), std::vector<bool>(6, true));
}

TEST_F(Jp6Test, ProgressIsReportedWhenThePercentageChanges) {
    Cube cube;
    ASSERT_TRUE(Jp6WriteFile(path, cube.Pointers(), 50));
    // Static so the lambda below can reach it without a capture; it is cleared because a static
    // outlives one run of the test.
    static std::vector<int> reports;
    reports.clear();
    CJp6File file;
    file.CheckVersion("v1.00.00");
    // The third argument, 7, is handed back unchanged as p_User on every call.
    file.SetProgress(
        true,
        [](std::uint32_t p_User, std::uint8_t p_Percent) {
            EXPECT_EQ(p_User, 7u);
            reports.push_back(p_Percent);
        },
        7);
    ASSERT_TRUE(file.Open(path.c_str()));
    std::vector<std::uint8_t> face(FaceBytes);
    ASSERT_TRUE(file.ReadFace(face.data()));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), 100);
    // Two reports in a row never repeat a percentage.
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_NE(reports[i], reports[i - 1]);
}

TEST(Jp6SizeOf, RowBytesByDepth) {
    const struct {
        std::uint32_t width, height, bits, gap, size;
    } cases[] = {{5, 2, 4, 0, 6},   {5, 2, 8, 1, 12},  {5, 2, 16, 0, 20},
                 {5, 2, 24, 6, 42}, {5, 2, 32, 0, 40}, {5, 2, 12, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(SizeOf(c.width, c.height, c.bits, c.gap), c.size) << c.bits << " bits";
    }
}

} // namespace

// Panorama faces: placeholder colours, TGA faces named after the view, HNM movies, JP6 cube images.
#include "game/warp/faces.h"

#include "framework/bitmap.h"
#include "platform/file_testing.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tools/writers/hnm_encoder.h"
#include "tools/writers/jp6_writer.h"
#include "tools/writers/panorama_painter.h"
#include "tools/writers/tga_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

CPixelFormat Format(PixelFormatId p_Id) {
    CPixelFormat format;
    format.SetById(p_Id);
    return format;
}

// Flat colours by index, 0xRRGGBB.
constexpr std::uint32_t Colours[6] = {0x2060A0, 0xC03010, 0x10B050, 0x904080, 0x50C0C0, 0xE0E020};

class FacesTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        Make(PIXFMT_X8R8G8B8, 512);
    }
    void Make(PixelFormatId p_Format, std::uint32_t p_Side) {
        for (auto& face : faces)
            face.Create(p_Side, p_Side, Format(p_Format));
        Fill(0xFF123456);
    }
    void Fill(std::uint32_t p_Colour) {
        for (auto& face : faces) {
            const std::uint32_t pixel = MakePixel(face.m_PixelFormat, p_Colour);
            for (std::uint32_t i = 0; i < face.m_Width * face.m_Height; ++i) {
                std::memcpy(face.m_Pixels + i * face.BytesPerPixel(), &pixel, face.BytesPerPixel());
            }
        }
    }
    std::uint32_t Pixel(int p_Face, int p_X, int p_Y) const {
        const CMemorySurface& face = faces[p_Face];
        std::uint32_t value = 0;
        std::memcpy(&value,
                    face.m_Pixels +
                        (static_cast<std::size_t>(p_Y) * face.m_Pitch + p_X) * face.BytesPerPixel(),
                    face.BytesPerPixel());
        return value;
    }
    // The game path of a file of the current world's panorama directory, and its place in the tree.
    static std::string WarpPath(const char* p_Name) { return KelFile_GetWarpPath(p_Name).c_str(); }
    static std::string TreePath(const char* p_Name) {
        std::string path = WarpPath(p_Name);
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        return path;
    }
    void WriteTga(const char* p_Name, std::uint32_t p_Colour, std::uint16_t p_Side = 8) {
        TgaImageSpec spec;
        spec.m_Width = spec.m_Height = p_Side;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(p_Side) * p_Side * 3);
        for (std::size_t i = 0; i < pixels.size(); i += 3) {
            pixels[i] = static_cast<std::uint8_t>(p_Colour);
            pixels[i + 1] = static_cast<std::uint8_t>(p_Colour >> 8);
            pixels[i + 2] = static_cast<std::uint8_t>(p_Colour >> 16);
        }
        const std::vector<std::uint8_t> bytes = TgaEncode(spec, pixels);
        tree->Write(TreePath(p_Name), std::string(bytes.begin(), bytes.end()));
    }
    // A cube image whose stored face i is the flat colour Colours[i]; face 2 is garbage when asked.
    void WriteJp6(const std::string& p_File, bool p_DamageThird = false) {
        std::array<std::vector<std::uint8_t>, 6> pictures;
        std::array<const std::uint8_t*, 6> pointers{};
        for (int i = 0; i < 6; ++i) {
            pictures[i].resize(512 * 512 * 3);
            for (std::size_t p = 0; p < pictures[i].size(); p += 3) {
                pictures[i][p] = static_cast<std::uint8_t>(Colours[i]);
                pictures[i][p + 1] = static_cast<std::uint8_t>(Colours[i] >> 8);
                pictures[i][p + 2] = static_cast<std::uint8_t>(Colours[i] >> 16);
            }
            pointers[i] = pictures[i].data();
        }
        const std::string path = tree->Root() + "/" + p_File;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(Jp6WriteFile(path, pointers, 95));
        if (p_DamageThird) {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            std::uint8_t offsets[8];
            file.seekg(16 + 8);
            file.read(reinterpret_cast<char*>(offsets), 8);
            const std::uint32_t third = offsets[0] | offsets[1] << 8 | offsets[2] << 16 | offsets[3] << 24;
            file.seekp(third);
            file.write("garbage!", 8);
        }
    }
    bool Near(std::uint32_t p_Pixel, std::uint32_t p_Colour, int p_Tolerance = 3) const {
        for (int shift = 0; shift <= 16; shift += 8) {
            const int a = static_cast<int>(p_Pixel >> shift & 0xFF),
                      b = static_cast<int>(p_Colour >> shift & 0xFF);
            if (std::abs(a - b) > p_Tolerance) return false;
        }
        return true;
    }
    // A face's pixel as 0xRRGGBB, whatever the face's format (low bits of narrow channels zero).
    std::uint32_t Rgb(int p_Face, int p_X, int p_Y) const {
        const CPixelFormat& format = faces[p_Face].m_PixelFormat;
        const std::uint32_t pixel = Pixel(p_Face, p_X, p_Y);
        std::uint32_t rgb = 0;
        for (std::uint32_t mask : {format.m_RedMask, format.m_GreenMask, format.m_BlueMask}) {
            const std::uint32_t channel = (pixel & mask) >> std::countr_zero(mask);
            rgb = rgb << 8 | channel << (8 - CountMaskBits(mask));
        }
        return rgb;
    }
    // Six flat faces of that side in the colours Colours[face], as an HNM movie's bytes.
    static std::vector<std::uint8_t> FlatHnm(int p_Side, int p_Frames = 6) {
        tools::PanoramaFaces flat;
        flat.side = p_Side;
        for (int f = 0; f < 6; ++f)
            flat.rgb[f].assign(static_cast<std::size_t>(p_Side) * p_Side, Colours[f]);
        const std::string file = std::filesystem::temp_directory_path() /
                                 ("kelmora_faces_test-" + std::to_string(::getpid()) + ".hnm");
        EXPECT_TRUE(tools::WritePanoramaHnm(file, flat));
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        std::filesystem::remove(file);
        if (p_Frames == 6) return bytes;
        // Frames in order bk, dn, ft, lf, rt, up: the first ones only.
        std::vector<HnmMovieFrame> frames;
        for (int face : {FACE_BK, FACE_DN, FACE_FT, FACE_LF, FACE_RT, FACE_UP})
            if (static_cast<int>(frames.size()) < p_Frames) frames.push_back({flat.rgb[face], {}});
        return HnmEncodeMovie(p_Side, p_Side, 13, frames);
    }
    void WriteBytes(const char* p_Name, const std::vector<std::uint8_t>& p_Bytes) {
        tree->Write(TreePath(p_Name), std::string(p_Bytes.begin(), p_Bytes.end()));
    }

    std::array<CMemorySurface, 6> faces;
};

TEST_F(FacesTest, AMissingPanoramaShowsThePlaceholderColours) {
    for (PixelFormatId format : {PIXFMT_X8R8G8B8, PIXFMT_R5G6B5, PIXFMT_R5G5B5}) {
        Make(format, 16);
        KelWarp_LoadFaces(faces.data(), WarpPath("ab1234.tga").c_str());
        const std::uint32_t expected[6] = {0xFF000080, 0xFF800000, 0xFF000040,
                                           0xFF008000, 0xFF400040, 0xFF004000};
        for (int f = 0; f < 6; ++f) {
            EXPECT_EQ(Pixel(f, 5, 9), MakePixel(faces[f].m_PixelFormat, expected[f]))
                << format << " face " << f;
        }
    }
}

TEST_F(FacesTest, TgaFacesAreNamedFromTheViewsNameAndAnAbsentOneKeepsItsColour) {
    const struct {
        const char* view;
        const char* front;
        const char* up;
    } cases[] = {{"ab1234.tga", "abft1234.tga", "abup1234.tga"}, {"ab.x", "abft.tga", "abup.tga"}};
    for (const auto& c : cases) {
        Make(PIXFMT_X8R8G8B8, 8);
        WriteTga(c.front, 0x336699);
        WriteTga(c.up, 0x996633);
        KelWarp_LoadFaces(faces.data(), WarpPath(c.view).c_str());
        EXPECT_EQ(Pixel(FACE_FT, 3, 3) & 0xFFFFFF, 0x336699u) << c.view;
        EXPECT_EQ(Pixel(FACE_UP, 3, 3) & 0xFFFFFF, 0x996633u) << c.view;
        EXPECT_EQ(Pixel(FACE_BK, 3, 3), MakePixel(faces[FACE_BK].m_PixelFormat, 0xFF800000)) << c.view;
        std::filesystem::remove(tree->Root() + "/Datas/" + TreePath(c.front));
        std::filesystem::remove(tree->Root() + "/Datas/" + TreePath(c.up));
    }
}

// What a view cannot show whole is logged with the file and the face: a panorama file that does
// not open, a TGA face of another size than the view's faces, a TGA face missing from a view made
// of TGA faces only.
TEST_F(FacesTest, APanoramaOrTgaFaceThatCannotBeShownWholeIsLogged) {
    KelDebug_LogOn = 1; // the lines reach the capture
    Make(PIXFMT_X8R8G8B8, 8);
    std::filesystem::create_directories(tree->Root() + "/Datas/" + TreePath("folder.jp6"));
    const std::string front = WarpPath("abft1234.tga");
    const struct {
        const char* what;
        const char* view;
        int frontSide; // -1: the front face missing, -2: a folder in its place
        std::vector<std::string> logged;
    } cases[] = {
        {"six faces of the view's size", "ab1234.tga", 8, {}},
        {"a front face of 4x4",
         "ab1234.tga",
         4,
         {"KelWarp_LoadFaces() : " + front + ", face ft de 4x4 au lieu de 8x8"}},
        {"a front face of 16x16",
         "ab1234.tga",
         16,
         {"KelWarp_LoadFaces() : " + front + ", face ft de 16x16 au lieu de 8x8"}},
        {"a front face of 0x0",
         "ab1234.tga",
         0,
         {"KelWarp_LoadFaces() : " + front + ", face ft de 0x0 au lieu de 8x8"}},
        {"no front face",
         "ab1234.tga",
         -1,
         {"KelWarp_LoadFaces() : " + WarpPath("ab1234.tga") + ", faces introuvables : " + front + " >>>"}},
        {"a folder in the front face's place",
         "ab1234.tga",
         -2,
         {"KelWarp_LoadFaces() : " + WarpPath("ab1234.tga") + ", faces illisibles : Datas\\" + front +
          " : is a folder"}},
        {"a missing cube image",
         "gone.jp6",
         8,
         {"KelWarp_LoadFaces() : le panorama " + WarpPath("gone.jp6") +
          " ne s'ouvre pas : No such file or directory"}},
        {"a folder in the cube image's place",
         "folder.jp6",
         8,
         {"KelWarp_LoadFaces() : le panorama " + WarpPath("folder.jp6") + " ne s'ouvre pas : is a folder"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name :
             {"abbk1234.tga", "abup1234.tga", "abdn1234.tga", "ablf1234.tga", "abrt1234.tga"})
            WriteTga(name, 0x336699);
        std::filesystem::remove(tree->Root() + "/Datas/" + TreePath("abft1234.tga"));
        if (c.frontSide == -2)
            std::filesystem::create_directory(tree->Root() + "/Datas/" + TreePath("abft1234.tga"));
        if (c.frontSide >= 0) WriteTga("abft1234.tga", 0x996633, static_cast<std::uint16_t>(c.frontSide));
        debug.Clear();
        KelWarp_LoadFaces(faces.data(), WarpPath(c.view).c_str());
        std::vector<std::string> logged;
        for (const std::string& line : debug.Lines())
            if (line.find("<<< erreur : ") != std::string::npos) logged.push_back(line);
        ASSERT_EQ(logged.size(), c.logged.size()) << ::testing::PrintToString(logged);
        for (std::size_t i = 0; i < logged.size(); ++i)
            EXPECT_NE(logged[i].find(c.logged[i]), std::string::npos) << logged[i];
    }
}

TEST_F(FacesTest, AJp6PanoramaFillsTheFacesInItsStoredOrder) {
    WriteJp6("Datas/" + TreePath("view.jp6"));
    KelWarp_LoadFaces(faces.data(), WarpPath("view.jp6").c_str());
    // Stored faces: up, dn, lf, rt, ft, bk.
    const int stored[6] = {FACE_UP, FACE_DN, FACE_LF, FACE_RT, FACE_FT, FACE_BK};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(Near(Pixel(stored[i], 100, 200), Colours[i]))
            << "stored face " << i << " " << std::hex << Pixel(stored[i], 100, 200);
    }
}

// A panorama that does not load, whole or in part, never leaves a face with the picture it held
// (the view before's): a face that does not decode shows its placeholder colour, a cube image that
// does not open or a file of another kind gives the placeholder colours (then the TGA faces, none
// here), and the log names the file and the face.
TEST_F(FacesTest, DamagedPanoramasShowPlaceholdersNeverThePictureBefore) {
    KelDebug_LogOn = 1; // the lines reach the capture
    const std::string file = "Datas/" + TreePath("view.jp6");
    WriteJp6(file);
    const std::string whole = tree->Read(file);
    ASSERT_GT(whole.size(), 40u);
    // Where each stored face's stream ends: the next one's offset, the file's end for the last.
    std::array<std::size_t, 6> ends{};
    for (int i = 0; i < 6; ++i)
        ends[i] = static_cast<std::size_t>(static_cast<std::uint8_t>(whole[16 + 4 * i])) |
                  static_cast<std::size_t>(static_cast<std::uint8_t>(whole[17 + 4 * i])) << 8 |
                  static_cast<std::size_t>(static_cast<std::uint8_t>(whole[18 + 4 * i])) << 16;
    std::rotate(ends.begin(), ends.begin() + 1, ends.end());
    ends[5] = whole.size();
    std::string flipped = whole;
    for (int i = 6; i < 40; ++i)
        flipped[i] = static_cast<char>(~flipped[i]);
    const std::size_t cut = whole.size() * 6 / 10;

    tree->WriteAt("discE/kelmora3.cd2", "");
    WriteJp6("discE/DATAS/" + TreePath("disc.jp6"));
    platform::SetDiscFolders({tree->Root() + "/discE"}, false);
    KelCdPath_FindCdDrives();
    KelFile_DiscRoot = KelCdPath_FindFileOnCd("kelmora3.cd2");
    ASSERT_TRUE(KelFile_Exists(WarpPath("disc.jp6").c_str()));
    tree->Write(TreePath("other.bmp"), "BM");

    const int stored[6] = {FACE_UP, FACE_DN, FACE_LF, FACE_RT, FACE_FT, FACE_BK};
    const char* names[6] = {"ft", "bk", "up", "dn", "lf", "rt"};
    const std::uint32_t placeholders[6] = {0xFF000080, 0xFF800000, 0xFF000040,
                                           0xFF008000, 0xFF400040, 0xFF004000};
    const struct {
        const char* what;
        const char* view;
        std::string bytes; // the view's file ("" leaves it as written)
        bool damageThird;  // the third stored face's stream overwritten
        std::vector<std::string> logged;
    } cases[] = {
        {"a third face that does not decode",
         "view.jp6",
         "",
         true,
         {"KelWarp_LoadJp6Faces() : Datas\\" + WarpPath("view.jp6") +
          ", face lf (stored face 3 of 6) does not decode"}},
        {"header bytes 6 to 39 flipped",
         "view.jp6",
         flipped,
         false,
         {"KelWarp_LoadJp6Faces() : Datas\\" + WarpPath("view.jp6") + " does not open as a cube image: "}},
        {"cut at 60%", "view.jp6", whole.substr(0, cut), false, {"does not decode"}},
        {"only a header's length of garbage", "view.jp6", std::string(40, 'x'), false, {"does not open"}},
        {"on the disc only", "disc.jp6", "", false, {WarpPath("disc.jp6") + " does not open"}},
        {"another kind of file",
         "other.bmp",
         "",
         false,
         {"KelWarp_LoadFaces() : " + WarpPath("other.bmp") +
          " is neither an HNM movie nor a JP6 cube image."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.view) == "view.jp6") {
            WriteJp6(file, c.damageThird);
            if (!c.bytes.empty()) tree->WriteAt(file, c.bytes);
        }
        Fill(0xFF123456); // the view before's picture
        debug.Clear();
        KelWarp_LoadFaces(faces.data(), WarpPath(c.view).c_str());
        const bool opens =
            std::string(c.what).starts_with("a third") || std::string(c.what).starts_with("cut");
        int placeholdersShown = 0;
        for (int i = 0; i < 6; ++i) {
            const int f = stored[i];
            const bool decodes = opens && !(c.damageThird && i == 2) && (c.bytes.empty() || ends[i] <= cut);
            if (decodes) {
                EXPECT_TRUE(Near(Pixel(f, 10, 10), Colours[i]))
                    << "face " << f << " " << std::hex << Pixel(f, 10, 10);
            } else {
                EXPECT_EQ(Pixel(f, 10, 10), MakePixel(faces[f].m_PixelFormat, placeholders[f]))
                    << "face " << f;
                ++placeholdersShown;
                const std::string named = ", face " + std::string(names[f]) + " (stored face " +
                                          std::to_string(i + 1) + " of 6) does not decode";
                if (opens) {
                    EXPECT_TRUE(debug.Contains(named)) << named;
                }
            }
            EXPECT_NE(Pixel(f, 300, 400), 0x00123456u) << "face " << f;
        }
        EXPECT_GT(placeholdersShown, 0);
        for (const std::string& fragment : c.logged)
            EXPECT_TRUE(debug.Contains(fragment)) << fragment;
        // One line per face that does not decode, or one for the file.
        int lines = 0;
        for (const std::string& line : debug.Lines())
            lines += line.find("KelWarp_Load") != std::string::npos;
        EXPECT_EQ(lines, opens ? placeholdersShown : 1);
    }
}

// Frame i of the movie lands in face bk, dn, ft, lf, rt, up, at each depth the faces can have.
TEST_F(FacesTest, AnHnmPanoramaFillsTheFacesInFrameOrderAtTheFacesDepth) {
    WriteBytes("hn0001.hnm", FlatHnm(16));
    for (PixelFormatId format : {PIXFMT_X8R8G8B8, PIXFMT_R5G6B5, PIXFMT_R5G5B5}) {
        Make(format, 16);
        KelWarp_LoadFaces(faces.data(), WarpPath("hn0001.hnm").c_str());
        const int tolerance = faces[0].BytesPerPixel() == 4 ? 3 : 9;
        for (int f = 0; f < 6; ++f) {
            for (auto [x, y] : {std::pair{0, 0}, {7, 9}, {15, 15}}) {
                EXPECT_TRUE(Near(Rgb(f, x, y), Colours[f], tolerance))
                    << format << " face " << f << " " << std::hex << Rgb(f, x, y);
            }
        }
    }
}

// A movie that cannot give six whole faces of the faces' size is refused without ending the game:
// the faces come from the view's TGA files over the placeholder colours, as for a missing file.
TEST_F(FacesTest, ADamagedOrShortHnmPanoramaFallsBackToTheTgaFaces) {
    const std::vector<std::uint8_t> whole = FlatHnm(16);
    std::vector<std::uint8_t> garbage = whole;
    std::fill(garbage.begin(), garbage.begin() + 64, 'x');
    // The fourth frame's first chunk claims more than its frame holds.
    std::vector<std::uint8_t> damagedFourth = whole;
    std::size_t at = 64;
    for (int frame = 0; frame < 3; ++frame)
        at += damagedFourth[at] | damagedFourth[at + 1] << 8 | damagedFourth[at + 2] << 16;
    std::fill(damagedFourth.begin() + static_cast<long>(at) + 4,
              damagedFourth.begin() + static_cast<long>(at) + 7, 0xFF);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"five frames", FlatHnm(16, 5)},
        {"cut inside its last frame", {whole.begin(), whole.end() - 8}},
        {"cut inside its third frame", {whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)}},
        {"only a header", {whole.begin(), whole.begin() + 64}},
        {"a garbage header", garbage},
        {"faces of another size", FlatHnm(32)},
        {"a chunk overrunning its fourth frame", damagedFourth},
    };
    Make(PIXFMT_X8R8G8B8, 16);
    WriteTga("hnft0002.tga", 0x336699);
    for (const auto& c : cases) {
        Fill(0xFF123456);
        WriteBytes("hn0002.hnm", c.bytes);
        KelWarp_LoadFaces(faces.data(), WarpPath("hn0002.hnm").c_str());
        EXPECT_EQ(Pixel(FACE_FT, 3, 3) & 0xFFFFFF, 0x336699u) << c.what;
        EXPECT_EQ(Pixel(FACE_BK, 3, 3), MakePixel(faces[FACE_BK].m_PixelFormat, 0xFF800000)) << c.what;
        EXPECT_EQ(Pixel(FACE_UP, 10, 10), MakePixel(faces[FACE_UP].m_PixelFormat, 0xFF000040)) << c.what;
    }
}

TEST_F(FacesTest, ATwentyFourBitDisplayKeepsItsFacesAtThirtyTwoBits) {
    EXPECT_EQ(KelWarp_FaceFormat(Format(PIXFMT_R8G8B8)), Format(PIXFMT_X8R8G8B8));
    EXPECT_EQ(KelWarp_FaceFormat(Format(PIXFMT_R5G6B5)), Format(PIXFMT_R5G6B5));
}

// The painter's panoramas come back through the faces loader: TGA faces exactly, a JP6 cube image
// within the JPEG coding's error, and neighbouring faces agree along their seams.
TEST_F(FacesTest, PaintedPanoramasLoadBackThroughTheirFormats) {
    tools::PanoramaLook look;
    look.label = "DEMO";
    const tools::PanoramaFaces painted = tools::PaintPanorama(512, look);
    const std::string dir = tree->Root() + "/Datas/" + TreePath("");
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(tools::WritePanoramaTga(dir, "pa0001.tga", painted));
    ASSERT_TRUE(tools::WritePanoramaJp6(dir + "/pa0002.jp6", painted, 95));
    for (const char* view : {"pa0001.tga", "pa0002.jp6"}) {
        Fill(0xFF000000);
        KelWarp_LoadFaces(faces.data(), WarpPath(view).c_str());
        const bool exact = std::string(view).ends_with("tga");
        for (int f = 0; f < 6; ++f) {
            for (int y : {5, 100, 300, 506}) {
                const std::uint32_t expected = painted.rgb[f][static_cast<std::size_t>(y) * 512 + 300];
                if (exact) {
                    EXPECT_EQ(Pixel(f, 300, y) & 0xFFFFFF, expected) << view << " face " << f;
                } else {
                    EXPECT_TRUE(Near(Pixel(f, 300, y), expected) || Near(Pixel(f, 300, y - 1), expected) ||
                                Near(Pixel(f, 300, y + 1), expected))
                        << view << " face " << f << " row " << y;
                }
            }
        }
    }
    // An HNM movie is coded with loss: each face comes back close to the painted one.
    ASSERT_TRUE(tools::WritePanoramaHnm(dir + "/pa0003.hnm", painted));
    Fill(0xFF000000);
    KelWarp_LoadFaces(faces.data(), WarpPath("pa0003.hnm").c_str());
    for (int f = 0; f < 6; ++f) {
        std::vector<std::uint32_t> loaded(512 * 512);
        for (int i = 0; i < 512 * 512; ++i)
            loaded[i] = Pixel(f, i % 512, i / 512) & 0xFFFFFF;
        EXPECT_GT(HnmPsnr(loaded, painted.rgb[f]), 30.0) << "face " << f;
    }
    // The front face's right column meets the right face's left column, and its top row the up
    // face's bottom row: apart from the grid lines, the colours agree.
    int apart = 0, samples = 0;
    for (int i = 0; i < 512; i += 3, samples += 2) {
        apart += !Near(painted.rgb[FACE_FT][i * 512 + 511], painted.rgb[FACE_RT][i * 512 + 0]);
        apart += !Near(painted.rgb[FACE_FT][0 * 512 + i], painted.rgb[FACE_UP][511 * 512 + i]);
    }
    EXPECT_LT(apart, samples / 20);
}

} // namespace

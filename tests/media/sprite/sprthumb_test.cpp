// The thumbnail image maker: palette by median cut, row codes, and the library drawing it.
#include "sprite_fixture.h"

#include "media/sprite/lib/sprite_data.h"

#include <random>
#include <set>
#include <string_view>

namespace {

using namespace sprtest;
using sprdata::Rd32;

struct Thumb {
    int Size = 0;
    std::vector<std::uint8_t> Bytes;
    // Codes of row r (up to and with its end byte).
    std::vector<std::uint8_t> Row(int r, int height) const {
        const std::size_t table = 1044, codes = table + 4 * std::size_t(height);
        const std::size_t start = codes + Rd32(Bytes.data() + table + 4 * r);
        const std::size_t end =
            r + 1 < height ? codes + Rd32(Bytes.data() + table + 4 * (r + 1)) : std::size_t(Size);
        return {Bytes.begin() + std::ptrdiff_t(start), Bytes.begin() + std::ptrdiff_t(end)};
    }
    std::uint32_t Entry(int i) const { return Rd32(Bytes.data() + 4 + 4 * i); }
};

// pixels are 0xRRGGBB, stored B, G, R, unused.
Thumb Make(const std::vector<std::uint32_t>& pixels, int w, int h, int pitch = 0) {
    Thumb t;
    t.Bytes.assign(Spr_ImageBound(w, h), 0xCD);
    t.Size = Spr_MakeFromImage(pixels.data(), t.Bytes.data(), w, h, pitch);
    return t;
}

TEST(SprThumb, HeaderAndRowCodesOfAnOpaqueImage) {
    // 85 columns with no transparent pixel: an opaque run of 64, its continuation of 21.
    std::vector<std::uint32_t> px(85 * 2, 0x808080);
    const Thumb t = Make(px, 85, 2);
    ASSERT_GT(t.Size, 0);
    EXPECT_EQ(Rd32(t.Bytes.data()), 0x68u);
    EXPECT_EQ(Rd32(t.Bytes.data() + 1028), 1u);
    EXPECT_EQ(Rd32(t.Bytes.data() + 1032), 4u);
    EXPECT_EQ(Rd32(t.Bytes.data() + 1036), 85u | 2u << 16);
    EXPECT_EQ(Rd32(t.Bytes.data() + 1040), 0u);
    EXPECT_EQ(Rd32(t.Bytes.data() + 1044), 0u);
    EXPECT_EQ(t.Size, 1044 + 2 * 4 + 2 * (1 + 64 + 1 + 21 + 1));
    std::vector<std::uint8_t> want = {0xFE};
    want.insert(want.end(), 64, 0);
    want.push_back(0x29);
    want.insert(want.end(), 21, 0);
    want.push_back(0x00);
    EXPECT_EQ(t.Row(1, 2), want);
}

TEST(SprThumb, RowShapes) {
    struct Case {
        const char* Name;
        int W;
        std::vector<std::uint32_t> Row;  // one row, repeated on three rows
        std::vector<std::uint8_t> Codes; // with 0xAA for any index byte
    } cases[] = {
        {"narrow opaque", 5, {9, 9, 9, 9, 9}, {0x12, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x00}},
        {"all transparent", 4, {0, 0, 7, 0}, {0x00}},
        {"trailing transparency not coded", 4, {0x80, 0, 0, 0}, {0x02, 0xAA, 0x00}},
        {"transparent then opaque", 5, {0, 0, 0, 0x80, 0x80}, {0x05, 0x03, 0xAA, 0xAA, 0x00}},
        {"opaque, transparent, opaque", 5, {0x80, 0, 0, 0, 0x80}, {0x02, 0xAA, 0x0A, 0x01, 0xAA, 0x00}},
        {"long transparent run",
         202,
         [] {
             std::vector<std::uint32_t> r(202, 0);
             r[201] = 0x80;
             return r;
         }(),
         {0xFF, 0x90, 0x01, 0xAA, 0x00}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> px;
        for (int r = 0; r < 3; ++r)
            px.insert(px.end(), c.Row.begin(), c.Row.end());
        const Thumb t = Make(px, c.W, 3);
        ASSERT_GT(t.Size, 0) << c.Name;
        for (int r = 0; r < 3; ++r) {
            std::vector<std::uint8_t> got = t.Row(r, 3);
            ASSERT_EQ(got.size(), c.Codes.size()) << c.Name;
            for (std::size_t k = 0; k < got.size(); ++k) {
                if (c.Codes[k] != 0xAA) {
                    EXPECT_EQ(got[k], c.Codes[k]) << c.Name << " byte " << k;
                }
            }
        }
    }
}

TEST(SprThumb, TooSmallImagesGiveZero) {
    const std::vector<std::uint32_t> px(10, 0xFFFFFF);
    EXPECT_EQ(Make(px, 1, 10).Size, 0);
    EXPECT_EQ(Make(px, 10, 1).Size, 0);
}

TEST(SprThumb, FewCellsGetOneEntryEach) {
    // Four distinct cells; each becomes an entry of exactly its own colour.
    const std::uint32_t colours[4] = {0xF8F8F8, 0x081020, 0x800000, 0x00C000};
    std::vector<std::uint32_t> px;
    for (int i = 0; i < 4 * 6; ++i)
        px.push_back(colours[i % 4] | 0x03000000); // the unused byte is ignored
    const Thumb t = Make(px, 4, 6);
    ASSERT_GT(t.Size, 0);
    std::set<std::uint32_t> entries;
    for (int i = 0; i < 4; ++i)
        entries.insert(t.Entry(i));
    EXPECT_EQ(entries, (std::set<std::uint32_t>{0xF8F8F8, 0x081020, 0x800000, 0x00C000}));
    for (int i = 4; i < 256; ++i)
        EXPECT_EQ(t.Entry(i), 0u);
    // Every pixel is drawn in its own colour.
    const std::vector<std::uint8_t> row = t.Row(0, 6);
    ASSERT_EQ(row.size(), 6u);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(t.Entry(row[std::size_t(1 + x)]), colours[x]);
}

TEST(SprThumb, ManyColoursAreCutInto256BoxesAndPixelsTakeTheNearest) {
    std::mt19937 rng(99);
    const int w = 85, h = 65, pitch = 90;
    std::vector<std::uint32_t> px(std::size_t(pitch) * h, 0xFFFFFF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[std::size_t(y * pitch + x)] = rng() & 0xFFFFFF;
    Thumb t = Make(px, w, h, pitch);
    ASSERT_GT(t.Size, 0);
    ASSERT_LE(std::size_t(t.Size), Spr_ImageBound(w, h));
    ASSERT_TRUE(sprdata::CheckBody(t.Bytes.data(), std::size_t(t.Size), false));
    // The library draws it: each pixel is the palette entry nearest to its cell.
    LibraryScope lib;
    ASSERT_EQ(lib.Start(XRGB8888), SPR_OK);
    Canvas c(w, h, XRGB8888, 0xDEADBEEF);
    SprTarget target = c.Target();
    ASSERT_EQ(Spr_Aff(t.Bytes.data(), &target, 0, 0, 0), SPR_OK);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = px[std::size_t(y * pitch + x)];
            if ((p & 0xF8F8F8) == 0) {
                EXPECT_EQ(c.At(x, y), 0xDEADBEEFu);
                continue;
            }
            const int cell[3] = {int((p >> 16) & 0xF8), int((p >> 8) & 0xF8), int(p & 0xF8)};
            long best = -1;
            for (int i = 0; i < 256; ++i) {
                const std::uint32_t e = t.Entry(i);
                const long dr = cell[0] - long((e >> 16) & 0xFF), dg = cell[1] - long((e >> 8) & 0xFF),
                           db = cell[2] - long(e & 0xFF);
                const long d = dr * dr + dg * dg + db * db;
                if (best < 0 || d < best) best = d;
            }
            const std::uint32_t got = c.At(x, y);
            const long dr = cell[0] - long((got >> 16) & 0xFF), dg = cell[1] - long((got >> 8) & 0xFF),
                       db = cell[2] - long(got & 0xFF);
            ASSERT_EQ(dr * dr + dg * dg + db * db, best) << x << "," << y;
        }
}

} // namespace

namespace {

// A thumbnail stored as a sprite file, as the save writer does, reads back and draws on a
// 16-bit target with its colours converted.
TEST(SprThumb, StoredThumbnailLoadsAndDraws) {
    std::vector<std::uint32_t> px;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            px.push_back(x == 0 ? 0x000000 : (x * 40) << 16 | (y * 50) << 8 | 0x80);
    const Thumb t = Make(px, 6, 5);
    ASSERT_GT(t.Size, 0);
    // The file made at its full size, then filled: g++ 12 at -O2 takes the growth of a small
    // vector by insert for a copy out of bounds (a false -Warray-bounds).
    constexpr std::string_view magic = "SPRVESK1";
    std::vector<std::uint8_t> file(magic.size() + static_cast<std::size_t>(t.Size));
    std::copy(magic.begin(), magic.end(), file.begin());
    std::copy(t.Bytes.begin(), t.Bytes.begin() + t.Size,
              file.begin() + static_cast<std::ptrdiff_t>(magic.size()));
    LibraryScope lib;
    ASSERT_EQ(lib.Start(RGB565), SPR_OK);
    Loaded l = LoadBytes(file);
    ASSERT_EQ(l.Result, SPR_OK);
    Canvas c(6, 5, RGB565, 0x1234);
    SprTarget target = c.Target();
    ASSERT_EQ(Spr_Aff(l.Data(), &target, 0, 0, 0), SPR_OK);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(c.At(x, y), x == 0 ? 0x1234u : ToPixel(px[std::size_t(y * 6 + x)] & 0xF8F8F8, RGB565))
                << x << "," << y;
}

} // namespace

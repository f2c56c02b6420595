// The library's exports that the front end does not forward: the other effects, stored
// positions and palette operations, called straight through the loaded library.
#include "sprite_fixture.h"

#include "platform/dynlib.h"

namespace {

using namespace sprtest;

class SprEffects : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Opens the library named by the parameter from the program's directory and initialises it
        // directly through its own export.
        ASSERT_TRUE(m_Lib.Open(platform::ProgramDirectory() + platform::SharedLibraryFileName(GetParam())));
        const SprFormat format{2, 16, 0, 8, 0, 0, 0};
        ASSERT_EQ(Fn<decltype(&SprDll_Init)>("SprDll_Init")("PentiumII", &format, nullptr), 0);
    }
    // Every test pairs SprDll_Init in SetUp with SprDll_Free here.
    void TearDown() override { Fn<decltype(&SprDll_Free)>("SprDll_Free")(); }

    // Looks up an export by name and casts it to the declared type. A missing name is recorded as
    // a failure that names it.
    template <class F> F Fn(const char* name) {
        void* p = m_Lib.Symbol(name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F>(p);
    }
    // The body of a file as the library receives it (a 32-bit target leaves it as written).
    static std::vector<std::uint8_t> Body(const std::vector<std::uint8_t>& file) {
        // Skips the 8-byte magic, because the exports take a pointer to what follows it.
        return {file.begin() + 8, file.end()};
    }

    // One draw of a 2 x 1 sprite (second pixel transparent) over 0x2060C0; the first pixel.
    template <class Draw> std::uint32_t OverDst(std::vector<std::uint8_t>& body, Draw&& draw) {
        Canvas c(3, 1, XRGB8888, 0x2060C0);
        SprTarget t = c.Target();
        // Only the low byte of the result is compared with 1.
        EXPECT_EQ(draw(body.data(), &t) & 0xFF, 1);
        // The transparent second pixel must leave the background untouched.
        EXPECT_EQ(c.At(1, 0), 0x2060C0u);
        return c.At(0, 0);
    }

    platform::DynamicLibrary m_Lib;
};

tools::SprPicture Pair(std::uint32_t first) {
    return MakePicture(2, 1, [&](int x, int) { return x ? 0u : first; });
}

TEST_P(SprEffects, HalfLightenShadowAndAlphaBlends) {
    auto body = Body(tools::WriteSpriteFile({Pair(0xFFF08040)}, {.Convert = false}));
    const auto trs50 = Fn<decltype(&AFF_SPRTRS50)>("AFF_SPRTRS50");
    const auto ecl = Fn<decltype(&AFF_SPRECL)>("AFF_SPRECL");
    const auto omb = Fn<decltype(&AFF_SPROMB)>("AFF_SPROMB");
    // The half blend averages each channel: (0xF0 + 0x20) / 2 = 0x88, (0x80 + 0x60) / 2 = 0x70 and
    // (0x40 + 0xC0) / 2 = 0x80.
    EXPECT_EQ(OverDst(body, [&](void* d, SprTarget* t) { return trs50(d, t, 0, 0, 0); }), 0x887080u);
    // Lighten adds and saturates: 0xF0 + 0x20 and 0x40 + 0xC0 both cap at 0xFF, and 0x80 + 0x60 =
    // 0xE0.
    EXPECT_EQ(OverDst(body, [&](void* d, SprTarget* t) { return ecl(d, t, 0, 0, 0); }), 0xFFE0FFu);
    // Shadow level 31 gives black, and level 0 leaves the background as it was.
    EXPECT_EQ(OverDst(body, [&](void* d, SprTarget* t) { return omb(d, t, 0, 0, 0, 31); }), 0u);
    EXPECT_EQ(OverDst(body, [&](void* d, SprTarget* t) { return omb(d, t, 0, 0, 0, 0); }), 0x2060C0u);

    const auto alpha = Fn<decltype(&AFF_SPRALPHA)>("AFF_SPRALPHA");
    auto opaque = Body(tools::WriteSpriteFile({Pair(0xFFF08040)}, {.KeepAlpha = true, .Convert = false}));
    auto faint = Body(tools::WriteSpriteFile({Pair(0x01F08040)}, {.KeepAlpha = true, .Convert = false}));
    auto half = Body(tools::WriteSpriteFile({Pair(0x80F08040)}, {.KeepAlpha = true, .Convert = false}));
    EXPECT_EQ(OverDst(opaque, [&](void* d, SprTarget* t) { return alpha(d, t, 0, 0, 0); }), 0xF08040u);
    // Alpha 1 acts as weight 1: blue = (0x40 + 0xC0 * 255) >> 8 = 0xBF, while red and green stay
    // at 0x20 and 0x60.
    EXPECT_EQ(OverDst(faint, [&](void* d, SprTarget* t) { return alpha(d, t, 0, 0, 0); }), 0x2060BFu);
    const std::uint32_t mid = OverDst(half, [&](void* d, SprTarget* t) { return alpha(d, t, 0, 0, 0); });
    EXPECT_EQ(mid, 0x88707Fu); // weight 129 of 256
}

TEST_P(SprEffects, StoredPositionsCanBeReadAndMoved) {
    tools::SprPicture p = Pair(0xFF00FF00);
    p.X = -3;
    p.Y = 9;
    auto body = Body(tools::WriteSpriteFile({p}));
    std::int32_t xy[2] = {0, 0};
    ASSERT_EQ(Fn<decltype(&GET_SPROFF)>("GET_SPROFF")(body.data(), 0, xy), 1);
    EXPECT_EQ(xy[0], -3);
    EXPECT_EQ(xy[1], 9);
    // MOD_SPROFF moves sprite 0 to (1, 100000). Y reads back as 32767, so the stored value is held
    // at that bound.
    ASSERT_EQ(Fn<decltype(&MOD_SPROFF)>("MOD_SPROFF")(body.data(), 0, 1, 100000), 1);
    SprRect r{};
    ASSERT_EQ(Fn<decltype(&GET_SPRZ)>("GET_SPRZ")(body.data(), 0, SPR_STORED_POSITION, 0, &r), 1);
    EXPECT_EQ((std::array{r.X, r.Y, r.Width, r.Height}), (std::array{1, 32767, 2, 1}));
    // An explicit position overrides the stored one.
    ASSERT_EQ(Fn<decltype(&GET_SPRZ)>("GET_SPRZ")(body.data(), 0, 5, 6, &r), 1);
    EXPECT_EQ((std::array{r.X, r.Y}), (std::array{5, 6}));
    // The file holds only sprite 0, so asking for sprite 1 gives 0.
    EXPECT_EQ(Fn<decltype(&GET_SPROFF)>("GET_SPROFF")(body.data(), 1, xy), 0);
}

TEST_P(SprEffects, PaletteSaveShadowRestoreAndReplace) {
    auto body = Body(tools::WriteSpriteFile({Pair(0xFF4080C0)}, {.Indexed = true}));
    const auto aff = Fn<decltype(&AFF_SPR)>("AFF_SPR");
    const auto draw = [&](void* d, SprTarget* t) { return aff(d, t, 0, 0, 0); };
    // The save must come before the shadow so that the restore has the original palette to bring
    // back.
    ASSERT_EQ(Fn<decltype(&SPR_SAVPAL)>("SPR_SAVPAL")(body.data()), 1);
    ASSERT_EQ(Fn<decltype(&SPR_OMBREPAL)>("SPR_OMBREPAL")(body.data(), 31), 1);
    EXPECT_EQ(OverDst(body, draw), 0u);
    ASSERT_EQ(Fn<decltype(&SPR_RESTOPAL)>("SPR_RESTOPAL")(body.data()), 1);
    EXPECT_EQ(OverDst(body, draw), 0x4080C0u);
    std::vector<std::uint32_t> palette(256, 0x123456);
    // All 256 replacement entries are 0x123456, so whichever index the sprite uses draws that
    // colour.
    ASSERT_EQ(Fn<decltype(&SPR_REPAL)>("SPR_REPAL")(body.data(), palette.data()), 1);
    EXPECT_EQ(OverDst(body, draw), 0x123456u);
}

// Each test runs against both library files.
INSTANTIATE_TEST_SUITE_P(Libraries, SprEffects, ::testing::Values("spr_p5", "spr_p6"));

} // namespace

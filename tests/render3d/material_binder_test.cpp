// The material binder against a real rasteriser context: the caps it asks for, the record the
// context then selects, and what it locks, sets and leaves alone.
#include "render3d/material_binder.h"

#include "tests/support/draw_fixture.h"
#include "raster/span_state.h"
#include "render3d/material.h"
#include "render3d/mesh_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Drives CMaterialBinder against a PortableContext and reads back the rasteriser globals it leaves
// behind: the caps it asked for, the record name and level the context then selected, the flat
// colour and transparency factors, and the lock flags on a texture and its palette. Each fixture
// test starts from an unlit binder. Textured binds are followed by Unbind on the same material,
// because the texture and palette stay write-locked and bound until that call. Colour words are
// packed alpha, red, green, blue from the top byte down, e.g. 0xFFFF7F00 for opaque orange.
constexpr std::uint32_t kZFormat = 0x100; // what the chooser adds to a bare z-buffer request

// Full alpha makes Bind treat the material as opaque rather than returning Translucent; tests that
// need translucency lower m_Colour.a afterwards.
CMaterial Opaque(float p_R, float p_G, float p_B) {
    CMaterial material;
    material.m_Colour = Color4{p_R, p_G, p_B, 1.0f};
    return material;
}

// An 8 x 8 texture with a palette block of its own (used when the texture is paletted).
struct Texture {
    CTexture texture;
    // Owned by the fixture, so the image's palette points into storage that lives as long as the
    // texture; the locking test expects g_RasterPalette to equal this vector's data().
    std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(17920);

    // Creates the 8 x 8 image in the given format and attaches the palette block whatever that
    // format is.
    explicit Texture(PixelFormatId p_Format) {
        texture.m_Image.Create(8, 8, Format(p_Format));
        UsePaletteBlock(texture.m_Image.m_Palette, palette);
    }
};

class Binder : public ::testing::Test {
protected:
    PortableContext target;
    CMaterialBinder binder;

    void SetUp() override { binder.SetUnlit(); }

    // RASTER_AFFINETWIN is masked out of the last requested caps word, and every expected word
    // below is given without that bit.
    std::uint32_t Requested() const { return g_RasterCaps & ~RASTER_AFFINETWIN; }
};

// Each component is scaled by 255 and truncated: 0.5 gives 127.5, stored as 0x7F, and 0.999 gives
// 254.745, stored as 0xFE. Anything outside 0 to 1 saturates to 0xFF in either direction, and so
// does NaN: in the third row -1/255 gives red 0xFF and the NaN alpha 0xFF, while 2/255 comes back
// as exactly 0x02.
TEST(ColourWords, EachComponentTruncatedAndOutOfRangeSaturated) {
    const struct {
        Color4 colour;
        std::uint32_t word;
    } cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00},
        {{1.5f, -0.2f, 0.999f, 0.0f}, 0x00FFFFFE},
        {{-1.0f / 255.0f, 2.0f / 255.0f, 254.99f / 255.0f, NAN}, 0xFFFF02FE},
        {{256.0f / 255.0f, 1e10f, -1e10f, 0.5f}, 0x7FFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColourWord(c.colour), c.word) << std::hex << c.word;
    // Words turned into floats and back come back unchanged, byte for byte.
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        // Across the loop every byte value passes through every channel: alpha and green take
        // byte, red its complement 255 - byte, and blue an XOR of it, which is also a permutation
        // of 0 to 255.
        const std::uint32_t word = byte << 24 | (255 - byte) << 16 | byte << 8 | (byte ^ 0x5A);
        // A word that came back one lower in any byte would show truncation losing a step after
        // ColorToFloats.
        EXPECT_EQ(ColourWord(CMeshRenderer::ColorToFloats(word)), word) << byte;
    }
}

// The default target is a 16-bit R5G6B5 context, so the flat colour is the colour word converted
// with MakePixel to that format.
TEST_F(Binder, OpaqueUntexturedMaterialsBindFlatIn16BitsAndFindNoRowIn32) {
    CMaterial material = Opaque(1.0f, 0.5f, 0.0f);
    EXPECT_EQ(binder.Bind(target.context, &material, nullptr, 0), CMaterialBinder::Bound);
    EXPECT_EQ(Requested(), RASTER_FLAT);
    EXPECT_STREQ(g_RasterName, "FlatC");
    EXPECT_EQ(g_RasterFlatColor, MakePixel(Format(PIXFMT_R5G6B5), 0xFFFF7F00));

    // A null material still binds flat, with all sixteen bits of the colour set.
    EXPECT_EQ(binder.Bind(target.context, nullptr, nullptr, 0), CMaterialBinder::Bound);
    EXPECT_EQ(g_RasterFlatColor, 0xFFFFu);
    EXPECT_STREQ(g_RasterName, "FlatC");

    // The same material in a 32-bit X8R8G8B8 context asks for the same caps, but the context has
    // no flat row at that depth and falls back to the record named wireframe.
    PortableContext deep(PIXFMT_X8R8G8B8);
    EXPECT_EQ(binder.Bind(deep.context, &material, nullptr, 0), CMaterialBinder::Bound);
    EXPECT_EQ(Requested(), RASTER_FLAT);
    EXPECT_STREQ(g_RasterName, "wireframe");
}

TEST_F(Binder, OpacityBelowOneIsRefusedWithNothingTouched) {
    Texture image(PIXFMT_R8G8B8);
    CMaterial solid = Opaque(0.0f, 1.0f, 0.0f);
    ASSERT_EQ(binder.Bind(target.context, &solid, nullptr, 0), CMaterialBinder::Bound);
    // Everything the solid bind set is snapshotted, so the refused bind can be shown to have
    // changed none of it.
    const std::uint32_t caps = g_RasterCaps, flat = g_RasterFlatColor, mask = target.context.CapsMask();
    const RasterRoutine setup = g_RasterSetup;

    CMaterial glass = Opaque(1.0f, 0.0f, 0.0f);
    // Alpha 0.999 already counts as below one; the texture is attached so the lock check also
    // shows the refused bind never locked it.
    glass.m_Colour.a = 0.999f;
    glass.m_Texture = &image.texture;
    EXPECT_EQ(binder.Bind(target.context, &glass, nullptr, 0), CMaterialBinder::Translucent);
    EXPECT_EQ(g_RasterCaps, caps);
    EXPECT_EQ(g_RasterSetup, setup);
    EXPECT_EQ(g_RasterFlatColor, flat);
    EXPECT_EQ(target.context.CapsMask(), mask);
    EXPECT_EQ(image.texture.m_Image.m_Flags & CBitmap::WriteLock, 0u);
}

// Only paletted textures have a variable-transparency record; the others are outlined in white.
TEST_F(Binder, CapsByTextureKindAndBindingForm) {
    // Every paletted texture gets this record through BindVarTransparency, whatever its flags or
    // lit setting.
    static constexpr const char* kVarPaletted = "Zi32Texture8LinearVarTransparencyGouraudmono1516C";
    // Rows differ by single bits: 16-bit texels ask for 0xE, the other direct formats add 0x4000,
    // paletted ones 0x8000 instead, the lit paletted row 0x100000 more and the opacity-flagged
    // paletted row 0x400000 more, which alone moves g_RasterLevel to 255. BindVarTransparency
    // drops 0x4000 and those flag bits, adds 0x10000000 to every textured word, and paletted words
    // keep 0x8000 and gain 0x10000.
    const struct {
        const char* what;
        PixelFormatId format; // PIXFMT_UNKNOWN: untextured
        std::uint32_t flags;
        std::uint8_t lit;
        std::uint32_t bind;    // requested through Bind, z format included
        std::uint32_t varBind; // through BindVarTransparency
        std::uint32_t level;   // g_RasterLevel after Bind (7 when untouched)
        const char* bindName;  // the record of 16-bit destinations that Bind selects
        const char* varName;   // the record the sorted pass draws with
    } cases[] = {
        {"16-bit texels", PIXFMT_R5G6B5, 0, 0, 0xE | kZFormat, 0x1000000E | kZFormat, 7,
         "Zi32Texture1516Linear1516C", "wireframe"},
        {"24-bit texels", PIXFMT_R8G8B8, 0, 0, 0x400E | kZFormat, 0x1000000E | kZFormat, 7, "wireframe",
         "wireframe"},
        {"32-bit texels, opacity flag unread", PIXFMT_A8R8G8B8, CMaterial::FlagOpaque, 0, 0x400E | kZFormat,
         0x1000000E | kZFormat, 7, "wireframe", "wireframe"},
        {"paletted", PIXFMT_PALETTE8, 0, 0, 0x800E | kZFormat, 0x1010800E | kZFormat, 7,
         "Zi32Texture8Linear1516C", kVarPaletted},
        {"paletted with the opacity flag", PIXFMT_PALETTE8, CMaterial::FlagOpaque, 0, 0x40800E | kZFormat,
         0x1010800E | kZFormat, 255, "Zi32Texture8LinearOpacity1516C", kVarPaletted},
        {"paletted, lit", PIXFMT_PALETTE8, 0, 1, 0x10800E | kZFormat, 0x1010800E | kZFormat, 7,
         "Zi32Texture8LinearGouraudmono1516C", kVarPaletted},
        {"untextured", PIXFMT_UNKNOWN, CMaterial::FlagOpaque, 0, 0x1, 0x1, 7, "FlatC", "FlatC"},
    };
    for (const auto& c : cases) {
        // An untextured row still builds an image, in a 16-bit format, but leaves m_Texture null
        // so nothing points at it.
        Texture image(c.format == PIXFMT_UNKNOWN ? PIXFMT_R5G6B5 : c.format);
        CMaterial material = Opaque(1.0f, 1.0f, 1.0f);
        material.m_Flags = c.flags;
        material.m_Texture = c.format == PIXFMT_UNKNOWN ? nullptr : &image.texture;
        // Set on every row, since SetUp makes the binder unlit only once per test.
        binder.m_Lit = c.lit;

        // Level 7 is a marker: only a bind that sets the level moves g_RasterLevel off it.
        target.context.SetOpacityLevel(7);
        ASSERT_EQ(binder.Bind(target.context, &material, nullptr, 0), CMaterialBinder::Bound) << c.what;
        EXPECT_EQ(Requested(), c.bind) << c.what;
        EXPECT_EQ(g_RasterLevel, c.level) << c.what;
        EXPECT_STREQ(g_RasterName, c.bindName) << c.what;
        // Releases the locks Bind took before the same image is bound again for the sorted pass
        // and before it is destroyed at the end of the iteration.
        binder.Unbind(target.context, &material, nullptr);

        // The sorted pass's form: the opacity flag and the lit flag are not consulted.
        target.context.SetOpacityLevel(7);
        binder.BindVarTransparency(target.context, &material, nullptr, 0);
        EXPECT_EQ(Requested(), c.varBind) << c.what;
        // Even the opacity-flagged paletted row leaves the level at 7 on this path.
        EXPECT_EQ(g_RasterLevel, 7u) << c.what;
        EXPECT_STREQ(g_RasterName, c.varName) << c.what;
        binder.Unbind(target.context, &material, nullptr);
    }
}

TEST_F(Binder, TexturesStayLockedAndBoundUntilUnbind) {
    Texture image(PIXFMT_PALETTE8);
    // A flag outside the lock bits, set before binding, must survive Unbind, which clears only
    // CBitmap::LockBits.
    image.texture.m_Image.m_Flags |= 0x40000000;
    CMaterial material = Opaque(1.0f, 1.0f, 1.0f);
    material.m_Texture = &image.texture;
    ASSERT_EQ(binder.Bind(target.context, &material, nullptr, 0), CMaterialBinder::Bound);
    // Bind write-locks both the image and its palette and hands their storage to the rasteriser.
    EXPECT_NE(image.texture.m_Image.m_Flags & CBitmap::WriteLock, 0u);
    EXPECT_NE(image.texture.m_Image.m_Palette.m_Flags & CBitmap::WriteLock, 0u);
    EXPECT_EQ(g_RasterTexPixels, image.texture.m_Image.m_Pixels);
    EXPECT_EQ(g_RasterPalette, image.palette.data());

    // An untextured bind keeps the texture bound; its flat selection samples nothing.
    CMaterial plain = Opaque(0.0f, 0.0f, 1.0f);
    // Binding an untextured material over a textured one leaves RASTER_TEXTURE in the context's
    // mask, and unbinding that plain material leaves it too.
    ASSERT_EQ(binder.Bind(target.context, &plain, nullptr, 0), CMaterialBinder::Bound);
    EXPECT_NE(target.context.CapsMask() & RASTER_TEXTURE, 0u);
    binder.Unbind(target.context, &plain, nullptr);
    EXPECT_NE(target.context.CapsMask() & RASTER_TEXTURE, 0u);

    // Unbind does not reselect: the caps word of the last selection is unchanged afterwards.
    const std::uint32_t selected = g_RasterCaps;
    // Only unbinding the material that locked the texture releases both locks and drops
    // RASTER_TEXTURE and RASTER_TEXEL8 from the mask.
    binder.Unbind(target.context, &material, nullptr);
    EXPECT_EQ(image.texture.m_Image.m_Flags & CBitmap::LockBits, 0u);
    EXPECT_EQ(image.texture.m_Image.m_Flags & 0x40000000u, 0x40000000u);
    EXPECT_EQ(image.texture.m_Image.m_Palette.m_Flags & CBitmap::LockBits, 0u);
    EXPECT_EQ(target.context.CapsMask() & (RASTER_TEXTURE | RASTER_TEXEL8), 0u);
    EXPECT_EQ(g_RasterCaps, selected);
}

TEST_F(Binder, VariableTransparencySetsColourAndFactors) {
    CMaterial glass = Opaque(0.0f, 0.0f, 1.0f);
    glass.m_Colour.a = 0.5f;
    glass.m_TransparencyFactors = Color4{0.5f, 0.25f, 1.0f, 9.0f};
    binder.BindVarTransparency(target.context, &glass, nullptr, 0);
    EXPECT_EQ(Requested(), RASTER_FLAT);
    // Alpha 0.5 packs to 0x7F and blue 1.0 to 0xFF, giving 0x7F0000FF before conversion to R5G6B5.
    EXPECT_EQ(g_RasterFlatColor, MakePixel(Format(PIXFMT_R5G6B5), 0x7F0000FF));
    // Each factor is scaled by 32: 0.5 gives 16, 0.25 gives 8, 1.0 gives 32; the fourth component,
    // 9.0, is not checked.
    EXPECT_EQ(g_RasterTransFactorR, 16);
    EXPECT_EQ(g_RasterTransFactorG, 8);
    EXPECT_EQ(g_RasterTransFactorB, 32);

    // A null material sets nothing at all.
    g_RasterTransFactorR = 3;
    // No factor in this test comes out as 3, so an unchanged 3 shows the null call wrote no
    // factor.
    const std::uint32_t caps = g_RasterCaps, flat = g_RasterFlatColor;
    binder.BindVarTransparency(target.context, nullptr, nullptr, 0);
    EXPECT_EQ(g_RasterTransFactorR, 3);
    EXPECT_EQ(g_RasterCaps, caps);
    EXPECT_EQ(g_RasterFlatColor, flat);
}

} // namespace

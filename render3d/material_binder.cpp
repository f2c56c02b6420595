// The material binder.
#include "render3d/material_binder.h"

#include "framework/bitmap.h"
#include "framework/fpconvert.h"
#include "raster/rasterizer.h"
#include "raster/span_state.h"
#include "render3d/material.h"

namespace {

// The software drawing code's hold on a bitmap while its material is bound.
void LockBitmap(CBitmap& p_Bitmap) {
    // Sets the write-lock flag before locking; ReleaseBitmap clears it again.
    p_Bitmap.m_Flags |= CBitmap::WriteLock;
    p_Bitmap.Lock(0);
}

void ReleaseBitmap(CBitmap& p_Bitmap) {
    // Clears all three lock flags, whichever ones the bind set, then unlocks. Unbind calls this
    // once for each bitmap that LockBitmap took.
    p_Bitmap.m_Flags &= ~(CBitmap::HeldLock | CBitmap::WriteLock | CBitmap::ReadLock);
    p_Bitmap.Unlock();
}

bool IsPaletted(const CTexture& p_Texture) {
    return (p_Texture.m_Image.m_PixelFormat.m_Flags & PixelFlag::Paletted) != 0;
}

std::uint32_t ColourByte(float p_Component) {
    // Truncates component × 255 toward zero. A negative result, cast to unsigned, wraps far above
    // 255 and so clamps to 255. Examples: 0.5 → 127.5 → 127; 1.2 → 306 → 255; -0.1 → -25 → 255.
    const auto n = static_cast<std::uint32_t>(TruncateToInt32(static_cast<double>(p_Component) * 255.0));
    return n > 255 ? 255 : n;
}

std::uint32_t MaterialColourWord(const CMaterial& p_Material) {
    Color4 colour;
    return ColourWord(p_Material.GetColor(colour));
}

} // namespace

// Example: r=1, g=0.5, b=0, a=1 gives 0xFFFF7F00.
std::uint32_t ColourWord(const Color4& p_Colour) {
    return ColourByte(p_Colour.a) << 24 | ColourByte(p_Colour.r) << 16 | ColourByte(p_Colour.g) << 8 |
           ColourByte(p_Colour.b);
}

int CMaterialBinder::Bind(CRasterizer& p_Rasterizer, const CMaterial* p_Material, const void*,
                          std::uint32_t) {
    // A null material always binds, so WalkFaces draws its faces at once. Unbind then returns
    // early, because nothing was locked.
    if (p_Material == nullptr) {
        p_Rasterizer.SetColor(0xFFFFFFFF);
        p_Rasterizer.Select(RASTER_FLAT);
        return Bound;
    }
    // Any opacity below 1 is refused before the rasteriser is touched. For example, a=0.75 leaves
    // 0.25 > 0, so the result is Translucent.
    if (1.0f - p_Material->m_Colour.a > 0.0f) return Translucent;
    p_Rasterizer.SetColor(MaterialColourWord(*p_Material));
    // Without a texture the face is drawn in flat colour with the material's word.
    std::uint32_t caps = RASTER_FLAT;
    if (CTexture* texture = p_Material->m_Texture) {
        LockBitmap(texture->m_Image);
        p_Rasterizer.SetTexture(&texture->m_Image);
        if (IsPaletted(*texture)) {
            LockBitmap(texture->m_Image.m_Palette);
            p_Rasterizer.SetPalette(&texture->m_Image.m_Palette);
            // Paletted images also lock their palette and draw 8-bit texels. Mono Gouraud shading
            // is added only when lit.
            caps = RASTER_DEPTH | RASTER_ZBUFFER | RASTER_TEXTURE | RASTER_TEXEL8;
            if (m_Lit != 0) caps |= RASTER_GOURAUDMONO;
            if (p_Material->m_Flags & CMaterial::FlagOpaque) {
                p_Rasterizer.SetOpacityLevel(255);
                caps |= RASTER_OPACITY;
            }
        } else {
            caps = RASTER_DEPTH | RASTER_ZBUFFER | RASTER_TEXTURE;
            // Bits per pixel are rounded down to whole bytes. 24 or 32 selects 32-bit texels; 15
            // or 16 does not.
            if ((texture->m_Image.m_PixelFormat.m_BitsPerPixel & ~7u) > 16) caps |= RASTER_TEXEL32;
        }
    }
    p_Rasterizer.Select(caps);
    return Bound;
}

void CMaterialBinder::BindVarTransparency(CRasterizer& p_Rasterizer, const CMaterial* p_Material, const void*,
                                          std::uint32_t) {
    // With a null material the earlier selection and colour stay in force.
    if (p_Material == nullptr) return;
    p_Rasterizer.SetColor(MaterialColourWord(*p_Material));
    const Color4& factors = p_Material->m_TransparencyFactors;
    p_Rasterizer.SetTransparencyFactors(factors.r, factors.g, factors.b, factors.a);
    std::uint32_t caps = RASTER_FLAT;
    if (CTexture* texture = p_Material->m_Texture) {
        LockBitmap(texture->m_Image);
        p_Rasterizer.SetTexture(&texture->m_Image);
        caps = RASTER_VARTRANSPARENCY | RASTER_DEPTH | RASTER_ZBUFFER | RASTER_TEXTURE;
        if (IsPaletted(*texture)) {
            LockBitmap(texture->m_Image.m_Palette);
            p_Rasterizer.SetPalette(&texture->m_Image.m_Palette);
            // For the sorted pass, paletted textures add mono Gouraud shading whatever m_Lit
            // holds.
            caps |= RASTER_GOURAUDMONO | RASTER_TEXEL8;
        }
    }
    p_Rasterizer.Select(caps);
}

void CMaterialBinder::Unbind(CRasterizer& p_Rasterizer, const CMaterial* p_Material, const void*) {
    if (p_Material == nullptr || p_Material->m_Texture == nullptr) return;
    CTexture& texture = *p_Material->m_Texture;
    ReleaseBitmap(texture.m_Image);
    p_Rasterizer.SetTexture(nullptr);
    // This checks the same flag as the bind, so a palette is released only where one was locked.
    if (IsPaletted(texture)) {
        ReleaseBitmap(texture.m_Image.m_Palette);
        p_Rasterizer.SetPalette(nullptr);
    }
}

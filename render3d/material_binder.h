// Turns a material into rasteriser state: flat colour, texture and palette, opacity level or
// variable-transparency factors, and the caps word the rasteriser selects its routines with.
#pragma once

#include <cstdint>

class CRasterizer;
struct CMaterial;
struct Color4;

// A colour as a word 0xAARRGGBB: each component times 255 truncated toward zero, anything that
// does not land within 0..255 (negative values and NaN included) becoming 255.
std::uint32_t ColourWord(const Color4& p_Colour);

class CMaterialBinder {
public:
    // Results of Bind.
    static constexpr int Bound = 1;
    static constexpr int Translucent = 2;

    void SetUnlit() { m_Lit = 0; }

    // Binds a material for faces drawn at once. A translucent material (opacity below 1) is
    // refused with Translucent and the rasteriser left exactly as it was; its faces wait for the
    // sorted pass. A null material binds white flat colour. The data and tag are not used.
    int Bind(CRasterizer& p_Rasterizer, const CMaterial* p_Material, const void* p_Data, std::uint32_t p_Tag);
    // Binds a material for the sorted pass of translucent faces; a null material sets nothing.
    void BindVarTransparency(CRasterizer& p_Rasterizer, const CMaterial* p_Material, const void* p_Data,
                             std::uint32_t p_Tag);
    // Releases and unbinds the texture (and palette) that the bind of this material locked. The
    // selection, colour, level and factors stay.
    void Unbind(CRasterizer& p_Rasterizer, const CMaterial* p_Material, const void* p_Data);

    // Lit: paletted textures are drawn with the vertices' intensity. Nothing of the game sets it.
    std::uint8_t m_Lit = 0;
};

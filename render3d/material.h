// What the draw stage reads of a material: its colours, flags, opacity and texture.
#pragma once

#include "framework/bitmap.h"
#include "framework/cstring.h"

#include <cstdint>

// A colour of four floats, 1.0 being full intensity.
struct Color4 {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// One loaded texture image.
struct CTexture {
    CString m_Name; // left empty
    CMemorySurface m_Image;
    std::uint32_t m_Words[2] = {0, 0}; // unused
};

// A render material. The default is all zeros (black, transparent, untextured) but for the
// opacity level, 127. Copies are member-wise (the texture is shared).
struct CMaterial {
    static constexpr std::uint32_t FlagOpaque = 0x1;                // the binder asks for full opacity
    static constexpr std::uint32_t FlagCopyPerInstance = 0x1000000; // each drawn instance gets a copy

    CString m_Name;
    Color4 m_Colour; // alpha is the opacity, 1 - transparency
    Color4 m_TransparencyFactors;
    Color4 m_ColourA;
    Color4 m_ColourC;
    float m_Value = 0.0f;
    float m_SecondValue = 0.0f;
    std::uint32_t m_Flags = 0;
    std::int32_t m_OpacityLevel = 127; // alpha x 127.5, truncated
    std::uint32_t m_Word = 0;
    CTexture* m_Texture = nullptr;

    // The colour with the opacity as its fourth component.
    Color4& GetColor(Color4& p_Out) const {
        p_Out = m_Colour;
        return p_Out;
    }
};

// The portable routine family: the reference for every mode of the catalog.
#pragma once

#include "raster/catalog.h"

#include <cstdint>

// Set-up and edge walker shared by every portable record but the wireframe.
void TriangleSetupC();
void EdgeWalkC();
// Fills one edge record for the edge between A and B, in either order; with p_XOnly only the row
// range, x and dxdy.
void EdgeSetupC(const RasterVertex* p_A, const RasterVertex* p_B, RasterEdgeRecord* p_Edge, bool p_XOnly);
// The row loop from p_First up to p_End with the given edges; nothing when p_First >= p_End.
void EdgeWalkPartC(std::int32_t p_First, std::int32_t p_End, RasterEdgeRecord* p_Left,
                   RasterEdgeRecord* p_Right);
// Outlines every fan triangle in white with lines; neither prepares nor rewrites the vertices.
void WireframeSetupC();

// Untextured spans of 15/16-bit destinations.
void FlatC();
void Zi32FlatC();
void Zi32b32C();
void Zi32b15C();
void ShadowFlatC();

// The textured spans: one template, instantiated per record from its kind and caps.
enum class RasterTexel : std::uint8_t { Index8, Pixel16, Pixel32 };
enum class RasterBlend : std::uint8_t {
    None,
    Add,
    SrcSubDest,
    DestSubSrc,
    Var,
    AddVar,
    SrcSubDestVar,
    DestSubSrcVar
};
enum class RasterDestLayout : std::uint8_t { Pixel1516, Pixel24, Pixel32 };

struct TexturedSpanMode {
    RasterTexel texel;
    bool perspective;
    bool zi32;
    bool opacity;
    bool gouraud;
    RasterBlend blend;
    RasterDestLayout dest;
};

constexpr TexturedSpanMode TexturedModeOf(std::uint32_t p_Kind, std::uint32_t p_Caps) {
    TexturedSpanMode mode{};
    mode.texel = (p_Caps & RASTER_TEXEL8) != 0    ? RasterTexel::Index8
                 : (p_Caps & RASTER_TEXEL32) != 0 ? RasterTexel::Pixel32
                                                  : RasterTexel::Pixel16;
    mode.perspective = (p_Caps & RASTER_FASTPERSPECTIVE) != 0;
    mode.zi32 = (p_Caps & RASTER_ZI32) != 0;
    mode.opacity = (p_Caps & RASTER_OPACITY) != 0;
    mode.gouraud = (p_Caps & RASTER_GOURAUDMONO) != 0;
    const bool var = (p_Caps & RASTER_VARTRANSPARENCY) != 0;
    if ((p_Caps & RASTER_ADDTRANSPARENCY) != 0)
        mode.blend = var ? RasterBlend::AddVar : RasterBlend::Add;
    else if ((p_Caps & RASTER_SRCSUBDEST) != 0)
        mode.blend = var ? RasterBlend::SrcSubDestVar : RasterBlend::SrcSubDest;
    else if ((p_Caps & RASTER_DESTSUBSRC) != 0)
        mode.blend = var ? RasterBlend::DestSubSrcVar : RasterBlend::DestSubSrc;
    else
        mode.blend = var ? RasterBlend::Var : RasterBlend::None;
    mode.dest = (p_Kind & RASTER_DEST_32) != 0   ? RasterDestLayout::Pixel32
                : (p_Kind & RASTER_DEST_24) != 0 ? RasterDestLayout::Pixel24
                                                 : RasterDestLayout::Pixel1516;
    return mode;
}

// Defined in raster/portable/textured.h, which the catalog includes to stamp out the records.
template <TexturedSpanMode M> void TexturedSpanC();

struct RasterRoutines {
    RasterRoutine setup;
    RasterRoutine edge;
    RasterRoutine span;
};

// The span of a portable record of the given kind and caps.
template <std::uint32_t Kind, std::uint32_t Caps> constexpr RasterRoutine PortableSpan() {
    if constexpr (Caps == (RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZB15))
        return &Zi32b15C;
    else if constexpr (Caps == (RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZI32))
        return &Zi32b32C;
    else if constexpr (Caps == (RASTER_FLAT | RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZI32))
        return &Zi32FlatC;
    else if constexpr (Caps == RASTER_FLAT)
        return &FlatC;
    else if constexpr (Caps == (RASTER_FLAT | RASTER_DEPTH | RASTER_ZBUFFER | RASTER_DEPTHTEX16 |
                                RASTER_ZI32 | RASTER_SHADOW))
        return &ShadowFlatC;
    else if constexpr ((Caps & RASTER_TEXTURE) != 0)
        return &TexturedSpanC<TexturedModeOf(Kind, Caps)>;
    else
        static_assert(Caps == RASTER_TEXTURE, "no portable span serves these caps");
}

template <std::uint32_t Kind, std::uint32_t Caps> constexpr RasterRoutines PortableRoutines() {
    if constexpr (Caps == RASTER_WIREFRAME)
        return {&WireframeSetupC, nullptr, nullptr};
    else
        return {&TriangleSetupC, &EdgeWalkC, PortableSpan<Kind, Caps>()};
}

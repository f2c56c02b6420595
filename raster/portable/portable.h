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
    else
        return &RasterPendingRoutine;
}

template <std::uint32_t Kind, std::uint32_t Caps> constexpr RasterRoutines PortableRoutines() {
    if constexpr (Caps == RASTER_WIREFRAME)
        return {&WireframeSetupC, nullptr, nullptr};
    else
        return {&TriangleSetupC, &EdgeWalkC, PortableSpan<Kind, Caps>()};
}

// The plain warp routines: set-up, edge walker and spans that fill one convex polygon of the
// shared vertex buffer with the bound face, perspective-correct, into the bound destination.
// They take no arguments and talk through the shared state and the warp state.
#pragma once

#include <cstdint>

struct RasterVertex;
struct RasterEdgeRecord;

// Draws the fan in the vertex buffer (nothing with fewer than three vertices), calling the edge
// walker in g_RasterEdge once per triangle that covers a row.
void WarpSetupC();
// Fills the edge record from a to b (only x and its step when p_XOnly); returns the end row.
std::int32_t WarpEdgeSetupC(const RasterVertex& p_A, const RasterVertex& p_B, RasterEdgeRecord& p_Edge,
                            bool p_XOnly);
// Draws the rows of one triangle from the four edge pointers, calling g_RasterSpan once per row
// whose clipped span is not empty.
void WarpEdgeC();
// Nearest-texel spans: 16-bit texels to 16-bit pixels, 32-bit texels to 32-bit pixels, 32-bit
// texels to 24-bit pixels (bytes 0, 1 and 2).
void WarpSpan16C();
void WarpSpan32C();
void WarpSpan24C();
// Bilinear spans: 15/16-bit texels blended through the channel masks, 32-bit texels byte by byte.
void WarpSpan16BFC();
void WarpSpan32BFC();
void WarpSpan24BFC();

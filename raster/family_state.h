// The private state of the hand-tuned routine families: their edge records, the span being drawn,
// its packed steps and the buffer of block end points, and the constant tables of the span tails.
// Its layout is the families' own; the plain routines never read it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// One edge, seen from its upper end. x walks in float as the plain edges do, so that the exact
// families fill the same pixels; w, u.w and v.w are interpolated in Real: double for the families
// that run at 53-bit precision, float for the one whose vector unit is single precision.
template <typename Real> struct RasterFamilyEdgeOf {
    std::int32_t yStart = 0;
    std::int32_t yEnd = 0;
    float x = 0, dxdy = 0;
    Real w = 0, dwdy = 0;
    Real uw = 0, vw = 0, duwdy = 0, dvwdy = 0;
    bool HasRows() const { return yEnd > yStart; }
};

// The edges of the triangle being drawn and its x-gradients.
template <typename Real> struct RasterFamilyTriangle {
    using Edge = RasterFamilyEdgeOf<Real>;
    Edge longEdge, upperEdge, lowerEdge;
    // The two edge pairs; the second left is null without a lower part.
    Edge* left = nullptr;
    Edge* right = nullptr;
    Edge* left2 = nullptr;
    Edge* right2 = nullptr;
    // The left edge at the current row, which the span starts from.
    const Edge* edge = nullptr;
    Real dwdx = 0, duwdx = 0, dvwdx = 0;
};

using RasterFamilyEdge = RasterFamilyEdgeOf<double>;

struct RasterStateBlock {
    // The Pentium and Pentium II set-ups' triangle (53-bit precision).
    RasterFamilyTriangle<double> exact;
    // The K6-3D set-up's triangle (single precision, estimated reciprocals).
    RasterFamilyTriangle<float> estimated;
    // The span being drawn: pixels first <= x < end of the row at row.
    std::int32_t first = 0;
    std::int32_t end = 0;
    std::uint8_t* row = nullptr;
    // The per-pixel steps of the current run, as 16-bit coordinate words.
    std::uint16_t stepU = 0, stepV = 0;
    // The doubled coordinates (u then v) of every block end point of a span; sized by the set-up
    // for the widest span the clip rectangle allows.
    std::vector<std::uint32_t> blockEnds;
};

extern RasterStateBlock g_RasterStateBlock;

// For a tail of r pixels (1 to 32), entry r - 1: the float r - 1 and its reciprocal (0 for r = 1).
extern const std::array<float, 32> g_RasterTailLength;
extern const std::array<float, 32> g_RasterTailReciprocal;

// Sizes the block buffer for spans as wide as the clip rectangle: one entry per block and the
// tail's end.
void RasterStateBlock_SizeForClip(std::int32_t p_ClipWidth);

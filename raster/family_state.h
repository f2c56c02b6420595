// The private state of the hand-tuned routine families: their edge records, the span being drawn,
// its packed steps and the buffer of block end points, and the constant tables of the span tails.
// Its layout is the families' own; the plain routines never read it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// One edge, seen from its upper end. x walks in float as the plain edges do, so that every family
// fills the same pixels; w, u.w and v.w are interpolated in double.
struct RasterFamilyEdge {
    std::int32_t yStart = 0;
    std::int32_t yEnd = 0;
    float x = 0, dxdy = 0;
    double w = 0, dwdy = 0;
    double uw = 0, vw = 0, duwdy = 0, dvwdy = 0;
    bool HasRows() const { return yEnd > yStart; }
};

struct RasterStateBlock {
    RasterFamilyEdge longEdge, upperEdge, lowerEdge;
    // The two edge pairs of the current triangle; the second left is null without a lower part.
    RasterFamilyEdge* left = nullptr;
    RasterFamilyEdge* right = nullptr;
    RasterFamilyEdge* left2 = nullptr;
    RasterFamilyEdge* right2 = nullptr;
    // The triangle's x-gradients of w, u.w and v.w.
    double dwdx = 0, duwdx = 0, dvwdx = 0;
    // The span being drawn: pixels first <= x < end of the row at row.
    std::int32_t first = 0;
    std::int32_t end = 0;
    std::uint8_t* row = nullptr;
    const RasterFamilyEdge* edge = nullptr;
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

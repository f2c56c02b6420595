// The one vertex buffer and span state through which every rasteriser routine family, the
// rasteriser contexts and the panorama renderer talk. Routines take no arguments: a set-up reads
// the vertex buffer and calls the edge walker in g_RasterEdge, which calls the span in g_RasterSpan.
// All variables start at zero; nothing resets them between draws.
#pragma once

#include <array>
#include <cstdint>

class CBitmap;

// Caps bits of g_RasterCaps and of a catalog record.
inline constexpr std::uint32_t RASTER_FLAT = 0x1;
inline constexpr std::uint32_t RASTER_DEPTH = 0x2;
inline constexpr std::uint32_t RASTER_ZBUFFER = 0x4;
inline constexpr std::uint32_t RASTER_TEXTURE = 0x8;
inline constexpr std::uint32_t RASTER_DEPTHTEX16 = 0x10;
inline constexpr std::uint32_t RASTER_ZI32 = 0x100;
inline constexpr std::uint32_t RASTER_ZB15 = 0x800;
inline constexpr std::uint32_t RASTER_DEPTHTEX32 = 0x2000;
inline constexpr std::uint32_t RASTER_TEXEL32 = 0x4000;
inline constexpr std::uint32_t RASTER_TEXEL8 = 0x8000;
inline constexpr std::uint32_t RASTER_SHADOW = 0x10000;
inline constexpr std::uint32_t RASTER_WIREFRAME = 0x40000;
inline constexpr std::uint32_t RASTER_CLAMPCOLOR = 0x80000;
inline constexpr std::uint32_t RASTER_GOURAUDMONO = 0x100000;
inline constexpr std::uint32_t RASTER_FASTPERSPECTIVE = 0x200000;
inline constexpr std::uint32_t RASTER_OPACITY = 0x400000;
inline constexpr std::uint32_t RASTER_ADDTRANSPARENCY = 0x2000000;
inline constexpr std::uint32_t RASTER_SRCSUBDEST = 0x4000000;
inline constexpr std::uint32_t RASTER_DESTSUBSRC = 0x8000000;
inline constexpr std::uint32_t RASTER_VARTRANSPARENCY = 0x10000000;
// The record before this one is its affine twin; never part of a match.
inline constexpr std::uint32_t RASTER_AFFINETWIN = 0x40000000;

// Kind word: processor class in byte 0, destination layout bits above.
inline constexpr std::uint32_t RASTER_CPU_C = 0x01;
inline constexpr std::uint32_t RASTER_CPU_P5 = 0x02;
inline constexpr std::uint32_t RASTER_CPU_MMX = 0x04;
inline constexpr std::uint32_t RASTER_CPU_PII = 0x08;
inline constexpr std::uint32_t RASTER_CPU_K63D = 0x10;
inline constexpr std::uint32_t RASTER_CPU_PIII = 0x20;
inline constexpr std::uint32_t RASTER_DEST_8 = 0x100;
inline constexpr std::uint32_t RASTER_DEST_555 = 0x200;
inline constexpr std::uint32_t RASTER_DEST_565 = 0x400;
inline constexpr std::uint32_t RASTER_DEST_24 = 0x800;
inline constexpr std::uint32_t RASTER_DEST_32 = 0x1000;
inline constexpr std::uint32_t RASTER_DEST_SHADOW = 0x2000;

// One polygon vertex as the caller writes it; the set-ups rewrite it in place (x and y shifted by
// half a pixel, u and v scaled, w multiplied in), so a polygon is drawn once per writing.
struct RasterVertex {
    float x, y;       // destination pixels; column c covers [c, c + 1)
    float w;          // reciprocal of the camera-space depth: larger is nearer
    float u, v;       // texture repeats (0 to 1 covers the texture once)
    float r, g, b, a; // 0 to 1; b is the intensity of the Gouraudmono modes
};

inline constexpr int RASTER_MAX_VERTICES = 64;

// The polygon, a fan around vertex 0: triangles (0, i - 1, i) in increasing i.
extern RasterVertex g_RasterVertices[RASTER_MAX_VERTICES];
// One past the last vertex written.
extern RasterVertex* g_RasterVertexEnd;

// Sets every vertex to zero and empties the buffer (program start).
void RasterVertexBuffer_Clear();
// Empties the buffer before a polygon is written.
void RasterVertexBuffer_Reset();
// The entry at g_RasterVertexEnd, which then advances; null, with nothing written, when the buffer
// already holds 64 vertices.
RasterVertex* RasterVertexBuffer_Next();
// Number of vertices written since the last reset.
int RasterVertexBuffer_Count();
// Draws the polygon in the buffer: nothing below three vertices or without a set-up routine;
// CRasterizer::DrawPolygon when g_RasterCaps has RASTER_AFFINETWIN, else the set-up routine.
void RasterVertexBuffer_Draw();

using RasterRoutine = void (*)();

// Routine slots and the caps, kind and name of the current selection.
extern RasterRoutine g_RasterSetup;
extern RasterRoutine g_RasterEdge;
extern RasterRoutine g_RasterSpan;
extern std::uint32_t g_RasterCaps;
extern std::uint32_t g_RasterKind;
extern const char* g_RasterName;

// Destination and z-buffer, cached by the contexts' Begin.
extern CBitmap* g_RasterDestination;
extern std::uint8_t* g_RasterDestPixels;
extern std::int32_t g_RasterDestPitch; // bytes from one row to the next
extern std::uint8_t* g_RasterZPixels;
extern std::int32_t g_RasterZPitch;

// Clip bounds from an inclusive rectangle {top, bottom, right, left}.
extern std::int32_t g_RasterClipTop;
extern std::int32_t g_RasterClipYEnd; // bottom + 1
extern std::int32_t g_RasterClipLeft;
extern float g_RasterClipLeftF;
extern std::int32_t g_RasterClipXEnd; // right + 1
extern float g_RasterClipXPair[2];    // {right + 1, -left}: clamps x and -x with one minimum

// Texture addressing.
extern const std::uint8_t* g_RasterTexPixels;
extern std::int32_t g_RasterTexPitch; // texels
extern std::int32_t g_RasterTexPitchLog2;
extern std::uint32_t g_RasterTexWidthNotMask;
extern std::uint32_t g_RasterTexHeightNotMask;
extern float g_RasterTexScaleU;
extern float g_RasterTexScaleV;
extern std::uint32_t g_RasterTexMaskU[2];
extern std::uint32_t g_RasterTexMaskV[2];
extern std::uint64_t g_RasterTexShift;
extern const std::uint8_t* g_RasterPalette;

// Colour, level and transparency factors.
extern std::uint32_t g_RasterFlatColor;
extern std::uint32_t g_RasterLevel;
extern std::uint16_t g_RasterTransFactorR;
extern std::uint16_t g_RasterTransFactorG;
extern std::uint16_t g_RasterTransFactorB;
extern std::uint32_t g_RasterTransFactorRB[2];
extern std::uint32_t g_RasterTransFactorG16[2];

// Channel masks of the destination layout.
extern std::uint32_t g_RasterSpreadMask[2];
extern std::uint32_t g_RasterOverflowMask[2];
extern std::uint32_t g_RasterGreenMask;
extern std::uint32_t g_RasterRedMask;
extern std::uint32_t g_RasterRedHighMask;
extern std::uint32_t g_RasterAboveRedMask;

// Shadow projection: no operation of the system sets it; all zero, the shadow spans write nothing.
extern float g_RasterShadowMatrix[4][4];
extern float g_RasterShadowMinS, g_RasterShadowMaxS;
extern float g_RasterShadowMinT, g_RasterShadowMaxT;
extern float g_RasterShadowOffsetS, g_RasterShadowOffsetT;
extern std::int32_t g_RasterShadowBias;
extern float g_RasterShadowRowW, g_RasterShadowRowS, g_RasterShadowRowT;

// One edge of the current triangle, seen from its upper end. dxdy == RASTER_NO_ROWS marks an
// edge with no row to draw; its other fields are then not filled.
struct RasterEdgeRecord {
    std::int32_t yStart; // first row drawn, never above g_RasterClipTop
    std::int32_t yEnd;   // the row after the last one, never beyond g_RasterClipYEnd
    float x;             // at the centre of the current row, half-pixel-shifted coordinates
    float z;             // depth value (the panorama keeps w here)
    float dxdy;
    float dzdy;
    float u, v; // scaled texture coordinates, times the reciprocal depth in perspective modes
    float dudy, dvdy;
    float i;       // Gouraudmono intensity, 0 to 32767
    float g, r, a; // further colour channels; no routine reads them
    float didy;
    float dgdy, drdy, dady;
};

inline constexpr float RASTER_NO_ROWS = 3.4028235e38f;

// Edge pairs of the upper and lower part of the current triangle; the lower left is null when
// the triangle has no lower part.
extern RasterEdgeRecord* g_RasterEdgeLeft;
extern RasterEdgeRecord* g_RasterEdgeRight;
extern RasterEdgeRecord* g_RasterEdgeLeft2;
extern RasterEdgeRecord* g_RasterEdgeRight2;

// Per-pixel steps of the current triangle.
extern float g_RasterDzDx;
extern float g_RasterDzDx32;
extern std::int32_t g_RasterDzDxInt;
extern float g_RasterDuDx, g_RasterDvDx;
extern float g_RasterDuDx32, g_RasterDvDx32;
extern std::int32_t g_RasterDuDxInt, g_RasterDvDxInt;
extern float g_RasterDiDx;
extern std::int32_t g_RasterDiDxInt;

// The edge records and row hand-over of the MMX, Pentium II/III and K6-3D families, whose spans
// receive the pixel range and both edges instead of reading them from the portable slots above.
extern RasterEdgeRecord g_RasterEdgeLong;  // top to bottom
extern RasterEdgeRecord g_RasterEdgeUpper; // top to middle (or the lower edge in the cases that need two)
extern RasterEdgeRecord g_RasterEdgeLower; // middle to bottom
// Edge that becomes the left one after the first part (null: one part; the left edge itself: it
// goes on), and the one that becomes the right edge.
extern RasterEdgeRecord* g_RasterEdgeNext;
extern RasterEdgeRecord* g_RasterEdgeNextRight;
extern std::int32_t g_RasterPartEndRow; // end row (exclusive) of the first part
extern std::int32_t g_RasterRowsLeft;   // rows left in the part being walked
extern std::uint8_t* g_RasterDestRowAddr;
extern std::uint8_t* g_RasterZRowAddr;
extern std::int32_t g_RasterRowX0; // the MMX and Pentium II/III spans add 1 to it
extern std::int32_t g_RasterRowX1;
// Packed integer steps of those families: {du, dv} << 6 per pixel, the same doubled per pixel
// pair (both halves equal), the integer z step and its halves exchanged, the intensity step's low
// 16 bits and the doubled step in four 16-bit lanes.
extern std::int32_t g_RasterUVStep[2];
extern std::int32_t g_RasterUStep2[2];
extern std::int32_t g_RasterVStep2[2];
extern std::int32_t g_RasterZStep;
extern std::uint32_t g_RasterZStepSwapped;
extern std::uint32_t g_RasterDiDxWord;
extern std::uint16_t g_RasterIStep2[4];
// Entry k: {k, k} and {1/k, 1/k} (entry 0 of the reciprocals {0, 0}); the perspective spans read
// the length and reciprocal of their last segment here.
extern const std::array<std::array<float, 2>, 64> g_RasterCountTable;
extern const std::array<std::array<float, 2>, 64> g_RasterRecipTable;

// A span of those families: pixels p_X0 <= x < p_X1 of the current row (p_X0 < p_X1), the left
// edge at that row and the right edge. It rides in g_RasterSpan as a RasterRoutine.
using RasterRowSpan = void (*)(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord& p_Left,
                               RasterEdgeRecord& p_Right);
inline RasterRoutine AsRasterRoutine(RasterRowSpan p_Span) {
    return reinterpret_cast<RasterRoutine>(p_Span);
}
inline RasterRowSpan AsRowSpan(RasterRoutine p_Routine) {
    return reinterpret_cast<RasterRowSpan>(p_Routine);
}

// Per-row span input: pixels g_RasterSpanX0 <= x < g_RasterSpanX1 of the row at g_RasterDestRow.
extern RasterEdgeRecord* g_RasterSpanEdge;
extern std::int32_t g_RasterSpanX0;
extern std::int32_t g_RasterSpanX1;
extern std::uint8_t* g_RasterDestRow;
extern std::uint8_t* g_RasterZRow;

// What CRasterizer::Begin found: the clip rectangle lies within the bound destination, and within
// the bound z-buffer (false when none is bound).
extern bool g_RasterClipFitsDest;
extern bool g_RasterClipFitsZ;

// Whether a set-up may draw the buffer: g_RasterVertexEnd is a vertex boundary within the 64
// entries, the clip rectangle is not reversed, and at Begin it fitted the destination and, when
// g_RasterCaps tests a z-buffer, the z-buffer. Otherwise logs once for p_Setup and returns false.
bool RasterSetupMayDraw(const char* p_Setup);

// The shadow projection of the ShadowFlat routines, written whole.
struct RasterShadowProjection {
    float matrix[4][4]; // rows: per row, per column, base, depth constants (columns W, -, S, T)
    float minS, maxS, minT, maxT;
    float offsetS, offsetT;
    std::int32_t bias;
};
void SetRasterShadowProjection(const RasterShadowProjection& p_Projection);

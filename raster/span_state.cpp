// The shared vertex buffer and span state, and the draw protocol over them.
#include "raster/span_state.h"

#include "raster/rasterizer.h"

#include "framework/debugstream.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <set>
#include <string>

// Stays between the buffer start and 64 entries past it. RasterVertexBuffer_Next is the only
// advance here, and RasterSetupMayDraw rechecks the pointer because any code may assign this
// global.
RasterVertex g_RasterVertices[RASTER_MAX_VERTICES];
RasterVertex* g_RasterVertexEnd = g_RasterVertices;

RasterRoutine g_RasterSetup = nullptr;
RasterRoutine g_RasterEdge = nullptr;
RasterRoutine g_RasterSpan = nullptr;
std::uint32_t g_RasterCaps = 0;
std::uint32_t g_RasterKind = 0;
const char* g_RasterName = nullptr;

CBitmap* g_RasterDestination = nullptr;
std::uint8_t* g_RasterDestPixels = nullptr;
std::int32_t g_RasterDestPitch = 0;
std::uint8_t* g_RasterZPixels = nullptr;
std::int32_t g_RasterZPitch = 0;

std::int32_t g_RasterClipTop = 0;
std::int32_t g_RasterClipYEnd = 0;
std::int32_t g_RasterClipLeft = 0;
float g_RasterClipLeftF = 0.0f;
std::int32_t g_RasterClipXEnd = 0;
float g_RasterClipXPair[2] = {0.0f, 0.0f};

const std::uint8_t* g_RasterTexPixels = nullptr;
std::int32_t g_RasterTexPitch = 0;
std::int32_t g_RasterTexPitchLog2 = 0;
std::uint32_t g_RasterTexWidthNotMask = 0;
std::uint32_t g_RasterTexHeightNotMask = 0;
float g_RasterTexScaleU = 0.0f;
float g_RasterTexScaleV = 0.0f;
std::uint32_t g_RasterTexMaskU[2] = {0, 0};
std::uint32_t g_RasterTexMaskV[2] = {0, 0};
std::uint64_t g_RasterTexShift = 0;
const std::uint8_t* g_RasterPalette = nullptr;

std::uint32_t g_RasterFlatColor = 0;
std::uint32_t g_RasterLevel = 0;
std::uint16_t g_RasterTransFactorR = 0;
std::uint16_t g_RasterTransFactorG = 0;
std::uint16_t g_RasterTransFactorB = 0;
std::uint32_t g_RasterTransFactorRB[2] = {0, 0};
std::uint32_t g_RasterTransFactorG16[2] = {0, 0};

std::uint32_t g_RasterSpreadMask[2] = {0, 0};
std::uint32_t g_RasterOverflowMask[2] = {0, 0};
std::uint32_t g_RasterGreenMask = 0;
std::uint32_t g_RasterRedMask = 0;
std::uint32_t g_RasterRedHighMask = 0;
std::uint32_t g_RasterAboveRedMask = 0;

float g_RasterShadowMatrix[4][4] = {};
float g_RasterShadowMinS = 0.0f, g_RasterShadowMaxS = 0.0f;
float g_RasterShadowMinT = 0.0f, g_RasterShadowMaxT = 0.0f;
float g_RasterShadowOffsetS = 0.0f, g_RasterShadowOffsetT = 0.0f;
std::int32_t g_RasterShadowBias = 0;
float g_RasterShadowRowW = 0.0f, g_RasterShadowRowS = 0.0f, g_RasterShadowRowT = 0.0f;

RasterEdgeRecord* g_RasterEdgeLeft = nullptr;
RasterEdgeRecord* g_RasterEdgeRight = nullptr;
RasterEdgeRecord* g_RasterEdgeLeft2 = nullptr;
RasterEdgeRecord* g_RasterEdgeRight2 = nullptr;

float g_RasterDzDx = 0.0f;
float g_RasterDzDx32 = 0.0f;
std::int32_t g_RasterDzDxInt = 0;
float g_RasterDuDx = 0.0f, g_RasterDvDx = 0.0f;
float g_RasterDuDx32 = 0.0f, g_RasterDvDx32 = 0.0f;
std::int32_t g_RasterDuDxInt = 0, g_RasterDvDxInt = 0;
float g_RasterDiDx = 0.0f;
std::int32_t g_RasterDiDxInt = 0;

RasterEdgeRecord g_RasterEdgeLong{};
RasterEdgeRecord g_RasterEdgeUpper{};
RasterEdgeRecord g_RasterEdgeLower{};
RasterEdgeRecord* g_RasterEdgeNext = nullptr;
RasterEdgeRecord* g_RasterEdgeNextRight = nullptr;
std::int32_t g_RasterPartEndRow = 0;
std::int32_t g_RasterRowsLeft = 0;
std::uint8_t* g_RasterDestRowAddr = nullptr;
std::uint8_t* g_RasterZRowAddr = nullptr;
std::int32_t g_RasterRowX0 = 0;
std::int32_t g_RasterRowX1 = 0;
std::int32_t g_RasterUVStep[2] = {0, 0};
std::int32_t g_RasterUStep2[2] = {0, 0};
std::int32_t g_RasterVStep2[2] = {0, 0};
std::int32_t g_RasterZStep = 0;
std::uint32_t g_RasterZStepSwapped = 0;
std::uint32_t g_RasterDiDxWord = 0;
std::uint16_t g_RasterIStep2[4] = {0, 0, 0, 0};

namespace {

// Builds, for k from 0 to 63, the pair {k, k}, or {1/k, 1/k} with Reciprocal. Entry 0 of the
// reciprocals is 0 rather than the infinity 1/0 would give. Entry 4, for example, holds {4, 4} or
// {0.25, 0.25}.
template <bool Reciprocal> constexpr std::array<std::array<float, 2>, 64> CountTable() {
    std::array<std::array<float, 2>, 64> table{};
    for (int k = 0; k < 64; ++k) {
        const float value =
            Reciprocal ? (k == 0 ? 0.0f : 1.0f / static_cast<float>(k)) : static_cast<float>(k);
        table[static_cast<std::size_t>(k)] = {value, value};
    }
    return table;
}
// Evaluated at compile time, so the exported tables below are filled before any code runs and need
// no start-up order.
constexpr auto CountValues = CountTable<false>();
constexpr auto RecipValues = CountTable<true>();

} // namespace

const std::array<std::array<float, 2>, 64> g_RasterCountTable = CountValues;
const std::array<std::array<float, 2>, 64> g_RasterRecipTable = RecipValues;

RasterEdgeRecord* g_RasterSpanEdge = nullptr;
std::int32_t g_RasterSpanX0 = 0;
std::int32_t g_RasterSpanX1 = 0;
std::uint8_t* g_RasterDestRow = nullptr;
std::uint8_t* g_RasterZRow = nullptr;

// Unlike Reset, this also zeroes all 64 entries. Reset only rewinds the end pointer and leaves
// earlier vertices in place for Next to hand out again.
void RasterVertexBuffer_Clear() {
    std::memset(g_RasterVertices, 0, sizeof g_RasterVertices);
    g_RasterVertexEnd = g_RasterVertices;
}

void RasterVertexBuffer_Reset() {
    g_RasterVertexEnd = g_RasterVertices;
}

// Hands out entries in order and stops at the 64th. After 64 calls the count is 64, and a 65th
// call returns null without moving the end, so the caller must check the result.
RasterVertex* RasterVertexBuffer_Next() {
    if (g_RasterVertexEnd >= g_RasterVertices + RASTER_MAX_VERTICES) return nullptr;
    return g_RasterVertexEnd++;
}

int RasterVertexBuffer_Count() {
    return static_cast<int>(g_RasterVertexEnd - g_RasterVertices);
}

// The count is checked before the caps, so a polygon of fewer than three vertices draws nothing on
// either path. A null set-up slot also draws nothing, while affine-twin selections bypass the slot
// entirely.
void RasterVertexBuffer_Draw() {
    if (RasterVertexBuffer_Count() < 3) return;
    if ((g_RasterCaps & RASTER_AFFINETWIN) != 0) {
        CRasterizer::DrawPolygon();
        return;
    }
    if (g_RasterSetup != nullptr) g_RasterSetup();
}

bool g_RasterClipFitsDest = false;
bool g_RasterClipFitsZ = false;

// Tests in order and reports only the first fault. The end pointer is compared as an integer so
// that any value, even one outside the array, can be tested. It must lie within the buffer's bytes
// and be a whole number of vertices from its start. The z-buffer fit matters only when the caps
// ask for a z-buffer or shadow.
bool RasterSetupMayDraw(const char* p_Setup) {
    const auto start = reinterpret_cast<std::uintptr_t>(g_RasterVertices);
    const auto end = reinterpret_cast<std::uintptr_t>(g_RasterVertexEnd);
    const char* fault = nullptr;
    if (end < start || end - start > sizeof g_RasterVertices || (end - start) % sizeof(RasterVertex) != 0)
        fault = "the vertex end is not a vertex of the buffer";
    else if (g_RasterClipTop >= g_RasterClipYEnd || g_RasterClipLeft >= g_RasterClipXEnd)
        fault = "the clip rectangle is reversed";
    else if (!g_RasterClipFitsDest)
        fault = "the clip rectangle did not fit the destination at Begin";
    else if ((g_RasterCaps & (RASTER_ZBUFFER | RASTER_SHADOW)) != 0 && !g_RasterClipFitsZ)
        fault = "the clip rectangle did not fit the z-buffer at Begin";
    if (fault == nullptr) return true;
    // Keyed by set-up name plus fault text, so each distinct pair is logged once for the life of
    // the program; repeats still return false, silently.
    static std::set<std::string> logged;
    if (logged.insert(std::string(p_Setup) + fault).second)
        DebugOut << p_Setup << ": nothing drawn, " << fault << std::endl;
    return false;
}

// Copies the matrix and bounds whole. The per-row values g_RasterShadowRowW, S and T are left
// alone, because the shadow edge walker recomputes them from matrix rows 0 and 2 for each
// triangle.
void SetRasterShadowProjection(const RasterShadowProjection& p_Projection) {
    std::memcpy(g_RasterShadowMatrix, p_Projection.matrix, sizeof g_RasterShadowMatrix);
    g_RasterShadowMinS = p_Projection.minS;
    g_RasterShadowMaxS = p_Projection.maxS;
    g_RasterShadowMinT = p_Projection.minT;
    g_RasterShadowMaxT = p_Projection.maxT;
    g_RasterShadowOffsetS = p_Projection.offsetS;
    g_RasterShadowOffsetT = p_Projection.offsetT;
    g_RasterShadowBias = p_Projection.bias;
}

// The portable untextured spans of 15/16-bit destinations: flat, z-only and shadow fills.
#include "raster/portable/portable.h"

#include "framework/fpconvert.h"

#include <cstdint>

namespace {

std::uint16_t* DestPixels() {
    return reinterpret_cast<std::uint16_t*>(g_RasterDestRow);
}

// Integer depth at the centre of the first pixel of the span.
std::uint32_t StartDepth() {
    const RasterEdgeRecord* left = g_RasterSpanEdge;
    const float distance = static_cast<float>(g_RasterSpanX0 + 1) - left->x;
    return static_cast<std::uint32_t>(TruncateLow32(distance * g_RasterDzDx + left->z));
}

} // namespace

void FlatC() {
    std::uint16_t* pixels = DestPixels();
    const auto colour = static_cast<std::uint16_t>(g_RasterFlatColor);
    for (std::int32_t x = g_RasterSpanX0; x < g_RasterSpanX1; ++x)
        pixels[x] = colour;
}

// The flat and z-only fills let an equal depth lose.
void Zi32FlatC() {
    std::uint16_t* pixels = DestPixels();
    auto* cells = reinterpret_cast<std::uint32_t*>(g_RasterZRow);
    const auto colour = static_cast<std::uint16_t>(g_RasterFlatColor);
    const auto step = static_cast<std::uint32_t>(g_RasterDzDxInt);
    std::uint32_t z = StartDepth();
    for (std::int32_t x = g_RasterSpanX0; x < g_RasterSpanX1; ++x, z += step) {
        if (z > cells[x]) {
            pixels[x] = colour;
            cells[x] = z;
        }
    }
}

void Zi32b32C() {
    auto* cells = reinterpret_cast<std::uint32_t*>(g_RasterZRow);
    const auto step = static_cast<std::uint32_t>(g_RasterDzDxInt);
    std::uint32_t z = StartDepth();
    for (std::int32_t x = g_RasterSpanX0; x < g_RasterSpanX1; ++x, z += step)
        if (z > cells[x]) cells[x] = z;
}

void Zi32b15C() {
    auto* cells = reinterpret_cast<std::uint16_t*>(g_RasterZRow);
    const auto step = static_cast<std::uint32_t>(g_RasterDzDxInt);
    std::uint32_t z = StartDepth();
    for (std::int32_t x = g_RasterSpanX0; x < g_RasterSpanX1; ++x, z += step) {
        const auto z16 = static_cast<std::uint16_t>(z >> 16);
        if (z16 > cells[x]) cells[x] = z16;
    }
}

// Carries each pixel's screen position and scene depth into the depth image's space and darkens
// it when the image holds a nearer value there, by more than the bias.
void ShadowFlatC() {
    const float(&m)[4][4] = g_RasterShadowMatrix;
    std::uint16_t* pixels = DestPixels();
    const auto* cells = reinterpret_cast<const std::uint32_t*>(g_RasterZRow);
    const auto* image = reinterpret_cast<const std::uint16_t*>(g_RasterTexPixels);
    const auto colour = static_cast<std::uint16_t>(g_RasterFlatColor);
    // The bound depth image: a power-of-two height, its pitch its width.
    const std::int64_t rows = std::int64_t{~g_RasterTexHeightNotMask} + 1;
    const std::int64_t columns = g_RasterTexPitch;
    const float x0 = static_cast<float>(g_RasterSpanX0);
    float p = x0 * m[1][2] + g_RasterShadowRowS;
    float q = x0 * m[1][3] + g_RasterShadowRowT;
    float r = x0 * m[1][0] + g_RasterShadowRowW;
    for (std::int32_t x = g_RasterSpanX0; x < g_RasterSpanX1; ++x) {
        const float d = 1.0f / (static_cast<float>(cells[x]) * 4.656612873077392578125e-10f);
        const float w = d * r + m[3][0];
        const float s = d * p + m[3][2];
        if (g_RasterShadowMinS * w < s && s < g_RasterShadowMaxS * w) {
            const float t = d * q + m[3][3];
            if (g_RasterShadowMinT * w < t && t < g_RasterShadowMaxT * w) {
                const float k = 1.0f / w;
                const std::int64_t row = TruncateLow32(t * k + g_RasterShadowOffsetT);
                const std::int64_t column = TruncateLow32(s * k + g_RasterShadowOffsetS);
                // Outside the image the pixel is left alone instead of reading past it.
                if (image != nullptr && row >= 0 && row < rows && column >= 0 && column < columns) {
                    const std::uint16_t value = image[row * columns + column];
                    if (value != 0 &&
                        TruncateLow32(static_cast<float>(value) - 32767.0f * k) > g_RasterShadowBias)
                        pixels[x] = colour;
                }
            }
        }
        p += m[1][2];
        q += m[1][3];
        r += m[1][0];
    }
}

// Helpers of the draw-stage tests: named pixel formats, a rasteriser context of the portable
// class over a small surface, and a set-up routine that records the polygons it is asked to draw.
#pragma once

#include "framework/bitmap.h"
#include "framework/pixelformat.h"
#include "raster/rasterizer.h"
#include "raster/span_state.h"

#include <cstring>
#include <vector>

inline CPixelFormat Format(PixelFormatId p_Id) {
    CPixelFormat format;
    format.SetById(p_Id);
    return format;
}

// Describes p_Block (17920 bytes) as the palette of an 8-bit texture: 35 rows of 256 colours, the
// colours and the shade rows.
inline void UsePaletteBlock(CBitmap& p_Palette, std::vector<std::uint8_t>& p_Block) {
    p_Palette.Set(256, 35, Format(PIXFMT_R5G6B5), 256, 0, 1);
    p_Palette.m_Pixels = p_Block.data();
}

// What the recorder saw of one polygon: its vertices and the state it was drawn with.
struct RecordedPolygon {
    std::vector<RasterVertex> vertices;
    std::uint32_t flatColor = 0;
    std::uint16_t factorR = 0;
};

inline std::vector<RecordedPolygon>& Recorded() {
    static std::vector<RecordedPolygon> polygons;
    return polygons;
}

// Stands in the set-up slot. After each polygon it marks the red transparency factor, so that a
// polygon that finds the mark was drawn without a bind since the one before.
constexpr std::uint16_t kNoBindMark = 0xDEAD;
inline void RecordPolygon() {
    RecordedPolygon polygon;
    polygon.vertices.assign(g_RasterVertices, g_RasterVertexEnd);
    polygon.flatColor = g_RasterFlatColor;
    polygon.factorR = g_RasterTransFactorR;
    Recorded().push_back(polygon);
    g_RasterTransFactorR = kNoBindMark;
}

// A context of the portable class over a destination and a 32-bit z-buffer.
struct PortableContext {
    static constexpr int Width = 64, Height = 48;
    CMemorySurface destination;
    CMemorySurface zbuffer{Width, Height, Format(PIXFMT_Z32)};
    CRasterizer context;

    explicit PortableContext(PixelFormatId p_Format = PIXFMT_R5G6B5)
        : destination(Width, Height, Format(p_Format)) {
        std::memset(destination.m_Pixels, 0, destination.BytesPerPixel() * Width * Height);
        std::memset(zbuffer.m_Pixels, 0, 4 * Width * Height);
        context.Init();
        context.SetCpuKind(0);
        context.SetDestination(&destination);
        context.SetZBuffer(&zbuffer);
        context.SetClipRect(CPixelRect(0, 0, Width - 1, Height - 1));
        context.SetColor(0xFFFFFFFF);
        context.Begin();
    }

    // Flat colour selected with the recorder in the set-up slot. The chooser keeps a selection
    // asked for again, so binds of untextured materials leave the recorder in place.
    void InstallRecorder() {
        context.Select(RASTER_FLAT);
        g_RasterSetup = &RecordPolygon;
        Recorded().clear();
        RasterVertexBuffer_Clear();
    }

    std::uint32_t Pixel(int p_X, int p_Y) const {
        const std::uint8_t* row =
            destination.m_Pixels + p_Y * destination.m_Pitch * destination.BytesPerPixel();
        if (destination.BytesPerPixel() == 2) return reinterpret_cast<const std::uint16_t*>(row)[p_X];
        return reinterpret_cast<const std::uint32_t*>(row)[p_X] & 0xFFFFFF;
    }
};

// The portable untextured fills on a 640x480 16-bit frame: each benchmark draws a fan that
// covers the whole frame (two triangles) through the chosen record, timed against memset of the
// frame's destination bytes (and z-buffer bytes for the z modes) in the same iterations
// (counter "x_memset": the fill's time over memset's). A second set draws the frame as 600
// small fans of 32x16 pixels, to include the set-up cost per polygon.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "framework/bitmap.h"
#include "raster/rasterizer.h"
#include "raster/span_state.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

CPixelFormat Named(PixelFormatId p_Id) {
    CPixelFormat format;
    return format.SetById(p_Id);
}

struct Mode {
    std::uint32_t caps;
    PixelFormatId zFormat;
    bool writesDestination;
    bool writesZ;
};

const Mode kModes[] = {
    {RASTER_FLAT, PIXFMT_Z32, true, false},
    {RASTER_FLAT | RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZI32, PIXFMT_Z32, true, true},
    {RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZI32, PIXFMT_Z32, false, true},
    {RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZB15, PIXFMT_Z16, false, true},
};

void WriteRectangle(float p_Left, float p_Top, float p_Right, float p_Bottom, float p_W) {
    RasterVertexBuffer_Reset();
    const float xs[] = {p_Left, p_Right, p_Right, p_Left}, ys[] = {p_Top, p_Top, p_Bottom, p_Bottom};
    for (int i = 0; i < 4; ++i) {
        RasterVertex* vertex = RasterVertexBuffer_Next();
        vertex->x = xs[i];
        vertex->y = ys[i];
        vertex->w = p_W;
    }
}

void BM_Fill(benchmark::State& p_State) {
    const Mode& mode = kModes[p_State.range(0)];
    const int tile = static_cast<int>(p_State.range(1)); // 0: one fan over the whole frame
    CMemorySurface destination(kWidth, kHeight, Named(PIXFMT_R5G6B5));
    CMemorySurface zbuffer(kWidth, kHeight, Named(mode.zFormat));
    const std::size_t destBytes = static_cast<std::size_t>(kWidth) * kHeight * 2;
    const std::size_t zBytes = static_cast<std::size_t>(kWidth) * kHeight * zbuffer.BytesPerPixel();
    CRasterizer context;
    context.Init();
    context.SetCpuKind(0);
    context.SetDestination(&destination);
    context.SetZBuffer(&zbuffer);
    context.SetClipRect(CPixelRect(0, 0, kWidth - 1, kHeight - 1));
    context.SetColor(0xFF3070E0);
    context.Begin();
    context.Select(mode.caps);
    p_State.SetLabel(g_RasterName);

    const std::size_t referenceBytes = (mode.writesDestination ? destBytes : 0) + (mode.writesZ ? zBytes : 0);
    std::vector<std::uint8_t> reference(referenceBytes);
    double fillSeconds = 0, memsetSeconds = 0;
    float w = 0.25f;
    for (auto _ : p_State) {
        // Clearing the z-buffer each time keeps the z modes writing every cell.
        std::memset(zbuffer.m_Pixels, 0, zBytes);
        w = w < 0.75f ? w + 0.001f : 0.25f;
        const auto start = std::chrono::steady_clock::now();
        if (tile == 0) {
            WriteRectangle(0, 0, kWidth, kHeight, w);
            RasterVertexBuffer_Draw();
        } else {
            for (int y = 0; y < kHeight; y += tile / 2)
                for (int x = 0; x < kWidth; x += tile) {
                    WriteRectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + tile),
                                   static_cast<float>(y + tile / 2), w);
                    RasterVertexBuffer_Draw();
                }
        }
        benchmark::ClobberMemory();
        const auto middle = std::chrono::steady_clock::now();
        std::memset(reference.data(), static_cast<int>(w * 100), referenceBytes);
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(middle - start).count();
        fillSeconds += seconds;
        memsetSeconds += std::chrono::duration<double>(end - middle).count();
        p_State.SetIterationTime(seconds);
    }
    context.End();
    p_State.SetItemsProcessed(static_cast<std::int64_t>(p_State.iterations()) * kWidth * kHeight);
    p_State.counters["x_memset"] = memsetSeconds > 0 ? fillSeconds / memsetSeconds : 0;
}

BENCHMARK(BM_Fill)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 32}})
    ->ArgNames({"mode", "tile"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

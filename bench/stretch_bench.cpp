// The stretched DirectDraw blit that puts each movie frame on the screen: the 640 x 480 stretch
// surface onto an 800 x 600 back surface (and the other way, and 1024 x 768), at 16 and 32 bits,
// each timed against SDL's nearest-neighbour stretch of the same picture in the same iterations
// (counter "x_sdl": the blit's time over SDL's). SDL's stretch has rows of its own as the
// baseline, and the counter "pixels" gives the destination pixels of one blit.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"

namespace {

using SdlSurface = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

// 16 bits gives 5-6-5 masks and 32 bits gives 8-8-8, matching the SDL formats chosen below.
platform::DDPIXELFORMAT Format(int p_Bits) {
    platform::DDPIXELFORMAT format;
    format.dwFlags = platform::DDPF_RGB;
    format.dwRGBBitCount = static_cast<std::uint32_t>(p_Bits);
    format.dwRBitMask = p_Bits == 16 ? 0xF800 : 0xFF0000;
    format.dwGBitMask = p_Bits == 16 ? 0x07E0 : 0x00FF00;
    format.dwBBitMask = p_Bits == 16 ? 0x001F : 0x0000FF;
    return format;
}

// Varied pixels, so that no copy meets a constant picture.
void FillPicture(std::uint8_t* p_Pixels, std::size_t p_Bytes) {
    // The seed is fixed, so every call writes the same bytes.
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < p_Bytes; ++i) {
        state = state * 1664525u + 1013904223u;
        // Only the top byte of each step is kept.
        p_Pixels[i] = static_cast<std::uint8_t>(state >> 24);
    }
}

// Two stand-in surfaces, the source filled, and SDL surfaces of the same sizes and picture.
struct StretchPair {
    platform::IDirectDraw4* draw = nullptr;
    platform::IDirectDrawSurface4* source = nullptr;
    platform::IDirectDrawSurface4* destination = nullptr;
    SdlSurface sdlSource{nullptr, SDL_FreeSurface}, sdlDestination{nullptr, SDL_FreeSurface};

    // If any creation fails, the constructor returns early and Valid reports false.
    StretchPair(int p_SourceWidth, int p_SourceHeight, int p_Width, int p_Height, int p_Bits) {
        platform::DirectDrawCreate(nullptr, &draw);
        source = Create(p_SourceWidth, p_SourceHeight, p_Bits);
        destination = Create(p_Width, p_Height, p_Bits);
        // RGB565 and RGB888 use the same masks that Format gives the surfaces.
        const Uint32 sdlFormat = p_Bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
        sdlSource.reset(SDL_CreateRGBSurfaceWithFormat(0, p_SourceWidth, p_SourceHeight, p_Bits, sdlFormat));
        sdlDestination.reset(SDL_CreateRGBSurfaceWithFormat(0, p_Width, p_Height, p_Bits, sdlFormat));
        if (!source || !sdlSource || !sdlDestination) return;
        platform::DDSURFACEDESC2 desc;
        // The source is locked so it can be filled, and nothing is filled if the lock is refused.
        if (source->Lock(nullptr, &desc, platform::DDLOCK_WAIT, nullptr) != platform::DD_OK) return;
        // For example, 640 pixels at 32 bits gives 2560 bytes a row.
        const std::size_t rowBytes = static_cast<std::size_t>(p_SourceWidth) * (p_Bits / 8);
        for (int y = 0; y < p_SourceHeight; ++y) {
            auto* row =
                static_cast<std::uint8_t*>(desc.lpSurface) + static_cast<std::ptrdiff_t>(y) * desc.lPitch;
            // FillPicture restarts from its seed on each call, so every row gets the same bytes,
            // varied along the row, and both sides get the same picture.
            FillPicture(row, rowBytes);
            std::memcpy(static_cast<std::uint8_t*>(sdlSource->pixels) + y * sdlSource->pitch, row, rowBytes);
        }
        source->Unlock(nullptr);
    }
    // Surfaces are released before the draw object that created them, and then the ddraw state is
    // reset.
    ~StretchPair() {
        if (destination) destination->Release();
        if (source) source->Release();
        if (draw) draw->Release();
        platform::ResetDirectDrawStandIn();
    }
    platform::IDirectDrawSurface4* Create(int p_Width, int p_Height, int p_Bits) {
        platform::DDSURFACEDESC2 desc;
        desc.dwFlags =
            platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT | platform::DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<std::uint32_t>(p_Width);
        desc.dwHeight = static_cast<std::uint32_t>(p_Height);
        desc.ddpfPixelFormat = Format(p_Bits);
        desc.ddsCaps.dwCaps = platform::DDSCAPS_OFFSCREENPLAIN;
        platform::IDirectDrawSurface4* surface = nullptr;
        // The result is nullptr when there is no draw object or when creation fails.
        return draw && draw->CreateSurface(&desc, &surface) == platform::DD_OK ? surface : nullptr;
    }
    bool Valid() const { return source && destination && sdlSource && sdlDestination; }
    bool Blit() {
        // Null rectangles stretch the whole source over the whole destination.
        return destination->Blt(nullptr, source, nullptr, platform::DDBLT_WAIT, nullptr) == platform::DD_OK;
    }
    bool SdlStretch() {
        // SDL_SoftStretch returns 0 on success, and null rectangles cover both whole surfaces.
        return SDL_SoftStretch(sdlSource.get(), nullptr, sdlDestination.get(), nullptr) == 0;
    }
};

// Arguments: source width and height, destination width and height, bits per pixel.
void BM_StretchAgainstSdl(benchmark::State& p_State) {
    const int width = static_cast<int>(p_State.range(2)), height = static_cast<int>(p_State.range(3));
    StretchPair pair(static_cast<int>(p_State.range(0)), static_cast<int>(p_State.range(1)), width, height,
                     static_cast<int>(p_State.range(4)));
    if (!pair.Valid()) {
        p_State.SkipWithError(SDL_GetError());
        return;
    }
    double oursSeconds = 0, sdlSeconds = 0;
    for (auto _ : p_State) {
        const auto start = std::chrono::steady_clock::now();
        if (!pair.Blit()) {
            p_State.SkipWithError("the blit was refused");
            return;
        }
        // ClobberMemory forces the blit's writes out before the middle timestamp is taken.
        benchmark::ClobberMemory();
        const auto middle = std::chrono::steady_clock::now();
        if (!pair.SdlStretch()) {
            p_State.SkipWithError(SDL_GetError());
            return;
        }
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        // Only the blit becomes the iteration time under UseManualTime, and SDL's time feeds only
        // the ratio.
        const double seconds = std::chrono::duration<double>(middle - start).count();
        oursSeconds += seconds;
        sdlSeconds += std::chrono::duration<double>(end - middle).count();
        p_State.SetIterationTime(seconds);
    }
    // For example, 2 ms against 1 ms gives 2.0, and above 1 means the blit is slower than SDL.
    p_State.counters["x_sdl"] = sdlSeconds > 0 ? oursSeconds / sdlSeconds : 0;
    // For example, an 800 × 600 destination gives 480000 pixels.
    p_State.counters["pixels"] = static_cast<double>(width) * height;
}

// The baseline rows: SDL's stretch alone.
void BM_SdlSoftStretch(benchmark::State& p_State) {
    StretchPair pair(static_cast<int>(p_State.range(0)), static_cast<int>(p_State.range(1)),
                     static_cast<int>(p_State.range(2)), static_cast<int>(p_State.range(3)),
                     static_cast<int>(p_State.range(4)));
    if (!pair.Valid()) {
        p_State.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : p_State) {
        if (!pair.SdlStretch()) {
            p_State.SkipWithError(SDL_GetError());
            return;
        }
        benchmark::ClobberMemory();
    }
}

// Only the blit, for instruction counts under a profiler: one blit an iteration.
void BM_Stretch(benchmark::State& p_State) {
    StretchPair pair(static_cast<int>(p_State.range(0)), static_cast<int>(p_State.range(1)),
                     static_cast<int>(p_State.range(2)), static_cast<int>(p_State.range(3)),
                     static_cast<int>(p_State.range(4)));
    if (!pair.Valid()) {
        p_State.SkipWithError("no surfaces");
        return;
    }
    for (auto _ : p_State) {
        if (!pair.Blit()) {
            p_State.SkipWithError("the blit was refused");
            return;
        }
        benchmark::ClobberMemory();
    }
}

// Three size pairs at two depths make six rows, with 32 bits first.
void Sizes(benchmark::internal::Benchmark* p_Benchmark) {
    p_Benchmark->ArgNames({"sw", "sh", "dw", "dh", "bpp"});
    for (const int bits : {32, 16}) {
        p_Benchmark->Args({640, 480, 800, 600, bits});
        p_Benchmark->Args({640, 480, 1024, 768, bits});
        // This row shrinks the picture instead of enlarging it.
        p_Benchmark->Args({800, 600, 640, 480, bits});
    }
}

} // namespace

// Manual time reports only the blit, and x_sdl carries the comparison.
BENCHMARK(BM_StretchAgainstSdl)->Apply(Sizes)->UseManualTime()->Unit(benchmark::kMicrosecond);
// Automatic timing is used here because each iteration does a single stretch.
BENCHMARK(BM_SdlSoftStretch)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Stretch)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

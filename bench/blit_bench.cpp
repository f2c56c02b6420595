// The software blitter on a 1024x768 frame for every pair of pixel sizes, and Clear, each
// timed against memcpy of the same number of destination bytes in the same iterations
// (counter "x_memcpy": the operation's time over memcpy's). The 16-to-32 and 32-to-16
// conversions are also timed against SDL's blit of the same picture in the same iterations
// (counter "x_sdl"), and SDL's blit has rows of its own as the baseline.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/blit.h"
#include "framework/draw2d.h"

namespace {

// Both sizes are multiplied in std::size_t wherever byte counts are formed; 1024 x 768 is 786,432
// pixels, so a 32-bit frame is 3,145,728 bytes.
constexpr std::uint32_t kWidth = 1024, kHeight = 768;

// Only 8, 16 and 24 are named; any other value, 32 included, falls to the 32-bit X8R8G8B8 format.
PixelFormatId FormatOfBits(int p_Bits) {
    switch (p_Bits) {
    case 8:
        return PIXFMT_R3G3B2;
    case 16:
        return PIXFMT_R5G6B5;
    case 24:
        return PIXFMT_R8G8B8;
    default:
        return PIXFMT_X8R8G8B8;
    }
}

// Returns whatever SetById returns for the id chosen above.
CPixelFormat Format(int p_Bits) {
    CPixelFormat format;
    return format.SetById(FormatOfBits(p_Bits));
}

// Times p_Operation and a memcpy of p_Bytes in every iteration; reports the operation's time.
template <class Operation>
void TimeAgainstMemcpy(benchmark::State& p_State, std::size_t p_Bytes, Operation p_Operation) {
    // The source holds 0x5A bytes so the copy reads real data; both buffers are allocated once,
    // outside the timed loop.
    std::vector<std::uint8_t> from(p_Bytes, 0x5A), to(p_Bytes);
    double operationSeconds = 0, memcpySeconds = 0;
    for (auto _ : p_State) {
        auto start = std::chrono::steady_clock::now();
        // The memcpy runs right after the operation in the same iteration, so both see the same
        // machine state and the ratio compares like with like.
        p_Operation();
        auto middle = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), p_Bytes);
        benchmark::ClobberMemory();
        auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(middle - start).count();
        operationSeconds += seconds;
        memcpySeconds += std::chrono::duration<double>(end - middle).count();
        // Only the operation's time is reported to the library, which needs UseManualTime on every
        // registration that uses this helper.
        p_State.SetIterationTime(seconds);
    }
    // Bytes are destination bytes, so a 32-bit destination counts 3,145,728 per iteration whatever
    // the source size.
    p_State.SetBytesProcessed(static_cast<std::int64_t>(p_State.iterations() * p_Bytes));
    // A ratio above 1 means slower than memcpy: 2 ms against 1 ms gives 2.0. The guard yields 0
    // when no memcpy time was summed.
    p_State.counters["x_memcpy"] = memcpySeconds > 0 ? operationSeconds / memcpySeconds : 0;
}

void BM_Blit(benchmark::State& p_State) {
    const int sourceBits = static_cast<int>(p_State.range(0)),
              destinationBits = static_cast<int>(p_State.range(1));
    CMemorySurface source(kWidth, kHeight, Format(sourceBits)),
        destination(kWidth, kHeight, Format(destinationBits));
    // The constant fill gives every source byte a defined value; the byte count follows the
    // source's own pixel size.
    std::memset(source.m_Pixels, 0x3C, static_cast<std::size_t>(kWidth) * kHeight * source.BytesPerPixel());
    // The reference copy is sized on the destination, since that is what the blit writes: a 16-bit
    // destination gives 1,572,864 bytes.
    const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * destination.BytesPerPixel();
    TimeAgainstMemcpy(p_State, bytes, [&] {
        // Destination comes first; both surfaces are 1024 x 768, so the whole frame is converted.
        Blit(destination, source);
        // Inside the lambda so the writes cannot be deferred past the middle timestamp.
        benchmark::ClobberMemory();
    });
}

// Varied pixels, so that no conversion meets a constant picture.
void FillPicture(std::uint8_t* p_Pixels, std::size_t p_Bytes) {
    // A fixed seed gives the same picture in every run and in both SDL benchmarks.
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < p_Bytes; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of this linear congruential step repeat with
        // short periods.
        p_Pixels[i] = static_cast<std::uint8_t>(state >> 24);
    }
}

// SDL surfaces over their own copy of the same picture: "r5g6b5" and "x8r8g8b8".
struct SdlPair {
    // SDL surfaces made from caller pixels use these buffers without owning them; declared before
    // the surface pointers, the vectors are destroyed after the surfaces.
    std::vector<std::uint8_t> sourcePixels, destinationPixels;
    // Stays null when surface creation fails, which callers check before blitting.
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> source{nullptr, SDL_FreeSurface};
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> destination{nullptr, SDL_FreeSurface};

    SdlPair(const CBitmap& p_Source, int p_DestinationBits) {
        // Bits come from the byte size: 2 bytes give 16, 4 give 32.
        const int sourceBits = static_cast<int>(p_Source.BytesPerPixel() * 8);
        sourcePixels.assign(p_Source.m_Pixels,
                            p_Source.m_Pixels + std::size_t(kWidth) * kHeight * p_Source.BytesPerPixel());
        // For 32 bits this is 1024 x 768 x 4 = 3,145,728 bytes, zero-filled.
        destinationPixels.resize(std::size_t(kWidth) * kHeight * (p_DestinationBits / 8));
        auto format = [](int p_Bits) {
            // 16 bits maps to RGB565, matching R5G6B5; any other value maps to SDL's 32-bit
            // RGB888, matching X8R8G8B8.
            return p_Bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
        };
        // The pitch is the packed row size, e.g. 1024 x 16 / 8 = 2048 bytes.
        source.reset(SDL_CreateRGBSurfaceWithFormatFrom(sourcePixels.data(), kWidth, kHeight, sourceBits,
                                                        int(kWidth) * sourceBits / 8, format(sourceBits)));
        destination.reset(SDL_CreateRGBSurfaceWithFormatFrom(
            destinationPixels.data(), kWidth, kHeight, p_DestinationBits, int(kWidth) * p_DestinationBits / 8,
            format(p_DestinationBits)));
    }
    // Null rectangles blit the whole surface; SDL_BlitSurface returns 0 on success.
    bool Blit() { return SDL_BlitSurface(source.get(), nullptr, destination.get(), nullptr) == 0; }
};

// Arguments: source bits, destination bits (16 and 32), family (0 plain, 1 the best one).
void BM_BlitAgainstSdl(benchmark::State& p_State) {
    const int sourceBits = static_cast<int>(p_State.range(0)),
              destinationBits = static_cast<int>(p_State.range(1));
    // A nonzero third argument selects Auto, zero Plain; it must be set before the first Blit
    // below.
    Blit_SetFamily(p_State.range(2) != 0 ? BlitFamily::Auto : BlitFamily::Plain);
    CMemorySurface source(kWidth, kHeight, Format(sourceBits)),
        destination(kWidth, kHeight, Format(destinationBits));
    FillPicture(source.m_Pixels, std::size_t(kWidth) * kHeight * source.BytesPerPixel());
    // Built after FillPicture, so SDL converts the same pixels as our blitter.
    SdlPair sdl(source, destinationBits);
    if (!sdl.source || !sdl.destination) {
        p_State.SkipWithError(SDL_GetError());
        return;
    }
    double oursSeconds = 0, sdlSeconds = 0;
    for (auto _ : p_State) {
        auto start = std::chrono::steady_clock::now();
        Blit(destination, source);
        benchmark::ClobberMemory();
        auto middle = std::chrono::steady_clock::now();
        // A failed SDL blit ends the run with SDL's message rather than timing a partial
        // iteration.
        if (!sdl.Blit()) {
            p_State.SkipWithError(SDL_GetError());
            return;
        }
        benchmark::ClobberMemory();
        auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(middle - start).count();
        oursSeconds += seconds;
        sdlSeconds += std::chrono::duration<double>(end - middle).count();
        p_State.SetIterationTime(seconds);
    }
    // The label is read while the chosen family is still set, before the reset below.
    p_State.SetLabel(Blit_FamilyName());
    // Puts the blitter back on Auto so later benchmarks in the process start from it.
    Blit_SetFamily(BlitFamily::Auto);
    // Below 1 means ours is faster: 0.8 ms against 1.6 ms gives 0.5.
    p_State.counters["x_sdl"] = sdlSeconds > 0 ? oursSeconds / sdlSeconds : 0;
}

// The baseline rows: SDL's blit alone.
void BM_SdlBlit(benchmark::State& p_State) {
    // Without manual time the library times the whole loop body, SDL's blit alone.
    const int sourceBits = static_cast<int>(p_State.range(0)),
              destinationBits = static_cast<int>(p_State.range(1));
    // This surface only supplies the picture that SdlPair copies.
    CMemorySurface source(kWidth, kHeight, Format(sourceBits));
    FillPicture(source.m_Pixels, std::size_t(kWidth) * kHeight * source.BytesPerPixel());
    SdlPair sdl(source, destinationBits);
    if (!sdl.source || !sdl.destination) {
        p_State.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : p_State) {
        if (!sdl.Blit()) {
            p_State.SkipWithError(SDL_GetError());
            return;
        }
        benchmark::ClobberMemory();
    }
}

void BM_Clear(benchmark::State& p_State) {
    const int bits = static_cast<int>(p_State.range(0));
    // The registration passes 0 and 0x00336699.
    const auto colour = static_cast<std::uint32_t>(p_State.range(1));
    CMemorySurface surface(kWidth, kHeight, Format(bits));
    // An 8-bit surface gives 786,432 bytes, the amount memcpy copies for comparison.
    const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * surface.BytesPerPixel();
    TimeAgainstMemcpy(p_State, bytes, [&] {
        Clear(surface, colour);
        benchmark::ClobberMemory();
    });
}

} // namespace

// Every source size with every destination size, including equal ones: 16 rows.
BENCHMARK(BM_Blit)
    ->ArgsProduct({{8, 16, 24, 32}, {8, 16, 24, 32}})
    ->ArgNames({"src_bpp", "dst_bpp"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// Registered without UseManualTime, so the library's own timer measures these rows.
BENCHMARK(BM_SdlBlit)
    ->Args({16, 32})
    ->Args({32, 16})
    ->ArgNames({"src_bpp", "dst_bpp"})
    ->Unit(benchmark::kMicrosecond);
// The third argument, "best", is 0 for Plain and 1 for Auto.
BENCHMARK(BM_BlitAgainstSdl)
    ->Args({16, 32, 0})
    ->Args({16, 32, 1})
    ->Args({32, 16, 0})
    ->Args({32, 16, 1})
    ->ArgNames({"src_bpp", "dst_bpp", "best"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// Four sizes by two colours: 8 rows.
BENCHMARK(BM_Clear)
    ->ArgsProduct({{8, 16, 24, 32}, {0, 0x00336699}})
    ->ArgNames({"bpp", "colour"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Defines main, which runs every registered benchmark.
BENCHMARK_MAIN();

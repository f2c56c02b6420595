// The software blitter on a 1024x768 frame for every pair of pixel sizes, and Clear, each
// timed against memcpy of the same number of destination bytes in the same iterations
// (counter "x_memcpy": the operation's time over memcpy's).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "framework/blit.h"
#include "framework/draw2d.h"

namespace {

constexpr std::uint32_t kWidth = 1024, kHeight = 768;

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

CPixelFormat Format(int p_Bits) {
    CPixelFormat format;
    return format.SetById(FormatOfBits(p_Bits));
}

// Times p_Operation and a memcpy of p_Bytes in every iteration; reports the operation's time.
template <class Operation>
void TimeAgainstMemcpy(benchmark::State& p_State, std::size_t p_Bytes, Operation p_Operation) {
    std::vector<std::uint8_t> from(p_Bytes, 0x5A), to(p_Bytes);
    double operationSeconds = 0, memcpySeconds = 0;
    for (auto _ : p_State) {
        auto start = std::chrono::steady_clock::now();
        p_Operation();
        auto middle = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), p_Bytes);
        benchmark::ClobberMemory();
        auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(middle - start).count();
        operationSeconds += seconds;
        memcpySeconds += std::chrono::duration<double>(end - middle).count();
        p_State.SetIterationTime(seconds);
    }
    p_State.SetBytesProcessed(static_cast<std::int64_t>(p_State.iterations() * p_Bytes));
    p_State.counters["x_memcpy"] = memcpySeconds > 0 ? operationSeconds / memcpySeconds : 0;
}

void BM_Blit(benchmark::State& p_State) {
    const int sourceBits = static_cast<int>(p_State.range(0)),
              destinationBits = static_cast<int>(p_State.range(1));
    CMemorySurface source(kWidth, kHeight, Format(sourceBits)),
        destination(kWidth, kHeight, Format(destinationBits));
    std::memset(source.m_Pixels, 0x3C, static_cast<std::size_t>(kWidth) * kHeight * source.BytesPerPixel());
    const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * destination.BytesPerPixel();
    TimeAgainstMemcpy(p_State, bytes, [&] {
        Blit(destination, source);
        benchmark::ClobberMemory();
    });
}

void BM_Clear(benchmark::State& p_State) {
    const int bits = static_cast<int>(p_State.range(0));
    const auto colour = static_cast<std::uint32_t>(p_State.range(1));
    CMemorySurface surface(kWidth, kHeight, Format(bits));
    const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * surface.BytesPerPixel();
    TimeAgainstMemcpy(p_State, bytes, [&] {
        Clear(surface, colour);
        benchmark::ClobberMemory();
    });
}

} // namespace

BENCHMARK(BM_Blit)
    ->ArgsProduct({{8, 16, 24, 32}, {8, 16, 24, 32}})
    ->ArgNames({"src_bpp", "dst_bpp"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Clear)
    ->ArgsProduct({{8, 16, 24, 32}, {0, 0x00336699}})
    ->ArgNames({"bpp", "colour"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

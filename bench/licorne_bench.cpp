// The unicorn race's display: one CPuzzle_Licorne::Display frame of the demo race at 1024x768 (the
// unicorn, the Tribete and the four pawns over the painted board), beside the two background copies
// each frame starts with (picture and depth image), in the same run. The game's modules run in this
// process on the demo tree, full screen at the depth KELMORA_BENCH_BITS names (16 or 32, by
// default 32; counter "bits" shows the depth obtained); counter "x_copies" gives the frame's time
// over the copies'. One game runs per process, so each depth is its own run.
#include <benchmark/benchmark.h>

#include "framework/bitmap.h"
#include "framework/blit.h"
#include "game/kernel/display.h"
#include "game/puzzles/licorne_display.h"
#include "raster/rasterizer.h"
#include "tests/support/puzzle_kit.h"
#include "tools/writers/scenario_writer.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1024, kHeight = 768;

testing_support::PuzzleKit& Kit() {
    static std::unique_ptr<testing_support::PuzzleKit> kit = [] {
        testing_support::KitOptions options;
        options.width = kWidth;
        options.height = kHeight;
        const char* bits = std::getenv("KELMORA_BENCH_BITS");
        options.pixelFormat = bits != nullptr && std::string(bits) == "16" ? "16bits" : "32bits";
        options.fullScreen = true;
        auto made = std::make_unique<testing_support::PuzzleKit>(options);
        made->WriteChapter(0, tools::ChapterWriter()
                                  .Init()
                                  .Set("(MONDE=1)")
                                  .Set("(CHANGEWAM=jardin.wam)")
                                  .Set("(VUE=19)")
                                  .FinInit()
                                  .Text());
        made->Start();
        return made;
    }();
    return *kit;
}

void BM_LicorneDisplay(benchmark::State& p_State) {
    Kit();
    CPixelFormat format;
    KelDisplay_GetPixelFormat(format);
    CPuzzle_Licorne display(kWidth, kHeight);
    display.Open();
    // The race under way: the unicorn and the Tribete on the board, two pawns laid, two at rest.
    display.SetLicornePosition(display.GetNodePosition(6, 1));
    display.SetLicorneHeading(1.5707964f);
    display.SetLicorneFrame(1, 5);
    display.SetTribetePosition(display.GetNodePosition(9, 1));
    display.SetTribeteHeading(1.5707964f);
    display.SetTribeteFrame(0, 3);
    display.SetPionPosition(0, display.GetNodePosition(7, 1));
    display.SetPionPosition(1, display.GetNodePosition(3, 6));
    for (int i = 2; i < 4; ++i)
        display.SetPionPosition(i, display.GetNodePosition(i, 7));
    CMemorySurface target(kWidth, kHeight, format);

    // The two copies alone, on surfaces of the same formats.
    CMemorySurface picture(kWidth, kHeight, format), depth, working;
    CPixelFormat depthFormat;
    CRasterizer rasterizer;
    rasterizer.Init();
    rasterizer.GetZBufferFormat(depthFormat);
    depth.Create(kWidth, kHeight, depthFormat);
    working.Create(kWidth, kHeight, depthFormat);

    double frames = 0.0, copies = 0.0;
    for (auto _ : p_State) {
        auto t0 = std::chrono::steady_clock::now();
        display.Display(target, 0, -1);
        auto t1 = std::chrono::steady_clock::now();
        Blit(target, picture);
        Blit(working, depth);
        auto t2 = std::chrono::steady_clock::now();
        frames += std::chrono::duration<double>(t1 - t0).count();
        copies += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(target.m_Pixels);
    }
    p_State.counters["frame_ms"] = frames * 1000.0 / static_cast<double>(p_State.iterations());
    p_State.counters["copies_ms"] = copies * 1000.0 / static_cast<double>(p_State.iterations());
    p_State.counters["x_copies"] = copies > 0.0 ? frames / copies : 0.0;
    p_State.counters["bits"] = static_cast<double>(format.m_BitsPerPixel);
}
BENCHMARK(BM_LicorneDisplay)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Presenting a 1024x768 frame of 16 bits (and of 32 bits), each timed against memcpy of the
// same frame in the same iterations (counter "x_memcpy": presentation's time over memcpy's).
// Headless a frame is kept for captures and not drawn; the "renderer" rows draw it anyway, as a
// display without a graphics card's renderer does: converted straight into the window's surface.
// The capture row converts the kept frame into the 32-bit pixels a test or a shot reads. The
// cursor rows present frames where only the cursor changed, compared only or also drawn.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/present.h"
#include "platform/present_testing.h"
#include "platform/sync.h"
#include "platform/window.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

platform::LRESULT Proc(platform::HWND p_Window, std::uint32_t p_Message, platform::WPARAM p_W,
                       platform::LPARAM p_L) {
    return platform::DefWindowProc(p_Window, p_Message, p_W, p_L);
}

// The benchmark's window, and a clock that never moves: presentation is not paced then.
platform::HWND Window() {
    static platform::HWND window = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        platform::MarkMainThread();
        platform::UseFixedClock(1);
        platform::RegisterWindowClass("present bench", &Proc, 8);
        return platform::CreateWindowEx(0, "present bench", "present bench", platform::WS_POPUP, 0, 0, kWidth,
                                        kHeight);
    }();
    return window;
}

struct Frame {
    std::vector<std::uint8_t> bytes;
    platform::FrameView view;
};

Frame MakeFrame(int p_Bits) {
    Frame f;
    const int bytes = p_Bits / 8;
    f.bytes.resize(static_cast<std::size_t>(kWidth) * kHeight * static_cast<std::size_t>(bytes));
    for (std::size_t i = 0; i < f.bytes.size(); ++i)
        f.bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    f.view = {f.bytes.data(), kWidth, kHeight, kWidth * bytes, p_Bits, 0, 0, 0, nullptr};
    if (p_Bits == 16) {
        f.view.redMask = 0xF800;
        f.view.greenMask = 0x07E0;
        f.view.blueMask = 0x001F;
    } else {
        f.view.redMask = 0xFF0000;
        f.view.greenMask = 0xFF00;
        f.view.blueMask = 0xFF;
    }
    return f;
}

template <class Operation>
void TimeAgainstMemcpy(benchmark::State& p_State, std::size_t p_Bytes, Operation p_Operation) {
    std::vector<std::uint8_t> from(p_Bytes, 0x5A), to(p_Bytes);
    double operationSeconds = 0, memcpySeconds = 0;
    for (auto _ : p_State) {
        const auto start = std::chrono::steady_clock::now();
        p_Operation();
        const auto middle = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), p_Bytes);
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(middle - start).count();
        operationSeconds += seconds;
        memcpySeconds += std::chrono::duration<double>(end - middle).count();
        p_State.SetIterationTime(seconds);
    }
    p_State.SetBytesProcessed(static_cast<std::int64_t>(p_State.iterations() * p_Bytes));
    p_State.counters["x_memcpy"] = memcpySeconds > 0 ? operationSeconds / memcpySeconds : 0;
}

void BM_Present(benchmark::State& p_State) {
    const platform::HWND window = Window();
    const Frame frame = MakeFrame(static_cast<int>(p_State.range(0)));
    platform::RenderWithoutDisplay(p_State.range(1) != 0);
    TimeAgainstMemcpy(p_State, frame.bytes.size(), [&] {
        if (!platform::PresentFrame(window, frame.view)) p_State.SkipWithError("the frame was refused");
    });
    platform::RenderWithoutDisplay(false);
}
BENCHMARK(BM_Present)
    ->ArgNames({"bits", "renderer"})
    ->Args({16, 0})
    ->Args({32, 0})
    ->Args({16, 1})
    ->Args({32, 1})
    ->UseManualTime();

// A still view with an animated cursor: each frame changes a 24x24 square at the centre. With
// the changed rows named (as a blit of the cursor's area names them), presentation compares
// only those; without (changed_rows 0), the whole frame. Both against memcpy of the whole frame.
void BM_PresentCursorOnly(benchmark::State& p_State) {
    const platform::HWND window = Window();
    Frame frame = MakeFrame(32);
    constexpr int kSide = 24, kTop = (kHeight - kSide) / 2, kLeft = (kWidth - kSide) / 2;
    const bool named = p_State.range(0) != 0;
    std::uint64_t token = 1000000;
    platform::PresentFrame(window, frame.view);
    std::uint32_t colour = 0;
    TimeAgainstMemcpy(p_State, frame.bytes.size(), [&] {
        ++colour;
        for (int y = kTop; y < kTop + kSide; ++y)
            for (int x = kLeft; x < kLeft + kSide; ++x)
                std::memcpy(frame.bytes.data() + (static_cast<std::size_t>(y) * kWidth + x) * 4, &colour, 4);
        frame.view.basis = named ? token : 0;
        frame.view.token = ++token;
        frame.view.changedTop = kTop;
        frame.view.changedBottom = kTop + kSide;
        if (!platform::PresentFrame(window, frame.view)) p_State.SkipWithError("the frame was refused");
    });
}
BENCHMARK(BM_PresentCursorOnly)->ArgNames({"changed_rows"})->Arg(1)->Arg(0)->UseManualTime();

// The same cursor drawn into the window's own surface, as a display without a graphics card
// shows it: only the cursor's rows are converted and sent, into a window of the frame's size, or
// (scaled 1) scaled from a 640x480 frame to a full screen of the display's size. Against memcpy
// of the frame.
void BM_PresentCursorDrawn(benchmark::State& p_State) {
    const platform::HWND window = Window();
    const bool scaled = p_State.range(0) != 0;
    const int width = scaled ? 640 : kWidth, height = scaled ? 480 : kHeight;
    if (scaled) platform::SetWindowFullScreen(window, true, width, height);
    platform::RenderWithoutDisplay(true);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                      0x336699);
    platform::FrameView view{pixels.data(), width, height, width * 4, 32, 0xFF0000, 0xFF00, 0xFF, nullptr};
    constexpr int kSide = 24;
    const int top = (height - kSide) / 2, left = (width - kSide) / 2;
    std::uint64_t token = 2000000;
    view.token = token;
    platform::PresentFrame(window, view);
    std::uint32_t colour = 0;
    const std::uint64_t sentBefore = platform::RowsPresented().updated;
    TimeAgainstMemcpy(p_State, pixels.size() * 4, [&] {
        ++colour;
        for (int y = top; y < top + kSide; ++y)
            for (int x = left; x < left + kSide; ++x)
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)] = colour;
        view.basis = token;
        view.token = ++token;
        view.changedTop = top;
        view.changedBottom = top + kSide;
        if (!platform::PresentFrame(window, view)) p_State.SkipWithError("the frame was refused");
    });
    // The window's rows sent a frame: the cursor's, scaled or not.
    p_State.counters["rows_sent"] = static_cast<double>(platform::RowsPresented().updated - sentBefore) /
                                    static_cast<double>(std::max<std::int64_t>(p_State.iterations(), 1));
    platform::RenderWithoutDisplay(false);
    if (scaled) platform::SetWindowFullScreen(window, false, kWidth, kHeight);
}
BENCHMARK(BM_PresentCursorDrawn)->ArgNames({"scaled"})->Arg(0)->Arg(1)->UseManualTime();

void BM_Memcpy(benchmark::State& p_State) {
    const Frame frame = MakeFrame(16);
    std::vector<std::uint8_t> to(frame.bytes.size());
    for (auto _ : p_State) {
        std::memcpy(to.data(), frame.bytes.data(), to.size());
        benchmark::ClobberMemory();
    }
    p_State.SetBytesProcessed(static_cast<std::int64_t>(p_State.iterations() * to.size()));
}
BENCHMARK(BM_Memcpy);

void BM_Capture(benchmark::State& p_State) {
    const platform::HWND window = Window();
    const Frame frame = MakeFrame(16);
    TimeAgainstMemcpy(p_State, frame.bytes.size(), [&] {
        platform::PresentFrame(window, frame.view); // a new frame: the capture is converted again
        benchmark::DoNotOptimize(platform::LastPresentedFrame().pixels.data());
    });
}
BENCHMARK(BM_Capture)->UseManualTime();

} // namespace

BENCHMARK_MAIN();

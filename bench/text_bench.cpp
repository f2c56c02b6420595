// Printing a justified two-line subtitle into an 800x600 32-bit surface, next to a copy of
// the same frame as the reference.
#include "media/text/textmanager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// 800 by 600 pixels of four bytes each makes 1,920,000 bytes per frame, the amount BM_FrameCopy
// moves in each iteration.
constexpr int kWidth = 800, kHeight = 600;
const std::string kSubtitle = "Kelmora stands beyond the mirrors of the hall, and only the one who carries the "
                              "torch of the hermit may cross the eastern gate before nightfall.";

// Copies one frame per iteration as the yardstick; DoNotOptimize on the destination keeps the copy
// from being removed as unused.
void BM_FrameCopy(benchmark::State& state) {
    std::vector<std::uint32_t> from(kWidth * kHeight, 0x203040), to(kWidth * kHeight);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_FrameCopy);

void BM_PrintJustifiedSubtitle(benchmark::State& state) {
    std::vector<std::uint32_t> pixels(kWidth * kHeight, 0x203040);
    // kWidth * 4 is 3,200, the byte length of one row of 800 four-byte pixels.
    platform::DeviceContext dc(platform::SurfacePixels{pixels.data(), kWidth * 4, kWidth, kHeight, 32});
    CTextManager manager;
    manager.m_Font.m_Height = -20;
    manager.m_Font.m_Width = 0;
    manager.m_Font.m_Face = "DejaVu Sans";
    platform::HFONT font = manager.m_Font.Create();
    manager.m_Font.Select(&dc, font);
    manager.m_Right = kWidth - 1;
    manager.m_Bottom = kHeight - 1;
    manager.m_MarginLeft = manager.m_MarginRight = 10;
    manager.m_MarginTop = 35;
    manager.m_MarginBottom = 25;
    manager.m_HorizontalAlign = 3;
    manager.m_VerticalAlign = 1;
    manager.m_Text = kSubtitle.c_str();
    manager.m_TextLength = static_cast<int>(kSubtitle.size());
    // One untimed print that collects zones checks that the subtitle breaks into exactly two
    // lines; any other count marks the benchmark as failed.
    CTextZoneList zones;
    manager.Print(&dc, &zones, nullptr);
    if (zones.GetCount() != 2) state.SkipWithError("the subtitle does not take two lines");
    for (auto _ : state) {
        // The font is selected again inside the loop, so the cost of selecting it is part of every
        // timed iteration.
        manager.m_Font.Select(&dc, font);
        // The timed calls pass no zone list.
        benchmark::DoNotOptimize(manager.Print(&dc, nullptr, nullptr));
    }
    // The default font goes back into the context before the created font is deleted.
    platform::SelectObject(&dc, platform::DefaultFont());
    platform::DeleteObject(font);
}
BENCHMARK(BM_PrintJustifiedSubtitle);

} // namespace

BENCHMARK_MAIN();

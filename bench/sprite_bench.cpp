// Drawing a 256x256 sprite opaque, translucent and scaled into 16- and 32-bit targets with
// each library, next to a memcpy of the same pixels as the reference.
#include "media/sprite/sprlib.h"
#include "tools/writers/sprite_writer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each sprite is 256 × 256, which is 65536 pixels.
constexpr int kSize = 256;

// Arguments: library (0 spr_p5, 1 spr_p6), target bits (16 or 32).
struct Scene {
    std::vector<std::uint8_t> Sprite;
    std::vector<std::uint8_t> Pixels;
    SprTarget Target{};

    // range(0) chooses the CPU profile, "pentium2" for 1 and "pentium-mmx" for 0, and that
    // override is set before the library starts.
    explicit Scene(const benchmark::State& state, int scale = 1) {
        for (const auto& p : platform::CpuProfiles())
            if (std::string(p.name) == (state.range(0) ? "pentium2" : "pentium-mmx"))
                platform::SetCpuOverride(p.answers);
        const bool wide = state.range(1) == 32;
        // A 32-bit target takes 8-bit channel masks, and a 16-bit one takes 5-6-5 masks.
        const SprMasks masks = wide ? SprMasks{0xFF, 0xFF00, 0xFF0000} : SprMasks{0x1F, 0x7E0, 0xF800};
        // On a failed start or load, Target keeps a null Pixels, so Ready skips the benchmark.
        if (Spr_InitGDI(SPR_LIBVERSION, masks, nullptr) != SPR_OK) return;
        tools::SprPicture pic;
        pic.Width = pic.Height = kSize;
        for (int i = 0; i < kSize * kSize; ++i)
            pic.Pixels.push_back(0xFF000000u | std::uint32_t(i * 2654435761u) >> 8);
        const std::vector<std::uint8_t> file = tools::WriteSpriteFile({pic});
        Sprite.resize(file.size());
        if (Spr_Load(file.data(), file.size(), Sprite.data(), Sprite.size()) != SPR_OK) return;
        const int side = kSize * scale;
        // The side is 256 × scale; scaled at 32 bits that is 512 × 512 × 4 = 1048576 bytes, all
        // set to 0x33.
        Pixels.assign(std::size_t(side) * side * (wide ? 4 : 2), 0x33);
        Target = SprTarget{Pixels.data(), side, 0, side, 0, side};
    }
    // Clearing the override means the next benchmark does not inherit this CPU profile.
    ~Scene() {
        Spr_FreeDll();
        platform::SetCpuOverride(std::nullopt);
    }
    bool Ready(benchmark::State& state) {
        if (Target.Pixels) return true;
        state.SkipWithError("the sprite library did not start");
        return false;
    }
};

// Four rows: each library at 16 and at 32 bits.
void Arguments(benchmark::internal::Benchmark* b) {
    for (int lib : {0, 1})
        for (int bits : {16, 32})
            b->Args({lib, bits});
}

void BM_Memcpy(benchmark::State& state) {
    // Only the bits argument matters here; for example, 32 bits gives 65536 × 4 = 262144 bytes.
    const std::size_t bytes = std::size_t(kSize) * kSize * (state.range(1) / 8);
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
// The copy ignores the library argument, so only one row per depth is registered.
BENCHMARK(BM_Memcpy)->Args({0, 16})->Args({0, 32});

void BM_Opaque(benchmark::State& state) {
    Scene s(state);
    if (!s.Ready(state)) return;
    for (auto _ : state) {
        Spr_Aff(s.Sprite.data(), &s.Target, 0, 0, 0);
        benchmark::DoNotOptimize(s.Pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_Opaque)->Apply(Arguments);

void BM_Translucent(benchmark::State& state) {
    Scene s(state);
    if (!s.Ready(state)) return;
    for (auto _ : state) {
        Spr_AffTrs(s.Sprite.data(), &s.Target, 0, 0, 0, 16);
        benchmark::DoNotOptimize(s.Pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_Translucent)->Apply(Arguments);

// Scaled to twice its size: items are the pixels written.
void BM_Scaled(benchmark::State& state) {
    Scene s(state, 2);
    if (!s.Ready(state)) return;
    for (auto _ : state) {
        // The target side is 512 here, matching the 2 × kSize zoom.
        Spr_AffZoom(s.Sprite.data(), &s.Target, 0, 0, 2 * kSize, 2 * kSize, 0);
        benchmark::DoNotOptimize(s.Pixels.data());
    }
    // Four times the source pixels, 262144 items, are written per pass.
    state.SetItemsProcessed(state.iterations() * 4 * kSize * kSize);
}
BENCHMARK(BM_Scaled)->Apply(Arguments);

} // namespace

BENCHMARK_MAIN();

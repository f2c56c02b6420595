// The panorama: a 1024x768 frame of the cube renderer at 16 and 32 bits, nearest and bilinear,
// by each routine family (family 0 the plain routines, see Families), over a sweep of orientations. Each
// iteration also copies the frame with memcpy and has SDL's software renderer fill the screen with one face
// (SDL_RenderGeometry), with the same filtering: counters "x_memcpy" and "x_sdl" give the panorama's time
// over theirs. BM_WarpDepths draws the same frame at 16 and at 32 bits in each iteration, both timed
// against the copy of one 32-bit frame.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "framework/bitmap.h"
#include "framework/blit.h"
#include "framework/camera.h"
#include "game/kernel/display.h"
#include "tools/writers/panorama_painter.h"
#include "media/warprender/warpcontext.h"
#include "game/warp/warpcube.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kSide = 512;

CPixelFormat Format(PixelFormatId p_Id) {
    CPixelFormat format;
    format.SetById(p_Id);
    return format;
}

struct Scene {
    std::array<std::unique_ptr<CMemorySurface>, 6> faces;
    std::array<CBitmap*, 6> pointers{};
    CMemorySurface screen;
    CCamera camera;
    CWarpContext context;
    CWarpCube cube;

    Scene(PixelFormatId p_Format, std::uint32_t p_Features) : screen(kWidth, kHeight, Format(p_Format)) {
        context.SetCpuClass(p_Features);
        const tools::PanoramaFaces painted = tools::PaintPanorama(kSide, {});
        for (int f = 0; f < 6; ++f) {
            CMemorySurface source(kSide, kSide, Format(PIXFMT_X8R8G8B8));
            std::memcpy(source.m_Pixels, painted.rgb[f].data(), painted.rgb[f].size() * 4);
            faces[f] = std::make_unique<CMemorySurface>(kSide, kSide, Format(p_Format));
            Blit(*faces[f], source);
            pointers[f] = faces[f].get();
        }
        camera.SetViewport(CPixelRect(0, 0, kWidth - 1, kHeight - 1));
        camera.SetCenter(kWidth / 2.0f, kHeight / 2.0f);
        camera.SetFov(static_cast<float>(76.0 * std::numbers::pi / 180.0), kWidth, kHeight, 4, 3);
        cube.m_Context = &context;
    }
    void Draw(int p_Step) {
        const float yaw = static_cast<float>(p_Step % 16) * 0.39f;
        const float pitch = static_cast<float>(p_Step % 5 - 2) * 0.3f;
        camera.Transform().SetRotation(CTransform::Root, CQuaternion(CVector3{0, 1, 0}, yaw) *
                                                             CQuaternion(CVector3{1, 0, 0}, pitch));
        context.SetDestination(&screen);
        context.SetClipRect(CPixelRect(0, 0, kWidth - 1, kHeight - 1));
        context.SetZBuffer(nullptr);
        context.Begin();
        cube.Draw(camera, pointers.data());
        context.End();
    }
};

// SDL's software renderer drawing one face over the whole screen as two triangles.
struct SdlFill {
    SDL_Surface* target = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    SdlFill(int p_Bits, bool p_Linear, const CMemorySurface& p_Face) {
        const Uint32 format = p_Bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_XRGB8888;
        target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, p_Bits, format);
        renderer = target != nullptr ? SDL_CreateSoftwareRenderer(target) : nullptr;
        SDL_Surface* face = SDL_CreateRGBSurfaceWithFormatFrom(p_Face.m_Pixels, kSide, kSide, p_Bits,
                                                               kSide * p_Bits / 8, format);
        if (renderer != nullptr && face != nullptr) texture = SDL_CreateTextureFromSurface(renderer, face);
        if (face != nullptr) SDL_FreeSurface(face);
        if (texture != nullptr)
            SDL_SetTextureScaleMode(texture, p_Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    ~SdlFill() {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (target != nullptr) SDL_FreeSurface(target);
    }
    bool Valid() const { return texture != nullptr; }
    void Draw() {
        const SDL_Color white{255, 255, 255, 255};
        const SDL_Vertex v[4] = {{{0, 0}, white, {0, 0}},
                                 {{kWidth, 0}, white, {1, 0}},
                                 {{kWidth, kHeight}, white, {1, 1}},
                                 {{0, kHeight}, white, {0, 1}}};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer, texture, v, 4, indices, 6);
        SDL_RenderFlush(renderer);
    }
};

// The processor feature words whose routine families are compared: the plain routines, the
// Pentium family, the MMX class (Pentium set-up, MMX and Pentium II spans), the Pentium II family
// (which this machine's class draws with), the K6-3D family and the K7 class (K6-3D nearest,
// Pentium II bilinear).
constexpr std::uint32_t Families[] = {0x0, 0x1, 0x800001, 0x808001, 0x80800001, 0x80808001};

// The seconds p_Work takes.
template <typename Work> double SecondsOf(Work p_Work) {
    const auto start = std::chrono::steady_clock::now();
    p_Work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The yardstick: one frame's bytes copied with memcpy.
struct FrameCopy {
    std::vector<std::uint8_t> from, to;

    explicit FrameCopy(std::size_t p_Bytes) : from(p_Bytes, 0x5A), to(p_Bytes) {}
    double Seconds() {
        return SecondsOf([this] {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::ClobberMemory();
        });
    }
};

void BM_WarpPanorama(benchmark::State& p_State) {
    const int bits = static_cast<int>(p_State.range(0));
    const bool bilinear = p_State.range(1) != 0;
    const std::uint32_t features = Families[p_State.range(2)];
    Scene scene(bits == 16 ? PIXFMT_R5G6B5 : PIXFMT_X8R8G8B8, features);
    SdlFill sdl(bits, bilinear, *scene.faces[0]);
    if (!sdl.Valid()) {
        p_State.SkipWithError("SDL software renderer unavailable");
        return;
    }
    KelDisplay_SetSmooth(bilinear);
    FrameCopy copy(static_cast<std::size_t>(kWidth) * kHeight * (bits / 8));
    double warpSeconds = 0, memcpySeconds = 0, sdlSeconds = 0;
    int step = 0;
    for (auto _ : p_State) {
        const double seconds = SecondsOf([&] { scene.Draw(step++); });
        warpSeconds += seconds;
        memcpySeconds += copy.Seconds();
        sdlSeconds += SecondsOf([&] { sdl.Draw(); });
        p_State.SetIterationTime(seconds);
    }
    p_State.counters["x_memcpy"] = memcpySeconds > 0 ? warpSeconds / memcpySeconds : 0;
    p_State.counters["x_sdl"] = sdlSeconds > 0 ? warpSeconds / sdlSeconds : 0;
    p_State.counters["sdl_ms"] = sdlSeconds * 1000.0 / static_cast<double>(p_State.iterations());
    p_State.counters["memcpy_ms"] = memcpySeconds * 1000.0 / static_cast<double>(p_State.iterations());
}

BENCHMARK(BM_WarpPanorama)
    ->ArgsProduct({{16, 32}, {0, 1}, {0, 1, 2, 3, 4, 5}})
    ->ArgNames({"bits", "bilinear", "family"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same frame at 16 and at 32 bits side by side, by one family at the same orientations, both
// against one yardstick, the copy of a 32-bit frame: a player who picks 16 bits to spare the
// machine should find the 16-bit frame no dearer than the 32-bit one.
void BM_WarpDepths(benchmark::State& p_State) {
    const bool bilinear = p_State.range(0) != 0;
    const std::uint32_t features = Families[p_State.range(1)];
    Scene sixteen(PIXFMT_R5G6B5, features);
    Scene thirtyTwo(PIXFMT_X8R8G8B8, features);
    KelDisplay_SetSmooth(bilinear);
    FrameCopy copy(static_cast<std::size_t>(kWidth) * kHeight * 4);
    double seconds16 = 0, seconds32 = 0, memcpySeconds = 0;
    int step = 0;
    for (auto _ : p_State) {
        const double sixteenSeconds = SecondsOf([&] { sixteen.Draw(step); });
        const double thirtyTwoSeconds = SecondsOf([&] { thirtyTwo.Draw(step); });
        ++step;
        seconds16 += sixteenSeconds;
        seconds32 += thirtyTwoSeconds;
        memcpySeconds += copy.Seconds();
        p_State.SetIterationTime(sixteenSeconds + thirtyTwoSeconds);
    }
    p_State.counters["x16_memcpy"] = memcpySeconds > 0 ? seconds16 / memcpySeconds : 0;
    p_State.counters["x32_memcpy"] = memcpySeconds > 0 ? seconds32 / memcpySeconds : 0;
    p_State.counters["x16_over_32"] = seconds32 > 0 ? seconds16 / seconds32 : 0;
}

BENCHMARK(BM_WarpDepths)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5}})
    ->ArgNames({"bilinear", "family"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

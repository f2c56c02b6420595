// The untextured fills on a 640x480 16-bit frame, per family (argument "family": portable,
// MMX, conditional-move, SSE and K6-3D classes; a class without its own record falls back to the
// portable one, as the chooser does): each benchmark draws a fan that
// covers the whole frame (two triangles) through the chosen record, timed against memset of the
// frame's destination bytes (and z-buffer bytes for the z modes) in the same iterations
// (counter "x_memset": the fill's time over memset's). A second set draws the frame as 600
// small fans of 32x16 pixels, to include the set-up cost per polygon.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <vector>

#include "framework/bitmap.h"
#include "framework/cpuinfo.h"
#include "framework/pixelformat.h"
#include "raster/catalog.h"
#include "raster/rasterizer.h"
#include "raster/span_state.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

CPixelFormat Named(PixelFormatId p_Id) {
    CPixelFormat format;
    return format.SetById(p_Id);
}

// The processor feature words of the families: portable (class 0x01), MMX (0x04), conditional
// moves (0x08), SSE (0x20) and 3DNow! (0x10).
constexpr std::uint32_t kFamilyFeatures[] = {0, CPU_FEATURE_MMX, CPU_FEATURE_MMX | CPU_FEATURE_CMOV,
                                             CPU_FEATURE_MMX | CPU_FEATURE_CMOV | CPU_FEATURE_SSE,
                                             CPU_FEATURE_MMX | CPU_FEATURE_3DNOW};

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
    const std::uint32_t features = kFamilyFeatures[p_State.range(2)];
    CMemorySurface destination(kWidth, kHeight, Named(PIXFMT_R5G6B5));
    CMemorySurface zbuffer(kWidth, kHeight, Named(mode.zFormat));
    const std::size_t destBytes = static_cast<std::size_t>(kWidth) * kHeight * 2;
    const std::size_t zBytes = static_cast<std::size_t>(kWidth) * kHeight * zbuffer.BytesPerPixel();
    CRasterizer context;
    context.Init();
    context.SetCpuKind(features);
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
    ->ArgsProduct({{0, 1, 2, 3}, {0, 32}, {0, 1, 2, 3, 4}})
    ->ArgNames({"mode", "tile", "family"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// ---- Textured frames against SDL's software renderer ----

constexpr int kFrameWidth = 1024, kFrameHeight = 768, kCell = 32, kTextureSide = 256;
constexpr int kTriangles = (kFrameWidth / kCell) * (kFrameHeight / kCell) * 2;
constexpr std::int64_t kFramePixels = std::int64_t{kFrameWidth} * kFrameHeight;

struct Corner {
    float x, y, u, v;
};

// The frame as 32 x 24 cells of 32 x 32 pixels, each split in two triangles along its diagonal;
// each cell shows a 32 x 32 texel part of the texture, which repeats four times across the frame
// and three times down it. Every u and v lies within 0 to 1. The upper triangles of all cells come
// first, then the lower ones: SDL would draw two consecutive triangles that form a rectangle as
// a copy, not through its triangle filler.
std::vector<std::array<Corner, 3>> FrameTriangles() {
    std::vector<std::array<Corner, 3>> triangles, lower;
    for (int y = 0; y < kFrameHeight; y += kCell)
        for (int x = 0; x < kFrameWidth; x += kCell) {
            const float u0 = static_cast<float>(x % kTextureSide) / kTextureSide;
            const float v0 = static_cast<float>(y % kTextureSide) / kTextureSide;
            const float u1 = u0 + static_cast<float>(kCell) / kTextureSide;
            const float v1 = v0 + static_cast<float>(kCell) / kTextureSide;
            const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
            const Corner topLeft{fx, fy, u0, v0}, topRight{fx + kCell, fy, u1, v0};
            const Corner bottomRight{fx + kCell, fy + kCell, u1, v1}, bottomLeft{fx, fy + kCell, u0, v1};
            triangles.push_back({topLeft, topRight, bottomRight});
            lower.push_back({topLeft, bottomRight, bottomLeft});
        }
    triangles.insert(triangles.end(), lower.begin(), lower.end());
    return triangles;
}

// A colourful pattern of rings and stripes, as 0xAARRGGBB.
std::uint32_t PatternColour(int p_X, int p_Y) {
    const int dx = p_X - 128, dy = p_Y - 128;
    const auto ring = static_cast<std::uint32_t>((dx * dx + dy * dy) / 64) & 0xFF;
    return 0xFF000000u | ring << 16 | static_cast<std::uint32_t>(p_X ^ p_Y) << 8 |
           static_cast<std::uint32_t>(p_Y);
}

// SDL's software renderer filling the same frame from the same texture, opaque, point-sampled.
class SdlPeer {
public:
    SdlPeer() {
        m_Target = SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        m_Renderer = m_Target != nullptr ? SDL_CreateSoftwareRenderer(m_Target) : nullptr;
        std::vector<std::uint32_t> texels(kTextureSide * kTextureSide);
        for (int y = 0; y < kTextureSide; ++y)
            for (int x = 0; x < kTextureSide; ++x)
                texels[static_cast<std::size_t>(y * kTextureSide + x)] = PatternColour(x, y);
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            texels.data(), kTextureSide, kTextureSide, 32, kTextureSide * 4, SDL_PIXELFORMAT_ARGB8888);
        if (m_Renderer != nullptr && source != nullptr)
            m_Texture = SDL_CreateTextureFromSurface(m_Renderer, source);
        if (source != nullptr) SDL_FreeSurface(source);
        if (m_Texture != nullptr) {
            // An ARGB texture would otherwise be blended with the frame.
            SDL_SetTextureBlendMode(m_Texture, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(m_Texture, SDL_ScaleModeNearest);
        }
        const SDL_Color white{255, 255, 255, 255};
        for (const auto& triangle : FrameTriangles())
            for (const Corner& c : triangle)
                m_Vertices.push_back({{c.x, c.y}, white, {c.u, c.v}});
    }
    ~SdlPeer() {
        if (m_Texture != nullptr) SDL_DestroyTexture(m_Texture);
        if (m_Renderer != nullptr) SDL_DestroyRenderer(m_Renderer);
        if (m_Target != nullptr) SDL_FreeSurface(m_Target);
    }
    SdlPeer(const SdlPeer&) = delete;
    SdlPeer& operator=(const SdlPeer&) = delete;

    bool Ready() const { return m_Texture != nullptr; }
    // Draws the frame; false when SDL refused the geometry (then nothing was drawn).
    bool Draw() {
        if (SDL_RenderGeometry(m_Renderer, m_Texture, m_Vertices.data(), static_cast<int>(m_Vertices.size()),
                               nullptr, 0) != 0)
            return false;
        SDL_RenderFlush(m_Renderer);
        return true;
    }
    // A pixel of the drawn frame, 0xAARRGGBB.
    std::uint32_t Pixel(int p_X, int p_Y) const {
        return static_cast<const std::uint32_t*>(m_Target->pixels)[p_Y * (m_Target->pitch / 4) + p_X];
    }

private:
    SDL_Surface* m_Target = nullptr;
    SDL_Renderer* m_Renderer = nullptr;
    SDL_Texture* m_Texture = nullptr;
    std::vector<SDL_Vertex> m_Vertices;
};

struct TexturedRow {
    const char* what;
    std::uint32_t caps;
    PixelFormatId destination;
    PixelFormatId texture;
    bool leaning; // reciprocal depth falling across the frame, for the perspective row
};

const TexturedRow kTexturedRows[] = {
    {"16-bit Linear", RASTER_TEXTURE, PIXFMT_R5G6B5, PIXFMT_R5G6B5, false},
    {"16-bit Zi32 Linear", RASTER_TEXTURE | RASTER_DEPTH | RASTER_ZBUFFER, PIXFMT_R5G6B5, PIXFMT_R5G6B5,
     false},
    {"16-bit FastPerspective", RASTER_TEXTURE | RASTER_DEPTH | RASTER_FASTPERSPECTIVE, PIXFMT_R5G6B5,
     PIXFMT_R5G6B5, true},
    {"32-bit Linear", RASTER_TEXTURE | RASTER_TEXEL32, PIXFMT_A8R8G8B8, PIXFMT_A8R8G8B8, false},
};

// Each iteration draws the frame through the row's record, then has SDL draw it: counters
// "Mpix_s" (ours), "sdl_Mpix_s" and "x_sdl" (our speed over SDL's, from the same iterations).
void BM_TexturedFrame(benchmark::State& p_State) {
    const TexturedRow& row = kTexturedRows[p_State.range(0)];
    const std::uint32_t features = kFamilyFeatures[p_State.range(1)];
    SdlPeer peer;
    if (!peer.Ready()) {
        p_State.SkipWithError("SDL software renderer unavailable");
        return;
    }
    if (!peer.Draw()) {
        p_State.SkipWithError(SDL_GetError());
        return;
    }
    // Every cell's centre took a texel (the frame starts black; no texel is).
    for (int y = kCell / 2; y < kFrameHeight; y += kCell)
        for (int x = kCell / 2; x < kFrameWidth; x += kCell)
            if ((peer.Pixel(x, y) & 0xFFFFFF) == 0) {
                p_State.SkipWithError("SDL left the frame black");
                return;
            }
    CMemorySurface destination(kFrameWidth, kFrameHeight, Named(row.destination));
    CMemorySurface zbuffer(kFrameWidth, kFrameHeight, Named(PIXFMT_Z32));
    CMemorySurface texture(kTextureSide, kTextureSide, Named(row.texture));
    for (int y = 0; y < kTextureSide; ++y)
        for (int x = 0; x < kTextureSide; ++x) {
            const std::uint32_t pixel = MakePixel(texture.m_PixelFormat, PatternColour(x, y));
            if (texture.BytesPerPixel() == 2)
                reinterpret_cast<std::uint16_t*>(texture.m_Pixels)[y * kTextureSide + x] =
                    static_cast<std::uint16_t>(pixel);
            else
                reinterpret_cast<std::uint32_t*>(texture.m_Pixels)[y * kTextureSide + x] = pixel;
        }
    CRasterizer context;
    context.Init();
    context.SetCpuKind(features);
    context.SetDestination(&destination);
    context.SetZBuffer(&zbuffer);
    context.SetTexture(&texture);
    context.SetClipRect(CPixelRect(0, 0, kFrameWidth - 1, kFrameHeight - 1));
    context.Begin();
    context.Select(row.caps);
    if (context.Entry() == nullptr || context.Entry()->caps == RASTER_WIREFRAME) {
        p_State.SkipWithError("no record draws the row");
        return;
    }
    if (context.Entry()->setup == nullptr || context.Entry()->span == nullptr) {
        p_State.SkipWithError("the family's record has no routines");
        return;
    }
    p_State.SetLabel(g_RasterName);

    std::vector<std::array<RasterVertex, 3>> triangles;
    for (const auto& triangle : FrameTriangles()) {
        std::array<RasterVertex, 3> vertices{};
        for (int i = 0; i < 3; ++i) {
            const Corner& c = triangle[static_cast<std::size_t>(i)];
            vertices[static_cast<std::size_t>(i)] = RasterVertex{c.x, c.y, 1.0f, c.u, c.v, 1, 1, 1, 1};
            if (row.leaning) vertices[static_cast<std::size_t>(i)].w = 1.0f / (1.0f + c.x / 2048.0f);
        }
        triangles.push_back(vertices);
    }

    double oursSeconds = 0, peerSeconds = 0;
    for (auto _ : p_State) {
        std::memset(zbuffer.m_Pixels, 0, std::size_t{kFrameWidth} * kFrameHeight * 4);
        const auto start = std::chrono::steady_clock::now();
        for (const auto& vertices : triangles) {
            // The set-up rewrites the vertices it draws: each frame writes them anew.
            std::memcpy(g_RasterVertices, vertices.data(), sizeof(vertices));
            g_RasterVertexEnd = g_RasterVertices + 3;
            g_RasterSetup();
        }
        benchmark::ClobberMemory();
        const auto middle = std::chrono::steady_clock::now();
        if (!peer.Draw()) {
            p_State.SkipWithError(SDL_GetError());
            break;
        }
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(middle - start).count();
        oursSeconds += seconds;
        peerSeconds += std::chrono::duration<double>(end - middle).count();
        p_State.SetIterationTime(seconds);
    }
    context.End();
    const double pixels = static_cast<double>(p_State.iterations()) * static_cast<double>(kFramePixels);
    if (oursSeconds > 0 && peerSeconds > 0) {
        p_State.counters["Mpix_s"] = pixels / oursSeconds / 1e6;
        p_State.counters["sdl_Mpix_s"] = pixels / peerSeconds / 1e6;
        p_State.counters["x_sdl"] = peerSeconds / oursSeconds;
    }
    p_State.counters["triangles"] = kTriangles;
}

BENCHMARK(BM_TexturedFrame)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3, 4}})
    ->ArgNames({"row", "family"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

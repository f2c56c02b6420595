// Presentation of frames through the window's SDL renderer, with their bytes kept for captures.
#include "platform/present.h"

#include "platform/clock.h"
#include "platform/present_rows.h"
#include "platform/sync.h"
#include "platform/window_internal.h"

#include <SDL.h>

#include <bit>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// A frame as it was presented: its rows packed, in its own format.
struct KeptFrame {
    HWND hwnd = nullptr;
    int width = 0, height = 0;
    int bytesPerPixel = 0;
    int bitsPerPixel = 0;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> bytes;
};

struct PresentState {
    std::mutex mutex;
    KeptFrame pending;
    bool hasPending = false;
    KeptFrame last; // written by the main thread only, under the mutex
    std::uint64_t serial = 0;
    CapturedFrame capture; // the last capture converted, for its serial
    std::atomic<bool> presented{false};
    std::atomic<bool> renderWithoutDisplay{false};
    double nextFrame = 0.0;             // main thread: when the paced next frame is due
    std::vector<std::uint32_t> scratch; // main thread: frames the renderer takes converted
};

// Never destroyed: objects with static lifetime elsewhere may still release into it at exit.
PresentState& P() {
    static PresentState* state = new PresentState;
    return *state;
}

bool Keep(const FrameView& f, KeptFrame& out) {
    const int bpp = (f.bitsPerPixel + 7) / 8;
    if (!f.pixels || f.width <= 0 || f.height <= 0 || bpp < 1 || bpp > 4 || f.pitchBytes < f.width * bpp ||
        (bpp == 1 && !f.palette))
        return false;
    out.width = f.width;
    out.height = f.height;
    out.bytesPerPixel = bpp;
    out.bitsPerPixel = f.bitsPerPixel;
    out.redMask = f.redMask;
    out.greenMask = f.greenMask;
    out.blueMask = f.blueMask;
    if (bpp == 1) out.palette.assign(f.palette, f.palette + 256);
    const std::size_t row = static_cast<std::size_t>(f.width) * static_cast<std::size_t>(bpp);
    out.bytes.resize(row * static_cast<std::size_t>(f.height));
    const auto* src = static_cast<const std::uint8_t*>(f.pixels);
    if (static_cast<std::size_t>(f.pitchBytes) == row) {
        std::memcpy(out.bytes.data(), src, out.bytes.size());
    } else {
        for (int y = 0; y < f.height; ++y)
            std::memcpy(out.bytes.data() + row * static_cast<std::size_t>(y),
                        src + static_cast<std::ptrdiff_t>(y) * f.pitchBytes, row);
    }
    return true;
}

// Expands one channel of a pixel to 8 bits, replicating its top bits into the low ones.
inline std::uint32_t Expand(std::uint32_t pixel, std::uint32_t mask, int shift, int bits) {
    if (!mask) return 0;
    const std::uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return v >> (bits - 8);
    std::uint32_t out = v << (8 - bits);
    for (int filled = bits; filled < 8; filled += bits)
        out |= out >> bits;
    return out & 0xFF;
}

// The frame as 0x00RRGGBB pixels, rows p_Pitch pixels apart.
void ConvertInto(const KeptFrame& f, std::uint32_t* p_Out, std::size_t p_Pitch) {
    const std::size_t width = static_cast<std::size_t>(f.width);
    const auto rows = static_cast<std::size_t>(f.height);
    const std::uint8_t* s = f.bytes.data();
    // The usual layouts row by row; any other through the per-byte tables below.
    if (f.bytesPerPixel == 2 && f.blueMask == 0x1F &&
        ((f.redMask == 0xF800 && f.greenMask == 0x07E0) || (f.redMask == 0x7C00 && f.greenMask == 0x03E0))) {
        const auto widen = f.greenMask == 0x07E0 ? WidenRgb565Row : WidenRgb555Row;
        for (std::size_t y = 0; y < rows; ++y)
            widen(reinterpret_cast<const std::uint16_t*>(s) + y * width, p_Out + y * p_Pitch, f.width);
        return;
    }
    if (f.bytesPerPixel == 4 && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF) {
        for (std::size_t y = 0; y < rows; ++y) {
            const std::uint32_t* row = reinterpret_cast<const std::uint32_t*>(s) + y * width;
            std::uint32_t* out = p_Out + y * p_Pitch;
            for (std::size_t x = 0; x < width; ++x)
                out[x] = row[x] & 0xFFFFFF;
        }
        return;
    }
    if (f.bytesPerPixel == 1) {
        for (std::size_t y = 0; y < rows; ++y)
            for (std::size_t x = 0; x < width; ++x)
                p_Out[y * p_Pitch + x] = f.palette[s[y * width + x]] & 0xFFFFFF;
        return;
    }
    const int rs = f.redMask ? std::countr_zero(f.redMask) : 0, rb = std::popcount(f.redMask);
    const int gs = f.greenMask ? std::countr_zero(f.greenMask) : 0, gb = std::popcount(f.greenMask);
    const int bs = f.blueMask ? std::countr_zero(f.blueMask) : 0, bb = std::popcount(f.blueMask);
    const auto whole = [&](std::uint32_t p) {
        return (Expand(p, f.redMask, rs, rb) << 16) | (Expand(p, f.greenMask, gs, gb) << 8) |
               Expand(p, f.blueMask, bs, bb);
    };
    // The expansion only copies bits, so a pixel's colour is the OR of what each of its bytes
    // gives alone: one table per byte.
    std::uint32_t table[4][256];
    for (int k = 0; k < f.bytesPerPixel; ++k)
        for (std::uint32_t v = 0; v < 256; ++v)
            table[k][v] = whole(v << (8 * k));
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < width; ++x, s += f.bytesPerPixel) {
            std::uint32_t rgb = table[0][s[0]] | table[1][s[1]];
            if (f.bytesPerPixel >= 3) rgb |= table[2][s[2]];
            if (f.bytesPerPixel == 4) rgb |= table[3][s[3]];
            p_Out[y * p_Pitch + x] = rgb;
        }
}

void Convert(const KeptFrame& f, std::vector<std::uint32_t>& out) {
    out.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height));
    ConvertInto(f, out.data(), static_cast<std::size_t>(f.width));
}

// The frame written into the window's own surface: converted straight into it when the sizes
// agree, else converted aside and scaled by SDL's blitter.
void ShowInSurface(const KeptFrame& f, WindowObject* w) {
    SDL_Surface* surface = SDL_GetWindowSurface(w->sdl);
    if (!surface) return;
    const std::uint32_t format = surface->format->format;
    const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    if (direct && surface->w == f.width && surface->h == f.height) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        ConvertInto(f, static_cast<std::uint32_t*>(surface->pixels),
                    static_cast<std::size_t>(surface->pitch / 4));
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
        Convert(f, P().scratch);
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(P().scratch.data(), f.width, f.height, 32,
                                                                 f.width * 4, SDL_PIXELFORMAT_RGB888);
        if (!source) return;
        SDL_BlitScaled(source, nullptr, surface, nullptr);
        SDL_FreeSurface(source);
    }
    SDL_UpdateWindowSurface(w->sdl);
}

// SDL's name for the frame's own format; 0 when the renderer must take it converted.
std::uint32_t TextureFormatOf(const KeptFrame& f) {
    if (f.bytesPerPixel == 1) return 0;
    const int bits = f.bytesPerPixel == 2 ? 16 : f.bytesPerPixel * 8;
    const std::uint32_t format = SDL_MasksToPixelFormatEnum(bits, f.redMask, f.greenMask, f.blueMask, 0);
    return format == SDL_PIXELFORMAT_UNKNOWN ? 0 : format;
}

bool DriverShowsFrames() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

// Shows the kept frame through the window's renderer, whose present waits for the display's
// refresh where the display offers it.
void Render(const KeptFrame& f) {
    WindowObject* w = f.hwnd;
    if (!w || !IsWindow(w) || !w->sdl || !(P().renderWithoutDisplay.load() || DriverShowsFrames())) return;
    if (!w->renderer && !w->framebuffer) {
        w->renderer = SDL_CreateRenderer(w->sdl, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!w->renderer) w->renderer = SDL_CreateRenderer(w->sdl, -1, 0);
        // SDL's software renderer would copy a frame into its texture and convert it again into
        // the window's surface: without a graphics card the frame goes into that surface at once.
        SDL_RendererInfo info{};
        if (w->renderer && SDL_GetRendererInfo(w->renderer, &info) == 0 &&
            (info.flags & SDL_RENDERER_SOFTWARE)) {
            SDL_DestroyRenderer(w->renderer);
            w->renderer = nullptr;
        }
        if (!w->renderer) w->framebuffer = SDL_GetWindowSurface(w->sdl) != nullptr;
        if (!w->renderer && !w->framebuffer) return;
    }
    if (w->framebuffer) {
        ShowInSurface(f, w);
        return;
    }
    const std::uint32_t own = TextureFormatOf(f);
    const std::uint32_t format = own ? own : static_cast<std::uint32_t>(SDL_PIXELFORMAT_RGB888);
    if (!w->texture || w->textureFormat != format || w->textureWidth != f.width ||
        w->textureHeight != f.height) {
        if (w->texture) SDL_DestroyTexture(w->texture);
        w->texture = SDL_CreateTexture(w->renderer, format, SDL_TEXTUREACCESS_STREAMING, f.width, f.height);
        w->textureFormat = format;
        w->textureWidth = f.width;
        w->textureHeight = f.height;
        if (!w->texture) return;
    }
    if (own) {
        SDL_UpdateTexture(w->texture, nullptr, f.bytes.data(), f.width * f.bytesPerPixel);
    } else {
        Convert(f, P().scratch);
        SDL_UpdateTexture(w->texture, nullptr, P().scratch.data(), f.width * 4);
    }
    SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr);
    SDL_RenderPresent(w->renderer);
}

// The display's refresh period; 60 Hz without a display or when it does not say.
double FramePeriod(const KeptFrame& f) {
    SDL_DisplayMode mode{};
    if (f.hwnd && IsWindow(f.hwnd) && f.hwnd->sdl && DriverShowsFrames() &&
        SDL_GetWindowDisplayMode(f.hwnd->sdl, &mode) == 0 && mode.refresh_rate > 0)
        return 1.0 / mode.refresh_rate;
    return 1.0 / 60.0;
}

// Frames are shown at most once per refresh on the real clock. Where the renderer waited for
// the refresh, its frame is due already and nothing more waits; elsewhere (no display, or a
// display that takes the request and does not wait) this is the wait.
void Pace(double period) {
    if (ClockSourceReplaced()) return;
    const double now = NowSeconds();
    double& next = P().nextFrame;
    if (now > next + period) {
        next = now; // late: no race to catch up
    } else if (now < next) {
        std::this_thread::sleep_for(std::chrono::duration<double>(next - now));
    }
    next += period;
}

void ShowLast() {
    Render(P().last);
    P().presented = true;
    Pace(FramePeriod(P().last));
}

} // namespace

bool PresentFrame(HWND hwnd, const FrameView& view) {
    if (!IsMainThread()) {
        {
            std::lock_guard lock(P().mutex);
            if (!Keep(view, P().pending)) return false;
            P().pending.hwnd = hwnd;
            P().hasPending = true;
        }
        // Wakes the main thread's pump if it waits for input.
        if (SDL_WasInit(SDL_INIT_VIDEO)) {
            SDL_Event wake{};
            wake.type = SDL_USEREVENT;
            SDL_PushEvent(&wake);
        }
        WakeMainThread();
        return true;
    }
    {
        std::lock_guard lock(P().mutex);
        if (!Keep(view, P().last)) return false;
        P().last.hwnd = hwnd;
        ++P().serial;
    }
    ShowLast();
    return true;
}

void PresentPendingFrame() {
    {
        std::lock_guard lock(P().mutex);
        if (!P().hasPending) return;
        std::swap(P().pending, P().last);
        P().hasPending = false;
        ++P().serial;
    }
    ShowLast();
}

CapturedFrame LastPresentedFrame() {
    std::lock_guard lock(P().mutex);
    if (P().serial == 0) return {};
    if (P().capture.serial != P().serial) {
        Convert(P().last, P().capture.pixels);
        P().capture.width = P().last.width;
        P().capture.height = P().last.height;
        P().capture.serial = P().serial;
    }
    return P().capture;
}

bool TakeFramePresented() {
    return P().presented.exchange(false);
}

void RenderWithoutDisplay(bool render) {
    P().renderWithoutDisplay = render;
}

void ReleaseWindowRenderer(HWND hwnd) {
    WindowObject* w = hwnd;
    if (!w) return;
    if (w->texture) SDL_DestroyTexture(w->texture);
    if (w->renderer) SDL_DestroyRenderer(w->renderer);
    w->texture = nullptr;
    w->renderer = nullptr;
    w->textureFormat = 0;
    w->framebuffer = false;
}

} // namespace platform

// Presentation of frames through the window's SDL surface.
#include "platform/present.h"

#include "platform/sync.h"
#include "platform/window_internal.h"

#include <SDL.h>

#include <bit>
#include <cstring>
#include <mutex>
#include <optional>

namespace platform {
namespace {

struct Converted {
    HWND hwnd = nullptr;
    CapturedFrame frame;
};

struct PresentState {
    std::mutex mutex;
    std::optional<Converted> pending;
    CapturedFrame last;
    std::uint64_t serial = 0;
};

// Never destroyed: objects with static lifetime elsewhere may still release into it at exit.
PresentState& P() {
    static PresentState* state = new PresentState;
    return *state;
}

// Expands one channel of a pixel to 8 bits, replicating its top bits into the low ones.
inline std::uint32_t Expand(std::uint32_t pixel, std::uint32_t mask, int shift, int bits) {
    if (!mask)
        return 0;
    const std::uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8)
        return v >> (bits - 8);
    std::uint32_t out = v << (8 - bits);
    for (int filled = bits; filled < 8; filled += bits)
        out |= out >> bits;
    return out & 0xFF;
}

bool Convert(const FrameView& f, CapturedFrame& out) {
    const int bpp = (f.bitsPerPixel + 7) / 8;
    if (!f.pixels || f.width <= 0 || f.height <= 0 || bpp < 2 || bpp > 4 || f.pitchBytes < f.width * bpp)
        return false;
    out.width = f.width;
    out.height = f.height;
    out.pixels.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height));
    const int rs = f.redMask ? std::countr_zero(f.redMask) : 0, rb = std::popcount(f.redMask);
    const int gs = f.greenMask ? std::countr_zero(f.greenMask) : 0, gb = std::popcount(f.greenMask);
    const int bs = f.blueMask ? std::countr_zero(f.blueMask) : 0, bb = std::popcount(f.blueMask);
    const bool xrgb = bpp == 4 && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF;
    for (int y = 0; y < f.height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(f.pixels) + static_cast<std::ptrdiff_t>(y) * f.pitchBytes;
        std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width);
        if (xrgb) {
            for (int x = 0; x < f.width; ++x) {
                std::uint32_t p;
                std::memcpy(&p, row + x * 4, 4);
                dst[x] = p & 0xFFFFFF;
            }
            continue;
        }
        for (int x = 0; x < f.width; ++x) {
            const std::uint8_t* s = row + x * bpp;
            std::uint32_t p = s[0] | (s[1] << 8);
            if (bpp >= 3)
                p |= static_cast<std::uint32_t>(s[2]) << 16;
            if (bpp == 4)
                p |= static_cast<std::uint32_t>(s[3]) << 24;
            dst[x] = (Expand(p, f.redMask, rs, rb) << 16) | (Expand(p, f.greenMask, gs, gb) << 8) |
                     Expand(p, f.blueMask, bs, bb);
        }
    }
    return true;
}

void Show(HWND hwnd, CapturedFrame&& frame) {
    if (hwnd && IsWindow(hwnd) && hwnd->sdl) {
        SDL_Surface* target = SDL_GetWindowSurface(hwnd->sdl);
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(frame.pixels.data(), frame.width, frame.height, 32,
                                                                 frame.width * 4, SDL_PIXELFORMAT_RGB888);
        if (target && source) {
            if (target->w == frame.width && target->h == frame.height)
                SDL_BlitSurface(source, nullptr, target, nullptr);
            else
                SDL_BlitScaled(source, nullptr, target, nullptr);
            SDL_UpdateWindowSurface(hwnd->sdl);
        }
        if (source)
            SDL_FreeSurface(source);
    }
    std::lock_guard lock(P().mutex);
    frame.serial = ++P().serial;
    P().last = std::move(frame);
}

} // namespace

bool PresentFrame(HWND hwnd, const FrameView& view) {
    CapturedFrame frame;
    if (!Convert(view, frame))
        return false;
    if (!IsMainThread()) {
        std::lock_guard lock(P().mutex);
        P().pending = Converted{hwnd, std::move(frame)};
        return true;
    }
    Show(hwnd, std::move(frame));
    return true;
}

void PresentPendingFrame() {
    std::optional<Converted> pending;
    {
        std::lock_guard lock(P().mutex);
        pending.swap(P().pending);
    }
    if (pending)
        Show(pending->hwnd, std::move(pending->frame));
}

CapturedFrame LastPresentedFrame() {
    std::lock_guard lock(P().mutex);
    return P().last;
}

} // namespace platform

// Presentation of frames through the window's SDL renderer, with their bytes kept for captures.
#include "platform/present.h"
#include "platform/present_testing.h"

#include "platform/clock.h"
#include "platform/present_rows.h"
#include "platform/row_band.h"
#include "platform/sync.h"
#include "platform/window_internal.h"

#include <SDL.h>

#include <algorithm>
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
    KeptFrame last;                 // written by the main thread only, under the mutex
    std::uint64_t lastToken = 0;    // the frame view's number last kept, 0 when unknown
    std::uint64_t rowsCompared = 0; // rows compared with the kept frame, for tests
    std::uint64_t serial = 0;
    CapturedFrame capture; // the last capture converted, for its serial
    std::atomic<bool> presented{false};
    std::atomic<bool> renderWithoutDisplay{false};
    double lastFrame = 0.0;             // main thread: when the last paced frame was let through
    bool lastChanged = false;           // main thread: whether that frame differed from the one before
    std::vector<std::uint32_t> scratch; // main thread: rows the window takes converted
    // Main thread: the rows of the kept frame that its window was not sent yet, all of them or
    // the band from unsentTop to unsentBottom - 1.
    bool unsentAll = true;
    int unsentTop = 0, unsentBottom = 0;
    PresentedRows presentedRows;       // main thread, for tests
    std::vector<std::uint32_t> row;    // main thread: one row of the frame converted for scaling
    std::vector<int> columns;          // main thread: the frame's column under each output column
    int columnsOut = 0, columnsIn = 0; // the widths the columns were made for
};

// Never destroyed: objects with static lifetime elsewhere may still release into it at exit.
PresentState& P() {
    static PresentState* state = new PresentState;
    return *state;
}

bool Showable(const FrameView& f) {
    const int bpp = (f.bitsPerPixel + 7) / 8;
    return f.pixels && f.width > 0 && f.height > 0 && bpp >= 1 && bpp <= 4 && f.pitchBytes >= f.width * bpp &&
           (bpp != 1 || f.palette);
}

bool Keep(const FrameView& f, KeptFrame& out) {
    const int bpp = (f.bitsPerPixel + 7) / 8;
    if (!Showable(f)) return false;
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

// A layout the row forms below do not cover, through one table per byte: the expansion only
// copies bits, so a pixel's colour is the OR of what each of its bytes gives alone. Made again
// only when the layout changes (per thread: captures convert on any thread).
struct ByteTables {
    int bytesPerPixel = 0;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    std::uint32_t table[4][256];
};

const ByteTables& TablesFor(const KeptFrame& f) {
    thread_local ByteTables t;
    if (t.bytesPerPixel == f.bytesPerPixel && t.redMask == f.redMask && t.greenMask == f.greenMask &&
        t.blueMask == f.blueMask)
        return t;
    const int rs = f.redMask ? std::countr_zero(f.redMask) : 0, rb = std::popcount(f.redMask);
    const int gs = f.greenMask ? std::countr_zero(f.greenMask) : 0, gb = std::popcount(f.greenMask);
    const int bs = f.blueMask ? std::countr_zero(f.blueMask) : 0, bb = std::popcount(f.blueMask);
    const auto whole = [&](std::uint32_t p) {
        return (Expand(p, f.redMask, rs, rb) << 16) | (Expand(p, f.greenMask, gs, gb) << 8) |
               Expand(p, f.blueMask, bs, bb);
    };
    for (int k = 0; k < f.bytesPerPixel; ++k)
        for (std::uint32_t v = 0; v < 256; ++v)
            t.table[k][v] = whole(v << (8 * k));
    t.bytesPerPixel = f.bytesPerPixel;
    t.redMask = f.redMask;
    t.greenMask = f.greenMask;
    t.blueMask = f.blueMask;
    return t;
}

// Rows p_Top to p_Bottom - 1 of the frame as 0x00RRGGBB pixels, rows p_Pitch pixels apart.
void ConvertRows(const KeptFrame& f, int p_Top, int p_Bottom, std::uint32_t* p_Out, std::size_t p_Pitch) {
    if (p_Top >= p_Bottom) return;
    const std::size_t width = static_cast<std::size_t>(f.width);
    const std::size_t rowBytes = width * static_cast<std::size_t>(f.bytesPerPixel);
    const auto rows = static_cast<std::size_t>(p_Bottom - p_Top);
    const std::uint8_t* s = f.bytes.data() + rowBytes * static_cast<std::size_t>(p_Top);
    // The usual layouts row by row; any other through the per-byte tables.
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
    const auto& table = TablesFor(f).table;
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
    ConvertRows(f, 0, f.height, out.data(), static_cast<std::size_t>(f.width));
}

// Scaling by the nearest pixel, the same for a whole frame and for a band of it: an output row or
// column of a picture placed p_OutSize long shows the frame's row or column under its centre (as
// WindowToPicture maps the pointer).
int SourceOf(int p_Out, int p_OutSize, int p_SourceSize) {
    return static_cast<int>(((2 * static_cast<std::int64_t>(p_Out) + 1) * p_SourceSize) /
                            (2 * static_cast<std::int64_t>(p_OutSize)));
}

// The first output row showing the frame's row p_Source or one below it (p_OutSize when none
// does): the rows showing a band of the frame are those from its top's to its bottom's.
int FirstOutputOf(int p_Source, int p_OutSize, int p_SourceSize) {
    std::int64_t y = (2 * static_cast<std::int64_t>(p_OutSize) * p_Source - p_SourceSize) /
                     (2 * static_cast<std::int64_t>(p_SourceSize));
    y = std::clamp<std::int64_t>(y, 0, p_OutSize);
    while (y > 0 && SourceOf(static_cast<int>(y) - 1, p_OutSize, p_SourceSize) >= p_Source)
        --y;
    while (y < p_OutSize && SourceOf(static_cast<int>(y), p_OutSize, p_SourceSize) < p_Source)
        ++y;
    return static_cast<int>(y);
}

// Output rows p_Top to p_Bottom - 1 of the frame placed p_Width by p_Height, as 0x00RRGGBB
// pixels from p_Out (output row p_Top), rows p_Pitch pixels apart. Each frame row is converted
// once, and output rows showing the same frame row are copies of the first.
void WriteRows(const KeptFrame& f, int p_Width, int p_Height, int p_Top, int p_Bottom, std::uint32_t* p_Out,
               std::size_t p_Pitch) {
    PresentState& p = P();
    p.presentedRows.written += static_cast<std::uint64_t>(std::max(0, p_Bottom - p_Top));
    if (p_Width == f.width && p_Height == f.height) {
        ConvertRows(f, p_Top, p_Bottom, p_Out, p_Pitch);
        p.presentedRows.converted += static_cast<std::uint64_t>(std::max(0, p_Bottom - p_Top));
        return;
    }
    if (p.columnsOut != p_Width || p.columnsIn != f.width) {
        p.columns.resize(static_cast<std::size_t>(p_Width));
        for (int x = 0; x < p_Width; ++x)
            p.columns[static_cast<std::size_t>(x)] = SourceOf(x, p_Width, f.width);
        p.columnsOut = p_Width;
        p.columnsIn = f.width;
    }
    p.row.resize(static_cast<std::size_t>(f.width));
    const std::size_t width = static_cast<std::size_t>(p_Width);
    int converted = -1;
    const std::uint32_t* previous = nullptr;
    for (int y = p_Top; y < p_Bottom; ++y, p_Out += p_Pitch) {
        const int source = SourceOf(y, p_Height, f.height);
        if (source == converted) {
            std::memcpy(p_Out, previous, width * 4);
        } else {
            ConvertRows(f, source, source + 1, p.row.data(), 0);
            ++p.presentedRows.converted;
            PickColumns(p.row.data(), p.columns.data(), p_Out, p_Width);
            converted = source;
        }
        previous = p_Out;
    }
}

// Where the picture goes in an output of its size: the whole output when the shapes agree,
// else the centred rectangle of the picture's shape, with black bars beside it.
SDL_Rect Placed(const KeptFrame& f, WindowObject* w, int p_OutputWidth, int p_OutputHeight) {
    const Rect r = FitPicture(p_OutputWidth, p_OutputHeight, f.width, f.height);
    w->pictureRect = r;
    w->pictureWidth = f.width;
    w->pictureHeight = f.height;
    SDL_GetWindowSize(w->sdl, &w->shownWidth, &w->shownHeight);
    return SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Fills the output but the picture's rectangle with black.
void FillBars(SDL_Surface* p_Surface, const SDL_Rect& p_Picture) {
    const SDL_Rect bars[4] = {
        {0, 0, p_Surface->w, p_Picture.y},
        {0, p_Picture.y + p_Picture.h, p_Surface->w, p_Surface->h - p_Picture.y - p_Picture.h},
        {0, p_Picture.y, p_Picture.x, p_Picture.h},
        {p_Picture.x + p_Picture.w, p_Picture.y, p_Surface->w - p_Picture.x - p_Picture.w, p_Picture.h}};
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(p_Surface, &bar, SDL_MapRGB(p_Surface->format, 0, 0, 0));
}

bool SameRect(const Rect& p_A, const Rect& p_B) {
    return p_A.left == p_B.left && p_A.top == p_B.top && p_A.right == p_B.right && p_A.bottom == p_B.bottom;
}

// The frame's rows p_Top to p_Bottom - 1 written into the window's own surface, and the rows
// that show them handed to the desktop; the whole frame (and the bars beside it) unless the
// window shows the rest of it in the same place already. Converted straight into the surface
// where it takes 0x00RRGGBB pixels, else converted aside and copied in by SDL's blitter. False
// when the window has no surface.
bool ShowInSurface(const KeptFrame& f, WindowObject* w, int p_Top, int p_Bottom) {
    SDL_Surface* surface = SDL_GetWindowSurface(w->sdl);
    if (!surface) return false;
    const std::uint32_t format = surface->format->format;
    const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    const bool band = (p_Top > 0 || p_Bottom < f.height) && w->outputCurrent && w->outputSurface == surface &&
                      w->pictureWidth == f.width && w->pictureHeight == f.height &&
                      SameRect(w->pictureRect, FitPicture(surface->w, surface->h, f.width, f.height));
    const SDL_Rect place = Placed(f, w, surface->w, surface->h);
    if (!band) {
        p_Top = 0;
        p_Bottom = f.height;
    }
    const int top = FirstOutputOf(p_Top, place.h, f.height),
              bottom = FirstOutputOf(p_Bottom, place.h, f.height);
    const SDL_Rect rows{place.x, place.y + top, place.w, bottom - top};
    if (!band) FillBars(surface, place);
    if (rows.h > 0 && direct) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        const std::size_t pitch = static_cast<std::size_t>(surface->pitch / 4);
        WriteRows(f, place.w, place.h, top, bottom,
                  static_cast<std::uint32_t*>(surface->pixels) + static_cast<std::size_t>(rows.y) * pitch +
                      static_cast<std::size_t>(rows.x),
                  pitch);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else if (rows.h > 0) {
        P().scratch.resize(static_cast<std::size_t>(rows.w) * static_cast<std::size_t>(rows.h));
        WriteRows(f, place.w, place.h, top, bottom, P().scratch.data(), static_cast<std::size_t>(rows.w));
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(P().scratch.data(), rows.w, rows.h, 32,
                                                                 rows.w * 4, SDL_PIXELFORMAT_RGB888);
        if (!source) return false;
        SDL_Rect into = rows;
        SDL_BlitSurface(source, nullptr, surface, &into);
        SDL_FreeSurface(source);
    }
    if (band) {
        if (rows.h > 0) SDL_UpdateWindowSurfaceRects(w->sdl, &rows, 1);
        P().presentedRows.updated += static_cast<std::uint64_t>(std::max(0, rows.h));
    } else {
        SDL_UpdateWindowSurface(w->sdl);
        P().presentedRows.updated += static_cast<std::uint64_t>(surface->h);
    }
    w->outputCurrent = true;
    w->outputSurface = surface;
    return true;
}

// SDL's name for the frame's own format; 0 when the renderer must take it converted.
std::uint32_t TextureFormatOf(const KeptFrame& f) {
    if (f.bytesPerPixel == 1) return 0;
    const int bits = f.bytesPerPixel == 2 ? 16 : f.bytesPerPixel * 8;
    const std::uint32_t format = SDL_MasksToPixelFormatEnum(bits, f.redMask, f.greenMask, f.blueMask, 0);
    return format == SDL_PIXELFORMAT_UNKNOWN ? 0 : format;
}

// Whether the renderer just made draws through a GL that runs on the processor (a desktop
// without a graphics card, a virtual machine, a remote desktop): its threads would rasterise
// every frame again for what the window's own surface shows with one conversion.
bool RendersOnTheProcessor(SDL_Renderer* p_Renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(p_Renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE)) return true;
    if (!info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const char* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    if (!name) return false;
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (std::strstr(name, software)) return true;
    return false;
}

// The window's own surface; false where the desktop gives none. Under x11 it is the server's
// plain image of the window: SDL would otherwise put a GL renderer behind it where it finds one.
// Other desktops may have no such image, and SDL's renderer is then the only way to one.
bool OpenWindowSurface(WindowObject* w) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_GetWindowSurface(w->sdl) != nullptr;
}

bool DriverShowsFrames() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

// Shows the kept frame through the window's renderer, whose present waits for the display's
// refresh where the display offers it, or in the window's own surface. Only its rows p_Top to
// p_Bottom - 1 differ from the frame the window was sent last: where the window still holds
// that one, only they are converted and sent. False when nothing was shown.
bool Render(const KeptFrame& f, int p_Top, int p_Bottom) {
    WindowObject* w = f.hwnd;
    if (!w || !IsWindow(w) || !w->sdl || !(P().renderWithoutDisplay.load() || DriverShowsFrames()))
        return false;
    if (!w->renderer && !w->framebuffer) {
        // SDL's software renderer would copy a frame into its texture and convert it again into
        // the window's surface, a GL on the processor would rasterise it again on its threads:
        // without a graphics card the frame goes into that surface at once. Where the desktop
        // tells so, GL is not even loaded to ask: its library, compiler and threads would stay.
        if (DesktopDirectRendering(w) == DirectRendering::Absent) w->framebuffer = OpenWindowSurface(w);
        if (!w->framebuffer) {
            w->renderer = SDL_CreateRenderer(w->sdl, -1, SDL_RENDERER_PRESENTVSYNC);
            if (!w->renderer) w->renderer = SDL_CreateRenderer(w->sdl, -1, 0);
            if (w->renderer && RendersOnTheProcessor(w->renderer)) {
                SDL_DestroyRenderer(w->renderer);
                w->renderer = nullptr;
            }
            if (!w->renderer) w->framebuffer = OpenWindowSurface(w);
        }
        if (!w->renderer && !w->framebuffer) return false;
    }
    if (w->framebuffer) return ShowInSurface(f, w, p_Top, p_Bottom);
    const std::uint32_t own = TextureFormatOf(f);
    const std::uint32_t format = own ? own : static_cast<std::uint32_t>(SDL_PIXELFORMAT_RGB888);
    bool band = w->outputCurrent && (p_Top > 0 || p_Bottom < f.height);
    if (!w->texture || w->textureFormat != format || w->textureWidth != f.width ||
        w->textureHeight != f.height) {
        band = false;
        if (w->texture) SDL_DestroyTexture(w->texture);
        w->texture = SDL_CreateTexture(w->renderer, format, SDL_TEXTUREACCESS_STREAMING, f.width, f.height);
        w->textureFormat = format;
        w->textureWidth = f.width;
        w->textureHeight = f.height;
        if (!w->texture) return false;
    }
    // The texture keeps the frame sent last: only the rows that differ go into it.
    if (!band) {
        p_Top = 0;
        p_Bottom = f.height;
    }
    const SDL_Rect rows{0, p_Top, f.width, p_Bottom - p_Top};
    if (rows.h > 0 && own) {
        const std::size_t rowBytes =
            static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.bytesPerPixel);
        SDL_UpdateTexture(w->texture, &rows, f.bytes.data() + rowBytes * static_cast<std::size_t>(p_Top),
                          f.width * f.bytesPerPixel);
    } else if (rows.h > 0) {
        P().scratch.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(rows.h));
        ConvertRows(f, p_Top, p_Bottom, P().scratch.data(), static_cast<std::size_t>(f.width));
        P().presentedRows.converted += static_cast<std::uint64_t>(rows.h);
        SDL_UpdateTexture(w->texture, &rows, P().scratch.data(), f.width * 4);
    }
    P().presentedRows.updated += static_cast<std::uint64_t>(std::max(0, rows.h));
    int outputWidth = 0, outputHeight = 0;
    if (SDL_GetRendererOutputSize(w->renderer, &outputWidth, &outputHeight) != 0)
        SDL_GetWindowSize(w->sdl, &outputWidth, &outputHeight);
    const SDL_Rect place = Placed(f, w, outputWidth, outputHeight);
    if (place.w != outputWidth || place.h != outputHeight) {
        SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
        SDL_RenderClear(w->renderer);
    }
    SDL_RenderCopy(w->renderer, w->texture, nullptr, &place);
    SDL_RenderPresent(w->renderer);
    w->outputCurrent = true;
    return true;
}

// Sends the window what it was not sent of the kept frame.
void SendUnsent() {
    PresentState& p = P();
    const bool all = p.unsentAll || p.unsentTop >= p.unsentBottom;
    if (!Render(p.last, all ? 0 : p.unsentTop, all ? p.last.height : p.unsentBottom)) return;
    p.unsentAll = false;
    p.unsentTop = p.unsentBottom = 0;
}

// The rows from p_Top to p_Bottom - 1 of the kept frame changed.
void NoteUnsent(int p_Top, int p_Bottom) {
    PresentState& p = P();
    if (p.unsentAll) return;
    UniteRowBand(p.unsentTop, p.unsentBottom, p_Top, p_Bottom);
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
// A frame is due one period after the one before it, whatever that one's period was: a picture
// that changes between still ones (an animated cursor over a still view) comes no faster than
// its own pace. The longer waits are waited for in the event wait, so that input ends them at
// once, and the next frame's period counts from there.
void Pace(double period, bool p_WakeOnInput = false) {
    if (ClockSourceReplaced()) return;
    double& last = P().lastFrame;
    const double now = NowSeconds();
    const double due = last + period;
    if (now > due + period) {
        last = now; // late: no race to catch up
        return;
    }
    if (now >= due) {
        last = due;
        return;
    }
    if (p_WakeOnInput)
        WaitForSystemEvents(due - now);
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
    last = std::min(NowSeconds(), due);
}

void ShowLast() {
    SendUnsent();
    P().presented = true;
    Pace(FramePeriod(P().last));
}

// Whether the view shows the same picture as the last frame kept, in a window of the size it
// was shown in. When only some rows differ, those are copied into the kept frame (p_Refreshed
// then true): the frame kept is the view's either way, without copying the rows that stayed.
bool SameAsLast(const FrameView& f, HWND hwnd, bool& p_Refreshed) {
    p_Refreshed = false;
    KeptFrame& last = P().last;
    const int bpp = (f.bitsPerPixel + 7) / 8;
    if (!hwnd || !IsWindow(hwnd)) return false;
    if (hwnd->sdl && hwnd->shownWidth > 0) {
        int windowWidth = 0, windowHeight = 0;
        SDL_GetWindowSize(hwnd->sdl, &windowWidth, &windowHeight);
        if (windowWidth != hwnd->shownWidth || windowHeight != hwnd->shownHeight) return false;
    }
    if (P().serial == 0 || last.hwnd != hwnd || !f.pixels || last.width != f.width ||
        last.height != f.height || last.bitsPerPixel != f.bitsPerPixel || last.bytesPerPixel != bpp ||
        last.redMask != f.redMask || last.greenMask != f.greenMask || last.blueMask != f.blueMask)
        return false;
    if (bpp == 1 && (!f.palette || !std::equal(last.palette.begin(), last.palette.end(), f.palette)))
        return false;
    const std::size_t row = static_cast<std::size_t>(f.width) * static_cast<std::size_t>(bpp);
    const auto* src = static_cast<const std::uint8_t*>(f.pixels);
    bool same = true;
    // A view that says which rows changed since the frame kept compares only those.
    const bool hinted = f.basis != 0 && f.basis == P().lastToken && f.changedTop >= 0 &&
                        f.changedTop <= f.changedBottom && f.changedBottom <= f.height;
    const int first = hinted ? f.changedTop : 0, end = hinted ? f.changedBottom : f.height;
    P().rowsCompared += static_cast<std::uint64_t>(end - first);
    int firstChanged = end, lastChanged = first;
    for (int y = first; y < end; ++y) {
        std::uint8_t* kept = last.bytes.data() + row * static_cast<std::size_t>(y);
        const std::uint8_t* shown = src + static_cast<std::ptrdiff_t>(y) * f.pitchBytes;
        if (std::memcmp(kept, shown, row) != 0) {
            std::memcpy(kept, shown, row);
            same = false;
            firstChanged = std::min(firstChanged, y);
            lastChanged = y;
        }
    }
    if (!same) NoteUnsent(firstChanged, lastChanged + 1);
    p_Refreshed = !same;
    return same;
}

// The pace of the main thread's frames. While the player moves the mouse or presses keys, the
// display's; without input, what changes on the screen changes at most at the game's own paces
// (the view turns 25 times a second, animations and timed work run at 15): a picture that keeps
// changing at 25 a second, anything else at 15. A change after a still frame is an animation's
// step (an animated cursor over a still view) until the next frame changes too.
double MainFramePeriod(bool p_Changed, bool p_ChangedBefore) {
    constexpr double kInputRecent = 0.25, kChanging = 1.0 / 25.0, kStill = 1.0 / 15.0;
    if (SecondsSinceInput() < kInputRecent) return FramePeriod(P().last);
    return p_Changed && p_ChangedBefore ? kChanging : kStill;
}

} // namespace

Rect FitPicture(int p_OutputWidth, int p_OutputHeight, int p_PictureWidth, int p_PictureHeight) {
    if (p_OutputWidth <= 0 || p_OutputHeight <= 0 || p_PictureWidth <= 0 || p_PictureHeight <= 0)
        return {0, 0, std::max(0, p_OutputWidth), std::max(0, p_OutputHeight)};
    // The picture as wide as the output, unless that makes it taller: then as high.
    const std::int64_t ow = p_OutputWidth, oh = p_OutputHeight, pw = p_PictureWidth, ph = p_PictureHeight;
    int width = p_OutputWidth, height = p_OutputHeight;
    if (ow * ph > oh * pw)
        width = static_cast<int>((oh * pw + ph / 2) / ph);
    else
        height = static_cast<int>((ow * ph + pw / 2) / pw);
    const int left = (p_OutputWidth - width) / 2, top = (p_OutputHeight - height) / 2;
    return {left, top, left + width, top + height};
}

Point WindowToPicture(HWND hwnd, Point p_Window) {
    const WindowObject* w = hwnd;
    if (!w || w->pictureWidth <= 0 || w->pictureRect.right <= w->pictureRect.left ||
        w->pictureRect.bottom <= w->pictureRect.top)
        return p_Window;
    const Rect& r = w->pictureRect;
    const auto map = [](int v, int from, int to, int size) {
        // The picture's pixel under the window pixel's centre.
        const std::int64_t scaled =
            ((2 * static_cast<std::int64_t>(v - from) + 1) * size) / (2 * (to - from));
        return static_cast<int>(std::clamp<std::int64_t>(scaled, 0, size - 1));
    };
    return {map(p_Window.x, r.left, r.right, w->pictureWidth),
            map(p_Window.y, r.top, r.bottom, w->pictureHeight)};
}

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
    bool same;
    {
        std::lock_guard lock(P().mutex);
        if (!Showable(view)) return false;
        bool refreshed = false;
        same = SameAsLast(view, hwnd, refreshed);
        if (!same && !refreshed) {
            if (!Keep(view, P().last)) return false;
            P().unsentAll = true;
        }
        P().last.hwnd = hwnd;
        P().lastToken = view.token;
        ++P().serial;
    }
    // The window keeps showing a picture that did not change: it is not sent again.
    if (!same) SendUnsent();
    P().presented = true;
    Pace(MainFramePeriod(!same, P().lastChanged), true);
    P().lastChanged = !same;
    return true;
}

void RepaintLastFrame() {
    if (P().serial == 0) return;
    if (P().last.hwnd && IsWindow(P().last.hwnd)) P().last.hwnd->outputCurrent = false;
    P().unsentAll = true;
    SendUnsent();
}

void PresentPendingFrame() {
    {
        std::lock_guard lock(P().mutex);
        if (!P().hasPending) return;
        std::swap(P().pending, P().last);
        P().lastToken = 0;
        P().unsentAll = true;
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

std::uint64_t RowsComparedWithLastFrame() {
    std::lock_guard lock(P().mutex);
    return P().rowsCompared;
}

PresentedRows RowsPresented() {
    return P().presentedRows;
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
    w->outputCurrent = false;
    w->outputSurface = nullptr;
}

} // namespace platform

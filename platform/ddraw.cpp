// The DirectDraw stand-in: surfaces in memory, the display modes, palettes, clippers, blits,
// flips and the presentation hook.
#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"

#include "platform/d3d.h"
#include "platform/fault_injection.h"
#include "platform/row_band.h"
#include "platform/sync.h"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// Everything a surface is; guarded by the stand-in's lock.
struct SurfaceState {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    DDPIXELFORMAT format;
    DDSCAPS2 caps;
    // Counts levels from this surface down. CreateSurface gives the top of a mip chain the
    // requested count and each level below it one fewer, so in a 4-level chain the top holds 4 and
    // the last level holds 1.
    std::uint32_t mipCount = 1;
    std::uint32_t textureStage = 0;
    std::uint32_t storageBits = 0; // bits one pixel takes in memory
    std::uint32_t pitch = 0;       // bytes per row; the whole size for a compressed surface
    bool compressed = false;
    // The pixels are pitch bytes per row times height, or pitch bytes in all when compressed. Flip
    // moves pictures by swapping these vectors between chain members, so a pointer taken from them
    // is tied to the picture, not to the surface.
    std::vector<std::uint8_t> bytes;
    std::vector<IDirectDrawSurface4*> attached; // each holds a reference
    // Holds a reference, taken by SetPalette and dropped when it is replaced or when the surface
    // is destroyed.
    IDirectDrawPalette* palette = nullptr;
    // Holds a reference as the palette does. Any non-null clipper makes Blt cut the destination
    // rectangle to the surface instead of refusing one that reaches outside.
    IDirectDrawClipper* clipper = nullptr;
    HWND window = nullptr; // primary surfaces: where the picture goes
    // Either this or dcOut makes the surface busy (IsBusy). Unlock and ReleaseDC clear them and
    // wake the threads waiting in WaitUntilFree.
    bool locked = false;
    bool dcOut = false;
    ThreadId owner = 0; // thread holding the lock or the DC
    HDC dc = nullptr;   // while GetDC has handed it out
    // Primary surfaces: the rows written since the frame last presented from it (token
    // presented), known only while every write was a blit; otherwise the whole surface.
    std::uint64_t presented = 0;
    // Set by Lock, by GetDC, by each buffer a Flip swaps and by a blit onto a packed or compressed
    // primary, so that the next Present reports a whole frame.
    bool changedAll = true;
    // The half-open row band [top, bottom) that blits have grown through MarkChanged since the
    // last present; Present resets it to empty.
    std::int32_t changedTop = 0, changedBottom = 0;
};

namespace {

// CreateSurface refuses a width or height beyond this with DDERR_TOOBIGSIZE.
constexpr std::uint32_t kMaxSide = 16384;

// Builds a plain RGB format with no alpha; the other fields keep DDPIXELFORMAT's defaults.
DDPIXELFORMAT RgbFormat(std::uint32_t p_Bits, std::uint32_t p_Red, std::uint32_t p_Green,
                        std::uint32_t p_Blue) {
    DDPIXELFORMAT format;
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = p_Bits;
    format.dwRBitMask = p_Red;
    format.dwGBitMask = p_Green;
    format.dwBBitMask = p_Blue;
    return format;
}

struct DisplayMode {
    std::uint32_t width;
    std::uint32_t height;
    DDPIXELFORMAT format;
};

// Each listed mode size is offered in these four formats. The order matters: DisplayModeFormat
// keeps the last match for a bit count, so 16 bits resolve to the second entry.
const std::array<DDPIXELFORMAT, 4>& ModeFormats() {
    static const std::array<DDPIXELFORMAT, 4> formats{
        RgbFormat(16, 0x7C00, 0x3E0, 0x1F), RgbFormat(16, 0xF800, 0x7E0, 0x1F),
        RgbFormat(24, 0xFF0000, 0xFF00, 0xFF), RgbFormat(32, 0xFF0000, 0xFF00, 0xFF)};
    return formats;
}

// These are the only sizes EnumDisplayModes lists and SetDisplayMode accepts. With the four
// formats they make twelve modes before KELMORA_DISPLAY_MODES narrows them.
constexpr std::array<std::array<std::uint32_t, 2>, 3> kModeSizes{{{640, 480}, {800, 600}, {1024, 768}}};

// KELMORA_DISPLAY_MODES: "WxHxB" entries separated by commas; malformed entries are skipped.
std::vector<DDOfferedMode> OfferedModesSetting() {
    std::vector<DDOfferedMode> modes;
    const char* setting = std::getenv("KELMORA_DISPLAY_MODES");
    // An unset variable gives an empty list, and IsOffered treats an empty list as every mode
    // offered.
    if (setting == nullptr) return modes;
    std::string text(setting);
    std::size_t start = 0;
    // The <= test also parses the text after the last comma, or the whole text when there is none.
    // find returns npos there, min turns it into size, and start = size + 1 ends the loop; for
    // "640x480x16," the final empty piece simply fails to parse.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        unsigned w = 0, h = 0, b = 0;
        char tail = 0;
        // Exactly three conversions must succeed. The trailing %c catches extra text, so
        // "640x480x16x" gives 4 and is skipped, and "640x480" gives 2 and is skipped too.
        if (std::sscanf(text.substr(start, end - start).c_str(), "%ux%ux%u%c", &w, &h, &b, &tail) == 3)
            modes.push_back(DDOfferedMode{w, h, b});
        start = end + 1;
    }
    return modes;
}

// An empty list offers everything. Otherwise width, height and bit count must all match; the RGB
// layout is not compared, so both 16-bit layouts pass or fail together.
bool IsOffered(const std::vector<DDOfferedMode>& p_Modes, std::uint32_t p_Width, std::uint32_t p_Height,
               std::uint32_t p_BitsPerPixel) {
    if (p_Modes.empty()) return true;
    return std::any_of(p_Modes.begin(), p_Modes.end(), [&](const DDOfferedMode& m) {
        return m.width == p_Width && m.height == p_Height && m.bitsPerPixel == p_BitsPerPixel;
    });
}

// Holds the process-wide state every DirectDraw and Direct3D object here shares.
struct StandIn {
    std::mutex mutex; // surfaces, modes, hook
    // Unlock and ReleaseDC signal this. WaitUntilFree waits on it with the mutex, which the wait
    // releases while it sleeps.
    std::condition_variable released;
    std::size_t lockWaiters = 0; // threads in a waiting lock or blit, held by a busy surface
    // Holds the queued results per call kind. Most entry points consult it before changing any
    // object state, so an injected failure leaves surfaces and settings as they were.
    FaultTable<DDCall, HRESULT, DD_OK> failures;
    DDPresentHook presentHook;
    DisplayMode desktop{1024, 768, RgbFormat(32, 0xFF0000, 0xFF00, 0xFF)};
    // The one IDirectDraw4 in exclusive mode. SetCooperativeLevel sets it; leaving exclusive mode
    // or destroying that object clears it, together with fullScreenMode.
    IDirectDraw4* exclusiveOwner = nullptr;
    // Only SetDisplayMode sets this, and only for the exclusive owner. While it is set, new
    // primary surfaces take its size and format instead of the desktop's.
    std::optional<DisplayMode> fullScreenMode;
    std::vector<D3DDeviceEntry> devices = DefaultDirect3DDevices();
    std::vector<DDDriverEntry> drivers = DefaultDirectDrawDrivers();
    // This is atomic so that DDObject's constructor and destructor can count without taking the
    // mutex.
    std::atomic<std::size_t> liveObjects{0};
    // Read once here from the environment. ResetDirectDrawStandIn reads it again;
    // SetOfferedDisplayModes replaces it.
    std::vector<DDOfferedMode> offeredModes = OfferedModesSetting();
    std::uint64_t presents = 0; // numbers the frames presented
};

// Built on first use, so that objects made during static construction find it, and never
// destroyed, so that surfaces held by static objects can still be released at exit.
StandIn& Global() {
    static StandIn* const standIn = new StandIn;
    return *standIn;
}

// Gives one past the index of the highest set bit, that is how many bits a mask reaches: 0xF800
// gives 16, 0x1F gives 5 and 0 gives 0.
std::uint32_t TopBit(std::uint32_t p_Mask) {
    return static_cast<std::uint32_t>(std::bit_width(p_Mask));
}

bool IsPaletted(const DDPIXELFORMAT& p_Format) {
    return (p_Format.dwFlags & (DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 |
                                DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXEDTO8)) != 0;
}

bool IsCompressedFourCC(std::uint32_t p_FourCC) {
    // "DXT1" .. "DXT5", first character in the lowest byte.
    return (p_FourCC & 0x00FFFFFFu) == 0x00545844u && (p_FourCC >> 24) >= '1' && (p_FourCC >> 24) <= '5';
}

// The bits a pixel of the format takes: its bit count, or more when a mask reaches higher (a
// 24-bit depth mask in the top of a 32-bit word); whole bytes from 8 bits on.
std::uint32_t StorageBits(const DDPIXELFORMAT& p_Format) {
    std::uint32_t bits = p_Format.dwRGBBitCount;
    // Masks are consulted only for formats whose flags say they carry some.
    if (p_Format.dwFlags &
        (DDPF_RGB | DDPF_ZBUFFER | DDPF_STENCILBUFFER | DDPF_LUMINANCE | DDPF_ALPHAPIXELS)) {
        for (std::uint32_t mask : {p_Format.dwGBitMask, p_Format.dwBBitMask, p_Format.dwRGBAlphaBitMask})
            bits = std::max(bits, TopBit(mask));
        // With DDPF_STENCILBUFFER the red-mask field is skipped, so only the green, blue and alpha
        // fields can widen the count.
        if (!(p_Format.dwFlags & DDPF_STENCILBUFFER)) bits = std::max(bits, TopBit(p_Format.dwRBitMask));
    }
    if (bits > 32) return 0;
    // From 8 bits up the count is rounded to whole bytes (12 becomes 16, 24 stays 24); below 8 it
    // stays as it is. CreateSurface refuses the 0 returned above 32, or for a format with no bits
    // at all, as an unknown format.
    return bits >= 8 ? (bits + 7) / 8 * 8 : bits;
}

bool IsBusy(const SurfaceState& p_State) {
    return p_State.locked || p_State.dcOut;
}

// Waits until none of the surfaces is locked by another thread; refuses when one is held by the
// calling thread or when the caller does not want to wait.
HRESULT WaitUntilFree(std::unique_lock<std::mutex>& p_Lock, std::initializer_list<SurfaceState*> p_States,
                      bool p_Wait) {
    // A surface's owner is compared with this to tell the caller's own lock or DC from another
    // thread's.
    const ThreadId self = CurrentThreadId();
    for (;;) {
        bool busy = false;
        for (SurfaceState* state : p_States) {
            // Null entries and free surfaces are skipped.
            if (state == nullptr || !IsBusy(*state)) continue;
            // A surface the caller itself holds would never be released while the caller waits, so
            // the call fails at once, as it does for any busy surface when waiting was not asked
            // for.
            if (!p_Wait || state->owner == self) return DDERR_SURFACEBUSY;
            busy = true;
        }
        if (!busy) return DD_OK;
        // The count lets DirectDrawLockWaiters report how many threads are parked here.
        ++Global().lockWaiters;
        // On waking, the whole list is checked again, since a surface freed by one notification
        // may have been taken by another thread before this one ran.
        Global().released.wait(p_Lock);
        --Global().lockWaiters;
    }
}

// Assembles the value little-endian: bytes {0x1F, 0x7C} read as 0x7C1F.
std::uint32_t ReadPixel(const std::uint8_t* p_Pixel, std::uint32_t p_Bytes) {
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < p_Bytes; ++i)
        value |= static_cast<std::uint32_t>(p_Pixel[i]) << (8 * i);
    return value;
}

// Writes the low byte first; bits of the value beyond p_Bytes bytes are dropped.
void WritePixel(std::uint8_t* p_Pixel, std::uint32_t p_Bytes, std::uint32_t p_Value) {
    for (std::uint32_t i = 0; i < p_Bytes; ++i)
        p_Pixel[i] = static_cast<std::uint8_t>(p_Value >> (8 * i));
}

// One channel moved so that its highest bit lands on the destination's highest bit.
std::uint32_t MoveChannel(std::uint32_t p_Value, std::uint32_t p_From, std::uint32_t p_To) {
    // A missing channel on either side contributes nothing.
    if (p_From == 0 || p_To == 0) return 0;
    // Red from 0x7C00 (top bit 15) to 0xF800 (16) gives shift -1, so 0x7C00 becomes 0xF800. From
    // 0xFF0000 (24) to 0xF800 (16) gives shift 8, so 0xFF0000 becomes 0xFF00 and is masked to
    // 0xF800. Widening fills the low bits with zeros: a 5-bit blue 0x1F becomes 0xF8 in 8 bits.
    const int shift = static_cast<int>(TopBit(p_From)) - static_cast<int>(TopBit(p_To));
    const std::uint32_t bits = p_Value & p_From;
    const std::uint32_t moved = shift > 0 ? bits >> shift : bits << -shift;
    return moved & p_To;
}

std::uint32_t ConvertPixel(std::uint32_t p_Value, const DDPIXELFORMAT& p_From, const DDPIXELFORMAT& p_To) {
    std::uint32_t out = MoveChannel(p_Value, p_From.dwRBitMask, p_To.dwRBitMask) |
                        MoveChannel(p_Value, p_From.dwGBitMask, p_To.dwGBitMask) |
                        MoveChannel(p_Value, p_From.dwBBitMask, p_To.dwBBitMask);
    // Alpha is written only when the destination has it. A source without alpha gives the full
    // alpha mask, so a converted picture is opaque.
    if (p_To.dwFlags & DDPF_ALPHAPIXELS) {
        out |= (p_From.dwFlags & DDPF_ALPHAPIXELS)
                   ? MoveChannel(p_Value, p_From.dwRGBAlphaBitMask, p_To.dwRGBAlphaBitMask)
                   : p_To.dwRGBAlphaBitMask; // opaque
    }
    return out;
}

// Compares the flags, FourCC, bit count and the four masks; dwSize is not compared.
bool SameFormat(const DDPIXELFORMAT& p_A, const DDPIXELFORMAT& p_B) {
    return p_A.dwFlags == p_B.dwFlags && p_A.dwFourCC == p_B.dwFourCC &&
           p_A.dwRGBBitCount == p_B.dwRGBBitCount && p_A.dwRBitMask == p_B.dwRBitMask &&
           p_A.dwGBitMask == p_B.dwGBitMask && p_A.dwBBitMask == p_B.dwBBitMask &&
           p_A.dwRGBAlphaBitMask == p_B.dwRGBAlphaBitMask;
}

// Only these formats, whole-byte RGB without a palette, can go through ConvertPixel in a blit or
// be handed out through GetDC.
bool IsConvertibleRgb(const SurfaceState& p_State) {
    return (p_State.format.dwFlags & DDPF_RGB) && !IsPaletted(p_State.format) && p_State.storageBits >= 8;
}

// The rectangle, or the whole surface when null; nullopt when it is empty or, unless a clipper
// will cut it to the surface, when it does not lie inside.
std::optional<Rect> CheckRect(const Rect* p_Rect, const SurfaceState& p_State, bool p_Clipped = false) {
    const Rect whole{0, 0, static_cast<std::int32_t>(p_State.width),
                     static_cast<std::int32_t>(p_State.height)};
    if (p_Rect == nullptr) return whole;
    // A rectangle of zero or negative width or height is refused even when a clipper is set.
    if (p_Rect->left >= p_Rect->right || p_Rect->top >= p_Rect->bottom) return std::nullopt;
    // With p_Clipped, a rectangle reaching past the surface, even one wholly outside it, is
    // returned as given. FillPixels and CopyPixels then write only its part inside the surface.
    if (!p_Clipped &&
        (p_Rect->left < 0 || p_Rect->top < 0 || p_Rect->right > whole.right || p_Rect->bottom > whole.bottom))
        return std::nullopt;
    return *p_Rect;
}

void FillDescription(const SurfaceState& p_State, DDSURFACEDESC2& p_Desc) {
    // The caller's dwSize survives the reset, so the structure keeps reporting the size it was
    // given.
    const std::uint32_t size = p_Desc.dwSize;
    p_Desc = DDSURFACEDESC2{};
    p_Desc.dwSize = size;
    p_Desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    p_Desc.dwWidth = p_State.width;
    p_Desc.dwHeight = p_State.height;
    if (p_State.compressed) {
        p_Desc.dwFlags |= DDSD_LINEARSIZE;
        p_Desc.dwLinearSize = p_State.pitch;
    } else {
        p_Desc.dwFlags |= DDSD_PITCH;
        p_Desc.lPitch = static_cast<std::int32_t>(p_State.pitch);
    }
    if (p_State.caps.dwCaps & DDSCAPS_MIPMAP) {
        p_Desc.dwFlags |= DDSD_MIPMAPCOUNT;
        p_Desc.dwMipMapCount = p_State.mipCount;
    }
    // The back-buffer count is the number of attached surfaces, reported only on a flipping
    // surface: a front with two back buffers reports 2.
    if (!p_State.attached.empty() && (p_State.caps.dwCaps & DDSCAPS_FLIP)) {
        p_Desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        p_Desc.dwBackBufferCount = static_cast<std::uint32_t>(p_State.attached.size());
    }
    p_Desc.ddpfPixelFormat = p_State.format;
    p_Desc.ddsCaps = p_State.caps;
    p_Desc.dwTextureStage = p_State.textureStage;
}

// The rows a blit wrote; anything else written makes the whole surface count as changed.
void MarkChanged(SurfaceState& p_State, std::int32_t p_Top, std::int32_t p_Bottom) {
    // The rows are clamped to the surface, because a clipped blit may name rows outside it, and
    // then joined with the band so far by UniteRowBand.
    p_Top = std::max(p_Top, 0);
    p_Bottom = std::min(p_Bottom, static_cast<std::int32_t>(p_State.height));
    UniteRowBand(p_State.changedTop, p_State.changedBottom, p_Top, p_Bottom);
}

void Present(SurfaceState& p_Primary) {
    StandIn& g = Global();
    // Tokens start at 1, so presented == 0 means the surface has never been presented, and its
    // first frame is always whole.
    const std::uint64_t token = ++g.presents;
    DDFrame frame;
    frame.token = token;
    // A partial frame is reported only when every write since the last present was a tracked blit.
    // basis names the earlier frame that these rows change.
    if (!p_Primary.changedAll && p_Primary.presented != 0) {
        frame.basis = p_Primary.presented;
        frame.changedTop = p_Primary.changedTop;
        // The max keeps the reported bottom from lying above the top.
        frame.changedBottom = std::max(p_Primary.changedTop, p_Primary.changedBottom);
    }
    // The bookkeeping resets before the hook check, so frames presented while no hook is installed
    // still advance the basis.
    p_Primary.presented = token;
    p_Primary.changedAll = false;
    p_Primary.changedTop = p_Primary.changedBottom = 0;
    if (!g.presentHook) return;
    frame.window = p_Primary.window;
    // The hook gets a pointer into the surface's own bytes. Blt and Flip call Present with the
    // mutex held, so the hook runs under it and must not call anything here that takes the mutex.
    frame.pixels = p_Primary.bytes.data();
    frame.width = static_cast<std::int32_t>(p_Primary.width);
    frame.height = static_cast<std::int32_t>(p_Primary.height);
    frame.pitchBytes = static_cast<std::int32_t>(p_Primary.pitch);
    frame.format = p_Primary.format;
    g.presentHook(frame);
}

// The display's current size and format: the full-screen mode while one is set, else the desktop.
DisplayMode CurrentDisplay() {
    // Callers hold the mutex.
    StandIn& g = Global();
    return g.fullScreenMode ? *g.fullScreenMode : g.desktop;
}

// Only the part of a destination rectangle inside the surface is written (a clipped blit may
// reach outside).
void FillPixels(SurfaceState& p_State, const Rect& p_Rect, std::uint32_t p_Value) {
    // Callers only pass surfaces of 8 to 32 storage bits, so this is 1 to 4 bytes.
    const std::uint32_t bytes = p_State.storageBits / 8;
    const std::int32_t top = std::max(p_Rect.top, 0), left = std::max(p_Rect.left, 0);
    const std::int32_t bottom = std::min(p_Rect.bottom, static_cast<std::int32_t>(p_State.height));
    const std::int32_t right = std::min(p_Rect.right, static_cast<std::int32_t>(p_State.width));
    for (std::int32_t y = top; y < bottom; ++y) {
        std::uint8_t* row = p_State.bytes.data() + static_cast<std::size_t>(y) * p_State.pitch;
        for (std::int32_t x = left; x < right; ++x)
            WritePixel(row + static_cast<std::size_t>(x) * bytes, bytes, p_Value);
    }
}

// Copies one row's pixels of PixelBytes bytes each by a column table: the i-th pixel written is
// the one at byte p_Columns[i] of the source row.
template <std::size_t PixelBytes>
void StretchRow(std::uint8_t* p_To, const std::uint8_t* p_From, const std::uint32_t* p_Columns,
                std::size_t p_Count) {
    for (std::size_t i = 0; i < p_Count; ++i)
        std::memcpy(p_To + i * PixelBytes, p_From + p_Columns[i], PixelBytes);
}

// Sends the four sizes 8 to 32-bit pixels can have to the fixed-size forms; any other size takes
// the general loop.
void StretchRowOfSize(std::uint32_t p_Bytes, std::uint8_t* p_To, const std::uint8_t* p_From,
                      const std::uint32_t* p_Columns, std::size_t p_Count) {
    switch (p_Bytes) {
    case 1:
        return StretchRow<1>(p_To, p_From, p_Columns, p_Count);
    case 2:
        return StretchRow<2>(p_To, p_From, p_Columns, p_Count);
    case 3:
        return StretchRow<3>(p_To, p_From, p_Columns, p_Count);
    case 4:
        return StretchRow<4>(p_To, p_From, p_Columns, p_Count);
    default:
        for (std::size_t i = 0; i < p_Count; ++i)
            std::memcpy(p_To + i * p_Bytes, p_From + p_Columns[i], p_Bytes);
    }
}

// Nearest-neighbour copy of a source rectangle onto a destination rectangle, of which only the
// part inside the destination is written. The source rows come from p_Source, which may be a
// snapshot of the destination itself. Destination pixel x of a row takes source column
// left + x * sourceWidth / destWidth, and row y source row top + y * sourceHeight / destHeight:
// the columns are worked out once per copy into a table of byte offsets, and a destination row
// that takes the same source row as the row above is that row again.
void CopyPixels(SurfaceState& p_Dest, const Rect& p_DestRect, const SurfaceState& p_SourceState,
                const std::uint8_t* p_Source, const Rect& p_SourceRect) {
    const std::uint32_t destBytes = p_Dest.storageBits / 8;
    const std::uint32_t sourceBytes = p_SourceState.storageBits / 8;
    const bool same = SameFormat(p_Dest.format, p_SourceState.format);
    const std::int64_t destWidth = p_DestRect.right - p_DestRect.left;
    const std::int64_t destHeight = p_DestRect.bottom - p_DestRect.top;
    const std::int64_t sourceWidth = p_SourceRect.right - p_SourceRect.left;
    const std::int64_t sourceHeight = p_SourceRect.bottom - p_SourceRect.top;
    // These bounds limit the destination rows and columns to the surface. A 100-row rectangle at
    // top -30 on a 480-row surface gives firstY 30 and endY min(100, 510) = 100. The arithmetic is
    // 64-bit so that clipped extents and products such as x * sourceWidth stay exact.
    const std::int64_t firstY = std::max<std::int64_t>(0, -p_DestRect.top);
    const std::int64_t endY =
        std::min<std::int64_t>(destHeight, std::int64_t{p_Dest.height} - p_DestRect.top);
    const std::int64_t firstX = std::max<std::int64_t>(0, -p_DestRect.left);
    const std::int64_t endX = std::min<std::int64_t>(destWidth, std::int64_t{p_Dest.width} - p_DestRect.left);
    // When no part of the rectangle lies on the surface, nothing is written.
    if (firstX >= endX || firstY >= endY) return;
    const std::size_t count = static_cast<std::size_t>(endX - firstX);
    const std::size_t rowBytes = count * destBytes;
    // In the same format and at the same width, the columns map one to one, so each row is a
    // single memcpy. The height may still differ; the row formula handles that.
    const bool straight = same && sourceWidth == destWidth;
    std::vector<std::uint32_t> columns;
    if (!straight) {
        columns.resize(count);
        // Columns are counted from the rectangle's own left, so columns clipped off still keep the
        // mapping. With source width 320 and destination width 640, column x takes x*320/640,
        // giving 0,0,1,1,…; each index is then multiplied by sourceBytes to make a byte offset.
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t x = firstX + static_cast<std::int64_t>(i);
            columns[i] =
                static_cast<std::uint32_t>((p_SourceRect.left + x * sourceWidth / destWidth) * sourceBytes);
        }
    }
    const std::uint8_t* previousRow = nullptr;
    std::int64_t previousY = -1;
    for (std::int64_t y = firstY; y < endY; ++y) {
        // With source height 240 and destination height 480, rows y=0 and y=1 both take sy 0, so
        // the second row copies the first.
        const std::int64_t sy = p_SourceRect.top + y * sourceHeight / destHeight;
        std::uint8_t* destRow = p_Dest.bytes.data() +
                                static_cast<std::size_t>(p_DestRect.top + y) * p_Dest.pitch +
                                static_cast<std::size_t>(p_DestRect.left + firstX) * destBytes;
        // When the source row repeats, the finished destination row above is copied. This holds
        // because it was built from the same source row with the same column table.
        if (sy == previousY) {
            std::memcpy(destRow, previousRow, rowBytes);
            continue;
        }
        const std::uint8_t* sourceRow = p_Source + static_cast<std::size_t>(sy) * p_SourceState.pitch;
        if (straight) {
            // Unstretched, in the same format: the row's pixels as they are, at once (a frame's
            // way to the window goes through several such copies).
            std::memcpy(destRow,
                        sourceRow + static_cast<std::size_t>(p_SourceRect.left + firstX) * sourceBytes,
                        rowBytes);
        } else if (same) {
            StretchRowOfSize(destBytes, destRow, sourceRow, columns.data(), count);
        } else {
            // For different formats, each pixel is read, converted channel by channel and written.
            // Blt allows this only between convertible RGB formats.
            for (std::size_t i = 0; i < count; ++i)
                WritePixel(destRow + i * destBytes, destBytes,
                           ConvertPixel(ReadPixel(sourceRow + columns[i], sourceBytes), p_SourceState.format,
                                        p_Dest.format));
        }
        previousRow = destRow;
        previousY = sy;
    }
}

template <class T> void ReleaseAndNull(T*& p_Object) {
    // Clears the pointer after releasing, so a later release or replacement of the same field does
    // not release the object twice.
    if (p_Object) p_Object->Release();
    p_Object = nullptr;
}

// The pending failure of a call, or DD_OK.
HRESULT InjectedResult(DDCall p_Call) {
    // Most entry points call this before taking the mutex or touching any object, so an injected
    // error returns with no state changed.
    return Global().failures.Next(p_Call);
}

} // namespace

// --- Failures --------------------------------------------------------------------------------

void FailDirectDrawCall(DDCall p_Call, HRESULT p_Result, std::uint32_t p_Skip, std::uint32_t p_Times) {
    // Hands the request to the failure table, which InjectedResult reads back call by call.
    Global().failures.Fail(p_Call, p_Result, p_Skip, p_Times);
}

void ResetDirectDrawStandIn() {
    StandIn& g = Global();
    // The failure table is cleared outside the mutex, just as InjectedResult reads it outside the
    // mutex.
    g.failures.Clear();
    std::lock_guard lock(g.mutex);
    // The exclusive owner, the full-screen mode, the presented-frame counter and all live objects
    // stay as they are; only the settings a test may replace return to their defaults.
    g.presentHook = nullptr;
    g.desktop = DisplayMode{1024, 768, RgbFormat(32, 0xFF0000, 0xFF00, 0xFF)};
    g.devices = DefaultDirect3DDevices();
    g.drivers = DefaultDirectDrawDrivers();
    g.offeredModes = OfferedModesSetting();
}

void SetDirect3DDevices(std::vector<D3DDeviceEntry> p_Devices) {
    StandIn& g = Global();
    std::lock_guard lock(g.mutex);
    g.devices = std::move(p_Devices);
}

void SetOfferedDisplayModes(std::vector<DDOfferedMode> p_Modes) {
    StandIn& g = Global();
    std::lock_guard lock(g.mutex);
    g.offeredModes = std::move(p_Modes);
}

std::size_t LiveDirectDrawObjects() {
    // Every DDObject counts while it is alive: surfaces, palettes, clippers and the Direct3D
    // objects alike.
    return Global().liveObjects.load();
}

std::size_t DirectDrawLockWaiters() {
    StandIn& g = Global();
    // Read under the mutex, because WaitUntilFree changes the count under it.
    std::lock_guard lock(g.mutex);
    return g.lockWaiters;
}

void SetDirectDrawPresentHook(DDPresentHook p_Hook) {
    StandIn& g = Global();
    std::lock_guard lock(g.mutex);
    g.presentHook = std::move(p_Hook);
}

void SetDesktopMode(std::uint32_t p_Width, std::uint32_t p_Height, const DDPIXELFORMAT& p_Format) {
    StandIn& g = Global();
    std::lock_guard lock(g.mutex);
    g.desktop = DisplayMode{p_Width, p_Height, p_Format};
}

bool DisplayModeFormat(std::uint32_t p_BitsPerPixel, DDPIXELFORMAT& p_Format) {
    // Of the two 16-bit layouts the display takes r5g6b5, listed second.
    const DDPIXELFORMAT* format = nullptr;
    for (const DDPIXELFORMAT& candidate : ModeFormats())
        if (candidate.dwRGBBitCount == p_BitsPerPixel) format = &candidate;
    if (format == nullptr) return false;
    p_Format = *format;
    return true;
}

// --- Reference counting ----------------------------------------------------------------------

DDObject::DDObject() {
    ++Global().liveObjects;
}

DDObject::~DDObject() {
    --Global().liveObjects;
}

std::uint32_t DDObject::AddRef() {
    return ++m_References;
}

// The object is deleted when the count reaches zero, so it must not be touched after a call that
// returns 0.
std::uint32_t DDObject::Release() {
    const std::uint32_t left = --m_References;
    if (left == 0) delete this;
    return left;
}

// --- Palette and clipper ---------------------------------------------------------------------

HRESULT IDirectDrawPalette::SetEntries(std::uint32_t, std::uint32_t p_Start, std::uint32_t p_Count,
                                       const PALETTEENTRY* p_Entries) {
    if (HRESULT injected = InjectedResult(DDCall::SetEntries); injected != DD_OK) return injected;
    // The check avoids overflow by testing p_Start first and then comparing p_Count with the room
    // left. With 256 entries, start 250 and count 10 fail (10 > 6), while start 250 and count 6
    // pass.
    if (p_Entries == nullptr || p_Start > m_Entries.size() || p_Count > m_Entries.size() - p_Start)
        return DDERR_INVALIDPARAMS;
    // The first argument (flags) is ignored. The entries are written under the mutex, so
    // GetEntries, which reads under it too, never sees an update half done.
    std::lock_guard lock(Global().mutex);
    std::copy(p_Entries, p_Entries + p_Count, m_Entries.begin() + p_Start);
    return DD_OK;
}

HRESULT IDirectDrawPalette::GetEntries(std::uint32_t, std::uint32_t p_Start, std::uint32_t p_Count,
                                       PALETTEENTRY* p_Entries) const {
    if (p_Entries == nullptr || p_Start > m_Entries.size() || p_Count > m_Entries.size() - p_Start)
        return DDERR_INVALIDPARAMS;
    std::lock_guard lock(Global().mutex);
    std::copy(m_Entries.begin() + p_Start, m_Entries.begin() + p_Start + p_Count, p_Entries);
    return DD_OK;
}

HRESULT IDirectDrawClipper::SetHWnd(std::uint32_t, HWND p_Window) {
    // The flags are ignored, and the window is stored as given, null included, without the mutex.
    if (HRESULT injected = InjectedResult(DDCall::SetHWnd); injected != DD_OK) return injected;
    m_Window = p_Window;
    return DD_OK;
}

// --- Surfaces --------------------------------------------------------------------------------

IDirectDrawSurface4::IDirectDrawSurface4() : m_State(new SurfaceState) {}

IDirectDrawSurface4::~IDirectDrawSurface4() {
    // Unreachable by anyone else now: no lock needed.
    if (m_State->dc) DeleteDC(m_State->dc);
    // The attached back buffers and mip levels lose this surface's references, so they go away
    // with it unless something else holds them.
    for (IDirectDrawSurface4* attached : m_State->attached)
        attached->Release();
    ReleaseAndNull(m_State->palette);
    ReleaseAndNull(m_State->clipper);
    delete m_State;
}

HRESULT IDirectDrawSurface4::QueryInterface(DDInterface p_Interface, IDirectDrawSurface4** p_Out) {
    if (p_Out == nullptr) return DDERR_INVALIDPARAMS;
    *p_Out = nullptr;
    if (HRESULT injected = InjectedResult(DDCall::QueryInterface); injected != DD_OK) return injected;
    // Every surface interface version yields this same object with one more reference.
    if (p_Interface != DDInterface::DirectDrawSurface && p_Interface != DDInterface::DirectDrawSurface3 &&
        p_Interface != DDInterface::DirectDrawSurface4)
        return E_NOINTERFACE;
    AddRef();
    *p_Out = this;
    return DD_OK;
}

// Each call makes a new texture object that holds its own reference to this surface. It uses the
// QueryInterface failure kind, so a failure injected for QueryInterface fails this too.
HRESULT IDirectDrawSurface4::QueryTexture(IDirect3DTexture2** p_Out) {
    if (p_Out == nullptr) return DDERR_INVALIDPARAMS;
    *p_Out = nullptr;
    if (HRESULT injected = InjectedResult(DDCall::QueryInterface); injected != DD_OK) return injected;
    // Only surfaces created with DDSCAPS_TEXTURE give a texture.
    if (!(m_State->caps.dwCaps & DDSCAPS_TEXTURE)) return E_NOINTERFACE;
    *p_Out = new IDirect3DTexture2(this);
    return DD_OK;
}

HRESULT IDirectDrawSurface4::GetSurfaceDesc(DDSURFACEDESC2* p_Desc) {
    if (p_Desc == nullptr) return DDERR_INVALIDPARAMS;
    if (HRESULT injected = InjectedResult(DDCall::GetSurfaceDesc); injected != DD_OK) return injected;
    std::lock_guard lock(Global().mutex);
    // The caller sets dwSize; FillDescription keeps it.
    FillDescription(*m_State, *p_Desc);
    return DD_OK;
}

HRESULT IDirectDrawSurface4::GetPixelFormat(DDPIXELFORMAT* p_Format) {
    if (p_Format == nullptr) return DDERR_INVALIDPARAMS;
    if (HRESULT injected = InjectedResult(DDCall::GetPixelFormat); injected != DD_OK) return injected;
    std::lock_guard lock(Global().mutex);
    *p_Format = m_State->format;
    return DD_OK;
}

HRESULT IDirectDrawSurface4::Lock(const Rect* p_Rect, DDSURFACEDESC2* p_Desc, std::uint32_t p_Flags, void*) {
    // Only whole-surface locks exist: any rectangle is refused, and so is a missing description.
    if (p_Rect != nullptr || p_Desc == nullptr) return DDERR_INVALIDPARAMS;
    if (HRESULT injected = InjectedResult(DDCall::Lock); injected != DD_OK) return injected;
    std::unique_lock lock(Global().mutex);
    // Without DDLOCK_WAIT a busy surface fails at once with DDERR_SURFACEBUSY. A second Lock from
    // the thread already holding it fails instead of waiting.
    if (HRESULT hr = WaitUntilFree(lock, {m_State}, (p_Flags & DDLOCK_WAIT) != 0); hr != DD_OK) return hr;
    m_State->locked = true;
    m_State->owner = CurrentThreadId();
    // A lock hands out raw memory, and rows written through it cannot be tracked, so the next
    // present of this surface is whole.
    m_State->changedAll = true;
    FillDescription(*m_State, *p_Desc);
    p_Desc->dwFlags |= DDSD_LPSURFACE;
    // The pointer stays valid until Unlock. Flips, packed blits and texture loads, which replace
    // the bytes, wait for or refuse a busy surface.
    p_Desc->lpSurface = m_State->bytes.data();
    return DD_OK;
}

// The rectangle is ignored, and any thread may unlock, since the owner is not compared.
HRESULT IDirectDrawSurface4::Unlock(const Rect*) {
    if (HRESULT injected = InjectedResult(DDCall::Unlock); injected != DD_OK) return injected;
    StandIn& g = Global();
    {
        std::lock_guard lock(g.mutex);
        if (!m_State->locked) return DDERR_NOTLOCKED;
        m_State->locked = false;
        m_State->owner = 0;
    }
    // Notified after the mutex is dropped; every thread in WaitUntilFree wakes and checks its
    // surfaces again.
    g.released.notify_all();
    return DD_OK;
}

HRESULT IDirectDrawSurface4::Blt(const Rect* p_DestRect, IDirectDrawSurface4* p_Source,
                                 const Rect* p_SourceRect, std::uint32_t p_Flags, const DDBLTFX* p_Effects) {
    if (HRESULT injected = InjectedResult(DDCall::Blt); injected != DD_OK) return injected;
    std::unique_lock lock(Global().mutex);
    SurfaceState& dest = *m_State;
    // With a clipper the destination is cut to the surface, as a window partly off the desktop is.
    const std::optional<Rect> destRect = CheckRect(p_DestRect, dest, dest.clipper != nullptr);
    if (!destRect) return DDERR_INVALIDRECT;
    const bool wait = (p_Flags & DDBLT_WAIT) != 0;

    if (p_Flags & DDBLT_COLORFILL) {
        if (p_Effects == nullptr) return DDERR_INVALIDPARAMS;
        // A fill needs whole-byte uncompressed pixels. dwFillColor is written raw in the surface's
        // own format: its low storageBits/8 bytes go into each pixel.
        if (dest.compressed || dest.storageBits < 8) return DDERR_UNSUPPORTED;
        if (HRESULT hr = WaitUntilFree(lock, {&dest}, wait); hr != DD_OK) return hr;
        FillPixels(dest, *destRect, p_Effects->dwFillColor);
    } else {
        if (p_Source == nullptr) return DDERR_INVALIDPARAMS;
        SurfaceState& source = *p_Source->m_State;
        // The source rectangle is never clipped; it must lie inside the source.
        const std::optional<Rect> sourceRect = CheckRect(p_SourceRect, source);
        if (!sourceRect) return DDERR_INVALIDRECT;
        const bool same = SameFormat(dest.format, source.format);
        // Different formats are allowed only between whole-byte RGB formats, through ConvertPixel;
        // packed and compressed surfaces therefore reach the copy below only with identical
        // formats.
        if (!same && !(IsConvertibleRgb(dest) && IsConvertibleRgb(source))) return DDERR_INVALIDPIXELFORMAT;
        // Both surfaces must be free; a surface blitted onto itself is simply listed twice.
        if (HRESULT hr = WaitUntilFree(lock, {&dest, &source}, wait); hr != DD_OK) return hr;
        if (dest.compressed || dest.storageBits < 8) {
            // Packed and compressed pictures are copied whole, never stretched.
            if (p_DestRect || p_SourceRect || dest.width != source.width || dest.height != source.height ||
                dest.bytes.size() != source.bytes.size())
                return DDERR_UNSUPPORTED;
            dest.bytes = source.bytes;
        } else if (&source == &dest) {
            // A blit within one surface reads from a copy, so overlapping rectangles take the
            // picture from before the blit, not rows it has already overwritten.
            const std::vector<std::uint8_t> snapshot = source.bytes;
            CopyPixels(dest, *destRect, source, snapshot.data(), *sourceRect);
        } else {
            CopyPixels(dest, *destRect, source, source.bytes.data(), *sourceRect);
        }
    }
    // Each successful blit or fill onto a primary presents at once. The tracked rows are the
    // destination rectangle, clamped to the surface, except on a packed or compressed primary,
    // which counts as wholly changed.
    if (dest.caps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
        if (dest.compressed || dest.storageBits < 8)
            dest.changedAll = true;
        else
            MarkChanged(dest, destRect->top, destRect->bottom);
        Present(dest);
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface4::Flip(IDirectDrawSurface4* p_Target, std::uint32_t p_Flags,
                                  const Rect* p_Changed) {
    if (HRESULT injected = InjectedResult(DDCall::Flip); injected != DD_OK) return injected;
    // Only a flip to the next buffer in the chain is supported; naming a target is refused.
    if (p_Target != nullptr) return DDERR_INVALIDPARAMS;
    std::unique_lock lock(Global().mutex);
    // Must be called on the front of a flipping chain that has at least one attached surface.
    if (!(m_State->caps.dwCaps & DDSCAPS_FLIP) || !(m_State->caps.dwCaps & DDSCAPS_FRONTBUFFER) ||
        m_State->attached.empty())
        return DDERR_NOTFLIPPABLE;
    std::vector<SurfaceState*> chain{m_State};
    // The chain is the front followed by those attached surfaces that carry DDSCAPS_FLIP, in the
    // order they were attached.
    for (IDirectDrawSurface4* back : m_State->attached)
        if (back->m_State->caps.dwCaps & DDSCAPS_FLIP) chain.push_back(back->m_State);
    // Every member must be free. Without DDFLIP_WAIT the first busy member fails the flip before
    // anything is swapped.
    for (SurfaceState* state : chain)
        if (HRESULT hr = WaitUntilFree(lock, {state}, (p_Flags & DDFLIP_WAIT) != 0); hr != DD_OK) return hr;
    // The front takes the first back buffer's picture, each back buffer the next one's, the last
    // back buffer the old front.
    const bool frontAsShown = !m_State->changedAll;
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        // Swapping vectors moves the pictures without copying pixels. With a front F and backs B1
        // and B2, F gets B1's picture, B1 gets B2's and B2 gets the old F's.
        std::swap(chain[i]->bytes, chain[i + 1]->bytes);
        chain[i]->changedAll = chain[i + 1]->changedAll = true;
    }
    // The new front differs from the picture shown before only in the rows the caller names.
    if (p_Changed != nullptr && frontAsShown) {
        m_State->changedAll = false;
        MarkChanged(*m_State, p_Changed->top, p_Changed->bottom);
    }
    // A flip always presents the new front.
    Present(*m_State);
    return DD_OK;
}

HRESULT IDirectDrawSurface4::GetAttachedSurface(const DDSCAPS2& p_Caps, IDirectDrawSurface4** p_Out) {
    if (p_Out == nullptr) return DDERR_INVALIDPARAMS;
    *p_Out = nullptr;
    if (HRESULT injected = InjectedResult(DDCall::GetAttachedSurface); injected != DD_OK) return injected;
    std::lock_guard lock(Global().mutex);
    for (IDirectDrawSurface4* attached : m_State->attached) {
        // Searches only direct attachments and returns the first whose caps include every
        // requested bit. DDSCAPS_BACKBUFFER finds the first back buffer, DDSCAPS_MIPMAP the next
        // mip level, and zero caps match the first attached surface.
        if ((attached->m_State->caps.dwCaps & p_Caps.dwCaps) == p_Caps.dwCaps) {
            attached->AddRef();
            *p_Out = attached;
            return DD_OK;
        }
    }
    return DDERR_NOTFOUND;
}

HRESULT IDirectDrawSurface4::AddAttachedSurface(IDirectDrawSurface4* p_Surface) {
    if (HRESULT injected = InjectedResult(DDCall::AddAttachedSurface); injected != DD_OK) return injected;
    // The surface takes a reference to what it attaches. Attaching a surface to itself, or
    // attaching the same surface twice, is refused.
    if (p_Surface == nullptr || p_Surface == this) return DDERR_INVALIDPARAMS;
    std::lock_guard lock(Global().mutex);
    if (std::find(m_State->attached.begin(), m_State->attached.end(), p_Surface) != m_State->attached.end())
        return DDERR_SURFACEALREADYATTACHED;
    p_Surface->AddRef();
    m_State->attached.push_back(p_Surface);
    return DD_OK;
}

HRESULT IDirectDrawSurface4::SetPalette(IDirectDrawPalette* p_Palette) {
    if (HRESULT injected = InjectedResult(DDCall::SetPalette); injected != DD_OK) return injected;
    std::lock_guard lock(Global().mutex);
    // Only palette-indexed surfaces take a palette; null detaches the palette from any surface.
    if (p_Palette && !IsPaletted(m_State->format)) return DDERR_NOTPALETTIZED;
    // The new palette gains its reference before the old one is released, so setting the same
    // palette again never drops its count to zero in between.
    if (p_Palette) p_Palette->AddRef();
    ReleaseAndNull(m_State->palette);
    m_State->palette = p_Palette;
    return DD_OK;
}

HRESULT IDirectDrawSurface4::GetPalette(IDirectDrawPalette** p_Out) {
    // No failure is injected here. A palette found is returned with one more reference for the
    // caller.
    if (p_Out == nullptr) return DDERR_INVALIDPARAMS;
    std::lock_guard lock(Global().mutex);
    *p_Out = m_State->palette;
    if (*p_Out == nullptr) return DDERR_NOPALETTEATTACHED;
    (*p_Out)->AddRef();
    return DD_OK;
}

HRESULT IDirectDrawSurface4::SetClipper(IDirectDrawClipper* p_Clipper) {
    if (HRESULT injected = InjectedResult(DDCall::SetClipper); injected != DD_OK) return injected;
    std::lock_guard lock(Global().mutex);
    // The same order as SetPalette: the new clipper is referenced before the old one is released.
    if (p_Clipper) p_Clipper->AddRef();
    ReleaseAndNull(m_State->clipper);
    m_State->clipper = p_Clipper;
    return DD_OK;
}

HRESULT IDirectDrawSurface4::GetDC(HDC* p_Out) {
    if (p_Out == nullptr) return DDERR_INVALIDPARAMS;
    *p_Out = nullptr;
    if (HRESULT injected = InjectedResult(DDCall::GetDC); injected != DD_OK) return injected;
    std::lock_guard lock(Global().mutex);
    SurfaceState& state = *m_State;
    // Only one DC at a time.
    if (state.dc != nullptr) return DDERR_DCALREADYCREATED;
    // Refused while the surface is locked, even by the calling thread; GetDC never waits.
    if (state.locked) return DDERR_SURFACEBUSY;
    // Needs uncompressed RGB of at least 16 bits.
    if (!IsConvertibleRgb(state) || state.storageBits < 16) return DDERR_CANTCREATEDC;
    SurfacePixels pixels;
    pixels.bits = state.bytes.data();
    pixels.pitch = static_cast<std::int32_t>(state.pitch);
    pixels.width = static_cast<std::int32_t>(state.width);
    pixels.height = static_cast<std::int32_t>(state.height);
    // Five bits of green make a 15-bit picture for the text layer.
    pixels.bitsPerPixel = static_cast<std::int32_t>(
        state.storageBits == 16 && state.format.dwGBitMask == 0x3E0 ? 15 : state.storageBits);
    pixels.redMask = state.format.dwRBitMask;
    pixels.greenMask = state.format.dwGBitMask;
    pixels.blueMask = state.format.dwBBitMask;
    // The DC is built from a pointer to the surface's own bytes and the surface's masks.
    state.dc = CreateSurfaceDC(pixels);
    if (state.dc == nullptr) return DDERR_CANTCREATEDC;
    state.dcOut = true;
    // Drawing through a DC is untracked, so the next present is whole.
    state.changedAll = true;
    state.owner = CurrentThreadId();
    *p_Out = state.dc;
    return DD_OK;
}

HRESULT IDirectDrawSurface4::ReleaseDC(HDC p_Dc) {
    if (HRESULT injected = InjectedResult(DDCall::ReleaseDC); injected != DD_OK) return injected;
    StandIn& g = Global();
    {
        std::lock_guard lock(g.mutex);
        // Only the handle GetDC returned is accepted; the owner is not compared, so any thread may
        // release it.
        if (m_State->dc == nullptr || p_Dc != m_State->dc) return DDERR_NODC;
        DeleteDC(m_State->dc);
        m_State->dc = nullptr;
        m_State->dcOut = false;
        m_State->owner = 0;
    }
    g.released.notify_all();
    return DD_OK;
}

HRESULT IDirectDrawSurface4::Restore() {
    // Surfaces here never lose their memory, so Restore reports only an injected result, otherwise
    // DD_OK.
    return InjectedResult(DDCall::Restore);
}

// --- The DirectDraw object -------------------------------------------------------------------

IDirectDraw4::~IDirectDraw4() {
    StandIn& g = Global();
    std::lock_guard lock(g.mutex);
    // Destroying the exclusive owner gives the display back; new primaries take the desktop mode
    // again.
    if (g.exclusiveOwner == this) {
        g.exclusiveOwner = nullptr;
        g.fullScreenMode.reset();
    }
}

HRESULT IDirectDraw4::QueryInterface(DDInterface p_Interface, IDirectDraw4** p_Out) {
    if (p_Out == nullptr) return DDERR_INVALIDPARAMS;
    *p_Out = nullptr;
    if (HRESULT injected = InjectedResult(DDCall::QueryInterface); injected != DD_OK) return injected;
    // Every DirectDraw interface version yields this same object with one more reference.
    if (p_Interface != DDInterface::DirectDraw && p_Interface != DDInterface::DirectDraw2 &&
        p_Interface != DDInterface::DirectDraw4 && p_Interface != DDInterface::DirectDraw7)
        return E_NOINTERFACE;
    AddRef();
    *p_Out = this;
    return DD_OK;
}

// Each call makes a new IDirect3D3, under the QueryInterface failure kind.
HRESULT IDirectDraw4::QueryDirect3D(IDirect3D3** p_Out) {
    if (p_Out == nullptr) return DDERR_INVALIDPARAMS;
    *p_Out = nullptr;
    if (HRESULT injected = InjectedResult(DDCall::QueryInterface); injected != DD_OK) return injected;
    *p_Out = new IDirect3D3;
    return DD_OK;
}

HRESULT IDirectDraw4::GetCaps(DDCAPS* p_Hardware, DDCAPS* p_Emulation) {
    if (HRESULT injected = InjectedResult(DDCall::GetCaps); injected != DD_OK) return injected;
    // Both descriptions get the same capabilities, null ones are skipped, and each keeps its own
    // dwSize. 64u << 20 reports 64 MiB of video memory, total and free alike.
    for (DDCAPS* caps : {p_Hardware, p_Emulation}) {
        if (caps == nullptr) continue;
        const std::uint32_t size = caps->dwSize;
        *caps = DDCAPS{};
        caps->dwSize = size;
        caps->dwCaps = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH | DDCAPS_PALETTE;
        caps->dwCaps2 = DDCAPS2_CANRENDERWINDOWED;
        caps->dwVidMemTotal = caps->dwVidMemFree = 64u << 20;
    }
    return DD_OK;
}

HRESULT IDirectDraw4::EnumDisplayModes(std::uint32_t, const DDSURFACEDESC2*, void* p_Context,
                                       DisplayModeCallback p_Callback) {
    if (p_Callback == nullptr) return DDERR_INVALIDPARAMS;
    if (HRESULT injected = InjectedResult(DDCall::EnumDisplayModes); injected != DD_OK) return injected;
    std::vector<DDOfferedMode> offered;
    {
        StandIn& g = Global();
        std::lock_guard lock(g.mutex);
        // The list is copied under the mutex and the callback then runs without it, so the
        // callback may call back into these functions.
        offered = g.offeredModes;
    }
    // The flags and the filter description are ignored. Modes come size by size, each in
    // ModeFormats order, until the callback cancels.
    for (const auto& size : kModeSizes) {
        for (const DDPIXELFORMAT& format : ModeFormats()) {
            if (!IsOffered(offered, size[0], size[1], format.dwRGBBitCount)) continue;
            DDSURFACEDESC2 desc;
            desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
            desc.dwWidth = size[0];
            desc.dwHeight = size[1];
            // The pitch is the width times whole bytes per pixel: 800 at 24 bits gives 2400.
            desc.lPitch = static_cast<std::int32_t>(size[0] * format.dwRGBBitCount / 8);
            desc.ddpfPixelFormat = format;
            if (p_Callback(&desc, p_Context) == DDENUMRET_CANCEL) return DD_OK;
        }
    }
    return DD_OK;
}

HRESULT IDirectDraw4::SetCooperativeLevel(HWND p_Window, std::uint32_t p_Flags) {
    if (HRESULT injected = InjectedResult(DDCall::SetCooperativeLevel); injected != DD_OK) return injected;
    const bool exclusive = (p_Flags & DDSCL_EXCLUSIVE) != 0;
    // EXCLUSIVE and FULLSCREEN are allowed only together; without them NORMAL is required, and
    // exclusive mode needs a window.
    if (exclusive != ((p_Flags & DDSCL_FULLSCREEN) != 0)) return DDERR_INVALIDPARAMS;
    if (!exclusive && !(p_Flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
    if (exclusive && p_Window == nullptr) return DDERR_INVALIDPARAMS;
    StandIn& g = Global();
    std::lock_guard lock(g.mutex);
    // Another object holding exclusive mode blocks this one, but the same object may ask again.
    if (exclusive && g.exclusiveOwner != nullptr && g.exclusiveOwner != this)
        return DDERR_EXCLUSIVEMODEALREADYSET;
    if (exclusive) {
        g.exclusiveOwner = this;
    } else if (g.exclusiveOwner == this) {
        g.exclusiveOwner = nullptr;
        g.fullScreenMode.reset();
    }
    // The window is stored on every success and given to primary surfaces created later.
    m_Window = p_Window;
    return DD_OK;
}

HRESULT IDirectDraw4::SetDisplayMode(std::uint32_t p_Width, std::uint32_t p_Height,
                                     std::uint32_t p_BitsPerPixel, std::uint32_t, std::uint32_t) {
    // The refresh rate and the flags are ignored.
    if (HRESULT injected = InjectedResult(DDCall::SetDisplayMode); injected != DD_OK) return injected;
    StandIn& g = Global();
    std::lock_guard lock(g.mutex);
    if (g.exclusiveOwner != this) return DDERR_NOEXCLUSIVEMODE;
    const bool sizeListed = std::any_of(kModeSizes.begin(), kModeSizes.end(), [&](const auto& size) {
        return size[0] == p_Width && size[1] == p_Height;
    });
    DDPIXELFORMAT format;
    // 800×600×16 passes and takes r5g6b5. 800×600×8 fails, having no 8-bit format, and 1280×1024
    // fails as an unlisted size. KELMORA_DISPLAY_MODES or SetOfferedDisplayModes can remove
    // further modes.
    if (!sizeListed || !DisplayModeFormat(p_BitsPerPixel, format) ||
        !IsOffered(g.offeredModes, p_Width, p_Height, p_BitsPerPixel))
        return DDERR_INVALIDMODE;
    // Existing surfaces keep their size and format; only primaries created later use the new mode.
    g.fullScreenMode = DisplayMode{p_Width, p_Height, format};
    return DD_OK;
}

HRESULT IDirectDraw4::CreateSurface(DDSURFACEDESC2* p_Desc, IDirectDrawSurface4** p_Out) {
    if (p_Desc == nullptr || p_Out == nullptr) return DDERR_INVALIDPARAMS;
    *p_Out = nullptr;
    if (HRESULT injected = InjectedResult(DDCall::CreateSurface); injected != DD_OK) return injected;
    const DDSURFACEDESC2& desc = *p_Desc;
    // The caps count only when DDSD_CAPS is set.
    const std::uint32_t caps = (desc.dwFlags & DDSD_CAPS) ? desc.ddsCaps.dwCaps : 0;
    const bool primary = (caps & DDSCAPS_PRIMARYSURFACE) != 0;

    std::uint32_t width = 0, height = 0;
    DDPIXELFORMAT format;
    {
        // Only the display is read under the mutex. The new surfaces below are reachable by no one
        // else until they are returned.
        std::lock_guard lock(Global().mutex);
        const DisplayMode display = CurrentDisplay();
        width = display.width;
        height = display.height;
        format = display.format;
    }
    if (primary) {
        // A primary takes the display's size and format, so naming either is refused.
        if (desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
    } else {
        if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT))
            return DDERR_INVALIDPARAMS;
        width = desc.dwWidth;
        height = desc.dwHeight;
        // An offscreen surface without DDSD_PIXELFORMAT takes the display's format.
        if (desc.dwFlags & DDSD_PIXELFORMAT) format = desc.ddpfPixelFormat;
    }
    if (width == 0 || height == 0) return DDERR_INVALIDPARAMS;
    if (width > kMaxSide || height > kMaxSide) return DDERR_TOOBIGSIZE;

    const bool compressed = (format.dwFlags & DDPF_FOURCC) != 0;
    // A FourCC format must be DXT1 to DXT5.
    if (compressed && !IsCompressedFourCC(format.dwFourCC)) return DDERR_INVALIDPIXELFORMAT;
    const std::uint32_t storageBits = compressed ? 0 : StorageBits(format);
    if (!compressed && storageBits == 0) return DDERR_INVALIDPIXELFORMAT;

    std::uint32_t levels = 1;
    if ((caps & DDSCAPS_MIPMAP) && (desc.dwFlags & DDSD_MIPMAPCOUNT)) {
        levels = desc.dwMipMapCount;
        // The mip count is honoured only with DDSCAPS_MIPMAP and DDSD_MIPMAPCOUNT, and is at most
        // bit_width of the larger side: 256×64 allows 9 levels, from 256 down to 1.
        if (levels == 0 || levels > static_cast<std::uint32_t>(std::bit_width(std::max(width, height))))
            return DDERR_INVALIDPARAMS;
    }
    std::uint32_t backBuffers = 0;
    if (primary && (caps & DDSCAPS_FLIP)) {
        // A flipping primary must be complex and name at least one back buffer.
        if (!(caps & DDSCAPS_COMPLEX) || !(desc.dwFlags & DDSD_BACKBUFFERCOUNT) ||
            desc.dwBackBufferCount == 0)
            return DDERR_INVALIDCAPS;
        backBuffers = desc.dwBackBufferCount;
    }

    std::uint32_t memory = caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY);
    // Without a memory cap, primaries are in local video memory and other surfaces in system
    // memory. Every surface made below shares the choice.
    if (memory == 0) memory = primary ? DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM : DDSCAPS_SYSTEMMEMORY;

    // Builds one surface in the shared format. p_Caps replaces dwCaps, while the other caps fields
    // come from the description.
    auto make = [&](std::uint32_t p_Width, std::uint32_t p_Height, std::uint32_t p_Caps) {
        auto* surface = new IDirectDrawSurface4;
        SurfaceState& state = *surface->m_State;
        state.width = p_Width;
        state.height = p_Height;
        state.format = format;
        state.caps = desc.ddsCaps;
        state.caps.dwCaps = p_Caps | memory;
        state.textureStage = (desc.dwFlags & DDSD_TEXTURESTAGE) ? desc.dwTextureStage : 0;
        state.storageBits = storageBits;
        state.compressed = compressed;
        if (compressed) {
            // DXT1 blocks take 8 bytes and DXT2 to DXT5 take 16, one block per 4×4 pixels rounded
            // up. A 10×6 DXT5 surface has 3×2 blocks × 16 = 96 bytes.
            const std::uint32_t blockBytes = (format.dwFourCC >> 24) == '1' ? 8 : 16;
            state.pitch = ((p_Width + 3) / 4) * ((p_Height + 3) / 4) * blockBytes;
            state.bytes.assign(state.pitch, 0);
        } else {
            // Rows are packed with no padding: the pitch is the row's bits rounded up to bytes, so
            // 33 pixels at 4 bits give (132+7)/8 = 17 bytes.
            state.pitch =
                static_cast<std::uint32_t>((static_cast<std::uint64_t>(p_Width) * storageBits + 7) / 8);
            state.bytes.assign(static_cast<std::size_t>(state.pitch) * p_Height, 0);
        }
        return surface;
    };

    IDirectDrawSurface4* top =
        make(width, height, primary && backBuffers ? caps | DDSCAPS_FRONTBUFFER : caps);
    top->m_State->mipCount = levels;
    // A primary records the window from the last SetCooperativeLevel, and Present hands it to the
    // hook.
    if (primary) top->m_State->window = m_Window;
    // Mip levels hang one below the other; back buffers all hang from the front surface.
    IDirectDrawSurface4* parent = top;
    for (std::uint32_t level = 1; level < levels; ++level) {
        // Each level halves without going below 1: a 256×64 chain goes 128×32, 64×16, …, 2×1, 1×1.
        IDirectDrawSurface4* child =
            make(std::max(width >> level, 1u), std::max(height >> level, 1u), caps & ~DDSCAPS_COMPLEX);
        child->m_State->mipCount = levels - level;
        parent->m_State->attached.push_back(child);
        parent = child;
    }
    for (std::uint32_t i = 0; i < backBuffers; ++i) {
        // Back buffers lose the primary and complex caps but keep DDSCAPS_FLIP, which Flip uses to
        // find them. Only the first gets DDSCAPS_BACKBUFFER.
        const std::uint32_t backCaps =
            (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_COMPLEX)) | (i == 0 ? DDSCAPS_BACKBUFFER : 0);
        top->m_State->attached.push_back(make(width, height, backCaps));
    }
    *p_Out = top;
    return DD_OK;
}

HRESULT IDirectDraw4::CreatePalette(std::uint32_t p_Caps, const PALETTEENTRY* p_Entries,
                                    IDirectDrawPalette** p_Out) {
    if (p_Out == nullptr) return DDERR_INVALIDPARAMS;
    *p_Out = nullptr;
    if (HRESULT injected = InjectedResult(DDCall::CreatePalette); injected != DD_OK) return injected;
    std::size_t count = 0;
    // Exactly one size flag must be set; a combination of them fails.
    switch (p_Caps & (DDPCAPS_1BIT | DDPCAPS_2BIT | DDPCAPS_4BIT | DDPCAPS_8BIT)) {
    case DDPCAPS_1BIT:
        count = 2;
        break;
    case DDPCAPS_2BIT:
        count = 4;
        break;
    case DDPCAPS_4BIT:
        count = 16;
        break;
    case DDPCAPS_8BIT:
        count = 256;
        break;
    default:
        return DDERR_INVALIDPARAMS;
    }
    // p_Entries must hold the full count of entries, all of which are copied.
    if (p_Entries == nullptr) return DDERR_INVALIDPARAMS;
    auto* palette = new IDirectDrawPalette(p_Caps, count);
    std::copy(p_Entries, p_Entries + count, palette->m_Entries.begin());
    *p_Out = palette;
    return DD_OK;
}

HRESULT IDirectDraw4::CreateClipper(std::uint32_t, IDirectDrawClipper** p_Out) {
    // The flags are ignored.
    if (p_Out == nullptr) return DDERR_INVALIDPARAMS;
    *p_Out = nullptr;
    if (HRESULT injected = InjectedResult(DDCall::CreateClipper); injected != DD_OK) return injected;
    *p_Out = new IDirectDrawClipper;
    return DD_OK;
}

HRESULT IDirectDraw4::TestCooperativeLevel() {
    // Always succeeds unless a failure is injected.
    return InjectedResult(DDCall::TestCooperativeLevel);
}

HRESULT IDirectDraw4::RestoreAllSurfaces() {
    // Always succeeds unless a failure is injected.
    return InjectedResult(DDCall::RestoreAllSurfaces);
}

struct MonitorObject {};

// The address of one static object is the only monitor handle, and GetMonitorInfo accepts no
// other.
HMONITOR PrimaryMonitor() {
    static MonitorObject primary;
    return &primary;
}

bool GetMonitorInfo(HMONITOR p_Monitor, MONITORINFO* p_Info) {
    // cbSize must equal kMonitorInfoSize.
    if (p_Monitor != PrimaryMonitor() || p_Info == nullptr || p_Info->cbSize != kMonitorInfoSize)
        return false;
    StandIn& g = Global();
    std::lock_guard lock(g.mutex);
    // The monitor rectangle is the desktop mode, even while a full-screen mode is set; the work
    // area is the same rectangle.
    p_Info->rcMonitor =
        Rect{0, 0, static_cast<std::int32_t>(g.desktop.width), static_cast<std::int32_t>(g.desktop.height)};
    p_Info->rcWork = p_Info->rcMonitor;
    p_Info->dwFlags = MONITORINFOF_PRIMARY;
    return true;
}

std::vector<DDDriverEntry> DefaultDirectDrawDrivers() {
    // The default list is one entry without a GUID, reported to the callback as a null pointer.
    return {DDDriverEntry{std::nullopt, "Primary display driver", "display", PrimaryMonitor()}};
}

void SetDirectDrawDrivers(std::vector<DDDriverEntry> p_Drivers) {
    StandIn& g = Global();
    std::lock_guard lock(g.mutex);
    g.drivers = std::move(p_Drivers);
}

HRESULT DirectDrawEnumerateEx(DDEnumCallback p_Callback, void* p_Context, std::uint32_t) {
    if (p_Callback == nullptr) return DDERR_INVALIDPARAMS;
    if (HRESULT injected = InjectedResult(DDCall::DirectDrawEnumerate); injected != DD_OK) return injected;
    std::vector<DDDriverEntry> drivers;
    {
        StandIn& g = Global();
        std::lock_guard lock(g.mutex);
        // The list is copied under the mutex and the callbacks run without it.
        drivers = g.drivers;
    }
    for (DDDriverEntry& driver : drivers) {
        GUID* guid = driver.guid ? &*driver.guid : nullptr;
        if (p_Callback(guid, driver.description.c_str(), driver.name.c_str(), p_Context, driver.monitor) ==
            DDENUMRET_CANCEL)
            break;
    }
    return DD_OK;
}

HRESULT DirectDrawCreate(const GUID* p_Driver, IDirectDraw4** p_Out) {
    if (p_Out == nullptr) return DDERR_INVALIDPARAMS;
    *p_Out = nullptr;
    if (HRESULT injected = InjectedResult(DDCall::DirectDrawCreate); injected != DD_OK) return injected;
    // Only the default driver can be created: any GUID is refused, even one that a test-set driver
    // list reports.
    if (p_Driver != nullptr) return DDERR_INVALIDDIRECTDRAWGUID;
    *p_Out = new IDirectDraw4;
    return DD_OK;
}

// --- Direct3D --------------------------------------------------------------------------------

std::vector<D3DDeviceEntry> DefaultDirect3DDevices() {
    // One software device, whose hardware description is all zero and whose emulation description
    // reports system-memory textures.
    D3DDeviceEntry software;
    software.guid = GUID{0x4b656c02, 0x536f, 0x6674, {0x77, 0x61, 0x72, 0x65, 0x00, 0x00, 0x00, 0x01}};
    software.description = "Software rasteriser";
    software.name = "software";
    software.hardware = D3DDEVICEDESC{};
    D3DDEVICEDESC emulation;
    emulation.dwFlags = D3DDD_DEVCAPS;
    emulation.dwDevCaps = D3DDEVCAPS_TEXTURESYSTEMMEMORY;
    software.emulation = emulation;
    return {software};
}

IDirect3DTexture2::IDirect3DTexture2(IDirectDrawSurface4* p_Surface) : m_Surface(p_Surface) {
    // The texture holds a reference to its surface and releases it in its destructor.
    m_Surface->AddRef();
}

IDirect3DTexture2::~IDirect3DTexture2() {
    m_Surface->Release();
}

HRESULT IDirect3DTexture2::Load(IDirect3DTexture2* p_Source) {
    if (HRESULT injected = InjectedResult(DDCall::TextureLoad); injected != DD_OK) return injected;
    if (p_Source == nullptr) return DDERR_INVALIDPARAMS;
    // Loading from the same surface has nothing to copy and returns without locking.
    if (p_Source->m_Surface == m_Surface) return DD_OK;
    std::unique_lock lock(Global().mutex);
    SurfaceState& dest = m_Surface->State();
    const SurfaceState& source = p_Source->m_Surface->State();
    if (dest.width != source.width || dest.height != source.height || !SameFormat(dest.format, source.format))
        return D3DERR_TEXTURE_LOAD_FAILED;
    // Refuses instead of waiting when either surface is locked or has a DC out.
    if (IsBusy(dest) || IsBusy(source)) return D3DERR_TEXTURE_LOAD_FAILED;
    // Only this level's bytes are copied; attached mip levels are not touched.
    dest.bytes = source.bytes;
    return DD_OK;
}

IDirect3DDevice3::IDirect3DDevice3(IDirectDrawSurface4* p_Target) : m_Target(p_Target) {
    m_Target->AddRef();
}

IDirect3DDevice3::~IDirect3DDevice3() {
    m_Target->Release();
}

HRESULT IDirect3DDevice3::EnumTextureFormats(TextureFormatCallback p_Callback, void* p_Context) {
    if (p_Callback == nullptr) return DDERR_INVALIDPARAMS;
    if (HRESULT injected = InjectedResult(DDCall::EnumTextureFormats); injected != DD_OK) return injected;
    // Offered in this order: r5g6b5, x1r5g5b5, a4r4g4b4, x8r8g8b8 and a8r8g8b8. The alpha masks
    // are added just below.
    DDPIXELFORMAT formats[] = {RgbFormat(16, 0xF800, 0x7E0, 0x1F), RgbFormat(16, 0x7C00, 0x3E0, 0x1F),
                               RgbFormat(16, 0xF00, 0xF0, 0xF), RgbFormat(32, 0xFF0000, 0xFF00, 0xFF),
                               RgbFormat(32, 0xFF0000, 0xFF00, 0xFF)};
    formats[2].dwFlags |= DDPF_ALPHAPIXELS;
    formats[2].dwRGBAlphaBitMask = 0xF000;
    formats[4].dwFlags |= DDPF_ALPHAPIXELS;
    formats[4].dwRGBAlphaBitMask = 0xFF000000;
    // The array is local, so each format pointer is valid only during its callback.
    for (DDPIXELFORMAT& format : formats)
        if (p_Callback(&format, p_Context) == DDENUMRET_CANCEL) break;
    return DD_OK;
}

HRESULT IDirect3D3::EnumDevices(DeviceCallback p_Callback, void* p_Context) {
    if (p_Callback == nullptr) return DDERR_INVALIDPARAMS;
    if (HRESULT injected = InjectedResult(DDCall::EnumDevices); injected != DD_OK) return injected;
    std::vector<D3DDeviceEntry> devices;
    {
        std::lock_guard lock(Global().mutex);
        // The list is copied under the mutex and the callbacks run without it. Absent parts of an
        // entry are passed as null pointers.
        devices = Global().devices;
    }
    for (D3DDeviceEntry& device : devices) {
        if (p_Callback(device.guid ? &*device.guid : nullptr, device.description.c_str(), device.name.c_str(),
                       device.hardware ? &*device.hardware : nullptr,
                       device.emulation ? &*device.emulation : nullptr, p_Context) == DDENUMRET_CANCEL)
            break;
    }
    return DD_OK;
}

HRESULT IDirect3D3::CreateDevice(const GUID& p_Device, IDirectDrawSurface4* p_Target,
                                 IDirect3DDevice3** p_Out) {
    if (p_Out == nullptr || p_Target == nullptr) return DDERR_INVALIDPARAMS;
    *p_Out = nullptr;
    if (HRESULT injected = InjectedResult(DDCall::CreateDevice); injected != DD_OK) return injected;
    std::lock_guard lock(Global().mutex);
    const auto& devices = Global().devices;
    // The GUID must equal the GUID of a listed device; entries without a GUID never match. The new
    // device holds a reference to its target.
    if (std::none_of(devices.begin(), devices.end(), [&](const D3DDeviceEntry& p_Entry) {
            return p_Entry.guid && *p_Entry.guid == p_Device;
        }))
        return D3DERR_INVALID_DEVICE;
    *p_Out = new IDirect3DDevice3(p_Target);
    return DD_OK;
}

HRESULT IDirect3D3::CreateViewport(IDirect3DViewport3** p_Out) {
    if (p_Out == nullptr) return DDERR_INVALIDPARAMS;
    *p_Out = nullptr;
    if (HRESULT injected = InjectedResult(DDCall::CreateViewport); injected != DD_OK) return injected;
    *p_Out = new IDirect3DViewport3;
    return DD_OK;
}

} // namespace platform

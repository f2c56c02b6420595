// Recording fakes of the cinematics mode's peers.
#include "cinema_fakes.h"

#include "framework/pixelformat.h"
#include "game/kernel/chapter.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/input.h"
#include "game/kernel/interp.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/main.h"
#include "game/kernel/variables.h"
#include "game/sound/sound.h"
#include "media/sound/soundmanager.h"
#include "platform/ddraw.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/voice_lines.h"
#include "game/warp/warp.h"

#include "game/movie/cinema.h"
#include "game/movie/hnm_stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace platform;

// These globals are defined here for the cinema code to read. ResetCinemaPeers puts the world and
// the input flags back to their start values.
std::int32_t Interp_CurrentWorld = 1;
std::uint8_t KelMouse_LeftClick = 0;
std::uint8_t KelMouse_DoubleClick = 0;
std::uint8_t KelKeyboard_SkipEscape = 0;
CSoundManager KelSound_SoundManager;

namespace fake {

// This is the shared record of calls, subtitles and flips. Its mutex guards the parts that the
// player's threads write.
CinemaPeers cinema;

namespace {

void Record(const std::string& p_Call) {
    // Record takes the same mutex as the accessors, so a caller must not already hold it.
    std::lock_guard lock(cinema.mutex);
    cinema.calls.push_back(p_Call);
}

// Makes an offscreen surface with 32 bits per pixel, red in the high byte and blue in the low
// byte, from the shared draw object.
IDirectDrawSurface4* NewSurface(std::uint32_t p_Width, std::uint32_t p_Height) {
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = p_Width;
    desc.dwHeight = p_Height;
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 32;
    desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
    desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
    desc.ddpfPixelFormat.dwBBitMask = 0xFF;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface4* surface = nullptr;
    cinema.draw->CreateSurface(&desc, &surface);
    return surface;
}

void DropStretch() {
    // The wrapper is reset before the surface it wraps is released.
    cinema.stretch.reset();
    if (cinema.stretchSurface) cinema.stretchSurface->Release();
    cinema.stretchSurface = nullptr;
}

} // namespace

std::vector<std::string> CinemaPeers::Calls() {
    // The accessors return copies taken under the lock, so a test can read them while player
    // threads keep appending.
    std::lock_guard lock(mutex);
    return calls;
}
std::vector<Subtitle> CinemaPeers::Subtitles() {
    std::lock_guard lock(mutex);
    return subtitles;
}
int CinemaPeers::Flips() {
    std::lock_guard lock(mutex);
    return flips;
}
int CinemaPeers::FlipsOutsideTheMovie() {
    std::lock_guard lock(mutex);
    return flipsOutsideTheMovie;
}

void ResetCinemaPeers() {
    // Releasing first lets repeated resets reuse the fixture. The draw object and the 640 x 480
    // back surface are created before the back wrapper initialises on that surface.
    ReleaseCinemaPeers();
    DirectDrawCreate(nullptr, &cinema.draw);
    cinema.backSurface = NewSurface(640, 480);
    cinema.back.Initialize(cinema.backSurface);
    cinema.calls.clear();
    cinema.subtitles.clear();
    cinema.flips = 0;
    cinema.flipsOutsideTheMovie = 0;
    cinema.mode = 3;
    cinema.depth = 32;
    cinema.dialogueTexts.clear();
    Interp_CurrentWorld = 1;
    KelMouse_LeftClick = KelMouse_DoubleClick = 0;
    KelKeyboard_SkipEscape = 0;
}

void ReleaseCinemaPeers() {
    // Wrappers go before the surfaces they wrap, and the surfaces before the draw object that
    // created them.
    DropStretch();
    cinema.back.Release();
    if (cinema.backSurface) cinema.backSurface->Release();
    cinema.backSurface = nullptr;
    if (cinema.draw) cinema.draw->Release();
    cinema.draw = nullptr;
}

std::vector<std::uint32_t> Pixels(CBitmap& p_Surface) {
    CSoftwareLock lock(p_Surface, CBitmap::ReadLock);
    // m_Pitch counts pixels, so each row starts at y * pitch * 4 bytes. Rows are copied one by one
    // so any padding past the width is skipped.
    std::vector<std::uint32_t> pixels(p_Surface.m_Width * p_Surface.m_Height);
    for (std::uint32_t y = 0; y < p_Surface.m_Height; ++y)
        std::memcpy(&pixels[y * p_Surface.m_Width], p_Surface.m_Pixels + y * p_Surface.m_Pitch * 4,
                    p_Surface.m_Width * 4);
    // The top byte is masked off so comparisons only see the 24 colour bits.
    for (std::uint32_t& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

void Fill(CBitmap& p_Surface, std::uint32_t p_Value) {
    CSoftwareLock lock(p_Surface, CBitmap::WriteLock);
    for (std::uint32_t y = 0; y < p_Surface.m_Height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(p_Surface.m_Pixels + y * p_Surface.m_Pitch * 4);
        for (std::uint32_t x = 0; x < p_Surface.m_Width; ++x)
            row[x] = p_Value;
    }
}

} // namespace fake

using fake::cinema;

// --- Display -----------------------------------------------------------------------------------

std::int32_t KelDisplay_GetWindowWidth() {
    return 640;
}
std::int32_t KelDisplay_GetScreenDepth() {
    return cinema.depth;
}
void KelDisplay_GetPixelFormat(CPixelFormat& p_Format) {
    p_Format = cinema.back.m_PixelFormat;
}
CBitmap* KelDisplay_GetWorkingSurface() {
    // While a stretch surface is open it is the working surface; otherwise the back surface is.
    if (cinema.stretch) return cinema.stretch.get();
    return &cinema.back;
}
CBitmap* KelDisplay_GetDrawSurface() {
    return KelDisplay_GetWorkingSurface();
}
std::int32_t KelDisplay_GetScreenHeight() {
    return static_cast<std::int32_t>(KelDisplay_GetWorkingSurface()->m_Height);
}
platform::HWND KelDisplay_GetWindowHandle() {
    return nullptr;
}
void KelDisplay_OpenStretchSurface(std::int32_t p_Width, std::int32_t p_Height, const CPixelFormat&) {
    fake::Record("KelDisplay_OpenStretchSurface(" + std::to_string(p_Width) + "," + std::to_string(p_Height) +
                 ")");
    // A previous stretch surface is released before the new one replaces it.
    fake::DropStretch();
    cinema.stretchSurface =
        fake::NewSurface(static_cast<std::uint32_t>(p_Width), static_cast<std::uint32_t>(p_Height));
    cinema.stretch = std::make_unique<CDirectDrawSurface>();
    cinema.stretch->Initialize(cinema.stretchSurface);
    // Stale content a clear must remove.
    fake::Fill(*cinema.stretch, 0x123456);
}
void KelDisplay_CloseStretchSurface() {
    fake::Record("KelDisplay_CloseStretchSurface");
    fake::DropStretch();
}
void KelDisplay_ClearWorkingSurface() {
    fake::Record("KelDisplay_ClearWorkingSurface");
    fake::Fill(*KelDisplay_GetWorkingSurface(), 0);
}
void KelDisplay_LockSurface() {
    fake::Record("KelDisplay_LockSurface");
}
void KelDisplay_UnlockSurface() {
    fake::Record("KelDisplay_UnlockSurface");
}
void KelDisplay_WindowFlip(std::int32_t p_Mode) {
    // The flip counters are updated under the lock because flips come from the player's threads.
    // Flips made while the mode is not KelMain_loop_HNM are also counted separately.
    std::lock_guard lock(cinema.mutex);
    ++cinema.flips;
    if (cinema.mode != KelMain_loop_HNM) ++cinema.flipsOutsideTheMovie;
    // Only flips with a mode other than 1 enter the call list.
    if (p_Mode != 1) cinema.calls.push_back("KelDisplay_WindowFlip(" + std::to_string(p_Mode) + ")");
}

// --- Main loop, script, sound ------------------------------------------------------------------

std::int32_t KelMain_GetLoop() {
    return cinema.mode;
}
std::int32_t KelMain_SetLoop(std::int32_t p_Mode) {
    // Record locks the mutex itself, so it runs before the guard below is taken.
    fake::Record("KelMain_SetLoop(" + std::to_string(p_Mode) + ")");
    // Under the lock: a presentation reads the mode from the player's threads.
    std::lock_guard lock(cinema.mutex);
    const std::int32_t previous = cinema.mode;
    cinema.mode = p_Mode;
    return previous;
}
// The game's quit path ends the process; it says whether the threaded player still ran.
void KelMain_Quit() {
    std::fprintf(stderr, "KelMain_Quit, the player %s\n",
                 KelHnm_Stream.Player().Playing() ? "playing" : "stopped");
    std::fflush(stderr);
    // std::_Exit skips destructors and atexit handlers and need not flush streams, hence the
    // explicit fflush above.
    std::_Exit(0);
}
void Interp_CloseInterrupt(bool p_Release) {
    fake::Record(std::string("Interp_CloseInterrupt(") + (p_Release ? "1" : "0") + ")");
}
void KelSound_StopMusic(std::int32_t p_Fade) {
    fake::Record("KelSound_StopMusic(" + std::to_string(p_Fade) + ")");
}
void KelSound_StopAllSfx() {
    fake::Record("KelSound_StopAllSfx");
}
bool KelSound_PlayLastMusik() {
    fake::Record("KelSound_PlayLastMusik");
    return true;
}

// --- Dialogue and sprite banks -----------------------------------------------------------------

void KelDial_SetSubtitle(const CString& p_Text, std::int32_t p_Red, std::int32_t p_Green, std::int32_t p_Blue,
                         bool p_Special) {
    std::lock_guard lock(cinema.mutex);
    cinema.subtitles.push_back({p_Text.c_str(), p_Red, p_Green, p_Blue, p_Special});
}
void KelDial_ClearSubtitle() {
    std::lock_guard lock(cinema.mutex);
    // An empty subtitle entry records a clear.
    cinema.subtitles.push_back({});
}
const CString& CDialogue::GetTextFromDial(std::int32_t p_Dialogue, std::int32_t p_Line) {
    // The text lives in a static that every call overwrites, so the returned reference stays valid
    // only until the next call.
    static CString text;
    text = cinema.dialogueTexts[{p_Dialogue, p_Line}];
    return text;
}
void KelSpf_Aff(std::int32_t p_Frame) {
    fake::Record("KelSpf_Aff(" + std::to_string(p_Frame) + ")");
}

// --- What the log reads for its dumps and its on-screen information ---------------------------

std::int32_t Interp_Variables[Interp_VariableCount] = {};
// These stubs give the log zeroed variables and flags, id 0 for every name, empty names and empty
// sections.
std::int32_t Interp_Flags[Interp_FlagCount] = {};
std::int32_t Interp_Chapter = 0;
std::int32_t Interp_GetVarId(const char*) {
    return 0;
}
char* DefName_GetNameFromId(char* p_Name, std::int32_t, std::int32_t) {
    p_Name[0] = 0;
    return p_Name;
}
void DefName_GetSectionInfo(std::int32_t, const char** p_First, const char** p_End, std::int32_t* p_Count) {
    *p_First = *p_End = nullptr;
    *p_Count = 0;
}
std::int32_t KelDisplay_GetScreenWidth() {
    // The screen width follows the working surface, so it changes while a stretch surface is open.
    return static_cast<std::int32_t>(KelDisplay_GetWorkingSurface()->m_Width);
}
std::int32_t KelDisplay_GetWindowHeight() {
    return 480;
}
float KelDisplay_GetFlipTime() {
    return 0.0f;
}
bool KelDisplay_IsSmooth() {
    return false;
}
void KelDisplay_SetSmooth(bool) {}
CString KelWam_GetWamName() {
    return CString();
}
void KelWarp_GetAngles(float& p_Heading, float& p_Pitch) {
    p_Heading = p_Pitch = 0.0f;
}

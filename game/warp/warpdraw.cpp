// The warp view's resources and the drawing of the panorama with its view animations.
#include "framework/cpuinfo.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/sprite/kelspr.h"
#include "game/warp/camera.h"
#include "game/warp/faces.h"
#include "game/warp/regions.h"
#include "game/warp/spw.h"
#include "game/warp/spwdraw.h"
#include "game/warp/warp_testing.h"
#include "game/warp/warpview.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numbers>
#include <vector>

// Each of these two is built by KelWarp_MainInit for KelConfig_WarpRes and reset by
// KelWarp_MainClose, so any code reaching them between those calls must expect an empty pointer.
std::unique_ptr<CCubeCamera> KelWarp_CubeCamera;
std::unique_ptr<CFaceRegions> KelWarp_FaceRegions;
CWarpContext KelWarp_Context;
CWarpCube KelWarp_Cube;
CMemorySurface KelWarp_FaceSurfaces[CWarpCube::FaceCount];
// These stay null until KelWarp_CreateFaceSurfaces points them at the face surfaces; FacesReady
// reads that as "no faces", so no picture is kept.
CMemorySurface* KelWarp_Faces[CWarpCube::FaceCount] = {};
CMemorySurface KelWarp_SaveSurface;

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
// The start-up field of view, 76 degrees whatever KelWarp_Focale holds.
constexpr float StartFov = Pi * 0.42222f;
constexpr float NearDistance = 1.5f;
constexpr float FarDistance = 100000.0f;

// Everything the cube drawing reads besides the bare faces' pixels: the same inputs over the same
// faces give the same picture, byte for byte.
struct PanoramaInputs {
    // Floats are stored as bit patterns so the defaulted == is exact: 0.0 and -0.0 differ, and an
    // unchanged NaN still equals itself.
    std::uint32_t rotation[4] = {}; // the camera's world rotation, bit for bit
    std::uint32_t lens[4] = {};     // focal lengths and centre, bit for bit
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    CPixelFormat format;
    bool smooth = false;
    std::uint8_t cpuClass = 0;
    // Bumped by KelWarp_FacesChanged, so faces reloaded into the same buffers still miss the kept
    // picture.
    std::uint64_t faces = 0; // KelWarp_FacesChanged's count
    struct Face {
        const CBitmap* surface = nullptr;
        // The pixel pointer and pitch catch a face made again at a new buffer, which the surface
        // pointer alone would not.
        const void* pixels = nullptr;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::int32_t pitch = 0;
        CPixelFormat format;
        bool operator==(const Face&) const = default;
    } face[CWarpCube::FaceCount];
    // Compared element by element by the defaulted ==, so any animation frame drawn differently
    // into a face forces a resample.
    std::vector<KelSpw_FaceWrite> writes; // what the view animations drew into the faces
    bool operator==(const PanoramaInputs&) const = default;
};

// The last panorama drawn, kept while nothing it was drawn from changes: a still view copies it
// instead of resampling the faces every pass.
struct StillPanorama {
    bool valid = false;
    PanoramaInputs inputs;
    CMemorySurface picture;
};
// Cleared by KelWarp_FacesChanged and KelWarp_MainClose; only MainClose releases the picture's
// buffer, so a later resample of the same size reuses it.
StillPanorama Still;
std::uint64_t FacesChanges = 0;
// Counts whole cube draws; the frame pass compares it with the count stored for a shown frame to
// tell whether that frame still shows the current panorama.
std::int64_t Resamples = 0;
std::int64_t KeptPixelsCopied = 0;

std::uint32_t Bits(float p_Value) {
    return std::bit_cast<std::uint32_t>(p_Value);
}

// The faces all there: the cube then covers every pixel of the destination.
bool FacesReady() {
    // Checks every one of the six faces; ReadInputs dereferences all six, so it must only run
    // after this returns true.
    for (const CMemorySurface* face : KelWarp_Faces)
        if (face == nullptr || face->m_Pixels == nullptr) return false;
    return true;
}

void ReadInputs(const CBitmap& p_Surface, PanoramaInputs& p_Inputs) {
    const CQuaternion q = KelWarp_Camera.Transform().GetRotation(CTransform::Root);
    p_Inputs.rotation[0] = Bits(q.x);
    p_Inputs.rotation[1] = Bits(q.y);
    p_Inputs.rotation[2] = Bits(q.z);
    p_Inputs.rotation[3] = Bits(q.w);
    p_Inputs.lens[0] = Bits(KelWarp_Camera.FocalX());
    p_Inputs.lens[1] = Bits(KelWarp_Camera.FocalY());
    p_Inputs.lens[2] = Bits(KelWarp_Camera.CenterX());
    p_Inputs.lens[3] = Bits(KelWarp_Camera.CenterY());
    p_Inputs.width = p_Surface.m_Width;
    p_Inputs.height = p_Surface.m_Height;
    p_Inputs.format = p_Surface.m_PixelFormat;
    p_Inputs.smooth = KelDisplay_IsSmooth();
    p_Inputs.cpuClass = KelWarp_Context.CpuClass();
    p_Inputs.faces = FacesChanges;
    for (int f = 0; f < CWarpCube::FaceCount; ++f) {
        const CMemorySurface& face = *KelWarp_Faces[f];
        p_Inputs.face[f] = {&face,         face.m_Pixels, face.m_Width,
                            face.m_Height, face.m_Pitch,  face.m_PixelFormat};
    }
    p_Inputs.writes = KelWarp_SpwWrites;
}

// Copies the picture's rows between two surfaces of the same size and format.
void CopyPicture(CBitmap& p_To, const CBitmap& p_From) {
    // Bytes per pixel rounded up, e.g. 15 bits gives 2 and 24 gives 3.
    const std::size_t pixel = (p_From.m_PixelFormat.m_BitsPerPixel + 7) / 8;
    const std::size_t row = pixel * p_From.m_Width;
    // Row y starts at y * pixel * pitch, so the pitch is counted in pixels: a pitch of 640 at 4
    // bytes puts row 2 at byte 5120. Only width * pixel bytes are copied, so row padding is left
    // alone.
    for (std::uint32_t y = 0; y < p_From.m_Height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(p_To.m_Pixels) +
                        y * pixel * static_cast<std::size_t>(p_To.m_Pitch),
                    static_cast<const std::uint8_t*>(p_From.m_Pixels) +
                        y * pixel * static_cast<std::size_t>(p_From.m_Pitch),
                    row);
}

// Copies the picture's pixels within the area (inclusive, clipped to the picture) between two
// surfaces of the same size and format.
void CopyArea(CBitmap& p_To, const CBitmap& p_From, const CPixelRect& p_Area) {
    // Inclusive edges clipped to the picture: (-3, 10, 700, 20) on a 640-wide picture becomes
    // columns 0 to 639, rows 10 to 20, 640 * 11 pixels.
    const std::int32_t left = std::max(p_Area.left, 0), top = std::max(p_Area.top, 0);
    const std::int32_t right = std::min(p_Area.right, static_cast<std::int32_t>(p_From.m_Width) - 1);
    const std::int32_t bottom = std::min(p_Area.bottom, static_cast<std::int32_t>(p_From.m_Height) - 1);
    if (left > right || top > bottom) return;
    const std::size_t pixel = (p_From.m_PixelFormat.m_BitsPerPixel + 7) / 8;
    const std::size_t bytes = pixel * static_cast<std::size_t>(right - left + 1);
    KeptPixelsCopied += static_cast<std::int64_t>(right - left + 1) * (bottom - top + 1);
    for (std::int32_t y = top; y <= bottom; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * pixel,
                          x = pixel * static_cast<std::size_t>(left);
        std::memcpy(static_cast<std::uint8_t*>(p_To.m_Pixels) + at * static_cast<std::size_t>(p_To.m_Pitch) +
                        x,
                    static_cast<const std::uint8_t*>(p_From.m_Pixels) +
                        at * static_cast<std::size_t>(p_From.m_Pitch) + x,
                    bytes);
    }
}

void SetCameraScreen(std::int32_t p_Width, std::int32_t p_Height, float p_Fov) {
    // The halving is done in integers, so a width of 641 gives a centre of 320.
    KelWarp_Camera.SetCenter(static_cast<float>(p_Width / 2), static_cast<float>(p_Height / 2));
    KelWarp_Camera.SetViewport(CPixelRect(0, 0, p_Width - 1, p_Height - 1));
    KelWarp_Camera.SetFov(p_Fov, p_Width, p_Height, p_Width, p_Height);
}

} // namespace

void KelWarp_MainInit() {
    const auto size = static_cast<std::uint32_t>(KelConfig_WarpRes);
    KelWarp_CubeCamera = std::make_unique<CCubeCamera>(size);
    KelWarp_FaceRegions = std::make_unique<CFaceRegions>(KelConfig_WarpRes);

    const std::int32_t w = KelDisplay_GetScreenWidth();
    const std::int32_t h = KelDisplay_GetScreenHeight();
    SetCameraScreen(w, h, StartFov);
    KelWarp_Camera.SetNear(NearDistance);
    KelWarp_Camera.SetFar(FarDistance);

    // The context was built before start-up identified the processor.
    KelWarp_Context.SetCpuClass(CCpuInfo::Features);
    // Draw goes through this context, so it must be set before the first KelWarp_Draw.
    KelWarp_Cube.m_Context = &KelWarp_Context;
    KelWarp_Context.SetClipRect(CPixelRect(0, 0, w - 1, h - 1));

    KelWarp_CreateFaceSurfaces();
    KelDisplay_AddModeChangeHandler(&KelWarp_SetProjection);
}

void KelWarp_CreateFaceSurfaces() {
    const auto size = static_cast<std::uint32_t>(KelConfig_WarpRes);
    CPixelFormat display;
    KelDisplay_GetPixelFormat(display);
    const CPixelFormat format = KelWarp_FaceFormat(display);
    for (int face = 0; face < CWarpCube::FaceCount; ++face) {
        KelWarp_Faces[face] = &KelWarp_FaceSurfaces[face];
        KelWarp_FaceSurfaces[face].Create(size, size, format);
    }
    // Twice as high as a face.
    KelWarp_SaveSurface.Create(size, 2 * size, format);
    // Drops any picture kept from the faces that were there before.
    KelWarp_FacesChanged();
}

void KelWarp_MainClose() {
    KelDisplay_RemoveModeChangeHandler(&KelWarp_SetProjection);
    KelWarp_CubeCamera.reset();
    KelWarp_FaceRegions.reset();
    // FacesChanges is not reset, so inputs read after a new start never equal older ones by their
    // count.
    Still.valid = false;
    Still.picture.Release();
}

void KelWarp_FacesChanged() {
    ++FacesChanges;
    Still.valid = false;
}

std::int64_t KelWarp_GetResampleCount() {
    return Resamples;
}

std::int64_t KelWarp_GetKeptPixelsCopied() {
    return KeptPixelsCopied;
}

void KelWarp_SetProjection(std::int32_t p_Width, std::int32_t p_Height) {
    SetCameraScreen(p_Width, p_Height, KelWarp_Focale * Pi / 180.0f);
}

KelWarp_Drawn KelWarp_Draw(CBitmap* p_Surface, const CPixelRect* p_Kept) {
    // A null surface returns before any animation is saved, moved or drawn.
    if (p_Surface == nullptr) return KelWarp_Drawn::Unkept;
    KelWarp_Drawn result = KelWarp_Drawn::Unkept;
    const std::int32_t n = KelSpw_GetNbSpw();
    // The animations' face areas are saved before KelWarp_SpwAnimate draws into the faces and are
    // restored after the cube is drawn, so between passes the faces hold their bare pixels again.
    KelWarp_SaveFaceAreas(n);
    KelSpr_SetSurface(p_Surface);
    KelWarp_SpwAnimate(n);
    KelWarp_Context.SetDestination(p_Surface);
    KelWarp_Context.SetClipRect(CPixelRect(0, 0, static_cast<std::int32_t>(p_Surface->m_Width) - 1,
                                           static_cast<std::int32_t>(p_Surface->m_Height) - 1));
    KelWarp_Context.SetZBuffer(nullptr);
    KelWarp_Context.Begin();
    // Only with all faces and a destination buffer can the picture be compared and copied;
    // otherwise every pass resamples and nothing is kept.
    const bool keep = FacesReady() && p_Surface->m_Pixels != nullptr;
    PanoramaInputs inputs;
    if (keep) ReadInputs(*p_Surface, inputs);
    // A match means the destination would come out byte for byte the same. With p_Kept only that
    // area is copied, because the caller promises the rest of the surface already shows the kept
    // picture.
    if (keep && Still.valid && inputs == Still.inputs) {
        if (p_Kept != nullptr) {
            CopyArea(*p_Surface, Still.picture, *p_Kept);
            result = KelWarp_Drawn::Restored;
        } else {
            CopyPicture(*p_Surface, Still.picture);
            // CopyPicture does not count what it copies, so the whole surface is counted here.
            KeptPixelsCopied += static_cast<std::int64_t>(p_Surface->m_Width) * p_Surface->m_Height;
            result = KelWarp_Drawn::Copied;
        }
    } else {
        // Copied into a CBitmap* array because Draw takes CBitmap* const[], which an array of
        // CMemorySurface* cannot convert to.
        CBitmap* faces[CWarpCube::FaceCount];
        for (int face = 0; face < CWarpCube::FaceCount; ++face)
            faces[face] = KelWarp_Faces[face];
        KelWarp_Cube.Draw(KelWarp_Camera, faces);
        ++Resamples;
        // A draw that cannot be kept also drops the picture kept before.
        Still.valid = keep;
        if (keep) {
            CMemorySurface& picture = Still.picture;
            // The picture's buffer is made again only when missing or when the size or format
            // differs from the destination's.
            if (picture.m_Pixels == nullptr || picture.m_Width != p_Surface->m_Width ||
                picture.m_Height != p_Surface->m_Height ||
                !(picture.m_PixelFormat == p_Surface->m_PixelFormat))
                picture.Create(p_Surface->m_Width, p_Surface->m_Height, p_Surface->m_PixelFormat);
            CopyPicture(picture, *p_Surface);
            Still.inputs = std::move(inputs);
            result = KelWarp_Drawn::Resampled;
        }
    }
    KelWarp_Context.End();
    // Restored after the context has ended, so the faces are bare again before the next pass saves
    // them.
    KelWarp_RestoreFaceAreas(n);
    KelSpw_RandomAnims(n);
    return result;
}

CMemorySurface* KelWarp_GetFaces() {
    // The array decays to a pointer to the first of the six surfaces, in face order.
    return KelWarp_FaceSurfaces;
}

// The warp view's resources and the drawing of the panorama with its view animations.
#include "framework/cpuinfo.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/sprite/kelspr.h"
#include "game/warp/camera.h"
#include "game/warp/faces.h"
#include "game/warp/regions.h"
#include "game/warp/spw.h"
#include "game/warp/warpview.h"

#include <numbers>

std::unique_ptr<CCubeCamera> KelWarp_CubeCamera;
std::unique_ptr<CFaceRegions> KelWarp_FaceRegions;
CWarpContext KelWarp_Context;
CWarpCube KelWarp_Cube;
CMemorySurface KelWarp_FaceSurfaces[CWarpCube::FaceCount];
CMemorySurface* KelWarp_Faces[CWarpCube::FaceCount] = {};
CMemorySurface KelWarp_SaveSurface;

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
// The start-up field of view, 76 degrees whatever KelWarp_Focale holds.
constexpr float StartFov = Pi * 0.42222f;
constexpr float NearDistance = 1.5f;
constexpr float FarDistance = 100000.0f;

void SetCameraScreen(std::int32_t p_Width, std::int32_t p_Height, float p_Fov) {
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
    KelWarp_Cube.m_Context = &KelWarp_Context;
    KelWarp_Context.SetClipRect(CPixelRect(0, 0, w - 1, h - 1));

    CPixelFormat display;
    KelDisplay_GetPixelFormat(display);
    const CPixelFormat format = KelWarp_FaceFormat(display);
    for (int face = 0; face < CWarpCube::FaceCount; ++face) {
        KelWarp_Faces[face] = &KelWarp_FaceSurfaces[face];
        KelWarp_FaceSurfaces[face].Create(size, size, format);
    }
    KelWarp_SaveSurface.Create(size, 2 * size, format);
}

void KelWarp_MainClose() {
    KelWarp_CubeCamera.reset();
    KelWarp_FaceRegions.reset();
}

void KelWarp_SetProjection(std::int32_t p_Width, std::int32_t p_Height) {
    SetCameraScreen(p_Width, p_Height, KelWarp_Focale * Pi / 180.0f);
}

void KelWarp_Draw(CBitmap* p_Surface) {
    if (p_Surface == nullptr) return;
    const std::int32_t n = KelSpw_GetNbSpw();
    KelWarp_SaveFaceAreas(n);
    KelSpr_SetSurface(p_Surface);
    KelWarp_SpwAnimate(n);
    KelWarp_Context.SetDestination(p_Surface);
    KelWarp_Context.SetClipRect(CPixelRect(0, 0, static_cast<std::int32_t>(p_Surface->m_Width) - 1,
                                           static_cast<std::int32_t>(p_Surface->m_Height) - 1));
    KelWarp_Context.SetZBuffer(nullptr);
    KelWarp_Context.Begin();
    CBitmap* faces[CWarpCube::FaceCount];
    for (int face = 0; face < CWarpCube::FaceCount; ++face)
        faces[face] = KelWarp_Faces[face];
    KelWarp_Cube.Draw(KelWarp_Camera, faces);
    KelWarp_Context.End();
    KelWarp_RestoreFaceAreas(n);
    KelSpw_RandomAnims(n);
}

CMemorySurface* KelWarp_GetFaces() {
    return KelWarp_FaceSurfaces;
}

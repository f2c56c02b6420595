// The per-frame animation work on the warp view's own cameras, faces, regions and save surface.
#include "game/warp/camera.h"
#include "game/warp/regions.h"
#include "game/warp/spwdraw.h"
#include "game/warp/warpview.h"

std::vector<KelSpw_FaceWrite> KelWarp_SpwWrites;

namespace {

KelSpw_View WarpView() {
    KelSpw_View view;
    view.camera = &KelWarp_Camera;
    view.cubeCamera = KelWarp_CubeCamera.get();
    view.regions = KelWarp_FaceRegions.get();
    for (std::int32_t face = 0; face < KelSpw_FaceCount; ++face)
        view.faces[face] = KelWarp_Faces[face];
    view.save = &KelWarp_SaveSurface;
    return view;
}

// Before the warp view's start-up, and after its close, there is nothing to draw on.
bool Ready(const KelSpw_View& p_View) {
    return p_View.cubeCamera != nullptr && p_View.regions != nullptr && p_View.faces[0] != nullptr &&
           p_View.faces[0]->m_Pixels != nullptr;
}

} // namespace

std::int32_t KelWarp_SaveFaceAreas(std::int32_t p_Count) {
    const KelSpw_View view = WarpView();
    return Ready(view) ? KelSpw_SaveFaceAreas(p_Count, view) : 0;
}

std::int32_t KelWarp_SpwAnimate(std::int32_t p_Count) {
    KelSpw_View view = WarpView();
    KelWarp_SpwWrites.clear();
    view.writes = &KelWarp_SpwWrites;
    return Ready(view) ? KelSpw_Animate(p_Count, view) : -1;
}

std::int32_t KelWarp_RestoreFaceAreas(std::int32_t p_Count) {
    const KelSpw_View view = WarpView();
    return Ready(view) ? KelSpw_RestoreFaceAreas(p_Count, view) : 0;
}

// The warp view: its resources (camera, cube camera, six faces, renderer context, face regions,
// save surface), one pass of main-loop mode 3, entering and reloading a view, the drawing of
// the panorama with its animations into any surface and the centre cursor.
#pragma once

#include "framework/bitmap.h"
#include "framework/camera.h"
#include "framework/cstring.h"
#include "game/warp/wam.h"
#include "game/warp/warpcube.h"
#include "media/warprender/warpcontext.h"

#include <cstdint>
#include <memory>

class CFaceRegions;

// The six-face camera and the face regions, for the face size WarpRes: made by MainInit, gone
// after MainClose.
extern std::unique_ptr<CCubeCamera> KelWarp_CubeCamera;
extern std::unique_ptr<CFaceRegions> KelWarp_FaceRegions;
extern CWarpContext KelWarp_Context;
extern CWarpCube KelWarp_Cube;
// The cube faces, WarpRes x WarpRes in the display's face format, and the six pointers to them
// in face order.
extern CMemorySurface KelWarp_FaceSurfaces[CWarpCube::FaceCount];
extern CMemorySurface* KelWarp_Faces[CWarpCube::FaceCount];
// Where the animations' face areas are saved: WarpRes wide, 2 x WarpRes high at start.
extern CMemorySurface KelWarp_SaveSurface;

// Game start (after the display is open) and end; both again around a display-mode change.
void KelWarp_MainInit();
void KelWarp_MainClose();
// The faces and the save surface made again, empty, in the display's pixel format.
void KelWarp_CreateFaceSurfaces();
// The camera's centre, viewport and field of view (KelWarp_Focale) for a screen of that size.
void KelWarp_SetProjection(std::int32_t p_Width, std::int32_t p_Height);
// One pass of main-loop mode 3; always true (quitting goes through the quit path).
bool KelWarp_continue();
// The after-click pass of a left click: the scenario's control pass and timers.
void KelWarp_EndClic();
// The view change found pending at the end of a pass without a next view.
void KelWarp_NoNextVue();
// Enters a view: faces, orientation, animations, ambient sounds, per-view hooks.
void KelWarp_EnterVue(wam_vue* p_Vue);
// Reloads the current view's faces and animations; the angles become the target angles.
void KelWarp_ReloadVue(float p_Heading, float p_Pitch);
// Draws the panorama with its view animations into the surface (locked by the caller). While the
// camera, the faces, the animations drawn into them and the display settings stay as they were,
// the picture drawn last is copied instead of resampling the faces again.
// With p_Kept, the caller promises that the surface shows the picture drawn last but within
// that area (inclusive pixels): a kept picture is then restored there only.
enum class KelWarp_Drawn {
    Unkept,    // drawn, and not kept for the next pass
    Resampled, // drawn whole from the faces, and kept
    Copied,    // the kept picture copied whole
    Restored,  // the kept picture copied within p_Kept only
};
KelWarp_Drawn KelWarp_Draw(CBitmap* p_Surface, const CPixelRect* p_Kept = nullptr);
// To be called by whatever writes into the faces other than the view animations (a view's
// faces loaded, the faces made again): the next KelWarp_Draw resamples them.
void KelWarp_FacesChanged();
// The object in hand, the centre cross and the animated centre cursor.
void KelWarp_UpdateCursor();
// The six face surfaces, in face order.
CMemorySurface* KelWarp_GetFaces();
// The name and id of the view last entered.
CString KelWarp_GetVueName();
std::int32_t KelWarp_GetLastVueId();

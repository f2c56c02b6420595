// What the game kernel calls of the warp view and the navigation: the camera, the
// re-alignment, the click zones, the scenario's waits and the view animations' frame tables.
#pragma once

#include "framework/cstring.h"
#include "framework/math3d.h"
#include "game/warp/bruitages.h"
#include "game/warp/camera.h"
#include "game/warp/nav.h"
#include "game/warp/wam.h"
#include "game/warp/warpview.h"
#include "game/warp/z3d.h"

#include <cstdint>

class CBitmap;

// The current view (null without one); changed only by KelWam_SetCurrentVue.
extern wam_vue* current_vue;
// The current place: the first place of the loaded world file.
extern wam_lieu* KelNav_Place;
// The view to enter at the pending view change, or null.
extern wam_vue* KelNav_NextVue;
// The pending view change is to be performed at the end of the current warp frame.
extern std::int32_t KelNav_ChangeNow;
// The view animation clicked for the pending move, -1 for none.
extern std::int32_t KelWarp_SpwClic;

// Loads the world file of that name (a file that cannot be loaded ends the game); the current
// view is forgotten and KelNav_Place becomes the file's first place.
void KelWam_Load(const CString& p_Name);
// Whether the world file of that name, read from where KelWam_Load reads it, loads and has view
// p_Vue in its first place (the place a load enters); the loaded world stays as it is.
bool KelWam_HasVue(const CString& p_Name, std::int32_t p_Vue);
// LASTVUE := the previous view's id, current_vue := the view, VUE := its id.
void KelWam_SetCurrentVue(wam_vue* p_Vue);
// Forgets the current view with its click zones and a pending view change, as a world file's
// load does; the world file stays loaded.
void KelWam_ForgetVue();
// The camera heading or pitch at once (radians).
void KelWarp_SetAngleXNow(float p_Heading);
void KelWarp_SetAngleYNow(float p_Pitch);
// The target angles (radians) of the next re-alignment.
void KelWarp_SetTargetAngles(float p_Heading, float p_Pitch);
// Starts a re-alignment towards the angles: 0 when no turn is needed.
std::int32_t KelWarp_InitRecalage(float p_Heading, float p_Pitch);

// Non-zero while a camera re-alignment runs; the turning step stores KelWarp_Recalage's result.
extern std::int32_t KelNav_Recalage;
// Set by the turning step when a re-alignment ends.
extern std::uint8_t KelNav_RecalageDone;
// The current view's click zones (null without a view) and the zone under the screen centre.
extern wam_zclic* KelNav_ZoneList;
extern wam_zclic* KelNav_CentreZone;
// The name given to the last KelWam_Load.
CString KelWam_GetWamName();
// The file of the last KelWam_Load, as errors name it ("Datas\wam\x.wam").
CString KelWam_GetWamPath();
// The current view's name, "" without a view.
CString KelNav_GetVueName();
// Id and kind of the click zone under the screen centre, 0 when none.
std::int32_t KelNav_GetCentreZoneId();
std::int32_t KelNav_GetCentreZoneKind();

// The scenario's waits, tested at the start of every warp frame; -1 means no wait.
struct KelWarp_Waits {
    std::int32_t owner = -1;
    std::int32_t anim = -1;
    std::int32_t flag = -1;
    std::uint8_t recalage = 0;
};
extern KelWarp_Waits KelWarp_WaitState;

// Heading and pitch, in radians, of the direction under the screen centre.
void KelWarp_GetAngles(float& p_Heading, float& p_Pitch);
// Turn about the vertical axis, or tilt about the camera's horizontal axis, in radians.
void KelWarp_TurnX(float p_Angle);
void KelWarp_TurnY(float p_Angle);
// The warp field of view in degrees.
void KelWarp_SetFocale(float p_Degrees);
// One 1/25 s step of the running re-alignment: 0 once it has finished.
std::int32_t KelWarp_Recalage();
// Keeps the camera orientation for the save file; the kept orientation; sets the camera's
// rotation relative to the root node and keeps it.
void KelWarp_SaveOrientation();
CQuaternion KelWarp_GetOrientation();
void KelWarp_SetOrientation(const CQuaternion& p_Orientation);

// The warp camera, whose node holds the view orientation.
CCamera& KelWarp_GetCamera();

// What the game kernel calls of the warp view and the navigation: the camera, the
// re-alignment, the click zones, the scenario's waits and the view animations' frame tables.
#pragma once

#include "warp/wam.h"

#include <cstdint>

// Non-zero while a camera re-alignment runs; the turning step stores KelWarp_Recalage's result.
extern std::int32_t KelNav_Recalage;
// Set by the turning step when a re-alignment ends.
extern std::uint8_t KelNav_RecalageDone;
// The current view's click zones (null without a view) and the zone under the screen centre.
extern wam_zclic* KelNav_ZoneList;
extern wam_zclic* KelNav_CentreZone;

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
// Keeps the camera orientation for the save file.
void KelWarp_SaveOrientation();

// The first zone of the list whose polygon holds the direction under screen point (x, y).
wam_zclic* z3d_cherche_zone(wam_zclic* p_List, std::int32_t p_X, std::int32_t p_Y);
// One log line per ambient sound of the current view.
void KelBruitages_Dump();

// Add or remove a frame number in the frame table of an owner's view animation.
void AddSpwToFrameTab(std::int32_t p_OwnerId, std::int32_t p_Frame);
void SubSpwToFrameTab(std::int32_t p_OwnerId, std::int32_t p_Frame);

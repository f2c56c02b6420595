// The navigation of the warp view: the loaded world file, its current place and view, the click
// zones under the screen centre, clicks turned into scenario variables and moves, and the view
// change that waits for the end of the camera re-alignment.
#pragma once

#include "framework/cstring.h"
#include "game/warp/wam.h"

#include <cstdint>

// Capacity of the pending world-file name (names are short, "hoggar.wam").
constexpr std::int32_t KelWam_NameSize = 260;
// The world file to load at the pending view change: null, or KelWam_PendingWamName.
extern char KelWam_PendingWamName[KelWam_NameSize];
extern char* KelWam_PendingWam;
// The view to enter in that world file.
extern std::int32_t KelWam_PendingVueId;
// The view from which a world change was asked through a destination, 0 otherwise.
extern std::int32_t KelWam_DepartVueId;

// Start-up and shut-down: the target angles, the flags and the view pointers cleared.
void KelNav_MainInit();
void KelNav_MainClose();
// The click handler of a warp frame: the zone under the screen centre becomes scenario
// variables and a move, a link followed or a zone handed to the puzzle hook.
void KelNav_GereClic();
// Starts the move through a view zone: next view, departure and arrival angles, re-alignment.
void KelNav_GoVue(wam_zclic* p_Zone);
// Follows the link of the current view whose zone is this one.
void KelNav_GoLien(wam_zclic* p_Zone);
// Moves to view p_VueId of world file p_Name: through the current view's destination to that
// view when there is one (the load waits for the change), else at once.
void KelWam_ChangeVue(const CString& p_Name, std::int32_t p_VueId);
// The zone's kind is reported to the scenario (below 88888).
bool KelWam_IsClicZone(const wam_zclic* p_Zone);

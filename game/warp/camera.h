// The warp camera: the player's gaze in the cube panorama, its turns, the smooth re-alignment
// before a move, the rotation lock and the orientation kept in save games.
//
// Heading and pitch are those of z3d_vect_angles: turning by a about the world's vertical axis
// changes the heading by -a; tilting by a about the camera's own horizontal axis changes the
// pitch by -a.
#pragma once

#include "framework/camera.h"

#include <cstdint>

// The camera at the cube's centre; its node (under CTransform::Root) carries the orientation.
extern CCamera KelWarp_Camera;
// The field of view in degrees (76 at start).
extern float KelWarp_Focale;
// While set, TurnX, TurnY, SetAngleXNow and SetAngleYNow do nothing.
extern std::uint8_t KelWarp_RotationLock;
// Heading then pitch (radians) that the camera takes when the next view is entered.
extern float KelWarp_TargetAngles[2];
// The orientation kept for save games: x, y, z, w of the world rotation.
extern CQuaternion KelWarp_SavedOrientation;

void KelWarp_LockRotation();
void KelWarp_UnlockRotation();
// Puts the camera back to its start state: identity orientation, 76 degrees, unlocked, no
// re-alignment running, saved orientation (0, 0, 0, 1). The projection is left as it is.
void KelWarp_ResetCamera();

// Turns the camera's world direction towards p_Node's pitch, keeping the warp heading.
void KelWarp_OrientationVerticaleCaleeSur(const CTransform& p_Node);
// Levels the camera, keeping its heading.
void KelWarp_Horizontalize();

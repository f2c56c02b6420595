// The warp camera and its re-alignment. The re-alignment walks a straight line in (heading,
// pitch): it accelerates by pi/900 a step up to pi/90 (2 degrees) a step and brakes uniformly
// over the last 15 degrees (the last 40 per cent of a turn shorter than 25 degrees).
#include "game/warp/camera.h"
#include "game/warp/warp_testing.h"

#include "game/kernel/display.h"
#include "game/kernel/log.h"
#include "game/warp/warp.h"
#include "game/warp/warpview.h"
#include "game/warp/z3d.h"

#include <cmath>

// The one warp camera; KelBruitages_Play reads its transform through KelWarp_GetCamera to place
// the listener.
CCamera KelWarp_Camera;

CCamera& KelWarp_GetCamera() {
    return KelWarp_Camera;
}
// The field of view in degrees; KelWarp_SetFocale converts it to radians for the camera.
float KelWarp_Focale = 76.0f;
// Nonzero blocks KelWarp_TurnX, KelWarp_TurnY and both SetAngle*Now. It does not block the
// re-alignment, KelWarp_SetOrientation or the vertical fixes, which set the rotation directly.
std::uint8_t KelWarp_RotationLock = 0;
// Heading and pitch as given to KelWarp_SetTargetAngles; this file only stores and clears them.
float KelWarp_TargetAngles[2] = {0.0f, 0.0f};
// This is not the live rotation: only KelWarp_SaveOrientation and KelWarp_SetOrientation change
// it, so turns made since then are not in KelWarp_GetOrientation.
CQuaternion KelWarp_SavedOrientation;

namespace {

constexpr float Pi = 3.1415927f;
constexpr float TopSpeed = Pi / 90.0f;       // 2 degrees a step
constexpr float TopSpeedAfter = Pi / 18.0f;  // reached after 10 degrees
constexpr float BrakeDistance = Pi / 12.0f;  // 15 degrees
constexpr float EndThreshold = Pi / 1800.0f; // 0.1 degree
constexpr float Acceleration = Pi / 900.0f;  // (pi/90)^2 / (2 pi/18)
constexpr CVector3 WorldVertical{0.0f, 1.0f, 0.0f};
constexpr CVector3 OwnHorizontal{1.0f, 0.0f, 0.0f};
// Used as the up vector when LookAlong builds a rotation from a direction.
constexpr CVector3 LookUp{0.0f, -1.0f, 0.0f};

// The running re-alignment, radians: the differences to turn, the distance, the distance done,
// the speed per step, the braking point and the end threshold.
struct Realignment {
    float dh = 0.0f;
    float dp = 0.0f;
    float distance = 0.0f;
    float travelled = 0.0f;
    float speed = 0.0f;
    float brakeFrom = 0.0f;
    float end = 0.0f;
};
// The single running re-alignment. While it is zeroed, travelled equals distance, so
// KelWarp_Recalage turns nothing until KelWarp_InitRecalage fills it.
Realignment Turn;

// Heading turns go about the world's vertical, so they never tilt the view; pitch turns go about
// the camera's own horizontal axis.
void TurnXAlways(float p_Angle) {
    KelWarp_Camera.Transform().Rotate(CTransform::Root, CQuaternion(WorldVertical, p_Angle));
}

void TurnYAlways(float p_Angle) {
    KelWarp_Camera.Transform().Rotate(&KelWarp_Camera.Transform(), CQuaternion(OwnHorizontal, p_Angle));
}

// The node's +z axis in world space.
CVector3 Forward(const CTransform& p_Node) {
    return p_Node.GetRotation(CTransform::Root).Rotate(CVector3(0.0f, 0.0f, 1.0f));
}

// Rebuilds the rotation from the direction alone, so any roll is dropped.
void LookAlong(const CVector3& p_Direction) {
    KelWarp_Camera.Transform().SetRotation(CTransform::Root, CQuaternion(p_Direction, LookUp));
}

} // namespace

void KelWarp_GetAngles(float& p_Heading, float& p_Pitch) {
    // The ray through the screen centre, just in front of the camera, is turned into world space
    // and read as heading and pitch.
    const CVector3 v =
        KelWarp_Camera.Unproject(static_cast<float>(KelDisplay_GetScreenWidth() / 2),
                                 static_cast<float>(KelDisplay_GetScreenHeight() / 2), 0.0001f);
    const CMatrix3 m = CMatrix3::FromQuaternion(KelWarp_Camera.Transform().GetRotation(CTransform::Root));
    const CVector3 d = m.Transform(v);
    z3d_vect_angles(d.x, d.y, d.z, p_Heading, p_Pitch);
}

void KelWarp_TurnX(float p_Angle) {
    if (KelWarp_RotationLock == 0) TurnXAlways(p_Angle);
}

void KelWarp_TurnY(float p_Angle) {
    if (KelWarp_RotationLock == 0) TurnYAlways(p_Angle);
}

void KelWarp_SetAngleXNow(float p_Heading) {
    if (KelWarp_RotationLock != 0) return;
    // Replaces the whole rotation with a heading-only one, so the pitch becomes 0.
    KelWarp_Camera.Transform().SetRotation(CTransform::Root, CQuaternion(WorldVertical, p_Heading));
}

void KelWarp_SetAngleYNow(float p_Pitch) {
    // A relative turn by p_Pitch through KelWarp_TurnY, not a set pitch.
    KelWarp_TurnY(p_Pitch);
}

void KelWarp_SetFocale(float p_Degrees) {
    KelWarp_Focale = p_Degrees;
    KelWarp_Camera.SetFov(p_Degrees * Pi / 180.0f, -1, -1, 0, 0);
}

void KelWarp_LockRotation() {
    KelWarp_RotationLock = 1;
}

void KelWarp_UnlockRotation() {
    KelWarp_RotationLock = 0;
}

void KelWarp_SetTargetAngles(float p_Heading, float p_Pitch) {
    KelWarp_TargetAngles[0] = p_Heading;
    KelWarp_TargetAngles[1] = p_Pitch;
}

std::int32_t KelWarp_InitRecalage(float p_Heading, float p_Pitch) {
    float h0 = 0.0f;
    float p0 = 0.0f;
    KelWarp_GetAngles(h0, p0);
    Turn.dp = p_Pitch - p0;
    Turn.dh = p_Heading - h0;
    // The heading difference is brought into [-pi, pi] so the turn goes the short way: going from
    // 170 to -170 degrees gives 20 degrees, not -340.
    if (Turn.dh < -Pi) Turn.dh += 2.0f * Pi;
    if (Turn.dh > Pi) Turn.dh -= 2.0f * Pi;
    // Both axes move together along a straight line of this length, and each step turns the same
    // share of dh and dp.
    Turn.distance = std::sqrt(Turn.dh * Turn.dh + Turn.dp * Turn.dp);
    Turn.travelled = 0.0f;
    Turn.speed = 0.0f;
    Turn.end = Turn.distance - EndThreshold;
    Turn.brakeFrom = Turn.distance - BrakeDistance;
    if (Turn.distance < EndThreshold) {
        // Nothing to turn: a later step must not divide by this distance.
        Turn.travelled = Turn.distance;
        return 0;
    }
    // For a short turn, braking starts at 15/25 of the way: a 10-degree turn brakes from 6 degrees
    // on.
    if (Turn.distance < BrakeDistance + TopSpeedAfter)
        Turn.brakeFrom = Turn.distance * BrakeDistance / (BrakeDistance + TopSpeedAfter);
    return 1;
}

std::int32_t KelWarp_Recalage() {
    // A step after the end (or before any start) turns nothing.
    if (!(Turn.travelled < Turn.distance)) return 0;
    const float before = Turn.travelled;
    if (Turn.travelled >= Turn.brakeFrom) {
        // Braking takes off v*v/(2*remaining), the constant deceleration that would stop exactly
        // at the end. If the speed goes negative, travelled is set so that adding the speed lands
        // on distance.
        Turn.speed = Turn.speed - Turn.speed * Turn.speed / (2.0f * (Turn.distance - Turn.travelled));
        if (Turn.speed < 0.0f) Turn.travelled = Turn.distance - Turn.speed;
    } else if (Turn.speed < TopSpeed) {
        // The speed grows by pi/900 each step, 0.2 degrees on the first, until it reaches
        // TopSpeed, then stays there.
        Turn.speed = Turn.speed + Acceleration;
    }
    Turn.travelled = Turn.travelled + Turn.speed;
    // Within 0.1 degree of the end, or below zero, the step snaps to the end, so every finishing
    // step assigns distance exactly and the test below can compare for equality.
    if (Turn.travelled < 0.0f || Turn.travelled > Turn.end) Turn.travelled = Turn.distance;
    // f is this step's share of the whole turn. The angles are applied negated, through the Always
    // turns, so the rotation lock has no effect here.
    const float f = (Turn.travelled - before) / Turn.distance;
    TurnXAlways(-f * Turn.dh);
    TurnYAlways(-f * Turn.dp);
    return Turn.travelled == Turn.distance ? 0 : 1;
}

void KelWarp_SaveOrientation() {
    KelWarp_SavedOrientation = KelWarp_Camera.Transform().GetRotation(CTransform::Root);
}

void KelWarp_SetOrientation(const CQuaternion& p_Orientation) {
    KelWarp_Camera.Transform().SetRotation(CTransform::Root, p_Orientation);
    KelWarp_SavedOrientation = p_Orientation;
}

CQuaternion KelWarp_GetOrientation() {
    return KelWarp_SavedOrientation;
}

void KelWarp_OrientationVerticaleCaleeSur(const CTransform& p_Node) {
    // Keeps the camera's heading and takes the node's pitch: a camera looking along (1, 0, 0) and
    // a node along (0, 0.6, 0.8) give n (1, 0, 0), l 0.8 and u (0.8, 0.6, 0).
    const CVector3 c = Forward(p_Node);
    KelDebug_Log("KelWarp_OrientationVerticaleCaleeSur : Camera Vect : (%.4f;%.4f;%.4f)", c.x, c.y, c.z);
    const CVector3 w = Forward(KelWarp_Camera.Transform());
    KelDebug_Log("KelWarp_OrientationVerticaleCaleeSur : Ancien Warp Vect : (%.4f;%.4f;%.4f)", w.x, w.y, w.z);
    // Looking straight up or down leaves no heading to keep: the orientation stays.
    CVector3 n(w.x, 0.0f, w.z);
    if (n.LengthSquared() == 0.0f) return;
    n.Normalize();
    const float l = std::sqrt(c.x * c.x + c.z * c.z);
    const CVector3 u(l * n.x, c.y, l * n.z);
    KelDebug_Log("KelWarp_OrientationVerticaleCaleeSur : Niou Warp Vect : (%.4f;%.4f;%.4f)", u.x, u.y, u.z);
    // A zero node direction leaves the orientation unchanged.
    if (u.LengthSquared() == 0.0f) return;
    LookAlong(u);
}

void KelWarp_Horizontalize() {
    KelDebug_Log("KelWarp_Horizontalize demandé");
    const CVector3 w = Forward(KelWarp_Camera.Transform());
    // Dropping the vertical part keeps the heading with pitch and roll at 0; looking straight up
    // or down leaves the orientation unchanged.
    const CVector3 level(w.x, 0.0f, w.z);
    if (level.LengthSquared() == 0.0f) return;
    LookAlong(level);
}

void KelWarp_ResetCamera() {
    // The target angles are left as they are; KelWarp_ResetCameraState clears them as well.
    KelWarp_Camera.Transform().SetRotation(CTransform::Root, CQuaternion());
    KelWarp_SetFocale(76.0f);
    KelWarp_RotationLock = 0;
    KelWarp_SavedOrientation = CQuaternion();
    Turn = Realignment{};
}

void KelWarp_ResetCameraState() {
    // Takes KelWarp_SetProjection off the display's mode-change handlers before resetting.
    KelDisplay_RemoveModeChangeHandler(&KelWarp_SetProjection);
    KelWarp_ResetCamera();
    KelWarp_TargetAngles[0] = KelWarp_TargetAngles[1] = 0.0f;
}

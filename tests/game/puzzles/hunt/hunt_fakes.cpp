// Recording fakes of the hunting units' own peers.
#include "tests/game/puzzles/hunt/hunt_fakes.h"

#include "framework/cstring.h"
#include "game/kernel/display.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/sprite/kelspr.h"
#include "game/ui/interfacejeu.h"
#include "game/warp/camera.h"
#include "game/warp/warp.h"

#include <cmath>

namespace hunt_fakes {

// The single recorder for every fake here; Recording() hands the same object to the shared unit
// fakes.
Recorder rec;

// Resets the recorder to its defaults: paleo.wam, width 800, zero angles, rotation unlocked and no
// missing banks.
void Reset() {
    rec = Recorder{};
    unit_fakes::ResetScenario();
    KelMouse_RightClick = 0;
    KelMain_InputFrozen = 0;
}

// Starts from a plain division, then steps one float at a time toward the value whose product with
// Factor equals the degrees, for at most 64 steps; if that count runs out, the last value is
// returned.
float Radians(float p_Degrees) {
    constexpr float Factor = 57.29747f;
    float r = p_Degrees / Factor;
    for (int i = 0; i < 64 && r * Factor != p_Degrees; ++i)
        r = std::nextafter(r, r * Factor < p_Degrees ? 1e9f : -1e9f);
    return r;
}

// The angles are stored in radians, so KelWarp_GetAngles answers them as the camera would.
void Aim(float p_HeadingDegrees, float p_PitchDegrees) {
    rec.heading = Radians(p_HeadingDegrees);
    rec.pitch = Radians(p_PitchDegrees);
}

} // namespace hunt_fakes

using hunt_fakes::rec;
using unit_fakes::Call;

unit_fakes::UnitRecorder& unit_fakes::Recording() {
    return rec;
}
// The list is built once, on the first call; every later call returns the same reference.
const std::vector<std::string>& unit_fakes::Names() {
    static const std::vector<std::string> names = {
        "RIEN",
        // objects
        "PAL_LANCE", "PAL_CAILLOU", "PAL_CERF", "PAL_AVROCH", "PAL_CHEVAL", "PAL_BOUQUETIN", "PAL_GERBEOURS",
        "PAL_GERBEOURS2", "PAL_FLYINGSALMON", "PAL_FLYINGSALMON2", "PAL_LOUP_BLANC", "PAL_LOUP_GRIS",
        "PAL_LOUP_NOIR", "PAL_LOUP_MARRON", "PAL_LOUP_JAUNE", "PAL_BLANC_COMBAT_G", "PAL_BLANC_COMBAT_D",
        "PAL_BLANC_SOUMIS_G", "PAL_BLANC_SOUMIS_D", "PAL_GRIS_COMBAT_G", "PAL_GRIS_COMBAT_D",
        "PAL_GRIS_SOUMIS_G", "PAL_GRIS_SOUMIS_D", "PAL_NOIR_COMBAT_G", "PAL_NOIR_COMBAT_D",
        "PAL_NOIR_SOUMIS_G", "PAL_NOIR_SOUMIS_D", "PAL_MARRON_COMBAT_G", "PAL_MARRON_COMBAT_D",
        "PAL_MARRON_SOUMIS_G", "PAL_JAUNE_COMBAT_G", "PAL_JAUNE_COMBAT_D", "PAL_JAUNE_SOUMIS_G",
        "PAL_JAUNE_SOUMIS_D",
        // characters
        "PAL_OURS", "PAL_TIGRE"};
    return names;
}

// The name comes from rec.wam, which is paleo.wam unless a test changes it.
CString KelWam_GetWamName() {
    return CString(rec.wam.c_str());
}

// The input, the hand and the gaze.
std::uint8_t KelMouse_RightClick = 0;
std::uint8_t KelMain_InputFrozen = 0;
// Records the call and zeroes OBJETENMAIN, so a test can see the hand emptied.
void KelInterfaceJeu_ClearObjetEnMain() {
    Call("KelInterfaceJeu_ClearObjetEnMain");
    unit_fakes::Var("OBJETENMAIN") = 0;
}
void KelWarp_GetAngles(float& p_Heading, float& p_Pitch) {
    p_Heading = rec.heading;
    p_Pitch = rec.pitch;
}
void KelWarp_LockRotation() {
    Call("KelWarp_LockRotation");
    rec.rotationLocked = true;
}
void KelWarp_UnlockRotation() {
    Call("KelWarp_UnlockRotation");
    rec.rotationLocked = false;
}

// The display and the sprite banks.
std::int32_t KelDisplay_GetWindowWidth() {
    return rec.windowWidth;
}
// The height stays 600 whatever width the recorder holds.
std::int32_t KelDisplay_GetScreenHeight() {
    return 600;
}
void KelDisplay_LockSurface() {
    Call("KelDisplay_LockSurface");
}
void KelDisplay_UnlockSurface() {
    Call("KelDisplay_UnlockSurface");
}
CString KelFile_GetSprPath(const CString& p_Name) {
    return p_Name;
}
// The open is recorded first; a name listed in missingBanks yields an empty CString, and any other
// name is returned unchanged.
CString KelSpr_OpenBank(const CString& p_Name) {
    Call(std::string("KelSpr_OpenBank(") + p_Name.c_str() + ")");
    if (rec.missingBanks.count(p_Name.c_str()) != 0) return CString();
    return p_Name;
}
void KelSpr_CloseBank(const CString& p_Name) {
    Call(std::string("KelSpr_CloseBank(") + p_Name.c_str() + ")");
}
// Records the bank, sprite number and position; the trailing float is ignored.
void KelSpr_Aff(const CString& p_Bank, std::int32_t n, std::int32_t x, std::int32_t y, float) {
    Call(std::string("KelSpr_Aff(") + p_Bank.c_str() + "," + std::to_string(n) + "," + std::to_string(x) +
         "," + std::to_string(y) + ")");
}

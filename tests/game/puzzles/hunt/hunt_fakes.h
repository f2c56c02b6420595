// Recording fakes of what the hunting units call besides the shared ones: the world file's name,
// the gaze, the hand, the display and the sprite banks.
#pragma once

#include "tests/game/puzzles/common/unit_fakes.h"
#include "tests/support/manual_clock.h"

#include <cstdint>
#include <set>
#include <string>

namespace hunt_fakes {

struct Recorder : unit_fakes::UnitRecorder {
    std::string wam = "paleo.wam";
    std::int32_t windowWidth = 800;
    std::set<std::string> missingBanks;
    float heading = 0.0f; // radians, what the gaze answers
    float pitch = 0.0f;
    bool rotationLocked = false;
};
extern Recorder rec;

using unit_fakes::CallsStarting;
using unit_fakes::Count;
using unit_fakes::CountLog;
using unit_fakes::Var;

// Empties the recorder, variables, flags, the view-animation table and the input flags.
void Reset();
inline std::int32_t ObjetId(const char* p_Name) {
    return unit_fakes::NameId(p_Name);
}
inline std::int32_t PersoId(const char* p_Name) {
    return unit_fakes::NameId(p_Name);
}
// Appends a view animation: owner kind, owner id, position among its owner's animations.
inline std::int32_t AddEntry(std::int32_t p_Kind, std::int32_t p_Owner, std::int32_t p_Position,
                             std::int32_t p_Shown = 1) {
    return unit_fakes::AddEntry(p_Kind, p_Owner, p_Shown, p_Position);
}
// The radians whose product by the units' degree factor is exactly the degrees given.
float Radians(float p_Degrees);
// Aims the gaze, in degrees.
void Aim(float p_HeadingDegrees, float p_PitchDegrees);

} // namespace hunt_fakes

// Recording fakes of what the hunting units call: scenario state and commands, name tables, the
// gaze, the view-animation table, the hand, the display and the sprite banks.
#pragma once

#include "tests/support/manual_clock.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace hunt_fakes {

struct Recorder {
    std::vector<std::string> calls; // "RunOneCommand((PlaySound=201))", "KelSpr_Aff(Lance800.spr,3)"
    std::vector<std::string> log;   // KelError_Log and KelDebug_Log lines
    std::string wam = "paleo.wam";
    std::int32_t windowWidth = 800;
    std::set<std::string> missingBanks;
    float heading = 0.0f; // radians, what the gaze answers
    float pitch = 0.0f;
    bool rotationLocked = false;
};
extern Recorder rec;

// Empties the recorder, variables, flags and the view-animation table.
void Reset();
std::int32_t& Var(const char* p_Name);
// Ids in the fake's name tables (characters and objects share the numbering of one list, so an
// object and a character never have the same id); an unknown name is recorded as fatal.
std::int32_t ObjetId(const char* p_Name);
std::int32_t PersoId(const char* p_Name);
// Appends a view animation to the table: owner kind, owner id, position among its owner's
// animations; returns its index.
std::int32_t AddEntry(std::int32_t p_Kind, std::int32_t p_Owner, std::int32_t p_Position,
                      std::int32_t p_Shown = 1);
// The radians whose product by the units' degree factor is exactly the degrees given.
float Radians(float p_Degrees);
// Aims the gaze, in degrees.
void Aim(float p_HeadingDegrees, float p_PitchDegrees);
std::vector<std::string> CallsStarting(const std::string& p_Prefix);
std::size_t Count(const std::string& p_Call);
std::size_t CountLog(const std::string& p_Fragment);

} // namespace hunt_fakes

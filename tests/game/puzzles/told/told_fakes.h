// Recording fakes of what the star room, the hub, Rhea and the market guard call: scenario state
// and commands, name tables, voices and effects, subtitles, frame tables and view animations.
#pragma once

#include "tests/game/puzzles/common/unit_fakes.h"
#include "tests/support/manual_clock.h"

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace told_fakes {

// Thrown by the fake KelError_Quit: the game would end.
struct GameQuit : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Recorder : unit_fakes::UnitRecorder {
    std::int32_t loop = 3;
    std::set<std::string> playing;                         // sounds playing
    std::set<std::string> missingSounds;                   // sounds that do not load
    std::map<std::int32_t, std::set<std::int32_t>> frames; // object id -> its frame table
    std::string subtitle;
    float angleDame = 0.0f, angleMons = 0.0f;
    bool rotationLocked = false;
    float turned = 0.0f; // radians turned by KelWarp_TurnX
    std::set<std::string> missingBanks;
};
extern Recorder rec;

void Reset();
using unit_fakes::AddEntry;
using unit_fakes::CallsStarting;
using unit_fakes::Count;
using unit_fakes::CountLog;
using unit_fakes::Var;
inline std::int32_t ObjetId(const char* p_Name) {
    return unit_fakes::NameId(p_Name);
}
inline std::int32_t PersoId(const char* p_Name) {
    return unit_fakes::NameId(p_Name);
}
// The voice file of a dialogue line, as the fake tables name it.
std::string Voice(std::int32_t p_Dialogue, std::int32_t p_Line);

} // namespace told_fakes

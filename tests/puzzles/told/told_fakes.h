// Recording fakes of what the star room, the hub, Rhea and the market guard call: scenario state
// and commands, name tables, voices and effects, subtitles, frame tables and view animations.
#pragma once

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

struct Recorder {
    std::vector<std::string> calls; // "RunOneCommand((Dial=251))", "KelSound_PlaySfx(v216_1.apc)"
    std::vector<std::string> log;   // KelError_Log ("erreur: ...") and KelDebug_Log lines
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
std::int32_t& Var(const char* p_Name);
std::int32_t ObjetId(const char* p_Name);
std::int32_t PersoId(const char* p_Name);
// A view animation entry of an owner at a position among its animations; returns its index.
std::int32_t AddEntry(std::int32_t p_Kind, std::int32_t p_Owner, std::int32_t p_Shown = 1,
                      std::int32_t p_Position = 0);
std::vector<std::string> CallsStarting(const std::string& p_Prefix);
std::size_t Count(const std::string& p_Call);
std::size_t CountLog(const std::string& p_Fragment);
// The voice file of a dialogue line, as the fake tables name it.
std::string Voice(std::int32_t p_Dialogue, std::int32_t p_Line);

} // namespace told_fakes

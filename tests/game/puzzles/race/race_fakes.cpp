// The recording display and the game's fakes of the race tests.
#include "tests/game/puzzles/race/race_fakes.h"

#include "framework/cstring.h"
#include "game/kernel/display.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/log.h"
#include "game/sound/sound.h"
#include "game/puzzles/licorne_display.h"

#include <cstdarg>
#include <cstdio>

namespace race_fakes {

// The one recorder every fake below writes into: the log lines, the sounds asked for and the
// screen size the display fakes report.
Recorder rec;

// Resets the recorder to a default-constructed one and puts the cursor back at the origin, so that
// no log line, sound or cursor place carries over from one test to the next.
void Reset() {
    rec = Recorder{};
    KelMouse_X = KelMouse_Y = 0;
}

// Counts only lines equal to p_Line as a whole; a line that merely contains it is not counted. An
// empty log gives 0.
std::size_t CountLog(const std::string& p_Line) {
    std::size_t count = 0;
    for (const std::string& line : rec.log)
        count += line == p_Line ? 1 : 0;
    return count;
}

// Returns the index of the first matching line at or after p_From, or -1 when there is none; a
// p_From at or past the end gives -1 at once.
std::int64_t FindLog(const std::string& p_Line, std::size_t p_From) {
    for (std::size_t i = p_From; i < rec.log.size(); ++i)
        if (rec.log[i] == p_Line) return static_cast<std::int64_t>(i);
    return -1;
}

// Column or row -1 stands for no node and maps to FarAway. Otherwise, with nodes 10 apart: column
// 3, row 6 gives (30, 0, 0), and row 7, the pawns' rest row, gives z -15.
CVector3 RecordingScene::GetNodePosition(std::int32_t p_Column, std::int32_t p_Row) const {
    if (p_Column == -1 || p_Row == -1) return licorne::FarAway;
    if (p_Row == 7) return {10.0f * static_cast<float>(p_Column), 0.0f, -15.0f};
    return {10.0f * static_cast<float>(p_Column), 0.0f, 10.0f * static_cast<float>(6 - p_Row)};
}

void RecordingScene::SetPionPosition(std::int32_t p_Beacon, const CVector3& p_Position) {
    pawns.at(static_cast<std::size_t>(p_Beacon)) = p_Position;
}

void RecordingScene::SetPionScale(std::int32_t p_Beacon, float p_Scale) {
    pawnScales.at(static_cast<std::size_t>(p_Beacon)) = p_Scale;
}

// Only the first time the unicorn is placed at FarAway is recorded; x and z alone are compared, so
// y plays no part.
void RecordingScene::SetLicornePosition(const CVector3& p_Position) {
    unicorn = p_Position;
    if (farAwayAtStep < 0 && p_Position.x == licorne::FarAway.x && p_Position.z == licorne::FarAway.z)
        farAwayAtStep = steps;
}

// The race sets the unicorn's frame once per fixed step, so this counter doubles as the step
// count.
void RecordingScene::SetLicorneFrame(std::int32_t p_Animation, std::int32_t) {
    ++steps;
    unicornAnimation = p_Animation;
}

std::int32_t RecordingScene::GetLicorneFrameCount(std::int32_t p_Animation) const {
    return unicornFrames.at(static_cast<std::size_t>(p_Animation));
}

void RecordingScene::SetTribeteFrame(std::int32_t p_Animation, std::int32_t) {
    tribeteAnimation = p_Animation;
}

std::int32_t RecordingScene::GetTribeteFrameCount(std::int32_t p_Animation) const {
    return tribeteFrames.at(static_cast<std::size_t>(p_Animation));
}

} // namespace race_fakes

using race_fakes::rec;

std::int32_t KelMouse_X = 0;
std::int32_t KelMouse_Y = 0;

// Formats into a 512-byte buffer, so vsnprintf cuts longer text to 511 characters before it is
// recorded.
void KelDebug_Log(const char* p_Format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, p_Format);
    std::vsnprintf(text, sizeof text, p_Format, arguments);
    va_end(arguments);
    rec.log.emplace_back(text);
}

std::int32_t KelDisplay_GetScreenWidth() {
    return rec.width;
}
std::int32_t KelDisplay_GetScreenHeight() {
    return rec.height;
}

// Sound paths are "sfx/" followed by the name: "a.apc" gives "sfx/a.apc".
CString KelFile_GetSfxPath(const CString& p_Name) {
    return CString("sfx/") + p_Name;
}
// Loading reads nothing and always reports success.
bool KelSound_LoadSfx(const CString&, std::int32_t, std::int32_t) {
    return true;
}
// Records the name it was given, then always reports success.
bool KelSound_PlaySfx(const CString& p_Name) {
    rec.sounds.emplace_back(p_Name.c_str());
    return true;
}

void KelLicorne_ReloadSprBank() {}
void CPuzzleLicorne_Initialize() {}

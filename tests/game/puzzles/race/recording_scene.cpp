// The recording board of the race tests.
#include "tests/game/puzzles/race/recording_scene.h"

namespace race_scene {

// Examples: column 4, row 2 gives (40, 0, 40); row 0 gives z 60; row 6 gives z 0. A -1 in either
// the column or the row sends the place to FarAway.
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

// Once the step is set, later trips to FarAway leave farAwayAtStep unchanged. The comparison uses
// only x and z.
void RecordingScene::SetLicornePosition(const CVector3& p_Position) {
    unicorn = p_Position;
    if (farAwayAtStep < 0 && p_Position.x == licorne::FarAway.x && p_Position.z == licorne::FarAway.z)
        farAwayAtStep = steps;
}

// The frame number is ignored; only the animation shown is kept.
void RecordingScene::SetLicorneFrame(std::int32_t p_Animation, std::int32_t) {
    ++steps;
    unicornAnimation = p_Animation;
}

// at() throws std::out_of_range for an animation outside 0 to 3, rather than reading past the
// array.
std::int32_t RecordingScene::GetLicorneFrameCount(std::int32_t p_Animation) const {
    return unicornFrames.at(static_cast<std::size_t>(p_Animation));
}

void RecordingScene::SetTribeteFrame(std::int32_t p_Animation, std::int32_t) {
    tribeteAnimation = p_Animation;
}

// Same bounds as the unicorn's: at() throws for an animation outside 0 to 3.
std::int32_t RecordingScene::GetTribeteFrameCount(std::int32_t p_Animation) const {
    return tribeteFrames.at(static_cast<std::size_t>(p_Animation));
}

} // namespace race_scene

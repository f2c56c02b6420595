// The unicorn race's 3D scene as the race logic sees it: a board on a regular grid that records
// where the race puts the pawns, the unicorn and the Tribete.
#pragma once

#include "game/puzzles/licorne.h"

#include <array>
#include <cstdint>

namespace race_scene {

// Nodes on a regular grid 10 units apart: column c at x = 10c, row r at z = 10(6 - r); the pawns'
// rest places (row 7) at z = -15.
class RecordingScene final : public LicorneScene {
public:
    CVector3 GetNodePosition(std::int32_t p_Column, std::int32_t p_Row) const override;
    void SetPionPosition(std::int32_t p_Beacon, const CVector3& p_Position) override;
    void SetPionScale(std::int32_t p_Beacon, float p_Scale) override;
    void SetLicornePosition(const CVector3& p_Position) override;
    CVector3 GetLicornePosition() const override { return unicorn; }
    void SetLicorneHeading(float p_Radians) override { unicornHeading = p_Radians; }
    void SetLicorneFrame(std::int32_t p_Animation, std::int32_t p_Frame) override;
    std::int32_t GetLicorneFrameCount(std::int32_t p_Animation) const override;
    void SetTribetePosition(const CVector3& p_Position) override { tribete = p_Position; }
    CVector3 GetTribetePosition() const override { return tribete; }
    void SetTribeteHeading(float p_Radians) override { tribeteHeading = p_Radians; }
    void SetTribeteFrame(std::int32_t p_Animation, std::int32_t p_Frame) override;
    std::int32_t GetTribeteFrameCount(std::int32_t p_Animation) const override;

    std::array<std::int32_t, 4> unicornFrames{20, 20, 16, 16};
    std::array<std::int32_t, 4> tribeteFrames{20, 20, 20, 0};
    CVector3 unicorn, tribete;
    float unicornHeading = 0.0f, tribeteHeading = 0.0f;
    std::array<CVector3, 4> pawns{};
    std::array<float, 4> pawnScales{};
    std::int32_t steps = 0;             // SetLicorneFrame calls: one a step
    std::int32_t unicornAnimation = -1; // shown
    std::int32_t tribeteAnimation = -1;
    std::int32_t farAwayAtStep = -1; // the first step the unicorn was sent away
};

} // namespace race_scene

// The unicorn race's 3D display: a painted board with its depth image, and over it the unicorn,
// the Tribete and the four pawns drawn through the module's own rasteriser and mesh renderer. The
// node positions come from the dummies of a fourth scene, which also holds the camera.
#pragma once

#include "framework/bitmap.h"
#include "framework/math3d.h"
#include "game/puzzles/licorne.h"

#include <array>
#include <cstdint>
#include <memory>

class CDbScene;

// One-time set-up at game start-up; a second call throws.
void CPuzzleLicorne_Initialize();
// The size of the display that last opened or drew (0 before): 3D scenes size their camera by it.
std::int32_t CPuzzleLicorne_GetWidth();
std::int32_t CPuzzleLicorne_GetHeight();

class CPuzzle_Licorne {
public:
    static constexpr std::int32_t Columns = 11;
    static constexpr std::int32_t NodeRows = 8;

    // Throws when the module is not initialised.
    CPuzzle_Licorne(std::int32_t p_Width, std::int32_t p_Height);
    ~CPuzzle_Licorne();
    CPuzzle_Licorne(const CPuzzle_Licorne&) = delete;
    CPuzzle_Licorne& operator=(const CPuzzle_Licorne&) = delete;

    // Loads the four scenes, the background and its depth, and reads the node table.
    bool Open();
    // One frame into the destination; p_MovingPawn is the beacon being moved, or -1.
    void Display(CBitmap& p_Destination, std::int32_t p_Camera, std::int32_t p_MovingPawn);

    void SetLicornePosition(float p_X, float p_Y, float p_Z);
    void SetLicornePosition(const CVector3& p_Position);
    CVector3 GetLicornePosition() const;
    void SetLicorneHeading(float p_Radians);
    void SetLicorneFrame(std::int32_t p_Animation, std::int32_t p_Frame);
    std::int32_t GetLicorneFrameCount(std::int32_t p_Animation) const;
    void SetTribetePosition(float p_X, float p_Y, float p_Z);
    void SetTribetePosition(const CVector3& p_Position);
    CVector3 GetTribetePosition() const;
    void SetTribeteHeading(float p_Radians);
    void SetTribeteFrame(std::int32_t p_Animation, std::int32_t p_Frame);
    std::int32_t GetTribeteFrameCount(std::int32_t p_Animation) const;

    void SetPionPosition(std::int32_t p_Beacon, const CVector3& p_Position);
    // A scale of exactly 0 stands for 1.
    void SetPionScale(std::int32_t p_Beacon, float p_Scale);
    // The node table; either index -1 gives the far-away point.
    CVector3 GetNodePosition(std::int32_t p_Column, std::int32_t p_Row) const;

    // The pawn's object name by beacon index; empty outside 0..3.
    static const char* PionName(std::int32_t p_Beacon);
    CDbScene* Scene(std::int32_t p_Index) const { return m_Scenes[static_cast<std::size_t>(p_Index)].get(); }

private:
    std::int32_t m_Width;
    std::int32_t m_Height;
    CMemorySurface m_Background;
    CMemorySurface m_BackgroundDepth;
    CMemorySurface m_WorkingDepth;
    std::array<std::unique_ptr<CDbScene>, 4> m_Scenes;
    std::array<std::array<CVector3, NodeRows>, Columns> m_Nodes{};
};

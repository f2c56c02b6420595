// One character speaking in a dialogue: its stand poses, the textures and materials they share,
// and the eye images that make it blink and glance aside.
#pragma once

#include "framework/bitmap.h"
#include "framework/cstring.h"
#include "game/scene3d/morph_mesh.h"
#include "game/scene3d/scene_records.h"

#include <array>
#include <cstdint>
#include <map>

class CMeshRenderer;

class CSpeaker {
public:
    enum EyeImage { EyesOpen, EyesYf, EyesYmf, EyesYd, EyesYg, EyeImageCount };

    CSpeaker() = default;
    // A copy is made of an empty speaker as it goes into a dialogue's table: it takes the name and
    // the eye state. Tables, poses and eye images are not shared, since materials and poses point
    // into their own speaker's tables; the copy starts with none of them.
    CSpeaker(const CSpeaker& p_Other);
    CSpeaker& operator=(const CSpeaker&) = delete;

    void SetName(const CString& p_Name) { m_Name = p_Name; }
    const CString& GetName() const { return m_Name; }

    // Loads stand pose p_Stand (from 1). False only for stand 0; a pose without a file is no
    // error and stays absent.
    bool Load(std::int32_t p_Stand);
    std::int32_t GetFrameCount(std::int32_t p_Stand) const;
    std::int32_t GetCameraCount(std::int32_t p_Stand) const;
    CCamera* GetCamera(std::int32_t p_Stand, std::int32_t p_Number);
    // One timed step of the eyes, then the pose's animation frame.
    void UpdateEyes(std::int32_t p_Stand, std::uint32_t p_Frame);
    void ComputeMorph(std::int32_t p_Stand, std::int32_t p_Variant, const float* p_Weights);
    void Draw(CMeshRenderer& p_Renderer, std::int32_t p_Stand, std::int32_t p_Camera);

    std::int32_t GetEyeState() const { return m_EyeState; }
    float GetEyeTimer() const { return m_EyeTimer; }
    const CMemorySurface& GetEyeImage(EyeImage p_Image) const { return m_EyeImages[p_Image]; }
    // The texture the eye images are shown in; null before a pose was loaded.
    CTexture* GetEyeTexture();
    TextureTable& Textures() { return m_Textures; }
    // The loaded pose of that stand, null when absent.
    CMorphMesh* Pose(std::int32_t p_Stand);
    const CMorphMesh* Pose(std::int32_t p_Stand) const;

private:
    void ShowEyes(EyeImage p_Image);

    CString m_Name;
    TextureTable m_Textures;
    MaterialTable m_Materials;
    std::array<CMemorySurface, EyeImageCount> m_EyeImages;
    std::map<std::int32_t, CMorphMesh> m_Stands;
    std::int32_t m_EyeState = 0;
    float m_EyeTimer = 0.0f;
};

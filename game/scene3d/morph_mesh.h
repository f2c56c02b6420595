// A speaking character's stand pose: its head and body from one scene file, the node animation
// that moves them, its cameras and the mouth shapes that lip-sync blends into the head.
#pragma once

#include "framework/camera.h"
#include "framework/cstring.h"
#include "render3d/scene_object.h"
#include "game/scene3d/scene_records.h"
#include "media/scene/tracks.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class CMeshRenderer;

// The suffixes of the morph targets that the nine mouth weights pull toward; the last names the
// starting shape.
inline constexpr std::array<const char*, 9> MorphSuffixes = {"-s", "-i", "-a", "-e",   "-o",
                                                             "-w", "-n", "-p", "-base"};

// The texture the last stand-pose load left for the speaker's eyes: its code + ".tga".
extern CString CMorphMesh_EyeTextureName;

class CMorphMesh {
public:
    CMorphMesh() = default;
    // Meshes, objects and tracks point into each other: a pose is never copied, only created
    // empty in place and loaded there.
    CMorphMesh(const CMorphMesh&) = delete;
    CMorphMesh& operator=(const CMorphMesh&) = delete;

    // Reads the pose; the caller's texture and material tables are filled only when empty.
    // False when already loaded or when the file does not open.
    bool Load(const CString& p_Path, TextureTable& p_Textures, MaterialTable& p_Materials);
    void SetFrame(std::uint32_t p_Frame);
    // Blends the base head toward the mouth shapes; null weights restore the base shape.
    void ComputeMorph(std::int32_t p_Variant, const float* p_Weights);
    // Draws the base head through camera p_Camera (from 1) on the caller's renderer.
    void Draw(CMeshRenderer& p_Renderer, std::int32_t p_Camera);

    std::int32_t GetFrameCount() const;
    std::int32_t GetCameraCount() const { return static_cast<std::int32_t>(m_Cameras.size()); }
    // Camera p_Number from 1; null when not loaded or out of range.
    CCamera* GetCamera(std::int32_t p_Number);

    bool IsLoaded() const { return m_Loaded; }
    const CString& GetName() const { return m_Name; }
    const CSceneObject* GetBaseObject() const { return m_Base; }
    const std::map<CString, std::vector<CVector3>>& GetMorphTargets() const { return m_MorphTargets; }

private:
    bool m_Loaded = false;
    CString m_Name;
    MeshTable m_Meshes;
    CObjectGroup m_Group;
    std::map<CString, SplineTrack> m_Tracks;
    TrackList<SplineTrack> m_TrackList;
    std::map<CString, std::vector<CVector3>> m_MorphTargets;
    std::vector<CCamera> m_Cameras;
    CSceneObject* m_Base = nullptr;
};

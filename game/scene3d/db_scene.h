// A 3D scene from one scene file, drawn through a camera of the caller's choice and animated by
// up to four animations from further scene files.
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

// The rectangle of a camera's viewport.
struct ViewRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

class CDbScene {
public:
    static constexpr std::int32_t SlotCount = 4;

    CDbScene() = default;
    CDbScene(const CDbScene&) = delete;
    CDbScene& operator=(const CDbScene&) = delete;

    // False when already loaded or when the file does not open.
    bool Load(const CString& p_Path);
    // Adds an animation's tracks to slot 0..3 (another slot is refused and logged).
    bool LoadAnimation(const CString& p_Path, std::int32_t p_Slot);
    void SetFrame(std::int32_t p_Slot, std::uint32_t p_Frame);
    void Draw(CMeshRenderer& p_Renderer, CCamera p_Camera);
    // The body objects of that name only.
    void DrawObject(CMeshRenderer& p_Renderer, CCamera p_Camera, const char* p_Name);
    CCamera GetCamera(std::int32_t p_Index) const;
    std::uint32_t GetFrameCount(std::int32_t p_Slot) const;
    // The first body object of that name, else the first body object; null for an empty body.
    CSceneObject* FindObject(const char* p_Name);

    bool IsLoaded() const { return m_Loaded; }
    const CObjectGroup& GetBody() const { return m_Body; }
    const CObjectGroup& GetSkeleton() const { return m_Skeleton; }
    // The groups whose roots place the whole scene.
    CObjectGroup& Body() { return m_Body; }
    CObjectGroup& Skeleton() { return m_Skeleton; }

private:
    struct Slot {
        std::map<CString, LinearTrack> tracks;
        TrackList<LinearTrack> skeletonTracks;
        TrackList<LinearTrack> bodyTracks;
        std::uint32_t frameCount = 0;
    };

    void DrawObjects(CMeshRenderer& p_Renderer, CCamera& p_Camera, const char* p_Name);

    bool m_Loaded = false;
    MeshTable m_Meshes;
    CObjectGroup m_Body;
    CObjectGroup m_Skeleton;
    std::array<Slot, SlotCount> m_Slots;
    TextureTable m_Textures;
    MaterialTable m_Materials;
    std::vector<CCamera> m_Cameras;
};

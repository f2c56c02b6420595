// 3D scenes: loading, animation slots, drawing and object lookup.
#include "game/scene3d/db_scene.h"

#include "game/kernel/file.h"
#include "game/kernel/log.h"
#include "game/puzzles/licorne_display.h"
#include "render3d/mesh_renderer.h"
#include "media/scene/dbfile.h"
#include "game/scene3d/scene_file.h"

#include <algorithm>

// Tables are built in dependency order: materials refer to textures and meshes to materials. The
// objects are then split into body and skeleton by the node predicate, and skinned meshes are
// bound to bones only after both groups are linked.
bool CDbScene::Load(const CString& p_Path) {
    // LoadAnimation also sets m_Loaded, so a Load after any successful LoadAnimation is refused as
    // well.
    if (m_Loaded) return false;
    KelFileHandle file = KelFile_Open(p_Path, 1);
    if (file == nullptr) return false;
    LogSceneLoadRule();
    KelDebug_Log("Loading %s", p_Path.c_str());
    CDbFile db;
    SceneFile_Load(file, db);

    FillTextureTable(db, m_Textures, SceneTexturePixelFormat());
    FillMaterialTable(db, m_Materials, m_Textures);
    FillMeshTable(db, m_Meshes, m_Materials);
    LinkObjects(db, nullptr, m_Meshes, m_Body, IsNotSkeletonNode);
    LinkObjects(db, nullptr, m_Meshes, m_Skeleton, IsSkeletonNode);
    for (CSceneObject& object : m_Body.m_Objects)
        if (object.m_Mesh != nullptr) object.m_Mesh->BindToBones(object.m_Node, m_Skeleton.m_Objects);

    // A display not sized yet must not make the camera divide by zero.
    CCamera camera;
    SetViewCamera(camera, std::max(CPuzzleLicorne_GetWidth(), 1), std::max(CPuzzleLicorne_GetHeight(), 1));
    // A file without that camera keeps the template's view as it stands.
    const auto record = db.m_Cameras.find("Camera01");
    if (record != db.m_Cameras.end()) ApplyDbCamera(record->second, camera);
    // Only Load adds a camera, and it runs at most once, so a loaded scene holds one camera at
    // index 0; GetCamera gives a default camera for any other index.
    m_Cameras.push_back(camera);

    KelFile_Close(&file);
    m_Loaded = true;
    LogSceneLoadRule();
    return true;
}

bool CDbScene::LoadAnimation(const CString& p_Path, std::int32_t p_Slot) {
    if (p_Slot < 0 || p_Slot >= SlotCount) {
        KelDebug_Log("CDbScene::LoadAnimation() : slot %d hors de 0..3 (%s)", p_Slot, p_Path.c_str());
        return false;
    }
    KelFileHandle file = KelFile_Open(p_Path, 1);
    if (file == nullptr) return false;
    LogSceneLoadRule();
    KelDebug_Log("Loading Animtion %s", p_Path.c_str());
    CDbFile db;
    SceneFile_Load(file, db);

    Slot& slot = m_Slots[static_cast<std::size_t>(p_Slot)];
    for (const auto& [key, trackRecord] : db.m_Tracks) {
        // try_emplace keeps the first track of each key: loading a second file into the same slot
        // only adds keys the slot does not hold yet.
        const auto [entry, inserted] = slot.tracks.try_emplace(key);
        if (inserted) entry->second.FromRecord(trackRecord);
    }
    LinkTracks(db, nullptr, slot.tracks, slot.bodyTracks, IsNotSkeletonNode);
    LinkTracks(db, nullptr, slot.tracks, slot.skeletonTracks, IsSkeletonNode);
    // The slot's length is that of its first track in key order; other tracks may differ.
    slot.frameCount = slot.tracks.empty() ? 0 : slot.tracks.begin()->second.m_FrameCount;
    KelDebug_Log("Animation %d : %u frames", p_Slot, slot.frameCount);

    KelFile_Close(&file);
    // Setting the flag here lets DrawObjects draw, and makes any later Load refuse.
    m_Loaded = true;
    LogSceneLoadRule();
    return true;
}

void CDbScene::SetFrame(std::int32_t p_Slot, std::uint32_t p_Frame) {
    if (p_Slot < 0 || p_Slot >= SlotCount) return;
    const Slot& slot = m_Slots[static_cast<std::size_t>(p_Slot)];
    // A scene without skeleton objects is animated through its body nodes; otherwise the skeleton
    // tracks move the bones and the skinned meshes follow them.
    if (m_Skeleton.m_Objects.empty())
        ApplyTracks(m_Body, slot.bodyTracks, p_Frame);
    else
        ApplyTracks(m_Skeleton, slot.skeletonTracks, p_Frame);
}

void CDbScene::DrawObjects(CMeshRenderer& p_Renderer, CCamera& p_Camera, const char* p_Name) {
    if (!m_Loaded) return;
    for (const CSceneObject& object : m_Body.m_Objects) {
        if (object.m_Mesh == nullptr) continue;
        if (p_Name != nullptr && !(object.m_Name == p_Name)) continue;
        // Unskinned meshes are drawn at their own node, skinned ones posed by the whole skeleton
        // group.
        if (m_Skeleton.m_Objects.empty())
            p_Renderer.DrawInstance(p_Camera, object.m_Node, *object.m_Mesh);
        else
            p_Renderer.DrawMesh(p_Camera, m_Skeleton, *object.m_Mesh, 0x1100000, 0);
    }
}

void CDbScene::Draw(CMeshRenderer& p_Renderer, CCamera p_Camera) {
    DrawObjects(p_Renderer, p_Camera, nullptr);
}

void CDbScene::DrawObject(CMeshRenderer& p_Renderer, CCamera p_Camera, const char* p_Name) {
    DrawObjects(p_Renderer, p_Camera, p_Name);
}

CCamera CDbScene::GetCamera(std::int32_t p_Index) const {
    if (p_Index < 0 || static_cast<std::size_t>(p_Index) >= m_Cameras.size()) return CCamera();
    return m_Cameras[static_cast<std::size_t>(p_Index)];
}

std::uint32_t CDbScene::GetFrameCount(std::int32_t p_Slot) const {
    if (p_Slot < 0 || p_Slot >= SlotCount) return 0;
    return m_Slots[static_cast<std::size_t>(p_Slot)].frameCount;
}

CSceneObject* CDbScene::FindObject(const char* p_Name) {
    if (m_Body.m_Objects.empty()) return nullptr;
    for (CSceneObject& object : m_Body.m_Objects)
        if (object.m_Name == p_Name) return &object;
    // An unknown name falls back to the first body object rather than null, so callers get null
    // only for an empty body.
    return &m_Body.m_Objects.front();
}

// Stand poses of a speaking character: loading, animation, mouth blending and drawing.
#include "game/scene3d/morph_mesh.h"
#include "game/scene3d/scene3d_testing.h"

#include "game/kernel/config.h"
#include "game/kernel/file.h"
#include "framework/debugstream.h"
#include "game/kernel/log.h"
#include "render3d/mesh_renderer.h"
#include "media/scene/dbfile.h"
#include "game/scene3d/scene_file.h"
#include "game/scene3d/dialogue_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

CString CMorphMesh_EyeTextureName;

namespace {

// The skipped weight is logged once a process.
bool ReportedNoRest = false;

// The blending steps run on every drawn frame of a dialogue: they go to the debug output only,
// never to the log.
__attribute__((format(printf, 1, 2))) void Trace(const char* p_Format, ...) {
    char line[512];
    va_list args;
    va_start(args, p_Format);
    std::vsnprintf(line, sizeof line, p_Format, args);
    va_end(args);
    DebugOut << line << '\n';
}

// The two characters six before the last '.', 'd' or 'b' of the path: "mesh\hhs2.db" gives "hh".
CString CharacterCode(const CString& p_Path) {
    const int last = p_Path.ReverseFindOneOf(".db", p_Path.Length() - 1);
    return p_Path.Mid(last - 6, 2);
}

} // namespace

bool CMorphMesh::Load(const CString& p_Path, TextureTable& p_Textures, MaterialTable& p_Materials) {
    if (m_Loaded) return false;
    KelFileHandle file = KelFile_Open(p_Path, 1);
    if (file == nullptr) return false;

    LogSceneLoadRule();
    KelDebug_Log("Loading %s", p_Path.c_str());
    m_Name = CharacterCode(p_Path);
    CMorphMesh_EyeTextureName = m_Name + ".tga";

    CDbFile db;
    // A refused pose leaves no handle open.
    SceneFile_Load(file, db);

    FillTextureTable(db, p_Textures, SceneTexturePixelFormat(), CMorphMesh_EyeTextureName);
    FillMaterialTable(db, p_Materials, p_Textures);
    FillMeshTable(db, m_Meshes, p_Materials);
    LinkObjects(db, nullptr, m_Meshes, m_Group, IsCharacterNode);
    for (const auto& [key, record] : db.m_Tracks) {
        const auto [entry, inserted] = m_Tracks.try_emplace(key);
        if (inserted) entry->second.FromRecord(record);
    }
    LinkTracks(db, nullptr, m_Tracks, m_TrackList, IsCharacterNode);

    const auto morphing = db.m_Tracks.find("morphing");
    if (morphing != db.m_Tracks.end()) {
        for (const DbMorphTarget& target : morphing->second.morphTargets)
            m_MorphTargets.try_emplace(target.name, CopyMorphTarget(target));
    }

    // Cameras "-c1" to "-c9" of the code, up to the first one missing.
    CCamera camera;
    // A view not sized yet must not make the camera divide by zero.
    SetViewCamera(camera, std::max(CDialogue::GetViewWidth(), 1), std::max(CDialogue::GetViewHeight(), 1));
    for (char digit = '1'; digit <= '9'; ++digit) {
        const auto record = db.m_Cameras.find(m_Name + "-c" + digit);
        if (record == db.m_Cameras.end()) break;
        ApplyDbCamera(record->second, camera);
        m_Cameras.push_back(camera);
    }

    for (CSceneObject& object : m_Group.m_Objects) {
        if (object.m_Mesh == nullptr) continue;
        KelDebug_Log("Meshe : %s", object.m_Mesh->m_Name.c_str());
        if (std::string(object.m_Mesh->m_Name.c_str()).find("-base") != std::string::npos) m_Base = &object;
    }
    for (const SplineTrack* track : m_TrackList)
        if (track != nullptr) KelDebug_Log("Animation : %s", track->m_Name.c_str());
    for (const auto& [name, positions] : m_MorphTargets)
        KelDebug_Log("Morphing : %s", name.c_str());

    KelFile_Close(&file);
    m_Loaded = true;
    LogSceneLoadRule();
    return true;
}

void CMorphMesh::SetFrame(std::uint32_t p_Frame) {
    if (m_Loaded) ApplyTracks(m_Group, m_TrackList, p_Frame);
}

void CMorphMesh::ComputeMorph(std::int32_t p_Variant, const float* p_Weights) {
    std::int32_t variant = p_Variant;
    if (m_Name == "hh" && KelConfig_Humeur != 0) variant += 4;
    const CString suffix = variant == 0 ? CString("-base") : CString("-h") + CString(variant);
    Trace("ComputeMorph : %s", suffix.c_str());
    if (!m_Loaded || m_Base == nullptr || m_Base->m_Mesh == nullptr) return;
    CRenderMesh& mesh = *m_Base->m_Mesh;

    if (p_Weights == nullptr) {
        mesh.SetPositions(m_MorphTargets[m_Name + "-base"]);
        return;
    }

    // Each share is what the later steps leave of the blend; the last step, toward the starting
    // shape, takes back what the earlier shares added.
    float shares[9];
    float rests[9];
    for (int i = 0; i < 8; ++i) {
        float later = 0.0f;
        for (int k = i + 1; k < 9; ++k)
            later += p_Weights[k];
        rests[i] = 1.0f - later;
        shares[i] = rests[i] == 0.0f ? 0.0f : p_Weights[i] / rests[i];
    }
    rests[8] = 1.0f;
    shares[8] = p_Weights[8];

    const CString start = m_Name + suffix;
    Trace("PlayMorphingKey : *%s*", start.c_str());
    mesh.SetPositions(m_MorphTargets[start]);
    for (int i = 0; i < 9; ++i) {
        if (p_Weights[i] == 0.0f) continue;
        const CString key = i < 8 ? m_Name + MorphSuffixes[static_cast<std::size_t>(i)] : start;
        Trace("\t\tPlayMorphingKey : %s %f ", key.c_str(), static_cast<double>(shares[i]));
        // Later weights adding up to exactly 1 leave nothing to share out: the division has no
        // finite result, and the positions it gave would leave the rasteriser's number range.
        if (rests[i] == 0.0f) {
            if (!ReportedNoRest) {
                KelDebug_Log("ComputeMorph : %s skipped, the later weights add up to 1", key.c_str());
                ReportedNoRest = true;
            }
            continue;
        }
        mesh.BlendPositions(m_MorphTargets[key], shares[i]);
    }
}

void CMorphMesh::Draw(CMeshRenderer& p_Renderer, std::int32_t p_Camera) {
    if (!m_Loaded || m_Base == nullptr || m_Base->m_Mesh == nullptr) return;
    if (p_Camera < 1 || p_Camera > GetCameraCount()) return;
    p_Renderer.DrawInstance(m_Cameras[static_cast<std::size_t>(p_Camera - 1)], m_Base->m_Node,
                            *m_Base->m_Mesh);
}

std::int32_t CMorphMesh::GetFrameCount() const {
    return m_Tracks.empty() ? 0 : static_cast<std::int32_t>(m_Tracks.begin()->second.m_FrameCount);
}

CCamera* CMorphMesh::GetCamera(std::int32_t p_Number) {
    if (!m_Loaded || p_Number < 1 || p_Number > GetCameraCount()) return nullptr;
    return &m_Cameras[static_cast<std::size_t>(p_Number - 1)];
}

void CMorphMesh_ResetState() {
    CMorphMesh_EyeTextureName = CString();
    ReportedNoRest = false;
}

// Building a scene's records from a parsed scene file.
#include "game/scene3d/scene_records.h"

#include "framework/fpconvert.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/log.h"

#include <cstring>
#include <numbers>
#include <set>
#include <string>
#include <string_view>

namespace {

// The byte at bit offset p_Shift, scaled to 0..1: 0xFF gives 1.0 and 0x80 about 0.502.
float ByteToFloat(std::uint32_t p_Word, int p_Shift) {
    return static_cast<float>((p_Word >> p_Shift) & 0xFF) * (1.0f / 255.0f);
}

// A colour word 0xAARRGGBB as four floats.
Color4 WordToColour(std::uint32_t p_Word) {
    // Alpha comes from the top byte but goes last: 0xFF336699 gives 0.2, 0.4, 0.6 and 1.0.
    return {ByteToFloat(p_Word, 16), ByteToFloat(p_Word, 8), ByteToFloat(p_Word, 0), ByteToFloat(p_Word, 24)};
}

// The walk shared by object and track linking: each accepted node is handed to p_Visit, depth
// first in key order, each before its children; p_Visit returns false to end the walk.
class NodeWalk {
public:
    // Children are grouped under their parent's name, each list in m_Nodes key order. A node whose
    // parent name matches no node is neither a root nor anyone's child, so no walk reaches it.
    explicit NodeWalk(const CDbFile& p_File) {
        for (const auto& [key, node] : p_File.m_Nodes)
            if (!node.parentName.IsEmpty()) m_Children[node.parentName].push_back(&node);
        for (const auto& [key, node] : p_File.m_Nodes)
            if (node.parentName.IsEmpty()) m_Roots.push_back(&node);
    }

    // With a start node only its descendants are offered, never the start itself. A root or child
    // that fails the test is not visited, but its children are still walked.
    template <class Visit> void Run(const DbNodeRecord* p_Start, const NodeTest& p_Test, Visit p_Visit) {
        if (p_Start != nullptr) {
            Below(p_Start, p_Test, p_Visit);
            return;
        }
        for (const DbNodeRecord* root : m_Roots) {
            if (p_Test(*root) && !p_Visit(*root)) return;
            if (!Below(root, p_Test, p_Visit)) return;
        }
    }

private:
    // A node without a name is no one's parent: an empty parent name means none.
    const std::vector<const DbNodeRecord*>* ChildrenOf(const DbNodeRecord* p_Node) const {
        if (p_Node->name.IsEmpty()) return nullptr;
        const auto found = m_Children.find(p_Node->name);
        return found == m_Children.end() ? nullptr : &found->second;
    }

    // Iterative, so a long chain of nodes cannot exhaust the stack; a node already on the path
    // (repeated names can close a loop) is not entered again.
    template <class Visit> bool Below(const DbNodeRecord* p_Start, const NodeTest& p_Test, Visit& p_Visit) {
        struct Level {
            const DbNodeRecord* node;
            const std::vector<const DbNodeRecord*>* children;
            std::size_t next;
        };
        std::vector<Level> path{{p_Start, ChildrenOf(p_Start), 0}};
        std::set<const DbNodeRecord*> onPath{p_Start};
        while (!path.empty()) {
            Level& level = path.back();
            // A node leaves the path once its children are done. A node whose parent's name is
            // shared by several nodes is therefore reached once under each of them.
            if (level.children == nullptr || level.next == level.children->size()) {
                onPath.erase(level.node);
                path.pop_back();
                continue;
            }
            // The index moves on before descending, so on return the walk carries on with the next
            // sibling.
            const DbNodeRecord* child = (*level.children)[level.next++];
            if (onPath.contains(child)) continue;
            if (p_Test(*child) && !p_Visit(*child)) return false;
            onPath.insert(child);
            path.push_back({child, ChildrenOf(child), 0});
        }
        return true;
    }

    // Keyed by parent name.
    std::map<CString, std::vector<const DbNodeRecord*>> m_Children; // in key order
    std::vector<const DbNodeRecord*> m_Roots;
};

bool Contains(const CString& p_Text, const char* p_Part) {
    return std::string_view(p_Text.c_str()).find(p_Part) != std::string_view::npos;
}

template <class Track>
void LinkTrackList(const CDbFile& p_File, const DbNodeRecord* p_Parent,
                   const std::map<CString, Track>& p_Tracks, TrackList<Track>& p_List,
                   const NodeTest& p_Test) {
    NodeWalk(p_File).Run(p_Parent, p_Test, [&](const DbNodeRecord& p_Node) {
        // One entry for each accepted node, null where no track has its name. A walk with the same
        // file, start and test as LinkObjects therefore lines each track up with its object by
        // position.
        if (p_List.size() >= kMaxGroupObjects) return false;
        const auto found = p_Tracks.find(p_Node.name);
        p_List.push_back(found == p_Tracks.end() ? nullptr : &found->second);
        return true;
    });
}

template <class Track>
void ApplyTrackList(CObjectGroup& p_Group, const TrackList<Track>& p_Tracks, std::uint32_t p_Frame) {
    // The frame number is used directly as the track time.
    const float time = static_cast<float>(p_Frame);
    auto track = p_Tracks.begin();
    // Tracks and objects are paired by position, and pairing stops at the end of the shorter list.
    for (auto object = p_Group.m_Objects.begin();
         object != p_Group.m_Objects.end() && track != p_Tracks.end(); ++object, ++track)
        if (*track != nullptr) (*track)->Apply(time, object->m_Node, 31);
}

} // namespace

// --- Textures --------------------------------------------------------------------------------

CPixelFormat TexturePixelFormat(const CPixelFormat& p_Screen) {
    CPixelFormat format = p_Screen;
    // A 24-bit screen gives 32-bit textures; any other depth keeps the screen's format.
    if (p_Screen.m_BitsPerPixel == 24) format.SetById(PIXFMT_X8R8G8B8);
    return format;
}

CPixelFormat SceneTexturePixelFormat() {
    CPixelFormat screen;
    KelDisplay_GetScreenPixelFormat(screen);
    // Before a window is open (tools, tests) textures take the 32-bit layout.
    if (screen.m_BitsPerPixel == 0) screen.SetById(PIXFMT_X8R8G8B8);
    return TexturePixelFormat(screen);
}

void LoadSceneTexture(const CString& p_Name, CTexture& p_Texture, const CPixelFormat& p_Format) {
    // An unreadable texture still leaves an image: one white pixel in the same format.
    if (KelFile_LoadTgaFile(KelFile_GetMapPath(p_Name), p_Texture.m_Image, p_Format)) return;
    KelError_Log("LoadSceneTexture() : la texture %s est illisible, remplacée par un blanc.", p_Name.c_str());
    MakeWhitePlaceholder(p_Texture.m_Image, p_Format);
}

void MakeWhitePlaceholder(CMemorySurface& p_Image, const CPixelFormat& p_Format) {
    p_Image.Create(1, 1, p_Format, 0, 1);
    CSoftwareLock lock(p_Image, CBitmap::WriteLock);
    const std::uint32_t white = MakePixel(p_Format, 0xFFFFFFFF);
    // Only as many bytes of the packed white word as one pixel holds are copied, and never more
    // than four.
    std::memcpy(p_Image.m_Pixels, &white, std::min<std::size_t>(p_Image.BytesPerPixel(), 4));
}

void FillTextureTable(const CDbFile& p_File, TextureTable& p_Textures, const CPixelFormat& p_Format,
                      const CString& p_SkipImage) {
    // A table already filled by an earlier load is kept as it is, so later scenes sharing it load
    // no new textures.
    if (!p_Textures.empty()) return;
    for (const auto& [key, material] : p_File.m_Materials) {
        if (material.textureName.IsEmpty()) continue;
        // Materials sharing a texture name share one entry. The skipped name still gets an entry,
        // left without an image, so its materials can point at it.
        const auto [entry, inserted] = p_Textures.try_emplace(material.textureName);
        if (inserted && !(material.textureName == p_SkipImage))
            LoadSceneTexture(material.textureName, entry->second, p_Format);
    }
}

// --- Materials and meshes --------------------------------------------------------------------

void BuildMaterial(const DbMaterialRecord& p_Record, CMaterial& p_Material, TextureTable& p_Textures) {
    p_Material.m_Name = p_Record.name;
    p_Material.m_Colour = WordToColour(p_Record.colourB);
    p_Material.m_TransparencyFactors = WordToColour(p_Record.colourD);
    p_Material.m_ColourA = WordToColour(p_Record.colourA);
    p_Material.m_ColourC = WordToColour(p_Record.colourC);
    // The transparency replaces the alpha byte: 0.25 gives alpha 0.75 and an opacity level of
    // TruncateToInt32(95.625), that is 95.
    p_Material.m_Colour.a = 1.0f - p_Record.transparency;
    p_Material.m_OpacityLevel = TruncateToInt32(p_Material.m_Colour.a * 127.5f);
    p_Material.m_SecondValue = p_Record.secondValue;
    p_Material.m_Value = p_Record.value;
    p_Material.m_Flags = p_Record.flags & 0x8FFFFFFF;
    const auto texture = p_Textures.find(p_Record.textureName);
    p_Material.m_Texture = texture == p_Textures.end() ? nullptr : &texture->second;
}

void FillMaterialTable(const CDbFile& p_File, MaterialTable& p_Materials, TextureTable& p_Textures) {
    // Same fill-once rule as the textures; the first record of a name wins.
    if (!p_Materials.empty()) return;
    for (const auto& [key, record] : p_File.m_Materials) {
        const auto [entry, inserted] = p_Materials.try_emplace(record.name);
        if (inserted) BuildMaterial(record, entry->second, p_Textures);
    }
}

bool BuildMeshMaterials(const DbMeshRecord& p_Record, CRenderMesh& p_Mesh, MaterialTable& p_Materials) {
    // A refused record returns before any material is attached.
    if (!p_Mesh.Build(p_Record, 0x12)) return false;
    for (const CString& name : p_Record.materialNames) {
        const auto material = p_Materials.find(name);
        // One entry for each material name, in order, null where the table has no material of that
        // name.
        p_Mesh.m_Materials.push_back(material == p_Materials.end() ? nullptr : &material->second);
    }
    // A slot past the material names draws without a material rather than past the list.
    while (p_Mesh.m_Materials.size() < p_Mesh.m_SlotCount)
        p_Mesh.m_Materials.push_back(nullptr);
    return true;
}

void FillMeshTable(const CDbFile& p_File, MeshTable& p_Meshes, MaterialTable& p_Materials) {
    // Once a record of a name is refused, later records of that name are skipped. The first record
    // of each name otherwise wins, and an entry already in the table is kept.
    std::set<CString> refused;
    for (const auto& [key, record] : p_File.m_Meshes) {
        if (refused.contains(record.name)) continue;
        const auto [entry, inserted] = p_Meshes.try_emplace(record.name);
        if (!inserted || BuildMeshMaterials(record, entry->second, p_Materials)) continue;
        // A refused mesh leaves no half-built entry behind.
        p_Meshes.erase(entry);
        refused.insert(record.name);
    }
}

// --- Objects and tracks ----------------------------------------------------------------------

void LinkObjects(const CDbFile& p_File, const DbNodeRecord* p_Parent, MeshTable& p_Meshes,
                 CObjectGroup& p_Group, const NodeTest& p_Test) {
    // The first object of each name, in list order: children find their parent here.
    std::map<CString, CSceneObject*> firstOfName;
    // Objects from earlier calls are seeded first so that nodes linked now can hang under them.
    for (CSceneObject& object : p_Group.m_Objects)
        firstOfName.try_emplace(object.m_Name, &object);
    NodeWalk(p_File).Run(p_Parent, p_Test, [&](const DbNodeRecord& p_Node) {
        // Returning false ends the whole walk, so every later node is dropped too.
        if (p_Group.m_Objects.size() >= kMaxGroupObjects) {
            KelError_Log("LinkObjects() : plus de %zu objets, le reste est ignoré.", kMaxGroupObjects);
            return false;
        }
        // The parent is the group root when the parent name is empty or names no object yet, as
        // for a parent that failed the test.
        CTransform* parent = &p_Group.m_Root;
        if (!p_Node.parentName.IsEmpty()) {
            const auto found = firstOfName.find(p_Node.parentName);
            if (found != firstOfName.end()) parent = &found->second->m_Node;
        }
        // Not copied: through its rotation matrix and back, which settles the stored
        // quaternion's sign and length.
        const CQuaternion rotation(CMatrix3::FromQuaternion(p_Node.rotation));
        CSceneObject& object =
            p_Group.m_Objects.emplace_back(parent, p_Node.position, rotation, p_Node.scale);
        object.m_Name = p_Node.name;
        object.m_NodeWord = p_Node.nodeWord;
        const auto mesh = p_Meshes.find(p_Node.meshName);
        // Null when the node has no mesh or its mesh was refused or is absent.
        object.m_Mesh = mesh == p_Meshes.end() ? nullptr : &mesh->second;
        // An object of a name already seen does not replace the earlier one as parent for later
        // children.
        firstOfName.try_emplace(object.m_Name, &object);
        return true;
    });
}

void LinkTracks(const CDbFile& p_File, const DbNodeRecord* p_Parent,
                const std::map<CString, LinearTrack>& p_Tracks, TrackList<LinearTrack>& p_List,
                const NodeTest& p_Test) {
    LinkTrackList(p_File, p_Parent, p_Tracks, p_List, p_Test);
}

void LinkTracks(const CDbFile& p_File, const DbNodeRecord* p_Parent,
                const std::map<CString, SplineTrack>& p_Tracks, TrackList<SplineTrack>& p_List,
                const NodeTest& p_Test) {
    LinkTrackList(p_File, p_Parent, p_Tracks, p_List, p_Test);
}

void ApplyTracks(CObjectGroup& p_Group, const TrackList<LinearTrack>& p_Tracks, std::uint32_t p_Frame) {
    ApplyTrackList(p_Group, p_Tracks, p_Frame);
}

void ApplyTracks(CObjectGroup& p_Group, const TrackList<SplineTrack>& p_Tracks, std::uint32_t p_Frame) {
    ApplyTrackList(p_Group, p_Tracks, p_Frame);
}

// --- Node tests ------------------------------------------------------------------------------

bool IsCharacterNode(const DbNodeRecord& p_Node) {
    // Accepts names containing "-base" or no hyphen at all: "hh-base" and "head" pass, while
    // "hh-h1" does not.
    return Contains(p_Node.name, "-base") || !Contains(p_Node.name, "-");
}

bool IsSkeletonNode(const DbNodeRecord& p_Node) {
    // A node word of 1 or a type name equal to "skeleton".
    return p_Node.nodeWord == 1 || !(p_Node.typeName != "skeleton");
}

bool IsNotSkeletonNode(const DbNodeRecord& p_Node) {
    return !IsSkeletonNode(p_Node);
}

// --- Cameras and morph targets ---------------------------------------------------------------

void SetViewCamera(CCamera& p_Camera, std::int32_t p_Width, std::int32_t p_Height) {
    // The centre is half the view size: 640 by 480 gives 320, 240.
    p_Camera.SetCenter(static_cast<float>(p_Width) * 0.5f, static_cast<float>(p_Height) * 0.5f);
    // Left, top, right, bottom with top the smallest row: the whole view. Taken the other way up
    // the rectangle is inverted and every vertex falls outside the top plane.
    p_Camera.SetViewport(CPixelRect(0, 0, p_Width - 1, p_Height - 1));
    p_Camera.SetFov(std::numbers::pi_v<float> * 0.42222222f, p_Width, p_Height, p_Width, p_Height);
    p_Camera.SetNear(1.5f);
    p_Camera.SetFar(50000.0f);
}

void ApplyDbCamera(const DbCameraRecord& p_Record, CCamera& p_Camera) {
    // The record's fields are copied into a description so that ApplyCameraDesc sets the camera.
    SceneCameraDesc desc;
    desc.name = p_Record.name;
    desc.rotation = p_Record.rotation;
    desc.position = p_Record.position;
    desc.fov = p_Record.fov;
    desc.nearDistance = p_Record.nearDistance;
    desc.farDistance = p_Record.farDistance;
    ApplyCameraDesc(desc, p_Camera);
}

void LogSceneLoadRule() {
    // A rule of 68 hyphens, logged before and after each pose load.
    KelDebug_Log("%s", std::string(68, '-').c_str());
}

std::vector<CVector3> CopyMorphTarget(const DbMorphTarget& p_Target) {
    // The target's positions are returned by value.
    return p_Target.positions;
}

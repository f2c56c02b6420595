// Building a scene's records from a parsed scene file: the texture, material and mesh tables,
// the object groups with their track lists, and the view camera.
#pragma once

#include "framework/camera.h"
#include "framework/cstring.h"
#include "framework/pixelformat.h"
#include "render3d/material.h"
#include "render3d/render_mesh.h"
#include "render3d/scene_object.h"
#include "media/scene/dbfile.h"
#include "media/scene/tracks.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// Tables keyed by name in byte-wise order. Their entries never move once filled, so materials,
// meshes and objects refer to them by address.
using TextureTable = std::map<CString, CTexture>;
using MaterialTable = std::map<CString, CMaterial>;
using MeshTable = std::map<CString, CRenderMesh>;
// Parallel to a group's object list; null where a node has no track.
template <class Track> using TrackList = std::vector<const Track*>;
using NodeTest = std::function<bool(const DbNodeRecord&)>;

// Groups never grow past this many objects: repeated node names can make a small file name the
// same children again and again.
inline constexpr std::size_t kMaxGroupObjects = 65536;

// The format textures are loaded in: the screen's, but 32-bit x8r8g8b8 on a 24-bit screen (the
// rasteriser reads texels 4 bytes at a time).
CPixelFormat TexturePixelFormat(const CPixelFormat& p_Screen);
// The same for the screen the display service opened (32-bit before it opened one).
CPixelFormat SceneTexturePixelFormat();

// Loads a TGA of the map directory into the texture; an image that cannot be read is logged and
// leaves a 1 x 1 white texture, so no empty surface reaches the rasteriser.
void LoadSceneTexture(const CString& p_Name, CTexture& p_Texture, const CPixelFormat& p_Format);
// Makes the image a 1 x 1 white texture, what stands in for an image that could not be read.
void MakeWhitePlaceholder(CMemorySurface& p_Image, const CPixelFormat& p_Format);

// Only when the table is empty: a texture for each named texture of the file's materials, in key
// order, its image loaded once; p_SkipImage names one texture left without an image (the eye
// texture of a character, filled later).
void FillTextureTable(const CDbFile& p_File, TextureTable& p_Textures, const CPixelFormat& p_Format,
                      const CString& p_SkipImage = CString());
// Fills the material from the record: colours byte by byte times 1/255, alpha 1 - transparency,
// opacity level alpha x 127.5 truncated, flags without bits 28 to 30, the texture of that name.
void BuildMaterial(const DbMaterialRecord& p_Record, CMaterial& p_Material, TextureTable& p_Textures);
// Only when the table is empty: one material per record, keyed by the record's own name, the
// first record of a name winning.
void FillMaterialTable(const CDbFile& p_File, MaterialTable& p_Materials, TextureTable& p_Textures);
// CRenderMesh::Build with options 0x12, then one material per material name of the record (null
// for a name the table lacks) and null for every further slot. False when Build refuses.
bool BuildMeshMaterials(const DbMeshRecord& p_Record, CRenderMesh& p_Mesh, MaterialTable& p_Materials);
// One mesh per record, keyed by the record's own name, the first record of a name winning; a
// record that Build refuses leaves no mesh under its name.
void FillMeshTable(const CDbFile& p_File, MeshTable& p_Meshes, MaterialTable& p_Materials);

// Builds the group's objects from the file's nodes. With a null parent, the walk starts at the
// nodes without a parent name; otherwise below that node. Nodes are taken depth first in key
// order, each before its children; a node the test rejects is left out and its children hang
// from the group's root. A node already on the path from the start is not entered again.
void LinkObjects(const CDbFile& p_File, const DbNodeRecord* p_Parent, MeshTable& p_Meshes,
                 CObjectGroup& p_Group, const NodeTest& p_Test);
// The same walk: for each accepted node, the track of its name or null.
void LinkTracks(const CDbFile& p_File, const DbNodeRecord* p_Parent,
                const std::map<CString, LinearTrack>& p_Tracks, TrackList<LinearTrack>& p_List,
                const NodeTest& p_Test);
void LinkTracks(const CDbFile& p_File, const DbNodeRecord* p_Parent,
                const std::map<CString, SplineTrack>& p_Tracks, TrackList<SplineTrack>& p_List,
                const NodeTest& p_Test);

// Applies the frame to the group's objects and their tracks side by side, every channel.
void ApplyTracks(CObjectGroup& p_Group, const TrackList<LinearTrack>& p_Tracks, std::uint32_t p_Frame);
void ApplyTracks(CObjectGroup& p_Group, const TrackList<SplineTrack>& p_Tracks, std::uint32_t p_Frame);

// Node tests: a character mesh keeps its base ("-base") and every node without "-"; a scene
// splits skeleton nodes (node word 1 or type "skeleton") from the rest.
bool IsCharacterNode(const DbNodeRecord& p_Node);
bool IsSkeletonNode(const DbNodeRecord& p_Node);
bool IsNotSkeletonNode(const DbNodeRecord& p_Node);

// The view camera of a w x h view: centred, the whole view as viewport (rows 0 to h - 1),
// 76 degrees over w x h, near 1.5, far 50000.
void SetViewCamera(CCamera& p_Camera, std::int32_t p_Width, std::int32_t p_Height);
// Sets the camera from a scene file's camera record (field of view, near, far, world rotation
// and position, name), keeping its viewport.
void ApplyDbCamera(const DbCameraRecord& p_Record, CCamera& p_Camera);

// The rule of 68 "-" that scene loads log before and after their lines.
void LogSceneLoadRule();

// A copy of a morph target's vertex positions.
std::vector<CVector3> CopyMorphTarget(const DbMorphTarget& p_Target);

// The unicorn race's 3D display and the drawing machinery its module owns.
#include "game/puzzles/licorne_display.h"
#include "game/puzzles/puzzles_testing.h"

#include "framework/blit.h"
#include "framework/camera.h"
#include "framework/draw2d.h"
#include "framework/exceptions.h"
#include "framework/transform.h"
#include "game/kernel/display.h"
#include "game/kernel/file.h"
#include "game/kernel/log.h"
#include "raster/rasterizer.h"
#include "render3d/material_binder.h"
#include "render3d/mesh_renderer.h"
#include "game/scene3d/db_scene.h"
#include "media/scene/dbfile.h"
#include "game/scene3d/scene_file.h"
#include "media/scene/zbffile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Built before start-up and kept until exit; the rasteriser given its starting state once.
struct Machinery {
    CMeshRenderer renderer{2048, 2048, 16};
    CRasterizer rasterizer;
    CMaterialBinder binder;
    Machinery() { rasterizer.Init(); }
};
// A function-local static, so the renderer, rasterizer and binder are built on the first call and
// kept until exit. Initialize wires them together once, and every puzzle's Display then draws
// through the same objects.
Machinery& Shared() {
    static Machinery machinery;
    return machinery;
}
// Constructed at program start-up, as the module's objects are.
[[maybe_unused]] const Machinery& StartUpMachinery = Shared();

// Module-wide state: the flag that Initialize sets and ResetState clears, plus the size of the
// puzzle last opened or displayed, which GetWidth and GetHeight report.
struct Module {
    std::uint8_t initialised = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
Module M;

// Indexed by the Unicorn, Tribete, Pions and Dummies constants below, so the two orders must stay
// matched; Open loads scene i from entry i.
constexpr const char* SceneFiles[4] = {"PL_Licorne.DB", "PL_Tribete.DB", "PL_Balises.db", "PL_Dum&Cam.DB"};
// A file's position in each list is its animation slot, which is the p_Animation number that
// SetLicorneFrame, SetTribeteFrame and the frame-count getters take.
constexpr const char* UnicornAnimations[] = {"PL_LiP.DB", "PL_LiG.DB", "PL_LiP-G.DB", "PL_LIG-P.DB"};
constexpr const char* TribeteAnimations[] = {"PL_TrC.DB", "PL_TrS.DB", "PL_TrR.DB"};
constexpr const char* PionNames[4] = {"pion-bleu_80", "pion-jaune_80", "pion-rouge_80", "pion-vert_80"};
constexpr std::size_t Unicorn = 0, Tribete = 1, Pions = 2, Dummies = 3;

// Throws with the caller's message until Initialize has run, and again after ResetState.
void RequireInitialised(const char* p_Text) {
    if (M.initialised == 0) throw Pelmar::CException(p_Text);
}

// The depth image into the display's background depth, converted to the rasteriser's format.
void LoadDepth(const CString& p_Path, CMemorySurface& p_Target) {
    // A missing file returns at once and leaves the target as it was; the constructor has already
    // cleared it to 0.
    KelFileHandle file = KelFile_Open(p_Path, 1);
    if (file == nullptr) return;
    std::vector<std::uint8_t> bytes;
    // If the read throws, the handle is closed before rethrowing so it is not left open.
    try {
        bytes = SceneFile_ReadAll(file, platform::FileKind::DepthImage);
    } catch (...) {
        KelFile_Close(&file);
        throw;
    }
    ZbfHeader header;
    ZbfFile_ReadHeader(bytes, header);
    CPixelFormat format;
    ZbfFile_GetPixelFormat(format);
    const std::int32_t width = ZbfFile_GetWidth(header);
    const std::int32_t height = ZbfFile_GetHeight(header);
    KelDebug_Log("Header : W:%d H:%d PixelFormat:%f", width, height,
                 static_cast<double>(format.m_BitsPerPixel));
    // An empty or negative size skips the copy, and the target keeps its earlier contents.
    if (width > 0 && height > 0) {
        CMemorySurface image(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), format);
        KelDisplay_LockSurfaceObject(image);
        ZbfFile_ReadRows(bytes, header, image);
        KelDisplay_UnlockSurfaceObject(image);
        Blit(p_Target, image);
        // Frees the temporary image; the depth now lives only in p_Target.
        image.Release();
    }
    KelFile_Close(&file);
}

// Builds a rotation of p_Radians about the vertical Y axis, then rescales it to unit length so
// rounding cannot stretch the model. A zero-length result is returned unchanged.
CQuaternion Heading(float p_Radians) {
    CQuaternion rotation(CVector3(0.0f, 1.0f, 0.0f), p_Radians);
    const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y +
                                   rotation.z * rotation.z + rotation.w * rotation.w);
    if (length > 0.0f)
        rotation.Set(rotation.x / length, rotation.y / length, rotation.z / length, rotation.w / length);
    return rotation;
}

// The roots of a runner's body and skeleton groups.
template <typename Work> void ForRoots(CDbScene* p_Scene, Work p_Work) {
    // With no scene (before Open), every position, heading and scale setter does nothing.
    if (p_Scene == nullptr) return;
    // The body and skeleton roots get the same change so the mesh and its bones stay together.
    p_Work(p_Scene->Body().m_Root);
    p_Work(p_Scene->Skeleton().m_Root);
}

// Reads only the body root, which the setters keep equal to the skeleton root; before Open it
// returns the origin.
CVector3 RootPosition(const CDbScene* p_Scene) {
    if (p_Scene == nullptr) return {};
    return p_Scene->GetBody().m_Root.GetPosition(CTransform::Root);
}

} // namespace

// Must run before a puzzle is constructed, opened or displayed. A second call throws until
// CPuzzleLicorne_ResetState clears the flag.
void CPuzzleLicorne_Initialize() {
    if (M.initialised != 0)
        throw Pelmar::CException("CPuzzleLicorne_Initialize() : Initialisation déja effectuée.");
    M.initialised = 1;
    Machinery& shared = Shared();
    shared.renderer.m_Rasterizer = &shared.rasterizer;
    shared.renderer.m_Binder = &shared.binder;
    shared.rasterizer.SetColor(0xFFFFFFFF);
    shared.binder.SetUnlit();
    // Both sizes stay 0 until Open or Display records a puzzle's size.
    M.width = 0;
    M.height = 0;
}

std::int32_t CPuzzleLicorne_GetWidth() {
    return M.width;
}

std::int32_t CPuzzleLicorne_GetHeight() {
    return M.height;
}

CPuzzle_Licorne::CPuzzle_Licorne(std::int32_t p_Width, std::int32_t p_Height)
    : m_Width(p_Width), m_Height(p_Height) {
    // Clamped to at least 1 so no surface is created empty, whereas the clip rectangle below uses
    // the raw size.
    const auto width = static_cast<std::uint32_t>(std::max(p_Width, 1));
    const auto height = static_cast<std::uint32_t>(std::max(p_Height, 1));
    CPixelFormat format;
    KelDisplay_GetPixelFormat(format);
    m_Background.Create(width, height, format);
    CPixelFormat depth;
    Shared().rasterizer.GetZBufferFormat(depth);
    // m_BackgroundDepth keeps the background's own depth, and m_WorkingDepth is the per-frame copy
    // the 3D objects are drawn into.
    m_BackgroundDepth.Create(width, height, depth);
    m_WorkingDepth.Create(width, height, depth);
    // A missing background or depth file shows an empty board, not stale memory.
    Clear(m_Background, 0);
    Clear(m_BackgroundDepth, 0);
    // Checked after the surfaces exist; if it throws, the members already built are destroyed with
    // the unfinished object.
    RequireInitialised("CPuzzle_Licorne::CPuzzle_Licorne() : le puzzle licorne n'est pas initialisé.");
    // The clip rectangle is inclusive, so 800 x 600 gives (0, 0, 799, 599). It is set on the
    // shared rasterizer, so the last puzzle constructed sets it.
    Shared().rasterizer.SetClipRect(CPixelRect(0, 0, p_Width - 1, p_Height - 1));
}

CPuzzle_Licorne::~CPuzzle_Licorne() = default;

// Maps beacon 0..3 to its pawn object; any other value gives an empty name.
const char* CPuzzle_Licorne::PionName(std::int32_t p_Beacon) {
    return p_Beacon >= 0 && p_Beacon < 4 ? PionNames[p_Beacon] : "";
}

bool CPuzzle_Licorne::Open() {
    RequireInitialised("CPuzzle_Licorne::Open() : le puzzle licorne n'est pas initialisé.");
    M.width = m_Width;
    M.height = m_Height;
    // Each call replaces all the scenes with freshly loaded ones. The unicorn gets four animation
    // slots and the Tribete three.
    for (std::size_t i = 0; i < m_Scenes.size(); ++i) {
        m_Scenes[i] = std::make_unique<CDbScene>();
        m_Scenes[i]->Load(KelFile_GetMeshPath(CString(SceneFiles[i])));
        if (i == Unicorn)
            for (std::int32_t slot = 0; slot < 4; ++slot)
                m_Scenes[i]->LoadAnimation(KelFile_GetMeshPath(CString(UnicornAnimations[slot])), slot);
        if (i == Tribete)
            for (std::int32_t slot = 0; slot < 3; ++slot)
                m_Scenes[i]->LoadAnimation(KelFile_GetMeshPath(CString(TribeteAnimations[slot])), slot);
    }

    // Only widths 640, 800 and 1024 have background files, for example "PL_Fond800.tga" and
    // "PL_Fond800.zbf". Any other width keeps the cleared background and depth.
    const char* size = m_Width == 640 ? "640" : m_Width == 800 ? "800" : m_Width == 1024 ? "1024" : nullptr;
    if (size != nullptr) {
        KelDebug_Log("Image en %sx%s...", size, m_Width == 640 ? "480" : m_Width == 800 ? "600" : "768");
        CPixelFormat format;
        KelDisplay_GetPixelFormat(format);
        KelFile_LoadTgaFile(KelFile_GetMapPath(CString("PL_Fond") + CString(size) + CString(".tga")),
                            m_Background, format);
        LoadDepth(KelFile_GetMapPath(CString("PL_Fond") + CString(size) + CString(".zbf")),
                  m_BackgroundDepth);
    }

    // The runners are scaled by 1.3 at both roots, and the pawn objects that have a mesh by 1.5.
    for (std::size_t i : {Unicorn, Tribete})
        ForRoots(m_Scenes[i].get(), [](CTransform& p_Root) { p_Root.SetScale(CTransform::Root, 1.3f); });
    for (CSceneObject& object : m_Scenes[Pions]->Body().m_Objects)
        if (object.m_Mesh != nullptr) object.m_Node.SetScale(CTransform::Root, 1.5f);

    CDbScene& dummies = *m_Scenes[Dummies];
    // A dummy that is not found gives the origin, so that node sits at (0, 0, 0).
    const auto position = [&dummies](const char* p_Name) {
        const CSceneObject* object = dummies.FindObject(p_Name);
        return object != nullptr ? object->m_Node.GetPosition(CTransform::Root) : CVector3{};
    };
    char name[32];
    // Dummies are numbered row by row from 1, with n = row * 11 + column + 1. Column 3, row 2
    // gives n = 26, so "pdp_26" is stored in m_Nodes[3][2].
    std::int32_t n = 1;
    for (std::int32_t row = 0; row < 7; ++row)
        for (std::int32_t column = 0; column < Columns; ++column, ++n) {
            std::snprintf(name, sizeof name, "pdp_%.2d", static_cast<int>(n));
            m_Nodes[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] = position(name);
        }
    // The pawns' rest places "pdp-tiko01".."pdp-tiko04" fill row 7 of columns 0..3, the extra row
    // that GetNodePosition serves.
    for (n = 1; n <= 4; ++n) {
        std::snprintf(name, sizeof name, "pdp-tiko%.2d", static_cast<int>(n));
        m_Nodes[static_cast<std::size_t>(n - 1)][7] = position(name);
    }
    return true;
}

void CPuzzle_Licorne::Display(CBitmap& p_Destination, std::int32_t p_Camera, std::int32_t p_MovingPawn) {
    RequireInitialised("CPuzzle_Licorne::Display() : le puzzle licorne n'est pas initialisé.");
    M.width = m_Width;
    M.height = m_Height;
    Machinery& shared = Shared();
    CRasterizer& rasterizer = shared.rasterizer;
    CMeshRenderer& renderer = shared.renderer;
    // Before Open there is no dummies scene, and a default camera is used.
    const CCamera camera = m_Scenes[Dummies] ? m_Scenes[Dummies]->GetCamera(p_Camera) : CCamera();
    rasterizer.SetDestination(&p_Destination);
    rasterizer.SetZBuffer(&m_WorkingDepth);
    KelDisplay_LockSurfaceObject(m_Background);
    KelDisplay_LockSurfaceObject(m_BackgroundDepth);
    KelDisplay_LockSurfaceObject(m_WorkingDepth);
    rasterizer.Begin();
    // The renderer's per-frame lists are emptied so nothing from the previous frame is drawn
    // again.
    renderer.m_ClipVertices.clear();
    renderer.m_DeferredPolygons.clear();
    renderer.m_SortList.clear();
    renderer.m_MaterialCopies.clear();

    // The painted background and its depth are copied first, so the 3D objects are depth-tested
    // against the scenery.
    Blit(p_Destination, m_Background);
    Blit(m_WorkingDepth, m_BackgroundDepth);
    for (std::size_t i : {Unicorn, Tribete, Pions})
        if (m_Scenes[i]) m_Scenes[i]->Draw(renderer, camera);
    // The moving pawn has already been drawn with the others; clearing the depth lets this second
    // pass cover everything drawn so far.
    if (p_MovingPawn >= 0 && p_MovingPawn < 4 && m_Scenes[Pions]) {
        // In front of everything while it is moved.
        Clear(m_WorkingDepth, 0);
        m_Scenes[Pions]->DrawObject(renderer, camera, PionName(p_MovingPawn));
    }
    // Deferred polygons are flushed only after every scene, the moving pawn included, has queued
    // its own.
    renderer.DrawSortedPolygons();

    rasterizer.End();
    // The span state is shared by every context: nothing of this frame stays bound.
    rasterizer.SetDestination(nullptr);
    rasterizer.SetZBuffer(nullptr);
    // The surfaces are unlocked in the reverse order of locking.
    KelDisplay_UnlockSurfaceObject(m_WorkingDepth);
    KelDisplay_UnlockSurfaceObject(m_BackgroundDepth);
    KelDisplay_UnlockSurfaceObject(m_Background);
}

void CPuzzle_Licorne::SetLicornePosition(float p_X, float p_Y, float p_Z) {
    SetLicornePosition(CVector3(p_X, p_Y, p_Z));
}

void CPuzzle_Licorne::SetLicornePosition(const CVector3& p_Position) {
    ForRoots(m_Scenes[Unicorn].get(),
             [&](CTransform& p_Root) { p_Root.SetPosition(CTransform::Root, p_Position); });
}

CVector3 CPuzzle_Licorne::GetLicornePosition() const {
    return RootPosition(m_Scenes[Unicorn].get());
}

void CPuzzle_Licorne::SetLicorneHeading(float p_Radians) {
    const CQuaternion rotation = Heading(p_Radians);
    ForRoots(m_Scenes[Unicorn].get(),
             [&](CTransform& p_Root) { p_Root.SetRotation(CTransform::Root, rotation); });
}

// Negative frames are clamped to 0; there is no upper clamp here.
void CPuzzle_Licorne::SetLicorneFrame(std::int32_t p_Animation, std::int32_t p_Frame) {
    if (m_Scenes[Unicorn])
        m_Scenes[Unicorn]->SetFrame(p_Animation, static_cast<std::uint32_t>(std::max(p_Frame, 0)));
}

std::int32_t CPuzzle_Licorne::GetLicorneFrameCount(std::int32_t p_Animation) const {
    return m_Scenes[Unicorn] ? static_cast<std::int32_t>(m_Scenes[Unicorn]->GetFrameCount(p_Animation)) : 0;
}

void CPuzzle_Licorne::SetTribetePosition(float p_X, float p_Y, float p_Z) {
    SetTribetePosition(CVector3(p_X, p_Y, p_Z));
}

void CPuzzle_Licorne::SetTribetePosition(const CVector3& p_Position) {
    ForRoots(m_Scenes[Tribete].get(),
             [&](CTransform& p_Root) { p_Root.SetPosition(CTransform::Root, p_Position); });
}

CVector3 CPuzzle_Licorne::GetTribetePosition() const {
    return RootPosition(m_Scenes[Tribete].get());
}

void CPuzzle_Licorne::SetTribeteHeading(float p_Radians) {
    const CQuaternion rotation = Heading(p_Radians);
    ForRoots(m_Scenes[Tribete].get(),
             [&](CTransform& p_Root) { p_Root.SetRotation(CTransform::Root, rotation); });
}

void CPuzzle_Licorne::SetTribeteFrame(std::int32_t p_Animation, std::int32_t p_Frame) {
    if (m_Scenes[Tribete])
        m_Scenes[Tribete]->SetFrame(p_Animation, static_cast<std::uint32_t>(std::max(p_Frame, 0)));
}

std::int32_t CPuzzle_Licorne::GetTribeteFrameCount(std::int32_t p_Animation) const {
    return m_Scenes[Tribete] ? static_cast<std::int32_t>(m_Scenes[Tribete]->GetFrameCount(p_Animation)) : 0;
}

// An unknown beacon or a pawn object that cannot be found is ignored.
void CPuzzle_Licorne::SetPionPosition(std::int32_t p_Beacon, const CVector3& p_Position) {
    if (!m_Scenes[Pions]) return;
    CSceneObject* pion = m_Scenes[Pions]->FindObject(PionName(p_Beacon));
    if (pion != nullptr) pion->m_Node.SetPosition(CTransform::Root, p_Position);
}

void CPuzzle_Licorne::SetPionScale(std::int32_t p_Beacon, float p_Scale) {
    if (!m_Scenes[Pions]) return;
    CSceneObject* pion = m_Scenes[Pions]->FindObject(PionName(p_Beacon));
    // A scale of 0 is taken as 1.
    if (pion != nullptr) pion->m_Node.SetScale(CTransform::Root, p_Scale == 0.0f ? 1.0f : p_Scale);
}

CVector3 CPuzzle_Licorne::GetNodePosition(std::int32_t p_Column, std::int32_t p_Row) const {
    // Anything outside columns 0..10 or rows 0..NodeRows-1, including -1, gives licorne::FarAway.
    if (p_Column < 0 || p_Column >= Columns || p_Row < 0 || p_Row >= NodeRows) return licorne::FarAway;
    return m_Nodes[static_cast<std::size_t>(p_Column)][static_cast<std::size_t>(p_Row)];
}

void CPuzzleLicorne_ResetState() {
    // Clears the initialised flag and the sizes so Initialize may run again; the shared machinery
    // is kept as it is.
    M = Module{};
}

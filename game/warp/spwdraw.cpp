// The view animations drawn into the cube faces each frame: the covered face areas saved and
// put back, the sound of a cycle's first frame, the entry under the screen centre and the
// click actions.
#include "game/warp/spwdraw.h"

#include "framework/bitmap.h"
#include "framework/camera.h"
#include "framework/draw2d.h"
#include "framework/random.h"
#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/log.h"
#include "game/kernel/sujet.h"
#include "game/kernel/variables.h"
#include "game/sound/sound.h"
#include "media/sprite/sprlib.h"
#include "game/scene3d/dial.h"
#include "game/ui/ui.h"
#include "game/warp/bruitages.h"
#include "game/warp/regions.h"
#include "game/warp/warp.h"

#include <algorithm>

// Filled by KelSpw_SaveFaceAreas and then read by the dirty rectangles, the drawing, SaveAll and
// the restore, so in each frame the save has to run before the others.
CPixelRect KelWarp_FaceRects[KelSpw_FaceCount];

// std::string::substr clamps to the name's length, so a name shorter than four letters keeps all
// of it: "GA" gives "GA.apc".
CString KelSpw_GetSoundPath(const CString& p_Name) {
    const std::string name(p_Name.c_str());
    return KelFile_GetSfxPath(CString((name.substr(0, 4) + ".apc").c_str()));
}

namespace {

constexpr std::uint32_t OutlineColour = 0xFFFF4422;
// The number of rows added to the save surface on each retry in KelSpw_SaveFaceAreas; the retries
// go on until every face fits.
constexpr std::int32_t SaveGrowth = 1024;

// The width of face 0 is used as the side of every square face; with no face bitmap it is 0, and
// FrameRect then tests against an empty face.
std::int32_t FaceSize(const KelSpw_View& p_View) {
    return p_View.faces[0] != nullptr ? static_cast<std::int32_t>(p_View.faces[0]->m_Width) : 0;
}

// An all-zero rectangle stands for "none", as the reprojection answers it.
bool IsNone(const CPixelRect& p_Rect) {
    // Inverted rectangles count as none too, such as left 10 with right 5, which is what Intersect
    // gives for rectangles that do not overlap.
    return p_Rect == CPixelRect() || p_Rect.left > p_Rect.right || p_Rect.top > p_Rect.bottom;
}

// Disjoint inputs give an inverted result, for example 0..9 and 20..29 give left 20 and right 9,
// so callers test left <= right and top <= bottom, or use IsNone.
CPixelRect Intersect(const CPixelRect& p_A, const CPixelRect& p_B) {
    CPixelRect r;
    r.left = std::max(p_A.left, p_B.left);
    r.right = std::min(p_A.right, p_B.right);
    r.top = std::max(p_A.top, p_B.top);
    r.bottom = std::min(p_A.bottom, p_B.bottom);
    return r;
}

// Converts to inclusive bounds: X 10 with Width 4 gives left 10 and right 13.
CPixelRect ToPixelRect(const SprRect& p_Rect) {
    return CPixelRect(p_Rect.X, p_Rect.Y, p_Rect.X + p_Rect.Width - 1, p_Rect.Y + p_Rect.Height - 1);
}

// The frame's rectangle on a face; false when the frame has no piece there.
bool FrameRect(const KelSpw_Entry& p_Entry, std::int32_t p_Frame, std::int32_t p_Face, std::int32_t p_Size,
               SprRect& p_Out) {
    // The whole face is passed as the clip; a piece that Spw_Getz reports with zero width or
    // height also counts as absent.
    const SprRect face{0, 0, p_Size, p_Size};
    return Spw_Getz(p_Entry.spw, &face, p_Frame, p_Face, &p_Out) != 0 && p_Out.Width > 0 && p_Out.Height > 0;
}

bool IsFrameOf(const KelSpw_Entry& p_Entry, std::int32_t p_Frame) {
    return p_Entry.spw != nullptr && p_Frame >= 0 && p_Frame < p_Entry.frame_count;
}

// Calls p_Draw for each frame an entry shows: its current one when timed, else its frame table
// up to the first free slot, skipped slots passed over.
template <typename F> void ForEachShownFrame(const KelSpw_Entry& p_Entry, F&& p_Draw) {
    if (p_Entry.timed) {
        p_Draw(p_Entry.current_frame);
        return;
    }
    for (const std::int32_t frame : p_Entry.frame_tab) {
        // The first free slot ends the table, so filled slots after it are never drawn.
        if (frame == KelSpw_FrameFree) break;
        if (frame != KelSpw_FrameSkipped) p_Draw(frame);
    }
}

// The sound of a timed entry's first frame, started again from its beginning.
void PlayFrameSound(const KelSpw_Entry& p_Entry, const CCamera& p_Camera) {
    const CString path = KelSpw_GetSoundPath(p_Entry.name);
    // The load tells a sound that is missing or cannot be read, once each.
    if (!KelSound_LoadSfx(path, 0, KelSound_KindSfx)) return;
    if (KelSound_IsSfxPlaying(path)) KelSound_StopSfx(path);

    const std::string name(p_Entry.name.c_str());
    // With no current view, the position is taken for view id 0.
    const std::int32_t vue = current_vue != nullptr ? current_vue->id : 0;
    KelBruitages_Pos position;
    // A "pd" sound is placed from the warp position by its third letter (a 1, b 2, c -1, d -2,
    // anything else 0): "pdb…" moves x by 600 and z by 200.
    if (name.compare(0, 2, "pd") == 0) {
        const char place = name.size() > 2 ? name[2] : 0;
        const std::int32_t k = place == 'a'   ? 1
                               : place == 'b' ? 2
                               : place == 'c' ? -1
                               : place == 'd' ? -2
                                              : 0;
        // A "pda1…" sound is dropped for the remainders 0 to 19 of Random() % 100, that is 20 of
        // the 100 remainders.
        if (k == 1 && name.size() > 3 && name[3] == '1' && Random() % 100 <= 19) return;
        position = KelBruitages_GetWarpPos(vue);
        position[0] += 300.0f * static_cast<float>(k);
        position[2] += 100.0f * static_cast<float>(k);
    } else {
        position = KelBruitages_GetPersoPos(p_Entry.name);
    }
    // If any coordinate equals -1, the sound is played without a position.
    if (std::find(position.begin(), position.end(), -1.0f) != position.end()) {
        KelSound_PlaySfx(path);
        return;
    }
    const KelBruitages_Pos listener = KelBruitages_GetWarpPos(vue);
    // The listener is set at the view's warp position with the camera's transform before the 3D
    // play, so the sound is heard relative to it.
    KelSound_UpdateListener(listener.data(), &p_Camera.Transform());
    KelSound_PlaySfx3d(path, position.data());
}

// Copies every face's region into the save surface from pixel 0; -1 when it does not fit.
std::int32_t SaveAll(const KelSpw_View& p_View) {
    // A running pixel offset in the save surface; each face is saved where the previous one ended,
    // starting at 0.
    std::int32_t count = 0;
    for (std::int32_t face = 0; face < KelSpw_FaceCount; ++face) {
        const CPixelRect& rows = KelWarp_FaceRects[face];
        if (IsNone(rows)) continue;
        count = SaveRegionPixels(*p_View.faces[face], p_View.regions->Face(face), *p_View.save, count,
                                 rows.top, rows.bottom);
        // This stops at the first face that does not fit; the caller grows the surface and saves
        // again from offset 0.
        if (count < 0) return -1;
    }
    return count;
}

} // namespace

std::int32_t KelSpw_CentreTexel(const CCamera& p_Camera, CCubeCamera& p_CubeCamera, std::int32_t p_FaceSize,
                                CPixelPoint& p_Texel) {
    // The centre's direction, carried into each face camera's space.
    const CVector3 direction = p_Camera.Unproject(p_Camera.CenterX(), p_Camera.CenterY(), 1.0f);
    // Faces are tried in index order, and the first one whose projection falls inside the face is
    // the one answered.
    for (std::int32_t face = 0; face < KelSpw_FaceCount; ++face) {
        const CCamera& faceCamera = p_CubeCamera.SelectFace(face);
        NodePlacement placement;
        ComputeRelativeTransform(placement, faceCamera.Transform(), p_Camera.Transform(), kRelativeFull);
        const CVector3 inFace = placement.matrix.Transform(direction);
        // A direction with z <= 0 points behind that face camera, so it cannot land on that face.
        if (inFace.z <= 0.0f) continue;
        const CVector3 screen = faceCamera.Project(inFace);
        const float x = screen.x, y = screen.y;
        if (!(x >= 0.0f && y >= 0.0f && x < static_cast<float>(p_FaceSize) &&
              y < static_cast<float>(p_FaceSize)))
            continue;
        // Truncation toward zero: a projection at 12.7, 3.2 gives texel 12, 3.
        p_Texel = CPixelPoint{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
        return face;
    }
    return -1;
}

void KelSpw_DirtyRects(std::int32_t p_Index, CFaceRegions& p_Regions, std::int32_t p_FaceSize) {
    const KelSpw_Entry& entry = KelSpw_Tab.entries[p_Index];
    ForEachShownFrame(entry, [&](std::int32_t p_Frame) {
        // Frames outside the file's range, or of an entry with no spw, add nothing.
        if (!IsFrameOf(entry, p_Frame)) return;
        for (std::int32_t face = 0; face < KelSpw_FaceCount; ++face) {
            const CPixelRect& visible = KelWarp_FaceRects[face];
            SprRect rect;
            if (IsNone(visible) || !FrameRect(entry, p_Frame, face, p_FaceSize, rect)) continue;
            const CPixelRect covered = Intersect(ToPixelRect(rect), visible);
            if (covered.left <= covered.right && covered.top <= covered.bottom)
                p_Regions.Face(face).AddRect(covered);
        }
    });
}

bool KelSpw_Aff(std::int32_t p_Index, std::int32_t p_Frame, const KelSpw_View& p_View) {
    KelSpw_Entry& entry = KelSpw_Tab.entries[p_Index];
    // When the animations are not ready or the frame is out of range, the call returns before it
    // touches the hit state.
    if (!KelSpw_Ready || !IsFrameOf(entry, p_Frame)) return false;
    const std::int32_t size = FaceSize(p_View);
    SprRect rects[KelSpw_FaceCount];
    bool onFace[KelSpw_FaceCount];
    // The rectangle on each face is computed once and used both for the centre test and for the
    // drawing.
    for (std::int32_t face = 0; face < KelSpw_FaceCount; ++face)
        onFace[face] = FrameRect(entry, p_Frame, face, size, rects[face]);

    CPixelPoint texel;
    const std::int32_t centreFace = KelSpw_CentreTexel(*p_View.camera, *p_View.cubeCamera, size, texel);
    // The centre is tested only for entries with a click action, and only when the frame has a
    // piece on the face under the centre.
    if (entry.click_action != 0 && centreFace >= 0 && onFace[centreFace]) {
        const SprRect& r = rects[centreFace];
        const std::int32_t point[2] = {texel.x, texel.y};
        // The pixel test is made on the frame drawn, whose rectangle was just tested.
        if (r.X < texel.x && texel.x <= r.X + r.Width && r.Y < texel.y && texel.y <= r.Y + r.Height &&
            Spw_Collision(entry.spw, point, p_Frame, centreFace) != 0) {
            // An owner_kind of 2 gives 1; any other kind gives 2.
            KelSpw_InZone = entry.owner_kind == 2 ? 1 : 2;
            // Each later hit overwrites the earlier one, so the last entry hit in index order
            // wins.
            KelSpw_HitIndex = p_Index;
        }
    }

    for (std::int32_t face = 0; face < KelSpw_FaceCount; ++face) {
        const CPixelRect& visible = KelWarp_FaceRects[face];
        if (!onFace[face] || IsNone(visible)) continue;
        const CPixelRect frameRect = ToPixelRect(rects[face]);
        const CPixelRect covered = Intersect(frameRect, visible);
        if (covered.left > covered.right || covered.top > covered.bottom) continue;
        CBitmap& target = *p_View.faces[face];
        // One record is added per face actually drawn, before the drawing, in the order used for
        // the drawing.
        if (p_View.writes != nullptr)
            p_View.writes->push_back({entry.serial, p_Frame, face, visible, KelDebug_SpwOutlineOn != 0});
        // Kept inside the saved area, so that the outline goes with the frame.
        if (KelDebug_SpwOutlineOn) DrawFrame(target, frameRect, visible, OutlineColour);
        // The clip's end bounds are exclusive, hence the +1; drawing is limited to the visible
        // rectangle, the area that was saved.
        const SprTarget clip{target.m_Pixels,    target.m_Pitch, visible.top,
                             visible.bottom + 1, visible.left,   visible.right + 1};
        Spw_Aff(entry.spw, &clip, p_Frame, face);
    }
    // Because InZone is reset only in KelSpw_Animate, true can come from an entry tested earlier
    // in the same pass.
    return KelSpw_InZone != 0;
}

void KelSpw_Continue(std::int32_t p_Index, const KelSpw_View& p_View) {
    KelSpw_Entry& entry = KelSpw_Tab.entries[p_Index];
    if (!entry.shown) return;
    if (entry.timed) {
        // The sound starts only on frame 0 of a timed entry and only when no dialogue is active.
        if (entry.current_frame == 0 && !KelDial_Active) PlayFrameSound(entry, *p_View.camera);
        // While a dialogue is active, the entry's sound is stopped on every call.
        if (KelDial_Active) {
            const CString path = KelSpw_GetSoundPath(entry.name);
            if (KelSound_IsSfxPlaying(path)) KelSound_StopSfx(path);
        }
    }
    ForEachShownFrame(entry, [&](std::int32_t p_Frame) { KelSpw_Aff(p_Index, p_Frame, p_View); });
}

std::int32_t KelSpw_SaveFaceAreas(std::int32_t p_Count, const KelSpw_View& p_View) {
    const std::int32_t size = FaceSize(p_View);
    const CPixelRect faceBounds(0, 0, size - 1, size - 1);
    for (std::int32_t face = 0; face < KelSpw_FaceCount; ++face) {
        const CCamera& faceCamera = p_View.cubeCamera->SelectFace(face);
        // The warp camera's viewport is reprojected onto the face camera, then clipped to the
        // face's inclusive bounds.
        const CPixelRect seen = ReprojectRect(faceCamera, *p_View.camera, p_View.camera->Viewport());
        const CPixelRect visible = IsNone(seen) ? CPixelRect() : Intersect(seen, faceBounds);
        KelWarp_FaceRects[face] = IsNone(visible) ? CPixelRect() : visible;
    }
    // Only the first p_Count entries are used, capped at KelSpw_MaxEntries, and only those that
    // are shown.
    for (std::int32_t i = 0; i < p_Count && i < KelSpw_MaxEntries; ++i)
        if (KelSpw_Tab.entries[i].shown) KelSpw_DirtyRects(i, *p_View.regions, size);

    std::int32_t count = SaveAll(p_View);
    // Each retry adds 1024 rows with the same width and format; SaveAll starts over from offset 0,
    // so nothing saved earlier is needed.
    while (count < 0) {
        CMemorySurface& save = *p_View.save;
        const CPixelFormat format = save.m_PixelFormat;
        const std::uint32_t width = save.m_Width;
        const std::uint32_t height = save.m_Height + SaveGrowth;
        save.Create(width, height, format);
        KelError_Log("REALLOC %d %d", static_cast<int>(width), static_cast<int>(height));
        count = SaveAll(p_View);
    }
    return count;
}

std::int32_t KelSpw_Animate(std::int32_t p_Count, const KelSpw_View& p_View) {
    // Reset on every pass, so a pass with no hit leaves -1, -1 and 0.
    KelWarp_SpwClic = -1;
    KelSpw_HitIndex = -1;
    KelSpw_InZone = 0;
    for (std::int32_t i = 0; i < p_Count && i < KelSpw_MaxEntries; ++i)
        if (KelSpw_Tab.entries[i].shown) KelSpw_Continue(i, p_View);
    // A click is recorded only on a pass with a left click; KelWarp_SpwClicObjet and
    // KelWarp_SpwClicPerso read it.
    if (KelMouse_LeftClick) KelWarp_SpwClic = KelSpw_HitIndex;
    return KelSpw_HitIndex;
}

std::int32_t KelSpw_RestoreFaceAreas(std::int32_t, const KelSpw_View& p_View) {
    std::int32_t count = 0;
    // Faces are restored in the same order and with the same rows as in SaveAll, so the running
    // offset matches the saved layout.
    for (std::int32_t face = 0; face < KelSpw_FaceCount; ++face) {
        const CPixelRect& rows = KelWarp_FaceRects[face];
        if (IsNone(rows)) continue;
        count = RestoreRegionPixels(*p_View.faces[face], p_View.regions->Face(face), *p_View.save, count,
                                    rows.top, rows.bottom);
        // The rows are cleared after the restore, so the next frame collects its regions afresh.
        p_View.regions->ClearRows(face, rows.top, rows.bottom);
    }
    return count;
}

void KelWarp_SpwClicObjet() {
    // -1 means no click in the last pass.
    if (KelWarp_SpwClic < 0 || KelWarp_SpwClic >= KelSpw_MaxEntries) return;
    const KelSpw_Entry& entry = KelSpw_Tab.entries[KelWarp_SpwClic];
    const std::int32_t owner = entry.owner_id;
    switch (entry.click_action) {
    case 1: {
        // An object is taken only when nothing is already in hand: it is recorded as clicked, its
        // animation stops, and it goes to the inventory and into the hand.
        if (Interp_Var("OBJETENMAIN") != 0) break;
        const std::int32_t param = entry.object_param;
        Interp_Var("CLICOBJET") = owner;
        KelAnim_Stop(owner, KelAnim_Objet, 0);
        char name[DefName_NameBufferSize];
        KelDebug_Log("Objet pris en spw : %s", DefName_GetNameFromId(name, DefName_SectionObjets, owner));
        KelInventaire_AddObjet(owner, param);
        KelInterfaceJeu_SetObjetEnMain(owner);
        break;
    }
    // Actions 3 and 4 only set the clicked object or character; action 2 is handled by
    // KelWarp_SpwClicPerso, and any other action does nothing.
    case 3:
        Interp_Var("CLICOBJET") = owner;
        break;
    case 4:
        Interp_Var("CLICPERSO") = owner;
        break;
    default:
        break;
    }
}

void KelWarp_SpwClicPerso() {
    if (KelWarp_SpwClic < 0 || KelWarp_SpwClic >= KelSpw_MaxEntries) return;
    const KelSpw_Entry& entry = KelSpw_Tab.entries[KelWarp_SpwClic];
    // This needs action 2, an owner with a subject count above 0, and nothing in hand; then the
    // subject choice is opened.
    if (entry.click_action != 2 || KelSujet_GetCount(entry.owner_id) <= 0 || Interp_Var("OBJETENMAIN") != 0)
        return;
    Interp_Var("CLICPERSO") = entry.owner_id;
    KelInterfaceJeu_OpenChooseSujet();
}

std::int32_t KelSpw_GetPointed() {
    return KelSpw_HitIndex;
}

std::int32_t KelSpw_GetAction(std::int32_t p_Index) {
    // An index out of range answers 0, the same as no action.
    if (p_Index < 0 || p_Index >= KelSpw_MaxEntries) return 0;
    return KelSpw_Tab.entries[p_Index].click_action;
}

std::int32_t KelSpw_GetInZone() {
    return KelSpw_InZone;
}

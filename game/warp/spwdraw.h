// The view animations drawn into the cube faces: the face areas they cover saved and put back
// around each frame, the entry under the screen centre, the sound on a cycle's first frame and
// the click actions.
#pragma once

#include "framework/pixelrect.h"
#include "game/warp/spw.h"

#include <cstdint>
#include <vector>

class CBitmap;
class CCamera;
class CCubeCamera;
class CFaceRegions;
class CMemorySurface;

constexpr std::int32_t KelSpw_FaceCount = 6;

// One drawing of the animations into a face: a frame of the entry loaded as serial, within the
// face's visible rectangle, with its outline or not. Over bare faces, the list of a pass's
// drawings in order says what the faces show.
struct KelSpw_FaceWrite {
    std::uint32_t serial = 0;
    std::int32_t frame = 0;
    std::int32_t face = 0;
    CPixelRect visible;
    bool outline = false;
    friend bool operator==(const KelSpw_FaceWrite&, const KelSpw_FaceWrite&) = default;
};

// What the animations are drawn on: the warp view's cameras, faces, regions and save surface.
struct KelSpw_View {
    const CCamera* camera = nullptr; // the warp camera
    CCubeCamera* cubeCamera = nullptr;
    CFaceRegions* regions = nullptr;
    CBitmap* faces[KelSpw_FaceCount] = {};
    CMemorySurface* save = nullptr;                  // grows by 1024 rows, in its own format, when too small
    std::vector<KelSpw_FaceWrite>* writes = nullptr; // when set, each drawing is added to it
};

// The drawings of the warp view's last KelWarp_SpwAnimate, in order.
extern std::vector<KelSpw_FaceWrite> KelWarp_SpwWrites;

// For each face, the part the warp camera sees in face pixels; all zero when it sees none.
extern CPixelRect KelWarp_FaceRects[KelSpw_FaceCount];

// The sound a timed animation plays when a cycle starts, named by the animation file's first four
// letters (owner prefix, state, number): "GAa1001001.SPW" plays "GAa1.apc" of the sounds' folder.
CString KelSpw_GetSoundPath(const CString& p_Name);

// The face under the screen centre (-1 for none) and the face pixel there.
std::int32_t KelSpw_CentreTexel(const CCamera& p_Camera, CCubeCamera& p_CubeCamera, std::int32_t p_FaceSize,
                                CPixelPoint& p_Texel);
// Adds the face areas of the entry's drawn frames, within the faces' visible rectangles, to the
// face regions.
void KelSpw_DirtyRects(std::int32_t p_Index, CFaceRegions& p_Regions, std::int32_t p_FaceSize);
// Draws one frame of an entry into the faces and tests it against the centre: true when an
// animation is under the centre. Nothing happens for a frame the file does not hold.
bool KelSpw_Aff(std::int32_t p_Index, std::int32_t p_Frame, const KelSpw_View& p_View);
// Draws a shown entry: the current frame of a timed one (with its sound when it starts a
// cycle), every listed frame of another.
void KelSpw_Continue(std::int32_t p_Index, const KelSpw_View& p_View);

// The three steps around the panorama drawing, on an explicit view; the KelWarp_ forms use the
// warp view's own resources. Each answers the number of face pixels saved or restored.
std::int32_t KelSpw_SaveFaceAreas(std::int32_t p_Count, const KelSpw_View& p_View);
std::int32_t KelSpw_Animate(std::int32_t p_Count, const KelSpw_View& p_View);
std::int32_t KelSpw_RestoreFaceAreas(std::int32_t p_Count, const KelSpw_View& p_View);

// The entry under the centre (-1 for none), an entry's click action, and what lies under the
// centre (0 none, 1 an object, 2 a character or a zone).
std::int32_t KelSpw_GetPointed();
std::int32_t KelSpw_GetAction(std::int32_t p_Index);
std::int32_t KelSpw_GetInZone();

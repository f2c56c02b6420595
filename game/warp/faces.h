// The six cube faces of a view: filled from an HNM panorama, a JP6 cube image or six TGA files,
// over placeholder colours when the named panorama does not exist.
#pragma once

#include <memory>

#include "framework/cstring.h"
#include "framework/pixelformat.h"

class CMemorySurface;
class CJp6File;

// Face indices.
enum KelWarpFace : int { FACE_FT = 0, FACE_BK, FACE_UP, FACE_DN, FACE_LF, FACE_RT, FACE_COUNT };

// The format of the face surfaces on a display of that format: the display's own, except that a
// 24-bit display keeps its faces as x8r8g8b8 (the 24-bit spans read four bytes a texel).
CPixelFormat KelWarp_FaceFormat(const CPixelFormat& p_Display);

// Fills the six faces (in index order) from the panorama at that path (a data path built from the
// view's name). A missing file, or one that does not open or is of another kind (logged), gives
// the placeholder colours, then the view's TGA faces.
void KelWarp_LoadFaces(CMemorySurface* p_Faces, const CString& p_Path);
// Decodes the six frames of an HNM panorama into the faces bk, dn, ft, lf, rt, up. False, with
// the faces to be filled again by the caller, when the movie does not open, has fewer than six
// frames, is not of the faces' size or a frame cannot be read whole.
bool KelWarp_LoadHnmFaces(CMemorySurface* p_Faces, const CString& p_Path);
// Releases the reader in the slot, creates a new one there; true when it accepts the version.
bool KelWarp_CreateJp6Reader(std::unique_ptr<CJp6File>& p_Slot);
void KelWarp_ReleaseJp6Reader(std::unique_ptr<CJp6File>& p_Slot);
// Fills the faces from a JP6 file (a path under the hard-disk data root); false, logged, when it
// cannot be opened. A face that fails to decode is logged (the file, the face and the reader's
// error) and shows its placeholder colour.
bool KelWarp_LoadJp6Faces(CMemorySurface* p_Faces, const CString& p_Path);

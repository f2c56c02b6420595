// Panorama faces: the placeholder colours, the TGA faces named after the view, and the faces of an
// HNM movie or a JP6 cube image.
#include "game/warp/faces.h"

#include "framework/bitmap.h"
#include "framework/blit.h"
#include "framework/draw2d.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/movie/hnm_stream.h"
#include "media/jp6/imagefile.h"
#include "platform/file.h"

#include <cstring>
#include <string>

namespace {

// Placeholder colours (0xAARRGGBB), by face index.
constexpr std::uint32_t Placeholders[FACE_COUNT] = {0xFF000080, 0xFF800000, 0xFF000040,
                                                    0xFF008000, 0xFF400040, 0xFF004000};

// The TGA faces are loaded in this order.
constexpr struct {
    const char* suffix;
    int face;
} TgaOrder[FACE_COUNT] = {{"ft", FACE_FT}, {"bk", FACE_BK}, {"up", FACE_UP},
                          {"dn", FACE_DN}, {"rt", FACE_RT}, {"lf", FACE_LF}};

// The face that frame i of an HNM panorama fills.
constexpr int HnmOrder[FACE_COUNT] = {FACE_BK, FACE_DN, FACE_FT, FACE_LF, FACE_RT, FACE_UP};

// The face that stored face i of a JP6 panorama fills.
constexpr int Jp6Order[FACE_COUNT] = {FACE_UP, FACE_DN, FACE_LF, FACE_RT, FACE_FT, FACE_BK};

std::string Extension(const std::string& p_Path) {
    const std::size_t dot = p_Path.rfind('.');
    return dot == std::string::npos ? std::string() : p_Path.substr(dot + 1, 3);
}

// The depth at which an HNM panorama decodes straight into faces of that format (a 24-bit display
// keeps 32-bit faces, so it decodes at 32); 0 for a format the stream cannot write.
std::int32_t HnmDepth(const CPixelFormat& p_Format) {
    if (p_Format.m_BitsPerPixel == 32) return 32;
    if (p_Format.m_BitsPerPixel != 16) return 0;
    const std::uint32_t bits = CountMaskBits(p_Format.m_RedMask) + CountMaskBits(p_Format.m_GreenMask) +
                               CountMaskBits(p_Format.m_BlueMask);
    return bits == 15 ? 15 : 16;
}

// The suffix of a face index, for messages.
constexpr const char* FaceNames[FACE_COUNT] = {"ft", "bk", "up", "dn", "lf", "rt"};

void FillPlaceholder(CMemorySurface& p_Face, int p_Index) {
    KelDisplay_LockSurfaceObject(p_Face);
    Clear(p_Face, Placeholders[p_Index]);
    KelDisplay_UnlockSurfaceObject(p_Face);
}

void FillPlaceholders(CMemorySurface* p_Faces) {
    for (int f = 0; f < FACE_COUNT; ++f)
        FillPlaceholder(p_Faces[f], f);
}

// The reader's last error as a text; "" when it has none (a file that is not there).
std::string ReaderError(const CJp6File& p_Reader) {
    const std::int32_t code = p_Reader.GetLastError();
    return code == 0 ? std::string("the file cannot be read") : p_Reader.GetErrorText(code);
}

// A TGA face that exists replaces the face's picture (its top-left area when the sizes differ,
// logged); an absent one leaves the face as it was, logged when the view's panorama is made of
// TGA faces only (p_Expected); one that is there but cannot be read is logged with its cause.
void LoadTgaFaces(CMemorySurface* p_Faces, const std::string& p_Path, bool p_Expected) {
    const std::size_t slash = p_Path.rfind('\\');
    const std::string name = slash == std::string::npos ? p_Path : p_Path.substr(slash + 1);
    const CString dir = KelFile_GetWarpPath(CString(name.substr(0, 2)));
    const std::string tail = (name.size() >= 6 ? name.substr(2, 4) : std::string()) + ".tga";
    std::string missing;
    std::string unreadable;
    for (const auto& entry : TgaOrder) {
        CMemorySurface& face = p_Faces[entry.face];
        CMemorySurface picture;
        const CString file = dir + entry.suffix + tail.c_str();
        if (!KelFile_Exists(file)) {
            // One that is there but cannot be read is told whatever the view is made of.
            if (const CString fault = KelFile_ReadFault(file); !fault.IsEmpty())
                unreadable += (unreadable.empty() ? "" : ", ") + std::string(fault.c_str());
            else
                missing += (missing.empty() ? "" : ", ") + std::string(file.c_str());
            continue;
        }
        if (!KelFile_LoadTgaFile(file, picture, face.m_PixelFormat)) continue;
        if (picture.m_Width != face.m_Width || picture.m_Height != face.m_Height)
            KelError_Log("KelWarp_LoadFaces() : %s, face %s de %ux%u au lieu de %ux%u", file.c_str(),
                         entry.suffix, picture.m_Width, picture.m_Height, face.m_Width, face.m_Height);
        KelDisplay_LockSurfaceObject(face);
        Blit(face, picture);
        KelDisplay_UnlockSurfaceObject(face);
    }
    if (p_Expected && !missing.empty())
        KelError_Log("KelWarp_LoadFaces() : %s, faces introuvables : %s", p_Path.c_str(), missing.c_str());
    if (!unreadable.empty())
        KelError_Log("KelWarp_LoadFaces() : %s, faces illisibles : %s", p_Path.c_str(), unreadable.c_str());
}

} // namespace

CPixelFormat KelWarp_FaceFormat(const CPixelFormat& p_Display) {
    if (p_Display.m_BitsPerPixel != 24) return p_Display;
    CPixelFormat format;
    format.SetById(PIXFMT_X8R8G8B8);
    return format;
}

void KelWarp_LoadFaces(CMemorySurface* p_Faces, const CString& p_Path) {
    const std::string path = p_Path.c_str();
    const std::string ext = Extension(path);
    // A panorama that does not load leaves no face with the previous view's picture: the faces
    // come from the view's TGA files over the placeholder colours, as for a missing file.
    // A view whose panorama is its TGA faces names no file of its own.
    const bool tgaOnly = ext == "tga";
    if (KelFile_Exists(p_Path)) {
        if (ext == "jp6") {
            if (KelWarp_LoadJp6Faces(p_Faces, KelCdPath_GetDataRoot() + p_Path)) return;
        } else if (ext == "hnm") {
            if (KelWarp_LoadHnmFaces(p_Faces, p_Path)) return;
        } else {
            KelError_Log("KelWarp_LoadFaces() : %s is neither an HNM movie nor a JP6 cube image.",
                         p_Path.c_str());
        }
    } else if (!tgaOnly) {
        KelError_Log("KelWarp_LoadFaces() : le panorama %s ne s'ouvre pas : %s", p_Path.c_str(),
                     platform::FileReadProblem((KelCdPath_GetDataRoot() + p_Path).c_str()).c_str());
    }
    FillPlaceholders(p_Faces);
    LoadTgaFaces(p_Faces, path, tgaOnly);
}

bool KelWarp_LoadHnmFaces(CMemorySurface* p_Faces, const CString& p_Path) {
    const CMemorySurface& first = p_Faces[0];
    const std::int32_t depth = HnmDepth(first.m_PixelFormat);
    if (depth == 0) return false;
    CHnmStream stream;
    stream.Open(p_Path, depth, false);
    // The stream refuses a movie of another size as a fatal error, and would show a short one's
    // frames again from its start: either is a damaged panorama, not a reason to stop the game.
    if (!stream.IsOpen() || stream.GetFrameCount() < FACE_COUNT ||
        stream.GetWidth() != static_cast<std::int32_t>(first.m_Width) ||
        stream.GetHeight() != static_cast<std::int32_t>(first.m_Height)) {
        KelError_Log("KelWarp_LoadHnmFaces() : %s is not a panorama of six %ux%u faces.", p_Path.c_str(),
                     first.m_Width, first.m_Height);
        return false;
    }
    for (int f = 0; f < FACE_COUNT; ++f)
        KelDisplay_LockSurfaceObject(p_Faces[f]);
    bool whole = true;
    for (int f = 0; f < FACE_COUNT && whole; ++f) {
        stream >> p_Faces[HnmOrder[f]];
        whole = !stream.FrameFailed();
    }
    for (int f = 0; f < FACE_COUNT; ++f)
        KelDisplay_UnlockSurfaceObject(p_Faces[f]);
    stream.Close();
    if (!whole) KelError_Log("KelWarp_LoadHnmFaces() : %s is damaged.", p_Path.c_str());
    return whole;
}

bool KelWarp_CreateJp6Reader(std::unique_ptr<CJp6File>& p_Slot) {
    p_Slot.reset();
    p_Slot = std::make_unique<CJp6File>();
    return p_Slot->CheckVersion("v1.00.00");
}

void KelWarp_ReleaseJp6Reader(std::unique_ptr<CJp6File>& p_Slot) {
    p_Slot.reset();
}

bool KelWarp_LoadJp6Faces(CMemorySurface* p_Faces, const CString& p_Path) {
    std::unique_ptr<CJp6File> reader;
    if (!KelWarp_CreateJp6Reader(reader)) {
        KelError_Log("KelWarp_LoadJp6Faces() : no cube image reader for %s.", p_Path.c_str());
        KelWarp_ReleaseJp6Reader(reader);
        return false;
    }
    if (!reader->Open(platform::ResolvePath(p_Path.c_str()).c_str())) {
        KelError_Log("KelWarp_LoadJp6Faces() : %s does not open as a cube image: %s", p_Path.c_str(),
                     ReaderError(*reader).c_str());
        KelWarp_ReleaseJp6Reader(reader);
        return false;
    }
    CPixelFormat r8g8b8;
    r8g8b8.SetById(PIXFMT_R8G8B8);
    CMemorySurface picture(reader->Width(), reader->Height(), r8g8b8);
    reader->SetBgr(true);
    reader->SetBottomUp(false);
    const std::size_t bytes = static_cast<std::size_t>(picture.m_Pitch) * picture.m_Height * 3;
    for (int stored = 0; stored < FACE_COUNT; ++stored) {
        const int index = Jp6Order[stored];
        CMemorySurface& face = p_Faces[index];
        // A face that does not decode is not copied: no stale or partial picture reaches a face,
        // which shows its placeholder colour instead.
        KelDisplay_LockSurfaceObject(picture);
        std::memset(picture.m_Pixels, 0, bytes);
        reader->SetRowGap((static_cast<std::uint32_t>(picture.m_Pitch) - picture.m_Width) * 3);
        reader->SetError(0);
        const bool read = reader->ReadFace(picture.m_Pixels);
        KelDisplay_UnlockSurfaceObject(picture);
        if (!read) {
            KelError_Log("KelWarp_LoadJp6Faces() : %s, face %s (stored face %d of 6) does not decode: %s",
                         p_Path.c_str(), FaceNames[index], stored + 1, ReaderError(*reader).c_str());
            FillPlaceholder(face, index);
            continue;
        }
        KelDisplay_LockSurfaceObject(face);
        Blit(face, picture);
        KelDisplay_UnlockSurfaceObject(face);
    }
    KelWarp_ReleaseJp6Reader(reader);
    return true;
}

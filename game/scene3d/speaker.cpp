// Speakers of a dialogue: stand poses loaded on demand, and the eye animation.
#include "game/scene3d/speaker.h"

#include "framework/blit.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "render3d/mesh_renderer.h"

#include <cstdlib>

namespace {

// Indexed by EyeImage and appended to the speaker's name; the open-eyes suffix ".tga" gives the
// same name as the eye texture's key, m_Name + ".tga".
constexpr const char* kEyeSuffixes[CSpeaker::EyeImageCount] = {".tga", "yf.tga", "ymf.tga", "yd.tga",
                                                               "yg.tga"};

// The game's random generator, taken to 15 bits as the eye thresholds expect.
std::int32_t EyeRandom() {
    // Masking keeps 0 to 32767, so UpdateEyes's division by 32767 yields a factor from 0 to 1.
    return std::rand() & 0x7FFF;
}

} // namespace

CSpeaker::CSpeaker(const CSpeaker& p_Other)
    : m_Name(p_Other.m_Name), m_EyeState(p_Other.m_EyeState), m_EyeTimer(p_Other.m_EyeTimer) {}

CMorphMesh* CSpeaker::Pose(std::int32_t p_Stand) {
    const auto pose = m_Stands.find(p_Stand);
    return pose == m_Stands.end() ? nullptr : &pose->second;
}

const CMorphMesh* CSpeaker::Pose(std::int32_t p_Stand) const {
    const auto pose = m_Stands.find(p_Stand);
    return pose == m_Stands.end() ? nullptr : &pose->second;
}

// Null until Load has created the entry; a name whose pose files carry no such texture still gets
// one there.
CTexture* CSpeaker::GetEyeTexture() {
    const auto entry = m_Textures.find(m_Name + ".tga");
    return entry == m_Textures.end() ? nullptr : &entry->second;
}

bool CSpeaker::Load(std::int32_t p_Stand) {
    if (p_Stand == 0) return false;
    // A pose already loaded is kept as is: its eye images and texture are not reloaded.
    if (m_Stands.contains(p_Stand)) return true;
    const CString stand(p_Stand);
    // For stand 3 the mesh file is the name followed by "s3.db", looked up in the mesh directory.
    const CString path = KelFile_GetMeshPath(m_Name + "s" + stand + ".db");
    if (!KelFile_Exists(path)) {
        // No such stand is the speaker's ordinary case; one that is there but unreadable is told.
        if (const CString fault = KelFile_ReadFault(path); !fault.IsEmpty())
            KelError_Log("CSpeaker::Load() : position illisible : %s", fault.c_str());
        return true;
    }

    // The pose loads into this speaker's own texture and material tables, which is why copies of a
    // speaker start with none.
    m_Stands.try_emplace(p_Stand).first->second.Load(path, m_Textures, m_Materials);

    const CPixelFormat format = SceneTexturePixelFormat();
    for (int i = 0; i < EyeImageCount; ++i) {
        // Each eye image is read once: a later stand only fills images that earlier stands'
        // folders lacked.
        if (m_EyeImages[static_cast<std::size_t>(i)].m_Pixels != nullptr) continue;
        KelFile_LoadTgaFile(KelFile_GetMapPath("Stand" + stand + "\\" + m_Name + kEyeSuffixes[i]),
                            m_EyeImages[static_cast<std::size_t>(i)], format);
    }

    // Every pose load shows the open eyes again; without an open-eyes image the texture is a
    // white pixel rather than an empty surface the rasteriser would refuse.
    CTexture& eyes = m_Textures[m_Name + ".tga"];
    CMemorySurface& open = m_EyeImages[EyesOpen];
    if (open.m_Pixels == nullptr) {
        MakeWhitePlaceholder(eyes.m_Image, format);
    } else {
        // The texture takes the open image's size and format, so each later Blit of an eye image
        // lands in a surface of matching size.
        eyes.m_Image.Create(open.m_Width, open.m_Height, open.m_PixelFormat, 0, 1);
        ShowEyes(EyesOpen);
    }
    return true;
}

void CSpeaker::ShowEyes(EyeImage p_Image) {
    CMemorySurface& image = m_EyeImages[p_Image];
    CTexture* eyes = GetEyeTexture();
    // An image that could not be read changes nothing.
    if (image.m_Pixels == nullptr || eyes == nullptr || eyes->m_Image.m_Pixels == nullptr) return;
    // Both surfaces are locked, target for writing and source for reading, for the length of the
    // Blit.
    CSoftwareLock to(eyes->m_Image, CBitmap::WriteLock);
    CSoftwareLock from(image, CBitmap::ReadLock);
    Blit(eyes->m_Image, image);
}

std::int32_t CSpeaker::GetFrameCount(std::int32_t p_Stand) const {
    const CMorphMesh* pose = Pose(p_Stand);
    return pose == nullptr ? 0 : pose->GetFrameCount();
}

std::int32_t CSpeaker::GetCameraCount(std::int32_t p_Stand) const {
    const CMorphMesh* pose = Pose(p_Stand);
    return pose == nullptr ? 0 : pose->GetCameraCount();
}

CCamera* CSpeaker::GetCamera(std::int32_t p_Stand, std::int32_t p_Number) {
    CMorphMesh* pose = Pose(p_Stand);
    return pose == nullptr ? nullptr : pose->GetCamera(p_Number);
}

void CSpeaker::UpdateEyes(std::int32_t p_Stand, std::uint32_t p_Frame) {
    CMorphMesh* pose = Pose(p_Stand);
    if (pose == nullptr) return;
    // e never exceeds m_EyeTimer, which climbs 0.05 a step from 0 after a change; it first passes
    // the lowest threshold, 0.92, after 19 steps.
    const float e = static_cast<float>(static_cast<double>(EyeRandom()) * m_EyeTimer * (1.0 / 32767.0));
    auto change = [&](EyeImage p_Image, std::int32_t p_State) {
        ShowEyes(p_Image);
        m_EyeTimer = 0.0f;
        m_EyeState = p_State;
    };
    switch (m_EyeState) {
    case 0:
        if (e > 0.96f)
            change(EyesYf, 1);
        else if (e > 0.94f)
            change(EyesYd, 3);
        else if (e > 0.92f)
            change(EyesYg, 3);
        break;
    // States 1 and 2 move on at the very next step and leave the timer running, so Yf, Ymf and the
    // open eyes follow on three steps in a row.
    case 1:
        ShowEyes(EyesYmf);
        m_EyeState = 2;
        break;
    case 2:
        ShowEyes(EyesOpen);
        m_EyeState = 0;
        break;
    // From a sideways glance (state 3), a large draw reopens the eyes, a middling one blinks
    // through state 1, and anything else keeps the glance.
    case 3:
        if (e > 0.95f)
            change(EyesOpen, 0);
        else if (e > 0.75f)
            change(EyesYf, 1);
        break;
    default:
        break;
    }
    if (m_EyeTimer < 1.0f) m_EyeTimer += 0.05f;
    // The frame is set on every call, whatever the eyes did.
    pose->SetFrame(p_Frame);
}

void CSpeaker::ComputeMorph(std::int32_t p_Stand, std::int32_t p_Variant, const float* p_Weights) {
    // An absent pose makes the call do nothing, as in Draw.
    if (CMorphMesh* pose = Pose(p_Stand)) pose->ComputeMorph(p_Variant, p_Weights);
}

void CSpeaker::Draw(CMeshRenderer& p_Renderer, std::int32_t p_Stand, std::int32_t p_Camera) {
    if (CMorphMesh* pose = Pose(p_Stand)) pose->Draw(p_Renderer, p_Camera);
}

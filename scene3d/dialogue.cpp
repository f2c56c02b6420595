// The dialogue instance: one dialogue of the tables played line by line, each line's clip and
// voice, the lip sync of the voice and the speaker's head drawn over the frame surface.
#include "framework/blit.h"
#include "framework/clock.h"
#include "framework/draw2d.h"
#include "game/display.h"
#include "game/error.h"
#include "game/file.h"
#include "media/movie/hnm_stream.h"
#include "media/sound/sound.h"
#include "media/text/fonts.h"
#include "raster/rasterizer.h"
#include "render3d/material_binder.h"
#include "render3d/mesh_renderer.h"
#include "scene3d/dialogue_tables.h"
#include "scene3d/lipsync.h"
#include "warp/warpview.h"

#include <algorithm>

namespace {

// When the current voice started playing; one voice plays at a time in the dialogue mode.
double VoiceStartTime = 0.0;

// The shared objects: the renderer is built with the dialogue's capacities, the rasteriser
// given its starting state once.
struct SharedObjects {
    // The renderer is built with these capacities; it reaches the rasteriser and binder only
    // through the pointers that DialogueSharedSetUp sets.
    CMeshRenderer renderer{2048, 2048, 16};
    CRasterizer rasterizer;
    CMaterialBinder binder;
    SharedObjects() { rasterizer.Init(); }
};
// The function-local static is built on the first call, so the rasteriser's Init runs once, and
// every accessor and DialogueSharedSetUp work on the same three objects.
SharedObjects& Shared() {
    static SharedObjects objects;
    return objects;
}

// A static empty list lets GetSpeakerId return a reference that stays valid after the call when
// there is no line or character.
const std::vector<CString>& NoNames() {
    static const std::vector<CString> none;
    return none;
}

// The initialisation check every operation but a few makes: logged and fatal (error text 9).
bool Initialised(const char* p_Operation) {
    // Every caller returns at once when this gives false, before touching the tables or surfaces.
    if (CDialogue::IsInitialized()) return true;
    KelError_Log("%s : le mode dialogue n'est pas initialisé.", p_Operation);
    KelError_Fatal("%s", KelError_GetErrorText(9).c_str());
    return false;
}

} // namespace

CMeshRenderer& CDialogue::SharedRenderer() {
    return Shared().renderer;
}
CRasterizer& CDialogue::SharedRasterizer() {
    return Shared().rasterizer;
}
CMaterialBinder& CDialogue::SharedBinder() {
    return Shared().binder;
}

// Called by Initialize once its flag is set.
void DialogueSharedSetUp() {
    // Links the shared renderer to the shared rasteriser and binder, then sets a white colour and
    // the unlit mode; Render draws through these links.
    SharedObjects& shared = Shared();
    shared.renderer.m_Rasterizer = &shared.rasterizer;
    shared.renderer.m_Binder = &shared.binder;
    shared.rasterizer.SetColor(0xFFFFFFFF);
    shared.binder.SetUnlit();
}

// The duration is zeroed before it is added to, so each phase's timer holds the time of its latest
// call only, not a running total.
template <typename Work> void CDialogue::Time(Phase p_Phase, Work p_Work) {
    PhaseTimer& timer = m_Timers[p_Phase];
    timer.duration = 0.0;
    timer.start = CWin32Clock::Now();
    p_Work();
    timer.duration += CWin32Clock::Now() - timer.start;
}

CDialogue::CDialogue(std::int32_t p_Width, std::int32_t p_Height, bool p_VoiceOver)
    : m_Width(p_Width), m_Height(p_Height), m_VoiceOver(p_VoiceOver ? 1 : 0),
      m_Clip(std::make_unique<CHnmStream>()) {
    CPixelFormat format;
    KelDisplay_GetPixelFormat(format);
    // Clamping to 1 keeps both surfaces at least 1 x 1 when a size of zero or less is given.
    const std::uint32_t width = static_cast<std::uint32_t>(std::max(p_Width, 1));
    const std::uint32_t height = static_cast<std::uint32_t>(std::max(p_Height, 1));
    m_FrameSurface.Create(width, height, format);
    // A head line before any clip or panorama shows this surface: black, not stale memory.
    Clear(m_FrameSurface, 0);
    CPixelFormat depth;
    SharedRasterizer().GetZBufferFormat(depth);
    m_DepthSurface.Create(width, height, depth);
    Clear(m_DepthSurface, 0);
    // The surfaces already exist when the check fails; only the clip rectangle depends on it.
    if (!Initialised("CDialogue Constr")) return;
    // The rectangle's corners are inclusive: a width of 640 clips x to 0..639.
    SharedRasterizer().SetClipRect(CPixelRect(0, 0, p_Width - 1, p_Height - 1));
}

CDialogue::~CDialogue() {
    if (m_Clip && m_Clip->IsOpen()) m_Clip->Close();
    m_Speakers.clear();
    ReleaseAnalysis();
}

// The lip sync is freed before it is dropped; with both pointers empty, UpdateLipSync skips its
// evaluation until NextReplique analyses a new voice.
void CDialogue::ReleaseAnalysis() {
    if (m_LipSync) m_LipSync->Free();
    m_LipSync.reset();
    m_Weights.reset();
}

// Returns null and logs which lookup failed: the dialogue number, or the line within that
// dialogue.
CReplique* CDialogue::CurrentLine(const char* p_Operation) {
    if (!GetDialogTable().contains(m_Dialogue)) {
        KelError_Log("%s : numéro de dialogue incorrect (%d).", p_Operation, m_Dialogue);
        return nullptr;
    }
    CReplique* line = FindReplique(m_Dialogue, m_Line);
    if (!line) KelError_Log("%s : numéro de réplique incorrect (%d,%d).", p_Operation, m_Dialogue, m_Line);
    return line;
}

// Returns null without logging, both when the line is missing and when Open loaded no speaker for
// it, as in voice-over mode.
CSpeaker* CDialogue::CurrentSpeaker() {
    const CReplique* line = FindReplique(m_Dialogue, m_Line);
    if (!line) return nullptr;
    const auto speaker = m_Speakers.find(line->GetSpeaker());
    return speaker == m_Speakers.end() ? nullptr : &speaker->second;
}

void CDialogue::Open(std::int32_t p_Dialogue) {
    if (!Initialised("CDialogue::Open()")) return;
    SetViewSize(m_Width, m_Height);
    const auto dialogue = GetDialogTable().find(p_Dialogue);
    if (dialogue == GetDialogTable().end()) {
        KelError_Log("CDialogue::Open() : le dialogue %d n'éxiste pas.", p_Dialogue);
        return;
    }
    if (!m_VoiceOver) {
        const auto count = static_cast<std::int32_t>(dialogue->second.size());
        // Lines are numbered from 1. Duplicate speaker names share one entry, but SetName and Load
        // run again for each of their lines. A line gets its camera only when its stand loads.
        for (std::int32_t i = 1; i <= count; ++i) {
            CReplique* line = FindReplique(p_Dialogue, i);
            if (!line) continue;
            CSpeaker& speaker = m_Speakers.try_emplace(line->GetSpeaker()).first->second;
            const CPersoData* perso = FindPerso(line->GetSpeaker());
            speaker.SetName(perso ? perso->GetMesh() : CString());
            if (speaker.Load(line->GetStand())) line->PickCamera(speaker.GetCameraCount(line->GetStand()));
        }
    }
    m_Line = 0;
    m_Dialogue = p_Dialogue;
    m_Frame = 0;
    NextReplique();
    Perform();
}

void CDialogue::Close() {
    Initialised("CDialogue::Close()");
}

bool CDialogue::NextReplique() {
    if (!Initialised("CDialogue::NextReplique()")) return false;
    SetViewSize(m_Width, m_Height);
    const auto dialogue = GetDialogTable().find(m_Dialogue);
    if (dialogue == GetDialogTable().end()) {
        KelError_Log("CDialogue::NextReplique() : le dialogue demandé n'existe pas (%d).", m_Dialogue);
        return false;
    }
    // The previous voice is removed before m_Line moves on, because GetCurrentApcName reads the
    // current line.
    ReleaseAnalysis();
    const CString previous = GetCurrentApcName();
    if (KelSound_IsSfxLoaded(previous)) KelSound_RemoveSfx(previous);
    ++m_Line;
    if (m_Line > static_cast<std::int32_t>(dialogue->second.size())) return false;
    const CString clip = GetHnmNameFromDial(m_Line);
    const CString voice = GetCurrentApcName();
    // The clip is reopened only when the name changes, so consecutive lines with the same stand
    // and camera keep the clip that is already playing.
    if (!m_VoiceOver && clip != m_Clip->GetName()) {
        if (m_Clip->IsOpen()) m_Clip->Close();
        if (KelFile_Exists(clip)) m_Clip->Open(clip, KelDisplay_GetScreenDepth(), true);
    }
    KelSound_LoadSfx(voice, 1, KelSound_KindVoice);
    if (m_VoiceOver) {
        if (KelSound_IsSfxLoaded(voice)) KelSound_PlaySfx(voice);
    } else if (KelSound_IsSfxLoaded(voice)) {
        const CReplique* line = FindReplique(m_Dialogue, m_Line);
        const CPersoData* perso = line ? FindPerso(line->GetSpeaker()) : nullptr;
        KelSound_LockSfxData(voice);
        void* samples = nullptr;
        std::int32_t bytes = 0;
        KelSound_GetSfxData(voice, &samples, &bytes);
        m_LipSync = std::make_unique<CLipSync>();
        if (perso && samples && bytes > 0)
            m_LipSync->Analyse(static_cast<const std::int16_t*>(samples), static_cast<std::uint32_t>(bytes / 2),
                               perso->GetSmooth(), perso->GetStretch(), perso->GetWeights(),
                               0.8f * perso->GetGlobalWeight());
        // The nine weights are allocated even when the analysis was skipped, so UpdateLipSync
        // always has an array once a voice is loaded.
        m_Weights = std::make_unique<float[]>(9);
        KelSound_UnlockSfxData(voice);
        KelSound_PlaySfx(voice);
        // This time is taken after the voice starts and is the zero of UpdateLipSync's clock.
        VoiceStartTime = CWin32Clock::Now();
    }
    m_Frame = 0;
    return true;
}

bool CDialogue::Perform() {
    if (!Initialised("CDialogue::Perform()")) return false;
    SetViewSize(m_Width, m_Height);
    if (!CurrentLine("CDialogue::Perform()")) return false;
    const CString voice = GetCurrentApcName();
    // A voice that failed to load never ends its line: only a click moves on.
    if (KelSound_IsSfxLoaded(voice) && !KelSound_IsSfxPlaying(voice)) {
        if (!NextReplique()) return false;
    }
    // Voice-over mode only draws the warp view; it has no speaker, clip or eyes.
    if (m_VoiceOver) {
        KelDisplay_LockSurfaceObject(m_FrameSurface);
        KelWarp_Draw(&m_FrameSurface);
        KelDisplay_UnlockSurfaceObject(m_FrameSurface);
        return true;
    }
    const CReplique* line = FindReplique(m_Dialogue, m_Line);
    if (!line) return false; // NextReplique moved past a gap in the numbering
    CSpeaker* speaker = CurrentSpeaker();
    if (m_Clip->IsOpen()) {
        KelDisplay_LockSurfaceObject(m_FrameSurface);
        // The warp is drawn first and the clip's frame is written over it on the same surface.
        Time(PhaseWarp, [&] {
            KelWarp_SetProjection(m_Width, m_Height);
            KelWarp_Draw(&m_FrameSurface);
        });
        Time(PhaseHnm, [&] { *m_Clip >> m_FrameSurface; });
        KelDisplay_UnlockSurfaceObject(m_FrameSurface);
        m_Frame = static_cast<std::uint32_t>(m_Clip->GetCurrentFrame());
    } else {
        const std::int32_t count = speaker ? speaker->GetFrameCount(line->GetStand()) : 0;
        ++m_Frame;
        // Without a clip the frame cycles through the stand's frames: with a count of 4 it goes 1,
        // 2, 3, 0. With a count of 0 or no speaker it stays at 0.
        if (count <= 0 || m_Frame >= static_cast<std::uint32_t>(count)) m_Frame = 0;
    }
    if (speaker) speaker->UpdateEyes(line->GetStand(), m_Frame);
    return true;
}

void CDialogue::Render(CBitmap& p_Target) {
    if (!Initialised("CDialogue::Render()")) return;
    SetViewSize(m_Width, m_Height);
    if (!CurrentLine("CDialogue::Display()")) return;
    // The morph weights are computed before anything is drawn, so the head drawn this frame uses
    // them.
    Time(PhaseMorph, [&] { UpdateLipSync(); });
    CRasterizer& rasterizer = SharedRasterizer();
    CMeshRenderer& renderer = SharedRenderer();
    rasterizer.SetDestination(&p_Target);
    rasterizer.SetZBuffer(&m_DepthSurface);
    KelDisplay_LockSurfaceObject(m_FrameSurface);
    KelDisplay_LockSurfaceObject(m_DepthSurface);
    rasterizer.Begin();
    // The renderer's per-frame lists are emptied so that no polygons carry over from the previous
    // frame.
    renderer.m_ClipVertices.clear();
    renderer.m_DeferredPolygons.clear();
    renderer.m_SortList.clear();
    renderer.m_MaterialCopies.clear();
    Time(PhaseBlit, [&] {
        // The depth is cleared and the frame surface is copied into the target before the head is
        // drawn, so the head is depth-tested and drawn over the picture.
        Clear(m_DepthSurface, 0);
        Blit(p_Target, m_FrameSurface);
    });
    Time(PhaseDisplay, [&] { DrawSpeaker(); });
    renderer.DrawSortedPolygons();
    rasterizer.End();
    KelDisplay_UnlockSurfaceObject(m_DepthSurface);
    KelDisplay_UnlockSurfaceObject(m_FrameSurface);
}

void CDialogue::UpdateLipSync() {
    if (m_VoiceOver) return;
    if (m_LipSync && m_Weights)
        m_LipSync->Evaluate(m_Weights.get(), static_cast<float>(CWin32Clock::Now() - VoiceStartTime + 0.1));
    const CReplique* line = FindReplique(m_Dialogue, m_Line);
    CSpeaker* speaker = CurrentSpeaker();
    // When no voice was loaded, the weights pointer passed here is null.
    if (line && speaker) speaker->ComputeMorph(line->GetStand(), line->GetMorphVariant(), m_Weights.get());
}

void CDialogue::DrawSpeaker() {
    if (m_VoiceOver) return;
    const CReplique* line = FindReplique(m_Dialogue, m_Line);
    CSpeaker* speaker = CurrentSpeaker();
    if (line && speaker) speaker->Draw(SharedRenderer(), line->GetStand(), line->GetCamera());
}

void CDialogue::DisplayText(CBitmap& p_Surface) {
    const CReplique* line = FindReplique(m_Dialogue, m_Line);
    if (!line) return;
    // The text is printed twice: first in a box shifted by one unit from the second with three
    // extra zero arguments, then the second print draws over it.
    KelFont_SetWorkingSurface(&p_Surface, 9, 11, 21, 19, 0, 1);
    KelFont_Print("KelFont_Default", line->GetText(), 0, 0, 0);
    KelFont_SetWorkingSurface(&p_Surface, 10, 10, 20, 20, 0, 1);
    KelFont_Print("KelFont_Default", line->GetText());
}

CString CDialogue::GetSpeakerName() {
    if (!Initialised("CDialogue::GetSpeakerName()")) return CString();
    const CReplique* line = CurrentLine("CDialogue::GetSpeakerName()");
    return line ? line->GetSpeaker() : CString();
}

const std::vector<CString>& CDialogue::GetSpeakerId() {
    if (!Initialised("CDialogue::GetSpeakerId()")) return NoNames();
    const CReplique* line = CurrentLine("CDialogue::GetSpeakerId()");
    const CPersoData* perso = line ? FindPerso(line->GetSpeaker()) : nullptr;
    return perso ? perso->GetIdText() : NoNames();
}

// Gives 1.0 when there is no line, and 76 when the line's speaker has no character data.
float CDialogue::GetSpeakerFocale() {
    if (!Initialised("CDialogue::GetSpeakerFocale()")) return 1.0f;
    const CReplique* line = CurrentLine("CDialogue::GetSpeakerFocale()");
    if (!line) return 1.0f;
    const CPersoData* perso = FindPerso(line->GetSpeaker());
    return perso ? perso->GetFocale(line->GetStand(), line->GetCamera()) : 76.0f;
}

CCamera* CDialogue::GetSpeakerCamera() {
    if (m_VoiceOver) return nullptr;
    const CReplique* line = FindReplique(m_Dialogue, m_Line);
    CSpeaker* speaker = CurrentSpeaker();
    return line && speaker ? speaker->GetCamera(line->GetStand(), line->GetCamera()) : nullptr;
}

CString CDialogue::GetHnmNameFromDial(std::int32_t p_Line) {
    const CReplique* line = FindReplique(m_Dialogue, p_Line);
    const CPersoData* perso = line ? FindPerso(line->GetSpeaker()) : nullptr;
    const CString mesh = perso ? perso->GetMesh() : CString();
    const std::int32_t stand = line ? line->GetStand() : 0;
    const std::int32_t camera = line ? line->GetCamera() : 0;
    // The clip name is the mesh, then "s", the stand, "c", the camera: mesh "gard", stand 2,
    // camera 1 give "gards2c1.hnm". With no line the name is "s0c0.hnm".
    return KelFile_GetHnmDialPath(mesh + "s" + CString(stand) + "c" + CString(camera) + ".hnm");
}

CString CDialogue::GetCurrentApcName() {
    const CReplique* line = FindReplique(m_Dialogue, m_Line);
    // When there is no line, the path function is given an empty name.
    return KelFile_GetVoicePath(line ? line->GetVoice() + ".apc" : CString());
}

bool CDialogue::IsModeVoixOff() {
    // Reports the mode fixed by the constructor; nothing changes it later.
    if (!Initialised("CDialogue::IsModeVoixOff()")) return false;
    return m_VoiceOver != 0;
}

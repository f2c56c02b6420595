// The dialogue instance: one dialogue of the tables played line by line, each line's clip and
// voice, the lip sync of the voice and the speaker's head drawn over the frame surface.
#include "framework/bitmap.h"
#include "framework/blit.h"
#include "framework/clock.h"
#include "framework/draw2d.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/movie/hnm_stream.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/scene3d_testing.h"
#include "game/scene3d/speaker.h"
#include "game/scene3d/voice_lines.h"
#include "game/sound/sound.h"
#include "game/text/fonts.h"
#include "game/warp/warpview.h"
#include "media/scene/lipsync.h"
#include "raster/rasterizer.h"
#include "render3d/material_binder.h"
#include "render3d/mesh_renderer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace {

// When the current voice started playing; one voice plays at a time in the dialogue mode.
double VoiceStartTime = 0.0;

// The shared objects: the renderer is built with the dialogue's capacities, the rasteriser
// given its starting state once.
struct SharedObjects {
    // The renderer, rasteriser and binder are shared by every dialogue instance.
    CMeshRenderer renderer{2048, 2048, 16};
    CRasterizer rasterizer;
    CMaterialBinder binder;
    // Runs once, on the first call to Shared().
    SharedObjects() { rasterizer.Init(); }
};
SharedObjects& Shared() {
    static SharedObjects objects;
    return objects;
}

// A lasting empty list, so GetSpeakerId can return a reference when there is no speaker data.
const std::vector<CString>& NoNames() {
    static const std::vector<CString> none;
    return none;
}

// The initialisation check every operation but a few makes: logged and fatal (error text 9).
bool Initialised(const char* p_Operation) {
    if (CDialogue::IsInitialized()) return true;
    KelError_FatalText(9, "%s : le mode dialogue n'est pas initialisé", p_Operation);
    return false;
}

} // namespace

// The per-dialogue state kept behind m_Data.
struct CDialogue::Instance {
    std::int32_t m_Width = 0;
    std::int32_t m_Height = 0;
    std::int32_t m_Dialogue = 0;
    std::int32_t m_Line = 0;
    std::uint32_t m_Frame = 0;
    std::uint8_t m_VoiceOver = 0;
    // A line whose voice could not be played ends when its subtitle's reading time is over;
    // 0 while the voice plays.
    double m_ReadUntil = 0.0;
    // Always allocated, so m_Clip can be dereferenced; only whether it is open changes.
    std::unique_ptr<CHnmStream> m_Clip = std::make_unique<CHnmStream>();
    // The last clip refused: the lines that share it play without it, and it is logged once.
    CString m_RefusedClip;
    // The heads and clips found missing or unreadable, each logged once.
    std::set<CString> m_ToldMissing;
    std::unique_ptr<CLipSync> m_LipSync;
    // Nine weights, allocated for each voiced line in the dialogue view and null otherwise;
    // ComputeMorph is then given null.
    std::unique_ptr<float[]> m_Weights;
    CMemorySurface m_FrameSurface;
    CMemorySurface m_DepthSurface;
    std::map<CString, CSpeaker> m_Speakers;
    struct PhaseTimer {
        double start = 0.0;
        double duration = 0.0;
    } m_Timers[PhaseCount];

    // Sets the phase's duration from a fresh start around p_Work.
    template <typename Work> void Time(Phase p_Phase, Work p_Work) {
        PhaseTimer& timer = m_Timers[p_Phase];
        timer.duration = 0.0;
        timer.start = CWin32Clock::Now();
        p_Work();
        timer.duration += CWin32Clock::Now() - timer.start;
    }
};

CMeshRenderer& CDialogue::SharedRenderer() {
    return Shared().renderer;
}
CRasterizer& CDialogue::SharedRasterizer() {
    return Shared().rasterizer;
}

// Called by Initialize once its flag is set.
void DialogueSharedSetUp() {
    SharedObjects& shared = Shared();
    // Connects the renderer to the shared rasteriser and material binder.
    shared.renderer.m_Rasterizer = &shared.rasterizer;
    shared.renderer.m_Binder = &shared.binder;
    // The span state is shared by every context: no surface of another one stays bound here.
    shared.rasterizer.SetDestination(nullptr);
    shared.rasterizer.SetZBuffer(nullptr);
    shared.rasterizer.SetColor(0xFFFFFFFF);
    shared.binder.SetUnlit();
}

// Both surfaces are at least 1 x 1 even for a zero size. The clip rectangle uses the size as
// given: 640 x 480 gives (0, 0, 639, 479).
CDialogue::CDialogue(std::int32_t p_Width, std::int32_t p_Height, bool p_VoiceOver)
    : m_Data(std::make_unique<Instance>()) {
    Instance& d = *m_Data;
    d.m_Width = p_Width;
    d.m_Height = p_Height;
    d.m_VoiceOver = p_VoiceOver ? 1 : 0;
    CPixelFormat format;
    KelDisplay_GetPixelFormat(format);
    const std::uint32_t width = static_cast<std::uint32_t>(std::max(p_Width, 1));
    const std::uint32_t height = static_cast<std::uint32_t>(std::max(p_Height, 1));
    d.m_FrameSurface.Create(width, height, format);
    // A head line before any clip or panorama shows this surface: black, not stale memory.
    Clear(d.m_FrameSurface, 0);
    CPixelFormat depth;
    SharedRasterizer().GetZBufferFormat(depth);
    d.m_DepthSurface.Create(width, height, depth);
    Clear(d.m_DepthSurface, 0);
    if (!Initialised("CDialogue Constr")) return;
    SharedRasterizer().SetClipRect(CPixelRect(0, 0, p_Width - 1, p_Height - 1));
}

// Closes an open clip and drops the speakers and the voice analysis.
CDialogue::~CDialogue() {
    Instance& d = *m_Data;
    if (d.m_Clip && d.m_Clip->IsOpen()) d.m_Clip->Close();
    d.m_Speakers.clear();
    ReleaseAnalysis();
}

// The weights go with the analysis, so a line without a voice never reuses another's.
void CDialogue::ReleaseAnalysis() {
    Instance& d = *m_Data;
    if (d.m_LipSync) d.m_LipSync->Free();
    d.m_LipSync.reset();
    d.m_Weights.reset();
}

// Logs an unknown dialogue and an unknown line number apart; null in both cases.
CReplique* CDialogue::CurrentLine(const char* p_Operation) {
    Instance& d = *m_Data;
    if (!GetDialogTable().contains(d.m_Dialogue)) {
        KelError_Log("%s : numéro de dialogue incorrect (%d).", p_Operation, d.m_Dialogue);
        return nullptr;
    }
    CReplique* line = FindReplique(d.m_Dialogue, d.m_Line);
    if (!line)
        KelError_Log("%s : numéro de réplique incorrect (%d,%d).", p_Operation, d.m_Dialogue, d.m_Line);
    return line;
}

// The speaker table is filled only outside voice-over, so a voice-over dialogue always gets null
// here.
CSpeaker* CDialogue::CurrentSpeaker() {
    Instance& d = *m_Data;
    const CReplique* line = FindReplique(d.m_Dialogue, d.m_Line);
    if (!line) return nullptr;
    const auto speaker = d.m_Speakers.find(line->GetSpeaker());
    return speaker == d.m_Speakers.end() ? nullptr : &speaker->second;
}

void CDialogue::Open(std::int32_t p_Dialogue) {
    Instance& d = *m_Data;
    if (!Initialised("CDialogue::Open()")) return;
    SetViewSize(d.m_Width, d.m_Height);
    const auto dialogue = GetDialogTable().find(p_Dialogue);
    if (dialogue == GetDialogTable().end()) {
        KelError_Log("CDialogue::Open() : le dialogue %d n'éxiste pas.", p_Dialogue);
        return;
    }
    if (!d.m_VoiceOver) {
        const auto count = static_cast<std::int32_t>(dialogue->second.size());
        for (std::int32_t i = 1; i <= count; ++i) {
            CReplique* line = FindReplique(p_Dialogue, i);
            if (!line) continue;
            CSpeaker& speaker = d.m_Speakers.try_emplace(line->GetSpeaker()).first->second;
            const CPersoData* perso = FindPerso(line->GetSpeaker());
            speaker.SetName(perso ? perso->GetMesh() : CString());
            if (speaker.Load(line->GetStand())) line->PickCamera(speaker.GetCameraCount(line->GetStand()));
            // The player's own characters are never shown: they have no head to miss.
            if (perso && line->GetStand() != 0 && speaker.Pose(line->GetStand()) == nullptr &&
                !KelDial_IsPlayerPerso(line->GetSpeaker()))
                TellMissing(KelFile_GetMeshPath(perso->GetMesh() + "s" + CString(line->GetStand()) + ".db"),
                            "la tête", "le personnage parle sans elle");
        }
    }
    d.m_Line = 0;
    d.m_Dialogue = p_Dialogue;
    d.m_Frame = 0;
    NextReplique();
    Perform();
}

void CDialogue::Close() {
    Initialised("CDialogue::Close()");
}

bool CDialogue::NextReplique() {
    Instance& d = *m_Data;
    if (!Initialised("CDialogue::NextReplique()")) return false;
    SetViewSize(d.m_Width, d.m_Height);
    const auto dialogue = GetDialogTable().find(d.m_Dialogue);
    if (dialogue == GetDialogTable().end()) {
        KelError_Log("CDialogue::NextReplique() : le dialogue demandé n'existe pas (%d).", d.m_Dialogue);
        return false;
    }
    ReleaseAnalysis();
    const CString previous = GetCurrentApcName();
    if (KelSound_IsSfxLoaded(previous)) KelSound_RemoveSfx(previous);
    ++d.m_Line;
    if (d.m_Line > static_cast<std::int32_t>(dialogue->second.size())) return false;
    const CString clip = GetHnmNameFromDial(d.m_Line);
    const CString voice = GetCurrentApcName();
    // A clip shared by consecutive lines keeps playing. A clip already refused is not retried, so
    // those lines play without it.
    if (!d.m_VoiceOver && clip != d.m_Clip->GetName()) {
        if (d.m_Clip->IsOpen()) d.m_Clip->Close();
        if (clip != d.m_RefusedClip) {
            if (KelFile_Exists(clip))
                OpenClip(clip);
            else
                TellMissing(clip, "le film", "la réplique se joue sans lui");
        }
    }
    d.m_ReadUntil = 0.0;
    // The voice is loaded in both modes. Voice-over only plays it; the dialogue view analyses its
    // samples for lip sync before playing.
    KelSound_LoadSfx(voice, 1, KelSound_KindVoice);
    if (d.m_VoiceOver) {
        if (KelSound_IsSfxLoaded(voice)) KelSound_PlaySfx(voice);
    } else if (KelSound_IsSfxLoaded(voice)) {
        const CReplique* line = FindReplique(d.m_Dialogue, d.m_Line);
        const CPersoData* perso = line ? FindPerso(line->GetSpeaker()) : nullptr;
        KelSound_LockSfxData(voice);
        void* samples = nullptr;
        std::int32_t bytes = 0;
        KelSound_GetSfxData(voice, &samples, &bytes);
        d.m_LipSync = std::make_unique<CLipSync>();
        // The data is 16-bit samples, hence bytes / 2: 44100 bytes give 22050 samples. The global
        // weight is scaled by 0.8.
        if (perso && samples && bytes > 0)
            d.m_LipSync->Analyse(static_cast<const std::int16_t*>(samples),
                                 static_cast<std::uint32_t>(bytes / 2), perso->GetSmooth(),
                                 perso->GetStretch(), perso->GetWeights(), 0.8f * perso->GetGlobalWeight());
        // The weights are allocated even when the analysis was skipped, so UpdateLipSync always
        // has nine values to fill.
        d.m_Weights = std::make_unique<float[]>(9);
        KelSound_UnlockSfxData(voice);
        KelSound_PlaySfx(voice);
        // Lip sync is evaluated relative to this moment.
        VoiceStartTime = CWin32Clock::Now();
    }
    // Missing, unreadable or silent, the voice was logged by its load: the subtitle carries the
    // line alone.
    if (!KelSound_IsSfxPlaying(voice)) {
        const CReplique* line = FindReplique(d.m_Dialogue, d.m_Line);
        d.m_ReadUntil = CWin32Clock::Now() + KelDial_ReadingSeconds(line ? line->GetText() : CString());
    }
    d.m_Frame = 0;
    return true;
}

void CDialogue::TellMissing(const CString& p_Path, const char* p_What, const char* p_Consequence) {
    // set::insert gives false for a path already told, which is then silent.
    if (!m_Data->m_ToldMissing.insert(p_Path).second) return;
    KelError_Log("CDialogue : %s %s ; %s.", p_What, KelFile_LoadProblem(p_Path).c_str(), p_Consequence);
}

// A clip is kept only when its header is backed by the file's size, its width equals the view's
// and it is no taller: for a 640 x 480 view, 640 x 360 is kept and 800 x 480 refused. Refusals are
// recorded so the lines sharing the clip do not retry it.
void CDialogue::OpenClip(const CString& p_Clip) {
    Instance& d = *m_Data;
    CHnmStream& stream = *d.m_Clip;
    stream.Open(p_Clip, KelDisplay_GetScreenDepth(), true);
    if (!stream.IsOpen()) {
        KelError_Log("CDialogue::NextReplique() : le film %s est illisible ; la réplique se joue sans lui.",
                     p_Clip.c_str());
        d.m_RefusedClip = p_Clip;
        return;
    }
    // The clip is decoded into the frame surface: its width, no taller, and a header its file backs.
    const std::int32_t width = stream.GetWidth(), height = stream.GetHeight(),
                       frames = stream.GetFrameCount();
    if (KelHnm_HeaderBacked(width, height, frames, KelFile_GetSizeByName(p_Clip)) && width == d.m_Width &&
        height <= d.m_Height)
        return;
    KelError_Log("CDialogue::NextReplique() : le film %s (%d x %d, %d images) ne tient pas dans l'image du "
                 "dialogue (%d x %d) ; la réplique se joue sans lui.",
                 p_Clip.c_str(), width, height, frames, d.m_Width, d.m_Height);
    stream.Close();
    d.m_RefusedClip = p_Clip;
}

bool CDialogue::Perform() {
    Instance& d = *m_Data;
    if (!Initialised("CDialogue::Perform()")) return false;
    SetViewSize(d.m_Width, d.m_Height);
    if (!CurrentLine("CDialogue::Perform()")) return false;
    const CString voice = GetCurrentApcName();
    // A line with a reading deadline ends at that time; otherwise it ends when its voice stops.
    const bool ended =
        d.m_ReadUntil > 0.0 ? CWin32Clock::Now() >= d.m_ReadUntil : !KelSound_IsSfxPlaying(voice);
    if (ended) {
        if (!NextReplique()) return false;
    }
    // Voice-over draws only the panorama into the frame surface: no clip, no head, no frame
    // counter.
    if (d.m_VoiceOver) {
        KelDisplay_LockSurfaceObject(d.m_FrameSurface);
        KelWarp_Draw(&d.m_FrameSurface);
        KelDisplay_UnlockSurfaceObject(d.m_FrameSurface);
        return true;
    }
    const CReplique* line = FindReplique(d.m_Dialogue, d.m_Line);
    if (!line) return false; // NextReplique moved past a gap in the numbering
    CSpeaker* speaker = CurrentSpeaker();
    // The panorama is drawn first, then the clip decoded over it, and the frame number is taken
    // from the clip.
    if (d.m_Clip->IsOpen()) {
        KelDisplay_LockSurfaceObject(d.m_FrameSurface);
        d.Time(PhaseWarp, [&] {
            KelWarp_SetProjection(d.m_Width, d.m_Height);
            KelWarp_Draw(&d.m_FrameSurface);
        });
        d.Time(PhaseHnm, [&] { *d.m_Clip >> d.m_FrameSurface; });
        KelDisplay_UnlockSurfaceObject(d.m_FrameSurface);
        d.m_Frame = static_cast<std::uint32_t>(d.m_Clip->GetCurrentFrame());
    } else {
        const std::int32_t count = speaker ? speaker->GetFrameCount(line->GetStand()) : 0;
        ++d.m_Frame;
        // Without a clip the counter loops over the stand's frames: with 12 frames it runs 0..11
        // and back to 0; without frames it stays 0.
        if (count <= 0 || d.m_Frame >= static_cast<std::uint32_t>(count)) d.m_Frame = 0;
    }
    if (speaker) speaker->UpdateEyes(line->GetStand(), d.m_Frame);
    return true;
}

// Lip sync first, then the target and depth bound; the frame surface is copied onto the target,
// the head submitted, and the sorted polygons drawn last before everything is unbound.
void CDialogue::Render(CBitmap& p_Target) {
    Instance& d = *m_Data;
    if (!Initialised("CDialogue::Render()")) return;
    SetViewSize(d.m_Width, d.m_Height);
    if (!CurrentLine("CDialogue::Display()")) return;
    d.Time(PhaseMorph, [&] { UpdateLipSync(); });
    CRasterizer& rasterizer = SharedRasterizer();
    CMeshRenderer& renderer = SharedRenderer();
    rasterizer.SetDestination(&p_Target);
    rasterizer.SetZBuffer(&d.m_DepthSurface);
    KelDisplay_LockSurfaceObject(d.m_FrameSurface);
    KelDisplay_LockSurfaceObject(d.m_DepthSurface);
    rasterizer.Begin();
    // Emptied so nothing queued by an earlier frame is drawn again.
    renderer.m_ClipVertices.clear();
    renderer.m_DeferredPolygons.clear();
    renderer.m_SortList.clear();
    renderer.m_MaterialCopies.clear();
    d.Time(PhaseBlit, [&] {
        // The depth is cleared every frame so the head is tested only against itself.
        Clear(d.m_DepthSurface, 0);
        Blit(p_Target, d.m_FrameSurface);
    });
    d.Time(PhaseDisplay, [&] { DrawSpeaker(); });
    renderer.DrawSortedPolygons();
    rasterizer.End();
    // The target and the depth surface may go before the next frame binds its own.
    rasterizer.SetDestination(nullptr);
    rasterizer.SetZBuffer(nullptr);
    KelDisplay_UnlockSurfaceObject(d.m_DepthSurface);
    KelDisplay_UnlockSurfaceObject(d.m_FrameSurface);
}

void CDialogue::UpdateLipSync() {
    Instance& d = *m_Data;
    if (d.m_VoiceOver) return;
    if (d.m_LipSync && d.m_Weights)
        d.m_LipSync->Evaluate(d.m_Weights.get(),
                              static_cast<float>(CWin32Clock::Now() - VoiceStartTime + 0.1));
    const CReplique* line = FindReplique(d.m_Dialogue, d.m_Line);
    CSpeaker* speaker = CurrentSpeaker();
    // The weights are null for a line without a voice.
    if (line && speaker) speaker->ComputeMorph(line->GetStand(), line->GetMorphVariant(), d.m_Weights.get());
}

void CDialogue::DrawSpeaker() {
    Instance& d = *m_Data;
    if (d.m_VoiceOver) return;
    const CReplique* line = FindReplique(d.m_Dialogue, d.m_Line);
    CSpeaker* speaker = CurrentSpeaker();
    if (line && speaker) speaker->Draw(SharedRenderer(), line->GetStand(), line->GetCamera());
}

void CDialogue::DisplayText(CBitmap& p_Surface) {
    Instance& d = *m_Data;
    const CReplique* line = FindReplique(d.m_Dialogue, d.m_Line);
    if (!line) return;
    // The text is printed twice on regions one unit apart each way; the first print passes three
    // zero values.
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

float CDialogue::GetSpeakerFocale() {
    // 1.0 when uninitialised or without a line; 76 when the speaker has no character data.
    if (!Initialised("CDialogue::GetSpeakerFocale()")) return 1.0f;
    const CReplique* line = CurrentLine("CDialogue::GetSpeakerFocale()");
    if (!line) return 1.0f;
    const CPersoData* perso = FindPerso(line->GetSpeaker());
    return perso ? perso->GetFocale(line->GetStand(), line->GetCamera()) : 76.0f;
}

CCamera* CDialogue::GetSpeakerCamera() {
    Instance& d = *m_Data;
    // Null in voice-over or without a speaker; GereOrientation then levels the view.
    if (d.m_VoiceOver) return nullptr;
    const CReplique* line = FindReplique(d.m_Dialogue, d.m_Line);
    CSpeaker* speaker = CurrentSpeaker();
    return line && speaker ? speaker->GetCamera(line->GetStand(), line->GetCamera()) : nullptr;
}

CString CDialogue::GetHnmNameFromDial(std::int32_t p_Line) {
    Instance& d = *m_Data;
    const CReplique* line = FindReplique(d.m_Dialogue, p_Line);
    const CPersoData* perso = line ? FindPerso(line->GetSpeaker()) : nullptr;
    const CString mesh = perso ? perso->GetMesh() : CString();
    const std::int32_t stand = line ? line->GetStand() : 0;
    const std::int32_t camera = line ? line->GetCamera() : 0;
    // Mesh "abc", stand 2, camera 1 give "abcs2c1.hnm". Without a line or character data the name
    // becomes "s0c0.hnm".
    return KelFile_GetHnmDialPath(mesh + "s" + CString(stand) + "c" + CString(camera) + ".hnm");
}

CString CDialogue::GetCurrentApcName() {
    Instance& d = *m_Data;
    const CReplique* line = FindReplique(d.m_Dialogue, d.m_Line);
    // The line's voice name with ".apc"; an empty name without a line.
    return KelFile_GetVoicePath(line ? line->GetVoice() + ".apc" : CString());
}

std::int32_t CDialogue::GetDialogueNumber() const {
    return m_Data->m_Dialogue;
}
std::int32_t CDialogue::GetLineNumber() const {
    return m_Data->m_Line;
}
std::uint32_t CDialogue::GetFrame() const {
    return m_Data->m_Frame;
}
double CDialogue::GetPhaseTime(Phase p_Phase) const {
    return m_Data->m_Timers[p_Phase].duration;
}
std::size_t CDialogue::GetSpeakerCount() const {
    return m_Data->m_Speakers.size();
}
CMemorySurface& CDialogue::FrameSurface() {
    return m_Data->m_FrameSurface;
}
CMemorySurface& CDialogue::DepthSurface() {
    return m_Data->m_DepthSurface;
}
CHnmStream& CDialogue::ClipStream() {
    return *m_Data->m_Clip;
}
const float* CDialogue::GetWeights() const {
    return m_Data->m_Weights.get();
}

bool CDialogue::IsModeVoixOff() {
    Instance& d = *m_Data;
    // False when uninitialised, after the fatal error is raised.
    if (!Initialised("CDialogue::IsModeVoixOff()")) return false;
    return d.m_VoiceOver != 0;
}

void CDialogue_ResetVoiceClock() {
    // Puts the voice start back to 0.
    VoiceStartTime = 0.0;
}

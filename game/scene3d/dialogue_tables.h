// The speaker and dialogue tables read from info.txt, com.txt and dial.txt, held as static
// members of CDialogue, and the dialogue instance that plays one dialogue of them.
#pragma once

#include "framework/cstring.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CBitmap;
class CCamera;
class CHnmStream;
class CMemorySurface;
class CLipSync;
class CMaterialBinder;
class CMeshRenderer;
class CRasterizer;
class CSpeaker;

// One speaker of info.txt.
class CPersoData {
public:
    CPersoData();
    CPersoData(const CString& p_Mesh, const std::vector<CString>& p_IdText, float p_Smooth, float p_Stretch,
               const float p_Weights[9], float p_GlobalWeight, const std::vector<float>& p_Focale1,
               const std::vector<float>& p_Focale2);

    const CString& GetMesh() const { return m_Mesh; }
    const std::vector<CString>& GetIdText() const { return m_IdText; }
    float GetSmooth() const { return m_Smooth; }
    float GetStretch() const { return m_Stretch; }
    const float* GetWeights() const { return m_Weights; }
    float GetGlobalWeight() const { return m_GlobalWeight; }
    // The field of view of a camera of stand 1 or 2 from its focal list, 76.0 outside them.
    float GetFocale(std::int32_t p_Stand, std::int32_t p_Camera) const;

private:
    CString m_Mesh;
    std::vector<CString> m_IdText;
    float m_Smooth = 0.0f;
    float m_Stretch = 0.0f;
    float m_Weights[9] = {};
    float m_GlobalWeight = 0.0f;
    std::vector<float> m_Focale1;
    std::vector<float> m_Focale2;
};

// One line of com.txt, with its subtitle from dial.txt.
class CReplique {
public:
    CReplique();
    CReplique(const CString& p_Speaker, std::int32_t p_Stand, std::int32_t p_Camera,
              std::int32_t p_MorphVariant, const CString& p_Voice);

    const CString& GetSpeaker() const { return m_Speaker; }
    std::int32_t GetStand() const { return m_Stand; }
    std::int32_t GetCamera() const { return m_Camera; }
    std::int32_t GetMorphVariant() const { return m_MorphVariant; }
    const CString& GetText() const { return m_Text; }
    const CString& GetVoice() const { return m_Voice; }
    void SetText(const CString& p_Text) { m_Text = p_Text; }
    // A line without a camera draws one at each opening (1..count, 0 when count is 0).
    void PickCamera(std::int32_t p_Count);

private:
    CString m_Speaker;
    std::int32_t m_Stand = 0;
    std::int32_t m_Camera = 0;
    std::int32_t m_MorphVariant = 0;
    CString m_Text;
    std::uint8_t m_RandomCamera = 0;
    CString m_Voice;
};

class CDialogue {
public:
    using RepliqueMap = std::map<std::int32_t, CReplique>;

    // The instance: a frame surface (cleared) and a depth surface of that size; the shared
    // rasteriser's clip rectangle becomes the whole view.
    CDialogue(std::int32_t p_Width, std::int32_t p_Height, bool p_VoiceOver);
    ~CDialogue();
    CDialogue(const CDialogue&) = delete;
    CDialogue& operator=(const CDialogue&) = delete;

    // Loads the speakers of every line, draws the random cameras and starts line 1.
    void Open(std::int32_t p_Dialogue);
    void Close();
    // Releases the line's voice and analysis and starts the next line: false past the last one.
    bool NextReplique();
    // One timed step: the next line once the voice has ended, the panorama and the clip's next
    // frame, the speaker's eyes. False when the dialogue has ended or does not exist.
    bool Perform();
    // Draws a frame into the target (locked by the caller): mouth, frame surface, head.
    void Render(CBitmap& p_Target);
    void UpdateLipSync();
    void DrawSpeaker();
    // The current line's subtitle over its shadow.
    void DisplayText(CBitmap& p_Surface);
    CString GetSpeakerName();
    const std::vector<CString>& GetSpeakerId();
    float GetSpeakerFocale();
    // The camera of the current line's stand pose; null in voice-over or when absent.
    CCamera* GetSpeakerCamera();
    // The clip path of a line of the open dialogue.
    CString GetHnmNameFromDial(std::int32_t p_Line);
    CString GetCurrentApcName();
    bool IsModeVoixOff();

    std::int32_t GetDialogueNumber() const;
    std::int32_t GetLineNumber() const;
    std::uint32_t GetFrame() const;
    // The last run of each phase, in seconds: panorama, clip, morph, blit, head.
    enum Phase { PhaseWarp, PhaseHnm, PhaseMorph, PhaseBlit, PhaseDisplay, PhaseCount };
    double GetPhaseTime(Phase p_Phase) const;
    std::size_t GetSpeakerCount() const;
    CMemorySurface& FrameSurface();
    CMemorySurface& DepthSurface();
    CHnmStream& ClipStream();
    // The mouth weights of the current frame; null without a voice analysis.
    const float* GetWeights() const;

    // The objects every instance draws with, built before the first dialogue and kept.
    static CMeshRenderer& SharedRenderer();
    static CRasterizer& SharedRasterizer();

    // Sets the initialised flag once; a second call only logs.
    static void Initialize();
    static bool IsInitialized();
    static std::int32_t GetViewWidth();
    static std::int32_t GetViewHeight();
    static void SetViewSize(std::int32_t p_Width, std::int32_t p_Height);
    // Each operation below is fatal (error text 9) before Initialize.
    static void ClearData();
    static void AddPersoData(const CString& p_Name, const CString& p_Mesh,
                             const std::vector<CString>& p_IdText, float p_Smooth, float p_Stretch,
                             const float p_Weights[9], float p_GlobalWeight,
                             const std::vector<float>& p_Focale1, const std::vector<float>& p_Focale2);
    // Drops the line when its speaker is unknown; a stand of 0 is drawn from the stand poses that exist.
    static void AddDialogEntry(std::int32_t p_Dialogue, std::int32_t p_Line, const CString& p_Speaker,
                               std::int32_t p_Stand, std::int32_t p_Camera, std::int32_t p_MorphVariant,
                               const CString& p_Voice);
    static void AddDialogText(std::int32_t p_Dialogue, std::int32_t p_Line, const CString& p_Speaker,
                              const CString& p_Text);
    // The line's text, an empty string for a missing line (logged).
    static const CString& GetTextFromDial(std::int32_t p_Dialogue, std::int32_t p_Line);
    // The voice file's path, "" for a missing line (logged).
    static CString GetApcNameFromDial(std::int32_t p_Dialogue, std::int32_t p_Line);

    // Lookups that create nothing; null when absent.
    static const CPersoData* FindPerso(const CString& p_Name);
    static CReplique* FindReplique(std::int32_t p_Dialogue, std::int32_t p_Line);
    static const std::map<std::int32_t, RepliqueMap>& GetDialogTable();
    static std::size_t GetPersoCount();

private:
    // The current line; null after the logged error.
    CReplique* CurrentLine(const char* p_Operation);
    CSpeaker* CurrentSpeaker();
    void ReleaseAnalysis();
    // Opens a line's clip; one that does not open or does not fit the frame surface is closed and
    // logged, and its line plays without it.
    void OpenClip(const CString& p_Clip);
    // Logs, once for this dialogue, that a head or clip file is missing or unreadable, with why,
    // and how the line plays on.
    void TellMissing(const CString& p_Path, const char* p_What, const char* p_Consequence);

    // What the instance owns: sizes, position, clip, analysis, surfaces, speakers, timers.
    struct Instance;
    std::unique_ptr<Instance> m_Data;
};

// Loads the tables (info.txt, com.txt, then the texts); fatal on a cut info.txt block. From then
// on to KelDial_MainClose every frame the display presents shows the running dialogue's line and
// the subtitles (KelDisplay_AddOverlay).
void KelDial_MainInit();
void KelDial_MainClose();
// Reads dial.txt of the subtitle language into the lines' texts; fatal on a record without "#NEW".
void KelDial_LoadTexts();

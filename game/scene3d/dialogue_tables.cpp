// The speaker and dialogue tables and their three text files.
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/scene3d_testing.h"

#include "framework/random.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/voice_lines.h"

#include <string>

namespace {

struct Tables {
    std::map<CString, CPersoData> persos;
    std::map<std::int32_t, CDialogue::RepliqueMap> dialogues;
    bool initialised = false; // set once, never cleared
    std::int32_t viewWidth = 0;
    std::int32_t viewHeight = 0;
    // GetTextFromDial returns this by reference when a lookup fails, so the caller's reference
    // stays valid after the call.
    const CString empty{};
};
// The function-local static is built on the first call, so the tables exist before any caller
// reaches them, whatever order the program's statics are built in.
Tables& State() {
    static Tables tables;
    return tables;
}

// False, after the operation's log line and the fatal report, before Initialize.
bool Guard(const char* p_Operation) {
    if (State().initialised) return true;
    KelError_FatalText(9, "%s : le mode dialogue n'est pas initialisé", p_Operation);
    return false;
}

// 1..count through the game's generator.
std::int32_t RandomIn(std::int32_t p_Count) {
    // The count must be positive, as a remainder by zero is undefined; every caller checks for
    // that first. With p_Count 3, a remainder of 0..2 becomes 1..3.
    return Random() % p_Count + 1;
}

bool IsComment(const CString& p_Line) {
    // The length test keeps a one-character line from being read past its end.
    return p_Line.Length() >= 2 && p_Line[0] == '/' && p_Line[1] == '/';
}

// The word without its letters, as an integer ("c2" reads 2).
std::int32_t NumberOf(const CString& p_Word) {
    return p_Word.WithoutLetters().ToInt();
}

// The rest of a line after p_Words words, from its first character that is not a separator.
CString RestAfterWords(const CString& p_Line, int p_Words) {
    // Each loop pass skips the separators, then one word. With "a  b c" and p_Words 2, the result
    // is "c". A line with fewer words than p_Words gives an empty string.
    const std::string text = p_Line.c_str();
    std::size_t at = 0;
    for (int word = 0; word < p_Words; ++word) {
        while (at < text.size() && CString::IsSeparator(text[at]))
            ++at;
        while (at < text.size() && !CString::IsSeparator(text[at]))
            ++at;
    }
    while (at < text.size() && CString::IsSeparator(text[at]))
        ++at;
    return CString(text.substr(at).c_str());
}

// Reads through the line's >> operator, so repeated calls on the same line take its words one
// after another.
CString Word(CString& p_Line) {
    CString word;
    p_Line >> word;
    return word;
}

// Outside a block, a line counts only when its first word is "[Perso]"; the second word is the
// speaker's name. Inside a block, lines are read up to "[FinPerso]", and keys that are not
// recognised are skipped. The end of the file inside a block is fatal and stops the reading of the
// rest of the file.
void ReadInfo() {
    const CString path = KelFile_GetScenarPath("info.txt");
    CString text;
    KelFile_LoadTextFile(path, text, platform::FileKind::ScenarioTable);
    while (!text.EndOfText()) {
        CString line = text.ReadLine();
        if (line.IsEmpty() || IsComment(line)) continue;
        const CString first = Word(line);
        CString name = Word(line);
        if (first != "[Perso]") continue;
        CString mesh;
        std::vector<CString> idText;
        // Any value a block leaves out stays at 1.0.
        float smooth = 1.0f, stretch = 1.0f, globalWeight = 1.0f;
        float weights[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
        std::vector<float> focale1, focale2;
        for (;;) {
            if (text.EndOfText()) {
                KelError_FatalText(8, "%s : fin du fichier dans [Perso] %s", path.c_str(), name.c_str());
                return;
            }
            CString entry = text.ReadLine();
            const CString key = Word(entry);
            if (key == "[FinPerso]") break;
            if (key == "[Mesh]") {
                mesh = Word(entry);
            } else if (key == "[IdText]") {
                idText.push_back(Word(entry));
            } else if (key == "[Smooth]") {
                smooth = static_cast<float>(Word(entry).ToFloat());
            } else if (key == "[Stretch]") {
                stretch = static_cast<float>(Word(entry).ToFloat());
            } else if (key == "[GlobalWeight]") {
                globalWeight = static_cast<float>(Word(entry).ToFloat());
            } else if (key.WithoutDigits() == "[TabWeight]") {
                // For "[TabWeight3] 0.5", WithoutDigits gives "[TabWeight]" and DigitsOnly gives
                // 3, so weights[3] becomes 0.5.
                const std::int32_t index = key.DigitsOnly().ToInt();
                const float value = static_cast<float>(Word(entry).ToFloat());
                // Nine weights only: another index would write past the table.
                if (index >= 0 && index <= 8) {
                    weights[index] = value;
                } else {
                    KelError_Log("KelDial_MainInit() : [TabWeight] %d hors de 0..8 ignore (%s)", index,
                                 name.c_str());
                }
            } else if (key == "[Focale1]" || key == "[Focale2]") {
                // "[Focale1] 60 45 30" appends 60, 45 and 30 to focale1, which are the fields of
                // view of cameras 1..3 of stand 1. A repeated key appends to the same list rather
                // than replacing it.
                std::vector<float>& list = key == "[Focale1]" ? focale1 : focale2;
                while (!entry.EndOfText()) {
                    const CString value = Word(entry);
                    if (value.IsEmpty()) break;
                    list.push_back(static_cast<float>(value.ToFloat()));
                }
            }
        }
        // The name and mesh are lowercased, so later lookups must use lowercase. A later block
        // with the same name replaces the earlier one.
        CDialogue::AddPersoData(name.ToLower(), mesh.ToLower(), idText, smooth, stretch, weights,
                                globalWeight, focale1, focale2);
    }
}

void ReadCom() {
    CString text;
    KelFile_LoadTextFile(KelFile_GetScenarPath("com.txt"), text, platform::FileKind::ScenarioTable);
    while (!text.EndOfText()) {
        CString line = text.ReadLine();
        if (line.IsEmpty() || IsComment(line)) continue;
        const std::int32_t dialogue = Word(line).ToInt();
        const std::int32_t number = Word(line).ToInt();
        const CString voice = Word(line);
        CString speaker = Word(line);
        // The speaker is lowercased to match the keys that ReadInfo stores.
        speaker.ToLower();
        const std::int32_t camera = NumberOf(Word(line));
        const std::int32_t morph = NumberOf(Word(line));
        CString standWord = Word(line);
        standWord.ToLower();
        std::int32_t stand = 0;
        // A stand word that does not begin with "stand" leaves the stand at 0, and AddDialogEntry
        // then draws one at random.
        if (standWord.Length() >= 5 && standWord.Mid(0, 5) == "stand") stand = NumberOf(standWord);
        CDialogue::AddDialogEntry(dialogue, number, speaker, stand, camera, morph, voice);
    }
}

// Counts name(n) for n = 1, 2, ... while it exists.
template <typename Name> std::int32_t CountWhileExists(Name p_Name) {
    // p_Name maps n to a path, and an empty path also ends the count. If files 1 and 2 exist and
    // file 3 does not, the result is 2.
    std::int32_t count = 0;
    for (;;) {
        const CString path = p_Name(count + 1);
        if (path.IsEmpty()) return count;
        if (!KelFile_Exists(path)) {
            // The count ends at the first file that does not open; one that is there is told.
            if (const CString fault = KelFile_ReadFault(path); !fault.IsEmpty())
                KelError_Log("CDialogue::AddDialogEntry() : %s, compte arrêté à %d", fault.c_str(), count);
            return count;
        }
        ++count;
    }
}

} // namespace

// The shared renderer, rasteriser and binder joined and set up (dialogue.cpp).
void DialogueSharedSetUp();

CPersoData::CPersoData() = default;

CPersoData::CPersoData(const CString& p_Mesh, const std::vector<CString>& p_IdText, float p_Smooth,
                       float p_Stretch, const float p_Weights[9], float p_GlobalWeight,
                       const std::vector<float>& p_Focale1, const std::vector<float>& p_Focale2)
    : m_Mesh(p_Mesh), m_IdText(p_IdText), m_Smooth(p_Smooth), m_Stretch(p_Stretch),
      m_GlobalWeight(p_GlobalWeight), m_Focale1(p_Focale1), m_Focale2(p_Focale2) {
    // p_Weights must point to at least nine floats.
    for (int i = 0; i < 9; ++i)
        m_Weights[i] = p_Weights[i];
}

float CPersoData::GetFocale(std::int32_t p_Stand, std::int32_t p_Camera) const {
    // Only stands 1 and 2 have focal lists, and cameras are numbered from 1. With Focale1 {60,
    // 45}, stand 1 and camera 2 give 45, while camera 3 gives 76.
    const std::vector<float>* list = p_Stand == 1 ? &m_Focale1 : p_Stand == 2 ? &m_Focale2 : nullptr;
    if (list && p_Camera >= 1 && static_cast<std::size_t>(p_Camera) <= list->size())
        return (*list)[p_Camera - 1];
    return 76.0f;
}

// A line shows "<void>" as its text until dial.txt supplies one.
CReplique::CReplique() : m_Speaker("<void>"), m_Text("<void>"), m_Voice("<void>") {}

CReplique::CReplique(const CString& p_Speaker, std::int32_t p_Stand, std::int32_t p_Camera,
                     std::int32_t p_MorphVariant, const CString& p_Voice)
    : m_Speaker(p_Speaker), m_Stand(p_Stand), m_Camera(p_Camera), m_MorphVariant(p_MorphVariant),
      m_Text("<void>"), m_Voice(p_Voice) {}

// The first call on a line whose camera is 0 marks it random, so each later opening draws again
// even though m_Camera is no longer 0. With a count of 4, each opening draws 1..4. A line with a
// fixed camera keeps it.
void CReplique::PickCamera(std::int32_t p_Count) {
    if (!m_RandomCamera && m_Camera == 0) m_RandomCamera = 1;
    if (m_RandomCamera) m_Camera = p_Count > 0 ? RandomIn(p_Count) : 0;
}

// A second call only logs, so DialogueSharedSetUp runs once per initialisation. The view size
// starts at 0 until SetViewSize sets it.
void CDialogue::Initialize() {
    Tables& tables = State();
    if (tables.initialised) {
        KelError_Log("CDialogue::Initialize() : le mode dialogue est déjà initialisé.");
        return;
    }
    tables.initialised = true;
    DialogueSharedSetUp();
    tables.viewWidth = 0;
    tables.viewHeight = 0;
}

bool CDialogue::IsInitialized() {
    return State().initialised;
}
std::int32_t CDialogue::GetViewWidth() {
    return State().viewWidth;
}
std::int32_t CDialogue::GetViewHeight() {
    return State().viewHeight;
}
void CDialogue::SetViewSize(std::int32_t p_Width, std::int32_t p_Height) {
    State().viewWidth = p_Width;
    State().viewHeight = p_Height;
}

void CDialogue::ClearData() {
    // Before Initialize, this does nothing and reports nothing. The initialised flag is kept, so a
    // later KelDial_MainInit reads the tables again without setting up again.
    if (!State().initialised) return;
    State().persos.clear();
    State().dialogues.clear();
}

void CDialogue::AddPersoData(const CString& p_Name, const CString& p_Mesh,
                             const std::vector<CString>& p_IdText, float p_Smooth, float p_Stretch,
                             const float p_Weights[9], float p_GlobalWeight,
                             const std::vector<float>& p_Focale1, const std::vector<float>& p_Focale2) {
    if (!Guard("CDialogue::AddPersoData()")) return;
    State().persos.insert_or_assign(p_Name, CPersoData(p_Mesh, p_IdText, p_Smooth, p_Stretch, p_Weights,
                                                       p_GlobalWeight, p_Focale1, p_Focale2));
}

void CDialogue::AddDialogEntry(std::int32_t p_Dialogue, std::int32_t p_Line, const CString& p_Speaker,
                               std::int32_t p_Stand, std::int32_t p_Camera, std::int32_t p_MorphVariant,
                               const CString& p_Voice) {
    if (!Guard("CDialogue::AddDialogEntry()")) return;
    // The key must match exactly, so the speaker must be lowercased like the names from info.txt.
    // A line with an unknown speaker is dropped without a log entry.
    const auto perso = State().persos.find(p_Speaker);
    if (perso == State().persos.end()) return;
    // For a mesh "bob", the stand poses are counted first as bobs1.db, bobs2.db and so on. If none
    // exists, clips bobs1c1.hnm, bobs2c1.hnm and so on are counted. Only in the clip case is a
    // camera of 0 drawn from bobsNc1.hnm, bobsNc2.hnm and so on for the chosen stand N. If neither
    // kind exists, the stand stays 0.
    if (p_Stand == 0) {
        const CString& mesh = perso->second.GetMesh();
        const std::int32_t meshStands = CountWhileExists(
            [&](std::int32_t n) { return KelFile_GetMeshPath(mesh + "s" + CString(n) + ".db"); });
        if (meshStands > 0) {
            p_Stand = RandomIn(meshStands);
        } else {
            const std::int32_t clipStands = CountWhileExists(
                [&](std::int32_t n) { return KelFile_GetHnmDialPath(mesh + "s" + CString(n) + "c1.hnm"); });
            if (clipStands > 0) {
                p_Stand = RandomIn(clipStands);
                if (p_Camera == 0) {
                    const std::int32_t cameras = CountWhileExists([&](std::int32_t m) {
                        return KelFile_GetHnmDialPath(mesh + "s" + CString(p_Stand) + "c" + CString(m) +
                                                      ".hnm");
                    });
                    // A camera drawn here is non-zero, so PickCamera does not treat the line as
                    // random later.
                    if (cameras > 0) p_Camera = RandomIn(cameras);
                }
            }
        }
    }
    // operator[] creates the dialogue on its first line. A repeated line number replaces the
    // earlier line.
    State().dialogues[p_Dialogue].insert_or_assign(
        p_Line, CReplique(p_Speaker, p_Stand, p_Camera, p_MorphVariant, p_Voice));
}

void CDialogue::AddDialogText(std::int32_t p_Dialogue, std::int32_t p_Line, const CString& p_Speaker,
                              const CString& p_Text) {
    if (!Guard("CDialogue::AddDialogText()")) return;
    // The speaker only has to exist among the speakers; it is not compared with the line's own
    // speaker.
    if (!State().persos.contains(p_Speaker)) {
        KelError_Log("CDialogue::AddDialogText() : le personnage %s est introuvable NoDial %d NoRep %d!!",
                     p_Speaker.c_str(), p_Dialogue, p_Line);
        return;
    }
    if (!State().dialogues.contains(p_Dialogue)) {
        KelError_Log("CDialogue::AddDialogText() : numéro de dialogue incorrect NoDial %d NoRep %d!!",
                     p_Dialogue, p_Line);
        return;
    }
    // The dialogue was checked just above, so a null result here means only that the line number
    // is missing.
    CReplique* line = FindReplique(p_Dialogue, p_Line);
    if (!line) {
        KelError_Log("CDialogue::AddDialogText() : numéro de réplique incorrect NoDial %d NoRep %d!!",
                     p_Dialogue, p_Line);
        return;
    }
    line->SetText(p_Text);
}

namespace {
// The line, or null after logging which of dialogue and line is missing.
CReplique* LookUp(const char* p_Operation, std::int32_t p_Dialogue, std::int32_t p_Line) {
    // Does the same lookup as FindReplique, but logs which number was missing.
    auto& dialogues = State().dialogues;
    const auto dialogue = dialogues.find(p_Dialogue);
    if (dialogue == dialogues.end()) {
        KelError_Log("%s : numéro de dialogue incorrect NoDial %d NoRep %d!!", p_Operation, p_Dialogue,
                     p_Line);
        return nullptr;
    }
    const auto line = dialogue->second.find(p_Line);
    if (line == dialogue->second.end()) {
        KelError_Log("%s : numéro de réplique incorrect NoDial %d NoRep %d!!", p_Operation, p_Dialogue,
                     p_Line);
        return nullptr;
    }
    return &line->second;
}
} // namespace

const CString& CDialogue::GetTextFromDial(std::int32_t p_Dialogue, std::int32_t p_Line) {
    if (!Guard("CDialogue::GetTextFromDial()")) return State().empty;
    const CReplique* line = LookUp("CDialogue::GetTextFromDial()", p_Dialogue, p_Line);
    // The returned reference points into the table and stays valid until the tables are cleared.
    return line ? line->GetText() : State().empty;
}

CString CDialogue::GetApcNameFromDial(std::int32_t p_Dialogue, std::int32_t p_Line) {
    if (!Guard("CDialogue::GetApcNameFromDial()")) return CString();
    const CReplique* line = LookUp("CDialogue::GetApcNameFromDial()", p_Dialogue, p_Line);
    // The voice name from com.txt gets ".apc" added and is resolved through KelFile_GetVoicePath.
    return line ? KelFile_GetVoicePath(line->GetVoice() + ".apc") : CString();
}

// This has no Guard, so before Initialize it simply finds nothing in the empty table.
const CPersoData* CDialogue::FindPerso(const CString& p_Name) {
    const auto perso = State().persos.find(p_Name);
    return perso == State().persos.end() ? nullptr : &perso->second;
}

CReplique* CDialogue::FindReplique(std::int32_t p_Dialogue, std::int32_t p_Line) {
    auto& dialogues = State().dialogues;
    const auto dialogue = dialogues.find(p_Dialogue);
    if (dialogue == dialogues.end()) return nullptr;
    const auto line = dialogue->second.find(p_Line);
    return line == dialogue->second.end() ? nullptr : &line->second;
}

// The live table, not a copy, so later additions show through this reference.
const std::map<std::int32_t, CDialogue::RepliqueMap>& CDialogue::GetDialogTable() {
    return State().dialogues;
}

std::size_t CDialogue::GetPersoCount() {
    return State().persos.size();
}

// Unlike ClearData, this also clears the initialised flag and the view size, so the next
// Initialize runs DialogueSharedSetUp again.
void CDialogue_ResetTables() {
    State().persos.clear();
    State().dialogues.clear();
    State().initialised = false;
    State().viewWidth = State().viewHeight = 0;
}

namespace {
// Over every frame presented, in every mode and from any thread that presents: the running
// dialogue's line (subtitles switched on), then the subtitles.
void DrawOverFrame(CBitmap& p_Surface) {
    // Subtitles count as on only when the setting is exactly 1.
    if (KelConfig_SubTitleOn == 1 && KelDial_Active) KelDial_DisplayText(p_Surface);
    KelDial_DrawSubtitles(p_Surface);
}
bool ShownOverFrame() {
    // Uses the same condition as DrawOverFrame, plus whether a subtitle is shown.
    return (KelConfig_SubTitleOn == 1 && KelDial_Active) || KelDial_SubtitleShown();
}
// The address of this object is what the display adds and removes, so KelDial_MainClose must pass
// the same object.
constexpr KelDisplay_Overlay OverFrame{&DrawOverFrame, &ShownOverFrame};
} // namespace

void KelDial_MainInit() {
    // Every world change reads the tables again; the renderer is set up once, and a second set-up
    // is a fault worth its error line, which a world change is not.
    if (!CDialogue::IsInitialized()) CDialogue::Initialize();
    // Speakers are read first because AddDialogEntry drops lines whose speaker is unknown.
    ReadInfo();
    ReadCom();
    KelDial_FreeVoiceSlots();
    // Texts come after com.txt because AddDialogText rejects a dialogue or line that does not
    // exist yet.
    KelDial_LoadTexts();
    KelDisplay_AddOverlay(&OverFrame);
}

void KelDial_MainClose() {
    KelDisplay_RemoveOverlay(&OverFrame);
    CDialogue::ClearData();
}

void KelDial_LoadTexts() {
    const CString path = KelFile_GetTextPath("dial.txt");
    CString text;
    KelFile_LoadTextFile(path, text, platform::FileKind::TextTable);
    // Each entry pairs a file line number, used in the fatal report, with that line's text.
    for (auto& [lineNumber, numbered] : KelFile_NumberedLines(text)) {
        CString line = numbered.ReadLine();
        if (line.IsEmpty() || IsComment(line)) continue;
        const CString code = Word(line);
        // A record whose first word is anything other than "#NEW" stops the reading of the whole
        // file.
        if (code != "#NEW") {
            KelError_FatalText(8, "%s : ligne %d : lecture dialogue code #NEW non trouve", path.c_str(),
                               lineNumber);
            return;
        }
        CString speaker = Word(line);
        // The third word is read and thrown away.
        Word(line);
        const std::int32_t dialogue = Word(line).ToInt();
        const std::int32_t number = Word(line).ToInt();
        CDialogue::AddDialogText(dialogue, number, speaker.ToLower(), RestAfterWords(line, 5));
    }
}

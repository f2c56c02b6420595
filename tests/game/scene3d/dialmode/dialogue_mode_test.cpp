// The dialogue mode over recording fakes: clicks and ticks, speaker changes with their extra
// step and the frame they skip, the half turns for the player's lines, the panorama characters
// hidden while they speak, the player list, the absolute headings of "dame" and "mons", a
// dialogue that does not exist, and a start refused while one runs.
#include "framework/bitmap.h"
#include "framework/camera.h"
#include "game/kernel/anim.h"
#include "game/kernel/config.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/timer.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/warp/camera.h"
#include "game/warp/warp.h"
#include "game/warp/warpview.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// One line of the fake dialogue: its speaker and the panorama names it hides.
struct FakeLine {
    std::string speaker;
    std::vector<CString> ids;
};

struct Fakes {
    std::vector<std::string> calls;
    std::vector<FakeLine> lines;
    bool exists = true;
    int line = 0; // 1-based current line, 0 before the first
    int mode = KelMain_loop_WARP;
    std::map<std::string, int> ids;
    std::map<int, int> anims; // character id -> current animation
    CCamera camera;
    bool hasCamera = true;
};
Fakes g;

void Call(const std::string& p_Call) {
    g.calls.push_back(p_Call);
}

std::string Format(const char* p_Format, va_list p_Args) {
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, p_Format, p_Args);
    return buffer;
}

} // namespace

// --- the game's state and services ---------------------------------------------------------
std::int32_t KelConfig_HnmSize[2] = {640, 480};
std::int32_t KelDebug_InfoOn = 0;
std::uint8_t KelTimer_DialTick = 0;
std::uint8_t KelMouse_LeftClick = 0;
float KelWarp_Focale = 76.0f;

void KelDebug_Log(const char* p_Format, ...) {
    va_list args;
    va_start(args, p_Format);
    Call("log " + Format(p_Format, args));
    va_end(args);
}
void KelError_Log(const char* p_Format, ...) {
    va_list args;
    va_start(args, p_Format);
    Call("error " + Format(p_Format, args));
    va_end(args);
}
void KelError_Quit(const char* p_Format, ...) {
    va_list args;
    va_start(args, p_Format);
    Call("quit " + Format(p_Format, args));
    va_end(args);
}
void KelAnim_Start(std::int32_t p_Id, std::int32_t p_Kind, std::int32_t p_Anim) {
    Call("start " + std::to_string(p_Id) + " " + std::to_string(p_Kind) + " " + std::to_string(p_Anim));
    g.anims[p_Id] = p_Anim;
}
void KelAnim_Stop(std::int32_t p_Id, std::int32_t p_Kind, std::int32_t p_Keep) {
    Call("stop " + std::to_string(p_Id) + " " + std::to_string(p_Kind) + " " + std::to_string(p_Keep));
    g.anims[p_Id] = -1;
}
std::int32_t KelAnim_GetCurrentAnim(std::int32_t p_Id, std::int32_t) {
    const auto anim = g.anims.find(p_Id);
    return anim == g.anims.end() ? -1 : anim->second;
}
std::int32_t DefName_GetIdName(std::int32_t, const char* p_Name) {
    return g.ids.at(p_Name);
}
std::int32_t KelDisplay_GetScreenWidth() {
    return 800;
}
std::int32_t KelDisplay_GetScreenHeight() {
    return 600;
}
void KelDisplay_GetPixelFormat(CPixelFormat& p_Format) {
    p_Format.SetById(PIXFMT_R5G6B5);
}
void KelDisplay_OpenStretchSurface(std::int32_t p_Width, std::int32_t p_Height, const CPixelFormat&) {
    Call("stretch " + std::to_string(p_Width) + "x" + std::to_string(p_Height));
}
void KelDisplay_CloseStretchSurface() {
    Call("stretch closed");
}
void KelDisplay_LockSurface() {}
void KelDisplay_UnlockSurface() {}
CBitmap* KelDisplay_GetDrawSurface() {
    static CMemorySurface surface(4, 4, [] {
        CPixelFormat format;
        format.SetById(PIXFMT_R5G6B5);
        return format;
    }());
    return &surface;
}
void KelDisplay_WindowFlip(std::int32_t p_Mode) {
    Call("flip " + std::to_string(p_Mode));
}
void RunOneCommand(const char* p_Command, std::int32_t p_Force) {
    Call(std::string("command ") + p_Command + " " + std::to_string(p_Force));
}
void Interp_CloseInterrupt(bool p_Release) {
    Call(std::string("resume ") + (p_Release ? "1" : "0"));
}
std::int32_t KelMain_SetLoop(std::int32_t p_Mode) {
    const std::int32_t previous = g.mode;
    g.mode = p_Mode;
    return previous;
}
void KelWarp_SetFocale(float p_Degrees) {
    KelWarp_Focale = p_Degrees;
    char text[32];
    std::snprintf(text, sizeof text, "focale %g", p_Degrees);
    Call(text);
}
void KelWarp_Horizontalize() {
    Call("level");
}
void KelWarp_OrientationVerticaleCaleeSur(const CTransform&) {
    Call("align");
}
void KelWarp_TurnX(float p_Angle) {
    Call(std::abs(p_Angle - 3.14159265f) < 1e-5f ? "turn pi" : "turn other");
}
void KelWarp_SetProjection(std::int32_t p_Width, std::int32_t p_Height) {
    Call("projection " + std::to_string(p_Width) + "x" + std::to_string(p_Height));
}
void KelDial_EmptySubtitleText() {
    Call("subtitle emptied");
}
void KelDial_StopAllVoices() {
    Call("voices stopped");
}

// --- the dialogue instance ------------------------------------------------------------------
struct CDialogue::Instance {
    bool voiceOver = false;
};
CDialogue::CDialogue(std::int32_t p_Width, std::int32_t p_Height, bool p_VoiceOver)
    : m_Data(std::make_unique<Instance>()) {
    m_Data->voiceOver = p_VoiceOver;
    Call("new " + std::to_string(p_Width) + "x" + std::to_string(p_Height) +
         (p_VoiceOver ? " voice-over" : ""));
}
CDialogue::~CDialogue() {
    Call("delete");
}
void CDialogue::Open(std::int32_t p_Dialogue) {
    Call("open " + std::to_string(p_Dialogue));
    g.line = g.exists ? 1 : 0;
}
void CDialogue::Close() {
    Call("close");
}
bool CDialogue::NextReplique() {
    Call("next");
    if (!g.exists) return false;
    ++g.line;
    return g.line <= static_cast<int>(g.lines.size());
}
bool CDialogue::Perform() {
    Call("perform");
    return g.exists && g.line >= 1 && g.line <= static_cast<int>(g.lines.size());
}
void CDialogue::Render(CBitmap&) {
    Call("render");
}
void CDialogue::DisplayText(CBitmap&) {
    Call("text");
}
CString CDialogue::GetSpeakerName() {
    return g.line >= 1 && g.line <= static_cast<int>(g.lines.size())
               ? CString(g.lines[g.line - 1].speaker.c_str())
               : CString();
}
const std::vector<CString>& CDialogue::GetSpeakerId() {
    static const std::vector<CString> none;
    return g.line >= 1 && g.line <= static_cast<int>(g.lines.size()) ? g.lines[g.line - 1].ids : none;
}
float CDialogue::GetSpeakerFocale() {
    return 60.0f;
}
CCamera* CDialogue::GetSpeakerCamera() {
    return g.hasCamera ? &g.camera : nullptr;
}
CString CDialogue::GetCurrentApcName() {
    return CString(("voix" + std::to_string(g.line)).c_str());
}
bool CDialogue::IsModeVoixOff() {
    return m_Data->voiceOver;
}
std::int32_t CDialogue::GetDialogueNumber() const {
    return 7;
}
std::int32_t CDialogue::GetLineNumber() const {
    return g.line;
}
std::uint32_t CDialogue::GetFrame() const {
    return 3;
}
double CDialogue::GetPhaseTime(Phase) const {
    return 0.0;
}

namespace {

class DialogueModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g = Fakes{};
        g.ids = {{"GARDIEN", 11}, {"GARDE2", 12}, {"MARCHAND", 13}};
        KelWarp_Focale = 76.0f;
        KelTimer_DialTick = 0;
        KelMouse_LeftClick = 0;
        KelDial_ClearPlayerPersos();
        KelDial_AddPlayerPerso("HERO");
        KelDial_AddPlayerPerso("VOL");
    }
    void TearDown() override {
        if (KelDial_Active) KelDial_Close();
    }

    void Start(const std::vector<FakeLine>& p_Lines, bool p_VoiceOver = false) {
        g.lines = p_Lines;
        KelDial_Start(7, p_VoiceOver ? 1 : 0);
        g.calls.clear();
    }
    // One pass of the frame task in mode 5, with or without the tick; its calls.
    std::vector<std::string> Pass(bool p_Tick, bool* p_Result = nullptr) {
        g.calls.clear();
        KelTimer_DialTick = p_Tick ? 1 : 0;
        const bool result = KelDial_Continue();
        if (p_Result) *p_Result = result;
        return g.calls;
    }
    static int Count(const std::vector<std::string>& p_Calls, const std::string& p_Call) {
        return static_cast<int>(std::count(p_Calls.begin(), p_Calls.end(), p_Call));
    }
};

TEST_F(DialogueModeTest, StartOpensTheViewOrientsAndCloseRestoresEverything) {
    KelWarp_Focale = 55.0f;
    g.lines = {{"gardien", {}}};
    KelDial_Start(7, 0);
    EXPECT_EQ(g.mode, KelMain_loop_DIAL);
    EXPECT_EQ(KelDial_Active, 1);
    const std::vector<std::string> start = {"subtitle emptied", "voices stopped", "new 640x480", "open 7",
                                            "stretch 640x480",  "focale 60",      "align"};
    EXPECT_EQ(g.calls, start);
    EXPECT_EQ(KelDial_GetReplique(), 1);
    EXPECT_EQ(KelDial_GetDialogue(), 7);
    g.calls.clear();
    KelDial_Close();
    const std::vector<std::string> close = {"focale 55", "stretch closed", "projection 800x600",
                                            "close",     "delete",         "resume 0"};
    EXPECT_EQ(g.calls, close);
    EXPECT_EQ(g.mode, KelMain_loop_WARP);
    EXPECT_EQ(KelDial_Active, 0);
    EXPECT_EQ(KelDial_GetFrame(), 0);

    // Voice-over: the whole screen, no stretch surface, no orientation.
    g.calls.clear();
    KelDial_Start(7, 1);
    const std::vector<std::string> voiceOver = {"subtitle emptied", "voices stopped",
                                                "new 800x600 voice-over", "open 7"};
    EXPECT_EQ(g.calls, voiceOver);
}

TEST_F(DialogueModeTest, AClickEndsTheLineAtTheNextTickAndSeveralClicksCountOnce) {
    Start({{"gardien", {}}, {"gardien", {}}, {"gardien", {}}});
    Pass(true); // the first speaker's change of "current speaker"
    KelMouse_LeftClick = 1;
    // Between ticks a click waits; the frame is drawn on every pass.
    std::vector<std::string> calls = Pass(false);
    EXPECT_EQ(Count(calls, "next"), 0);
    EXPECT_EQ(Count(calls, "render"), 1);
    EXPECT_EQ(Count(calls, "flip 2"), 1);
    KelMouse_LeftClick = 1; // a second click before the tick
    calls = Pass(true);
    EXPECT_EQ(Count(calls, "next"), 1);
    EXPECT_EQ(g.line, 2);
    EXPECT_EQ(KelMouse_LeftClick, 0);
    EXPECT_EQ(Count(Pass(true), "next"), 0);
    // A click past the last line ends the mode.
    KelMouse_LeftClick = 1;
    Pass(true);
    bool result = true;
    KelMouse_LeftClick = 1;
    Pass(true, &result);
    EXPECT_FALSE(result);
}

TEST_F(DialogueModeTest, ASpeakerChangePerformsTwiceAndPresentsNothingOnThatPass) {
    Start({{"gardien", {}}, {"marchand", {}}});
    std::vector<std::string> calls = Pass(true);
    EXPECT_EQ(Count(calls, "perform"), 2);
    EXPECT_EQ(Count(calls, "render"), 0);
    EXPECT_EQ(Count(calls, "flip 2"), 0);
    EXPECT_EQ(Count(calls, "log SpeakerName : gardien"), 1);
    calls = Pass(true);
    EXPECT_EQ(Count(calls, "perform"), 1);
    EXPECT_EQ(Count(calls, "render"), 1);
    KelMouse_LeftClick = 1;
    calls = Pass(true);
    EXPECT_EQ(Count(calls, "perform"), 2);
    EXPECT_EQ(Count(calls, "log SpeakerName : marchand"), 1);
    EXPECT_EQ(Count(calls, "render"), 0);
}

TEST_F(DialogueModeTest, PlayerLinesTurnTheViewByHalfATurnAndBack) {
    struct Case {
        const char* name;
        std::vector<FakeLine> lines;
        std::vector<int> turnsPerLine; // half turns on the pass where each line takes over
        int turnsAtClose;
    };
    const Case cases[] = {
        {"a character, the hero, a character",
         {{"gardien", {}}, {"hero", {}}, {"gardien", {}}},
         {0, 1, 1},
         0},
        // Two different player characters in a row: a half turn each, the view faces its
        // first direction for the second.
        {"two player characters in a row", {{"hero", {}}, {"vol", {}}, {"gardien", {}}}, {1, 1, 1}, 0},
        // "dame" sets an absolute heading instead: no turn back.
        {"the hero then dame", {{"hero", {}}, {"dame", {}}}, {1, 0}, 0},
        // A close during a player line turns the view back.
        {"a close while the hero speaks", {{"gardien", {}}, {"hero", {}}}, {0, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.lines);
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            if (i > 0) KelMouse_LeftClick = 1;
            EXPECT_EQ(Count(Pass(true), "turn pi"), c.turnsPerLine[i]) << "line " << i + 1;
        }
        g.calls.clear();
        KelDial_Close();
        EXPECT_EQ(Count(g.calls, "turn pi"), c.turnsAtClose);
    }
}

TEST_F(DialogueModeTest, TheSpeakersPanoramaCharactersStopWhileItSpeaksAndResumeAfter) {
    g.anims = {{11, 2}, {12, 0}};
    Start({{"gardien", {"GARDIEN", "GARDE2"}}, {"hero", {"MARCHAND"}}, {"gardien", {"GARDIEN", "GARDE2"}}});
    std::vector<std::string> calls = Pass(true);
    EXPECT_EQ(Count(calls, "stop 11 1 0"), 1);
    EXPECT_EQ(Count(calls, "stop 12 1 0"), 1);
    // The hero's line: both resume with the animation each played; a player's own IdText
    // characters are not hidden.
    KelMouse_LeftClick = 1;
    calls = Pass(true);
    EXPECT_EQ(Count(calls, "start 11 1 2"), 1);
    EXPECT_EQ(Count(calls, "start 12 1 0"), 1);
    EXPECT_EQ(Count(calls, "stop 13 1 0"), 0);
    // Hidden again, then a close restarts them; one that played nothing stays stopped.
    KelMouse_LeftClick = 1;
    Pass(true);
    g.anims[12] = -1;
    g.calls.clear();
    KelDial_Close();
    EXPECT_EQ(Count(g.calls, "start 11 1 2"), 1);
    EXPECT_EQ(Count(g.calls, "start 12 1 0"), 1);
}

TEST_F(DialogueModeTest, DameAndMonsTakeTheirHeadingTruncatedAndTheirFocal) {
    KelDial_SetAngleDame(165.5f);
    KelDial_SetAngleMons(-20.7f);
    KelDial_FocaleDame = 45.0f;
    Start({{"dame", {}}, {"mons", {}}});
    std::vector<std::string> calls = Pass(true);
    const std::vector<std::string> dame = {"log DAME init", "focale 45", "level",
                                           "command (AngleWarpXNow=165) 1", "log ---"};
    EXPECT_NE(std::search(calls.begin(), calls.end(), dame.begin(), dame.end()), calls.end());
    KelMouse_LeftClick = 1;
    calls = Pass(true);
    EXPECT_EQ(Count(calls, "command (AngleWarpXNow=-20) 1"), 1);
    EXPECT_EQ(Count(calls, "log MONS init"), 1);
    // A speaker without camera is levelled instead.
    g.hasCamera = false;
    g.lines.push_back({"gardien", {}});
    KelMouse_LeftClick = 1;
    calls = Pass(true);
    EXPECT_EQ(Count(calls, "log GereOrientation : Pas de camera trouvée"), 1);
    EXPECT_EQ(Count(calls, "level"), 1);
    KelDial_FocaleDame = 80.0f;
}

TEST_F(DialogueModeTest, PlayerListKeepsOrderRefusesDuplicatesOverflowAndLongNames) {
    KelDial_ClearPlayerPersos();
    EXPECT_TRUE(KelDial_AddPlayerPerso("HERO"));
    EXPECT_TRUE(KelDial_AddPlayerPerso("vol"));
    EXPECT_TRUE(KelDial_AddPlayerPerso("Pilote"));
    EXPECT_FALSE(KelDial_AddPlayerPerso("hero")) << "case is ignored";
    EXPECT_TRUE(KelDial_RemovePlayerPerso("hero"));
    EXPECT_FALSE(KelDial_RemovePlayerPerso("HERO"));
    EXPECT_TRUE(KelDial_IsPlayerPerso("VOL"));
    EXPECT_TRUE(KelDial_IsPlayerPerso("pilote"));
    // The two left moved down in order: removing the first leaves the second first.
    EXPECT_TRUE(KelDial_RemovePlayerPerso("VOL"));
    EXPECT_TRUE(KelDial_IsPlayerPerso("PILOTE"));
    for (int i = 1; i < 100; ++i)
        ASSERT_TRUE(KelDial_AddPlayerPerso(CString((std::string("p") + std::to_string(i)).c_str())));
    EXPECT_FALSE(KelDial_AddPlayerPerso("p100")) << "a 101st name";
    EXPECT_FALSE(KelDial_IsPlayerPerso("p100"));
    KelDial_ClearPlayerPersos();
    EXPECT_TRUE(KelDial_AddPlayerPerso(CString(std::string(255, 'a').c_str())));
    g.calls.clear();
    EXPECT_FALSE(KelDial_AddPlayerPerso(CString(std::string(256, 'b').c_str())));
    EXPECT_FALSE(KelDial_IsPlayerPerso(CString(std::string(255, 'b').c_str())));
    EXPECT_EQ(g.calls.size(), 1u) << "the refusal is logged";
}

TEST_F(DialogueModeTest, AnUnknownDialogueEndsOnTheFirstTimedPass) {
    g.exists = false;
    Start({});
    bool result = true;
    Pass(false, &result);
    EXPECT_TRUE(result) << "no timed work yet";
    Pass(true, &result);
    EXPECT_FALSE(result);
    KelDial_Close();
    EXPECT_EQ(g.mode, KelMain_loop_WARP);
}

TEST_F(DialogueModeTest, AStartWhileOneRunsIsRefusedAndKeepsTheFocalThatCloseRestores) {
    KelWarp_Focale = 50.0f;
    Start({{"gardien", {}}});
    EXPECT_EQ(KelWarp_Focale, 60.0f);
    KelDial_Start(8, 0);
    EXPECT_EQ(g.calls.front(), "subtitle emptied");
    EXPECT_EQ(g.calls[1], "voices stopped");
    EXPECT_EQ(g.calls[2], "error KelDial_Start(long p_NoDial) : mode dialogue déjà initialisé.");
    EXPECT_EQ(g.calls.size(), 3u);
    KelDial_Close();
    EXPECT_EQ(KelWarp_Focale, 50.0f);
}

TEST_F(DialogueModeTest, WithoutADialogueEachCallIsLoggedAndDoesNothing) {
    CMemorySurface surface;
    EXPECT_FALSE(KelDial_Continue());
    KelDial_Close();
    KelDial_DisplayText(surface);
    GereOrientation();
    const std::vector<std::string> expected = {
        "error KelDial_Continue() : mode dialogue non initialisé.",
        "error KelDial_Close() : mode dialogue non initialisé.",
        "error KelDial_DisplayText() : mode dialogue non initialisé.",
        "quit GereOrientation : KelDial_Dialogue n'est pas initialisé"};
    EXPECT_EQ(g.calls, expected);
}

} // namespace

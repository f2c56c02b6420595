// The dialogue mode on the real dialogue tables and instance, warp view, display, sound service,
// animations and interpreter: clicks and ticks, speaker changes with their extra step and the
// frame they skip, the half turns for the player's lines, the panorama characters hidden while
// they speak, the player list, the absolute headings of "dame" and "mons", a dialogue that does
// not exist, and a start refused while one runs.
#include "framework/bitmap.h"
#include "framework/directdraw.h"
#include "game/kernel/anim.h"
#include "game/kernel/config.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/timer.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/scene3d_testing.h"
#include "game/scene3d/voice_lines.h"
#include "game/sound/sound.h"
#include "game/text/fonts.h"
#include "game/warp/camera.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"
#include "game/warp/warpview.h"
#include "media/sound/apc_codec.h"
#include "platform/cpu.h"
#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"
#include "platform/dsound_testing.h"
#include "raster/rasterizer.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tests/support/subtitle_shot.h"
#include "tools/demo/demo_character.h"
#include "tools/writers/apc_writer.h"
#include "tools/writers/dialogue_tables_writer.h"
#include "tools/writers/font_txt_writer.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/sprite_writer.h"

#include <gtest/gtest.h>

#include <iostream>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

constexpr float Pi = std::numbers::pi_v<float>;
constexpr std::int32_t Dialogue = 7;

std::string Slashes(const CString& p_Path) {
    std::string path = p_Path.c_str();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The speakers: "sage" has the demo head with its cameras; the others no head, hence no
// camera. "gardien" stands for the panorama characters GARDIEN and GARDE2; "hero" (a player's
// character) for MARCHAND. Every speaker's first camera has a 60 degree focal.
std::vector<tools::PersoBlock> Speakers() {
    std::vector<tools::PersoBlock> speakers;
    for (const char* name : {"sage", "gardien", "marchand", "hero", "vol", "dame", "mons"}) {
        tools::PersoBlock speaker;
        speaker.name = name;
        speaker.focale1 = {60.0f};
        speakers.push_back(speaker);
    }
    speakers[0].mesh = "hh";
    speakers[1].idText = {"GARDIEN", "GARDE2"};
    speakers[3].idText = {"MARCHAND"};
    return speakers;
}

class DialogueModeTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
        platform::ResetDirectDrawStandIn();
        platform::ResetDirectSoundStandIn();
        platform::SetDirectSoundHandMixing(true);
        platform::SetOfferedDisplayModes({});
        for (const auto& p : platform::CpuProfiles())
            if (std::string(p.name) == "pentium2") platform::SetCpuOverride(p.answers);
        KelConfig_FullScreen = 1;
        KelConfig_ScreenWidth = 800;
        KelConfig_ScreenHeight = 600;
        KelConfig_PixelFormat = CPixelFormat().SetById(PIXFMT_R5G6B5);
        KelConfig_WarpRes = 512;
        KelDisplay_MainInit();
        KelWarp_MainInit();
        KelWarp_ResetCamera();
        KelWarp_Horizontalize(); // levelling keeps the heading from here on
        KelDebug_InfoOn = 1;     // the mode's debug copies of its line follow each pass
        // The dialogue's view is smaller than the screen.
        m_HnmSize[0] = KelConfig_HnmSize[0];
        m_HnmSize[1] = KelConfig_HnmSize[1];
        KelConfig_HnmSize[0] = 640;
        KelConfig_HnmSize[1] = 480;
        KelSound_MainInit();
        tree->Write("font/font.txt", WriteFontTxt(DemoFontTxtEntries()));
        KelFont_MainInit();
        platform::SetDirectDrawPresentHook([this](const platform::DDFrame&) { ++m_Presented; });

        tools::DefNamesWriter names;
        names.Section(0).Name("GARDIEN").Name("GARDE2").Name("MARCHAND").Section(1).Name("CMP_CLEF");
        names.Section(2).Name("SUJ_BONJOUR").Section(3);
        for (const char* variable : tools::InterpreterVariableNames())
            names.Name(variable); // the commands the dialogue runs are looked up there
        names.Section(4).Name("Z_AUCUNE");
        tree->Write("scenar/defnames.con", names.End().Text());
        DefName_Release();
        LoadDefNames();
        KelAnim_Reset();
        KelSpw_MainInit();
        for (const tools::DemoCharacterFile& file : tools::DemoCharacter("hh"))
            tree->Write(Slashes(CString(file.path.c_str())),
                        std::string(file.bytes.begin(), file.bytes.end()));

        KelWarp_Focale = 76.0f;
        KelTimer_DialTick = 0;
        KelInput_Reset();
        Interp_ResetFrame();
        KelMain_SetLoop(KelMain_loop_WARP);
        KelDial_ClearPlayerPersos();
        KelDial_AddPlayerPerso("HERO");
        KelDial_AddPlayerPerso("VOL");
        CDialogue::SharedRasterizer().SetCpuKind(0);
    }
    void TearDown() override {
        if (HasFailure()) { // the log's end, to tell why
            const std::vector<std::string>& lines = debug.Lines();
            for (std::size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
                std::cerr << "log: " << lines[i] << "\n";
        }
        if (KelDial_Active) KelDial_Close();
        platform::SetDirectDrawPresentHook(nullptr);
        KelDial_ClearPlayerPersos();
        KelDial_FreeVoiceSlots();
        KelDial_ClearSubtitle();
        CDialogue_ResetTables();
        KelSpw_FreeAll();
        KelAnim_Reset();
        DefName_Release();
        KelFont_MainClose();
        KelFont_SetWorkingSurface(nullptr, 0, 0, 0, 0, 0, 0);
        KelSound_MainClose();
        KelDebug_InfoOn = 0;
        KelConfig_HnmSize[0] = m_HnmSize[0];
        KelConfig_HnmSize[1] = m_HnmSize[1];
        KelWarp_MainClose();
        KelWarp_ResetCamera();
        if (KelDisplay_IsLocked()) KelDisplay_UnlockSurface();
        KelDisplay_MainClose();
        KelMain_SetLoop(KelMain_loop_IDLE);
        Interp_ResetFrame();
        Interp_ResetCommands();
        KelInput_Reset();
        platform::ResetDirectDrawStandIn();
        platform::ResetDirectSoundStandIn();
        platform::SetCpuOverride(std::nullopt);
        Adpcm_Reset();
        KernelTest::TearDown();
    }

    // Dialogue 7 of these speakers' lines (each on its first stand and camera), its tables loaded.
    void WriteDialogue(const std::vector<std::string>& p_Speakers) {
        std::vector<tools::ComLine> lines;
        std::vector<tools::DialRecord> texts;
        for (std::size_t i = 0; i < p_Speakers.size(); ++i) {
            const int line = static_cast<int>(i) + 1;
            lines.push_back({Dialogue, line, "voix" + std::to_string(line), p_Speakers[i], 1, 0, 1});
            texts.push_back({p_Speakers[i], Dialogue, line, "ligne " + std::to_string(line)});
        }
        // Dialogue 9: one line whose voice plays until stopped.
        lines.push_back({9, 1, "avant", "gardien", 1, 0, 1});
        texts.push_back({"gardien", 9, 1, "avant"});
        const std::vector<std::uint8_t> voice =
            ApcEncodeFile(std::vector<std::int16_t>(22050, 1000), false, 22050);
        tree->Write(Slashes(KelFile_GetVoicePath("avant.apc")), std::string(voice.begin(), voice.end()));
        CDialogue_ResetTables();
        tree->Write("scenar/info.txt", tools::WriteInfoText(Speakers()));
        tree->Write("scenar/com.txt", tools::WriteComText(lines));
        tree->Write("loc/text/fra/dial.txt", tools::WriteDialText(texts));
        KelDial_MainInit();
    }
    void Start(const std::vector<std::string>& p_Speakers, bool p_VoiceOver = false) {
        WriteDialogue(p_Speakers);
        KelDial_Start(Dialogue, p_VoiceOver ? 1 : 0);
        debug.Clear();
    }
    // One pass of the frame task in mode 5, with or without the tick.
    bool Pass(bool p_Tick) {
        KelTimer_DialTick = p_Tick ? 1 : 0;
        return KelDial_Continue();
    }
    // Half turns (0 or 1) the view made during p_Step, on views whose speakers have no camera
    // (levelling keeps the heading).
    template <class Step> int HalfTurns(Step&& p_Step) {
        float before = 0, after = 0, pitch = 0;
        Angles(before, pitch);
        p_Step();
        Angles(after, pitch);
        const float turned = std::remainder(after - before, 2 * Pi);
        EXPECT_TRUE(std::abs(turned) < 1e-3f || std::abs(std::abs(turned) - Pi) < 1e-3f) << turned;
        return std::abs(turned) > Pi / 2 ? 1 : 0;
    }
    // The view's heading and pitch. They are read at the screen's centre, so through the
    // screen's projection rather than the dialogue view's.
    static void Angles(float& p_Heading, float& p_Pitch) {
        KelWarp_SetProjection(KelDisplay_GetScreenWidth(), KelDisplay_GetScreenHeight());
        KelWarp_GetAngles(p_Heading, p_Pitch);
    }
    // Log lines holding the text.
    int Count(const std::string& p_Text) const {
        return static_cast<int>(
            std::count_if(debug.Lines().begin(), debug.Lines().end(), [&](const std::string& p_Line) {
                return p_Line.find(p_Text) != std::string::npos;
            }));
    }
    // The line the dialogue is at, as the mode's debug information shows it: refreshed at the
    // start of a pass, so an untimed pass (no step) reads it.
    static std::int32_t Line() {
        KelTimer_DialTick = 0;
        KelDial_Continue();
        return KelDial_GetReplique();
    }
    static bool OnStretchSurface(std::uint32_t p_Width, std::uint32_t p_Height) {
        const CBitmap* surface = KelDisplay_GetWorkingSurface();
        return surface != KelDisplay_GetBackSurface() && surface->m_Width == p_Width &&
               surface->m_Height == p_Height;
    }
    // A panorama character of the view playing animation p_Anim (0: any, as the game numbers).
    void ViewAnimation(const char* p_Name, std::int32_t p_Anim) {
        wam_perso& owner = m_Owners.emplace_back();
        std::strcpy(owner.nom_defname, p_Name);
        owner.id = DefName_GetIdName(DefName_SectionPersonnages, p_Name);
        owner.type_perso = 1;
        wam_animation& animation = m_Animations.emplace_back();
        animation.num_anim = p_Anim;
        animation.actif = 1;
        animation.visible = 1;
        const std::string path = std::string(
            KelFile_GetSpwPath(("a" + std::to_string(m_Owners.size()) + "a1001001.spw").c_str()).c_str());
        std::vector<tools::SpwFrame> frames(1);
        frames[0][0].Width = frames[0][0].Height = 2;
        frames[0][0].Pixels.assign(4, 0xFF808080);
        const std::vector<std::uint8_t> bytes = tools::WriteAnimationFile(frames);
        tree->Write(Slashes(path.c_str()), std::string(bytes.begin(), bytes.end()));
        ASSERT_GE(KelSpw_load(path.c_str(), &owner, &animation), 0) << p_Name;
        KelAnim_Start(owner.id, 1, p_Anim);
    }
    static std::int32_t Id(const char* p_Name) {
        return DefName_GetIdName(DefName_SectionPersonnages, p_Name);
    }

    std::atomic<int> m_Presented{0};
    std::int32_t m_HnmSize[2] = {};
    std::deque<wam_perso> m_Owners;
    std::deque<wam_animation> m_Animations;
};

TEST_F(DialogueModeTest, StartOpensTheViewOrientsAndCloseRestoresEverything) {
    KelWarp_Focale = 55.0f;
    KelDial_SetSubtitle("partage", 1, 2, 3, false);
    WriteDialogue({"sage"});
    Interp_SetInterrupt(1);
    KelDial_Start(Dialogue, 0);
    EXPECT_EQ(SubtitleShot(), EmptyShot()) << "the subtitle's text emptied";
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_DIAL);
    EXPECT_EQ(KelDial_Active, 1);
    EXPECT_TRUE(OnStretchSurface(640, 480)) << "the dialogue's view, not the screen";
    EXPECT_EQ(KelWarp_Focale, 60.0f) << "the speaker's focal";
    EXPECT_FALSE(debug.Contains("GereOrientation : Pas de camera trouvée")) << "aligned on its camera";
    EXPECT_EQ(KelDial_GetReplique(), 1);
    EXPECT_EQ(KelDial_GetDialogue(), Dialogue);
    KelDial_Close();
    EXPECT_EQ(KelWarp_Focale, 55.0f);
    EXPECT_EQ(KelDisplay_GetWorkingSurface(), KelDisplay_GetBackSurface());
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    EXPECT_EQ(KelDial_Active, 0);
    EXPECT_EQ(KelDial_GetFrame(), 0);
    // The script is resumed without releasing its hold: it stays waiting.
    EXPECT_TRUE(debug.Contains("Interp_CloseInterrupt"));
    EXPECT_EQ(Interp_InterruptHold, 1);
    EXPECT_EQ(Interp_InterruptBusy, 1);

    // Voice-over: the whole screen, no stretch surface, no orientation; the voices stopped.
    Interp_ResetFrame();
    KelDial_PlayVoice(9, 1, 1, 1, 1);
    ASSERT_TRUE(KelSound_IsSfxPlaying(KelFile_GetVoicePath("avant.apc")));
    debug.Clear();
    KelDial_Start(Dialogue, 1);
    EXPECT_FALSE(KelSound_IsSfxPlaying(KelFile_GetVoicePath("avant.apc"))) << "the voices stopped";
    EXPECT_EQ(KelDisplay_GetWorkingSurface(), KelDisplay_GetBackSurface());
    EXPECT_EQ(KelWarp_Focale, 55.0f);
    EXPECT_FALSE(debug.Contains("GereOrientation"));
    EXPECT_EQ(KelDial_GetDialogue(), Dialogue);
}

TEST_F(DialogueModeTest, AClickEndsTheLineAtTheNextTickAndSeveralClicksCountOnce) {
    Start({"gardien", "gardien", "gardien"});
    Pass(true); // the first speaker's change of "current speaker"
    KelMouse_LeftClick = 1;
    // Between ticks a click waits; the frame is drawn and presented on every pass.
    int presented = m_Presented;
    Pass(false);
    EXPECT_EQ(m_Presented, presented + 1);
    EXPECT_EQ(Line(), 1);
    KelMouse_LeftClick = 1; // a second click before the tick
    Pass(true);
    EXPECT_EQ(KelMouse_LeftClick, 0);
    EXPECT_EQ(Line(), 2);
    Pass(true);
    EXPECT_EQ(Line(), 2);
    // A click past the last line ends the mode.
    KelMouse_LeftClick = 1;
    EXPECT_TRUE(Pass(true));
    KelMouse_LeftClick = 1;
    EXPECT_FALSE(Pass(true));
}

TEST_F(DialogueModeTest, ASpeakerChangePerformsTwiceAndPresentsNothingOnThatPass) {
    Start({"sage", "marchand"});
    int presented = m_Presented;
    std::uint32_t frame = KelDial_GetFrame();
    EXPECT_TRUE(Pass(true));
    EXPECT_EQ(KelDial_GetFrame(), frame + 2) << "two steps of the head";
    EXPECT_EQ(m_Presented, presented);
    EXPECT_EQ(Count("SpeakerName : sage"), 1);
    frame = KelDial_GetFrame();
    Pass(true);
    EXPECT_EQ(KelDial_GetFrame(), frame + 1);
    EXPECT_EQ(m_Presented, presented + 1);
    KelMouse_LeftClick = 1;
    presented = m_Presented;
    Pass(true);
    EXPECT_EQ(Count("SpeakerName : marchand"), 1);
    EXPECT_EQ(m_Presented, presented);
}

TEST_F(DialogueModeTest, PlayerLinesTurnTheViewByHalfATurnAndBack) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<int> turnsPerLine; // half turns on the pass where each line takes over
        int turnsAtClose;
    };
    const Case cases[] = {
        {"a character, the hero, a character", {"gardien", "hero", "gardien"}, {0, 1, 1}, 0},
        // Two different player characters in a row: a half turn each, the view faces its
        // first direction for the second.
        {"two player characters in a row", {"hero", "vol", "gardien"}, {1, 1, 1}, 0},
        // "dame" sets an absolute heading instead: no turn back.
        {"the hero then dame", {"hero", "dame"}, {1, 0}, 0},
        // A close during a player line turns the view back.
        {"a close while the hero speaks", {"gardien", "hero"}, {0, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KelDial_SetAngleDame(0.0f);
        KelWarp_ResetCamera();
        KelWarp_Horizontalize();
        Start(c.lines);
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            if (i > 0) KelMouse_LeftClick = 1;
            if (c.lines[i] == "dame") {
                Pass(true); // an absolute heading: no half turn to count
                EXPECT_EQ(Count("DAME init"), 1);
                continue;
            }
            EXPECT_EQ(HalfTurns([&] { Pass(true); }), c.turnsPerLine[i]) << "line " << i + 1;
        }
        EXPECT_EQ(HalfTurns([] { KelDial_Close(); }), c.turnsAtClose);
    }
}

TEST_F(DialogueModeTest, TheSpeakersPanoramaCharactersStopWhileItSpeaksAndResumeAfter) {
    ViewAnimation("GARDIEN", 2);
    ViewAnimation("GARDE2", 0);
    ViewAnimation("MARCHAND", 3);
    Start({"gardien", "hero", "gardien"});
    Pass(true);
    EXPECT_EQ(KelAnim_GetState(Id("GARDIEN"), 1), 0);
    EXPECT_EQ(KelAnim_GetState(Id("GARDE2"), 1), 0);
    EXPECT_EQ(KelAnim_GetCurrentAnim(Id("GARDIEN"), 1), -1) << "its view animation stopped";
    // The hero's line: both resume with the animation each played; a player's own IdText
    // characters are not hidden.
    KelMouse_LeftClick = 1;
    Pass(true);
    EXPECT_EQ(KelAnim_GetState(Id("GARDIEN"), 1), 1);
    EXPECT_EQ(KelAnim_GetCurrentAnim(Id("GARDIEN"), 1), 2);
    EXPECT_EQ(KelAnim_GetState(Id("GARDE2"), 1), 1);
    EXPECT_EQ(KelAnim_GetState(Id("MARCHAND"), 1), 1);
    EXPECT_EQ(KelAnim_GetCurrentAnim(Id("MARCHAND"), 1), 3);
    // Hidden again, then a close restarts them; one that played nothing stays stopped.
    KelMouse_LeftClick = 1;
    Pass(true);
    EXPECT_EQ(KelAnim_GetState(Id("GARDIEN"), 1), 0);
    KelDial_Close();
    EXPECT_EQ(KelAnim_GetState(Id("GARDIEN"), 1), 1);
    EXPECT_EQ(KelAnim_GetCurrentAnim(Id("GARDIEN"), 1), 2);
    EXPECT_EQ(KelAnim_GetState(Id("GARDE2"), 1), 1);
}

TEST_F(DialogueModeTest, DameAndMonsTakeTheirHeadingTruncatedAndTheirFocal) {
    KelDial_SetAngleDame(165.5f);
    KelDial_SetAngleMons(-20.7f);
    KelDial_FocaleDame = 45.0f;
    KelDial_FocaleMons = 50.0f;
    KelWarp_TurnY(0.3f);
    Interp_SetInterrupt(0); // the script waits for the dialogue: its commands would be queued
    Start({"dame", "mons", "gardien"});
    Pass(true);
    float heading = 0, pitch = 0;
    EXPECT_EQ(Count("DAME init"), 1);
    EXPECT_EQ(Count("SET(AngleWarpXNow=165)"), 1) << "run at once, the script being busy or not";
    EXPECT_EQ(Count("---"), 1);
    EXPECT_EQ(KelWarp_Focale, 45.0f);
    Angles(heading, pitch);
    EXPECT_NEAR(pitch, 0.0f, 1e-4f) << "levelled";
    const float dame = heading;
    KelMouse_LeftClick = 1;
    Pass(true);
    EXPECT_EQ(Count("MONS init"), 1);
    EXPECT_EQ(Count("SET(AngleWarpXNow=-20)"), 1);
    EXPECT_EQ(KelWarp_Focale, 50.0f);
    Angles(heading, pitch);
    // The headings are whole degrees, truncated: 165 and -20, 185 degrees apart (rounded, or
    // floored, they would be 187 or 186 apart).
    EXPECT_NEAR(std::abs(std::remainder(dame - heading, 2 * Pi)), 175.0f * Pi / 180.0f, 1e-3f);
    // A speaker without camera is levelled instead.
    KelWarp_TurnY(0.3f);
    KelMouse_LeftClick = 1;
    Pass(true);
    EXPECT_EQ(Count("GereOrientation : Pas de camera trouvée"), 1);
    Angles(heading, pitch);
    EXPECT_NEAR(pitch, 0.0f, 1e-4f);
    KelDial_FocaleDame = 80.0f;
    KelDial_FocaleMons = 80.0f;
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
    debug.Clear();
    EXPECT_FALSE(KelDial_AddPlayerPerso(CString(std::string(256, 'b').c_str())));
    EXPECT_FALSE(KelDial_IsPlayerPerso(CString(std::string(255, 'b').c_str())));
    EXPECT_TRUE(debug.Contains("KelDial_AddPlayerPerso() : nom trop long (256 caractères), refusé."))
        << "the refusal is logged";
}

TEST_F(DialogueModeTest, AnUnknownDialogueEndsOnTheFirstTimedPass) {
    WriteDialogue({"gardien"});
    KelDial_Start(Dialogue + 1, 0);
    EXPECT_TRUE(debug.Contains("CDialogue::Open() : le dialogue 8 n'éxiste pas."));
    EXPECT_TRUE(Pass(false)) << "no timed work yet";
    EXPECT_FALSE(Pass(true));
    KelDial_Close();
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
}

TEST_F(DialogueModeTest, AStartWhileOneRunsIsRefusedAndKeepsTheFocalThatCloseRestores) {
    KelWarp_Focale = 50.0f;
    Start({"gardien"});
    EXPECT_EQ(KelWarp_Focale, 60.0f);
    KelDial_SetSubtitle("partage", 1, 2, 3, false);
    KelDial_PlayVoice(9, 1, 1, 1, 1);
    KelDial_Start(8, 0);
    // The subtitle's text emptied and the voices stopped first, then the refusal, and nothing else.
    EXPECT_EQ(SubtitleShot(), EmptyShot());
    EXPECT_FALSE(KelSound_IsSfxPlaying(KelFile_GetVoicePath("avant.apc")));
    EXPECT_TRUE(debug.Contains("KelDial_Start(long p_NoDial) : mode dialogue déjà initialisé."));
    EXPECT_EQ(KelDial_GetDialogue(), Dialogue);
    EXPECT_EQ(KelWarp_Focale, 60.0f);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_DIAL);
    KelDial_Close();
    EXPECT_EQ(KelWarp_Focale, 50.0f);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
}

TEST_F(DialogueModeTest, WithoutADialogueEachCallIsLoggedAndDoesNothing) {
    CMemorySurface surface;
    EXPECT_FALSE(KelDial_Continue());
    KelDial_Close();
    KelDial_DisplayText(surface);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    EXPECT_THROW(GereOrientation(), GameQuit);
    for (const char* line : {"KelDial_Continue() : mode dialogue non initialisé.",
                             "KelDial_Close() : mode dialogue non initialisé.",
                             "KelDial_DisplayText() : mode dialogue non initialisé.",
                             "GereOrientation : KelDial_Dialogue n'est pas initialisé"})
        EXPECT_TRUE(debug.Contains(line)) << line;
}

} // namespace

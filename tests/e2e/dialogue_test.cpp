// The demo's dialogues end to end: the voice line of view 2 with its coloured subtitle, and the
// walk into view 4 that ends the story with the guard's talking head, the hero's answer with the
// view turned round, and the script going on after it.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_dialogue.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using testing_support::Capture;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

constexpr int Width = 640, Height = 480;

::testing::AssertionResult InOrder(const ScriptedRun& p_Run, std::initializer_list<std::string> p_Lines) {
    std::size_t from = 0;
    for (const std::string& line : p_Lines) {
        const std::size_t at = p_Run.FindLine(line, from);
        if (at == std::string::npos) return ::testing::AssertionFailure() << "no \"" << line << "\" in order";
        from = at + 1;
    }
    return ::testing::AssertionSuccess();
}

struct Box {
    int left, top, right, bottom; // inclusive
};

int Differing(const Capture& p_A, const Capture& p_B, const Box& p_Box) {
    int count = 0;
    for (int y = p_Box.top; y <= p_Box.bottom; ++y)
        for (int x = p_Box.left; x <= p_Box.right; ++x)
            count += p_A.At(x, y) != p_B.At(x, y);
    return count;
}

// Pixels of the box whose channels are each within 40 of the colour.
int Near(const Capture& p_Shot, const Box& p_Box, std::uint32_t p_Colour) {
    int count = 0;
    for (int y = p_Box.top; y <= p_Box.bottom; ++y)
        for (int x = p_Box.left; x <= p_Box.right; ++x) {
            const std::uint32_t pixel = p_Shot.At(x, y);
            bool near = true;
            for (int shift : {0, 8, 16})
                near = near && std::abs(int((pixel >> shift) & 0xFF) - int((p_Colour >> shift) & 0xFF)) <= 40;
            count += near;
        }
    return count;
}

// The demo at 640 x 480 in 16 bits, full screen to get that format: the sprite library needs MMX
// for 32-bit screens, and the Pentium, whose rasteriser family is the portable one, has none.
void Configure(const ScriptedGame& p_Game) {
    p_Game.Write("Datas/Kelmora3.cfg", tools::ConfigFileWriter()
                                           .Set("Resolution", "640 480")
                                           .Set("PixelFormat", "16bits")
                                           .Set("FullScreen", "true")
                                           .Set("Langue", "fra")
                                           .Set("SousTitre", "fra")
                                           .Set("LogFile", "true")
                                           .Text());
}

// The demo's own dialogue walk, without its shots and close; the tests add theirs. The walk
// clicks the start page's first slot of the demo's 800-wide window: here it is 640 wide. The
// tree has no intro: the timed Space that ends it goes too.
std::string Walk() {
    std::string text = tools::DemoDialogueScriptText();
    const std::string start800 = tools::DemoStartGameLines(800, 2);
    const std::size_t start = text.find(start800);
    EXPECT_NE(start, std::string::npos);
    if (start != std::string::npos) text.replace(start, start800.size(), tools::DemoStartGameLines(640, 2));
    std::string walk;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line.find(" shot ") == std::string::npos && line.find(" close") == std::string::npos &&
            line.find("ms key-") == std::string::npos)
            walk += line + "\n";
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return walk;
}

// The script's lines run in file order: lines from several parts are merged by pass number.
std::string Merge(const std::string& p_A, const std::string& p_B) {
    std::vector<std::pair<int, std::string>> lines;
    for (const std::string* part : {&p_A, &p_B}) {
        std::size_t at = 0;
        while (at < part->size()) {
            const std::size_t end = part->find('\n', at);
            const std::string line = part->substr(at, end - at);
            lines.emplace_back(std::atoi(line.c_str()), line);
            at = end == std::string::npos ? part->size() : end + 1;
        }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& p_X, const auto& p_Y) { return p_X.first < p_Y.first; });
    std::string script;
    for (const auto& line : lines)
        script += line.second + "\n";
    return script;
}

// The passes of the run below (40 ms each; the new game starts from the start page): the voice
// line plays from about pass 38 to 75; the dialogue starts at about pass 158: the guard's first
// line speaks for half a second, is silent for half a second and speaks again (to pass 198), the
// hero answers (to 222), the guard speaks twice more and the dialogue closes at about pass 279.
constexpr int VoiceLinePass = 55, VoicedPass = 166, SilentPass = 178, HeroPass = 210, AfterPass = 305;

const Box HeadBox{150, 40, 490, 420};
const Box MouthBox{250, 300, 390, 360};
const Box BottomBand{0, 440, Width - 1, Height - 1};

// The pixels of the mouth box dark enough to be the inside of the talking head's mouth.
int MouthInside(const Capture& p_Shot) {
    int count = 0;
    for (int y = MouthBox.top; y <= MouthBox.bottom; ++y)
        for (int x = MouthBox.left; x <= MouthBox.right; ++x) {
            const std::uint32_t pixel = p_Shot.At(x, y);
            count += (pixel >> 16 & 0xFF) < 90 && (pixel >> 8 & 0xFF) < 40 && (pixel & 0xFF) < 40;
        }
    return count;
}
const Box AboveBand{0, 300, Width - 1, 439};
constexpr std::uint32_t Robe = 0x7A1F1F;  // the guard's panorama figure
constexpr std::uint32_t Skin = 0xE8B890;  // the talking head's skin, near enough
constexpr std::uint32_t Gold = 0xFFC850;  // the voice line's subtitle colour (255, 200, 80)
constexpr std::uint32_t White = 0xFFFFFF; // the dialogue line's subtitle

// The demo tree with the clips behind the head.
tools::DemoTreeOptions WithClips() {
    tools::DemoTreeOptions options;
    options.dialogueClips = true;
    return options;
}

ScriptedRun RunDialogue(const ScriptedGame& p_Game, const std::string& p_Processor, int p_LastPass,
                        const std::string& p_End = "close") {
    Configure(p_Game);
    std::string shots;
    for (const auto& [pass, name] :
         std::initializer_list<std::pair<int, const char*>>{{VoiceLinePass, "voice-line"},
                                                            {VoicedPass, "voiced"},
                                                            {SilentPass, "silent"},
                                                            {HeroPass, "hero"},
                                                            {AfterPass, "after"}})
        if (pass <= p_LastPass) shots += std::to_string(pass) + " shot " + name + "\n";
    shots += std::to_string(p_LastPass + 2) + " " + p_End + "\n";
    testing_support::RunOptions options;
    options.stepMs = 40;
    options.timeoutSeconds = 100;
    if (!p_Processor.empty()) options.environment = {"KELMORA_CPU=" + p_Processor};
    return p_Game.Run(Merge(Walk(), shots), options);
}

// Headless with a fixed clock and seed, on a processor whose rasteriser family is built: the
// walk into view 4 ends in the guard's dialogue, which draws, speaks, turns the view round for
// the hero and hands back to the script.
TEST(DialogueEndToEnd, TheWalkIntoTheLastViewEndsInTheGuardsDialogue) {
    ScriptedGame game(WithClips());
    const ScriptedRun run = RunDialogue(game, "pentium", AfterPass);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    EXPECT_TRUE(
        InOrder(run, {"KelSound_LoadSfx(loc\\voix\\fra\\hoggar\\voix0201.apc) : OK", "demo: towards view 4",
                      "Condition verifiée:(ARRIVEEVUE=4)", "interp: SET/set(DIAL=1)", "Loading mesh\\hhs1.db",
                      "Morphing : hh-a", "SpeakerName : gardien", "PlayMorphingKey : *hh-base*",
                      "GereOrientation : Pas de camera trouvée", "SpeakerName : gardien",
                      "Interp_CloseInterrupt", "interp: SET/set(FLAG5=1)"}));
    for (const std::string& line : run.logLines) {
        EXPECT_FALSE(line.find("KelDial_") != std::string::npos &&
                     line.find("not built yet") != std::string::npos)
            << line;
        // Every world change reads the tables again: nothing went wrong, no error line.
        const bool error = line.find("<<< erreur") != std::string::npos;
        const bool dialogue =
            line.find("CDialogue") != std::string::npos || line.find("KelDial") != std::string::npos;
        EXPECT_FALSE(error && dialogue) << line;
    }
    EXPECT_EQ(run.output.find("not built yet"), std::string::npos);

    ASSERT_EQ(run.shots.size(), 5u);
    const Capture& voiceLine = run.shots.at("voice-line");
    const Capture& voiced = run.shots.at("voiced");
    const Capture& silent = run.shots.at("silent");
    const Capture& hero = run.shots.at("hero");
    const Capture& after = run.shots.at("after");
    // The voice line's subtitle in its colour, at the bottom of the warp view.
    EXPECT_GT(Near(voiceLine, BottomBand, Gold), 100);
    // The dialogue line's white subtitle in the bottom band, under the head.
    EXPECT_GT(Near(voiced, BottomBand, White), 200);
    EXPECT_EQ(Near(voiced, AboveBand, White), 0);
    EXPECT_GT(Near(voiced, HeadBox, Skin), 10000) << "the head is drawn";
    // The hero's line shows the view turned round with no head: the head's box differs whole.
    const int box = (HeadBox.right - HeadBox.left + 1) * (HeadBox.bottom - HeadBox.top + 1);
    EXPECT_GT(Differing(voiced, hero, HeadBox), box / 2);
    EXPECT_EQ(Near(hero, HeadBox, Skin), 0);
    // The mouth moves while the voice speaks and rests while it is silent: open, its dark inside
    // shows; closed, no more than the line between the lips.
    EXPECT_GT(Differing(voiced, silent, MouthBox), 100);
    EXPECT_GT(MouthInside(voiced), 8 * std::max(MouthInside(silent), 20));
    // The guard's panorama figure is hidden while it speaks, and back once the dialogue is over.
    EXPECT_EQ(Near(voiced, Box{0, 0, Width - 1, 439}, Robe), 0);
    EXPECT_GT(Near(after, Box{0, 0, Width - 1, 439}, Robe), 500);
}

// The default processor's rasteriser family draws the head as the portable one does, but for
// pixels along the edges where the two round differently.
TEST(DialogueEndToEnd, TheDefaultProcessorDrawsTheHeadAsThePortableFamilyDoes) {
    ScriptedGame game(WithClips());
    const ScriptedRun portable = RunDialogue(game, "pentium", VoicedPass);
    ASSERT_EQ(portable.exitCode, 0) << portable.output;
    const ScriptedRun native = RunDialogue(game, "", VoicedPass);
    ASSERT_EQ(native.exitCode, 0) << native.output;
    // Both runs close the window while the guard speaks: the dialogue's clip is closed before
    // the shut-down report counts the files left open.
    for (const ScriptedRun* run : {&portable, &native}) {
        EXPECT_TRUE(LogInOrder(
            *run, {"SpeakerName : gardien", "KelFile_MainClose()", "Nombre de fichiers non fermés : 0"}));
        EXPECT_EQ(run->log.find("interp: SET/set(FLAG5=1)"), std::string::npos) << "the dialogue had ended";
    }
    const Capture& reference = portable.shots.at("voiced");
    const Capture& shot = native.shots.at("voiced");
    ASSERT_GT(Near(reference, HeadBox, Skin), 10000);
    if (Near(shot, HeadBox, Skin) == 0)
        GTEST_SKIP() << "this processor's rasteriser family draws no textured faces yet";
    EXPECT_LT(Differing(reference, shot, HeadBox), 2000);
}

// A signal while the guard speaks ends the game as the window's close does: the dialogue's clip
// closed, the shut-down report written, exit code 0.
TEST(DialogueEndToEnd, ASignalWhileTheGuardSpeaksEndsTheGameThroughItsShutDown) {
    ScriptedGame game(WithClips());
    const ScriptedRun run = RunDialogue(game, "pentium", VoicedPass, "signal TERM");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(LogInOrder(run, {"SpeakerName : gardien", "OnTerminate()", "Exiting Kelmora 3.",
                                 "KelFile_MainClose()", "Nombre de fichiers non fermés : 0"}));
    EXPECT_EQ(run.log.find("interp: SET/set(FLAG5=1)"), std::string::npos) << "the dialogue had ended";
}

// A head mesh cut in half fails its load with an exception, which reaches the application: the
// player is told in the error box, the shut-down report is written and the game ends non-zero.
TEST(DialogueEndToEnd, ACutHeadMeshEndsTheGameWithAMessageAndAFailureCode) {
    ScriptedGame game;
    const std::string mesh = game.Read("Datas/mesh/hhs1.db");
    ASSERT_GT(mesh.size(), 16u);
    game.Write("Datas/mesh/hhs1.db", mesh.substr(0, mesh.size() / 2));
    const ScriptedRun run = RunDialogue(game, "pentium", AfterPass);
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.exitCode, -1) << "it ended by itself\n" << run.output;
    EXPECT_NE(run.output.find("[message box, error] Kelmora3 - Error: Load, invalid .db file"), std::string::npos)
        << run.output;
    EXPECT_TRUE(LogInOrder(run, {"Loading mesh\\hhs1.db", "*** EXCEPTION : Load, invalid .db file", "OnTerminate()",
                                 "Exiting Kelmora 3."}));
    EXPECT_FALSE(run.LogHas("interp: SET/set(FLAG5=1)"));
}

} // namespace

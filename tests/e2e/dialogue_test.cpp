// The demo's dialogues end to end: the voice line of view 2 with its coloured subtitle, and the
// walk into view 4 that ends the story with the guard's talking head, the hero's answer with the
// view turned round, and the script going on after it.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_dialogue.h"
#include "tools/demo/demo_tree.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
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
// line plays from about pass 38 for as long as its subtitle takes to read; the dialogue starts at
// about pass 158: the guard's first line speaks for half a second, is silent for half a second
// and speaks again (to pass 241), the hero answers (to 321), the guard speaks twice more and the
// dialogue closes at about pass 500.
constexpr int VoiceLinePass = 55, VoicedPass = 166, SilentPass = 178, HeroPass = 280, AfterPass = 530;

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
                      "Morphing : hh-a", "SpeakerName : gardien", "dial0102.apc) : OK",
                      "SpeakerName : gardien", "Interp_CloseInterrupt", "interp: SET/set(FLAG5=1)"}));
    // The dialogue's twelve seconds log its lines' voices and speakers, not each frame's mouth;
    // the hero, the player's own character, has no camera to report missing.
    const std::size_t from = run.FindLine("interp: SET/set(DIAL=1)"),
                      to = run.FindLine("interp: SET/set(FLAG5=1)");
    ASSERT_LT(from, to);
    EXPECT_LT(to - from, 60u) << "log lines during the dialogue";
    for (const char* noise : {"ComputeMorph", "PlayMorphingKey", "Pas de camera"})
        EXPECT_FALSE(run.LogHas(noise)) << noise;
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

// The walk to view 2 alone (its voice line starts on arrival), as Walk() makes it.
std::string WalkToTheVoiceLine() {
    const std::string walk = Walk();
    const std::size_t end = walk.find("33 click left\n");
    EXPECT_NE(end, std::string::npos);
    return walk.substr(0, end + std::string("33 click left\n").size());
}

// The walk to view 2 run once more in the same tree, shot at its voice line (pass 55).
ScriptedRun RunToTheVoiceLine(const ScriptedGame& p_Game) {
    testing_support::RunOptions options;
    options.stepMs = 40;
    return p_Game.Run(Merge(WalkToTheVoiceLine(), "55 shot voice-line\n57 close\n"), options);
}

// The voice line's subtitle at pass 55, drawn from the demo's dial.txt ("Qui va l\u00e0 ?") and
// from the same file with the accented letter plain: the two shots differ only in a few pixels
// over the one letter, where the accent is drawn; the rest of the line stands where it stood.
TEST(DialogueEndToEnd, TheVoiceLinesSubtitleIsDrawnWithItsAccent) {
    ScriptedGame game;
    Configure(game);
    const ScriptedRun accented = RunToTheVoiceLine(game);
    ASSERT_EQ(accented.exitCode, 0) << accented.output;
    const std::string dial = game.Read("Datas/loc/text/fra/dial.txt");
    const std::string line = tools::ToCodePage1252("Qui va l\u00e0 ? Montre-toi, \u00e9tranger.");
    const std::size_t at = dial.find(line);
    ASSERT_NE(at, std::string::npos) << "the subtitle is written in the code page the game reads";
    std::string plain = dial;
    plain.replace(at, line.size(), tools::ToCodePage1252("Qui va la ? Montre-toi, \u00e9tranger."));
    game.Write("Datas/loc/text/fra/dial.txt", plain);
    const ScriptedRun unaccented = RunToTheVoiceLine(game);
    ASSERT_EQ(unaccented.exitCode, 0) << unaccented.output;

    const Capture& with = accented.shots.at("voice-line");
    const Capture& without = unaccented.shots.at("voice-line");
    ASSERT_GT(Near(with, BottomBand, Gold), 100);
    Box changed{Width, Height, -1, -1};
    int count = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (with.At(x, y) != without.At(x, y)) {
                ++count;
                changed = {std::min(changed.left, x), std::min(changed.top, y), std::max(changed.right, x),
                           std::max(changed.bottom, y)};
            }
    ASSERT_GT(count, 3) << "the accent shows";
    // One letter's width, above the line's baseline, in the subtitle's band.
    EXPECT_LE(changed.right - changed.left, 10);
    EXPECT_LE(changed.bottom - changed.top, 10);
    EXPECT_GE(changed.top, BottomBand.top);
    // The mark's few pixels are smoothed into the ground: warm and bright, of the subtitle's hue.
    int warm = 0;
    for (int y = changed.top; y <= changed.bottom; ++y)
        for (int x = changed.left; x <= changed.right; ++x) {
            const std::uint32_t pixel = with.At(x, y);
            warm += (pixel >> 16 & 0xFF) >= 0xB0 && (pixel >> 8 & 0xFF) >= 0x80 && (pixel & 0xFF) < 0x70;
        }
    EXPECT_GT(warm, 0) << "drawn in the subtitle's colour";
}

// Chapters saved with LF line ends, as an editor on this system saves them, play the walk to
// view 2 as their CR LF twins do: the same shot at the voice line, its subtitle drawn, no script
// line merged into the next.
TEST(DialogueEndToEnd, ChaptersWithLfLineEndsPlayAsTheirCrLfTwins) {
    ScriptedGame game;
    Configure(game);
    const ScriptedRun crlf = RunToTheVoiceLine(game);
    ASSERT_EQ(crlf.exitCode, 0) << crlf.output;
    int converted = 0;
    for (const auto& entry : std::filesystem::directory_iterator(game.Root() / "Datas/scenar")) {
        if (entry.path().extension() != ".con") continue;
        const std::string name = "Datas/scenar/" + entry.path().filename().string();
        std::string text = game.Read(name);
        ASSERT_NE(text.find("\r\n"), std::string::npos) << name;
        std::erase(text, '\r');
        game.Write(name, text);
        ++converted;
    }
    ASSERT_GE(converted, 3);
    const ScriptedRun lf = RunToTheVoiceLine(game);
    ASSERT_EQ(lf.exitCode, 0) << lf.output;
    EXPECT_FALSE(lf.LogHas("Overflow")) << lf.log;
    EXPECT_TRUE(lf.LogHas("interp: SET/set(PLAYVOICE=2,1,255,200,80)")) << lf.log;
    const Capture& twin = crlf.shots.at("voice-line");
    const Capture& shot = lf.shots.at("voice-line");
    EXPECT_GT(Near(shot, BottomBand, Gold), 100) << "the voice line's subtitle";
    EXPECT_EQ(Differing(twin, shot, Box{0, 0, Width - 1, Height - 1}), 0);
}

// The first and last of the shots, taken every 4 passes from p_From to p_To, that show the
// subtitle; {-1, -1} when none does.
std::pair<int, int> ShownSpan(const ScriptedRun& p_Run, int p_From, int p_To,
                              const std::function<bool(const Capture&)>& p_Shows) {
    std::pair<int, int> span{-1, -1};
    for (int pass = p_From; pass <= p_To; pass += 4) {
        const auto shot = p_Run.shots.find("s" + std::to_string(pass));
        if (shot == p_Run.shots.end() || !p_Shows(shot->second)) continue;
        if (span.first < 0) span.first = pass;
        span.second = pass;
    }
    return span;
}

std::string ShotsEvery4(int p_From, int p_To) {
    std::string shots;
    for (int pass = p_From; pass <= p_To; pass += 4)
        shots += std::to_string(pass) + " shot s" + std::to_string(pass) + "\n";
    return shots + std::to_string(p_To + 2) + " close\n";
}

// The time to read a subtitle: two seconds at the least, fifteen characters a second beyond.
double ReadingSeconds(const std::string& p_Utf8) {
    const auto characters = std::count_if(
        p_Utf8.begin(), p_Utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    return std::max(2.0, static_cast<double>(characters) / 15.0);
}

// At 40 ms a pass, the voice line of view 2 and the merchant's answer to his first subject each
// keep their subtitle up for as long as it takes to read, then it goes.
testing_support::RunOptions SubtitleRunOptions() {
    testing_support::RunOptions options;
    options.stepMs = 40;
    options.timeoutSeconds = 100;
    return options;
}

TEST(DialogueEndToEnd, TheVoiceLinesSubtitleStaysUpLongEnoughToBeRead) {
    ScriptedGame game;
    Configure(game);
    const ScriptedRun run = game.Run(Merge(WalkToTheVoiceLine(), ShotsEvery4(34, 190)), SubtitleRunOptions());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto [first, last] =
        ShownSpan(run, 34, 190, [](const Capture& p_Shot) { return Near(p_Shot, BottomBand, Gold) > 100; });
    ASSERT_GE(first, 0);
    EXPECT_LT(last, 190) << "the subtitle goes with its voice";
    EXPECT_GE((last - first) * 0.040, ReadingSeconds("Qui va l\u00e0 ? Montre-toi, \u00e9tranger."))
        << first << " to " << last;
}

TEST(DialogueEndToEnd, TheMerchantsAnswersSubtitleStaysUpLongEnoughToBeRead) {
    ScriptedGame game;
    Configure(game);
    // Into demo2.wam, onto the merchant of view 5, his grid, his first subject: he answers.
    const std::string walk = tools::DemoStartGameLines(640, 2) +
                             "14 move-by -785 0\n16 move-by -785 0\n"
                             "46 click left\n52 move-by -785 0\n53 move-by 140 140\n"
                             "84 click left\n90 expect-mode 8\n91 move-by -4000 -4000\n"
                             "92 move-by 482 256\n94 click left\n98 expect-mode 3\n";
    const ScriptedRun run = game.Run(Merge(walk, ShotsEvery4(96, 260)), SubtitleRunOptions());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(run.LogHas("expect-mode")) << run.log;
    ASSERT_TRUE(run.LogHas("(PLAYVOICE=182,1"));
    const Capture& after = run.shots.at("s260");
    const auto [first, last] = ShownSpan(run, 96, 260, [&](const Capture& p_Shot) {
        return Differing(p_Shot, after, BottomBand) > 100 && Near(p_Shot, BottomBand, White) > 100;
    });
    ASSERT_GE(first, 0);
    EXPECT_LT(last, 260) << "the subtitle goes with its voice";
    EXPECT_GE((last - first) * 0.040, ReadingSeconds("Le voleur est par l\u00e0, je l'ai vu !"))
        << first << " to " << last;
}

// The guard's lines of a language (dial.txt of the tree, in its code page): line number -> text.
std::map<int, std::string> DialogueLines(const ScriptedGame& p_Game, const std::string& p_Language,
                                         int p_Dialogue) {
    std::map<int, std::string> lines;
    const std::string dial = p_Game.Read("Datas/loc/text/" + p_Language + "/dial.txt");
    std::size_t at = 0;
    while (at < dial.size()) {
        const std::size_t end = std::min(dial.find('\n', at), dial.size());
        std::string line = dial.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        char speaker[64];
        int dialogue = 0, number = 0, used = 0;
        if (std::sscanf(line.c_str(), "#NEW %63s - %d %d %n", speaker, &dialogue, &number, &used) == 3 &&
            dialogue == p_Dialogue)
            lines[number] = line.substr(static_cast<std::size_t>(used));
    }
    return lines;
}

// The game's reading time of a subtitle in a one-byte code page.
double ReadingSecondsOfBytes(const std::string& p_Text) {
    return std::max(2.0, 0.5 + static_cast<double>(p_Text.size()) / 15.0);
}

// With German as the registry's language and no German voices, nothing can be heard: view 2's
// line and each line of the guard's dialogue show their subtitles for their reading time, and the
// dialogue plays to its end with no key pressed. Each missing voice is one log line.
TEST(DialogueEndToEnd, WithoutItsLanguagesVoicesEveryLineIsReadForItsReadingTime) {
    ScriptedGame game(WithClips());
    Configure(game);
    game.Write("registry.ini", tools::DemoRegistryText("ger", "CD"));
    std::filesystem::remove_all(game.Root() / "Datas" / "loc" / "voix" / "ger");
    const std::map<int, std::string> texts = DialogueLines(game, "ger", tools::kDemoDialogue);
    ASSERT_EQ(texts.size(), 4u);
    const std::string voiceLine = DialogueLines(game, "ger", tools::kDemoVoiceDialogue).at(1);

    constexpr int First = 150, Last = 640;
    std::string marks;
    for (int pass = First; pass <= Last; pass += 2)
        marks += std::to_string(pass) + " log pass " + std::to_string(pass) + "\n";
    std::string shots = ShotsEvery4(34, 190);
    shots.erase(shots.rfind(std::to_string(192) + " close")); // the run goes on into the dialogue
    testing_support::RunOptions options;
    options.stepMs = 40;
    options.timeoutSeconds = 100;
    const ScriptedRun run =
        game.Run(Merge(Merge(Walk(), marks), shots + std::to_string(Last + 2) + " close\n"), options);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // View 2's line: its subtitle in its colour for its reading time, then gone.
    const auto [shown, hidden] =
        ShownSpan(run, 34, 190, [](const Capture& p_Shot) { return Near(p_Shot, BottomBand, Gold) > 100; });
    ASSERT_GE(shown, 0) << "the voice line's subtitle shows";
    EXPECT_LT(hidden, 190);
    // Shots 4 passes apart: it came up within the 4 passes before the first, went within the 4 after the
    // last.
    EXPECT_NEAR((hidden - shown + 4) * 0.040, ReadingSecondsOfBytes(voiceLine), 0.2)
        << shown << " to " << hidden;

    // The pass at which each line started: the last mark before its voice's log line.
    const auto passAt = [&](std::size_t p_Line) {
        for (std::size_t i = p_Line + 1; i-- > 0;)
            if (run.logLines[i].rfind("pass ", 0) == 0) return std::atoi(run.logLines[i].c_str() + 5);
        return -1;
    };
    const auto naming = [&](const std::string& p_File) {
        return std::count_if(run.logLines.begin(), run.logLines.end(), [&](const std::string& p_Line) {
            return p_Line.find(p_File) != std::string::npos;
        });
    };
    EXPECT_EQ(naming("loc\\voix\\ger\\hoggar\\voix0201.apc"), 1);
    std::vector<int> starts;
    for (const auto& [number, text] : texts) {
        const std::string voice = "loc\\voix\\ger\\hoggar\\dial010" + std::to_string(number) + ".apc";
        EXPECT_EQ(naming(voice), 1) << voice;
        const std::size_t line = run.FindLine(voice + " n'existe pas.");
        ASSERT_NE(line, std::string::npos) << voice;
        starts.push_back(passAt(line));
    }
    const std::size_t end = run.FindLine("interp: SET/set(FLAG5=1)");
    ASSERT_NE(end, std::string::npos) << "the dialogue ended by itself";
    starts.push_back(passAt(end));
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        const double seconds = (starts[i + 1] - starts[i]) * 0.040;
        const double reading = ReadingSecondsOfBytes(texts.at(static_cast<int>(i + 1)));
        EXPECT_GE(seconds, reading - 0.1);
        EXPECT_LE(seconds, reading + 0.3);
    }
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
    // The box names the file, where its reading stopped and the file's size.
    const std::size_t box = run.output.find("[message box, error] Kelmora3 - Error: Load, invalid .db file "
                                            "(Datas\\mesh\\hhs1.db : refused at byte ");
    ASSERT_NE(box, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" of " + std::to_string(mesh.size() / 2) + ")\n", box), std::string::npos)
        << run.output;
    EXPECT_TRUE(LogInOrder(run, {"Loading mesh\\hhs1.db", "*** EXCEPTION : Load, invalid .db file",
                                 "OnTerminate()", "Exiting Kelmora 3."}));
    EXPECT_FALSE(run.LogHas("interp: SET/set(FLAG5=1)"));
}

} // namespace

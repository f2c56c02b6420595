// The demo as a new player meets it, end to end: the scripts the tree ships run unchanged on
// the tree mkdemo writes; its texts are in the code page the game reads; a save made in view 2
// loads back there; the route through the merchant's subjects, the worlds beyond the chest and
// the garden's jewel case; the arrival rules of the first world held to it; the inventory bar
// and the save's confirmation at 1024 x 768.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_dialogue.h"
#include "tools/demo/demo_menus.h"
#include "tools/demo/demo_tree.h"
#include "tools/demo/hand_puzzle_demo.h"
#include "tools/demo/paleo_world.h"
#include "tools/demo/puzzle_world.h"
#include "tools/demo/told_worlds.h"
#include "tools/demo/tower_garden_worlds.h"
#include "tools/writers/apc_writer.h"
#include "tools/writers/font_txt_writer.h"

#include "platform/gdi_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using testing_support::Capture;
using testing_support::LogInOrder;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;
using testing_support::ShowsMenuSprite;

namespace {

// The mouse into the top-left corner at pass N, then onto the centre of the menu sprite at N + 1.
std::string MouseOnto(int p_Pass, const std::string& p_Sprite, int p_Width) {
    const tools::SprPicture picture = tools::DemoMenuSprite(p_Sprite, p_Width).front();
    return std::to_string(p_Pass) + " move-by -4000 -4000\n" + std::to_string(p_Pass + 1) + " move-by " +
           std::to_string(picture.X + picture.Width / 2) + " " + std::to_string(picture.Y + picture.Height / 2) +
           "\n";
}

// The number of log lines from the first holding `from` on that hold the fragment.
int CountAfter(const ScriptedRun& p_Run, const std::string& p_From, const std::string& p_Fragment) {
    const std::size_t from = p_Run.FindLine(p_From);
    if (from == std::string::npos) return -1;
    int count = 0;
    for (std::size_t at = p_Run.FindLine(p_Fragment, from); at != std::string::npos;
         at = p_Run.FindLine(p_Fragment, at + 1))
        ++count;
    return count;
}

// Whether the bytes hold a UTF-8 sequence of two bytes or more: text in a single-byte code page
// (a letter with an accent between plain ones) holds none.
bool HoldsUtf8Sequence(const std::string& p_Bytes) {
    for (std::size_t i = 0; i < p_Bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(p_Bytes[i]);
        const std::size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > p_Bytes.size()) continue;
        bool sequence = true;
        for (std::size_t k = 1; k < length; ++k)
            sequence = sequence && (static_cast<unsigned char>(p_Bytes[i + k]) & 0xC0) == 0x80;
        if (sequence) return true;
    }
    return false;
}

TEST(DemoTexts, EveryLabelOfEveryLanguageReadsBackThroughTheFontsCodePage) {
    ScriptedGame game;
    // The fonts' character set names the code page the text layer converts the labels from.
    const std::vector<FontTxtEntry> fonts = DemoFontTxtEntries();
    ASSERT_FALSE(fonts.empty());
    for (const FontTxtEntry& font : fonts)
        ASSERT_EQ(font.m_CharSet, "ANSI_CHARSET") << font.m_Key;
    const platform::UINT codePage = platform::CodePageOfCharset(platform::ANSI_CHARSET);
    ASSERT_EQ(codePage, 1252u);
    for (const std::string& language : tools::DemoLanguages()) {
        SCOPED_TRACE(language);
        // Read as the game reads it: "#NEW", the object's name, then the rest of the line.
        std::istringstream in(game.Read("Datas/loc/text/" + language + "/Objects.txt"));
        std::vector<std::pair<std::string, std::string>> labels;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("#NEW ", 0) != 0) continue;
            const std::size_t name = line.find(' ', 5);
            ASSERT_NE(name, std::string::npos) << line;
            labels.emplace_back(line.substr(5, name - 5),
                                platform::CodePageToUtf8(codePage, line.substr(name + 1)));
        }
        std::vector<std::pair<std::string, std::string>> written = tools::DemoObjectLabels(language);
        for (const auto& subject : tools::DemoSubjectLabels(language))
            written.push_back(subject);
        EXPECT_EQ(labels, written);
        // Every text of the language is in the code page too.
        for (const auto& entry : std::filesystem::directory_iterator(game.Root() / "Datas/loc/text" / language)) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(HoldsUtf8Sequence(game.Read("Datas/loc/text/" + language + "/" + name))) << name;
        }
    }
    // The French and German labels hold letters beyond ASCII: the check above can fail.
    EXPECT_EQ(tools::DemoObjectLabels("fra")[0].second, "une vieille cl\u00e9");
    EXPECT_EQ(tools::DemoObjectLabels("ger")[1].second, "die \u00d6llampe");
}

// Every object the demo lets the player carry has a label in each of its languages: those its
// chapters put in the bag, those picked up in its puzzle worlds, and those the game's puzzles
// hand over (the chest's sceptre, the feathers, the scale's pan and the chest's key, the hunt's
// hearts, the jewel case's gems, the unicorn's horn).
TEST(DemoTexts, EveryObjectTheDemoLetsThePlayerCarryHasALabelInEachLanguage) {
    ScriptedGame game;
    std::set<std::string> carried = {"ANK_SCEPTRE",         "LDM_CLEFCOFFRE",   "LDM_BALANCE_PR",
                                     "PAL_COEUR_CERF",      "PAL_COEUR_AVROCH", "PAL_COEUR_CHEVAL",
                                     "PAL_COEUR_BOUQUETIN", "BAG_SAPHIR",       "BAG_RUBIS",
                                     "BAG_EMERAUDE",        "BAG_CORNE_LICORNE"};
    for (int k = 0; k < 10; ++k)
        carried.insert("LDM_PLUME" + std::to_string(k));
    // "(SACADOS=<name>)" in any case, but for the "NOT_" that takes an object out.
    std::size_t fromChapters = 0;
    for (const auto& entry : std::filesystem::directory_iterator(game.Root() / "Datas/scenar")) {
        std::string text = game.Read("Datas/scenar/" + entry.path().filename().string());
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        for (std::size_t at = text.find("(SACADOS="); at != std::string::npos;
             at = text.find("(SACADOS=", at + 1)) {
            const std::size_t start = at + 9, end = text.find(')', start);
            ASSERT_NE(end, std::string::npos);
            const std::string name = text.substr(start, end - start);
            if (name.rfind("NOT_", 0) == 0) continue;
            carried.insert(name);
            ++fromChapters;
        }
    }
    EXPECT_GE(fromChapters, 2u) << "the chapters are read";
    std::vector<tools::PuzzleWorld> worlds = tools::TowerGardenWorlds();
    for (const tools::PuzzleWorld& world :
         {tools::LdmMortsWorld(), tools::PaleoWorld(), tools::PmagiWorld(), tools::MmarchdWorld(),
          tools::InterdimWorld(), tools::RheaWorld(), tools::CFunerWorld()})
        worlds.push_back(world);
    for (const tools::PuzzleWorld& world : worlds)
        for (const tools::PuzzleView& view : world.views)
            for (const tools::PuzzleAnimation& animation : view.animations)
                if (animation.kind == 2 && animation.action == 1) carried.insert(animation.defName);
    for (const std::string& language : tools::DemoLanguages()) {
        SCOPED_TRACE(language);
        std::set<std::string> labelled;
        for (const auto& [name, label] : tools::DemoObjectLabels(language)) {
            EXPECT_FALSE(label.empty()) << name;
            labelled.insert(name);
        }
        for (const std::string& name : carried)
            EXPECT_TRUE(labelled.count(name)) << name << " has no label";
    }
}

// Every line's voice lasts as long as its subtitle takes to read, in each language: two seconds
// at the least, fifteen characters a second beyond; the subtitle shows while the voice plays.
TEST(DemoTexts, EveryVoiceLastsAsLongAsItsSubtitlesTakeToRead) {
    ScriptedGame game;
    const platform::UINT codePage = platform::CodePageOfCharset(platform::ANSI_CHARSET);
    // com.txt: "<dialogue> <line> <voice> <speaker> c<camera> h<morph>".
    std::map<std::pair<int, int>, std::string> voices;
    std::istringstream com(game.Read("Datas/scenar/com.txt"));
    for (std::string line; std::getline(com, line);) {
        if (line.empty() || line[0] == '/') continue;
        std::istringstream fields(line);
        int dialogue = 0, number = 0;
        std::string voice;
        if (fields >> dialogue >> number >> voice) voices[{dialogue, number}] = voice;
    }
    ASSERT_GE(voices.size(), 20u);
    std::map<std::string, double> seconds;
    for (const auto& [key, voice] : voices) {
        if (seconds.count(voice)) continue;
        const std::string bytes = game.Read("Datas/loc/voix/fra/hoggar/" + voice + ".apc");
        ASSERT_GE(bytes.size(), ApcHeaderSize) << voice;
        const ApcHeader header = ApcReadHeader(reinterpret_cast<const std::uint8_t*>(bytes.data()));
        ASSERT_GT(header.rate, 0u) << voice;
        seconds[voice] = static_cast<double>(header.frames) / header.rate;
    }
    for (const std::string& language : tools::DemoLanguages()) {
        SCOPED_TRACE(language);
        std::istringstream dial(game.Read("Datas/loc/text/" + language + "/dial.txt"));
        int lines = 0;
        for (std::string line; std::getline(dial, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("#NEW ", 0) != 0) continue;
            // "#NEW <speaker> - <dialogue> <line> <text>"
            std::istringstream fields(line.substr(5));
            std::string speaker, dash;
            int dialogue = 0, number = 0;
            ASSERT_TRUE(fields >> speaker >> dash >> dialogue >> number) << line;
            std::string text;
            std::getline(fields >> std::ws, text);
            const std::string utf8 = platform::CodePageToUtf8(codePage, text);
            const auto characters = std::count_if(utf8.begin(), utf8.end(), [](char c) {
                return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            });
            const auto voice = voices.find({dialogue, number});
            ASSERT_NE(voice, voices.end()) << line;
            EXPECT_GE(seconds[voice->second], std::max(2.0, static_cast<double>(characters) / 15.0))
                << voice->second << ": " << utf8;
            ++lines;
        }
        EXPECT_EQ(static_cast<std::size_t>(lines), voices.size());
    }
}

// A script the tree ships, run unchanged on the tree mkdemo writes (but the panoramas, long to
// paint): its 800 x 600 window, the intro, the sounds, movies and dialogue clips; at the step
// ./run.sh and the README give it. It ends where its last stretch leads, with all its shots.
void RunShippedScript(const std::string& p_Script, std::uint32_t p_StepMs, std::size_t p_Shots,
                      const std::string& p_Reached) {
    tools::DemoTreeOptions options;
    options.sounds = true;
    options.movies = true;
    options.dialogueClips = true;
    ScriptedGame game(options);
    testing_support::RunOptions run;
    run.stepMs = p_StepMs;
    run.timeoutSeconds = 500;
    const ScriptedRun result = game.Run(game.Read(p_Script), run);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(result.LogHas("expect-mode")) << result.output;
    EXPECT_TRUE(result.LogHas(p_Reached));
    EXPECT_EQ(result.shots.size(), p_Shots);
    EXPECT_TRUE(result.LogHas("Exiting Kelmora 3."));
    // What a run meets that is no fault is not logged as an error: the menu pages' text zones
    // (no sprite), the clicks' list of the view's ambient sounds (into the debug log), the
    // dialogue tables read again at each world change.
    EXPECT_TRUE(result.LogHas("bruitages vent1.apc"));
    for (const std::string& line : result.logLines) {
        if (line.find("<<< erreur") == std::string::npos) continue;
        for (const char* fragment : {"le fichier SPR  n'existe pas", "bruitages ", "le mode dialogue est d"})
            EXPECT_EQ(line.find(fragment), std::string::npos) << line;
    }
}

TEST(DemoScripts, TheDemoScriptWalksToViewThree) {
    RunShippedScript("demo.script", 20, 6, "------- Warp vue03.tga");
}

TEST(DemoScripts, TheDialogueScriptEndsTheStoryInTheGuardsDialogue) {
    RunShippedScript("dialogue.script", 40, 4, "interp: SET/set(FLAG5=1)");
}

// A new game, view 2, a save there; the start page, and the slot's "continue" loads it.
TEST(DemoRoute, ASaveMadeInViewTwoLoadsBackWhereItWasMade) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    // 40 ms passes. View 1 is entered facing its north door; a quarter turn to the left faces
    // view 2. The save's confirmation plays for fourteen passes.
    const std::string script = tools::DemoStartGameLines(640, 2) +
                               "14 move-by -785 0\n"
                               "44 click left\n"
                               "60 expect-mode 3\n"
                               "62 shot view2\n"
                               "63 key-down Escape\n64 key-up Escape\n"
                               "66 expect-mode 6\n" +
                               MouseOnto(67, "bt_sauver", 640) + "69 click left\n" + MouseOnto(95, "bt_oui", 640) +
                               "97 click left\n100 expect-mode 6\n100 log test: saved\n" +
                               MouseOnto(101, "bt_menu", 640) + "103 click left\n110 expect-mode 6\n" +
                               MouseOnto(111, "bt_load1", 640) +
                               "113 click left\n"
                               "122 expect-mode 3\n"
                               "124 shot loaded\n"
                               "126 close\n";
    testing_support::RunOptions run;
    run.stepMs = 40;
    run.timeoutSeconds = 300;
    const ScriptedRun result = game.Run(script, run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(result.LogHas("expect-mode")) << result.log;
    EXPECT_TRUE(LogInOrder(result, {"------- Warp vue02.jp6", "-- Debut de la sauvegarde --", "test: saved",
                                    "Chargement d'une sauvegarde", "-- Debut Load --", "------- Warp vue02.jp6",
                                    "-- Fin de Load --"}));
    // The load runs the chapter's start, which sets nothing up again.
    EXPECT_EQ(CountAfter(result, "-- Debut Load --", "(VUE=1)"), 0);
    EXPECT_EQ(CountAfter(result, "-- Debut Load --", "------- Warp vue01"), 0);
    EXPECT_FALSE(result.LogHas("dans l'inventaire"));
    // The view as it was saved, at the same heading (the saved orientation rounds to a level of
    // shading), above the lamp and the subtitle.
    const Capture& saved = result.shots.at("view2");
    const Capture& loaded = result.shots.at("loaded");
    EXPECT_TRUE(testing_support::RegionMatches(loaded, {"above the lamp", 0, 0, 640, 200},
                                               [&](int x, int y) { return saved.At(x, y); }, 3));
}

// The screen position of the first cell of a character's two-subject grid at 640 x 480.
constexpr int FirstSubjectX = 450 + 32, FirstSubjectY = 160 + 64 + 32;

// The demo's route at 640 x 480, 40 ms a pass: from view 1 through the link into demo2.wam, the
// merchant of view 5 and his subjects, view 6 and the chest world's views 27 and 28, the link
// into hoggar.wam and its views 1 to 3, the link into the garden and its jewel case with its
// three gems. Each turn settles within 30 passes; -785 pixels of motion turn a quarter left.
TEST(DemoRoute, TheMerchantsSubjectsTheWorldsBeyondAndTheGardensJewelCase) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    const std::string script =
        tools::DemoStartGameLines(640, 2) +
        "14 move-by -785 0\n16 move-by -785 0\n"
        "46 click left\n"      // the link into demo2.wam, view 5, facing away from view 6
        "52 move-by -785 0\n"  // towards view 6
        "53 move-by 140 140\n" // down and right onto the merchant
        "84 click left\n"
        "90 expect-mode 8\n90 shot grid\n"
        "91 move-by -4000 -4000\n92 move-by " +
        std::to_string(FirstSubjectX) + " " + std::to_string(FirstSubjectY) +
        "\n"
        "94 click left\n"
        "98 expect-mode 3\n"
        "99 move-by -140 -140\n"
        "129 click left\n" // view 6
        "135 click left\n" // the link into LDMorts.wam, view 27
        "141 click left\n" // view 28
        "143 move-by -785 0\n"
        "174 click left\n" // the link into hoggar.wam, view 1
        "181 move-by 1570 0\n"
        "212 click left\n" // view 2
        "216 log route: hoggar view 2\n"
        "222 click left\n" // view 3
        "231 move-by 785 0\n"
        "262 click left\n" // the link into jardin.wam, view 19
        "271 move-by -1082 0\n"
        "302 click left\n" // the jewel case's zone
        "306 expect-mode 14\n306 shot case\n"
        // The case's gems lie 70 pixels apart, the first at (50, 80) from the screen centre
        // where the cursor starts.
        "312 move-by 50 80\n316 click left\n320 move-by 70 0\n324 click left\n328 move-by 70 0\n"
        "332 click left\n342 expect-mode 3\n344 close\n";
    testing_support::RunOptions run;
    run.stepMs = 40;
    run.timeoutSeconds = 300;
    const ScriptedRun result = game.Run(script, run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(result.LogHas("expect-mode")) << result.log;
    EXPECT_TRUE(LogInOrder(result, {"------- Warp annexe05.jp6", "(CLICPERSO=MARCHAND)&(SUJET=PORTE)",
                                    "(PLAYVOICE=182,1", "------- Warp ldmo28.tga", "------- Warp hogg02.tga",
                                    "route: hoggar view 2", "------- Warp hogg03.tga", "(FLAG144=1)",
                                    "------- Warp jard19.tga", "(SacADos=BAG_SAPHIR)", "(SacADos=BAG_RUBIS)",
                                    "(SacADos=BAG_EMERAUDE)"}))
        << result.log;
    // View 2 of hoggar.wam is not the first world's: neither its music nor the guard's line.
    EXPECT_EQ(CountAfter(result, "------- Warp ldmo27.tga", "(STARTMUSIK=2)"), 0);
    EXPECT_EQ(CountAfter(result, "------- Warp ldmo27.tga", "(PLAYVOICE=2,"), 0);
    EXPECT_EQ(result.shots.size(), 2u);
    // Every world walked into has its ambient-sound file, and reading the dialogue tables again
    // at each world change is no error.
    for (const std::string& line : result.logLines) {
        if (line.find("<<< erreur") == std::string::npos) continue;
        EXPECT_EQ(line.find("Coord"), std::string::npos) << line;
        EXPECT_EQ(line.find("le mode dialogue est d"), std::string::npos) << line;
    }
}

// The first world's rules still hold at home after a trip beyond it: back through the chest
// world's link, view 2 of demo.wam plays its music and the guard's line.
TEST(DemoRoute, TheFirstWorldsArrivalRulesHoldAgainOnTheWayBack) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    const std::string script = tools::DemoStartGameLines(640, 2) +
                               "14 move-by -785 0\n16 move-by -785 0\n"
                               "46 click left\n" // demo2.wam, view 5
                               "52 move-by -785 0\n"
                               "82 click left\n" // view 6
                               "88 click left\n" // LDMorts.wam, view 27, facing view 28
                               "90 move-by 1570 0\n"
                               "121 click left\n" // back into demo2.wam, view 6, facing the link
                               "122 log route: home\n"
                               "124 move-by 1570 0\n"
                               "155 click left\n" // view 5, facing the link back
                               "161 click left\n" // demo.wam, view 1, facing away from view 2
                               "165 move-by 1570 0\n"
                               "196 click left\n" // view 2
                               "205 close\n";
    testing_support::RunOptions run;
    run.stepMs = 40;
    run.timeoutSeconds = 300;
    const ScriptedRun result = game.Run(script, run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(LogInOrder(result, {"------- Warp ldmo27.tga", "route: home", "------- Warp annexe05.jp6",
                                    "------- Warp vue01.hnm", "------- Warp vue02.jp6", "(STARTMUSIK=2)",
                                    "(PLAYVOICE=2,"}))
        << result.log;
}

// At 1024 x 768: the inventory's slots lie inside the bar's frame, each after a post of it, and
// the save's confirmation hides none of the game menu's buttons.
TEST(DemoInterface1024, TheBarFramesTheSlotsAndTheConfirmationHidesNoButton) {
    ScriptedGame game;
    game.SetWindowSize(1024, 768);
    const std::string script = tools::DemoStartGameLines(1024, 2) +
                               "12 click right\n"
                               "30 shot bar\n"
                               "31 click right\n"
                               "50 key-down Escape\n51 key-up Escape\n"
                               "56 expect-mode 6\n" +
                               MouseOnto(57, "bt_sauver", 1024) +
                               "60 click left\n"
                               "66 move-by -4000 -4000\n"
                               "86 shot savepage\n"
                               "88 close\n";
    testing_support::RunOptions run;
    run.stepMs = 40;
    run.timeoutSeconds = 300;
    const ScriptedRun result = game.Run(script, run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(result.LogHas("expect-mode")) << result.log;

    // The slots start 34 pixels in and lie 80 apart; a post of the frame stands just before
    // each, from the bar's top to its bottom (the bar is 78 high, centred 39 above the bottom).
    const Capture& bar = result.shots.at("bar");
    const std::uint32_t post = 0x8A7040;
    const auto near = [](std::uint32_t p_A, std::uint32_t p_B) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((p_A >> shift) & 0xFF) - int((p_B >> shift) & 0xFF)) > 8) return false;
        return true;
    };
    for (int slot = 0; slot <= 12; ++slot) {
        const int x = 34 + 80 * slot - 1;
        EXPECT_TRUE(near(bar.At(x, 768 - 39), post)) << "slot " << slot << " " << std::hex << bar.At(x, 768 - 39);
    }
    // The carried objects show in the first slots, inside the frame.
    EXPECT_FALSE(near(bar.At(34 + 40, 768 - 39), post));

    // The save page over the game menu: its panel over the middle rows, the buttons above and
    // below it whole, the confirmation at its last frame.
    const Capture& save = result.shots.at("savepage");
    EXPECT_TRUE(ShowsMenuSprite(save, "confirmation", 7));
    for (const char* button : {"bt_charger", "bt_option", "bt_menu", "bt_oui", "bt_non"})
        EXPECT_TRUE(ShowsMenuSprite(save, button, 0)) << button;
}

} // namespace

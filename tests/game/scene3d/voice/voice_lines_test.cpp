// Voice lines and the shared subtitle over recording fakes of the sound service, the fonts and
// the dialogue tables: slot order, rows, freeing ended voices, and what the shared subtitle hides.
#include "game/scene3d/voice_lines.h"

#include "framework/bitmap.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/sound/sound.h"
#include "game/text/fonts.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Print {
    std::string key, text;
    int left, right, top, bottom, horizontal, vertical;
    int r, g, b;
};

struct Fakes {
    std::vector<std::string> sound; // "load <name> <keep> <kind>", "play <name>", "stop <name>"
    std::set<std::string> playing;
    std::vector<Print> prints;
    int margins[6] = {};
    std::map<std::pair<int, int>, CString> texts;
};
Fakes g_Fakes;

} // namespace

std::uint8_t KelConfig_SubTitleOn = 1;
std::recursive_mutex& KelDisplay_PresentationMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}
bool KelSound_LoadSfx(const CString& p_Name, std::int32_t p_Keep, std::int32_t p_Kind) {
    g_Fakes.sound.push_back("load " + std::string(p_Name.c_str()) + " " + std::to_string(p_Keep) + " " +
                            std::to_string(p_Kind));
    return true;
}
bool KelSound_PlaySfx(const CString& p_Name) {
    g_Fakes.sound.push_back("play " + std::string(p_Name.c_str()));
    g_Fakes.playing.insert(p_Name.c_str());
    return true;
}
bool KelSound_IsSfxPlaying(const CString& p_Name) {
    return g_Fakes.playing.contains(p_Name.c_str());
}
void KelSound_StopSfx(const CString& p_Name) {
    g_Fakes.sound.push_back("stop " + std::string(p_Name.c_str()));
    g_Fakes.playing.erase(p_Name.c_str());
}
void KelFont_SetWorkingSurface(CBitmap*, std::int32_t p_Left, std::int32_t p_Right, std::int32_t p_Top,
                               std::int32_t p_Bottom, std::int32_t p_Horizontal, std::int32_t p_Vertical) {
    const int margins[6] = {p_Left, p_Right, p_Top, p_Bottom, p_Horizontal, p_Vertical};
    std::copy(margins, margins + 6, g_Fakes.margins);
}
void KelFont_Print(const CString& p_Key, const CString& p_Text, std::int32_t p_Red, std::int32_t p_Green,
                   std::int32_t p_Blue) {
    const int* m = g_Fakes.margins;
    g_Fakes.prints.push_back(
        {p_Key.c_str(), p_Text.c_str(), m[0], m[1], m[2], m[3], m[4], m[5], p_Red, p_Green, p_Blue});
}
const CString& CDialogue::GetTextFromDial(std::int32_t p_Dialogue, std::int32_t p_Line) {
    CString& text = g_Fakes.texts[{p_Dialogue, p_Line}];
    text = CString(("line " + std::to_string(p_Dialogue) + "." + std::to_string(p_Line)).c_str());
    return text;
}
CString CDialogue::GetApcNameFromDial(std::int32_t p_Dialogue, std::int32_t p_Line) {
    return CString(("voix\\" + std::to_string(p_Dialogue) + "_" + std::to_string(p_Line) + ".apc").c_str());
}

namespace {

class VoiceLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        KelDial_FreeVoiceSlots();
        KelDial_ClearSubtitle();
        g_Fakes = Fakes{};
        KelConfig_SubTitleOn = 1;
    }
    // The prints of one presented frame.
    std::vector<Print> Draw() {
        g_Fakes.prints.clear();
        KelDial_DrawSubtitles(surface);
        return g_Fakes.prints;
    }
    CMemorySurface surface;
};

TEST_F(VoiceLinesTest, ThreeVoicesTakeThreeRowsAndAFourthIsDropped) {
    KelDial_PlayVoice(1, 1, 255, 0, 0);
    KelDial_PlayVoice(1, 2, 0, 255, 0);
    KelDial_PlayVoice(1, 3, 0, 0, 255);
    KelDial_PlayVoice(1, 4, 9, 9, 9);
    EXPECT_EQ(g_Fakes.sound, (std::vector<std::string>{"load voix\\1_1.apc 0 2", "play voix\\1_1.apc",
                                                       "load voix\\1_2.apc 0 2", "play voix\\1_2.apc",
                                                       "load voix\\1_3.apc 0 2", "play voix\\1_3.apc"}));
    const auto prints = Draw();
    ASSERT_EQ(prints.size(), 6u);
    const struct {
        const char* text;
        int bottom, r, g, b;
    } rows[] = {{"line 1.1", 5, 255, 0, 0}, {"line 1.2", 20, 0, 255, 0}, {"line 1.3", 35, 0, 0, 255}};
    for (int i = 0; i < 3; ++i) {
        const Print& shadow = prints[2 * i];
        const Print& text = prints[2 * i + 1];
        EXPECT_EQ(text.text, rows[i].text);
        EXPECT_EQ(shadow.text, rows[i].text);
        EXPECT_EQ(std::vector<int>({shadow.left, shadow.right, shadow.top, shadow.bottom, shadow.r, shadow.g,
                                    shadow.b, shadow.horizontal, shadow.vertical}),
                  std::vector<int>({9, 11, 36, rows[i].bottom - 1, 0, 0, 0, 0, 1}));
        EXPECT_EQ(std::vector<int>({text.left, text.right, text.top, text.bottom, text.r, text.g, text.b}),
                  std::vector<int>({10, 10, 35, rows[i].bottom, rows[i].r, rows[i].g, rows[i].b}));
        EXPECT_EQ(text.key, "KelFont_Default");
    }
}

TEST_F(VoiceLinesTest, EndedVoicesFreeTheirSlotsEvenWithSubtitlesOff) {
    KelConfig_SubTitleOn = 0;
    for (int line = 1; line <= 3; ++line)
        KelDial_PlayVoice(2, line, 1, 1, 1);
    g_Fakes.playing.clear(); // the three voices end
    EXPECT_TRUE(Draw().empty());
    g_Fakes.sound.clear();
    KelDial_PlayVoice(2, 4, 1, 1, 1);
    EXPECT_EQ(g_Fakes.sound, (std::vector<std::string>{"load voix\\2_4.apc 0 2", "play voix\\2_4.apc"}));
    KelConfig_SubTitleOn = 1;
    const auto prints = Draw();
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[1].bottom, 5); // the fourth voice took slot 0
}

TEST_F(VoiceLinesTest, StoppingVoicesByPathOrAll) {
    KelDial_PlayVoice(3, 1, 1, 1, 1);
    KelDial_PlayVoice(3, 2, 1, 1, 1);
    g_Fakes.sound.clear();
    KelDial_StopVoice("voix\\9_9.apc");
    EXPECT_TRUE(g_Fakes.sound.empty());
    EXPECT_EQ(Draw().size(), 4u);
    KelDial_StopVoice("voix\\3_1.apc");
    EXPECT_EQ(g_Fakes.sound, (std::vector<std::string>{"stop voix\\3_1.apc"}));
    auto prints = Draw();
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[1].text, "line 3.2");
    EXPECT_EQ(prints[1].bottom, 20);
    KelDial_StopAllVoices();
    EXPECT_EQ(g_Fakes.sound.back(), "stop voix\\3_2.apc");
    EXPECT_TRUE(Draw().empty());
}

TEST_F(VoiceLinesTest, TheSharedSubtitleHidesTheSlots) {
    KelDial_PlayVoice(4, 1, 1, 1, 1);
    KelDial_SetSubtitle("partage", 10, 20, 30, false);
    auto prints = Draw();
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[0].text, "partage");
    EXPECT_EQ(std::vector<int>({prints[0].bottom, prints[0].r, prints[1].bottom, prints[1].r}),
              std::vector<int>({4, 0, 5, 10}));

    KelDial_SetSubtitle("special", 1, 2, 3, true);
    prints = Draw();
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].key, "KelFont_Special");
    EXPECT_EQ(std::vector<int>({prints[0].left, prints[0].right, prints[0].top, prints[0].bottom,
                                prints[0].horizontal, prints[0].vertical, prints[0].b}),
              std::vector<int>({10, 10, 35, 25, 2, 1, 3}));

    KelDial_ClearSubtitle();
    prints = Draw();
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[1].text, "line 4.1");
}

} // namespace

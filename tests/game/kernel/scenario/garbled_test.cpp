// The parsers over truncated and garbled name tables and chapters: every walk must stay inside
// its text (the sanitizer build sees any read past it), whether the game would end on the
// first error or, as while another error is being reported, the error returns.
#include "tests/game/kernel/scenario/scenario_fixture.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <sanitizer/asan_interface.h>

namespace {

// A small deterministic generator, so that a failure can be replayed.
struct Random {
    std::uint32_t state;
    std::uint32_t Next() {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    }
};

// Characters that matter to the parsers, and a few that do not.
constexpr char Alphabet[] = "#/\r\n,()=&|<>!_ \t09AZaz-+;";

std::string Garble(const std::string& p_Text, Random& p_Random) {
    std::string text = p_Text;
    const int changes = 1 + int(p_Random.Next() % 4);
    for (int i = 0; i < changes && !text.empty(); ++i) {
        const std::size_t at = p_Random.Next() % text.size();
        switch (p_Random.Next() % 4) {
        case 0:
            text.erase(at, 1 + p_Random.Next() % 8);
            break;
        case 1:
            text.insert(at, 1, Alphabet[p_Random.Next() % (sizeof Alphabet)]); // the zero byte too
            break;
        default:
            text[at] = Alphabet[p_Random.Next() % (sizeof Alphabet - 1)];
            break;
        }
    }
    return text;
}

const char* const Lookups[][2] = {
    {"0", "HERO"},     {"1", "CMP_COUTEAU"}, {"2", "SUJ_ADIEU"}, {"3", "ANGLEWARPX"},
    {"3", "CLICZONE"}, {"4", "VUE12"},       {"4", "Z_AUCUNE"},  {"1", "CMP_CLEF1"},
};

class GarbledTest : public ScenarioTest {
protected:
    // Splits a copy exactly as long as the text and runs every kind of lookup over it.
    void Exercise(const std::string& p_Text) {
        auto block = std::make_unique<char[]>(p_Text.size());
        std::memcpy(block.get(), p_Text.data(), p_Text.size());
        Guarded([&] { DefName_Init(p_Text.empty() ? nullptr : block.get(), std::int32_t(p_Text.size())); });
        if (!DefName_IsReady()) return;
        char name[DefName_NameBufferSize];
        for (const auto& lookup : Lookups) {
            const std::int32_t section = lookup[0][0] - '0';
            Guarded([&] { DefName_GetIdName(section, lookup[1]); });
            Guarded([&] { DefName_GetIdNameCool(section, lookup[1]); });
            Guarded([&] { DefName_GetParamInt(section, lookup[1]); });
            Guarded([&] { DefName_GetParam(section, lookup[1], 2); });
            Guarded([&] { DefName_GetNameFromId(name, section, 3); });
            Guarded([&] {
                int count = 0;
                for (DefName_FindFirst(section, name); name[0] != 0 && count < 400; DefName_FindNext(name))
                    ++count;
            });
        }
        DefName_Reset();
    }

    void RunChapter(const std::string& p_Text) {
        WriteChapter(1, p_Text);
        if (Interp_ChapterBuffer != nullptr)
            ASAN_UNPOISON_MEMORY_REGION(Interp_ChapterBuffer, Interp_ChapterBufferSize);
        Guarded([] { LoadCurrentChap(1); });
        // The bytes after the text's zero are out of bounds for every walk.
        const std::int32_t used = Interp_GetChapterLength() + 1;
        ASAN_POISON_MEMORY_REGION(Interp_ChapterBuffer + used, Interp_ChapterBufferSize - used);
        Guarded([] { Interp_RunInitZone(); });
        Guarded([] {
            const char* found = Interp_NextCondition(Interp_SkipInitZone());
            if (found != nullptr) Interp_RunSets(found);
        });
        Guarded([] { Interp_RunSets(Interp_SearchTimer1(Interp_ChapterBuffer)); });
        Guarded([] { Interp_RunSets(Interp_SearchTimer2(Interp_ChapterBuffer)); });
    }

    template <class Operation> void Guarded(Operation p_Operation) {
        try {
            p_Operation();
        } catch (const GameEnded&) {
        }
        Interp_InterruptBusy = 0;
    }

    // Every truncation of the text, then garbled copies, in both error modes.
    void Sweep(const std::string& p_Text, std::uint32_t p_Seed,
               const std::function<void(const std::string&)>& p_Run) {
        for (bool returns : {false, true}) {
            EndTheGameOnErrors(!returns);
            for (std::size_t length = 0; length <= p_Text.size(); ++length)
                p_Run(p_Text.substr(0, length));
            Random random{p_Seed};
            for (int i = 0; i < 1500; ++i)
                p_Run(Garble(p_Text, random));
        }
    }
};

TEST_F(GarbledTest, NameTables) {
    const std::string text = StandardNames().End().Text();
    Sweep(text, 8, [this](const std::string& p_Text) { Exercise(p_Text); });
    // The intact text still loads after all that.
    Exercise(text);
    EndTheGameOnErrors(true);
    LoadStandardNames();
    EXPECT_EQ(DefName_GetIdName(DefName_SectionVariables, "ANGLEWARPX"), 18);
}

TEST_F(GarbledTest, Chapters) {
    ChapterWriter chapter;
    chapter.Init().Set("(A=1)").Con("(A=0)|(B=1)&(FLAG12=1)").Set("(B=1)").Set("(B=2)").Label(1).Con("(C=1)");
    chapter.Set("(C=2)").Comment(" note").FinInit();
    chapter.Timer(1, "(A=0)").Set("(D=1)").Timer(2, "(SUJET=SUJ_ADIEU)").Set("(D=2)");
    chapter.Label(2).Con("(OBJETENMAIN=NOT_CMP_COUTEAU)").Con("(NUMFRAMEPERSO<CHAC,10)").Set("(A=2)").Go(3);
    chapter.Label(3).Con("(SACADOS=CMP_CLEF)").Set("(A=3)").Comment("").Go(2).Set("(A=4)");
    const std::string text = chapter.Text();
    LoadNames(CommandNames());
    Sweep(text, 11, [this](const std::string& p_Text) { RunChapter(p_Text); });
    ASAN_UNPOISON_MEMORY_REGION(Interp_ChapterBuffer, Interp_ChapterBufferSize);
    EXPECT_TRUE(DefName_IsReady());
}

} // namespace

// The index of the name tables against the scan it stands for: over tables with duplicates,
// blank and comment lines, "#" lines and malformed lines, every lookup gives the same answer,
// the same failure and log lines, and leaves the shared cursor at the same name.
#include "game/kernel/kernel_testing.h"
#include "tests/game/kernel/scenario/scenario_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs each lookup twice over one loaded text, first on the scan and then on the index, and
// compares the two outcomes as strings.
class DefNameIndexTest : public ScenarioTest {
protected:
    void TearDown() override {
        // ExpectSameAnswers switches the index off before every scanned lookup, so turning it back
        // on here keeps a test that stops between the two switches from leaving the scan in force.
        DefName_UseIndex(true);
        ScenarioTest::TearDown();
    }

    // What a lookup returned or how it ended, its log lines, and the name the enumeration goes
    // on with.
    std::string Outcome(const std::function<std::string()>& p_Lookup) {
        // Cleared first, so the log lines appended below belong to this lookup alone.
        debug.Clear();
        std::string outcome;
        try {
            outcome = p_Lookup();
            // Pre-filled so that a call that writes nothing still gives a fixed text. FindNext
            // goes on from the cursor the lookup left, so this name checks that both paths leave
            // the cursor at the same place.
            char next[DefName_NameBufferSize] = "?";
            DefName_FindNext(next);
            outcome += " next=" + std::string(next);
        } catch (const GameEnded& ended) {
            // A failure of the lookup or of FindNext becomes the outcome, so failure paths are
            // compared by kind and message.
            outcome = std::string("ended ") + (ended.fatal ? "fatal " : "") + ended.what();
        }
        for (const std::string& line : debug.Lines())
            outcome += " | " + line;
        return outcome;
    }

    std::string Param(std::int32_t p_Section, const std::string& p_Name, std::int32_t p_Index) {
        const char* param = DefName_GetParam(p_Section, p_Name.c_str(), p_Index);
        // An offset from the first #PERSONNAGES# name, not a raw pointer: equal strings mean both
        // paths point at the same byte of the text.
        return param == nullptr ? "null" : std::to_string(param - first_);
    }

    // Every lookup of every search text in every section, with and without the index.
    void ExpectSameAnswers(const std::string& p_Text, const std::vector<std::string>& p_Searches) {
        LoadNames(p_Text);
        DefName_GetSectionInfo(DefName_SectionPersonnages, &first_, nullptr, nullptr);
        // Runs from -1 to past the five sections the writers here declare, so out-of-range
        // sections take the failure paths on both sides.
        for (std::int32_t section = -1; section <= 6; ++section) {
            std::vector<std::function<std::string()>> lookups;
            for (const std::string& search : p_Searches) {
                lookups.push_back([=] { return std::to_string(DefName_GetIdName(section, search.c_str())); });
                lookups.push_back(
                    [=] { return std::to_string(DefName_GetIdNameCool(section, search.c_str())); });
                // A name with one parameter or none runs past its last at 1 or 2, so null answers
                // are compared too.
                for (std::int32_t n : {0, 1, 2})
                    lookups.push_back([=, this] { return Param(section, search, n); });
            }
            // Negative, in-range and past-the-end ids. Only the 300-variable section reaches 40.
            for (std::int32_t id : {-1, 0, 1, 2, 3, 5, 40})
                lookups.push_back([=] {
                    char name[DefName_NameBufferSize];
                    return std::string(DefName_GetNameFromId(name, section, id));
                });
            for (std::size_t i = 0; i < lookups.size(); ++i) {
                SCOPED_TRACE("section " + std::to_string(section) + ", lookup " + std::to_string(i));
                DefName_UseIndex(false);
                const std::string scanned = Outcome(lookups[i]);
                DefName_UseIndex(true);
                EXPECT_EQ(Outcome(lookups[i]), scanned);
            }
        }
    }

    const char* first_ = nullptr;
};

TEST_F(DefNameIndexTest, AnswersAsTheScanDoes) {
    DefNamesWriter duplicates;
    // "hero" repeats HERO in another case and lookups ignore case, so the index must pick the same
    // one of the two as the scan.
    duplicates.Section(0).Name("HERO").Name("hero", {"2"}).Blank().Blank().Name("VOL");
    duplicates.Section(1).Comment("objets").Name("CMP_CLEF", {"1"}).Name("CMP_CLEF1", {" 4", "9"});
    // An indented name with parameters, then a "#" line, after which CACHE is no longer a name of
    // the section.
    duplicates.Line("  \tCMP_COUTEAU,5,7").Line("#fin").Name("CACHE");
    duplicates.Section(2).Name("S", {"12"}).Section(3).Name("A").Name("B").Name("A", {"3"});
    // A malformed line between names: both paths must fail on it for the same searches.
    duplicates.Section(4).Name("Z").Line("-MALFORME").Name("APRES");
    // Three hundred variables, the most a table may hold.
    std::string many = [] {
        DefNamesWriter names;
        names.Section(0).Name("HERO").Section(3);
        for (int i = 0; i < 300; ++i)
            names.Name("VAR" + std::to_string(i), {std::to_string(i)});
        return names.End().Text();
    }();
    // Mixed case, a name followed by other text, no leading name characters, and 31 and 32
    // characters on either side of the length limit.
    const std::vector<std::string> searches = {"HERO",
                                               "hero)=1",
                                               "VOL",
                                               "CMP_CLEF",
                                               "cmp_clef1",
                                               "CMP_COUTEAU",
                                               "CACHE",
                                               "S",
                                               "A",
                                               "b",
                                               "Z",
                                               "APRES",
                                               "INCONNU",
                                               "=1",
                                               "",
                                               "VAR0",
                                               "VAR299",
                                               "var150",
                                               "VAR3000",
                                               "Chac",
                                               std::string(31, 'N'),
                                               std::string(32, 'N')};
    for (const std::string& text : {StandardNames().End().Text(), duplicates.End().Text(), many}) {
        SCOPED_TRACE(text.substr(0, 40));
        ExpectSameAnswers(text, searches);
    }
}

} // namespace

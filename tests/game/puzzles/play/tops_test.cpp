// The spinning tops of hoggar.wam view 1, played by setting the top going at its places: the
// stars each top lights and puts out, the top coming back, the solution, in the demo's hoggar.
#include "game/kernel/anim.h"
#include "game/kernel/input.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/variables.h"
#include "game/puzzles/units.h"
#include "tests/support/puzzle_unit.h"

#include <gtest/gtest.h>

#include <cstring>

using Strings = std::vector<std::string>;
using Stars = std::set<std::int32_t>;

namespace {

std::string Numbered(const char* p_Stem, std::int32_t p_Number) {
    return p_Stem + std::string(p_Number < 10 ? "0" : "") + std::to_string(p_Number);
}

class Tops : public testing_support::PuzzleUnitTest {
protected:
    // View 1 holds the five tops and the five stars; the top is in the bag and the hand.
    void SetUp() override {
        StartIn("hoggar.wam", 1, {"(SACADOS=HOG_OBJ_TOUPIE)"});
        Var("OBJETENMAIN") = Objet("HOG_OBJ_TOUPIE");
    }

    void Enter(std::int32_t p_Vue) { EnterVue(p_Vue); }

    static KelSpw_Entry& TopEntry(std::int32_t p_Place) {
        return Entry(Numbered("HOG_ANIM_TOUPIE", p_Place).c_str(), 1);
    }
    static bool TopCarried() { return KelInventaire_HasObjet(Objet("HOG_OBJ_TOUPIE")); }

    void ClickPlace(std::int32_t p_Place) {
        wam_zclic zone{};
        zone.id = 3;
        std::strcpy(zone.nom, Numbered("HOG_TOUPIE_ZONE", p_Place).c_str());
        PuzzleToupies_ClicZone(&zone);
    }

    // Sets the top going at the place, runs its animation through the frames given and to its
    // end; the scenario's commands take it from the bag and the hand, then put it back.
    void Spin(std::int32_t p_Place, std::vector<std::int32_t> p_Frames = {0, 30, 60, 90, 120, 160}) {
        ClickPlace(p_Place);
        ASSERT_EQ(KelMain_InputFrozen, 1);
        EXPECT_FALSE(TopCarried());
        EXPECT_EQ(Var("OBJETENMAIN"), 0);
        TopEntry(p_Place).finished = 0; // shown anew from its first frame
        for (std::int32_t frame : p_Frames) {
            TopEntry(p_Place).current_frame = frame;
            PuzzleToupies_Continue();
        }
        TopEntry(p_Place).finished = 1;
        PuzzleToupies_Continue();
        EXPECT_EQ(KelMain_InputFrozen, 0);
        EXPECT_TRUE(TopCarried());
        EXPECT_EQ(Var("OBJETENMAIN"), Objet("HOG_OBJ_TOUPIE"));
    }

    Stars Lit() {
        Stars lit;
        for (std::int32_t k = 1; k <= 5; ++k)
            if (Interp_Flags[419 + k] == 1) lit.insert(k);
        return lit;
    }
};

TEST_F(Tops, TheOrder41352LightsAllFiveStarsAndSolvesIt) {
    const std::pair<std::int32_t, Stars> steps[] = {
        {4, {4}}, {1, {1, 4}}, {3, {1, 3, 4}}, {5, {1, 3, 4, 5}}, {2, {1, 2, 3, 4, 5}}};
    for (const auto& [place, lit] : steps) {
        SCOPED_TRACE(place);
        ClearRecords();
        Spin(place);
        EXPECT_EQ(Lit(), lit);
        const Strings commands = Commands();
        EXPECT_EQ(Strings(commands.begin(), commands.begin() + 4),
                  (Strings{"(showobjet=" + Numbered("HOG_ANIM_TOUPIE", place) + ")",
                           "(gotoframeobjet=" + Numbered("HOG_ANIM_TOUPIE", place) + ",0)", "(objetenmain=0)",
                           "(sacados=NOT_HOG_OBJ_TOUPIE)"}));
        EXPECT_EQ(Strings(commands.end() - 2, commands.end()),
                  (Strings{"(sacados=HOG_OBJ_TOUPIE)", "(ObjetEnMain=HOG_OBJ_TOUPIE)"}));
    }
    EXPECT_EQ(Interp_Flags[13], 0);
    ClearRecords();
    PuzzleToupies_Continue();
    EXPECT_EQ(Interp_Flags[13], 1);
    EXPECT_EQ(Commands(), (Strings{"(sacados=NOT_HOG_OBJ_TOUPIE)"}));
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u);
    EXPECT_FALSE(TopCarried());
    PuzzleToupies_Continue();
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u) << "solved once";
    ClearRecords();
    KelInventaire_AddObjet(Objet("HOG_OBJ_TOUPIE"), 0);
    ClickPlace(1);
    EXPECT_TRUE(debug.Lines().empty()) << "a solved puzzle takes no top";
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_TRUE(TopCarried());
}

TEST_F(Tops, EachTopPutsOutAndLightsItsStars) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> order;
        Stars lit;
    };
    const Case cases[] = {
        {"top 2 after top 3 relights star 2", {2, 3, 2}, {2, 3}},
        {"top 1 puts out 2, 3 and 5", {2, 3, 5, 1}, {1}},
        {"top 5 puts out 2", {2, 5}, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new game: the stars out, the unit restoring from the flags at its next entry.
        ClearFlags();
        Enter(1);
        ClearRecords();
        Var("OBJETENMAIN") = Objet("HOG_OBJ_TOUPIE");
        for (std::int32_t place : c.order)
            Spin(place);
        EXPECT_EQ(Lit(), c.lit);
    }
}

TEST_F(Tops, AStarChangesOnlyOnceItsTopReachesTheMark) {
    ClickPlace(4);
    TopEntry(4).current_frame = 149;
    PuzzleToupies_Continue();
    EXPECT_EQ(Lit(), Stars{});
    EXPECT_TRUE(CommandsStarting("(playsound").empty());
    TopEntry(4).current_frame = 150;
    PuzzleToupies_Continue();
    PuzzleToupies_Continue();
    EXPECT_EQ(Lit(), Stars{4});
    EXPECT_EQ(Entry("HOG_ETOILE04", 1).shown, 1) << "star 4's animation started";
    EXPECT_EQ(CommandsStarting("(gotoframeobjet=HOG_ETOILE04,0)").size(), 1u);
    EXPECT_EQ(CommandsStarting("(playsound=1)").size(), 1u) << "on only while unlit";
}

TEST_F(Tops, LeavingViewOneWithoutTheTopGivesItBack) {
    PuzzleToupies_Continue(); // held in view 1
    EXPECT_EQ(Interp_Flags[415], 1);
    ClickPlace(2);
    EXPECT_FALSE(TopCarried());
    Enter(2);
    ClearRecords();
    PuzzleToupies_Continue();
    EXPECT_EQ(Commands(), (Strings{"(sacados=HOG_OBJ_TOUPIE)"}));
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_TRUE(TopCarried());
    ClearRecords();
    PuzzleToupies_Continue();
    EXPECT_TRUE(Commands().empty());
}

TEST_F(Tops, ATopWithoutAnimationInTheViewStaysInTheHand) {
    // Only top 1 and star 1 keep their animations in the view.
    for (std::int32_t k = 2; k <= 5; ++k) {
        TopEntry(k).owner_id = 0;
        Entry(Numbered("HOG_ETOILE", k).c_str(), 1).owner_id = 0;
    }
    ClickPlace(3);
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(CountLog("<<< erreur : PuzzleToupies : pas d'animation pour HOG_ANIM_TOUPIE03"), 1u);
    // Nothing in hand, or another zone: nothing.
    Var("OBJETENMAIN") = 0;
    ClickPlace(1);
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_TRUE(Commands().empty());
}

} // namespace

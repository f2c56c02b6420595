// The spinning tops of hoggar.wam view 1, played by setting the top going at its places: the
// stars each top lights and puts out, the top coming back, the solution.
#include "game/kernel/anim.h"
#include "game/kernel/input.h"
#include "game/kernel/variables.h"
#include "game/puzzles/units.h"
#include "tests/game/puzzles/play/play_fakes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace play_fakes;
using Strings = std::vector<std::string>;
using Stars = std::set<std::int32_t>;

namespace {

std::string Numbered(const char* p_Stem, std::int32_t p_Number) {
    return p_Stem + std::string(p_Number < 10 ? "0" : "") + std::to_string(p_Number);
}

class Tops : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        Enter(1);
        rec.bag.insert(Objet("HOG_OBJ_TOUPIE"));
        Var("OBJETENMAIN") = Objet("HOG_OBJ_TOUPIE");
    }

    // View 1 holds the five tops and the five stars.
    void Enter(std::int32_t p_Vue) {
        for (KelSpw_Entry& entry : KelSpw_Tab.entries)
            entry = KelSpw_Entry{};
        KelSpw_Tab.count = 0;
        if (p_Vue == 1)
            for (std::int32_t k = 1; k <= 5; ++k) {
                AddEntry(KelAnim_Objet, Numbered("HOG_ANIM_TOUPIE", k).c_str());
                AddEntry(KelAnim_Objet, Numbered("HOG_ETOILE", k).c_str());
            }
        Var("VUE") = p_Vue;
        PuzzleToupies_Init();
    }

    KelSpw_Entry& TopEntry(std::int32_t p_Place) { return KelSpw_Tab.entries[2 * (p_Place - 1)]; }

    void ClickPlace(std::int32_t p_Place) {
        wam_zclic zone{};
        zone.id = 3;
        std::strcpy(zone.nom, Numbered("HOG_TOUPIE_ZONE", p_Place).c_str());
        PuzzleToupies_ClicZone(&zone);
    }

    // Sets the top going at the place, runs its animation through the frames given and to its
    // end; the scenario's commands put it back in the bag and the hand.
    void Spin(std::int32_t p_Place, std::vector<std::int32_t> p_Frames = {0, 30, 60, 90, 120, 160}) {
        ClickPlace(p_Place);
        ASSERT_EQ(KelMain_InputFrozen, 1);
        TopEntry(p_Place).finished = 0; // shown anew from its first frame
        rec.bag.erase(Objet("HOG_OBJ_TOUPIE"));
        Var("OBJETENMAIN") = 0;
        for (std::int32_t frame : p_Frames) {
            TopEntry(p_Place).current_frame = frame;
            PuzzleToupies_Continue();
        }
        TopEntry(p_Place).finished = 1;
        PuzzleToupies_Continue();
        EXPECT_EQ(KelMain_InputFrozen, 0);
        rec.bag.insert(Objet("HOG_OBJ_TOUPIE"));
        Var("OBJETENMAIN") = Objet("HOG_OBJ_TOUPIE");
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
    EXPECT_EQ(CallsStarting("CtrlScenarIN").size(), 1u);
    PuzzleToupies_Continue();
    EXPECT_EQ(CallsStarting("CtrlScenarIN").size(), 1u) << "solved once";
    ClearRecords();
    ClickPlace(1);
    EXPECT_TRUE(rec.calls.empty()) << "a solved puzzle takes no top";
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
        SetUp();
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
    EXPECT_TRUE(CallsStarting("RunOneCommand((playsound").empty());
    TopEntry(4).current_frame = 150;
    PuzzleToupies_Continue();
    PuzzleToupies_Continue();
    EXPECT_EQ(Lit(), Stars{4});
    EXPECT_EQ(KelSpw_Tab.entries[7].shown, 1) << "star 4's animation started";
    EXPECT_EQ(CallsStarting("RunOneCommand((gotoframeobjet=HOG_ETOILE04,0))").size(), 1u);
    EXPECT_EQ(CallsStarting("RunOneCommand((playsound=1))").size(), 1u) << "on only while unlit";
}

TEST_F(Tops, LeavingViewOneWithoutTheTopGivesItBack) {
    PuzzleToupies_Continue(); // held in view 1
    EXPECT_EQ(Interp_Flags[415], 1);
    ClickPlace(2);
    rec.bag.erase(Objet("HOG_OBJ_TOUPIE"));
    Enter(2);
    ClearRecords();
    PuzzleToupies_Continue();
    EXPECT_EQ(Commands(), (Strings{"(sacados=HOG_OBJ_TOUPIE)"}));
    EXPECT_EQ(KelMain_InputFrozen, 0);
    rec.bag.insert(Objet("HOG_OBJ_TOUPIE"));
    ClearRecords();
    PuzzleToupies_Continue();
    EXPECT_TRUE(Commands().empty());
}

TEST_F(Tops, ATopWithoutAnimationInTheViewStaysInTheHand) {
    for (std::int32_t i = 2; i < KelSpw_Tab.count; ++i)
        KelSpw_Tab.entries[i] = KelSpw_Entry{};
    KelSpw_Tab.count = 2;
    ClickPlace(3);
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(CountLog("erreur: PuzzleToupies : pas d'animation pour HOG_ANIM_TOUPIE03"), 1u);
    // Nothing in hand, or another zone: nothing.
    Var("OBJETENMAIN") = 0;
    ClickPlace(1);
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_TRUE(Commands().empty());
}

} // namespace

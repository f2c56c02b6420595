// The four hearts of view 5 of the demo's paleo.wam, laid on the element zones PAL_ZFEU,
// PAL_ZAIR, PAL_ZEAU and PAL_ZTERRE: frame e of a heart shows it on element e.
#include "game/kernel/inventaire.h"
#include "game/kernel/variables.h"
#include "game/puzzles/picture_units.h"
#include "game/puzzles/puzzle.h"
#include "tests/game/puzzles/hand/picture_unit.h"

#include <gtest/gtest.h>

#include <vector>

using namespace picture_units;

namespace {

class Hearts : public PictureUnitTest {
protected:
    void SetUp() override {
        StartIn("paleo.wam", 5, {}, 4);
        ClearFlags();
        EnterVue(5);
        ClearRecords();
    }
    static constexpr const char* HeartNames[4] = {"PAL_COEUR_CERF", "PAL_COEUR_AVROCH", "PAL_COEUR_CHEVAL",
                                                  "PAL_COEUR_BOUQUETIN"};
    static constexpr const char* Elements[4] = {"PAL_ZFEU", "PAL_ZAIR", "PAL_ZEAU", "PAL_ZTERRE"};
    // Heart p_Heart (or none: -1, an empty hand) put in the bag, held and laid on the element.
    void Lay(int p_Heart, int p_Element) {
        if (p_Heart >= 0) {
            KelInventaire_AddObjet(Objet(HeartNames[p_Heart]), 9);
            Hold(HeartNames[p_Heart]);
        }
        PuzzleCoeurs_Continue(Zone(Elements[p_Element]));
    }
    static std::vector<int> HeartFlags() {
        return {Interp_Flags[616], Interp_Flags[617], Interp_Flags[618], Interp_Flags[619]};
    }
};

TEST_F(Hearts, InitShowsTheHeartsTheFlagsPlace) {
    Interp_Flags[616] = 2;  // air
    Interp_Flags[617] = 9;  // no element: not laid
    Interp_Flags[618] = -3; // likewise
    Interp_Flags[619] = 4;  // earth
    AddSpwToFrameTab(Objet("PAL_COEUR_AVROCH"), 0);
    PuzzleCoeurs_Init();
    EXPECT_EQ(Shown("PAL_COEUR_CERF"), Frames{1});
    EXPECT_EQ(Shown("PAL_COEUR_AVROCH"), Frames{});
    EXPECT_EQ(Shown("PAL_COEUR_CHEVAL"), Frames{});
    EXPECT_EQ(Shown("PAL_COEUR_BOUQUETIN"), Frames{3});
    EXPECT_EQ(CountLog("erreur"), 0u);
    // A click writes back what the hearts hold: the bad flags become 0.
    PuzzleCoeurs_Continue(MadeZone("AUTRE_ZONE", 3));
    EXPECT_EQ(HeartFlags(), (std::vector<int>{2, 0, 0, 4}));
}

TEST_F(Hearts, LayingTheFourOnTheirElementsSolvesOnce) {
    Lay(0, 1);
    EXPECT_EQ(Var("OBJETENMAIN"), 0);
    EXPECT_FALSE(KelInventaire_HasObjet(Objet("PAL_COEUR_CERF")));
    EXPECT_EQ(Shown("PAL_COEUR_CERF"), Frames{1});
    EXPECT_EQ(HeartFlags(), (std::vector<int>{2, 0, 0, 0}));
    Lay(1, 2);
    Lay(2, 0);
    EXPECT_EQ(Interp_Flags[70], 0);
    EXPECT_EQ(Controls(), 0u);
    Lay(3, 3);
    EXPECT_EQ(HeartFlags(), (std::vector<int>{2, 3, 1, 4}));
    EXPECT_EQ(Interp_Flags[70], 1);
    EXPECT_EQ(Controls(), 1u);
    EXPECT_EQ(Count("(PlaySound=200)"), 4u);
    // Solved: clicks do nothing.
    ClearRecords();
    Lay(-1, 1);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Controls(), 0u);
    EXPECT_EQ(Shown("PAL_COEUR_CERF"), Frames{1});
    EXPECT_EQ(Var("OBJETENMAIN"), 0);
}

TEST_F(Hearts, ANonHeartPlaysTheSoundAndTwoHeartsComeBackTogether) {
    const std::int32_t key = Objet("CLE");
    ASSERT_NE(key, 0);
    KelInventaire_AddObjet(key, 1);
    Hold("CLE");
    PuzzleCoeurs_Continue(Zone("PAL_ZEAU"));
    EXPECT_EQ(CommandsStarting("("), Strings{"(PlaySound=200)"});
    EXPECT_EQ(Var("OBJETENMAIN"), key);
    EXPECT_EQ(HeartFlags(), (std::vector<int>{0, 0, 0, 0}));
    Var("OBJETENMAIN") = 0;

    Lay(0, 2);
    Lay(2, 2);
    EXPECT_EQ(HeartFlags(), (std::vector<int>{3, 0, 3, 0}));
    ClearRecords();
    Lay(-1, 2); // an empty hand takes both back; the last in table order ends in the hand
    EXPECT_EQ(HeartFlags(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Shown("PAL_COEUR_CERF"), Frames{});
    EXPECT_EQ(Shown("PAL_COEUR_CHEVAL"), Frames{});
    // Back in the bag with their own parameters.
    ASSERT_TRUE(KelInventaire_HasObjet(Objet("PAL_COEUR_CERF")));
    ASSERT_TRUE(KelInventaire_HasObjet(Objet("PAL_COEUR_CHEVAL")));
    EXPECT_EQ(KelInventaire_GetObjetParam(Objet("PAL_COEUR_CERF")), 2);
    EXPECT_EQ(KelInventaire_GetObjetParam(Objet("PAL_COEUR_CHEVAL")), 4);
    EXPECT_FALSE(KelInventaire_HasObjet(Objet("PAL_COEUR_AVROCH")));
    EXPECT_EQ(Var("OBJETENMAIN"), Objet("PAL_COEUR_CHEVAL"));
    // No click this frame: nothing written.
    Interp_Flags[616] = 7;
    PuzzleCoeurs_Continue(wam_zclic{});
    EXPECT_EQ(Interp_Flags[616], 7);
}

} // namespace

// The puzzle dispatcher on the real game modules: which units and overlays it reaches for each
// world file and view, seen through what they do (their state, their bytes, the banks they open
// and the game's log), with small world files written under the names the dispatcher knows.
#include "game/kernel/variables.h"
#include "game/puzzles/puzzle.h"
#include "game/warp/warp.h"
#include "tests/game/puzzles/common/unit_game.h"
#include "tools/demo/puzzle_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// The names the units look up.
const std::vector<std::string> Persos = {"PAL_OURS", "PAL_TIGRE"};
const std::vector<std::string> Objets = {"PAL_LANCE", "PAL_CAILLOU", "PAL_CERF", "PAL_AVROCH", "PAL_CHEVAL",
                                         "PAL_BOUQUETIN"};

class Dispatcher : public PuzzleUnitTest {
protected:
    void SetUp() override {
        PuzzleUnitTest::SetUp();
        Names({Persos, Objets, {}, {}, {}});
        StartDisplay();
        ClearLog();
    }

    // Enters a view of a world file of that name (a file of one view, written once per name),
    // as the game loads it.
    void In(const std::string& p_Wam, std::int32_t p_Vue) {
        if (written.insert(p_Wam).second) {
            tools::PuzzleWorld world;
            world.wam = p_Wam;
            tools::PuzzleView view;
            view.id = p_Vue;
            view.zones.push_back({1, p_Vue, "", {}, 0.3f});
            world.views.push_back(view);
            tools::WritePuzzleWorld(tree->Root() + "/Datas", "hoggar", world, false);
        }
        KelWam_Load(p_Wam.c_str());
        ASSERT_EQ(KelWam_GetWamName(), p_Wam.c_str());
        Var("VUE") = p_Vue;
        ClearLog();
    }

    // The units and overlays whose sprite banks were reopened, in their order: each names
    // itself in the error it logs for a bank that does not open (no bank is written here).
    std::vector<std::string> Reloaded() const {
        static const std::pair<const char*, const char*> Owners[] = {
            {"pb ouverture spr de la lance", "PuzzleLance"},
            {"pb ouverture spr de caillou", "PuzzleTigre"},
            {"PuzzleGarde_ReloadSprBank", "PuzzleGarde"},
            {"KelCarteTour_ReloadSprBank", "KelCarteTour"},
            {"KelEcrin_ReloadSprBank", "KelEcrin"},
            {"KelGBoy_ReloadSprBank", "KelGBoy"},
            {"KelCarte_ReloadSprBank", "KelCarte"},
            {"KelScarabee_MainInit", "KelScarabee"},
            {"KelInterfaceJeu_MainInit", "KelInterfaceJeu"},
            // The inventory, no world's objects bank named yet, opens the empty name.
            {"le fichier  est introuvable", "KelInventaire"},
            {"KelCraneBagdad_ReloadSprBank", "KelCraneBagdad"},
            {"PuzzleTelecommande_ReloadSprBank", "PuzzleTelecommande"},
        };
        std::vector<std::string> owners;
        for (const std::string& line : Log()) {
            for (const auto& [fragment, owner] : Owners)
                if (line.find(fragment) != std::string::npos && (owners.empty() || owners.back() != owner))
                    owners.push_back(owner);
        }
        return owners;
    }

    std::set<std::string> written;
};

struct BankCase {
    const char* wam;
    std::int32_t vue;
    std::vector<std::string> reloaded;
};

TEST_F(Dispatcher, BanksAreReloadedByWorldFileAndViewThenTheSharedOnes) {
    const std::vector<std::string> shared = {"KelInterfaceJeu", "KelInventaire", "KelCraneBagdad",
                                             "PuzzleTelecommande"};
    const BankCase cases[] = {
        {"paleo.wam", 4, {"PuzzleLance", "PuzzleTigre"}},
        {"Paleo.wam", 26, {"PuzzleTigre"}},
        {"paleo.wam", 5, {}},
        {"mmarchd.wam", 1, {"PuzzleGarde"}},
        {"jardin.wam", 1, {"KelCarteTour", "KelEcrin"}},
        {"tourmagi.wam", 1, {"KelCarteTour", "KelGBoy"}},
        {"ldmorts.wam", 30, {"KelCarte", "KelScarabee"}},
        {"cfuner.wam", 2, {"KelScarabee"}},
        {"demo.wam", 1, {}},
    };
    for (const BankCase& c : cases) {
        SCOPED_TRACE(std::string(c.wam) + " view " + std::to_string(c.vue));
        In(c.wam, c.vue);
        Puzzle_ReloadSprBank();
        std::vector<std::string> expected = c.reloaded;
        expected.insert(expected.end(), shared.begin(), shared.end());
        EXPECT_EQ(Reloaded(), expected);
    }
}

TEST_F(Dispatcher, EveryUnitHasItsOwnRestoreByte) {
    for (std::uint8_t& byte : PuzzleFirstEntryFlags)
        byte = 0;
    PuzzleFirstEntry(PuzzleUnit::Rhea) = 1;
    EXPECT_EQ(PuzzleFirstEntryFlags[static_cast<int>(PuzzleUnit::Rhea)], 1);
    EXPECT_EQ(std::count(PuzzleFirstEntryFlags, PuzzleFirstEntryFlags + Puzzle_FirstEntryCount, 1), 1);
}

} // namespace

// The spear hunt: the hit test against each animal's window in its run, and whole throws driven
// by the object in hand, a click on a hunting zone and the clock.
#include "game/kernel/input.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/variables.h"
#include "game/puzzles/lance.h"
#include "game/puzzles/puzzles_testing.h"
#include "game/puzzles/units.h"
#include "game/warp/spw.h"
#include "tests/game/puzzles/hunt/hunt_game.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Index order is the animal number used by PuzzleLance_GetAnimal and SetFrame. Fresh adds one
// entry per name in this order, so entry i in KelSpw_Tab is animal i, and a hit on animal i must
// issue exactly one HideObjet for AnimalObjects[i].
const char* const AnimalObjects[] = {"PAL_CERF", "PAL_AVROCH", "PAL_CHEVAL", "PAL_BOUQUETIN"};

// For each of the three widths there is a spear bank and a spear-thrower bank. The last name's
// upper-case extension is used as written, both here and in the bank table below.
const char* const Banks[] = {"Lance640.spr", "Lance800.spr", "Lance1024.spr", "propulseur640.spr",
                             "propulseur800.spr", "propulseur1024.SPR"};

class LanceTest : public HuntTest {
protected:
    // Every bank is written before Fresh, so Init and ReloadSprBank can open any width and thrower
    // variant. The missing-bank case removes its file afterwards.
    void SetUp() override {
        HuntTest::SetUp();
        for (const char* bank : Banks)
            WriteBank(bank, 26);
        Fresh();
    }
    // The hunt as a new game enters view 4.
    void Fresh() {
        // The log is cleared first so that each table case counts only the commands it caused.
        ClearLog();
        Interp_ClearVariables();
        // The entries are freed before the animals are added, so the four animals take indices 0
        // to 3.
        KelSpw_FreeAll();
        PuzzleLance_ResetState();
        KelWarp_UnlockRotation();
        KelMain_InputFrozen = 0;
        // VUE is set after the variables are cleared, or the clear would wipe it. View 4 is the
        // one whose banks ReloadSprBank reloads.
        Var("VUE") = 4;
        for (const char* animal : AnimalObjects)
            AddEntry(2, ObjetId(animal), 0);
    }
    // Counts how many times one sprite index was recorded as drawn.
    std::size_t Drawn(int p_Sprite) const {
        return static_cast<std::size_t>(std::count(drawn.begin(), drawn.end(), p_Sprite));
    }
    // Writes the run entry directly, which relies on Fresh having put animal p_Animal at the same
    // index.
    void SetFrame(std::int32_t p_Animal, std::int32_t p_Frame) {
        KelSpw_Tab.entries[p_Animal].current_frame = p_Frame;
    }
    // zone{} zero-fills nom, and at most sizeof nom - 1 characters are copied, so the name always
    // keeps a terminating zero.
    wam_zclic Zone(const char* p_Name, std::int32_t p_Id = 7) {
        wam_zclic zone{};
        zone.type_zone = 3;
        zone.id = p_Id;
        std::strncpy(zone.nom, p_Name, sizeof zone.nom - 1);
        return zone;
    }
    // One warp frame a twentieth of a second after the last.
    void Frame(const wam_zclic& p_Zone = wam_zclic{}) {
        // The clock moves before the call, so every Continue sees 0.05 s more time than the last
        // one. Drawing records the sprites drawn at StoredX, StoredY.
        clock.Advance(0.05);
        Drawing(StoredX, StoredY, [&] { PuzzleLance_Continue(p_Zone); });
    }
    // The first Frame with the spear in hand starts aiming and empties OBJETENMAIN.
    void TakeSpear() { Var("OBJETENMAIN") = ObjetId("PAL_LANCE"); }
    // Aims, throws at a hunting zone and lets the throw run to its end.
    void Throw() {
        // Frame one picks up the spear, and frame two clicks a throwing zone and takes step one.
        // The other 24 steps and the frame that releases the view lock fit well inside the 40
        // frames that follow.
        TakeSpear();
        Frame();
        Frame(Zone("PAL_ZONE_LANCE3"));
        for (int i = 0; i < 40; ++i)
            Frame();
    }
    // One clock shared by every Frame of a test; it only ever moves forward.
    testing_support::ManualClock clock;
};

TEST_F(LanceTest, HitWindowsFollowEachAnimalsRunWithTheirWraps) {
    struct Case {
        const char* what;
        std::int32_t animal;
        std::int32_t frame;
        float heading;
        float pitch;
        bool hit;
    };
    // Heading + 180 must lie above (end - a) and below (start - a) + 5, a = 360 / run x frame,
    // each edge raised by 360 below -180 and then by 180.
    const Case cases[] = {
        {"deer frame 0, inside", 0, 0, 150.0f, 5.0f, true},
        {"deer frame 0, near end edge", 0, 0, 133.0f, 5.0f, true},
        {"deer frame 0, the start edge's 5 degrees", 0, 0, 164.0f, 5.0f, true},
        {"deer frame 0, below its end", 0, 0, 131.0f, 5.0f, false},
        {"deer frame 0, past start + 5", 0, 0, 166.0f, 5.0f, false},
        {"deer frame 47, moved by 120", 0, 47, 30.0f, 5.0f, true},
        {"deer frame 47, old place", 0, 47, 150.0f, 5.0f, false},
        {"deer frame 47, just outside", 0, 47, 11.0f, 5.0f, false},
        {"deer frame 135, both edges wrapped", 0, 135, 170.0f, 5.0f, true},
        {"deer frame 125, only the end wrapped: empty", 0, 125, 175.0f, 5.0f, false},
        {"deer frame 125, only the end wrapped: empty", 0, 125, -170.0f, 5.0f, false},
        {"deer pitch on its bound 1", 0, 0, 150.0f, 0.999f, false},
        {"deer pitch on its bound 10", 0, 0, 150.0f, 10.001f, false},
        {"deer in the low band", 0, 0, 150.0f, -15.0f, false},
        {"aurochs frame 0", 1, 0, -90.0f, -15.0f, true},
        {"aurochs frame 0, outside", 1, 0, -70.0f, -15.0f, false},
        {"aurochs frame 0, high band", 1, 0, -90.0f, 5.0f, false},
        {"aurochs pitch on its bound -12", 1, 0, -90.0f, -11.999f, false},
        {"aurochs pitch on its bound -23", 1, 0, -90.0f, -23.001f, false},
        {"aurochs frame 100, start wrapped", 1, 100, 0.0f, -15.0f, true},
        {"aurochs frame 100, outside", 1, 100, 15.0f, -15.0f, false},
        {"horse frame 0", 2, 0, -140.0f, 5.0f, true},
        {"horse frame 0, outside", 2, 0, -159.0f, 5.0f, false},
        {"horse frame 60", 2, 60, 40.0f, 5.0f, true},
        {"horse frame 60, outside", 2, 60, 58.0f, 5.0f, false},
        {"ibex frame 0", 3, 0, 100.0f, -15.0f, true},
        {"ibex frame 0, outside", 3, 0, 90.0f, -15.0f, false},
        {"ibex frame 85, half a turn", 3, 85, -75.0f, -15.0f, true},
        {"ibex frame 85, outside", 3, 85, -63.0f, -15.0f, false},
    };
    // Fresh and InitAnimaux run for every case, so earlier hits, frames and HideObjet commands do
    // not carry into the next one.
    for (const Case& c : cases) {
        Fresh();
        PuzzleLance_InitAnimaux();
        // The frame is set after InitAnimaux, so Init cannot overwrite it.
        SetFrame(c.animal, c.frame);
        Aim(c.heading, c.pitch);
        PuzzleLance_Animal& animal = PuzzleLance_GetAnimal(c.animal);
        // Touche's result and the animal's hit field must agree, and Touche must copy the entry's
        // frame into the animal. Example: the deer at frame 0 aimed at 150 gives 330, inside its
        // window. At frame 47 the window has moved down by 120, so 30 (giving 210) hits and 150
        // misses. The just-outside pitch cases put the deer and horse band between 1 and 10 and
        // the aurochs and ibex band between -23 and -12.
        EXPECT_EQ(PuzzleLance_Touche(animal), c.hit) << c.what;
        EXPECT_EQ(animal.hit, c.hit) << c.what;
        EXPECT_EQ(animal.current_frame, c.frame) << c.what;
        EXPECT_EQ(CountCommand(std::string("(HideObjet=") + AnimalObjects[c.animal] + ")"), c.hit ? 1u : 0u)
            << c.what;
    }
}

TEST_F(LanceTest, AnAnimalAlreadyHitOrWithoutItsRunIsNeverHit) {
    PuzzleLance_InitAnimaux();
    Aim(150.0f, 5.0f);
    PuzzleLance_Animal& deer = PuzzleLance_GetAnimal(0);
    // Once an animal is marked hit, a second aim at the same window returns false.
    ASSERT_TRUE(PuzzleLance_Touche(deer));
    EXPECT_FALSE(PuzzleLance_Touche(deer));

    // With the count cut to 2, entry 2 no longer exists, so the horse has no run even though its
    // window is aimed at.
    KelSpw_Tab.count = 2; // the horse and the ibex have no entry in this view
    Aim(-140.0f, 5.0f);
    EXPECT_FALSE(PuzzleLance_Touche(PuzzleLance_GetAnimal(2)));
}

TEST_F(LanceTest, NothingPlaysBeforeTheFirstSpearIsAimed) {
    // No spear is in hand, so 30 frames draw nothing and send no bag command. The step stays at
    // 25, the same value a finished throw reaches.
    PuzzleLance_Init();
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_TRUE(CommandsStarting("(sacados").empty());
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(Interp_Flags[620], 0);
    EXPECT_EQ(PuzzleLance_GetStep(), 25);
}

TEST_F(LanceTest, AThrowDrawsItsStepsLocksTheViewAndBringsTheSpearBack) {
    // Flag 614 selects the spear-thrower banks, as the bank table shows. At the default width,
    // Init opens propulseur800 and not Lance800.
    Interp_Flags[614] = 1;
    PuzzleLance_Init();
    EXPECT_TRUE(BankOpen("propulseur800.spr"));
    EXPECT_FALSE(BankOpen("Lance800.spr"));
    EXPECT_EQ(CountCommand("(ShowObjet=PAL_CERF)"), 1u);
    // A pitch of 40 lies outside both animal bands, so the throw can hit nothing.
    Aim(0.0f, 40.0f); // at the sky: nothing to hit

    TakeSpear();
    // Taking the spear removes it from the hand and the bag, sets flag 620 while it is out, and
    // draws sprite 0.
    Frame();
    EXPECT_EQ(Var("OBJETENMAIN"), 0);
    EXPECT_EQ(Interp_Flags[620], 1);
    EXPECT_EQ(CountCommand("(sacados=NOT_PAL_LANCE)"), 1u);
    EXPECT_EQ(drawn, std::vector<int>{0}); // the first sprite, at its stored place

    // Aiming: another zone, or none, throws nothing; the view still turns.
    Frame(Zone("PAL_ZLCOMBAT"));
    Frame();
    EXPECT_EQ(PuzzleLance_GetStep(), 0);
    EXPECT_EQ(KelWarp_RotationLock, 0);

    // Both PAL_ZONE_LANCE3 and PAL_ZONE_LANCE5 start a throw; the click plays sound 201 and locks
    // the view.
    Frame(Zone("PAL_ZONE_LANCE5"));
    EXPECT_EQ(CountCommand("(PlaySound=201)"), 1u);
    EXPECT_EQ(KelWarp_RotationLock, 1);
    std::int32_t steps = 0;
    // Capped at 100 frames so that a throw that never ends fails the step count instead of
    // hanging.
    while (PuzzleLance_GetStep() < 25 && steps < 100) {
        Frame();
        ++steps;
    }
    EXPECT_EQ(steps, 24); // the click frame took the first step
    // At step 25 the spear goes back to the bag and flag 620 clears, but the lock lasts one more
    // frame.
    EXPECT_EQ(CountCommand("(sacados=PAL_LANCE)"), 1u);
    EXPECT_EQ(Interp_Flags[620], 0);
    EXPECT_EQ(KelWarp_RotationLock, 1);
    Frame();
    EXPECT_EQ(KelWarp_RotationLock, 0);
    const std::size_t frames = drawn.size();
    Frame();
    EXPECT_EQ(drawn.size(), frames); // no longer shown
    // Flags 608 to 611 are the four hearts, which are given only on a hit.
    for (std::int32_t flag = 608; flag <= 611; ++flag)
        EXPECT_EQ(Interp_Flags[flag], 0);
}

TEST_F(LanceTest, FourThrowsOnTargetGiveTheFourHeartsAndEndTheHunt) {
    Interp_Flags[614] = 1;
    PuzzleLance_Init();
    struct Shot {
        float heading;
        float pitch;
        const char* heart;
        std::int32_t flag;
    };
    // Each shot aims inside one animal's frame-0 window. The test never moves the entries' frames,
    // so the windows stay put across the throws.
    const Shot shots[] = {{150.0f, 5.0f, "PAL_COEUR_CERF", 608},
                          {-90.0f, -15.0f, "PAL_COEUR_AVROCH", 609},
                          {-140.0f, 5.0f, "PAL_COEUR_CHEVAL", 610},
                          {100.0f, -15.0f, "PAL_COEUR_BOUQUETIN", 611}};
    for (const Shot& shot : shots) {
        // Flag 91 ends the hunt and must stay 0 until the fourth heart is given.
        EXPECT_EQ(Interp_Flags[91], 0);
        Aim(shot.heading, shot.pitch);
        Throw();
        EXPECT_EQ(Interp_Flags[shot.flag], 1) << shot.heart;
        EXPECT_EQ(CountCommand(std::string("(SacADos=") + shot.heart + ")"), 1u);
    }
    EXPECT_EQ(CommandsStarting("(SacADos=").size(), 4u);
    EXPECT_EQ(Interp_Flags[91], 1);
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u);
    EXPECT_FALSE(BankOpen("propulseur800.spr")); // closed
    EXPECT_EQ(KelWarp_RotationLock, 0);
    EXPECT_EQ(Interp_Flags[620], 0);
    // The hunt is over: the spear in hand is left alone.
    const std::size_t lines = Log().size();
    const std::size_t frames = drawn.size();
    TakeSpear();
    Frame();
    EXPECT_EQ(Log().size(), lines);
    EXPECT_EQ(drawn.size(), frames);
}

// Flag 614 is left at 0, so the spear bank is loaded. A throw aimed right at the deer then gives
// no heart and only returns the spear.
TEST_F(LanceTest, WithoutTheSpearThrowerNothingIsHitAndTheSpearComesBack) {
    PuzzleLance_Init();
    EXPECT_TRUE(BankOpen("Lance800.spr"));
    EXPECT_FALSE(BankOpen("propulseur800.spr"));
    Aim(150.0f, 5.0f);
    Throw();
    EXPECT_EQ(Interp_Flags[608], 0);
    EXPECT_TRUE(CommandsStarting("(SacADos=").empty());
    EXPECT_EQ(CountCommand("(sacados=PAL_LANCE)"), 1u);
}

TEST_F(LanceTest, EachThrowGivesOneHeartWhereTwoWindowsMeet) {
    Interp_Flags[614] = 1;
    PuzzleLance_Init();
    // At frame 23 the horse's window covers 150, 5 as well. The first throw gives only the deer's
    // heart, and the second gives the horse's because the deer is already hit.
    SetFrame(2, 23); // the horse runs over the deer's window
    Aim(150.0f, 5.0f);
    Throw();
    EXPECT_EQ(Interp_Flags[608], 1);
    EXPECT_EQ(Interp_Flags[610], 0);
    Throw();
    EXPECT_EQ(Interp_Flags[610], 1);
    EXPECT_EQ(CommandsStarting("(SacADos=").size(), 2u);
}

TEST_F(LanceTest, BanksFollowTheWidthAndTheThrowerAndAMissingBankOnlyHidesTheThrow) {
    struct Case {
        std::int32_t width;
        std::int32_t thrower;
        const char* bank;
    };
    const Case cases[] = {{640, 0, "Lance640.spr"},
                          {1024, 0, "Lance1024.spr"},
                          {640, 1, "propulseur640.spr"},
                          {1024, 1, "propulseur1024.SPR"}};
    for (const Case& c : cases) {
        Fresh();
        // Width and the thrower flag together pick the single bank that may be open afterwards.
        Width(c.width);
        Interp_Flags[614] = c.thrower;
        PuzzleLance_ReloadSprBank();
        for (const char* bank : Banks)
            EXPECT_EQ(BankOpen(bank), std::string(bank) == c.bank) << c.bank << " " << bank;
    }
    // Outside view 4 nothing is reloaded.
    Fresh();
    Width(800);
    // The log is cleared after Fresh and Width so that only ReloadSprBank's output is checked.
    ClearLog();
    Var("VUE") = 5;
    PuzzleLance_ReloadSprBank();
    EXPECT_TRUE(Log().empty());
    for (const char* bank : Banks)
        EXPECT_FALSE(BankOpen(bank)) << bank;

    Fresh();
    Width(800);
    Interp_Flags[614] = 1;
    // With flag 609 already set, Init hides the aurochs. Removing propulseur800 makes Init log the
    // failed open, yet the throw still gives the deer's heart with nothing drawn.
    Interp_Flags[609] = 1;
    RemoveData("spr/propulseur800.spr");
    PuzzleLance_Init();
    EXPECT_EQ(CountLog("pb ouverture spr de la lance"), 1u);
    EXPECT_EQ(CountCommand("(HideObjet=PAL_AVROCH)"), 1u);
    Aim(150.0f, 5.0f);
    Throw();
    EXPECT_EQ(Interp_Flags[608], 1);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(LanceTest, ARightClickEndsTheHunt) {
    PuzzleLance_Init();
    // The right click is consumed, set back to 0, ends the hunt through flag 91 and logs
    // CtrlScenarIN once.
    KelMouse_RightClick = 1;
    Frame();
    EXPECT_EQ(Interp_Flags[91], 1);
    EXPECT_EQ(KelMouse_RightClick, 0);
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u);
}

} // namespace

// KelMain_Frame against recording fakes of every mode's step and of the per-frame updates.
#include "game/kernel/display.h"
#include "game/kernel/main.h"
#include "game/puzzles/couvercle.h"
#include "game/puzzles/hand_overlays.h"
#include "game/puzzles/licorne.h"
#include "game/scene3d/dial.h"
#include "game/ui/interfacejeu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Fakes {
    bool active = true;
    std::int32_t loop = 0;
    bool continues = true; // what every mode's per-frame function answers
    std::vector<std::string> calls;
};
Fakes Fake;

} // namespace

#define FAKE_VOID(name)                                                                                      \
    void name() {                                                                                            \
        Fake.calls.push_back(#name);                                                                         \
    }
#define FAKE_BOOL(name)                                                                                      \
    bool name() {                                                                                            \
        Fake.calls.push_back(#name);                                                                         \
        return Fake.continues;                                                                               \
    }

bool KelDisplay_IsActive() {
    return Fake.active;
}
std::int32_t KelMain_GetLoop() {
    return Fake.loop;
}
FAKE_VOID(KelMain_LoadChapter)
FAKE_BOOL(Menu_PlayIntro)
FAKE_BOOL(KelWarp_continue)
FAKE_BOOL(KelHnm_Continue)
FAKE_VOID(KelHnm_Stop)
FAKE_BOOL(KelDial_Continue)
FAKE_VOID(KelDial_Close)
FAKE_BOOL(Menu_Continue)
FAKE_VOID(Menu_Close)
FAKE_VOID(KelInterfaceJeu_Continue)
FAKE_BOOL(KelCarte_Continue)
FAKE_VOID(KelCarte_Close)
FAKE_BOOL(KelCarteTour_Continue)
FAKE_VOID(KelCarteTour_Close)
FAKE_BOOL(KelLicorne_Continue)
FAKE_VOID(KelLicorne_Close)
FAKE_BOOL(KelGBoy_Continue)
FAKE_VOID(KelGBoy_Close)
FAKE_BOOL(KelScarabee_Continue)
FAKE_VOID(KelScarabee_Close)
FAKE_BOOL(KelEcrin_Continue)
FAKE_VOID(KelEcrin_Stop)
FAKE_BOOL(KelCraneBagdad_Continue)
FAKE_VOID(KelCraneBagdad_Stop)
FAKE_BOOL(PuzzleTelecommande_Continue)
FAKE_VOID(PuzzleTelecommande_Close)
FAKE_VOID(CouvercleAnkh_Continue)
FAKE_VOID(KelSound_Update)

namespace {

using Calls = std::vector<std::string>;

Calls Frame(std::int32_t p_Mode, bool p_Continues, bool p_Active = true) {
    Fake = Fakes{p_Active, p_Mode, p_Continues, {}};
    CTask task;
    KelMain_Frame(task);
    return Fake.calls;
}

struct ModeCase {
    std::int32_t mode;
    Calls running;  // the mode's calls while its frame goes on
    Calls finished; // and when its per-frame function reports the end
};

const ModeCase ModeCases[] = {
    {KelMain_loop_INTRO, {"Menu_PlayIntro"}, {"Menu_PlayIntro"}},
    {KelMain_loop_SCENAR, {"KelMain_LoadChapter"}, {"KelMain_LoadChapter"}},
    {KelMain_loop_WARP, {"KelWarp_continue"}, {"KelWarp_continue"}},
    {KelMain_loop_HNM, {"KelHnm_Continue"}, {"KelHnm_Continue", "KelHnm_Stop"}},
    {KelMain_loop_DIAL, {"KelDial_Continue"}, {"KelDial_Continue", "KelDial_Close"}},
    {KelMain_loop_MENU, {"Menu_Continue"}, {"Menu_Continue", "Menu_Close"}},
    {KelMain_loop_INVENTAIRE, {"KelInterfaceJeu_Continue"}, {"KelInterfaceJeu_Continue"}},
    {KelMain_loop_CHOOSESUJET, {"KelInterfaceJeu_Continue"}, {"KelInterfaceJeu_Continue"}},
    {KelMain_loop_CARTE, {"KelCarte_Continue"}, {"KelCarte_Continue", "KelCarte_Close"}},
    {KelMain_loop_CARTETOUR, {"KelCarteTour_Continue"}, {"KelCarteTour_Continue", "KelCarteTour_Close"}},
    {KelMain_loop_LICORNE, {"KelLicorne_Continue"}, {"KelLicorne_Continue", "KelLicorne_Close"}},
    {KelMain_loop_GBOY, {"KelGBoy_Continue"}, {"KelGBoy_Continue", "KelGBoy_Close"}},
    {KelMain_loop_SCARABEE, {"KelScarabee_Continue"}, {"KelScarabee_Continue", "KelScarabee_Close"}},
    {KelMain_loop_ECRIN, {"KelEcrin_Continue"}, {"KelEcrin_Continue", "KelEcrin_Stop"}},
    {KelMain_loop_CRANEBAGDAD,
     {"KelCraneBagdad_Continue"},
     {"KelCraneBagdad_Continue", "KelCraneBagdad_Stop"}},
    {16, {}, {}},
    {KelMain_loop_IDLE, {}, {}},
    {KelMain_loop_TELECOMMANDE,
     {"PuzzleTelecommande_Continue"},
     {"PuzzleTelecommande_Continue", "PuzzleTelecommande_Close"}},
    {0, {}, {}},
    {19, {}, {}},
};

Calls WithUpdates(Calls p_Calls) {
    p_Calls.push_back("CouvercleAnkh_Continue");
    p_Calls.push_back("KelSound_Update");
    return p_Calls;
}

TEST(KelMainFrame, EachModeRunsItsStepThenTheLidAndTheSound) {
    for (const ModeCase& c : ModeCases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(Frame(c.mode, true), WithUpdates(c.running));
        EXPECT_EQ(Frame(c.mode, false), WithUpdates(c.finished));
    }
}

TEST(KelMainFrame, AnInactiveWindowRunsNothing) {
    for (const ModeCase& c : ModeCases)
        EXPECT_TRUE(Frame(c.mode, false, false).empty()) << c.mode;
}

} // namespace

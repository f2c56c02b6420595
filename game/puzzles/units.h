// What the puzzle dispatcher calls of the puzzle units and the overlay screens: view hooks,
// frame hooks (most take the clicked zone by value), the overlays' starters and bank reloads, and
// the solved states that end two units' frames.
#pragma once

#include "game/warp/wam.h"

void PuzzleToupies_Init();
void PuzzleToupies_Continue();
void PuzzleToupies_ClicZone(const wam_zclic* p_Zone);
void PuzzleLoups_Init();
void PuzzleLoups_Continue(wam_zclic p_Zone);
void PuzzleLance_Init();
void PuzzleLance_Continue(wam_zclic p_Zone);
void PuzzleLance_ReloadSprBank();
void PuzzleCoeurs_Init();
void PuzzleCoeurs_Continue(wam_zclic p_Zone);
void PuzzleOurs_Init();
void PuzzleOurs_Continue();
void PuzzleTigre_Init();
void PuzzleTigre_Continue(wam_zclic p_Zone);
void PuzzleTigre_ReloadSprBank();
void PuzzleEtoilesCFuner_Init();
void PuzzleEtoilesCFuner_Continue(wam_zclic p_Zone);
void PuzzlePlumes_Init();
void PuzzlePlumes_Continue(wam_zclic p_Zone);
void PuzzleIsis_Init();
void PuzzleIsis_Continue(wam_zclic p_Zone);
void PuzzleBalance_Init();
void PuzzleBalance_Continue(wam_zclic p_Zone);
void PuzzleGarde_Init();
void PuzzleGarde_Continue(wam_zclic p_Zone);
void PuzzleGarde_ReloadSprBank();
void PuzzleSinge_Init();
void PuzzleBananes_Init();
void PuzzleBananes_Continue();
void PuzzleTour_Init();
void PuzzleTour(wam_zclic p_Zone);
void PuzzleSalleEtoile_Init();
void PuzzleSalleEtoile_Continue(wam_zclic p_Zone);
// The player has left the star room: a tip under way ends there, its voice and its subtitle, and
// no tip follows it.
void PuzzleSalleEtoile_Quitte();
void PuzzleTiroirsVerrou_Init();
void PuzzleTiroirsVerrou_Continue(wam_zclic p_Zone);
void PuzzleTiroirsVerrou_Resolu();
// The locked drawers are open.
bool PuzzleTiroirsVerrou_IsSolved();
void PuzzleTiroirs_Init();
void PuzzleTiroirs_Continue(wam_zclic p_Zone);
void PuzzleInterdim_Init();
void PuzzleInterdim_Continue(wam_zclic p_Zone);
void PuzzleCouloir_Init();
void PuzzleCouloir_Continue(wam_zclic p_Zone);
void PuzzleCouloir_Resolu();
// The corridor is solved.
bool PuzzleCouloir_IsSolved();
void PuzzleRhea_Init();
void PuzzleRhea_Continue(wam_zclic p_Zone);

// Overlay screens started by the dispatcher, and their bank reloads.
void KelCarte_Start();
void KelCarte_ReloadSprBank();
void KelCarteTour_Start();
void KelCarteTour_ReloadSprBank();
void KelScarabee_Start();
void KelScarabee_ReloadSprBank();
void KelCraneBagdad_Start();
void KelCraneBagdad_ReloadSprBank();
// The jump to the interdimension hub.
void KelCraneBagdad_GotoInterdim();
void PuzzleTelecommande_Start();
void PuzzleTelecommande_ReloadSprBank();
void KelEcrin_Start();
void KelEcrin_ReloadSprBank();
void KelLicorne_Start();
void KelGBoy_ReloadSprBank();

// The demo's share of the overlays an object in hand opens and of the star dial: the overlays'
// art, the star dial's world file CFuner.wam (reached from view 29 of LDMorts.wam) and the
// chapters the overlays send the game to.
#pragma once

#include "tools/demo/puzzle_world.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {

// The view of LDMorts.wam whose link leads into view 1 of CFuner.wam.
constexpr std::int32_t StarDialEntryVue = 29;

// The views of LDMorts.wam where the pictures are laid, in a row entered from view 27 (by its
// right) at view 2: 2, 3 (the feathers' chest, scale and pans), 4, 7, 8, 9, 10 (the Isis wall:
// 24 tiles and their places, zones of kinds 4 and 5 named LDM_ZNKI_ and LDM_ZNKS_ and the place),
// 11 (the scale: the resting scale, the weighing, the fish at positions 2 to 6) and 20 (the
// judgement of the feathers). Put after the chest world's views.
void AddLdmPictureViews(PuzzleWorld& p_World);

// View 5 of paleo.wam, the hearts' view, reached from view 40 (on its left) and back: the
// element zones PAL_ZFEU, PAL_ZAIR, PAL_ZEAU and PAL_ZTERRE in a row at HeartsElementSpot(0 to
// 3), and the four hearts' pictures, frame e of each on element e.
PuzzleSpot HeartsElementSpot(int p_Element);
void AddPaleoHeartsView(PuzzleWorld& p_World);

// Views 1 to 4 in a row; in view 1 the star CHF_ETOILE01 (five positions shown by its frame
// table) between its left and right zones CHF_ETOILEZONEG and CHF_ETOILEZONED, and a link back.
PuzzleWorld CFunerWorld();

// "spr/Carte.spr", "spr/GrandCrane.spr", "spr/Ecrin16.spr", "spr/Ecrin32.spr", "spr/Scarabee.spr",
// "spr/Telecommande.spr": plain shapes in the places the overlays draw and hit-test them.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> HandOverlayBanks();

// The chapters the map's journey (500), the skull's jump (52) and the remote's button D (607)
// load: each logs its arrival by a flag set in its INIT zone.
std::vector<std::pair<std::int32_t, std::string>> HandOverlayChapters();
// What chapter 0 adds: the four objects that open the overlays put in the bag, the map's guide
// met (flag 80), the hoggar skull allowed (flag 891).
std::vector<std::string> HandOverlayStartCommands();
// The psychopomp's dialogue subjects the scarab and the feathers open and close.
std::vector<std::string> HandPuzzleSubjects();
// The scenario variables the map and the Isis tiles set by name.
std::vector<std::string> HandPuzzleVariables();
// Objects the overlays' and units' commands and the world fix-ups of cfuner.wam name that no
// world file of the demo holds (some of them the tower's fix-ups name too).
std::vector<std::string> HandPuzzleNames();

} // namespace tools

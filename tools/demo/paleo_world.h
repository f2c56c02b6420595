// The demo's hunting world paleo.wam: the wolves' clearing (views 1 and 2), the spear hunt with
// four animals running around view 4, the bear along the river (views 22, 26 and 40) and the
// tiger of view 26; and the sprite banks of the spear and the stone thrown over the view.
#pragma once

#include "tools/demo/puzzle_world.h"
#include "tools/writers/sprite_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Views 1, 2, 4, 22, 26 and 40 in a row; view 1 links back to view 30 of LDMorts.wam, view 40 on
// to view 10 of pmagi.wam.
// View 4 holds the deer, aurochs, horse and ibex as its entries 0 to 3, runs of 141, 131, 121
// and 170 frames turning once around the view, each on its hit window of the run's frame 0.
PuzzleWorld PaleoWorld();
// Where a hunting animal stands at frame 0 of its run (the middle of its hit window), by index
// deer, aurochs, horse, ibex; and where the stone hits the tiger.
PuzzleSpot PaleoAnimalSpot(int p_Animal);
PuzzleSpot PaleoTigerSpot();
// The throw's steps for a window width: 26 of the spear (or spear-thrower), 21 of the stone, each
// placed by its stored position, rising from the bottom of the screen to its centre. A shaft
// flies as a stick, a stone (p_Round) as a round pebble.
std::vector<SprPicture> PaleoThrowSprites(int p_Width, int p_Steps, std::uint32_t p_Colour,
                                          bool p_Round = false);
// The sprite files and names the bank files take: {"Lance640.spr", bytes}, ...
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> PaleoThrowBanks();

} // namespace tools

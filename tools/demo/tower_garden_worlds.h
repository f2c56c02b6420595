// The demo's puzzle worlds after the chest world: hoggar.wam with the spinning tops, jardin.wam
// with the banana bunch, the monkey and the tower map, pmagi.wam with the locking cabinet and the
// drawer chest, couloir.wam with its doors and tourmagi.wam with the board game's squares; each
// links into the next. Also the overlay art of the board game: the console, its casing, the
// tower map's plans and pawns.
#pragma once

#include "tools/demo/puzzle_world.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {

// The view of LDMorts.wam that links into the first of them, and that view of hoggar.wam.
constexpr std::int32_t TowerGardenEntryVue = 28;
constexpr std::int32_t TowerGardenFirstVue = 1;

PuzzleWorld HoggarWorld();
PuzzleWorld JardinWorld();
// The drawers' views of pmagi.wam; the star room's views are PmagiWorld's (told_worlds.h), and
// the demo writes both into the one file.
PuzzleWorld PmagiCabinetWorld();
PuzzleWorld CouloirWorld();
PuzzleWorld TourmagiWorld();
// The five, in the order the demo walks through them.
std::vector<PuzzleWorld> TowerGardenWorlds();

// The names that the game's fix-ups of these worlds show and hide whenever one is loaded, by
// name-table section (0 characters, 1 objects), besides those of the worlds' own owners.
std::vector<std::string> TowerGardenFixUpNames(std::int32_t p_Section);

// The corridor's door zones and the flag 920 value each sets (30 a left door, 31 a right one).
std::vector<std::pair<std::string, std::int32_t>> CorridorDoorZones();
// The shut door drawn at rest in a view of the corridor, side 'G' (left) or 'D' (right), and the
// colour of the doors (their opening frames darken from it).
std::string CorridorShutDoor(std::int32_t p_Vue, char p_Side);
inline constexpr std::uint32_t CorridorDoorColour = 0xFF806050;

// The board game's squares, the views of tourmagi.wam with their numbers.
inline constexpr std::int32_t TowerFirstSquare = 39, TowerLastSquare = 99;
// A square's kind: 0 plain, 1 lion, 2 serpent, 3 well, 4 moon.
int TowerSquareKind(std::int32_t p_Square);
// The object whose one animation in each square's view is the square's plate: its number and,
// on a special square, the lion, serpent, well or moon with its name. The plate hangs where the
// board game turns the player who arrives on the square, and lies again on the floor under him.
inline constexpr const char* TowerSquareOwner = "TAS_CASE";
PuzzleSpot TowerPlateSpot(std::int32_t p_Square);
// The plate's ground: one for plain squares, one for each kind.
std::uint32_t TowerPlateColour(std::int32_t p_Square);
// Where the demon's pawn stands in the player's view when it is p_Offset squares from him (1 or
// 2 ahead, -1 or -2 behind), and its body's colour. The pawn's second animation is a glow on the
// floor under it.
PuzzleSpot TowerPawnSpot(std::int32_t p_Offset);
inline constexpr std::uint32_t TowerDemonColour = 0xFFC81E1E;

// Files of the data root ("spw/SPW512/<world>/pda1000000.spw" ...): the demon's pawn animations,
// loaded by the board game for faces of 512 and 1024 texels.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>>
TowerPawnFiles(const std::string& p_WorldDirectory);
// The squares' plates, one animation file per square view, for faces of 512 and 1024 texels.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>>
TowerSquareFiles(const std::string& p_WorldDirectory);
// The squares' shared panorama in "<data root>/warp/Warp512/<world>", labelled with the tower's
// name alone: each square's number is its plate's. Throws std::runtime_error when it cannot be
// written.
void WriteTowerPanorama(const std::string& p_DataRoot, const std::string& p_WorldDirectory);
// "spr/GBoy.spr" (421 pictures: columns, indicator strips, screen, result animations),
// "spr/Boitier.spr" (casing, buttons, throw display), "spr/PionsTour.spr" (158 pawn frames) and
// "spr/CarteTour640.spr", "spr/CarteTour800.spr", "spr/CarteTour1024.spr" (the plan, half the
// screen's size, with the board's squares and the path between them).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> TowerOverlayBanks();
inline constexpr std::uint32_t TowerPlanSquare = 0xFF503018, TowerPlanPath = 0xFF806040;

} // namespace tools

// The puzzle units whose pictures are laid by clicks (the scale, the hearts, the star dial, the
// Isis tiles, the feathers on the scales): their operations beyond the dispatcher's hooks
// (puzzles/units.h). Each keeps its lasting state in scenario flags and rebuilds its pictures
// from them at view entry.
#pragma once

#include "framework/cstring.h"
#include "game/puzzles/units.h"

#include <cstdint>

class CBitmap;

// The scenario control pass, run when the scale or the hearts are solved.
void Puzzle_Resolu();

// Lays the heart in hand on the element (0 fire, 1 air, 2 water, 3 earth), or, with an empty
// hand, takes back every heart lying there.
void PuzzleCoeurs_PoseCoeur(std::int32_t p_Element);

// One tile of the Isis wall.
struct PuzzleIsisTile {
    std::int32_t id = 0;     // the object's id
    std::int32_t place = 0;  // where it is drawn: its frame
    std::int32_t home = 0;   // where it belongs
    std::int32_t set = 0;    // 4 or 5, the kind of its set's click zones
    std::int32_t number = 0; // 0 to 23 over both sets
};
constexpr std::int32_t PuzzleIsis_TilesPerSet = 12;

// Fills one set's records, drawing a fresh permutation of the places with rand() % 12.
void PuzzleIsis_InitTiles(PuzzleIsisTile* p_Tiles, const char* p_Prefix, std::int32_t p_Set,
                          std::int32_t p_FirstNumber);
// Takes the tile on the last clicked place of the set into the hand.
void PuzzleIsis_PrendCarreau(PuzzleIsisTile* p_Tiles);
// Lays the tile in hand on the last clicked place of the set, swapping it with the tile there.
void PuzzleIsis_PoseCarreau(PuzzleIsisTile* p_Tiles);
// Prints a dialogue line's text on the surface.
void PuzzleIsis_AfficheTexte(CBitmap* p_Surface, std::int32_t p_Dialogue, std::int32_t p_Line);
// Solved when every tile of both sets is on its home place: then PuzzleIsis_Resolu.
void PuzzleIsis_Verifie();
void PuzzleIsis_Resolu();

void PuzzlePlumes_InitObjets();
void PuzzlePlumes_InitPlumes();
void PuzzlePlumes_Affiche();
// A click on a pan (or none: an empty record) and the weighing that follows.
void PuzzlePlumes_Pese(wam_zclic p_Zone);
// 0 the left pan, 1 the right pan.
void PuzzlePlumes_PosePlume(std::int32_t p_Pan);
void PuzzlePlumes_ChoisitPlume(std::int32_t p_Weight);

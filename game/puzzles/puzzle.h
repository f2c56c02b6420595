// The puzzle dispatcher: hands every view entry, frame and action-zone click of the warp view to
// the puzzle unit of the current world file and view, starts the overlay screens that the object
// in hand opens, and reloads the puzzles' sprite banks.
#pragma once

#include "game/warp/wam.h"

#include <cstdint>

// The last action zone clicked (a copy; its links are never followed). Written only by
// Puzzle_ClicZone; its id is cleared after each unit hook that received it, so a click acts in
// one frame only.
extern wam_zclic Puzzle_ZoneCliquee;
// 1 while the frames run in tourmagi.wam (the tower map draws its pawns then).
extern std::uint8_t Puzzle_FlagTour;
// 1 while the current view belongs to interdim.wam (the warp view sways).
extern std::uint8_t Puzzle_FlagInterdim;

// Start-up, after the overlay screens' initialisers.
void Puzzle_MainInit();
// Every view entry and reload, once the view is ready and before the ankh lid's hook.
void Puzzle_InitVue();
// Every frame of the warp, inventory and subject-choice modes, after the scenario frame.
void Puzzle_Continue();
// A clicked zone of a kind other than view (1) and link (2), after the leave pass.
void Puzzle_ClicZone(const wam_zclic* p_Zone);
// After a world file load and after a change of resolution or pixel depth: the banks of the
// world's puzzles whose file names hold the window's width or the pixel depth opened again by
// their names of now. Every other bank is made again by the sprite cache itself.
void Puzzle_ReloadSprBank();

// The puzzle units, each with one restore-from-flags byte: set by every new or loaded game, the
// unit clears it at its next view entry and rebuilds its state from the scenario flags. Work done
// once per run (tables, bank loads) keeps a byte of its own, which a load never resets.
enum class PuzzleUnit : std::int32_t {
    Toupies,
    Loups,
    Lance,
    Coeurs,
    Ours,
    Tigre,
    EtoilesCFuner,
    Plumes,
    Isis,
    Balance,
    Garde,
    Singe,
    Bananes,
    Tour,
    SalleEtoile,
    TiroirsVerrou,
    Tiroirs,
    Interdim,
    Couloir,
    Rhea,
    Telecommande,
    Count
};
constexpr std::int32_t Puzzle_FirstEntryCount = static_cast<std::int32_t>(PuzzleUnit::Count);
extern std::uint8_t PuzzleFirstEntryFlags[Puzzle_FirstEntryCount];
inline std::uint8_t& PuzzleFirstEntry(PuzzleUnit p_Unit) {
    return PuzzleFirstEntryFlags[static_cast<std::int32_t>(p_Unit)];
}

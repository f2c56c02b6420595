// Recording fakes of what the puzzle units and overlays call outside the view-animation table:
// the scenario's state and commands, name tables that give every new name the next id, the
// inventory, sounds, the main-loop mode, the mouse, the display and the sprite draws.
#pragma once

#include "game/warp/spw.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace play_fakes {

struct Recorder {
    std::vector<std::string> calls;   // "RunOneCommand((Vue=15))", "KelSound_PlaySfx(sfx\sound805.apc)"
    std::vector<std::string> log;     // KelDebug_Log lines; KelError_Log lines start "erreur: "
    std::vector<std::string> sprites; // "GBoy.spr 240 550 390"
    std::set<std::int32_t> bag;       // object ids in the inventory
    std::int32_t loop = 3;
    std::int32_t screenWidth = 800;
    std::int32_t screenHeight = 600;
    std::set<std::string> missingBanks;
    std::set<std::string> spwFiles; // the view-animation files that exist ("spw\pda1000000.spw")
};
extern Recorder rec;

// Empties the recorder, the scenario's variables and flags, the view-animation table and the
// animation states, and marks every unit to restore from the flags, as a new game does.
void Reset();
std::int32_t& Var(const char* p_Name);
std::int32_t Objet(const char* p_Name);
std::int32_t Perso(const char* p_Name);

// Appends an entry of the view-animation table: the owner of that kind and name, the owner's
// animation number, the file name. Its frame table is empty.
KelSpw_Entry& AddEntry(std::int32_t p_Kind, const char* p_Owner, std::int32_t p_Anim = 1,
                       const char* p_File = "ANa1001001");

// The commands run, in order, and the calls recorded whose text starts with the prefix.
std::vector<std::string> Commands();
std::vector<std::string> CallsStarting(const std::string& p_Prefix);
std::size_t CountLog(const std::string& p_Fragment);
// Forgets what was recorded so far (calls, log, sprites), keeping the game's state.
void ClearRecords();

} // namespace play_fakes

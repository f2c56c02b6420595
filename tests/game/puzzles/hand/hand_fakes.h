// Recording fakes of what the overlays and picture units call: the scenario, the name tables,
// the inventory and the hand, cursors, the display, sprites with rectangles for hit tests,
// voices and text. The view-animation table and the overlay life cycle are the real ones.
#pragma once

#include "game/warp/spw.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace hand_fakes {

struct Recorder {
    std::vector<std::string> calls; // "RunOneCommand((PlaySound=110))", "KelSpr_Aff(spr\Carte.spr,1,391,301)"
    std::vector<std::string> log;   // KelError_Log ("erreur: ...") and KelDebug_Log lines
    std::string wam = "LDMorts.wam";
    std::int32_t loop = 3;
    std::set<std::string> missingBanks;
    std::set<std::int32_t> inventory;
    std::map<std::int32_t, std::int32_t> inventoryParams;
    std::set<std::string> loadedVoices; // voice paths that exist
};
extern Recorder rec;

// The recorder, the variables, flags, click flags, cursor, hand, view-animation table and the
// dispatcher's record emptied; the screen is 800 x 600 (centre 400, 300).
void Reset();
std::int32_t& Var(const char* p_Name);
std::int32_t Id(const char* p_Objet);
std::vector<std::string> CallsStarting(const std::string& p_Prefix);
std::size_t Count(const std::string& p_Call);
std::size_t CountLog(const std::string& p_Fragment);

// Every sprite is a rectangle of this size from its anchor (centred for the centred draws);
// a sprite may be given its own.
void SetSpriteSize(const std::string& p_Bank, std::int32_t p_Sprite, std::int32_t p_Width,
                   std::int32_t p_Height);

// Adds an object's view animation entry to the table, its frame table empty.
KelSpw_Entry& AddObjetEntry(const char* p_Objet, std::int32_t p_Kind = 2);
std::vector<std::int32_t> Shown(const char* p_Objet);

// A clicked zone record.
wam_zclic Zone(const char* p_Name, std::int32_t p_Kind = 3, std::int32_t p_Id = 1);

} // namespace hand_fakes

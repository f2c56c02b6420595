// Animation and visibility state: the shown or hidden record of every owner (character,
// object, click zone), kept for the whole run, and the operations on the owners' view
// animations.
#pragma once

#include "framework/cstring.h"
#include "game/warp/spw.h"

#include <cstdint>

// Owner kinds.
constexpr std::int32_t KelAnim_Perso = 1;
constexpr std::int32_t KelAnim_Objet = 2;
constexpr std::int32_t KelAnim_Zone = 3;

// Dispatch requests.
constexpr std::int32_t KelAnim_Cut = 1;
constexpr std::int32_t KelAnim_Chain = 2;

struct KelAnim_StateEntry {
    std::int32_t id;
    std::int32_t state; // 1 shown, 0 hidden
    std::int32_t kind;
};

constexpr std::int32_t KelAnim_MaxStates = 1024;

// Shows the owner: its first view animation of that number (any when 0) restarts from its
// beginning; the owner is recorded shown even when the view holds none of its animations.
void KelAnim_Start(std::int32_t p_Id, std::int32_t p_Kind, std::int32_t p_Anim);
// Records the owner hidden; with keep 0 every view animation of the owner also stops at once.
void KelAnim_Stop(std::int32_t p_Id, std::int32_t p_Kind, std::int32_t p_Keep);
// Overwrites the record of (id, kind) or appends one. A full list (1024 owners) logs an error
// and records nothing.
void KelAnim_SetState(std::int32_t p_Id, std::int32_t p_State, std::int32_t p_Kind);
// The recorded state; 2 when the owner was never shown or hidden.
std::int32_t KelAnim_GetState(std::int32_t p_Id, std::int32_t p_Kind);
// Type 1 cuts to animation n at once; type 2 chains it after the playing one. Records nothing.
void KelAnim_Dispatch(std::int32_t p_Id, std::int32_t p_Anim, std::int32_t p_Kind, std::int32_t p_Type);

// The first view animation of the owner, null when none.
KelSpw_Entry* KelAnim_FindSlot(std::int32_t p_Id, std::int32_t p_Kind);
// The first view animation of the owner with that animation number, null when none.
KelSpw_Entry* KelAnim_GetSlotName(std::int32_t p_Id, std::int32_t p_Kind, std::int32_t p_Anim);
// Current frame (-1 when none) and finished flag (0 when none) of the owner's first view
// animation; the name is an object name whatever the kind.
std::int32_t KelAnim_GetFrame(const CString& p_Name, std::int32_t p_Kind);
std::uint8_t KelAnim_GetFlag(const CString& p_Name, std::int32_t p_Kind);
// Animation number of the owner's first shown view animation, -1 when none.
std::int32_t KelAnim_GetCurrentAnim(std::int32_t p_Id, std::int32_t p_Kind);

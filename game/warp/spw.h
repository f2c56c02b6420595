// The view-animation table of the current view: one entry per animation of an owner
// (character, object or click zone) drawn in the view.
#pragma once

#include "framework/clock.h"
#include "framework/cstring.h"
#include "game/warp/wam.h"

#include <cstdint>

constexpr std::int32_t KelSpw_MaxEntries = 64;
constexpr std::int32_t KelSpw_FrameTabSize = 256;
// Frame-table marks: the list ends at the first free slot; a skipped slot is passed over.
constexpr std::int32_t KelSpw_FrameFree = -2;
constexpr std::int32_t KelSpw_FrameSkipped = -1;

struct KelSpw_Entry {
    CString name;                // the file's base name: owner prefix, state, number, views
    std::int32_t owner_kind = 0; // 1 character, 2 object, 3 click zone
    std::int32_t owner_id = 0;   // name-table id
    void* spw = nullptr;         // SPW data; null for a free entry
    std::uint32_t serial = 0;       // the load that filled the entry: no two loads share one
    std::int32_t current_frame = 0; // -1 between the end of a cycle and the next start
    std::int32_t end_frame = 0;     // frames below it are played
    std::int32_t frame_count = 0;   // sprites in the SPW file
    std::int32_t first_frame = 0;
    std::int32_t click_action = 0;         // 0 none, 1 pick up, 2 talk, 3 object click, 4 character click
    wam_animation animation;               // a copy of the world file's record
    wam_animation* record = nullptr;       // the record itself, which links name
    wam_animation* chain_record = nullptr; // the linked record until the links are resolved
    std::int32_t chain_pending = 0;        // another entry is to follow this one
    std::int32_t chain_target = -1;        // entry index, -1 for none
    std::int32_t shown = 0;                // 1 playing and drawn, 0 hidden
    std::int32_t timed = 0;                // 1 the frames follow the clock; else the frame table (the
                                           // switch the script's ANIMATE and UNANIMATE set)
    std::int32_t object_param = 0;         // given to the inventory when the object is picked up
    std::int32_t frame_tab[KelSpw_FrameTabSize] = {};
    std::uint8_t frame_anim = 0; // frames advance only while it is 1
    std::int32_t delay_counter = 0;
    std::uint8_t holding = 0; // a random delay counts down
    std::int32_t weight = 0;
    std::int32_t frame_rate = 15;
    CStopwatch clock; // current frame = (elapsed - baseline) x frame rate
    double baseline = 0.0;
    std::uint8_t restart = 0;  // just (re)started; cleared once it plays
    std::uint8_t finished = 0; // raised the first time the cycle passes its end after playing
};

struct KelSpw_Table {
    KelSpw_Entry entries[KelSpw_MaxEntries];
    std::int32_t count = 0; // entries 0 .. count - 1 are in use
};

extern KelSpw_Table KelSpw_Tab;
// For each entry: the owner's name-table id and the animation's position among its owner's
// animations in the view, written when a view is entered.
extern std::int32_t KelSpw_PosTab[KelSpw_MaxEntries][2];
// Set by the first load; until then drawing and the driver do nothing.
extern std::uint8_t KelSpw_Ready;
// The entry under the screen centre in this frame, -1 for none.
extern std::int32_t KelSpw_HitIndex;
// 0 none, 2 a character or click zone, 1 an object under the screen centre.
extern std::int32_t KelSpw_InZone;

// Zeroes the whole table and the count.
void KelSpw_MainInit();
void KelSpw_MainClose();
// Frees the data of every used entry, zeroes those entries; count := 0.
void KelSpw_FreeAll();
// Loads one animation of the owner into the next entry: its index, or -1 when the file gave no
// data or a frame-table entry has too many frames. More than 64 entries is fatal error 11.
std::int32_t KelSpw_load(const CString& p_Path, wam_perso* p_Owner, wam_animation* p_Animation);
// Reads and parses one SPW file; on failure no block is kept.
bool LoadSPW(const CString& p_Path, void*& p_Data);
// The entries in use, counted from entry 0 up to the first without SPW data; logs
// "KelSpw_GetNbSpw" when that differs from the stored count.
std::int32_t KelSpw_GetNbSpw();
// Resolves every pending link to the index of the entry of the linked record (-1 when none).
void KelSpw_LinkAnims();
// Index of the entry whose animation is that record, -1 when none.
std::int32_t KelSpw_FindAnimEntry(const wam_animation* p_Record);
// The first entry at that owner and position, or -1 (logged).
std::int32_t GetSPWid(std::int32_t p_OwnerId, std::int32_t p_Position);
// Index of the first entry of that owner; none is fatal error 8 (the result is then -1).
std::int32_t KelSpw_find_index(std::int32_t p_OwnerId);
// Index of the entry of that owner and animation number; none is fatal error 8 (then -1).
std::int32_t KelSpw_find_index_anum(std::int32_t p_OwnerId, std::int32_t p_Anim);

// Frame tables of the object entries of an id.
std::int32_t AddSpwToFrameTab(std::int32_t p_OwnerId, std::int32_t p_Frame);
std::int32_t SubSpwToFrameTab(std::int32_t p_OwnerId, std::int32_t p_Frame);
std::int32_t KelSpw_IsInFrameTab(std::int32_t p_OwnerId, std::int32_t p_Frame);
std::int32_t KelSpw_ClearFrameTab(std::int32_t p_OwnerId);

// The owner's random choice among its weighted animations at the end of entry p_Index's cycle:
// 1 when the entry first plays the rest of its file.
std::int32_t CheckRnd(std::int32_t p_Index);
// The driver, on a game tick once loaded: the clock pass, then the end pass (loop, delay,
// random choice, chain or hide).
void KelSpw_RandomAnims(std::int32_t p_Count);

// The per-frame work around the panorama drawing, in the order the frame loop calls it: save
// the face areas the animations cover, draw the shown animations into the faces (the entry
// under the screen centre and the click), then put the bare faces back.
std::int32_t KelWarp_SaveFaceAreas(std::int32_t p_Count);
std::int32_t KelWarp_SpwAnimate(std::int32_t p_Count);
std::int32_t KelWarp_RestoreFaceAreas(std::int32_t p_Count);
// The click actions of the entry hit on a click frame.
void KelWarp_SpwClicObjet();
void KelWarp_SpwClicPerso();

// The view-animation table of the current view: one entry per animation of an owner
// (character, object or click zone) drawn in the view.
#pragma once

#include "framework/clock.h"
#include "framework/cstring.h"
#include "warp/wam.h"

#include <cstdint>

constexpr std::int32_t KelSpw_MaxEntries = 64;

struct KelSpw_Entry {
    CString name;                   // SPW file name
    std::int32_t owner_kind = 0;    // 1 character, 2 object, 3 click zone
    std::int32_t owner_id = 0;      // name-table id
    void* spw = nullptr;            // SPW data; null for a free entry
    std::int32_t current_frame = 0; // -1 once the animation has passed its last frame
    std::int32_t end_frame = 0;     // the frame at which the animation stops
    std::int32_t frame_count = 0;   // sprites in the SPW file
    std::int32_t click_action = 0;
    wam_animation animation;
    std::int32_t chain_pending = 0; // another entry is to follow this one
    std::int32_t chain_target = -1; // entry index, -1 for none
    std::int32_t shown = 0;         // 1 playing and drawn, 0 hidden
    std::uint8_t animate = 0;
    std::uint8_t frame_anim = 0;
    std::int32_t frame_rate = 15;
    CStopwatch clock; // current frame = (elapsed - baseline) x frame rate
    double baseline = 0.0;
    std::uint8_t restart = 0;  // the frame advance treats the end only once it cleared this
    std::uint8_t finished = 0; // raised by the frame advance at the end of the animation
};

struct KelSpw_Table {
    KelSpw_Entry entries[KelSpw_MaxEntries];
    std::int32_t count = 0; // entries 0 .. count - 1 are in use
};

extern KelSpw_Table KelSpw_Tab;

// The entries in use, counted from entry 0 up to the first without SPW data; logs
// "KelSpw_GetNbSpw" when that differs from the stored count.
std::int32_t KelSpw_GetNbSpw();
// Index of the first entry of that owner; none is fatal error 8 (the result is then -1).
std::int32_t KelSpw_find_index(std::int32_t p_OwnerId);
// Index of the entry of that owner and animation number; none is fatal error 8 (then -1).
std::int32_t KelSpw_find_index_anum(std::int32_t p_OwnerId, std::int32_t p_Anim);

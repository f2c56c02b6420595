// Records of a loaded world file that the game kernel reads.
#pragma once

#include <cstdint>

// One animation of an animated owner.
struct wam_animation {
    std::int32_t num = 0;       // the animation number the scenario asks for
    std::int32_t end_frame = 0; // the frame at which it stops; 0 means the whole file
};

// A click zone of a view: its kind and name-table id come first.
struct wam_zclic {
    std::int32_t kind = 0;
    std::int32_t id = 0;
};

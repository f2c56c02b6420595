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

// A view of a place: its number is the scenario's VUE; its name is the panorama file name.
struct wam_vue {
    char nom[16] = {};
    std::int32_t id = 0;
    wam_vue* next = nullptr;
};

// A place of the world file and its views.
struct wam_lieu {
    char nom[16] = {};
    std::int32_t id = 0;
    wam_vue* vues = nullptr;
    wam_lieu* next = nullptr;
};

// The loaded world file's root: its places in file order (null when none is loaded).
struct wam_root {
    wam_lieu* lieux = nullptr;
};
extern wam_root wam_game;

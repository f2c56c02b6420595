// Recording fakes of the modules that the inventory, the subjects and the save and load call:
// name tables from a small in-memory table, sprite draws and bank opens, font prints, scenario
// commands and chapter walks, the warp camera, the display's thumbnails.
#pragma once

#include "framework/math3d.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fakes {

struct Draw {
    std::string bank;
    std::int32_t sprite;
    std::int32_t x, y;
    float opacity;
    bool centred;
};

struct Name {
    std::string name;
    std::int32_t param;
};

struct Peers {
    // Sections 0 (characters), 1 (objects) and 2 (subjects): names by id, first parameters.
    std::vector<Name> sections[3];
    std::vector<Draw> draws;
    std::vector<std::string> opened, closed;
    std::vector<std::string> commands; // "(cmd)/force"
    std::vector<std::string> prints;
    std::vector<std::string> calls; // the order of the load's peer calls
    std::int32_t screenWidth = 640, screenHeight = 480;
    std::int32_t windowWidth = 640, windowHeight = 480;
    // The laid-out rectangle of a label print; an empty list when zoneWidth is 0.
    std::int32_t zoneWidth = 0;
    std::string wamName = "hoggar.wam";
    std::string loadedWam;
    CQuaternion orientation{0.1f, 0.2f, 0.3f, 0.9f};
    bool orientationSet = false;
    bool crashInOrientation = false; // the save writer dies halfway
    CQuaternion orientationGiven;
    std::int32_t recordedVue = 0;
    bool chapterLoads = true;
    std::int32_t loadedChapter = -1;
    std::int32_t thumbnailsTaken = 0;
    std::vector<std::uint8_t> thumbnails[3];
    // The positions the passes over the chapter's holding blocks started from.
    std::vector<std::string> holdingPasses;
};

Peers& Get();
// Clears the recordings and the scenario state, and fills the name tables used by the tests.
void Reset();
// The id of a name in a section, -1 when absent.
std::int32_t Id(int p_Section, const std::string& p_Name);

} // namespace fakes

// The unicorn race's demo data: the four scenes (the unicorn and the Tribete with their
// animations, the four pawns, the node dummies and the camera) built from boxes, the textures they
// use, and the painted board with its depth image rendered from the same camera.
#pragma once

#include "framework/math3d.h"
#include "tools/demo/puzzle_world.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {

// The board's nodes: a regular grid on the plane y = 0 (y points down the screen), column c at
// x = -40 + 7.75c, row r at z = 192.64 - 10r, seen by the camera so that each node falls within 3
// pixels of the race's screen table. The pawns' rest places (row 7) lie in front of the reserve.
CVector3 LicorneNodePoint(int p_Column, int p_Row);
// The camera "Camera01": its position, its rotation and its field of view.
CVector3 LicorneCameraPosition();
CQuaternion LicorneCameraRotation();
float LicorneCameraFov();

// Every file of the race under the data root, with its path: mesh\PL_*.DB and map\ textures,
// map\PL_Fond<w>.tga and .zbf for each width given (640, 800, 1024 at 4:3).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>>
LicorneRaceFiles(const std::vector<int>& p_Widths);

// The garden's zone whose click opens the race (flag 147), and where it stands: jardin.wam view
// 19, straight ahead at eye level as the view is entered, between the banana bunch above and the
// banana below.
inline constexpr const char* LicorneZoneName = "BAG_ZONE_LICORNE";
void AddLicorneZone(PuzzleWorld& p_Garden);

// The background picture and its depth image alone (depth: 1 / camera distance of each pixel).
std::vector<std::uint8_t> LicorneBackground(int p_Width, int p_Height);
std::vector<std::uint8_t> LicorneBackgroundDepth(int p_Width, int p_Height);

} // namespace tools

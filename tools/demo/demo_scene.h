// The demo's 3D data: a textured, spinning cube scene, written with the scene-file writer.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

// mesh\cube.db: one node "cube" with a 2 x 2 x 2 cube mesh (material "cube", texture
// "cube.tga"), a 60-frame track turning it once about y, and the camera "Camera01" five units
// in front of it.
std::vector<std::uint8_t> DemoCubeScene();
// map\cube.tga: a 64 x 64 checker.
std::vector<std::uint8_t> DemoCubeTexture();

} // namespace tools

// The demo's 3D data: a textured, spinning cube scene and a background with its depth image,
// written with the scene-file and depth-image writers.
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
// map\PL_Fond<width>.tga and .zbf: a background of that size whose every pixel lies as far as a
// cleared depth buffer, so that everything drawn passes in front of it.
std::vector<std::uint8_t> DemoBackground(std::uint16_t p_Width, std::uint16_t p_Height);
std::vector<std::uint8_t> DemoBackgroundDepth(std::int32_t p_Width, std::int32_t p_Height);

} // namespace tools

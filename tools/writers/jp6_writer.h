// JP6 cube images for fixtures and the demo data: six 512 x 512 faces through the JP6 writer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Six faces in file order, rows top row first: three bytes a pixel (blue, green, red), or one
// grey byte a pixel when p_Grey is set. Quality 0 to 100. False when the file cannot be written.
bool Jp6WriteFile(const std::string& p_Path, const std::array<const std::uint8_t*, 6>& p_Faces,
                  int p_Quality = 90, bool p_Grey = false);

// The demo's panoramas: one painted scene per view, written in the format its name asks for.
#pragma once

#include <string>
#include <vector>

namespace tools {

// The panorama names of the demo's views that the demo writes.
std::vector<std::string> DemoPanoramaNames();

// Paints and writes each named panorama (512-texel faces) into the folder: an HNM movie, a JP6
// cube image, or, for any other extension, the view's six TGA faces. Throws std::runtime_error
// when a file cannot be written.
void WriteDemoPanoramas(const std::string& p_Directory, const std::vector<std::string>& p_Names);

} // namespace tools

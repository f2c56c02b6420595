// Paints menu art as sprite files: backgrounds, four-frame buttons labelled with the framework's
// built-in font, animations, n-frame sliders and list labels, laid out for a 1024-pixel-wide
// screen and scaled for the menu sprite directories of widths 640, 800 and 1024.
#pragma once

#include "tools/writers/sprite_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The three menu widths and their directories under a data root ("menu/spr_<w>/32bits/").
constexpr int MenuArtWidths[3] = {640, 800, 1024};
std::string MenuSprDirectory(int p_Width);
// A size given for 1024 at another width (640: x 0.625, 800: x 0.78125), at least 1.
int MenuArtScale(int p_Size, int p_Width);

// A vertical gradient from top to bottom colour (0xRRGGBB), opaque.
std::vector<SprPicture> PaintMenuBackground(int p_Width, int p_Height, std::uint32_t p_Top,
                                            std::uint32_t p_Bottom);
// Frames 0 normal, 1 hovered, 2 pressed, 3 disabled; the label centred in the built-in font.
std::vector<SprPicture> PaintMenuButton(int p_Width, int p_Height, const std::string& p_Label);
// p_Frames frames; frame i shows a bar i / (frames - 1) across (a growing bar, 1 frame: empty).
std::vector<SprPicture> PaintMenuAnimation(int p_Width, int p_Height, int p_Frames);
// A slider of p_Frames frames: frame i has its knob at i / (frames - 1) of the track.
std::vector<SprPicture> PaintMenuSlider(int p_Width, int p_Height, int p_Frames);
// Six frames of a list label: 0 current, 1 next, 2 previous, 3 and 4 unused, 5 hidden
// (transparent except one corner pixel, so the frame keeps its size).
std::vector<SprPicture> PaintListLabel(int p_Width, int p_Height, const std::string& p_Label);

// Writes "<root>/menu/spr_<w>/32bits/<name>.spr" for the three widths; p_Paint gets the
// scale width and returns the pictures for it.
// Directories are created as needed.
void SaveMenuSprite(const std::string& p_DatasRoot, const std::string& p_Name, int p_Width,
                    const std::vector<SprPicture>& p_Pictures);
template <class Paint>
void WriteMenuArt(const std::string& p_DatasRoot, const std::string& p_Name, Paint&& p_Paint) {
    for (const int w : MenuArtWidths)
        SaveMenuSprite(p_DatasRoot, p_Name, w, p_Paint(w));
}

} // namespace tools

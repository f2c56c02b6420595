// The demo's menu pages: the start page with five game slots, the game menu, the load page, the
// save confirmation, the credits, the sound, options and language pages and the disc-change
// page, as page descriptions, texts of the languages and art for the menu widths 640, 800 and 1024. Every
// sprite carries its place for its width (the descriptions give no "pos"), so one description serves the
// three widths.
#pragma once

#include "tools/writers/sprite_writer.h"

#include <string>
#include <vector>

namespace tools {

// Writes the pages under the data root ("menu/desc/", "menu/spr_<w>/32bits/", and the texts in
// "loc/text/<language>/" for the demo's languages and p_Language).
void WriteDemoMenus(const std::string& p_DatasRoot, const std::string& p_Language);

// The frames of a demo menu sprite ("bt_load1", "fond_debut", ...) as written for a window width,
// each at its stored place; empty for an unknown name.
std::vector<SprPicture> DemoMenuSprite(const std::string& p_Name, int p_Width);
// Where the label of a demo menu button lies on the screen at a window width (right and bottom
// excluded): the pixels of its frame 0 that differ from the same button painted without a label;
// all 0 for an unknown name or a button without a label. Meant for the buttons only.
struct DemoLabelArea {
    int left = 0, top = 0, right = 0, bottom = 0;
};
DemoLabelArea DemoMenuLabel(const std::string& p_Name, int p_Width);
// The names of every demo menu sprite.
std::vector<std::string> DemoMenuSpriteNames();

// The languages of the language page's rings, in ring order; WriteDemoMenus writes the page texts
// of each.
std::vector<std::string> DemoLanguages();

// The sizes of the save thumbnails the game writes for each menu width.
int DemoThumbnailWidth(int p_Width);
int DemoThumbnailHeight(int p_Width);

// The credits' ten background colours (0xRRGGBB), for background 1 to 10.
std::uint32_t DemoCreditColour(int p_Background);

} // namespace tools

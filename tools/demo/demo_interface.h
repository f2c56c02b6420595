// The demo's in-game interface art: "Interface.spr" (the inventory bar, 39 centre-cursor
// frames, the arrow cursor and three subject-cell frames), the first world's inventory icons
// and objects-in-hand sprites, and the inventory's scroll arrows.
#pragma once

#include "tools/writers/sprite_writer.h"

#include <string>
#include <vector>

namespace tools {

// 44 pictures: 0 the bar (800 x 78), 1 to 39 the centre cursor (32 x 32, every frame
// different: 1-12 over views and links, 13-24 over objects, 25-39 over actions), 40 the arrow,
// 41 to 43 the subject cells for 640, 800 and 1024.
std::vector<SprPicture> DemoInterfaceSprites();
// The parameter of the first of the chest world's ten feathers (LDM_PLUME0): the feathers'
// pictures follow one another from there, as the feathers go back into the bag with them.
constexpr int DemoFeatherParam = 27;
// The object parameter of each object the player can carry (DemoObjectLabels' names), which
// picks its pictures: the key 1, the lamp 2, the feathers DemoFeatherParam on, every other one a
// parameter of its own from 3 on, past the feathers'. 0 for any other name.
int DemoObjetParam(const std::string& p_Name);
// Inventory icons (64 x 64) and objects in hand (48 x 48) by object parameter: each carried
// object's in a silhouette and a hue of its own, the icons of the numbered objects (the clues,
// the feathers) marked with the number their label reads; a plain disc for the parameters no
// object has.
std::vector<SprPicture> DemoObjetSprites();
std::vector<SprPicture> DemoObjetEnMainSprites();
// The inventory's scroll arrows: 0 left, 1 right.
std::vector<SprPicture> DemoFlecheSprites();

} // namespace tools

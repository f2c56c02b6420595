// The ambient sounds of a world: a listening position for every view and positions for the view
// animations' sounds, read from the world's position file; the view's ambient sounds chosen when
// it is entered and started again, by weight, whenever they fall silent.
#pragma once

#include "framework/cstring.h"
#include "game/warp/wam.h"

#include <array>
#include <cstdint>
#include <vector>

using KelBruitages_Pos = std::array<float, 3>;

// An active ambient sound of the current view: the view's reference and the sound it names.
struct KelBruitages_Actif {
    wam_bruitage* bruitage = nullptr;
    wam_son* son = nullptr;
};

// Reads "scenar\" + p_FileName: the views' positions replace the previous world's, the keyed
// positions are added to what earlier worlds gave. A list left open ends the game.
void KelBruitages_InitWam(const CString& p_FileName);
// Forgets the current view's ambient sounds.
void KelBruitages_ClearVue();
// Chooses and loads the ambient sounds of the current view.
void KelBruitages_InitWarp();
// Once a warp frame: the listener at the view's position, every silent ambient sound started
// again.
void KelBruitages_Play();
// Starts one of the sound's files, chosen by weight, unless one of them is still heard.
void KelBruitages_PlayOne(const KelBruitages_Actif& p_Entry);
// The view's listening position; a view without one gets (0, 0, 0), which is then kept.
KelBruitages_Pos KelBruitages_GetWarpPos(std::int32_t p_Vue);
// The position keyed by an animation file's owner prefix and view digits, (-1, -1, -1) when the
// key is not known.
KelBruitages_Pos KelBruitages_GetPersoPos(const CString& p_SpwName);
// One log line per file of every active ambient sound.
void KelBruitages_Dump();

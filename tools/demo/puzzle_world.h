// Small world files for the puzzles, written with everything a view needs to be entered: the
// world file with its click zones and animated owners at chosen headings, the animations as
// coloured rectangles on the cube face the heading falls on, and the views' panoramas. The demo's
// chest world LDMorts.wam is one of them.
#pragma once

#include "tools/writers/wam_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// A direction from a view's centre, radians, as the world files' zones take it (heading pi/2
// looks along +z, where a view looks when entered).
struct PuzzleSpot {
    float heading = 1.5707964f;
    float pitch = 0.0f;
};

// Where a spot falls on a cube face of p_Side texels: the face (ft, bk, up, dn, lf, rt order, the
// order of the panoramas and of the animation pieces) and the texel.
struct PuzzleTexel {
    int face = 0;
    int column = 0;
    int row = 0;
};
PuzzleTexel PuzzleSpotTexel(const PuzzleSpot& p_Spot, int p_Side);

// One view animation of an owner: a rectangle of p_Half texels around the spot, frame k shaded
// from the colour towards black by k / frames, so that each frame can be told apart.
struct PuzzleAnimation {
    std::string defName; // the owner's name in #OBJETS# (kind 2) or #PERSONNAGES# (kind 1)
    std::string prefix;  // two characters: the start of the animation's file name
    std::int32_t kind = 2;
    std::int32_t vue = 0;
    PuzzleSpot spot;
    std::int32_t frames = 1;
    std::int32_t action = 0;   // click action: 1 pick up, 2 talk, 3 object click, 4 character click
    std::int32_t timed = 1;    // 1 the frames follow the clock; 0 the frame table shows them
    std::int32_t endFrame = 0; // frames below endFrame - 1 are played; 0 all
    std::int32_t visible = 1;
    std::int32_t half = 24;
    std::uint32_t colour = 0xFFE0C040;
    std::int32_t number = 1; // the animation's number among its owner's: its file's digit
    float turn = 0.0f;       // radians the spot's heading falls by at each frame: a run around the view
};

// The colour frame k of an animation of p_Frames frames is painted in.
std::uint32_t PuzzleFrameColour(std::uint32_t p_Colour, int p_Frame, int p_Frames);

struct PuzzleZone {
    std::int32_t kind = 3; // 1 view, 2 link, 3 and up scenario and action zones
    std::int32_t id = 0;   // the target view (kinds 1 and 2), else set from the name tables
    std::string name;      // the zone's name in #ZONES_CLIC# (kinds 3 and up)
    PuzzleSpot spot;
    float half = 0.3f;
};

struct PuzzleView {
    std::int32_t id = 0;
    std::string panorama; // a panorama file shared with other views; empty: the view's own
    std::vector<WamDestinationSpec> destinations; // how the views this one leads to are reached
    std::vector<PuzzleZone> zones;
    std::vector<PuzzleAnimation> animations; // in the order the view's table is to hold them
};

struct PuzzleLink {
    std::int32_t vue = 0;  // the view of this file holding the link zone
    std::int32_t zone = 0; // the link zone's id: the view entered in the other file
    std::string wam;
};

struct PuzzleWorld {
    std::string wam; // "LDMorts.wam"
    std::string place = "lieu";
    std::vector<PuzzleView> views;
    std::vector<PuzzleLink> links;
};

// The panorama file name of a view ("<wam stem, 4 characters><view>.tga").
std::string PuzzleViewPanorama(const PuzzleWorld& p_World, std::int32_t p_Vue);
// The animation's file name: prefix, 'a', its number, the view twice on three digits, ".SPW".
std::string PuzzleAnimationFile(const PuzzleAnimation& p_Animation);
// The sound an animation plays as each of its timed cycles starts: the animation file name's
// first four letters (owner prefix, state, number) and ".apc", under Datas/sfx.
std::string AnimationSoundFile(const std::string& p_AnimationFile);
// The sounds of all the world's animations, each once. An animation the world file leaves
// untimed is made timed by a command or a puzzle, and then plays its sound too.
std::vector<std::string> PuzzleWorldSounds(const PuzzleWorld& p_World);
// The animation file: one frame of a rectangle per frame, on faces of p_Side texels.
std::vector<std::uint8_t> WritePuzzleAnimation(const PuzzleAnimation& p_Animation, int p_Side);
// The world file. The game takes the ids of owners and of zones of kinds 3 and up from their
// names when it loads the file.
WamWriter WritePuzzleWam(const PuzzleWorld& p_World);

// Writes into a data root ("<tree>/Datas"): wam\<file>, the animations into spw\SPW512\<world>
// and spw\SPW1024\<world> (faces of 512 and 1024 texels), and, with p_Panoramas, the views' TGA
// faces into warp\Warp512\<world>. Throws std::runtime_error when a file cannot be written.
void WritePuzzleWorld(const std::string& p_DataRoot, const std::string& p_WorldDirectory,
                      const PuzzleWorld& p_World, bool p_Panoramas);
// The same for a world file that several worlds enter: its animations and panoramas into each
// world's directories, made once.
void WriteSharedPuzzleWorld(const std::string& p_DataRoot, const std::vector<std::string>& p_WorldDirectories,
                            const PuzzleWorld& p_World, bool p_Panoramas);
// The names a world's owners and zones take from the name tables: characters, objects, zones.
std::vector<std::string> PuzzleWorldNames(const PuzzleWorld& p_World, std::int32_t p_Section);

// The demo's chest world: views 27 to 30 in a row; in view 30 the chest's zone LDM_COFFRE_ANKH,
// the lid ANK_COUVERCLE (frames 0-4 open it, 5 rests open; shown by its frame table at rest), a
// lamp, and, third, the sceptre ANK_SCEPTRE inside the chest, which cannot be taken until the
// lid is open. View 27 links back to view 6 of demo2.wam; view 30 leads on to view 1 of paleo.wam.
PuzzleWorld LdmMortsWorld();

} // namespace tools

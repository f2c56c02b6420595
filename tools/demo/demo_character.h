// The demo's talking head: one stand pose of a character, written with the scene-file and TGA
// writers, for the dialogue tests and the demo tree.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {

struct DemoCharacterFile {
    std::string path; // under Datas, with backslashes
    std::vector<std::uint8_t> bytes;
};

// Stand pose 1 of the character with that two-letter code: "mesh\<code>s1.db" holds the head
// "<code>-base" (a curved face of 9 x 9 vertices whose texture is the eye texture "<code>.tga"),
// under a node "neck" that nods over 40 frames; the "morphing" track holds the base shape, the
// eight mouth shapes "-s" to "-p" (the mouth opens, widens or rounds) and the head variants "-h1"
// (brows raised) and "-h2" (brows lowered); the cameras "<code>-c1" (in front) and "<code>-c2"
// (30 degrees to the side). "map\Stand1\" holds the five eye images: open, half closed, closed,
// looking right, looking left.
std::vector<DemoCharacterFile> DemoCharacter(const std::string& p_Code);

// The head's vertex count and the vertices of its mouth, for tests that look at the shapes.
inline constexpr int kDemoHeadGrid = 8; // quads a side
std::uint32_t DemoHeadVertexCount();
bool DemoHeadIsMouthVertex(std::uint32_t p_Vertex);

} // namespace tools

// Procedural cube panoramas for the demo and the tests: a sky, a horizon, a ground, a grid of
// headings and pitches and a label on each face; or faces whose texels encode their own face,
// column and row. Written as HNM movies, JP6 cube images or six TGA files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Six square faces in face index order (ft, bk, up, dn, lf, rt), pixels 0x00RRGGBB row after row.
struct PanoramaFaces {
    int side = 0;
    std::array<std::vector<std::uint32_t>, 6> rgb;
};

struct PanoramaLook {
    std::uint32_t skyTop = 0x1E3C8C;
    std::uint32_t skyHorizon = 0x9CC8F0;
    std::uint32_t ground = 0x5A4A2A;
    std::uint32_t grid = 0xF0F0F0;
    std::string label; // written on every face with the face's name
};

// A scene seen from the cube's centre: the pixels of neighbouring faces meet at the seams.
PanoramaFaces PaintPanorama(int p_Side, const PanoramaLook& p_Look);

// The HNM movie of the faces: frames bk, dn, ft, lf, rt, up.
bool WritePanoramaHnm(const std::string& p_Path, const PanoramaFaces& p_Faces);
// The JP6 cube image (512-texel faces only): stored faces up, dn, lf, rt, ft, bk.
bool WritePanoramaJp6(const std::string& p_Path, const PanoramaFaces& p_Faces, int p_Quality = 90);
// The six TGA faces of a view named p_View, in p_Directory: characters 1-2 of the name, the face's
// suffix, characters 3-6 of the name (none when it is shorter than 6), ".tga".
bool WritePanoramaTga(const std::string& p_Directory, const std::string& p_View,
                      const PanoramaFaces& p_Faces);
// The TGA file name of one face of a view.
std::string PanoramaTgaName(const std::string& p_View, const char* p_Suffix);

} // namespace tools

// Painting a cube panorama in direction space, and writing it in the three panorama formats.
#include "tools/writers/panorama_painter.h"

#include "framework/bitmap.h"
#include "framework/draw2d.h"
#include "tools/writers/hnm_encoder.h"
#include "tools/writers/jp6_writer.h"
#include "tools/writers/tga_writer.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace tools {
namespace {

// Each face's plane and texture axes: texel (u, v) in [0, 1) lies at axis = sign x 1, with the
// u axis and v axis components 2u - 1 and 2v - 1 (times their signs). The same layout as the
// cube renderer's corners.
struct FaceAxes {
    int axis;
    double sign;
    int uAxis;
    double uSign;
    int vAxis;
    double vSign;
    const char* name;
};
constexpr FaceAxes Axes[6] = {
    {2, +1, 0, +1, 1, +1, "FRONT"}, {2, -1, 0, -1, 1, +1, "BACK"}, {1, -1, 0, +1, 2, +1, "UP"},
    {1, +1, 0, +1, 2, -1, "DOWN"},  {0, -1, 2, +1, 1, +1, "LEFT"}, {0, +1, 2, -1, 1, +1, "RIGHT"},
};

std::uint32_t Mix(std::uint32_t p_A, std::uint32_t p_B, double p_T) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double a = (p_A >> shift) & 0xFF, b = (p_B >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(std::lround(a + (b - a) * p_T)) << shift;
    }
    return out;
}

// Distance, in degrees, from the angle to the nearest multiple of the step.
double OffGrid(double p_Degrees, double p_Step) {
    const double r = std::fmod(std::fabs(p_Degrees), p_Step);
    return std::min(r, p_Step - r);
}

std::uint32_t SceneColour(const double p_Dir[3], const PanoramaLook& p_Look) {
    constexpr double ToDegrees = 180.0 / std::numbers::pi;
    const double heading = std::atan2(p_Dir[2], p_Dir[0]) * ToDegrees;
    // Screen-down is +y: the sky lies towards -y.
    const double pitch = std::atan2(-p_Dir[1], std::hypot(p_Dir[0], p_Dir[2])) * ToDegrees;
    std::uint32_t colour = pitch >= 0 ? Mix(p_Look.skyHorizon, p_Look.skyTop, pitch / 90.0)
                                      : Mix(p_Look.ground, 0x000000, -pitch / 120.0);
    if (std::fabs(pitch) < 0.5) return 0xFFFFFF;
    if (std::fabs(pitch) < 80.0 && OffGrid(heading, 30.0) < 0.25) colour = Mix(colour, p_Look.grid, 0.6);
    if (OffGrid(pitch, 15.0) < 0.25) colour = Mix(colour, p_Look.grid, 0.6);
    return colour;
}

// Writes the text, four times its built-in size, centred on the face.
void Label(std::vector<std::uint32_t>& p_Face, int p_Side, const std::string& p_Text) {
    if (p_Text.empty()) return;
    CPixelFormat format;
    format.SetById(PIXFMT_X8R8G8B8);
    const int width = static_cast<int>(p_Text.size()) * 8;
    CMemorySurface text(width, 16, format);
    Clear(text, 0xFF000000);
    DrawString(text, CPixelPoint{0, 0}, p_Text.c_str(), 0xFFFFFFFF);
    constexpr int Scale = 4;
    const int left = (p_Side - width * Scale) / 2, top = (p_Side - 16 * Scale) / 2;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(text.m_Pixels);
    for (int y = 0; y < 16 * Scale; ++y) {
        for (int x = 0; x < width * Scale; ++x) {
            const int fx = left + x, fy = top + y;
            if (fx < 0 || fy < 0 || fx >= p_Side || fy >= p_Side) continue;
            if ((pixels[(y / Scale) * width + x / Scale] & 0xFFFFFF) != 0)
                p_Face[fy * p_Side + fx] = 0x202020;
        }
    }
}

// Face index -> its frame in an HNM panorama (bk, dn, ft, lf, rt, up) and its place among the
// stored faces of a JP6 one (up, dn, lf, rt, ft, bk).
constexpr int HnmOrder[6] = {2, 0, 5, 1, 3, 4};
constexpr int Jp6Order[6] = {4, 5, 0, 1, 2, 3};

} // namespace

PanoramaFaces PaintPanorama(int p_Side, const PanoramaLook& p_Look) {
    PanoramaFaces faces;
    faces.side = p_Side;
    // The renderer maps [1/512, 511/512] of a face's texture onto the face: painting with the same
    // inset keeps the seams continuous.
    const double g = 1.0 / 512.0, h = 1.0 - g;
    for (int f = 0; f < 6; ++f) {
        const FaceAxes& a = Axes[f];
        faces.rgb[f].resize(static_cast<std::size_t>(p_Side) * p_Side);
        for (int r = 0; r < p_Side; ++r) {
            for (int c = 0; c < p_Side; ++c) {
                const double u = ((c + 0.5) / p_Side - g) / (h - g), v = ((r + 0.5) / p_Side - g) / (h - g);
                double dir[3];
                dir[a.axis] = a.sign;
                dir[a.uAxis] = (2 * u - 1) * a.uSign;
                dir[a.vAxis] = (2 * v - 1) * a.vSign;
                faces.rgb[f][static_cast<std::size_t>(r) * p_Side + c] = SceneColour(dir, p_Look);
            }
        }
        Label(faces.rgb[f], p_Side, p_Look.label.empty() ? a.name : p_Look.label + " " + a.name);
    }
    return faces;
}

bool WritePanoramaHnm(const std::string& p_Path, const PanoramaFaces& p_Faces) {
    std::vector<HnmMovieFrame> frames(6);
    for (int f = 0; f < 6; ++f)
        frames[HnmOrder[f]].rgb = p_Faces.rgb[f];
    const std::vector<std::uint8_t> movie = HnmEncodeMovie(p_Faces.side, p_Faces.side, 13, frames);
    if (movie.empty()) return false;
    std::ofstream out(p_Path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
    return static_cast<bool>(out);
}

bool WritePanoramaJp6(const std::string& p_Path, const PanoramaFaces& p_Faces, int p_Quality) {
    if (p_Faces.side != 512) return false;
    std::array<std::vector<std::uint8_t>, 6> pictures;
    std::array<const std::uint8_t*, 6> stored{};
    for (int f = 0; f < 6; ++f) {
        std::vector<std::uint8_t>& bgr = pictures[f];
        bgr.resize(p_Faces.rgb[f].size() * 3);
        for (std::size_t i = 0; i < p_Faces.rgb[f].size(); ++i) {
            const std::uint32_t pixel = p_Faces.rgb[f][i];
            bgr[3 * i] = static_cast<std::uint8_t>(pixel);
            bgr[3 * i + 1] = static_cast<std::uint8_t>(pixel >> 8);
            bgr[3 * i + 2] = static_cast<std::uint8_t>(pixel >> 16);
        }
        stored[Jp6Order[f]] = bgr.data();
    }
    return Jp6WriteFile(p_Path, stored, p_Quality);
}

std::string PanoramaTgaName(const std::string& p_View, const char* p_Suffix) {
    const std::string tail = p_View.size() >= 6 ? p_View.substr(2, 4) : std::string();
    return p_View.substr(0, 2) + p_Suffix + tail + ".tga";
}

bool WritePanoramaTga(const std::string& p_Directory, const std::string& p_View,
                      const PanoramaFaces& p_Faces) {
    static const char* const Suffixes[6] = {"ft", "bk", "up", "dn", "lf", "rt"};
    TgaImageSpec spec;
    spec.m_Width = spec.m_Height = static_cast<std::uint16_t>(p_Faces.side);
    spec.m_BitsPerPixel = 24;
    for (int f = 0; f < 6; ++f) {
        std::vector<std::uint8_t> bgr(p_Faces.rgb[f].size() * 3);
        for (std::size_t i = 0; i < p_Faces.rgb[f].size(); ++i) {
            const std::uint32_t pixel = p_Faces.rgb[f][i];
            bgr[3 * i] = static_cast<std::uint8_t>(pixel);
            bgr[3 * i + 1] = static_cast<std::uint8_t>(pixel >> 8);
            bgr[3 * i + 2] = static_cast<std::uint8_t>(pixel >> 16);
        }
        if (!TgaWriteFile(
                (std::filesystem::path(p_Directory) / PanoramaTgaName(p_View, Suffixes[f])).string(), spec,
                bgr)) {
            return false;
        }
    }
    return true;
}

} // namespace tools

// Writes sprite (.spr) and animation (.spw) files in the layout of docs/sprites.md, from
// pixels or from TGA images.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// One image: 0xAARRGGBB pixels row by row; alpha 0 is transparent in run-length rows.
struct SprPicture {
    int Width = 0, Height = 0;
    int X = 0, Y = 0; // stored position (on its face, for an animation piece)
    std::vector<std::uint32_t> Pixels;
};

struct SprWriteOptions {
    bool Indexed = false;      // palette of the opaque colours, in order of first use
    bool SmallPalette = false; // indexed with the 128-entry block instead of the 256-entry one
    bool RunLength = true;     // false: raw rows, every pixel drawn
    bool KeepAlpha = false;    // full colour: alpha kept in byte 3 for the alpha draw
    bool Convert = true;       // full colour: converted to 16 bits at load on 5-6-5 targets
    bool SecondMagic = false;  // "SPRVESK1" instead of "SPRVESK "
};

// An animation frame: its piece on each cube face (a picture of width 0: none).
using SpwFrame = std::array<SprPicture, 6>;

// Whole files, magic included. Throw std::invalid_argument for an image larger than 65535,
// pixels that do not match the size, or more colours than an indexed palette holds.
std::vector<std::uint8_t> WriteSpriteFile(const std::vector<SprPicture>& p_Pictures,
                                          const SprWriteOptions& p_Options = {});
std::vector<std::uint8_t> WriteAnimationFile(const std::vector<SpwFrame>& p_Frames,
                                             const SprWriteOptions& p_Options = {});

// Reads a plain or run-length true-colour TGA of 24 or 32 bits, either row order (24-bit
// pixels are opaque); throws std::runtime_error on anything else or a truncated file.
SprPicture ReadTgaPicture(const std::vector<std::uint8_t>& p_Tga);

void SaveBytes(const std::string& p_Path, const std::vector<std::uint8_t>& p_Bytes);
std::vector<std::uint8_t> LoadBytes(const std::string& p_Path);

} // namespace tools

// Shots of the subtitles the dialogue service draws, and of the prints they are expected to be
// made of drawn straight through the game's fonts, for programs linking the game's modules with
// their fonts initialised. Two shots are equal when the same texts were printed in the same
// fonts, places and colours.
#pragma once

#include "framework/bitmap.h"
#include "framework/pixelformat.h"
#include "game/kernel/display.h"
#include "game/scene3d/voice_lines.h"
#include "game/text/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

// One print: the font, the text, the working surface's margins and alignments, the colour.
struct SubtitlePrint {
    std::string key, text;
    int left, right, top, bottom, horizontal, vertical;
    int r, g, b;
};

inline constexpr int SubtitleShotWidth = 320, SubtitleShotHeight = 120;
inline constexpr std::uint32_t SubtitleShotBackground = 0x405060; // neither black nor a line's colour

// A shot's surface: 32 bits, the background colour.
class SubtitleSurface : public CMemorySurface {
public:
    SubtitleSurface()
        : CMemorySurface(SubtitleShotWidth, SubtitleShotHeight, CPixelFormat().SetById(PIXFMT_X8R8G8B8)) {
        auto* pixels = reinterpret_cast<std::uint32_t*>(m_Pixels);
        std::fill(pixels, pixels + std::size_t(m_Pitch) * SubtitleShotHeight, SubtitleShotBackground);
    }
};

inline std::vector<std::uint32_t> ShotPixels(const CMemorySurface& p_Surface) {
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t(SubtitleShotWidth) * SubtitleShotHeight);
    for (int y = 0; y < SubtitleShotHeight; ++y)
        for (int x = 0; x < SubtitleShotWidth; ++x)
            pixels.push_back(reinterpret_cast<const std::uint32_t*>(
                                 p_Surface.m_Pixels)[std::size_t(y) * p_Surface.m_Pitch + x] &
                             0xFFFFFF);
    return pixels;
}

// What one presented frame shows of the subtitles.
inline std::vector<std::uint32_t> SubtitleShot() {
    SubtitleSurface surface;
    KelDial_DrawSubtitles(surface);
    return ShotPixels(surface);
}

// Nothing printed.
inline std::vector<std::uint32_t> EmptyShot() {
    return ShotPixels(SubtitleSurface());
}

// The prints drawn in order through the fonts; each must show. The fonts are the presentation's:
// a movie's player may be drawing subtitles on its own thread meanwhile.
inline std::vector<std::uint32_t> PrintsShot(const std::vector<SubtitlePrint>& p_Prints) {
    std::lock_guard lock(KelDisplay_PresentationMutex());
    SubtitleSurface surface;
    for (const SubtitlePrint& p : p_Prints) {
        const std::vector<std::uint32_t> before = ShotPixels(surface);
        KelFont_SetWorkingSurface(&surface, p.left, p.right, p.top, p.bottom, p.horizontal, p.vertical);
        KelFont_Print(p.key.c_str(), p.text.c_str(), p.r, p.g, p.b);
        EXPECT_NE(ShotPixels(surface), before) << "the print of \"" << p.text << "\" shows";
    }
    KelFont_SetWorkingSurface(nullptr, 0, 0, 0, 0, 0, 0);
    return ShotPixels(surface);
}

// A line printed with its shadow (black, a pixel left and lower), left-aligned at the bottom
// margin p_Bottom.
inline std::vector<SubtitlePrint> ShadowedLine(const std::string& p_Text, int p_Bottom, int p_R, int p_G,
                                               int p_B) {
    return {{"KelFont_Default", p_Text, 9, 11, 36, p_Bottom - 1, 0, 1, 0, 0, 0},
            {"KelFont_Default", p_Text, 10, 10, 35, p_Bottom, 0, 1, p_R, p_G, p_B}};
}

// The shared subtitle: a special one alone in its own font, centred higher up; another as the
// lowest shadowed line.
inline std::vector<SubtitlePrint> SharedSubtitle(const std::string& p_Text, int p_R, int p_G, int p_B,
                                                 bool p_Special) {
    if (p_Special) return {{"KelFont_Special", p_Text, 10, 10, 35, 25, 2, 1, p_R, p_G, p_B}};
    return ShadowedLine(p_Text, 5, p_R, p_G, p_B);
}

inline std::vector<SubtitlePrint> Prints(std::initializer_list<std::vector<SubtitlePrint>> p_Groups) {
    std::vector<SubtitlePrint> prints;
    for (const std::vector<SubtitlePrint>& group : p_Groups)
        prints.insert(prints.end(), group.begin(), group.end());
    return prints;
}

} // namespace testing_support

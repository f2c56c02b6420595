// Recording fakes of the cinematics mode's peers: a display with real DirectDraw surfaces (the
// back surface and the stretch surface), the sound service, the main-loop mode, the script's
// resume, the subtitle and the view's sprite banks.
#pragma once

#include "framework/directdraw.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace fake {

struct Subtitle {
    std::string text;
    std::int32_t red = 0, green = 0, blue = 0;
    bool special = false;
    bool operator==(const Subtitle&) const = default;
};

struct CinemaPeers {
    std::mutex mutex;
    std::vector<std::string> calls;  // every call but the flips and the subtitles
    std::vector<Subtitle> subtitles; // each set; a clear records an empty text
    int flips = 0;                   // presentations, from any thread
    int flipsOutsideTheMovie = 0;    // presentations while the main loop was in another mode
    std::int32_t mode = 3;
    std::map<std::pair<int, int>, std::string> dialogueTexts;
    // The display.
    platform::IDirectDraw4* draw = nullptr;
    platform::IDirectDrawSurface4* backSurface = nullptr;
    CDirectDrawSurface back;
    platform::IDirectDrawSurface4* stretchSurface = nullptr;
    std::unique_ptr<CDirectDrawSurface> stretch;
    std::int32_t depth = 32;

    std::vector<std::string> Calls();
    std::vector<Subtitle> Subtitles();
    int Flips();
    int FlipsOutsideTheMovie();
};
extern CinemaPeers cinema;

// A fresh display of a 640 x 480 back surface at 32 bits, every record cleared.
void ResetCinemaPeers();
// Releases the surfaces and DirectDraw.
void ReleaseCinemaPeers();
// The 0x00RRGGBB pixels of a 32-bit surface, row after row.
std::vector<std::uint32_t> Pixels(CBitmap& p_Surface);
// Fills a 32-bit surface with one value.
void Fill(CBitmap& p_Surface, std::uint32_t p_Value);

} // namespace fake

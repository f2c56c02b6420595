// One element of an interface page: a sprite (button, image, animation, slider) or a text zone,
// with its place, behaviour flags, sounds, own text and bubble text; it draws its frame, prints
// its text and draws the screen's one bubble.
#pragma once

#include "framework/clock.h"
#include "framework/cstring.h"

#include <cstdint>

// The clock of every interface animation, fade, bubble delay and cursor frame: elapsed is
// now - start + offset; Restart sets the offset to 0 and the start to now.
using KelInterfaceClock = CStopwatch;

// Longest texts the fields keep; a longer value keeps what fits.
constexpr int CElementInterface_TypeMax = 15;
constexpr int CElementInterface_FontMax = 127;
constexpr int CElementInterface_TexteMax = 4263;
constexpr int CElementInterface_BulleTextMax = 4095;

// An element without a "pos" line has this x.
constexpr std::int32_t CElementInterface_NoPosition = INT32_MIN;

// The bubble rectangle in screen pixels, inclusive.
struct CBulleRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CElementInterface {
public:
    CElementInterface();
    // Never frees spriteData: its owner is the page (the cache, or the page's FreeSpr).
    virtual ~CElementInterface() = default;
    CElementInterface(const CElementInterface&) = default;
    CElementInterface& operator=(const CElementInterface&) = default;

    // Every field to its default except the text colour and alignment, which carry over from
    // one description block to the next.
    void Reset();
    // Frame n at (x0, y0) on the current sprite target: the plain draw at a zoom of exactly 1.0,
    // else the scaled one. spriteData must be set.
    void Display(std::int32_t n);
    void SetPos(std::int32_t x, std::int32_t y);
    // Lays out and prints texte in the text box on the working surface.
    void DisplayText();
    // Once hovered for half a second: places the bubble near the mouse (right of it and above,
    // or left of it and below where that would leave the screen) and clear of the element's own
    // place (its "pos", else where its sprite stores it), lays its text out and draws
    // its background and bevelled frame around every line into the menu surface, wholly on the
    // screen (a text wider than the screen is laid out across the screen); sets bulleReady.
    void DisplayBulleFond();
    // Prints bulleText in the bubble drawn this frame, laid out as it was measured.
    void DisplayBulle();

    // The frame of the running animation: (elapsed - animPhase) / framePeriod, truncated; 0
    // when the period is not a positive finite number (an fps of 0 or below stays on frame 0).
    std::int32_t RunFrame() const;
    // A run from frame 0, and a run continued from frame f.
    void StartRun();
    void ContinueRun(std::int32_t f);

    CString type;
    std::int32_t x0, y0, x1, y1;
    std::int32_t width, height;
    std::int32_t xmin, xmax, ymin, ymax;
    std::int32_t spriteFileSize;
    CString nomspr;
    CString nomref;
    CString link;
    std::int32_t textTop, textLeft, textRight, textBottom;
    // Black and the codes 0 until a description block gives them.
    std::int32_t colorR = 0, colorG = 0, colorB = 0;
    std::int32_t alignH = 0, alignV = 0;
    CString font;
    CString texte;
    CString bulleText;
    std::uint8_t* spriteData;
    bool permanent;
    std::int32_t frame;
    std::int32_t frameCount;
    bool animating;
    bool selectable;
    bool clickable;
    bool hovered;
    bool clicked;
    bool bulle;
    bool text;
    bool displayed;
    bool loop;
    bool playOnce;
    float framePeriod;
    float zoom;
    float animPhase;
    KelInterfaceClock animClock;
    KelInterfaceClock hoverClock;
    CString soundOnClickUp;
    CString soundOnClickDown;

    // The one bubble of the screen: its rectangle (around all its lines), the box its text was
    // laid out in, and whether it was drawn in this frame.
    static CBulleRect bulleRect;
    static CBulleRect bulleBox;
    static bool bulleReady;
};

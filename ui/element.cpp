// One element of an interface page: defaults, drawing of its frame, its text and the bubble.
#include "ui/element.h"

#include "framework/draw2d.h"
#include "framework/fpconvert.h"
#include "game/display.h"
#include "game/input.h"
#include "media/sprite/kelspr.h"
#include "media/text/fonts.h"
#include "media/text/textmanager.h"
#include "ui/interface.h"

#include <cmath>

// One bubble is shared by every element. DisplayBulleFond fills bulleRect and sets bulleReady, and
// DisplayBulle reads both, so the background call must come first in a frame.
CBulleRect CElementInterface::bulleRect;
bool CElementInterface::bulleReady = false;

namespace {

constexpr double BulleDelay = 0.5;
constexpr std::uint32_t BulleFill = 0xff4b6074;
constexpr std::uint32_t BulleLight = 0xff94b0c9;
constexpr std::uint32_t BulleDark = 0xff354859;

// The framework's line between two points, clipped to the whole surface.
void Line(CBitmap& p_Surface, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
          std::uint32_t p_Colour) {
    DrawLine(p_Surface, CPixelPoint{x0, y0}, CPixelPoint{x1, y1}, p_Colour);
}

} // namespace

// Reset sets every field. hoverClock is restarted only here, because Reset restarts animClock but
// leaves hoverClock alone.
CElementInterface::CElementInterface() {
    Reset();
    hoverClock = KelInterfaceClock();
}

void CElementInterface::Reset() {
    type = nomspr = nomref = link = bulleText = texte = soundOnClickUp = soundOnClickDown = CString();
    // x0 alone takes the no-position marker; y0 and the bounds start at zero.
    x0 = CElementInterface_NoPosition;
    y0 = x1 = y1 = width = height = xmin = xmax = ymin = ymax = spriteFileSize = 0;
    textTop = textLeft = 1;
    // textRight and textBottom are coordinates; DisplayText turns them into margins from the right
    // and bottom edges, so these defaults give margins of zero.
    textRight = KelDisplay_GetWindowWidth();
    textBottom = KelDisplay_GetWindowHeight();
    font = "KelFont_Default";
    spriteData = nullptr;
    frame = frameCount = 0;
    animPhase = 0.0f;
    permanent = animating = hovered = clicked = bulle = text = loop = playOnce = false;
    selectable = clickable = displayed = true;
    framePeriod = 1.0f / 15.0f;
    zoom = 1.0f;
    animClock = KelInterfaceClock();
}

// Only a zoom of exactly 1.0 takes the plain draw; any other value, however close, goes through
// the zoom draw.
void CElementInterface::Display(std::int32_t n) {
    if (zoom == 1.0f)
        Spr_Aff(spriteData, &KelSpr_Target, x0, y0, n);
    else
        Spr_AffZoomFactor(spriteData, &KelSpr_Target, x0, y0, zoom, n);
}

void CElementInterface::SetPos(std::int32_t x, std::int32_t y) {
    x0 = x;
    y0 = y;
    x1 = CInterface_SaturatedAdd(x, width);
    y1 = CInterface_SaturatedAdd(y, height);
}

int CElementInterface::LoadSpr(const CString& p_Path, void* p_Buffer, std::size_t p_Size) {
    return Spr_Load(p_Path.c_str(), p_Buffer, p_Size);
}

std::int32_t CElementInterface::RunFrame() const {
    // A period that is zero, negative, NaN or infinite gives frame 0, as does a time before the
    // phase.
    if (!(framePeriod > 0.0f) || !std::isfinite(framePeriod)) return 0;
    // With a period of 1/15 and 0.4 elapsed since the phase, run is 6.0 and the frame is 6.
    const double run = (animClock.Elapsed() - double(animPhase)) / double(framePeriod);
    if (!(run > 0.0)) return 0;
    // Large counts stop at INT32_MAX before truncation, so the conversion stays in range.
    if (run >= 2147483647.0) return INT32_MAX;
    return TruncateToInt32(run);
}

void CElementInterface::StartRun() {
    animClock.Restart();
    animPhase = static_cast<float>(animClock.Elapsed());
}

void CElementInterface::ContinueRun(std::int32_t f) {
    // 0 x an infinite period would be NaN: an element that cannot run stays where it is.
    const bool runs = framePeriod > 0.0f && std::isfinite(framePeriod);
    // Moves the phase back by f periods so that RunFrame now gives about f: with a period of 1/15,
    // f = 3 and 2.0 elapsed, the phase becomes 1.8.
    animPhase = static_cast<float>(animClock.Elapsed() - (runs ? double(f) * double(framePeriod) : 0.0));
}

void CElementInterface::DisplayText() {
    const std::int32_t width = KelDisplay_GetWindowWidth();
    const std::int32_t height = KelDisplay_GetWindowHeight();
    KelFont_SetWorkingSurface(KelDisplay_GetDrawSurface(), textLeft, width - textRight, textTop,
                              height - textBottom, alignH, alignV);
    KelFont_Print(font, texte, colorR, colorG, colorB);
}

void CElementInterface::DisplayBulleFond() {
    // Until the hover has lasted the delay, bulleReady is cleared so DisplayBulle prints nothing.
    if (hoverClock.Elapsed() < BulleDelay) {
        bulleReady = false;
        return;
    }
    const std::int32_t width = KelDisplay_GetWindowWidth();
    const std::int32_t height = KelDisplay_GetWindowHeight();
    CBulleRect r;
    // The starting box sits 50 pixels right of the mouse and from 20 to 2 pixels above it, 20
    // pixels per character wide. The first laid-out line's box replaces it when printing gives
    // one.
    r.left = KelMouse_X + 50;
    r.top = KelMouse_Y - 20;
    r.bottom = KelMouse_Y - 2;
    r.right = r.left + 20 * bulleText.Length();
    KelFont_SetWorkingSurface(KelDisplay_GetDrawSurface(), r.left, width - r.right, r.top, height - r.bottom,
                              0, 1);
    // The bubble is one line: only the first laid-out line counts.
    CTextZoneList zones;
    platform::RECT line{};
    if (KelFont_Print("KelFont_Bulle", bulleText, zones) && zones.GetZone(0, &line))
        r = CBulleRect{line.left, line.top, line.right, line.bottom};
    // A box running past the window's right edge slides left: with a width of 640 and a right of
    // 700, both sides move 60 pixels left.
    if (r.right > width) {
        r.left += width - r.right;
        r.right = width;
    }
    bulleRect = r;

    CBitmap& s = Menu_Surface;
    // After the fill, the light lines run along the left and top, one and two pixels outside, and
    // the dark ones along the right and bottom, which gives a raised frame.
    FillRectangle(s, CPixelRect(r.left, r.top, r.right, r.bottom), BulleFill);
    Line(s, r.right, r.top, r.right, r.bottom - 1, BulleDark);
    Line(s, r.left - 2, r.top - 2, r.left - 2, r.bottom + 1, BulleLight);
    Line(s, r.left - 2, r.top - 2, r.right + 2, r.top - 2, BulleLight);
    Line(s, r.left - 1, r.top - 1, r.left - 1, r.bottom, BulleLight);
    Line(s, r.left - 1, r.top - 1, r.right + 1, r.top - 1, BulleLight);
    Line(s, r.left - 2, r.bottom + 1, r.right + 2, r.bottom + 1, BulleDark);
    Line(s, r.right + 2, r.bottom + 1, r.right + 2, r.top - 2, BulleDark);
    Line(s, r.left - 1, r.bottom, r.right + 1, r.bottom, BulleDark);
    Line(s, r.right + 1, r.bottom, r.right + 1, r.top - 1, BulleDark);
    bulleReady = true;
}

void CElementInterface::DisplayBulle() {
    if (!bulleReady) return;
    // The bubble's text goes into the same box that the background call stored.
    KelFont_SetWorkingSurface(KelDisplay_GetDrawSurface(), bulleRect.left,
                              KelDisplay_GetWindowWidth() - bulleRect.right, bulleRect.top,
                              KelDisplay_GetWindowHeight() - bulleRect.bottom, 0, 1);
    KelFont_Print("KelFont_Bulle", bulleText);
}

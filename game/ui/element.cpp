// One element of an interface page: defaults, drawing of its frame, its text and the bubble.
#include "game/ui/element.h"

#include "framework/draw2d.h"
#include "framework/fpconvert.h"
#include "game/kernel/display.h"
#include "game/kernel/input.h"
#include "game/sprite/kelspr.h"
#include "game/text/fonts.h"
#include "game/ui/interface.h"
#include "media/sprite/sprlib.h"
#include "media/text/textmanager.h"

#include <algorithm>
#include <cmath>

CBulleRect CElementInterface::bulleRect;
CBulleRect CElementInterface::bulleBox;
bool CElementInterface::bulleReady = false;

namespace {

constexpr double BulleDelay = 0.5;
constexpr std::uint32_t BulleFill = 0xff4b6074;
constexpr std::uint32_t BulleLight = 0xff94b0c9;
constexpr std::uint32_t BulleDark = 0xff354859;

// The bubble lies this far right of the mouse. Its bevelled frame reaches two pixels left of,
// above and right of its fill, and one below it.
constexpr std::int32_t BulleGap = 50;
constexpr std::int32_t BulleFrame = 2, BulleFrameBelow = 1;

struct BulleOffset {
    std::int32_t dx = 0, dy = 0;
};

// How far a bubble measured right of and above the mouse moves so that its frame lies wholly on
// the screen: one that passes the right edge goes to the left of the mouse, as far from it as it
// was, one that passes the top goes below it; what still does not fit is pushed back from the
// edge it passes (the left and top edges win over the right and bottom ones).
BulleOffset PlaceBulle(const CBulleRect& p_Fill, std::int32_t p_MouseX, std::int32_t p_MouseY,
                       std::int32_t p_Width, std::int32_t p_Height) {
    BulleOffset o;
    if (p_Fill.right + BulleFrame > p_Width - 1) o.dx = p_MouseX - BulleGap - p_Fill.right;
    o.dx = std::min(o.dx, p_Width - 1 - BulleFrame - p_Fill.right);
    o.dx = std::max(o.dx, BulleFrame - p_Fill.left);
    if (p_Fill.top - BulleFrame < 0) o.dy = p_MouseY + 2 - p_Fill.top;
    o.dy = std::min(o.dy, p_Height - 1 - BulleFrameBelow - p_Fill.bottom);
    o.dy = std::max(o.dy, BulleFrame - p_Fill.top);
    return o;
}

// Whether the bubble's fill, moved by the offset, has its frame over the rectangle (right and
// bottom edges excluded).
bool FrameMeets(const CBulleRect& p_Fill, const BulleOffset& p_Offset, const CBulleRect& p_Rect) {
    return p_Fill.left + p_Offset.dx - BulleFrame < p_Rect.right &&
           p_Fill.right + p_Offset.dx + BulleFrame >= p_Rect.left &&
           p_Fill.top + p_Offset.dy - BulleFrame < p_Rect.bottom &&
           p_Fill.bottom + p_Offset.dy + BulleFrameBelow >= p_Rect.top;
}

// A bubble beside the mouse that would lie over its own element (a wide button hovered far from
// its edge), whose label it would hide: moved clear of the element on the side it was placed, else
// above the element or, where the top is too near, below it, while the screen holds it there.
BulleOffset ClearOfElement(const CBulleRect& p_Fill, BulleOffset p_Offset, const CBulleRect& p_Element,
                           std::int32_t p_Width, std::int32_t p_Height) {
    if (!FrameMeets(p_Fill, p_Offset, p_Element)) return p_Offset;
    const bool leftOfMouse = p_Offset.dx < 0;
    BulleOffset side = p_Offset;
    side.dx = leftOfMouse ? p_Element.left - 1 - BulleFrame - p_Fill.right
                          : p_Element.right + BulleFrame - p_Fill.left;
    if (p_Fill.left + side.dx - BulleFrame >= 0 && p_Fill.right + side.dx + BulleFrame <= p_Width - 1)
        return side;
    BulleOffset above = p_Offset;
    above.dy = p_Element.top - 1 - BulleFrameBelow - p_Fill.bottom;
    if (p_Fill.top + above.dy - BulleFrame >= 0) return above;
    BulleOffset below = p_Offset;
    below.dy = p_Element.bottom + BulleFrame - p_Fill.top;
    if (p_Fill.bottom + below.dy + BulleFrameBelow <= p_Height - 1) return below;
    return p_Offset;
}

// Where the element lies on the screen (right and bottom excluded): its sprite where it is drawn,
// at its "pos" or, for an element without one, at the place the sprite stores, as large as its
// zoom draws it; else its "pos" rectangle. False when neither is known or it is empty.
bool ScreenPlace(const CElementInterface& e, CBulleRect& p_Place) {
    SprRect drawn{};
    if (e.spriteData && Spr_Getz(e.spriteData, 0, e.x0, e.y0, &drawn) == 1) {
        const bool scaled = e.zoom != 1.0f;
        const std::int32_t w = scaled ? TruncateToInt32(double(drawn.Width) * double(e.zoom)) : drawn.Width;
        const std::int32_t h = scaled ? TruncateToInt32(double(drawn.Height) * double(e.zoom)) : drawn.Height;
        p_Place = CBulleRect{drawn.X, drawn.Y, CInterface_SaturatedAdd(drawn.X, w),
                             CInterface_SaturatedAdd(drawn.Y, h)};
    } else if (e.x0 != CElementInterface_NoPosition) {
        p_Place = CBulleRect{e.x0, e.y0, e.x1, e.y1};
    } else {
        return false;
    }
    return p_Place.right > p_Place.left && p_Place.bottom > p_Place.top;
}

// The framework's line between two points, clipped to the whole surface.
void Line(CBitmap& p_Surface, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
          std::uint32_t p_Colour) {
    DrawLine(p_Surface, CPixelPoint{x0, y0}, CPixelPoint{x1, y1}, p_Colour);
}

} // namespace

CElementInterface::CElementInterface() {
    Reset();
    hoverClock = KelInterfaceClock();
}

void CElementInterface::Reset() {
    type = nomspr = nomref = link = bulleText = texte = soundOnClickUp = soundOnClickDown = CString();
    x0 = CElementInterface_NoPosition;
    y0 = x1 = y1 = width = height = xmin = xmax = ymin = ymax = spriteFileSize = 0;
    textTop = textLeft = 1;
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

std::int32_t CElementInterface::RunFrame() const {
    if (!(framePeriod > 0.0f) || !std::isfinite(framePeriod)) return 0;
    const double run = (animClock.Elapsed() - double(animPhase)) / double(framePeriod);
    if (!(run > 0.0)) return 0;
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
    animPhase = static_cast<float>(animClock.Elapsed() - (runs ? double(f) * double(framePeriod) : 0.0));
}

void CElementInterface::DisplayText() {
    const std::int32_t width = KelDisplay_GetWindowWidth();
    const std::int32_t height = KelDisplay_GetWindowHeight();
    KelFont_SetWorkingSurface(KelDisplay_GetDrawSurface(), textLeft, width - textRight, textTop,
                              height - textBottom, alignH, alignV);
    KelFont_Print(font, texte, colorR, colorG, colorB);
}

namespace {

// Lays the bubble's text out bottom-aligned in the box (margins from the window's edges) and
// gives the rectangle around all its lines; false when the layout fails.
bool LayOutBulle(const CString& p_Text, const CBulleRect& p_Box, std::int32_t p_Width, std::int32_t p_Height,
                 CBulleRect& p_Lines) {
    KelFont_SetWorkingSurface(KelDisplay_GetDrawSurface(), p_Box.left, p_Width - p_Box.right, p_Box.top,
                              p_Height - p_Box.bottom, 0, 1);
    CTextZoneList zones;
    platform::RECT line{};
    if (!KelFont_Print("KelFont_Bulle", p_Text, zones) || !zones.GetZone(0, &line)) return false;
    p_Lines = CBulleRect{line.left, line.top, line.right, line.bottom};
    for (int i = 1; zones.GetZone(i, &line); ++i) {
        p_Lines.left = std::min<std::int32_t>(p_Lines.left, line.left);
        p_Lines.top = std::min<std::int32_t>(p_Lines.top, line.top);
        p_Lines.right = std::max<std::int32_t>(p_Lines.right, line.right);
        p_Lines.bottom = std::max<std::int32_t>(p_Lines.bottom, line.bottom);
    }
    return true;
}

} // namespace

void CElementInterface::DisplayBulleFond() {
    // A bubble without a text would be an empty frame.
    if (hoverClock.Elapsed() < BulleDelay || bulleText.Length() == 0) {
        bulleReady = false;
        return;
    }
    const std::int32_t width = KelDisplay_GetWindowWidth();
    const std::int32_t height = KelDisplay_GetWindowHeight();
    const std::int32_t mx = KelMouse_X, my = KelMouse_Y;
    CBulleRect r;
    r.left = mx + BulleGap;
    r.top = my - 20;
    r.bottom = my - 2;
    r.right = r.left + 20 * bulleText.Length();
    // The text is laid out once, in this box; DisplayBulle prints it in the same box, moved as
    // the frame moves, so that the lines printed are the lines framed.
    CBulleRect box = r;
    CBulleRect lines;
    if (LayOutBulle(bulleText, box, width, height, lines)) {
        r = lines;
        if (r.right - r.left + 1 + 2 * BulleFrame > width) {
            // Wider than the screen with its frame: laid out again across the screen.
            box.left = BulleFrame;
            box.right = width - 1 - BulleFrame;
            if (LayOutBulle(bulleText, box, width, height, lines)) r = lines;
        }
    }
    BulleOffset o = PlaceBulle(r, mx, my, width, height);
    if (CBulleRect place; ScreenPlace(*this, place)) o = ClearOfElement(r, o, place, width, height);
    for (CBulleRect* moved : {&box, &r}) {
        moved->left += o.dx;
        moved->right += o.dx;
        moved->top += o.dy;
        moved->bottom += o.dy;
    }
    bulleRect = r;
    bulleBox = box;

    CBitmap& s = Menu_Surface;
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
    KelFont_SetWorkingSurface(KelDisplay_GetDrawSurface(), bulleBox.left,
                              KelDisplay_GetWindowWidth() - bulleBox.right, bulleBox.top,
                              KelDisplay_GetWindowHeight() - bulleBox.bottom, 0, 1);
    KelFont_Print("KelFont_Bulle", bulleText);
}

// The game's sprite banks: sprite files loaded once and named by their file name, drawn by
// number, position and opacity on the one sprite target; and the start of the sprite library
// with the pixel format of that target's surface, every open bank prepared for it.
#pragma once

#include "framework/bitmap.h"
#include "framework/cstring.h"
#include "framework/pixelrect.h"
#include "media/sprite/sprlib.h"

#include <cstdint>

// The target of every sprite draw: the surface last given to KelSpr_SetSurface, whole.
extern SprTarget KelSpr_Target;
// Set once Spr_InitGDI succeeded; cleared, the next KelSpr_SetSurface starts the library again.
extern bool KelSpr_LibraryStarted;

// Sets the target from the working surface (locked for the while) and follows the display's
// changes of mode from then on (KelDisplay_AddModeChangeHandler).
void KelSpr_MainInit();
// Frees every bank; unloads the library when it was started; leaves the display's changes.
void KelSpr_MainClose();

// Makes the surface the target; starts the library first when it is not started (a failure
// is fatal, error text 1). A start on other channel masks than the last one makes every open
// bank stale: each is read again from its file, prepared for the new masks under the same
// handle, at its next use (a draw, a check, an open), once; a bank that cannot be read again is
// closed (logged). The display's change to another format restarts the library so at once, on
// that format's masks.
void KelSpr_SetSurface(CBitmap* p_Surface);

// Loads a sprite file once; returns its name as the bank handle, or "" when the file is
// missing or cannot be read as a sprite file (a bank whose load failed is not kept).
CString KelSpr_OpenBank(const CString& p_Name);
// The bank of p_Name for a holder of p_Held: p_Held closed when there is one, then p_Name
// opened as KelSpr_OpenBank does, its file read again.
CString KelSpr_ReopenBank(const CString& p_Held, const CString& p_Name);
// Frees the bank; an unknown name does nothing.
void KelSpr_CloseBank(const CString& p_Name);

// Draws sprite n with its top-left corner at (x, y): nothing for an opacity of 0 or less,
// opaque from 1 on, else translucent at level trunc(opacity x 31). x = SPR_STORED_POSITION
// draws at the position stored in the sprite. A bad handle, bank or number is logged.
void KelSpr_Aff(const CString& p_Bank, std::int32_t n, std::int32_t x, std::int32_t y, float p_Opacity);
// The same with (x, y) as the sprite's centre.
void KelSpr_AffCentre(const CString& p_Bank, std::int32_t n, std::int32_t x, std::int32_t y, float p_Opacity);
// Sprites drawn since the start (by KelSpr_Aff and KelSpr_AffCentre).
std::int64_t KelSpr_GetDrawCount();
// Starts bounding the sprites drawn from now on.
void KelSpr_ResetDrawnArea();
// The rectangle (inclusive, in target pixels, unclipped) bounding the sprites drawn since
// KelSpr_ResetDrawnArea, p_Any false when none was; false when one was drawn at its stored
// position, whose place is not known here.
bool KelSpr_GetDrawnArea(CPixelRect& p_Area, bool& p_Any);
// The bank is loaded and 0 <= n < its sprite count. Logs nothing.
bool KelSpr_IsValid(const CString& p_Bank, std::int32_t n);
// The screen point lies on a drawn pixel of sprite n drawn at (x, y).
struct KelSpr_Point {
    std::int32_t x, y;
};
bool KelSpr_Collision(const CString& p_Bank, std::int32_t n, std::int32_t x, std::int32_t y,
                      KelSpr_Point p_Point);

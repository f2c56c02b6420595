// The page engine: sprite loading and measuring, drawing by kind, hit tests, clicks, sliders.
#include "game/ui/interface.h"

#include "framework/dxinput.h"
#include "framework/fpconvert.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/log.h"
#include "game/sprite/kelspr.h"
#include "game/ui/interface_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Display locks this surface, draws every element frame and the bubble frame into it, then unlocks
// it before moving the sprite target to the working surface.
CMemorySurface Menu_Surface;

CString Menu_LoadDesc(const CString& p_Name) {
    return KelFile_GetMenuDescPath(p_Name + ".kel");
}

CString Menu_SprPath(const CString& p_Name) {
    return KelFile_GetMenuSprPath(p_Name + ".spr");
}

// Adding in 64 bits keeps the sum exact before the clamp: INT32_MAX + 10 gives INT32_MAX instead
// of wrapping to a negative number.
std::int32_t CInterface_SaturatedAdd(std::int32_t p_A, std::int32_t p_B) {
    const std::int64_t sum = std::int64_t(p_A) + p_B;
    return std::int32_t(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

namespace {

// Compares the element's type with a kind name; every drawing and click rule below is chosen by
// these names.
bool Is(const CElementInterface& p_Element, const char* p_Kind) {
    return p_Element.type == p_Kind;
}

// The name goes into a "(PlaySound = name)" command run by the interpreter; an empty name plays
// nothing, and snprintf cuts a name too long for the buffer.
void PlaySound(const CString& p_Sound) {
    if (p_Sound.IsEmpty()) return;
    char command[CElementInterface_BulleTextMax + 32];
    std::snprintf(command, sizeof command, "(PlaySound = %s)", p_Sound.c_str());
    RunOneCommand(command, 0);
}

// The run frame of an animation: advanced, stopped at its end, restarted when it loops.
void Advance(CElementInterface& e) {
    // With a frame period of 0.1 and 8 frames, a run time of 0.85 gives frame 8, which ends the
    // run: frame 0 and stopped, or a fresh run from 0 when loop is on.
    if (!e.animating) return;
    e.frame = e.RunFrame();
    if (e.frame >= e.frameCount) {
        e.frame = 0;
        e.animating = false;
        if (e.loop) {
            e.animating = true;
            e.StartRun();
        }
    }
}

// A save's thumbnail is written by the game, not shipped with it: it may be missing or damaged.
bool IsSaveThumbnail(const CElementInterface& p_Element) {
    // Only the first five characters are compared, so any sprite under the save directory counts
    // as a thumbnail.
    return std::strncmp(p_Element.nomspr.c_str(), "save\\", 5) == 0;
}

// The kind of the element's sprite file, for the bound it is read within.
platform::FileKind SpriteKind(const CElementInterface& p_Element) {
    return IsSaveThumbnail(p_Element) ? platform::FileKind::Thumbnail : platform::FileKind::MenuSprite;
}

// What the sprite reader's result means, for the player: 3 a file that does not read whole (too
// large for its kind, with its size), 4 one whose structure leaves its bytes.
std::string SprLoadProblem(const CInterface_SpriteRead& p_Read) {
    if (p_Read.result == 4) return "damaged (a count or an offset outside the file)";
    if (p_Read.result == 3) return p_Read.problem;
    // Any other reader result is shown as its number.
    return "error " + std::to_string(p_Read.result);
}

// Tells why the element's sprite file was not read, as the game goes on: a thumbnail that is
// missing, does not open or cannot be drawn is logged, named by its own file (the save it shows is
// there), and stays an empty picture; any other sprite is data the page cannot do without, and
// ends the game naming the file. True when the game goes on.
bool TellUnread(const CElementInterface& p_Element, const CString& p_Path,
                const CInterface_SpriteRead& p_Read, const char* p_Function) {
    const bool thumbnail = IsSaveThumbnail(p_Element);
    if (!p_Read.opened) {
        if (thumbnail && p_Read.missing)
            KelError_Log("la vignette %s de la sauvegarde %s n'existe pas", p_Path.c_str(),
                         p_Element.nomspr.c_str());
        else if (thumbnail)
            KelError_Log("la vignette %s de la sauvegarde %s ne s'ouvre pas : %s", p_Path.c_str(),
                         p_Element.nomspr.c_str(), p_Read.problem.c_str());
        else
            KelError_Quit("%s : le fichier SPR %s ne s'ouvre pas : %s", p_Function, p_Path.c_str(),
                          p_Read.problem.c_str());
        // A sprite that is not a thumbnail has already ended the game above, so false is returned
        // only for it.
        return thumbnail;
    }
    // The file opened but did not load: a permanent thumbnail ends the game like any other sprite.
    if (p_Element.permanent || !thumbnail) {
        KelError_Quit("%s : imposible de charger le SPR permanent %s : %s", p_Function, p_Path.c_str(),
                      SprLoadProblem(p_Read).c_str());
        return false;
    }
    KelError_Log("%s : SPR %s illisible (%s), image laissée vide", p_Function, p_Path.c_str(),
                 SprLoadProblem(p_Read).c_str());
    return true;
}

} // namespace

// Width and height come from frame 0; x1 and y1 are then recomputed from them, replacing the
// values read from the "pos" line. A slider starts on its last frame, and a lock button that is
// neither clickable nor selectable shows its last frame.
void CInterface::Measure(CElementInterface& e) {
    std::int32_t size[2] = {0, 0};
    Spr_Gett(e.spriteData, 0, size);
    e.width = size[0];
    e.height = size[1];
    e.x1 = CInterface_SaturatedAdd(e.x0, e.width);
    e.y1 = CInterface_SaturatedAdd(e.y0, e.height);
    e.frameCount = Spr_GetNb(e.spriteData);
    e.frame = Is(e, "SLIDER") ? e.frameCount - 1 : 0;
    if ((Is(e, "BT_LOCK") || Is(e, "BT_LOCK1")) && !e.clickable && !e.selectable) e.frame = e.frameCount - 1;
}

// The mouse is tested against the current frame placed at (x0, y0); an element without sprite data
// is never hit.
bool CInterface::Hit(const CElementInterface& e) const {
    if (!e.spriteData) return false;
    const std::int32_t point[2] = {KelMouse_X, KelMouse_Y};
    return Spr_Collision(e.spriteData, point, e.x0, e.y0, e.frame) == 1;
}

void CInterface::FirstLoadSpr() {
    for (CElementInterface& e : elements) {
        if (e.spriteFileSize <= 0 || !e.permanent) continue;
        const CString path = Menu_SprPath(e.nomspr);
        const CInterface_SpriteRead read = CInterface_ReadSprite(path, SpriteKind(e));
        if (read.result != 0) {
            KelError_Quit("CInterface.FirstLoadSpr() : imposible de charger le SPR permanent %s : %s",
                          path.c_str(), SprLoadProblem(read).c_str());
            return;
        }
        CInterfaceSpr& entry = sprCache.emplace_back();
        entry.name = e.nomspr;
        entry.data = read.data;
        e.spriteData = entry.data;
        e.spriteFileSize = read.size;
        Measure(e);
    }
}

void CInterface::ReloadSpr() {
    for (CElementInterface& e : elements) {
        // A non-permanent element already loaded is skipped; a permanent one is always checked
        // against its file.
        if (!e.permanent && e.spriteData) continue;
        // An element without a sprite (a text zone) has none to look for.
        if (e.nomspr.IsEmpty()) continue;
        const CString path = Menu_SprPath(e.nomspr);
        if (e.permanent) {
            // Read again only when its file is another (that of another width) or has changed size.
            std::int32_t size = 0;
            if (CInterface_SpriteFileSize(path, size) && size == e.spriteFileSize) continue;
        } else {
            KelDebug_Log(" on cherche le fichier SPR %s", path.c_str());
        }
        const CInterface_SpriteRead read = CInterface_ReadSprite(path, SpriteKind(e));
        if (read.result != 0) {
            // False means the game was ended, so no further element is loaded.
            if (!TellUnread(e, path, read, "CInterface.ReloadSpr()")) return;
            continue;
        }
        e.spriteFileSize = read.size;
        if (!e.permanent) {
            e.spriteData = read.data;
        } else {
            // The entry is found by the data pointer the element holds; the old data is freed only
            // after the entry's slot is found, and the element is repointed to the new data.
            CInterfaceSpr* entry = nullptr;
            for (CInterfaceSpr& s : sprCache)
                if (e.spriteData && s.data == e.spriteData) entry = &s;
            if (!entry) {
                // A permanent element whose file was missing at start-up gets its entry now.
                entry = &sprCache.emplace_back();
                entry->name = e.nomspr;
            }
            std::free(entry->data);
            entry->data = read.data;
            e.spriteData = entry->data;
        }
        // Only an element whose width is still 0 is measured, so a re-read permanent sprite keeps
        // its earlier size and frame.
        if (e.width == 0) Measure(e);
    }
}

// Permanent data stays in the cache; the null pointer makes ReloadSpr read the file again next
// time.
void CInterface::FreeSpr() {
    for (CElementInterface& e : elements) {
        if (e.permanent || !e.spriteData) continue;
        std::free(e.spriteData);
        e.spriteData = nullptr;
    }
}

void CInterface::Display() {
    // Cleared each frame so a bubble is drawn only for an element hovered in this frame.
    bulleElement = nullptr;
    KelDisplay_LockSurfaceObject(Menu_Surface);
    KelSpr_SetSurface(&Menu_Surface);
    // Bit 0 of the current buttons is the left button, used for the pressed frames of BT_ANIME and
    // BT_LOCK.
    const bool leftDown = DXMouseButtons.current & 1;
    for (CElementInterface& e : elements) {
        // Text kinds have no sprite here; DisplayTexts prints them.
        if (Is(e, "ZONE_TEXT") || Is(e, "CLICK_TEXT")) continue;
        if (!e.displayed) {
            e.animating = false;
            continue;
        }
        // A missing sprite is logged once: the element is hidden so later frames skip it.
        if (!e.spriteData) {
            KelError_Log("Il manque %s %s %d", e.nomref.c_str(), e.type.c_str(), 0);
            e.displayed = false;
            continue;
        }
        // A hovered, unclicked, idle BT_IMG_ANIME shows frame 1; otherwise the current frame is
        // drawn, a click keeps it animating and the run advances.
        if (Is(e, "IMG_ANIME") || Is(e, "BT_IMG_ANIME")) {
            if (e.loop) e.animating = true;
            if (Is(e, "BT_IMG_ANIME") && e.hovered && !e.clicked && !e.animating) {
                e.Display(1);
                continue;
            }
            e.Display(e.frame);
            if (e.clicked) e.animating = true;
            Advance(e);
        } else if (Is(e, "BT_ANIME2")) {
            if (!e.hovered) {
                e.Display(0);
                continue;
            }
            e.animating = true;
            e.Display(e.frame);
            // A hovered BT_ANIME2 cycles its frames but never shows frame 0: with 4 frames, run
            // frame 6 gives 2 and run frame 8 gives 0, shown as 1.
            e.frame = e.frameCount > 0 ? e.RunFrame() % e.frameCount : 0;
            if (e.frame == 0) e.frame = 1;
        } else if (Is(e, "BT_ANIME")) {
            // Frames by state: 1 hovered, 2 pressed on a clickable one, 0 idle, and 3 idle when it
            // is not selectable and has more than 3 frames.
            if (e.hovered)
                e.Display(leftDown && e.clickable ? 2 : 1);
            else
                e.Display(e.selectable || e.frameCount <= 3 ? 0 : 3);
        } else if (Is(e, "BT_LOCK")) {
            e.Display(e.clicked && leftDown ? 1 : e.frame);
        } else {
            e.Display(e.frame);
        }
    }
    // The first displayed, hovered element with a bubble in list order gets the bubble; bullesOn
    // only decides whether it is drawn.
    for (CElementInterface& e : elements) {
        if (e.displayed && e.bulle && e.hovered) {
            bulleElement = &e;
            break;
        }
    }
    if (bullesOn && bulleElement) bulleElement->DisplayBulleFond();
    KelDisplay_UnlockSurfaceObject(Menu_Surface);
    CBitmap* working = KelDisplay_GetWorkingSurface();
    KelDisplay_LockSurfaceObject(*working);
    KelSpr_SetSurface(working);
    KelDisplay_UnlockSurfaceObject(*working);
}

void CInterface::DisplayTexts() {
    for (CElementInterface& e : elements)
        if (e.displayed && e.text) e.DisplayText();
}

CElementInterface* CInterface::GetHovered() {
    for (std::size_t i = 0; i < elements.size(); ++i) {
        CElementInterface& e = elements[i];
        // A BT_LOCK is never hovered. Elements before the hit one are cleared by the loop itself,
        // and those after it by the inner loop, so at most one element is hovered.
        if (!e.displayed || !e.selectable || Is(e, "BT_LOCK")) continue;
        if (!Hit(e)) {
            e.hovered = false;
            continue;
        }
        // The hover clock restarts only on entering the element, which starts the bubble's
        // half-second delay.
        if (!e.hovered) e.hoverClock.Restart();
        if (Is(e, "BT_ANIME2")) {
            if (!e.animating) {
                e.StartRun();
                e.animating = true;
            }
            // On entering, the run continues from the frame already shown instead of jumping back.
            if (!e.hovered) e.ContinueRun(e.frame);
        }
        e.hovered = true;
        for (std::size_t j = i + 1; j < elements.size(); ++j)
            elements[j].hovered = false;
        return &e;
    }
    return nullptr;
}

// Elements after the returned one keep their click mark; ClearClicked drops all of them.
CElementInterface* CInterface::PressedElement() {
    for (CElementInterface& e : elements) {
        if (!e.displayed || !e.clickable) continue;
        if (Hit(e)) {
            e.clicked = true;
            return &e;
        }
        e.clicked = false;
    }
    return nullptr;
}

CElementInterface* CInterface::GetClicked() {
    // Acts only on the frame the button is released: a click flag without the button still held.
    if (KelMouse_LeftHeld || !KelMouse_LeftClick) return nullptr;
    if (CElementInterface* hit = PressedElement()) {
        CElementInterface& e = *hit;
        if (Is(e, "IMG_ANIME") || Is(e, "BT_IMG_ANIME")) {
            // An image animation starts a run only from frame 0, so a click during a run does not
            // restart it.
            if (e.frame == 0) e.StartRun();
        } else if (Is(e, "BT_ANIME2")) {
            e.frame = 0;
        } else if (Is(e, "BT_LOCK")) {
            // BT_LOCK toggles between frames 0 and 2; BT_LOCK1 steps through all its frames, with
            // 3 frames going 0, 1, 2, 0.
            e.frame = e.frame == 2 ? 0 : 2;
        } else if (Is(e, "BT_LOCK1")) {
            e.frame = e.frame == e.frameCount - 1 ? 0 : e.frame + 1;
        }
        if (!e.link.IsEmpty() && !Is(e, "CLICK_TEXT")) {
            CElementInterface* other = FindElement(e.link);
            if (!other) {
                KelError_Quit("lien dans sprite %s inconnu : %s", e.nomref.c_str(), e.link.c_str());
                return nullptr;
            }
            // The clicked element is disabled on frame 2 and its link enabled on frame 0, so two
            // elements that name each other alternate; an unknown link ends the game.
            e.frame = 2;
            e.selectable = e.clickable = false;
            other->frame = 0;
            other->selectable = other->clickable = true;
        }
        PlaySound(e.soundOnClickUp);
        return &e;
    }
    return nullptr;
}

CElementInterface* CInterface::UpdateSliders() {
    if (!KelMouse_LeftHeld) return nullptr;
    if (CElementInterface* hit = PressedElement()) {
        CElementInterface& e = *hit;
        if (Is(e, "IMG_ANIME") && e.frame == 0) e.StartRun();
        if (Is(e, "SLIDER")) {
            std::int32_t lo = 0, hi = 0, v = 0;
            bool follows = true;
            // The x bounds are used when both are non-zero, else the y bounds; with neither pair
            // the slider does not follow the mouse.
            if (e.xmin != 0 && e.xmax != 0) {
                lo = e.xmin, hi = e.xmax, v = KelMouse_X;
            } else if (e.ymin != 0 && e.ymax != 0) {
                lo = e.ymin, hi = e.ymax, v = KelMouse_Y;
            } else {
                follows = false;
            }
            if (follows) {
                const std::int32_t window = KelDisplay_GetWindowWidth();
                // Bounds are scaled to the window width. With xmin 100, xmax 900 at width 800, l
                // is 78 and h is 703; a mouse at 390 with 5 frames gives (390 - 78) * 5 / 625 = 2.
                const double scale = window == 640 ? 0.625 : window == 800 ? 0.78125 : 1.0;
                const std::int64_t l = TruncateToInt32(lo * scale), h = TruncateToInt32(hi * scale);
                const std::int32_t last = std::max(e.frameCount - 1, 0);
                if (v < l) {
                    e.frame = 0;
                } else if (v > h) {
                    e.frame = last;
                } else if (h == l) {
                    // Equal bounds with the mouse on them: no span to divide.
                    e.frame = 0;
                } else {
                    // At the upper bound f equals frameCount, so the clamp keeps it on the last
                    // frame.
                    const std::int64_t f = (std::int64_t(v) - l) * e.frameCount / (h - l);
                    e.frame = std::int32_t(std::clamp<std::int64_t>(f, 0, last));
                }
            }
        }
        PlaySound(e.soundOnClickDown);
        return &e;
    }
    return nullptr;
}

// Drops every click mark, including those PressedElement leaves on elements after the one it
// returns.
void CInterface::ClearClicked() {
    for (CElementInterface& e : elements)
        e.clicked = false;
}

CElementInterface* CInterface::FindElement(const CString& p_Name) {
    for (CElementInterface& e : elements)
        if (e.nomref == p_Name) return &e;
    return nullptr;
}

CElementInterface* CInterface::FindElementBySpr(const CString& p_Name) {
    for (CElementInterface& e : elements)
        if (e.nomspr == p_Name) return &e;
    return nullptr;
}

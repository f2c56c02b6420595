// The menu pages' handlers: the start page with its five game slots, the game menu, the load
// page with its save list, the save confirmation and the credits.
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/save.h"
#include "game/kernel/sujet.h"
#include "game/puzzles/couvercle.h"
#include "game/sound/sound.h"
#include "game/text/fonts.h"
#include "game/ui/menu.h"
#include "game/ui/menu_internal.h"
#include "game/ui/ui_testing.h"
#include "game/warp/warp.h"
#include "game/warp/warpview.h"
#include "platform/file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

// Each row of the load list is a pair at the same index: the save's header text and the file path.
// P_LoadListe fills them, and "..." marks a row without a save.
CString Menu_LoadListText[Menu_LoadListSize];
CString Menu_LoadListFile[Menu_LoadListSize];
// Menu_LoadListPos is the slider's group number. The six rows shown start at entry RowsPerGroup *
// Menu_LoadListPos, so group 1 shows entries 5 to 10.
std::int32_t Menu_LoadListCount = 0;
std::int32_t Menu_LoadListPos = 0;
// The credits background on show, from 1 to 10. Menu_CreditSwitch flips on every credits step, so
// the background changes only on every second step.
std::int32_t Menu_CreditBackground = 1;
bool Menu_CreditSwitch = false;

namespace {

// Six rows are shown but a group is five entries, so the last row of one group is the first row of
// the next.
constexpr int LoadRows = 6;
constexpr int RowsPerGroup = 5;
// A credits step comes when this many seconds have passed on the timing clock since its recorded
// phase, or earlier on a click.
constexpr double CreditStepSeconds = 3.0;

// The load list's layout for the window width: kept from the last width it knew.
struct ListLayout {
    // All zero until SetLayout meets one of its three widths. Any other width leaves the values it
    // had before.
    std::int32_t textReference = 0, textLeft = 0, textTop = 0, rowStep = 0, thumbTop = 0, thumbLeft = 0;
};
ListLayout Layout;

// Times the credits' steps when the page lacks the background that would.
KelInterfaceClock CreditFallbackClock;
// The fallback clock's elapsed time at the last credits step. P_Credit compares the clock against
// it, as it does with a background's animPhase.
float CreditFallbackPhase = 0.0f;
// Names of credit elements whose broken link has already been logged. Without it the same line
// would be logged on every step of the chain.
std::set<std::string> CreditLinksLogged;

// False for a null element, so callers can pass GetClicked's result unchecked.
bool Named(const CElementInterface* p_Element, const char* p_Name) {
    return p_Element && p_Element->nomref == p_Name;
}

// A list entry; groups past the list's end read as rows without a save.
const CString& Entry(const CString (&p_List)[Menu_LoadListSize], std::int32_t p_Index) {
    // A static "..." stands in for an index out of range, so the returned reference stays valid.
    // Callers compare against "..." to skip empty rows.
    static const CString none = "...";
    return p_Index >= 0 && p_Index < Menu_LoadListSize ? p_List[p_Index] : none;
}

// p_Row is zero-based, while the elements are named SPR_SAVE1 to SPR_SAVE6.
CElementInterface* Thumbnail(int p_Row) {
    char name[24];
    std::snprintf(name, sizeof name, "SPR_SAVE%d", p_Row + 1);
    return Menu_Required(Menu_PageLoad, "i_load", name);
}

// IMGFOND1 to IMGFOND10. A missing one gives null through Menu_Required, and callers then fall
// back to the page-level clock.
CElementInterface* Background(std::int32_t p_Number) {
    char name[24];
    std::snprintf(name, sizeof name, "IMGFOND%d", p_Number);
    return Menu_Required(Menu_PageCredit, "i_credit", name);
}

void FreeSprite(CElementInterface& p_Element) {
    // Only a non-permanent sprite is freed. Its pointer is set to null so that P_LoadAffListe can
    // tell an unread thumbnail apart.
    if (p_Element.permanent) return; // the page's cache owns it
    std::free(p_Element.spriteData);
    p_Element.spriteData = nullptr;
}

void SetLayout(std::int32_t p_Width) {
    // The three values for each width are the text reference, text left and text top, followed by
    // row step, thumbnail top and thumbnail left, in the order the struct declares them.
    if (p_Width == 1024)
        Layout = {540, 436, 20, 90, 200, 240};
    else if (p_Width == 800)
        Layout = {421, 340, 15, 70, 156, 187};
    else if (p_Width == 640)
        Layout = {337, 272, 12, 56, 125, 150};
}

// Missing buttons are skipped. P_Debut calls this with true once a game number is set.
void EnableGameButtons(bool p_Enabled) {
    for (const char* name : {"BT_LOAD", "BT_SAVE", "BT_BACK"}) {
        if (CElementInterface* element = Menu_PagePrinc.FindElement(name)) {
            element->selectable = p_Enabled;
            element->clickable = p_Enabled;
        }
    }
}

// What a new game or a load must not inherit from the game played before: a script it left
// suspended (under which the new game's chapter would only be queued) and its view. A start
// chapter that enters no view is then told as it is at start-up.
void ResetGameState() {
    Interp_DropInterrupt();
    KelWam_ForgetVue();
    Menu_ResetFlags();
    KelSave_ResetFlags();
    CouvercleAnkh_Reset();
    KelInventaire_Clear();
    KelSujet_Reset();
}

// Loads the newest save of the game that loads, from Menu_SaveName down. A newer file the slot
// scan passed over (one that cannot be read, a folder) or a refused save is kept as it is and the
// player is told which one was loaded instead; false, told, when none loads (the slot then starts
// anew, its files kept, so that it never stays unusable).
bool ContinueSlot(const KelSave_PassedSlot& p_Passed) {
    // A non-empty passed name means the slot scan skipped a newer file. That file, not
    // Menu_SaveName, is what the player is told about as the newest.
    const bool passedOver = !p_Passed.name.IsEmpty();
    const CString newest = passedOver ? p_Passed.name : Menu_SaveName;
    CString why = p_Passed.why;
    // "Rien" means the scan found no loadable save. StartSlot only reaches this point with "Rien"
    // when something was passed over.
    if (Menu_SaveName == "Rien") {
        KelError_Warning(
            "Aucune sauvegarde de cette partie ne peut être chargée (%s : %s).\nLes fichiers sont "
            "gardés ; une nouvelle partie commence.",
            newest.c_str(), why.c_str());
        return false;
    }
    if (KelSave_LoadGame(Menu_SaveName)) {
        if (passedOver)
            KelError_Warning(
                "La dernière sauvegarde (%s) ne peut pas être chargée : %s.\nElle est gardée telle "
                "quelle ; la sauvegarde précédente (%s) a été chargée.",
                newest.c_str(), why.c_str(), Menu_SaveName.c_str());
        return true;
    }
    // The reason given stays the scan's reason when a file was passed over. Otherwise it is the
    // refused load's own error.
    if (!passedOver) why = KelSave_GetLoadError();
    // The older saves, newest first: those below the one refused.
    const std::vector<CString> slots = KelSave_GetSlotNames();
    // With slots {c, b, a}, newest first, and b refused, the loop tries only a. If the refused
    // name is not in the list, older is end() and the loop is skipped.
    auto older = std::find(slots.begin(), slots.end(), Menu_SaveName);
    if (older != slots.end()) ++older;
    for (; older != slots.end(); ++older) {
        const CString& path = *older;
        if (!KelSave_LoadGame(path)) continue;
        // Menu_SaveName follows the save that actually loaded.
        Menu_SaveName = path;
        KelError_Warning("La dernière sauvegarde (%s) ne peut pas être chargée : %s.\nElle est gardée telle "
                         "quelle ; la sauvegarde précédente (%s) a été chargée.",
                         newest.c_str(), why.c_str(), path.c_str());
        return true;
    }
    KelError_Warning("Aucune sauvegarde de cette partie ne peut être chargée (%s : %s).\nLes fichiers sont "
                     "gardés ; une nouvelle partie commence.",
                     newest.c_str(), why.c_str());
    return false;
}

// p_Slot is zero-based: slot 0 is game number 1. Play time is added to the previous slot before
// KelConfig_TimeSlot changes, and only then is the clock restarted.
void StartSlot(std::int32_t p_Slot, bool p_TestChapter) {
    KelConfig_AddPlayTime();
    KelConfig_TimeSlot = p_Slot;
    KelConfig_RestartPlayClock();
    ResetGameState();
    KelSave_SetGameNumber(p_Slot + 1);
    // The test chapter skips saves entirely and runs chapter 666 with KelMain_TestMode set.
    if (p_TestChapter) {
        KelDebug_Log("Chargement d'un fichier init - Mode 666 HaHaHa !!!");
        KelMain_TestMode = 1;
        RunOneCommand("(chapter=666)", 0);
        Interp_CheckNewGameView();
        Menu_ReturnToGame();
        return;
    }
    KelSave_PassedSlot passed;
    Menu_SaveName = KelSave_GetLastSlotName(&passed);
    // "Rien" with nothing passed over means a true absence of saves, or a save folder that could
    // not be read.
    if (Menu_SaveName == "Rien" && passed.name.IsEmpty()) {
        // No save found may be a save folder that cannot be read (a new tree has none at all):
        // the slot would look empty.
        const CString folder = KelFile_DataRoot + "save";
        bool missing = false;
        const std::string problem = platform::FolderProblem(folder.c_str(), &missing);
        // A missing folder is the normal state of a new tree, so only other folder problems are
        // logged.
        if (!problem.empty() && !missing)
            KelError_Log(
                "Aucune sauvegarde lue : le dossier des sauvegardes %s ne peut pas être lu (%s) ; une "
                "nouvelle partie commence.",
                platform::ResolvePath(folder.c_str()).c_str(), problem.c_str());
    } else {
        KelDebug_Log("Chargement d'une sauvegarde");
        if (ContinueSlot(passed)) {
            // A loaded game resumes with the menu on page 1 at state 0.
            Menu_CurrentPage = 1;
            Menu_PageState = 0;
            Menu_ReturnToGame();
            return;
        }
    }
    // Reached both when there are no saves and when ContinueSlot loads nothing: the slot starts
    // anew from chapter 600.
    KelDebug_Log("Chargement d'un fichier init");
    RunOneCommand("(chapter=600)", 0);
    Interp_CheckNewGameView();
    Menu_ReturnToGame();
}

// A page handed over to another: its clicked state and the pending click consumed.
void GoTo(CInterface& p_Page, std::int32_t p_Number) {
    Menu_CurrentPage = p_Number;
    Menu_PageState = 0;
    p_Page.ClearClicked();
    Menu_ClearClic();
}

} // namespace

// Returns every piece of this file's state to its starting value, including the credits clock and
// the set of logged links.
void Menu_ResetPages() {
    for (int i = 0; i < Menu_LoadListSize; ++i)
        Menu_LoadListText[i] = Menu_LoadListFile[i] = "...";
    Menu_LoadListCount = Menu_LoadListPos = 0;
    Menu_CreditBackground = 1;
    Menu_CreditSwitch = false;
    Layout = {};
    CreditFallbackClock = KelInterfaceClock();
    CreditFallbackPhase = 0.0f;
    CreditLinksLogged.clear();
}

// Hover and click are read before the page is drawn. A non-zero page state returns before the
// click is consumed.
void P_Debut() {
    Menu_PageDebut.GetHovered();
    CElementInterface* clicked = Menu_PageDebut.GetClicked();
    Menu_PageDebut.Display();
    KelSound_StopMusic(0);
    if (Menu_PageState != 0) return;
    Menu_PageDebut.ClearClicked();
    if (!clicked) {
        Menu_ClearClic();
    } else {
        std::int32_t slot = -1;
        // All five names are compared, so slot stays -1 when the click was on none of BT_LOAD1 to
        // BT_LOAD5.
        for (std::int32_t s = 0; s < 5; ++s) {
            char name[24];
            std::snprintf(name, sizeof name, "BT_LOAD%d", s + 1);
            if (clicked->nomref == name) slot = s;
        }
        if (slot == 0) KelDebug_Log("Bouton Load 1");
        if (slot >= 0) {
            // Only the fifth slot, and only with KelConfig_SuperCine set, takes the test-chapter
            // path.
            StartSlot(slot, slot == 4 && KelConfig_SuperCine);
        } else if (Named(clicked, "BT_QUIT")) {
            // Quitting from the start page opens the credits, then records play time.
            Menu_OpenCredits();
            KelConfig_AddPlayTime();
        } else {
            // Left pending, the click would fire the element again on every frame.
            Menu_ClearClic();
        }
    }
    // A game number of 0 means no game has been started, so the game menu's Load, Save and Back
    // buttons stay as they were.
    if (KelSave_GetGameNumber() != 0) EnableGameButtons(true);
}

void P_Princ() {
    Menu_PagePrinc.bullesOn = true;
    Menu_PagePrinc.GetHovered();
    CElementInterface* clicked = Menu_PagePrinc.GetClicked();
    Menu_PagePrinc.Display();
    if (!clicked) {
        Menu_PagePrinc.ClearClicked();
        Menu_ClearClic();
        return;
    }
    // The configuration is written on any click, before the click is dispatched.
    KelConfig_MainWrite();
    Menu_PagePrinc.ClearClicked();
    if (Named(clicked, "BT_LOAD")) {
        P_LoadListe();
        GoTo(Menu_PagePrinc, 2);
    } else if (Named(clicked, "BT_SAVE")) {
        // The confirmation animation restarts at frame 0 with its phase set to now. P_Save's entry
        // then waits while it is still animating.
        if (CElementInterface* confirmation = Menu_Required(Menu_PagePrinc, "i_princ", "BT_CONFIRMATION")) {
            confirmation->frame = 0;
            confirmation->animClock.Restart();
            confirmation->animPhase = float(confirmation->animClock.Elapsed());
            confirmation->animating = true;
        }
        GoTo(Menu_PagePrinc, 8);
    } else if (Named(clicked, "BT_OUTIL")) {
        GoTo(Menu_PagePrinc, 4);
    } else if (Named(clicked, "BT_OPTION")) {
        GoTo(Menu_PagePrinc, 5);
    } else if (Named(clicked, "BT_BACK")) {
        // Resuming: the click is consumed, the interrupt is closed, and the view is reloaded at
        // the heading and pitch stored for Escape.
        Menu_PagePrinc.ClearClicked();
        Menu_ClearClic();
        Interp_CloseInterrupt(true);
        Menu_ReturnToGame();
        KelWarp_ReloadVue(Menu_EscapeHeading, Menu_EscapePitch);
    } else if (Named(clicked, "BT_QUIT")) {
        // Quitting goes to page 0, with the intro set as the loop the menu returns to.
        GoTo(Menu_PagePrinc, 0);
        KelMain_MenuReturnMode = KelMain_loop_INTRO;
        KelMain_SetLoop(KelMain_loop_MENU);
    } else {
        Menu_ClearClic();
    }
}

// Rebuilds the list from scratch, capped at Menu_LoadListSize, in the order KelSave_GetSaveNames
// returns. Thumbnails of filled rows are stacked from thumbTop, each rowStep further down.
void P_LoadListe() {
    for (int i = 0; i < Menu_LoadListSize; ++i)
        Menu_LoadListText[i] = Menu_LoadListFile[i] = "...";
    // The slots' saves as Continue finds them: the top row is the save it takes.
    std::int32_t count = 0;
    for (const CString& save : KelSave_GetSaveNames()) {
        if (count == Menu_LoadListSize) break;
        Menu_LoadListText[count] = KelSave_ReadHeader(save);
        Menu_LoadListFile[count] = save;
        ++count;
    }
    Menu_LoadListCount = count;
    std::int32_t y = Layout.thumbTop;
    for (int i = 0; i < LoadRows; ++i) {
        CElementInterface* thumbnail = Thumbnail(i);
        const CString& file = Entry(Menu_LoadListFile, RowsPerGroup * Menu_LoadListPos + i);
        // Rows without a save, or without a thumbnail element, do not advance y, so the filled
        // rows stay contiguous.
        if (!thumbnail || file == "...") continue;
        thumbnail->nomspr = file;
        thumbnail->SetPos(Layout.thumbLeft, y);
        y += Layout.rowStep;
        FreeSprite(*thumbnail);
        thumbnail->displayed = true;
    }
    Menu_PageLoad.ReloadSpr();
}

// Page state 0 waits for the BT_LOAD click animation, drawing the game menu meanwhile. On the
// first frame after, it resets the list to group 0 and takes the layout for the current width.
void P_Load() {
    if (Menu_PageState == 0) {
        Menu_PagePrinc.bullesOn = false;
        Menu_PageLoad.bullesOn = false;
        CElementInterface* opener = Menu_PagePrinc.FindElement("BT_LOAD");
        if (!opener) return;
        if (opener->animating) {
            Menu_PagePrinc.Display();
            return;
        }
        Menu_PageState = 1;
        Menu_PagePrinc.bullesOn = true;
        Menu_PageLoad.bullesOn = true;
        Menu_LoadListPos = 0;
        // The slider's frame is the group number, so it is reset together with Menu_LoadListPos.
        if (CElementInterface* slider = Menu_PageLoad.FindElement("SL_LOAD")) slider->frame = 0;
        Menu_PagePrinc.ClearClicked();
        Menu_ClearClic();
        SetLayout(KelDisplay_GetWindowWidth());
        return;
    }
    if (Menu_PageState != 1) return;
    Menu_PageLoad.GetHovered();
    // While a slider is held, the handler returns before clearing the click, so dragging continues
    // across frames.
    CElementInterface* pressed = Menu_PageLoad.UpdateSliders();
    CElementInterface* clicked = Menu_PageLoad.GetClicked();
    Menu_PageLoad.Display();
    if (pressed) {
        if (Named(pressed, "SL_LOAD")) Menu_LoadListPos = pressed->frame;
        return;
    }
    if (Named(clicked, "BT_BACK")) {
        // Clearing the bubble element keeps its bubble from showing when the page is opened again.
        Menu_PageLoad.bulleElement = nullptr;
        GoTo(Menu_PageLoad, 1);
        return;
    }
    // SAVEk is row k-1 of the current group. The loop keeps running after a match, but at most one
    // name matches.
    for (int k = 1; clicked && k <= LoadRows; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "SAVE%d", k);
        if (!(clicked->nomref == name)) continue;
        // The file the row shows, not a number counted from the list's length: after a save
        // deleted by hand the two differ.
        const CString& file = Entry(Menu_LoadListFile, RowsPerGroup * Menu_LoadListPos + k - 1);
        if (!(file == "...")) {
            Menu_SaveName = file;
            if (KelFile_Exists(Menu_SaveName)) {
                // The load checks the whole file before it changes anything: a refused one leaves
                // the running game as it was, on this page.
                std::int32_t& gameOver = Interp_Var("GAMEOVER");
                // GAMEOVER is cleared for the load attempt and restored if the save is refused, so
                // the running game keeps its own value.
                const std::int32_t wasOver = gameOver;
                gameOver = 0;
                if (KelSave_LoadGame(Menu_SaveName)) {
                    // On success the interrupt is closed and the menu is set back to page 1, state
                    // 0, before the game resumes.
                    Interp_CloseInterrupt(true);
                    Menu_CurrentPage = 1;
                    Menu_PageState = 0;
                    Menu_ReturnToGame();
                } else {
                    gameOver = wasOver;
                    KelError_Warning("La sauvegarde %s ne peut pas être chargée : %s.\nLa partie en cours "
                                     "continue telle quelle.",
                                     Menu_SaveName.c_str(), KelSave_GetLoadError().c_str());
                }
            }
        }
    }
    // Every click reaching this point is consumed, whether or not a row acted on it.
    Menu_PageLoad.ClearClicked();
    Menu_ClearClic();
}

// Draws the six text rows, then updates the thumbnails. At width 1024, row 2 gets 540 - 20 - 2 *
// 90 = 340 as its fifth font argument.
void P_LoadAffListe() {
    for (int i = 0; i < LoadRows; ++i) {
        KelFont_SetWorkingSurface(KelDisplay_GetDrawSurface(), Layout.textLeft, 10, Layout.textTop,
                                  Layout.textReference - Layout.textTop - i * Layout.rowStep, 0, 1);
        KelFont_Print("KelFont_Default", Entry(Menu_LoadListText, RowsPerGroup * Menu_LoadListPos + i));
    }
    std::int32_t y = Layout.thumbTop;
    bool changed = false;
    for (int i = 0; i < LoadRows; ++i) {
        CElementInterface* thumbnail = Thumbnail(i);
        if (!thumbnail) continue;
        // Each thumbnail is hidden first, so rows past the saves stay hidden.
        thumbnail->displayed = false;
        const CString& file = Entry(Menu_LoadListFile, RowsPerGroup * Menu_LoadListPos + i);
        if (file == "...") continue;
        // changed is never reset between rows. Once one thumbnail gets a new file, it and every
        // later filled row are shown until the reload.
        if (!(thumbnail->nomspr == file)) {
            thumbnail->nomspr = file;
            FreeSprite(*thumbnail);
            changed = true;
        }
        thumbnail->SetPos(Layout.thumbLeft, y);
        // A thumbnail that could not be read stays an empty place; its row still loads.
        thumbnail->displayed = changed || thumbnail->spriteData != nullptr;
        y += Layout.rowStep;
    }
    // A single reload after all the file names are set, and only when one of them changed.
    if (changed) Menu_PageLoad.ReloadSpr();
}

// Page state 0 shows the confirmation just while the game menu is drawn, until its animation
// stops. It then leaves it on its last frame.
void P_Save() {
    CElementInterface* confirmation = Menu_Required(Menu_PagePrinc, "i_princ", "BT_CONFIRMATION");
    if (Menu_PageState == 0) {
        Menu_PagePrinc.bullesOn = false;
        Menu_PageSave.bullesOn = false;
        // Without the confirmation's animation there is nothing to wait for.
        if (confirmation) {
            confirmation->displayed = true;
            if (confirmation->animating) {
                Menu_PagePrinc.Display();
                confirmation->displayed = false;
                return;
            }
            confirmation->animating = false;
            confirmation->frame = confirmation->frameCount - 1;
            confirmation->displayed = false;
        }
        Menu_PageState = 1;
        Menu_PagePrinc.ClearClicked();
        Menu_ClearClic();
        Menu_PagePrinc.bullesOn = false;
        Menu_PageSave.bullesOn = true;
        return;
    }
    if (Menu_PageState != 1) return;
    // The confirmation is visible only while this handler draws the game menu beneath the save
    // page, and is hidden again at the end.
    if (confirmation) confirmation->displayed = true;
    Menu_PageSave.GetHovered();
    CElementInterface* clicked = Menu_PageSave.GetClicked();
    Menu_PagePrinc.Display();
    Menu_PageSave.Display();
    if (clicked) {
        const bool yes = Named(clicked, "BT_YES");
        if (yes || Named(clicked, "BT_NO")) {
            // Only BT_YES writes a save. Both buttons return to page 1 at state 0.
            if (yes) KelSave_SaveNewSlot();
            Menu_CurrentPage = 1;
            Menu_PageState = 0;
            Menu_PagePrinc.bullesOn = true;
            Menu_PageSave.bullesOn = true;
        }
        // Any click, even one on neither button, puts the confirmation back to frame 0.
        if (confirmation) confirmation->frame = 0;
    }
    Menu_PageSave.ClearClicked();
    Menu_PagePrinc.ClearClicked();
    Menu_ClearClic();
    if (confirmation) confirmation->displayed = false;
}

// Every credit element is hidden and given a text box from 40% of the width to the right edge,
// down to 80% of the height. At 800x600 that is left 320, bottom 480. PAGE1 gets the title font.
void Menu_OpenCredits() {
    Menu_PageCredit.ReloadSpr();
    const std::int32_t width = KelDisplay_GetWindowWidth();
    const std::int32_t height = KelDisplay_GetWindowHeight();
    for (CElementInterface& element : Menu_PageCredit.elements) {
        element.displayed = false;
        element.font = element.nomref == "PAGE1" ? "KelFont_Titre" : "KelFont_Credit";
        element.textTop = 0;
        element.textLeft = std::int32_t(std::trunc(width * 0.4));
        element.textRight = width;
        element.textBottom = std::int32_t(std::trunc(height * 0.8));
    }
    Menu_CreditBackground = 1;
    // Backgrounds 2 to 10 are hidden and background 1 is shown. The fallback clock starts too, so
    // a step can be timed even without IMGFOND1.
    for (std::int32_t b = 2; b <= 10; ++b)
        if (CElementInterface* background = Background(b)) background->displayed = false;
    CreditFallbackClock.Restart();
    CreditFallbackPhase = float(CreditFallbackClock.Elapsed());
    if (CElementInterface* first = Background(1)) {
        first->displayed = true;
        first->animClock.Restart();
        first->animPhase = float(first->animClock.Elapsed());
    }
    Menu_CurrentPage = 9;
    // PAGE0 heads the chain of pages that P_Credit follows through each element's link.
    Menu_PageCredit.currentElement = Menu_Required(Menu_PageCredit, "i_credit", "PAGE0");
    if (Menu_PageCredit.currentElement) Menu_PageCredit.currentElement->displayed = true;
    Menu_PageCredit.ClearClicked();
    Menu_ClearClic();
}

// A step comes on a click, or after CreditStepSeconds on the current background's clock, or on the
// fallback clock when that background is missing. Each step shows the next linked page; every
// second step also moves to the next background.
void P_Credit() {
    CElementInterface* clicked = Menu_PageCredit.GetClicked();
    Menu_PageCredit.Display();
    const std::int32_t a = Menu_CreditBackground;
    // Backgrounds wrap from 10 back to 1.
    const std::int32_t b = a + 1 > 10 ? 1 : a + 1;
    CElementInterface* background = Background(a);
    KelInterfaceClock& clock = background ? background->animClock : CreditFallbackClock;
    float& phase = background ? background->animPhase : CreditFallbackPhase;
    if (!clicked && !(clock.Elapsed() - double(phase) > CreditStepSeconds)) return;

    CElementInterface*& current = Menu_PageCredit.currentElement;
    CElementInterface* next = nullptr;
    if (current) {
        current->displayed = false;
        next = current->link.IsEmpty() ? nullptr : Menu_PageCredit.FindElement(current->link);
        // A chain that leads nowhere starts again from its first page.
        if (!next && CreditLinksLogged.insert(current->nomref.c_str()).second)
            KelError_Log("Menu : la page i_credit n'a pas d'élément %s (lien de %s)", current->link.c_str(),
                         current->nomref.c_str());
    }
    // With no current element or no valid link, the chain restarts at PAGE0.
    current = next ? next : Menu_Required(Menu_PageCredit, "i_credit", "PAGE0");
    if (current) current->displayed = true;
    // Starting from background 1 with the switch off, step one only changes the page. Step two
    // also shows background 2 and turns the switch off again.
    if (Menu_CreditSwitch) {
        if (background) background->displayed = false;
        background = Background(b);
        if (background) background->displayed = true;
        Menu_CreditBackground = b;
    }
    Menu_CreditSwitch = !Menu_CreditSwitch;
    // The clock of the background now shown is restarted, so the next step counts from this one.
    KelInterfaceClock& restart = background ? background->animClock : CreditFallbackClock;
    float& restartPhase = background ? background->animPhase : CreditFallbackPhase;
    restart.Restart();
    restartPhase = float(restart.Elapsed());
    Menu_PageCredit.ClearClicked();
    Menu_ClearClic();
}

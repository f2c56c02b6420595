// The menu state machine: the nine pages and their loading, the per-frame dispatch of mode 6,
// the return to the game and the quit.
#include "game/ui/menu.h"
#include "game/ui/ui_testing.h"

#include "framework/blit.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/variables.h"
#include "game/puzzles/ecrin.h"
#include "game/ui/interfacejeu.h"
#include "game/ui/menu_internal.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

// The pages' numbers and file names are listed with their declarations in menu.h.
CInterface Menu_PageDebut;
CInterface Menu_PagePrinc;
CInterface Menu_PageLoad;
CInterface Menu_PageOutil;
CInterface Menu_PageOption;
CInterface Menu_PageLangue;
CInterface Menu_PageSave;
CInterface Menu_PageCredit;
CInterface Menu_PageCdChange;

std::int32_t Menu_CurrentPage = 0;
std::int32_t Menu_PageState = 0;
float Menu_EscapeHeading = 0.0f;
float Menu_EscapePitch = 0.0f;
CString Menu_SaveName = "Rien";
std::uint8_t Menu_ReturnGuard = 0;

namespace {

// Frame 40 of KelEcrin_InterfaceBank, set as the mouse cursor at start-up.
constexpr std::int32_t MenuCursor = 40;

// The elements found missing, each logged once.
std::set<std::pair<std::string, std::string>> MissingLogged;

struct PageEntry {
    CInterface* page;
    const char* name; // description and text file name; the language page's is built
    // Every entry here sets this to true.
    bool text;
};

// The start-up order of the pages.
const PageEntry StartupOrder[] = {
    {&Menu_PageDebut, "i_debut", true},   {&Menu_PagePrinc, "i_princ", true},
    {&Menu_PageLoad, "i_load", true},     {&Menu_PageSave, "i_save", true},
    {&Menu_PageOutil, "i_outil", true},   {&Menu_PageOption, "i_option", true},
    {&Menu_PageLangue, nullptr, true},    {&Menu_PageCdChange, "i_cdchange", true},
    {&Menu_PageCredit, "i_credit", true},
};

// The order in which the pages free and reload their sprites.
CInterface* const SpriteOrder[] = {&Menu_PageCredit, &Menu_PageDebut,  &Menu_PagePrinc,
                                   &Menu_PageLoad,   &Menu_PageSave,   &Menu_PageOutil,
                                   &Menu_PageOption, &Menu_PageLangue, &Menu_PageCdChange};

CString LanguePageName() {
    // The DVD version gives "i_langue_dvd". Otherwise the name is built from the configured
    // language, for example "i_langue_ger".
    return CString("i_langue_") + (KelConfig_Version == "DVD" ? CString("dvd") : KelConfig_Langue);
}

} // namespace

CElementInterface* Menu_Required(CInterface& p_Page, const char* p_PageName, const char* p_Element) {
    // Callers must check for null. A missing element is logged once and never created.
    if (CElementInterface* element = p_Page.FindElement(p_Element)) return element;
    if (MissingLogged.emplace(p_PageName, p_Element).second)
        KelError_Log("Menu : la page %s n'a pas d'élément %s", p_PageName, p_Element);
    return nullptr;
}

void Menu_MainInit() {
    for (const PageEntry& entry : StartupOrder) {
        const CString name = entry.name ? CString(entry.name) : LanguePageName();
        // Each page loads in this order: its description, then its sprites (first load, then
        // reload), then its text.
        entry.page->LoadDesc(Menu_LoadDesc(name));
        entry.page->FirstLoadSpr();
        entry.page->ReloadSpr();
        // The language pages share one text file.
        const CString text = entry.name ? name : CString("i_langue");
        if (entry.text) entry.page->LoadText(KelFile_GetTextPath(text + ".txt"));
    }
    for (CInterface* page : SpriteOrder)
        page->ClearClicked();
    Menu_ClearClic();
    // The prompt shows the bubble of the first of these that is displayed.
    for (const char* name : {"CD_FOND", "DVD512_FOND", "DVD1024_FOND", "DVDRETURN_FOND"}) {
        if (CElementInterface* element = Menu_Required(Menu_PageCdChange, "i_cdchange", name)) {
            element->hoverClock.Restart();
            // Each of the four bubbles that is found is marked hovered with a fresh clock. Any
            // that are missing are logged and skipped.
            element->hovered = true;
        }
    }
    Menu_CurrentPage = 0;
    if (KelEcrin_InterfaceBank.IsEmpty())
        KelError_Log(
            "Menu_MainInit() : la banque de sprites de l'interface (Interface.spr) n'est pas ouverte");
    KelInterfaceJeu_SetCurseur(KelEcrin_InterfaceBank, MenuCursor);
    CPixelFormat format;
    KelDisplay_GetPixelFormat(format);
    const std::int32_t width = KelDisplay_GetWindowWidth();
    const std::int32_t height = KelDisplay_GetWindowHeight();
    // Window-sized, in the display's pixel format. Menu_Continue blits between it and the working
    // surface on every frame.
    Menu_Surface.Create(std::uint32_t(width), std::uint32_t(height), format, 0, 1);
    KelDebug_Log("resolution de la surface des sprites de l'interface x %d y %d pix forrmat %d", width,
                 height, KelDisplay_GetScreenDepth());
}

bool Menu_Continue() {
    // Pages 3 and 7, and any other value, have no handler and no bubble. The frame still gets the
    // cursor and the flip.
    switch (Menu_CurrentPage) {
    case 0:
        P_Debut();
        break;
    case 1:
        P_Princ();
        break;
    case 2:
        P_Load();
        break;
    case 4:
        P_Outil();
        break;
    case 5:
        P_Option();
        break;
    case 6:
        P_Langue();
        break;
    case 8:
        P_Save();
        break;
    case 9:
        P_Credit();
        break;
    default:
        break;
    }
    Blit(*KelDisplay_GetWorkingSurface(), Menu_Surface);
    // The page that holds after the handler: a click that changed it shows the new page's bubble.
    CInterface* page = nullptr;
    // This is read after the handler ran, so a page change made by a click shows the new page's
    // bubble on the same frame.
    switch (Menu_CurrentPage) {
    case 0:
        page = &Menu_PageDebut;
        break;
    case 1:
        page = &Menu_PagePrinc;
        break;
    case 2:
        page = &Menu_PageLoad;
        break;
    case 4:
        page = &Menu_PageOutil;
        break;
    case 5:
        page = &Menu_PageOption;
        break;
    case 6:
        page = &Menu_PageLangue;
        break;
    case 8:
        page = &Menu_PageSave;
        break;
    case 9:
        Menu_PageCredit.DisplayTexts();
        page = &Menu_PageCredit;
        break;
    default:
        break;
    }
    if (page && page->bulleElement && page->bullesOn) page->bulleElement->DisplayBulle();
    // The save list is drawn only once the load page has become active.
    if (Menu_CurrentPage == 2 && Menu_PageState == 1) P_LoadAffListe();
    KelInterfaceJeu_AffCurseur();
    KelDisplay_WindowFlip(0);
    return true;
}

void Menu_Close() {
    KelMain_SetLoop(KelMain_loop_WARP);
}

void Menu_ReturnToGame() {
    KelDebug_Log("Return to game demandé");
    // The interrupt is closed before the loop mode changes and the sprites are freed.
    Interp_CloseInterrupt(true);
    KelMain_SetLoop(KelMain_loop_WARP);
    Menu_FreeSpr();
    Menu_PageDebut.ClearClicked();
    Menu_ClearClic();
    KelDebug_Log("--> Return to game effectué");
    // Restarting the turning clock keeps the time spent in the menu from being caught up as
    // turning.
    KelMouse_RestartTurnClock();
}

void Menu_Quit() {
    Menu_FreeSpr();
    Menu_PageDebut.ClearClicked();
    Menu_ClearClic();
    // The configuration is written after the sprites are freed and before the game ends.
    KelConfig_MainWrite();
    KelMain_Quit();
}

void Menu_ResetFlags() {
    std::fill(std::begin(Interp_Flags), std::end(Interp_Flags), 0);
    Interp_Var("GAMEOVER") = 0;
}

void Menu_FreeSpr() {
    for (CInterface* page : SpriteOrder)
        page->FreeSpr();
}

void Menu_ReloadSpr() {
    for (CInterface* page : SpriteOrder)
        page->ReloadSpr();
}

void Menu_ClearClic() {
    KelMouse_LeftClick = 0;
    // The right click is left as it is.
    KelMouse_LeftHeld = 0;
}

void Menu_Reset() {
    for (CInterface* page : SpriteOrder) {
        page->FreeSpr();
        // Each page loses its elements and sprite cache, and its bubbles are switched back on.
        // Menu_MainInit has to load the pages again before they are used.
        page->elements.clear();
        page->sprCache.clear();
        page->currentElement = page->bulleElement = nullptr;
        page->bullesOn = true;
    }
    Menu_CurrentPage = Menu_PageState = 0;
    Menu_EscapeHeading = Menu_EscapePitch = 0.0f;
    Menu_SaveName = "Rien";
    Menu_ReturnGuard = 0;
    // Cleared so that missing elements are logged again after a reset.
    MissingLogged.clear();
    Menu_ResetPages();
    Menu_ResetDiscPrompt();
    Menu_PendingResolution = -1;
    Menu_PendingFormat = CPixelFormat();
    Menu_DisplayChange = false;
}

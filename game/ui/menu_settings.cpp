// The settings pages of the game menu: the sound page's four volume sliders, the options page
// with its display changes applied on the way out, and the language page with its two rings of
// languages.
#include "framework/bitmap.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/log.h"
#include "game/sound/sound.h"
#include "game/sprite/kelspr.h"
#include "game/text/fonts.h"
#include "game/puzzles/ecrin.h"
#include "game/puzzles/puzzle.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/ui/interfacejeu.h"
#include "game/ui/menu.h"
#include "game/ui/menu_internal.h"
#include "game/warp/warpview.h"

#include <cstdio>
#include <string>

std::int16_t Menu_PendingResolution = -1;
CPixelFormat Menu_PendingFormat;
bool Menu_DisplayChange = false;

namespace {

constexpr std::int32_t MenuCursor = 40;

struct ScreenSize {
    std::int32_t width, height;
};
constexpr ScreenSize Resolutions[3] = {{640, 480}, {800, 600}, {1024, 768}};

bool Named(const CElementInterface* p_Element, const char* p_Name) {
    return p_Element && p_Element->nomref == p_Name;
}

void Enable(CElementInterface& p_Element, bool p_Enabled) {
    p_Element.selectable = p_Enabled;
    p_Element.clickable = p_Enabled;
}

// A pair of buttons of which one is active: the active one on its last frame, not clickable.
void SetPair(CElementInterface* p_Active, CElementInterface* p_Other) {
    if (!p_Active || !p_Other) return;
    Enable(*p_Active, false);
    p_Active->frame = p_Active->frameCount - 1;
    p_Other->frame = 0;
    Enable(*p_Other, true);
}

// Frame 2 for a setting on, 0 for off.
void ShowToggle(const char* p_Name, bool p_On) {
    if (CElementInterface* element = Menu_PageOption.FindElement(p_Name)) element->frame = p_On ? 2 : 0;
}

// The sound page's slider of that name on its volume (five volume points a frame).
void ShowVolume(const char* p_Name, std::int32_t p_Volume) {
    if (CElementInterface* slider = Menu_Required(Menu_PageOutil, "i_outil", p_Name))
        slider->frame = p_Volume / 5;
}

// The entry of a page opened from another page's button: while the button plays its click the
// opening page is drawn; true on the first frame after.
bool OpenerStopped(CInterface& p_Opener, const char* p_Button) {
    CElementInterface* opener = p_Opener.FindElement(p_Button);
    if (!opener) return false;
    if (opener->animating) {
        p_Opener.Display();
        return false;
    }
    return true;
}

// The window's size, format and every resource that depends on them made again: the display
// (whose registered modules follow it, the sprite banks among them), the menu surface, the menu
// art of the new width, the banks whose file name holds the width or the depth, the warp view
// and the fonts.
void ApplyDisplayChange() {
    std::int32_t width = KelDisplay_GetWindowWidth();
    std::int32_t height = KelDisplay_GetWindowHeight();
    if (Menu_PendingResolution >= 0 && Menu_PendingResolution <= 2) {
        width = Resolutions[Menu_PendingResolution].width;
        height = Resolutions[Menu_PendingResolution].height;
    }
    // A mode the display cannot open would end the game: the display stays as it is instead.
    if (!KelDisplay_CanShowMode(width, height, Menu_PendingFormat)) {
        KelError_Log(
            "P_Option() : le mode %d x %d en %u bits n'est pas disponible, l'affichage reste tel quel", width,
            height, Menu_PendingFormat.m_BitsPerPixel);
        width = KelDisplay_GetWindowWidth();
        height = KelDisplay_GetWindowHeight();
        KelDisplay_GetPixelFormat(Menu_PendingFormat);
    }
    KelDisplay_SetNewScreenSize(width, height, Menu_PendingFormat);

    // The menus draw at the size the display has now, which a refused change leaves as it was.
    CPixelFormat format;
    KelDisplay_GetPixelFormat(format);
    Menu_Surface.Create(std::uint32_t(KelDisplay_GetWindowWidth()),
                        std::uint32_t(KelDisplay_GetWindowHeight()), format, 0, 1);
    KelDisplay_LockSurfaceObject(Menu_Surface);
    KelSpr_SetSurface(&Menu_Surface);
    KelDisplay_UnlockSurfaceObject(Menu_Surface);

    Menu_FreeSpr();
    Menu_ReloadSpr();
    KelInterfaceJeu_SetCurseur(KelEcrin_InterfaceBank, MenuCursor);

    Puzzle_ReloadSprBank();
    KelWarp_MainClose();
    KelWarp_MainInit();
    Menu_PendingResolution = -1;
    Menu_DisplayChange = false;
    KelFont_MainClose();
    KelFont_MainInit();
}

// --- Rings of languages ---------------------------------------------------------------------

struct Ring {
    const char* prefix;    // slot elements: prefix + 1, 2, ...
    const char* spr;       // label sprites: spr + code + "_"
    std::size_t codeStart; // letters of the sprite name before the code
    const char* up;
    const char* down;
    CString* code;
    CString* directory;
};

Ring LangueRing() {
    return {"LANGUE", "lan_", 3, "BT_LG_UP", "BT_LG_DN", &KelConfig_Langue, &KelConfig_LangueDir};
}
Ring SousTitreRing() {
    return {"SOUSTITRE", "st_", 2, "BT_ST_UP", "BT_ST_DN", &KelConfig_SousTitre, &KelConfig_SousTitreDir};
}

CElementInterface* Slot(CInterface* p_Page, const char* p_Prefix, std::int32_t p_Slot) {
    return p_Page->FindElement(CString(p_Prefix) + CString(p_Slot));
}

std::int32_t Count(CInterface* p_Page, const char* p_Prefix) {
    std::int32_t i = 1;
    while (Slot(p_Page, p_Prefix, i))
        ++i;
    return i - 1;
}

// The slot of a label: its name without the letters.
std::int32_t SlotNumber(const CElementInterface& p_Label) {
    return p_Label.nomref.WithoutLetters().ToInt();
}

CElementInterface* Current(CInterface* p_Page, const Ring& p_Ring) {
    return p_Page->FindElementBySpr(CString(p_Ring.spr) + *p_Ring.code + "_");
}

void Show(CInterface* p_Page, const Ring& p_Ring) {
    const std::int32_t n = Count(p_Page, p_Ring.prefix);
    CElementInterface* current = Current(p_Page, p_Ring);
    // Without a label for the configured language the ring stays hidden.
    if (!current) return;
    current->frame = 0;
    if (n == 1) {
        for (const char* arrow : {p_Ring.up, p_Ring.down})
            if (CElementInterface* element = p_Page->FindElement(arrow)) Enable(*element, false);
        return;
    }
    const std::int32_t k = SlotNumber(*current);
    if (CElementInterface* previous = Slot(p_Page, p_Ring.prefix, k - 1 < 1 ? n : k - 1)) previous->frame = 2;
    if (CElementInterface* next = Slot(p_Page, p_Ring.prefix, k + 1 > n ? 1 : k + 1)) next->frame = 1;
}

void Step(CInterface* p_Page, const Ring& p_Ring, std::int32_t p_Step) {
    const std::int32_t n = Count(p_Page, p_Ring.prefix);
    const CElementInterface* current = Current(p_Page, p_Ring);
    // Without a label for the configured language the step counts from slot 0.
    std::int32_t k = (current ? SlotNumber(*current) : 0) + p_Step;
    if (k < 1) k = n;
    if (k > n) k = 1;
    const CElementInterface* chosen = Slot(p_Page, p_Ring.prefix, k);
    if (!chosen) return;
    const CString letters = chosen->nomspr.LettersOnly();
    *p_Ring.code =
        letters.Mid(std::int32_t(p_Ring.codeStart), letters.Length() - std::int32_t(p_Ring.codeStart));
    *p_Ring.directory = *p_Ring.code + "\\";
}

} // namespace

// --- Sound page -----------------------------------------------------------------------------

void P_Outil() {
    if (Menu_PageState == 0) {
        Menu_PagePrinc.bullesOn = false;
        Menu_PageOutil.bullesOn = false;
        ShowVolume("SL_VOICE", KelSound_VoicesVolume);
        ShowVolume("SL_SFX", KelSound_SfxVolume);
        ShowVolume("SL_MUSIC", KelSound_MusicVolume);
        ShowVolume("SL_MASTER", KelSound_GlobalVolume);
        if (!OpenerStopped(Menu_PagePrinc, "BT_OUTIL")) return;
        Menu_PageState = 1;
        Menu_PagePrinc.bullesOn = true;
        Menu_PageOutil.bullesOn = true;
        Menu_PagePrinc.ClearClicked();
        Menu_ClearClic();
        return;
    }
    if (Menu_PageState != 1) return;
    Menu_PageOutil.GetHovered();
    CElementInterface* pressed = Menu_PageOutil.UpdateSliders();
    CElementInterface* clicked = Menu_PageOutil.GetClicked();
    Menu_PageOutil.Display();
    if (pressed) {
        const std::int32_t volume = 5 * pressed->frame;
        bool set = true;
        if (Named(pressed, "SL_VOICE"))
            KelSound_SetVoicesVolume(volume);
        else if (Named(pressed, "SL_SFX"))
            KelSound_SetSfxVolume(volume);
        else if (Named(pressed, "SL_MUSIC"))
            KelSound_SetMusicVolume(volume);
        else if (Named(pressed, "SL_MASTER"))
            KelSound_SetGlobalVolume(volume);
        else
            set = false;
        // The click stays pending while the button is held.
        if (set) Menu_PageOutil.ClearClicked();
        return;
    }
    if (Named(clicked, "BT_BACK")) {
        Menu_CurrentPage = 1;
        Menu_PageState = 0;
        Menu_PageOutil.bulleElement = nullptr;
    }
    // A click that no branch acts on (a slider let go) is consumed too: left pending, it would
    // fire the element again on every frame.
    Menu_PageOutil.ClearClicked();
    Menu_ClearClic();
}

// --- Options page ---------------------------------------------------------------------------

void P_Option() {
    if (Menu_PageState == 0) {
        Menu_PagePrinc.bullesOn = false;
        Menu_PageOption.bullesOn = false;
        if (!OpenerStopped(Menu_PagePrinc, "BT_OPTION")) return;
        Menu_PageState = 1;
        Menu_PagePrinc.bullesOn = true;
        Menu_PageOption.bullesOn = true;
        Menu_PagePrinc.ClearClicked();
        Menu_ClearClic();
        Menu_PendingResolution = -1;

        CElementInterface* smooth = Menu_Required(Menu_PageOption, "i_option", "BT_SMOOTH");
        CElementInterface* noSmooth = Menu_Required(Menu_PageOption, "i_option", "BT_NOSMOOTH");
        if (KelDisplay_IsSmooth())
            SetPair(smooth, noSmooth);
        else
            SetPair(noSmooth, smooth);
        CElementInterface* bits32 = Menu_Required(Menu_PageOption, "i_option", "BT_32BITS");
        CElementInterface* bits16 = Menu_Required(Menu_PageOption, "i_option", "BT_16BITS");
        CPixelFormat format;
        KelDisplay_GetRequestedPixelFormat(format);
        CPixelFormat shown;
        KelDisplay_GetPixelFormat(shown);
        if (shown.m_BitsPerPixel / 8 == 2)
            SetPair(bits16, bits32);
        else
            SetPair(bits32, bits16);
        if (CElementInterface* resolution = Menu_PageOption.FindElement("BT_RESOLUTION")) {
            const std::int32_t width = KelDisplay_GetWindowWidth();
            for (std::int32_t f = 0; f < 3; ++f)
                if (width == Resolutions[f].width) resolution->frame = f;
        }
        Menu_DisplayChange = false;
        Menu_PendingFormat = format;
        ShowToggle("BT_VISEUR", KelConfig_Cursor == 1);
        ShowToggle("BT_SOURIS", KelConfig_InvertMouseY != 0);
        ShowToggle("BT_TITRE", KelConfig_SubTitleOn != 0);
        ShowToggle("BT_TEXTURE", KelConfig_WarpRes != 512);
        if (KelConfig_Version == "CD") {
            if (CElementInterface* led = Menu_PageOption.FindElement("LED_text")) Enable(*led, false);
            if (CElementInterface* texture = Menu_PageOption.FindElement("BT_TEXTURE")) {
                KelConfig_WarpRes = 512;
                texture->frame = 0;
                Enable(*texture, false);
            }
            if (CElementInterface* langue = Menu_PageOption.FindElement("BT_LANGUE")) Enable(*langue, true);
        }
        return;
    }
    if (Menu_PageState != 1) return;
    Menu_PageOption.GetHovered();
    CElementInterface* clicked = Menu_PageOption.GetClicked();
    Menu_PageOption.Display();
    if (Named(clicked, "BT_BACK")) {
        Menu_CurrentPage = 1;
        Menu_PageState = 0;
        Menu_PageOption.bulleElement = nullptr;
        Menu_PageOption.ClearClicked();
        Menu_ClearClic();
        if (Menu_PendingResolution != -1 || Menu_DisplayChange) ApplyDisplayChange();
        // The DVD face must match the panorama size, changed or not.
        if (KelConfig_Version == "DVD") Menu_TestChangeCD(0);
        return;
    }
    if (Named(clicked, "BT_RESOLUTION")) {
        const std::int32_t f = clicked->frame;
        if (f >= 0 && f <= 2)
            Menu_PendingResolution =
                std::int16_t(KelDisplay_GetWindowWidth() != Resolutions[f].width ? f : -1);
    } else if (Named(clicked, "BT_LANGUE")) {
        Menu_CurrentPage = 6;
        Menu_PageState = 0;
    } else if (Named(clicked, "BT_SMOOTH") || Named(clicked, "BT_NOSMOOTH")) {
        KelDisplay_SetSmooth(!KelDisplay_IsSmooth());
    } else if (Named(clicked, "BT_32BITS")) {
        Menu_PendingFormat.SetById(PIXFMT_X8R8G8B8);
        Menu_DisplayChange = true;
    } else if (Named(clicked, "BT_16BITS")) {
        Menu_PendingFormat.SetById(PIXFMT_R5G6B5);
        Menu_DisplayChange = true;
    } else if (Named(clicked, "BT_VISEUR")) {
        KelConfig_Cursor = clicked->frame != 0;
    } else if (Named(clicked, "BT_SOURIS")) {
        KelConfig_InvertMouseY = clicked->frame != 0;
    } else if (Named(clicked, "BT_TITRE")) {
        KelConfig_SubTitleOn = clicked->frame != 0;
    } else if (Named(clicked, "BT_TEXTURE")) {
        const bool high = clicked->frame != 0;
        KelConfig_WarpRes = high ? 1024 : 512;
        KelConfig_HnmSize[0] = high ? 800 : 640;
        KelConfig_HnmSize[1] = high ? 600 : 480;
        Menu_DisplayChange = true;
    }
    Menu_PageOption.ClearClicked();
    Menu_ClearClic();
}

// --- Language page --------------------------------------------------------------------------

std::int32_t Menu_CountLangue(CInterface* p_Page) {
    return Count(p_Page, "LANGUE");
}

void Menu_HideList(CInterface* p_Page, const char* p_Prefix) {
    const std::int32_t n = Count(p_Page, p_Prefix);
    for (std::int32_t i = 1; i <= n; ++i)
        if (CElementInterface* slot = Slot(p_Page, p_Prefix, i)) slot->frame = 5;
}

void Menu_ShowLangue(CInterface* p_Page) {
    Show(p_Page, LangueRing());
}

void Menu_ShowSousTitre(CInterface* p_Page) {
    Show(p_Page, SousTitreRing());
}

void Menu_StepLangue(CInterface* p_Page, std::int32_t p_Step) {
    Step(p_Page, LangueRing(), p_Step);
}

void Menu_StepSousTitre(CInterface* p_Page, std::int32_t p_Step) {
    Step(p_Page, SousTitreRing(), p_Step);
}

void P_Langue() {
    CInterface* page = &Menu_PageLangue;
    if (Menu_PageState == 0) {
        if (!OpenerStopped(Menu_PageOption, "BT_LANGUE")) return;
        Menu_PageState = 1;
        Menu_HideList(page, "LANGUE");
        Menu_HideList(page, "SOUSTITRE");
        Menu_ShowLangue(page);
        Menu_ShowSousTitre(page);
        Menu_PageOption.ClearClicked();
        Menu_ClearClic();
        if (KelConfig_Version == "CD")
            for (const char* arrow : {"BT_LG_UP", "BT_LG_DN"})
                if (CElementInterface* element = page->FindElement(arrow)) Enable(*element, false);
        return;
    }
    if (Menu_PageState != 1) return;
    page->GetHovered();
    CElementInterface* clicked = page->GetClicked();
    page->Display();
    CElementInterface* ledLangue = Menu_Required(*page, "i_langue", "LED_LG");
    CElementInterface* ledSousTitre = Menu_Required(*page, "i_langue", "LED_ST");
    if (!clicked) {
        if (ledLangue) ledLangue->frame = 0;
        if (ledSousTitre) ledSousTitre->frame = 0;
    } else if (Named(clicked, "BT_BACK")) {
        KelFont_MainClose();
        KelFont_MainInit();
        KelDial_LoadTexts();
        KelInventaire_LoadObjectsTxt();
        const std::pair<CInterface*, const char*> texts[] = {
            {&Menu_PageDebut, "i_debut.txt"},   {&Menu_PageLangue, "i_langue.txt"},
            {&Menu_PageOption, "i_option.txt"}, {&Menu_PagePrinc, "i_princ.txt"},
            {&Menu_PageLoad, "i_load.txt"},     {&Menu_PageCdChange, "i_cdchange.txt"},
            {&Menu_PageCredit, "i_credit.txt"}};
        for (const auto& [target, file] : texts)
            target->LoadText(KelFile_GetTextPath(file));
        // Back on the options page without its entry, so that its waiting changes are kept.
        Menu_CurrentPage = 5;
        Menu_PageState = 1;
        page->bulleElement = nullptr;
    } else {
        const bool langue = Named(clicked, "BT_LG_UP") || Named(clicked, "BT_LG_DN");
        const bool sousTitre = Named(clicked, "BT_ST_UP") || Named(clicked, "BT_ST_DN");
        const std::int32_t step = Named(clicked, "BT_LG_UP") || Named(clicked, "BT_ST_UP") ? -1 : 1;
        if (langue) {
            if (ledLangue) ledLangue->frame = 1;
            Menu_StepLangue(page, step);
            Menu_HideList(page, "LANGUE");
            Menu_ShowLangue(page);
        } else if (sousTitre) {
            if (ledSousTitre) ledSousTitre->frame = 1;
            Menu_StepSousTitre(page, step);
            Menu_HideList(page, "SOUSTITRE");
            Menu_ShowSousTitre(page);
        }
    }
    page->ClearClicked();
    Menu_ClearClic();
}

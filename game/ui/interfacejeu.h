// The in-game interface over the warp view: the inventory bar (mode 7) with its fade, the
// subject choice (mode 8), the mouse cursor drawn as a sprite, the animated centre cursor, the
// object in hand and a puzzle's own centre cursor. Its art is "Interface.spr": frame 0 the bar,
// 1 to 39 the centre cursor, 40 the default cursor, 41 to 43 the subject grid's cells.
#pragma once

#include "framework/cstring.h"

#include <cstdint>

// Start-up: opens the bank and starts the cursor clock. Shut-down: closes the bank.
void KelInterfaceJeu_MainInit();
void KelInterfaceJeu_MainClose();
// Re-opens "Interface.spr" of the sprite directory (after a world load or a screen change).
void KelInterfaceJeu_ReloadSprBank();
// The bank handle, empty when the file could not be opened.
CString KelInterfaceJeu_GetBankName();

// The overlays: each remembers the mode it left in one variable shared by both and restores it
// when it closes. Opening an open one or closing a closed one is logged and ignored.
void KelInterfaceJeu_OpenInventaire();
void KelInterfaceJeu_CloseInventaire();
bool KelInterfaceJeu_IsInventaireOpen();
void KelInterfaceJeu_OpenChooseSujet();
void KelInterfaceJeu_CloseChooseSujet();
bool KelInterfaceJeu_IsChooseSujetOpen();
// Opacity of the in-game bar (0..1): above 0 while it is shown or fades out.
float KelInterfaceJeu_GetFade();
// One frame of modes 7 and 8; in the warp view, the fade-out of the bar and the puzzle's centre
// cursor.
void KelInterfaceJeu_Continue();

// The mouse cursor sprite; an invalid sprite is logged and the old cursor stays. AffCurseur
// draws it at the mouse (false when there is none); ResetCurseur removes it and empties the hand.
void KelInterfaceJeu_SetCurseur(const CString& p_Bank, std::int32_t p_Sprite);
bool KelInterfaceJeu_AffCurseur();
void KelInterfaceJeu_ResetCurseur();
// The centre cursor for what lies under the screen centre: pointed 0 with the click zone's kind,
// or 1 (an object) or 2 (a character) with the view animation's click action. Drawn unless the
// kind is 1000 or more or the test chapter runs; 15 frames a second.
void KelInterfaceJeu_AffCurseurCentre(std::int32_t p_Kind, std::int32_t p_Pointed);
// The object in hand: its sprite in the world's objects-in-hand bank and OBJETENMAIN.
void KelInterfaceJeu_SetObjetEnMain(std::int32_t p_ObjetId);
bool KelInterfaceJeu_AffObjetEnMain();
void KelInterfaceJeu_ClearObjetEnMain();
// A puzzle's own centre cursor.
void KelInterfaceJeu_SetCurseurWarp(const CString& p_Bank, std::int32_t p_Sprite);
void KelInterfaceJeu_ClearCurseurWarp();
bool KelInterfaceJeu_AffCurseurWarp();

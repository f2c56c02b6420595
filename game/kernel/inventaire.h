// The inventory: the objects the player carries in the order they were taken, the world and
// parameter recorded for every object, the sprite banks they are drawn from, the strip of slots
// at the bottom of the screen, and the object labels of Objects.txt.
#pragma once

#include "framework/cstring.h"

#include <cstdint>
#include <vector>

// Object ids (#OBJETS#) run from 0 to 399; Objects.txt holds at most 200 labels.
constexpr std::int32_t KelInventaire_MaxObjets = 400;
constexpr std::int32_t KelInventaire_MaxLabels = 200;
constexpr std::int32_t KelInventaire_SlotWidth = 80;
constexpr std::int32_t KelInventaire_SlotHeight = 78;

struct KelInventaire_Entry {
    std::int32_t id = 0;    // DefName id of section 1
    std::int32_t param = 0; // sprite number in the world's inventory and objects-in-hand banks
    CString name;
};

// Start-up: the layout, the labels, the arrow bank "spr\fleche.SPR", the scroll stopwatch.
void KelInventaire_MainInit();
// Shut-down: closes the inventory objects bank.
void KelInventaire_MainClose();
// Visible slots and left margin for the screen width (640: 8, 0; 800: 10, 0; 1024: 12, 34);
// any other width keeps them.
void KelInventaire_SetLayout();

// Close the bank open before (when there is one and it is another), open the bank at the path and
// keep it.
void KelInventaire_OpenObjetBank(const CString& p_Path);
void KelInventaire_OpenObjetEnMainBank(const CString& p_Path);
CString KelInventaire_GetObjetEnMainBank();

// Appends the object, recording the current world and the parameter; an object already carried
// or an id outside 0..399 is refused with a log line.
void KelInventaire_AddObjet(std::int32_t p_ObjetId, std::int32_t p_Param);
// Removes the object and clears its world and parameter; an object not carried is logged.
void KelInventaire_RemoveObjet(std::int32_t p_ObjetId);
bool KelInventaire_HasObjet(std::int32_t p_ObjetId);
// The parameter of the carried object, -1 when it is not carried.
std::int32_t KelInventaire_GetObjetParam(std::int32_t p_ObjetId);
// Empties the list; the per-object world and parameter tables stay.
void KelInventaire_Clear();
std::vector<KelInventaire_Entry> KelInventaire_CopyList();
std::int32_t KelInventaire_GetCount();
// By object id: the world (1..5) and the parameter recorded when the object was added, 0 once
// it was removed. The world change rebuilds the inventory from them.
extern std::int32_t KelInventaire_ObjetWorld[KelInventaire_MaxObjets];
extern std::int32_t KelInventaire_ObjetParam[KelInventaire_MaxObjets];

// The first visible entry and the number of visible slots.
std::int32_t KelInventaire_GetFirst();
std::int32_t KelInventaire_GetVisibleSlots();

// Draws the visible slots and the scroll arrows at the opacity.
void KelInventaire_Draw(float p_Opacity);
// Scrolls at the screen edges, shows the label of the hovered object, and returns the id of the
// object clicked in the strip, else -1.
std::int32_t KelInventaire_Update();
// Draws a label beside the game cursor, pushed back inside the window.
void KelInventaire_AffLabel(const CString& p_Label);
// Draws every label of Objects.txt given to the DefName name (an object's, or a dialogue
// subject's), as KelInventaire_AffLabel; none when the file names it nowhere.
void KelInventaire_AffNamedLabels(const CString& p_Name);
// (Re)reads Objects.txt of the subtitle language; a record not starting with "#NEW" throws
// std::runtime_error.
void KelInventaire_LoadObjectsTxt();
// The rectangle of the last label: left, top, right, bottom in window pixels.
void KelInventaire_GetLabelRect(std::int32_t (&p_Rect)[4]);

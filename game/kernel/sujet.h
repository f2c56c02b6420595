// Characters' dialogue subjects: for each character the subjects the player may raise, driven by
// the scenario, the choice grid of the clicked character, and their section of a save file.
#pragma once

#include "framework/cstring.h"
#include "game/kernel/file.h"
#include "game/kernel/save.h"

#include <array>
#include <string>

#include <cstdint>

constexpr std::int32_t KelSujet_MaxPersos = 256;
constexpr std::int32_t KelSujet_MaxSujets = 16;
// A subject's param numbers its icon in the subject bank: 0 up to this bound, excluded (a bank
// of as many icons as the table has slots).
constexpr std::int32_t KelSujet_MaxSprites = KelSujet_MaxPersos * KelSujet_MaxSujets;

struct KelSujet_Entry {
    std::int32_t param = -1; // the subject's first DefName parameter: icon sprite and key
    std::int32_t id = -1;    // DefName id of section 2
    std::uint8_t enabled = 1;
};

struct KelSujet_Record {
    std::int32_t count = 0;
    KelSujet_Entry slots[KelSujet_MaxSujets];
};

struct KelSujet_Layout {
    std::int32_t x0 = 450;
    std::int32_t y0 = 160;
    std::int32_t cellWidth = 64;
    std::int32_t cellHeight = 64;
    std::int32_t frameSprite = 0;
};

// Start-up: KelSujet_Reset. Shut-down: closes the subject bank.
void KelSujet_MainInit();
void KelSujet_MainClose();
// Every record: count 0, every slot {-1, -1, enabled}.
void KelSujet_Reset();

// Opens the world's subject bank ("...Sujets.spr") in the icon size of the screen width (640,
// 800 or 1024; any other width leaves the bank closed and layout and path unchanged) and lays
// the grid out for that width.
void KelSujet_OpenSprBank(const CString& p_Path);
// KelSujet_OpenSprBank with the kept path, when there is one.
void KelSujet_ReloadSprBank();

// The script commands ENABLESUJ, DISABLESUJ and KILLSUJ, given the text after their "=": the
// character's name, then ",subject" for each subject, closed by ")".
void KelSujet_EnableSuj(const char* p_Argument);
void KelSujet_DisableSuj(const char* p_Argument);
void KelSujet_KillSuj(const char* p_Argument);
// The script command CLEARSUJ: the character's count := 0 (the slots keep their contents).
void KelSujet_ClearSujets(std::int32_t p_PersoId);

// A character's record (null outside 0..255) and its subject count (0 outside).
const KelSujet_Record* KelSujet_GetRecord(std::int32_t p_PersoId);
std::int32_t KelSujet_GetCount(std::int32_t p_PersoId);
const KelSujet_Layout& KelSujet_GetLayout();

// Draws the grid of the character in CLICPERSO.
void KelSujet_DrawChoice();
// -1 without a click, -2 for a click outside the grid, else the param of the slot clicked.
std::int32_t KelSujet_GetClickedSujet();
// Shows beside the game cursor the label of the subject under it in the grid drawn last: the
// labels of Objects.txt given to the subject's name, drawn as the inventory draws an object's.
void KelSujet_AffLabel();
// The cell under the game cursor, -1 outside; right and bottom edges are outside.
std::int32_t KelSujet_HitTestGrid(std::int32_t p_Left, std::int32_t p_Top, std::int32_t p_CellWidth,
                                  std::int32_t p_CellHeight, std::int32_t p_Columns, std::int32_t p_Rows,
                                  bool p_ColumnMajor);
// The chapter's condition and action pass over the body, once.
void KelSujet_RunScenarioPass();

// The subjects section of a save file: the writer appends it to the file's text; the reader fills
// a table of its own (from reset records), so that a load can be refused before the game's
// table changes. False, logged, when the file ends within the section; other damage (a character
// outside the table, too many slots, an absurd count, an icon outside 0..KelSujet_MaxSprites - 1)
// is logged, within the file's share of the log, and skipped.
using KelSujet_Table = std::array<KelSujet_Record, KelSujet_MaxPersos>;
void KelSujet_Save(std::string& p_Text);
bool KelSujet_ReadSave(KelSave_Lines& p_Lines, KelSujet_Table& p_Table);
// The table of a save read by KelSujet_ReadSave becomes the game's.
void KelSujet_SetTable(const KelSujet_Table& p_Table);

// Characters' dialogue subjects: the table driven by the scenario, the choice grid and its hit
// test, the scenario pass after a choice, and the subjects section of save files.
#include "game/kernel/sujet.h"
#include "game/kernel/kernel_testing.h"

#include "game/kernel/chapter.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/input.h"
#include "game/kernel/interp.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/log.h"
#include "game/kernel/save.h"
#include "game/kernel/variables.h"
#include "game/sprite/kelspr.h"
#include "game/ui/ui.h"

#include <array>
#include <string>
#include <vector>

namespace {

// Filled by the scenario and by loads; the bank follows the world and the screen width.
struct SujetState {
    // One record per character id, 0 to KelSujet_MaxPersos - 1. KelSujet_ReadSave fills a separate
    // table, and KelSujet_SetTable copies that table in whole.
    std::array<KelSujet_Record, KelSujet_MaxPersos> table;
    // Copied from the Layouts row for the screen width by KelSujet_OpenSprBank; until a listed
    // width is seen it keeps the defaults of KelSujet_Layout.
    KelSujet_Layout layout;
    // The unsized path given to KelSujet_OpenSprBank, kept so that a mode change can reopen the
    // bank in the new size. While empty, KelSujet_ReloadSprBank does nothing.
    CString bankPath;
    // Name of the sized bank that is open, empty when none is. Icons are drawn from it by slot
    // param.
    CString bank;
    // The drawing position: the current column's left and top; after a draw the top holds the
    // first column's top, which the hit test uses.
    std::int32_t columnLeft = 0;
    std::int32_t columnTop = 0;
};
SujetState Suj;

struct WidthLayout {
    std::int32_t width;
    KelSujet_Layout layout;
    const char* suffix;
};
// Each row holds an exact screen width, then the grid origin x0/y0, the cell size, the frame
// sprite in the interface bank, and the suffix of the icon bank for that size.
constexpr WidthLayout Layouts[] = {
    {640, {450, 160, 64, 64, 41}, "52"},
    {800, {560, 200, 80, 80, 42}, "64"},
    {1024, {720, 256, 100, 100, 43}, "80"},
};

const WidthLayout* LayoutForScreen() {
    const std::int32_t width = KelDisplay_GetScreenWidth();
    // Only an exact match counts: a width not listed gives null, and the bank is then closed.
    for (const WidthLayout& layout : Layouts)
        if (layout.width == width) return &layout;
    return nullptr;
}

// "HoggarSujets.spr" with the suffix "52" is "HoggarSujets52.spr".
CString SizedBankPath(const CString& p_Path, const char* p_Suffix) {
    CString base = p_Path;
    // Drops the last four characters, the ".spr" extension, before the suffix goes in.
    base.SetLength(p_Path.Length() - 4);
    return base + p_Suffix + ".spr";
}

// The bank of that size for the kept path, in place of the one held.
void OpenSizedBank(const WidthLayout& p_Layout) {
    Suj.bank = KelSpr_ReopenBank(Suj.bank, SizedBankPath(Suj.bankPath, p_Layout.suffix));
}

void CloseBank() {
    if (!Suj.bank.IsEmpty()) KelSpr_CloseBank(Suj.bank);
    // Emptied even when nothing was open, so a later draw passes an empty bank name.
    Suj.bank = CString();
}

// The icons' size and the grid follow the screen's width; a new format alone changes neither,
// the sprite cache making the bank again.
void FollowDisplay(std::int32_t, std::int32_t) {
    KelSujet_ReloadSprBank();
}

KelSujet_Record* Record(std::int32_t p_PersoId) {
    // Ids outside the table give null. The scenario commands, the grid and the accessors reach
    // records only through here.
    if (p_PersoId < 0 || p_PersoId >= KelSujet_MaxPersos) return nullptr;
    return &Suj.table[static_cast<std::size_t>(p_PersoId)];
}

// The index of the slot holding the param, -1 when none.
std::int32_t FindSlot(const KelSujet_Record& p_Record, std::int32_t p_Param) {
    // Only the first count slots are searched, so slots past the count, left behind by
    // KelSujet_KillSuj or KelSujet_ClearSujets, never match.
    for (std::int32_t i = 0; i < p_Record.count; ++i)
        if (p_Record.slots[i].param == p_Param) return i;
    return -1;
}

// The grid's cell under the game cursor, as the last draw laid the grid out; -1 outside.
std::int32_t HoveredCell(const KelSujet_Record& p_Record) {
    const std::int32_t n = p_Record.count;
    // Four cells per column: 5 subjects give 2 columns and 13 give 4. This must match the column
    // breaks at 4, 8 and 12 in KelSujet_DrawChoice.
    const std::int32_t columns = n <= 4 ? 1 : n <= 8 ? 2 : n <= 12 ? 3 : 4;
    // Once a second column starts, the row count stays at 4, so the empty cells of a partly filled
    // last column still hit.
    const std::int32_t rows = n < 5 ? n : 4;
    const KelSujet_Layout& l = Suj.layout;
    // Column-major order, so a cell index equals the slot index as drawn. columnTop is the first
    // column's top, restored at the end of the draw.
    return KelSujet_HitTestGrid(l.x0, Suj.columnTop, l.cellWidth, l.cellHeight, columns, rows, true);
}

// The names of a command argument: the text up to ")" or the line's end, split at the commas,
// blanks trimmed.
std::vector<std::string> SplitArgument(const char* p_Argument) {
    // Starts with one empty name, so names[0] exists even for a null or empty argument.
    std::vector<std::string> names(1);
    // For example, "HERO, KEY ,DOOR)" gives {"HERO", "KEY", "DOOR"}. Blanks inside a name are
    // dropped as well.
    for (const char* p = p_Argument; p && *p && *p != ')' && *p != '\r' && *p != '\n'; ++p) {
        if (*p == ',')
            names.emplace_back();
        else if (*p != ' ' && *p != '\t')
            names.back() += *p;
    }
    return names;
}

// Runs the action on the character's record for each subject of the argument.
template <class Action> void ForEachSujet(const char* p_Command, const char* p_Argument, Action p_Action) {
    std::vector<std::string> names = SplitArgument(p_Argument);
    // The first name is the character. An id outside the table logs and drops the whole command.
    const std::int32_t perso = DefName_GetIdName(DefName_SectionPersonnages, names[0].c_str());
    KelSujet_Record* record = Record(perso);
    if (!record) {
        KelError_Log("%s : personnage hors table (%d)", p_Command, perso);
        return;
    }
    for (std::size_t i = 1; i < names.size(); ++i) {
        // Empty names, such as those from ",," or a trailing comma, are skipped.
        if (names[i].empty()) continue;
        // The param matches slots and picks the icon. The id is only stored, for the label and the
        // save file.
        const std::int32_t param = DefName_GetParamInt(DefName_SectionSujets, names[i].c_str());
        const std::int32_t id = DefName_GetIdName(DefName_SectionSujets, names[i].c_str());
        p_Action(*record, param, id);
    }
}

// The value of the next line of the section; false when the file ended.
bool ReadValue(KelSave_Lines& p_Lines, std::int32_t& p_Value) {
    CString line;
    if (!p_Lines.Next(line)) {
        if (p_Lines.TakeLogLine()) KelError_Log("KelSujet_Load() : fin de fichier inattendue");
        return false;
    }
    const CString value = KelSave_LineValue(line);
    const char* text = value.c_str();
    // A leading minus is allowed, and the next character must be a digit; ToInt parses the rest.
    if (*text == '-') ++text;
    if (*text < '0' || *text > '9') {
        if (p_Lines.TakeLogLine()) KelError_Log("KelSujet_Load() : valeur invalide (%s)", line.c_str());
        return false;
    }
    p_Value = value.ToInt();
    return true;
}

void WriteLine(std::string& p_Text, const char* p_Key, std::int32_t p_Value) {
    p_Text += p_Key;
    p_Text += CString(p_Value).c_str();
    p_Text += '\n';
}

} // namespace

void KelSujet_MainInit() {
    KelSujet_Reset();
    // Every display mode change then reopens the bank in the new size. KelSujet_MainClose removes
    // the handler before closing the bank.
    KelDisplay_AddModeChangeHandler(&FollowDisplay);
}

void KelSujet_MainClose() {
    KelDisplay_RemoveModeChangeHandler(&FollowDisplay);
    CloseBank();
}

void KelSujet_Reset() {
    // Count 0 and every slot {-1, -1, enabled}. The layout, the path and the bank are kept.
    Suj.table.fill(KelSujet_Record());
}

void KelSujet_OpenSprBank(const CString& p_Path) {
    const WidthLayout* layout = LayoutForScreen();
    // On a width not in Layouts, p_Path is not kept; a path kept earlier stays for the next mode
    // change.
    if (!layout) {
        CloseBank();
        return;
    }
    Suj.layout = layout->layout;
    Suj.bankPath = p_Path;
    OpenSizedBank(*layout);
}

void KelSujet_ReloadSprBank() {
    if (!Suj.bankPath.IsEmpty()) KelSujet_OpenSprBank(Suj.bankPath);
}

void KelSujet_EnableSuj(const char* p_Argument) {
    ForEachSujet("KelSujet_EnableSuj", p_Argument,
                 [](KelSujet_Record& r, std::int32_t param, std::int32_t id) {
                     std::int32_t slot = FindSlot(r, param);
                     // An existing subject is re-enabled in place and keeps its place in the grid.
                     if (slot >= 0) {
                         r.slots[slot].enabled = 1;
                     } else if (r.count >= KelSujet_MaxSujets) {
                         KelError_Log("KelSujet_EnableSuj : plus de %d sujets, sujet %d refusé",
                                      KelSujet_MaxSujets, id);
                     } else {
                         // A new subject goes after the last one, enabled, so the grid order is
                         // the order in which subjects were first added.
                         r.slots[r.count++] = {param, id, 1};
                     }
                 });
}

void KelSujet_DisableSuj(const char* p_Argument) {
    ForEachSujet("KelSujet_DisableSuj", p_Argument, [](KelSujet_Record& r, std::int32_t param, std::int32_t) {
        std::int32_t slot = FindSlot(r, param);
        // A subject that is absent is ignored. A disabled one stays in the grid, drawn at half
        // factor.
        if (slot >= 0) r.slots[slot].enabled = 0;
    });
}

void KelSujet_KillSuj(const char* p_Argument) {
    ForEachSujet("KelSujet_KillSuj", p_Argument, [](KelSujet_Record& r, std::int32_t param, std::int32_t) {
        std::int32_t slot = FindSlot(r, param);
        if (slot < 0) return;
        // Later slots move down one, keeping the grid order. The old last slot's content stays
        // past the new count.
        for (std::int32_t i = slot; i + 1 < r.count; ++i)
            r.slots[i] = r.slots[i + 1];
        --r.count;
    });
}

void KelSujet_ClearSujets(std::int32_t p_PersoId) {
    if (KelSujet_Record* record = Record(p_PersoId)) record->count = 0;
}

const KelSujet_Record* KelSujet_GetRecord(std::int32_t p_PersoId) {
    return Record(p_PersoId);
}

std::int32_t KelSujet_GetCount(std::int32_t p_PersoId) {
    const KelSujet_Record* record = Record(p_PersoId);
    return record ? record->count : 0;
}

const KelSujet_Layout& KelSujet_GetLayout() {
    return Suj.layout;
}

void KelSujet_DrawChoice() {
    // The character comes from CLICPERSO at each call; an id outside the table draws nothing.
    const KelSujet_Record* record = Record(Interp_Var("CLICPERSO"));
    if (!record) return;
    const KelSujet_Layout& l = Suj.layout;
    const std::int32_t n = record->count;
    const CString frameBank = KelInterfaceJeu_GetBankName();

    Suj.columnLeft = l.x0;
    // The single column of up to four subjects is bottom-aligned, so its last icon is always at
    // row y0 + 2 * cellHeight. With n = 1 the top is y0 + 2 * cellHeight; with n = 4 it is y0 -
    // cellHeight.
    Suj.columnTop = n <= 4 ? l.y0 - l.cellHeight * (n - 3) : l.y0;
    const std::int32_t firstTop = Suj.columnTop;
    for (std::int32_t i = 0; i < n; ++i) {
        // Each fourth subject starts a new column one cell to the right. The top moves up by
        // cellHeight * i so that slot i lands on row y0 again.
        if (i == 4 || i == 8 || i == 12) {
            Suj.columnLeft += l.cellWidth;
            Suj.columnTop = l.y0 - l.cellHeight * i;
        }
        const std::int32_t x = Suj.columnLeft + l.cellWidth / 2;
        const std::int32_t y = Suj.columnTop + l.cellHeight * i + l.cellHeight / 2;
        const KelSujet_Entry& slot = record->slots[i];
        // The param picks the icon in the subject bank; a disabled slot is drawn at factor 0.5.
        KelSpr_AffCentre(Suj.bank, slot.param, x, y, slot.enabled ? 1.0f : 0.5f);
        KelSpr_AffCentre(frameBank, l.frameSprite, x, y, 1.0f);
    }
    // Restored so that the hit test measures from the first column's top, not the last one's.
    Suj.columnTop = firstTop;
}

std::int32_t KelSujet_GetClickedSujet() {
    // The click is consumed here even when it then falls outside the grid, so no later reader sees
    // it.
    if (!KelMouse_LeftClick) return -1;
    KelMouse_LeftClick = 0;
    const KelSujet_Record* record = Record(Interp_Var("CLICPERSO"));
    if (!record) return -2;
    const std::int32_t cell = HoveredCell(*record);
    if (cell < 0) return -2;
    // A cell past the count gives what its slot holds: -1 unless the slot was used since the reset.
    return record->slots[cell].param;
}

void KelSujet_AffLabel() {
    const KelSujet_Record* record = Record(Interp_Var("CLICPERSO"));
    if (!record) return;
    const std::int32_t cell = HoveredCell(*record);
    // Only the character's subjects have a name: a cell past the count holds a stale slot.
    if (cell < 0 || cell >= record->count || record->slots[cell].id < 0) return;
    char name[DefName_NameBufferSize] = {};
    DefName_GetNameFromId(name, DefName_SectionSujets, record->slots[cell].id);
    KelInventaire_AffNamedLabels(CString(name));
}

std::int32_t KelSujet_HitTestGrid(std::int32_t p_Left, std::int32_t p_Top, std::int32_t p_CellWidth,
                                  std::int32_t p_CellHeight, std::int32_t p_Columns, std::int32_t p_Rows,
                                  bool p_ColumnMajor) {
    const std::int32_t cx = KelMouse_X;
    const std::int32_t cy = KelMouse_Y;
    // Cells of zero or negative size hit nothing.
    if (p_CellWidth <= 0 || p_CellHeight <= 0) return -1;
    if (cx < p_Left || cx >= p_Left + p_CellWidth * p_Columns || cy < p_Top ||
        cy >= p_Top + p_CellHeight * p_Rows)
        return -1;
    const std::int32_t column = (cx - p_Left) / p_CellWidth;
    const std::int32_t row = (cy - p_Top) / p_CellHeight;
    // Example: left 450, top 160, 64x64 cells, 2 columns, 4 rows, cursor at (530, 300). Column is
    // 80/64 = 1 and row is 140/64 = 2, so column-major gives 2 + 4*1 = 6 and row-major gives 2*2 +
    // 1 = 5.
    return p_ColumnMajor ? row + p_Rows * column : p_Columns * row + column;
}

void KelSujet_RunScenarioPass() {
    Interp_RunHoldingBlocks(Interp_SkipInitZone());
}

void KelSujet_Save(std::string& p_Text) {
    p_Text += "//== Sauvegarde des dialogues ==\n";
    std::int32_t persos = 0;
    for (const KelSujet_Record& record : Suj.table)
        if (record.count > 0) ++persos;
    WriteLine(p_Text, "NBPersoAvecDial = ", persos);
    for (std::int32_t perso = 0; perso < KelSujet_MaxPersos; ++perso) {
        const KelSujet_Record& record = Suj.table[static_cast<std::size_t>(perso)];
        if (record.count <= 0) continue;
        WriteLine(p_Text, "Perso = ", perso);
        WriteLine(p_Text, "NBSuj = ", record.count);
        for (std::int32_t i = 0; i < record.count; ++i) {
            // Any enabled value other than 1 is written as 0.
            WriteLine(p_Text, "Etat = ", record.slots[i].enabled == 1 ? 1 : 0);
            WriteLine(p_Text, "ID = ", record.slots[i].id);
            // Perso and NBSuj, then Etat, ID and NBSprite for each slot, is the order in which
            // KelSujet_ReadSave reads them back.
            WriteLine(p_Text, "NBSprite = ", record.slots[i].param);
        }
    }
}

bool KelSujet_ReadSave(KelSave_Lines& p_Lines, KelSujet_Table& p_Table) {
    // Starts reset, so a character absent from the file ends with no subjects.
    p_Table.fill(KelSujet_Record());
    CString title;
    // The section title line is read but not checked.
    if (!p_Lines.Next(title)) {
        if (p_Lines.TakeLogLine()) KelError_Log("KelSujet_Load() : fin de fichier inattendue");
        return false;
    }
    std::int32_t persos = 0;
    if (!ReadValue(p_Lines, persos)) return false;
    // A count outside 0 to KelSujet_MaxPersos leaves the table reset and still returns true.
    if (persos < 0 || persos > KelSujet_MaxPersos) {
        if (p_Lines.TakeLogLine())
            KelError_Log("KelSujet_Load() : nombre de personnages invalide (%d), section ignorée", persos);
        return true;
    }
    for (std::int32_t p = 0; p < persos; ++p) {
        std::int32_t perso = 0, count = 0;
        if (!ReadValue(p_Lines, perso) || !ReadValue(p_Lines, count)) return false;
        KelSujet_Record* record =
            perso >= 0 && perso < KelSujet_MaxPersos ? &p_Table[static_cast<std::size_t>(perso)] : nullptr;
        if (!record && p_Lines.TakeLogLine())
            KelError_Log("KelSujet_Load() : personnage hors table (%d), ignoré", perso);
        if (count < 0) {
            if (p_Lines.TakeLogLine())
                KelError_Log("KelSujet_Load() : nombre de sujets invalide (%d) pour %d", count, perso);
            // A negative count reads no slot lines.
            count = 0;
        }
        if (count > KelSujet_MaxSujets && p_Lines.TakeLogLine())
            KelError_Log("KelSujet_Load() : %d sujets pour %d, seuls les %d premiers sont gardés", count,
                         perso, KelSujet_MaxSujets);
        // Every slot's lines are read, kept or not, so that the following lines stay in step.
        std::int32_t kept = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            std::int32_t etat = 0, id = 0, param = 0;
            if (!ReadValue(p_Lines, etat) || !ReadValue(p_Lines, id) || !ReadValue(p_Lines, param))
                return false;
            if (!record || kept >= KelSujet_MaxSujets) continue;
            // For example, param 4096 (256 * 16) is refused. A skipped icon takes no slot, so
            // later subjects close up.
            if (param < 0 || param >= KelSujet_MaxSprites) {
                if (p_Lines.TakeLogLine())
                    KelError_Log("KelSujet_Load() : sprite de sujet hors limites (%d) pour %d, sujet ignoré",
                                 param, perso);
                continue;
            }
            // Only etat 1 loads as enabled; any other number loads as disabled.
            record->slots[kept++] = {param, id, static_cast<std::uint8_t>(etat == 1 ? 1 : 0)};
            record->count = kept;
        }
    }
    return true;
}

void KelSujet_SetTable(const KelSujet_Table& p_Table) {
    // The whole table is replaced, including the records of characters absent from the save.
    Suj.table = p_Table;
}

void KelSujet_ResetAll() {
    // Table, layout, path, bank name and drawing position all go back to their declared defaults.
    Suj = SujetState();
}

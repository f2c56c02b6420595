// The inventory: entries in the order taken, per-object world and parameter, the strip of slots
// with its edge scrolling and hover labels, and the labels of Objects.txt.
#include "game/kernel/inventaire.h"
#include "game/kernel/kernel_testing.h"

#include "framework/clock.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp.h"
#include "game/sprite/kelspr.h"
#include "game/text/fonts.h"
#include "media/text/textmanager.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <list>

namespace {

// One record of Objects.txt: the word after the #NEW code as the name, and the rest of that line
// as the text shown.
struct Label {
    CString name;
    CString text;
};

// Filled by KelInventaire_MainInit and the world changes; lives as long as the program.
struct InventaireState {
    // The carried objects, in the order AddObjet appended them; the slot positions, first and
    // EntryAt all count positions in this list.
    std::list<KelInventaire_Entry> list;

    // Each bank keeps its handle beside the path it was opened from, and OpenBank updates the two
    // together.
    CString objetBank, objetBankPath;
    CString enMainBank, enMainBankPath;
    CString arrowBank;

    // SetLayout sets these from the screen width. They stay 0 until a listed width is seen, so
    // until then Draw places nothing and Update finds no slot.
    std::int32_t visibleSlots = 0;
    std::int32_t leftMargin = 0;
    // The list position shown in the leftmost slot. Update moves it by one per step, down only
    // while above 0 and up only while below Count() - visibleSlots.
    std::int32_t first = 0;
    CStopwatch scrollClock;

    // A fixed store of 200 records; labelCount is how many of them LoadObjectsTxt has filled so
    // far.
    std::array<Label, KelInventaire_MaxLabels> labels;
    std::int32_t labelCount = 0;
    // Left, top, right and bottom of the last label drawn by AffLabel, read back by
    // KelInventaire_GetLabelRect.
    std::int32_t labelRect[4] = {};
};
// The one state shared by every function here; KelInventaire_Reset replaces it with a
// default-constructed one.
InventaireState Inv;

// Scrolling steps at most once per this many seconds while the cursor rests on an edge.
constexpr double ScrollPeriod = 0.25;

// Guards the indexes into KelInventaire_ObjetWorld and KelInventaire_ObjetParam, which hold
// KelInventaire_MaxObjets entries each.
bool ValidId(std::int32_t p_ObjetId) {
    return p_ObjetId >= 0 && p_ObjetId < KelInventaire_MaxObjets;
}

CString ObjetName(std::int32_t p_ObjetId) {
    // The buffer is zeroed first so that the string built from it ends within the buffer, whatever
    // the lookup writes.
    char name[DefName_NameBufferSize] = {};
    DefName_GetNameFromId(name, DefName_SectionObjets, p_ObjetId);
    return CString(name);
}

// A linear search by id. AddObjet refuses duplicates, so at most one entry matches.
std::list<KelInventaire_Entry>::iterator Find(std::int32_t p_ObjetId) {
    for (auto it = Inv.list.begin(); it != Inv.list.end(); ++it)
        if (it->id == p_ObjetId) return it;
    return Inv.list.end();
}

// The entry at a list position, null past the end.
const KelInventaire_Entry* EntryAt(std::int32_t p_Index) {
    // Counts p_Index down while walking the list, so index 2 returns the third entry. A negative
    // index is rejected before the walk.
    if (p_Index < 0) return nullptr;
    for (const KelInventaire_Entry& entry : Inv.list)
        if (p_Index-- == 0) return &entry;
    return nullptr;
}

std::int32_t Count() {
    return static_cast<std::int32_t>(Inv.list.size());
}

// Opens the path in place of the bank held, keeping handle and path.
void OpenBank(CString& p_Handle, CString& p_Path, const CString& p_NewPath) {
    // The handle becomes whatever KelSpr_ReopenBank returns, and the path is stored only after
    // that call.
    p_Handle = KelSpr_ReopenBank(p_Handle, p_NewPath);
    p_Path = p_NewPath;
}

// The slots shown follow the screen's width.
void FollowDisplay(std::int32_t, std::int32_t) {
    // Registered by MainInit as a display mode-change handler. Both arguments are ignored, and the
    // width is read anew.
    KelInventaire_SetLayout();
}

CString ArrowBankPath() {
    return KelFile_GetSprPath("fleche.SPR");
}

} // namespace

// Indexed by object id, set by AddObjet, and zeroed by RemoveObjet and Reset but not by Clear.
std::int32_t KelInventaire_ObjetWorld[KelInventaire_MaxObjets] = {};
std::int32_t KelInventaire_ObjetParam[KelInventaire_MaxObjets] = {};

void KelInventaire_MainInit() {
    // The handler is registered before the first layout, so later mode changes also re-lay the
    // strip. The stopwatch restart starts the scroll period at start-up.
    KelDisplay_AddModeChangeHandler(&FollowDisplay);
    KelInventaire_SetLayout();
    KelInventaire_LoadObjectsTxt();
    Inv.arrowBank = KelSpr_OpenBank(ArrowBankPath());
    Inv.scrollClock.Restart();
}

void KelInventaire_MainClose() {
    // Unregisters the handler added in MainInit so that mode changes after shut-down leave the
    // layout alone.
    KelDisplay_RemoveModeChangeHandler(&FollowDisplay);
    if (!Inv.objetBank.IsEmpty()) KelSpr_CloseBank(Inv.objetBank);
    Inv.objetBank = CString();
}

void KelInventaire_SetLayout() {
    // Each listed width is filled by 80-pixel slots: 8 × 80 = 640 and 10 × 80 = 800. At 1024, the
    // 12 slots take 960 pixels after a margin of 34.
    switch (KelDisplay_GetScreenWidth()) {
    case 640:
        Inv.visibleSlots = 8;
        Inv.leftMargin = 0;
        break;
    case 800:
        Inv.visibleSlots = 10;
        Inv.leftMargin = 0;
        break;
    case 1024:
        Inv.visibleSlots = 12;
        Inv.leftMargin = 34;
        break;
    default:
        break;
    }
}

void KelInventaire_OpenObjetBank(const CString& p_Path) {
    OpenBank(Inv.objetBank, Inv.objetBankPath, p_Path);
}

void KelInventaire_OpenObjetEnMainBank(const CString& p_Path) {
    OpenBank(Inv.enMainBank, Inv.enMainBankPath, p_Path);
}

CString KelInventaire_GetObjetEnMainBank() {
    return Inv.enMainBank;
}

void KelInventaire_AddObjet(std::int32_t p_ObjetId, std::int32_t p_Param) {
    if (!ValidId(p_ObjetId)) {
        KelError_Log("KelInventaire_AddObjet() : id d'objet invalide (%d)", p_ObjetId);
        return;
    }
    // The name is looked up before the duplicate check so that the refusal's log line can name the
    // object.
    CString name = ObjetName(p_ObjetId);
    if (Find(p_ObjetId) != Inv.list.end()) {
        KelError_Log("KelInventaire_AddObjet() : l'objet %s est déjà dans l'inventaire", name.c_str());
        return;
    }
    Inv.list.push_back({p_ObjetId, p_Param, name});
    // The world recorded is Interp_CurrentWorld at the moment of adding, and the parameter is
    // copied both into the entry and into the table.
    KelInventaire_ObjetWorld[p_ObjetId] = Interp_CurrentWorld;
    KelInventaire_ObjetParam[p_ObjetId] = p_Param;
}

void KelInventaire_RemoveObjet(std::int32_t p_ObjetId) {
    if (!ValidId(p_ObjetId)) {
        KelError_Log("KelInventaire_RemoveObjet() : id d'objet invalide (%d)", p_ObjetId);
        return;
    }
    CString name = ObjetName(p_ObjetId);
    auto it = Find(p_ObjetId);
    if (it == Inv.list.end()) {
        KelError_Log("KelInventaire_RemoveObjet() : l'objet %s n'est pas dans l'inventaire", name.c_str());
        return;
    }
    Inv.list.erase(it);
    // The entry goes first, then both tables are zeroed, so a removed id reads 0 in each.
    KelInventaire_ObjetWorld[p_ObjetId] = 0;
    KelInventaire_ObjetParam[p_ObjetId] = 0;
}

bool KelInventaire_HasObjet(std::int32_t p_ObjetId) {
    return Find(p_ObjetId) != Inv.list.end();
}

std::int32_t KelInventaire_GetObjetParam(std::int32_t p_ObjetId) {
    auto it = Find(p_ObjetId);
    // Reads the list entry's param rather than the table, so an object that is not carried gives
    // -1 even when the table holds a value.
    return it == Inv.list.end() ? -1 : it->param;
}

void KelInventaire_Clear() {
    // Only the list is emptied; first and both per-object tables keep their values.
    Inv.list.clear();
}

std::vector<KelInventaire_Entry> KelInventaire_CopyList() {
    return {Inv.list.begin(), Inv.list.end()};
}

std::int32_t KelInventaire_GetCount() {
    return Count();
}

std::int32_t KelInventaire_GetFirst() {
    return Inv.first;
}

std::int32_t KelInventaire_GetVisibleSlots() {
    return Inv.visibleSlots;
}

// Skips entries before first and stops after visibleSlots. A slot's centre is 40 + 80 × drawn +
// leftMargin, so at 1024 the third visible slot is centred at 40 + 160 + 34 = 234, at height - 40,
// drawn with sprite number param.
void KelInventaire_Draw(float p_Opacity) {
    const std::int32_t height = KelDisplay_GetScreenHeight();
    const std::int32_t width = KelDisplay_GetScreenWidth();
    std::int32_t index = 0;
    std::int32_t drawn = 0;
    for (const KelInventaire_Entry& entry : Inv.list) {
        if (drawn >= Inv.visibleSlots) break;
        if (index++ < Inv.first) continue;
        KelSpr_AffCentre(Inv.objetBank, entry.param,
                         KelInventaire_SlotWidth / 2 + KelInventaire_SlotWidth * drawn + Inv.leftMargin,
                         height - 40, p_Opacity);
        ++drawn;
    }
    // Sprite 0 at the left edge shows that entries are hidden before the strip, and sprite 1 at
    // width - 16 shows entries past its last slot. Both sit at height - 110.
    if (Inv.first > 0) KelSpr_Aff(Inv.arrowBank, 0, 0, height - 110, p_Opacity);
    if (Inv.first < Count() - Inv.visibleSlots)
        KelSpr_Aff(Inv.arrowBank, 1, width - 16, height - 110, p_Opacity);
}

std::int32_t KelInventaire_Update() {
    const std::int32_t width = KelDisplay_GetScreenWidth();
    const std::int32_t height = KelDisplay_GetScreenHeight();
    const std::int32_t cx = KelMouse_X;
    const std::int32_t cy = KelMouse_Y;

    // The stopwatch runs while the cursor is elsewhere too, so the first step can come at once.
    if (cx == 0) {
        // The stopwatch restarts each time the period has passed, even when first is already at
        // its bound and does not move.
        if (Inv.scrollClock.Elapsed() > ScrollPeriod) {
            Inv.scrollClock.Restart();
            if (Inv.first > 0) --Inv.first;
        }
    } else if (cx == width - 1) {
        if (Inv.scrollClock.Elapsed() > ScrollPeriod) {
            Inv.scrollClock.Restart();
            if (Inv.first < Count() - Inv.visibleSlots) ++Inv.first;
        }
    }

    // Hovering and clicking count only in the bottom 78 rows, where cy > height - 78.
    if (!(cy > height - KelInventaire_SlotHeight)) return -1;

    // The slot is d / 80 counted from first. At 1024 with cx 300, d = 266, which gives slot 3 and
    // entry first + 3. A slot past the list's end gives no entry and no label.
    const std::int32_t d = cx - Inv.leftMargin;
    const bool inSlots = d > 0 && d < KelInventaire_SlotWidth * Inv.visibleSlots;
    const KelInventaire_Entry* hovered = inSlots ? EntryAt(Inv.first + d / KelInventaire_SlotWidth) : nullptr;
    if (hovered) KelInventaire_AffNamedLabels(ObjetName(hovered->id));

    if (KelMouse_LeftClick) {
        // The click is cleared whenever the cursor is in the strip's rows, hovered or not; only a
        // hovered entry returns its id.
        KelMouse_LeftClick = 0;
        if (hovered) return hovered->id;
    }
    return -1;
}

void KelInventaire_AffLabel(const CString& p_Label) {
    const std::int32_t windowWidth = KelDisplay_GetWindowWidth();
    const std::int32_t windowHeight = KelDisplay_GetWindowHeight();
    CBitmap* surface = KelDisplay_GetDrawSurface();

    // The first estimate for a 10-character label at cursor 600,300 is 650,280 to 850,298. The
    // measured zone replaces it when the first print yields one. In a window 800 wide, the label
    // is then moved left by 50.
    std::int32_t left = KelMouse_X + 50;
    std::int32_t top = KelMouse_Y - 20;
    std::int32_t right = left + 20 * p_Label.Length();
    std::int32_t bottom = top + 18;

    KelFont_SetWorkingSurface(surface, left, windowWidth - right, top, windowHeight - bottom, 0, 1);
    CTextZoneList zones;
    platform::RECT line;
    // This first print is made only to fill the zone list that gives the line's measured
    // rectangle.
    if (KelFont_Print("KelFont_Default", p_Label, zones) && zones.GetZone(0, &line)) {
        left = line.left;
        top = line.top;
        right = line.right;
        bottom = line.bottom;
    }
    if (right > windowWidth) {
        left += windowWidth - right;
        right = windowWidth;
    }
    Inv.labelRect[0] = left;
    Inv.labelRect[1] = top;
    Inv.labelRect[2] = right;
    Inv.labelRect[3] = bottom;
    KelFont_SetWorkingSurface(surface, left, windowWidth - right - left, top, windowHeight - bottom, 0, 1);
    KelFont_Print("KelFont_Default", p_Label);
}

void KelInventaire_AffNamedLabels(const CString& p_Name) {
    // Every matching pair shows, so two records of one name are drawn over each other.
    for (const Label& label : Inv.labels)
        if (label.name == p_Name) KelInventaire_AffLabel(label.text);
}

void KelInventaire_GetLabelRect(std::int32_t (&p_Rect)[4]) {
    for (int i = 0; i < 4; ++i)
        p_Rect[i] = Inv.labelRect[i];
}

void KelInventaire_LoadObjectsTxt() {
    // The count restarts at 0, so a re-read fills the records again from the first one.
    Inv.labelCount = 0;
    const CString path = KelFile_GetTextPath("Objects.txt");
    CString text;
    CString problem;
    if (!KelFile_LoadTextFile(path, text, platform::FileKind::TextTable, &problem)) {
        // Every object the player holds is named from this file: without it the inventory has
        // no labels, so the data is as incomplete as a damaged file.
        KelError_FatalText(8, "%s", problem.c_str());
        return;
    }
    bool full = false;
    for (auto& [number, line] : KelFile_NumberedLines(text)) {
        CString content = line.ReadLine();
        // Blank lines and lines starting with // are skipped. Any other line must start with a
        // word whose first four characters are #NEW.
        if (content.IsEmpty() || (content[0] == '/' && content[1] == '/')) continue;
        CString code;
        content >> code;
        if (code.Mid(0, 4) != "#NEW") {
            // A damaged data file, reported as the others are.
            KelError_FatalText(8, "%s : ligne %d : lecture code #NEW non trouve", path.c_str(), number);
            return;
        }
        // Past 200 records, a single log line is written and the rest are skipped. Later lines are
        // still checked for #NEW first.
        if (Inv.labelCount >= KelInventaire_MaxLabels) {
            if (!full)
                KelError_Log("KelInventaire_LoadObjectsTxt() : plus de %d objets, la suite est ignorée",
                             KelInventaire_MaxLabels);
            full = true;
            continue;
        }
        Label& label = Inv.labels[Inv.labelCount++];
        // The word after the code is the name, and the rest of the line is the text.
        content >> label.name;
        content.ReadLine(label.text);
    }
}

void KelInventaire_Reset() {
    // Besides the state, both per-object tables are zeroed, unlike in KelInventaire_Clear.
    Inv = InventaireState();
    std::fill(std::begin(KelInventaire_ObjetWorld), std::end(KelInventaire_ObjetWorld), 0);
    std::fill(std::begin(KelInventaire_ObjetParam), std::end(KelInventaire_ObjetParam), 0);
}

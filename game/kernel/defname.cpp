// The name tables: "defnames.con" split into its sections, and the lookups every module makes
// in them. The enumeration is a scan of the section's lines; the text carries no terminating
// zero, so every scan is bounded by the section's end or the text's end. Lookups go through an
// index of each section's names, built once when the text is split; a name the index does not
// hold takes the scan, so every answer, message and cursor position is the scan's own.
#include "game/kernel/defname.h"
#include "game/kernel/kernel_testing.h"

#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/memory.h"
#include "game/kernel/scenario_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

using scenario_text::IsBlank;
using scenario_text::IsNameChar;
using scenario_text::StartsWith;

namespace {

constexpr const char* SectionMarkers[6] = {"#PERSONNAGES#", "#OBJETS#",     "#SUJETS#",
                                           "#VARIABLES#",   "#ZONES_CLIC#", "#END_OF_FILE#"};
constexpr const char* DefNamesTag = "DEFNAMES POINTER";

struct SectionEntry {
    char* first = nullptr; // the first name line; null until one is seen
    char* end = nullptr;   // the next header line
    std::int32_t lineCount = 0;
};

// One name as the enumeration reaches it: where it stands, where the cursor goes after it, and
// its characters upper-cased for the index.
struct IndexedName {
    char* pos = nullptr;
    char* next = nullptr;
    std::int32_t length = 0;
    char key[DefName_NameBufferSize] = {};
};

// The names an enumeration of one section returns, in order (so the position is the id), up to
// the first step at which the scan would end the game. The hash slots hold positions in `names`
// (the first of equal names, as the scan finds it), -1 for a free slot.
struct SectionIndex {
    std::vector<IndexedName> names;
    std::vector<std::int32_t> slots;
};

// The tables, from LoadDefNames (or DefName_Init) until DefName_Release.
struct DefNameState {
    char* block = nullptr; // the tagged block taken by LoadDefNames
    char* text = nullptr;
    char* textEnd = nullptr;
    SectionEntry sections[6];
    // The enumeration shared by FindFirst and FindNext.
    char* cursor = nullptr;
    std::int32_t current = DefName_SectionNone;
    char* nameStart = nullptr;
    bool ready = false;
    SectionIndex index[6];
    bool useIndex = true;
    // While the index is built the enumeration runs dry: an error it meets is only noted.
    bool dryRun = false;
    bool dryFailed = false;
};
DefNameState DefName;

// The detail goes to the log, then the numbered error ends the game.
void __attribute__((format(printf, 2, 3))) FatalError(int p_Code, const char* p_Format, ...) {
    if (DefName.dryRun) {
        DefName.dryFailed = true;
        return;
    }
    char detail[512];
    va_list args;
    va_start(args, p_Format);
    std::vsnprintf(detail, sizeof detail, p_Format, args);
    va_end(args);
    // The names of every world and scenario come from this file.
    KelError_FatalText(p_Code, "%s : %s", KelFile_GetScenarPath("defnames.con").c_str(), detail);
}

const SectionEntry* Section(std::int32_t p_Section) {
    return p_Section >= 0 && p_Section < 6 ? &DefName.sections[p_Section] : nullptr;
}

char* SectionLimit(std::int32_t p_Section) {
    const SectionEntry* entry = Section(p_Section);
    return entry != nullptr && entry->end != nullptr ? entry->end : DefName.textEnd;
}

bool IsLineBreak(char p_Char) {
    return p_Char == '\r' || p_Char == '\n' || p_Char == 0;
}

// The start of the next line of the text (not past a zero byte).
char* NextLine(char* p_Pos) {
    const char* next = p_Pos;
    scenario_text::LineAt(p_Pos, DefName.textEnd, &next);
    return p_Pos + (next - p_Pos);
}

char* SkipBlanks(char* p_Pos, const char* p_Limit) {
    while (p_Pos < p_Limit && IsBlank(*p_Pos))
        ++p_Pos;
    return p_Pos;
}

// Past blanks, empty lines and "//" comments, never past the limit.
char* SkipEmptyAndComments(char* p_Pos, char* p_Limit) {
    for (;;) {
        p_Pos = SkipBlanks(p_Pos, p_Limit);
        if (p_Pos >= p_Limit) return p_Limit;
        if (!IsLineBreak(*p_Pos) && !StartsWith(p_Pos, "//", p_Limit)) return p_Pos;
        p_Pos = NextLine(p_Pos);
    }
}

std::int32_t NameLength(const char* p_Pos) {
    std::int32_t count = 0;
    while (p_Pos + count < DefName.textEnd && IsNameChar(p_Pos[count]))
        ++count;
    return count;
}

// Copies at most DefName_MaxName characters of a name into a caller's buffer.
void CopyName(const char* p_Pos, std::int32_t p_Length, char* p_Name) {
    const std::int32_t count = p_Pos == nullptr ? 0 : p_Length < DefName_MaxName ? p_Length : DefName_MaxName;
    if (count > 0) std::memcpy(p_Name, p_Pos, std::size_t(count));
    p_Name[count] = 0;
}

// Moves p_Pos to the next name of the section, as FindFirst and FindNext do. False at the end
// of the list: the section's end, a "#" line, or an unrecognised character (fatal).
bool ReachName(char*& p_Pos, char* p_Limit) {
    while (p_Pos < p_Limit && !IsNameChar(*p_Pos)) {
        if (*p_Pos == '#') return false; // a "#" line ends the names of its section
        char* before = p_Pos;
        p_Pos = SkipBlanks(p_Pos, p_Limit);
        if (p_Pos < p_Limit && (IsLineBreak(*p_Pos) || StartsWith(p_Pos, "//", p_Limit)))
            p_Pos = NextLine(p_Pos);
        if (p_Pos == before) {
            FatalError(8, "DefName_FindNext() : caractere non reconnu : %c", *p_Pos);
            return false;
        }
    }
    return p_Pos < p_Limit;
}

// The search text of a lookup for messages: at most 63 characters, cut at a CR.
struct SearchName {
    char message[64];
    std::int32_t length; // leading name characters

    explicit SearchName(const char* p_Name) {
        std::size_t n = 0;
        for (; n < sizeof message - 1 && p_Name[n] != 0; ++n)
            message[n] = p_Name[n] == '\r' ? 0 : p_Name[n];
        message[n] = 0;
        length = 0;
        while (IsNameChar(p_Name[length]))
            ++length;
    }
};

bool SameChars(const char* p_Found, const char* p_Search, std::int32_t p_Length) {
    for (std::int32_t i = 0; i < p_Length; ++i)
        if (scenario_text::ToUpper(p_Found[i]) != scenario_text::ToUpper(p_Search[i])) return false;
    return true;
}

// The name at the position is the enumeration's current one; the cursor moves to the next line,
// which must lie inside the text.
void TakeName(char* p_Pos, const char* p_Overflow) {
    DefName.nameStart = p_Pos;
    DefName.cursor = NextLine(p_Pos);
    if (DefName.cursor >= DefName.textEnd) {
        DefName.cursor = nullptr;
        FatalError(11, "%s", p_Overflow);
    }
}

// The enumeration over a section, in place: each step leaves the shared cursor where FindFirst
// and FindNext leave it and returns the name's position (its length in p_Length), or null at the
// end of the list.
const char* FirstName(std::int32_t p_Section, std::int32_t& p_Length) {
    p_Length = 0;
    const SectionEntry* entry = Section(p_Section);
    char* limit = SectionLimit(p_Section);
    char* pos =
        entry != nullptr && entry->first != nullptr ? SkipEmptyAndComments(entry->first, limit) : nullptr;
    DefName.cursor = nullptr;
    DefName.nameStart = pos;
    DefName.current = p_Section;
    if (pos == nullptr) {
        FatalError(8, "DefName_FindFirst : p=NULL");
        return nullptr;
    }
    if (!ReachName(pos, limit)) return nullptr;
    p_Length = NameLength(pos);
    TakeName(pos, "DefName_FindFirst : DefName overflow");
    return pos;
}

const char* NextName(std::int32_t& p_Length) {
    p_Length = 0;
    if (DefName.cursor == nullptr) {
        KelError_Log("DefName_FindNext : p=NULL");
        return nullptr;
    }
    char* limit = SectionLimit(DefName.current);
    char* pos = SkipEmptyAndComments(DefName.cursor, limit);
    DefName.cursor = nullptr;
    if (pos >= DefName.textEnd) {
        FatalError(11, "DefName_FindNext 1: DefName overflow");
        return nullptr;
    }
    if (!ReachName(pos, limit)) return nullptr;
    p_Length = NameLength(pos);
    if (pos + p_Length >= DefName.textEnd) {
        FatalError(11, "DefName_FindNext 2: DefName overflow");
        return pos;
    }
    TakeName(pos, "DefName_FindNext 3: DefName overflow");
    return pos;
}

std::uint32_t HashKey(const char* p_Key, std::int32_t p_Length) {
    std::uint32_t hash = 2166136261u;
    for (std::int32_t i = 0; i < p_Length; ++i)
        hash = (hash ^ std::uint8_t(p_Key[i])) * 16777619u;
    return hash;
}

// Runs the enumeration of each section dry and keeps what it returns, stopping where the scan
// would end the game or outrun the section's line count. The shared cursor is left as a fresh
// split leaves it.
void BuildIndex() {
    DefName.dryRun = true;
    for (std::int32_t section = 0; section < 6; ++section) {
        SectionIndex& index = DefName.index[section];
        index = SectionIndex{};
        if (DefName.sections[section].first == nullptr) continue;
        const std::int32_t lineCount = DefName.sections[section].lineCount;
        DefName.dryFailed = false;
        std::int32_t length = 0;
        for (const char* found = FirstName(section, length);
             found != nullptr && !DefName.dryFailed && std::int32_t(index.names.size()) <= lineCount;
             found = NextName(length)) {
            IndexedName name;
            name.pos = DefName.nameStart;
            name.next = DefName.cursor;
            name.length = length;
            for (std::int32_t i = 0; i < length && i < DefName_MaxName; ++i)
                name.key[i] = scenario_text::ToUpper(found[i]);
            index.names.push_back(name);
        }
        std::size_t slotCount = 16;
        while (slotCount < 2 * index.names.size())
            slotCount *= 2;
        index.slots.assign(slotCount, -1);
        for (std::size_t id = 0; id < index.names.size(); ++id) {
            const IndexedName& name = index.names[id];
            std::size_t slot = HashKey(name.key, name.length) & (slotCount - 1);
            bool known = false;
            while (index.slots[slot] >= 0 && !known) {
                const IndexedName& other = index.names[std::size_t(index.slots[slot])];
                known = other.length == name.length && std::memcmp(other.key, name.key, name.length) == 0;
                slot = (slot + 1) & (slotCount - 1);
            }
            if (!known) index.slots[slot] = std::int32_t(id);
        }
    }
    DefName.dryRun = false;
    DefName.dryFailed = false;
    DefName.cursor = nullptr;
    DefName.nameStart = nullptr;
    DefName.current = DefName_SectionNone;
}

// Leaves the shared cursor where the scan leaves it once it has returned this name.
void TakeIndexed(std::int32_t p_Section, const IndexedName& p_Name) {
    DefName.current = p_Section;
    DefName.nameStart = p_Name.pos;
    DefName.cursor = p_Name.next;
}

// The id of a name of p_Length leading name characters (1 to 31) from the index, -1 when the
// index does not hold it.
std::int32_t IndexedId(std::int32_t p_Section, const char* p_Name, std::int32_t p_Length) {
    if (!DefName.useIndex || p_Section < 0 || p_Section >= 6) return -1;
    const SectionIndex& index = DefName.index[p_Section];
    if (index.slots.empty()) return -1;
    char key[DefName_NameBufferSize];
    for (std::int32_t i = 0; i < p_Length; ++i)
        key[i] = scenario_text::ToUpper(p_Name[i]);
    const std::size_t mask = index.slots.size() - 1;
    for (std::size_t slot = HashKey(key, p_Length) & mask; index.slots[slot] >= 0; slot = (slot + 1) & mask) {
        const std::int32_t id = index.slots[slot];
        const IndexedName& name = index.names[std::size_t(id)];
        if (name.length == p_Length && std::memcmp(name.key, key, std::size_t(p_Length)) == 0) {
            TakeIndexed(p_Section, name);
            return id;
        }
    }
    return -1;
}

enum class Lookup { IdName, IdNameCool, Param, Quiet };

// Walks the section for the name; true with p_Id set when found. The caller's own texts report
// a bad search name and an enumeration longer than the section.
bool FindName(Lookup p_Who, std::int32_t p_Section, const char* p_Name, std::int32_t& p_Id) {
    SearchName search(p_Name);
    const char* marker = DefName_GetSectionMarker(p_Section);
    p_Id = 0;
    if (p_Who == Lookup::Quiet && (search.length == 0 || search.length > DefName_MaxName)) return false;
    if (search.length == 0 && p_Who != Lookup::Param) {
        if (p_Who == Lookup::IdName)
            FatalError(8, "DefName_GetIdName: nom %s name_rech_size=0 : %s", marker, search.message);
        else
            FatalError(8, "DefName_GetIdNameCool: nom %s name_rech_size=0 : %s", marker, search.message);
        return false;
    }
    if (search.length > DefName_MaxName) {
        if (p_Who == Lookup::IdName)
            FatalError(8, "DefName_GetIdName: nom %s trop long : %s", marker, search.message);
        else if (p_Who == Lookup::IdNameCool)
            FatalError(8, "DefName_GetIdNameCool: nom %s trop long : %s", marker, search.message);
        else
            FatalError(8, "DefName_GetParam: nom %s trop long : %s", marker, search.message);
        return false;
    }
    const std::int32_t indexed = IndexedId(p_Section, p_Name, search.length);
    if (indexed >= 0) {
        p_Id = indexed;
        return true;
    }
    const SectionEntry* entry = Section(p_Section);
    const std::int32_t lineCount = entry != nullptr ? entry->lineCount : 0;
    std::int32_t length = 0;
    const char* found = FirstName(p_Section, length);
    std::int32_t id = 0;
    while (found != nullptr) {
        if (length == search.length && SameChars(found, p_Name, length)) {
            p_Id = id;
            return true;
        }
        found = NextName(length);
        if (++id > lineCount) {
            if (p_Who == Lookup::Quiet) return false;
            char name[DefName_NameBufferSize];
            CopyName(found, length, name);
            if (p_Who == Lookup::IdName)
                FatalError(11, "DefName_GetIdName : Depassement %s =%s: %d ", marker, name, id);
            else if (p_Who == Lookup::IdNameCool)
                FatalError(11, "DefName_GetIdNameCool : Depassement %s =%s: %d ", marker, name, id);
            else
                FatalError(11, "DefName_GetParam : Depassement %s : %d ", marker, id);
            return false;
        }
    }
    if (p_Who == Lookup::IdName)
        FatalError(8, "DefName_GetIdName: Nom de %s inconnu:%s", marker, search.message);
    else if (p_Who == Lookup::Param)
        FatalError(8, "DefName_GetParam: Nom de %s inconnu:%s", marker, search.message);
    return false;
}

} // namespace

const char* DefName_GetSectionMarker(std::int32_t p_Section) {
    return p_Section >= 0 && p_Section < 6 ? SectionMarkers[p_Section] : "";
}

void LoadDefNames() {
    const CString path = KelFile_GetScenarPath("defnames.con");
    KelFileHandle file = KelFile_Open(path, 1);
    if (file == nullptr) {
        KelError_Quit("LoadDefNames(): fichier DEFNAMES introuvable: %s", path.c_str());
        return;
    }
    DefName_Release();
    // An empty file takes no block: it is rejected below like any text without its end marker.
    std::size_t read = 0;
    KelFile_ReadEnd end = KelFile_ReadEnd::Read;
    const CString fault = KelFile_ReadRest(
        file, platform::FileKind::NameTable,
        [](std::size_t p_Count) -> void* {
            if (p_Count > 0) DefName.block = static_cast<char*>(KelMemory_Alloc(p_Count, DefNamesTag));
            return DefName.block;
        },
        read, &end);
    KelFile_Close(&file);
    if (end == KelFile_ReadEnd::TooLarge) {
        KelError_Quit("LoadDefNames(): ERREUR dans <defnames.con> : %s", fault.c_str());
        return;
    }
    // Within a name table's bound: the count fits.
    const auto size = static_cast<std::int32_t>(read);
    if (DefName.block == nullptr || DefName_Init(DefName.block, size) == 0) {
        KelError_Quit("LoadDefNames(): ERREUR dans <defnames.con> : %s : %s", path.c_str(),
                      size > 0 ? "pas de fin de liste ou nom avant la première section" : "fichier vide");
        return;
    }
    std::int32_t variables = 0;
    DefName_GetSectionInfo(DefName_SectionVariables, nullptr, nullptr, &variables);
    if (variables > DefName_MaxVariables)
        KelError_Quit("LoadDefNames(): Trop de Variables : %s : %d, %d au plus", path.c_str(), variables,
                      DefName_MaxVariables);
}

std::int32_t DefName_Init(char* p_Text, std::int32_t p_Length) {
    DefName_Reset();
    DefName.text = p_Text;
    DefName.textEnd = p_Text != nullptr && p_Length > 0 ? p_Text + p_Length : p_Text;
    if (p_Text == nullptr || p_Length <= 0) return 0;
    char* const end = DefName.textEnd;
    std::int32_t current = DefName_SectionNone;
    char* pos = p_Text;
    const char* endMarkerContentEnd = end; // where the "#END_OF_FILE#" line's characters stop
    for (;;) {
        if (pos >= end || *pos == 0 || current == DefName_SectionEndOfFile) {
            if (current != DefName_SectionEndOfFile) return 0;
            break;
        }
        char* lineStart = pos;
        pos = SkipBlanks(pos, end);
        if (pos >= end || *pos == 0) continue;
        if (*pos == '\r' || *pos == '\n') {
            pos = NextLine(pos);
            continue;
        }
        std::int32_t marker = 0;
        while (marker < 6 && !StartsWith(pos, SectionMarkers[marker], end))
            ++marker;
        if (marker < 6) {
            if (current != DefName_SectionNone) DefName.sections[current].end = lineStart;
            DefName.sections[marker].lineCount = 0;
            current = marker;
            const std::string_view line = scenario_text::LineAt(pos, end);
            if (marker == DefName_SectionEndOfFile) endMarkerContentEnd = line.data() + line.size();
            pos = NextLine(pos);
            continue;
        }
        if (StartsWith(pos, "//", end)) {
            pos = NextLine(pos);
            continue;
        }
        if (current == DefName_SectionNone) return 0; // only comments may stand before the first header
        SectionEntry& section = DefName.sections[current];
        if (section.first == nullptr) section.first = pos;
        std::int32_t length = 0;
        for (; pos + length < end && IsNameChar(pos[length]); ++length)
            pos[length] = scenario_text::ToUpper(pos[length]);
        if (length > DefName_MaxName)
            FatalError(8, "DefName_Init: nom %s trop long : %.*s", SectionMarkers[current], length, pos);
        ++section.lineCount;
        pos = NextLine(pos);
    }
    // The end marker's line must be ended. Its line end may be the last bytes of the file, as an
    // editor that keeps no blank last line saves it (LF, or CR LF).
    if (endMarkerContentEnd >= end) {
        FatalError(11, "DefName_Init : DefName overflow");
        return 0;
    }
    BuildIndex();
    DefName.ready = true;
    return 1;
}

void DefName_Reset() {
    for (SectionEntry& entry : DefName.sections)
        entry = SectionEntry{};
    for (SectionIndex& index : DefName.index)
        index = SectionIndex{};
    DefName.cursor = nullptr;
    DefName.nameStart = nullptr;
    DefName.current = DefName_SectionNone;
    DefName.ready = false;
}

void DefName_Release() {
    if (DefName.block != nullptr) KelMemory_Free(DefName.block, DefNamesTag);
    DefName.block = nullptr;
    DefName.text = DefName.textEnd = nullptr;
    DefName_Reset();
}

bool DefName_IsReady() {
    return DefName.ready;
}

void DefName_UseIndex(bool p_Use) {
    DefName.useIndex = p_Use;
}

void DefName_GetSectionInfo(std::int32_t p_Section, const char** p_First, const char** p_End,
                            std::int32_t* p_LineCount) {
    const SectionEntry empty;
    const SectionEntry* entry = Section(p_Section);
    if (entry == nullptr) entry = &empty;
    if (p_First != nullptr) *p_First = entry->first;
    if (p_End != nullptr) *p_End = entry->end;
    if (p_LineCount != nullptr) *p_LineCount = entry->lineCount;
}

void DefName_FindFirst(std::int32_t p_Section, char* p_Name) {
    std::int32_t length = 0;
    const char* name = FirstName(p_Section, length);
    CopyName(name, length, p_Name);
}

void DefName_FindNext(char* p_Name) {
    std::int32_t length = 0;
    const char* name = NextName(length);
    CopyName(name, length, p_Name);
}

std::int32_t DefName_GetIdName(std::int32_t p_Section, const char* p_Name) {
    std::int32_t id = 0;
    FindName(Lookup::IdName, p_Section, p_Name, id);
    return id;
}

bool DefName_IsName(std::int32_t p_Section, const char* p_Name) {
    std::int32_t id = 0;
    return FindName(Lookup::Quiet, p_Section, p_Name, id);
}

std::int32_t DefName_GetIdNameCool(std::int32_t p_Section, const char* p_Name) {
    std::int32_t id = 0;
    FindName(Lookup::IdNameCool, p_Section, p_Name, id);
    return id;
}

char* DefName_GetNameFromId(char* p_Name, std::int32_t p_Section, std::int32_t p_Id) {
    char name[DefName_NameBufferSize] = {};
    if (DefName.useIndex && p_Section >= 0 && p_Section < 6 && p_Id >= 0 &&
        std::size_t(p_Id) < DefName.index[p_Section].names.size()) {
        const IndexedName& indexed = DefName.index[p_Section].names[std::size_t(p_Id)];
        TakeIndexed(p_Section, indexed);
        CopyName(indexed.pos, indexed.length, name);
        std::memcpy(p_Name, name, sizeof name);
        return p_Name;
    }
    const SectionEntry* entry = Section(p_Section);
    const std::int32_t lineCount = entry != nullptr ? entry->lineCount : 0;
    DefName_FindFirst(p_Section, name);
    for (std::int32_t count = 0; count != p_Id;) {
        DefName_FindNext(name);
        if (++count > lineCount) {
            FatalError(11, "DefName_GetNameFromId : Depassement %s =%s: %d ",
                       DefName_GetSectionMarker(p_Section), name, p_Id);
            break;
        }
    }
    std::memcpy(p_Name, name, sizeof name);
    return p_Name;
}

const char* DefName_GetParam(std::int32_t p_Section, const char* p_Name, std::int32_t p_Index) {
    std::int32_t id = 0;
    if (!FindName(Lookup::Param, p_Section, p_Name, id)) return nullptr;
    const char* end = DefName.textEnd;
    const char* pos = DefName.nameStart;
    while (pos < end && IsNameChar(*pos))
        ++pos;
    for (std::int32_t n = 0; n < p_Index; ++n) {
        while (pos < end && *pos != ',' && *pos != '\r' && *pos != '\n')
            ++pos;
        if (pos >= end || *pos != ',') return nullptr;
        ++pos;
        while (pos < end && IsBlank(*pos))
            ++pos;
    }
    return pos;
}

std::int32_t DefName_GetParamInt(std::int32_t p_Section, const char* p_Name) {
    const char* param = DefName_GetParam(p_Section, p_Name, 1);
    return param != nullptr ? scenario_text::ReadInt(param, DefName.textEnd) : 0;
}

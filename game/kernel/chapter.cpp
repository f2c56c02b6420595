// The chapter text and its walks. The interpreter never compiles a chapter: every pass walks
// the text character by character. The loaded text is followed by a zero byte, and every walk
// stops on it, also when the last line has no line end.
#include "game/kernel/chapter.h"
#include "game/kernel/kernel_testing.h"

#include "framework/cstring.h"
#include "framework/debugstream.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/interp.h"
#include "game/kernel/log.h"
#include "game/kernel/memory.h"
#include "game/kernel/scenario_text.h"
#include "game/kernel/variables.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

using scenario_text::IsDigit;
using scenario_text::StartsWith;

char* Interp_ChapterBuffer = nullptr;
std::int32_t Interp_Chapter = 0;
std::int32_t Interp_PreviousChapter = 0;

namespace {

constexpr const char* ChapterTag = "CHAPTER POINTER";
constexpr std::int32_t ScriptLineSize = 255;
// Backward moves one run of a block's actions may make: a "/go" to a label before it, or the
// return after a chapter change. A block that jumps back into itself would otherwise never end.
constexpr std::int32_t MaxBackwardJumps = 1000;
// Chapter changes from INIT zones in one walk: far more than any chain of chapters needs.
constexpr std::int32_t MaxInitRestarts = 64;

struct ChapterState {
    std::int32_t length = 0;
    char path[260] = {};
    bool changed = false;  // a command loaded another chapter
    bool initWalk = false; // an INIT walk is running
    std::uint64_t lineCounts = 0; // the chapter's lines counted up to a position, for a report
};
ChapterState Chapter;

// The empty result: a fixed position holding a zero byte.
const char EmptyResult[1] = {0};

bool AtEnd(const char* p_Pos) {
    return p_Pos == nullptr || *p_Pos == 0;
}

bool IsLabel(const char* p_Pos) {
    return p_Pos[0] == '/' && IsDigit(p_Pos[1]);
}

// The end of the text a position lies in: the chapter's zero for a position in the chapter's
// text, the text's own zero otherwise (the command queue, the copy of a command).
const char* TextEnd(const char* p_Pos) {
    if (Interp_ChapterBuffer != nullptr && p_Pos >= Interp_ChapterBuffer &&
        p_Pos <= Interp_ChapterBuffer + Chapter.length)
        return Interp_ChapterBuffer + Chapter.length;
    return p_Pos + std::strlen(p_Pos);
}

// The start of the next line (not past a zero byte).
const char* NextLine(const char* p_Pos) {
    const char* next = p_Pos;
    scenario_text::LineAt(p_Pos, TextEnd(p_Pos), &next);
    return next;
}

std::int32_t LineLength(const char* p_Pos) {
    return std::int32_t(scenario_text::LineAt(p_Pos, TextEnd(p_Pos)).size());
}

// Past the CR of a "#" line; at the text's zero when the line has none.
const char* SkipCommentLine(const char* p_Pos) {
    while (*p_Pos != 0 && *p_Pos != '\r')
        ++p_Pos;
    return *p_Pos == '\r' ? p_Pos + 1 : p_Pos;
}

// The first label ("/" and a digit) after the position, or null when the text ends first.
const char* NextLabel(const char* p_Pos) {
    for (const char* pos = p_Pos + 1; *pos != 0; ++pos)
        if (IsLabel(pos)) return pos;
    return nullptr;
}

// Every walk ends a line at its CR: a chapter saved with LF ends (as an editor on this system
// saves it) is given CR LF ends in place, so that it reads as its CRLF twin and keeps its line
// numbers. The new length, or -1 when the text would no longer fit in p_Room bytes.
std::int32_t WithCrLfEnds(char* p_Text, std::int32_t p_Size, std::int32_t p_Room) {
    std::int32_t loneLf = 0;
    for (std::int32_t i = 0; i < p_Size; ++i)
        if (p_Text[i] == '\n' && (i == 0 || p_Text[i - 1] != '\r')) ++loneLf;
    if (loneLf == 0) return p_Size;
    if (p_Size + loneLf > p_Room) return -1;
    // From the end backwards, so that every byte moves once and none is overwritten unread.
    for (std::int32_t from = p_Size - 1, to = p_Size + loneLf - 1; from >= 0; --from) {
        p_Text[to--] = p_Text[from];
        if (p_Text[from] == '\n' && (from == 0 || p_Text[from - 1] != '\r')) p_Text[to--] = '\r';
    }
    return p_Size + loneLf;
}

bool Busy() {
    return Interp_InterruptBusy != 0;
}

// The first line of the INIT zone: the line after "/INIT" (the marker and its CR LF skipped).
const char* FindInitZone() {
    if (Interp_ChapterBuffer == nullptr) return nullptr;
    const char* marker = std::strstr(Interp_ChapterBuffer, "/INIT");
    if (marker == nullptr) return nullptr;
    const char* pos = marker + 5;
    for (int i = 0; i < 2 && *pos != 0; ++i)
        ++pos;
    return pos;
}

// One step of the INIT walk at a position: the first action line of a condition that holds
// (p_NoCondition clear), or where the walk goes on (p_NoCondition set); null when the text ends.
const char* InitConditionStep(const char* p_Pos, bool& p_NoCondition) {
    if (!StartsWith(p_Pos, "/con")) {
        p_NoCondition = true;
        return *p_Pos != 0 ? p_Pos + 1 : nullptr;
    }
    bool first = true;
    const char* pos = p_Pos;
    for (;;) {
        if (StartsWith(pos, "/con")) {
            const char* end = Interp_ParseCondition(pos + 4);
            if (end != nullptr) {
                const char* next = NextLine(pos);
                if (!first || StartsWith(next, "/set")) return next;
                first = false;
                pos = end;
            } else if (first) {
                p_NoCondition = true;
                const char* label = NextLabel(pos);
                return label != nullptr ? label - 1 : nullptr;
            } else {
                pos = pos + 1;
            }
        }
        if (*pos == 0 || *++pos == 0) return nullptr;
        if (IsLabel(pos)) {
            p_NoCondition = true;
            return pos + 1;
        }
    }
}

bool AtFinInit(const char* p_Pos) {
    if (StartsWith(p_Pos, "/FININIT")) return true;
    return p_Pos > Interp_ChapterBuffer && p_Pos <= Interp_ChapterBuffer + Chapter.length &&
           StartsWith(p_Pos - 1, "/FININIT");
}

// Clears the INIT-walk guard however the walk ends.
struct InitWalkGuard {
    InitWalkGuard() { Chapter.initWalk = true; }
    ~InitWalkGuard() { Chapter.initWalk = false; }
    InitWalkGuard(const InitWalkGuard&) = delete;
    InitWalkGuard& operator=(const InitWalkGuard&) = delete;
};

void LogConditionHeld(const char* p_Condition) {
    char text[254];
    const std::int32_t length = LineLength(p_Condition);
    std::snprintf(text, sizeof text, "%.*s", length < 253 ? length : 253, p_Condition);
    KelDebug_Log("Condition verifiée:%s", text);
    DebugOut << "interp: CON verifiée " << text << '\n';
}

const char* SearchTimer(const char* p_Pos, const char* p_Marker, const char* p_OtherCase) {
    if (p_Pos == nullptr) return nullptr;
    for (const char* pos = p_Pos; *pos != 0; ++pos) {
        if (StartsWith(pos, p_Marker) || StartsWith(pos, p_OtherCase)) {
            if (Interp_ParseCondition(pos + 5) != nullptr) return NextLine(pos);
            for (int i = 0; i < 6 && *pos != 0; ++i)
                ++pos;
        }
        if (*pos == '#') pos = SkipCommentLine(pos);
        if (*pos == 0) break;
    }
    return nullptr;
}

} // namespace

const char* Interp_EmptyResult() {
    return EmptyResult;
}
std::int32_t Interp_GetChapterLength() {
    return Chapter.length;
}
const char* Interp_GetChapterPath() {
    return Chapter.path;
}
void Interp_SetChapterChanged() {
    Chapter.changed = true;
}

bool LoadCurrentChap(std::int32_t p_Chapter) {
    // The text a running command stands in is replaced: where it stands is worked out first.
    Interp_SettleCommandPlaces();
    char name[32];
    std::snprintf(name, sizeof name, "chapi%03d.con", p_Chapter);
    const CString path = KelFile_GetScenarPath(name);
    path.CopyTo(Chapter.path);
    KelFileHandle file = KelFile_Open(path, 1);
    if (file == nullptr) return false;
    // The bound of a chapter in the table of file kinds is the buffer's.
    static_assert(platform::BoundOf(platform::FileKind::Chapter).maxBytes == Interp_MaxChapterLength);
    // Read into the chapter buffer, made at the first load; one too large for it is refused from
    // its size before anything is read or made.
    std::size_t read = 0;
    KelFile_ReadEnd end = KelFile_ReadEnd::Read;
    KelFile_ReadRest(
        file, platform::FileKind::Chapter,
        [](std::size_t) -> void* {
            if (Interp_ChapterBuffer == nullptr) {
                Interp_ChapterBuffer =
                    static_cast<char*>(KelMemory_Alloc(Interp_ChapterBufferSize, ChapterTag));
                // Positions kept across a load may lie past the new text; the last byte ends every walk.
                if (Interp_ChapterBuffer != nullptr) Interp_ChapterBuffer[Interp_ChapterBufferSize - 1] = 0;
            }
            return Interp_ChapterBuffer;
        },
        read, &end);
    // Taken whole from the descriptor: a size past 2 GiB is told as it is, never wrapped.
    const std::int64_t fullSize = KelFile_GetFullSize(file);
    KelFile_Close(&file);
    if (end == KelFile_ReadEnd::TooLarge) {
        KelError_Quit(
            "LoadCurrentChap(): Buffer scenario insuffisant!!!!! pour : %s (%lld octets, %d au plus)",
            Chapter.path, static_cast<long long>(fullSize), Interp_MaxChapterLength);
        return false;
    }
    if (end != KelFile_ReadEnd::Read || Interp_ChapterBuffer == nullptr) return false;
    const auto size = static_cast<std::int32_t>(read);
    const std::int32_t length = WithCrLfEnds(Interp_ChapterBuffer, size, Interp_MaxChapterLength);
    if (length < 0) {
        Interp_ChapterBuffer[0] = 0;
        Chapter.length = 0;
        KelError_Quit(
            "LoadCurrentChap(): Buffer scenario insuffisant!!!!! pour : %s (%d octets, %d au plus une "
            "fois ses fins de ligne LF lues en CR LF)",
            Chapter.path, size, Interp_MaxChapterLength);
        return false;
    }
    Interp_ChapterBuffer[length] = 0;
    Chapter.length = length;
    return true;
}

void Interp_FreeChapter() {
    Interp_SettleCommandPlaces();
    if (Interp_ChapterBuffer != nullptr) KelMemory_Free(Interp_ChapterBuffer, ChapterTag);
    Interp_ChapterBuffer = nullptr;
    Chapter.length = 0;
}

void Interp_SetChapterVar() {
    const std::int32_t id = Interp_GetVarId("CHAPTER");
    if (id >= 0 && id < Interp_VariableCount) Interp_Variables[id] = Interp_Chapter;
}

const char* Interp_SkipInitZone() {
    if (Interp_ChapterBuffer == nullptr) return EmptyResult;
    for (const char* pos = Interp_ChapterBuffer; *pos != 0; pos = NextLine(pos))
        if (StartsWith(pos, "/FININIT", nullptr, true)) return NextLine(pos);
    return Interp_ChapterBuffer;
}

bool Interp_RunInitZone() {
    if (Chapter.initWalk) return true;
    InitWalkGuard guard;
    const char* pos = FindInitZone();
    if (pos == nullptr) {
        KelError_Log("Interp_RunInitZone(): %s", Interp_ChapterFault().c_str());
        return true;
    }
    Chapter.changed = false;
    pos = SearchSetCool(pos);
    if (Busy()) return true;
    // Without "/FININIT" the walk ends at the text's end. A chapter that changes chapter in its
    // INIT zone restarts the walk on the new text; a cycle of such chapters would restart it for
    // ever, so the restarts are counted.
    std::int32_t restarts = 0;
    for (;;) {
        if (Chapter.changed) {
            Chapter.changed = false;
            if (++restarts > MaxInitRestarts) {
                KelError_Log(
                    "Interp_RunInitZone(): changements de chapitre sans fin dans la zone INIT, arret : %s",
                    Chapter.path);
                return false;
            }
            pos = SearchSetCool(FindInitZone());
        }
        if (AtEnd(pos)) break;
        bool noCondition = false;
        const char* result = InitConditionStep(pos, noCondition);
        if (result == nullptr) break;
        if (noCondition) {
            pos = result;
        } else {
            // The walk goes on from inside the first action line, so the block's later "/set"
            // lines run a second time; scripts rely on it.
            Interp_RunSets(result);
            if (Busy() || *result == 0) break;
            pos = result + 1;
        }
        if (*pos == '#') pos = SkipCommentLine(pos);
        if (AtEnd(pos) || AtFinInit(pos)) break;
        Chapter.changed = false;
        pos = SearchSetCool(pos);
        if (Busy()) break;
    }
    return true;
}

const char* Interp_NextCondition(const char* p_Position) {
    if (p_Position == nullptr) return nullptr;
    bool first = true;
    const char* pos = p_Position;
    while (*pos != 0) {
        if (IsLabel(pos)) first = true;
        if (!StartsWith(pos, "/con")) {
            ++pos;
            continue;
        }
        char line[ScriptLineSize];
        Interp_CopyScriptLine(line, pos, ScriptLineSize);
        const char* end = Interp_ParseCondition(pos + 4);
        if (end != nullptr) {
            LogConditionHeld(pos + 4);
            const char* next = NextLine(pos);
            if (!first || StartsWith(next, "/set")) return next;
            first = false;
            pos = end;
        } else if (first) {
            // The guard fails: the rest of the block is skipped.
            pos = NextLabel(pos);
            if (pos == nullptr) return nullptr;
        } else {
            ++pos;
        }
    }
    return nullptr;
}

void Interp_RunHoldingBlocks(const char* p_Position) {
    const char* position = p_Position;
    while (!AtEnd(position)) {
        const char* actions = Interp_NextCondition(position);
        if (actions == nullptr) return;
        const char* end = Interp_RunSets(actions);
        if (Busy() || (end != nullptr && *end == 0)) return;
        // A run that stopped at a label goes on from there. One that stopped at a "/con" met the
        // next alternative of its block, which must not be read as a guard: the search goes on
        // with the next block.
        const char* next = end != nullptr ? end : NextLabel(actions);
        if (next == nullptr || !std::less<const char*>()(position, next)) return;
        position = next;
    }
}

const char* Interp_RunSets(const char* p_Position) {
    if (p_Position == nullptr) return nullptr;
    const char* pos = p_Position;
    if (*pos == 0) return EmptyResult;
    std::int32_t backwardJumps = 0;
    for (;;) {
        const char* result = Interp_RunNextSet(pos);
        if (result != nullptr) {
            if (std::less<const char*>()(result, pos) && ++backwardJumps > MaxBackwardJumps) {
                KelError_Log("Interp_RunSets(): boucle de /go sans fin, arret : %.*s", LineLength(result),
                             result);
                return nullptr;
            }
            pos = result;
            if (Busy()) return result;
        } else if (Busy()) {
            return nullptr;
        }
        if (*pos == 0 || *++pos == 0) return EmptyResult;
        if (StartsWith(pos, "/con")) return nullptr;
        if (IsLabel(pos)) return result;
    }
}

const char* Interp_RunNextSet(const char* p_Position) {
    if (AtEnd(p_Position)) return nullptr;
    const char* pos = p_Position;
    for (;;) {
        if (StartsWith(pos, "/set")) {
            const char* result = SetVariables(pos);
            return Busy() ? nullptr : result;
        }
        if (StartsWith(pos, "/go")) return Interp_GotoLabel(pos);
        if (*pos == '#') {
            while (*pos != 0 && *pos != '\r')
                ++pos;
            if (*pos == 0) return nullptr;
        }
        ++pos;
        if (*pos == '\r' || *pos == 0) return nullptr;
    }
}

const char* Interp_GotoLabel(const char* p_Position) {
    if (AtEnd(p_Position) || Interp_ChapterBuffer == nullptr) return nullptr;
    const std::int32_t label = scenario_text::ReadInt(p_Position + 3);
    for (const char* pos = Interp_ChapterBuffer; *pos != 0; ++pos)
        if (IsLabel(pos) && scenario_text::ReadInt(pos + 1) == label) return pos;
    return nullptr;
}

const char* SearchSetCool(const char* p_Position) {
    if (p_Position == nullptr || !StartsWith(p_Position, "/set")) return p_Position;
    const char* result = SetVariables(p_Position);
    if (result == nullptr) {
        const Interp_CommandPlace place(p_Position);
        KelError_Quit("SearchSetCool(): /set impossible : %.*s", LineLength(p_Position), p_Position);
        return EmptyResult;
    }
    return result;
}

const char* Interp_SearchTimer1(const char* p_Position) {
    return SearchTimer(p_Position, "/tim1", "/Tim1");
}
const char* Interp_SearchTimer2(const char* p_Position) {
    return SearchTimer(p_Position, "/tim2", "/Tim2");
}

CString Interp_ChapterFault() {
    if (Interp_ChapterBuffer == nullptr || Chapter.length == 0)
        return CString(Chapter.path) + " : chapitre vide";
    if (FindInitZone() == nullptr) return CString(Chapter.path) + " : pas de /INIT";
    return CString();
}

CString Interp_DescribePosition(const char* p_Position) {
    if (p_Position == nullptr) return CString();
    const std::string line(scenario_text::LineAt(p_Position, TextEnd(p_Position)));
    if (Interp_ChapterBuffer == nullptr || p_Position < Interp_ChapterBuffer ||
        p_Position > Interp_ChapterBuffer + Chapter.length)
        return CString("commande ") + line.c_str();
    // Lines end with CR LF, CR or LF, as the walks read them.
    ++Chapter.lineCounts;
    std::int32_t number = 1;
    for (const char* pos = Interp_ChapterBuffer; pos < p_Position; ++pos)
        if (*pos == '\n' || (*pos == '\r' && pos[1] != '\n')) ++number;
    char text[300];
    std::snprintf(text, sizeof text, "%s, ligne %d : %s", Chapter.path, number, line.c_str());
    return text;
}

void Interp_CopyScriptLine(char* p_Destination, const char* p_Source, std::int32_t p_Size) {
    if (p_Size <= 0) return;
    std::int32_t length = 0;
    while (length < p_Size - 1 && p_Source[length] != 0 && p_Source[length] != '\r' &&
           p_Source[length] != '\n') {
        p_Destination[length] = p_Source[length];
        ++length;
    }
    p_Destination[length] = 0;
    if (length >= p_Size - 1) KelError_Log("Interp_CopyScriptLine(%d) Overflow [%s]", p_Size, p_Destination);
}

std::uint64_t Interp_GetChapterLineCounts() {
    return Chapter.lineCounts;
}

void Interp_ResetChapterWalks() {
    Chapter.changed = false;
    Chapter.initWalk = false;
}

void Interp_ResetChapter() {
    Interp_ResetChapterWalks();
    Chapter = ChapterState{};
    Interp_Chapter = Interp_PreviousChapter = 0;
}

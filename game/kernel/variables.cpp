// Scenario variables and flags, and the evaluation of condition lines. Names are looked up in
// the name tables at every use; there is no cache.
#include "game/kernel/variables.h"
#include "game/kernel/kernel_testing.h"

#include "game/kernel/defname.h"
#include "game/kernel/error.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/log.h"
#include "game/kernel/scenario_text.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"

#include <cstring>

using scenario_text::IsBlank;
using scenario_text::IsDigit;
using scenario_text::ReadInt;
using scenario_text::StartsWith;

std::int32_t Interp_Variables[Interp_VariableCount] = {};
std::int32_t Interp_Flags[Interp_FlagCount] = {};

namespace {

// The "(" of the condition being evaluated, from which a flag test reads its flag number;
// null outside Interp_ParseCondition.
struct ConditionState {
    const char* open = nullptr;
};
ConditionState Condition;

constexpr std::int32_t MaxConditionName = 64;

std::int32_t& Variable(std::int32_t p_Id) {
    // Ids come from the name tables, which LoadDefNames limits to the array; a scratch cell keeps
    // tables split without that check from writing outside it.
    static std::int32_t scratch;
    if (p_Id < 0 || p_Id >= Interp_VariableCount) {
        scratch = 0;
        return scratch;
    }
    return Interp_Variables[p_Id];
}

bool IsOperator(char p_Char) {
    return std::strchr("=<>!#,+-", p_Char) != nullptr && p_Char != 0;
}

bool IsFlagName(const char* p_Name) {
    return std::strncmp(p_Name, "FLAG", 4) == 0 && IsDigit(p_Name[4]);
}

// Position of the first p_Char of the line from p_Pos, or null at the line's end.
const char* FindInLine(const char* p_Pos, char p_Char) {
    for (; !scenario_text::IsLineEnd(*p_Pos); ++p_Pos)
        if (*p_Pos == p_Char) return p_Pos;
    return nullptr;
}

const char* LineEnd(const char* p_Pos) {
    while (!scenario_text::IsLineEnd(*p_Pos))
        ++p_Pos;
    return p_Pos;
}

// The current frame of the owner's first view animation, or p_Missing when the view has none.
std::int32_t OwnerFrame(std::int32_t p_OwnerId, std::int32_t p_Missing) {
    const std::int32_t count = KelSpw_Tab.count < KelSpw_MaxEntries ? KelSpw_Tab.count : KelSpw_MaxEntries;
    for (std::int32_t i = 0; i < count; ++i)
        if (KelSpw_Tab.entries[i].owner_id == p_OwnerId) return KelSpw_Tab.entries[i].current_frame;
    return p_Missing;
}

// The value of a test, and whether it was refused (a flag number outside the array): a refused
// test does not hold.
struct Value {
    std::int32_t value = 0;
    bool refused = false;
};

Value ReadFlagValue(const char* p_Value) {
    Value result{ReadInt(p_Value)};
    if (Condition.open == nullptr) return result;
    // The flag number follows the name FLAG: five characters after the "(".
    const char* number = Condition.open;
    for (int i = 0; i < 5 && *number != 0; ++i)
        ++number;
    const std::int32_t flag = ReadInt(number);
    if (flag < 0 || flag >= Interp_FlagCount) {
        KelError_Log("Interp_ParseCondition(): FLAG%d hors limites (0 a %d)", flag, Interp_FlagCount - 1);
        result.refused = true;
        return result;
    }
    Variable(Interp_GetVarId("FLAG")) = Interp_Flags[flag];
    return result;
}

// OBJETENMAIN: "!X" or "NOT_X" (the last test of its line) reads as the hand's own value when the
// hand does not hold X, so that "=" holds, and as -1 when it does.
std::int32_t ReadHandValue(const char* p_Value, std::int32_t p_Id) {
    const char* start = p_Value;
    while (!scenario_text::IsLineEnd(*start) && (IsBlank(*start) || std::strchr("(),;", *start) != nullptr))
        ++start;
    const char* end = LineEnd(start);
    const char* name = nullptr;
    if (*start == '!')
        name = start + 1;
    else if (StartsWith(start, "NOT_"))
        name = start + 4;
    if (name == nullptr) return DefName_GetIdName(DefName_SectionObjets, start);
    // The name runs up to the line's last character, its closing parenthesis.
    char buffer[MaxConditionName] = {};
    const std::ptrdiff_t length = end - 1 - name;
    if (length > 0)
        std::memcpy(buffer, name, std::size_t(length < MaxConditionName - 1 ? length : MaxConditionName - 1));
    const std::int32_t id = DefName_GetIdName(DefName_SectionObjets, buffer);
    return Variable(p_Id) != id ? Variable(p_Id) : -1;
}

std::int32_t ReadBagValue(const char* p_Value, std::int32_t p_Id) {
    const bool negated = StartsWith(p_Value, "NOT_", nullptr, true);
    const char* name = negated ? p_Value + 4 : p_Value;
    const std::int32_t parameter = DefName_GetParamInt(DefName_SectionObjets, name);
    if (KelInventaire_HasObjet(DefName_GetIdName(DefName_SectionObjets, name))) {
        Variable(p_Id) = parameter;
        return negated ? -1 : parameter;
    }
    if (negated) {
        Variable(p_Id) = parameter;
        return parameter;
    }
    return -1;
}

Value ReadValue(const char* p_Value, std::int32_t p_Id) {
    if (p_Id == Interp_GetVarId("FLAG")) return ReadFlagValue(p_Value);
    const char* text = p_Value;
    while (IsBlank(*text))
        ++text;
    if (IsDigit(*text)) return {ReadInt(text)};
    if (p_Id == Interp_GetVarId("FLAGRECALAGE")) {
        Variable(p_Id) = KelNav_Recalage;
        return {ReadInt(text)};
    }
    const bool objectFrame = p_Id == Interp_GetVarId("NUMFRAMEOBJET");
    if (objectFrame || p_Id == Interp_GetVarId("NUMFRAMEPERSO")) {
        const std::int32_t owner =
            DefName_GetIdName(objectFrame ? DefName_SectionObjets : DefName_SectionPersonnages, text);
        Variable(p_Id) = OwnerFrame(owner, objectFrame ? 0 : -1);
        const char* comma = FindInLine(text, ',');
        return {comma != nullptr ? ReadInt(comma + 1) : 0};
    }
    std::int32_t section = DefName_SectionZonesClic;
    if (p_Id == Interp_GetVarId("CLICZONE"))
        section = DefName_SectionZonesClic;
    else if (p_Id == Interp_GetVarId("CLICPERSO"))
        section = DefName_SectionPersonnages;
    else if (p_Id == Interp_GetVarId("SUJET"))
        section = DefName_SectionSujets;
    else if (p_Id == Interp_GetVarId("CLICOBJET") || p_Id == Interp_GetVarId("DEPOSEOBJ"))
        section = DefName_SectionObjets;
    if (p_Id == Interp_GetVarId("OBJETENMAIN")) return {ReadHandValue(text, p_Id)};
    if (p_Id == Interp_GetVarId("SACADOS")) return {ReadBagValue(text, p_Id)};
    if (p_Id == Interp_GetVarId("SUJET")) return {DefName_GetParamInt(DefName_SectionSujets, text)};
    return {DefName_GetIdName(section, text)};
}

enum class Compare { Equal, Less, Greater, NotEqual };

bool Test(Compare p_Compare, const char* p_Value, std::int32_t p_Id) {
    const Value value = ReadValue(p_Value, p_Id);
    if (value.refused) return false;
    const std::int32_t variable = Variable(p_Id);
    switch (p_Compare) {
    case Compare::Equal:
        return variable == value.value;
    case Compare::Less:
        return variable < value.value;
    case Compare::Greater:
        return variable > value.value;
    case Compare::NotEqual:
        return variable != value.value;
    }
    return false;
}

// Evaluates one condition at its "(": sets p_Next to where the line's scan goes on and returns
// 1 when it holds, 0 when it fails, -1 when it is passed over, -2 for a name too long.
int EvaluateCondition(const char* p_Open, const char*& p_Next) {
    char name[MaxConditionName];
    std::int32_t length = 0;
    const char* pos = p_Open + 1;
    for (; !IsOperator(*pos) && !scenario_text::IsLineEnd(*pos); ++pos) {
        if (length == MaxConditionName - 1) {
            name[length] = 0;
            KelDebug_Log("      Nom de Variable Trop long!! %s", name);
            return -2;
        }
        name[length++] = scenario_text::ToUpper(*pos);
    }
    name[length] = 0;
    const std::int32_t id = Interp_GetVarId(IsFlagName(name) ? "FLAG" : name);
    p_Next = pos;
    Compare compare;
    switch (*pos) {
    case '=':
        compare = Compare::Equal;
        break;
    case '<':
        compare = Compare::Less;
        break;
    case '>':
        compare = Compare::Greater;
        break;
    case '!':
        compare = Compare::NotEqual;
        break;
    default:
        return -1;
    }
    p_Next = pos + 1;
    Condition.open = p_Open;
    const bool holds = Test(compare, pos + 1, id);
    Condition.open = nullptr;
    return holds ? 1 : 0;
}

} // namespace

std::int32_t Interp_GetVarId(const char* p_Name) {
    return DefName_GetIdName(DefName_SectionVariables, p_Name);
}

const char* Interp_ParseCondition(const char* p_Position) {
    if (p_Position == nullptr) return nullptr;
    bool orMode = false;
    const char* pos = p_Position;
    for (;;) {
        // The text's end ends the line like a CR.
        if (scenario_text::IsLineEnd(*pos)) return pos;
        if (*pos != '(') {
            ++pos;
            continue;
        }
        // The joiner after this condition decides how it counts; "(" first keeps the mode.
        for (const char* ahead = pos + 1;; ++ahead) {
            if (*ahead == '|') {
                orMode = true;
                break;
            }
            if (*ahead == '&' || scenario_text::IsLineEnd(*ahead)) {
                orMode = false;
                break;
            }
            if (*ahead == '(') break;
        }
        const char* next = pos;
        const int result = EvaluateCondition(pos, next);
        if (result == -2) return nullptr;
        if (result == 1 && orMode) {
            const char* joiner = FindInLine(next, '&');
            if (joiner == nullptr) return LineEnd(next);
            next = joiner + 1;
        } else if (result == 0 && !orMode) {
            return nullptr;
        }
        pos = next;
    }
}

std::int32_t Interp_ReadValue(const char* p_Value, std::int32_t p_Id) {
    return ReadValue(p_Value, p_Id).value;
}

bool Interp_IsEqual(const char* p_Value, std::int32_t p_Id) {
    return Test(Compare::Equal, p_Value, p_Id);
}
bool Interp_IsLess(const char* p_Value, std::int32_t p_Id) {
    return Test(Compare::Less, p_Value, p_Id);
}
bool Interp_IsGreater(const char* p_Value, std::int32_t p_Id) {
    return Test(Compare::Greater, p_Value, p_Id);
}
bool Interp_IsNotEqual(const char* p_Value, std::int32_t p_Id) {
    return Test(Compare::NotEqual, p_Value, p_Id);
}

void Interp_ClearVariables() {
    std::memset(Interp_Variables, 0, sizeof Interp_Variables);
    std::memset(Interp_Flags, 0, sizeof Interp_Flags);
}

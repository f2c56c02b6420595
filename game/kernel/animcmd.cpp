// The scenario's show, hide, animation, frame and wait commands.
#include "game/kernel/animcmd.h"

#include "framework/debugstream.h"
#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/kernel/error.h"
#include "game/kernel/interp.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"

#include <array>
#include <cctype>
#include <string>

namespace {

using K = Interp_AnimKeyword;

// Pairs a scenario spelling with its keyword. Interp_FindAnimKeyword compares the name exactly, so
// a lower-case or padded name finds nothing.
struct KeywordName {
    const char* name;
    K keyword;
};

// Interp_FindAnimKeyword searches this table front to back and returns the first equal name.
// Because every spelling is distinct, the order of entries does not change any lookup.
constexpr std::array<KeywordName, 24> Keywords = {{
    {"HIDEPERSO", K::HidePerso},
    {"SHOWPERSO", K::ShowPerso},
    {"HIDEOBJET", K::HideObjet},
    {"SHOWOBJET", K::ShowObjet},
    {"LOADANIM", K::LoadAnim},
    {"PLAYANIMP", K::PlayAnimP},
    {"PLAYCUTANIMP", K::PlayCutAnimP},
    {"PLAYANIMO", K::PlayAnimO},
    {"PLAYCUTANIMO", K::PlayCutAnimO},
    {"CONTINUEANIM", K::ContinueAnim},
    {"STOPANIM", K::StopAnim},
    {"GOTOFRAMEPERSO", K::GotoFramePerso},
    {"UNANIMATE", K::Unanimate},
    {"ANIMATE", K::Animate},
    {"WAITFORFLAG", K::WaitForFlag},
    {"WAITFORFINANIMP", K::WaitForFinAnimP},
    {"WAITFORFINANIMO", K::WaitForFinAnimO},
    {"GOTOFRAMEOBJET", K::GotoFrameObjet},
    {"ANIM_THE_FRAME", K::AnimTheFrame},
    {"ADDFRAMEPERSO", K::AddFramePerso},
    {"ADDFRAMEOBJET", K::AddFrameObjet},
    {"SUPFRAMEPERSO", K::SupFramePerso},
    {"SUPFRAMEOBJET", K::SupFrameObjet},
    {"WAITFORRECALAGE", K::WaitForRecalage},
}};

// The cast keeps bytes above 127 from reaching isalnum as negative values. Name characters are
// letters, digits and underscore, so NameOf turns "BAG_SOLDAT_BOIS,2)" into "BAG_SOLDAT_BOIS".
bool IsNameChar(char p_Char) {
    return std::isalnum(static_cast<unsigned char>(p_Char)) || p_Char == '_';
}

// The argument's leading name characters (after blanks), at most 63 of them: the name table
// refuses anything above 31 with its own message.
std::string NameOf(std::string_view p_Arg) {
    std::size_t i = 0;
    while (i < p_Arg.size() && (p_Arg[i] == ' ' || p_Arg[i] == '\t'))
        ++i;
    std::string name;
    // A longer run of name characters is cut at 63, and the rest is left unread without any
    // message here.
    while (i < p_Arg.size() && IsNameChar(p_Arg[i]) && name.size() < 63)
        name += p_Arg[i++];
    return name;
}

// A decimal number with leading blanks and a sign, 0 when there is none; saturates instead of
// overflowing.
std::int32_t NumberAt(std::string_view p_Text) {
    std::size_t i = 0;
    while (i < p_Text.size() && (p_Text[i] == ' ' || p_Text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < p_Text.size() && (p_Text[i] == '-' || p_Text[i] == '+')) negative = p_Text[i++] == '-';
    std::int64_t value = 0;
    while (i < p_Text.size() && std::isdigit(static_cast<unsigned char>(p_Text[i]))) {
        // Once the value reaches 2^31 it stops growing, so the int64 can never overflow. Further
        // digits are still consumed. For example, "99999999999" stops at 9999999999, and the clamp
        // below returns INT32_MAX.
        if (value < 0x80000000LL) value = value * 10 + (p_Text[i] - '0');
        ++i;
    }
    // Negating after the loop lets both bounds be reached. "-2147483648" accumulates 2147483648,
    // and its negation is exactly INT32_MIN, so the clamp leaves it unchanged.
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

bool HasComma(std::string_view p_Arg) {
    return p_Arg.find(',') != std::string_view::npos;
}

// The number after the first comma of the line, 0 when the line has no comma.
std::int32_t NumberAfterComma(std::string_view p_Arg) {
    // Only the first comma counts. "X,2,5" gives 2, and "X,abc" gives 0 because NumberAt finds no
    // digit.
    const std::size_t comma = p_Arg.find(',');
    return comma == std::string_view::npos ? 0 : NumberAt(p_Arg.substr(comma + 1));
}

std::int32_t PersoId(std::string_view p_Arg) {
    // The name is looked up only among characters, so an object with the same name is never
    // considered.
    return DefName_GetIdName(DefName_SectionPersonnages, NameOf(p_Arg).c_str());
}

std::int32_t ObjetId(std::string_view p_Arg) {
    // The name is looked up only among objects, so a character with the same name is never
    // considered.
    return DefName_GetIdName(DefName_SectionObjets, NameOf(p_Arg).c_str());
}

// An object of that name, else a character; -1 (after ending the game, naming the command and
// the name) when neither.
std::int32_t ObjetOrPersoId(std::string_view p_Arg, const char* p_Command) {
    const std::string name = NameOf(p_Arg);
    // Objects are tried first, so a name listed in both sections resolves to the object. A result
    // of 0 from either lookup counts as not found.
    std::int32_t id = DefName_GetIdNameCool(DefName_SectionObjets, name.c_str());
    if (id == 0) id = DefName_GetIdNameCool(DefName_SectionPersonnages, name.c_str());
    if (id == 0) {
        KelError_Quit("SetVariables(): %s : ni obj ni perso : '%s'", p_Command, name.c_str());
        return -1;
    }
    return id;
}

// The first entry in use whose owner id is the id, whatever the owner kind; null when none.
KelSpw_Entry* FirstOfOwner(std::int32_t p_Id) {
    // Only the first KelSpw_GetNbSpw() entries are scanned. Later slots of the table are never
    // matched, even when their owner id fits.
    const std::int32_t n = KelSpw_GetNbSpw();
    for (std::int32_t i = 0; i < n; ++i)
        if (KelSpw_Tab.entries[i].owner_id == p_Id) return &KelSpw_Tab.entries[i];
    return nullptr;
}

// Entry by table index; an index outside the table is refused with an error in the log.
KelSpw_Entry* EntryAt(std::int32_t p_Index, const char* p_Keyword) {
    if (p_Index < 0 || p_Index >= KelSpw_MaxEntries) {
        KelError_Log("SetVariables(): %s : index %d hors de 0..63", p_Keyword, p_Index);
        return nullptr;
    }
    return &KelSpw_Tab.entries[p_Index];
}

void ContinueAnim(std::int32_t p_Id) {
    const std::int32_t n = KelSpw_GetNbSpw();
    for (std::int32_t i = 0; i < n; ++i) {
        KelSpw_Entry& entry = KelSpw_Tab.entries[i];
        // Only the first shown entry of the owner changes, and entries that are not shown are
        // skipped. Setting the end frame to the frame count lets that entry run through to its
        // last frame.
        if (entry.owner_id == p_Id && entry.shown == 1) {
            entry.end_frame = entry.frame_count;
            return;
        }
    }
}

void StopAnim(std::int32_t p_Id, std::int32_t p_Anim) {
    const std::int32_t n = KelSpw_GetNbSpw();
    for (std::int32_t i = 0; i < n; ++i) {
        KelSpw_Entry& entry = KelSpw_Tab.entries[i];
        // Unlike ContinueAnim, this goes through the whole count. Every entry of the owner that
        // plays this animation number is hidden and rewound to frame 0.
        if (entry.owner_id == p_Id && entry.animation.num_anim == p_Anim) {
            entry.shown = 0;
            entry.current_frame = 0;
        }
    }
}

// A frame outside 0 .. frame count would make the view draw a sprite the file does not hold:
// the object form ends the game above the count, both refuse the rest with an error.
void GotoFrame(std::int32_t p_Id, std::int32_t p_Frame, bool p_Objet, std::string_view p_Arg) {
    KelSpw_Entry* entry = FirstOfOwner(p_Id);
    if (!entry) return;
    // The object check comes before the range check. With a frame count of 10, an object frame of
    // 12 ends the game, while an object frame of -1 or a character frame of 12 is only logged.
    if (p_Frame > entry->frame_count && p_Objet) {
        KelError_Quit("SetVariables(): GOTOFRAMEOBJET! %d>%d : '%s'", p_Frame, entry->frame_count,
                      NameOf(p_Arg).c_str());
        return;
    }
    if (p_Frame < 0 || p_Frame > entry->frame_count) {
        KelError_Log("SetVariables(): %s! %d hors de 0..%d", p_Objet ? "GOTOFRAMEOBJET" : "GOTOFRAMEPERSO",
                     p_Frame, entry->frame_count);
        return;
    }
    // Only the owner's first entry moves. A frame equal to the frame count is accepted.
    entry->current_frame = p_Frame;
    if (p_Objet) DebugOut << "GOTOFRAMEOBJET id=" << p_Id << " val= " << p_Frame << "\n";
}

void AnimTheFrame(std::string_view p_Arg) {
    const std::int32_t id = ObjetOrPersoId(p_Arg, "ANIM_THE_FRAME");
    // ObjetOrPersoId has already ended the game and named this command, so nothing more is
    // reported here.
    if (id < 0) return;
    const std::int32_t v = NumberAfterComma(p_Arg);
    // "X,2" ends the game. A line without a comma reads as 0 and turns frame animation off.
    if (v != 0 && v != 1) {
        KelError_Quit("SetVariables(): ANIM_THE_FRAME != 0 ou 1 : '%s' %d", NameOf(p_Arg).c_str(), v);
        return;
    }
    // When the owner has no entry in use, the valid value is dropped without a message.
    if (KelSpw_Entry* entry = FirstOfOwner(id)) entry->frame_anim = v == 1 ? 1 : 0;
}

void Animate(std::int32_t p_Index) {
    KelSpw_Entry* entry = EntryAt(p_Index, "ANIMATE");
    if (!entry) return;
    // The switch the driver and the drawing read: the frames follow the entry's clock, from 0.
    entry->current_frame = 0;
    entry->timed = 1;
    entry->click_action = 0;
    entry->clock.Restart();
    entry->baseline = entry->clock.Elapsed();
}

} // namespace

std::optional<Interp_AnimKeyword> Interp_FindAnimKeyword(std::string_view p_Name) {
    for (const KeywordName& k : Keywords)
        if (p_Name == k.name) return k.keyword;
    return std::nullopt;
}

bool Interp_RunAnimCommand(Interp_AnimKeyword p_Keyword, std::string_view p_Arg) {
    // When there is no CR or LF, find_first_of returns npos and substr keeps the whole argument.
    p_Arg = p_Arg.substr(0, p_Arg.find_first_of("\r\n")); // the scans stop at the line end
    // The hide commands pass 1 whenever the line holds any comma, whatever follows it, so "X,0"
    // still gives 1.
    const std::int32_t keep = HasComma(p_Arg) ? 1 : 0;
    switch (p_Keyword) {
    case K::HidePerso:
        KelAnim_Stop(PersoId(p_Arg), KelAnim_Perso, keep);
        return false;
    case K::ShowPerso:
        // Only the character form passes the number after the comma. SHOWOBJET always starts with
        // 0.
        KelAnim_Start(PersoId(p_Arg), KelAnim_Perso, NumberAfterComma(p_Arg));
        return false;
    case K::HideObjet:
        KelAnim_Stop(ObjetId(p_Arg), KelAnim_Objet, keep);
        return false;
    case K::ShowObjet:
        KelAnim_Start(ObjetId(p_Arg), KelAnim_Objet, 0);
        return false;
    // LOADANIM is recognised and does nothing, so it neither fails nor suspends the script.
    case K::LoadAnim:
        return false;
    case K::PlayAnimP:
        KelAnim_Dispatch(PersoId(p_Arg), NumberAfterComma(p_Arg), KelAnim_Perso, KelAnim_Chain);
        return false;
    case K::PlayCutAnimP:
        KelAnim_Dispatch(PersoId(p_Arg), NumberAfterComma(p_Arg), KelAnim_Perso, KelAnim_Cut);
        return false;
    case K::PlayAnimO:
        KelAnim_Dispatch(ObjetId(p_Arg), NumberAfterComma(p_Arg), KelAnim_Objet, KelAnim_Chain);
        return false;
    case K::PlayCutAnimO:
        KelAnim_Dispatch(ObjetId(p_Arg), NumberAfterComma(p_Arg), KelAnim_Objet, KelAnim_Cut);
        return false;
    case K::ContinueAnim: {
        const std::int32_t id = ObjetOrPersoId(p_Arg, "CONTINUEANIM");
        if (id >= 0) ContinueAnim(id);
        return false;
    }
    case K::StopAnim:
        // STOPANIM looks its name up only among characters.
        StopAnim(PersoId(p_Arg), NumberAfterComma(p_Arg));
        return false;
    case K::GotoFramePerso:
        GotoFrame(PersoId(p_Arg), NumberAfterComma(p_Arg), false, p_Arg);
        return false;
    case K::GotoFrameObjet:
        GotoFrame(ObjetId(p_Arg), NumberAfterComma(p_Arg), true, p_Arg);
        return false;
    case K::Unanimate:
        // UNANIMATE and ANIMATE read the table index at the start of the argument, not after a
        // comma. Clearing timed leaves the current frame where it stands.
        if (KelSpw_Entry* entry = EntryAt(NumberAt(p_Arg), "UNANIMATE")) entry->timed = 0;
        return false;
    case K::Animate:
        Animate(NumberAt(p_Arg));
        return false;
    case K::AnimTheFrame:
        AnimTheFrame(p_Arg);
        return false;
    case K::AddFramePerso:
        AddSpwToFrameTab(PersoId(p_Arg), NumberAfterComma(p_Arg));
        return false;
    case K::AddFrameObjet:
        AddSpwToFrameTab(ObjetId(p_Arg), NumberAfterComma(p_Arg));
        return false;
    case K::SupFramePerso:
        SubSpwToFrameTab(PersoId(p_Arg), NumberAfterComma(p_Arg));
        return false;
    case K::SupFrameObjet:
        SubSpwToFrameTab(ObjetId(p_Arg), NumberAfterComma(p_Arg));
        return false;
    case K::WaitForFlag: {
        const std::int32_t flag = NumberAt(p_Arg);
        // A flag out of range is logged and returns false, so the script runs on instead of
        // waiting.
        if (flag < 0 || flag >= Interp_FlagCount) {
            KelError_Log("SetVariables(): WAITFORFLAG : flag %d hors de 0..%d", flag, Interp_FlagCount - 1);
            return false;
        }
        // Each wait sets only its own fields of KelWarp_WaitState and leaves the others as they
        // are. Returning true tells the caller to suspend the script.
        KelWarp_WaitState.flag = flag;
        return true;
    }
    case K::WaitForFinAnimP:
        KelWarp_WaitState.owner = PersoId(p_Arg);
        // Without a comma, the animation waited for is 0.
        KelWarp_WaitState.anim = NumberAfterComma(p_Arg);
        return true;
    case K::WaitForFinAnimO:
        KelWarp_WaitState.owner = ObjetId(p_Arg);
        KelWarp_WaitState.anim = NumberAfterComma(p_Arg);
        return true;
    case K::WaitForRecalage:
        KelWarp_WaitState.recalage = 1;
        return true;
    }
    // Every listed keyword returns inside the switch, so only a value outside the enum's list
    // reaches this line.
    return false;
}

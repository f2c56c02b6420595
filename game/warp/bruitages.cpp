// The ambient sounds of a world.
#include "game/warp/bruitages.h"
#include "game/warp/warp_testing.h"

#include "framework/linecursor.h"
#include "framework/random.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/log.h"
#include "game/sound/sound.h"
#include "game/warp/warp.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace {

// warpPos is emptied by each KelBruitages_InitWam. persoPos only grows across worlds, and a later
// key overwrites an earlier one. actifs, keyed by sound name, holds at most one entry per name.
struct BruitagesState {
    std::map<std::int32_t, KelBruitages_Pos> warpPos; // per world file
    std::map<std::string, KelBruitages_Pos> persoPos; // for the whole game
    std::map<std::string, KelBruitages_Actif> actifs; // per view, in byte order of the names
};
// This is the one shared state of every function below; KelBruitages_Reset replaces it with empty
// maps.
BruitagesState State;

// The bound on a sound's file slots, used for fichiers here and for poids in KelBruitages_PlayOne.
constexpr std::int32_t MaxFiles = 4;

// Brackets are not separators, so "[WarpList]" stays one token, while "(1.5, 2, -3);" splits into
// three numbers.
bool IsSeparator(char p_Char) {
    switch (p_Char) {
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '(':
    case ')':
    case ',':
    case ';':
        return true;
    default:
        return false;
    }
}

// Walks the position file line by line (LF, CR LF or a CR alone ends one); each line is cut into
// tokens.
class Reader {
public:
    explicit Reader(std::string_view p_Text) : m_Lines(p_Text, CLineCursor::Ends::LoneCr) {}

    bool AtEnd() const { return m_Lines.AtEnd(); }

    // The next line without its end; the tokens are read from it.
    std::string_view NextLine() {
        // The token position restarts at the line's first non-separator, so the returned view is
        // empty for a blank line or one made only of separators.
        m_Lines.Next(m_Line);
        m_Token = 0;
        while (m_Token < m_Line.size() && IsSeparator(m_Line[m_Token]))
            ++m_Token;
        return m_Line.substr(m_Token);
    }

    // Returns an empty view once the line is used up, so reading past a line's tokens never moves
    // on to the next line.
    std::string_view NextToken() {
        while (m_Token < m_Line.size() && IsSeparator(m_Line[m_Token]))
            ++m_Token;
        const std::size_t start = m_Token;
        while (m_Token < m_Line.size() && !IsSeparator(m_Line[m_Token]))
            ++m_Token;
        return m_Line.substr(start, m_Token - start);
    }

    float NextFloat() {
        // The token is copied because strtof needs a terminated string; an empty or non-numeric
        // token reads as 0.
        const std::string token(NextToken());
        return std::strtof(token.c_str(), nullptr);
    }

    // Reads the next three tokens as x, y, z; any that are missing stay 0.
    KelBruitages_Pos NextPos() {
        KelBruitages_Pos pos{};
        for (float& value : pos)
            value = NextFloat();
        return pos;
    }

private:
    CLineCursor m_Lines;
    std::string_view m_Line;
    std::size_t m_Token = 0;
};

// The letters of a token alone, in order: "//Warp5" spells "Warp".
std::string Letters(std::string_view p_Token) {
    std::string letters;
    for (const char c : p_Token)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters += c;
    return letters;
}

// The number its digits form, 0 without digits. Digits past what a view number can hold are
// dropped rather than overflowing.
std::int32_t DigitsNumber(std::string_view p_Token) {
    // The guard stops once the number passes 99999999, so at most nine digits count and 999999999
    // still fits: "Warp1234567890" gives 123456789.
    std::int32_t number = 0;
    for (const char c : p_Token)
        if (c >= '0' && c <= '9' && number <= 99999999) number = number * 10 + (c - '0');
    return number;
}

// Reads a list's lines up to its closing tag; false when the text ended before it (the game
// has then been ended).
template <typename Line>
bool ReadList(Reader& p_Reader, std::string_view p_End, const CString& p_Path, Line p_Line) {
    // The token starts empty so at least one line is read. The closing tag's line is also handed
    // to p_Line; the callers ignore it since its letters never spell Warp or Perso.
    std::string_view token;
    while (token != p_End) {
        if (p_Reader.AtEnd()) {
            KelError_FatalText(8, "%s : fin du fichier avant %.*s", p_Path.c_str(), int(p_End.size()),
                               p_End.data());
            return false;
        }
        p_Reader.NextLine();
        token = p_Reader.NextToken();
        p_Line(token);
    }
    return true;
}

// The present files of a sound: from the first up to the first empty name.
std::int32_t PresentFiles(const wam_son& p_Son) {
    // Stops at the first empty name, so a file after a gap is never counted, loaded or played.
    std::int32_t count = 0;
    while (count < MaxFiles && p_Son.fichiers[count][0] != 0)
        ++count;
    return count;
}

CString FileName(const wam_son& p_Son, std::int32_t p_Index) {
    // One zeroed byte more than the field ends the name even when the field is full and has no
    // terminator.
    char name[sizeof p_Son.fichiers[0] + 1] = {};
    for (std::size_t i = 0; i < sizeof p_Son.fichiers[0]; ++i)
        name[i] = p_Son.fichiers[p_Index][i];
    return CString(name);
}

std::string SoundName(const wam_son& p_Son) {
    // strnlen keeps the name inside the field when the name fills it.
    return std::string(p_Son.nom, strnlen(p_Son.nom, sizeof p_Son.nom));
}

} // namespace

void KelBruitages_InitWam(const CString& p_FileName) {
    const CString path = KelFile_GetScenarPath(p_FileName);
    CString text;
    const bool loaded = KelFile_LoadTextFile(path, text, platform::FileKind::ScenarioTable);
    // This is emptied even when the load failed, while persoPos keeps what earlier worlds gave.
    State.warpPos.clear();
    Reader reader(std::string_view(text.c_str(), static_cast<std::size_t>(text.Length())));
    std::int32_t lists = 0;
    while (!reader.AtEnd()) {
        const std::string_view line = reader.NextLine();
        // Blank and commented lines are skipped whole; tokens outside the two lists are ignored.
        if (line.empty() || line.starts_with("//")) continue;
        const std::string_view token = reader.NextToken();
        // Counts list headers for the check after the loop.
        if (token == "[WarpList]" || token == "[PersoList]") ++lists;
        if (token == "[WarpList]") {
            // The numbers are read from the line the token came from: "Warp5 (1, 2, 3)" stores (1,
            // 2, 3) for view 5, and a repeated number keeps the last line's position.
            const bool closed = ReadList(reader, "[EndWarpList]", path, [&](std::string_view p_Token) {
                if (Letters(p_Token) != "Warp") return;
                const std::int32_t n = DigitsNumber(p_Token);
                // A Warp token with no digits, or only zeros, gives 0 and is logged, not stored.
                if (n < 1) {
                    KelError_Log("KelBruitages_InitWam() : n° de warp incorrect (%d).", n);
                    return;
                }
                State.warpPos[n] = reader.NextPos();
            });
            // After the fatal error nothing more is read and the list count is not checked.
            if (!closed) return;
        } else if (token == "[PersoList]") {
            const bool closed = ReadList(reader, "[EndPersoList]", path, [&](std::string_view p_Token) {
                if (Letters(p_Token) != "Perso") return;
                // The key is kept as written, while KelBruitages_GetPersoPos looks up an
                // upper-case key, so a key with lower-case letters is never found.
                const std::string key(reader.NextToken());
                State.persoPos[key] = reader.NextPos();
            });
            if (!closed) return;
        }
    }
    // Without a list every view listens at (0, 0, 0) and no character sound is placed.
    if (loaded && lists == 0) {
        // The fault, when there is one, is appended in parentheses.
        const CString fault = KelFile_TextFault(path, platform::FileKind::ScenarioTable);
        KelError_Log("KelBruitages_InitWam() : %s ne contient ni [WarpList] ni [PersoList]%s%s%s",
                     path.c_str(), fault.IsEmpty() ? "" : " (", fault.c_str(), fault.IsEmpty() ? "" : ")");
    }
}

void KelBruitages_ClearVue() {
    State.actifs.clear();
}

void KelBruitages_InitWarp() {
    if (current_vue == nullptr) {
        KelError_Log("KelBruitages_InitWarp(): current_vue=NULL!!!");
        return;
    }
    // The previous view's entries go first, so only this view's sounds are played.
    State.actifs.clear();
    for (wam_bruitage* reference = current_vue->bruitages; reference != nullptr;
         reference = reference->next) {
        // A linear search of the game's sound list by id. A reference whose id is not found is
        // skipped, and its son pointer is left as it was.
        wam_son* son = wam_game.sons;
        while (son != nullptr && son->id != reference->id_son)
            son = son->next;
        if (son == nullptr) continue;
        // Set before the duplicate check, so each reference learns its sound even when another
        // reference of the same name is the one played.
        reference->son = son;
        const auto [entry, added] =
            State.actifs.try_emplace(SoundName(*son), KelBruitages_Actif{reference, son});
        if (!added) continue; // a view plays each name once
        const std::int32_t files = PresentFiles(*son);
        for (std::int32_t i = 0; i < files; ++i)
            KelSound_LoadSfx(KelFile_GetSfxPath(FileName(*son, i)), 1, KelSound_KindSfx);
    }
}

void KelBruitages_Play() {
    if (current_vue == nullptr) return;
    // KelBruitages_GetWarpPos adds (0, 0, 0) for a view not in the file, so the listener is always
    // placed.
    const KelBruitages_Pos listener = KelBruitages_GetWarpPos(current_vue->id);
    KelSound_UpdateListener(listener.data(), &KelWarp_GetCamera().Transform());
    for (const auto& [name, entry] : State.actifs)
        KelBruitages_PlayOne(entry);
}

void KelBruitages_PlayOne(const KelBruitages_Actif& p_Entry) {
    if (p_Entry.son == nullptr) return;
    const wam_son& son = *p_Entry.son;
    const std::int32_t files = PresentFiles(son);
    if (files == 0) return;
    // Any of the sound's files still playing keeps all of them silent, so a sound never overlaps
    // itself.
    for (std::int32_t i = 0; i < files; ++i)
        if (KelSound_IsSfxPlaying(KelFile_GetSfxPath(FileName(son, i)))) return;
    std::int32_t total = 0;
    // Weighted pick: with weights 1 and 3 the total is 4, so an r of 0 chooses file 0 and an r of
    // 1, 2 or 3 chooses file 1. A total of 0 plays file 0.
    for (std::int32_t i = 0; i < files; ++i)
        total += son.poids[i];
    std::int32_t chosen = 0;
    if (total > 0) {
        std::int32_t r = Random() % total;
        // A positive total always stops the walk inside the list.
        for (chosen = 0; chosen < files - 1; ++chosen) {
            if (r < son.poids[chosen]) break;
            r -= son.poids[chosen];
        }
    }
    // The sound is placed at its own position son.pos, not at the listener's.
    KelSound_PlaySfx3d(KelFile_GetSfxPath(FileName(son, chosen)), son.pos);
}

KelBruitages_Pos KelBruitages_GetWarpPos(std::int32_t p_Vue) {
    // try_emplace stores the zero position for an unknown view, so the map gains every view asked
    // about.
    return State.warpPos.try_emplace(p_Vue, KelBruitages_Pos{}).first->second;
}

KelBruitages_Pos KelBruitages_GetPersoPos(const CString& p_SpwName) {
    const std::string name(p_SpwName.c_str());
    // The key is the first two characters plus characters 7 to 9, upper-cased: "ab_xxxx123.spw"
    // gives "AB123". A name of seven characters or fewer gives just its first two.
    std::string key = name.substr(0, 2);
    if (name.size() > 7) key += name.substr(7, 3);
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto found = State.persoPos.find(key);
    return found != State.persoPos.end() ? found->second : KelBruitages_Pos{-1.0f, -1.0f, -1.0f};
}

void KelBruitages_Dump() {
    // Unlike KelBruitages_PlayOne this checks all four slots, so a file after an empty name is
    // logged too. son is not null here, since KelBruitages_InitWarp adds entries only for sounds
    // it found.
    for (const auto& [name, entry] : State.actifs)
        for (std::int32_t i = 0; i < MaxFiles; ++i)
            if (entry.son->fichiers[i][0] != 0)
                KelDebug_Log("bruitages %s ", FileName(*entry.son, i).c_str());
}

std::vector<CString> KelBruitages_GetActifNames() {
    std::vector<CString> names;
    for (const auto& [name, entry] : State.actifs)
        names.emplace_back(name.c_str());
    return names;
}

void KelBruitages_Reset() {
    State = BruitagesState{};
}

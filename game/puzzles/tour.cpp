// The board game of tourmagi.wam: a turn is the player's click on the next-square zone, the
// demon's throw and moves (a movie on each special square), the console for the player's throw,
// then the player's moves by changes of view.
#include "game/puzzles/tour.h"
#include "game/puzzles/puzzles_testing.h"

#include "framework/random.h"
#include "game/kernel/config.h"
#include "game/kernel/error.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/log.h"
#include "game/kernel/memory.h"
#include "game/sound/sound.h"
#include "game/puzzles/gboy.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/unit_support.h"
#include "game/puzzles/units.h"
#include "game/warp/spw.h"

#include <cstdio>
#include <cstring>

// The player's square, kept equal to flag 800 by SetPlayer so that a save carries it. Both pawns
// start side by side on the first two squares.
std::int32_t CaseJoueur = PuzzleTour_FirstSquare;
std::int32_t CaseDemon = PuzzleTour_FirstSquare + 1;

namespace {

using namespace puzzle_support;

// There are 61 squares, 39 to 99 inclusive. Square s lives at kinds[s - 39].
constexpr std::int32_t Squares = PuzzleTour_LastSquare - PuzzleTour_FirstSquare + 1;
// Flags 800 and 801 hold the two squares across a save. PuzzleTour_Init reads them back when the
// unit is entered after a load.
constexpr std::int32_t PlayerSquareFlag = 800;
constexpr std::int32_t DemonSquareFlag = 801;
// Nonzero while a game is in progress. Init starts a new board when it is zero, and the demon's
// win clears it.
constexpr std::int32_t BoardFlag = 914;
// Set by PuzzleTour_Resolu. On restore it is read back into gameOver.
constexpr std::int32_t WonFlag = 151;
constexpr std::int32_t DemonWonFlag = 981;
// Also listed as the Well square. DemonLancerDe aims at it from squares 90 and 91.
constexpr std::int32_t WellSquare = 92;

// The values index KindEffects, so both must keep the same order.
enum Kind : std::int32_t { Plain, Lion, Serpent, Well, Moon };
struct SpecialSquare {
    std::int32_t square;
    Kind kind;
};
// Each square must lie in 39..99, since Init writes kinds[square - 39] without a check.
constexpr SpecialSquare SpecialSquares[] = {{46, Lion},    {50, Serpent}, {51, Lion},    {58, Moon},
                                            {62, Serpent}, {64, Lion},    {73, Serpent}, {86, Serpent},
                                            {89, Lion},    {92, Well},    {97, Serpent}};
struct KindEffect {
    const char* playerLog;
    std::int32_t playerMovie;
    const char* demonLog;
    std::int32_t demonMovie;
    std::int32_t move;
};
// Indexed by Kind. The Plain row is never read, because both movers stop on Plain first. Example:
// the player on 50 (Serpent) logs "Voleur Serpent", queues movie 68 and is sent to 40.
constexpr KindEffect KindEffects[] = {
    {nullptr, 0, nullptr, 0, 0},
    {"Voleur Lion", 67, "Démon Lion", 69, 10},
    {"Voleur Serpent", 68, "Démon Serpent", 70, -10},
    {"Voleur Puits", 68, "Démon Puits", 70, -20},
    {"Voleur Lune", 67, "Démon Lune", 69, 20},
};

// One row for each offset at which the demon's pawn is drawn. The owner names the world character
// whose two animations receive the two files.
struct PawnRow {
    std::int32_t demonOffset; // the demon's square minus the player's
    const char* owner;
    const char* first;
    const char* second;
};
constexpr PawnRow PawnRows[] = {
    {1, "TAS_DEMONPLUS1", "pda1000000.spw", "pda2000000.spw"},
    {2, "TAS_DEMONPLUS2", "pdb1000000.spw", "pdb2000000.spw"},
    {-1, "TAS_DEMONMOINS1", "pdc1000000.spw", "pdc2000000.spw"},
    {-2, "TAS_DEMONMOINS2", "pdd1000000.spw", "pdd2000000.spw"},
};

// A value of -1 in the three square fields means that no step of that kind is pending. PuzzleTour
// works through the pending steps frame by frame, the demon first.
struct Board {
    Kind kinds[Squares] = {};
    bool kindsToBuild = true; // once per run
    std::int32_t demonGotoCase = -1;
    std::int32_t joueurChangeCase = -1;
    std::int32_t joueurGotoCase = -1;
    // The player's special-square movie, held until PlayerChangesSquare has switched the view.
    std::int32_t pendingMovie = 0;
    // True from the click on the next-square zone until the console opens or the demon wins.
    bool demonPlaying = false;
    bool gameOver = false;
};
// Board state for the whole run. Only PuzzleTour_ResetState sets it back to its defaults.
Board B;

bool OnBoard(std::int32_t p_Square) {
    return p_Square >= PuzzleTour_FirstSquare && p_Square <= PuzzleTour_LastSquare;
}

Kind KindOf(std::int32_t p_Square) {
    // Squares off the board count as Plain, so the kinds table is never indexed outside its range.
    return OnBoard(p_Square) ? B.kinds[p_Square - PuzzleTour_FirstSquare] : Plain;
}

// A throw that passes the last square comes back from it.
std::int32_t Bounce(std::int32_t p_Square) {
    // Only the upper end reflects: 97 + 5 = 102 becomes 2*99 - 102 = 96. Values up to 99 pass
    // through unchanged.
    return p_Square > PuzzleTour_LastSquare ? 2 * PuzzleTour_LastSquare - p_Square : p_Square;
}

// The global and the flag are written together, so the map and the save see the same square.
void SetPlayer(std::int32_t p_Square) {
    CaseJoueur = p_Square;
    Interp_Flags[PlayerSquareFlag] = p_Square;
}

void SetDemon(std::int32_t p_Square) {
    CaseDemon = p_Square;
    Interp_Flags[DemonSquareFlag] = p_Square;
}

// Marks a game in progress and drops every pending step and any console result, so nothing from an
// earlier game moves a pawn.
void NewBoard() {
    Interp_Flags[BoardFlag] = 1;
    B.demonGotoCase = B.joueurGotoCase = B.joueurChangeCase = -1;
    B.pendingMovie = 0;
    SetDemon(PuzzleTour_FirstSquare + 1);
    SetPlayer(PuzzleTour_FirstSquare);
    B.gameOver = false;
    KelGBoy_Resultat = 0;
}

// The 32-byte buffer holds the command for any int movie number.
void Cinema(std::int32_t p_Movie) {
    char command[32];
    std::snprintf(command, sizeof command, "(Cinema=%d,fps=25)", static_cast<int>(p_Movie));
    Run(command);
}

// Every pawn file in PawnRows starts with "pd". Entries with that prefix are the ones UnloadPawn
// removes.
bool StartsWithPd(const KelSpw_Entry& p_Entry) {
    return std::strncmp(p_Entry.name.c_str(), "pd", 2) == 0;
}

// The pawn's entries leave the table, which closes up behind them so that no hole or stale
// entry stays, wherever they stood.
void UnloadPawn() {
    // newIndex maps each old position to its new one, with -1 for a removed entry, so that chain
    // targets can be renumbered afterwards.
    std::int32_t newIndex[KelSpw_MaxEntries];
    const std::int32_t count = KelSpw_Tab.count < KelSpw_MaxEntries ? KelSpw_Tab.count : KelSpw_MaxEntries;
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        KelSpw_Entry& entry = KelSpw_Tab.entries[i];
        // Only entries that start with "pd" and hold loaded data are freed. A "pd" entry with no
        // data is kept and moved like any other.
        if (StartsWithPd(entry) && entry.spw != nullptr) {
            KelMemory_Free(entry.spw, "spw");
            entry = KelSpw_Entry{};
            newIndex[i] = -1;
            continue;
        }
        newIndex[i] = kept;
        // A kept entry moves down over the gap together with its two position values. Its old slot
        // is then cleared so the entry does not stand twice.
        if (kept != i) {
            KelSpw_Tab.entries[kept] = KelSpw_Tab.entries[i];
            KelSpw_PosTab[kept][0] = KelSpw_PosTab[i][0];
            KelSpw_PosTab[kept][1] = KelSpw_PosTab[i][1];
            entry = KelSpw_Entry{};
        }
        ++kept;
    }
    // Nothing was removed, so the positions and chain targets are already right.
    if (kept == count) return;
    // Targets are rewritten through newIndex. With [a, pd, b], a target of 2 becomes 1 and a
    // target of 1 becomes -1. Targets outside the old range stay as they were.
    for (std::int32_t i = 0; i < kept; ++i) {
        std::int32_t& target = KelSpw_Tab.entries[i].chain_target;
        if (target >= 0 && target < count) target = newIndex[target];
    }
    KelSpw_Tab.count = kept;
}

// Walks the world's character list and returns the first character whose name matches, comparing
// at most the size of the name field. Returns null when none matches.
wam_perso* FindOwner(const char* p_Name) {
    for (wam_perso* owner = wam_game.persos; owner != nullptr; owner = owner->next)
        if (std::strncmp(owner->nom, p_Name, sizeof owner->nom) == 0) return owner;
    return nullptr;
}

// Step 3: the demon lands on its target. False when the frame ends there.
bool DemonMoves() {
    KelDebug_Log("---------------- DemonGotoCase : %d", static_cast<int>(B.demonGotoCase));
    // The target is cleared first so the step does not repeat on the next frame. The pawn is
    // reloaded because the distance to the player has changed.
    SetDemon(B.demonGotoCase);
    B.demonGotoCase = -1;
    PuzzleTour_LoadDemon();
    // After stepping back, the demon lands again on the next frame, so the kind of that square
    // applies then.
    if (CaseDemon == CaseJoueur) {
        // One square back on the next frame, where that square's kind applies.
        B.demonGotoCase = CaseDemon - 1;
        return false;
    }
    // Reaching 99 ends the game for the demon. Input is released, the board flag is cleared so the
    // next Init starts a new board, and the scenario takes over.
    if (CaseDemon == PuzzleTour_LastSquare) {
        KelMain_InputFrozen = 0;
        B.demonPlaying = false;
        KelDebug_Log("Demon a Gagne !!!");
        KelSound_StopAllSfx();
        Interp_Flags[BoardFlag] = 0;
        Interp_Flags[DemonWonFlag] = 1;
        CtrlScenarIN();
        return false;
    }
    // On a Plain square the caller carries on within the same frame. Otherwise the new target
    // waits for the next frame, after the movie. Example: the demon on 86 (Serpent) plays movie 70
    // and is sent to 76.
    const Kind kind = KindOf(CaseDemon);
    if (kind == Plain) return true;
    const KindEffect& effect = KindEffects[kind];
    KelDebug_Log("%s", effect.demonLog);
    B.demonGotoCase = CaseDemon + effect.move;
    KelSound_StopAllSfx();
    Cinema(effect.demonMovie);
    return false;
}

// Step 4: the player is sent to the view of his new square.
void PlayerChangesSquare() {
    KelDebug_Log("---------------- JoueurChangeCase : %d", static_cast<int>(B.joueurChangeCase));
    // The change becomes an arrival, handled on the next frame. A player landing on the demon is
    // put one square behind it.
    B.joueurGotoCase = B.joueurChangeCase;
    B.joueurChangeCase = -1;
    if (B.joueurGotoCase == CaseDemon) B.joueurGotoCase -= 1;
    SetPlayer(B.joueurGotoCase);
    // The camera angles are set before the view changes: the last square and the special squares
    // each get their own angles.
    Run(B.joueurGotoCase == PuzzleTour_LastSquare ? "(AngleWarpX=-90)" : "(AngleWarpX=-156)");
    Run(KindOf(B.joueurGotoCase) != Plain ? "(AngleWarpY=60)" : "(AngleWarpY=20)");
    char command[32];
    std::snprintf(command, sizeof command, "(Vue=%d)", static_cast<int>(B.joueurGotoCase));
    Run(command);
    // The movie queued by PlayerArrives plays only after the view of the new square is set, and is
    // then dropped.
    if (B.pendingMovie != 0) {
        KelSound_StopAllSfx();
        Cinema(B.pendingMovie);
        B.pendingMovie = 0;
    }
}

// Step 5: the player has arrived. False when the frame ends there.
bool PlayerArrives() {
    KelDebug_Log("---------------- JoueurGotoCase : %d", static_cast<int>(B.joueurGotoCase));
    SetPlayer(B.joueurGotoCase);
    B.joueurGotoCase = -1;
    // Reaching 99 wins through PuzzleTour_Resolu, which sets gameOver, so no further click or
    // console result is taken.
    if (CaseJoueur == PuzzleTour_LastSquare) {
        KelDebug_Log("Joueur a Gagne !!!");
        B.gameOver = true;
        PuzzleTour_Resolu();
        return false;
    }
    // A special square queues its movie and a new change, so the next frame sends the player on.
    // Example: 64 (Lion) leads to 74 with movie 67.
    const Kind kind = KindOf(CaseJoueur);
    if (kind == Plain) return true;
    const KindEffect& effect = KindEffects[kind];
    KelDebug_Log("%s", effect.playerLog);
    B.pendingMovie = effect.playerMovie;
    B.joueurChangeCase = CaseJoueur + effect.move;
    return false;
}

void OpenConsole() {
    // demonPlaying is cleared so the console opens only once for each demon turn.
    KelMain_InputFrozen = 0;
    B.demonPlaying = false;
    Run("(StopMusik=1)");
    Run("(StartMusik=40)");
    KelDebug_Log("-------- Lancement console portable");
    // The current music volume is stored in the console's variable before the volume is raised to
    // 99.
    KelGBoy_SavedMusicVolume = KelSound_MusicVolume;
    KelSound_SetMusicVolume(99);
    KelGBoy_Start();
}

} // namespace

std::int32_t DemonLancerDe() {
    // Below 90 the demon always throws 6. From its start on 40 it reaches 46 (Lion) and goes on to
    // 56.
    if (CaseDemon < 90) {
        KelDebug_Log("Demon Tirage : 6 car au début");
        return 6;
    }
    // From 90 or 91, 40 of the 100 values of Random() % 100 give the exact throw into the well (2
    // or 1), which sends the demon to 72. Otherwise a 6 gives 96 or 97.
    if (CaseDemon < WellSquare) {
        if (Random() % 100 < 40) {
            KelDebug_Log("Demon Tirage calculé pour tomber dans le puits (dommage...)");
            return WellSquare - CaseDemon;
        }
        KelDebug_Log("Demon Tirage : 6 en évitant le puits");
        return 6;
    }
    // From 93 on, the throw is exactly what reaches 99, for example 1 from 98. Since 92 + 6 = 98
    // falls short, 92 reaches the logged fallback.
    if (CaseDemon + 6 >= PuzzleTour_LastSquare) {
        KelDebug_Log("Demon Tirage calculé pour gagner");
        return PuzzleTour_LastSquare - CaseDemon;
    }
    KelError_Log("DemonLancerDe n'a pas trouvé un lancer correct");
    return 6;
}

void PuzzleTour_LoadDemon() {
    // Every pawn entry is unloaded first, so at most one row's pair is loaded. At an offset of 0
    // or of more than two squares, none is loaded.
    UnloadPawn();
    for (const PawnRow& row : PawnRows) {
        if (CaseDemon - CaseJoueur != row.demonOffset) continue;
        wam_perso* owner = FindOwner(row.owner);
        // The row's owner needs two animations, the first and the next, one for each file.
        if (owner == nullptr || owner->animations == nullptr || owner->animations->next == nullptr) {
            KelError_Log("PuzzleTour_LoadDemon : pion %s absent du monde ou sans ses deux animations",
                         row.owner);
            return;
        }
        KelSpw_load(KelFile_GetSpwPath(CString(row.first)), owner, owner->animations);
        KelSpw_load(KelFile_GetSpwPath(CString(row.second)), owner, owner->animations->next);
        return;
    }
}

void PuzzleTour_Resolu() {
    B.gameOver = true;
    Interp_Flags[WonFlag] = 1;
    CtrlScenarIN();
}

void PuzzleTour_Init() {
    // Nonzero means the unit is entered after a load (KelSave_ResetFlags sets it to 1), so the
    // squares are read from the flags. It is cleared at the end.
    std::uint8_t& restore = PuzzleFirstEntry(PuzzleUnit::Tour);
    if (Interp_Flags[BoardFlag] == 0) NewBoard();
    if (restore != 0) {
        const std::int32_t player = Interp_Flags[PlayerSquareFlag];
        const std::int32_t demon = Interp_Flags[DemonSquareFlag];
        // The flags already hold these squares, so the globals are set directly.
        if (OnBoard(player) && OnBoard(demon)) {
            CaseJoueur = player;
            CaseDemon = demon;
            B.gameOver = Interp_Flags[WonFlag] != 0;
            KelGBoy_Resultat = 0;
        } else {
            // The squares index the board's tables: a damaged save starts the game anew.
            KelError_Log("PuzzleTour_Init : cases hors du plateau (joueur %d, démon %d), nouvelle partie",
                         static_cast<int>(player), static_cast<int>(demon));
            NewBoard();
        }
    }
    // The square kinds are built once per run, or again after PuzzleTour_ResetState.
    if (B.kindsToBuild) {
        B.kindsToBuild = false;
        for (Kind& kind : B.kinds)
            kind = Plain;
        for (const SpecialSquare& special : SpecialSquares)
            B.kinds[special.square - PuzzleTour_FirstSquare] = special.kind;
    }
    // A demon turn does not survive re-entry. The pawn is reloaded for the current squares.
    B.demonPlaying = false;
    PuzzleTour_LoadDemon();
    restore = 0;
}

void PuzzleTour(wam_zclic p_Zone) {
    // Frozen input with no demon turn under way would lock the player out, so it is logged and
    // released.
    if (!B.demonPlaying && B.demonGotoCase == -1 && KelMain_InputFrozen != 0) {
        KelError_Log("PuzzleTour : InputFreezed alors que le démon n'est pas en train de jouer");
        KelMain_InputFrozen = 0;
    }
    // The demon's turn ended on an earlier frame (its target is cleared) but the console has not
    // opened yet, so it opens now and the frame ends.
    if (B.demonGotoCase == -1 && B.demonPlaying) {
        OpenConsole();
        return;
    }
    // The steps run in order: demon, player change, player arrival. Each step that returns false,
    // or that changes the view, ends the frame, so a chain of special squares takes one frame per
    // square.
    if (B.demonGotoCase != -1 && !DemonMoves()) return;
    if (B.joueurChangeCase != -1) {
        PlayerChangesSquare();
        return;
    }
    if (B.joueurGotoCase != -1 && !PlayerArrives()) return;
    // After either win, no click or console result is taken.
    if (B.gameOver) return;
    // A zone id of 0 means no zone. Only the next-square zone starts the demon's turn, and input
    // stays frozen until the console opens.
    if (p_Zone.id != 0 && std::strcmp(p_Zone.nom, "TAS_ZONE_CASESUIV") == 0) {
        KelMain_InputFrozen = 1;
        B.demonPlaying = true;
        B.demonGotoCase = Bounce(CaseDemon + DemonLancerDe());
        KelDebug_Log("########################## CaseDemon : %d", static_cast<int>(CaseDemon));
    }
    // A positive console result is used once: it is cleared so later frames do not move the player
    // again. Example: a 6 thrown from 95 gives 101, bounced to 97 (Serpent).
    if (KelGBoy_Resultat > 0) {
        KelDebug_Log("########################## Resultat console : %d", static_cast<int>(KelGBoy_Resultat));
        B.joueurChangeCase = Bounce(CaseJoueur + KelGBoy_Resultat);
        KelDebug_Log("########################## CaseJoueur : %d", static_cast<int>(B.joueurChangeCase));
        KelGBoy_Resultat = 0;
    }
}

void PuzzleTour_ResetState() {
    // Resets every board field, kindsToBuild included. The flags are left as they are.
    B = Board{};
    CaseJoueur = PuzzleTour_FirstSquare;
    CaseDemon = PuzzleTour_FirstSquare + 1;
}

// The star room: the link table and the five constellations, the selection of phase 1 with its
// blinks, the path of phase 2 and the tips chained on the end of each voice.
#include "game/puzzles/salleetoile.h"
#include "game/puzzles/puzzles_testing.h"

#include "framework/clock.h"
#include "framework/cstring.h"
#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/variables.h"
#include "game/sound/sound.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/units.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/voice_lines.h"
#include "game/warp/spw.h"

#include <cstdio>
#include <cstring>

namespace {

// Stars are numbered 0 to 42, which bounds the link table and the selection flags 930 to 972.
constexpr std::int32_t StarCount = 43;
constexpr std::int32_t PathMax = 6;
constexpr std::int32_t StartStar = 33;
constexpr std::int32_t EndStar = 42;
constexpr std::int32_t NoTip = 4;
// Every 0.3 s of a blink the links picture is toggled once; the blink ends on the sixth toggle,
// when blinkSteps reaches 6, after at least 1.8 s, and the even count leaves the picture as it
// was.
constexpr double BlinkSeconds = 0.3;
constexpr std::int32_t BlinkToggles = 5; // the blink ends when its count passes this
constexpr std::int32_t TipDialogue = 216;

constexpr std::int32_t VisitedFlag = 915;
constexpr std::int32_t SolvedFlag = 154;
constexpr std::int32_t PhaseTwoFlag = 921;
// Flags 922 to 926, one per constellation; 820 to 825 below hold the path, and 819 its length.
constexpr std::int32_t CompleteFlag = 922; // + constellation
constexpr std::int32_t SelectedFlag = 930; // + star
constexpr std::int32_t PathLengthFlag = 819;
constexpr std::int32_t PathFlag = 820; // + position

// A link between stars a and b, with the frame that draws it in the links picture.
struct LinkData {
    std::int8_t a, b;
    std::int8_t frame;
};
// Each link once, from its lower star.
constexpr LinkData Links[] = {
    {0, 1, 103},  {0, 2, 53},   {0, 30, 100}, {0, 31, 101}, {0, 32, 54},  {1, 2, 52},   {1, 3, 60},
    {1, 7, 104},  {1, 8, 46},   {1, 23, 98},  {1, 30, 99},  {2, 3, 59},   {2, 4, 55},   {2, 5, 56},
    {3, 4, 58},   {3, 6, 61},   {4, 5, 57},   {4, 6, 88},   {4, 11, 93},  {6, 7, 48},   {6, 11, 94},
    {7, 8, 32},   {7, 11, 95},  {7, 12, 91},  {7, 14, 92},  {7, 33, 26},  {8, 20, 33},  {8, 23, 47},
    {8, 24, 49},  {8, 33, 27},  {9, 10, 41},  {9, 12, 38},  {9, 13, 36},  {10, 11, 37}, {10, 12, 42},
    {11, 12, 40}, {12, 13, 43}, {12, 14, 35}, {13, 14, 39}, {13, 15, 97}, {14, 15, 96}, {14, 33, 90},
    {15, 16, 1},  {15, 17, 2},  {15, 18, 3},  {15, 19, 44}, {15, 33, 0},  {16, 17, 12}, {17, 18, 13},
    {18, 19, 5},  {18, 21, 6},  {18, 22, 15}, {18, 34, 8},  {19, 20, 20}, {19, 33, 4},  {19, 34, 19},
    {20, 24, 51}, {20, 25, 65}, {20, 33, 21}, {20, 34, 22}, {21, 22, 16}, {21, 34, 9},  {21, 35, 10},
    {21, 38, 11}, {21, 40, 7},  {22, 40, 17}, {22, 42, 23}, {23, 24, 50}, {23, 25, 78}, {23, 26, 76},
    {23, 30, 64}, {24, 25, 77}, {25, 27, 86}, {25, 28, 67}, {25, 34, 66}, {25, 36, 69}, {26, 27, 85},
    {26, 30, 75}, {27, 28, 83}, {28, 29, 74}, {28, 30, 82}, {28, 36, 70}, {28, 37, 72}, {29, 30, 81},
    {29, 31, 80}, {29, 32, 79}, {29, 37, 73}, {30, 31, 62}, {31, 32, 63}, {34, 35, 34}, {34, 36, 68},
    {35, 36, 84}, {35, 38, 31}, {36, 37, 71}, {36, 38, 89}, {38, 39, 30}, {38, 40, 18}, {38, 41, 25},
    {39, 40, 28}, {39, 41, 29}, {39, 42, 24}, {40, 42, 45}, {41, 42, 87},
};
static_assert(sizeof Links / sizeof Links[0] == 103);

struct Constellation {
    std::int32_t stars[10];
    std::int32_t links[10];
};
// Stars and links are padded with -1 and read independently: the last row has nine stars but eight
// links, and ShowLink skips the padding. Star 33 belongs to none of the five.
constexpr Constellation Constellations[5] = {
    {{15, 16, 17, 18, 19, 20, 21, 22, -1, -1}, {12, 2, 44, 13, 5, 20, 6, 16, -1, -1}},
    {{9, 10, 11, 12, 13, 14, -1, -1, -1, -1}, {41, 38, 37, 40, 43, 39, -1, -1, -1, -1}},
    {{0, 1, 2, 3, 4, 5, 6, 7, 8, -1}, {103, 60, 58, 57, 56, 53, 61, 48, 32, -1}},
    {{23, 24, 25, 26, 27, 28, 29, 30, 31, 32}, {50, 76, 85, 86, 77, 75, 62, 63, 83, 74}},
    {{34, 35, 36, 37, 38, 39, 40, 41, 42, -1}, {34, 84, 71, 31, 30, 28, 24, 29, -1, -1}},
};

// One instance for the process; Init restores it from the flags only when the unit's first-entry
// byte is set, otherwise it carries over between visits.
struct State {
    std::int32_t link[StarCount][StarCount];
    bool tablesToBuild = true;
    bool selected[StarCount] = {};
    std::int32_t path[PathMax] = {-1, -1, -1, -1, -1, -1};
    std::int32_t pathLength = 0;
    bool blink = false;
    std::int32_t blinkSteps = 0;
    double blinkStart = 0.0;
    bool solved = false;
    std::int32_t tip = NoTip;
    CString tipVoice;
    std::int32_t starsId = 0;
    std::int32_t linksId = 0;
};
State S;

bool PhaseTwo() {
    return Interp_Flags[PhaseTwoFlag] != 0;
}

bool Complete(std::int32_t p_Constellation) {
    return Interp_Flags[CompleteFlag + p_Constellation] != 0;
}

bool AllComplete() {
    for (std::int32_t c = 0; c < 5; ++c)
        if (!Complete(c)) return false;
    return true;
}

// Both directions get the frame, so Link(a, b) equals Link(b, a); unlinked pairs and a star with
// itself read -1.
void BuildTables() {
    for (auto& row : S.link)
        for (std::int32_t& cell : row)
            cell = -1;
    for (const LinkData& l : Links) {
        S.link[l.a][l.b] = l.frame;
        S.link[l.b][l.a] = l.frame;
    }
}

void ShowStar(std::int32_t p_Star) {
    AddSpwToFrameTab(S.starsId, p_Star);
}

void ShowLink(std::int32_t p_Frame) {
    if (p_Frame >= 0) AddSpwToFrameTab(S.linksId, p_Frame);
}

void PlayEffect(const char* p_File) {
    const CString path = KelFile_GetSfxPath(CString(p_File));
    KelSound_LoadSfx(path, 0, KelSound_KindSfx);
    KelSound_PlaySfx(path);
}

void PlayTip(std::int32_t p_Line, std::int32_t p_Red, std::int32_t p_Green, std::int32_t p_Blue) {
    S.tipVoice = CDialogue::GetApcNameFromDial(TipDialogue, p_Line);
    KelSound_LoadSfx(S.tipVoice, 0, KelSound_KindVoice);
    KelSound_PlaySfx(S.tipVoice);
    KelDial_SetSubtitle(CDialogue::GetTextFromDial(TipDialogue, p_Line), p_Red, p_Green, p_Blue, false);
}

// Each tip waits for the voice before it; a voice that did not load has already ended.
void Tips() {
    if (S.tip == 0) {
        KelDebug_Log("Tip Salle Etoile #1...");
        S.tip = 1;
        PlayTip(1, 200, 255, 255);
    }
    // The chain runs top to bottom in one call, so from tip 0 all three steps can pass in a single
    // frame if no voice plays.
    if (S.tip == 1 && !KelSound_IsSfxPlaying(S.tipVoice)) {
        KelDebug_Log("Tip Salle Etoile #2...");
        S.tip = 2;
        PlayTip(2, 255, 255, 200);
    }
    if (S.tip == 2 && !KelSound_IsSfxPlaying(S.tipVoice)) {
        KelDebug_Log("Tip Salle Etoile #3...");
        S.tip = 3;
        PlayTip(3, 200, 255, 255);
    }
    if (S.tip == 3 && !KelSound_IsSfxPlaying(S.tipVoice)) {
        KelDebug_Log("Fin Tip Salle Etoile");
        S.tip = NoTip;
        KelDial_ClearSubtitle();
    }
}

// The tip under way falls silent and its subtitle goes.
void StopTip() {
    // Only a tip in states 0 to 3 is stopped; the state itself is left for the caller to set.
    if (S.tip >= NoTip) return;
    KelSound_StopSfx(S.tipVoice);
    KelDial_ClearSubtitle();
}

void StartBlink() {
    S.blink = true;
    S.blinkSteps = 0;
    S.blinkStart = CWin32Clock::Now();
}

void SetLinksShown(bool p_Toggle) {
    KelSpw_Entry* links = KelAnim_FindSlot(S.linksId, KelAnim_Objet);
    if (links == nullptr) return;
    // A toggle flips shown between 0 and 1; otherwise the links are forced visible.
    links->shown = p_Toggle ? (links->shown == 1 ? 0 : 1) : 1;
}

// A path saved in the flags: a length within 0..6 and stars within 0..42, else none.
bool RestorePath() {
    const std::int32_t length = Interp_Flags[PathLengthFlag];
    if (length < 0 || length > PathMax) return false;
    // The check runs before anything is copied, so a rejected save leaves S.path untouched; links
    // between the saved stars are not checked. Example: length 3 with 33, 7, 12 gives the path
    // {33, 7, 12, -1, -1, -1}.
    for (std::int32_t i = 0; i < length; ++i)
        if (Interp_Flags[PathFlag + i] < 0 || Interp_Flags[PathFlag + i] >= StarCount) return false;
    S.pathLength = length;
    for (std::int32_t i = 0; i < PathMax; ++i)
        S.path[i] = i < length ? Interp_Flags[PathFlag + i] : -1;
    return true;
}

void Restore() {
    S.blink = false;
    S.solved = Interp_Flags[SolvedFlag] != 0;
    // Phase one: the selection comes back from the flags; the check may complete a constellation
    // and start its blink, and when all five are complete phase two begins from star 33.
    if (!PhaseTwo()) {
        S.pathLength = 0;
        for (std::int32_t n = 0; n < StarCount; ++n)
            S.selected[n] = Interp_Flags[SelectedFlag + n] != 0;
        PuzzleSalleEtoile_CheckConstellation();
        if (AllComplete()) {
            Interp_Flags[PhaseTwoFlag] = 1;
            PuzzleSalleEtoile_ResetEtoiles();
        }
        return;
    }
    // A saved path that would index the link table out of its bounds starts again from star 33.
    if (!RestorePath()) {
        KelError_Log("PuzzleSalleEtoile_Init : chemin sauvegardé invalide (%d étoiles), retour à l'étoile 33",
                     Interp_Flags[PathLengthFlag]);
        S.pathLength = 0;
        for (std::int32_t& star : S.path)
            star = -1;
        PuzzleSalleEtoile_ResetEtoiles();
        return;
    }
    // A full path saved is judged after one blink step.
    if (S.pathLength == PathMax) {
        S.blink = true;
        // With blinkSteps at 5, the first step taken more than 0.3 s after blinkStart ends the
        // blink and calls EndBlink.
        S.blinkSteps = BlinkToggles;
    }
}

// Both frame tables are emptied and rebuilt: in phase one the selected stars and each complete
// constellation, in phase two the path's stars and the link between each consecutive pair.
void RedrawPictures() {
    KelSpw_ClearFrameTab(S.starsId);
    KelSpw_ClearFrameTab(S.linksId);
    if (!PhaseTwo()) {
        for (std::int32_t n = 0; n < StarCount; ++n)
            if (S.selected[n]) ShowStar(n);
        for (std::int32_t c = 0; c < 5; ++c) {
            if (!Complete(c)) continue;
            for (std::int32_t k = 0; k < 10; ++k) {
                if (Constellations[c].stars[k] >= 0) ShowStar(Constellations[c].stars[k]);
                ShowLink(Constellations[c].links[k]);
            }
        }
        return;
    }
    for (std::int32_t i = 0; i < S.pathLength; ++i) {
        ShowStar(S.path[i]);
        if (i > 0) ShowLink(PuzzleSalleEtoile_Link(S.path[i - 1], S.path[i]));
    }
}

// The blink's last frame: a constellation sounds, or the full path is judged.
void EndBlink() {
    // After a constellation's blink the effect plays; completing the fifth starts phase two with
    // only star 33 drawn.
    if (!PhaseTwo()) {
        PlayEffect("sound804.apc");
        if (AllComplete()) {
            Interp_Flags[PhaseTwoFlag] = 1;
            KelSpw_ClearFrameTab(S.starsId);
            KelSpw_ClearFrameTab(S.linksId);
            PuzzleSalleEtoile_ResetEtoiles();
            ShowStar(StartStar);
        }
        return;
    }
    SetLinksShown(false);
    // A full path wins only from 33 to 42, for example 33, 19, 18, 21, 22, 42 over links 4, 5, 6,
    // 16 and 23; any other full path goes back to star 33.
    if (S.path[0] == StartStar && S.path[PathMax - 1] == EndStar) {
        S.solved = true;
        PuzzleSalleEtoile_Resolu();
    } else {
        PuzzleSalleEtoile_ResetEtoiles();
    }
}

void ClickPhaseOne(std::int32_t p_Star) {
    KelDebug_Log("-------- Action Etoile %d Phase 1", p_Star);
    // Stars of a completed constellation are locked; the rest toggle, and the flag mirrors
    // S.selected so that a save keeps the choice.
    for (std::int32_t c = 0; c < 5; ++c)
        if (Complete(c) && PuzzleSalleEtoile_ConstellationContains(c, p_Star)) {
            KelDebug_Log("l'étoile %d est déjà dans une constellation", p_Star);
            return;
        }
    S.selected[p_Star] = !S.selected[p_Star];
    Interp_Flags[SelectedFlag + p_Star] = S.selected[p_Star] ? 1 : 0;
    if (S.selected[p_Star]) {
        KelDebug_Log("Sélection de l'étoile %d", p_Star);
        ShowStar(p_Star);
        PlayEffect("sound803.apc");
    } else {
        KelDebug_Log("Désélection de l'étoile %d", p_Star);
        SubSpwToFrameTab(S.starsId, p_Star);
    }
    PuzzleSalleEtoile_CheckConstellation();
}

void ClickPhaseTwo(std::int32_t p_Star) {
    KelDebug_Log("-------- Action Etoile %d Phase 2", p_Star);
    // A star already on the path, or any click once six are placed, does nothing; a star not
    // linked to the last one is ignored, but the flags below are rewritten with the same values.
    if (PuzzleSalleEtoile_PathContains(p_Star) || S.pathLength >= PathMax) return;
    if (S.pathLength == 0) {
        KelDebug_Log("Première étoile");
        S.path[0] = p_Star;
        S.pathLength = 1;
        ShowStar(p_Star);
        PlayEffect("sound803.apc");
    } else {
        const std::int32_t link = PuzzleSalleEtoile_Link(S.path[S.pathLength - 1], p_Star);
        if (link >= 0) {
            KelDebug_Log("Nouvelle étoile en position %d du chemin", S.pathLength);
            ShowLink(link);
            S.path[S.pathLength++] = p_Star;
            ShowStar(p_Star);
            PlayEffect("sound804.apc");
        }
    }
    Interp_Flags[PathLengthFlag] = S.pathLength;
    Interp_Flags[PathFlag + S.pathLength - 1] = S.path[S.pathLength - 1];
    // A dead end resets the path: 33, 15, 17, 16 over links 0, 2 and 12 leaves 16 with neighbours
    // 15 and 17 already used, so ResetEtoiles puts the path back to 33 alone.
    if (S.pathLength < PathMax && !PuzzleSalleEtoile_CanExtendPath()) {
        KelDebug_Log("Cul de sac");
        PuzzleSalleEtoile_ResetEtoiles();
    }
}

std::int32_t ClickedStar(const wam_zclic& p_Zone) {
    for (std::int32_t n = 0; n < StarCount; ++n) {
        char name[32];
        // Zone names PMA_ZONE_ETOILE00 to PMA_ZONE_ETOILE42 give stars 0 to 42 by their two
        // digits; any other name gives -1 and the click is dropped.
        std::snprintf(name, sizeof name, "PMA_ZONE_ETOILE%.2d", static_cast<int>(n));
        if (std::strcmp(name, p_Zone.nom) == 0) return n;
    }
    return -1;
}

} // namespace

void PuzzleSalleEtoile_Init() {
    S.starsId = DefName_GetIdName(DefName_SectionObjets, "PMA_ETOILESLIGHT");
    S.linksId = DefName_GetIdName(DefName_SectionObjets, "PMA_LIENSLIGHT");
    RunOneCommand("(ShowObjet=PMA_ETOILESLIGHT)", 0);
    RunOneCommand("(ShowObjet=PMA_LIENSLIGHT)", 0);
    // The link table is built once per process, or again after ResetState.
    if (S.tablesToBuild) {
        BuildTables();
        S.tablesToBuild = false;
    }
    // Flag 915 marks the first visit: only then is the state cleared and tip 0 set so that the
    // three tips play; later visits start with no tip.
    if (Interp_Flags[VisitedFlag] == 0) {
        Interp_Flags[VisitedFlag] = 1;
        for (std::int32_t& star : S.path)
            star = -1;
        S.pathLength = 0;
        for (bool& selected : S.selected)
            selected = false;
        S.blink = false;
        S.blinkSteps = 0;
        S.solved = false;
        S.tip = 0;
    } else {
        S.tip = NoTip;
    }
    S.tipVoice = CString();
    // Only an Init that finds this byte set reads the flags back; it is cleared after the redraw.
    std::uint8_t& restore = PuzzleFirstEntry(PuzzleUnit::SalleEtoile);
    if (restore != 0) Restore();
    RedrawPictures();
    restore = 0;
}

void PuzzleSalleEtoile_Continue(wam_zclic p_Zone) {
    // Nothing runs outside the warp loop; tips advance even once the room is solved, while a
    // solved room ignores clicks and blinks.
    if (KelMain_GetLoop() != KelMain_loop_WARP) return;
    Tips();
    if (S.solved) return;
    // A full path in phase two always blinks before it is judged; during any blink, clicks are
    // dropped.
    if (PhaseTwo() && S.pathLength == PathMax && !S.blink) StartBlink();
    if (S.blink) {
        if (CWin32Clock::Now() - S.blinkStart <= BlinkSeconds) return;
        S.blinkStart = CWin32Clock::Now();
        ++S.blinkSteps;
        SetLinksShown(true);
        if (S.blinkSteps <= BlinkToggles) return;
        S.blink = false;
        EndBlink();
        return;
    }
    if (p_Zone.id == 0) return;
    const std::int32_t star = ClickedStar(p_Zone);
    if (star < 0) return;
    if (PhaseTwo())
        ClickPhaseTwo(star);
    else
        ClickPhaseOne(star);
}

void PuzzleSalleEtoile_CheckConstellation() {
    // A selected star 33, in no constellation, blocks every completion.
    if (S.selected[StartStar]) return;
    std::int32_t candidate = -1;
    for (std::int32_t c = 0; c < 5; ++c) {
        if (Complete(c)) continue;
        std::int32_t stars = 0, selected = 0;
        for (std::int32_t star : Constellations[c].stars) {
            if (star < 0) continue;
            ++stars;
            if (S.selected[star]) ++selected;
        }
        if (selected == 0) continue;
        // A candidate needs all its stars selected and no other incomplete constellation with any
        // star selected. Example: stars 9 to 14 alone complete constellation 1, set flag 923 and
        // draw links 41, 38, 37, 40, 43 and 39; with star 0 also selected, nothing completes.
        if (selected < stars || candidate >= 0) return;
        candidate = c;
    }
    if (candidate < 0) return;
    KelDebug_Log("Constellation %d Complétée :-)", candidate);
    Interp_Flags[CompleteFlag + candidate] = 1;
    for (std::int32_t k = 0; k < 10; ++k) {
        const std::int32_t star = Constellations[candidate].stars[k];
        if (star >= 0) {
            // The stars leave the selection but stay drawn, as the completed constellation now
            // shows them.
            S.selected[star] = false;
            Interp_Flags[SelectedFlag + star] = 0;
        }
        ShowLink(Constellations[candidate].links[k]);
    }
    StartBlink();
}

void PuzzleSalleEtoile_ResetEtoiles() {
    KelDebug_Log("Reset Etoiles");
    // Links and stars after position 0 are taken off the pictures; the star frame at position 0 is
    // left, and position 0 becomes star 33.
    for (std::int32_t i = 1; i < S.pathLength && i < PathMax; ++i) {
        const std::int32_t link = PuzzleSalleEtoile_Link(S.path[i - 1], S.path[i]);
        if (link >= 0) SubSpwToFrameTab(S.linksId, link);
    }
    for (std::int32_t i = 1; i < PathMax; ++i) {
        if (i < S.pathLength && S.path[i] >= 0) SubSpwToFrameTab(S.starsId, S.path[i]);
        S.path[i] = -1;
        Interp_Flags[PathFlag + i] = -1;
    }
    S.path[0] = StartStar;
    Interp_Flags[PathFlag] = StartStar;
    S.pathLength = 1;
    Interp_Flags[PathLengthFlag] = 1;
}

void PuzzleSalleEtoile_Resolu() {
    S.solved = true;
    // Flag 154 is set through a scenario command, and the tip is silenced before CtrlScenarIN.
    RunOneCommand("(Flag154=1)", 0);
    StopTip();
    CtrlScenarIN();
}

void PuzzleSalleEtoile_Quitte() {
    StopTip();
    S.tip = NoTip;
}

bool PuzzleSalleEtoile_PathContains(std::int32_t p_Star) {
    for (std::int32_t star : S.path)
        if (star == p_Star) return true;
    return false;
}

bool PuzzleSalleEtoile_ConstellationContains(std::int32_t p_Constellation, std::int32_t p_Star) {
    for (std::int32_t star : Constellations[p_Constellation].stars)
        if (star == p_Star) return true;
    return false;
}

bool PuzzleSalleEtoile_CanExtendPath() {
    if (S.pathLength == 0) return true;
    const std::int32_t last = S.path[S.pathLength - 1];
    for (std::int32_t n = 0; n < StarCount; ++n)
        if (PuzzleSalleEtoile_Link(last, n) >= 0 && !PuzzleSalleEtoile_PathContains(n)) return true;
    return false;
}

std::int32_t PuzzleSalleEtoile_Link(std::int32_t p_A, std::int32_t p_B) {
    // The table is built on demand, so Link works before any Init; out-of-range stars read -1
    // instead of indexing outside the table.
    if (S.tablesToBuild) BuildTables();
    S.tablesToBuild = false;
    if (p_A < 0 || p_A >= StarCount || p_B < 0 || p_B >= StarCount) return -1;
    return S.link[p_A][p_B];
}

std::int32_t PuzzleSalleEtoile_PathLength() {
    return S.pathLength;
}
std::int32_t PuzzleSalleEtoile_PathStar(std::int32_t p_Position) {
    return S.path[p_Position];
}
bool PuzzleSalleEtoile_Selected(std::int32_t p_Star) {
    return S.selected[p_Star];
}
std::int32_t PuzzleSalleEtoile_TipState() {
    return S.tip;
}
bool PuzzleSalleEtoile_Blinking() {
    return S.blink;
}

void PuzzleSalleEtoile_ResetState() {
    // The tables are rebuilt on next use and the restore byte is set, so the next Init reads the
    // path and selection back from the flags; the object ids are left for Init to fetch again.
    S.tablesToBuild = true;
    for (bool& selected : S.selected)
        selected = false;
    for (std::int32_t& star : S.path)
        star = -1;
    S.pathLength = 0;
    S.blink = false;
    S.blinkSteps = 0;
    S.blinkStart = 0.0;
    S.solved = false;
    S.tip = NoTip;
    S.tipVoice = CString();
    PuzzleFirstEntry(PuzzleUnit::SalleEtoile) = 1;
}

// The market guard: the guard's state machine driven by the ends of his animations, his lines
// and the crowd's voices on their pauses, the 40-frame stone sequence, and the turns of the view
// that calm him down. Every command is forced.
#include "game/puzzles/garde.h"
#include "game/puzzles/puzzles_testing.h"

#include "framework/clock.h"
#include "framework/cstring.h"
#include "framework/random.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/log.h"
#include "game/kernel/variables.h"
#include "game/sound/sound.h"
#include "game/sprite/kelspr.h"
#include "media/sprite/sprlib.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/unit_support.h"
#include "game/puzzles/units.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/voice_lines.h"
#include "game/warp/camera.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"
#include "game/warp/warpview.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// At StoneRate frames a second the 40 frames take about 2.67 s. StoneSequence reads the frame from
// its stopwatch, so a slow frame skips stone frames rather than slowing the sequence down.
constexpr std::int32_t StoneFrames = 40;
constexpr double StoneRate = 15.0;
// Init turns the view by Pi, half a turn in radians, when a warned player comes back in any view
// but 8.
constexpr float Pi = 3.14159265f;

constexpr std::int32_t QuietFlag = 119;
constexpr std::int32_t GrumbleFlag = 869;
constexpr std::int32_t RemarkFlag = 879;
constexpr std::int32_t TurnedFlag = 880;
constexpr std::int32_t DelayedTurnFlag = 881;
constexpr std::int32_t OtherTurnFlag = 882;
constexpr std::int32_t Lines188Flag = 883;
constexpr std::int32_t SeenFlag = 884;
constexpr std::int32_t StateFlag = 885;
constexpr std::int32_t GrumblingFlag = 886;
constexpr std::int32_t ReturnedFlag = 888;
constexpr std::int32_t WarnedFlag = 889;
constexpr std::int32_t SetUpFlag = 910;

// A wait counted from the last Restart. Over is true once more than the given seconds have passed,
// so after Restart(0) it is over as soon as any time has passed.
struct Pause {
    CStopwatch watch;
    std::int32_t seconds = 0;
    bool Over() const { return watch.Elapsed() > seconds; }
    void Restart(std::int32_t p_Seconds) {
        watch.Restart();
        seconds = p_Seconds;
    }
};

// A view turn that runs once at once and once more a second later (see StartDelayedTurn and
// PuzzleGarde_Continue). flag is the scenario flag set to 1 at the second run.
struct DelayedTurn {
    std::string command;
    bool pending = false;
    bool restart = false;
    CStopwatch watch;
    std::int32_t flag = 0;
};

struct State {
    bool reload = true; // the bank is opened at the first view entry of the run
    // The guard's state, 1 to 5. SetGuard keeps flag 885 equal to it, so Init can restore it after
    // a load.
    std::int32_t guard = 1;
    bool seen = false;
    // The last grumble said, 1 to 3, or 0 before the first one; it is kept in flag 869.
    std::int32_t grumble = 0;
    bool warned = false;
    bool lineBusy = false;
    CString lineName;
    Pause guardPause;
    std::int32_t crowdKind = 0;
    CString crowdName;
    Pause crowdPause;
    // True only in the frame in which a crowd voice ended. Continue clears it at its end, so each
    // ended voice can lead to at most one grumble.
    bool crowdEnded = false;
    CString passerBy;
    bool pointed = false;
    // The line of dialogue 188 now playing, or 0 when none is.
    std::int32_t step188 = 0;
    CString name188;
    DelayedTurn turn;
    // Asks for Calm. It is carried out at the end of Reaction in the same frame, or else at the
    // start of the next Continue.
    bool resetRequested = false;
    bool stoneRunning = false;
    CStopwatch stoneWatch;
    std::int32_t stoneFrame = 0;
    CString bank;
};
State S;

void Run(const std::string& p_Command) {
    RunOneCommand(p_Command.c_str(), 1);
}

using puzzle_support::Vue;

void SetGuard(std::int32_t p_State) {
    S.guard = p_State;
    Interp_Flags[StateFlag] = p_State;
}

void GuardLine(std::int32_t p_Dialogue) {
    KelDial_StopVoice(S.lineName);
    S.lineName = CDialogue::GetApcNameFromDial(p_Dialogue, 1);
    KelDial_PlayVoice(p_Dialogue, 1, 255, 100, 100);
    S.lineBusy = true;
}

// The name is kept so that later frames can ask whether this line still plays; the last three
// arguments are the line's red, green and blue.
void PlayLine(CString& p_Name, std::int32_t p_Dialogue, std::int32_t p_Line, std::int32_t p_Red,
              std::int32_t p_Green, std::int32_t p_Blue) {
    p_Name = CDialogue::GetApcNameFromDial(p_Dialogue, p_Line);
    KelDial_PlayVoice(p_Dialogue, p_Line, p_Red, p_Green, p_Blue);
}

// The guard calms down.
void Calm(bool p_FrameStart) {
    Run("(playanimp=MMA_GARDE,1)");
    // Drops any second turn still waiting. restart is cleared only for calls at the start of a
    // frame; by the time Reaction calls Calm, Continue has already handled restart this frame.
    S.turn.pending = false;
    if (p_FrameStart) S.turn.restart = false;
    // Releases input frozen by a delayed turn or by the stone sequence.
    KelMain_InputFrozen = 0;
    S.seen = false;
    SetGuard(1);
    // Forgets the crowd voice without stopping it. Crowd then no longer watches for its end, so
    // that end neither restarts crowdPause nor allows a grumble.
    S.crowdKind = 0;
    S.grumble = 0;
    Interp_Flags[GrumbleFlag] = 0;
    S.lineBusy = false;
    Interp_Flags[GrumblingFlag] = 0;
    S.warned = false;
    Interp_Flags[WarnedFlag] = 0;
    CtrlScenarIN();
}

// Turns the view and calms the guard at the next opportunity, telling the scenario by the flag.
void TurnAway(const char* p_Command, std::int32_t p_Flag) {
    // The calm comes later through resetRequested: at the end of Reaction when this runs during
    // Continue, or else at the start of the next Continue, which then does nothing else.
    Run(p_Command);
    S.resetRequested = true;
    Interp_Flags[p_Flag] = 1;
}

// Run now and again a second later; the player's input waits meanwhile.
void StartDelayedTurn(const char* p_Command, std::int32_t p_Flag) {
    // The command is kept for its second run, and input stays frozen until that run or a Calm.
    // restart makes Continue restart the watch on its first frame, so the second is counted from
    // that frame and not from Init.
    S.turn.command = p_Command;
    Run(S.turn.command);
    S.turn.flag = p_Flag;
    S.turn.pending = true;
    KelMain_InputFrozen = 1;
    S.turn.watch.Restart();
    S.turn.restart = true;
}

void EmptyNames() {
    S.lineName = S.crowdName = S.passerBy = S.name188 = CString();
}

// The guard's animation at that position has played to its end; a missing one never has.
bool Ended(std::int32_t p_Position) {
    const std::int32_t i = GetSPWid(DefName_GetIdName(DefName_SectionPersonnages, "MMA_GARDE"), p_Position);
    return i >= 0 && KelSpw_Tab.entries[i].finished != 0;
}

void EnterView(std::int32_t p_Vue) {
    const bool quiet = Interp_Flags[QuietFlag] != 0;
    switch (p_Vue) {
    case 1:
        // When quiet (flag 119 set) and not in state 5, the guard reacts according to his state;
        // otherwise the view turns away at once.
        if (quiet && S.guard != 5) {
            if (S.guard == 3) {
                Run("(playcutanimp=MMA_GARDE,5)");
                SetGuard(4);
            } else if (S.guard == 2) {
                TurnAway("(AngleWarpXNow=250)", TurnedFlag);
            } else if (S.guard == 1 || S.guard == 4) {
                Run("(playcutanimp=MMA_GARDE,1)");
                Run("(playanimp=MMA_GARDE,1)");
                SetGuard(1);
            }
        } else {
            TurnAway("(AngleWarpXNow=250)", TurnedFlag);
        }
        break;
    case 2:
        if (S.guard == 2) {
            Run("(playcutanimp=MMA_GARDE,4)");
            SetGuard(3);
            GuardLine(190);
        } else if (S.guard == 1) {
            Run("(playcutanimp=MMA_GARDE,1)");
            SetGuard(1);
            // At the second run the turn sets flag 880 if the guard has seen the stone, and 881 if
            // he has not.
            StartDelayedTurn("(AngleWarpXNow=235)", S.seen ? TurnedFlag : DelayedTurnFlag);
        } else {
            TurnAway("(AngleWarpXNow=235)", TurnedFlag);
        }
        break;
    case 3:
        Run("(playcutanimp=MMA_GARDE,1)");
        Run("(AngleWarpXNow=270)");
        SetGuard(1);
        // View 3 always turns away, and it sets flag 882 instead of 880.
        S.resetRequested = true;
        Interp_Flags[OtherTurnFlag] = 1;
        break;
    case 4:
        Run("(playcutanimp=MMA_GARDE,1)");
        if (S.guard == 1)
            StartDelayedTurn("(AngleWarpXNow=325)", OtherTurnFlag);
        else
            TurnAway("(AngleWarpXNow=235)", TurnedFlag);
        break;
    case 5:
        // Flag 886 lets the grumble count move on (see Grumble).
        Interp_Flags[GrumblingFlag] = 1;
        if (S.guard == 5 || S.guard == 2) {
            TurnAway("(AngleWarpXNow=290)", TurnedFlag);
        } else {
            Run("(playcutanimp=MMA_GARDE,1)");
            Run("(playanimp=MMA_GARDE,1)");
            SetGuard(1);
        }
        break;
    case 8:
        // The warning is given only once, until Calm clears flag 889; Init turns a warned player
        // around on return.
        if (Interp_Flags[WarnedFlag] == 0) {
            S.warned = true;
            Interp_Flags[WarnedFlag] = 1;
            GuardLine(192);
        }
        break;
    case 11:
        if (S.guard == 5) {
            TurnAway("(AngleWarpXNow=290)", TurnedFlag);
        } else {
            Run("(playcutanimp=MMA_GARDE,1)");
            Run("(playanimp=MMA_GARDE,1)");
            SetGuard(1);
        }
        break;
    case 13:
        SetGuard(1);
        break;
    default:
        break;
    }
}

void Ambience(std::int32_t p_Vue) {
    // The market ambience plays in every view except 12, where it is stopped. Whenever it is found
    // silent it is loaded and started again.
    const CString path = KelFile_GetSfxPath(CString("AmbMMA.apc"));
    if (p_Vue == 12) {
        if (KelSound_IsSfxPlaying(path)) KelSound_StopSfx(path);
        return;
    }
    if (KelSound_IsSfxPlaying(path)) return;
    KelSound_LoadSfx(path, 0, KelSound_KindSfx);
    KelSound_PlaySfx(path);
}

void StoneSequence() {
    if (!S.stoneRunning) return;
    // For example, 1.5 s after the drop gives frame 22 (1.5 × 15 = 22.5, truncated); frame 40, the
    // end, comes after about 2.67 s.
    S.stoneFrame = static_cast<std::int32_t>(S.stoneWatch.Elapsed() * StoneRate);
    if (S.stoneFrame < StoneFrames) {
        // Each frame the warp is redrawn and the stone frame drawn over it on the locked working
        // surface; with no bank, only the warp is drawn.
        KelDisplay_LockSurface();
        KelSpr_SetSurface(KelDisplay_GetWorkingSurface());
        KelWarp_Draw(KelDisplay_GetWorkingSurface());
        if (!S.bank.IsEmpty())
            KelSpr_Aff(S.bank, S.stoneFrame, SPR_STORED_POSITION, SPR_STORED_POSITION, 1.0f);
        KelDisplay_UnlockSurface();
        return;
    }
    S.stoneRunning = false;
    GuardLine(189);
    S.seen = true;
    Run("(playcutanimp=MMA_GARDE,3)");
    SetGuard(2);
    KelWarp_UnlockRotation();
    KelMain_InputFrozen = 0;
}

void PasserBy(std::int32_t p_Vue) {
    if (Interp_Flags[QuietFlag] == 0 && p_Vue == 11) {
        if (KelSpw_InZone == 1) {
            if (!KelSound_IsSfxPlaying(S.passerBy) && !S.pointed) PlayLine(S.passerBy, 182, 1, 200, 200, 255);
            S.pointed = true;
        } else {
            S.pointed = false;
        }
    }
    // Flag 879 asks for a remark. It is cleared even when the passer-by is still speaking, so that
    // request is lost.
    if (Interp_Flags[RemarkFlag] == 0) return;
    Interp_Flags[RemarkFlag] = 0;
    Interp_Flags[GrumblingFlag] = 1;
    KelDebug_Log("PVVoiceName = %s", S.passerBy.c_str());
    if (KelSound_IsSfxPlaying(S.passerBy)) {
        KelDebug_Log("Playing");
        return;
    }
    KelDebug_Log("Not Playing");
    const std::int32_t r = Random() % 60;
    PlayLine(S.passerBy, r < 20 ? 181 : r < 40 ? 191 : 184, 1, 200, 200, 255);
    KelDebug_Log("New Voice : %s", S.passerBy.c_str());
}

void Reaction(std::int32_t p_Vue) {
    switch (S.guard) {
    case 2:
        if (!Ended(2)) break;
        Run("(playcutanimp=MMA_GARDE,4)");
        if (p_Vue == 1)
            TurnAway("(AngleWarpXNow=250)", TurnedFlag);
        else
            GuardLine(190);
        SetGuard(3);
        break;
    case 3:
        if (!Ended(3)) break;
        Run("(playcutanimp=MMA_GARDE,5)");
        SetGuard(4);
        // In view 2 the guard ends in state 1, not 4, because Calm sets state 1 after the turn.
        if (p_Vue == 2) {
            Run("(AngleWarpXNow=215)");
            Interp_Flags[OtherTurnFlag] = 1;
            Calm(false);
        }
        break;
    case 4:
        if (!Ended(4)) break;
        Run("(playcutanimp=MMA_GARDE,1)");
        Run("(playanimp=MMA_GARDE,1)");
        SetGuard(1);
        break;
    case 5:
        if (!Ended(2)) break;
        Run("(AngleWarpXNow=290)");
        Interp_Flags[TurnedFlag] = 1;
        Calm(false);
        break;
    default:
        break;
    }
    // Carries out a calm asked for earlier in this frame: by the delayed turn, by a quiet state 5,
    // or by a TurnAway in a case above.
    if (S.resetRequested) {
        S.resetRequested = false;
        Calm(false);
    }
}

void Lines188() {
    if (Interp_Flags[Lines188Flag] != 0) {
        Interp_Flags[Lines188Flag] = 0;
        S.step188 = 1;
        PlayLine(S.name188, 188, 1, 200, 255, 255);
    }
    if (S.step188 == 0 || KelSound_IsSfxPlaying(S.name188)) return;
    if (S.step188 == 1) {
        S.step188 = 2;
        PlayLine(S.name188, 188, 2, 255, 255, 200);
    } else if (S.step188 == 2) {
        S.step188 = 3;
        PlayLine(S.name188, 188, 3, 200, 255, 255);
    } else {
        S.step188 = 0;
    }
}

void Grumble() {
    // The first grumble is always 1. Later grumbles go 1, 2, 3, 1 only while flag 886 is set (view
    // 5 and passer-by remarks set it, Calm clears it); otherwise the same grumble is said again.
    if (S.grumble == 0)
        S.grumble = 1;
    else if (Interp_Flags[GrumblingFlag] != 0)
        S.grumble = S.grumble == 3 ? 1 : S.grumble + 1;
    Interp_Flags[GrumbleFlag] = S.grumble;
    switch (S.grumble) {
    case 1:
        GuardLine(183);
        break;
    case 2:
        GuardLine(190);
        break;
    // The third grumble puts the guard in state 5. Reaction turns the view away and calms him when
    // the animation at position 2 ends, and a quiet flag does so at once.
    case 3:
        GuardLine(189);
        SetGuard(5);
        Run("(playcutanimp=MMA_GARDE,3)");
        break;
    default:
        // Only a count that Init restored from the saved flag, and that lies outside 1 to 3,
        // reaches this case.
        KelError_Log("Puzzle_Garde : iGardeRaling=%d", S.grumble);
        break;
    }
}

void Crowd(std::int32_t p_Vue) {
    const bool quiet = Interp_Flags[QuietFlag] != 0;
    // Only a quiet flag of exactly 1 stops a playing crowd voice, and it then sets no pause and
    // allows no grumble. Any other nonzero value only keeps new voices from starting below.
    if (S.crowdKind != 0 && Interp_Flags[QuietFlag] == 1) {
        KelSound_StopSfx(S.crowdName);
        S.crowdKind = 0;
        S.crowdName = CString();
    }
    // When a voice ends, a random pause of 2 to 5 s is set before the next one, and when not quiet
    // it allows one grumble in this frame.
    if (S.crowdKind != 0 && !KelSound_IsSfxPlaying(S.crowdName)) {
        S.crowdPause.Restart(Random() % 4 + 2);
        S.crowdKind = 0;
        S.crowdName = CString();
        if (!quiet) S.crowdEnded = true;
    }
    // New crowd voices start only in views 1, 4, 5 and 11.
    if (quiet || !(p_Vue == 1 || p_Vue == 4 || p_Vue == 5 || p_Vue == 11)) return;
    if (S.crowdKind == 0 && S.crowdPause.Over()) {
        S.crowdKind = Random() % 2 + 1;
        S.crowdName = KelFile_GetSfxPath(CString(S.crowdKind == 1 ? "Sound800.APC" : "Sound801.APC"));
        KelSound_LoadSfx(S.crowdName, 0, KelSound_KindVoice);
        KelSound_PlaySfx(S.crowdName);
    }
    // The guard grumbles only when a crowd voice has just ended, he is not speaking, and the pause
    // after his last line is over (0 s right after Init).
    if (S.crowdEnded && !S.lineBusy && S.guardPause.Over()) Grumble();
}

} // namespace

void PuzzleGarde_ReloadSprBank() {
    char name[32];
    // The bank is chosen by window width; for example, a width of 800 opens PierreVoleur800.spr.
    // ReopenBank is given the old handle.
    std::snprintf(name, sizeof name, "PierreVoleur%d.spr", static_cast<int>(KelDisplay_GetWindowWidth()));
    S.bank = KelSpr_ReopenBank(S.bank, KelFile_GetSprPath(CString(name)));
    if (S.bank.IsEmpty()) KelError_Log("PuzzleGarde_ReloadSprBank() : pb ouverture spr global (%s).", name);
}

void PuzzleGarde_Init() {
    // The bank is opened once per run; ResetState sets reload again.
    if (S.reload) {
        S.reload = false;
        PuzzleGarde_ReloadSprBank();
    }
    // Flag 910 marks the guard as set up in this game; the first visit resets every value kept in
    // the flags.
    if (Interp_Flags[SetUpFlag] == 0) {
        Interp_Flags[SetUpFlag] = 1;
        S.seen = false;
        Interp_Flags[SeenFlag] = 0;
        SetGuard(1);
        S.grumble = 0;
        Interp_Flags[GrumbleFlag] = 0;
        S.warned = false;
        Interp_Flags[WarnedFlag] = 0;
        S.crowdKind = 0;
        S.lineBusy = false;
        EmptyNames();
    }
    std::uint8_t& setUp = PuzzleFirstEntry(PuzzleUnit::Garde);
    // On the first entry after a load or a ResetState, the state is taken back from the flags and
    // the voice names are forgotten.
    if (setUp != 0) {
        S.seen = Interp_Flags[SeenFlag] != 0;
        S.grumble = Interp_Flags[GrumbleFlag];
        // Kept as saved: a count outside 0..3 is reported when the guard next grumbles.
        S.guard = Interp_Flags[StateFlag];
        S.warned = Interp_Flags[WarnedFlag] != 0;
        S.crowdKind = 0;
        S.lineBusy = false;
        EmptyNames();
    }
    // Every entry drops what belonged to the last visit. The guard may grumble at once, and the
    // crowd starts after 2 s.
    S.turn.pending = false;
    S.turn.restart = false;
    S.pointed = false;
    S.stoneRunning = false;
    S.stoneFrame = 0;
    KelMain_InputFrozen = 0;
    S.guardPause.Restart(0);
    S.crowdPause.Restart(2);
    S.resetRequested = false;
    const std::int32_t vue = Vue();
    // A player already warned who comes back in any view but 8 is turned around. Flag 888 tells
    // the scenario, and the next Continue calms the guard.
    if (S.warned && vue != 8) {
        KelWarp_TurnX(Pi);
        S.resetRequested = true;
        Interp_Flags[ReturnedFlag] = 1;
    } else {
        EnterView(vue);
    }
    setUp = 0;
}

void PuzzleGarde_Continue(wam_zclic p_Zone) {
    const std::int32_t vue = Vue();
    Ambience(vue);
    // A pending calm takes the whole frame; nothing else runs until the next frame.
    if (S.resetRequested) {
        S.resetRequested = false;
        Calm(true);
        return;
    }
    if (S.turn.restart) {
        S.turn.watch.Restart();
        S.turn.restart = false;
    }
    // This is the second run of a delayed turn, more than a second after its first frame; Reaction
    // carries out the calm later in this same frame.
    if (S.turn.pending && S.turn.watch.Elapsed() > 1.0) {
        S.turn.pending = false;
        KelMain_InputFrozen = 0;
        Run(S.turn.command);
        S.resetRequested = true;
        Interp_Flags[S.turn.flag] = 1;
    }
    // A quiet flag ends state 5 at once, without waiting for the animation.
    if (Interp_Flags[QuietFlag] == 1 && S.guard == 5) {
        Run("(playcutanimp=MMA_GARDE,1)");
        SetGuard(1);
        TurnAway("(AngleWarpXNow=290)", TurnedFlag);
    }
    // This runs before the drop check below, so a sequence started in this frame is first drawn in
    // the next one.
    StoneSequence();
    PasserBy(vue);
    const std::int32_t stone = DefName_GetIdName(DefName_SectionObjets, "MMA_PIERRE");
    // The stone must be in hand. The check stone != 0 keeps an unknown object name, whose id would
    // be 0 like the empty hand set by (ObjetEnMain=0), from matching.
    if (p_Zone.id != 0 && std::strcmp(p_Zone.nom, "MMA_ZONE_PIERRE") == 0 &&
        Interp_Var("OBJETENMAIN") == stone && stone != 0) {
        Run("(ObjetEnMain=0)");
        Run("(SacADos=NOT_MMA_PIERRE)");
        S.stoneRunning = true;
        // The view is set to fixed angles and locked, and input is frozen, until StoneSequence
        // reaches its last frame.
        Run("(AngleWarpXNow=590)");
        Run("(AngleWarpYNow=0)");
        KelWarp_LockRotation();
        S.stoneWatch.Restart();
        KelMain_InputFrozen = 1;
    }
    Reaction(vue);
    Lines188();
    Crowd(vue);
    // Once the guard's line has stopped, the next grumble waits a random 6 to 9 s.
    if (S.lineBusy && !KelSound_IsSfxPlaying(S.lineName)) {
        S.guardPause.Restart(Random() % 4 + 6);
        S.lineBusy = false;
    }
    S.crowdEnded = false;
}

std::int32_t PuzzleGarde_State() {
    return S.guard;
}
bool PuzzleGarde_StoneRunning() {
    return S.stoneRunning;
}
bool PuzzleGarde_TurnPending() {
    return S.turn.pending;
}

void PuzzleGarde_ResetState() {
    S = State{};
    // The next Init then treats its entry as the first one and restores the state from the flags.
    PuzzleFirstEntry(PuzzleUnit::Garde) = 1;
}

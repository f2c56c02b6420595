// The interpreter frame: the control pass, the per-frame work, the events reset, the timer
// blocks, the special events and the interrupts.
#include "game/kernel/interp_frame.h"
#include "game/kernel/kernel_testing.h"

#include "framework/fpconvert.h"
#include "game/kernel/chapter.h"
#include "game/kernel/defname.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/variables.h"
#include "game/ui/ui.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"

#include <array>
#include <cstdio>
#include <cstring>

std::uint8_t Interp_InterruptBusy = 0;
std::uint8_t Interp_InterruptHold = 0;
std::uint8_t Interp_InCommand = 0;
const char* Interp_ResumePos = Interp_EmptyResult();

namespace {

struct FrameState {
    std::int32_t recordedVueId = 0;
};
FrameState Frame;

// Whole degrees 0..359 of an angle in radians, cut towards zero.
std::int32_t Degrees(float p_Radians) {
    // Radians are turned into degrees and cut towards zero, and a negative result gets 360 added
    // once. For example, -0.5 gives -28.6, then -28, then 332, and 3.0 gives 171.88, then 171.
    std::int32_t degrees = TruncateToInt32(p_Radians * 180.0f / 3.1415927f);
    return degrees < 0 ? degrees + 360 : degrees;
}

struct SpecialEvent {
    const char* perso;
    std::int32_t vue;
    std::int32_t frame;
};

// Event number n uses entry n-1. For example, event 1 waits in view 25 until DEMON_RAT's animation
// reaches frame 60.
constexpr std::array<SpecialEvent, 6> DemonEvents = {{
    {"DEMON_RAT", 25, 60},
    {"DEMON_DOGUE", 12, 70},
    {"DEMON_COCHON", 19, 75},
    {"DEMON_LAPIN", 57, 76},
    {"DEMON_CHEVRE", 51, 70},
    {"DEMON_CHEVAL", 33, 70},
}};

bool InView(std::int32_t p_Id) {
    return current_vue != nullptr && current_vue->id == p_Id;
}

// Any index outside 0..KelSpw_MaxEntries-1 gives null. Interp_SpecialEvent treats that as not
// reached yet and checks again on a later frame.
KelSpw_Entry* Entry(std::int32_t p_Index) {
    return p_Index >= 0 && p_Index < KelSpw_MaxEntries ? &KelSpw_Tab.entries[p_Index] : nullptr;
}

// This records the finished event and clears TestSpecialEvent, so Interp_GereFrame stops calling
// Interp_SpecialEvent. It then runs the control pass so blocks testing SpecialEventDone can fire.
// While an interrupt is busy, both commands are queued and the pass does nothing.
void CompleteSpecialEvent(std::int32_t p_Done) {
    // The buffer fits "(SpecialEventDone=" (18 characters), any int32 (at most 11), ")" and the
    // terminator.
    char command[40];
    std::snprintf(command, sizeof command, "(SpecialEventDone=%d)", p_Done);
    RunOneCommand(command, 0);
    RunOneCommand("(TestSpecialEvent=0)", 0);
    CtrlScenarIN();
}

// p_Search returns the actions of the first timer block that holds, or null when none does.
void RunTimer(const char* p_Switch, const char* (*p_Search)(const char*)) {
    if (Interp_Var(p_Switch) == 0 || Interp_ChapterBuffer == nullptr) return;
    if (const char* actions = p_Search(Interp_ChapterBuffer)) Interp_RunSets(actions);
}

} // namespace

void Interp_Init() {
    LoadDefNames();
    std::memset(Interp_Flags, 0, sizeof Interp_Flags);
}

void Interp_Close() {
    Interp_FreeChapter();
    DefName_Release();
    Interp_FreeQueue();
    DefName_Reset();
}

// While an interrupt is busy the pass is skipped entirely. It resumes through
// Interp_CloseInterrupt.
void CtrlScenarIN() {
    if (Interp_InterruptBusy) return;
    KelDebug_Log("# CtrlScenarIN #");
    if (Interp_ChapterBuffer == nullptr) return;
    if (const char* actions = Interp_NextCondition(Interp_SkipInitZone())) Interp_RunSets(actions);
}

void CtrlScenarOUT() {
    KelDebug_Log("# CtrlScenarOUT #");
    CtrlScenarIN();
}

void Interp_GereFrame() {
    if (const std::int32_t event = Interp_Var("TestSpecialEvent"); event != 0) Interp_SpecialEvent(event);
    if (Interp_Var("GAMEOVER") != 0) KelKeyboard_Escape();
    if (Interp_Var("EXIT") != 0) {
        KelDebug_Log("Interp_GereFrame: EXIT : KelMain_FlagQuit=true");
        KelMain_FlagQuit = 1;
    }
    // The pass runs while ARRIVEEVUE is still set, so conditions can test the arrival. Clearing it
    // afterwards makes the arrival fire only once.
    if (Interp_Var("ARRIVEEVUE") != 0) {
        Interp_ResetEvents();
        KelDebug_Log("# CtrlScenarIN (arrivéevue in interp_gereframe) #");
        CtrlScenarIN();
        Interp_Var("FLAG") = 0;
        Interp_Var("ARRIVEEVUE") = 0;
        Interp_Var("CLICZONE") = 0;
    }
    // This cancels a departure: the pending left click, the warp click (set to -1) and the
    // navigation change are dropped, so nothing leaves the view this frame.
    if (Interp_Var("ABORTDEPART") != 0) {
        Interp_Var("ARRIVEEVUE") = 0;
        Interp_Var("ABORTDEPART") = 0;
        Interp_Var("DEPARTVUE") = 0;
        KelMouse_LeftClick = 0;
        KelWarp_SpwClic = -1;
        KelNav_ChangeNow = 0;
    }
    // The angles are stored before the timers run, so timer blocks see this frame's view
    // direction.
    float heading = 0.0f;
    float pitch = 0.0f;
    KelWarp_GetAngles(heading, pitch);
    Interp_Var("ANGLEWARPX") = Degrees(heading);
    Interp_Var("ANGLEWARPY") = Degrees(pitch);
    Interp_TestTimers();
}

void Interp_ResetEvents() {
    // With no current view, VUE keeps the id recorded last.
    if (current_vue != nullptr) Frame.recordedVueId = current_vue->id;
    Interp_Chapter = Interp_Var("CHAPTER");
    Interp_Var("CLICPERSO") = 0;
    Interp_Var("CLICZONE") = 0;
    Interp_Var("CLICOBJET") = 0;
    Interp_Var("VUE") = Frame.recordedVueId;
    Interp_Var("ABORTDEPART") = 0;
    Interp_Var("SACADOS") = 0;
    Interp_Var("FLAG") = 0;
    Interp_Var("OBJETENMAIN") = 0;
    Interp_Var("PSYCHOMOVE") = 0;
    KelInterfaceJeu_ClearObjetEnMain();
    KelMouse_LeftClick = 0;
    KelMouse_RightClick = 0;
}

void Interp_TestTimers() {
    RunTimer("TESTTIME1", Interp_SearchTimer1);
    RunTimer("TESTTIME2", Interp_SearchTimer2);
}

// Events 7 and 8 wait until animation 2 of CHAC in view 123 reaches frame 60. Any other number
// does nothing.
void Interp_SpecialEvent(std::int32_t p_Event) {
    if (p_Event >= 1 && p_Event <= 6) {
        const SpecialEvent& event = DemonEvents[p_Event - 1];
        // Outside the event's view no animation is checked, and the event completes at once.
        if (InView(event.vue)) {
            KelSpw_Entry* entry =
                Entry(KelSpw_find_index(DefName_GetIdName(DefName_SectionPersonnages, event.perso)));
            if (entry == nullptr || entry->current_frame < event.frame) return;
            // This restarts the animation from frame 0, running to its last frame.
            entry->current_frame = 0;
            entry->end_frame = entry->animation.frame_fin;
        }
        CompleteSpecialEvent(1);
    } else if (p_Event == 7 || p_Event == 8) {
        if (InView(123)) {
            const KelSpw_Entry* entry =
                Entry(KelSpw_find_index_anum(DefName_GetIdName(DefName_SectionPersonnages, "CHAC"), 2));
            if (entry == nullptr || entry->current_frame < 60) return;
        }
        CompleteSpecialEvent(p_Event);
    }
}

void Interp_Suspend(const char* p_ResumePos) {
    // The rest of a command run at once lies in a copy that is gone once it has run: it is no
    // place to resume, and must not replace the position of a script already interrupted.
    if (!Interp_InCommandCopy(p_ResumePos))
        Interp_ResumePos = p_ResumePos;
    else if (!Interp_InterruptBusy)
        Interp_ResumePos = Interp_EmptyResult();
    // A command run at once never makes the interpreter busy itself.
    if (!Interp_InCommand) Interp_InterruptBusy = 1;
}

void Interp_SetInterrupt(std::int32_t p_Hold) {
    if (!Interp_InCommand) Interp_InterruptBusy = 1;
    // Each call sets or clears the hold. For example, after Interp_SetInterrupt(1),
    // Interp_CloseInterrupt(false) waits and only Interp_CloseInterrupt(true) resumes.
    Interp_InterruptHold = p_Hold != 0 ? 1 : 0;
}

void Interp_CloseInterrupt(bool p_Release) {
    KelDebug_Log("Interp_CloseInterrupt");
    if (p_Release) Interp_InterruptHold = 0;
    if (!Interp_InterruptBusy || Interp_InterruptHold) return;
    KelDebug_Log("On va pouvoir executer le reste de la commande");
    // Busy is cleared before the resume, so RunOneCommand runs its commands instead of queuing
    // them, and a suspend during the resume can make the interpreter busy again.
    Interp_InterruptBusy = 0;
    // Resumed once: a later interrupt that suspends nothing must not run these lines again.
    const char* resume = Interp_ResumePos;
    Interp_ResumePos = Interp_EmptyResult();
    Interp_RunSets(resume);
    // A queued command that suspended again resumes inside the queue: keep it until then.
    if (Interp_QueueExists() && !(Interp_InterruptBusy && Interp_QueueHolds(Interp_ResumePos)))
        Interp_FreeQueue();
}

// Unlike Interp_ResetFrame, this leaves Interp_InCommand and the recorded view alone.
void Interp_DropInterrupt() {
    Interp_InterruptBusy = 0;
    Interp_InterruptHold = 0;
    Interp_ResumePos = Interp_EmptyResult();
    if (Interp_QueueExists()) Interp_FreeQueue();
}

std::int32_t Interp_GetRecordedVueId() {
    return Frame.recordedVueId;
}
void Interp_SetRecordedVueId(std::int32_t p_Id) {
    Frame.recordedVueId = p_Id;
}

// Unlike Interp_DropInterrupt, this leaves any queue block in place.
void Interp_ResetFrame() {
    Interp_InterruptBusy = 0;
    Interp_InterruptHold = 0;
    Interp_InCommand = 0;
    Interp_ResumePos = Interp_EmptyResult();
    Frame = FrameState{};
}

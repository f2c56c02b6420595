// The main-loop mode, the quit path, the single-instance test and the exception callback: the
// part of the game's application that every module may call.
#include "game/kernel/main.h"
#include "game/kernel/kernel_testing.h"

#include "framework/app.h"
#include "game/kernel/error.h"
#include "game/kernel/log.h"
#include "platform/instance_lock.h"

#include <iterator>
#include <string>

std::uint8_t KelMain_FlagQuit = 0;
std::int32_t KelMain_MenuReturnMode = 1;
CString KelMain_InstanceName = "Kelmora 3";
char KelMain_ProgramDir[260] = "";
CTask KelMain_FrameTask;

namespace {

struct MainState {
    std::int32_t loop = 0;
    std::uint64_t loopChanges = 0; // KelMain_SetLoop calls since the start
    // The claim on the instance name; released by the system when the process ends.
    platform::InstanceLock instance;
    bool held = false;   // this copy holds the instance name
    bool second = false; // another copy held it at the instance test
};
MainState Main;

} // namespace

std::int32_t KelMain_GetLoop() {
    return Main.loop;
}

const char* KelMain_LoopName(std::int32_t p_Mode) {
    static const char* const Names[] = {"?",           "INTRO",   "SCENAR",     "WARP",        "HNM",
                                        "DIAL",        "MENU",    "INVENTAIRE", "CHOOSESUJET", "CARTE",
                                        "CARTETOUR",   "LICORNE", "GBOY",       "SCARABEE",    "ECRIN",
                                        "CRANEBAGDAD", "?",       "IDLE",       "TELECOMMANDE"};
    if (p_Mode < 0 || p_Mode >= static_cast<std::int32_t>(std::size(Names))) return "?";
    return Names[p_Mode];
}

std::int32_t KelMain_SetLoop(std::int32_t p_Mode) {
    const std::int32_t previous = Main.loop;
    Main.loop = p_Mode;
    ++Main.loopChanges;
    return previous;
}

std::uint64_t KelMain_GetLoopChanges() {
    return Main.loopChanges;
}

void KelMain_Quit() {
    AppExit(0);
}

bool KelMain_IsAlreadyRunning(const CString& p_Name) {
    const platform::InstanceLockResult result = Main.instance.Take(p_Name.c_str());
    std::string problems;
    for (const std::string& problem : result.problems)
        problems += "\n" + problem;
    switch (result.outcome) {
    case platform::InstanceLockResult::Outcome::HeldByAnother:
        Main.second = true;
        KelDebug_Log("Instance %s déjà prise : %s", p_Name.c_str(), result.path.c_str());
        return true;
    case platform::InstanceLockResult::Outcome::Taken:
        Main.held = true;
        // A folder that could not hold the lock is no second copy: the next place held it.
        if (!result.problems.empty())
            KelDebug_Log("Verrou d'instance pris dans %s ; inutilisable :%s", result.path.c_str(),
                         problems.c_str());
        return false;
    case platform::InstanceLockResult::Outcome::Failed:
        break;
    }
    KelError_Fatal("%s cannot make sure it runs only once: no folder can hold its lock file.%s",
                   p_Name.c_str(), problems.c_str());
    return false;
}

bool KelMain_IsOnlyCopy() {
    if (Main.held) return true;
    if (Main.second) return false;
    const platform::InstanceLockResult result = Main.instance.Take(KelMain_InstanceName.c_str());
    Main.held = result.outcome == platform::InstanceLockResult::Outcome::Taken;
    // No folder can hold the lock: nothing tells of another copy.
    return result.outcome != platform::InstanceLockResult::Outcome::HeldByAnother;
}

void KelMain_OnException(std::exception& p_Exception) {
    static const char Stars[] =
        "**********************************************************************************"
        "************************************";
    static_assert(sizeof Stars == 119);
    KelDebug_Log("%s", "");
    KelDebug_Log("%s", Stars);
    KelDebug_Log("%s", Stars);
    KelDebug_Log("*** EXCEPTION : %s", p_Exception.what());
    KelDebug_Log("%s", Stars);
    KelDebug_Log("%s", Stars);
    KelDebug_Log("%s", "");
    // The game failed: the player is told as for a fatal error, whose quit path writes the
    // shut-down report (unless the exception came from the shut-down) and ends non-zero. One met
    // while an error is being reported is only logged; the framework ends the process non-zero.
    KelError_Fatal("%s", p_Exception.what());
}

void KelMain_ResetState() {
    KelMain_FrameTask.Stop();
    KelMain_FlagQuit = 0;
    KelMain_MenuReturnMode = 1;
    KelMain_InstanceName = "Kelmora 3";
    KelMain_ProgramDir[0] = 0;
    Main.loop = 0;
    Main.instance.Release();
    Main.held = Main.second = false;
}

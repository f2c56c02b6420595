// The kernel's reset for the fuzz programs that link the game's modules.
#include "fuzz/fuzz_support.h"

#include "game/kernel/config.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/log.h"
#include "game/kernel/memory.h"
#include "platform/file.h"
#include "platform/file_testing.h"
#include "platform/message_box_testing.h"

namespace fuzz {

void ResetKernel() {
    // Called for its effect: the first call creates the scratch tree and makes it the current
    // folder.
    ScratchRoot();
    // A quit becomes a thrown GameQuit.
    KelError_SetQuitFunction([] { throw GameQuit(); });
    KelError_Reset();
    KelDebug_Reset();
    KelDebug_LogOn = 0;
    KelMemory_ResetCounters();
    KelConfig_SetDefaults();
    // The voice and subtitle languages are both fixed to fra, matching the inputs' loc/text/fra
    // paths.
    KelConfig_Langue = KelConfig_SousTitre = "fra";
    KelConfig_LangueDir = KelConfig_SousTitreDir = "fra\\";
    KelFile_DiscRoot = "";
    Interp_CurrentWorld = 1;
    // Clears the disc folders and the message boxes recorded during the previous input.
    platform::SetDiscFolders({}, false);
    platform::ClearRecordedMessageBoxes();
}

} // namespace fuzz

// The kernel's reset for the fuzz programs that link the game's modules.
#include "fuzz/fuzz_support.h"

#include "game/config.h"
#include "game/error.h"
#include "game/file.h"
#include "game/interp_commands.h"
#include "game/log.h"
#include "game/memory.h"
#include "platform/file.h"
#include "platform/message_box.h"

namespace fuzz {

void ResetKernel() {
    ScratchRoot();
    KelError_SetQuitFunction([] { throw GameQuit(); });
    KelError_Reset();
    KelDebug_Reset();
    KelDebug_LogOn = 0;
    KelMemory_ResetCounters();
    KelConfig_SetDefaults();
    KelConfig_Langue = KelConfig_SousTitre = "fra";
    KelConfig_LangueDir = KelConfig_SousTitreDir = "fra\\";
    KelFile_DiscRoot = "";
    Interp_CurrentWorld = 1;
    platform::SetDiscFolders({}, false);
    platform::ClearRecordedMessageBoxes();
}

} // namespace fuzz

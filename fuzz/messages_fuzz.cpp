// The message texts (messages.txt), held from start-up to shut-down.
#include "fuzz/fuzz_support.h"
#include "game/kernel/message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    fuzz::ResetKernel();
    fuzz::WriteData("loc/text/fra/messages.txt", p_Data, p_Size);
    fuzz::Guarded([] { KelMessage_MainInit(); });
    KelMessage_MainClose();
    return 0;
}

// The settings file (Kelmora3.cfg), read as at start-up.
#include "fuzz/fuzz_support.h"
#include "game/kernel/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    fuzz::ResetKernel();
    fuzz::WriteData("Kelmora3.cfg", p_Data, p_Size);
    fuzz::Guarded([] { KelConfig_MainRead(); });
    return 0;
}

// World files (.wam): both passes of the reader, then the world dropped.
#include "fuzz/fuzz_support.h"
#include "warp/wam.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    fuzz::ResetKernel();
    fuzz::WriteData("wam/input.wam", p_Data, p_Size);
    fuzz::Guarded([] { wam_load_game("wam\\input.wam"); });
    wam_free_game();
    return 0;
}

// The numbered error texts (Errors.txt) of the subtitle language, looked up by code.
#include "fuzz/fuzz_support.h"
#include "game/kernel/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    fuzz::ResetKernel();
    fuzz::WriteData("loc/text/fra/Errors.txt", p_Data, p_Size);
    for (int code : {0, 1, 8, 11, 99, -1})
        fuzz::Guarded([&] { KelError_GetErrorText(code); });
    return 0;
}

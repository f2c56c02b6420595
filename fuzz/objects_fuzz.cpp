// The object labels (Objects.txt) of the subtitle language.
#include "fuzz/fuzz_support.h"
#include "game/kernel/inventaire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    fuzz::ResetKernel();
    fuzz::WriteData("loc/text/fra/Objects.txt", p_Data, p_Size);
    fuzz::Guarded([] { KelInventaire_LoadObjectsTxt(); });
    return 0;
}

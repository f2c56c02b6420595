// Interface page descriptions (.kel) and their text files: the first byte picks which one the
// rest is; the other is the demo's start page.
#include "fuzz/fuzz_support.h"
#include "game/ui/interface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    if (p_Size == 0) return 0;
    fuzz::ResetKernel();
    const bool text = p_Data[0] & 1;
    fuzz::WriteData(text ? "menu/text/input.txt" : "menu/desc/input.kel", p_Data + 1, p_Size - 1);
    fuzz::Guarded([&] {
        CInterface page;
        page.LoadDesc(text ? "menu\\desc\\absent.kel" : "menu\\desc\\input.kel");
        if (text) page.LoadText("menu\\text\\input.txt");
    });
    return 0;
}

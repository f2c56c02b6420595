// The font list (font.txt): each line decoded and its font created, then every font deleted.
#include "fuzz/fuzz_support.h"
#include "game/text/fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    fuzz::ResetKernel();
    fuzz::WriteData("font/font.txt", p_Data, p_Size);
    fuzz::Guarded([] { KelFont_MainInit(); });
    KelFont_MainClose();
    return 0;
}

// The message texts (messages.txt), held from start-up to shut-down. The game reads no entry of
// the file: the loader only takes it whole into its block, so the program checks that it did
// (the block holds the input; an empty file counts as missing and leaves no block).
#include "fuzz/fuzz_support.h"
#include "game/message.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    fuzz::ResetKernel();
    fuzz::WriteData("loc/text/fra/messages.txt", p_Data, p_Size);
    fuzz::Guarded([] { KelMessage_MainInit(); });
    const char* block = KelMessage_GetBlock();
    const bool loaded = p_Size == 0 ? block == nullptr
                                    : block != nullptr && KelMessage_GetSize() == static_cast<std::int32_t>(p_Size) &&
                                          std::memcmp(block, p_Data, p_Size) == 0;
    KelMessage_MainClose();
    if (!loaded) std::abort();
    return 0;
}

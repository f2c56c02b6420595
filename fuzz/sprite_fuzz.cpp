// Sprite (.spr) and view-animation (.spw) files through the sprite library's readers, into
// buffers of several sizes, one the file's own block as the game loads it.
#include "fuzz/fuzz_support.h"
#include "media/sprite/sprlib.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    static const bool started =
        Spr_InitGDI(SPR_LIBVERSION, SprMasks{0x001F, 0x07E0, 0xF800}, nullptr) == SPR_OK;
    if (!started) __builtin_trap();
    // Buffers of several sizes around the input's: the readers must refuse what does not fit.
    for (std::size_t size : {p_Size, p_Size * 2 + 64, std::size_t{16}}) {
        std::vector<std::uint8_t> buffer(size);
        Spr_Load(p_Data, p_Size, buffer.data(), buffer.size());
        Spw_Load(p_Data, p_Size, buffer.data(), buffer.size());
    }
    for (bool animation : {false, true}) {
        std::vector<std::uint8_t> file(p_Data, p_Data + p_Size);
        animation ? Spw_Load(file.data(), file.size(), file.data(), file.size())
                  : Spr_Load(file.data(), file.size(), file.data(), file.size());
    }
    return 0;
}

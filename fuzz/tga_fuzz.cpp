// TGA pictures as the game loads them: into a surface of the caller's format, 32 and 16 bits.
#include "framework/bitmap.h"
#include "fuzz/fuzz_support.h"
#include "game/kernel/file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    fuzz::ResetKernel();
    fuzz::WriteData("spr/input.tga", p_Data, p_Size);
    for (PixelFormatId id : {PIXFMT_X8R8G8B8, PIXFMT_R5G6B5}) {
        CPixelFormat format;
        format.SetById(id);
        CMemorySurface surface;
        fuzz::Guarded([&] { KelFile_LoadTgaFile("spr\\input.tga", surface, format); });
    }
    return 0;
}

// Panoramas as a view loads them: a JP6 cube image and an HNM movie of six faces, into faces
// of the game's usual side at 32 and 16 bits.
#include "framework/bitmap.h"
#include "fuzz/fuzz_support.h"
#include "game/kernel/file.h"
#include "game/warp/faces.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    fuzz::ResetKernel();
    for (const char* name : {"input.jp6", "input.hnm"}) {
        const CString path = KelFile_GetWarpPath(name);
        std::string file = path.c_str();
        for (char& c : file)
            c = c == '\\' ? '/' : c;
        fuzz::WriteData(file, p_Data, p_Size);
        for (PixelFormatId id : {PIXFMT_X8R8G8B8, PIXFMT_R5G6B5}) {
            CPixelFormat format;
            format.SetById(id);
            std::array<CMemorySurface, FACE_COUNT> faces;
            for (auto& face : faces)
                face.Create(64, 64, format);
            fuzz::Guarded([&] { KelWarp_LoadFaces(faces.data(), path); });
        }
        fuzz::RemoveData(file);
    }
    return 0;
}

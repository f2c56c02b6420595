// Depth images (.zbf): the header, then the rows into a 32-bit picture of the announced size
// (bounded) and into a smaller one.
#include "framework/bitmap.h"
#include "media/scene/zbffile.h"

#include <cstring>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    auto bytes = std::make_unique<std::uint8_t[]>(p_Size);
    if (p_Size > 0) std::memcpy(bytes.get(), p_Data, p_Size);
    const std::span<const std::uint8_t> file(bytes.get(), p_Size);
    ZbfHeader header;
    if (!ZbfFile_ReadHeader(file, header)) return 0;
    const std::int32_t width = ZbfFile_GetWidth(header), height = ZbfFile_GetHeight(header);
    CPixelFormat format;
    ZbfFile_GetPixelFormat(format);
    const std::uint32_t w = width > 0 && width <= 1024 ? static_cast<std::uint32_t>(width) : 8;
    const std::uint32_t h = height > 0 && height <= 1024 ? static_cast<std::uint32_t>(height) : 8;
    for (std::uint32_t shrink : {0u, 1u}) {
        CMemorySurface picture(w > shrink ? w - shrink : w, h > shrink ? h - shrink : h, format);
        ZbfFile_ReadRows(file, header, picture);
    }
    return 0;
}

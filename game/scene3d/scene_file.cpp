#include "game/scene3d/scene_file.h"

std::vector<std::uint8_t> SceneFile_ReadAll(KelFileHandle p_File) {
    if (p_File == nullptr) return {};
    const std::int32_t position = KelFile_Seek(p_File, 0, 1);
    const std::int32_t size = KelFile_GetSize(p_File);
    if (position < 0 || size <= position) return {};
    // One read of the whole rest: a read of 0 bytes would be fatal, so it is never asked for.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size - position));
    KelFile_Read(p_File, data.data(), static_cast<std::int32_t>(data.size()));
    return data;
}

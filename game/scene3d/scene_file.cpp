#include "game/scene3d/scene_file.h"

#include "framework/exceptions.h"
#include "media/scene/dbfile.h"

#include <string>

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

void SceneFile_Load(KelFileHandle& p_File, CDbFile& p_Db) {
    std::size_t size = 0;
    try {
        const std::vector<std::uint8_t> data = SceneFile_ReadAll(p_File);
        size = data.size();
        p_Db.Load(data);
    } catch (const Pelmar::CException& p_Error) {
        const std::string path = KelFile_GetOpenFileName(p_File).c_str();
        KelFile_Close(&p_File);
        throw Pelmar::CException(std::string(p_Error.what()) + " (" + path + " : refused at byte " +
                                 std::to_string(p_Db.m_RefusedAt) + " of " + std::to_string(size) + ")");
    } catch (...) {
        KelFile_Close(&p_File);
        throw;
    }
}

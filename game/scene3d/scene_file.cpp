#include "game/scene3d/scene_file.h"

#include "framework/exceptions.h"
#include "media/scene/dbfile.h"

#include <string>

namespace {

// The refusal of a file too large for its kind; "" for one within its bound.
std::string TooLarge(KelFileHandle p_File, platform::FileKind p_Kind) {
    const CString fault = KelFile_SizeFault(p_File, p_Kind);
    return fault.IsEmpty() ? std::string() : std::string("fichier refusé, ") + fault.c_str();
}

} // namespace

std::vector<std::uint8_t> SceneFile_ReadAll(KelFileHandle p_File, platform::FileKind p_Kind) {
    if (p_File == nullptr) return {};
    if (const std::string refusal = TooLarge(p_File, p_Kind); !refusal.empty())
        throw Pelmar::CException(refusal);
    const std::int32_t position = KelFile_Seek(p_File, 0, 1);
    const std::int32_t size = KelFile_GetSize(p_File);
    if (position < 0 || size <= position) return {};
    // One read of the whole rest: a read of 0 bytes would be fatal, so it is never asked for.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size - position));
    KelFile_Read(p_File, data.data(), static_cast<std::int32_t>(data.size()));
    return data;
}

void SceneFile_Load(KelFileHandle& p_File, CDbFile& p_Db) {
    if (const std::string refusal = TooLarge(p_File, platform::FileKind::Scene); !refusal.empty()) {
        KelFile_Close(&p_File);
        throw Pelmar::CException(refusal);
    }
    std::size_t size = 0;
    try {
        const std::vector<std::uint8_t> data = SceneFile_ReadAll(p_File, platform::FileKind::Scene);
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

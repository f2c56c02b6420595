/*
 * Reads the rest of an open scene file in one go and parses it into a CDbFile. On any failure the
 * handle is closed before the exception goes on. On success it stays open for the caller to close.
 */
#include "game/scene3d/scene_file.h"

#include "framework/exceptions.h"
#include "media/scene/dbfile.h"

#include <string>

std::vector<std::uint8_t> SceneFile_ReadAll(KelFileHandle p_File, platform::FileKind p_Kind) {
    if (p_File == nullptr) return {};
    std::vector<std::uint8_t> data;
    KelFile_ReadEnd end = KelFile_ReadEnd::Read;
    const CString problem = KelFile_ReadRest(p_File, p_Kind, data, &end);
    // The too-large case is tested first so that its text gets the refusal prefix; any other
    // non-empty problem text is thrown as it stands.
    if (end == KelFile_ReadEnd::TooLarge)
        throw Pelmar::CException(std::string("fichier refusé, ") + problem.c_str());
    if (!problem.IsEmpty()) throw Pelmar::CException(problem.c_str());
    return data;
}

void SceneFile_Load(KelFileHandle& p_File, CDbFile& p_Db) {
    std::vector<std::uint8_t> data;
    try {
        data = SceneFile_ReadAll(p_File, platform::FileKind::Scene);
    } catch (...) {
        KelFile_Close(&p_File);
        throw;
    }
    const std::size_t size = data.size();
    try {
        p_Db.Load(data);
    } catch (const Pelmar::CException& p_Error) {
        // The name is taken while the handle is still open, since it is read from the handle and
        // closing comes next.
        const std::string path = KelFile_GetOpenFileName(p_File).c_str();
        KelFile_Close(&p_File);
        throw Pelmar::CException(std::string(p_Error.what()) + " (" + path + " : refused at byte " +
                                 std::to_string(p_Db.m_RefusedAt) + " of " + std::to_string(size) + ")");
    } catch (...) {
        KelFile_Close(&p_File);
        throw;
    }
}

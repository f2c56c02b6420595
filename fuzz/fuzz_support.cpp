/*
 * Gives the fuzz programs one scratch folder per process under the system temp folder, made the
 * current folder, with a Datas folder below it for inputs. Every helper reaches it through Tree(),
 * so whichever runs first creates it, and an exit handler deletes it. WriteData replaces a file
 * under Datas with the given bytes, creating the folders on its path; RemoveData deletes one, and
 * a missing file is not an error.
 */
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fuzz {
namespace {

// The tree lives as long as the process; libFuzzer ends it with exit, so it is removed then.
struct ScratchTree {
    std::filesystem::path root;
    ScratchTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelmora-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the string's own buffer is passed to it.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
        root = pattern;
        std::filesystem::create_directories(root / "Datas");
        std::filesystem::current_path(root);
        std::atexit([] { Remove(); });
    }
    static void Remove();
};

ScratchTree& Tree() {
    static ScratchTree tree;
    return tree;
}

void ScratchTree::Remove() {
    std::error_code ignored;
    // Leaves the folder before deleting it, and both steps ignore errors.
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(Tree().root, ignored);
}

} // namespace

std::string ScratchRoot() {
    return Tree().root.string();
}

void WriteData(std::string_view p_Path, const std::uint8_t* p_Data, std::size_t p_Size) {
    const std::filesystem::path path = Tree().root / "Datas" / std::filesystem::path(p_Path);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(p_Data), static_cast<std::streamsize>(p_Size));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteData(std::string_view p_Path, std::string_view p_Text) {
    WriteData(p_Path, reinterpret_cast<const std::uint8_t*>(p_Text.data()), p_Text.size());
}

void RemoveData(std::string_view p_Path) {
    std::error_code ignored;
    std::filesystem::remove(Tree().root / "Datas" / std::filesystem::path(p_Path), ignored);
}

} // namespace fuzz

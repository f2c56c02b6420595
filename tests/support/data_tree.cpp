/*
 * Sets up a throwaway data tree for tests. The constructor makes a unique folder in the system
 * temporary directory, makes it the working directory, creates "Datas" in it and writes the given
 * files there. The destructor switches back to the saved directory and deletes the folder,
 * ignoring errors. Every path goes through Slashes, so backslash paths work on this platform. Read
 * hands its path to ReadOutputFile and returns an empty string when that gives no value.
 */
#include "tests/support/data_tree.h"

#include "tests/support/output_file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testing_support {
namespace {

std::string Slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

DataTree::DataTree(std::initializer_list<std::pair<std::string, std::string>> files) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelmora-tree-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place inside the string's own buffer, which is why
    // it gets pattern.data() and m_root is copied from pattern afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("DataTree: cannot create a temporary folder");
    m_root = pattern;
    // The old directory is saved before the switch below so that the destructor can go back to it.
    m_previous = std::filesystem::current_path().string();
    std::filesystem::create_directories(m_root + "/Datas");
    std::filesystem::current_path(m_root);
    for (const auto& [path, bytes] : files)
        Write(path, bytes);
}

DataTree::~DataTree() {
    std::error_code ignored;
    // The error_code overloads keep the destructor from throwing when the old directory is gone or
    // the removal fails.
    std::filesystem::current_path(m_previous, ignored);
    std::filesystem::remove_all(m_root, ignored);
}

void DataTree::Write(const std::string& path, const std::string& bytes) {
    WriteAt("Datas/" + Slashes(path), bytes);
}

void DataTree::WriteAt(const std::string& path, const std::string& bytes) {
    const std::filesystem::path full = std::filesystem::path(m_root) / Slashes(path);
    std::filesystem::create_directories(full.parent_path());
    // Opened in binary mode so the bytes land unchanged.
    std::ofstream(full, std::ios::binary) << bytes;
}

std::string DataTree::Read(const std::string& path) const {
    return ReadOutputFile(std::filesystem::path(m_root) / Slashes(path)).value_or(std::string());
}

bool DataTree::Exists(const std::string& path) const {
    return std::filesystem::exists(std::filesystem::path(m_root) / Slashes(path));
}

std::vector<std::string> DataTree::List(const std::string& directory) const {
    std::vector<std::string> names;
    std::error_code ignored;
    // With an error_code, a missing directory gives an end iterator, so List returns an empty
    // vector instead of throwing.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(m_root) / Slashes(directory), ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testing_support

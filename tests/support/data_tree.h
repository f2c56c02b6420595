// A temporary data tree: a fresh folder made the working directory for the builder's life,
// holding "Datas/" with the files a test names. Game paths are relative to the working
// directory, so the game's file service sees this tree and nothing else.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class DataTree {
public:
    // Writes each (path under Datas, bytes); paths may use backslashes or slashes.
    explicit DataTree(std::initializer_list<std::pair<std::string, std::string>> files = {});
    ~DataTree(); // restores the working directory and removes the folder
    DataTree(const DataTree&) = delete;
    DataTree& operator=(const DataTree&) = delete;

    // Writes a file under Datas/ (directories are created as needed).
    void Write(const std::string& path, const std::string& bytes);
    // Writes a file at a path from the folder itself (a disc folder, a lower-case "datas").
    void WriteAt(const std::string& path, const std::string& bytes);
    // The folder's absolute path, without a trailing slash.
    const std::string& Root() const { return m_root; }
    // A file's bytes from the folder itself; empty when it does not exist (what is no file there
    // fails the test: ReadOutputFile).
    std::string Read(const std::string& path) const;
    bool Exists(const std::string& path) const;
    // The names of the entries of a directory of the folder, sorted.
    std::vector<std::string> List(const std::string& directory) const;

private:
    std::string m_root;
    std::string m_previous;
};

} // namespace testing_support

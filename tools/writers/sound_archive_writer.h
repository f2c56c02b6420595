// Writer of the sound library's archive files (layout in docs/sound-archive.md), for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SoundArchiveItem {
    std::string path;               // "dir/sub/name.ext" ("/" or "\" between components)
    std::vector<std::uint8_t> data; // the file's bytes
    bool directory = false;         // an (empty) directory instead of a file
};

// The archive: every directory on the items' paths, the files' data after the directory, each
// directory's entries sorted without regard to case (a directory before a file of the same name).
std::vector<std::uint8_t> SoundArchiveEncode(const std::vector<SoundArchiveItem>& p_Items);
bool SoundArchiveWriteFile(const std::string& p_Path, const std::vector<SoundArchiveItem>& p_Items);

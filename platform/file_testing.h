// What tests change of the files layer: the disc folders and a write limit; what tests count of
// it: the opens of each file and the bytes read whole.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Replaces the disc folders: the given folders, and the mounts when withMounts is set.
void SetDiscFolders(const std::vector<std::string>& folders, bool withMounts);
// Returns to the setting and the mounts.
void ResetDiscFolders();
// ReplaceFile writes at most that many bytes in all (from the moment it is set), as on a file
// system that fills up, then fails with "no space left"; the setting KELMORA_WRITE_LIMIT sets
// the same. A negative limit writes without bound.
void SetWriteLimit(long long bytes);

// What the files layer did while counting: how often each file was opened, by its host path (every
// open that succeeded: streams, readers, and the checks that open a file to look at it), and the
// bytes that ReadRest read.
struct FileCounts {
    std::map<std::string, int> opens;
    std::uint64_t bytesReadWhole = 0;
    // The opens of the files whose host path ends with the suffix ("spr/Interface.spr").
    int OpensOf(std::string_view suffix) const;
};
// Counts from zero (on), or stops counting and forgets (off).
void CountFiles(bool on);
FileCounts CountedFiles();

} // namespace platform

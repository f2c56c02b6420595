// What tests change of the files layer: the disc folders and a write limit.
#pragma once

#include <string>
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

} // namespace platform

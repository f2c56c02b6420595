// Reads the files a program under test wrote (shots, logs, saves, recordings, audio dumps)
// without ever waiting on what stands at their names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

// The bytes of the file at the path; nullopt when nothing is there. The name is not followed and
// the open never waits: a named pipe with no writer would hold the test for ever. What stands
// there and is no regular file (a named pipe, a folder, a symbolic link, a device, a socket), or
// a file that cannot be read, fails the running test, naming the path and what it is, and gives
// nullopt.
std::optional<std::string> ReadOutputFile(const std::filesystem::path& path);

} // namespace testing_support

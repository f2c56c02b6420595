// The registry, read from a small text file: found through KELMORA_REGISTRY, else
// "registry.ini" beside the program. Sections name keys, lines "name=value" their values:
//
//   [HKEY_LOCAL_MACHINE\Software\VESK\KELMORA 3]
//   Language=fra
//   Install=CD
//
// A UTF-8 byte-order mark and CR LF line ends are accepted; a file holding bytes that are not text
// or lines ended by a CR alone is refused whole. A key exists when a section names it or a key
// below it, so each level of a key and each value can be missing on its own. Key paths and value names
// compare without case.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The registry file in use (KELMORA_REGISTRY, else registry.ini beside the program).
std::string RegistryFilePath();

// Why the registry file cannot be read ("No such file or directory", "Permission denied", "is a
// folder"), is refused whole ("empty", "UTF-16 text, ...", "not text: byte 0x.. at offset N"
// for a control byte anywhere, "lines end with CR alone, ..." for any line so ended), or names
// no key at all ("no [key] section"); empty when it is read and names a key.
std::string RegistryFileProblem();

// Whether the key (a backslash path such as "HKEY_LOCAL_MACHINE\Software") exists.
bool RegistryKeyExists(const std::string& key);

// The value's text; nullopt when the key or value is missing or the file cannot be read.
std::optional<std::string> RegistryReadValue(const std::string& key, const std::string& name);

} // namespace platform

// File version resources, read from the registry file. A file's resource is the section
//
//   [VersionInfo\dsound.dll]
//   Translation=040904b0
//
// (language and code page, four hexadecimal digits each) and its strings the section
//
//   [VersionInfo\dsound.dll\StringFileInfo\040904b0]
//   FileVersion=4.05.00.0695
//
// Each level can be missing on its own: no section, no translation, no string table, no value.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What GetFileVersionInfo reads: the file whose resource it is.
struct VersionResource {
    std::string file;
};

// The size of the file's version resource; 0 when it has none.
std::uint32_t GetFileVersionInfoSize(const std::string& p_File);
// Reads the resource; false when it has none.
bool GetFileVersionInfo(const std::string& p_File, std::uint32_t p_Size, VersionResource* p_Out);
// Looks up "\\VarFileInfo\\Translation" (the first language and code page pair, as
// "llllcccc") or "\\StringFileInfo\\llllcccc\\<name>"; false when the entry is missing.
bool VerQueryValue(const VersionResource& p_Resource, const std::string& p_Path, std::string* p_Out);

} // namespace platform

// File version resources from the registry file.
#include "platform/version_info.h"

#include "platform/registry.h"

#include <cctype>

namespace platform {
namespace {

// Builds the registry section name from the file name exactly as given, e.g. "dsound.dll" gives
// "VersionInfo\dsound.dll".
std::string ResourceKey(const std::string& p_File) {
    return "VersionInfo\\" + p_File;
}

// True when every character is a hexadecimal digit, so an empty string passes: the Translation
// check tests the length first.
bool IsHex(const std::string& p_Text) {
    for (const char c : p_Text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

} // namespace

// The size is the same for every file that has a section; GetFileVersionInfo only checks that it
// is nonzero.
std::uint32_t GetFileVersionInfoSize(const std::string& p_File) {
    if (!RegistryKeyExists(ResourceKey(p_File))) return 0;
    // The original resource block's fixed part; the strings live beside it here.
    return 92;
}

// The resource keeps only the file name, and each VerQueryValue reads the registry again.
bool GetFileVersionInfo(const std::string& p_File, std::uint32_t p_Size, VersionResource* p_Out) {
    if (!p_Out || p_Size == 0 || !RegistryKeyExists(ResourceKey(p_File))) return false;
    p_Out->file = p_File;
    return true;
}

bool VerQueryValue(const VersionResource& p_Resource, const std::string& p_Path, std::string* p_Out) {
    if (!p_Out) return false;
    const std::string key = ResourceKey(p_Resource.file);
    // Translation counts only as exactly eight hexadecimal digits, e.g. "040904b0"; anything else
    // reads as missing.
    if (p_Path == "\\VarFileInfo\\Translation") {
        const auto value = RegistryReadValue(key, "Translation");
        if (!value || value->size() != 8 || !IsHex(*value)) return false;
        *p_Out = *value;
        return true;
    }
    const std::string prefix = "\\StringFileInfo\\";
    if (p_Path.compare(0, prefix.size(), prefix) != 0) return false;
    // For "\StringFileInfo\040904b0\FileVersion" the table is "040904b0" and the value
    // "FileVersion". The table is not checked against Translation.
    const std::size_t split = p_Path.find('\\', prefix.size());
    if (split == std::string::npos) return false;
    const std::string table = p_Path.substr(prefix.size(), split - prefix.size());
    const auto value = RegistryReadValue(key + "\\StringFileInfo\\" + table, p_Path.substr(split + 1));
    if (!value) return false;
    *p_Out = *value;
    return true;
}

} // namespace platform

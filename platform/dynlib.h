// Shared libraries loaded at run time, and where the program itself lies.
#pragma once

#include <string>

namespace platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library at path (closing one already open); false when it cannot be loaded.
    bool Open(const std::string& path);
    // The address of an exported symbol, null when the library does not export it.
    void* Symbol(const char* name) const;
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    // The loader's message for the last failure.
    const std::string& Error() const { return m_error; }

private:
    void* m_handle = nullptr;
    std::string m_error;
};

// The full path of the running program, and its directory with a trailing slash.
std::string ProgramPath();
std::string ProgramDirectory();

// The platform's file name of a shared library named base ("spr_p6" -> "libspr_p6.so").
std::string SharedLibraryFileName(const std::string& base);

} // namespace platform

/*
 * Wraps dlopen, dlsym and dlclose around one library handle per object, and finds the running
 * program through /proc/self/exe. Open closes any earlier library first, so a failed Open leaves
 * none open.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace platform {

DynamicLibrary::~DynamicLibrary() { Close(); }

bool DynamicLibrary::Open(const std::string& path) {
    Close();
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* e = dlerror();
        // dlerror can return null, so the message then falls back to naming the path.
        m_error = e ? e : "cannot load " + path;
        return false;
    }
    m_error.clear();
    return true;
}

void* DynamicLibrary::Symbol(const char* name) const {
    if (!m_handle)
        return nullptr;
    return dlsym(m_handle, name);
}

void DynamicLibrary::Close() {
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

std::string ProgramPath() {
    char buffer[PATH_MAX + 1];
    // readlink adds no terminating null, so n bounds the string; failure gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string ProgramDirectory() {
    std::string path = ProgramPath();
    const auto slash = path.rfind('/');
    // "/opt/game/run" gives "/opt/game/"; an empty path gives "./".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string SharedLibraryFileName(const std::string& base) { return "lib" + base + ".so"; }

} // namespace platform

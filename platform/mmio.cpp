// The multimedia-I/O procedure table.
#include "platform/mmio.h"

#include <map>
#include <mutex>

namespace platform {
namespace {

// Procedures by code; every access goes through the mutex.
struct Table {
    std::mutex mutex;
    std::map<FOURCC, MMIOPROC> procs;
};

Table& GlobalTable() {
    static Table* const table = new Table;
    return *table;
}

} // namespace

MMIOPROC mmioInstallIOProc(FOURCC p_Code, MMIOPROC p_Proc, std::uint32_t p_Flags) {
    Table& table = GlobalTable();
    std::lock_guard lock(table.mutex);
    // Install is checked first, whatever other flags are set; installing under a code that has one
    // replaces it.
    if (p_Flags & MMIO_INSTALLPROC) {
        if (!p_Proc) return nullptr;
        table.procs[p_Code] = p_Proc;
        return p_Proc;
    }
    const auto found = table.procs.find(p_Code);
    if (found == table.procs.end()) return nullptr;
    const MMIOPROC proc = found->second;
    if (p_Flags & MMIO_REMOVEPROC) {
        // A given procedure must match the installed one; null removes whatever is installed.
        if (p_Proc && p_Proc != proc) return nullptr;
        table.procs.erase(found);
        return proc;
    }
    // Flags naming none of the three, such as MMIO_GLOBALPROC alone, give null.
    if (p_Flags & MMIO_FINDPROC) return proc;
    return nullptr;
}

} // namespace platform

// The multimedia-I/O procedure table: custom file-reading procedures installed under a
// four-character code, found by that code, removed again.
#pragma once

#include <cstdint>

namespace platform {

using FOURCC = std::uint32_t;
constexpr FOURCC MakeFourCC(char p_A, char p_B, char p_C, char p_D) {
    return static_cast<std::uint8_t>(p_A) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(p_B)) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(p_C)) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(p_D)) << 24;
}

// The information record a procedure keeps its state in. The procedure's own words hold
// pointer-sized values here.
struct MMIOINFO {
    std::uint32_t dwFlags = 0;
    FOURCC fccIOProc = 0;
    std::uint32_t wErrorRet = 0;
    std::int32_t lDiskOffset = 0;
    std::uintptr_t adwInfo[3] = {};
};

// Messages and results.
inline constexpr std::uint32_t MMIOM_READ = 0, MMIOM_WRITE = 1, MMIOM_SEEK = 2, MMIOM_OPEN = 3,
                               MMIOM_CLOSE = 4, MMIOM_WRITEFLUSH = 5;
inline constexpr std::intptr_t MMIOERR_CANNOTOPEN = 259;

using MMIOPROC = std::intptr_t (*)(MMIOINFO* p_Info, std::uint32_t p_Message, std::intptr_t p_Param1,
                                   std::intptr_t p_Param2);

// Flags of mmioInstallIOProc.
inline constexpr std::uint32_t MMIO_INSTALLPROC = 0x00010000, MMIO_GLOBALPROC = 0x10000000,
                               MMIO_REMOVEPROC = 0x00020000, MMIO_FINDPROC = 0x00040000;

// Installs (returns the procedure), removes (returns the removed procedure) or finds (returns the
// installed one) the procedure of a code; null when that fails (a null procedure to install, a
// code with none to remove or find, or flags that ask for none of the three).
MMIOPROC mmioInstallIOProc(FOURCC p_Code, MMIOPROC p_Proc, std::uint32_t p_Flags);

} // namespace platform

// The dialogue tables: the first byte picks the file (info.txt, com.txt or dial.txt), the rest
// is its text; the tables are then read as at start-up.
#include "fuzz/fuzz_support.h"
#include "game/scene3d/dialogue_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    if (p_Size == 0) return 0;
    static const char* const Files[] = {"scenar/info.txt", "scenar/com.txt", "loc/text/fra/dial.txt"};
    fuzz::ResetKernel();
    for (const char* file : Files)
        fuzz::RemoveData(file);
    fuzz::WriteData(Files[p_Data[0] % 3], p_Data + 1, p_Size - 1);
    fuzz::Guarded([] { KelDial_MainInit(); });
    KelDial_MainClose();
    return 0;
}

// Saved games (.sav): the header, then the whole load over recording stand-ins of the world,
// the warp camera and the chapter, so that only the save file's reading is searched.
#include "fuzz/fuzz_support.h"
#include "game/kernel/save.h"
#include "tests/game/kernel/invsave/fake_peers.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    fuzz::ResetKernel();
    fakes::Reset();
    fuzz::WriteData("save/game1_1.sav", p_Data, p_Size);
    try {
        KelSave_ReadHeader("save\\game1_1.sav");
        KelSave_LoadGame("save\\game1_1.sav");
    } catch (const fuzz::GameQuit&) {
    } catch (const std::exception&) {
        // The stand-ins end a game that would end by throwing.
    }
    return 0;
}

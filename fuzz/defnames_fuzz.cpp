// The name tables (defnames.con): split from a block of exactly the text's size, then every kind
// of lookup and walk the scenario makes.
#include "fuzz/fuzz_support.h"
#include "game/kernel/defname.h"

#include <cstring>
#include <memory>

namespace {

// Pairs of a one-digit section number and a name to look up.
const char* const Lookups[][2] = {
    {"0", "HERO"},     {"1", "CLE"},      {"2", "PORTE"},  {"3", "ANGLEWARPX"},
    {"3", "CLICZONE"}, {"4", "ESCALIER"}, {"4", "AUCUNE"}, {"1", "ANK_SCEPTRE"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    fuzz::ResetKernel();
    auto block = std::make_unique<char[]>(p_Size);
    // An empty input copies nothing and is passed as a null block of length 0.
    if (p_Size > 0) std::memcpy(block.get(), p_Data, p_Size);
    fuzz::Guarded(
        [&] { DefName_Init(p_Size == 0 ? nullptr : block.get(), static_cast<std::int32_t>(p_Size)); });
    // Lookups run only when the split succeeded; DefName_Reset below runs either way, before the
    // next input.
    if (DefName_IsReady()) {
        char name[DefName_NameBufferSize];
        for (const auto& lookup : Lookups) {
            const std::int32_t section = lookup[0][0] - '0';
            fuzz::Guarded([&] { DefName_GetIdName(section, lookup[1]); });
            fuzz::Guarded([&] { DefName_GetIdNameCool(section, lookup[1]); });
            fuzz::Guarded([&] { DefName_GetParamInt(section, lookup[1]); });
            fuzz::Guarded([&] { DefName_GetParam(section, lookup[1], 2); });
            fuzz::Guarded([&] { DefName_GetNameFromId(name, section, 3); });
            // The walk stops at a name whose first byte is zero or after 400 steps, so a looping
            // table still ends.
            fuzz::Guarded([&] {
                int count = 0;
                for (DefName_FindFirst(section, name); name[0] != 0 && count < 400; DefName_FindNext(name))
                    ++count;
            });
        }
    }
    DefName_Reset();
    return 0;
}

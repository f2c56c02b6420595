// Chapter files (chapiNNN.con) over the demo's name tables: the load, then the walks the
// scenario makes over the text (the init zone, the conditions, the timer blocks). The bytes
// after the text's end are poisoned while the text is only read, so any walk past it is caught.
#include "fuzz/fuzz_support.h"
#include "game/kernel/chapter.h"
#include "game/kernel/defname.h"
#include "game/kernel/interp_frame.h"
#include "tools/demo/demo_tree.h"

#include <sanitizer/asan_interface.h>

// The demo's tree (its name tables) is written once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ResetKernel();
    tools::WriteDemoTree(fuzz::ScratchRoot());
    LoadDefNames();
    if (!DefName_IsReady()) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    fuzz::ResetKernel();
    fuzz::WriteData("scenar/chapi001.con", p_Data, p_Size);
    if (Interp_ChapterBuffer != nullptr)
        ASAN_UNPOISON_MEMORY_REGION(Interp_ChapterBuffer, Interp_ChapterBufferSize);
    bool loaded = false;
    fuzz::Guarded([&] { loaded = LoadCurrentChap(1); });
    if (!loaded || Interp_ChapterBuffer == nullptr) return 0;
    const std::int32_t used = Interp_GetChapterLength() + 1;
    if (used < Interp_ChapterBufferSize)
        ASAN_POISON_MEMORY_REGION(Interp_ChapterBuffer + used, Interp_ChapterBufferSize - used);
    fuzz::Guarded([] {
        const char* at = Interp_SkipInitZone();
        for (int n = 0; at != nullptr && *at != 0 && n < 1000; ++n)
            at = Interp_NextCondition(at);
    });
    // The walks below run the text's commands, and a chapter command loads another chapter into
    // the whole buffer: from here on the buffer's own final zero guards the walks.
    ASAN_UNPOISON_MEMORY_REGION(Interp_ChapterBuffer, Interp_ChapterBufferSize);
    fuzz::Guarded([] { SearchSetCool(Interp_ChapterBuffer); });
    fuzz::Guarded([] { Interp_SearchTimer1(Interp_ChapterBuffer); });
    fuzz::Guarded([] { Interp_SearchTimer2(Interp_ChapterBuffer); });
    Interp_InterruptBusy = 0;
    return 0;
}

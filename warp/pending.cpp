// Warp-exploration functions not built yet: each logs once that it is not built and gives a
// neutral answer, so that the modules calling it link and run.
#include "warp/pending.h"

#include "game/pending_once.h"
#include "warp/spw.h"
#include "warp/warp.h"

// The HNM stream that decodes panorama frames is not built: the faces fall back to the TGA files.
bool KelWarp_LoadHnmFaces(CMemorySurface*, const CString&) {
    PENDING_ONCE("KelWarp_LoadHnmFaces");
    return false;
}

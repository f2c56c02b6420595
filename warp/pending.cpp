// Warp-exploration functions not built yet: each logs once that it is not built and gives a
// neutral answer, so that the modules calling it link and run. None is left at present.
#include "warp/pending.h"

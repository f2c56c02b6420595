// The market guard of mmarchd.wam: his animations and state, grumbles and warnings, the market's
// ambience and crowd voices, the passer-by's remarks, the stone thrown from the stone zone, and
// the view turns that follow his reactions.
#pragma once

#include <cstdint>

// Neutral answers for what the log's on-screen information reads of the cinematics mode, for
// test programs that link the log without it.
#include "game/movie/cinema.h"

float KelHnm_GetDecodeTime() {
    return 0.0f;
}
float KelHnm_GetFrameTime() {
    return 0.0f;
}

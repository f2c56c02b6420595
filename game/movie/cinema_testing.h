// What tests reset of the cinematics: the module's state back to where the program starts it.
#pragma once

// The stream closed and its player released, the subtitles and clocks forgotten, the flags down.
void KelHnm_ResetState();

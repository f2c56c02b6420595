// What the game kernel calls of the cinematics mode (main-loop mode 4).
#pragma once

#include "framework/cstring.h"

#include <cstdint>

// Set by KelHnm_Start, cleared by the first KelHnm_Continue and by KelHnm_Stop.
extern std::uint8_t KelHnm_Starting;
// The player of the running movie: 0 the threaded player, otherwise the frame-by-frame stream.
extern std::uint8_t KelHnm_UseStream;

// Ends mode 4: restores the previous mode and resumes the interrupted script.
void KelHnm_Stop();
// Stops the cinematics stream's threaded player when it plays (VeskMovie::StopIfPlaying).
void KelHnm_StopIfPlaying();
// Opens the movie and its subtitle file and enters mode 4; false when it did not start. The
// end of the movie resumes the interrupted script (Interp_CloseInterrupt(true)).
bool KelHnm_Start(const CString& p_Movie, const CString& p_Subtitles, std::int32_t p_Fps,
                  std::int32_t p_Flags);

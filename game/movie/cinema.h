// The cinematics mode (main-loop mode 4): one movie full screen, through the threaded player
// with its sound and subtitles (script cinematics, intro movies) or frame by frame through the
// cinematics stream (transition movies between views).
#pragma once

#include "framework/cstring.h"

#include <cstdint>

class CHnmStream;

// The cinematics mode's one stream; its player is the threaded player.
extern CHnmStream KelHnm_Stream;

// Set by KelHnm_Start, cleared by the first KelHnm_Continue and by KelHnm_Stop.
extern std::uint8_t KelHnm_Starting;
// Set once the threaded player plays the movie, cleared at the next start.
extern std::uint8_t KelHnm_PlayerRunning;
// The player of the running movie: 0 the threaded player, otherwise the frame-by-frame stream
// (1 also draws the view's sprite animations over each frame).
extern std::uint8_t KelHnm_UseStream;

// Start-up and shut-down: the threaded player over the game's sound manager.
void KelHnm_MainInit();
void KelHnm_MainClose();

// Opens the movie and its subtitles and enters mode 4; false, with the mode and the subtitles of
// a movie still playing unchanged, when it is already in mode 4, the movie is missing or the
// rate is neither 15 nor 25. False too, with the previous mode back, when the player cannot open
// or play the movie. p_Choice: 0 the threaded player, otherwise the frame-by-frame stream.
bool KelHnm_Start(const CString& p_Movie, const CString& p_Subtitles, std::int32_t p_Fps,
                  std::int32_t p_Choice);
// One step of mode 4; false once the movie is over. A threaded movie plays to its end inside one
// call (window messages pumped, Space or Escape stopping it); a frame-by-frame movie advances by
// at most one frame per call, and a click ends it.
bool KelHnm_Continue();
// Ends mode 4: restores the previous mode and runs the script commands queued meanwhile; the
// movie's screen is closed when a start succeeded since the last stop.
void KelHnm_Stop();
// Stops the threaded player when it plays.
void KelHnm_StopIfPlaying();
// The threaded player's frame callback: presents the frame (on the player's thread).
void KelHnm_FrameCallback(std::int32_t p_User);

// The last frame-by-frame step's total and decoding times, in seconds.
float KelHnm_GetFrameTime();
float KelHnm_GetDecodeTime();

// Loads a chain of timed dialogue-line subtitles; false when the path is empty or the file is
// missing. A line other than "#NEW" records is fatal (8). The chain becomes the running movie's
// at its next accepted start.
bool Kel_Hnm_LoadUnderTitleFile(const CString& p_Path);
// Loads the single fading subtitle of a movie ("#NEW" start end text; the last record counts);
// it too becomes the running movie's at its next accepted start.
void KelHnm_LoadSingleSubtitle(const CString& p_Path);
// The subtitles for the number of frames the threaded player has presented, once per new frame
// count: the single subtitle's fade in and out, then the chain's records coming and going.
void KelHnm_UpdateSubtitles(std::int32_t p_Frame);

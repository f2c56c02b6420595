// Up to three voice lines with their coloured subtitles, and the one shared subtitle line, in
// every main-loop mode. The setters take the presentation lock themselves: a presentation on
// another thread draws the subtitles.
#pragma once

#include "framework/cstring.h"

#include <cstdint>

class CBitmap;

// How long a line's subtitle stands alone when its voice cannot be heard: half a second to find
// it, then fifteen characters a second, two seconds at the least.
double KelDial_ReadingSeconds(const CString& p_Text);

// Stops the busy slots holding that voice path and frees them; another path changes nothing.
void KelDial_StopVoice(const CString& p_Voice);
// The shared subtitle: while its text is not empty it hides the voice-line subtitles.
void KelDial_SetSubtitle(const CString& p_Text, std::int32_t p_Red, std::int32_t p_Green, std::int32_t p_Blue,
                         bool p_Special);
// On every presented frame: frees the slots whose voice has ended (a voice that could not be
// played: once its text's reading time is over), then, while subtitles are switched on, draws the
// shared subtitle or else the busy slots' texts.
void KelDial_DrawSubtitles(CBitmap& p_Surface);
// Whether KelDial_DrawSubtitles would draw a subtitle now.
bool KelDial_SubtitleShown();
// Frees the three slots without stopping their sounds (the tables are being reloaded).
void KelDial_FreeVoiceSlots();

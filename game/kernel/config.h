// The game's settings: defaults, the configuration file's reader and writer, the play times.
#pragma once

#include "framework/cstring.h"
#include "framework/pixelformat.h"

#include <cstdint>

extern std::int32_t KelConfig_ScreenWidth;
extern std::int32_t KelConfig_ScreenHeight;
extern CPixelFormat KelConfig_PixelFormat;
extern std::uint8_t KelConfig_FullScreen;
extern CString KelConfig_Langue;
extern CString KelConfig_LangueDir; // KelConfig_Langue + "\"
extern CString KelConfig_SousTitre;
extern CString KelConfig_SousTitreDir; // KelConfig_SousTitre + "\"
extern CString KelConfig_Version;
extern std::int32_t KelConfig_Time[5]; // play time of each game slot, in seconds
extern std::int32_t KelConfig_WarpRes;
extern std::int32_t KelConfig_HnmSize[2]; // width and height, from WarpRes
extern std::uint8_t KelConfig_Smooth;
extern std::uint8_t KelConfig_Cursor;
extern std::int32_t KelConfig_InvertMouseY;
extern std::uint8_t KelConfig_SubTitleOn;
extern std::uint8_t KelConfig_Humeur;
extern std::uint8_t KelConfig_SuperCine;
extern std::int32_t KelSound_GlobalVolume; // 0..99
extern std::int32_t KelSound_SfxVolume;
extern std::int32_t KelSound_VoicesVolume;
extern std::int32_t KelSound_MusicVolume;

// The character set of the subtitle language's texts where the language needs one of its own
// (Greek, Chinese, Hebrew, Russian), else 0; and the code page those texts are written in (1252
// for the Western languages), which their fonts read and the game's messages are converted from.
std::uint32_t KelConfig_SubtitleCharSet();
std::uint32_t KelConfig_SubtitleCodePage();

// The language read from the registry at start-up, and the game slot whose play time runs
// (-1 for none).
extern CString KelConfig_RegistryLangue;
extern std::int32_t KelConfig_TimeSlot;

// Defaults, then the file "Kelmora3.cfg" of the data tree when it exists, else "Kelmora4.cfg".
// A bad value of a checked key is fatal error 8.
// A file there that cannot be read (no read permission, a folder) leaves the defaults, is not
// replaced by the fallback, and is kept for KelConfig_TellReadFault.
void KelConfig_MainRead();
// Tells the configuration that could not be read, with its file and cause, in a box the game
// survives (the file is read before the log opens); nothing when it was read or absent.
void KelConfig_TellReadFault();
void KelConfig_SetDefaults();
// Writes "datas\Kelmora3.cfg": the values that differ from their defaults, then the play times
// (adding the running slot's time), through a temporary beside it that is synced and renamed
// over it. A file that cannot be written (a folder made read-only, a full disk) keeps the old
// one, is logged, and is told to the player (which step failed on which file, and why) in a box
// the game survives, once until a write works again. After a start that could not read
// "Kelmora3.cfg" nothing is written (logged once): the session keeps its settings.
void KelConfig_MainWrite();

// Restarts the play-time clock of the running slot (the menus, when a game starts).
void KelConfig_RestartPlayClock();
// Adds the whole seconds played since the clock's restart to the running slot's Time value (when
// a slot runs; the sum saturates at 2147483647), then restarts the clock.
void KelConfig_AddPlayTime();

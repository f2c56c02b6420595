// The wave-output stand-in: one device per open, fed through the DirectSound stand-in's mixer
// (and so heard, captured and hand-mixed with everything else). Buffers play in the order they
// were written; each finished buffer is reported with WOM_DONE from the device's own thread,
// never from inside the mixer.
#pragma once

#include "platform/dsound.h"

#include <cstdint>

namespace platform {

using MMRESULT = std::uint32_t;
inline constexpr MMRESULT MMSYSERR_NOERROR = 0, MMSYSERR_ERROR = 1, MMSYSERR_BADDEVICEID = 2,
                          MMSYSERR_INVALHANDLE = 5, MMSYSERR_NODRIVER = 6, MMSYSERR_NOMEM = 7,
                          MMSYSERR_INVALFLAG = 10, MMSYSERR_INVALPARAM = 11, WAVERR_BADFORMAT = 32,
                          WAVERR_STILLPLAYING = 33, WAVERR_UNPREPARED = 34;
inline constexpr std::uint32_t WAVE_MAPPER = 0xFFFFFFFFu;
inline constexpr std::uint32_t CALLBACK_NULL = 0, CALLBACK_FUNCTION = 0x30000;
inline constexpr std::uint32_t WOM_OPEN = 0x3BB, WOM_CLOSE = 0x3BC, WOM_DONE = 0x3BD;
inline constexpr std::uint32_t WHDR_DONE = 0x1, WHDR_PREPARED = 0x2, WHDR_INQUEUE = 0x10;

struct WAVEHDR {
    char* lpData = nullptr;
    std::uint32_t dwBufferLength = 0;
    std::uint32_t dwBytesRecorded = 0;
    std::uintptr_t dwUser = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwLoops = 0;
    WAVEHDR* lpNext = nullptr;
    std::uintptr_t reserved = 0;
};

class WaveOutDevice;
using HWAVEOUT = WaveOutDevice*;
// device, message, the instance value given to waveOutOpen, then the header (WOM_DONE) and 0.
using WaveOutProc = void (*)(HWAVEOUT p_Device, std::uint32_t p_Message, std::uintptr_t p_Instance,
                             std::uintptr_t p_Param1, std::uintptr_t p_Param2);

// 16-bit PCM, one or two channels, any rate (WAVERR_BADFORMAT otherwise); device WAVE_MAPPER or 0.
MMRESULT waveOutOpen(HWAVEOUT* p_Out, std::uint32_t p_Device, const WAVEFORMATEX* p_Format,
                     WaveOutProc p_Callback, std::uintptr_t p_Instance, std::uint32_t p_Flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT p_Device, WAVEHDR* p_Header, std::uint32_t p_Size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT p_Device, WAVEHDR* p_Header, std::uint32_t p_Size);
// Queues a prepared buffer behind those already queued.
MMRESULT waveOutWrite(HWAVEOUT p_Device, WAVEHDR* p_Header, std::uint32_t p_Size);
// Ends every queued buffer (each reported done) and returns once every WOM_DONE has been called.
MMRESULT waveOutReset(HWAVEOUT p_Device);
// WAVERR_STILLPLAYING while buffers are queued.
MMRESULT waveOutClose(HWAVEOUT p_Device);
// The speed as 16.16 fixed point (0x10000 the format's own rate).
MMRESULT waveOutSetPlaybackRate(HWAVEOUT p_Device, std::uint32_t p_Rate);
MMRESULT waveOutGetPlaybackRate(HWAVEOUT p_Device, std::uint32_t* p_Rate);
// Left level in the low word, right in the high word, 0 .. 0xFFFF each.
MMRESULT waveOutSetVolume(HWAVEOUT p_Device, std::uint32_t p_Volume);
MMRESULT waveOutGetVolume(HWAVEOUT p_Device, std::uint32_t* p_Volume);

} // namespace platform

// The DirectSound stand-in: a software mixer that plays secondary buffers (8 or 16 bits, mono
// or stereo, 100 to 100000 Hz) at their volume, pan and frequency into one 22050 Hz 16-bit
// stereo output. The output feeds SDL audio; with SDL's dummy driver, or when no audio device
// opens, it runs against the platform clock (mixing what the clock says has elapsed), and a
// test can switch it to hand mixing and pull the mix frame by frame (MixDirectSound).
//
// Objects are reference counted: every interface handed out carries one reference that its
// receiver gives back with Release. Buffer calls may come from any thread; a Lock hands out
// pointers into the buffer's memory and holds no lock of the mixer until the Unlock. The mixer
// reads a playing buffer's memory at the play cursor: write only where it is not playing.
//
// Tests steer the stand-in through platform/dsound_testing.h.
#pragma once

#include "platform/ddraw.h"
#include "platform/sync.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Results (the general codes of the system where DirectSound answers with them).
inline constexpr HRESULT DS_OK = 0;
inline constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT DSERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000Au);
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
inline constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
inline constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046u);
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
inline constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);
inline constexpr HRESULT DSERR_UNINITIALIZED = static_cast<HRESULT>(0x887800AAu);

// The symbolic name of a result ("DSERR_BUFFERLOST"); "unknown" for another value.
const char* DirectSoundResultName(HRESULT p_Result);

// Buffer description and capability flags.
inline constexpr std::uint32_t DSBCAPS_PRIMARYBUFFER = 0x1, DSBCAPS_STATIC = 0x2, DSBCAPS_LOCHARDWARE = 0x4,
                               DSBCAPS_LOCSOFTWARE = 0x8, DSBCAPS_CTRL3D = 0x10, DSBCAPS_CTRLFREQUENCY = 0x20,
                               DSBCAPS_CTRLPAN = 0x40, DSBCAPS_CTRLVOLUME = 0x80,
                               DSBCAPS_CTRLPOSITIONNOTIFY = 0x100, DSBCAPS_STICKYFOCUS = 0x4000,
                               DSBCAPS_GLOBALFOCUS = 0x8000, DSBCAPS_GETCURRENTPOSITION2 = 0x10000,
                               DSBCAPS_MUTE3DATMAXDISTANCE = 0x20000;
inline constexpr std::uint32_t DSBSTATUS_PLAYING = 0x1, DSBSTATUS_BUFFERLOST = 0x2, DSBSTATUS_LOOPING = 0x4;
inline constexpr std::uint32_t DSBPLAY_LOOPING = 0x1;
inline constexpr std::uint32_t DSBLOCK_FROMWRITECURSOR = 0x1, DSBLOCK_ENTIREBUFFER = 0x2;
inline constexpr std::uint32_t DSSCL_NORMAL = 1, DSSCL_PRIORITY = 2, DSSCL_EXCLUSIVE = 3,
                               DSSCL_WRITEPRIMARY = 4;
inline constexpr std::int32_t DSBVOLUME_MIN = -10000, DSBVOLUME_MAX = 0;
inline constexpr std::int32_t DSBPAN_LEFT = -10000, DSBPAN_CENTER = 0, DSBPAN_RIGHT = 10000;
inline constexpr std::uint32_t DSBFREQUENCY_ORIGINAL = 0, DSBFREQUENCY_MIN = 100, DSBFREQUENCY_MAX = 100000;
inline constexpr std::uint32_t DSBSIZE_MIN = 4, DSBSIZE_MAX = 0x0FFFFFFF;
inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
// Speaker configuration reported by every device: stereo.
inline constexpr std::uint32_t DSSPEAKER_STEREO = 4;

// The PCM format record.
struct WAVEFORMATEX {
    std::uint16_t wFormatTag = 0;
    std::uint16_t nChannels = 0;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 0;
    std::uint16_t cbSize = 0;
};

// The buffer description; dwSize must hold the record's size in the original layout (36).
inline constexpr std::uint32_t kDSBufferDescSize = 36;
struct DSBUFFERDESC {
    std::uint32_t dwSize = kDSBufferDescSize;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwBufferBytes = 0;
    std::uint32_t dwReserved = 0;
    WAVEFORMATEX* lpwfxFormat = nullptr;
    GUID guid3DAlgorithm;
};

// Device capabilities (dwSize 96 in the original layout); only the fields the sound library reads.
inline constexpr std::uint32_t kDSCapsSize = 96;
inline constexpr std::uint32_t DSCAPS_PRIMARYMONO = 0x1, DSCAPS_PRIMARYSTEREO = 0x2, DSCAPS_PRIMARY8BIT = 0x4,
                               DSCAPS_PRIMARY16BIT = 0x8, DSCAPS_CONTINUOUSRATE = 0x10,
                               DSCAPS_SECONDARYMONO = 0x100, DSCAPS_SECONDARYSTEREO = 0x200,
                               DSCAPS_SECONDARY8BIT = 0x400, DSCAPS_SECONDARY16BIT = 0x800;
struct DSCAPS {
    std::uint32_t dwSize = kDSCapsSize;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwMinSecondarySampleRate = 0;
    std::uint32_t dwMaxSecondarySampleRate = 0;
    std::uint32_t dwPrimaryBuffers = 0;
    std::uint32_t dwMaxHwMixingAllBuffers = 0;
    std::uint32_t dwMaxHwMixingStaticBuffers = 0;
    std::uint32_t dwMaxHwMixingStreamingBuffers = 0;
};

// Buffer capabilities (dwSize 20 in the original layout).
inline constexpr std::uint32_t kDSBCapsSize = 20;
struct DSBCAPS {
    std::uint32_t dwSize = kDSBCapsSize;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwBufferBytes = 0;
    std::uint32_t dwUnlockTransferRate = 0;
    std::uint32_t dwPlayCpuOverhead = 0;
};

// 3D sound. The device's convention: left-handed, x to the right, y up, z ahead; with the
// listener's front (0, 0, 1) and top (0, 1, 0) a sound at +x is on the right. A 3D buffer's
// gain is 1 within its minimum distance and minimum / distance beyond it (the listener's
// roll-off factor 1), held at the maximum distance, or silent past it when the buffer was
// created with DSBCAPS_MUTE3DATMAXDISTANCE; its pan follows the side component of the direction
// to the sound; a cone scales the gain between its inside and outside angles (360-degree cones
// change nothing). Velocities and the Doppler and distance factors are kept, not used.
struct D3DVECTOR {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
inline constexpr std::uint32_t DS3D_IMMEDIATE = 0, DS3D_DEFERRED = 1;
inline constexpr std::uint32_t DS3DMODE_NORMAL = 0, DS3DMODE_HEADRELATIVE = 1, DS3DMODE_DISABLE = 2;
inline constexpr std::uint32_t kDS3DBufferSize = 64, kDS3DListenerSize = 64;

// A 3D buffer's parameters (dwSize 64 in the original layout).
struct DS3DBUFFER {
    std::uint32_t dwSize = kDS3DBufferSize;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    std::uint32_t dwInsideConeAngle = 360;
    std::uint32_t dwOutsideConeAngle = 360;
    D3DVECTOR vConeOrientation{0.0f, 0.0f, 1.0f};
    std::int32_t lConeOutsideVolume = 0;
    float flMinDistance = 1.0f;
    float flMaxDistance = 1000000000.0f;
    std::uint32_t dwMode = DS3DMODE_NORMAL;
};

// The listener's parameters (dwSize 64 in the original layout).
struct DS3DLISTENER {
    std::uint32_t dwSize = kDS3DListenerSize;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    D3DVECTOR vOrientFront{0.0f, 0.0f, 1.0f};
    D3DVECTOR vOrientTop{0.0f, 1.0f, 0.0f};
    float flDistanceFactor = 1.0f;
    float flRolloffFactor = 1.0f;
    float flDopplerFactor = 1.0f;
};

// A position notification: the event is set when the play cursor reaches the byte offset as it
// plays (not when SetCurrentPosition moves it), and at Play for an offset at the cursor. The
// buffer keeps the event alive while it is listed.
struct DSBPOSITIONNOTIFY {
    std::uint32_t dwOffset = 0;
    std::shared_ptr<Event> hEventNotify;
};

// Reference counting shared by every DirectSound object.
class DSObject {
public:
    DSObject(const DSObject&) = delete;
    DSObject& operator=(const DSObject&) = delete;

    std::uint32_t AddRef();
    // Drops one reference; the object is destroyed with its last. Returns the references left.
    std::uint32_t Release();

protected:
    DSObject();
    virtual ~DSObject();

private:
    std::atomic<std::uint32_t> m_References{1};
};

struct SoundBufferState;
struct SoundDeviceShared;
class IDirectSound;
class IDirectSound3DBuffer;
class IDirectSound3DListener;
class IDirectSoundNotify;

class IDirectSoundBuffer : public DSObject {
public:
    HRESULT GetCaps(DSBCAPS* p_Caps);
    // Play and write cursors in bytes, always on a block boundary. The write cursor runs ahead of
    // the play cursor by what the mixer may already have read (none while stopped).
    HRESULT GetCurrentPosition(std::uint32_t* p_Play, std::uint32_t* p_Write);
    // Copies up to p_Size bytes of the format record; p_Written (may be null) gets the count.
    HRESULT GetFormat(WAVEFORMATEX* p_Format, std::uint32_t p_Size, std::uint32_t* p_Written);
    HRESULT GetVolume(std::int32_t* p_Volume);
    HRESULT GetPan(std::int32_t* p_Pan);
    HRESULT GetFrequency(std::uint32_t* p_Frequency);
    HRESULT GetStatus(std::uint32_t* p_Status);
    // Two regions: from the offset (or the write cursor) to the end, then from the start when the
    // range wraps (the second pointer is null otherwise).
    HRESULT Lock(std::uint32_t p_Offset, std::uint32_t p_Bytes, void** p_Part1, std::uint32_t* p_Size1,
                 void** p_Part2, std::uint32_t* p_Size2, std::uint32_t p_Flags);
    HRESULT Unlock(void* p_Part1, std::uint32_t p_Size1, void* p_Part2, std::uint32_t p_Size2);
    // The primary buffer plays only looping.
    HRESULT Play(std::uint32_t p_Reserved, std::uint32_t p_Priority, std::uint32_t p_Flags);
    // Moves the play cursor to the block holding the offset; past the end is refused.
    HRESULT SetCurrentPosition(std::uint32_t p_Position);
    // The primary buffer's format (needs the priority level or higher).
    HRESULT SetFormat(const WAVEFORMATEX* p_Format);
    // Hundredths of a decibel, -10000 (silence) to 0.
    HRESULT SetVolume(std::int32_t p_Volume);
    // Hundredths of a decibel of attenuation of the other side: -10000 left only, 10000 right only.
    HRESULT SetPan(std::int32_t p_Pan);
    // 100..100000 Hz; 0 restores the rate the buffer was created with.
    HRESULT SetFrequency(std::uint32_t p_Frequency);
    HRESULT Stop();
    HRESULT Restore();
    // The buffer's other interfaces, each holding a reference to the buffer: the 3D controls of
    // a secondary buffer created with DSBCAPS_CTRL3D, the listener of a primary buffer created
    // with it, the notifications of a buffer created with DSBCAPS_CTRLPOSITIONNOTIFY
    // (DSERR_NOINTERFACE otherwise).
    HRESULT Get3DBuffer(IDirectSound3DBuffer** p_Out);
    HRESULT GetListener(IDirectSound3DListener** p_Out);
    HRESULT GetNotify(IDirectSoundNotify** p_Out);

    SoundBufferState& State() { return *m_State; }

private:
    friend class IDirectSound;
    explicit IDirectSoundBuffer(SoundBufferState* p_State);
    ~IDirectSoundBuffer() override;
    SoundBufferState* m_State;
};

class IDirectSound : public DSObject {
public:
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* p_Desc, IDirectSoundBuffer** p_Out, void* p_Outer);
    HRESULT GetCaps(DSCAPS* p_Caps);
    // A buffer over the same memory, with its own cursor and play state and the original's
    // volume, pan and frequency.
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* p_Original, IDirectSoundBuffer** p_Out);
    HRESULT SetCooperativeLevel(HWND p_Window, std::uint32_t p_Level);
    HRESULT GetSpeakerConfig(std::uint32_t* p_Config);

    std::uint32_t CooperativeLevel() const;
    // The primary buffer's format, as last set (22050 Hz, 16 bits, stereo until then).
    WAVEFORMATEX PrimaryFormat() const;

private:
    friend HRESULT DirectSoundCreate(const GUID* p_Device, IDirectSound** p_Out, void* p_Outer);
    explicit IDirectSound(std::size_t p_Device);
    ~IDirectSound() override;
    std::shared_ptr<SoundDeviceShared> m_Shared;
};

class IDirectSound3DBuffer : public DSObject {
public:
    HRESULT GetAllParameters(DS3DBUFFER* p_Params);
    // Immediate parameters apply at once; deferred ones wait for the listener's
    // CommitDeferredSettings. Angles above 360, an inside angle above the outside one, a
    // negative distance or a maximum below the minimum are refused.
    HRESULT SetAllParameters(const DS3DBUFFER* p_Params, std::uint32_t p_Apply);

private:
    friend class IDirectSoundBuffer;
    explicit IDirectSound3DBuffer(IDirectSoundBuffer* p_Buffer);
    ~IDirectSound3DBuffer() override;
    IDirectSoundBuffer* m_Buffer;
};

class IDirectSound3DListener : public DSObject {
public:
    HRESULT GetAllParameters(DS3DLISTENER* p_Params);
    // A front or top of zero length, or a front parallel to the top, is refused.
    HRESULT SetAllParameters(const DS3DLISTENER* p_Params, std::uint32_t p_Apply);
    // Applies the deferred listener and 3D buffer parameters of the device.
    HRESULT CommitDeferredSettings();

private:
    friend class IDirectSoundBuffer;
    explicit IDirectSound3DListener(IDirectSoundBuffer* p_Primary);
    ~IDirectSound3DListener() override;
    IDirectSoundBuffer* m_Primary;
};

class IDirectSoundNotify : public DSObject {
public:
    // Replaces the buffer's positions (0 clears them); the buffer must be stopped. Offsets past
    // the buffer or missing events are refused.
    HRESULT SetNotificationPositions(std::uint32_t p_Count, const DSBPOSITIONNOTIFY* p_Positions);

private:
    friend class IDirectSoundBuffer;
    explicit IDirectSoundNotify(IDirectSoundBuffer* p_Buffer);
    ~IDirectSoundNotify() override;
    IDirectSoundBuffer* m_Buffer;
};

// Enumeration callback: answers nonzero to go on.
using DSEnumCallback = int (*)(GUID* p_Guid, const char* p_Description, const char* p_Module,
                               void* p_Context);
// Reports the offered devices in order; the system's primary driver has a null GUID.
HRESULT DirectSoundEnumerate(DSEnumCallback p_Callback, void* p_Context);
// The DirectSound object of a device (null GUID: the primary driver); DSERR_NODRIVER for an
// unknown GUID or a device that cannot be created.
HRESULT DirectSoundCreate(const GUID* p_Device, IDirectSound** p_Out, void* p_Outer);

// A device the stand-in offers. By default one: the primary sound driver, with no hardware
// mixing. The setting KELMORA_SOUND_DEVICE ("none": no device; "broken": one that cannot be
// created) and KELMORA_SOUND_HWMIXING ("all,streaming": the two hardware-mixing maxima) change it.
struct DSDeviceEntry {
    std::optional<GUID> guid;
    std::string description;
    std::string module;
    bool creatable = true;
    std::uint32_t maxHwMixingAllBuffers = 0;
    std::uint32_t maxHwMixingStreamingBuffers = 0;
};

// The output's format.
inline constexpr std::uint32_t kMixRate = 22050;
inline constexpr std::uint32_t kMixChannels = 2;

} // namespace platform

// The DirectSound stand-in's objects: devices, the DirectSound object and its buffers.
#include "platform/dsound.h"

#include "platform/dsound_mixer.h"
#include "platform/dsound_testing.h"
#include "platform/fault_injection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

// The devices the settings offer.
std::vector<DSDeviceEntry> DevicesFromSettings() {
    // The default list holds one entry with no GUID, so a DirectSoundCreate with a null GUID finds
    // it at index 0. It is creatable and has zero hardware-mixing maxima unless the settings below
    // change that.
    DSDeviceEntry primary;
    primary.description = "Primary Sound Driver";
    const char* device = std::getenv("KELMORA_SOUND_DEVICE");
    // "none" gives an empty list: enumeration then reports nothing, and every DirectSoundCreate
    // answers DSERR_NODRIVER. An unset variable, or any other value, keeps the device.
    if (device && std::strcmp(device, "none") == 0) return {};
    // "broken" keeps the device listed but makes DirectSoundCreate on it answer DSERR_NODRIVER.
    if (device && std::strcmp(device, "broken") == 0) primary.creatable = false;
    if (const char* mixing = std::getenv("KELMORA_SOUND_HWMIXING")) {
        unsigned all = 0, streaming = 0;
        // Both numbers must parse: "8,4" sets 8 and 4. A lone number or malformed text leaves both
        // at zero, and with an all-buffers maximum of zero, buffers created without a location go
        // to software.
        if (std::sscanf(mixing, "%u,%u", &all, &streaming) == 2) {
            primary.maxHwMixingAllBuffers = all;
            primary.maxHwMixingStreamingBuffers = streaming;
        }
    }
    return {primary};
}

// Process-wide state used by every object. The device list is guarded by the mutex. The live
// counters are atomic, so constructors and destructors change them without taking any lock.
struct StandIn {
    // Guards only the device list; the other members are used here without it.
    std::mutex mutex; // devices
    FaultTable<DSCall, HRESULT, DS_OK> failures;
    std::vector<DSDeviceEntry> devices = DevicesFromSettings();
    std::atomic<std::size_t> liveObjects{0};
    std::atomic<std::size_t> liveDevices{0};
};

// Built on first use and never destroyed, so that objects released at exit still find it.
StandIn& Global() {
    // A function-local static is initialised once even when several threads call this first.
    static StandIn* const standIn = new StandIn;
    return *standIn;
}

// Each public call asks this before doing its work. DS_OK lets the call go on; any other value
// becomes the call's result unchanged.
HRESULT Injected(DSCall p_Call) {
    return Global().failures.Next(p_Call);
}

// Accepts PCM only: 1 or 2 channels, 8 or 16 bits, a rate inside the limits, and matching derived
// fields. 16-bit stereo at 22050 Hz must give nBlockAlign 4 and nAvgBytesPerSec 88200. 8-bit mono
// at 11025 Hz must give 1 and 11025. A mismatch is refused, not corrected.
bool ValidPcm(const WAVEFORMATEX& p_Format) {
    if (p_Format.wFormatTag != WAVE_FORMAT_PCM) return false;
    if (p_Format.nChannels != 1 && p_Format.nChannels != 2) return false;
    if (p_Format.wBitsPerSample != 8 && p_Format.wBitsPerSample != 16) return false;
    if (p_Format.nSamplesPerSec < DSBFREQUENCY_MIN || p_Format.nSamplesPerSec > DSBFREQUENCY_MAX)
        return false;
    const std::uint32_t align = p_Format.nChannels * (p_Format.wBitsPerSample / 8u);
    // The rate times the alignment is at most 100000 × 4 = 400000, so the product cannot overflow.
    return p_Format.nBlockAlign == align && p_Format.nAvgBytesPerSec == p_Format.nSamplesPerSec * align;
}

// Block alignment 4 is kMixChannels (2) times 2 bytes per 16-bit sample, so 22050 Hz gives 88200
// bytes per second. These literals agree with the constants only while the channel count stays 2.
WAVEFORMATEX OutputFormat() {
    // The default member initialisers leave cbSize at 0.
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = kMixChannels;
    format.nSamplesPerSec = kMixRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = kMixRate * 4;
    return format;
}

// What the write cursor runs ahead of the play cursor while playing: the source frames of one
// 10 ms mixing step, less than the whole buffer.
std::uint32_t WriteLeadBytes(const SoundBufferState& p_State) {
    // Rounds up to whole frames: 22050 Hz gives (22050 + 99) / 100 = 221 frames, and 100 Hz gives
    // 1. The cap at half the buffer keeps the lead short: a 256-frame buffer at 44100 Hz gives
    // min(441, 128) = 128 frames, or 512 bytes with block 4. It uses the current frequency, so
    // SetFrequency changes the lead.
    const std::uint32_t frames = (p_State.frequency + 99) / 100;
    return std::min(frames, p_State.frames / 2) * p_State.format.nBlockAlign;
}

// DirectSoundResultName searches this linearly. The codes are distinct, so each has exactly one
// name.
constexpr struct {
    HRESULT code;
    const char* name;
} kResultNames[] = {
    {DS_OK, "DS_OK"},
    {DSERR_GENERIC, "DSERR_GENERIC"},
    {DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM"},
    {DSERR_OUTOFMEMORY, "DSERR_OUTOFMEMORY"},
    {DSERR_UNSUPPORTED, "DSERR_UNSUPPORTED"},
    {DSERR_NOINTERFACE, "DSERR_NOINTERFACE"},
    {DSERR_ALLOCATED, "DSERR_ALLOCATED"},
    {DSERR_CONTROLUNAVAIL, "DSERR_CONTROLUNAVAIL"},
    {DSERR_INVALIDCALL, "DSERR_INVALIDCALL"},
    {DSERR_PRIOLEVELNEEDED, "DSERR_PRIOLEVELNEEDED"},
    {DSERR_BADFORMAT, "DSERR_BADFORMAT"},
    {DSERR_NODRIVER, "DSERR_NODRIVER"},
    {DSERR_BUFFERLOST, "DSERR_BUFFERLOST"},
    {DSERR_UNINITIALIZED, "DSERR_UNINITIALIZED"},
};

} // namespace

// Gives code outside this unit's anonymous namespace the same per-call failure table the checks
// here use.
HRESULT InjectedFailure(DSCall p_Call) {
    return Injected(p_Call);
}

const char* DirectSoundResultName(HRESULT p_Result) {
    for (const auto& row : kResultNames)
        if (row.code == p_Result) return row.name;
    return "unknown";
}

// --- Reference counting ----------------------------------------------------------------------

DSObject::DSObject() {
    // Counts live objects of every kind; LiveDirectSoundObjects reads this count.
    ++Global().liveObjects;
}
DSObject::~DSObject() {
    --Global().liveObjects;
}

// The counter starts at 1, so a new object already carries the reference handed to its receiver.
// Returns the new count.
std::uint32_t DSObject::AddRef() {
    return ++m_References;
}

// The decrement is atomic, so only one caller sees zero and deletes. After a call that returns 0,
// the object must not be touched.
std::uint32_t DSObject::Release() {
    const std::uint32_t left = --m_References;
    // The virtual destructor runs, so a buffer unregisters itself from the mixer and a device
    // releases its hold on the output.
    if (left == 0) delete this;
    return left;
}

// --- Stand-in control ------------------------------------------------------------------------

void FailDirectSoundCall(DSCall p_Call, HRESULT p_Result, std::uint32_t p_Skip, std::uint32_t p_Times) {
    Global().failures.Fail(p_Call, p_Result, p_Skip, p_Times);
}

// Existing IDirectSound objects keep their index. Their GetCaps and CreateSoundBuffer then read
// whatever entry now sits there, or defaults when the index is past the new list's end.
void SetDirectSoundDevices(std::vector<DSDeviceEntry> p_Devices) {
    StandIn& g = Global();
    std::lock_guard lock(g.mutex);
    g.devices = std::move(p_Devices);
}

// Restores the defaults: clears queued failures, rereads the devices from the environment, turns
// hand mixing off and passes 0 to capture. Live objects and the counters are left as they are.
void ResetDirectSoundStandIn() {
    {
        StandIn& g = Global();
        g.failures.Clear();
        std::lock_guard lock(g.mutex);
        // The inner braces release the device mutex before the two calls below.
        g.devices = DevicesFromSettings();
    }
    SetDirectSoundHandMixing(false);
    CaptureDirectSoundOutput(0);
}

std::size_t LiveDirectSoundObjects() {
    return Global().liveObjects.load();
}

// --- Enumeration and creation ----------------------------------------------------------------

HRESULT DirectSoundEnumerate(DSEnumCallback p_Callback, void* p_Context) {
    // The callback is checked before the failure table is consulted, so a refused call does not
    // reach a queued failure. The same order holds in the other calls here.
    if (!p_Callback) return DSERR_INVALIDPARAM;
    if (HRESULT hr = Injected(DSCall::DirectSoundEnumerate); hr != DS_OK) return hr;
    // The list is copied under the lock and the callbacks run without it. A callback may therefore
    // call DirectSoundCreate or SetDirectSoundDevices, which take this non-recursive mutex,
    // without deadlocking.
    std::vector<DSDeviceEntry> devices;
    {
        StandIn& g = Global();
        std::lock_guard lock(g.mutex);
        devices = g.devices;
    }
    for (DSDeviceEntry& device : devices) {
        // An entry without a GUID is reported as null, the primary-driver convention. The pointer
        // points into the local copy and is valid only for the duration of the callback.
        GUID* guid = device.guid ? &*device.guid : nullptr;
        // A zero answer stops enumeration. DS_OK is returned either way, even for an empty list.
        if (!p_Callback(guid, device.description.c_str(), device.module.c_str(), p_Context)) break;
    }
    return DS_OK;
}

HRESULT DirectSoundCreate(const GUID* p_Device, IDirectSound** p_Out, void* p_Outer) {
    if (!p_Out) return DSERR_INVALIDPARAM;
    *p_Out = nullptr;
    if (p_Outer) return DSERR_INVALIDPARAM;
    if (HRESULT hr = Injected(DSCall::DirectSoundCreate); hr != DS_OK) return hr;
    StandIn& g = Global();
    // The lock is held across both the search and the construction, so the index stored refers to
    // the list that was searched.
    std::lock_guard lock(g.mutex);
    for (std::size_t i = 0; i < g.devices.size(); ++i) {
        const DSDeviceEntry& device = g.devices[i];
        // A null GUID names the primary driver: the first device offered.
        const bool match = p_Device ? device.guid && *device.guid == *p_Device : i == 0;
        if (!match) continue;
        // The first match decides; a later entry with the same GUID is never reached.
        if (!device.creatable) return DSERR_NODRIVER;
        *p_Out = new IDirectSound(i);
        return DS_OK;
    }
    return DSERR_NODRIVER;
}

// --- The DirectSound object ------------------------------------------------------------------

IDirectSound::IDirectSound(std::size_t p_Device) : m_Shared(std::make_shared<SoundDeviceShared>()) {
    // Each object gets its own SoundDeviceShared. Buffers hold this shared pointer, so the device
    // state outlives the IDirectSound for as long as any of its buffers lives.
    m_Shared->device = p_Device;
    m_Shared->primaryFormat = OutputFormat();
    ++Global().liveDevices;
    // Paired with ReleaseSoundOutput in the destructor: one hold per live device object.
    HoldSoundOutput();
}

IDirectSound::~IDirectSound() {
    --Global().liveDevices;
    ReleaseSoundOutput();
}

// The device's level, primary format and primary pointer are read and written under the mixer
// mutex.
std::uint32_t IDirectSound::CooperativeLevel() const {
    std::lock_guard lock(MixerMutex());
    return m_Shared->level;
}

WAVEFORMATEX IDirectSound::PrimaryFormat() const {
    std::lock_guard lock(MixerMutex());
    return m_Shared->primaryFormat;
}

HRESULT IDirectSound::GetCaps(DSCAPS* p_Caps) {
    // dwSize must be exactly 96.
    if (!p_Caps || p_Caps->dwSize != kDSCapsSize) return DSERR_INVALIDPARAM;
    if (HRESULT hr = Injected(DSCall::GetCaps); hr != DS_OK) return hr;
    // If SetDirectSoundDevices has since dropped this index, the default entry stays, and zero
    // hardware mixing is reported.
    DSDeviceEntry device;
    {
        StandIn& g = Global();
        std::lock_guard lock(g.mutex);
        if (m_Shared->device < g.devices.size()) device = g.devices[m_Shared->device];
    }
    *p_Caps = DSCAPS{};
    p_Caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                      DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                      DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
    p_Caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    p_Caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    p_Caps->dwPrimaryBuffers = 1;
    p_Caps->dwMaxHwMixingAllBuffers = device.maxHwMixingAllBuffers;
    // The static-buffer maximum is reported equal to the all-buffers maximum.
    p_Caps->dwMaxHwMixingStaticBuffers = device.maxHwMixingAllBuffers;
    p_Caps->dwMaxHwMixingStreamingBuffers = device.maxHwMixingStreamingBuffers;
    return DS_OK;
}

HRESULT IDirectSound::GetSpeakerConfig(std::uint32_t* p_Config) {
    if (!p_Config) return DSERR_INVALIDPARAM;
    if (HRESULT hr = Injected(DSCall::GetSpeakerConfig); hr != DS_OK) return hr;
    *p_Config = DSSPEAKER_STEREO;
    return DS_OK;
}

HRESULT IDirectSound::SetCooperativeLevel(HWND p_Window, std::uint32_t p_Level) {
    // The level must be 1 to 4; the window is checked only for null.
    if (!p_Window || p_Level < DSSCL_NORMAL || p_Level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    if (HRESULT hr = Injected(DSCall::SetCooperativeLevel); hr != DS_OK) return hr;
    std::lock_guard lock(MixerMutex());
    m_Shared->level = p_Level;
    return DS_OK;
}

HRESULT IDirectSound::CreateSoundBuffer(const DSBUFFERDESC* p_Desc, IDirectSoundBuffer** p_Out,
                                        void* p_Outer) {
    if (!p_Out) return DSERR_INVALIDPARAM;
    *p_Out = nullptr;
    if (!p_Desc || p_Desc->dwSize != kDSBufferDescSize || p_Outer) return DSERR_INVALIDPARAM;
    const std::uint32_t flags = p_Desc->dwFlags;
    if ((flags & DSBCAPS_LOCHARDWARE) && (flags & DSBCAPS_LOCSOFTWARE)) return DSERR_INVALIDPARAM;
    if (flags & DSBCAPS_PRIMARYBUFFER) {
        // Primary descriptions carry no size or format and may not ask for frequency control or
        // notifications. Secondary ones need a valid PCM format and a size in whole blocks within
        // the limits: with block 4, 4096 bytes is accepted but 4098 is not.
        if (p_Desc->dwBufferBytes != 0 || p_Desc->lpwfxFormat) return DSERR_INVALIDPARAM;
        if (flags & (DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPOSITIONNOTIFY)) return DSERR_INVALIDPARAM;
    } else {
        if (!p_Desc->lpwfxFormat) return DSERR_INVALIDPARAM;
        if (!ValidPcm(*p_Desc->lpwfxFormat)) return DSERR_BADFORMAT;
        if (p_Desc->dwBufferBytes < DSBSIZE_MIN || p_Desc->dwBufferBytes > DSBSIZE_MAX ||
            p_Desc->dwBufferBytes % p_Desc->lpwfxFormat->nBlockAlign != 0)
            return DSERR_INVALIDPARAM;
    }
    // Validation comes first, so a malformed description never consumes a queued failure.
    if (HRESULT hr = Injected(DSCall::CreateSoundBuffer); hr != DS_OK) return hr;

    // Each device has one primary buffer. A second request returns the same object with one more
    // reference, and each receiver releases its own.
    if (flags & DSBCAPS_PRIMARYBUFFER) {
        std::lock_guard lock(MixerMutex());
        if (m_Shared->primary) {
            m_Shared->primary->AddRef();
            *p_Out = m_Shared->primary;
            return DS_OK;
        }
        auto* state = new SoundBufferState;
        state->device = m_Shared;
        state->primary = true;
        // The primary buffer is always reported as hardware, whatever location was asked for.
        state->flags = flags | DSBCAPS_LOCHARDWARE;
        state->format = m_Shared->primaryFormat;
        // The output's own ring: a tenth of a second.
        state->bytes = kMixRate / 10 * 4;
        // 2205 frames of 4 bytes, or 8820 bytes. SetFormat changes only the device's
        // primaryFormat, not these sizes.
        state->frames = kMixRate / 10;
        state->creationRate = kMixRate;
        state->frequency = kMixRate;
        // The device keeps a raw pointer and no reference. The buffer's destructor clears it, so
        // the primary buffer lives only while its receivers hold references.
        m_Shared->primary = new IDirectSoundBuffer(state);
        *p_Out = m_Shared->primary;
        return DS_OK;
    }

    auto* state = new SoundBufferState;
    state->device = m_Shared;
    state->format = *p_Desc->lpwfxFormat;
    // Whatever cbSize the caller gave is dropped; GetFormat reports 0.
    state->format.cbSize = 0;
    state->bytes = p_Desc->dwBufferBytes;
    // The division is exact because the size was validated as whole blocks: 4096 / 4 = 1024
    // frames.
    state->frames = p_Desc->dwBufferBytes / state->format.nBlockAlign;
    state->creationRate = state->format.nSamplesPerSec;
    state->frequency = state->creationRate;
    // Where the buffer lives: as asked, else in "hardware" while the device claims to mix there.
    std::uint32_t location = flags & (DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE);
    if (!location) {
        StandIn& g = Global();
        std::lock_guard lock(g.mutex);
        // An index past the list counts as no hardware mixing, so the buffer goes to software.
        const bool hardware =
            m_Shared->device < g.devices.size() && g.devices[m_Shared->device].maxHwMixingAllBuffers > 0;
        location = hardware ? DSBCAPS_LOCHARDWARE : DSBCAPS_LOCSOFTWARE;
    }
    state->flags = (flags & ~(DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE)) | location;
    // The buffer starts filled with silence: 0x80 for unsigned 8-bit samples, 0 for signed 16-bit
    // ones. The memory is shared so that duplicates can point at it.
    state->memory = std::make_shared<std::vector<std::uint8_t>>(p_Desc->dwBufferBytes,
                                                                state->format.wBitsPerSample == 8 ? 0x80 : 0);
    auto* buffer = new IDirectSoundBuffer(state);
    // The buffer is constructed before the mixer lock is taken. Its gains are computed and it is
    // registered under one hold of the lock, so a registered buffer already has its gains.
    std::lock_guard lock(MixerMutex());
    ComputeGains(*state);
    RegisterSoundBuffer(state);
    *p_Out = buffer;
    return DS_OK;
}

HRESULT IDirectSound::DuplicateSoundBuffer(IDirectSoundBuffer* p_Original, IDirectSoundBuffer** p_Out) {
    if (!p_Out) return DSERR_INVALIDPARAM;
    *p_Out = nullptr;
    if (!p_Original) return DSERR_INVALIDPARAM;
    // The primary buffer cannot be duplicated; this is checked before the failure table.
    if (p_Original->State().primary) return DSERR_INVALIDCALL;
    if (HRESULT hr = Injected(DSCall::DuplicateSoundBuffer); hr != DS_OK) return hr;
    // The lock is taken before the original is read, so its volume, pan, frequency and 3D values
    // come from one consistent moment.
    std::lock_guard lock(MixerMutex());
    const SoundBufferState& original = p_Original->State();
    auto* state = new SoundBufferState;
    state->device = m_Shared;
    // The memory is shared, so data written through either buffer's Lock shows in both. Position,
    // play state, loss and notifications are not copied.
    state->memory = original.memory;
    state->format = original.format;
    state->flags = original.flags;
    state->bytes = original.bytes;
    state->frames = original.frames;
    state->creationRate = original.creationRate;
    state->frequency = original.frequency;
    state->volume = original.volume;
    state->pan = original.pan;
    state->params3D = original.params3D;
    ComputeGains(*state);
    RegisterSoundBuffer(state);
    *p_Out = new IDirectSoundBuffer(state);
    return DS_OK;
}

// --- Buffers ---------------------------------------------------------------------------------

IDirectSoundBuffer::IDirectSoundBuffer(SoundBufferState* p_State) : m_State(p_State) {}

IDirectSoundBuffer::~IDirectSoundBuffer() {
    // Freed under the mixer lock so the mixer is not reading the state meanwhile. The primary
    // buffer was never registered; the device forgets it only if it is still the device's primary.
    std::lock_guard lock(MixerMutex());
    if (m_State->primary) {
        if (m_State->device->primary == this) m_State->device->primary = nullptr;
    } else {
        UnregisterSoundBuffer(m_State);
    }
    // The sample memory is freed only with the last state that shares it.
    delete m_State;
}

HRESULT IDirectSoundBuffer::GetCaps(DSBCAPS* p_Caps) {
    if (!p_Caps || p_Caps->dwSize != kDSBCapsSize) return DSERR_INVALIDPARAM;
    if (HRESULT hr = Injected(DSCall::BufferGetCaps); hr != DS_OK) return hr;
    // The flags include the location resolved at creation.
    p_Caps->dwFlags = m_State->flags;
    p_Caps->dwBufferBytes = m_State->bytes;
    p_Caps->dwUnlockTransferRate = 0;
    p_Caps->dwPlayCpuOverhead = 0;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(std::uint32_t* p_Play, std::uint32_t* p_Write) {
    if (!p_Play && !p_Write) return DSERR_INVALIDPARAM;
    if (HRESULT hr = Injected(DSCall::GetCurrentPosition); hr != DS_OK) return hr;
    std::lock_guard lock(MixerMutex());
    CatchUpSoundOutputLocked();
    const SoundBufferState& s = *m_State;
    const std::uint32_t play =
        s.primary ? 0 : static_cast<std::uint32_t>(s.position >> 32) * s.format.nBlockAlign;
    // The lead wraps around the buffer end: play 8000 plus a lead of 884 in an 8820-byte buffer
    // gives 64. When stopped, the write cursor equals the play cursor.
    const std::uint32_t write = s.playing && !s.primary ? (play + WriteLeadBytes(s)) % s.bytes : play;
    if (p_Play) *p_Play = play;
    if (p_Write) *p_Write = write;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFormat(WAVEFORMATEX* p_Format, std::uint32_t p_Size,
                                      std::uint32_t* p_Written) {
    if (!p_Format && !p_Written) return DSERR_INVALIDPARAM;
    if (HRESULT hr = Injected(DSCall::GetFormat); hr != DS_OK) return hr;
    WAVEFORMATEX format;
    {
        std::lock_guard lock(MixerMutex());
        format = m_State->primary ? m_State->device->primaryFormat : m_State->format;
    }
    // A smaller p_Size gets a truncated record. p_Written gets the bytes copied when a record was
    // given, or the full size when only the size was asked for.
    const std::uint32_t size = std::min<std::uint32_t>(p_Size, sizeof(WAVEFORMATEX));
    if (p_Format) std::memcpy(p_Format, &format, size);
    if (p_Written) *p_Written = p_Format ? size : static_cast<std::uint32_t>(sizeof(WAVEFORMATEX));
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(std::int32_t* p_Volume) {
    if (!p_Volume) return DSERR_INVALIDPARAM;
    // Getters consult no failure table. The flags are read without the lock because nothing here
    // changes them after creation.
    if (!(m_State->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard lock(MixerMutex());
    *p_Volume = m_State->volume;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetPan(std::int32_t* p_Pan) {
    if (!p_Pan) return DSERR_INVALIDPARAM;
    if (!(m_State->flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard lock(MixerMutex());
    *p_Pan = m_State->pan;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFrequency(std::uint32_t* p_Frequency) {
    if (!p_Frequency) return DSERR_INVALIDPARAM;
    if (!(m_State->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard lock(MixerMutex());
    *p_Frequency = m_State->frequency;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetStatus(std::uint32_t* p_Status) {
    if (!p_Status) return DSERR_INVALIDPARAM;
    if (HRESULT hr = Injected(DSCall::GetStatus); hr != DS_OK) return hr;
    std::lock_guard lock(MixerMutex());
    CatchUpSoundOutputLocked();
    std::uint32_t status = 0;
    if (m_State->playing) status |= DSBSTATUS_PLAYING;
    // Looping is reported only while the buffer is playing.
    if (m_State->playing && m_State->looping) status |= DSBSTATUS_LOOPING;
    if (m_State->lost) status |= DSBSTATUS_BUFFERLOST;
    *p_Status = status;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Lock(std::uint32_t p_Offset, std::uint32_t p_Bytes, void** p_Part1,
                                 std::uint32_t* p_Size1, void** p_Part2, std::uint32_t* p_Size2,
                                 std::uint32_t p_Flags) {
    // Every output is cleared first, so each failure leaves null pointers and zero sizes.
    if (!p_Part1 || !p_Size1) return DSERR_INVALIDPARAM;
    *p_Part1 = nullptr;
    *p_Size1 = 0;
    if (p_Part2) *p_Part2 = nullptr;
    if (p_Size2) *p_Size2 = 0;
    if (m_State->primary) return DSERR_PRIOLEVELNEEDED;
    if (HRESULT hr = Injected(DSCall::Lock); hr != DS_OK) return hr;
    std::uint32_t offset = p_Offset;
    std::uint32_t bytes = p_Bytes;
    {
        std::lock_guard lock(MixerMutex());
        CatchUpSoundOutputLocked();
        const SoundBufferState& s = *m_State;
        // The cursor is read under the lock, and the lock is released before the pointers are
        // handed out. With DSBLOCK_FROMWRITECURSOR, p_Offset is ignored.
        if (s.lost) return DSERR_BUFFERLOST;
        if (p_Flags & DSBLOCK_FROMWRITECURSOR) {
            const std::uint32_t play = static_cast<std::uint32_t>(s.position >> 32) * s.format.nBlockAlign;
            offset = s.playing ? (play + WriteLeadBytes(s)) % s.bytes : play;
        }
    }
    // With a nonzero offset, the entire-buffer range wraps and needs the second pointer pair.
    if (p_Flags & DSBLOCK_ENTIREBUFFER) bytes = m_State->bytes;
    if (offset >= m_State->bytes || bytes == 0 || bytes > m_State->bytes) return DSERR_INVALIDPARAM;
    // Lock 2000 bytes at offset 8000 of 8820: the first region is 820 bytes at 8000, the second
    // 1180 bytes at the start.
    const std::uint32_t first = std::min(bytes, m_State->bytes - offset);
    if (first < bytes && (!p_Part2 || !p_Size2)) return DSERR_INVALIDPARAM;
    std::uint8_t* memory = m_State->memory->data();
    *p_Part1 = memory + offset;
    *p_Size1 = first;
    if (first < bytes) {
        *p_Part2 = memory;
        *p_Size2 = bytes - first;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void* p_Part1, std::uint32_t p_Size1, void* p_Part2,
                                   std::uint32_t p_Size2) {
    if (m_State->primary) return DSERR_INVALIDCALL;
    const std::uint8_t* begin = m_State->memory->data();
    const std::uint8_t* end = begin + m_State->bytes;
    // Each region must start inside the memory and end by its end; a null pointer is allowed only
    // with size 0. Nothing is copied: Lock pointed straight into the memory, so the data is
    // already in place.
    const auto inside = [&](void* p_Part, std::uint32_t p_Size) {
        if (!p_Part) return p_Size == 0;
        const auto* part = static_cast<const std::uint8_t*>(p_Part);
        return part >= begin && part < end && p_Size <= static_cast<std::uint32_t>(end - part);
    };
    if (!p_Part1 || !inside(p_Part1, p_Size1) || !inside(p_Part2, p_Size2)) return DSERR_INVALIDPARAM;
    if (HRESULT hr = Injected(DSCall::Unlock); hr != DS_OK) return hr;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Play(std::uint32_t p_Reserved, std::uint32_t p_Priority, std::uint32_t p_Flags) {
    if (p_Reserved != 0 || p_Priority != 0) return DSERR_INVALIDPARAM;
    // The primary buffer must be played looping.
    if (m_State->primary && !(p_Flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
    if (HRESULT hr = Injected(DSCall::Play); hr != DS_OK) return hr;
    {
        std::lock_guard lock(MixerMutex());
        CatchUpSoundOutputLocked();
        if (m_State->lost) return DSERR_BUFFERLOST;
        // Play on a playing buffer only updates looping. Start notifications fire only when a
        // stopped buffer starts.
        const bool starting = !m_State->playing;
        m_State->playing = true;
        m_State->looping = (p_Flags & DSBPLAY_LOOPING) != 0;
        if (starting) SignalStartPositions(*m_State);
        if (!m_State->positions.empty()) WakeSoundOutputLocked();
    }
    // Called after the mixer lock is released, and only for secondary buffers.
    if (!m_State->primary) EnsureSoundOutput();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(std::uint32_t p_Position) {
    if (m_State->primary) return DSERR_INVALIDCALL;
    if (p_Position >= m_State->bytes) return DSERR_INVALIDPARAM;
    if (HRESULT hr = Injected(DSCall::SetCurrentPosition); hr != DS_OK) return hr;
    std::lock_guard lock(MixerMutex());
    CatchUpSoundOutputLocked();
    WakeSoundOutputLocked();
    // The position is rounded down to a block: byte 1203 with block 4 gives frame 300 and the
    // lower half of position is zeroed. No notifications are signalled here.
    m_State->position = static_cast<std::uint64_t>(p_Position / m_State->format.nBlockAlign) << 32;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX* p_Format) {
    if (!m_State->primary) return DSERR_INVALIDCALL;
    if (!p_Format) return DSERR_INVALIDPARAM;
    if (!ValidPcm(*p_Format)) return DSERR_BADFORMAT;
    if (HRESULT hr = Injected(DSCall::SetFormat); hr != DS_OK) return hr;
    std::lock_guard lock(MixerMutex());
    // The format check runs before the failure table, but the level check runs after it, under the
    // lock, because the level is shared with SetCooperativeLevel.
    if (m_State->device->level < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    m_State->device->primaryFormat = *p_Format;
    m_State->device->primaryFormat.cbSize = 0;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(std::int32_t p_Volume) {
    if (!(m_State->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (p_Volume < DSBVOLUME_MIN || p_Volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    if (HRESULT hr = Injected(DSCall::SetVolume); hr != DS_OK) return hr;
    std::lock_guard lock(MixerMutex());
    CatchUpSoundOutputLocked();
    m_State->volume = p_Volume;
    // Gains are recomputed under the same lock that changes the volume, so the mixer never pairs a
    // new volume with old gains.
    ComputeGains(*m_State);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetPan(std::int32_t p_Pan) {
    if (!(m_State->flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (p_Pan < DSBPAN_LEFT || p_Pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    if (HRESULT hr = Injected(DSCall::SetPan); hr != DS_OK) return hr;
    std::lock_guard lock(MixerMutex());
    CatchUpSoundOutputLocked();
    m_State->pan = p_Pan;
    ComputeGains(*m_State);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFrequency(std::uint32_t p_Frequency) {
    if (!(m_State->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    if (p_Frequency != DSBFREQUENCY_ORIGINAL &&
        (p_Frequency < DSBFREQUENCY_MIN || p_Frequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    if (HRESULT hr = Injected(DSCall::SetFrequency); hr != DS_OK) return hr;
    std::lock_guard lock(MixerMutex());
    CatchUpSoundOutputLocked();
    WakeSoundOutputLocked();
    // 0 restores creationRate, the format's rate at creation: 11025 for an 11025 Hz buffer,
    // whatever rate was set since.
    m_State->frequency = p_Frequency == DSBFREQUENCY_ORIGINAL ? m_State->creationRate : p_Frequency;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop() {
    if (HRESULT hr = Injected(DSCall::Stop); hr != DS_OK) return hr;
    std::lock_guard lock(MixerMutex());
    CatchUpSoundOutputLocked();
    // The position is kept, so a later Play resumes from it. The looping flag also stays but is
    // reported only while playing.
    m_State->playing = false;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Restore() {
    if (HRESULT hr = Injected(DSCall::Restore); hr != DS_OK) return hr;
    std::lock_guard lock(MixerMutex());
    CatchUpSoundOutputLocked();
    // The primary buffer's state gets no memory here, hence the check before filling.
    if (m_State->lost && m_State->memory) {
        // A lost buffer's contents are gone: the owner writes them again after the restore.
        std::fill(m_State->memory->begin(), m_State->memory->end(),
                  m_State->format.wBitsPerSample == 8 ? 0x80 : 0);
    }
    // Cleared unconditionally; on a buffer that is not lost, Restore only catches up the output.
    m_State->lost = false;
    return DS_OK;
}

} // namespace platform

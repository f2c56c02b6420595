// The sound manager: start-up, devices, opening and closing a device, shut-down and tracing.
#include "media/sound/soundmanager.h"

#include "framework/debugstream.h"
#include "media/sound/filelayer.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/version_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace platform;

namespace {

// Init points m_Banner at this text.
constexpr const char* kBanner = "Sound library 109007";
// Trace's line buffer is one byte longer than this. vsnprintf then writes at most 4095 characters
// plus a terminator, which leaves room for the appended newline and a new terminator.
constexpr std::size_t kTraceBytes = 4096;

} // namespace

// Reset runs first so every device, pool and listener field starts in its no-device state. A
// failure to install the file procedure does not abort construction; it is only recorded in the
// error pair, which the caller reads with GetErrorCode.
CSoundManager::CSoundManager() {
    Reset();
    m_PoolBudget = 2 * 1024 * 1024;
    m_Banner = nullptr;
    m_Trace = 0;
    SMXSetFileLayer(nullptr);
    if (!InstallFileProc()) Fail(SMXERR_FILE_PROC, 1);
}

CSoundManager::~CSoundManager() {
    // A manager left open at exit gives its DirectSound objects back.
    if (m_DeviceOpen) CloseDevice();
}

// Always answers false, so a caller can record the error and leave in one step with "return
// Fail(...)".
bool CSoundManager::Fail(std::int32_t p_Code, std::int32_t p_Detail) {
    m_ErrorCode = p_Code;
    m_ErrorDetail = p_Detail;
    return false;
}

void CSoundManager::Trace(const char* p_Format, ...) {
    if (!m_Trace) return;
    char line[kTraceBytes + 1];
    va_list args;
    va_start(args, p_Format);
    // A message longer than 4095 characters is cut there. strlen below then gives at most 4095, so
    // the newline lands at index 4095 at most and the terminator at 4096.
    std::vsnprintf(line, kTraceBytes, p_Format, args);
    va_end(args);
    const std::size_t length = std::strlen(line);
    line[length] = '\n';
    line[length + 1] = '\0';
    // Output goes to DebugOutputCallback when one is set, else to OutputDebugText.
    if (DebugOutputCallback)
        DebugOutputCallback(line);
    else
        OutputDebugText(line);
}

// Only forgets pointers and resets settings; it releases no DirectSound objects. SelectDevice
// calls it only after checking that no device is open, and the constructor calls it on a fresh
// object.
void CSoundManager::Reset() {
    m_DeviceOpen = 0;
    m_Window = nullptr;
    m_PoolBytes = 0;
    m_DirectSound = nullptr;
    m_Primary = nullptr;
    ClearError();
    m_Pool.clear();
    // The listener pointer is cleared before ResetListener refills the listener block.
    m_Listener.listener = nullptr;
    ResetListener();
    m_ListenerChanged = 0;
    m_DeviceFlags = SMX_DEVICE_2D;
    m_CoordinateMode = SMX_COORDINATES_NONE;
    m_Conversion = nullptr;
    ResetPlayDefaults();
    ResetStreamBlocks();
    m_SoftwareBuffers = 0;
}

void CSoundManager::ResetPlayDefaults() {
    m_DefaultPan = 0;
    // A volume of 100 maps to 0 attenuation under VolumeToAttenuation.
    m_DefaultVolume = 100;
    m_DefaultFrequency = 0;
    m_DefaultPosition = 0;
}

bool CSoundManager::Init(std::int32_t p_HeaderVersion, std::int32_t p_CheckDirectSound) {
    ClearError();
    // A header version mismatch only warns through a message box; start-up carries on.
    if (p_HeaderVersion != SMX_LIBVERSION) {
        char text[256];
        std::snprintf(text, sizeof(text),
                      "VESKSND reports to be at version %d\nand LIBRARY indicates version %d.\nCheck out for "
                      "updated library\nat technical direction offices.",
                      SMX_LIBVERSION, p_HeaderVersion);
        ShowMessageBox(text, "WARNING...", MessageBoxIcon::None);
    }
    m_Banner = kBanner;
    if (p_CheckDirectSound) {
        if (!ReadDirectSoundVersion()) return false;
        // Accepts dsound.dll 4.5 or later. For example, "4.03.00.1096" parses to 4 then 3 and
        // fails with detail 3, while "4.05" or "5.0" pass.
        if (m_DSoundVersion[0] < 4) return Fail(SMXERR_DSOUND_TOO_OLD, 0);
        if (m_DSoundVersion[0] == 4 && m_DSoundVersion[1] < 5)
            return Fail(SMXERR_DSOUND_TOO_OLD, m_DSoundVersion[1]);
    }
    // Rebuilds the device list on every call.
    if (!EnumerateDevices()) return false;
    // Made only once, so a second Init keeps the existing critical section.
    if (!m_CriticalSection) m_CriticalSection = std::make_unique<CriticalSection>();
    return true;
}

bool CSoundManager::ReadDirectSoundVersion() {
    const std::uint32_t size = GetFileVersionInfoSize("dsound.dll");
    if (size == 0) return Fail(SMXERR_NO_VERSION, 0);
    VersionResource resource;
    std::string translation, text;
    if (!GetFileVersionInfo("dsound.dll", size, &resource) ||
        !VerQueryValue(resource, "\\VarFileInfo\\Translation", &translation))
        return Fail(SMXERR_VERSION_READ, 0);
    // The translation string read above selects which language block's FileVersion is read.
    const std::string path = "\\StringFileInfo\\" + translation + "\\FileVersion";
    if (!VerQueryValue(resource, path, &text)) return Fail(SMXERR_VERSION_READ, 0);
    m_DSoundVersionText = text;
    m_DSoundVersion = {};
    std::int32_t parts = 0;
    std::size_t start = 0;
    // Splits the text on dots into at most four atoi values; extra parts are ignored and a
    // non-numeric part gives 0. For example, "4.07.2600.0" gives {4, 7, 2600, 0}, while "6" stops
    // after one part.
    while (parts < 4) {
        const std::size_t dot = text.find('.', start);
        m_DSoundVersion[static_cast<std::size_t>(parts)] =
            std::atoi(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start).c_str());
        ++parts;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // Init needs at least the major and minor numbers; the detail is how many parts were found.
    if (parts < 2) return Fail(SMXERR_VERSION_PARTS, parts);
    return true;
}

// Enumeration callback; p_Context is the manager that EnumerateDevices passed in. A null GUID
// leaves guid empty, and SelectDevice then passes null to DirectSoundCreate.
int CSoundManager::OnDeviceFound(GUID* p_Guid, const char* p_Description, const char* p_Driver,
                                 void* p_Context) {
    auto* self = static_cast<CSoundManager*>(p_Context);
    SMXDevice device;
    if (p_Guid) device.guid = *p_Guid;
    device.description = p_Description ? p_Description : "";
    device.driver = p_Driver ? p_Driver : "";
    self->Trace("Found device %s, driver %s, lpguid %x", device.description.c_str(), device.driver.c_str(),
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p_Guid)));
    self->m_Devices.push_back(std::move(device));
    // Returning 1 asks DirectSoundEnumerate to continue with the next device.
    return 1;
}

bool CSoundManager::EnumerateDevices() {
    m_Devices.clear();
    if (const HRESULT hr = DirectSoundEnumerate(&CSoundManager::OnDeviceFound, this); hr != DS_OK)
        return Fail(SMXERR_ENUMERATE, hr);
    std::size_t index = 0;
    // Each listed device is opened once to test it and read its capabilities. Unopenable devices
    // are removed, and the index is not advanced after an erase because the next device has
    // shifted into the same slot.
    while (index < m_Devices.size()) {
        SMXDevice& device = m_Devices[index];
        IDirectSound* sound = nullptr;
        if (DirectSoundCreate(device.guid ? &*device.guid : nullptr, &sound, nullptr) != DS_OK) {
            Trace("Skipping device %d : %s. Can't initializing it...", static_cast<int>(index),
                  device.description.c_str());
            m_Devices.erase(m_Devices.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        device.caps = std::make_unique<DSCAPS>();
        if (const HRESULT hr = sound->GetCaps(device.caps.get()); hr != DS_OK) {
            // A caps or speaker-config failure keeps the device; the error stays recorded even
            // though the method, and so Init, still returns true.
            Fail(SMXERR_DEVICE_CAPS, hr);
            device.caps.reset();
        }
        if (const HRESULT hr = sound->GetSpeakerConfig(&device.speakerConfig); hr != DS_OK)
            Fail(SMXERR_SPEAKER_CONFIG, hr);
        sound->Release();
        ++index;
    }
    return true;
}

SMXDevice* CSoundManager::GetDevice(std::int32_t p_Index) {
    ClearError();
    // The pointer stays valid only until m_Devices changes, which happens on a later Init or on
    // Shutdown.
    if (p_Index < 0 || p_Index >= GetDeviceCount()) return nullptr;
    return &m_Devices[static_cast<std::size_t>(p_Index)];
}

void CSoundManager::ReleaseDirectSound() {
    // The primary buffer is released before the DirectSound object that created it.
    if (m_Primary) m_Primary->Release();
    m_Primary = nullptr;
    if (m_DirectSound) m_DirectSound->Release();
    m_DirectSound = nullptr;
    m_DeviceOpen = 0;
}

bool CSoundManager::SelectDevice(HWND p_Window, SMXDevice* p_Device, std::uint32_t p_Flags) {
    ClearError();
    if (m_DeviceOpen) return Fail(SMXERR_DEVICE_OPEN, 0);
    // Exactly one of the 2D and 3D bits must be set; flags with both bits (3) or neither fail with
    // SMXERR_ARGUMENT.
    const std::uint32_t kind = p_Flags & (SMX_DEVICE_3D | SMX_DEVICE_2D);
    if (!p_Device || p_Device->size != SMX_TAG_DEVICE || (kind != SMX_DEVICE_3D && kind != SMX_DEVICE_2D))
        return Fail(SMXERR_ARGUMENT, 0);
    Reset();
    Trace("Selected device = %s", p_Device->description.c_str());

    if (const HRESULT hr =
            DirectSoundCreate(p_Device->guid ? &*p_Device->guid : nullptr, &m_DirectSound, nullptr);
        hr != DS_OK) {
        m_DirectSound = nullptr;
        return Fail(SMXERR_CREATE_DSOUND, hr);
    }
    m_Window = p_Window;
    // The device counts as open from here on, because SetPrimaryFormat below requires it. Each
    // later failure undoes this through ReleaseDirectSound.
    m_DeviceOpen = 1;
    m_DeviceFlags = p_Flags;

    if (const HRESULT hr = m_DirectSound->SetCooperativeLevel(p_Window, DSSCL_EXCLUSIVE); hr != DS_OK) {
        ReleaseDirectSound();
        return Fail(SMXERR_COOPERATIVE_LEVEL, hr);
    }
    if (!m_Primary) {
        DSBUFFERDESC desc;
        // A 3D device asks for a 3D-capable primary buffer, which OpenListener needs.
        desc.dwFlags = DSBCAPS_PRIMARYBUFFER | (kind == SMX_DEVICE_3D ? DSBCAPS_CTRL3D : 0);
        if (const HRESULT hr = m_DirectSound->CreateSoundBuffer(&desc, &m_Primary, nullptr); hr != DS_OK) {
            m_Primary = nullptr;
            ReleaseDirectSound();
            return Fail(SMXERR_CREATE_PRIMARY, hr);
        }
        if (const HRESULT hr = m_Primary->Play(0, 0, DSBPLAY_LOOPING); hr != DS_OK) {
            ReleaseDirectSound();
            return Fail(SMXERR_PLAY, hr);
        }
    }
    if (kind == SMX_DEVICE_2D) {
        CloseListener();
    } else if (!OpenListener()) {
        ReleaseDirectSound();
        return false;
    }
    // The default primary format is 22050 Hz, 16-bit stereo.
    if (!SetPrimaryFormat(22050, 16, 2)) {
        ReleaseDirectSound();
        return false;
    }
    const DSCAPS* caps = p_Device->caps.get();
    // Software buffers are chosen when the device reports hardware mixing buffers but no streaming
    // ones. When its capabilities are missing the flag stays 0.
    m_SoftwareBuffers =
        caps && caps->dwMaxHwMixingAllBuffers != 0 && caps->dwMaxHwMixingStreamingBuffers == 0 ? 1 : 0;
    return true;
}

bool CSoundManager::SetPrimaryFormat(std::int32_t p_Rate, std::int32_t p_Bits, std::int32_t p_Channels) {
    ClearError();
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    if (!m_Primary) return Fail(SMXERR_NO_PRIMARY, 0);
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<std::uint16_t>(p_Channels);
    format.nSamplesPerSec = static_cast<std::uint32_t>(p_Rate);
    format.wBitsPerSample = static_cast<std::uint16_t>(p_Bits);
    // Bits are divided by 8 with truncation. For 2 channels of 16 bits, nBlockAlign is 4 and
    // nAvgBytesPerSec at 22050 Hz is 88200.
    format.nBlockAlign = static_cast<std::uint16_t>(p_Channels * (p_Bits / 8));
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    if (const HRESULT hr = m_Primary->SetFormat(&format); hr != DS_OK) return Fail(SMXERR_PRIMARY_FORMAT, hr);
    return true;
}

bool CSoundManager::SetCooperativeLevel(HWND p_Window, std::int32_t p_Level) {
    ClearError();
    // Detail 1 means a null window and detail 2 means a level outside 1..4; the level is passed to
    // DirectSound unchanged. Only a DirectSound object is needed, not an open device.
    if (!p_Window) return Fail(SMXERR_ARGUMENT, 1);
    if (p_Level < 1 || p_Level > 4) return Fail(SMXERR_ARGUMENT, 2);
    if (!m_DirectSound) return Fail(SMXERR_NO_DSOUND, 0);
    if (const HRESULT hr = m_DirectSound->SetCooperativeLevel(p_Window, static_cast<std::uint32_t>(p_Level));
        hr != DS_OK)
        return Fail(SMXERR_COOPERATIVE_LEVEL, hr);
    return true;
}

bool CSoundManager::CloseDevice() {
    ClearError();
    if (!m_DeviceOpen) return Fail(SMXERR_NO_DEVICE_OPEN, 0);
    for (auto& record : m_Pool) {
        if (!record) continue;
        // A record whose notification thread does not end is left to that thread.
        if (ReleaseBuffer(record.get()))
            record.reset();
        else
            static_cast<void>(record.release());
    }
    m_Pool.clear();
    CloseListener();
    ReleaseDirectSound();
    m_Window = nullptr;
    m_DeviceOpen = 0;
    // Failures recorded by ReleaseBuffer are cleared, so closing an open device always reports
    // success.
    ClearError();
    return true;
}

bool CSoundManager::Shutdown() {
    ClearError();
    // Undoes the constructor's InstallFileProc.
    RemoveFileProc();
    m_DSoundVersionText.clear();
    m_DSoundVersion = {};
    m_Devices.clear();
    // The device first: closing it ends the notification threads, which use the critical section.
    const bool closed = m_DeviceOpen ? CloseDevice() : false;
    m_CriticalSection.reset();
    return closed;
}

platform::HRESULT CSoundManager::LockBuffer(IDirectSoundBuffer* p_Buffer, std::uint32_t p_Offset,
                                            std::uint32_t p_Bytes, void** p_Part1, std::uint32_t* p_Size1,
                                            void** p_Part2, std::uint32_t* p_Size2, std::uint32_t p_Flags) {
    // p_Buffer is used unchecked and must be a live buffer.
    return p_Buffer->Lock(p_Offset, p_Bytes, p_Part1, p_Size1, p_Part2, p_Size2, p_Flags);
}

platform::HRESULT CSoundManager::UnlockBuffer(IDirectSoundBuffer* p_Buffer, void* p_Part1,
                                              std::uint32_t p_Size1, void* p_Part2, std::uint32_t p_Size2) {
    // p_Buffer is used unchecked and must be the buffer that was locked.
    return p_Buffer->Unlock(p_Part1, p_Size1, p_Part2, p_Size2);
}

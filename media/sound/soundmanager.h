// The sound library's manager: devices, the pool of DirectSound buffers, loaded samples and their
// playback. Every operation resets the error pair (code, detail) on entry; a failure stores a
// negative code and a detail and returns false (or null).
#pragma once

#include "platform/dsound.h"
#include "platform/sync.h"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The version of this header; callers hand it to CSoundManager::Init.
inline constexpr std::int32_t SMX_LIBVERSION = 109007;

// Tags in the first word of the library's records.
inline constexpr std::uint32_t SMX_TAG_SAMPLE = 96, SMX_TAG_BUFFER = 120, SMX_TAG_STREAM = 84,
                               SMX_TAG_3DPARAMS = 68, SMX_TAG_DEVICE = 24, SMX_TAG_LISTENER = 88;

// Error codes of the whole library.
enum SMXError : std::int32_t {
    SMXERR_DEVICE_OPEN = -1010,
    SMXERR_NO_DEVICE_OPEN = -1020,
    SMXERR_CREATE_DSOUND = -1030,
    SMXERR_COOPERATIVE_LEVEL = -1040,
    SMXERR_PRIMARY_FORMAT = -1050,
    SMXERR_NEEDS_DEVICE = -1060,
    SMXERR_NO_PRIMARY = -1070,
    SMXERR_ENUMERATE = -1080,
    SMXERR_CREATE_PRIMARY = -1090,
    SMXERR_STREAM_FIRST_BLOCK = -1110,
    SMXERR_MEMORY = -1120,
    SMXERR_MEMORY_TABLES = -1130,
    SMXERR_LOCK = -1140,
    SMXERR_UNLOCK = -1150,
    SMXERR_STATUS = -1160,
    SMXERR_RESTORE = -1170,
    SMXERR_CREATE_BUFFER = -1180,
    SMXERR_PLAY = -1190,
    SMXERR_STOP = -1210,
    SMXERR_VOLUME = -1220,
    SMXERR_PAN = -1230,
    SMXERR_FREQUENCY = -1240,
    SMXERR_POSITION = -1250,
    SMXERR_DEVICE_CAPS = -1270,
    SMXERR_SPEAKER_CONFIG = -1280,
    SMXERR_3D_INTERFACE = -1290,
    SMXERR_NEEDS_3D = -1320,
    SMXERR_NOTIFY_INTERFACE = -1330,
    SMXERR_NOTIFY_POSITIONS = -1340,
    SMXERR_NO_DSOUND = -1350,
    SMXERR_ARGUMENT = -1360,
    SMXERR_INFO_CALLBACK = -1370,
    SMXERR_LOAD_CALLBACK = -1380,
    SMXERR_NO_LISTENER = -1390,
    SMXERR_DSOUND_TOO_OLD = -1410,
    SMXERR_VERSION_READ = -1420,
    SMXERR_NO_VERSION = -1430,
    SMXERR_VERSION_PARTS = -1440,
    SMXERR_PERCENT_WITHOUT_SAMPLE = -1450,
    SMXERR_CRITICAL_SECTION = -1460,
    SMXERR_BUFFER_FORMAT = -1490,
    SMXERR_BUFFER_CAPS = -1500,
    SMXERR_FILE_PROC = -1520,
};

// Device flags of SelectDevice.
inline constexpr std::uint32_t SMX_DEVICE_3D = 1, SMX_DEVICE_2D = 2, SMX_DEVICE_SOFTWARE3D = 0x20;

// Type request flags (GetBufferForSample, CreateBuffer).
inline constexpr std::uint32_t SMX_BUFFER_3D = 1, SMX_BUFFER_2D = 2, SMX_BUFFER_NOTIFY = 8,
                               SMX_BUFFER_SOFTWARE3D = 0x20, SMX_BUFFER_RESERVE = 0x40;

// Buffer record flags. Bits 0-7 gather the play flags of every PlayBuffer call.
inline constexpr std::uint32_t SMX_PLAY_LOOP = 1, SMX_PLAY_DEFAULTS = 2, SMX_BUFFERFLAG_QUIT = 4,
                               SMX_BUFFERFLAG_RESERVED = 0x40, SMX_BUFFERFLAG_STREAM_RING = 0x80,
                               SMX_BUFFERFLAG_NOTIFY = 0x100, SMX_BUFFERFLAG_SOFTWARE3D = 0x100000;
// Keep flags of PlayBuffer.
inline constexpr std::uint32_t SMX_KEEP_PAN = 1, SMX_KEEP_VOLUME = 2;

// Sample flags of LoadSample.
inline constexpr std::uint32_t SMX_SAMPLE_ON_DEMAND = 0x200, SMX_SAMPLE_FREE_USER = 0x400;

// A sound device found by Init.
struct SMXDevice {
    std::uint32_t size = SMX_TAG_DEVICE;
    std::optional<platform::GUID> guid; // none for the system's primary driver
    std::string description;
    std::string driver;
    std::unique_ptr<platform::DSCAPS> caps; // null when it could not be read
    std::uint32_t speakerConfig = 0;
};

// Source callbacks of a sample. Info reports the PCM size and format; load delivers the next bytes.
using SMXInfoCallback = int (*)(const char* p_Name, std::int32_t* p_PcmBytes, std::int32_t* p_Rate,
                                std::int32_t* p_Bits, std::int32_t* p_Channels, void* p_User);
using SMXLoadCallback = int (*)(void* p_Destination, std::int32_t p_Bytes, void* p_User);
using SMXCloseCallback = void (*)(void* p_User);

// A loaded sound. The caller provides the record; LoadSample fills it, FreeSample empties it.
struct SMXSample {
    std::uint32_t tag = 0;
    std::string name;
    std::unique_ptr<std::uint8_t[]> data; // PCM (16 spare bytes); null for a load-on-demand sample
    platform::DSBUFFERDESC desc;
    std::unique_ptr<platform::WAVEFORMATEX> format; // what desc.lpwfxFormat points to
    std::int32_t buffersInUse = 0;
    std::vector<std::int32_t> buffers; // pool indexes; -1 marks a free entry
    SMXInfoCallback info = nullptr;
    SMXLoadCallback load = nullptr;
    SMXCloseCallback close = nullptr;
    void* user = nullptr; // freed with std::free by FreeSample under SMX_SAMPLE_FREE_USER
    std::uint32_t flags = 0;
};

// A pooled DirectSound buffer.
struct SMXBuffer {
    std::uint32_t tag = SMX_TAG_BUFFER;
    platform::IDirectSoundBuffer* buffer = nullptr; // null while the record is empty
    std::uint32_t flags = 0;
    SMXSample* sample = nullptr; // null for a stream ring
    std::uint32_t startTime = 0; // milliseconds, at the last PlayBuffer
    // Bytes this buffer added to the pool total (0 for a duplicate, which shares its memory), so
    // that its release takes off what it added.
    std::uint32_t poolBytes = 0;
};

// What GetBufferInfo fills: the buffer's format, then its capabilities.
struct SMXBufferInfo {
    platform::WAVEFORMATEX format;
    platform::DSBCAPS caps;
};

class CSoundManager {
public:
    CSoundManager();
    ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // Start-up: warns about another header version, checks dsound.dll's version when asked,
    // finds the devices (dropping those that cannot be created) and makes the critical section.
    bool Init(std::int32_t p_HeaderVersion, std::int32_t p_CheckDirectSound);
    std::int32_t GetDeviceCount() const { return static_cast<std::int32_t>(m_Devices.size()); }
    // Null when the index is negative or not below the count.
    SMXDevice* GetDevice(std::int32_t p_Index);
    bool SelectDevice(platform::HWND p_Window, SMXDevice* p_Device, std::uint32_t p_Flags);
    bool SetPrimaryFormat(std::int32_t p_Rate, std::int32_t p_Bits, std::int32_t p_Channels);
    bool SetCooperativeLevel(platform::HWND p_Window, std::int32_t p_Level);
    bool CloseDevice();
    // Frees everything; returns CloseDevice's result when a device was open, else false.
    bool Shutdown();
    void Reset();
    // Writes one line to the debugger output while tracing is on; longer lines are cut at 4095
    // characters.
    void Trace(const char* p_Format, ...) __attribute__((format(printf, 2, 3)));
    void SetTrace(bool p_On) { m_Trace = p_On ? 1 : 0; }

    std::int32_t GetErrorCode() const { return m_ErrorCode; }
    std::int32_t GetErrorDetail() const { return m_ErrorDetail; }

    // Samples.
    bool LoadSample(const char* p_Name, SMXSample* p_Sample, SMXInfoCallback p_Info, SMXLoadCallback p_Load,
                    SMXCloseCallback p_Close, void* p_User, std::uint32_t p_Flags);
    bool FreeSample(SMXSample* p_Sample);
    // A buffer holding the sample: a ready one, a duplicate, a recycled or a new one. With
    // SMX_BUFFER_RESERVE the buffer is reserved at once, so that nothing reuses or recycles it
    // before StopBuffer or its release.
    SMXBuffer* GetBufferForSample(SMXSample* p_Sample, std::uint32_t p_Type);
    bool PlaySample2D(SMXSample* p_Sample, std::uint32_t p_PlayFlags);
    bool StopSample(SMXSample* p_Sample);
    bool IsSamplePlaying(SMXSample* p_Sample);
    bool SetSampleVolume(SMXSample* p_Sample, std::int32_t p_Volume);
    bool SetSampleFrequency(SMXSample* p_Sample, std::int32_t p_Rate);

    // Buffers.
    bool PlayBuffer(SMXBuffer* p_Buffer, std::uint32_t p_PlayFlags, std::uint32_t p_KeepFlags);
    bool StopBuffer(SMXBuffer* p_Buffer);
    bool IsBufferPlaying(SMXBuffer* p_Buffer);
    bool SetBufferVolume(SMXBuffer* p_Buffer, std::int32_t p_Volume);
    bool SetBufferPan(SMXBuffer* p_Buffer, std::int32_t p_Pan);
    bool SetBufferFrequency(SMXBuffer* p_Buffer, std::int32_t p_Rate);
    bool SetBufferPosition(SMXBuffer* p_Buffer, std::int32_t p_Offset);
    bool GetBufferInfo(SMXBuffer* p_Buffer, SMXBufferInfo* p_Info);
    SMXBuffer* CreateBuffer(std::int32_t p_Bytes, std::int32_t p_Rate, std::int32_t p_Bits,
                            std::int32_t p_Channels, std::uint32_t p_Type);
    // Releases the record's DirectSound objects; the record stays in the pool, empty.
    bool ReleaseBuffer(SMXBuffer* p_Buffer);
    void ResetPlayDefaults();

    // One-line wrappers over the DirectSound buffer calls; they answer DirectSound's result.
    platform::HRESULT LockBuffer(platform::IDirectSoundBuffer* p_Buffer, std::uint32_t p_Offset,
                                 std::uint32_t p_Bytes, void** p_Part1, std::uint32_t* p_Size1,
                                 void** p_Part2, std::uint32_t* p_Size2, std::uint32_t p_Flags);
    platform::HRESULT UnlockBuffer(platform::IDirectSoundBuffer* p_Buffer, void* p_Part1,
                                   std::uint32_t p_Size1, void* p_Part2, std::uint32_t p_Size2);

    // For tests and the peers of the library: the pool and the budget.
    std::int32_t GetPoolCount() const { return static_cast<std::int32_t>(m_Pool.size()); }
    SMXBuffer* GetPoolBuffer(std::int32_t p_Index);
    std::uint32_t GetPoolBytes() const { return m_PoolBytes; }
    std::uint32_t GetPoolBudget() const { return m_PoolBudget; }
    bool IsDeviceOpen() const { return m_DeviceOpen != 0; }
    bool UsesSoftwareBuffers() const { return m_SoftwareBuffers != 0; }
    std::uint32_t GetDeviceFlags() const { return m_DeviceFlags; }
    platform::IDirectSound* GetDirectSound() const { return m_DirectSound; }
    platform::IDirectSoundBuffer* GetPrimaryBuffer() const { return m_Primary; }
    platform::CriticalSection* GetCriticalSection() const { return m_CriticalSection.get(); }
    const std::string& GetDirectSoundVersionText() const { return m_DSoundVersionText; }

    // Attenuation in hundredths of a decibel of a volume 0..100: 0 is -10000, 100 is 0, between
    // -2000 x log10(100 / v) truncated toward zero.
    static std::int32_t VolumeToAttenuation(std::int32_t p_Volume);

private:
    bool Fail(std::int32_t p_Code, std::int32_t p_Detail);
    void ClearError() { m_ErrorCode = m_ErrorDetail = 0; }
    bool ReadDirectSoundVersion();
    bool EnumerateDevices();
    static int OnDeviceFound(platform::GUID* p_Guid, const char* p_Description, const char* p_Driver,
                             void* p_Context);
    // The 3D side: the primary buffer's listener, a buffer's 3D interface.
    bool OpenListener();
    void CloseListener();
    bool Open3DBuffer(SMXBuffer* p_Record, platform::IDirectSoundBuffer* p_From);
    bool Is3DBuffer(const SMXBuffer& p_Record) const;
    void Release3DBuffer(SMXBuffer* p_Record);
    void ReleaseDirectSound();

    bool IsBuffer(const SMXBuffer* p_Buffer) const { return p_Buffer && p_Buffer->tag == SMX_TAG_BUFFER; }
    bool IsSample(const SMXSample* p_Sample) const { return p_Sample && p_Sample->tag == SMX_TAG_SAMPLE; }
    std::int32_t AddPoolBuffer(std::unique_ptr<SMXBuffer> p_Record);
    std::int32_t PoolIndexOf(const SMXBuffer* p_Buffer) const;
    bool BufferMatches(const SMXBuffer& p_Buffer, std::uint32_t p_Type) const;
    bool IsReady(SMXBuffer* p_Buffer);
    SMXBuffer* FindIdleBuffer();
    bool CreateDirectSoundBuffer(platform::DSBUFFERDESC* p_Desc, SMXBuffer* p_Record, std::uint32_t p_Type);
    bool UploadSample(SMXSample* p_Sample, SMXBuffer* p_Record);
    bool WriteBuffer(SMXBuffer* p_Record, std::uint32_t p_Offset, const std::uint8_t* p_Data,
                     std::uint32_t p_Bytes);
    void AddBufferToSample(SMXSample* p_Sample, std::int32_t p_Index);
    void RemoveBufferFromSample(SMXSample* p_Sample, std::int32_t p_Index);
    static bool FillFormat(platform::DSBUFFERDESC* p_Desc, std::unique_ptr<platform::WAVEFORMATEX>& p_Format,
                           std::int32_t p_Bytes, std::int32_t p_Rate, std::int32_t p_Bits,
                           std::int32_t p_Channels);
    template <class Apply> bool ForEachSampleBuffer(SMXSample* p_Sample, Apply p_Apply);

    const char* m_Banner = nullptr;
    std::string m_DSoundVersionText;
    std::array<std::int32_t, 4> m_DSoundVersion{};
    std::unique_ptr<platform::CriticalSection> m_CriticalSection;
    platform::HWND m_Window = nullptr;
    std::int32_t m_DeviceOpen = 0;
    std::int32_t m_Trace = 0;
    std::int32_t m_ErrorCode = 0;
    std::int32_t m_ErrorDetail = 0;
    std::uint32_t m_PoolBytes = 0;
    std::uint32_t m_DeviceFlags = SMX_DEVICE_2D;
    platform::IDirectSound* m_DirectSound = nullptr;
    platform::IDirectSoundBuffer* m_Primary = nullptr;
    std::vector<SMXDevice> m_Devices;
    std::vector<std::unique_ptr<SMXBuffer>> m_Pool;
    std::int32_t m_DefaultPan = 0;
    std::int32_t m_DefaultVolume = 100;
    std::int32_t m_DefaultFrequency = 0;
    std::int32_t m_DefaultPosition = 0;
    std::int32_t m_StreamBlockSize = 8192;
    std::int32_t m_StreamBlockCount = 32;
    std::uint32_t m_PoolBudget = 2 * 1024 * 1024;
    std::int32_t m_SoftwareBuffers = 0;
};

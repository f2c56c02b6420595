// The sound library's manager: devices, the pool of DirectSound buffers, loaded samples and their
// playback. Every operation resets the error pair (code, detail) on entry; a failure stores a
// negative code and a detail and returns false (or null).
#pragma once

#include "platform/dsound.h"
#include "platform/sync.h"

#include <array>
#include <atomic>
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

// 3D parameters of a play (a caller's record): tag 68, then the DirectSound 3D block.
struct SMX3DParams {
    std::uint32_t tag = 0;
    platform::DS3DBUFFER params;
};

// The listener block of the manager: tag 88, the listener interface (null on a 2D device) and the
// listener parameters.
struct SMXListener {
    std::uint32_t tag = SMX_TAG_LISTENER;
    platform::IDirectSound3DListener* listener = nullptr;
    platform::DS3DLISTENER params;
};

// A conversion applied to every 3D vector handed to the manager (coordinate mode 4).
using SMXCoordinateConversion = void (*)(platform::D3DVECTOR* p_Vector);
inline constexpr std::int32_t SMX_COORDINATES_NONE = 1, SMX_COORDINATES_NEGATE_Z = 2,
                              SMX_COORDINATES_CUSTOM = 4;

class CSoundManager;
struct SMXBuffer;

// A position notification of SetNotifications: flags 1, value a percentage of the buffer's
// sample; flags 2, a byte offset (2 wins when both are set). The callback runs on the buffer's
// notification thread inside the manager's critical section, with the position's byte offset.
inline constexpr std::uint32_t SMX_NOTIFY_PERCENT = 1, SMX_NOTIFY_OFFSET = 2;
using SMXNotifyCallback = void (*)(CSoundManager* p_Manager, SMXBuffer* p_Buffer, std::int32_t p_Offset);
struct SMXNotifyPosition {
    std::uint32_t flags = 0;
    std::int32_t value = 0;
    SMXNotifyCallback callback = nullptr;
    void* user = nullptr;
};

// The notification machinery of one buffer: the table sorted by value with each entry's offset,
// one auto-reset event per entry, the entry awaited next and the thread.
struct SMXNotifications {
    platform::IDirectSoundNotify* notify = nullptr;
    std::vector<SMXNotifyPosition> positions;
    std::vector<std::int32_t> offsets;
    std::vector<std::shared_ptr<platform::Event>> events;
    std::int32_t current = 0; // changed by the thread inside the critical section
    std::int32_t count = 0;
    platform::Thread thread;
    std::atomic<platform::ThreadId> threadId{0}; // set by the thread as it starts
    // The thread handle's meaning: set before the thread starts, cleared by the thread as its
    // very last act, once it no longer touches the buffer.
    std::atomic<bool> running{false};
};

// A pooled DirectSound buffer.
struct SMXBuffer {
    std::uint32_t tag = SMX_TAG_BUFFER;
    platform::IDirectSoundBuffer* buffer = nullptr; // null while the record is empty
    // Atomic: the notification thread reads the quit flag outside the critical section.
    std::atomic<std::uint32_t> flags{0};
    SMXSample* sample = nullptr; // null for a stream ring
    std::uint32_t startTime = 0; // milliseconds, at the last PlayBuffer
    // Bytes this buffer added to the pool total (0 for a duplicate, which shares its memory), so
    // that its release takes off what it added.
    std::uint32_t poolBytes = 0;
    platform::IDirectSound3DBuffer* buffer3D = nullptr; // 3D buffers
    SMX3DParams software3D;                             // software-3D buffers: the last parameters
    std::unique_ptr<SMXNotifications> notifications;    // while notifications are set
};

// Stream flags of OpenStream.
inline constexpr std::uint32_t SMX_STREAM_LOOP = 1, SMX_STREAM_DEFAULTS = 2, SMX_STREAM_LOOPING = 8,
                               SMX_STREAM_MANAGER_BLOCKS = 0x20, SMX_STREAM_FREE_USER = 0x400;
// Seek origins of a stream source.
inline constexpr std::int32_t SMX_SEEK_START = 1, SMX_SEEK_CURRENT = 2, SMX_SEEK_END = 4;
using SMXSeekCallback = std::int32_t (*)(std::int32_t p_Offset, std::int32_t p_Origin, void* p_User);

// A streamed sound (allocated by OpenStream, freed by CloseStream). Once its ring plays, only
// the ring's notification thread touches the fields below the callbacks.
struct SMXStream {
    std::uint32_t tag = SMX_TAG_STREAM;
    SMXBuffer* ring = nullptr;
    std::int32_t restart = 0;   // where the data starts again when the stream loops
    std::int32_t total = 0;     // PCM bytes of the whole sound
    std::int32_t delivered = 0; // bytes handed to the ring since the start or the last loop
    std::int32_t passesLeft = 0;
    std::int32_t blockCount = 0;
    std::int32_t blockSize = 0;
    std::vector<std::uint8_t> block;
    std::uint32_t flags = 0;
    std::unique_ptr<SMXSample> sample; // a sound shorter than the ring plays as a sample
    SMXInfoCallback info = nullptr;
    SMXLoadCallback load = nullptr;
    SMXSeekCallback seek = nullptr;
    SMXCloseCallback close = nullptr;
    void* user = nullptr;
    std::uint32_t ringDuration = 0;     // ms
    std::uint32_t lastNotification = 0; // ms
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

    // 3D: coordinates, the listener, 3D parameters and 3D playback; software 3D.
    bool SetCoordinateMode(std::int32_t p_Mode, SMXCoordinateConversion p_Conversion);
    bool SetListenerPosition(const platform::D3DVECTOR& p_Position);
    bool SetListenerOrientation(const platform::D3DVECTOR& p_Front, const platform::D3DVECTOR& p_Top);
    // Software 3D: recomputes every software-3D buffer; otherwise sends the listener once per change.
    bool CommitListener();
    bool Init3DParams(SMX3DParams* p_Params);
    bool Set3DPosition(SMX3DParams* p_Params, float p_X, float p_Y, float p_Z);
    bool Set3DConeOrientation(SMX3DParams* p_Params, float p_X, float p_Y, float p_Z);
    bool Set3DMinDistance(SMX3DParams* p_Params, float p_Distance);
    bool Apply3DParams(SMXBuffer* p_Buffer, SMX3DParams* p_Params);
    bool Set3DParamsForSample(SMXSample* p_Sample, SMX3DParams* p_Params);
    bool PlaySample3D(SMXSample* p_Sample, SMX3DParams* p_Params, std::uint32_t p_PlayFlags);
    void ResetListener();
    void ApplySoftware3D(SMXBuffer* p_Buffer);
    void UpdateSoftware3D();
    const SMXListener& GetListener() const { return m_Listener; }
    std::int32_t GetCoordinateMode() const { return m_CoordinateMode; }

    // Streams and position notifications.
    bool SetStreamBlocks(std::int32_t p_Count, std::int32_t p_Size);
    void ResetStreamBlocks();
    bool OpenStream(const char* p_Name, std::uint32_t p_Flags, SMXStream** p_Stream, SMXInfoCallback p_Info,
                    SMXLoadCallback p_Load, SMXSeekCallback p_Seek, SMXCloseCallback p_Close, void* p_User);
    bool CloseStream(SMXStream* p_Stream);
    bool StopStream(SMXStream* p_Stream);
    bool IsStreamPlaying(SMXStream* p_Stream);
    bool SetStreamVolume(SMXStream* p_Stream, std::int32_t p_Volume);
    bool SetStreamFrequency(SMXStream* p_Stream, std::int32_t p_Rate);
    bool SetNotifications(SMXBuffer* p_Buffer, std::int32_t p_Count, const SMXNotifyPosition* p_Table);
    bool StopNotifications(SMXBuffer* p_Buffer);
    static void OnStreamBlock(CSoundManager* p_Manager, SMXBuffer* p_Buffer, std::int32_t p_Offset);
    static void OnStreamEnd(CSoundManager* p_Manager, SMXBuffer* p_Buffer, std::int32_t p_Offset);

    // For tests and the peers of the library: the pool and the budget.
    std::int32_t GetPoolCount() const { return static_cast<std::int32_t>(m_Pool.size()); }
    SMXBuffer* GetPoolBuffer(std::int32_t p_Index);
    std::uint32_t GetPoolBytes() const { return m_PoolBytes; }
    bool IsDeviceOpen() const { return m_DeviceOpen != 0; }
    bool UsesSoftwareBuffers() const { return m_SoftwareBuffers != 0; }
    std::uint32_t GetDeviceFlags() const { return m_DeviceFlags; }
    platform::IDirectSound* GetDirectSound() const { return m_DirectSound; }
    platform::IDirectSoundBuffer* GetPrimaryBuffer() const { return m_Primary; }
    platform::CriticalSection* GetCriticalSection() const { return m_CriticalSection.get(); }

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
    bool Needs3D(bool p_Listener);
    void Convert(platform::D3DVECTOR& p_Vector) const;
    bool IsSoftware3D() const { return (m_DeviceFlags & SMX_DEVICE_SOFTWARE3D) != 0; }
    // Notifications and streams.
    void NotificationThread(SMXBuffer* p_Buffer);
    bool WaitForNotificationThread(SMXBuffer* p_Buffer);
    void DropNotifications(SMXBuffer* p_Buffer);
    void DiscardRing(SMXBuffer* p_Ring);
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
    // Atomic: notification callbacks may run manager operations on their own thread.
    std::atomic<std::int32_t> m_ErrorCode{0};
    std::atomic<std::int32_t> m_ErrorDetail{0};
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
    SMXListener m_Listener;
    std::int32_t m_ListenerChanged = 0;
    std::int32_t m_CoordinateMode = SMX_COORDINATES_NONE;
    SMXCoordinateConversion m_Conversion = nullptr;
    // How long StopNotifications and CloseStream wait for a notification thread to end before
    // they give up (leaving the buffer's notification state alive for the thread).
    std::uint32_t m_NotificationWaitLimit = 10000;
    std::int32_t m_StreamBlockSize = 8192;
    std::int32_t m_StreamBlockCount = 32;
    std::uint32_t m_PoolBudget = 2 * 1024 * 1024;
    std::int32_t m_SoftwareBuffers = 0;
};

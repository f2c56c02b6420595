// VeskMovie: plays one HNM movie at a time on threads of its own. A reader thread reads frames
// ahead into a ring of slots; the thread that clocks the movie (the sound stream's notification
// thread when the movie has sound, a periodic timer otherwise) presents each frame into the
// target surface and decodes its sound; the caller only watches the playing and stopping flags
// and the present index.
#pragma once

#include "media/movie/hnm_codec.h"
#include "media/sound/apc_codec.h"
#include "platform/ddraw.h"
#include "platform/gdi_dib.h"
#include "platform/sync.h"
#include "platform/timer.h"
#include "platform/wave_out.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

class CSoundManager;
struct SMXStream;
class DDLibrary;
class VeskMovie;

inline constexpr std::int32_t VESKMOVIE_VERSION = 20104;

// Result codes, kept in the player's error code too.
enum VeskMovieResult : std::int32_t {
    VESKMOVIE_OK = 0,
    VESKMOVIE_ERR_MEMORY = 1,
    VESKMOVIE_ERR_OPEN = 2,
    VESKMOVIE_ERR_READ = 3,
    VESKMOVIE_ERR_NO_PICTURE = 4,
    VESKMOVIE_ERR_VERSION = 5,
    VESKMOVIE_ERR_STREAM = 6,
    VESKMOVIE_ERR_DIB = 8,
    VESKMOVIE_ERR_FORMAT = 10,
    VESKMOVIE_ERR_THREAD = 11,
    VESKMOVIE_ERR_SOUND = 12,
    VESKMOVIE_ERR_WAVE = 13,
};

// Output kinds of Play.
inline constexpr std::int32_t VESKMOVIE_SURFACE = 0, VESKMOVIE_DIB = 1, VESKMOVIE_MEMORY = 2;

// The copy of a picture into a target (all in pixels).
struct VeskMovieCopyRect {
    const void* sourcePixels = nullptr;
    std::int32_t sourceWidth = 0; // also the source pitch
    std::int32_t sourceHeight = 0;
    std::int32_t targetPitch = 0;
    std::int32_t sourceX = 0, sourceY = 0;
    std::int32_t copyWidth = 0, copyHeight = 0;
    std::int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
};

// A top-down DIB section of the player's target size for the window, 16 bits per pixel (5-5-5)
// when p_BytesPerPixel is 2 and 32 otherwise: its pixels, or null.
void* VeskMovie_CreateDibSection(platform::HWND p_Window, const VeskMovie* p_Movie,
                                 platform::HBITMAP* p_Bitmap, std::int32_t p_BytesPerPixel);

// Copy the descriptor's source rectangle to (x, y) in the target, clipped to the source and the
// clip rectangle; nothing when nothing is left.
void VeskMovie_CopyClipped32(const VeskMovieCopyRect& p_Rect, std::int32_t p_X, std::int32_t p_Y,
                             void* p_Target);
void VeskMovie_CopyClipped16(const VeskMovieCopyRect& p_Rect, std::int32_t p_X, std::int32_t p_Y,
                             void* p_Target);

// One frame read ahead.
struct VeskMovieSlot {
    std::unique_ptr<std::uint8_t[]> data; // the frame's chunks
    std::int32_t length = 0;              // frame size - 4
    std::int32_t frame = 0;
    std::atomic<std::uint8_t> busy{1}; // until the data has been read

    // The payload of the first chunk with the tag, or null. Never reads past the frame: a chunk
    // whose size does not fit what is left ends the walk.
    const std::uint8_t* FindChunk(const char* p_Tag, std::int32_t* p_Length) const;
};

class VeskMovie {
public:
    using FrameCallback = void (*)(std::int32_t p_User);
    // Runs the draw with the surface a picture goes into, its owner keeping it from being
    // released or replaced until the draw returns (null: nothing to draw into).
    using SurfaceDraw = std::function<void(platform::IDirectDrawSurface4* p_Surface)>;
    using SurfaceAccess = std::function<void(const SurfaceDraw& p_Draw)>;

    VeskMovie();
    ~VeskMovie();
    VeskMovie(const VeskMovie&) = delete;
    VeskMovie& operator=(const VeskMovie&) = delete;

    std::int32_t Init(std::int32_t p_Version, std::int32_t p_Flags, CSoundManager* p_Sound,
                      DDLibrary* p_Display);
    void Release();
    // 0, or 2 when busy or the file cannot be opened, or 3 for a header that cannot be read or
    // that its file cannot back (a picture size the codec does not serve, more frames than the
    // file holds as bare 4-byte frame heads): nothing is allocated for such a header.
    std::int32_t Open(const char* p_FileName, std::int32_t p_Format);
    // p_Target: the surface (kind 0), the window (kind 1) or the pixel memory (kind 2).
    std::int32_t Play(void* p_Target, std::int32_t p_Kind, platform::HWND p_Window, std::int32_t p_RingSize);
    void Stop();
    void StopIfPlaying();
    void SetPosition(std::int32_t p_X, std::int32_t p_Y);
    bool SetFrameCallback(FrameCallback p_Callback, std::int32_t p_User);
    // For a surface target its owner may replace while the movie plays (a window re-opened): each
    // picture asks the access for the surface of the moment instead of keeping the one Play was
    // given, which then only tells the pixel format. An empty access keeps Play's surface.
    // Refused while playing.
    bool SetSurfaceAccess(SurfaceAccess p_Access);
    void SetRate(float p_Fps);
    bool SetVolume(std::int32_t p_Volume);
    std::int32_t SetPixelFormat(std::int32_t p_Format);

    // What callers read.
    std::int32_t Width() const { return m_Width; }
    std::int32_t Height() const { return m_Height; }
    std::int32_t FrameCount() const { return m_FrameCount; }
    float FramesPerSecond() const { return m_Fps; }
    std::int32_t PresentIndex() const { return m_PresentIndex.load(); }
    bool Playing() const { return m_Playing.load() != 0; }
    bool Stopping() const { return m_Stopping.load() != 0; }
    bool IsOpen() const { return m_Open.load() != 0; }
    bool HasAudio() const { return m_HasAudio.load() != 0; }
    std::int32_t ErrorCode() const { return m_ErrorCode.load(); }
    // Where the last play went wrong, -1 while it did not (Play clears both): the frame at which
    // it stopped short of its end (a frame the reader could not read, a frame without a picture
    // or with a sound it could not decode), with the result code why; and the first frame whose
    // picture the decoder refused (shown as far as it decoded, the movie going on).
    std::int32_t StoppedAtFrame() const { return m_StoppedAt.load(); }
    std::int32_t StopCode() const { return m_StopCode.load(); }
    std::int32_t RefusedPictureFrame() const { return m_RefusedPicture.load(); }
    std::int32_t BytesPerPixel() const { return m_BytesPerPixel; }
    std::int32_t PixelFormat() const { return m_Format; }
    std::int32_t RingSize() const { return m_RingSize; }
    std::int32_t TimerPeriod() const { return m_TimerPeriod; }
    bool TimerActive() const { return m_TimerActive.load() != 0; }
    std::int32_t PcmBytesPerFrame() const { return m_PcmPerFrame; }
    SMXStream* Stream() const { return m_Stream; }
    CSoundManager* SoundManager() const { return m_Sound; }
    DDLibrary* DisplayLibrary() const { return m_Display; }
    std::int32_t TargetWidth() const { return m_Width; }
    std::int32_t TargetHeight() const { return m_Height; }
    bool DisplayChangeFailed() const { return m_DisplayChangeFailed != 0; }
    platform::HWAVEOUT WaveOut() const { return m_WaveOut; }
    std::int32_t SlotSemaphoreCount() const;

    // The threads' work, public for the callbacks of the sound library and the timer.
    std::int32_t ReadFrame();
    bool HasFrame(std::int32_t p_Frame) const;
    VeskMovieSlot* FindSlot(std::int32_t p_Frame) const;
    bool FreeSlot(std::int32_t p_Frame);
    std::int32_t PresentFrame(std::int32_t p_Frame, void* p_Sound, std::int32_t p_SoundLength);
    static int StreamInfo(const char* p_Name, std::int32_t* p_Total, std::int32_t* p_Rate,
                          std::int32_t* p_Bits, std::int32_t* p_Channels, void* p_User);
    static int StreamData(void* p_Buffer, std::int32_t p_Length, void* p_User);
    static std::int32_t StreamSeek(std::int32_t p_Offset, std::int32_t p_Origin, void* p_User);
    static void StreamClose(void* p_User);
    void TimerProc();
    static void WaveOutProc(platform::HWAVEOUT p_Device, std::uint32_t p_Message, std::uintptr_t p_User,
                            std::uintptr_t p_Param1, std::uintptr_t p_Param2);
    std::int32_t AudioThread();

private:
    void Clear();
    void StopLocked(bool p_Reader);
    std::int32_t PlayFail(std::unique_lock<std::mutex>& p_Lock, std::int32_t p_Code);
    void ReaderThread();
    std::int32_t ReadHeader();
    bool InitCodec(std::int32_t p_Width, std::int32_t p_Height, std::int32_t p_Format);
    bool StartTimer(std::int32_t p_Period);
    void KillTimer();
    std::int32_t SetUpSound();
    std::int32_t SetUpWaveOutput();
    void StopWaveOutput();
    std::int32_t SetUpDib(platform::HWND p_Window);
    void StopDib();
    // False when the decoder refused the picture.
    bool PresentPicture(const std::uint8_t* p_Payload, std::int32_t p_Length);
    void CopyToSurface(platform::IDirectDrawSurface4* p_Surface);
    // Keeps the first early stop of the play.
    void NoteStop(std::int32_t p_Frame, std::int32_t p_Code);
    std::int32_t PresentSound(const VeskMovieSlot& p_Slot, std::int32_t p_Frame, void* p_Sound,
                              std::int32_t p_Length);
    // Ends the movie from the presenting thread: the reader runs the stop.
    void Abandon();
    bool OnReaderThread() const;

    // Header and movie.
    std::uint8_t m_Header[64] = {};
    std::int32_t m_Width = 0, m_Height = 0, m_FrameCount = 0;
    float m_Fps = 15.0f;
    std::atomic<std::int32_t> m_ReadIndex{0}, m_PresentIndex{0};

    // Pixel format.
    std::int32_t m_Format = 15;
    std::int32_t m_BytesPerPixel = 2;
    std::int32_t m_RedBits = 5, m_GreenBits = 5, m_BlueBits = 5, m_AlphaBits = 0;
    std::uint32_t m_RedMask = 0, m_GreenMask = 0, m_BlueMask = 0, m_AlphaMask = 0;

    // Output.
    std::int32_t m_Kind = VESKMOVIE_SURFACE;
    platform::IDirectDrawSurface4* m_Surface = nullptr;
    platform::HWND m_Window = nullptr;
    void* m_TargetPixels = nullptr;
    std::int32_t m_X = 0, m_Y = 0;
    VeskMovieCopyRect m_Copy;
    SurfaceAccess m_SurfaceAccess;

    // Decoding.
    HnmCodec m_Codec;
    std::unique_ptr<std::uint8_t[]> m_BufferA, m_BufferB;
    std::size_t m_BufferBytes = 0;
    std::int32_t m_BufferPixelBytes = 0;
    std::uint8_t* m_Current = nullptr;

    // Flags.
    std::atomic<std::uint8_t> m_Presenting{0}, m_Stopping{0}, m_HasAudio{0}, m_Playing{0}, m_Open{0};
    std::atomic<std::uint8_t> m_ThroughSoundLibrary{0};
    std::atomic<std::uint8_t> m_Abandoned{0};
    std::uint8_t m_UseSoundLibrary = 255;
    std::uint8_t m_Owned = 0;

    // Ring.
    std::unique_ptr<std::atomic<VeskMovieSlot*>[]> m_Slots;
    std::int32_t m_RingSize = 0;
    std::unique_ptr<platform::Semaphore> m_SlotSemaphore;
    std::unique_ptr<platform::Thread> m_Reader;
    // Set by the reader after each frame it reads, and as it ends: what waits for a frame waits here.
    platform::Event m_FrameRead{false, false};
    std::atomic<platform::ThreadId> m_ReaderId{0};
    // Play's look at the first slot and Stop's freeing of the ring exclude each other.
    mutable std::mutex m_RingLock;
    // Held by Stop for its whole run, and by Play's set-up, SetRate and SetVolume: two stops
    // never free the same things (the second waits for the first), and no stop runs while
    // playback is being set up or changed. A stop on the reader thread never waits for a stop
    // that is joining it.
    std::mutex m_ControlLock;
    // The presenting thread's test of the flags and its raising of presenting are one step
    // against Stop's clearing of playing.
    std::mutex m_PresentLock;

    // Sound.
    CSoundManager* m_Sound = nullptr;
    SMXStream* m_Stream = nullptr;
    std::int32_t m_StreamTotal = 0, m_SampleRate = 0, m_Stereo = 0, m_PcmPerFrame = 0;
    AdpcmStream m_Adpcm = {};

    // Timer.
    platform::PeriodicTimer m_Timer;
    std::atomic<std::uint8_t> m_TimerActive{0}, m_SkipTick{0}, m_TimerBusy{0};
    std::int32_t m_TimerPeriod = 0;

    // Frame callback.
    FrameCallback m_Callback = nullptr;
    std::int32_t m_CallbackUser = 0;

    std::atomic<std::int32_t> m_ErrorCode{0};
    std::atomic<std::int32_t> m_StoppedAt{-1}, m_StopCode{0}, m_RefusedPicture{-1};
    std::FILE* m_Source = nullptr;
    // The open file's size: no frame is given more memory than the rest of the file holds.
    std::int64_t m_SourceBytes = 0;
    DDLibrary* m_Display = nullptr;

    // DIB output: the section, the screen size before the change, whether a change was made and
    // whether one ever failed (then never tried again by this player).
    platform::HBITMAP m_Bitmap = nullptr;
    std::int32_t m_SavedScreenWidth = 0, m_SavedScreenHeight = 0;
    std::uint8_t m_DisplayChanged = 0, m_DisplayChangeFailed = 0;

    // Wave output: 32 buffers of one frame's PCM each, written again as each comes back.
    static constexpr std::int32_t kWaveBuffers = 32;
    struct WaveBuffer {
        platform::WAVEHDR header;
        std::unique_ptr<std::uint8_t[]> data;
    };
    platform::HWAVEOUT m_WaveOut = nullptr;
    std::unique_ptr<platform::Semaphore> m_AudioSemaphore;
    std::unique_ptr<platform::Thread> m_AudioThread;
    std::unique_ptr<WaveBuffer[]> m_WaveBuffers;
    std::int32_t m_WaveIndex = 0;
};

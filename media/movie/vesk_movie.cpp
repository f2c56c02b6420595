/*
 * Plays an HNM movie file. The header gives the picture size, frame count, frame period and a
 * sound flag, and each frame is a length-prefixed record of tagged chunks. Play starts a reader
 * thread that loads frames ahead into a ring of slots, paced by a semaphore counting free entries.
 * One driver then presents frames in order: a timer, the sound library's stream callback, or a
 * wave-out thread fed by finished buffers. Each presentation decodes the IX chunk against the
 * previous picture into one of two alternating buffers, shows it, decodes the frame's sound, frees
 * the slot and releases the semaphore. A stop closes the file and frees everything, so each Play
 * needs a fresh Open.
 */
#include "media/movie/vesk_movie.h"

#include "framework/bytereader.h"
#include "media/movie/dd_library.h"
#include "media/sound/soundmanager.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

namespace {

// Every busy wait in this file polls through here, handing the processor to other threads between
// checks of an atomic flag.
void Yield() {
    std::this_thread::yield();
}

// The clip steps shared by both depths; false when nothing is left to copy.
struct Clipped {
    // Source origin and size, then target origin, all in pixels; Clip shrinks the size and moves
    // both origins together so that they stay paired.
    std::int32_t sx, sy, w, h, x, y;
};
// Clips in two stages. First the source rectangle is clipped to the source picture, with the
// target moved by the same amount. Then the target is clipped to the clip rectangle, with the
// source moved along. Example: sourceX -3, copyWidth 10 and p_X 5 give sx 0, w 7, x 8. A clipLeft
// of 10 then gives w 5, sx 2, x 10.
bool Clip(const VeskMovieCopyRect& r, std::int32_t p_X, std::int32_t p_Y, Clipped& c) {
    c = {r.sourceX, r.sourceY, r.copyWidth, r.copyHeight, p_X, p_Y};
    // The width is not tested until after the vertical source clip, which returns false at 391 if
    // it is zero or less.
    if (c.h <= 0) return false;
    if (c.sy < 0) {
        c.h += c.sy;
        c.y -= c.sy;
        c.sy = 0;
    }
    if (c.sy + c.h > r.sourceHeight) c.h = r.sourceHeight - c.sy;
    if (c.h <= 0 || c.w <= 0) return false;
    if (c.sx < 0) {
        c.w += c.sx;
        c.x -= c.sx;
        c.sx = 0;
    }
    if (c.sx + c.w > r.sourceWidth) c.w = r.sourceWidth - c.sx;
    if (c.w <= 0) return false;
    if (c.y < r.clipTop) {
        c.h -= r.clipTop - c.y;
        c.sy += r.clipTop - c.y;
        c.y = r.clipTop;
    }
    if (c.x < r.clipLeft) {
        c.w -= r.clipLeft - c.x;
        c.sx += r.clipLeft - c.x;
        c.x = r.clipLeft;
    }
    if (c.y + c.h > r.clipBottom) c.h = r.clipBottom - c.y;
    if (c.x + c.w > r.clipRight) c.w = r.clipRight - c.x;
    return c.h > 0 && c.w > 0;
}

// Copies row by row. Source rows are sourceWidth pixels apart and target rows are targetPitch
// pixels apart, so the target pitch must already be in pixels, not bytes. A null target, a null
// source or an empty clip copies nothing.
template <class Pixel>
void CopyClipped(const VeskMovieCopyRect& r, std::int32_t p_X, std::int32_t p_Y, void* p_Target) {
    Clipped c;
    if (!p_Target || !r.sourcePixels || !Clip(r, p_X, p_Y, c)) return;
    const Pixel* source = static_cast<const Pixel*>(r.sourcePixels);
    Pixel* target = static_cast<Pixel*>(p_Target);
    for (std::int32_t i = 0; i < c.h; ++i)
        std::memcpy(target + static_cast<std::ptrdiff_t>(c.y + i) * r.targetPitch + c.x,
                    source + static_cast<std::ptrdiff_t>(c.sy + i) * r.sourceWidth + c.sx,
                    static_cast<std::size_t>(c.w) * sizeof(Pixel));
}

} // namespace

// For 4-byte pixels, the 32-bit format.
void VeskMovie_CopyClipped32(const VeskMovieCopyRect& p_Rect, std::int32_t p_X, std::int32_t p_Y,
                             void* p_Target) {
    CopyClipped<std::uint32_t>(p_Rect, p_X, p_Y, p_Target);
}

// For 2-byte pixels, both 15- and 16-bit formats.
void VeskMovie_CopyClipped16(const VeskMovieCopyRect& p_Rect, std::int32_t p_X, std::int32_t p_Y,
                             void* p_Target) {
    CopyClipped<std::uint16_t>(p_Rect, p_X, p_Y, p_Target);
}

// Walks the frame's chunks from its start. Each chunk has a 32-bit size at +0, a tag at +4 and its
// payload at +8. The size is rounded up to a multiple of 4 to reach the next chunk. Only the first
// two tag characters are compared, and the first match wins.
const std::uint8_t* VeskMovieSlot::FindChunk(const char* p_Tag, std::int32_t* p_Length) const {
    const std::uint8_t* bytes = data.get();
    std::int64_t at = 0;
    while (bytes && at + 8 <= length) {
        const std::uint32_t size = CByteReader(bytes, static_cast<std::size_t>(length)).U32At(at);
        const std::int64_t rounded = (static_cast<std::int64_t>(size) + 3) & ~std::int64_t{3};
        // Size 13 gives rounded 16 and pad 3, so the payload is 5 bytes. For a size already a
        // multiple of 4, the low two bits of byte 7 give the pad instead: size 16 with those bits
        // equal to 2 gives a 6-byte payload.
        const std::int32_t pad = (size & 3) ? static_cast<std::int32_t>(rounded - size) : (bytes[at + 7] & 3);
        const std::int64_t payload = rounded - pad - 8;
        // A chunk shorter than its own head or reaching past the frame ends the walk.
        if (size < 8 || payload < 0 || at + rounded > length) return nullptr;
        if (bytes[at + 4] == static_cast<std::uint8_t>(p_Tag[0]) &&
            bytes[at + 5] == static_cast<std::uint8_t>(p_Tag[1])) {
            if (p_Length) *p_Length = static_cast<std::int32_t>(payload);
            return bytes + at + 8;
        }
        at += rounded;
    }
    return nullptr;
}

VeskMovie::VeskMovie() {
    Clear();
}

// Stop comes first: it closes an owned display, which Release then deletes.
VeskMovie::~VeskMovie() {
    Stop();
    Release();
}

// Only settings, flags and borrowed pointers are reset here. The file, buffers, ring and threads
// belong to Stop, which Init runs before calling this. m_StoppedAt and m_RefusedPicture use -1 for
// none recorded.
void VeskMovie::Clear() {
    std::memset(m_Header, 0, sizeof m_Header);
    m_Width = m_Height = m_FrameCount = 0;
    m_Fps = 15.0f;
    m_ReadIndex = 0;
    m_PresentIndex = 0;
    m_Format = 15;
    m_BytesPerPixel = 2;
    m_RedBits = m_GreenBits = m_BlueBits = 5;
    m_AlphaBits = 0;
    m_RedMask = m_GreenMask = m_BlueMask = m_AlphaMask = 0;
    m_Kind = VESKMOVIE_SURFACE;
    m_Surface = nullptr;
    m_Window = nullptr;
    m_X = m_Y = 0;
    m_Copy = VeskMovieCopyRect{};
    m_Presenting = m_Stopping = m_HasAudio = m_Playing = m_Open = 0;
    m_ThroughSoundLibrary = 0;
    m_Abandoned = 0;
    m_UseSoundLibrary = 255;
    m_Owned = 0;
    m_RingSize = 0;
    m_Sound = nullptr;
    m_Stream = nullptr;
    m_StreamTotal = m_SampleRate = m_Stereo = m_PcmPerFrame = 0;
    m_Adpcm = AdpcmStream{};
    m_TimerActive = m_SkipTick = m_TimerBusy = 0;
    m_TimerPeriod = 0;
    m_Callback = nullptr;
    m_CallbackUser = 0;
    m_ErrorCode = 0;
    m_StoppedAt = -1;
    m_StopCode = 0;
    m_RefusedPicture = -1;
    m_Display = nullptr;
    m_Bitmap = nullptr;
    m_SavedScreenWidth = m_SavedScreenHeight = 0;
    m_DisplayChanged = m_DisplayChangeFailed = 0;
    m_WaveOut = nullptr;
    m_WaveIndex = 0;
}

// A given sound manager or display is borrowed. Without one, flag bit 1 or 2 makes the movie
// create its own, and bit 1 or 2 of m_Owned records that Release must shut it down and delete it.
// Any movie already playing or open is stopped first.
std::int32_t VeskMovie::Init(std::int32_t p_Version, std::int32_t p_Flags, CSoundManager* p_Sound,
                             DDLibrary* p_Display) {
    if (p_Version != VESKMOVIE_VERSION) return VESKMOVIE_ERR_VERSION;
    Stop();
    Release();
    Clear();
    if (p_Sound) {
        m_Sound = p_Sound;
    } else if (p_Flags & 1) {
        m_Sound = new CSoundManager();
        m_Sound->Init(109017, 0);
        m_Owned |= 1;
    }
    if (p_Display) {
        m_Display = p_Display;
    } else if (p_Flags & 2) {
        m_Display = new DDLibrary();
        m_Display->Init(102027, 0);
        m_Owned |= 2;
    }
    return VESKMOVIE_OK;
}

// Borrowed objects are only forgotten; only those marked in m_Owned are shut down and deleted.
void VeskMovie::Release() {
    if (m_Owned & 1) {
        m_Sound->Shutdown();
        delete m_Sound;
    }
    if (m_Owned & 2) {
        m_Display->Shutdown();
        delete m_Display;
    }
    m_Owned = 0;
    m_Sound = nullptr;
    m_Display = nullptr;
}

// Refused while a movie is open or playing. Any stop still in progress is waited out, and owned
// display state is closed.
std::int32_t VeskMovie::Open(const char* p_FileName, std::int32_t p_Format) {
    if (m_Playing.load() || m_Open.load()) return VESKMOVIE_ERR_OPEN;
    while (m_Stopping.load())
        Yield();
    Stop();
    if (m_Owned & 2) m_Display->Close();
    std::unique_lock<std::mutex> control(m_ControlLock);
    m_Source = p_FileName ? platform::OpenHostFileForReading(p_FileName) : nullptr;
    if (!m_Source) return VESKMOVIE_ERR_OPEN;
    m_SourceBytes = 0;
    // When the size cannot be measured it stays 0. ReadHeader's frame check then finds fewer bytes
    // than no frames need, and refuses the movie.
    if (std::fseek(m_Source, 0, SEEK_END) == 0) m_SourceBytes = std::max<long>(0, std::ftell(m_Source));
    std::rewind(m_Source);
    m_Open = 1;
    m_Format = p_Format;
    ReadHeader();
    const std::int32_t code = m_ErrorCode.load();
    // Released before the failure stop, because Stop takes m_ControlLock itself and the mutex
    // cannot be locked twice by one thread.
    control.unlock();
    if (code != VESKMOVIE_OK) Stop();
    return code;
}

// The header is read at the current file position, so this must run right after Open rewinds the
// file. Width, height and frame count are 16-bit fields at offsets 8, 10 and 16. A nonzero byte 6
// marks sound. A failed sound-library start leaves the movie silent but puts an error code in the
// result, which makes Open fail.
std::int32_t VeskMovie::ReadHeader() {
    m_ErrorCode = 0;
    if (std::fread(m_Header, 1, sizeof m_Header, m_Source) != sizeof m_Header) {
        m_ErrorCode = VESKMOVIE_ERR_READ;
        return VESKMOVIE_ERR_READ;
    }
    CByteReader header(m_Header, sizeof m_Header);
    m_Width = header.U16At(8);
    m_Height = header.U16At(10);
    m_FrameCount = header.U16At(16);
    if (m_Header[6] != 0) {
        m_HasAudio = 1;
        if (Adpcm_Init(ADPCM_LIB_VERSION) != 0) {
            m_HasAudio = 0;
            m_ErrorCode = VESKMOVIE_ERR_SOUND;
        }
    } else {
        m_HasAudio = 0;
    }
    const std::uint16_t period = header.U16At(24);
    // Frames per second are 200 over the period: a period of 10 gives 20 fps. A zero period keeps
    // the 15 set by Clear.
    if (period != 0) m_Fps = 200.0f / period;
    // A damaged header is refused before anything is allocated for it: a picture size the
    // decoder does not serve, or more frames than the rest of the file holds even as bare
    // 4-byte frame heads. A cut movie passes, and ends where its data ends.
    const std::int64_t frameBytes = m_SourceBytes - static_cast<std::int64_t>(sizeof m_Header);
    // For example, 100 frames need at least 400 bytes after the header.
    if (!HnmCodec_SizeServed(m_Height, m_Width) || std::int64_t{m_FrameCount} * 4 > frameBytes) {
        m_ErrorCode = VESKMOVIE_ERR_READ;
        return VESKMOVIE_ERR_READ;
    }
    if (SetPixelFormat(m_Format) == VESKMOVIE_ERR_MEMORY) m_ErrorCode = VESKMOVIE_ERR_MEMORY;
    // By default the whole picture is copied, from its top-left corner.
    m_Copy.sourceWidth = m_Copy.copyWidth = m_Width;
    m_Copy.sourceHeight = m_Copy.copyHeight = m_Height;
    m_Copy.sourceX = m_Copy.sourceY = 0;
    return m_ErrorCode.load();
}

// Requires an open movie. The codec is created before any pixel memory, so a size it refuses
// allocates nothing. Buffers are kept when the pixel size and picture bytes are unchanged, and
// otherwise freed and made again. Either way m_Current is set back to m_BufferB and m_BufferA is
// zeroed. The first picture therefore decodes against an all-zero previous picture.
std::int32_t VeskMovie::SetPixelFormat(std::int32_t p_Format) {
    if (!m_Open.load()) return VESKMOVIE_ERR_OPEN;
    std::int32_t bytes;
    switch (p_Format) {
    case 15:
        bytes = 2, m_RedBits = 5, m_GreenBits = 5, m_BlueBits = 5;
        m_RedMask = 0x7C00, m_GreenMask = 0x3E0, m_BlueMask = 0x1F;
        break;
    case 16:
        bytes = 2, m_RedBits = 5, m_GreenBits = 6, m_BlueBits = 5;
        m_RedMask = 0xF800, m_GreenMask = 0x7E0, m_BlueMask = 0x1F;
        break;
    case 32:
        bytes = 4, m_RedBits = 8, m_GreenBits = 8, m_BlueBits = 8;
        m_RedMask = 0xFF0000, m_GreenMask = 0xFF00, m_BlueMask = 0xFF;
        break;
    default:
        return VESKMOVIE_ERR_FORMAT;
    }
    m_Format = p_Format;
    m_BytesPerPixel = bytes;
    m_AlphaBits = 0;
    m_AlphaMask = 0;
    if (!InitCodec(m_Width, m_Height, p_Format)) {
        m_ErrorCode = VESKMOVIE_ERR_READ;
        return VESKMOVIE_ERR_READ;
    }
    const std::size_t size = static_cast<std::size_t>(m_Width) * m_Height * bytes;
    if (m_BufferPixelBytes != bytes || m_BufferBytes != size) {
        m_BufferA.reset();
        m_BufferB.reset();
    }
    m_BufferPixelBytes = bytes;
    m_BufferBytes = size;
    // At least one byte is asked for, so a zero size still yields a buffer the null test can tell
    // from a failure.
    if (!m_BufferB) m_BufferB.reset(new (std::nothrow) std::uint8_t[size ? size : 1]);
    if (!m_BufferB) {
        m_ErrorCode = VESKMOVIE_ERR_MEMORY;
        return VESKMOVIE_ERR_MEMORY;
    }
    m_Current = m_BufferB.get();
    if (!m_BufferA) m_BufferA.reset(new (std::nothrow) std::uint8_t[size ? size : 1]);
    if (!m_BufferA) {
        // Both buffers go together: presenting needs the pair, and m_Current must not be left
        // pointing at a freed one.
        m_BufferB.reset();
        m_Current = nullptr;
        m_ErrorCode = VESKMOVIE_ERR_MEMORY;
        return VESKMOVIE_ERR_MEMORY;
    }
    std::memset(m_BufferA.get(), 0, size);
    return m_ErrorCode.load();
}

// The Create methods take height before width. Any format other than 15 and 16 creates the 32-bit
// codec, and SetPixelFormat only passes 32 to it.
bool VeskMovie::InitCodec(std::int32_t p_Width, std::int32_t p_Height, std::int32_t p_Format) {
    // A size the codec refuses leaves no state, and no pictures are allocated for it.
    if (p_Format == 15) return m_Codec.Create15(p_Height, p_Width);
    if (p_Format == 16) return m_Codec.Create16(p_Height, p_Width);
    return m_Codec.Create32(p_Height, p_Width);
}

// An id of 0 means no reader has started or the last one was joined, so no thread matches.
bool VeskMovie::OnReaderThread() const {
    const platform::ThreadId id = m_ReaderId.load();
    return id != 0 && id == platform::CurrentThreadId();
}

// Reports -1 when no ring is set up.
std::int32_t VeskMovie::SlotSemaphoreCount() const {
    std::lock_guard<std::mutex> lock(m_RingLock);
    return m_SlotSemaphore ? m_SlotSemaphore->Count() : -1;
}

// The code is stored again after the stop, so that nothing a stopping or presenting thread wrote
// meanwhile replaces it for the caller.
std::int32_t VeskMovie::PlayFail(std::unique_lock<std::mutex>& p_Lock, std::int32_t p_Code) {
    m_ErrorCode = p_Code;
    p_Lock.unlock();
    Stop();
    m_ErrorCode = p_Code;
    return p_Code;
}

// Starts the reader before the target is set up, then waits until frame 0 is loaded before
// choosing the clock. Sound through the library or wave-out paces frames; otherwise a timer does.
// A nonzero return with the movie still playing reports a sound or wave problem that left it
// running on another clock.
std::int32_t VeskMovie::Play(void* p_Target, std::int32_t p_Kind, platform::HWND p_Window,
                             std::int32_t p_RingSize) {
    m_ErrorCode = 0;
    m_StoppedAt = -1;
    m_StopCode = 0;
    m_RefusedPicture = -1;
    while (m_Stopping.load())
        Yield();
    std::unique_lock<std::mutex> control(m_ControlLock);
    // A reader object also remains after the reader stopped the movie itself, since a stop on the
    // reader cannot join its own thread.
    if (m_Playing.load() || !m_Open.load() || m_Reader) {
        m_ErrorCode = VESKMOVIE_ERR_READ;
        return VESKMOVIE_ERR_READ;
    }
    // A movie without frames has ended before it starts: there is nothing to ring or clock.
    const std::int32_t ring = p_RingSize < m_FrameCount ? p_RingSize : m_FrameCount;
    if (ring <= 0) return PlayFail(control, VESKMOVIE_OK);
    {
        std::lock_guard<std::mutex> lock(m_RingLock);
        // The array has p_RingSize entries, but only the first ring of them are searched or
        // filled.
        m_Slots.reset(new (std::nothrow) std::atomic<VeskMovieSlot*>[static_cast<std::size_t>(p_RingSize)]);
        if (!m_Slots) {
            m_ErrorCode = VESKMOVIE_ERR_MEMORY;
            return VESKMOVIE_ERR_MEMORY;
        }
        for (std::int32_t i = 0; i < p_RingSize; ++i)
            m_Slots[i] = nullptr;
        m_RingSize = ring;
        // The count starts full, so the reader may read ring frames ahead before it waits for a
        // presented frame to free an entry.
        m_SlotSemaphore = std::make_unique<platform::Semaphore>(ring, ring);
    }
    m_Kind = p_Kind;
    m_PresentIndex = 0;
    m_ReadIndex = 0;
    m_Presenting = 0;
    m_Abandoned = 0;
    m_FrameRead.Reset();
    try {
        m_Reader = std::make_unique<platform::Thread>([this] { ReaderThread(); });
    } catch (const std::system_error& error) {
        char line[96];
        std::snprintf(line, sizeof line, "Erreur Thread no %d,%d,%d\n", error.code().value(), 0, 0);
        platform::OutputDebugText(line);
        return PlayFail(control, VESKMOVIE_ERR_THREAD);
    }

    std::int32_t format = 0;
    if (p_Kind == VESKMOVIE_SURFACE) {
        m_Surface = static_cast<platform::IDirectDrawSurface4*>(p_Target);
        platform::DDPIXELFORMAT pixel;
        pixel.dwSize = 32;
        if (m_Surface && m_Surface->GetPixelFormat(&pixel) == platform::DD_OK) {
            // A 16-bit surface whose green mask is 0x3E0 has five green bits, the 15-bit format;
            // other 16-bit masks are taken as 5-6-5. Any other depth leaves format 0, which
            // SetPixelFormat refuses.
            if (pixel.dwRGBBitCount == 16)
                format = pixel.dwGBitMask == 0x3E0 ? 15 : 16;
            else if (pixel.dwRGBBitCount == 32)
                format = 32;
        }
        m_Window = p_Window;
    } else if (p_Kind == VESKMOVIE_MEMORY && p_Target) {
        m_Surface = nullptr;
        m_TargetPixels = p_Target;
        m_Window = p_Window;
        format = m_Format;
    } else if (p_Kind == VESKMOVIE_DIB) {
        m_Surface = nullptr;
        const std::int32_t result = SetUpDib(static_cast<platform::HWND>(p_Target));
        if (result != VESKMOVIE_OK) return PlayFail(control, result);
        format = m_Format;
    } else {
        return PlayFail(control, VESKMOVIE_ERR_FORMAT);
    }
    // Kinds 1 and 2 keep the format and buffers they have.
    const std::int32_t result = p_Kind == VESKMOVIE_SURFACE ? SetPixelFormat(format) : VESKMOVIE_OK;
    if (result != VESKMOVIE_OK) return PlayFail(control, result);
    char line[48];
    std::snprintf(line, sizeof line, "taille pixel %d\n", m_BytesPerPixel);
    platform::OutputDebugText(line);
    control.unlock();

    // The reader raises playing as it starts; one that ends at once has stopped the movie.
    while (!m_Playing.load() && m_Open.load() && !m_Stopping.load())
        Yield();
    // The first frame: looked at under the ring lock, so that a ring freed by a stop (the
    // reader's own at an early end, or another thread's) is never read.
    for (;;) {
        bool ready = false;
        {
            std::lock_guard<std::mutex> lock(m_RingLock);
            // The reader fills the first empty entry, so frame 0 always lands in entry 0.
            if (m_Playing.load() && m_Slots) {
                VeskMovieSlot* first = m_Slots[0].load();
                ready = first && !first->busy.load();
            }
        }
        if (!m_Playing.load()) {
            Stop();
            return m_ErrorCode.load();
        }
        if (ready) break;
        m_FrameRead.Wait(1);
    }

    control.lock();
    // The stop may have come while the lock was free; its code is what the caller gets.
    if (!m_Playing.load()) return PlayFail(control, m_ErrorCode.load());
    bool timer = true;
    if (m_HasAudio.load()) {
        const std::int32_t sound = SetUpSound();
        // Only these three failures end the play. A sound or wave error leaves the movie running
        // silently, on the timer or on the wave thread as the checks below decide.
        if (sound == VESKMOVIE_ERR_STREAM || sound == VESKMOVIE_ERR_MEMORY || sound == VESKMOVIE_ERR_THREAD)
            return PlayFail(control, sound);
        timer = !m_ThroughSoundLibrary.load() && !m_WaveOut;
    }
    // At 15 fps the period is 66 ms.
    if (timer) StartTimer(static_cast<std::int32_t>(1000.0f / m_Fps));
    return m_ErrorCode.load();
}

// Sound is set up from frame 0's AA chunk, or its BB chunk when no AA chunk is found. That chunk
// starts with the ADPCM header. Without either chunk the movie plays silently.
std::int32_t VeskMovie::SetUpSound() {
    VeskMovieSlot* first;
    {
        std::lock_guard<std::mutex> lock(m_RingLock);
        first = m_Slots ? m_Slots[0].load() : nullptr;
    }
    std::int32_t length = 0;
    const std::uint8_t* payload = first ? first->FindChunk("AA", &length) : nullptr;
    if (!payload && first) payload = first->FindChunk("BB", &length);
    if (!payload) {
        m_HasAudio = 0;
        return VESKMOVIE_OK;
    }
    if (length < static_cast<std::int32_t>(ApcHeaderSize) || Adpcm_InitDecode(payload, &m_Adpcm) != 0) {
        m_HasAudio = 0;
        m_ErrorCode = VESKMOVIE_ERR_SOUND;
        return VESKMOVIE_ERR_SOUND;
    }
    std::int32_t pcm = 0;
    Adpcm_GetPcmSize(payload, &pcm, &m_SampleRate, &m_Stereo);
    // A 1056-byte chunk gives perFrame 32 and m_PcmPerFrame 128, the byte length of each frame's
    // sound block.
    const std::int32_t perFrame = (length - 32) / 32;
    m_PcmPerFrame = 4 * perFrame;
    m_StreamTotal = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{m_PcmPerFrame} * (m_FrameCount + 32), INT32_MAX));
    if (perFrame <= 0) {
        m_HasAudio = 0;
        return VESKMOVIE_OK;
    }
    if (!m_Sound) return SetUpWaveOutput();
    // A machine without a sound device still shows its movies: silently, on the timer.
    if (!(m_Owned & 1) && !m_Sound->IsDeviceOpen()) {
        m_HasAudio = 0;
        return VESKMOVIE_OK;
    }
    bool ok = true;
    // Only a sound manager the movie created is pointed at a device here; a borrowed one keeps the
    // device it has.
    if (m_Owned & 1) ok = m_Sound->SelectDevice(m_Window, m_Sound->GetDevice(0), SMX_DEVICE_2D);
    ok = ok && m_Sound->SetPrimaryFormat(m_SampleRate, 16, m_Stereo ? 2 : 1);
    ok = ok && m_Sound->SetStreamBlocks(32, m_PcmPerFrame);
    SMXStream* stream = nullptr;
    // The stream's data callback, StreamData, presents one frame for each block the library asks
    // for. This makes the stream the movie's clock.
    ok = ok && m_Sound->OpenStream("", SMX_STREAM_MANAGER_BLOCKS | SMX_STREAM_LOOPING, &stream, StreamInfo,
                                   StreamData, StreamSeek, StreamClose, this);
    if (!ok) {
        if (stream) m_Sound->CloseStream(stream);
        if (m_Owned & 1) m_Sound->CloseDevice();
        return VESKMOVIE_ERR_STREAM;
    }
    m_Stream = stream;
    m_ThroughSoundLibrary = 1;
    return VESKMOVIE_OK;
}

// m_PresentLock pairs the raising of playing with StopLocked's lowering of it, so a stop that has
// begun is never undone here. The loop runs once per semaphore release: a presented frame, an
// Abandon, or a stop waking it to be joined. The frame-read signal is set after each read and
// again on exit, so no presenter or Play is left waiting on it.
void VeskMovie::ReaderThread() {
    m_ReaderId = platform::CurrentThreadId();
    {
        // A stop that came before this thread ran has ended the movie already.
        std::lock_guard<std::mutex> lock(m_PresentLock);
        if (!m_Stopping.load() && m_Open.load()) m_Playing = 1;
    }
    std::int32_t result = 0;
    // Each frame presented frees a slot and releases the semaphore: the reader reads the next
    // frame into it, or, once every frame is read, looks whether the movie is over.
    while (m_PresentIndex.load() < m_FrameCount && result == 0 && m_Playing.load() && !m_Abandoned.load()) {
        // A wait that ends some other way only rechecks the loop conditions.
        if (m_SlotSemaphore->Wait() != platform::WaitResult::Signaled) continue;
        if (m_ReadIndex.load() < m_FrameCount) {
            result = ReadFrame();
            // The first error to end the movie is recorded against the frame that was being read.
            if (result != 0) NoteStop(m_ReadIndex.load(), result);
            m_FrameRead.Set();
            Yield();
        }
    }
    m_FrameRead.Set();
    // Ending by itself, after the last frame was presented or on an error, the reader stops the
    // movie. Stop on this thread does not join it.
    if (m_Playing.load()) Stop();
}

// Reads the frame at m_ReadIndex into the first empty ring entry. With no empty entry, or the
// frame already present, it returns 0 without reading; the next semaphore pass tries again.
std::int32_t VeskMovie::ReadFrame() {
    if (!m_Playing.load() || HasFrame(m_ReadIndex.load())) return 0;
    std::int32_t entry = -1;
    for (std::int32_t i = 0; i < m_RingSize; ++i)
        if (!m_Slots[i].load()) {
            entry = i;
            break;
        }
    if (entry < 0) return 0;
    std::uint8_t head[4];
    if (std::fread(head, 1, 4, m_Source) != 4) return VESKMOVIE_ERR_READ;
    // Only the low 24 bits are the size, and the size counts the 4-byte head: a size of 4100 gives
    // a 4096-byte frame.
    const std::uint32_t size = CByteReader(head, sizeof head).U32() & 0xFFFFFF;
    // A zero size gives 9, a nonzero result that ends the reader's loop.
    if (size == 0) return 9;
    if (size < 4) return VESKMOVIE_ERR_READ;
    // A frame longer than the rest of the file is a damaged size: refused before its memory is.
    const long at = std::ftell(m_Source);
    if (at < 0 || std::int64_t{size} - 4 > m_SourceBytes - at) return VESKMOVIE_ERR_READ;
    auto slot = std::make_unique<VeskMovieSlot>();
    slot->frame = m_ReadIndex.load();
    slot->length = static_cast<std::int32_t>(size - 4);
    // One extra byte is allocated beyond the frame data.
    slot->data.reset(new (std::nothrow) std::uint8_t[size - 4 + 1]);
    if (!slot->data) return VESKMOVIE_ERR_MEMORY;
    if (std::fread(slot->data.get(), 1, size - 4, m_Source) != size - 4) return VESKMOVIE_ERR_READ;
    slot->busy = 0;
    {
        std::lock_guard<std::mutex> lock(m_RingLock);
        // The slot becomes visible to presenters only when complete, and m_ReadIndex advances only
        // after that.
        m_Slots[entry] = slot.release();
    }
    m_ReadIndex.fetch_add(1);
    return 0;
}

bool VeskMovie::HasFrame(std::int32_t p_Frame) const {
    return FindSlot(p_Frame) != nullptr;
}

VeskMovieSlot* VeskMovie::FindSlot(std::int32_t p_Frame) const {
    // Under the ring lock: the reader looks at entries that the presenting thread may be
    // emptying, and must never read a slot as it is freed.
    std::lock_guard<std::mutex> lock(m_RingLock);
    if (!m_Slots) return nullptr;
    for (std::int32_t i = 0; i < m_RingSize; ++i) {
        VeskMovieSlot* slot = m_Slots[i].load();
        if (slot && slot->frame == p_Frame) return slot;
    }
    return nullptr;
}

// The entry is emptied under the ring lock, and the slot is deleted after the lock is dropped,
// when nothing can reach it through the ring.
bool VeskMovie::FreeSlot(std::int32_t p_Frame) {
    VeskMovieSlot* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_RingLock);
        if (!m_Slots) return false;
        for (std::int32_t i = 0; i < m_RingSize && !found; ++i) {
            VeskMovieSlot* slot = m_Slots[i].load();
            if (slot && slot->frame == p_Frame) {
                m_Slots[i] = nullptr;
                found = slot;
            }
        }
    }
    delete found;
    return found != nullptr;
}

void VeskMovie::Abandon() {
    // The reader sees this, leaves its loop and stops the movie; a reader waiting for a free
    // slot is woken for it.
    m_Abandoned = 1;
    m_SlotSemaphore->Release();
    m_Presenting = 0;
}

// Runs on whichever thread drives playback. m_Presenting is raised under m_PresentLock and only
// after checking the stop flags. StopLocked sets those flags under the same lock and then waits
// for m_Presenting to clear, so it never frees the ring or buffers under a presentation. Returns 0
// when playback has ended or the frame was shown.
std::int32_t VeskMovie::PresentFrame(std::int32_t p_Frame, void* p_Sound, std::int32_t p_SoundLength) {
    // A frame that ended the movie keeps its code until the stop.
    if (!m_Playing.load() || m_Abandoned.load()) return 0;
    m_ErrorCode = 0;
    VeskMovieSlot* slot = nullptr;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_PresentLock);
            if (m_Stopping.load() || !m_Playing.load() || m_Abandoned.load()) return 0;
            m_Presenting = 1;
        }
        slot = FindSlot(p_Frame);
        if (slot) break;
        m_Presenting = 0;
        // The frame it needs is waited for, not a time: the reader says when it has read one.
        m_FrameRead.Wait(1);
    }
    while (slot->busy.load()) {
        if (!m_Playing.load()) break;
        Yield();
    }
    // The busy wait above ends early only when playing drops, and then the frame is not shown.
    if (slot->busy.load()) {
        m_ErrorCode = VESKMOVIE_ERR_READ;
        m_Presenting = 0;
        return VESKMOVIE_ERR_READ;
    }
    std::int32_t length = 0;
    const std::uint8_t* picture = slot->FindChunk("IX", &length);
    if (!picture) {
        m_ErrorCode = VESKMOVIE_ERR_NO_PICTURE;
        NoteStop(p_Frame, VESKMOVIE_ERR_NO_PICTURE);
        Abandon();
        return VESKMOVIE_ERR_NO_PICTURE;
    }
    if (!PresentPicture(picture, length)) {
        std::int32_t none = -1;
        // Only the first refused picture is kept, and the movie goes on.
        m_RefusedPicture.compare_exchange_strong(none, p_Frame);
    }
    if (m_HasAudio.load() && p_Sound) {
        const std::int32_t sound = PresentSound(*slot, p_Frame, p_Sound, p_SoundLength);
        if (sound != 0) {
            m_ErrorCode = sound;
            NoteStop(p_Frame, sound);
            Abandon();
            return sound;
        }
    }
    // Callers pass m_PresentIndex as p_Frame, so this frees the slot just shown. The released
    // semaphore lets the reader fill its entry.
    FreeSlot(m_PresentIndex.load());
    m_PresentIndex.fetch_add(1);
    m_SlotSemaphore->Release();
    m_Presenting = 0;
    return 0;
}

// Only the first call records anything: later ones find m_StoppedAt no longer -1.
void VeskMovie::NoteStop(std::int32_t p_Frame, std::int32_t p_Code) {
    std::int32_t none = -1;
    if (m_StoppedAt.compare_exchange_strong(none, p_Frame)) m_StopCode = p_Code;
}

// Frames alternate between the two buffers, each decoded with the other as its previous picture.
// Frame 0 goes into m_BufferB against the zeroed m_BufferA. Frame 1 then goes into m_BufferA
// against frame 0. The swap at the end comes after the copy, so the copy shows the picture just
// decoded.
bool VeskMovie::PresentPicture(const std::uint8_t* p_Payload, std::int32_t p_Length) {
    std::uint8_t* previous = m_Current == m_BufferA.get() ? m_BufferB.get() : m_BufferA.get();
    // A picture the codec refuses leaves what it wrote; the movie goes on with the next one.
    const bool decoded =
        m_Codec.Decode(p_Payload, static_cast<std::size_t>(p_Length), previous, m_Current) == HNM_OK;
    if (m_Kind == VESKMOVIE_SURFACE && m_SurfaceAccess) {
        // With surface access set, the copy runs inside that callback, which supplies the surface
        // to lock.
        m_SurfaceAccess([this](platform::IDirectDrawSurface4* p_Surface) { CopyToSurface(p_Surface); });
    } else if (m_Kind == VESKMOVIE_SURFACE) {
        CopyToSurface(m_Surface);
    } else if ((m_Kind == VESKMOVIE_MEMORY || m_Kind == VESKMOVIE_DIB) && m_TargetPixels) {
        std::memcpy(m_TargetPixels, m_Current, m_BufferBytes);
    }
    m_Current = m_Current == m_BufferA.get() ? m_BufferB.get() : m_BufferA.get();
    return decoded;
}

// The clip rectangle is the whole surface, and the picture lands at m_X, m_Y with m_Copy's source
// rectangle.
void VeskMovie::CopyToSurface(platform::IDirectDrawSurface4* p_Surface) {
    if (!p_Surface) return;
    platform::DDSURFACEDESC2 desc{};
    // A lost surface gives no memory: the frame is not copied, yet counts as shown.
    if (p_Surface->Lock(nullptr, &desc, platform::DDLOCK_WAIT | platform::DDLOCK_WRITEONLY, nullptr) !=
            platform::DD_OK ||
        !desc.lpSurface)
        return;
    m_Copy.sourcePixels = m_Current;
    m_Copy.clipLeft = 0;
    m_Copy.clipTop = 0;
    m_Copy.clipRight = static_cast<std::int32_t>(desc.dwWidth);
    m_Copy.clipBottom = static_cast<std::int32_t>(desc.dwHeight);
    // The surface pitch is in bytes, while the copy counts pixels: a 2560-byte pitch at 4 bytes a
    // pixel is 640.
    m_Copy.targetPitch = desc.lPitch / m_BytesPerPixel;
    if (m_BytesPerPixel == 4)
        VeskMovie_CopyClipped32(m_Copy, m_X, m_Y, desc.lpSurface);
    else
        VeskMovie_CopyClipped16(m_Copy, m_X, m_Y, desc.lpSurface);
    p_Surface->Unlock(nullptr);
}

// The buffer is silenced first, so a frame without sound, or sound shorter than the buffer, plays
// silence for the rest. Only frame 0's chunk carries the ADPCM header, which is skipped here
// because SetUpSound already read it.
std::int32_t VeskMovie::PresentSound(const VeskMovieSlot& p_Slot, std::int32_t p_Frame, void* p_Sound,
                                     std::int32_t p_Length) {
    std::memset(p_Sound, 0, static_cast<std::size_t>(p_Length));
    std::int32_t length = 0;
    const std::uint8_t* payload = p_Slot.FindChunk("AA", &length);
    if (!payload) payload = p_Slot.FindChunk("BB", &length);
    if (!payload) return 0;
    if (p_Frame == 0) {
        if (length < static_cast<std::int32_t>(ApcHeaderSize)) return VESKMOVIE_ERR_SOUND;
        payload += ApcHeaderSize;
        length -= static_cast<std::int32_t>(ApcHeaderSize);
    }
    // Sample frames are 4 bytes in stereo and 2 in mono: 128 bytes of stereo give 32. The count is
    // capped at what the decoder still has to give.
    std::int32_t samples = p_Length / (m_Stereo ? 4 : 2);
    if (samples > m_Adpcm.framesLeft) samples = m_Adpcm.framesLeft;
    if (samples <= 0) return 0;
    // A chunk shorter than its share decodes what it holds; silence after it.
    m_Adpcm.input = payload;
    m_Adpcm.inputEnd = payload + length;
    std::int16_t* out = static_cast<std::int16_t*>(p_Sound);
    return Adpcm_Decode(&out, &m_Adpcm, samples, nullptr) == 0 ? 0 : VESKMOVIE_ERR_SOUND;
}

// Called by the sound library with the movie as user data. It reports 16-bit samples in one or two
// channels, at the rate and total length SetUpSound found.
int VeskMovie::StreamInfo(const char*, std::int32_t* p_Total, std::int32_t* p_Rate, std::int32_t* p_Bits,
                          std::int32_t* p_Channels, void* p_User) {
    auto* movie = static_cast<VeskMovie*>(p_User);
    *p_Total = movie->m_StreamTotal;
    *p_Rate = movie->m_SampleRate;
    *p_Bits = 16;
    *p_Channels = 1 + movie->m_Stereo;
    return 1;
}

// Each block the library asks for is filled by presenting the next frame. Returning 0 once an
// error is set tells the library to end the stream. The frame callback runs either way.
int VeskMovie::StreamData(void* p_Buffer, std::int32_t p_Length, void* p_User) {
    auto* movie = static_cast<VeskMovie*>(p_User);
    movie->PresentFrame(movie->m_PresentIndex.load(), p_Buffer, p_Length);
    if (movie->m_Callback) movie->m_Callback(movie->m_CallbackUser);
    return movie->m_ErrorCode.load() == 0 ? 1 : 0;
}

// Always reports success: playback only moves forward, so no seek is done.
std::int32_t VeskMovie::StreamSeek(std::int32_t, std::int32_t, void*) {
    return 1;
}

void VeskMovie::StreamClose(void*) {}

// The first tick after a start is skipped, so the first frame shown by the timer comes one full
// period later. A period of zero or less starts nothing and leaves the timer inactive.
bool VeskMovie::StartTimer(std::int32_t p_Period) {
    KillTimer();
    m_SkipTick = 1;
    m_TimerPeriod = p_Period;
    if (p_Period <= 0 || !m_Timer.Start(static_cast<std::uint32_t>(p_Period), [this] { TimerProc(); }))
        return false;
    m_TimerActive = 1;
    return true;
}

void VeskMovie::KillTimer() {
    if (!m_TimerActive.load()) return;
    m_Timer.Kill();
    m_TimerActive = 0;
}

// A tick that comes while the last one is still presenting is dropped rather than queued. Timer
// frames carry no sound buffer, so PresentFrame decodes no sound for them.
void VeskMovie::TimerProc() {
    if (m_TimerBusy.load() || !m_Playing.load()) return;
    m_TimerBusy = 1;
    if (m_SkipTick.load()) {
        m_SkipTick = 0;
        m_TimerBusy = 0;
        return;
    }
    PresentFrame(m_PresentIndex.load(), nullptr, m_PcmPerFrame);
    if (m_Callback) m_Callback(m_CallbackUser);
    m_TimerBusy = 0;
}

void VeskMovie::Stop() {
    const bool reader = OnReaderThread();
    std::unique_lock<std::mutex> control(m_ControlLock, std::defer_lock);
    if (!reader) {
        control.lock();
    } else {
        // On the reader: a stop that holds the lock and has begun will join this thread and
        // free everything after it; a set-up or a rate change holding it ends soon.
        while (!control.try_lock()) {
            if (m_Stopping.load()) return;
            Yield();
        }
    }
    // Runs only with m_ControlLock held, so set-up and stop never overlap.
    StopLocked(reader);
}

// The order matters. First the drivers are silenced and waited out: the presenter, then wave
// output, the sound stream and the timer. Next the reader is joined, and only then are the ring,
// file and buffers freed, since each of those threads may still use them. Clearing m_Open last
// means any movie needs a new Open.
void VeskMovie::StopLocked(bool p_Reader) {
    {
        std::lock_guard<std::mutex> lock(m_PresentLock);
        m_Playing = 0;
        m_Stopping = 1;
    }
    while (m_Presenting.load())
        Yield();
    StopWaveOutput();
    if (m_ThroughSoundLibrary.load() && m_Stream) {
        m_Sound->CloseStream(m_Stream);
        m_Stream = nullptr;
        if (m_Owned & 1) m_Sound->CloseDevice();
    }
    m_ThroughSoundLibrary = 0;
    m_HasAudio = 0;
    if (m_TimerActive.load()) {
        while (m_TimerBusy.load())
            Yield();
        KillTimer();
    }
    if (!p_Reader && m_Reader) {
        // Wakes a reader blocked on a full ring so it can see playing lowered and return.
        m_SlotSemaphore->Release();
        m_Reader->Join();
        m_Reader.reset();
        m_ReaderId = 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_RingLock);
        if (m_Slots) {
            for (std::int32_t i = 0; i < m_RingSize; ++i)
                delete m_Slots[i].exchange(nullptr);
            // Slots are deleted before the array, and under the ring lock, so no FindSlot sees a
            // freed one.
            m_Slots.reset();
        }
        // The semaphore stays while its reader may still run: the next stop frees it.
        if (!m_Reader) m_SlotSemaphore.reset();
    }
    StopDib();
    if (m_Owned & 2) m_Display->Close();
    if (m_Source) {
        std::fclose(m_Source);
        m_Source = nullptr;
    }
    m_BufferA.reset();
    m_BufferB.reset();
    m_Current = nullptr;
    m_BufferBytes = 0;
    m_BufferPixelBytes = 0;
    m_TargetPixels = nullptr;
    m_Stopping = 0;
    m_Open = 0;
}

void VeskMovie::StopIfPlaying() {
    if (m_Playing.load()) Stop();
}

// Read at each surface copy, so a change shows from the next frame on.
void VeskMovie::SetPosition(std::int32_t p_X, std::int32_t p_Y) {
    m_X = p_X;
    m_Y = p_Y;
}

// Refused during play: the driver threads call it without a lock.
bool VeskMovie::SetFrameCallback(FrameCallback p_Callback, std::int32_t p_User) {
    if (m_Playing.load()) return false;
    m_Callback = p_Callback;
    m_CallbackUser = p_User;
    return true;
}

bool VeskMovie::SetSurfaceAccess(SurfaceAccess p_Access) {
    if (m_Playing.load()) return false;
    m_SurfaceAccess = std::move(p_Access);
    return true;
}

// Rates are always relative to the file's own rate, m_Fps, which is not changed. Wave output takes
// the ratio as 16.16 fixed point: 30 fps on a 20 fps file gives 1.5, that is 0x18000. The sound
// stream scales its frequency instead: 22050 Hz at double speed becomes 44100. With neither, the
// timer is restarted with the new period.
void VeskMovie::SetRate(float p_Fps) {
    std::lock_guard<std::mutex> control(m_ControlLock);
    if (m_WaveOut) {
        if (m_Fps == 0.0f || p_Fps <= 0.0f) return;
        const double ratio = static_cast<double>(p_Fps) / m_Fps;
        const auto whole = static_cast<std::uint32_t>(ratio);
        const auto fraction = static_cast<std::uint32_t>((ratio - whole) * 65536.0);
        platform::waveOutSetPlaybackRate(m_WaveOut, whole << 16 | (fraction & 0xFFFF));
        return;
    }
    if (m_ThroughSoundLibrary.load()) {
        if (m_Stream && m_Fps != 0.0f)
            m_Sound->SetStreamFrequency(m_Stream, static_cast<std::int32_t>(m_SampleRate * p_Fps / m_Fps));
        return;
    }
    if (p_Fps != 0.0f && m_Playing.load() && m_TimerActive.load()) {
        while (m_TimerBusy.load())
            Yield();
        StartTimer(static_cast<std::int32_t>(1000.0f / p_Fps));
    }
}

bool VeskMovie::SetVolume(std::int32_t p_Volume) {
    std::lock_guard<std::mutex> control(m_ControlLock);
    if (!m_HasAudio.load() || p_Volume >= 100) return false;
    if (m_ThroughSoundLibrary.load() && m_Stream) m_Sound->SetStreamVolume(m_Stream, p_Volume);
    // Each unit becomes 0x28F in both 16-bit halves, the left and right levels of
    // waveOutSetVolume: 99 gives 64845 in each.
    if (m_WaveOut) platform::waveOutSetVolume(m_WaveOut, static_cast<std::uint32_t>(p_Volume) * 0x028F028Fu);
    return true;
}

void* VeskMovie_CreateDibSection(platform::HWND p_Window, const VeskMovie* p_Movie,
                                 platform::HBITMAP* p_Bitmap, std::int32_t p_BytesPerPixel) {
    platform::BITMAPINFO info;
    info.bmiHeader.biSize = sizeof(platform::BITMAPINFOHEADER);
    info.bmiHeader.biWidth = p_Movie->TargetWidth();
    // A negative height makes the DIB rows run top-down, matching the decoded buffers, so a plain
    // memcpy shows the picture upright.
    info.bmiHeader.biHeight = -p_Movie->TargetHeight(); // rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = p_BytesPerPixel == 2 ? 16 : 32;
    info.bmiHeader.biCompression = platform::BI_RGB;
    platform::HDC dc = platform::GetDC(p_Window);
    void* pixels = nullptr;
    *p_Bitmap = platform::CreateDIBSection(dc, &info, platform::DIB_RGB_COLORS, &pixels, nullptr, 0);
    platform::ReleaseDC(p_Window, dc);
    // The pixel pointer is returned only when the bitmap was made; the caller treats null as
    // failure.
    return *p_Bitmap ? pixels : nullptr;
}

// The screen mode is set to the movie's size and restored by StopDib. After one failed attempt it
// is not tried again until Clear resets the flag.
std::int32_t VeskMovie::SetUpDib(platform::HWND p_Window) {
    m_TargetPixels = VeskMovie_CreateDibSection(p_Window, this, &m_Bitmap, m_BytesPerPixel);
    if (!m_TargetPixels) return VESKMOVIE_ERR_DIB;
    m_Window = p_Window;
    if (!m_DisplayChangeFailed) {
        m_SavedScreenWidth = platform::GetSystemMetrics(platform::SM_CXSCREEN);
        m_SavedScreenHeight = platform::GetSystemMetrics(platform::SM_CYSCREEN);
        platform::DEVMODEA mode;
        mode.dmSize = 148;
        mode.dmFields = platform::DM_PELSWIDTH | platform::DM_PELSHEIGHT;
        mode.dmPelsWidth = static_cast<std::uint32_t>(m_Width);
        mode.dmPelsHeight = static_cast<std::uint32_t>(m_Height);
        if (platform::ChangeDisplaySettingsA(&mode, 0) != platform::DISP_CHANGE_SUCCESSFUL)
            m_DisplayChangeFailed = 1;
        else
            m_DisplayChanged = 1;
    }
    // A 16-bit uncompressed DIB is 5-5-5.
    if (m_GreenBits == 6) return SetPixelFormat(15);
    return VESKMOVIE_OK;
}

// Only a mode this movie changed is put back, to the size saved before the change.
void VeskMovie::StopDib() {
    if (m_DisplayChanged) {
        platform::DEVMODEA mode;
        mode.dmSize = 148;
        mode.dmFields = platform::DM_PELSWIDTH | platform::DM_PELSHEIGHT;
        mode.dmPelsWidth = static_cast<std::uint32_t>(m_SavedScreenWidth);
        mode.dmPelsHeight = static_cast<std::uint32_t>(m_SavedScreenHeight);
        platform::ChangeDisplaySettingsA(&mode, 0);
        m_DisplayChanged = 0;
    }
    if (m_Bitmap) {
        platform::DeleteObject(m_Bitmap);
        m_Bitmap = nullptr;
    }
}

// PCM output at 16 bits: a block of 4 bytes in stereo or 2 in mono, so 22050 Hz stereo is 88200
// bytes a second. The semaphore starts at zero and counts buffers the device has finished. On
// these error returns m_WaveOut stays open; the stop that Play runs for a memory or thread error
// closes it.
std::int32_t VeskMovie::SetUpWaveOutput() {
    platform::WAVEFORMATEX format;
    format.wFormatTag = platform::WAVE_FORMAT_PCM;
    format.nChannels = static_cast<std::uint16_t>(m_Stereo ? 2 : 1);
    format.nSamplesPerSec = static_cast<std::uint32_t>(m_SampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<std::uint16_t>(m_Stereo ? 4 : 2);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    if (platform::waveOutOpen(&m_WaveOut, platform::WAVE_MAPPER, &format, WaveOutProc,
                              reinterpret_cast<std::uintptr_t>(this),
                              platform::CALLBACK_FUNCTION) != platform::MMSYSERR_NOERROR) {
        // The movie goes on without sound, on the timer.
        m_WaveOut = nullptr;
        m_HasAudio = 0;
        m_ErrorCode = VESKMOVIE_ERR_WAVE;
        return VESKMOVIE_ERR_WAVE;
    }
    m_AudioSemaphore = std::make_unique<platform::Semaphore>(0, kWaveBuffers);
    const std::size_t perFrame = static_cast<std::size_t>(m_PcmPerFrame);
    m_WaveBuffers.reset(new (std::nothrow) WaveBuffer[kWaveBuffers]);
    std::unique_ptr<std::uint8_t[]> scratch(new (std::nothrow) std::uint8_t[perFrame * kWaveBuffers]);
    if (!m_WaveBuffers || !scratch) {
        m_ErrorCode = VESKMOVIE_ERR_MEMORY;
        return VESKMOVIE_ERR_MEMORY;
    }
    // Frame 0 and the 32 frames of sound its chunk holds; the frame callback is not called.
    PresentFrame(m_PresentIndex.load(), scratch.get(), m_PcmPerFrame * kWaveBuffers);
    m_WaveIndex = 0;
    for (std::int32_t i = 0; i < kWaveBuffers; ++i) {
        WaveBuffer& buffer = m_WaveBuffers[i];
        buffer.data.reset(new (std::nothrow) std::uint8_t[perFrame]);
        buffer.header.lpData = reinterpret_cast<char*>(buffer.data.get());
        buffer.header.dwBufferLength = static_cast<std::uint32_t>(perFrame);
        if (!buffer.data || platform::waveOutPrepareHeader(m_WaveOut, &buffer.header, sizeof buffer.header) !=
                                platform::MMSYSERR_NOERROR) {
            m_ErrorCode = VESKMOVIE_ERR_MEMORY;
            return VESKMOVIE_ERR_MEMORY;
        }
        std::memcpy(buffer.data.get(), scratch.get() + perFrame * static_cast<std::size_t>(i), perFrame);
        if (platform::waveOutWrite(m_WaveOut, &buffer.header, sizeof buffer.header) !=
            platform::MMSYSERR_NOERROR) {
            m_ErrorCode = VESKMOVIE_ERR_WAVE;
            // A failed write still starts the thread, so the buffers already queued are handed
            // back and refilled.
            break;
        }
    }
    // The thread starts once every buffer is written: buffers the device finishes meanwhile wait
    // in the semaphore's count, and come back in the order the thread takes them.
    try {
        m_AudioThread = std::make_unique<platform::Thread>([this] { AudioThread(); });
    } catch (const std::system_error&) {
        m_ErrorCode = VESKMOVIE_ERR_THREAD;
        return VESKMOVIE_ERR_THREAD;
    }
    m_ThroughSoundLibrary = 0;
    return m_ErrorCode.load();
}

// Runs on the wave device's callback, with the movie passed as user data. Each finished buffer
// adds one count to the semaphore.
void VeskMovie::WaveOutProc(platform::HWAVEOUT, std::uint32_t p_Message, std::uintptr_t p_User,
                            std::uintptr_t, std::uintptr_t) {
    if (p_Message != platform::WOM_DONE) return;
    reinterpret_cast<VeskMovie*>(p_User)->m_AudioSemaphore->Release();
}

// The device plays buffers in the order written, and the thread takes them in the same round-robin
// order. So each count matches m_WaveBuffers[m_WaveIndex]. The timed wait lets the loop notice a
// stop even when no buffer comes back.
std::int32_t VeskMovie::AudioThread() {
    std::int32_t result = 0;
    while (m_Playing.load() && result == 0) {
        // Each buffer the device has finished presents the next frame and carries its sound back.
        if (m_AudioSemaphore->Wait(100) != platform::WaitResult::Signaled) continue;
        if (!m_Playing.load()) break;
        WaveBuffer& buffer = m_WaveBuffers[m_WaveIndex];
        result = PresentFrame(m_PresentIndex.load(), buffer.data.get(), m_PcmPerFrame);
        if (platform::waveOutWrite(m_WaveOut, &buffer.header, sizeof buffer.header) !=
            platform::MMSYSERR_NOERROR)
            result = VESKMOVIE_ERR_WAVE;
        m_WaveIndex = (m_WaveIndex + 1) % kWaveBuffers;
        if (result == 0 && m_Callback) m_Callback(m_CallbackUser);
    }
    return result;
}

void VeskMovie::StopWaveOutput() {
    if (!m_WaveOut) return;
    // Reset first: no WOM_DONE is outstanding after it; then the thread is woken and joined.
    platform::waveOutReset(m_WaveOut);
    if (m_AudioThread) {
        m_AudioSemaphore->Release();
        m_AudioThread->Join();
        m_AudioThread.reset();
    }
    // What the thread wrote after the first reset comes back too; the semaphore it releases
    // stays until the device is closed.
    platform::waveOutReset(m_WaveOut);
    // Only buffers that got memory were prepared, so only those are unprepared.
    if (m_WaveBuffers)
        for (std::int32_t i = 0; i < kWaveBuffers; ++i)
            if (m_WaveBuffers[i].data)
                platform::waveOutUnprepareHeader(m_WaveOut, &m_WaveBuffers[i].header,
                                                 sizeof(platform::WAVEHDR));
    platform::waveOutClose(m_WaveOut);
    m_WaveOut = nullptr;
    // Freed after the device is closed, because WaveOutProc releases the semaphore until then.
    m_AudioSemaphore.reset();
    m_WaveBuffers.reset();
}

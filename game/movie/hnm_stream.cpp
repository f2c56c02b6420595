// CHnmStream: the frame-by-frame movie over a data file, and the stream buffer that reads the
// data file through the file service.
#include "game/movie/hnm_stream.h"

#include "framework/bitmap.h"
#include "framework/pixelformat.h"
#include "game/kernel/error.h"
#include "game/kernel/log.h"
#include "game/sound/sound.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Every refusal of the stream ends the game with the numbered error's text and what was refused.
void Refuse(int p_Code, const CString& p_Message) {
    // Every refusal goes through the numbered error's fatal path, so the `return` after each
    // `Refuse` call in this file is reached only if that path comes back.
    KelError_FatalText(p_Code, "%s", p_Message.c_str());
}

// Pitch counts pixels, not bytes, so it is scaled by the pixel size. For example, with a pitch of
// 640 at 2 bytes per pixel, row 3 starts 3840 bytes in.
std::uint8_t* Row(const CBitmap& p_Surface, std::int32_t p_Y) {
    return p_Surface.m_Pixels + static_cast<std::ptrdiff_t>(p_Y) * p_Surface.m_Pitch *
                                    static_cast<std::ptrdiff_t>(p_Surface.BytesPerPixel());
}

void ClearRows(const CBitmap& p_Surface, std::int32_t p_First, std::int32_t p_Count) {
    // A whole pitch is cleared per row, padding included; the absolute value keeps the byte count
    // positive for a negative pitch. A count of 0 or less clears nothing.
    const std::size_t bytes =
        static_cast<std::size_t>(std::abs(p_Surface.m_Pitch)) * p_Surface.BytesPerPixel();
    for (std::int32_t y = p_First; y < p_First + p_Count; ++y)
        std::memset(Row(p_Surface, y), 0, bytes);
}

} // namespace

bool KelHnm_HeaderBacked(std::int32_t p_Width, std::int32_t p_Height, std::int32_t p_Frames,
                         std::int64_t p_FileBytes) {
    constexpr std::int64_t HeaderBytes = 64;
    // The product is taken in 64 bits so that a huge frame count cannot wrap. For example, 10
    // frames need 40 bytes after the 64-byte header: a 104-byte file passes and a 103-byte file
    // does not.
    return HnmCodec_SizeServed(p_Height, p_Width) && p_Frames >= 0 && p_FileBytes >= HeaderBytes &&
           std::int64_t{p_Frames} * 4 <= p_FileBytes - HeaderBytes;
}

// --- KelFileStreamBuf ------------------------------------------------------------------------

void KelFileStreamBuf::Attach(KelFileHandle p_File) {
    m_File = p_File;
    m_Size = p_File ? KelFile_GetSize(p_File) : 0;
    // A negative answer from the seek is clamped to 0. The empty get area makes the first read go
    // through underflow.
    m_Position = p_File ? std::max(0, KelFile_Seek(p_File, 0, 1)) : 0;
    setg(m_Buffer, m_Buffer, m_Buffer);
}

KelFileStreamBuf::int_type KelFileStreamBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // The file service does not tell a short read: read only what the file still holds.
    if (!m_File || m_Position >= m_Size) return traits_type::eof();
    // Bounded by the buffer and by what is left. For example, a 20000-byte file read from 16384
    // gives 3616 bytes, and the next call returns eof.
    const std::int32_t count = std::min<std::int32_t>(sizeof m_Buffer, m_Size - m_Position);
    KelFile_Read(m_File, m_Buffer, count);
    m_Position += count;
    setg(m_Buffer, m_Buffer, m_Buffer + count);
    return traits_type::to_int_type(*gptr());
}

// --- CHnmStream ------------------------------------------------------------------------------

CHnmStream::CHnmStream() {
    if (!HnmFramer::CheckVersion(HNMFRAMER_LIBVERSION))
        Refuse(3, "CHnmStream::CHnmStream() : wrong HNMFRAMER_LIBVERSION.");
}

CHnmStream::~CHnmStream() {
    // The frame reader is only closed while a file is held, matching `Close`.
    if (m_File) {
        m_Framer.Close();
        KelFile_Close(&m_File);
    }
}

void CHnmStream::InitVeskMovie() {
    const std::int32_t result = m_Player.Init(VESKMOVIE_VERSION, 0, &KelSound_SoundManager, nullptr);
    KelDebug_Log("CHnmStream::InitVeskMovie returned : %d", result);
}

void CHnmStream::ReleaseVeskMovie() {
    m_Player.Release();
}

void CHnmStream::Open(const CString& p_Name, std::int32_t p_BitsPerPix, bool p_Composite) {
    if (p_Name.IsEmpty()) return Refuse(9, "CHnmStream::Open() : p_Name is empty!");
    if (p_BitsPerPix != 15 && p_BitsPerPix != 16 && p_BitsPerPix != 24 && p_BitsPerPix != 32)
        return Refuse(1, "CHnmStream::Open() : p_BitsPerPix is invalid!");
    if (!KelFile_Exists(p_Name)) {
        if (const CString fault = KelFile_ReadFault(p_Name); !fault.IsEmpty())
            return Refuse(8, "CHnmStream::Open() : cannot read " + fault);
        return Refuse(8, "CHnmStream::Open() : " + p_Name + " : file does not exist!");
    }
    // Every check comes before `Close`, so a previous movie stays open until the new name has
    // passed them.
    Close();
    m_Name = p_Name;
    m_File = KelFile_Open(p_Name, 1);
    m_BitsPerPix = p_BitsPerPix;
    if (!m_File) return Refuse(8, CString("CHnmStream::Open() : unable to open file ") + p_Name);
    m_Buffer.Attach(m_File);
    // This clears the eof or fail state left by the previous movie's reads; otherwise the frame
    // reader would find the stream already ended.
    m_Input.clear();
    // On refusal, `Close` drops the file, so `IsOpen` is false and the name and depth are reset.
    if (m_Framer.Open(m_Input, p_BitsPerPix))
        m_Framer.m_Composite = p_Composite;
    else
        Close();
}

void CHnmStream::Close() {
    m_Name = CString();
    if (m_File) {
        m_Framer.Close();
        KelFile_Close(&m_File);
    }
    m_Buffer.Attach(nullptr);
    m_BitsPerPix = 0;
    m_FramesDelivered = 0;
    m_FrameFailed = false;
    m_FailureLogged = false;
}

bool CHnmStream::Rewind() {
    // The compositing choice of the open is carried across the re-open.
    const bool composite = m_Framer.m_Composite;
    m_Framer.Close();
    KelFile_Seek(m_File, 0, 0);
    // Re-attaching after the seek restarts the buffer at position 0 and discards the bytes
    // buffered from the end of the previous pass.
    m_Buffer.Attach(m_File);
    m_Input.clear();
    const bool opened = m_Framer.Open(m_Input, m_BitsPerPix);
    m_Framer.m_Composite = composite;
    m_FramesDelivered = 0;
    return opened;
}

std::int32_t CHnmStream::operator>>(CBitmap& p_Surface) {
    if (!IsOpen()) {
        Refuse(9, "CHnmStream::operator>>() : stream is not open.");
        return m_FramesDelivered;
    }
    const CPixelFormat& format = p_Surface.m_PixelFormat;
    const std::uint32_t red = CountMaskBits(format.m_RedMask), green = CountMaskBits(format.m_GreenMask),
                        blue = CountMaskBits(format.m_BlueMask);
    // A depth of 15 needs 5/5/5 mask bits and 16 needs 5/6/5; 24 and 32 both need 8/8/8.
    bool compatible = m_BitsPerPix == 15   ? red == 5 && green == 5 && blue == 5
                      : m_BitsPerPix == 16 ? red == 5 && green == 6 && blue == 5
                                           : red == 8 && green == 8 && blue == 8;
    // The reader writes pixels of its own size: a 24-bit surface under a 32-bit movie would
    // take a third more bytes than each of its rows holds.
    compatible =
        compatible && p_Surface.BytesPerPixel() == static_cast<std::uint32_t>(m_Framer.m_BytesPerPixel);
    if (!compatible) {
        Refuse(1,
               "CHnmStream::operator>>() : " + m_Name + " : surface not compatible (invalid pixel format).");
        return m_FramesDelivered;
    }
    const std::int32_t width = m_Framer.m_Width, height = m_Framer.m_Height;
    if (static_cast<std::int32_t>(p_Surface.m_Width) != width) {
        Refuse(1,
               "CHnmStream::operator>>() : " + m_Name + " : surface not compatible (width doesn't match).");
        return m_FramesDelivered;
    }
    if (static_cast<std::int32_t>(p_Surface.m_Height) < height) {
        Refuse(1,
               "CHnmStream::operator>>() : " + m_Name + " : surface not compatible (height doesn't match).");
        return m_FramesDelivered;
    }

    // The loop restart: once every frame is read, the next call starts the movie again; the
    // re-open's result is not checked here.
    if (m_Framer.m_FramesRead >= m_Framer.m_FrameCount) Rewind();

    CSoftwareLock lock(p_Surface, CBitmap::WriteLock);
    // For example, a 480-row surface under a 360-row movie gives a band of 60: rows 0 to 59 are
    // cleared, the frame fills rows 60 to 419, and rows 420 to 479 are cleared.
    const std::int32_t band = (static_cast<std::int32_t>(p_Surface.m_Height) - height) / 2;
    ClearRows(p_Surface, 0, band);
    // A frame that cannot be read ends the movie: the count of frames read would otherwise
    // stay short of the frame count for ever.
    const std::int32_t frame = m_Framer.m_FramesRead;
    m_FrameFailed = !m_Framer.ReadFrame(Row(p_Surface, band), p_Surface.m_Pitch);
    if (m_FrameFailed) {
        if (!m_FailureLogged)
            KelError_Log("CHnmStream : %s coupé ou abîmé, image %d sur %d illisible.", m_Name.c_str(),
                         frame + 1, m_Framer.m_FrameCount);
        m_FailureLogged = true;
        // Marking every frame read makes `EndOfFile` true, and the next call rewinds.
        m_Framer.m_FramesRead = m_Framer.m_FrameCount;
    }
    ClearRows(p_Surface, band + height, band);
    // A frame that failed still counts as delivered.
    return ++m_FramesDelivered;
}

bool CHnmStream::EndOfFile() {
    if (!IsOpen()) {
        Refuse(9, "CHnmStream::EndOfFile() : stream is not open.");
        return true;
    }
    // This stays true from the last frame read until the next call rewinds.
    return m_Framer.m_FramesRead >= m_Framer.m_FrameCount;
}

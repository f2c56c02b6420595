// CHnmStream: one HNM movie decoded frame by frame into a framework surface on the caller's
// thread, without sound, read through the game's data files. It also carries the threaded
// player, which only the cinematics mode's stream starts.
#pragma once

#include "framework/cstring.h"
#include "game/kernel/file.h"
#include "media/movie/hnm_framer.h"
#include "media/movie/vesk_movie.h"

#include <cstdint>
#include <istream>
#include <streambuf>

class CBitmap;

// Reads an open data file through the file service, so that the frame reader sees the data
// tree's file as a plain input stream.
class KelFileStreamBuf : public std::streambuf {
public:
    // Starts reading at the file's current position; null reads nothing.
    void Attach(KelFileHandle p_File);

protected:
    int_type underflow() override;

private:
    KelFileHandle m_File = nullptr;
    std::int32_t m_Size = 0;
    std::int32_t m_Position = 0;
    char m_Buffer[16384];
};

// Whether a movie's header is one its file can back: a picture size the decoder serves, and no
// more frames than the file holds even as bare 4-byte frame heads after its 64-byte header.
bool KelHnm_HeaderBacked(std::int32_t p_Width, std::int32_t p_Height, std::int32_t p_Frames,
                         std::int64_t p_FileBytes);

class CHnmStream {
public:
    // A frame reader of another version than this stream was built for is fatal (code 3).
    CHnmStream();
    ~CHnmStream();
    CHnmStream(const CHnmStream&) = delete;
    CHnmStream& operator=(const CHnmStream&) = delete;

    // The threaded player over the game's sound manager; its result is only logged.
    void InitVeskMovie();
    void ReleaseVeskMovie();

    // An empty name (9), a depth other than 15, 16, 24 or 32 (1), a missing file (8) are fatal.
    // A movie the frame reader refuses (every 24-bit open among them) leaves the stream closed
    // without a message. p_Composite: pictures with alpha runs are composited over the surface.
    void Open(const CString& p_Name, std::int32_t p_BitsPerPix, bool p_Composite);
    void Close();
    bool IsOpen() const { return m_File != nullptr; }
    // The path the stream was opened with; empty while closed.
    const CString& GetName() const { return m_Name; }

    std::int32_t GetWidth() const { return m_Framer.m_Width; }
    std::int32_t GetHeight() const { return m_Framer.m_Height; }
    std::int32_t GetFrameCount() const { return m_Framer.m_FrameCount; }
    // -1 before the first frame, 0 after it.
    std::int32_t GetCurrentFrame() const { return m_FramesDelivered - 1; }

    // Decodes the next frame into the surface, centred vertically between black bands (an odd
    // difference leaves the last row as it was); past the last frame the movie starts again.
    // Returns the frames delivered since the open or the restart. A frame that cannot be read
    // (a cut or damaged movie) is logged with the file and the frame, once an open. Fatal (1) when the
    // surface's format or width is not the movie's, or when it is lower; fatal (9) when not open.
    std::int32_t operator>>(CBitmap& p_Surface);
    // True once the last frame was read, or a frame could not be read. Fatal (9) when not open.
    bool EndOfFile();
    // True when the frame last asked for could not be read whole (a damaged or cut movie).
    bool FrameFailed() const { return m_FrameFailed; }

    VeskMovie& Player() { return m_Player; }

private:
    // Re-opens the frame reader at the file's start.
    bool Rewind();

    CString m_Name;
    KelFileHandle m_File = nullptr;
    std::int32_t m_BitsPerPix = 0;
    HnmFramer m_Framer;
    std::int32_t m_FramesDelivered = 0;
    bool m_FrameFailed = false;
    // A damaged movie that loops (a dialogue clip) would otherwise say so at every pass.
    bool m_FailureLogged = false;
    VeskMovie m_Player;
    KelFileStreamBuf m_Buffer;
    std::istream m_Input{&m_Buffer};
};

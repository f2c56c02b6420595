// The image codecs under the image files: an abstract codec over one open file, and the JPEG
// codec that runs libjpeg (library version 62) over one stream copied into memory or over the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "media/jp6/jpegguard.h"

class CImageFile;

// Progress callback: the user value and the percentage of rows done.
using ImageProgressCallback = void (*)(std::uint32_t p_User, std::uint8_t p_Percent);

class CImageCodec {
public:
    CImageCodec(CImageFile& p_Owner, std::FILE* p_File);
    virtual ~CImageCodec() = default;
    CImageCodec(const CImageCodec&) = delete;
    CImageCodec& operator=(const CImageCodec&) = delete;

    // Reads p_Length bytes (-1: the file's length) from the current position and reads the
    // stream's header.
    virtual bool Load(std::int32_t p_Length) = 0;
    // Decodes the loaded stream into the owner's pixel buffer.
    virtual bool Decompress() = 0;
    virtual void SetBottomUp(bool p_On) { m_BottomUp = p_On; }
    virtual void SetBgr(bool p_On) { m_Bgr = p_On; }
    virtual void SetCompression(std::int32_t p_Level) { m_Compression = p_Level; }
    // Compresses the owner's pixel buffer into the file.
    virtual bool Compress() = 0;

    void SetProgress(bool p_On, ImageProgressCallback p_Callback, std::uint32_t p_User);
    // One more row done: reports the progress.
    void AdvanceRow() {
        ++m_RowsDone;
        ReportProgress();
    }
    // A grey stream is written as three equal bytes a pixel (for 24-bit destinations).
    void SetWidenGrey(bool p_On) { m_WidenGrey = p_On; }

    std::uint32_t Width() const { return m_Width; }
    std::uint32_t Height() const { return m_Height; }
    bool IsGrey() const { return m_Grey; }

    // File access; false when there is no file or the operation fails.
    long Tell() const;
    bool Seek(long p_Offset, int p_Origin);
    bool Read(void* p_Buffer, std::size_t p_Bytes);
    bool Write(const void* p_Buffer, std::size_t p_Bytes);
    long FileLength() const; // -1 without file; the position stays

protected:
    // Calls the progress callback when the percentage of rows done changed since the last report
    // of any codec.
    void ReportProgress();

    CImageFile& m_Owner;
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    std::uint32_t m_RowLength = 0; // bytes: width x components
    std::uint32_t m_BitsPerPixel = 0;
    std::uint32_t m_Rows = 0;
    std::uint32_t m_RowsDone = 0;
    bool m_ProgressOn = false;
    ImageProgressCallback m_ProgressCallback = nullptr;
    std::uint32_t m_ProgressUser = 0;
    bool m_Grey = false;
    bool m_Bgr = false;
    bool m_BottomUp = false;
    bool m_WidenGrey = false;
    std::int32_t m_Compression = -1;
    std::FILE* m_File = nullptr;
};

class CJpegCodec : public CImageCodec {
public:
    CJpegCodec(CImageFile& p_Owner, std::FILE* p_File);
    ~CJpegCodec() override;

    bool Load(std::int32_t p_Length) override;
    bool Decompress() override;
    bool Compress() override;

private:
    void DestroyDecompress();

    JpegJob m_Job{};
    std::vector<std::uint8_t> m_Stream; // the memory copy of one stream
};

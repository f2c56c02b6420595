// Image files over the image codecs: the abstract image file, and the JP6 cube image, six JPEG
// faces behind a 40-byte header, read one face after the other into a caller's pixel buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "media/jp6/imagecodec.h"

// Error codes kept as the last error of an image file.
inline constexpr std::int32_t JP6_ERR_READ = -8101;
inline constexpr std::int32_t JP6_ERR_ALLOC = -8102;
inline constexpr std::int32_t JP6_ERR_NODATA = -8103;
inline constexpr std::int32_t JP6_ERR_DECOMPRESS = -8104;
inline constexpr std::int32_t JP6_ERR_INTERNAL = -8105;
inline constexpr std::int32_t JP6_ERR_SOURCE = -8106;
inline constexpr std::int32_t JP6_ERR_COLOUR = -8107;
inline constexpr std::int32_t JP6_ERR_NOFILE = -8108;
inline constexpr std::int32_t JP6_ERR_STREAM = -8109;
inline constexpr std::int32_t JP6_ERR_WRITE = -8110;
inline constexpr std::int32_t JP6_ERR_TOOLARGE = -8111;

// Row bytes times rows for the depth (4, 8, 16, 24 or 32 bits); 0 for any other depth.
std::uint32_t SizeOf(std::uint32_t p_Width, std::uint32_t p_Height, std::uint32_t p_Bits,
                     std::uint32_t p_Gap);

class CImageFile {
public:
    CImageFile() = default;
    virtual ~CImageFile();
    CImageFile(const CImageFile&) = delete;
    CImageFile& operator=(const CImageFile&) = delete;

    // Accepts the version text or not; every file operation is refused until it was accepted.
    virtual bool CheckVersion(const char* p_Version) = 0;
    // Loads the next p_Length bytes as one stream and takes its size and kind.
    virtual bool LoadData(std::int32_t p_Length);
    // Decodes the loaded stream into the pixel buffer.
    virtual bool Decode();
    virtual std::string GetErrorText(std::int32_t p_Code) const = 0;
    virtual std::int32_t GetLastError() const { return m_LastError; }
    virtual bool CreateCodec() = 0;

    void SetBgr(bool p_On) { m_Bgr = p_On; }
    void SetBottomUp(bool p_On) { m_BottomUp = p_On; }
    void SetError(std::int32_t p_Code) { m_LastError = p_Code; }

    // The caller's buffers: the destination when reading, the source when writing. The file
    // never frees them.
    void SetPixels(std::uint8_t* p_Pixels) { m_Pixels = p_Pixels; }
    void SetPalette(std::uint8_t* p_Palette) { m_Palette = p_Palette; } // 256 four-byte entries
    void SetRowGap(std::uint32_t p_Gap) { m_RowGap = p_Gap; }
    // The picture to write.
    void SetFormat(std::uint32_t p_Width, std::uint32_t p_Height, std::uint32_t p_Bits, bool p_Grey);
    void SetCompression(std::int32_t p_Level) { m_Compression = p_Level; }
    void SetProgress(bool p_On, ImageProgressCallback p_Callback, std::uint32_t p_User);

    std::uint32_t Width() const { return m_Width; }
    std::uint32_t Height() const { return m_Height; }
    std::uint32_t BitsPerPixel() const { return m_Bits; }
    bool IsGrey() const { return m_Grey; }
    std::uint32_t ImageSize() const { return m_ImageSize; }
    std::uint8_t* Pixels() const { return m_Pixels; }
    std::uint8_t* Palette() const { return m_Palette; }
    std::uint32_t RowGap() const { return m_RowGap; }

protected:
    bool m_ProgressOn = false;
    std::uint32_t m_ProgressUser = 0;
    ImageProgressCallback m_ProgressCallback = nullptr;
    bool m_VersionOk = false;
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    std::uint32_t m_Bits = 0;
    std::uint8_t* m_Pixels = nullptr;
    std::uint8_t* m_Palette = nullptr;
    std::uint32_t m_RowGap = 0;
    std::uint32_t m_ImageSize = 0;
    bool m_Grey = false;
    bool m_Bgr = false;
    bool m_BottomUp = false;
    std::int32_t m_Compression = 0;
    std::unique_ptr<CImageCodec> m_Codec;
    std::int32_t m_LastError = 0;
    std::FILE* m_File = nullptr;

    void CloseFile();
    void HandProgress();
};

class CJp6File : public CImageFile {
public:
    static constexpr std::uint32_t HeaderSize = 40;
    static constexpr std::uint32_t FaceCount = 6;
    static constexpr std::uint32_t Version = 0x00010000;
    static constexpr std::uint32_t WriteSize = 512;
    // The largest face side a file may declare; larger headers are refused.
    static constexpr std::uint32_t MaxSide = 4096;

    CJp6File() = default;
    ~CJp6File() override = default;

    // Accepted for "v1.00.00".
    bool CheckVersion(const char* p_Version) override;
    std::string GetErrorText(std::int32_t p_Code) const override;
    bool CreateCodec() override;

    // Writing: Create, then WriteFace six times (faces in file order), then CloseWrite.
    bool Create(const char* p_Name);
    bool WriteFace();
    bool CloseWrite();
    // Reading: Open, then ReadFace up to six times (faces in file order), then CloseRead. Open
    // takes a path of this system and opens only a regular file, never waiting on what else
    // stands there (false, with no error code, as for a missing file). Each face is read whole, up
    // to the next or to the end of the file: a file too large for a cube image is refused from the
    // size of the open file before any of it is read (JP6_ERR_TOOLARGE, its text naming the size
    // and the bound).
    bool Open(const char* p_Name);
    // Decodes the next face into p_Pixels: width x height x 3 bytes with the row gap after each
    // row. A face whose stream is not of the header's size is refused (nothing written).
    bool ReadFace(std::uint8_t* p_Pixels);
    bool CloseRead();

private:
    std::uint8_t m_Header[HeaderSize] = {};
    std::uint32_t m_Faces = FaceCount;
    std::uint32_t m_Index = 0;
    std::uint32_t m_Offsets[FaceCount] = {};
    std::string m_TooLarge; // why the file opened last is too large; "" when it is not
};

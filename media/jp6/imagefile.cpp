// The image file's shared operations and the JP6 cube image: header, faces, reading and writing.
#include "media/jp6/imagefile.h"

#include "framework/bytereader.h"
#include "platform/file.h"

#include <cstring>
#include <new>

namespace {

// Little-endian: 0x1234 is stored as 0x34, 0x12.
void WriteU16(std::uint8_t* p_Bytes, std::uint32_t p_Value) {
    p_Bytes[0] = static_cast<std::uint8_t>(p_Value);
    p_Bytes[1] = static_cast<std::uint8_t>(p_Value >> 8);
}

// Low half first: Version 0x00010000 is stored as 00 00 01 00.
void WriteU32(std::uint8_t* p_Bytes, std::uint32_t p_Value) {
    WriteU16(p_Bytes, p_Value);
    WriteU16(p_Bytes + 2, p_Value >> 16);
}

// The six four-byte face offsets fill header bytes 16 to 39, ending at HeaderSize.
constexpr std::size_t OffsetsAt = 16;

} // namespace

std::uint32_t SizeOf(std::uint32_t p_Width, std::uint32_t p_Height, std::uint32_t p_Bits,
                     std::uint32_t p_Gap) {
    std::uint32_t row = 0;
    switch (p_Bits) {
    case 4:
        // Two pixels per byte, rounded up: a 5-wide row needs 3 bytes.
        row = (p_Width + 1) / 2;
        break;
    case 8:
        row = p_Width;
        break;
    case 16:
        row = 2 * p_Width;
        break;
    case 24:
        row = 3 * p_Width;
        break;
    case 32:
        row = 4 * p_Width;
        break;
    default:
        return 0;
    }
    // The gap is added to every row: 512 x 512 at 24 bits with no gap gives 786432.
    return p_Height * (row + p_Gap);
}

CImageFile::~CImageFile() {
    // The codec refers to the file, so it goes before the file is closed.
    m_Codec.reset();
    CloseFile();
}

void CImageFile::CloseFile() {
    if (m_File != nullptr) std::fclose(m_File);
    m_File = nullptr;
}

void CImageFile::SetFormat(std::uint32_t p_Width, std::uint32_t p_Height, std::uint32_t p_Bits, bool p_Grey) {
    m_Width = p_Width;
    m_Height = p_Height;
    m_Bits = p_Bits;
    m_Grey = p_Grey;
    // Uses the current row gap, so SetRowGap must come first for the size to include it.
    m_ImageSize = SizeOf(p_Width, p_Height, p_Bits, m_RowGap);
}

void CImageFile::SetProgress(bool p_On, ImageProgressCallback p_Callback, std::uint32_t p_User) {
    m_ProgressOn = p_On;
    m_ProgressCallback = p_Callback;
    m_ProgressUser = p_User;
    // The settings are kept here so that a codec made later receives them too; CreateCodec hands
    // them on.
    HandProgress();
}

void CImageFile::HandProgress() {
    if (m_Codec) m_Codec->SetProgress(m_ProgressOn, m_ProgressCallback, m_ProgressUser);
}

bool CImageFile::LoadData(std::int32_t p_Length) {
    if (!m_VersionOk || !m_Codec) return false;
    if (!m_Codec->Load(p_Length)) return false;
    m_Grey = m_Codec->IsGrey();
    m_Width = m_Codec->Width();
    m_Height = m_Codec->Height();
    // The codec decodes to one byte per pixel for grey and three for colour.
    m_Bits = m_Grey ? 8 : 24;
    m_ImageSize = SizeOf(m_Width, m_Height, m_Bits, m_RowGap);
    return true;
}

bool CImageFile::Decode() {
    if (!m_VersionOk || !m_Codec) return false;
    // Recomputed so that a row gap set after LoadData is counted.
    m_ImageSize = SizeOf(m_Width, m_Height, m_Bits, m_RowGap);
    m_Codec->SetBottomUp(m_BottomUp);
    m_Codec->SetBgr(m_Bgr);
    m_Codec->SetCompression(m_Compression);
    return m_Codec->Decompress();
}

bool CJp6File::CheckVersion(const char* p_Version) {
    m_VersionOk = p_Version != nullptr && std::strcmp(p_Version, "v1.00.00") == 0;
    return m_VersionOk;
}

std::string CJp6File::GetErrorText(std::int32_t p_Code) const {
    switch (p_Code) {
    case JP6_ERR_READ:
        return "Erreur de lecture !";
    case JP6_ERR_ALLOC:
        return "Erreur allocation buffer de lecture !";
    case JP6_ERR_NODATA:
        return "Erreur Lecture des donnés impossible !";
    case JP6_ERR_DECOMPRESS:
        return "Erreur decompression des données impossible !";
    case JP6_ERR_INTERNAL:
        return "Erreur interne !";
    case JP6_ERR_SOURCE:
        return "Erreur Source de donné inconnu !";
    case JP6_ERR_COLOUR:
        return "Erreur Format de couleur inconnu !";
    case JP6_ERR_NOFILE:
        return "Erreur pointeur de fichier null !";
    case JP6_ERR_STREAM:
        return "Erreur flux invalide !";
    case JP6_ERR_WRITE:
        return "Erreur d'écriture !";
    case JP6_ERR_TOOLARGE:
        // The only text with detail: it appends the reason Open stored in m_TooLarge.
        return "Erreur fichier refusé, " + m_TooLarge;
    default:
        return "Erreur inconu !";
    }
}

bool CJp6File::CreateCodec() {
    // The old codec and its job are dropped before the new one is bound to the current m_File.
    m_Codec.reset();
    try {
        m_Codec = std::make_unique<CJpegCodec>(*this, m_File);
    } catch (const std::bad_alloc&) {
        return false;
    }
    HandProgress();
    return true;
}

bool CJp6File::Open(const char* p_Name) {
    if (!m_VersionOk) return false;
    // Reopening restarts at the first face and drops any file still open.
    m_Index = 0;
    m_Codec.reset();
    CloseFile();
    // Only a regular file, never waited on: a named pipe in a panorama's place would hold the game.
    m_File = platform::OpenHostFileForReading(p_Name);
    if (m_File == nullptr) return false;
    // A size that cannot be read is checked as 0.
    m_TooLarge =
        platform::SizeProblem(platform::HostFileSize(m_File).value_or(0), platform::FileKind::CubeImage);
    if (!m_TooLarge.empty()) {
        SetError(JP6_ERR_TOOLARGE);
        return false;
    }
    if (!CreateCodec()) return false;
    // A file shorter than the header is reported as a null file pointer error.
    if (std::fread(m_Header, 1, HeaderSize, m_File) != HeaderSize) {
        SetError(JP6_ERR_NOFILE);
        return false;
    }
    CByteReader header(m_Header, HeaderSize);
    // Header layout: "JP6", the version at byte 4, a square side at bytes 8 and 10, 24 bits at
    // byte 12, the face count at byte 13 and the offsets from byte 16.
    const std::uint32_t width = header.U16At(8);
    const std::uint32_t height = header.U16At(10);
    // Besides the format's own checks, a face side must be of a size a face surface can have.
    if (std::memcmp(m_Header, "JP6", 3) != 0 || header.U32At(4) != Version || width != height ||
        width == 0 || width > MaxSide || m_Header[12] != 24 || m_Header[13] != FaceCount) {
        SetError(JP6_ERR_SOURCE);
        return false;
    }
    for (std::uint32_t i = 0; i < FaceCount; ++i)
        m_Offsets[i] = header.U32At(OffsetsAt + 4 * i);
    m_Width = width;
    m_Height = height;
    m_Bits = 24;
    m_Grey = false;
    // A 512 side gives 786432 bytes per face.
    m_ImageSize = width * height * 3;
    m_RowGap = 0;
    // The destination buffer comes with each ReadFace call.
    m_Pixels = nullptr;
    m_Palette = nullptr;
    return true;
}

bool CJp6File::ReadFace(std::uint8_t* p_Pixels) {
    // Past the last face the call fails without setting an error.
    if (!m_VersionOk || m_Index >= m_Faces) return false;
    if (m_File == nullptr || !m_Codec) {
        SetError(JP6_ERR_NOFILE);
        return false;
    }
    const std::uint32_t side = CByteReader(m_Header, HeaderSize).U16At(8);
    const long position = static_cast<long>(m_Offsets[m_Index]);
    long length = 0;
    // A face runs to the next offset or to the end of the file: offsets 40 and 9000 give 8960
    // bytes.
    if (m_Index + 1 < m_Faces) {
        length = static_cast<long>(m_Offsets[m_Index + 1]) - position;
    } else {
        length = m_Codec->FileLength() - position;
    }
    m_Pixels = p_Pixels;
    // The index moves on before any check below, so a face that fails is skipped, not retried.
    ++m_Index;
    if (!m_Codec->Seek(position, SEEK_SET)) {
        SetError(JP6_ERR_NODATA);
        return false;
    }
    // The caller's buffer holds a face of the header's size: a stream of another size, or more
    // than INT32_MAX bytes long, is refused before anything is decoded.
    if (length > INT32_MAX) length = -1;
    // A length of -1 becomes 0 here. Load refuses a length of 0 or less with JP6_ERR_ALLOC, as it
    // also does for a negative length from offsets out of order.
    if (!LoadData(static_cast<std::int32_t>(length == -1 ? 0 : length))) return false;
    if (m_Width != side || m_Height != side) {
        // The header's side is restored so that the next face is checked against it.
        CreateCodec(); // drops the started stream
        m_Width = m_Height = side;
        m_Bits = 24;
        SetError(JP6_ERR_SOURCE);
        return false;
    }
    // A grey face is written as grey 24-bit pixels, the size the caller's buffer has.
    m_Codec->SetWidenGrey(m_Grey);
    m_Bits = 24;
    // Decode sees 24 bits and sizes the face as side x side x 3 plus gaps.
    return Decode();
}

bool CJp6File::CloseRead() {
    // The index resets even when there is no open file.
    m_Index = 0;
    if (m_File == nullptr) {
        SetError(JP6_ERR_NOFILE);
        return false;
    }
    m_Codec.reset();
    CloseFile();
    return true;
}

bool CJp6File::Create(const char* p_Name) {
    if (!m_VersionOk) return false;
    // Only a 24-bit picture of 512 x 512, as set by SetFormat, can be written.
    if (m_Bits != 24) {
        SetError(JP6_ERR_COLOUR);
        return false;
    }
    if (m_Width != WriteSize || m_Height != WriteSize) {
        SetError(JP6_ERR_SOURCE);
        return false;
    }
    m_Index = 0;
    m_Codec.reset();
    CloseFile();
    // Any existing file of that name is emptied.
    m_File = std::fopen(p_Name, "wb");
    if (m_File == nullptr) return false;
    if (!CreateCodec()) return false;
    // The offsets stay zero here. This header only reserves the space and is written again by
    // CloseWrite.
    std::memset(m_Header, 0, sizeof m_Header);
    std::memcpy(m_Header, "JP6", 3);
    WriteU32(m_Header + 4, Version);
    WriteU16(m_Header + 8, WriteSize);
    WriteU16(m_Header + 10, WriteSize);
    m_Header[12] = 24;
    m_Header[13] = FaceCount;
    std::memset(m_Offsets, 0, sizeof m_Offsets);
    if (!m_Codec->Write(m_Header, HeaderSize)) {
        SetError(JP6_ERR_NOFILE);
        return false;
    }
    return true;
}

bool CJp6File::WriteFace() {
    if (!m_VersionOk || m_Index >= m_Faces) return false;
    if (m_File == nullptr || !m_Codec) {
        SetError(JP6_ERR_NOFILE);
        return false;
    }
    // Each face starts where the file stands now: the first at byte 40, and each next one right
    // after the previous stream.
    const long position = m_Codec->Tell();
    m_Offsets[m_Index] = position < 0 ? 0 : static_cast<std::uint32_t>(position);
    WriteU32(m_Header + OffsetsAt + 4 * m_Index, m_Offsets[m_Index]);
    ++m_Index;
    // The file's settings are passed on for every face, so they may change between faces.
    m_Codec->SetCompression(m_Compression);
    m_Codec->SetBgr(m_Bgr);
    m_Codec->SetBottomUp(m_BottomUp);
    return m_Codec->Compress();
}

bool CJp6File::CloseWrite() {
    if (!m_VersionOk) return false;
    if (m_File == nullptr || !m_Codec) {
        SetError(JP6_ERR_NOFILE);
        return false;
    }
    // Rewrites the header at the start with the offsets gathered by WriteFace.
    if (!m_Codec->Seek(0, SEEK_SET) || !m_Codec->Write(m_Header, HeaderSize)) {
        SetError(JP6_ERR_NOFILE);
        return false;
    }
    m_Index = 0;
    m_Codec.reset();
    // The result reports whether the close, which flushes the faces, succeeded.
    const bool closed = std::fclose(m_File) == 0;
    m_File = nullptr;
    return closed;
}

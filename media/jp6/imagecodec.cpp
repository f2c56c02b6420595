// The abstract codec's file access and progress, and the JPEG codec over libjpeg.
#include "media/jp6/imagecodec.h"

#include "media/jp6/imagefile.h"

#include <cstring>
#include <new>

namespace {
// One value for every codec of the program: the last percentage reported.
std::int32_t LastPercent = -1;

// The row hook handed to the libjpeg wrappers. Its context is the codec, which advances once per
// row.
void RowDone(void* p_Codec);
} // namespace

// The file stays the owner's, and no codec method closes it.
CImageCodec::CImageCodec(CImageFile& p_Owner, std::FILE* p_File) : m_Owner(p_Owner), m_File(p_File) {}

void CImageCodec::SetProgress(bool p_On, ImageProgressCallback p_Callback, std::uint32_t p_User) {
    m_ProgressOn = p_On;
    m_ProgressCallback = p_Callback;
    m_ProgressUser = p_User;
}

void CImageCodec::ReportProgress() {
    if (!m_ProgressOn || m_Rows == 0) return;
    // Integer percent of rows done: 37 of 200 rows gives 18.
    const auto percent = static_cast<std::uint8_t>(m_RowsDone * 100u / m_Rows);
    // LastPercent is shared by all codecs, so a percentage equal to the last one any codec
    // reported is not sent again.
    if (percent == LastPercent) return;
    LastPercent = percent;
    if (m_ProgressCallback != nullptr) m_ProgressCallback(m_ProgressUser, percent);
}

long CImageCodec::Tell() const {
    return m_File != nullptr ? std::ftell(m_File) : -1;
}

bool CImageCodec::Seek(long p_Offset, int p_Origin) {
    return m_File != nullptr && std::fseek(m_File, p_Offset, p_Origin) == 0;
}

bool CImageCodec::Read(void* p_Buffer, std::size_t p_Bytes) {
    return m_File != nullptr && std::fread(p_Buffer, 1, p_Bytes, m_File) == p_Bytes;
}

bool CImageCodec::Write(const void* p_Buffer, std::size_t p_Bytes) {
    return m_File != nullptr && std::fwrite(p_Buffer, 1, p_Bytes, m_File) == p_Bytes;
}

// Gives the whole file's length, not what is left after the current position. It seeks to the end,
// then back to the saved position.
long CImageCodec::FileLength() const {
    if (m_File == nullptr) return -1;
    const long position = std::ftell(m_File);
    if (position < 0 || std::fseek(m_File, 0, SEEK_END) != 0) return -1;
    const long length = std::ftell(m_File);
    std::fseek(m_File, position, SEEK_SET);
    return length;
}

CJpegCodec::CJpegCodec(CImageFile& p_Owner, std::FILE* p_File) : CImageCodec(p_Owner, p_File) {}

CJpegCodec::~CJpegCodec() {
    DestroyDecompress();
}

// Jpeg_AbortDecompress does nothing when no decompression is live, so this may be called with no
// job started.
void CJpegCodec::DestroyDecompress() {
    Jpeg_AbortDecompress(&m_Job);
}

bool CJpegCodec::Load(std::int32_t p_Length) {
    // Any previous job and stream are dropped first, so each Load starts from scratch.
    DestroyDecompress();
    m_Stream.clear();
    if (m_File == nullptr) return false;
    long length = p_Length;
    if (p_Length == -1) length = FileLength();
    // An empty or unknown length, including a failed FileLength, is reported as an allocation
    // error.
    if (length <= 0) {
        m_Owner.SetError(JP6_ERR_ALLOC);
        return false;
    }
    try {
        m_Stream.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        m_Owner.SetError(JP6_ERR_ALLOC);
        return false;
    }
    // A stream cut short by the end of the file cannot be read either.
    if (!Read(m_Stream.data(), m_Stream.size())) {
        m_Stream.clear();
        m_Owner.SetError(JP6_ERR_NODATA);
        return false;
    }
    // On failure Jpeg_StartDecompress has already destroyed the job, so nothing is left to abort.
    JpegHeaderInfo info{};
    if (Jpeg_StartDecompress(&m_Job, m_Stream.data(), m_Stream.size(), nullptr, &info) != 0) {
        m_Owner.SetError(JP6_ERR_DECOMPRESS);
        return false;
    }
    // Bytes per decoded row: an RGB picture 512 wide gives 1536.
    m_RowLength = info.width * info.components;
    m_Rows = info.height;
    m_RowsDone = 0;
    // Reports 0% before any row is decoded.
    ReportProgress();
    m_Width = info.width;
    m_Height = info.height;
    m_Grey = info.components == 1;
    m_BitsPerPixel = m_Grey ? 8 : 24;
    return true;
}

bool CJpegCodec::Decompress() {
    // Needs a successful Load. Jpeg_Decompress ends the job either way, so each loaded stream
    // decodes once.
    if (!m_Job.decompressLive) {
        m_Owner.SetError(JP6_ERR_INTERNAL);
        return false;
    }
    // Fills a grey ramp into the caller's palette: entry i holds i, i, i, 0.
    if (m_Grey && m_Owner.Palette() != nullptr) {
        std::uint8_t* entry = m_Owner.Palette();
        for (int i = 0; i < 256; ++i, entry += 4) {
            entry[0] = entry[1] = entry[2] = static_cast<std::uint8_t>(i);
            entry[3] = 0;
        }
    }
    if (m_Owner.Pixels() == nullptr) {
        DestroyDecompress();
        m_Owner.SetError(JP6_ERR_INTERNAL);
        return false;
    }
    const bool widen = m_Grey && m_WidenGrey;
    JpegRowTarget target{};
    target.pixels = m_Owner.Pixels();
    // Destination row step. A 512-wide grey face that is widened takes 1536 bytes plus the gap;
    // unwidened, it takes 512 plus the gap.
    target.stride = static_cast<std::size_t>(widen ? 3 * m_Width : m_RowLength) + m_Owner.RowGap();
    target.bottomUp = m_BottomUp;
    target.bgr = m_Bgr;
    target.widenGrey = widen;
    target.hook = RowDone;
    target.context = this;
    if (Jpeg_Decompress(&m_Job, &target) != 0) {
        m_Owner.SetError(JP6_ERR_INTERNAL);
        return false;
    }
    // The memory copy is only needed while decoding.
    m_Stream.clear();
    return true;
}

bool CJpegCodec::Compress() {
    if (m_File == nullptr) {
        m_Owner.SetError(JP6_ERR_NOFILE);
        return false;
    }
    // The job record is shared with decompression, so a live decompress is ended first.
    DestroyDecompress();
    m_Stream.clear();
    if (m_Owner.Pixels() == nullptr) {
        m_Owner.SetError(JP6_ERR_INTERNAL);
        return false;
    }
    JpegRowSource source{};
    source.pixels = m_Owner.Pixels();
    source.width = m_Owner.Width();
    source.height = m_Owner.Height();
    source.greyOutput = m_Owner.IsGrey();
    // One byte per pixel for grey or palette-depth pictures. rgbOutput asks for an RGB stream from
    // a colour picture of that depth.
    source.eightBit = m_Owner.IsGrey() || m_Owner.BitsPerPixel() <= 8;
    source.rgbOutput = !m_Owner.IsGrey() && m_Owner.BitsPerPixel() <= 8;
    source.stride =
        static_cast<std::size_t>(source.eightBit ? source.width : 3 * source.width) + m_Owner.RowGap();
    source.bottomUp = m_BottomUp;
    source.bgr = m_Bgr;
    // Compression 25 gives quality 75. The codec's default of -1 gives 101, which is outside
    // 0..100, so the library's default quality stays.
    source.quality = 100 - m_Compression;
    source.hook = RowDone;
    source.context = this;
    m_Width = source.width;
    m_Height = source.height;
    m_Rows = source.height;
    m_RowsDone = 0;
    m_RowLength = 3 * source.width;
    ReportProgress();
    if (Jpeg_Compress(&m_Job, m_File, &source) != 0) {
        m_Owner.SetError(JP6_ERR_INTERNAL);
        return false;
    }
    return true;
}

namespace {
void RowDone(void* p_Codec) {
    static_cast<CImageCodec*>(p_Codec)->AdvanceRow();
}
} // namespace

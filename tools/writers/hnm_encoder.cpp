// The HNM encoder: colour conversion and forward transform matching the decoder's inverse, block
// decisions against the previous decoded picture, and the movie container.
#include "tools/writers/hnm_encoder.h"
#include "tools/writers/hnm_sound_writer.h"

#include "media/movie/hnm_tables.h"
#include "tools/writers/hnm_picture_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

int Channel(uint32_t p_Pixel, int p_Shift) {
    // Shift 16 gives red, 8 gives green and 0 gives blue.
    return static_cast<int>((p_Pixel >> p_Shift) & 0xFF);
}

// Orthonormal 8x8 DCT of one block (natural order: row = vertical frequency), the JPEG scaling.
void ForwardDct(const double p_In[64], double p_Out[64]) {
    // Built once, on the first call. Row u holds cosine frequency u sampled at the 8 positions,
    // scaled by sqrt(1/8) for u = 0 and by 1/2 otherwise, which makes the basis orthonormal.
    static const auto basis = [] {
        std::vector<double> b(64);
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x)
                b[u * 8 + x] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * M_PI / 16);
        return b;
    }();
    // The transform is separable: first each row is transformed horizontally into rows, then each
    // column of that result is transformed vertically.
    double rows[64];
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            double s = 0;
            for (int x = 0; x < 8; ++x)
                s += basis[u * 8 + x] * p_In[y * 8 + x];
            rows[y * 8 + u] = s;
        }
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            double s = 0;
            for (int y = 0; y < 8; ++y)
                s += basis[v * 8 + y] * rows[y * 8 + u];
            p_Out[v * 8 + u] = s;
        }
}

} // namespace

HnmEncoder::HnmEncoder(int p_Width, int p_Height, const HnmEncoderSettings& p_Settings)
    : m_Width(p_Width), m_Height(p_Height), m_Settings(p_Settings) {
    // A quality outside 1 to 100 is pinned to the nearest end.
    m_Settings.quality = std::clamp(m_Settings.quality, 1, 100);
    // The two reference pictures are allocated only when the codec is created. They start as
    // all-zero pixels.
    if (m_Codec.Create32(p_Height, p_Width)) {
        m_Picture[0].assign(static_cast<std::size_t>(p_Width) * p_Height, 0);
        m_Picture[1] = m_Picture[0];
    }
}

int64_t HnmEncoder::BlockError(const std::vector<uint32_t>& p_Rgb, int p_X, int p_Y, int p_Sx, int p_Sy,
                               int64_t p_Stop) const {
    // a is the new picture's block at (p_X, p_Y); b is the reference picture's block at (p_Sx,
    // p_Sy). Both step down by m_Width pixels per row.
    const uint32_t* a = p_Rgb.data() + static_cast<std::size_t>(p_Y) * m_Width + p_X;
    const uint32_t* b = m_Picture[m_Current].data() + static_cast<std::size_t>(p_Sy) * m_Width + p_Sx;
    int64_t error = 0;
    for (int y = 0; y < 8; ++y, a += m_Width, b += m_Width) {
        for (int x = 0; x < 8; ++x) {
            const int dr = Channel(a[x], 16) - Channel(b[x], 16);
            const int dg = Channel(a[x], 8) - Channel(b[x], 8);
            const int db = Channel(a[x], 0) - Channel(b[x], 0);
            error += dr * dr + dg * dg + db * db;
        }
        // The sum stops after the row where it reaches p_Stop. The partial sum is then at least
        // p_Stop, which is all that the callers compare against.
        if (error >= p_Stop) break;
    }
    return error;
}

void HnmEncoder::TransformBlock(const std::vector<uint32_t>& p_Rgb, int p_X, int p_Y,
                                HnmPictureWriter& p_Writer) {
    // The decoder's colour space: Y = 0.3 R + 0.6 G + 0.1 B (less 128), Cb = (B - Y) / 2,
    // Cr = (R - Y) / 1.6.
    double planes[3][64];
    for (int i = 0; i < 64; ++i) {
        const uint32_t p = p_Rgb[static_cast<std::size_t>(p_Y + i / 8) * m_Width + p_X + i % 8];
        const double r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
        // Luma is taken before it is centred, because Cb and Cr are built from this uncentred
        // value.
        const double y = 0.3 * r + 0.6 * g + 0.1 * b;
        planes[0][i] = y - 128;
        planes[1][i] = (b - y) / 2;
        planes[2][i] = (r - y) / 1.6;
    }
    const HnmCodecState* st = m_Codec.State();
    for (int plane = 0; plane < 3; ++plane) {
        double coefficients[64];
        ForwardDct(planes[plane], coefficients);
        // The quantisation tables come from the codec state that HnmCodec_SetQuality filled for
        // this picture.
        const int32_t* quant = plane == 0 ? st->quantLuma : st->quantChroma;
        std::array<int, 64> zigzag{};
        for (int k = 0; k < 64; ++k) {
            // HnmZigzag gives the natural-order index n for the k-th position. Each coefficient is
            // divided by its quantiser, rounded, and clamped to the signed byte range -128 to 127.
            const int n = HnmZigzag[k];
            zigzag[k] = std::clamp(static_cast<int>(std::lround(coefficients[n] / quant[n])), -128, 127);
        }
        p_Writer.CoefficientBlock(zigzag);
    }
}

std::vector<uint8_t> HnmEncoder::EncodePicture(const std::vector<uint32_t>& p_Rgb) {
    if (!Valid() || p_Rgb.size() != static_cast<std::size_t>(m_Width) * m_Height) return {};
    // Must run before any TransformBlock call, because that call reads the quantisation tables it
    // sets.
    HnmCodec_SetQuality(m_Codec.State(), m_Settings.quality);
    // The first picture is always intra, and so is every keyInterval-th one after it. With
    // keyInterval 25, frames 0, 25 and 50 are intra. A keyInterval of 0 or less leaves only frame
    // 0 intra.
    const bool intra =
        m_Frames == 0 || (m_Settings.keyInterval > 0 && m_Frames % m_Settings.keyInterval == 0);
    // copyThreshold is a squared error per channel per pixel, summed over the 64 pixels and 3
    // channels of a block. A threshold of 4 gives a limit of 768.
    const int64_t limit = static_cast<int64_t>(m_Settings.copyThreshold) * 64 * 3;
    HnmPictureWriter w;
    for (int y = 0; y < m_Height; y += 8) {
        for (int x = 0; x < m_Width; x += 8) {
            if (intra) {
                w.Code(0b110, 3);
                // In an intra picture every block is transformed; no block is kept or copied.
                TransformBlock(p_Rgb, x, y, w);
                ++m_Stats.transforms;
                continue;
            }
            // When the block at the same place in the reference is close enough, it is kept.
            // Passing limit + 1 as the stop lets the sum end as soon as the block can no longer
            // qualify.
            if (BlockError(p_Rgb, x, y, x, y, limit + 1) <= limit) {
                w.Code(0b110, 3);
                ++m_Stats.keeps;
                continue;
            }
            int64_t best = -1;
            int bestCode = 0;
            // Tries every offset within the clamped radius, 0 to 31, skipping any that fall
            // outside the picture. Both loops end as soon as an exact match (error 0) is found.
            const int radius = std::clamp(m_Settings.searchRadius, 0, 31);
            for (int dy = -radius; dy <= radius && best != 0; ++dy) {
                for (int dx = -radius; dx <= radius && best != 0; ++dx) {
                    if (x + dx < 0 || y + dy < 0 || x + dx + 8 > m_Width || y + dy + 8 > m_Height) continue;
                    // Only a smaller error than the best so far counts: the sum stops there.
                    const int64_t e =
                        BlockError(p_Rgb, x, y, x + dx, y + dy, best < 0 ? INT64_MAX : best);
                    // A stopped sum is never below best, so only a smaller error replaces the best
                    // offset. When errors tie, the first offset found is kept.
                    if (best < 0 || e < best) {
                        best = e;
                        bestCode = HnmSpiralCodeOf(dx, dy);
                    }
                }
            }
            // Copies the best offset when it is within the limit. Otherwise the block is
            // transformed, with a different 3-bit code from the one intra pictures use.
            if (best >= 0 && best <= limit) {
                w.Code(0b00, 2);
                w.SpiralCode(bestCode);
                ++m_Stats.copies;
            } else {
                w.Code(0b011, 3);
                TransformBlock(p_Rgb, x, y, w);
                ++m_Stats.transforms;
            }
        }
    }
    // The quality is passed negated for an intra picture.
    std::vector<uint8_t> payload = w.Finish(intra ? -m_Settings.quality : m_Settings.quality);
    ++(intra ? m_Stats.intraPictures : m_Stats.interPictures);
    ++m_Frames;

    // Rebuild the picture exactly as a player will, as the reference of the next one.
    const int next = 1 - m_Current;
    // Decodes the new payload into the other buffer, the same way a player would. If the decode
    // fails, the frame is lost: m_Frames has already advanced, but the reference is not swapped.
    const int status = m_Codec.Decode(payload.data(), payload.size(),
                                      reinterpret_cast<const uint8_t*>(m_Picture[m_Current].data()),
                                      reinterpret_cast<uint8_t*>(m_Picture[next].data()));
    if (status != HNM_OK) return {};
    // The freshly decoded picture becomes the reference for the next BlockError and copy search.
    m_Current = next;
    return payload;
}

std::vector<uint8_t> HnmEncodeMovie(int p_Width, int p_Height, int p_Period,
                                    const std::vector<HnmMovieFrame>& p_Frames,
                                    const HnmEncoderSettings& p_Settings, HnmEncoderStats* p_Stats,
                                    const HnmSoundTrack* p_Sound) {
    HnmEncoder encoder(p_Width, p_Height, p_Settings);
    if (!encoder.Valid()) return {};
    std::vector<std::vector<uint8_t>> sound;
    // Sound is cut into one chunk per frame, and only when a track is given and the period is not
    // negative.
    if (p_Sound != nullptr && p_Period >= 0)
        sound = HnmSoundChunks(p_Sound->samples, p_Sound->stereo, p_Sound->rate,
                               HnmSoundSamplesPerFrame(p_Sound->rate, p_Period, p_Sound->stereo),
                               static_cast<int>(p_Frames.size()));
    HnmFileWriter file(p_Width, p_Height, p_Period, !sound.empty());
    // Each frame gets an AL chunk when it has alpha, then its IX picture, then its AA sound chunk
    // while chunks remain. One failed picture discards the whole movie.
    for (std::size_t index = 0; index < p_Frames.size(); ++index) {
        const HnmMovieFrame& frame = p_Frames[index];
        std::vector<HnmChunkData> chunks;
        if (!frame.alpha.empty())
            chunks.push_back({{'A', 'L'}, HnmAlphaRuns(frame.alpha, p_Width, p_Height)});
        std::vector<uint8_t> picture = encoder.EncodePicture(frame.rgb);
        if (picture.empty()) return {};
        chunks.push_back({{'I', 'X'}, std::move(picture)});
        if (index < sound.size()) chunks.push_back({{'A', 'A'}, std::move(sound[index])});
        file.AddFrame(chunks);
    }
    // The stats are copied out only when the movie was fully encoded.
    if (p_Stats != nullptr) *p_Stats = encoder.Stats();
    return file.Bytes();
}

double HnmPsnr(const std::vector<uint32_t>& p_A, const std::vector<uint32_t>& p_B) {
    double sum = 0;
    // Only the shorter length is compared. Each pixel counts its three colour channels, and alpha
    // is ignored.
    const std::size_t n = std::min(p_A.size(), p_B.size());
    for (std::size_t i = 0; i < n; ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const double d = Channel(p_A[i], shift) - Channel(p_B[i], shift);
            sum += d * d;
        }
    // Identical pictures would divide by zero, so they report 99 dB.
    if (sum == 0) return 99.0;
    // If every channel is off by 1, then sum = 3n and the result is 10 * log10(65025), about 48.1
    // dB.
    return 10 * std::log10(255.0 * 255.0 * 3.0 * static_cast<double>(n) / sum);
}

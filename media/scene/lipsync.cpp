// The lip-sync analyser.
#include "media/scene/lipsync.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
// Samples per analysis block. Only whole blocks are kept, so a trailing 1 to 255 samples never get
// a level or band shares.
constexpr std::uint32_t kBlock = 256;
constexpr std::uint32_t kMargin = 8; // zero blocks before and after the voice
// Row 12 of Pascal's triangle. Its entries add up to 4096, the divisor in Evaluate's window, so
// thirteen equal shares smooth back to the same share.
constexpr std::int32_t kBinomial[13] = {1, 12, 66, 220, 495, 792, 924, 792, 495, 220, 66, 12, 1};

float Power(double p_Base, double p_Exponent) {
    return static_cast<float>(std::pow(p_Base, p_Exponent));
}
} // namespace

CLipSync& CLipSync::Analyse(const std::int16_t* p_Samples, std::uint32_t p_Count, float p_Smooth,
                            float p_Stretch, const float* p_Weights, float p_Gain) {
    // Clearing first means every early return leaves no tables, and Evaluate then returns without
    // writing anything.
    Free();
    // With null weights, m_W keeps its current values: all 1 on a new object, or the weights of an
    // earlier call.
    if (p_Weights) std::copy(p_Weights, p_Weights + 9, m_W);
    m_Samples = p_Samples;
    m_SampleCount = p_Count;
    m_Smooth = p_Smooth;
    m_Gain = p_Gain;
    // A start time far ahead makes the first Evaluate's time step negative, so that step is
    // clamped to its minimum.
    m_PreviousTime = 100.0f;
    std::fill(std::begin(m_PreviousBands), std::end(m_PreviousBands), 0.0f);
    // Kept at 1 or more, so Evaluate's divisions by the loudest level never divide by 0, even for
    // silence.
    m_Loudest = 1;
    m_TableSize = 0;
    if (p_Gain < 0.0f) return *this;
    const float x = std::clamp(p_Stretch, 0.5f, 2.0f);
    if (!p_Samples || p_Count == 0) return *this;

    const std::uint32_t blocks = p_Count / kBlock;
    // Evaluate reads levels from e - 3 to e + 7 and bands from e - 6 to e + 10, with 8 <= e <=
    // max(blocks, 8), so max(blocks, 8) + 16 entries cover that range. For example, 1000 samples
    // give 3 blocks and 24 entries.
    m_Capacity = std::max(blocks, kMargin) + 2 * kMargin;
    // Value-initialised, so the margins and any block without sign changes read as zero.
    m_Levels.reset(new (std::nothrow) std::int32_t[m_Capacity]());
    m_Bands.reset(new (std::nothrow) std::uint8_t[m_Capacity * 8]());
    m_Previous.reset(new (std::nothrow) float[9]());
    if (!m_Levels || !m_Bands || !m_Previous) {
        Free();
        return *this;
    }
    m_TableSize = blocks + 2 * kMargin;
    // Seconds at 22050 samples per second.
    m_Duration = static_cast<float>(p_Count) * 0.000045351473f;

    // A sign-change interval of t samples falls in the first band whose limit is at least t. With
    // a stretch of 1 the limits are 2, 4, 8, 14, 50, 80, 100002 and 100003, so an interval of 5
    // samples counts in band 2.
    const float limits[8] = {2.0f,       2 * x + 2,  6 * x + 2,      12 * x + 2,
                             48 * x + 2, 78 * x + 2, 100000 * x + 2, 100001 * x + 2};
    // The sign and the run length carry across block boundaries, so an interval is counted in the
    // block where it ends, at its full length.
    bool positive = false;
    std::int32_t run = 0;
    for (std::uint32_t k = 0; k < blocks; ++k) {
        std::int32_t level = 0;
        std::int32_t counts[8] = {};
        std::int32_t crossings = 0;
        for (std::uint32_t i = 0; i < kBlock; ++i) {
            const std::int32_t s = p_Samples[k * kBlock + i];
            level += s >= 0 ? s : -s;
            // Zero counts as positive. Since the state starts negative, the first non-negative
            // sample is a sign change with a run of 0, and it falls in band 0.
            if ((s >= 0) != positive) {
                positive = !positive;
                ++crossings;
                const float t = static_cast<float>(run);
                int band = 7;
                for (int m = 0; m < 8; ++m) {
                    if (limits[m] >= t) {
                        band = m;
                        break;
                    }
                }
                ++counts[band];
                run = 0;
            }
            ++run;
        }
        // Shares are in 1/256 of the block's sign changes, capped at 255 to fit a byte (all
        // changes in one band would give 256).
        if (crossings > 0) {
            for (int m = 0; m < 8; ++m)
                m_Bands[(k + kMargin) * 8 + m] =
                    static_cast<std::uint8_t>(std::min(counts[m] * 256 / crossings, 255));
        }
        // The sum of absolute samples is at most 256 x 32768, which fits in 32 bits. Storing at k
        // + 8 leaves the first eight entries as a silent margin.
        m_Levels[k + kMargin] = level;
        m_Loudest = std::max(m_Loudest, level);
    }
    return *this;
}

void CLipSync::Evaluate(float* p_Out, float p_Time) {
    if (!m_Samples || m_SampleCount == 0 || !m_Levels || !m_Bands || !m_Previous) return;
    // The step is counted in fifteenths of a second. A backward or repeated time is clamped to
    // 0.001.
    float dt = (p_Time - m_PreviousTime) * 15.0f;
    if (dt < 0.001f) dt = 0.001f;
    const float pos = p_Time / m_Duration;
    std::fill(p_Out, p_Out + 9, 0.0f);
    // Outside the voice only the base mouth is set, and no smoothing state changes apart from the
    // time.
    if (pos < 0.0f || pos > 1.0f) {
        p_Out[8] = 1.0f;
        m_PreviousTime = p_Time;
        return;
    }
    // Voices of eight blocks or more evaluate exactly as e = min(8 + block, block count); shorter
    // ones are held at the first block so that the window e - 6 .. e + 10 stays allocated.
    const std::uint32_t blocks = m_SampleCount / kBlock;
    // For example, 22050 samples (86 blocks) at half their duration give floor(11025 / 256) = 43,
    // so raw is 51.
    const std::uint32_t raw = kMargin + static_cast<std::uint32_t>(std::floor(m_SampleCount * pos / kBlock));
    const std::uint32_t e = std::clamp(raw, kMargin, std::max(blocks, kMargin));

    auto window = [&](std::uint32_t p_Centre, int p_Band) {
        std::int32_t sum = 0;
        for (int j = -6; j <= 6; ++j)
            sum += kBinomial[j + 6] * m_Bands[(p_Centre + j) * 8 + p_Band];
        return std::min(sum / 4096, 255);
    };
    // b1 holds the shares at the current block and b2 the shares four blocks (1024 samples) ahead.
    float b1[8], b2[8];
    for (int m = 0; m < 8; ++m) {
        b1[m] = static_cast<float>(window(e, m));
        b2[m] = static_cast<float>(window(e + 4, m));
    }
    // Bands 1 to 4 are blended with the previous call's raw shares, not with its blended ones.
    // With dt = 1, a is 2/3.
    const float a = Power(2.0 / 3.0, dt);
    for (int m = 1; m <= 4; ++m) {
        const float rawBand = b1[m];
        b1[m] = (1.0f - a) * m_PreviousBands[m - 1] + a * rawBand;
        m_PreviousBands[m - 1] = rawBand;
    }

    const float* w = m_W;
    const float x0 = 0.7f * w[0];
    const float x1 = 0.125f * (w[1] + w[2] + w[3] + w[4]);
    const float x2 = 1.2f * w[5];
    const float x3 = 1.6f * w[6];
    const float v0 = b1[0] / 256.0f * x0;
    const float v1 = (b1[1] + b1[2] + b1[3] + b1[4]) / 256.0f * x1;
    const float v2 = b1[5] / 256.0f * x2;
    const float v3 = (b1[6] + b1[7]) / 256.0f * x3;
    const float v4 = b2[0] / 256.0f * x0;
    const float v5 = (b2[1] + b2[2] + b2[3] + b2[4]) / 256.0f * x1;
    const float v6 = b2[5] / 256.0f * x2;
    const float v7 = (b2[6] + b2[7]) / 256.0f * x3;

    const std::int32_t* level = m_Levels.get();
    // The levels are smoothed over seven blocks with taps that sum to 64. The eighth power of the
    // quietness stays small until near silence: half the loudest level gives q8 = 1/256.
    const std::int32_t sL = (level[e - 3] + 6 * level[e - 2] + 15 * level[e - 1] + 20 * level[e] +
                             15 * level[e + 1] + 6 * level[e + 2] + level[e + 3]) /
                            64;
    const float loudest = static_cast<float>(m_Loudest);
    const float q = 1.0f - static_cast<float>(sL) / loudest;
    const float q8 = Power(q, 8);
    const float r1 = static_cast<float>(level[e + 1] + level[e + 2] + level[e + 3]) / (3.0f * loudest);
    const float r2 = static_cast<float>(level[e + 5] + level[e + 6] + level[e + 7]) / (3.0f * loudest);

    // The strongest of bands 1 to 4 by weighted share picks the vowel channel with the same index.
    // Ties keep the lower band.
    int vowel = 1;
    for (int m = 2; m <= 4; ++m)
        if (b1[m] * w[m] > b1[vowel] * w[vowel]) vowel = m;
    p_Out[vowel] = 1.0f;

    // If band 0 leads, "-s" takes about b1[0]/256 of the weight from the vowel. Otherwise, if band
    // 5 or bands 6 and 7 beat the vowel group, "-w" and "-n" replace the vowel, split by v2
    // against v3.
    if (v0 > v1 && v0 > v2 && v0 > v3) {
        const float r = v0 / (x0 + 0.0001f);
        for (int i = 1; i <= 4; ++i)
            p_Out[i] *= 1.0f - r;
        p_Out[0] = r;
    } else if (v2 > v1 || v3 > v1) {
        const float s = v2 / (v3 + v2 + 0.00001f);
        std::fill(p_Out, p_Out + 5, 0.0f);
        p_Out[5] = s;
        p_Out[6] = 1.0f - s;
    }

    for (int i = 0; i < 8; ++i)
        p_Out[i] *= (1.0f - q8) * w[8];
    p_Out[8] = q8 * w[8];

    // h, the "-p" weight, grows when later blocks are louder than nearer ones and with the share
    // of bands 1 to 4 ahead. It scales every other weight by 1 - h. For example, g = 0.3 with w[7]
    // = 1 gives h = 0.63.
    const float z = std::min(2.0f * r2 / (20.0f * r1 + 1.0f), 1.0f);
    const float y = 1.0f - z;
    const float g = v5 / (v4 + v5 + v6 + v7 + 0.00001f) * (1.0f - Power(y, 2));
    const float h = 7.0f * w[7] * Power(g, 2);
    for (int i = 0; i < 9; ++i)
        p_Out[i] = std::max(p_Out[i] * (1.0f - h), 0.0f);
    p_Out[7] = std::max(h, 0.0f);

    float sum = 0.00001f;
    for (int i = 0; i < 9; ++i)
        sum += p_Out[i];
    if (sum == 0.0f) sum = 0.001f;
    for (int i = 0; i < 9; ++i)
        p_Out[i] = std::max(p_Out[i] / sum, 0.0f);

    // Exponential smoothing against the last output. With m_Smooth = 1 and dt = 1 the old value
    // keeps 1/2 (1/3 for "-p"), and a smoothing of 0 keeps nothing. Channel 6 is not smoothed.
    const float a1 = Power(m_Smooth / (m_Smooth + 1.0f), dt);
    const float a2 = Power(m_Smooth / (m_Smooth + 2.0f), dt);
    for (int i : {0, 1, 2, 3, 4, 5, 7, 8}) {
        const float keep = i == 7 ? a2 : a1;
        p_Out[i] = keep * m_Previous[i] + (1.0f - keep) * p_Out[i];
        m_Previous[i] = p_Out[i];
    }
    // The gain leaves the base mouth unscaled.
    for (int i = 0; i < 8; ++i)
        p_Out[i] *= m_Gain;
    m_PreviousTime = p_Time;
}

// Only the tables are released. The samples, weights and smoothing values stay, but Evaluate
// returns early without the tables.
void CLipSync::Free() {
    m_Levels.reset();
    m_Bands.reset();
    m_Previous.reset();
    m_Capacity = 0;
    m_TableSize = 0;
}

std::int32_t CLipSync::GetLevel(std::uint32_t p_Block) const {
    // Block indices are shifted past the front margin. For short voices, the entries between the
    // table size and the capacity read as 0.
    return m_Levels && p_Block + kMargin < m_Capacity ? m_Levels[p_Block + kMargin] : 0;
}

std::uint8_t CLipSync::GetBand(std::uint32_t p_Block, int p_Band) const {
    return m_Bands && p_Band >= 0 && p_Band < 8 && p_Block + kMargin < m_Capacity
               ? m_Bands[(p_Block + kMargin) * 8 + p_Band]
               : 0;
}

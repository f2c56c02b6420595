// APC writer: codes 16-bit PCM as IMA ADPCM, choosing the codes against the decoder's own
// arithmetic so that the decoded predictor never leaves 16 bits; whole files or one stream
// continued block after block (a movie's sound chunks).
#pragma once

#include "media/sound/apc_codec.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class ApcEncoder {
public:
    // Starts where every decoder starts: the header's predictors and step index 0.
    explicit ApcEncoder(bool p_Stereo, std::int16_t p_LeftPredictor = 0, std::int16_t p_RightPredictor = 0);

    // Codes whole frames (samples interleaved left, right when stereo) and appends the finished
    // bytes to p_Out. A mono stream's odd last code waits for the next call or Finish.
    void Encode(std::span<const std::int16_t> p_Samples, std::vector<std::uint8_t>& p_Out);
    // Appends the waiting half byte, if any, its low nibble 0.
    void Finish(std::vector<std::uint8_t>& p_Out);

    // The decoder's state after the codes so far, channel 0 left (or only), 1 right.
    std::int32_t Predictor(int p_Channel) const { return m_Predictor[p_Channel]; }
    std::int32_t Index(int p_Channel) const { return m_Index[p_Channel]; }

private:
    // The codes of one channel of p_Samples, by a search over the decoder's own states; the
    // channel's state moves on past them.
    std::vector<std::uint8_t> CodeChannel(int p_Channel, std::span<const std::int16_t> p_Samples);

    bool m_Stereo;
    std::int32_t m_Predictor[2];
    std::int32_t m_Index[2] = {0, 0};
    bool m_HalfByte = false;
    std::uint8_t m_Pending = 0;
};

// A whole APC file of the samples (interleaved when stereo): header, then data. The initial
// predictors are each channel's first sample.
std::vector<std::uint8_t> ApcEncodeFile(std::span<const std::int16_t> p_Samples, bool p_Stereo,
                                        std::uint32_t p_Rate);
bool ApcWriteFile(const std::string& p_Path, std::span<const std::int16_t> p_Samples, bool p_Stereo,
                  std::uint32_t p_Rate);

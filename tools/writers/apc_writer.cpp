// APC writer: IMA ADPCM codes chosen by a short search over the decoder's own arithmetic.
#include "tools/writers/apc_writer.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>

namespace {

constexpr std::int32_t Lowest16 = -32768;
constexpr std::int32_t Highest16 = 32767;
// Paths kept alive per sample by the search. Codes are fixed only when a call ends, so a code that
// lands a little further from its sample can win by leaving a step size that serves the next ones.
constexpr std::size_t Beam = 8;

struct Node {
    std::int32_t predictor, index;
    std::int64_t cost;   // squared error of the path so far
    std::int32_t parent; // node of the previous sample, -1 for the starting state
    std::uint8_t code;
};

} // namespace

ApcEncoder::ApcEncoder(bool p_Stereo, std::int16_t p_LeftPredictor, std::int16_t p_RightPredictor)
    : m_Stereo(p_Stereo), m_Predictor{p_LeftPredictor, p_RightPredictor} {}

std::vector<std::uint8_t> ApcEncoder::CodeChannel(int p_Channel, std::span<const std::int16_t> p_Samples) {
    const std::size_t stride = m_Stereo ? 2 : 1;
    const std::size_t count = p_Samples.size() / stride;
    std::vector<Node> nodes; // every sample's surviving nodes, one layer after the other
    nodes.reserve(count * Beam);
    std::vector<Node> layer{{m_Predictor[p_Channel], m_Index[p_Channel], 0, -1, 0}};
    std::size_t layerStart = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t target = p_Samples[i * stride + static_cast<std::size_t>(p_Channel)];
        // The Beam cheapest distinct decoder states, sorted by cost: most candidates cost more
        // than the dearest kept one and are turned away at once.
        std::array<Node, Beam> best;
        std::size_t kept = 0;
        for (std::size_t n = 0; n < layer.size(); ++n)
            for (unsigned code = 0; code < 16; ++code) {
                Node next = layer[n];
                ApcDecodeCode(next.predictor, next.index, code);
                // From any 16-bit predictor one of codes 0 and 8 stays within 16 bits.
                if (next.predictor < Lowest16 || next.predictor > Highest16) continue;
                const std::int64_t error = target - next.predictor;
                next.cost += error * error;
                if (kept == Beam && next.cost >= best[Beam - 1].cost) continue;
                next.parent = i == 0 ? -1 : static_cast<std::int32_t>(layerStart - layer.size() + n);
                next.code = static_cast<std::uint8_t>(code);
                std::size_t at = kept;
                for (std::size_t k = 0; k < kept; ++k)
                    if (best[k].predictor == next.predictor && best[k].index == next.index) at = k;
                if (at < kept && best[at].cost <= next.cost) continue;
                if (at == kept && kept < Beam) ++kept;
                if (at == kept) at = kept - 1; // the list is full: the dearest node leaves
                while (at > 0 && best[at - 1].cost > next.cost) {
                    best[at] = best[at - 1];
                    --at;
                }
                best[at] = next;
            }
        layer.assign(best.begin(), best.begin() + static_cast<std::ptrdiff_t>(kept));
        nodes.insert(nodes.end(), layer.begin(), layer.end());
        layerStart = nodes.size();
    }
    std::vector<std::uint8_t> codes(count);
    if (count == 0) return codes;
    // The layer is sorted: its first node ends the best path.
    std::int32_t at = static_cast<std::int32_t>(nodes.size() - layer.size());
    for (std::size_t i = count; i-- > 0;) {
        codes[i] = nodes[static_cast<std::size_t>(at)].code;
        at = nodes[static_cast<std::size_t>(at)].parent;
    }
    for (const std::uint8_t code : codes)
        ApcDecodeCode(m_Predictor[p_Channel], m_Index[p_Channel], code);
    return codes;
}

void ApcEncoder::Encode(std::span<const std::int16_t> p_Samples, std::vector<std::uint8_t>& p_Out) {
    if (m_Stereo) {
        const auto left = CodeChannel(0, p_Samples), right = CodeChannel(1, p_Samples);
        for (std::size_t i = 0; i < left.size(); ++i)
            p_Out.push_back(static_cast<std::uint8_t>(left[i] << 4 | right[i]));
        return;
    }
    for (const std::uint8_t code : CodeChannel(0, p_Samples)) {
        if (m_HalfByte) {
            p_Out.push_back(static_cast<std::uint8_t>(m_Pending | code));
            m_HalfByte = false;
        } else {
            m_Pending = static_cast<std::uint8_t>(code << 4);
            m_HalfByte = true;
        }
    }
}

void ApcEncoder::Finish(std::vector<std::uint8_t>& p_Out) {
    if (!m_HalfByte) return;
    p_Out.push_back(m_Pending);
    m_HalfByte = false;
}

std::vector<std::uint8_t> ApcEncodeFile(std::span<const std::int16_t> p_Samples, bool p_Stereo,
                                        std::uint32_t p_Rate) {
    const std::size_t channels = p_Stereo ? 2 : 1;
    const std::size_t frames = p_Samples.size() / channels;
    const std::int16_t left = frames ? p_Samples[0] : 0;
    const std::int16_t right = frames && p_Stereo ? p_Samples[1] : 0;
    std::vector<std::uint8_t> file(ApcHeaderSize);
    ApcWriteHeader(ApcMakeHeader(static_cast<std::uint32_t>(frames), p_Rate, p_Stereo, left, right),
                   file.data());
    ApcEncoder encoder(p_Stereo, left, right);
    encoder.Encode(p_Samples.first(frames * channels), file);
    encoder.Finish(file);
    return file;
}

bool ApcWriteFile(const std::string& p_Path, std::span<const std::int16_t> p_Samples, bool p_Stereo,
                  std::uint32_t p_Rate) {
    const std::vector<std::uint8_t> bytes = ApcEncodeFile(p_Samples, p_Stereo, p_Rate);
    std::ofstream file(p_Path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

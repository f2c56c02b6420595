/*
 * Cuts one APC stream into one payload per movie frame. HnmSoundChunks pads or cuts the samples
 * and puts the header and the first 32 sound frames in frame 0's chunk, then one sound frame in
 * each later chunk. HnmSoundSamplesPerFrame sizes a sound frame. A single ApcEncoder runs through
 * the chunks in order, so its state carries across frame boundaries.
 */
#include "tools/writers/hnm_sound_writer.h"

#include "tools/writers/apc_writer.h"

#include <algorithm>

std::vector<std::vector<std::uint8_t>> HnmSoundChunks(std::span<const std::int16_t> p_Samples, bool p_Stereo,
                                                      std::uint32_t p_Rate, int p_SamplesPerFrame,
                                                      int p_Frames) {
    std::vector<std::vector<std::uint8_t>> chunks;
    if (p_Frames <= 0 || p_SamplesPerFrame <= 0) return chunks;
    const std::size_t channels = p_Stereo ? 2 : 1;
    const std::size_t perFrame = static_cast<std::size_t>(p_SamplesPerFrame) * channels;
    // Frame 0 takes 32 sound frames and each of the other p_Frames - 1 frames takes one, which
    // makes p_Frames + 31 in all.
    const std::size_t soundFrames = static_cast<std::size_t>(p_Frames) + 31;
    std::vector<std::int16_t> samples(soundFrames * perFrame, 0);
    std::copy_n(p_Samples.begin(), std::min(p_Samples.size(), samples.size()), samples.begin());

    ApcEncoder encoder(p_Stereo);
    std::vector<std::uint8_t> first(32);
    ApcWriteHeader(
        ApcMakeHeader(static_cast<std::uint32_t>(soundFrames * p_SamplesPerFrame), p_Rate, p_Stereo, 0, 0),
        first.data());
    encoder.Encode(std::span(samples).first(32 * perFrame), first);
    chunks.push_back(std::move(first));
    for (std::size_t frame = 1; frame < static_cast<std::size_t>(p_Frames); ++frame) {
        std::vector<std::uint8_t> chunk;
        // Movie frame f takes sound frame 31 + f, so frame 1 continues with sound frame 32.
        encoder.Encode(std::span(samples).subspan((31 + frame) * perFrame, perFrame), chunk);
        if (frame + 1 == static_cast<std::size_t>(p_Frames)) encoder.Finish(chunk);
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

int HnmSoundSamplesPerFrame(std::uint32_t p_Rate, int p_Period, bool p_Stereo) {
    if (p_Period < 0) return 0;
    // A period of 0 plays at the players' default of 15 frames a second: period 200 / 15, in
    // thirds of a 1/200 s.
    const std::int64_t product = static_cast<std::int64_t>(p_Rate) * (p_Period == 0 ? 40 : 3 * p_Period);
    // rate x 3 x period / 600 equals rate x period / 200, and mono rounds to an even count. For
    // period 0 at 22050 Hz the product is 882000, which gives 1470 either way.
    const std::int64_t samples = p_Stereo ? (product + 300) / 600 : 2 * ((product + 600) / 1200);
    return static_cast<int>(std::max<std::int64_t>(samples, p_Stereo ? 1 : 2));
}

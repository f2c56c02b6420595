// The sound chunks of a movie: one continuous APC stream cut at frame boundaries. Frame 0's
// chunk holds the 32-byte APC header and the ADPCM of the first 32 frames of sound, each later
// frame's chunk the next frame's, so that sound runs 31 frames ahead of the pictures.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// One payload per movie frame. p_Samples (interleaved when stereo) is cut or padded with
// silence to (p_Frames + 31) x p_SamplesPerFrame sample frames.
std::vector<std::vector<std::uint8_t>> HnmSoundChunks(std::span<const std::int16_t> p_Samples, bool p_Stereo,
                                                      std::uint32_t p_Rate, int p_SamplesPerFrame,
                                                      int p_Frames);

// Sample frames of sound per movie frame for a frame period in 1/200 s: rate x period / 200,
// rounded, and even when mono so that each frame's ADPCM is whole bytes. A period of 0 gives no
// rate of its own: the players then run at their 15 frames a second, rate / 15 a frame (the only
// way to write a movie of exactly 15 frames a second, which 200 / period never gives).
// 0 for a negative period.
int HnmSoundSamplesPerFrame(std::uint32_t p_Rate, int p_Period, bool p_Stereo);

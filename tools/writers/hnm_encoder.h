// An HNM encoder: turns RGB frames into intra and inter pictures (kept blocks, spiral copies,
// transform blocks), optional alpha runs, and a complete movie file.
#pragma once

#include "media/movie/hnm_codec.h"

#include <cstdint>
#include <vector>

struct HnmEncoderSettings {
    int quality = 85;       // 1 .. 100
    int keyInterval = 0;    // an intra picture every this many frames; 0: the first only
    int copyThreshold = 12; // mean squared error per channel up to which a block is kept or copied
    int searchRadius = 6;   // spiral copies are searched within this distance
};

struct HnmEncoderStats {
    int intraPictures = 0, interPictures = 0;
    int keeps = 0, copies = 0, transforms = 0;
};

class HnmEncoder {
public:
    // Width and height multiples of 8, the width at most 1024.
    HnmEncoder(int p_Width, int p_Height, const HnmEncoderSettings& p_Settings = {});
    bool Valid() const { return m_Codec.State() != nullptr; }

    // Codes the next frame (width x height pixels 0x00RRGGBB, row after row) and returns the
    // "IX" payload. The first picture, and every key interval, is an intra picture.
    std::vector<uint8_t> EncodePicture(const std::vector<uint32_t>& p_Rgb);
    const HnmEncoderStats& Stats() const { return m_Stats; }

private:
    void TransformBlock(const std::vector<uint32_t>& p_Rgb, int p_X, int p_Y,
                        class HnmPictureWriter& p_Writer);
    // The squared error of the block at (p_X, p_Y) against the reference block at (p_Sx, p_Sy);
    // the sum stops, at p_Stop or more, once it reaches p_Stop.
    int64_t BlockError(const std::vector<uint32_t>& p_Rgb, int p_X, int p_Y, int p_Sx, int p_Sy,
                       int64_t p_Stop) const;

    int m_Width, m_Height;
    HnmEncoderSettings m_Settings;
    HnmCodec m_Codec; // 32-bit decoder that rebuilds each picture as a player will
    std::vector<uint32_t> m_Picture[2];
    int m_Current = 0;
    int m_Frames = 0;
    HnmEncoderStats m_Stats;
};

// One frame of a movie: its pixels and, when not empty, one alpha level 0 .. 31 per pixel,
// stored as an "AL" chunk ahead of the picture.
struct HnmMovieFrame {
    std::vector<uint32_t> rgb;
    std::vector<uint8_t> alpha;
};

// A movie's soundtrack: 16-bit samples, interleaved left, right when stereo.
struct HnmSoundTrack {
    std::vector<int16_t> samples;
    bool stereo = false;
    uint32_t rate = 22050;
};

// A whole movie file; empty when the size is refused. Period in 1/200 s, 0 for none (the players
// then run it at 15 frames a second). With a soundtrack every frame carries an "AA" chunk after
// its picture: one continuous APC stream, HnmSoundSamplesPerFrame samples a frame, frame 0's
// holding the APC header and 32 frames of sound; the track is cut or padded with silence to fit
// the movie.
std::vector<uint8_t> HnmEncodeMovie(int p_Width, int p_Height, int p_Period,
                                    const std::vector<HnmMovieFrame>& p_Frames,
                                    const HnmEncoderSettings& p_Settings = {},
                                    HnmEncoderStats* p_Stats = nullptr,
                                    const HnmSoundTrack* p_Sound = nullptr);

// Peak signal-to-noise ratio of two 0x00RRGGBB pictures over the three channels, in dB.
double HnmPsnr(const std::vector<uint32_t>& p_A, const std::vector<uint32_t>& p_B);

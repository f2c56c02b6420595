// hnmtool: makes an HNM movie from a list of TGA frames, with or without a soundtrack.
//   hnmtool [-q quality] [-p period] [-k key-interval] [-a] [sound] output.hnm frame.tga...
// -p is the frame period in 1/200 s (default 13, about 15 frames a second); -a stores each
// frame's alpha channel as alpha runs for compositing. The soundtrack, coded as one APC stream
// cut at frame boundaries, is one of:
//   -s file.wav   16-bit PCM WAV, mono or stereo
//   -s file.apc   an APC sound file
//   -s file.raw   raw 16-bit little-endian PCM, with -r rate (default 22050) and -2 for stereo
//   -t hertz      a sine tone as long as the movie, 22050 Hz mono
#include "framework/bitmap.h"
#include "framework/bytereader.h"
#include "framework/tga.h"
#include "media/sound/apc_codec.h"
#include "tools/writers/hnm_encoder.h"
#include "tools/writers/hnm_sound_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One decoded frame, row-major: rgb holds 0xRRGGBB per pixel, and alpha is 255 wherever the file
// carries no alpha channel.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    std::vector<uint8_t> alpha; // 0 .. 255 per pixel
};

// A 24- or 32-bit TGA, plain or run-length, through the framework's reader.
bool ReadTga(const char* p_Path, Image& p_Image, std::string& p_Error) {
    std::ifstream file(p_Path, std::ios::binary);
    CTgaHeader header;
    if (!file || !TgaReadHeader(file, header)) {
        p_Error = "cannot open or not a TGA file";
        return false;
    }
    // Other depths are rejected before any pixels are read, so the loop below deals only with 3-
    // or 4-byte pixels.
    if (header.m_BitsPerPixel != 24 && header.m_BitsPerPixel != 32) {
        p_Error = "not a 24- or 32-bit TGA";
        return false;
    }
    CPixelFormat format;
    TgaGetPixelFormat(header, format);
    CMemorySurface surface(header.m_Width, header.m_Height, format);
    // The lock object lives to the end of the function, covering both the pixel read and the copy
    // out of surface.m_Pixels.
    CSoftwareLock lock(surface, CBitmap::WriteLock);
    if (!TgaReadPixels(file, header, surface)) {
        p_Error = "unreadable or truncated pixels";
        return false;
    }
    // As elsewhere, m_Pitch counts pixels, so a row's byte offset is pitch times bytes per pixel.
    // Each pixel is laid out blue, green, red (then alpha), hence p[2] is red.
    const std::size_t bpp = header.m_BitsPerPixel / 8;
    p_Image.width = header.m_Width;
    p_Image.height = header.m_Height;
    p_Image.rgb.resize(static_cast<std::size_t>(p_Image.width) * p_Image.height);
    p_Image.alpha.assign(p_Image.rgb.size(), 255);
    for (int y = 0; y < p_Image.height; ++y) {
        const uint8_t* row = surface.m_Pixels + static_cast<std::ptrdiff_t>(y) * surface.m_Pitch *
                                                    static_cast<std::ptrdiff_t>(bpp);
        for (int x = 0; x < p_Image.width; ++x) {
            const uint8_t* p = row + x * bpp;
            const std::size_t i = static_cast<std::size_t>(y) * p_Image.width + x;
            p_Image.rgb[i] = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
            if (bpp == 4) p_Image.alpha[i] = p[3];
        }
    }
    return true;
}

std::vector<std::int16_t> Pcm16(CByteReader p_Body) {
    // The sample count rounds down, so an odd trailing byte is ignored: a 5-byte body gives 2
    // samples.
    std::vector<std::int16_t> samples(p_Body.Size() / 2);
    for (std::int16_t& sample : samples)
        sample = static_cast<std::int16_t>(p_Body.U16());
    return samples;
}

// A RIFF WAVE file of 16-bit PCM, one or two channels: its "fmt " and "data" chunks.
bool ReadWav(const std::vector<std::uint8_t>& p_Bytes, HnmSoundTrack& p_Track, std::string& p_Error) {
    // At least the 12-byte RIFF header is needed, with "RIFF" at offset 0 and "WAVE" at offset 8.
    if (p_Bytes.size() < 12 || std::memcmp(p_Bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(p_Bytes.data() + 8, "WAVE", 4) != 0) {
        p_Error = "not a WAV file";
        return false;
    }
    bool format = false;
    // Chunks are walked from offset 12. Each has an 8-byte header, an identifier and then a 32-bit
    // size, followed by its body. The walk stops once fewer than 8 bytes remain.
    for (std::size_t at = 12; at + 8 <= p_Bytes.size();) {
        const std::uint32_t size = CByteReader(p_Bytes).U32At(at + 4);
        const std::size_t body = at + 8;
        // The size is compared with the bytes left rather than adding it to body, so a huge
        // declared size cannot wrap the sum.
        if (size > p_Bytes.size() - body) {
            p_Error = "truncated WAV chunk";
            return false;
        }
        if (std::memcmp(p_Bytes.data() + at, "fmt ", 4) == 0) {
            CByteReader fmt(p_Bytes.data() + body, size);
            const std::uint16_t kind = fmt.U16(), channels = fmt.U16();
            const std::uint32_t rate = fmt.U32();
            const std::uint16_t bits = fmt.U16At(14);
            // Format 1 is plain PCM in the WAV format. The checks reject chunks under 16 bytes,
            // other formats, other sample sizes, and channel counts outside 1 and 2.
            if (size < 16 || kind != 1 || bits != 16 || channels < 1 || channels > 2) {
                p_Error = "only 16-bit PCM WAV files of one or two channels";
                return false;
            }
            p_Track.stereo = channels == 2;
            p_Track.rate = rate;
            format = true;
        } else if (std::memcmp(p_Bytes.data() + at, "data", 4) == 0) {
            // A data chunk met before any format chunk ends the walk with the error below.
            if (!format) break;
            p_Track.samples = Pcm16(CByteReader(p_Bytes.data() + body, size));
            return true;
        }
        // Chunk bodies are padded to an even length, so an odd size skips one more byte: a 7-byte
        // chunk at 12 has its body at 20, and the next chunk starts at 20+7+1=28.
        at = body + size + (size & 1);
    }
    // Reached both when no data chunk exists and when the data chunk comes before the format
    // chunk.
    p_Error = "no format chunk before the data chunk";
    return false;
}

bool ReadApc(const std::vector<std::uint8_t>& p_Bytes, HnmSoundTrack& p_Track, std::string& p_Error) {
    std::int32_t pcm = 0, rate = 0, stereo = 0;
    // The codec is initialised before its first query, and again on every call.
    Adpcm_Init(ADPCM_LIB_VERSION);
    if (p_Bytes.size() < ApcHeaderSize || Adpcm_GetPcmSize(p_Bytes.data(), &pcm, &rate, &stereo) != 0 ||
        pcm < 0) {
        p_Error = "not an APC file";
        return false;
    }
    // pcm is treated as a byte count and halved into 16-bit samples.
    p_Track.samples.resize(static_cast<std::size_t>(pcm) / 2);
    if (Adpcm_DecodeFile(p_Bytes.data(), p_Bytes.size(), p_Track.samples.data()) != 0) {
        p_Error = "undecodable APC data";
        return false;
    }
    p_Track.rate = static_cast<std::uint32_t>(rate);
    p_Track.stereo = stereo != 0;
    return true;
}

bool ReadSound(const std::string& p_Path, std::uint32_t p_RawRate, bool p_RawStereo, HnmSoundTrack& p_Track,
               std::string& p_Error) {
    std::ifstream file(p_Path, std::ios::binary);
    if (!file) {
        p_Error = "cannot open";
        return false;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    // The last four characters pick the reader, matched only in all lower or all upper case.
    // Anything else, ".Wav" included, is read as raw PCM using the -r and -2 settings.
    const std::string extension = p_Path.size() >= 4 ? p_Path.substr(p_Path.size() - 4) : "";
    if (extension == ".wav" || extension == ".WAV") return ReadWav(bytes, p_Track, p_Error);
    if (extension == ".apc" || extension == ".APC") return ReadApc(bytes, p_Track, p_Error);
    p_Track.samples = Pcm16(CByteReader(bytes));
    p_Track.rate = p_RawRate;
    p_Track.stereo = p_RawStereo;
    return true;
}

HnmSoundTrack Tone(double p_Hertz, std::size_t p_Samples) {
    // The track keeps the rate and channel setting that HnmSoundTrack defaults to; main sizes the
    // tone assuming 22050 Hz mono.
    HnmSoundTrack track;
    track.samples.resize(p_Samples);
    for (std::size_t i = 0; i < p_Samples; ++i)
        track.samples[i] = static_cast<std::int16_t>(
            std::lrint(8000.0 * std::sin(2.0 * M_PI * p_Hertz * static_cast<double>(i) / track.rate)));
    return track;
}

int Usage() {
    std::fprintf(stderr, "usage: hnmtool [-q quality] [-p period] [-k key-interval] [-a]\n"
                         "               [-s sound.wav|sound.apc|sound.raw [-r rate] [-2] | -t hertz]\n"
                         "               output.hnm frame.tga...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    HnmEncoderSettings settings;
    int period = 13;
    bool alpha = false, rawStereo = false;
    std::string soundPath;
    double tone = 0.0;
    int rawRate = 22050;
    int i = 1;
    // Options end at the first argument not starting with '-'. Each option taking a value consumes
    // the next argument, and one with no value left falls through to the usage.
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string option = argv[i];
        if (option == "-a") {
            alpha = true;
        } else if (option == "-2") {
            rawStereo = true;
        } else if (option == "-s" && i + 1 < argc) {
            soundPath = argv[++i];
        } else if (option == "-t" && i + 1 < argc) {
            tone = std::atof(argv[++i]);
        } else if (option == "-r" && i + 1 < argc) {
            rawRate = std::atoi(argv[++i]);
        } else if ((option == "-q" || option == "-p" || option == "-k") && i + 1 < argc) {
            const int value = std::atoi(argv[++i]);
            (option == "-q" ? settings.quality : option == "-p" ? period : settings.keyInterval) = value;
        } else {
            return Usage();
        }
    }
    // After the options there must be an output name and at least one frame.
    if (argc - i < 2) return Usage();
    const char* output = argv[i++];
    std::vector<HnmMovieFrame> frames;
    int width = 0, height = 0;
    for (; i < argc; ++i) {
        Image image;
        std::string error;
        if (!ReadTga(argv[i], image, error)) {
            std::fprintf(stderr, "hnmtool: %s: %s\n", argv[i], error.c_str());
            return 1;
        }
        // The first frame fixes the movie's size; every later frame must match it exactly.
        if (frames.empty()) {
            width = image.width;
            height = image.height;
        } else if (image.width != width || image.height != height) {
            std::fprintf(stderr, "hnmtool: %s: size differs from the first frame\n", argv[i]);
            return 1;
        }
        HnmMovieFrame frame{std::move(image.rgb), {}};
        if (alpha) {
            frame.alpha.resize(image.alpha.size());
            for (std::size_t p = 0; p < image.alpha.size(); ++p)
                frame.alpha[p] = static_cast<uint8_t>(image.alpha[p] >> 3);
        }
        frames.push_back(std::move(frame));
    }
    HnmSoundTrack track;
    bool sound = false;
    if (!soundPath.empty()) {
        std::string error;
        // The raw rate is checked even for WAV and APC files, whose own rates replace it.
        if (rawRate <= 0 ||
            !ReadSound(soundPath, static_cast<std::uint32_t>(rawRate), rawStereo, track, error)) {
            std::fprintf(stderr, "hnmtool: %s: %s\n", soundPath.c_str(),
                         rawRate <= 0 ? "bad rate" : error.c_str());
            return 1;
        }
        sound = true;
    } else if (tone > 0.0) {
        // The tone lasts 31 frames longer than the movie, at the samples per frame for 22050 Hz
        // mono and the chosen period; 10 frames give 41 frames' worth of samples.
        track = Tone(tone, (frames.size() + 31) *
                               static_cast<std::size_t>(HnmSoundSamplesPerFrame(22050, period, false)));
        sound = true;
    }
    // Cutting sound at frame boundaries needs a positive period and a rate; a sound file that
    // declares rate 0 is stopped here.
    if (sound && (period <= 0 || track.rate == 0)) {
        std::fprintf(stderr, "hnmtool: a movie with sound needs a frame period and a sample rate\n");
        return 1;
    }
    HnmEncoderStats stats;
    const std::vector<uint8_t> movie =
        HnmEncodeMovie(width, height, period, frames, settings, &stats, sound ? &track : nullptr);
    // An empty result is taken as a rejected size, and the message gives the encoder's limits.
    if (movie.empty()) {
        std::fprintf(stderr,
                     "hnmtool: %dx%d: width and height must be multiples of 8, the width at most 1024\n",
                     width, height);
        return 1;
    }
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
    // Checked after the write, so both a failed open and a failed write end here.
    if (!out) {
        std::fprintf(stderr, "hnmtool: cannot write %s\n", output);
        return 1;
    }
    std::printf(
        "%s: %zu frames, %zu bytes; %d intra, %d inter pictures; %d kept, %d copied, %d transformed blocks\n",
        output, frames.size(), movie.size(), stats.intraPictures, stats.interPictures, stats.keeps,
        stats.copies, stats.transforms);
    return 0;
}

// apcwrite: codes a sound as an APC file.
//   apcwrite input.wav output.apc
//   apcwrite -r rate -c channels input.raw output.apc
// The WAV file holds 16-bit PCM, mono or stereo; a raw input is 16-bit little-endian samples,
// interleaved left, right when stereo.
#include "tools/writers/apc_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Sound {
    std::vector<std::int16_t> samples;
    int channels = 0;
    std::uint32_t rate = 0;
};

// Assembles p_Size bytes starting at p_At, lowest byte first; callers keep p_At + p_Size inside
// the vector. For example, bytes 0x44 and 0xAC read with size 2 give 0xAC44 = 44100.
std::uint32_t ReadLe(const std::vector<std::uint8_t>& p_Bytes, std::size_t p_At, int p_Size) {
    std::uint32_t value = 0;
    for (int i = 0; i < p_Size; ++i)
        value |= static_cast<std::uint32_t>(p_Bytes[p_At + i]) << (8 * i);
    return value;
}

// One sample per two bytes, so an odd trailing byte is dropped; the 16-bit cast turns 0xFFFF into
// -1.
void SamplesFrom(const std::vector<std::uint8_t>& p_Bytes, std::size_t p_At, std::size_t p_Size,
                 Sound& p_Sound) {
    p_Sound.samples.resize(p_Size / 2);
    for (std::size_t i = 0; i < p_Sound.samples.size(); ++i)
        p_Sound.samples[i] = static_cast<std::int16_t>(ReadLe(p_Bytes, p_At + 2 * i, 2));
}

// A RIFF WAVE file of 16-bit PCM: its "fmt " and "data" chunks, every length checked against
// the file. A data chunk cut short by the file end gives the samples present.
bool ReadWav(const std::vector<std::uint8_t>& p_Bytes, Sound& p_Sound, std::string& p_Error) {
    if (p_Bytes.size() < 12 || std::memcmp(p_Bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(p_Bytes.data() + 8, "WAVE", 4) != 0) {
        p_Error = "not a WAV file";
        return false;
    }
    bool haveFormat = false;
    // Each chunk needs its 8-byte header (four-character id, then a 32-bit length) inside the
    // file; chunks other than "fmt " and "data" are skipped.
    for (std::size_t at = 12; at + 8 <= p_Bytes.size();) {
        const std::size_t size = ReadLe(p_Bytes, at + 4, 4);
        const std::size_t body = at + 8;
        // Clamping the length to what the file holds keeps every read within the bytes.
        const std::size_t present = std::min(size, p_Bytes.size() - body);
        if (std::memcmp(p_Bytes.data() + at, "fmt ", 4) == 0) {
            // The first 16 bytes hold format, channels, rate, byte rate, block align and bits; a
            // shorter chunk ends the walk with the general error.
            if (present < 16) break;
            const std::uint32_t format = ReadLe(p_Bytes, body, 2);
            p_Sound.channels = static_cast<int>(ReadLe(p_Bytes, body + 2, 2));
            p_Sound.rate = ReadLe(p_Bytes, body + 4, 4);
            const std::uint32_t bits = ReadLe(p_Bytes, body + 14, 2);
            // Format 1 is integer PCM.
            if (format != 1 || bits != 16 || (p_Sound.channels != 1 && p_Sound.channels != 2)) {
                p_Error = "only 16-bit PCM, mono or stereo, can be coded";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(p_Bytes.data() + at, "data", 4) == 0) {
            // A data chunk that comes before the format is not read and ends the walk.
            if (!haveFormat) break;
            SamplesFrom(p_Bytes, body, present, p_Sound);
            return true;
        }
        // Chunks are padded to an even length: a 3-byte chunk at offset 12 puts the next header at
        // 12 + 8 + 3 + 1 = 24.
        at = body + size + (size & 1);
    }
    p_Error = "no format or no data chunk";
    return false;
}

int Usage() {
    std::fprintf(stderr, "usage: apcwrite input.wav output.apc\n"
                         "       apcwrite -r rate -c channels input.raw output.apc\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    long rate = 0, channels = 0;
    int i = 1;
    // Options come as flag-value pairs ahead of the paths, and each flag needs a following
    // argument.
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        const std::string option = argv[i];
        char* end = nullptr;
        const long value = std::strtol(argv[i + 1], &end, 10);
        // The whole value must parse as a number, so "-r 22k" is refused.
        if (*end != '\0') return Usage();
        if (option == "-r")
            rate = value;
        else if (option == "-c")
            channels = value;
        else
            return Usage();
    }
    // Exactly the input and output paths must remain after the options.
    if (argc - i != 2) return Usage();
    // Any non-zero option makes the input raw, which then needs both a rate of at most 1,000,000
    // and 1 or 2 channels.
    const bool raw = rate != 0 || channels != 0;
    if (raw && (rate <= 0 || rate > 1000000 || (channels != 1 && channels != 2))) {
        std::fprintf(stderr, "apcwrite: a raw input needs a rate and 1 or 2 channels\n");
        return 2;
    }

    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "apcwrite: cannot open %s\n", argv[i]);
        return 1;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    Sound sound;
    std::string error;
    if (raw) {
        sound.rate = static_cast<std::uint32_t>(rate);
        sound.channels = static_cast<int>(channels);
        // Raw input has no header, so every byte from the first one is sample data.
        SamplesFrom(bytes, 0, bytes.size(), sound);
    } else if (!ReadWav(bytes, sound, error)) {
        std::fprintf(stderr, "apcwrite: %s: %s\n", argv[i], error.c_str());
        return 1;
    }
    // The channel count is passed on only as a stereo flag, and stereo samples stay interleaved as
    // read.
    if (!ApcWriteFile(argv[i + 1], sound.samples, sound.channels == 2, sound.rate)) {
        std::fprintf(stderr, "apcwrite: cannot write %s\n", argv[i + 1]);
        return 1;
    }
    return 0;
}

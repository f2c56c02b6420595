// The APC writer and apcwrite: tones, sweeps and full-scale signals come back above 30 dB with a
// predictor that never leaves 16 bits, whole or coded block after block.
#include "media/sound/apc_codec.h"
#include "tests/support/run_program.h"
#include "tools/writers/apc_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// Sample rate for every generated signal. DecodeChecked compares it with the rate the decoded
// header reports, and Wav writes it into the fmt chunk. Rate / 8 is 2756 frames by integer
// division.
constexpr int Rate = 22050;

enum class Signal { Tone, Sweep, Square, Noise };

// Interleaved samples; the right channel, when there is one, runs a third faster. Tones and
// sweeps start at their peak: a decoder starts with its smallest step.
std::vector<std::int16_t> Make(Signal signal, double frequency, double amplitude, int frames, bool stereo) {
    std::vector<std::int16_t> samples;
    // The fixed seed makes the noise case produce the same samples on every run.
    std::mt19937 random(9);
    // A standard deviation of amplitude / 3 keeps most noise samples within ±amplitude. The clamp
    // below catches the rest.
    std::normal_distribution<double> noise(0, amplitude / 3);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < (stereo ? 2 : 1); ++c) {
            // Channel 1 runs at 4/3 of the frequency, so a 300 Hz left channel has a 400 Hz right
            // channel.
            const double t = static_cast<double>(i) / Rate, f = frequency * (c ? 4.0 / 3 : 1);
            double v = 0;
            switch (signal) {
            case Signal::Tone:
                v = amplitude * std::cos(2 * std::numbers::pi * f * t);
                break;
            case Signal::Sweep: // f to 6 f, linearly over the sound
            {
                const double length = static_cast<double>(frames) / Rate;
                // The phase is the integral of the instantaneous frequency f·(1 + 5t/length). That
                // frequency is f at t = 0 and 6f at t = length.
                v = amplitude * std::cos(2 * std::numbers::pi * (f * t + 5 * f * t * t / (2 * length)));
                break;
            }
            case Signal::Square:
                // At t = 0 the sine is 0, which counts as non-negative, so the square starts at
                // +amplitude like the tones.
                v = std::sin(2 * std::numbers::pi * f * t) >= 0 ? amplitude : -amplitude;
                break;
            case Signal::Noise:
                v = noise(random);
                break;
            }
            // Clamping before rounding keeps a full-scale 32767 amplitude, and any noise beyond
            // it, inside int16 instead of wrapping.
            samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))));
        }
    return samples;
}

// Gives the ratio of source energy to error energy in decibels, reading decoded only up to
// source.size(). An error energy of 1/1000 of the signal gives 30 dB. An exact match returns 200
// rather than dividing by zero.
double SnrDb(const std::vector<std::int16_t>& source, const std::vector<std::int16_t>& decoded) {
    double signal = 0, error = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const double d = static_cast<double>(source[i]) - decoded[i];
        signal += static_cast<double>(source[i]) * source[i];
        error += d * d;
    }
    return error == 0 ? 200 : 10 * std::log10(signal / error);
}

// Each test starts the codec library with a version check and resets it afterwards, so no test
// inherits another's library state.
class ApcWriter : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Adpcm_Init(ADPCM_LIB_VERSION), 0); }
    void TearDown() override { Adpcm_Reset(); }
};

// Decodes a file through the stream decoder one frame at a time, checking that the decoder's
// predictors stay within 16 bits, and compares with the whole-image decoder.
std::vector<std::int16_t> DecodeChecked(const std::vector<std::uint8_t>& file, const std::string& what) {
    std::int32_t size = 0, rate = 0, stereo = 0;
    // The size reported here is treated as bytes of 16-bit PCM, so it is halved to give the sample
    // count.
    EXPECT_EQ(Adpcm_GetPcmSize(file.data(), &size, &rate, &stereo), 0) << what;
    EXPECT_EQ(rate, Rate) << what;
    std::vector<std::int16_t> whole(static_cast<std::size_t>(size) / 2);
    EXPECT_EQ(Adpcm_DecodeFile(file.data(), file.size(), whole.data()), 0) << what;

    AdpcmStream state{};
    EXPECT_EQ(Adpcm_InitDecode(file.data(), &state), 0) << what;
    // The stream decoder is bounded by the end of the same file image that the whole-file decoder
    // read.
    state.inputEnd = file.data() + file.size();
    std::vector<std::int16_t> streamed(whole.size());
    std::int16_t* out = streamed.data();
    // Decoding one frame per call lets the predictor range be checked after every frame, not only
    // at the end.
    while (state.framesLeft > 0) {
        Adpcm_Decode(&out, &state, 1, nullptr);
        // Every channel's predictor must stay within int16.
        for (const std::int32_t p : state.predictor)
            if (p < -32768 || p > 32767) {
                ADD_FAILURE() << what << ": predictor " << p << " at frame "
                              << state.totalFrames - state.framesLeft;
                // After the first failure the whole-image result is still returned, so the
                // caller's length and SNR checks still run.
                return whole;
            }
    }
    // Decoding frame by frame must give exactly the samples that decoding the whole image gives.
    EXPECT_EQ(streamed, whole) << what;
    return whole;
}

TEST_F(ApcWriter, SignalsRoundTripAbove30Decibels) {
    struct Case {
        const char* what;
        Signal signal;
        double frequency, amplitude;
        bool stereo;
        double minimumDb;
    };
    // Tones and sweeps must reach 30 dB. Squares and loud noise get lower floors, as the comment
    // in the table explains.
    const Case cases[] = {
        {"quiet low tone", Signal::Tone, 110, 2000, false, 30},
        {"440 Hz", Signal::Tone, 440, 12000, false, 30},
        {"full-scale stereo tone", Signal::Tone, 300, 32767, true, 30},
        {"sweep", Signal::Sweep, 50, 16000, false, 30},
        {"stereo sweep", Signal::Sweep, 100, 24000, true, 30},
        // Four bits a sample cannot follow these closely; they drive the predictor to the rails.
        {"full-scale square", Signal::Square, 200, 32767, true, 3},
        {"near-full-scale square", Signal::Square, 500, 32000, false, 3},
        {"loud noise", Signal::Noise, 0, 30000, true, 10},
    };
    for (const Case& c : cases) {
        // Each case is Rate / 8 = 2756 frames, so mono has 2756 samples and stereo 5512.
        const auto source = Make(c.signal, c.frequency, c.amplitude, Rate / 8, c.stereo);
        const auto file = ApcEncodeFile(source, c.stereo, Rate);
        // The expected size is the header plus one 4-bit code per sample. Stereo sample counts are
        // always even, so they halve exactly (5512 samples give 2756 bytes). Mono rounds up, so an
        // odd count gets a last byte of its own.
        EXPECT_EQ(file.size(), ApcHeaderSize + (c.stereo ? source.size() / 2 : (source.size() + 1) / 2))
            << c.what;
        const auto decoded = DecodeChecked(file, c.what);
        // This is an ASSERT because SnrDb indexes decoded with the source's length.
        ASSERT_EQ(decoded.size(), source.size()) << c.what;
        EXPECT_GT(SnrDb(source, decoded), c.minimumDb) << c.what;
    }
}

TEST_F(ApcWriter, OneStreamContinuesAcrossBlocks) {
    // A movie's sound: a header, then blocks coded one after the other by the same encoder. Blocks
    // of whole bytes are decoded each from its own buffer; a mono block of an odd sample count
    // leaves its last code waiting for the next block's first.
    struct Case {
        bool stereo;
        std::size_t blockFrames;
    };
    // Mono 734 gives whole bytes in every block and mono 101 does not. Stereo blocks are always
    // whole bytes because each frame holds two codes.
    const Case cases[] = {{false, 734}, {false, 101}, {true, 735}, {true, 101}};
    for (const Case& c : cases) {
        const std::string what = (c.stereo ? "stereo, " : "mono, ") + std::to_string(c.blockFrames);
        const std::size_t channels = c.stereo ? 2 : 1;
        // 2940 frames split as 4 × 734 + 4, 29 × 101 + 11, or exactly 4 × 735.
        const auto source = Make(Signal::Sweep, 80, 20000, 2940, c.stereo);
        std::vector<std::uint8_t> file(ApcHeaderSize);
        // The header and the encoder start from the same first samples, so the stream decoder's
        // starting state matches the encoder's.
        ApcWriteHeader(ApcMakeHeader(2940, Rate, c.stereo, source[0], c.stereo ? source[1] : 0), file.data());
        ApcEncoder encoder(c.stereo, source[0], c.stereo ? source[1] : 0);
        const bool wholeBytes = c.stereo || c.blockFrames % 2 == 0;

        AdpcmStream state{};
        ASSERT_EQ(Adpcm_InitDecode(file.data(), &state), 0);
        std::vector<std::int16_t> streamed(source.size());
        std::int16_t* out = streamed.data();
        // at counts samples, not frames, so it advances by blockFrames × channels.
        for (std::size_t at = 0; at < source.size(); at += c.blockFrames * channels) {
            // The last block takes what remains, for example 4 frames when the block size is 734.
            const std::size_t count = std::min(c.blockFrames * channels, source.size() - at);
            std::vector<std::uint8_t> block;
            encoder.Encode(std::span(source).subspan(at, count), block);
            // Finish is called only with the last block, so whatever it appends ends the file
            // rather than landing mid-stream.
            if (at + count == source.size()) encoder.Finish(block);
            file.insert(file.end(), block.begin(), block.end());
            // Odd mono blocks are only appended to the file. They are checked through
            // DecodeChecked on the complete file below.
            if (!wholeBytes) continue;
            // The decoder is pointed at each new block's own buffer while keeping its predictor
            // and index, which shows the stream continues across buffers.
            state.input = block.data();
            state.inputEnd = block.data() + block.size();
            // Presetting -1 means a call that never writes the shortfall fails the next check.
            std::int32_t shortfall = -1;
            // count / channels turns the sample count back into frames.
            ASSERT_EQ(Adpcm_Decode(&out, &state, static_cast<std::int32_t>(count / channels), &shortfall), 0);
            ASSERT_EQ(shortfall, 0) << what << " at " << at;
            // After each block the decoder's channel-0 state must equal the encoder's. Any drift
            // would grow over the following blocks.
            EXPECT_EQ(state.predictor[0], encoder.Predictor(0)) << what;
            EXPECT_EQ(state.index[0], encoder.Index(0)) << what;
        }
        const auto decoded = DecodeChecked(file, what);
        EXPECT_GT(SnrDb(source, decoded), 30) << what;
        // streamed is filled only when blocks were decoded one by one.
        if (wholeBytes) {
            EXPECT_EQ(streamed, decoded) << what;
        }
    }
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Truncates any existing file and writes the bytes unchanged.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Appends value little-endian in size bytes, so 0x1234 with size 2 becomes 34 12.
void Put(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A RIFF WAVE file with an extra chunk ahead of the data, as editors write them.
std::vector<std::uint8_t> Wav(const std::vector<std::int16_t>& samples, int channels, int bits = 16) {
    // The RIFF size field is left as four zero bytes. The fmt chunk header follows directly.
    std::vector<std::uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    // fmt chunk length 16, then format tag 1 for PCM.
    Put(wav, 16, 4);
    Put(wav, 1, 2);
    Put(wav, static_cast<std::uint32_t>(channels), 2);
    Put(wav, Rate, 4);
    // Byte rate is rate × channels × bits / 8, for example 88200 for 16-bit stereo.
    Put(wav, static_cast<std::uint32_t>(Rate * channels * bits / 8), 4);
    Put(wav, static_cast<std::uint32_t>(channels * bits / 8), 2);
    Put(wav, static_cast<std::uint32_t>(bits), 2);
    // A LIST chunk declaring 3 bytes, "abc", followed by the pad byte that keeps RIFF chunks at
    // even lengths. A reader must skip it to reach the data chunk.
    wav.insert(wav.end(), {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    // The data length and the samples are always written as 16-bit values.
    Put(wav, static_cast<std::uint32_t>(samples.size() * 2), 4);
    for (const std::int16_t s : samples)
        Put(wav, static_cast<std::uint16_t>(s), 2);
    return wav;
}

TEST_F(ApcWriter, ApcwriteCodesWavAndRawInput) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "apcwrite";
    std::filesystem::create_directories(dir);
    // 2000 frames of a 440 Hz tone, with the stereo version giving the right channel 4/3 of the
    // frequency.
    const auto mono = Make(Signal::Tone, 440, 10000, 2000, false);
    const auto stereo = Make(Signal::Tone, 440, 10000, 2000, true);
    WriteBytes(dir / "mono.wav", Wav(mono, 1));
    WriteBytes(dir / "stereo.wav", Wav(stereo, 2));
    std::vector<std::uint8_t> raw;
    // The raw file is headerless little-endian interleaved stereo, so its rate and channel count
    // are passed as -r and -c.
    for (const std::int16_t s : stereo)
        Put(raw, static_cast<std::uint16_t>(s), 2);
    WriteBytes(dir / "stereo.raw", raw);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const std::vector<std::int16_t>* source;
    };
    const Case cases[] = {
        {"mono WAV", {(dir / "mono.wav").string(), (dir / "out.apc").string()}, &mono},
        {"stereo WAV", {(dir / "stereo.wav").string(), (dir / "out.apc").string()}, &stereo},
        {"raw",
         {"-r", "22050", "-c", "2", (dir / "stereo.raw").string(), (dir / "out.apc").string()},
         &stereo},
    };
    for (const Case& c : cases) {
        // Removing the output first means a file left by an earlier case cannot satisfy this one.
        std::filesystem::remove(dir / "out.apc");
        const auto result = testing_support::RunProgram(APCWRITE_PATH, c.args);
        // The program's output is printed with any failing exit code.
        ASSERT_EQ(result.exitCode, 0) << c.what << ": " << result.output;
        std::ifstream in(dir / "out.apc", std::ios::binary);
        const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()};
        // The same frame-by-frame and whole-image checks as for the library encoder apply to the
        // program's output.
        const auto decoded = DecodeChecked(file, c.what);
        ASSERT_EQ(decoded.size(), c.source->size()) << c.what;
        EXPECT_GT(SnrDb(*c.source, decoded), 30) << c.what;
    }
}

TEST_F(ApcWriter, ApcwriteRefusesWhatItCannotCode) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "apcwrite-bad";
    std::filesystem::create_directories(dir);
    // An 8-bit format with three samples.
    auto eightBit = Wav({1, 2, 3}, 1, 8);
    WriteBytes(dir / "eight.wav", eightBit);
    auto noData = Wav({}, 1);
    // Drops the last 8 bytes, which are the empty data chunk's "data" tag and zero length, leaving
    // no data chunk at all.
    noData.resize(noData.size() - 8);
    WriteBytes(dir / "nodata.wav", noData);
    // Five bytes with no RIFF header.
    WriteBytes(dir / "text.wav", {'h', 'e', 'l', 'l', 'o'});
    const std::string out = (dir / "out.apc").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
    };
    // Exit code 1 is expected for input that cannot be read or coded, and 2 for command lines that
    // cannot be parsed.
    const Case cases[] = {
        {"8-bit WAV", {(dir / "eight.wav").string(), out}, 1},
        {"no data chunk", {(dir / "nodata.wav").string(), out}, 1},
        {"not a WAV", {(dir / "text.wav").string(), out}, 1},
        {"missing input", {(dir / "none.wav").string(), out}, 1},
        {"raw without channels", {"-r", "22050", (dir / "text.wav").string(), out}, 2},
        {"bad number", {"-r", "22k", (dir / "text.wav").string(), out}, 2},
        {"one file", {out}, 2},
    };
    for (const Case& c : cases) {
        const auto result = testing_support::RunProgram(APCWRITE_PATH, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << ": " << result.output;
        // Every refusal must mention the program's name in its output.
        EXPECT_NE(result.output.find("apcwrite"), std::string::npos) << c.what;
        // No case may leave an output file behind.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    }
}

} // namespace

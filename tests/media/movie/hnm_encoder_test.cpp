// The HNM encoder and hnmtool: movies decode close to their source frames, with every kind of
// block, at every depth, with alpha runs where asked.
#include "media/movie/hnm_framer.h"
#include "media/sound/apc_codec.h"
#include "tests/support/run_program.h"
#include "tools/demo/demo_tree.h"
#include "tools/writers/hnm_encoder.h"
#include "tools/writers/hnm_picture_writer.h"
#include "tools/writers/hnm_sound_writer.h"
#include "tools/writers/tga_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// A static band of 8 rows over a textured scene that pans 2 pixels a frame, with a bright disc
// moving across it.
std::vector<uint32_t> SceneFrame(int width, int height, int frame) {
    // One packed 0xRRGGBB word per pixel, row by row. The top byte stays zero, which is what the
    // 32-bit decode is compared against.
    std::vector<uint32_t> rgb(static_cast<std::size_t>(width) * height);
    // The disc's centre moves 3 pixels right and 1 pixel down each frame. At frame 0 in a 48-row
    // picture it sits at (12, 24).
    const double cx = 12 + 3 * frame, cy = height / 2.0 + frame;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // u is the texture column. Rows 0 to 7 use x itself, so that band is the same in every
            // frame, while the rows below slide 2 pixels per frame and give inter pictures both
            // still and moving blocks.
            const int u = y < 8 ? x : x + 2 * frame;
            // Red ramps from 40 to 188 over each 97-column period of u. Green rises down the
            // picture from 60 to just under 180.
            int r = 40 + 150 * (u % 97) / 97, g = 60 + 120 * y / height;
            // Blue swings up to 50 either side of 128, so every channel stays inside 0..255
            // without clamping.
            int b = 128 + static_cast<int>(50 * std::sin(u * 0.4) * std::cos(y * 0.3));
            // A squared distance under 64 paints a disc of radius 8 in flat yellow over the
            // texture.
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < 64) r = 250, g = 220, b = 40;
            rgb[static_cast<std::size_t>(y) * width + x] =
                static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
        }
    return rgb;
}

// Reads the first `frames` frames of an in-memory movie at the given output depth. Each frame goes
// into a fresh buffer sized from the framer's width, height and bytes per pixel after Open.
std::vector<std::vector<uint8_t>> DecodeAll(const std::vector<uint8_t>& movie, int depth, int frames) {
    std::istringstream stream(std::string(movie.begin(), movie.end()));
    HnmFramer framer;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(framer.Open(stream, depth));
    std::vector<std::vector<uint8_t>> out;
    for (int f = 0; f < frames; ++f) {
        // The buffer size is only known after Open has filled in the picture size and the depth's
        // bytes per pixel.
        std::vector<uint8_t> picture(static_cast<std::size_t>(framer.m_Width) * framer.m_Height *
                                     framer.m_BytesPerPixel);
        EXPECT_TRUE(framer.ReadFrame(picture.data(), -1)) << "frame " << f;
        out.push_back(std::move(picture));
    }
    framer.Close();
    return out;
}

// Reinterprets a 32-bit decode as one native-order word per pixel. The byte count is expected to
// be a multiple of 4.
std::vector<uint32_t> As32(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), bytes.size());
    return v;
}

// 64x48 at period 13, six frames, default settings. The whole movie is decoded at 32 bits and then
// at 15 and 16 bits.
TEST(HnmEncoder, MoviesRoundTripAbove30Decibels) {
    const int width = 64, height = 48, count = 6;
    std::vector<HnmMovieFrame> frames;
    for (int f = 0; f < count; ++f)
        frames.push_back({SceneFrame(width, height, f), {}});
    HnmEncoderStats stats;
    const std::vector<uint8_t> movie = HnmEncodeMovie(width, height, 13, frames, {}, &stats);
    ASSERT_FALSE(movie.empty());
    // Only the first picture is intra here: the default settings start no second key picture
    // within six frames.
    EXPECT_EQ(stats.intraPictures, 1);
    EXPECT_EQ(stats.interPictures, count - 1);
    EXPECT_GT(stats.keeps, 0);
    EXPECT_GT(stats.copies, 0);
    // A 64x48 picture holds 64 * 48 / 64 = 48 blocks of 8x8 pixels.
    EXPECT_GT(stats.transforms, width * height / 64);

    const auto decoded32 = DecodeAll(movie, 32, count);
    for (int f = 0; f < count; ++f) {
        const double psnr = HnmPsnr(As32(decoded32[f]), frames[f].rgb);
        EXPECT_GT(psnr, 30.0) << "frame " << f;
    }
    // The same movie at 15 and 16 bits is the 32-bit picture packed pixel by pixel, green cap
    // included: copies move pixels and transform blocks convert the same components.
    for (int depth : {15, 16}) {
        const auto decoded = DecodeAll(movie, depth, count);
        for (int f = 0; f < count; ++f) {
            const std::vector<uint32_t> full = As32(decoded32[f]);
            for (std::size_t i = 0; i < full.size(); ++i) {
                const int r = full[i] >> 16 & 0xFF, g = full[i] >> 8 & 0xFF, b = full[i] & 0xFF;
                // gg keeps the green bits that fit the depth: 6 bits at 16, 5 at 15. A maximal
                // value is lowered one step. For example, g = 0xFF at depth 16 gives 0xFC, then
                // 0xF8, so the green field is 62 rather than 63.
                int gg = g & (depth == 16 ? 0xFC : 0xF8);
                if (gg == (depth == 16 ? 0xFC : 0xF8)) gg = depth == 16 ? 0xF8 : 0xF0;
                // Red and blue keep their top 5 bits. At 16 bits the fields are red 11..15, green
                // 5..10, blue 0..4; at 15 bits they are red 10..14, green 5..9, blue 0..4.
                const uint16_t want = static_cast<uint16_t>(depth == 16 ? (r & 0xF8) << 8 | gg << 3 | b >> 3
                                                                        : (r & 0xF8) << 7 | gg << 2 | b >> 3);
                // Two bytes per pixel, low byte first.
                const uint16_t got = static_cast<uint16_t>(decoded[f][2 * i] | decoded[f][2 * i + 1] << 8);
                ASSERT_EQ(got, want) << "depth " << depth << " frame " << f << " pixel " << i;
            }
        }
    }
}

// Seven frames of 32x16 at period 10: key pictures every 3 frames, then quality at both extremes.
TEST(HnmEncoder, KeyIntervalAndQualityShapeTheMovie) {
    const int width = 32, height = 16;
    std::vector<HnmMovieFrame> frames;
    for (int f = 0; f < 7; ++f)
        frames.push_back({SceneFrame(width, height, f), {}});
    HnmEncoderSettings keyed;
    keyed.keyInterval = 3;
    HnmEncoderStats stats;
    ASSERT_FALSE(HnmEncodeMovie(width, height, 10, frames, keyed, &stats).empty());
    // With a key interval of 3, frames 0, 3 and 6 are intra: three of the seven.
    EXPECT_EQ(stats.intraPictures, 3);
    HnmEncoderSettings low, high;
    low.quality = 10;
    high.quality = 95;
    const auto small = HnmEncodeMovie(width, height, 10, frames, low);
    const auto large = HnmEncodeMovie(width, height, 10, frames, high);
    // Lower quality must give a smaller file, and a worse first picture below.
    EXPECT_LT(small.size(), large.size());
    EXPECT_GT(HnmPsnr(As32(DecodeAll(large, 32, 1)[0]), frames[0].rgb),
              HnmPsnr(As32(DecodeAll(small, 32, 1)[0]), frames[0].rgb));
    // The frames are still 32 wide, but the requested width of 12 alone makes the encoder return
    // nothing.
    EXPECT_TRUE(HnmEncodeMovie(12, 16, 10, frames).empty()) << "width not a multiple of 8";
}

// A 16x8 picture whose top four rows carry level 0 and bottom four level 31. It is decoded into a
// buffer pre-filled with a marker colour.
TEST(HnmEncoder, AlphaLevelsBecomeRunsAheadOfTheirPicture) {
    const int width = 16, height = 8;
    std::vector<uint8_t> levels(width * height, 31);
    for (int i = 0; i < width * 4; ++i)
        levels[i] = 0; // top half keeps the caller's pixels
    const std::vector<uint8_t> movie =
        HnmEncodeMovie(width, height, 10, {{SceneFrame(width, height, 0), levels}});
    std::istringstream stream(std::string(movie.begin(), movie.end()));
    HnmFramer framer;
    ASSERT_TRUE(framer.Open(stream, 32));
    // Compositing is switched on after Open, so the runs stored ahead of the picture are applied.
    framer.m_Composite = true;
    std::vector<uint32_t> out(width * height, 0x00123456);
    ASSERT_TRUE(framer.ReadFrame(out.data(), -1));
    for (int i = 0; i < width * height; ++i) {
        if (i < width * 4)
            ASSERT_EQ(out[i], 0x00123456u) << i;
        else
            ASSERT_NE(out[i], 0x00123456u) << i;
    }
    // Runs never exceed 256 pixels nor pass two row ends, whatever the width.
    const std::vector<uint8_t> runs = HnmAlphaRuns(std::vector<uint8_t>(8 * 64, 7), 8, 64);
    EXPECT_EQ(runs.size(), 2u * 32);
    // The first byte of a run is its length minus one: 16 - 1 = 15.
    EXPECT_EQ(runs[0], 15);
}

// Frames as files: 32-bit ones top-down with alpha 0 on the left half, 24-bit ones bottom-up
// and run-length coded.
void WriteTga(const std::filesystem::path& path, int width, int height, const std::vector<uint32_t>& rgb,
              int depth) {
    // TGA image type 2 is uncompressed true colour and type 10 is run-length coded true colour.
    TgaImageSpec spec;
    spec.m_Width = static_cast<uint16_t>(width);
    spec.m_Height = static_cast<uint16_t>(height);
    spec.m_BitsPerPixel = static_cast<uint8_t>(depth);
    spec.m_ImageType = depth == 32 ? 2 : 10;
    spec.m_TopDown = depth == 32;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = rgb[static_cast<std::size_t>(y) * width + x];
            // TGA stores each pixel as blue, green, red, taken here from the low to the high byte
            // of the packed word.
            pixels.insert(pixels.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                                         static_cast<uint8_t>(p >> 16)});
            // 32-bit files get a fourth byte: alpha 0 for x below width / 2 and 255 from there on.
            if (depth == 32) pixels.push_back(x < width / 2 ? 0 : 255);
        }
    ASSERT_TRUE(TgaWriteFile(path.string(), spec, pixels));
}

// Builds three TGA frames, runs hnmtool on them with and without -a, and checks the movies decode
// close to the sources. Then it checks that bad inputs give exit code 1.
TEST(HnmTool, MakesAMovieFromTgaFrames) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("hnmtool_test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const int width = 32, height = 24;
    // Quality 90 and period 20. The output path at index 4 comes before the frame files appended
    // below.
    std::vector<std::string> args = {"-q", "90", "-p", "20", (dir / "out.hnm").string()};
    std::vector<std::vector<uint32_t>> sources;
    for (int f = 0; f < 3; ++f) {
        sources.push_back(SceneFrame(width, height, f));
        const auto path = dir / ("f" + std::to_string(f) + ".tga");
        // Frame 1 is the only 32-bit file, so it alone carries alpha. Frames 0 and 2 are 24-bit
        // and run-length coded.
        WriteTga(path, width, height, sources.back(), f == 1 ? 32 : 24);
        args.push_back(path.string());
    }
    const auto result = testing_support::RunProgram(HNMTOOL_PATH, args);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::ifstream file(dir / "out.hnm", std::ios::binary);
    const std::vector<uint8_t> movie((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    // The movie must be more than its 64-byte header.
    ASSERT_GT(movie.size(), 64u);
    // Header byte 24 holds the period given with -p.
    EXPECT_EQ(movie[24], 20) << "period";
    const auto decoded = DecodeAll(movie, 32, 3);
    for (int f = 0; f < 3; ++f)
        EXPECT_GT(HnmPsnr(As32(decoded[f]), sources[f]), 30.0) << f;

    // With -a the 32-bit frame's alpha becomes runs: its left half keeps the caller's pixels.
    args[4] = (dir / "alpha.hnm").string();
    args.insert(args.begin(), "-a");
    const auto withAlpha = testing_support::RunProgram(HNMTOOL_PATH, args);
    ASSERT_EQ(withAlpha.exitCode, 0) << withAlpha.output;
    std::ifstream alphaFile(dir / "alpha.hnm", std::ios::binary);
    const std::vector<uint8_t> alphaMovie((std::istreambuf_iterator<char>(alphaFile)),
                                          std::istreambuf_iterator<char>());
    std::istringstream stream(std::string(alphaMovie.begin(), alphaMovie.end()));
    HnmFramer framer;
    ASSERT_TRUE(framer.Open(stream, 32));
    framer.m_Composite = true;
    std::vector<uint32_t> out(width * height, 0x00ABCDEF);
    // The first frame comes from a 24-bit file, so it has no runs. Its result is discarded by the
    // refill below, so the checks see only what the second frame wrote.
    ASSERT_TRUE(framer.ReadFrame(out.data(), -1));
    std::fill(out.begin(), out.end(), 0x00ABCDEF);
    ASSERT_TRUE(framer.ReadFrame(out.data(), -1));
    // Frame 1's left half had alpha 0 and keeps the marker; its right edge had alpha 255 and is
    // overwritten.
    EXPECT_EQ(out[0], 0x00ABCDEFu);
    EXPECT_NE(out[width - 1], 0x00ABCDEFu);

    // A size the format cannot hold, and a file that is not a TGA, are refused.
    WriteTga(dir / "odd.tga", 12, 8, std::vector<uint32_t>(96), 24);
    EXPECT_EQ(
        testing_support::RunProgram(HNMTOOL_PATH, {(dir / "x.hnm").string(), (dir / "odd.tga").string()})
            .exitCode,
        1);
    std::ofstream(dir / "bad.tga") << "not a picture";
    EXPECT_EQ(
        testing_support::RunProgram(HNMTOOL_PATH, {(dir / "x.hnm").string(), (dir / "bad.tga").string()})
            .exitCode,
        1);
    std::filesystem::remove_all(dir);
}

// The chunk callback is a plain function with only a uint32_t user value, so the chunks collect in
// a global. Tests clear it before use.
std::vector<std::vector<uint8_t>> g_SoundChunks;
void KeepSound(const uint8_t* tag, const uint8_t* payload, int32_t length, uint32_t) {
    // Only chunks tagged "AA" are kept; the tests count them as the movie's sound chunks.
    if (tag[0] == 'A' && tag[1] == 'A') g_SoundChunks.emplace_back(payload, payload + length);
}

void WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& samples, int channels,
              int bits) {
    std::string bytes;
    // Appends v as 4 bytes, low byte first, as RIFF fields are little-endian.
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(v >> (8 * i)));
    };
    const auto u16 = [&](uint16_t v) {
        bytes.push_back(static_cast<char>(v));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    // The data size is 2 bytes per sample. The samples are always written as 16-bit values,
    // whatever `bits` claims.
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    bytes += "RIFF";
    u32(36 + data + 8);
    bytes += "WAVE";
    // The LIST chunk comes before "fmt ", so the tool must skip a chunk it does not use to find
    // the format.
    bytes += "LIST"; // a chunk the reader skips
    u32(4);
    bytes += "INFO";
    bytes += "fmt ";
    u32(16);
    // Format tag 1 is integer PCM, followed by channels, sample rate, byte rate, block align and
    // bits per sample.
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(22050);
    u32(22050 * 2 * channels);
    u16(static_cast<uint16_t>(2 * channels));
    u16(static_cast<uint16_t>(bits));
    bytes += "data";
    u32(data);
    for (const int16_t v : samples)
        u16(static_cast<uint16_t>(v));
    std::ofstream(path, std::ios::binary) << bytes;
}

// A WAV soundtrack becomes one APC stream cut at frame boundaries: frame 0's chunk holds the
// header and 32 frames of sound, each later one a frame's; decoded whole, it is the WAV's sound.
TEST(HnmTool, SoundtrackFromAWavFile) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("hnmtool_sound_test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Period 8 is 8 / 200 of a second, so 25 frames a second: 22050 / 25 = 882 samples per frame.
    constexpr int frames = 4, perFrame = 882; // 25 frames a second at 22050 Hz, mono
    // 30000 samples is just over 34 frames of 882, more than the 4 frames' chunks carry, so the
    // stream ends with a padded tail.
    std::vector<int16_t> wav(30000);
    for (std::size_t i = 0; i < wav.size(); ++i)
        wav[i] = static_cast<int16_t>(7000 * std::sin(0.07 * static_cast<double>(i)));
    WriteWav(dir / "track.wav", wav, 1, 16);
    // Index 3 holds the WAV path and is swapped for the 8-bit file at the end.
    std::vector<std::string> args = {"-p", "8", "-s", (dir / "track.wav").string(),
                                     (dir / "out.hnm").string()};
    for (int f = 0; f < frames; ++f) {
        const auto path = dir / ("f" + std::to_string(f) + ".tga");
        WriteTga(path, 16, 8, SceneFrame(16, 8, f), 24);
        args.push_back(path.string());
    }
    const auto result = testing_support::RunProgram(HNMTOOL_PATH, args);
    ASSERT_EQ(result.exitCode, 0) << result.output;

    HnmFramer framer;
    ASSERT_TRUE(framer.OpenFile((dir / "out.hnm").c_str(), 32));
    EXPECT_NE(framer.m_Header[6], 0) << "audio flag";
    g_SoundChunks.clear();
    ASSERT_TRUE(framer.SetChunkCallback(KeepSound, 0));
    std::vector<uint32_t> picture(16 * 8);
    for (int f = 0; f < frames; ++f)
        ASSERT_TRUE(framer.ReadFrame(picture.data(), -1)) << f;
    framer.Close();
    ASSERT_EQ(g_SoundChunks.size(), static_cast<std::size_t>(frames));
    // Mono ADPCM packs two samples per byte, so the first chunk is the header plus 32 * 882 / 2 =
    // 14112 bytes.
    EXPECT_EQ(g_SoundChunks[0].size(), ApcHeaderSize + 32 * perFrame / 2);
    for (int f = 1; f < frames; ++f)
        EXPECT_EQ(g_SoundChunks[f].size(), static_cast<std::size_t>(perFrame / 2)) << f;

    std::vector<uint8_t> image;
    for (const auto& chunk : g_SoundChunks)
        image.insert(image.end(), chunk.begin(), chunk.end());
    ASSERT_EQ(Adpcm_Init(ADPCM_LIB_VERSION), 0);
    // 32 frames in chunk 0 and one in each of chunks 1 to 3 make 35 frames: 35 * 882 = 30870
    // samples.
    std::vector<int16_t> decoded((frames + 31) * perFrame);
    int32_t pcm = 0, rate = 0, stereo = 1;
    ASSERT_EQ(Adpcm_GetPcmSize(image.data(), &pcm, &rate, &stereo), 0);
    // The reported PCM size is in bytes, 2 per 16-bit sample: 61740.
    EXPECT_EQ(pcm, static_cast<int32_t>(2 * decoded.size()));
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(stereo, 0);
    ASSERT_EQ(Adpcm_DecodeFile(image.data(), image.size(), decoded.data()), 0);
    double error = 0, signal = 0;
    for (std::size_t i = 0; i < wav.size(); ++i) {
        error += (decoded[i] - wav[i]) * static_cast<double>(decoded[i] - wav[i]);
        signal += wav[i] * static_cast<double>(wav[i]);
    }
    // The error over the WAV's own samples must stay more than 25 dB below the signal.
    EXPECT_GT(10 * std::log10(signal / error), 25.0) << "signal to noise, dB";
    // Starting half a frame (441 samples) after the WAV's last sample, the decoded tail must stay
    // below 16 in magnitude.
    for (std::size_t i = wav.size() + 441; i < decoded.size(); ++i)
        ASSERT_LT(std::abs(decoded[i]), 16) << "past the WAV's end the track is silent: " << i;

    // A WAV that is not 16-bit PCM is refused.
    WriteWav(dir / "eight.wav", wav, 1, 8);
    // Same arguments, but the WAV header now claims 8 bits per sample.
    args[3] = (dir / "eight.wav").string();
    EXPECT_EQ(testing_support::RunProgram(HNMTOOL_PATH, args).exitCode, 1);
    std::filesystem::remove_all(dir);
}

// Sound per movie frame: the period's share of the rate, even when mono; no period is the
// players' 15 frames a second.
TEST(HnmSoundWriter, SamplesPerFrameFollowTheFramePeriod) {
    // The period counts 200ths of a second: 22050 * 13 / 200 = 1433.25 gives 1434 samples in mono
    // and 1433 in stereo. Period 0 uses 15 frames a second, so 22050 / 15 = 1470. In every mono
    // case the count is even. A negative period gives 0.
    const struct {
        std::uint32_t rate;
        int period;
        bool stereo;
        int samples;
    } cases[] = {{22050, 8, false, 882},  {22050, 8, true, 882},   {22050, 13, false, 1434},
                 {22050, 13, true, 1433}, {22050, 0, false, 1470}, {22050, 0, true, 1470},
                 {11025, 0, false, 736},  {11025, 0, true, 735},   {22050, -1, false, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(HnmSoundSamplesPerFrame(c.rate, c.period, c.stereo), c.samples)
            << c.rate << " Hz, period " << c.period << (c.stereo ? " stereo" : " mono");
}

// The demo's intro: a colour and a tone a second, every frame with its sound chunk.
TEST(HnmEncoder, DemoIntroShowsItsColoursWithSound) {
    // The demo intro movie is built in memory and read back at 32 bits.
    const std::vector<uint8_t> movie = tools::DemoIntroMovie();
    std::istringstream stream(std::string(movie.begin(), movie.end()));
    HnmFramer framer;
    ASSERT_TRUE(framer.Open(stream, 32));
    EXPECT_EQ(framer.m_Width, tools::DemoIntroWidth);
    EXPECT_EQ(framer.m_Height, tools::DemoIntroHeight);
    EXPECT_EQ(framer.m_FramePeriod, 0.0f) << "no period: the players' 15 frames a second";
    const int fps = tools::DemoMovieFps;
    ASSERT_EQ(framer.m_FrameCount, fps * tools::DemoIntroSeconds);
    EXPECT_NE(framer.m_Header[6], 0) << "audio flag";
    g_SoundChunks.clear();
    ASSERT_TRUE(framer.SetChunkCallback(KeepSound, 0));
    std::vector<uint32_t> picture(static_cast<std::size_t>(framer.m_Width) * framer.m_Height);
    for (int f = 0; f < framer.m_FrameCount; ++f) {
        ASSERT_TRUE(framer.ReadFrame(picture.data(), -1)) << f;
        const uint32_t want = tools::DemoIntroColour(f / fps);
        // The first, middle and last pixels are checked. Each of the three colour bytes must lie
        // within 8 of the intro's colour for that second.
        for (const std::size_t at : {std::size_t{0}, picture.size() / 2, picture.size() - 1})
            for (int shift = 0; shift < 24; shift += 8)
                ASSERT_NEAR(static_cast<int>(picture[at] >> shift & 255),
                            static_cast<int>(want >> shift & 255), 8)
                    << "frame " << f << " pixel " << at;
    }
    framer.Close();
    ASSERT_EQ(g_SoundChunks.size(), static_cast<std::size_t>(fps * tools::DemoIntroSeconds));
    // 22050 samples a second, mono: 1470 a frame, two to an ADPCM byte.
    EXPECT_EQ(g_SoundChunks[0].size(), ApcHeaderSize + 32 * 1470 / 2);
    // 1470 samples per frame at two per byte: 735 bytes in each chunk after the first.
    EXPECT_EQ(g_SoundChunks[1].size(), 1470u / 2);
    EXPECT_NE(tools::DemoIntroColour(0), tools::DemoIntroColour(1));
    EXPECT_NE(tools::DemoIntroHertz(0), tools::DemoIntroHertz(1));
}

} // namespace

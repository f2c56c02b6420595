// The HNM frame reader: header, chunk layout and padding, the alternating pictures, alpha-run
// compositing, and refusal of damaged files.
#include "media/movie/hnm_framer.h"
#include "tests/media/movie/hnm_random_picture.h"
#include "tools/writers/hnm_picture_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

// Wraps bytes in a stream that HnmFramer::Open can read.
std::istringstream StreamOf(const std::vector<uint8_t>& p_Bytes) {
    return std::istringstream(std::string(p_Bytes.begin(), p_Bytes.end()));
}

// An intra picture of flat grey: luminance DC value v gives level 2 v + 128 at quality 50.
std::vector<uint8_t> FlatIntra(int width, int height, int v) {
    HnmPictureWriter w;
    std::array<int, 64> y{}, zero{};
    y[0] = v;
    for (int i = 0; i < width * height / 64; ++i) {
        w.Code(0b110, 3);
        w.CoefficientBlock(y);
        w.CoefficientBlock(zero);
        w.CoefficientBlock(zero);
    }
    return w.Finish(-50);
}
// An inter picture in which each block has only the code 0b110, without coefficients, finished
// with +50 where FlatIntra uses -50.
std::vector<uint8_t> KeepInter(int width, int height) {
    HnmPictureWriter w;
    for (int i = 0; i < width * height / 64; ++i)
        w.Code(0b110, 3);
    return w.Finish(50);
}
// The packed 32-bit colour FlatIntra(v) decodes to: 2 v + 128 in each of red, green and blue, top
// byte zero.
uint32_t Grey32(int v) {
    const uint32_t l = static_cast<uint32_t>(2 * v + 128);
    return l << 16 | l << 8 | l;
}

// Pairs the first two characters of tag with a payload for HnmFileWriter::AddFrame.
HnmChunkData Chunk(const char* tag, std::vector<uint8_t> payload) {
    return {{tag[0], tag[1]}, std::move(payload)};
}

// Owns both the stream and the framer, so the bytes being read live as long as the framer that
// reads them. The composite flag is set after Open, as the tests do elsewhere.
struct Reader {
    std::istringstream stream;
    HnmFramer framer;
    explicit Reader(const std::vector<uint8_t>& bytes, int depth = 32, bool composite = false)
        : stream(StreamOf(bytes)) {
        opened = framer.Open(stream, depth);
        framer.m_Composite = composite;
    }
    bool opened;
};

TEST(HnmFramer, HeaderFieldsAndDepths) {
    // 320x200 at period 13, with two empty frames. The same bytes are opened at each depth to
    // check the pixel layout the framer reports.
    HnmFileWriter file(320, 200, 13);
    file.AddFrame({});
    file.AddFrame({});
    const std::vector<uint8_t> bytes = file.Bytes();
    struct Case {
        int depth;
        int bpp, red, green, blue;
        uint32_t redMask, greenMask, blueMask;
    } cases[] = {{15, 2, 5, 5, 5, 0x7C00, 0x03E0, 0x1F},
                 {16, 2, 5, 6, 5, 0xF800, 0x07E0, 0x1F},
                 {32, 4, 8, 8, 8, 0xFF0000, 0xFF00, 0xFF}};
    for (const Case& c : cases) {
        Reader r(bytes, c.depth);
        ASSERT_TRUE(r.opened) << c.depth;
        EXPECT_EQ(r.framer.m_Width, 320);
        EXPECT_EQ(r.framer.m_Height, 200);
        EXPECT_EQ(r.framer.m_FrameCount, 2);
        // The period is stored in 200ths of a second, so 13 becomes 0.065 s.
        EXPECT_FLOAT_EQ(r.framer.m_FramePeriod, 13 / 200.0f);
        EXPECT_EQ(r.framer.m_BytesPerPixel, c.bpp);
        EXPECT_EQ(r.framer.m_RedBits, c.red);
        EXPECT_EQ(r.framer.m_GreenBits, c.green);
        EXPECT_EQ(r.framer.m_BlueBits, c.blue);
        EXPECT_EQ(r.framer.m_RedMask, c.redMask);
        EXPECT_EQ(r.framer.m_GreenMask, c.greenMask);
        EXPECT_EQ(r.framer.m_BlueMask, c.blueMask);
        EXPECT_EQ(r.framer.m_AlphaBits, 0);
        r.framer.Close();
    }
    // 24 bits is not an output depth the framer accepts.
    EXPECT_FALSE(Reader(bytes, 24).opened);
    EXPECT_TRUE(HnmFramer::CheckVersion(112001));
    EXPECT_FALSE(HnmFramer::CheckVersion(112000));
    HnmFileWriter noPeriod(8, 8, 0);
    Reader r(noPeriod.Bytes());
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.framer.m_FramePeriod, 0.0f);
}

TEST(HnmFramer, HeadersDescribingPicturesTheCodecCannotServeAreRefused) {
    // The tallest pictures too: 1024 x 65528 would take two pictures of half a gigabyte each
    // before the first frame is read.
    for (auto [w, h] :
         {std::pair{1032, 8}, {644, 480}, {640, 476}, {0, 8}, {8, 0}, {1024, 1032}, {1024, 65528}}) {
        HnmFileWriter file(w, h, 10);
        EXPECT_FALSE(Reader(file.Bytes()).opened) << w << "x" << h;
    }
    std::vector<uint8_t> shortHeader = HnmFileWriter(8, 8, 10).Bytes();
    // A header cut to 40 of its 64 bytes.
    shortHeader.resize(40);
    EXPECT_FALSE(Reader(shortHeader).opened);
    Reader tallest(HnmFileWriter(1024, 1024, 10).Bytes());
    EXPECT_TRUE(tallest.opened);
    // The largest accepted picture, 1024 x 1024 at 4 bytes per pixel, is allocated at Open: 4 MiB.
    EXPECT_EQ(tallest.framer.m_PictureA.size(), 1024u * 1024 * 4);
}

struct Seen {
    std::string tag;
    std::vector<uint8_t> payload;
    uint32_t user;
};
std::vector<Seen> g_Seen;
void Record(const uint8_t* tag, const uint8_t* payload, int32_t length, uint32_t user) {
    g_Seen.push_back({std::string(reinterpret_cast<const char*>(tag), 2),
                      std::vector<uint8_t>(payload, payload + length), user});
}

TEST(HnmFramer, ChunkSizesPaddingAndTheCallback) {
    // The last argument sets the audio flag in header byte 6.
    HnmFileWriter file(8, 8, 10, true);
    std::vector<HnmChunkData> chunks;
    for (int n = 0; n < 6; ++n)
        chunks.push_back(Chunk(n % 2 ? "AA" : "BB", std::vector<uint8_t>(n, static_cast<uint8_t>(0xA0 + n))));
    chunks.push_back(Chunk("zz", {1, 2, 3}));
    file.AddFrame(chunks);
    const std::vector<uint8_t> bytes = file.Bytes();
    EXPECT_EQ(bytes[6], 1) << "audio flag";
    // Layout: frame size, then each chunk at its size rounded up to 4, byte 7 its padding.
    std::size_t at = 68;
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(bytes[at], 8 + n);
        EXPECT_EQ(bytes[at + 7], (4 - n % 4) % 4);
        at += (8 + n + 3) / 4 * 4;
    }
    // The "zz" chunk takes 8 + 3 = 11 bytes, rounded to 12. The chunks total 72 + 12 = 84 bytes,
    // so the frame ends at byte 152 and its size word reads 88.
    at += 12;
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(bytes[64], at - 64) << "frame size counts its own word";

    Reader r(bytes);
    ASSERT_TRUE(r.opened);
    // The user value 77 is handed back on every callback call.
    EXPECT_TRUE(r.framer.SetChunkCallback(&Record, 77));
    g_Seen.clear();
    std::vector<uint32_t> out(64, 0x12345678);
    ASSERT_TRUE(r.framer.ReadFrame(out.data(), -1));
    // Every chunk reaches the callback in file order, the unknown "zz" one too.
    ASSERT_EQ(g_Seen.size(), 7u);
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(g_Seen[n].tag, n % 2 ? "AA" : "BB");
        EXPECT_EQ(g_Seen[n].payload, std::vector<uint8_t>(n, static_cast<uint8_t>(0xA0 + n)));
        EXPECT_EQ(g_Seen[n].user, 77u);
    }
    EXPECT_EQ(g_Seen[6].payload, (std::vector<uint8_t>{1, 2, 3}));
    // A frame without a picture leaves the caller's buffer alone.
    EXPECT_EQ(out, std::vector<uint32_t>(64, 0x12345678));
    EXPECT_EQ(r.framer.m_FramesRead, 1);
    // An open clears the callback.
    auto again = StreamOf(bytes);
    // The same framer is reopened on a fresh stream. No callback is set again, so reading the
    // frame records nothing.
    ASSERT_TRUE(r.framer.Open(again, 32));
    g_Seen.clear();
    ASSERT_TRUE(r.framer.ReadFrame(out.data(), -1));
    EXPECT_TRUE(g_Seen.empty());
}

TEST(HnmFramer, PicturesAlternateAndAFrameWithoutPictureSwapsNothing) {
    // Four frames: keep against nothing, intra grey, sound only, keep again. The last one shows
    // which picture a keep copies from.
    HnmFileWriter file(16, 8, 10);
    file.AddFrame({Chunk("IX", KeepInter(16, 8))}); // against the all-zero reference
    file.AddFrame({Chunk("IX", FlatIntra(16, 8, 10))});
    file.AddFrame({Chunk("AA", {9})});
    file.AddFrame({Chunk("IX", KeepInter(16, 8))});
    Reader r(file.Bytes());
    ASSERT_TRUE(r.opened);
    std::vector<uint32_t> out(16 * 8, 0xFFFFFFFF);
    ASSERT_TRUE(r.framer.ReadFrame(out.data(), 16));
    // The first keep copies from a reference picture that starts all zero.
    EXPECT_EQ(out, std::vector<uint32_t>(16 * 8, 0));
    ASSERT_TRUE(r.framer.ReadFrame(out.data(), 16));
    EXPECT_EQ(out, std::vector<uint32_t>(16 * 8, Grey32(10)));
    std::fill(out.begin(), out.end(), 7);
    ASSERT_TRUE(r.framer.ReadFrame(out.data(), 16));
    // A frame without an "IX" chunk writes nothing to the caller's buffer.
    EXPECT_EQ(out, std::vector<uint32_t>(16 * 8, 7));
    ASSERT_TRUE(r.framer.ReadFrame(out.data(), 16));
    // The frame before was sound only, so no picture swap happened, and the keep copies from the
    // intra grey picture.
    EXPECT_EQ(out, std::vector<uint32_t>(16 * 8, Grey32(10)))
        << "kept from the picture before the empty frame";
    EXPECT_EQ(r.framer.m_FramesRead, 4);
    // A fifth read hits the end of the file: it fails and leaves the count at 4.
    EXPECT_FALSE(r.framer.ReadFrame(out.data(), 16)) << "end of file";
    EXPECT_EQ(r.framer.m_FramesRead, 4);
}

TEST(HnmFramer, RowsGoToTheCallersPitch) {
    for (int depth : {16, 32}) {
        // An 8-pixel-wide picture written with a pitch of 12 pixels. Each row's last 4 pixels must
        // keep the 0xEE fill.
        HnmFileWriter file(8, 16, 10);
        file.AddFrame({Chunk("IX", FlatIntra(8, 16, -64))}); // black
        Reader r(file.Bytes(), depth);
        ASSERT_TRUE(r.opened);
        const int bpp = depth == 32 ? 4 : 2;
        std::vector<uint8_t> out(12 * 16 * bpp, 0xEE);
        ASSERT_TRUE(r.framer.ReadFrame(out.data(), 12));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 12 * bpp; ++x)
                ASSERT_EQ(out[(y * 12) * bpp + x], x < 8 * bpp ? 0 : 0xEE) << depth << " row " << y;
    }
}

// Encodes alpha runs two bytes each: length minus one, then level. Lengths run from 1 to 256.
std::vector<uint8_t> Runs(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<uint8_t> out;
    for (auto [length, level] : runs) {
        out.push_back(static_cast<uint8_t>(length - 1));
        out.push_back(static_cast<uint8_t>(level));
    }
    return out;
}

TEST(HnmFramer, AlphaRunsApplyToTheNextPictureOnly) {
    // Frame 1: picture, then its "AL": the runs wait for frame 2's picture.
    HnmFileWriter file(8, 8, 10);
    // Frame 1 carries its picture first and its runs after, so the runs wait for frame 2's
    // picture.
    file.AddFrame(
        {Chunk("IX", FlatIntra(8, 8, 10)), Chunk("AL", Runs({{16, 0}, {16, 0}, {16, 0}, {16, 0}}))});
    file.AddFrame({Chunk("IX", FlatIntra(8, 8, 20))});
    file.AddFrame({Chunk("IX", FlatIntra(8, 8, 30))});
    Reader r(file.Bytes(), 32, true);
    ASSERT_TRUE(r.opened);
    std::vector<uint32_t> out(64, 0);
    ASSERT_TRUE(r.framer.ReadFrame(out.data(), -1));
    EXPECT_EQ(out[0], Grey32(10)) << "plain copy: no runs yet";
    ASSERT_TRUE(r.framer.ReadFrame(out.data(), -1));
    // Frame 2's runs are all level 0, so the buffer keeps frame 1's grey 10 and frame 2's grey 20
    // never shows.
    EXPECT_EQ(out, std::vector<uint32_t>(64, Grey32(10))) << "level 0 keeps the caller's pixels";
    ASSERT_TRUE(r.framer.ReadFrame(out.data(), -1));
    EXPECT_EQ(out, std::vector<uint32_t>(64, Grey32(30))) << "the runs were used up";

    // With the composite flag clear, runs are dropped at the next picture.
    HnmFileWriter second(8, 8, 10);
    // Here the runs precede frame 1's picture, but compositing is off, so that picture discards
    // them.
    second.AddFrame(
        {Chunk("AL", Runs({{16, 0}, {16, 0}, {16, 0}, {16, 0}})), Chunk("IX", FlatIntra(8, 8, 10))});
    second.AddFrame({Chunk("IX", FlatIntra(8, 8, 20))});
    Reader plain(second.Bytes(), 32, false);
    ASSERT_TRUE(plain.framer.ReadFrame(out.data(), -1));
    EXPECT_EQ(out[0], Grey32(10));
    plain.framer.m_Composite = true;
    // Switching compositing on now finds no runs left, so frame 2 is a plain copy.
    ASSERT_TRUE(plain.framer.ReadFrame(out.data(), -1));
    EXPECT_EQ(out[0], Grey32(20));
}

TEST(HnmFramer, CompositingLevelsAtEveryDepth) {
    // 8x8 picture of black; the caller's buffer is white. Runs cross row ends.
    HnmFileWriter file(8, 8, 10);
    // 12 + 12 + 16 + 16 + 8 = 64 pixels. Level 31 shows the black picture, level 0 keeps the white
    // buffer, and level 16 blends the two. The second run covers pixels 12 to 23, passing the row
    // end after pixel 15.
    const std::vector<uint8_t> runs = Runs({{12, 31}, {12, 0}, {16, 16}, {16, 31}, {8, 31}});
    file.AddFrame({Chunk("AL", runs), Chunk("IX", FlatIntra(8, 8, -64))});
    const std::vector<uint8_t> bytes = file.Bytes();
    {
        Reader r(bytes, 32, true);
        std::vector<uint32_t> out(64, 0xFFFFFFFF);
        ASSERT_TRUE(r.framer.ReadFrame(out.data(), -1));
        for (int i = 0; i < 64; ++i) {
            // Every byte blends, the top one too: 255 x (256 - 128) >> 8 = 127.
            const uint32_t want = i < 12 ? 0 : i < 24 ? 0xFFFFFFFF : i < 40 ? 0x7F7F7F7F : 0;
            ASSERT_EQ(out[i], want) << i;
        }
    }
    for (int depth : {15, 16}) {
        Reader r(bytes, depth, true);
        std::vector<uint16_t> out(64, 0xFFFF);
        ASSERT_TRUE(r.framer.ReadFrame(out.data(), -1));
        // Level 16 scales the caller's channels by 15 / 32, green's high bits rounded.
        const uint16_t half = depth == 16 ? (14 << 11 | 29 << 5 | 14) : (14 << 10 | 14 << 5 | 14);
        for (int i = 0; i < 64; ++i) {
            const uint16_t want = i < 12 ? 0 : i < 24 ? 0xFFFF : i < 40 ? half : 0;
            ASSERT_EQ(out[i], want) << depth << " pixel " << i;
        }
    }
}

TEST(HnmFramer, Level31EverywhereIsACopy) {
    // The fixed seed makes the loop pick the same picture every run. It draws random pictures
    // until one decodes without error at 16x16.
    std::mt19937 rng(5);
    std::vector<uint8_t> picture;
    for (;;) {
        picture = RandomHnmPicture(rng, 16, 16, true, 90);
        std::vector<uint8_t> scratch(16 * 16 * 4);
        HnmCodec codec;
        ASSERT_TRUE(codec.Create32(16, 16));
        if (codec.Decode(picture.data(), picture.size(), scratch.data(), scratch.data()) == HNM_OK) break;
    }
    HnmFileWriter file(16, 16, 10);
    std::vector<uint8_t> levels(256, 31);
    file.AddFrame({Chunk("AL", HnmAlphaRuns(levels, 16, 16)), Chunk("IX", picture)});
    for (int depth : {16, 32}) {
        Reader composite(file.Bytes(), depth, true), copy(file.Bytes(), depth, false);
        // The two buffers start with different fills, so any byte the composite read left
        // unwritten would show up as a mismatch.
        std::vector<uint8_t> a(16 * 16 * 4, 0x55), b(16 * 16 * 4, 0xAA);
        const bool okA = composite.framer.ReadFrame(a.data(), -1), okB = copy.framer.ReadFrame(b.data(), -1);
        ASSERT_TRUE(okA && okB);
        // Only the first 16 * 16 * (depth / 8) bytes are compared: 512 at 16 bits, 1024 at 32.
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + 16 * 16 * (depth / 8), b.begin()));
    }
}

TEST(HnmFramer, TruncatedFramesKeepWhatWasDone) {
    HnmFileWriter file(8, 8, 10);
    file.AddFrame({Chunk("IX", FlatIntra(8, 8, 10)), Chunk("AA", std::vector<uint8_t>(40, 1))});
    std::vector<uint8_t> bytes = file.Bytes();
    // Cutting 10 bytes ends the file inside the 40-byte "AA" chunk, after the picture chunk.
    bytes.resize(bytes.size() - 10);
    Reader r(bytes);
    std::vector<uint32_t> out(64, 0);
    EXPECT_FALSE(r.framer.ReadFrame(out.data(), -1));
    EXPECT_EQ(r.framer.m_FramesRead, 0);
    EXPECT_EQ(out[63], Grey32(10)) << "the picture reached the caller before the file ended";

    std::vector<uint8_t> zeroFrame = HnmFileWriter(8, 8, 10).Bytes();
    // A frame whose size word is 0 cannot hold even that word.
    zeroFrame.insert(zeroFrame.end(), 4, 0);
    Reader z(zeroFrame);
    EXPECT_FALSE(z.framer.ReadFrame(out.data(), -1));
    EXPECT_EQ(z.framer.m_FramesRead, 0);
}

// Frames whose chunk layout or alpha runs are damaged are refused without touching memory
// outside the reader's buffers.
TEST(HnmFramer, DamagedLayoutsAreRefused) {
    const std::vector<uint8_t> header = HnmFileWriter(8, 8, 10).Bytes();
    // Appends body as one frame whose size word counts itself: body size + 4.
    auto frame = [&](std::vector<uint8_t> body) {
        std::vector<uint8_t> bytes = header;
        const uint32_t size = static_cast<uint32_t>(body.size() + 4);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(size >> (8 * i)));
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    // Builds a chunk from a size word, two tag bytes, a zero byte and the padding byte, then
    // bodyBytes zeros.
    auto chunkBytes = [](uint32_t size, const char* tag, uint8_t pad, std::size_t bodyBytes) {
        std::vector<uint8_t> c = {static_cast<uint8_t>(size),
                                  static_cast<uint8_t>(size >> 8),
                                  static_cast<uint8_t>(size >> 16),
                                  static_cast<uint8_t>(size >> 24),
                                  static_cast<uint8_t>(tag[0]),
                                  static_cast<uint8_t>(tag[1]),
                                  0,
                                  pad};
        c.resize(8 + bodyBytes, 0);
        return c;
    };
    auto al = [&](std::vector<uint8_t> runs) { return frame(HnmChunkBytes(Chunk("AL", std::move(runs)))); };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"chunk size under 8", frame(chunkBytes(4, "AA", 0, 4))},
        {"chunk larger than its frame", frame(chunkBytes(64, "AA", 0, 8))},
        {"huge chunk size", frame(chunkBytes(0xFFFFFFF0u, "AA", 0, 8))},
        {"padding larger than the chunk", frame(chunkBytes(8, "AA", 3, 0))},
        {"frame shorter than its word",
         [&] {
             std::vector<uint8_t> b = header;
             b.insert(b.end(), {2, 0, 0, 0, 0, 0});
             return b;
         }()},
        {"chunks short of the frame size",
         [&] {
             // The frame size is raised by 4 and 4 bytes are appended, leaving 4 bytes after the
             // chunk that are too short for another chunk.
             std::vector<uint8_t> b = frame(chunkBytes(8, "AA", 0, 0));
             b[64] += 4;
             b.resize(b.size() + 4);
             return b;
         }()},
        {"runs short of the picture", al(Runs({{63, 31}}))},
        {"runs past the picture", al(Runs({{64, 31}, {1, 31}}))},
        {"level above 31", al(Runs({{64, 32}}))},
        {"run passing two row ends", al(Runs({{20, 5}, {44, 5}}))},
        {"odd run bytes", frame(HnmChunkBytes(Chunk("AL", {63, 31, 0})))},
        {"picture refused by the codec", frame(HnmChunkBytes(Chunk("IX", {1, 2, 3})))},
        {"frame size of 4 GB",
         [&] {
             std::vector<uint8_t> b = header;
             b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0xFF, 16, 0, 0, 0, 'A', 'A', 0, 0, 1, 2, 3, 4});
             return b;
         }()},
    };
    for (const Case& c : cases) {
        for (int depth : {16, 32}) {
            // Every case keeps the 64-byte header intact, so Open succeeds and only the frame read
            // may refuse. Both depths are tried with compositing on.
            Reader r(c.bytes, depth, true);
            ASSERT_TRUE(r.opened) << c.name;
            std::vector<uint8_t> out(64 * 4, 0);
            EXPECT_FALSE(r.framer.ReadFrame(out.data(), -1)) << c.name;
            EXPECT_EQ(r.framer.m_FramesRead, 0) << c.name;
        }
    }
}

// A frame is read whole: one that says it holds more than any picture's frame can is refused from
// its size word, before any more of it is read, although the file holds all it says.
TEST(HnmFramer, AFrameLargerThanAnyPicturesIsRefusedUnread) {
    const std::vector<uint8_t> header = HnmFileWriter(8, 8, 10).Bytes();
    // One frame exactly at the limit and one 4 bytes over. Each is one "AA" chunk filling the
    // frame with zeros, so the file really holds the whole frame.
    for (const uint64_t frame : {HnmMaxFrameBytes, HnmMaxFrameBytes + 4}) {
        SCOPED_TRACE(frame);
        std::vector<uint8_t> bytes = header;
        const uint64_t chunk = frame - 4;
        for (const uint64_t word : {frame, chunk})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
        bytes.insert(bytes.end(), {'A', 'A', 0, 0});
        bytes.resize(header.size() + frame, 0);
        Reader r(bytes);
        ASSERT_TRUE(r.opened);
        std::vector<uint32_t> out(64, 0);
        const bool within = frame == HnmMaxFrameBytes;
        EXPECT_EQ(r.framer.ReadFrame(out.data(), -1), within);
        // The accepted frame leaves the stream at the end of the file. The refused one leaves it
        // just past its 4-byte size word.
        EXPECT_EQ(static_cast<uint64_t>(r.stream.tellg()), within ? bytes.size() : header.size() + 4);
    }
}

TEST(HnmFramer, OpenFileReadsFromDisk) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("hnm_framer_test-" + std::to_string(::getpid()) + ".hnm");
    HnmFileWriter file(8, 8, 10);
    file.AddFrame({Chunk("IX", FlatIntra(8, 8, 1))});
    ASSERT_TRUE(file.Save(path.string()));
    HnmFramer framer;
    ASSERT_TRUE(framer.OpenFile(path.string().c_str(), 32));
    std::vector<uint32_t> out(64);
    EXPECT_TRUE(framer.ReadFrame(out.data(), -1));
    EXPECT_EQ(out[5], Grey32(1));
    framer.Close();
    std::filesystem::remove(path);
    // Once the file is removed, OpenFile on its path must fail.
    EXPECT_FALSE(framer.OpenFile(path.string().c_str(), 32));
}

// Thousands of randomly damaged copies of a valid movie: the reader must refuse or decode each
// frame without a read or write outside its buffers (the sanitizers watch), and never report a
// frame it could not read.
TEST(HnmFramer, RandomlyMutatedMoviesNeverBreakTheReader) {
    std::mt19937 rng(31337);
    const int width = 24, height = 16;
    // Six frames with the audio flag set. Frames 1 and 4 carry alpha runs, frames 0 and 3 intra
    // pictures, and each frame a sound-like chunk.
    HnmFileWriter file(width, height, 10, true);
    for (int f = 0; f < 6; ++f) {
        std::vector<HnmChunkData> chunks;
        if (f % 3 == 1) {
            std::vector<uint8_t> levels(width * height);
            for (auto& l : levels)
                l = static_cast<uint8_t>(rng() % 32);
            chunks.push_back(Chunk("AL", HnmAlphaRuns(levels, width, height)));
        }
        chunks.push_back(Chunk("IX", RandomHnmPicture(rng, width, height, f == 0 || f == 3, 60 + f * 5)));
        chunks.push_back(Chunk(f % 2 ? "AA" : "BB", std::vector<uint8_t>(5 + f, static_cast<uint8_t>(f))));
        file.AddFrame(chunks);
    }
    const std::vector<uint8_t> movie = file.Bytes();
    int framesRead = 0, framesRefused = 0;
    for (int iter = 0; iter < 3000; ++iter) {
        std::vector<uint8_t> bytes = movie;
        const int mutations = 1 + static_cast<int>(rng() % 4);
        for (int m = 0; m < mutations; ++m) {
            // Mutations start at byte 64, so the header survives and Open must always succeed.
            const std::size_t at = 64 + rng() % (bytes.size() - 64);
            switch (rng() % 5) {
            case 0:
                bytes[at] = static_cast<uint8_t>(rng());
                break;
            case 1:
                bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 2:
                bytes.resize(at);
                break;
            case 3:
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng()));
                break;
            default:
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            }
            // Stops once the file is down to 65 bytes or fewer, so the next offset never takes a
            // modulo of zero.
            if (bytes.size() <= 65) break;
        }
        // Iterations cycle through depths 15, 16 and 32, and compositing is on for even ones.
        const int depth = iter % 3 == 0 ? 15 : iter % 3 == 1 ? 16 : 32;
        Reader r(bytes, depth, iter % 2 == 0);
        ASSERT_TRUE(r.opened);
        // A pitch of width + 3 pixels, with rows of 4 bytes per pixel, so the buffer fits every
        // depth.
        std::vector<uint8_t> out((width + 3) * height * 4);
        // Up to 8 reads, more than the 6 frames, so an undamaged tail ends on the end-of-file
        // refusal.
        for (int f = 0; f < 8; ++f) {
            const int before = r.framer.m_FramesRead;
            if (!r.framer.ReadFrame(out.data(), width + 3)) {
                // A refused frame must not count as read.
                EXPECT_EQ(r.framer.m_FramesRead, before);
                ++framesRefused;
                break;
            }
            ++framesRead;
        }
        r.framer.Close();
    }
    EXPECT_GT(framesRead, 3000);
    EXPECT_GT(framesRefused, 2000);
}

} // namespace

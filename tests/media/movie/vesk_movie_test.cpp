// The threaded movie player: chunk walking, the clipped copies, the life cycle and its result
// codes, silent playback on the timer into a surface and into memory, damaged movies, and stops
// at every phase and from two threads at once.
#include "media/movie/dd_library.h"
#include "media/movie/vesk_movie.h"
#include "media/sound/soundmanager.h"
#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"
#include "platform/dsound.h"
#include "platform/dsound_testing.h"
#include "platform/gdi_dib.h"
#include "platform/gdi_dib_testing.h"
#include "platform/message_box_testing.h"
#include "platform/wave_out.h"
#include "platform/wave_out_testing.h"
#include "platform/window_testing.h"
#include "tests/support/manual_clock.h"
#include "tests/support/tone.h"
#include "tools/writers/apc_writer.h"
#include "tools/demo/demo_tree.h"
#include "tools/writers/hnm_picture_writer.h"
#include "tools/writers/hnm_sound_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

using namespace platform;

namespace {

HnmChunkData Chunk(const char* tag, std::vector<uint8_t> payload) {
    return {{tag[0], tag[1]}, std::move(payload)};
}

// An intra picture of flat grey: luminance DC value v gives level 2 v + 128.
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
uint32_t Grey32(int v) {
    const uint32_t l = static_cast<uint32_t>(2 * v + 128);
    return l << 16 | l << 8 | l;
}

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("vesk_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A silent movie of flat grey frames (grey 10 + i for frame i), then the end marker.
std::vector<uint8_t> GreyMovie(int width, int height, int frames, int period, bool audioFlag = false) {
    HnmFileWriter file(width, height, period, audioFlag);
    for (int i = 0; i < frames; ++i)
        file.AddFrame({Chunk("IX", FlatIntra(width, height, 10 + i % 40))});
    std::vector<uint8_t> bytes = file.Bytes();
    bytes.insert(bytes.end(), 4, 0);
    return bytes;
}

std::unique_ptr<VeskMovieSlot> SlotOf(const std::vector<uint8_t>& bytes) {
    auto slot = std::make_unique<VeskMovieSlot>();
    slot->length = static_cast<int32_t>(bytes.size());
    slot->data.reset(new uint8_t[bytes.size() + 1]);
    std::memcpy(slot->data.get(), bytes.data(), bytes.size());
    slot->busy = 0;
    return slot;
}

std::vector<uint8_t> RawChunk(uint32_t size, const char* tag, uint8_t pad, std::size_t stored) {
    std::vector<uint8_t> c(stored, 0x55);
    c[0] = size & 0xFF, c[1] = size >> 8 & 0xFF, c[2] = size >> 16 & 0xFF, c[3] = size >> 24;
    c[4] = tag[0], c[5] = tag[1], c[6] = 0, c[7] = pad;
    return c;
}

TEST(VeskMovieChunks, PaddingRulesAndFrameBounds) {
    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
        const char* tag;
        int offset; // of the payload, -1: not found
        int length;
    };
    auto join = [](std::vector<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const Case cases[] = {
        {"size 13: pad 3, next chunk 16 on", join({RawChunk(13, "AA", 0, 16), RawChunk(12, "IX", 0, 12)}),
         "IX", 24, 4},
        {"size 13 payload", join({RawChunk(13, "AA", 0, 16)}), "AA", 8, 5},
        {"aligned size keeps the pad bits", join({RawChunk(16, "BB", 2, 16)}), "BB", 8, 6},
        {"only the low two pad bits count", join({RawChunk(16, "BB", 0xFD, 16)}), "BB", 8, 7},
        {"chunk reaching past the frame", join({RawChunk(40, "IX", 0, 16)}), "IX", -1, 0},
        {"size below its head", join({RawChunk(4, "AA", 0, 8), RawChunk(12, "IX", 0, 12)}), "IX", -1, 0},
        {"aligned head-only chunk with pad bits", join({RawChunk(8, "AA", 3, 8)}), "AA", -1, 0},
        {"huge size", join({RawChunk(0xFFFFFFF0u, "AA", 0, 8), RawChunk(12, "IX", 0, 12)}), "IX", -1, 0},
        {"truncated head", std::vector<uint8_t>{12, 0, 0, 0, 'I'}, "IX", -1, 0},
        {"absent tag", join({RawChunk(12, "AA", 0, 12)}), "IX", -1, 0},
    };
    for (const Case& c : cases) {
        const auto slot = SlotOf(c.frame);
        int32_t length = -1;
        const uint8_t* payload = slot->FindChunk(c.tag, &length);
        if (c.offset < 0) {
            EXPECT_EQ(payload, nullptr) << c.what;
        } else {
            ASSERT_NE(payload, nullptr) << c.what;
            EXPECT_EQ(payload - slot->data.get(), c.offset) << c.what;
            EXPECT_EQ(length, c.length) << c.what;
        }
    }
}

// The clipped copies against a plain geometric rule: target pixel (tx, ty) receives source pixel
// (tx - x + sx, ty - y + sy) when that lies in the copied source rectangle and (tx, ty) in the
// clip rectangle; every other pixel keeps its value.
template <class Pixel>
void CheckCopy(const char* what, int sw, int sh, int sx, int sy, int cw, int ch, int tw, int th, int pitch,
               int x, int y) {
    std::vector<Pixel> source(static_cast<std::size_t>(sw) * sh);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<Pixel>(i * 2654435761u + 1);
    const Pixel sentinel = static_cast<Pixel>(0xA5A5A5A5u);
    std::vector<Pixel> target(static_cast<std::size_t>(pitch) * th, sentinel);
    VeskMovieCopyRect r;
    r.sourcePixels = source.data();
    r.sourceWidth = sw, r.sourceHeight = sh, r.targetPitch = pitch;
    r.sourceX = sx, r.sourceY = sy, r.copyWidth = cw, r.copyHeight = ch;
    r.clipLeft = 0, r.clipTop = 0, r.clipRight = tw, r.clipBottom = th;
    if (sizeof(Pixel) == 4)
        VeskMovie_CopyClipped32(r, x, y, target.data());
    else
        VeskMovie_CopyClipped16(r, x, y, target.data());
    std::size_t copied = 0;
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < pitch; ++tx) {
            const int u = tx - x + sx, v = ty - y + sy;
            const bool inside = tx < tw && u >= std::max(sx, 0) && u < std::min(sx + cw, sw) &&
                                v >= std::max(sy, 0) && v < std::min(sy + ch, sh);
            const Pixel want = inside ? source[static_cast<std::size_t>(v) * sw + u] : sentinel;
            copied += inside;
            ASSERT_EQ(target[static_cast<std::size_t>(ty) * pitch + tx], want)
                << what << " at " << tx << "," << ty;
        }
    if (std::string(what).find("nothing") != std::string::npos) {
        EXPECT_EQ(copied, 0u) << what;
    }
}

TEST(VeskMovieCopy, ClipCasesAtBothDepths) {
    struct Case {
        const char* what;
        int sw, sh, sx, sy, cw, ch, tw, th, pitch, x, y;
    } cases[] = {
        {"640x360 at (0, 60) in 640x480", 640, 360, 0, 0, 640, 360, 640, 480, 640, 0, 60},
        {"negative position", 64, 48, 0, 0, 64, 48, 100, 80, 100, -10, -5},
        {"640 wide into 512", 640, 40, 0, 0, 640, 40, 512, 60, 512, 0, 0},
        {"nothing at the right edge", 32, 16, 0, 0, 32, 16, 64, 32, 64, 64, 0},
        {"nothing at the bottom edge", 32, 16, 0, 0, 32, 16, 64, 32, 64, 0, 32},
        {"nothing far left", 32, 16, 0, 0, 32, 16, 64, 32, 64, -32, 0},
        {"pitch above width", 40, 20, 0, 0, 40, 20, 48, 30, 70, 3, 4},
        {"odd width 321", 321, 9, 0, 0, 321, 9, 400, 12, 400, 1, 1},
        {"source origin and copy size", 64, 32, 5, 3, 20, 10, 64, 32, 64, 7, 2},
        {"source origin negative", 64, 32, -4, -2, 20, 10, 64, 32, 64, 7, 2},
        {"nothing for a zero copy", 64, 32, 0, 0, 0, 10, 64, 32, 64, 0, 0},
    };
    for (const Case& c : cases) {
        CheckCopy<uint32_t>(c.what, c.sw, c.sh, c.sx, c.sy, c.cw, c.ch, c.tw, c.th, c.pitch, c.x, c.y);
        CheckCopy<uint16_t>(c.what, c.sw, c.sh, c.sx, c.sy, c.cw, c.ch, c.tw, c.th, c.pitch, c.x, c.y);
    }
}

DDPIXELFORMAT Rgb(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue) {
    DDPIXELFORMAT format;
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = bits;
    format.dwRBitMask = red;
    format.dwGBitMask = green;
    format.dwBBitMask = blue;
    return format;
}

std::atomic<int> g_Frames{0};
void CountFrame(int32_t user) {
    g_Frames.fetch_add(user);
}

template <class Ready> bool WaitFor(Ready ready, int ms = 10000) {
    for (int i = 0; i < ms; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ready();
}

class VeskMovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDirectDrawStandIn();
        m_Baseline = LiveDirectDrawObjects();
        ASSERT_EQ(DirectDrawCreate(nullptr, &m_Draw), DD_OK);
        g_Frames = 0;
    }
    void TearDown() override {
        m_Movie.reset();
        for (IDirectDrawSurface4* surface : m_Surfaces)
            surface->Release();
        m_Draw->Release();
        ResetDirectDrawStandIn();
        EXPECT_EQ(LiveDirectDrawObjects(), m_Baseline);
        for (const std::string& path : m_Files)
            std::filesystem::remove(path);
    }

    IDirectDrawSurface4* Surface(uint32_t width, uint32_t height, const DDPIXELFORMAT& format) {
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddpfPixelFormat = format;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        IDirectDrawSurface4* surface = nullptr;
        EXPECT_EQ(m_Draw->CreateSurface(&desc, &surface), DD_OK);
        if (surface) m_Surfaces.push_back(surface);
        return surface;
    }
    std::vector<uint32_t> Pixels32(IDirectDrawSurface4* surface) {
        DDSURFACEDESC2 desc;
        EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        std::vector<uint32_t> pixels(desc.dwWidth * desc.dwHeight);
        for (uint32_t y = 0; y < desc.dwHeight; ++y)
            std::memcpy(&pixels[y * desc.dwWidth], static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch,
                        desc.dwWidth * 4);
        surface->Unlock(nullptr);
        return pixels;
    }
    std::string File(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = TempPath(name);
        Save(path, bytes);
        m_Files.push_back(path);
        return path;
    }
    VeskMovie& Movie() {
        if (!m_Movie) {
            m_Movie = std::make_unique<VeskMovie>();
            EXPECT_EQ(m_Movie->Init(VESKMOVIE_VERSION, 0, nullptr, nullptr), 0);
        }
        return *m_Movie;
    }
    bool Ended() {
        return WaitFor([this] { return !m_Movie->Playing() && !m_Movie->Stopping(); });
    }

    IDirectDraw4* m_Draw = nullptr;
    std::vector<IDirectDrawSurface4*> m_Surfaces;
    std::vector<std::string> m_Files;
    std::unique_ptr<VeskMovie> m_Movie;
    std::size_t m_Baseline = 0;
};

const DDPIXELFORMAT kX8R8G8B8 = Rgb(32, 0xFF0000, 0xFF00, 0xFF);

TEST_F(VeskMovieTest, LifeCycleResultCodes) {
    VeskMovie movie;
    EXPECT_EQ(movie.Init(20103, 0, nullptr, nullptr), VESKMOVIE_ERR_VERSION);
    EXPECT_EQ(movie.SoundManager(), nullptr);
    EXPECT_EQ(movie.Init(VESKMOVIE_VERSION, 0, nullptr, nullptr), 0);
    EXPECT_EQ(movie.SetPixelFormat(32), VESKMOVIE_ERR_OPEN) << "no movie open";
    EXPECT_EQ(movie.Play(nullptr, VESKMOVIE_SURFACE, nullptr, 16), VESKMOVIE_ERR_READ) << "no movie open";
    movie.StopIfPlaying();
    movie.Stop();

    const std::string eight = File("p8.hnm", GreyMovie(16, 8, 3, 8));
    const std::string zero = File("p0.hnm", GreyMovie(16, 8, 3, 0));
    EXPECT_FLOAT_EQ(movie.FramesPerSecond(), 15.0f);
    ASSERT_EQ(movie.Open(eight.c_str(), 32), 0);
    EXPECT_EQ(movie.Width(), 16);
    EXPECT_EQ(movie.Height(), 8);
    EXPECT_FLOAT_EQ(movie.FramesPerSecond(), 25.0f);
    EXPECT_EQ(movie.Open(zero.c_str(), 32), VESKMOVIE_ERR_OPEN) << "second open";
    EXPECT_TRUE(movie.IsOpen());
    EXPECT_EQ(movie.SetPixelFormat(24), VESKMOVIE_ERR_FORMAT);
    EXPECT_EQ(movie.BytesPerPixel(), 4);
    movie.Stop();
    EXPECT_FALSE(movie.IsOpen());
    ASSERT_EQ(movie.Open(zero.c_str(), 16), 0);
    EXPECT_FLOAT_EQ(movie.FramesPerSecond(), 25.0f) << "period 0 keeps the rate";
    movie.Stop();

    EXPECT_EQ(movie.Open(TempPath("missing.hnm").c_str(), 32), VESKMOVIE_ERR_OPEN);
    std::vector<uint8_t> shortHeader = GreyMovie(16, 8, 1, 8);
    shortHeader.resize(40);
    EXPECT_EQ(movie.Open(File("short.hnm", shortHeader).c_str(), 32), VESKMOVIE_ERR_READ);
    EXPECT_FALSE(movie.IsOpen());

    // A 24-bit target is refused and the movie closed.
    ASSERT_EQ(movie.Open(eight.c_str(), 32), 0);
    EXPECT_EQ(movie.Play(Surface(16, 8, Rgb(24, 0xFF0000, 0xFF00, 0xFF)), VESKMOVIE_SURFACE, nullptr, 16),
              VESKMOVIE_ERR_FORMAT);
    EXPECT_FALSE(movie.IsOpen());
    EXPECT_FALSE(movie.Playing());
    // Any other output kind likewise.
    ASSERT_EQ(movie.Open(eight.c_str(), 32), 0);
    EXPECT_EQ(movie.Play(nullptr, 7, nullptr, 16), VESKMOVIE_ERR_FORMAT);
    EXPECT_FALSE(movie.IsOpen());
    // Volume on a silent movie.
    EXPECT_FALSE(movie.SetVolume(99));
    EXPECT_TRUE(movie.SetFrameCallback(nullptr, 0)) << "allowed while not playing";
}

TEST_F(VeskMovieTest, SilentMoviePresentsEveryFrameThenEndsByItself) {
    // 100 frames a second; a 32-bit surface taller than the movie, picture at (0, 4).
    const std::string path = File("grey.hnm", GreyMovie(16, 8, 12, 2));
    IDirectDrawSurface4* surface = Surface(16, 16, kX8R8G8B8);
    VeskMovie& movie = Movie();
    ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
    movie.SetPosition(0, 4);
    ASSERT_TRUE(movie.SetFrameCallback(CountFrame, 1));
    ASSERT_EQ(movie.Play(surface, VESKMOVIE_SURFACE, nullptr, 16), 0);
    EXPECT_FALSE(movie.SetFrameCallback(nullptr, 0)) << "refused while playing";
    EXPECT_EQ(movie.RingSize(), 12) << "ring cut to the frame count";
    EXPECT_EQ(movie.TimerPeriod(), 10);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(movie.PresentIndex(), 12);
    EXPECT_GE(g_Frames.load(), 12);
    EXPECT_FALSE(movie.IsOpen());
    const std::vector<uint32_t> pixels = Pixels32(surface);
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(pixels[y * 16 + 5], y >= 4 && y < 12 ? Grey32(10 + 11) : 0u) << "row " << y;

    // The next movie opens and plays after one that ended by itself; a ring of 16 on 5 frames
    // is one of 5.
    const std::string five = File("five.hnm", GreyMovie(16, 8, 5, 2));
    ASSERT_EQ(movie.Open(five.c_str(), 32), 0);
    ASSERT_EQ(movie.Play(surface, VESKMOVIE_SURFACE, nullptr, 16), 0);
    EXPECT_EQ(movie.RingSize(), 5);
    const int32_t count = movie.SlotSemaphoreCount();
    EXPECT_TRUE(count >= -1 && count <= 5) << count;
    ASSERT_TRUE(Ended());
    EXPECT_EQ(movie.PresentIndex(), 5);
}

// A surface its owner makes again while the movie plays (a window re-opened): each picture goes
// into the surface the access hands over under the owner's lock, never into one released since.
TEST_F(VeskMovieTest, SurfaceRemadeWhileThePlayerPresents) {
    const std::string path = File("remade.hnm", GreyMovie(16, 8, 400, 2)); // 100 frames a second
    std::mutex owner;
    IDirectDrawSurface4* current = Surface(16, 8, kX8R8G8B8);
    VeskMovie& movie = Movie();
    ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
    ASSERT_TRUE(movie.SetSurfaceAccess([&](const VeskMovie::SurfaceDraw& p_Draw) {
        std::lock_guard lock(owner);
        p_Draw(current);
    }));
    ASSERT_EQ(movie.Play(current, VESKMOVIE_SURFACE, nullptr, 16), 0);
    EXPECT_FALSE(movie.SetSurfaceAccess({})) << "refused while playing";
    const int32_t before = movie.PresentIndex();
    for (int round = 0; round < 200; ++round) {
        {
            std::lock_guard lock(owner);
            // The last one stays for the fixture to release.
            std::erase(m_Surfaces, current);
            current->Release();
            current = Surface(16, 8, kX8R8G8B8);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int32_t switched = movie.PresentIndex();
    ASSERT_TRUE(WaitFor([&] { return movie.PresentIndex() >= switched + 2; }))
        << "frames still presented after the switches";
    EXPECT_GT(switched, before) << "frames presented during the switches";
    movie.Stop();
    EXPECT_EQ(movie.StoppedAtFrame(), -1);
    // The last surface, made after the last picture began, holds a picture of the movie.
    const uint32_t pixel = Pixels32(current)[3 * 16 + 5];
    bool grey = false;
    for (int level = 10; level < 50; ++level)
        grey = grey || pixel == Grey32(level);
    EXPECT_TRUE(grey) << std::hex << pixel;
}

TEST_F(VeskMovieTest, MemoryTargetTakesExactlyThePicture) {
    const std::string path = File("mem.hnm", GreyMovie(320, 240, 3, 2));
    VeskMovie& movie = Movie();
    ASSERT_EQ(movie.Open(path.c_str(), 16), 0);
    std::vector<uint8_t> memory(153600 + 64, 0xEE);
    ASSERT_EQ(movie.Play(memory.data(), VESKMOVIE_MEMORY, nullptr, 16), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(movie.PresentIndex(), 3);
    EXPECT_NE(memory[0], 0xEE);
    EXPECT_NE(memory[153599], 0xEE);
    for (std::size_t i = 153600; i < memory.size(); ++i)
        ASSERT_EQ(memory[i], 0xEE) << i;
    EXPECT_EQ(movie.Play(nullptr, VESKMOVIE_MEMORY, nullptr, 16), VESKMOVIE_ERR_READ) << "closed by the end";
}

TEST_F(VeskMovieTest, TimerSkipsItsFirstTickAndFollowsTheRate) {
    // 15 frames a second: 66 ms, and nothing before the second tick.
    const std::string path = File("slow.hnm", GreyMovie(16, 8, 40, 0));
    IDirectDrawSurface4* surface = Surface(16, 8, kX8R8G8B8);
    VeskMovie& movie = Movie();
    ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
    ASSERT_TRUE(movie.SetFrameCallback(CountFrame, 1));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(movie.Play(surface, VESKMOVIE_SURFACE, nullptr, 16), 0);
    EXPECT_EQ(movie.TimerPeriod(), 66);
    ASSERT_TRUE(WaitFor([&] { return movie.PresentIndex() >= 1; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(130));
    movie.SetRate(25.0f);
    EXPECT_EQ(movie.TimerPeriod(), 40);
    EXPECT_TRUE(movie.TimerActive());
    movie.Stop();
    EXPECT_FALSE(movie.TimerActive());
    movie.SetRate(50.0f);
    EXPECT_EQ(movie.TimerPeriod(), 40) << "a stopped movie keeps no rate";
    EXPECT_FALSE(movie.TimerActive());
}

TEST_F(VeskMovieTest, DamagedMoviesEndInsteadOfHanging) {
    IDirectDrawSurface4* surface = Surface(16, 8, kX8R8G8B8);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int maxPresented;
        int32_t code; // the error code once ended, -1: not checked
    };
    // 100 frames promised, frame data ending after 40.
    std::vector<uint8_t> promised = GreyMovie(16, 8, 40, 1);
    promised[16] = 100;
    // Any value in the top byte of a frame header.
    std::vector<uint8_t> topByte = GreyMovie(16, 8, 4, 1);
    {
        std::size_t at = 64;
        for (int i = 0; i < 4; ++i) {
            const uint32_t size = topByte[at] | topByte[at + 1] << 8 | topByte[at + 2] << 16;
            topByte[at + 3] = static_cast<uint8_t>(0x11 * (i + 1));
            at += size;
        }
    }
    // A frame without a picture.
    HnmFileWriter noPicture(16, 8, 1);
    noPicture.AddFrame({Chunk("IX", FlatIntra(16, 8, 3))});
    noPicture.AddFrame({Chunk("zz", {1, 2, 3})});
    for (int i = 0; i < 20; ++i)
        noPicture.AddFrame({Chunk("IX", FlatIntra(16, 8, 3))});
    // A truncated frame in the middle.
    std::vector<uint8_t> truncated = GreyMovie(16, 8, 10, 1);
    truncated.resize(truncated.size() - 200);
    // A frame whose size reaches past the end of the file: refused before its memory is taken.
    std::vector<uint8_t> pastTheFile = GreyMovie(16, 8, 5, 1);
    {
        std::size_t at = 64;
        for (int i = 0; i < 2; ++i)
            at += pastTheFile[at] | pastTheFile[at + 1] << 8 | pastTheFile[at + 2] << 16;
        pastTheFile[at] = pastTheFile[at + 1] = pastTheFile[at + 2] = 0xFF;
    }
    // A frame whose chunk runs past its frame.
    HnmFileWriter overrun(16, 8, 1);
    overrun.AddFrame({Chunk("IX", FlatIntra(16, 8, 3))});
    std::vector<uint8_t> overrunBytes = overrun.Bytes();
    overrunBytes[68] = 0xF0;

    const Case cases[] = {
        {"data ends at 40", promised, 40, -1},
        {"top byte of frame headers", topByte, 4, -1},
        {"frame without picture", noPicture.Bytes(), 1, VESKMOVIE_ERR_NO_PICTURE},
        {"truncated", truncated, 10, -1},
        {"a frame longer than the file", pastTheFile, 2, -1},
        {"chunk past its frame", overrunBytes, 0, VESKMOVIE_ERR_NO_PICTURE},
    };
    for (const Case& c : cases) {
        VeskMovie& movie = Movie();
        ASSERT_EQ(movie.Open(File("damaged.hnm", c.bytes).c_str(), 32), 0) << c.what;
        ASSERT_EQ(movie.Play(surface, VESKMOVIE_SURFACE, nullptr, 16), 0) << c.what;
        ASSERT_TRUE(Ended()) << c.what;
        EXPECT_LE(movie.PresentIndex(), c.maxPresented) << c.what;
        if (std::string(c.what) == "top byte of frame headers") {
            EXPECT_EQ(movie.PresentIndex(), 4);
        }
        if (c.code >= 0) {
            EXPECT_EQ(movie.ErrorCode(), c.code) << c.what;
        }
        EXPECT_FALSE(movie.IsOpen()) << c.what;
    }

    // A movie of 0 frames returns at once.
    HnmFileWriter empty(16, 8, 1);
    VeskMovie& movie = Movie();
    ASSERT_EQ(movie.Open(File("empty.hnm", empty.Bytes()).c_str(), 32), 0);
    EXPECT_EQ(movie.Play(surface, VESKMOVIE_SURFACE, nullptr, 16), 0);
    EXPECT_FALSE(movie.Playing());
    EXPECT_FALSE(movie.IsOpen());
}

TEST_F(VeskMovieTest, HeadersTheFileCannotBackAreRefusedBeforeTheirPictures) {
    // Three frames of 16 x 8 whose header fields are overwritten: width, height, frame count.
    const std::vector<uint8_t> movie = GreyMovie(16, 8, 3, 2);
    const int capacity = static_cast<int>(movie.size() - 64) / 4; // frames of a bare 4-byte head
    const struct Case {
        const char* what;
        int width, height, frames;
        int32_t code;
    } cases[] = {
        {"as written", 16, 8, 3, VESKMOVIE_OK},
        {"the widest and tallest picture", 1024, 1024, 3, VESKMOVIE_OK},
        {"as many frames as the file holds bare heads", 16, 8, capacity, VESKMOVIE_OK},
        {"one frame more", 16, 8, capacity + 1, VESKMOVIE_ERR_READ},
        {"65535 frames", 16, 8, 65535, VESKMOVIE_ERR_READ},
        // Two pictures of 17 GB, or of 268 MB, were allocated (and one cleared) for these.
        {"65535 x 65535", 65535, 65535, 3, VESKMOVIE_ERR_READ},
        {"1024 x 65528", 1024, 65528, 3, VESKMOVIE_ERR_READ},
        {"1024 x 1032", 1024, 1032, 3, VESKMOVIE_ERR_READ},
        {"a width off the 8-pixel grid", 644, 8, 3, VESKMOVIE_ERR_READ},
        {"no height", 16, 0, 3, VESKMOVIE_ERR_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = movie;
        for (auto [at, value] : {std::pair{8, c.width}, {10, c.height}, {16, c.frames}}) {
            bytes[at] = static_cast<uint8_t>(value & 0xFF);
            bytes[at + 1] = static_cast<uint8_t>(value >> 8 & 0xFF);
        }
        VeskMovie& movie = Movie();
        EXPECT_EQ(movie.Open(File("header.hnm", bytes).c_str(), 32), c.code);
        EXPECT_EQ(movie.IsOpen(), c.code == VESKMOVIE_OK);
        movie.Stop();
    }
}

TEST_F(VeskMovieTest, LostSurfaceCopiesNothingButCountsTheFrame) {
    const std::string path = File("lost.hnm", GreyMovie(16, 8, 6, 1));
    IDirectDrawSurface4* surface = Surface(16, 8, kX8R8G8B8);
    VeskMovie& movie = Movie();
    ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
    FailDirectDrawCall(DDCall::Lock, DDERR_SURFACELOST, 0, 100);
    ASSERT_EQ(movie.Play(surface, VESKMOVIE_SURFACE, nullptr, 16), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(movie.PresentIndex(), 6);
    ResetDirectDrawStandIn();
    EXPECT_EQ(Pixels32(surface), std::vector<uint32_t>(16 * 8, 0));
}

TEST_F(VeskMovieTest, SoundFlagWithoutSoundChunkPlaysSilentlyOnTheTimer) {
    const std::string path = File("mute.hnm", GreyMovie(16, 8, 4, 1, true));
    IDirectDrawSurface4* surface = Surface(16, 8, kX8R8G8B8);
    VeskMovie& movie = Movie();
    ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
    EXPECT_TRUE(movie.HasAudio());
    ASSERT_EQ(movie.Play(surface, VESKMOVIE_SURFACE, nullptr, 16), 0);
    EXPECT_FALSE(movie.HasAudio());
    EXPECT_FALSE(movie.SetVolume(99));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(movie.PresentIndex(), 4);
}

// Stops at every phase, twice, and from two threads at once, on a fast movie with a small
// ring; each round must end with the player closed and every thread gone.
TEST_F(VeskMovieTest, StressStopsAtEveryPhaseFromTwoThreads) {
    const std::string path = File("stress.hnm", GreyMovie(16, 8, 30, 1));
    IDirectDrawSurface4* surface = Surface(16, 8, kX8R8G8B8);
    VeskMovie& movie = Movie();
    ASSERT_TRUE(movie.SetFrameCallback(CountFrame, 1));
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        ASSERT_EQ(movie.Open(path.c_str(), 32), 0) << round;
        const int phase = round % 5;
        if (phase == 0) {
            movie.Stop(); // before Play
            movie.Stop();
            EXPECT_FALSE(movie.IsOpen());
            continue;
        }
        std::atomic<bool> go{false};
        std::thread other([&] {
            while (!go.load())
                std::this_thread::yield();
            if (phase >= 2) std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
            movie.StopIfPlaying();
            movie.Stop();
        });
        if (phase == 1) go = true; // during the pre-roll
        const int32_t code = movie.Play(surface, VESKMOVIE_SURFACE, nullptr, 4);
        // Released before Play, the other thread may stop and close the movie before Play takes
        // it: Play then refuses the closed movie.
        EXPECT_TRUE(code == 0 || (phase == 1 && code == VESKMOVIE_ERR_READ)) << round << " " << code;
        go = true;
        if (phase == 3) movie.Stop();
        if (phase == 4) Ended(); // the end
        other.join();
        movie.Stop();
        EXPECT_FALSE(movie.Playing()) << round;
        EXPECT_FALSE(movie.Stopping()) << round;
        EXPECT_FALSE(movie.IsOpen()) << round;
        EXPECT_FALSE(movie.TimerActive()) << round;
        EXPECT_EQ(movie.SlotSemaphoreCount(), -1) << round;
    }
}

// Movies with sound on the hand-driven mixer: each block of sound that has played presents the
// next frame, and the PCM the player hands over is the movie's soundtrack.
class VeskMovieSoundTest : public VeskMovieTest {
protected:
    void SetUp() override {
        VeskMovieTest::SetUp();
        ResetDirectSoundStandIn();
        SetDirectSoundHandMixing(true);
        m_Sound = std::make_unique<CSoundManager>();
        ASSERT_TRUE(m_Sound->Init(SMX_LIBVERSION, 0));
    }
    void TearDown() override {
        m_Movie.reset();
        m_Sound.reset();
        ResetDirectSoundStandIn();
        VeskMovieTest::TearDown();
    }
    void OpenDevice() {
        ASSERT_TRUE(m_Sound->SelectDevice(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000)),
                                          m_Sound->GetDevice(0), SMX_DEVICE_2D));
    }
    VeskMovie& SoundMovie() {
        m_Movie = std::make_unique<VeskMovie>();
        EXPECT_EQ(m_Movie->Init(VESKMOVIE_VERSION, 0, m_Sound.get(), nullptr), 0);
        return *m_Movie;
    }
    // The stream's staleness check reads the clock: it moves only when told.
    testing_support::ManualClock m_Clock;
    std::unique_ptr<CSoundManager> m_Sound;
};

// A tone that changes with every frame of sound, stereo or mono.
std::vector<int16_t> Soundtrack(std::size_t frames, bool stereo) {
    std::vector<int16_t> samples;
    for (std::size_t i = 0; i < frames; ++i) {
        const int16_t v = static_cast<int16_t>(6000.0 * std::sin(i * (0.05 + (i / 882) * 0.01)));
        samples.push_back(v);
        if (stereo) samples.push_back(static_cast<int16_t>(-v / 2));
    }
    return samples;
}

std::vector<uint8_t> SoundMovieBytes(int period, const std::vector<std::vector<uint8_t>>& sound) {
    HnmFileWriter file(16, 8, period, true);
    const int frames = static_cast<int>(sound.size());
    for (int i = 0; i < frames; ++i)
        file.AddFrame({Chunk("IX", FlatIntra(16, 8, 10 + i % 40)), Chunk("AA", sound[i])});
    std::vector<uint8_t> bytes = file.Bytes();
    bytes.insert(bytes.end(), 4, 0);
    return bytes;
}

// The reference: a movie's sound chunks joined into one file and decoded whole.
std::vector<int16_t> DecodedSoundtrack(const std::vector<std::vector<uint8_t>>& sound, std::size_t samples) {
    std::vector<uint8_t> image;
    for (const auto& chunk : sound)
        image.insert(image.end(), chunk.begin(), chunk.end());
    std::vector<int16_t> reference(samples);
    EXPECT_EQ(Adpcm_DecodeFile(image.data(), image.size(), reference.data()), 0);
    return reference;
}

TEST_F(VeskMovieSoundTest, SoundClocksEveryFrameAndCarriesTheSoundtrack) {
    OpenDevice();
    constexpr int kFrames = 40, kPerFrame = 882; // 25 frames a second at 22050 Hz
    const std::vector<int16_t> track = Soundtrack((kFrames + 31) * kPerFrame, true);
    const auto sound = HnmSoundChunks(track, true, 22050, kPerFrame, kFrames);
    const std::string path = File("sound.hnm", SoundMovieBytes(8, sound));
    IDirectDrawSurface4* surface = Surface(16, 8, kX8R8G8B8);
    VeskMovie& movie = SoundMovie();
    ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
    ASSERT_TRUE(movie.SetFrameCallback(CountFrame, 1));
    ASSERT_EQ(movie.Play(surface, VESKMOVIE_SURFACE, nullptr, 16), 0);
    EXPECT_EQ(g_Frames.load(), 1) << "frame 0 with the first fill, on this thread";
    EXPECT_EQ(movie.PresentIndex(), 1);
    EXPECT_EQ(movie.PcmBytesPerFrame(), 4 * kPerFrame);
    EXPECT_FALSE(movie.TimerActive());
    ASSERT_NE(movie.Stream(), nullptr);
    EXPECT_TRUE(movie.SetVolume(99));
    EXPECT_FALSE(movie.SetVolume(100));
    m_Sound->SetStreamVolume(movie.Stream(), 100);

    const std::vector<int16_t> reference = DecodedSoundtrack(sound, track.size());

    // Mixing stops once the last frame is shown: a block asked for after it finds no frame,
    // yet still calls the frame callback, and the reader may take a while to end the movie.
    std::vector<int16_t> mixed;
    for (int half = 1; movie.PresentIndex() < kFrames && half < 2 * (kFrames + 2); ++half) {
        std::vector<int16_t> part(kPerFrame); // half a block of stereo frames
        MixDirectSound(part);
        mixed.insert(mixed.end(), part.begin(), part.end());
        ASSERT_TRUE(WaitFor([&] { return !movie.Playing() || movie.PresentIndex() >= 1 + (half - 1) / 2; }))
            << "half block " << half;
    }
    ASSERT_TRUE(Ended());
    EXPECT_EQ(movie.PresentIndex(), kFrames);
    EXPECT_EQ(g_Frames.load(), kFrames);
    ASSERT_GE(mixed.size(), static_cast<std::size_t>(2 * 39 * kPerFrame));
    for (std::size_t i = 0; i < 2u * 39 * kPerFrame; ++i)
        ASSERT_EQ(mixed[i], reference[i]) << "sample " << i;
}

TEST_F(VeskMovieSoundTest, SoundSetUpCases) {
    // A first chunk of 32 + 32 x 735 bytes: 2940 PCM bytes a frame (mono, 1470 samples).
    OpenDevice();
    {
        const std::string path =
            File("mono.hnm",
                 SoundMovieBytes(0, HnmSoundChunks(Soundtrack(34 * 1470, false), false, 22050, 1470, 3)));
        VeskMovie& movie = SoundMovie();
        ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
        ASSERT_EQ(movie.Play(Surface(16, 8, kX8R8G8B8), VESKMOVIE_SURFACE, nullptr, 16), 0);
        EXPECT_EQ(movie.PcmBytesPerFrame(), 2940);
        ASSERT_NE(movie.Stream(), nullptr);
        EXPECT_EQ(movie.Stream()->blockCount, 32);
        EXPECT_EQ(movie.Stream()->blockSize, 2940);
        EXPECT_EQ(movie.Stream()->total, 2940 * (3 + 32));
        movie.Stop();
    }
}

TEST_F(VeskMovieSoundTest, NoSoundDeviceMeansASilentMovieOnTheTimer) {
    const std::string path = File(
        "nodev.hnm", SoundMovieBytes(1, HnmSoundChunks(Soundtrack(35 * 110, true), true, 22050, 110, 4)));
    VeskMovie& movie = SoundMovie();
    ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
    ASSERT_EQ(movie.Play(Surface(16, 8, kX8R8G8B8), VESKMOVIE_SURFACE, nullptr, 16), 0);
    EXPECT_FALSE(movie.HasAudio());
    EXPECT_TRUE(movie.TimerActive());
    ASSERT_TRUE(Ended());
    EXPECT_EQ(movie.PresentIndex(), 4);
}

// Output kind 1: a DIB section of the movie's size while the display runs at that size.
TEST_F(VeskMovieTest, DibTargetTakesFormat15AndChangesTheDisplayOnlyWhileItCan) {
    ResetDisplaySettings();
    const int desktopWidth = GetSystemMetrics(SM_CXSCREEN);
    const std::string path = File("dib.hnm", GreyMovie(16, 8, 6, 2));
    VeskMovie& movie = Movie();
    ASSERT_EQ(movie.Open(path.c_str(), 16), 0);
    ASSERT_EQ(movie.Play(nullptr, VESKMOVIE_DIB, nullptr, 16), 0);
    EXPECT_EQ(movie.PixelFormat(), 15) << "a 16-bit DIB is 5-5-5";
    EXPECT_EQ(LiveDibSections(), 1);
    EXPECT_FALSE(movie.DisplayChangeFailed());
    ASSERT_TRUE(Ended());
    EXPECT_EQ(movie.PresentIndex(), 6);
    EXPECT_EQ(LiveDibSections(), 0) << "the stop deletes the bitmap";
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), desktopWidth) << "the stop restores the screen size";
    EXPECT_EQ(DisplaySettingsChanges(), 2);

    // A change that fails: the movie plays in the current mode and no later movie tries again.
    FailDisplaySettingsChanges(DISP_CHANGE_FAILED);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
        ASSERT_EQ(movie.Play(nullptr, VESKMOVIE_DIB, nullptr, 16), 0) << round;
        EXPECT_EQ(movie.PixelFormat(), 32);
        EXPECT_TRUE(movie.DisplayChangeFailed());
        ASSERT_TRUE(Ended());
        EXPECT_EQ(movie.PresentIndex(), 6);
        EXPECT_EQ(DisplaySettingsChanges(), 3) << round;
    }
    // No DIB section: code 8 and the movie closed.
    FailDibSections(1);
    ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
    EXPECT_EQ(movie.Play(nullptr, VESKMOVIE_DIB, nullptr, 16), VESKMOVIE_ERR_DIB);
    EXPECT_FALSE(movie.IsOpen());
    ResetDisplaySettings();
}

// What VeskMovie::Init can create for itself: the utility library (with its version warning)
// and a sound manager of its own, which must open its device for a movie with sound.
TEST_F(VeskMovieTest, OwnedServices) {
    ClearRecordedMessageBoxes();
    VeskMovie movie;
    ASSERT_EQ(movie.Init(VESKMOVIE_VERSION, 2, nullptr, nullptr), 0);
    ASSERT_NE(movie.DisplayLibrary(), nullptr);
    EXPECT_FALSE(movie.DisplayLibrary()->Devices().empty());
    const auto boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "WARNING...");
    EXPECT_NE(boxes[0].text.find("version 102017\nand LIBRARY indicates version 102027"), std::string::npos);
    EXPECT_EQ(movie.SoundManager(), nullptr);
    movie.Release();
    EXPECT_EQ(movie.DisplayLibrary(), nullptr);

    ResetDirectSoundStandIn();
    SetDirectSoundHandMixing(true);
    ASSERT_EQ(movie.Init(VESKMOVIE_VERSION, 1, nullptr, nullptr), 0);
    ASSERT_NE(movie.SoundManager(), nullptr);
    FailDirectSoundCall(DSCall::DirectSoundCreate, DSERR_NODRIVER, 0, 100);
    const std::string path = File(
        "owned.hnm", SoundMovieBytes(8, HnmSoundChunks(Soundtrack(40 * 110, true), true, 22050, 110, 4)));
    ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
    EXPECT_EQ(movie.Play(Surface(16, 8, kX8R8G8B8), VESKMOVIE_SURFACE, nullptr, 16), VESKMOVIE_ERR_STREAM);
    EXPECT_FALSE(movie.IsOpen());
    movie.Release();
    EXPECT_EQ(movie.SoundManager(), nullptr);
    ResetDirectSoundStandIn();
}

// Without a sound manager the sound goes to the wave-output device: each buffer it finishes
// presents the next frame and carries that frame's sound back.
class VeskMovieWaveTest : public VeskMovieTest {
protected:
    void SetUp() override {
        VeskMovieTest::SetUp();
        ResetDirectSoundStandIn();
        ResetWaveOutStandIn();
        SetDirectSoundHandMixing(true);
    }
    void TearDown() override {
        m_Movie.reset();
        EXPECT_EQ(LiveWaveOutDevices(), 0);
        ResetWaveOutStandIn();
        ResetDirectSoundStandIn();
        VeskMovieTest::TearDown();
    }
};

TEST_F(VeskMovieWaveTest, SoundClocksEveryFrameAndCarriesTheSoundtrack) {
    constexpr int kFrames = 40, kPerFrame = 882;
    const std::vector<int16_t> track = Soundtrack((kFrames + 31) * kPerFrame, true);
    const auto sound = HnmSoundChunks(track, true, 22050, kPerFrame, kFrames);
    const std::string path = File("wave.hnm", SoundMovieBytes(8, sound));
    VeskMovie& movie = Movie();
    ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
    ASSERT_TRUE(movie.SetFrameCallback(CountFrame, 1));
    ASSERT_EQ(movie.Play(Surface(16, 8, kX8R8G8B8), VESKMOVIE_SURFACE, nullptr, 16), 0);
    ASSERT_NE(movie.WaveOut(), nullptr);
    EXPECT_FALSE(movie.TimerActive());
    EXPECT_EQ(movie.PresentIndex(), 1);
    EXPECT_EQ(g_Frames.load(), 0) << "frame 0 is shown without the callback";

    // Rate 1.5 times the movie's own is 0x18000; volume 99 is 0xFD4D on each side, 0 silence.
    uint32_t value = 0;
    movie.SetRate(37.5f);
    ASSERT_EQ(waveOutGetPlaybackRate(movie.WaveOut(), &value), MMSYSERR_NOERROR);
    EXPECT_EQ(value, 0x18000u);
    movie.SetRate(25.0f);
    ASSERT_EQ(waveOutGetPlaybackRate(movie.WaveOut(), &value), MMSYSERR_NOERROR);
    EXPECT_EQ(value, 0x10000u);
    for (const auto& [volume, expected] : {std::pair{99, 0xFD4DFD4Du}, {0, 0u}}) {
        EXPECT_TRUE(movie.SetVolume(volume));
        ASSERT_EQ(waveOutGetVolume(movie.WaveOut(), &value), MMSYSERR_NOERROR);
        EXPECT_EQ(value, expected) << volume;
    }
    EXPECT_FALSE(movie.SetVolume(100));
    ASSERT_EQ(waveOutSetVolume(movie.WaveOut(), 0xFFFFFFFF), MMSYSERR_NOERROR);

    const std::vector<int16_t> reference = DecodedSoundtrack(sound, track.size());

    // Mixing stops once the last frame is shown (see the stream's test).
    std::vector<int16_t> mixed;
    for (int block = 1; movie.PresentIndex() < kFrames && block < kFrames + 2; ++block) {
        std::vector<int16_t> part(2 * kPerFrame);
        MixDirectSound(part);
        mixed.insert(mixed.end(), part.begin(), part.end());
        ASSERT_TRUE(WaitFor([&] { return !movie.Playing() || movie.PresentIndex() >= 1 + block; }))
            << "block " << block;
    }
    ASSERT_TRUE(Ended());
    EXPECT_EQ(movie.PresentIndex(), kFrames);
    EXPECT_EQ(g_Frames.load(), kFrames - 1);
    EXPECT_EQ(movie.WaveOut(), nullptr);
    ASSERT_EQ(mixed.size(), static_cast<std::size_t>(2 * 39 * kPerFrame));
    for (std::size_t i = 0; i < mixed.size(); ++i)
        ASSERT_EQ(mixed[i], reference[i]) << "sample " << i;
}

TEST_F(VeskMovieWaveTest, DeviceFailures) {
    const std::string path =
        File("wavefail.hnm",
             SoundMovieBytes(2, HnmSoundChunks(Soundtrack(40 * 110, false), false, 22050, 110, 6)));
    // No device: the movie plays silently on the timer and Play says 13.
    VeskMovie& movie = Movie();
    FailWaveOutCall(WaveCall::Open, MMSYSERR_NODRIVER);
    ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
    EXPECT_EQ(movie.Play(Surface(16, 8, kX8R8G8B8), VESKMOVIE_SURFACE, nullptr, 16), VESKMOVIE_ERR_WAVE);
    EXPECT_FALSE(movie.HasAudio());
    EXPECT_TRUE(movie.TimerActive());
    ASSERT_TRUE(Ended());
    EXPECT_EQ(movie.PresentIndex(), 6);
    // A buffer that cannot be prepared: code 1 and the movie closed.
    FailWaveOutCall(WaveCall::PrepareHeader, MMSYSERR_NOMEM);
    ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
    EXPECT_EQ(movie.Play(Surface(16, 8, kX8R8G8B8), VESKMOVIE_SURFACE, nullptr, 16), VESKMOVIE_ERR_MEMORY);
    EXPECT_FALSE(movie.IsOpen());
    EXPECT_EQ(movie.WaveOut(), nullptr);
    // A write that fails: Play says 13; the caller stops the movie.
    FailWaveOutCall(WaveCall::Write, MMSYSERR_ERROR);
    ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
    EXPECT_EQ(movie.Play(Surface(16, 8, kX8R8G8B8), VESKMOVIE_SURFACE, nullptr, 16), VESKMOVIE_ERR_WAVE);
    movie.StopIfPlaying();
    EXPECT_FALSE(movie.IsOpen());
    EXPECT_EQ(movie.WaveOut(), nullptr);
}

// Stops at every phase of a movie with wave output, from the caller and a second thread.
TEST_F(VeskMovieWaveTest, StressStopsFromTwoThreads) {
    const std::string path =
        File("wavestress.hnm",
             SoundMovieBytes(2, HnmSoundChunks(Soundtrack(60 * 110, true), true, 22050, 110, 20)));
    std::atomic<bool> mixing{true};
    std::thread mixer([&] {
        std::vector<int16_t> part(2 * 64);
        while (mixing.load())
            MixDirectSound(part);
    });
    for (int round = 0; round < 40; ++round) {
        VeskMovie& movie = Movie();
        ASSERT_EQ(movie.Open(path.c_str(), 32), 0);
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(round * 97 % 4000));
            movie.StopIfPlaying();
        });
        const int32_t code = movie.Play(Surface(16, 8, kX8R8G8B8), VESKMOVIE_SURFACE, nullptr, 4);
        EXPECT_TRUE(code == 0) << round << " " << code;
        if (round % 2) movie.Stop();
        other.join();
        movie.Stop();
        EXPECT_FALSE(movie.Playing()) << round;
        EXPECT_EQ(movie.WaveOut(), nullptr) << round;
    }
    mixing = false;
    mixer.join();
}

// The demo's movies as the game plays them, through the sound library's stream and through wave
// output, decoded at 16 and 32 bits: Play, then SetRate(15) as the cinematics mode asks for
// every 15-frame movie. Each tone of the soundtrack comes out of the mixer at its own frequency.
struct DemoMovieCase {
    const char* name;
    bool soundLibrary;
    int bits;
};
void PrintTo(const DemoMovieCase& p_Case, std::ostream* p_Out) {
    *p_Out << p_Case.name;
}

class VeskMovieDemoToneTest : public VeskMovieTest, public ::testing::WithParamInterface<DemoMovieCase> {
protected:
    void SetUp() override {
        VeskMovieTest::SetUp();
        ResetDirectSoundStandIn();
        ResetWaveOutStandIn();
        SetDirectSoundHandMixing(true);
        if (GetParam().soundLibrary) {
            m_Sound = std::make_unique<CSoundManager>();
            ASSERT_TRUE(m_Sound->Init(SMX_LIBVERSION, 0));
            ASSERT_TRUE(m_Sound->SelectDevice(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000)),
                                              m_Sound->GetDevice(0), SMX_DEVICE_2D));
        }
    }
    void TearDown() override {
        m_Movie.reset();
        m_Sound.reset();
        ResetWaveOutStandIn();
        ResetDirectSoundStandIn();
        VeskMovieTest::TearDown();
    }

    // Plays the movie to its end and answers the left channel of everything mixed meanwhile.
    std::vector<double> PlayAndMix(const std::string& p_Path, int p_Width, int p_Height) {
        m_Movie = std::make_unique<VeskMovie>();
        EXPECT_EQ(m_Movie->Init(VESKMOVIE_VERSION, 0, m_Sound.get(), nullptr), 0);
        VeskMovie& movie = *m_Movie;
        const DDPIXELFORMAT format = GetParam().bits == 16 ? Rgb(16, 0xF800, 0x7E0, 0x1F) : kX8R8G8B8;
        EXPECT_EQ(movie.Open(p_Path.c_str(), GetParam().bits), 0);
        EXPECT_EQ(movie.Play(Surface(p_Width, p_Height, format), VESKMOVIE_SURFACE, nullptr, 16), 0);
        movie.SetRate(15.0f);
        EXPECT_TRUE(GetParam().soundLibrary ? movie.Stream() != nullptr : movie.WaveOut() != nullptr);
        if (movie.Stream()) m_Sound->SetStreamVolume(movie.Stream(), 100);
        if (movie.WaveOut()) waveOutSetVolume(movie.WaveOut(), 0xFFFFFFFF);
        const int frames = movie.FrameCount();
        const std::size_t block = static_cast<std::size_t>(movie.PcmBytesPerFrame() / 2);
        std::vector<double> mono;
        std::vector<int16_t> part(2 * 256);
        // A frame is shown for each block the mixer has taken; the sound of a block is decoded
        // 31 blocks ahead, so the wait only keeps the presenting thread within reach.
        while (movie.Playing() && mono.size() < 2 * static_cast<std::size_t>(frames + 32) * block) {
            MixDirectSound(part);
            for (std::size_t i = 0; i < part.size(); i += 2)
                mono.push_back(part[i]);
            const auto due = static_cast<int32_t>(0.9 * static_cast<double>(mono.size()) / block);
            EXPECT_TRUE(
                WaitFor([&] { return !movie.Playing() || movie.PresentIndex() >= std::min(due, frames); }));
        }
        EXPECT_TRUE(Ended());
        EXPECT_EQ(movie.PresentIndex(), frames);
        return mono;
    }

    std::unique_ptr<CSoundManager> m_Sound;
};

// The intro and the cinematic are tests of their own: each codes its movie and plays it through,
// which the thread sanitizer's build makes long.
TEST_P(VeskMovieDemoToneTest, TheIntroSoundsAtItsOwnPitch) {
    const std::vector<uint8_t> intro = tools::DemoIntroMovie();
    const std::vector<double> introMono =
        PlayAndMix(File("demo_intro.hnm", intro), tools::DemoIntroWidth, tools::DemoIntroHeight);
    // The wave device hands its last block back on its own thread: the movie may end a frame
    // before the mixer has taken all of it, as the cinematic's test allows too.
    ASSERT_GE(introMono.size(), static_cast<std::size_t>(kMixRate * (tools::DemoIntroSeconds - 0.2)));
    // The middle half of each second: a flat or sharp play drifts by less than that.
    for (int second = 0; second < tools::DemoIntroSeconds; ++second) {
        const double want = tools::DemoIntroHertz(second);
        const auto from = static_cast<std::size_t>((second + 0.25) * kMixRate);
        const double heard = testing_support::PeakHertz(introMono, from, from + kMixRate / 2, want);
        EXPECT_NEAR(heard / want, 1.0, 0.005)
            << "intro, second " << second << ": " << heard << " Hz for " << want;
    }
}

TEST_P(VeskMovieDemoToneTest, TheCinematicSoundsAtItsOwnPitch) {
    const std::vector<uint8_t> cinematic = tools::DemoCinematicMovie();
    const std::vector<double> cinematicMono = PlayAndMix(File("demo_cine.hnm", cinematic), 640, 360);
    const double seconds = static_cast<double>(tools::DemoCinematicFrames) / tools::DemoMovieFps;
    ASSERT_GE(cinematicMono.size(), static_cast<std::size_t>(kMixRate * (seconds - 0.2)));
    const double heard = testing_support::PeakHertz(cinematicMono, kMixRate / 4,
                                                    static_cast<std::size_t>(kMixRate * (seconds - 0.5)),
                                                    tools::DemoCinematicHertz);
    EXPECT_NEAR(heard / tools::DemoCinematicHertz, 1.0, 0.005) << "cinematic: " << heard << " Hz";
}

INSTANTIATE_TEST_SUITE_P(
    PlayersAndDepths, VeskMovieDemoToneTest,
    ::testing::Values(DemoMovieCase{"stream16", true, 16}, DemoMovieCase{"stream32", true, 32},
                      DemoMovieCase{"wave16", false, 16}, DemoMovieCase{"wave32", false, 32}),
    [](const ::testing::TestParamInfo<DemoMovieCase>& p_Info) { return p_Info.param.name; });

} // namespace

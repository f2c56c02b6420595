// Streams and position notifications: the sample fallback, rings of whole and partial length,
// looping from the restart position, the end moved off a block end, re-anchoring, closing while
// a refill is held, failures, notifications on any buffer, and the PCM of an APC file streamed
// through the ring.
#include "tests/media/sound/sound_fixture.h"

#include "media/sound/apc_codec.h"
#include "platform/dsound.h"
#include "platform/dsound_testing.h"
#include "platform/sync_testing.h"
#include "tests/support/manual_clock.h"
#include "tools/writers/apc_writer.h"

#include <cmath>
#include <thread>

using namespace platform;
using namespace sound_testing;

namespace {

constexpr std::int32_t kBlocks = 4, kBlockSize = 1024, kRing = kBlocks * kBlockSize; // 1024 frames
constexpr std::uint32_t kManagerBlocks = SMX_STREAM_MANAGER_BLOCKS;

class StreamTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        Open(SMX_DEVICE_2D);
        ASSERT_TRUE(m_Manager->SetStreamBlocks(kBlocks, kBlockSize));
    }
    void TearDown() override {
        if (m_Stream) {
            EXPECT_TRUE(m_Manager->CloseStream(m_Stream));
        }
        SoundFixture::TearDown();
    }

    bool OpenStream(std::uint32_t p_Flags, MemorySource& p_Source) {
        m_Cursor = 0;
        return m_Manager->OpenStream("music", p_Flags, &m_Stream, MemorySource::Info, MemorySource::Load,
                                     MemorySource::Seek, MemorySource::Close, &p_Source);
    }

    // The positions of the stream's ring, or none once its thread has ended.
    std::vector<std::int32_t> Offsets() {
        CriticalSectionLock lock(*m_Manager->GetCriticalSection());
        const auto& state = m_Stream->ring->notifications;
        return state ? state->offsets : std::vector<std::int32_t>{};
    }

    // Mixes in steps of an eighth of the ring, each time letting the stream's thread handle every
    // position the cursor reached.
    std::vector<std::int16_t> Play(std::size_t p_Frames) {
        std::vector<std::int16_t> out;
        for (std::size_t done = 0; done < p_Frames; done += 128) {
            const auto part = Mix(128);
            out.insert(out.end(), part.begin(), part.end());
            m_Cursor += 128 * 4;
            EXPECT_TRUE(WaitFor([this] { return CaughtUp(); })) << "at " << m_Cursor;
        }
        return out;
    }

    // The thread awaits the first position the cursor has not reached, or has ended.
    bool CaughtUp() {
        if (!m_Stream->ring) return true;
        CriticalSectionLock lock(*m_Manager->GetCriticalSection());
        const auto& state = m_Stream->ring->notifications;
        if (!state || state->count == 0) return true;
        std::int64_t reached = 0;
        for (const std::int32_t offset : state->offsets)
            if (offset <= m_Cursor) reached += (m_Cursor - offset) / kRing + 1;
        return state->current == reached % state->count;
    }

    testing_support::ManualClock m_Clock;
    MemorySource m_Source; // outlives the stream TearDown closes
    SMXStream* m_Stream = nullptr;
    std::int64_t m_Cursor = 0; // bytes mixed from the ring since it started
};

// The frames mixed, as a copy of p_Data's frames (or silence past p_Frames of them) from p_From.
void ExpectFrames(const std::vector<std::int16_t>& p_Out, const std::vector<std::int16_t>& p_Data,
                  std::size_t p_From, std::size_t p_Count, bool p_Loop, const char* p_What) {
    const std::size_t frames = p_Data.size() / 2;
    for (std::size_t i = p_From; i < p_From + p_Count; ++i) {
        const bool silent = !p_Loop && i >= frames;
        const std::size_t at = p_Loop ? i % frames : i;
        const std::int16_t left = silent ? 0 : p_Data[2 * at], right = silent ? 0 : p_Data[2 * at + 1];
        if (p_Out[2 * i] != left || p_Out[2 * i + 1] != right) {
            ADD_FAILURE() << p_What << ": frame " << i << " is " << p_Out[2 * i] << "/" << p_Out[2 * i + 1]
                          << ", not " << left << "/" << right;
            return;
        }
    }
}

TEST_F(StreamTest, ASoundShorterThanTheRingPlaysAsASample) {
    MemorySource source;
    source.samples = Numbered(1000);
    ASSERT_TRUE(OpenStream(kManagerBlocks, source));
    ASSERT_NE(m_Stream->sample, nullptr);
    EXPECT_EQ(m_Stream->ring, nullptr);
    EXPECT_TRUE(m_Manager->IsStreamPlaying(m_Stream));
    ExpectFrames(Mix(1100), source.samples, 0, 1100, false, "sample");
    EXPECT_FALSE(m_Manager->IsStreamPlaying(m_Stream));
    const int closes = source.closes;
    EXPECT_EQ(closes, 2) << "once for the stream, once after the sample's load";
    EXPECT_TRUE(m_Manager->CloseStream(m_Stream));
    m_Stream = nullptr;
    EXPECT_EQ(source.closes, closes) << "no second close";
}

TEST_F(StreamTest, RingsOfWholeAndPartialLengthPlayTheirDataThenStop) {
    struct Case {
        const char* what;
        std::size_t frames;
        std::int32_t end;    // the end position
        std::int32_t passes; // passes left once the start is handled
        std::size_t mixed;   // frames mixed
    };
    const Case cases[] = {
        // An end at 0 is reached as the ring starts: one pass is gone at once.
        {"one ring", 1024, 0, 0, 2048},
        {"one and a half rings", 1536, 2048, 1, 3072},
        {"two rings", 2048, 0, 1, 3072},
        // The data ends a frame before the first block's end: the end moves one frame earlier.
        {"end shares the frame of a block end", 1279, 1016, 1, 2560},
    };
    for (const Case& c : cases) {
        MemorySource source;
        source.samples = Numbered(c.frames);
        ASSERT_TRUE(OpenStream(kManagerBlocks, source)) << c.what;
        ASSERT_NE(m_Stream->ring, nullptr) << c.what;
        ASSERT_TRUE(WaitFor([this] { return CaughtUp(); })) << c.what;
        {
            CriticalSectionLock lock(*m_Manager->GetCriticalSection());
            EXPECT_EQ(m_Stream->passesLeft, c.passes) << c.what;
        }
        const auto offsets = Offsets();
        EXPECT_EQ(std::count(offsets.begin(), offsets.end(), c.end), 1) << c.what;
        EXPECT_EQ(offsets.size(), 5u) << c.what;
        const auto out = Play(c.mixed);
        ExpectFrames(out, source.samples, 0, c.mixed, false, c.what);
        EXPECT_FALSE(m_Manager->IsStreamPlaying(m_Stream)) << c.what;
        EXPECT_TRUE(m_Manager->CloseStream(m_Stream)) << c.what;
        m_Stream = nullptr;
        EXPECT_EQ(source.closes, 1) << c.what;
    }
}

TEST_F(StreamTest, ALoopingStreamGoesOnFromItsRestartPosition) {
    MemorySource& source = m_Source;
    source.samples = Numbered(1536);
    ASSERT_TRUE(OpenStream(kManagerBlocks | SMX_STREAM_LOOP, source));
    EXPECT_EQ(m_Stream->restart, 32);
    EXPECT_TRUE(m_Stream->flags & SMX_STREAM_LOOPING);
    const auto out = Play(5120);
    ExpectFrames(out, source.samples, 0, 5120, true, "looping");
    EXPECT_TRUE(m_Manager->IsStreamPlaying(m_Stream));
    std::lock_guard lock(source.mutex);
    EXPECT_NE(std::find(source.log.begin(), source.log.end(), "seek 32"), source.log.end());
}

TEST_F(StreamTest, APCFileStreamedThroughTheRingGivesItsDecodedPCM) {
    ASSERT_EQ(Adpcm_Init(ADPCM_LIB_VERSION), 0);
    std::vector<std::int16_t> sweep;
    for (int i = 0; i < 2500; ++i) {
        const double t = i / 22050.0;
        sweep.push_back(static_cast<std::int16_t>(12000 * std::cos(2 * 3.14159265 * (200 + 2000 * t) * t)));
        sweep.push_back(static_cast<std::int16_t>(9000 * std::sin(2 * 3.14159265 * 300 * t)));
    }
    // An APC source as the game's music callbacks build it: header, then block after block.
    struct ApcSource {
        std::vector<std::uint8_t> file;
        AdpcmStream decoder{};
        std::size_t read = ApcHeaderSize;
        static int Info(const char*, std::int32_t* p_Bytes, std::int32_t* p_Rate, std::int32_t* p_Bits,
                        std::int32_t* p_Channels, void* p_User) {
            auto& s = *static_cast<ApcSource*>(p_User);
            std::int32_t stereo = 0;
            if (Adpcm_GetPcmSize(s.file.data(), p_Bytes, p_Rate, &stereo) != 0) return 0;
            *p_Bits = 16;
            *p_Channels = stereo ? 2 : 1;
            return Adpcm_InitDecode(s.file.data(), &s.decoder) == 0;
        }
        static int Load(void* p_Destination, std::int32_t p_Bytes, void* p_User) {
            auto& s = *static_cast<ApcSource*>(p_User);
            const std::size_t take =
                std::min<std::size_t>(static_cast<std::size_t>(p_Bytes) / 4, s.file.size() - s.read);
            s.decoder.input = s.file.data() + s.read;
            s.decoder.inputEnd = s.decoder.input + take;
            s.read += take;
            auto* out = static_cast<std::int16_t*>(p_Destination);
            std::int32_t shortfall = 0;
            return Adpcm_Decode(&out, &s.decoder, p_Bytes / 4, &shortfall) == 0 && shortfall == 0;
        }
        static std::int32_t Seek(std::int32_t, std::int32_t, void* p_User) {
            return static_cast<std::int32_t>(static_cast<ApcSource*>(p_User)->read);
        }
        static void Close(void*) {}
    } source;
    source.file = ApcEncodeFile(sweep, true, 22050);
    std::vector<std::int16_t> decoded(sweep.size());
    ASSERT_EQ(Adpcm_DecodeFile(source.file.data(), source.file.size(), decoded.data()), 0);

    ASSERT_TRUE(m_Manager->OpenStream("sweep.apc", kManagerBlocks, &m_Stream, ApcSource::Info,
                                      ApcSource::Load, ApcSource::Seek, ApcSource::Close, &source));
    const auto out = Play(3584);
    ExpectFrames(out, decoded, 0, 3584, false, "APC stream");
    EXPECT_TRUE(m_Manager->CloseStream(m_Stream));
    m_Stream = nullptr;
    Adpcm_Reset();
}

TEST_F(StreamTest, AThreadMoreThanARingBehindReanchorsAtTheBlockBoundary) {
    MemorySource& source = m_Source;
    source.samples = Numbered(1536);
    source.gateAt = 1; // the first refill, held once it has re-anchored
    ASSERT_TRUE(OpenStream(kManagerBlocks | SMX_STREAM_LOOP, source));
    IDirectSoundBuffer* ring = m_Stream->ring->buffer;
    {
        // The thread is held while two and a half blocks play and a second passes.
        CriticalSectionLock hold(*m_Manager->GetCriticalSection());
        Mix(640);
        m_Clock.Advance(1.0);
    }
    // The first block's refill finds the thread late: the piled-up events are dropped and the
    // cursor goes to the start of the second block. The refill is held at its load: the second
    // block's event, set as the cursor passed it, must be dropped by then, or the thread would
    // refill that block again once the refill is let go.
    ASSERT_TRUE(source.WaitAtGate(5000));
    std::uint32_t play = 0, write = 0;
    ring->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 1024u);
    const auto& events = m_Stream->ring->notifications->events;
    for (std::size_t i = 0; i + 1 < events.size(); ++i)
        EXPECT_FALSE(events[i]->IsSet()) << "the stale event of position " << i << " is not dropped";
    source.OpenGate();
    // From there the stream plays on as usual.
    m_Cursor = 1024;
    Play(512);
    EXPECT_EQ(source.loads, 4);
}

TEST_F(StreamTest, ClosingWhileARefillIsHeldWaitsForIt) {
    MemorySource source;
    source.samples = Numbered(4096);
    source.gateAt = 1; // the first refill
    ASSERT_TRUE(OpenStream(kManagerBlocks | SMX_STREAM_LOOP, source));
    Mix(300);
    ASSERT_TRUE(source.WaitAtGate(5000));
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        EXPECT_TRUE(m_Manager->CloseStream(m_Stream));
        closed = true;
    });
    // The close waits for the refill, which holds the manager's critical section: it is held
    // there (or, wrongly, goes on and closes the source under the refill).
    EXPECT_TRUE(
        WaitFor([&] { return m_Manager->GetCriticalSection()->Waiting() == 1 || source.closes > 0; }));
    EXPECT_FALSE(closed) << "the close waits for the refill";
    EXPECT_EQ(source.closes, 0);
    source.OpenGate();
    closer.join();
    m_Stream = nullptr;
    std::lock_guard lock(source.mutex);
    ASSERT_GE(source.log.size(), 2u);
    EXPECT_EQ(source.log[source.log.size() - 2], "load");
    EXPECT_EQ(source.log.back(), "close");
}

TEST_F(StreamTest, FailuresReportTheirCodeAndCloseTheSource) {
    struct Case {
        const char* what;
        void (*prepare)(MemorySource&);
        std::int32_t code, detail;
    };
    const Case cases[] = {
        {"info fails", [](MemorySource& s) { s.infoFails = true; }, SMXERR_INFO_CALLBACK, 0},
        {"rate 0", [](MemorySource& s) { s.rate = 0; }, SMXERR_INFO_CALLBACK, 0},
        {"no channels", [](MemorySource& s) { s.channels = 0; }, SMXERR_INFO_CALLBACK, 0},
        {"first load fails", [](MemorySource& s) { s.failLoadAt = 0; }, SMXERR_STREAM_FIRST_BLOCK, 0},
        {"no thread", [](MemorySource&) { FailThreadStarts(1); }, SMXERR_NOTIFY_POSITIONS, 0},
        {"no notifications",
         [](MemorySource&) { FailDirectSoundCall(DSCall::SetNotificationPositions, DSERR_GENERIC); },
         SMXERR_NOTIFY_POSITIONS, static_cast<std::int32_t>(DSERR_GENERIC)},
    };
    for (const Case& c : cases) {
        MemorySource source;
        source.samples = Numbered(2048);
        c.prepare(source);
        EXPECT_FALSE(OpenStream(kManagerBlocks, source)) << c.what;
        ExpectError(c.code, c.detail, c.what);
        EXPECT_EQ(m_Stream, nullptr) << c.what;
        EXPECT_EQ(source.closes, 1) << c.what;
        for (std::int32_t i = 0; i < m_Manager->GetPoolCount(); ++i)
            EXPECT_EQ(m_Manager->GetPoolBuffer(i), nullptr) << c.what << ": a ring was left in the pool";
        FailThreadStarts(0);
    }
    MemorySource source;
    EXPECT_FALSE(m_Manager->OpenStream(nullptr, 0, &m_Stream, MemorySource::Info, MemorySource::Load,
                                       MemorySource::Seek, MemorySource::Close, &source));
    ExpectError(SMXERR_ARGUMENT, 1, "no name");
    EXPECT_FALSE(m_Manager->OpenStream("x", 0, &m_Stream, MemorySource::Info, MemorySource::Load, nullptr,
                                       MemorySource::Close, &source));
    ExpectError(SMXERR_ARGUMENT, 4, "no seek");
    SMXStream wrong;
    wrong.tag = SMX_TAG_SAMPLE;
    EXPECT_FALSE(m_Manager->CloseStream(&wrong));
    ExpectError(SMXERR_ARGUMENT, 1, "a record of another kind");
    EXPECT_FALSE(m_Manager->SetStreamBlocks(0, 8192));
    ExpectError(SMXERR_ARGUMENT, 1, "no blocks");
}

// Notifications on a sample's buffer: percentages of the sample, callbacks that call the manager,
// a thread that ends after the last position of a buffer that does not loop.
TEST_F(StreamTest, NotificationsWorkOnAnyNotifiedBuffer) {
    MemorySource source;
    source.samples = Numbered(400);
    SMXSample sample;
    ASSERT_TRUE(m_Manager->LoadSample("s", &sample, MemorySource::Info, MemorySource::Load,
                                      MemorySource::Close, &source, 0));
    SMXBuffer* buffer = m_Manager->GetBufferForSample(&sample, SMX_BUFFER_2D | SMX_BUFFER_NOTIFY);
    ASSERT_NE(buffer, nullptr);
    static std::vector<std::int32_t> seen;
    static std::vector<bool> answers;
    seen.clear();
    answers.clear();
    const SMXNotifyCallback note = [](CSoundManager* p_Manager, SMXBuffer* p_Buffer, std::int32_t p_Offset) {
        seen.push_back(p_Offset);
        answers.push_back(p_Manager->SetBufferVolume(p_Buffer, 50)); // the manager from inside a callback
    };
    const SMXNotifyPosition table[] = {
        {SMX_NOTIFY_PERCENT, 50, note, nullptr},                      // 1600 x 50 / 100 - 4
        {SMX_NOTIFY_OFFSET | SMX_NOTIFY_PERCENT, 100, note, nullptr}, // the offset wins
        {0, 7, note, nullptr},                                        // neither: 0
    };
    ASSERT_TRUE(m_Manager->SetNotifications(buffer, 3, table));
    ASSERT_TRUE(m_Manager->PlayBuffer(buffer, 0, 0));
    Mix(500);
    ASSERT_TRUE(WaitFor([&] { return !buffer->notifications->running; }));
    // In the order of the values, whatever the offsets they give.
    EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 796, 100}));
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(buffer->notifications->notify, nullptr) << "released by the thread";
    EXPECT_TRUE(m_Manager->StopNotifications(buffer));
    EXPECT_EQ(buffer->notifications, nullptr);

    EXPECT_FALSE(m_Manager->SetNotifications(buffer, 0, table));
    ExpectError(SMXERR_ARGUMENT, 2, "no positions");
    SMXBuffer* ring = m_Manager->CreateBuffer(4096, 22050, 16, 2, SMX_BUFFER_2D | SMX_BUFFER_NOTIFY);
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(m_Manager->SetNotifications(ring, 1, table));
    ExpectError(SMXERR_PERCENT_WITHOUT_SAMPLE, 0, "a percentage without a sample");
    SMXBuffer* plain = m_Manager->GetBufferForSample(&sample, SMX_BUFFER_2D);
    EXPECT_FALSE(m_Manager->SetNotifications(plain, 1, table + 2));
    ExpectError(SMXERR_NOTIFY_INTERFACE, static_cast<std::int32_t>(DSERR_NOINTERFACE),
                "a buffer without notifications");
    EXPECT_TRUE(m_Manager->FreeSample(&sample));
}

} // namespace

namespace {

// Streams opened, played, changed and closed while a mixer thread plays them and their
// notification threads refill them; some end on their own, some loop until closed.
TEST_F(StreamTest, StressStreamsComeAndGoWhileTheMixerRuns) {
    ASSERT_TRUE(m_Manager->SetStreamBlocks(8, 1024));
    std::atomic<bool> stop{false};
    std::thread mixer([&] {
        // Paced at most at about real speed: a ring of 2048 frames gives a notification thread
        // more than a tenth of a second before the cursor comes back to a block it refills.
        while (!stop) {
            Mix(32);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    constexpr int kRounds = 24;
    std::vector<std::unique_ptr<MemorySource>> sources;
    std::vector<SMXStream*> open;
    for (int round = 0; round < kRounds; ++round) {
        auto& source = *sources.emplace_back(std::make_unique<MemorySource>());
        source.samples = Numbered(2100 + static_cast<std::size_t>(round) * 97);
        SMXStream* stream = nullptr;
        const std::uint32_t flags = kManagerBlocks | (round % 2 ? 0 : SMX_STREAM_LOOP);
        ASSERT_TRUE(m_Manager->OpenStream("stress", flags, &stream, MemorySource::Info, MemorySource::Load,
                                          MemorySource::Seek, MemorySource::Close, &source))
            << round;
        open.push_back(stream);
        for (SMXStream* playing : open) {
            EXPECT_TRUE(m_Manager->SetStreamVolume(playing, 40 + round));
            m_Manager->IsStreamPlaying(playing);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Close the oldest but two.
        if (open.size() > 2) {
            EXPECT_TRUE(m_Manager->CloseStream(open.front()));
            open.erase(open.begin());
        }
    }
    // The last looping stream plays on until the refills have run beside the first loads,
    // however slowly a loaded machine lets the threads go.
    const auto loads = [&] {
        int total = 0;
        for (const auto& source : sources)
            total += source->loads;
        return total;
    };
    EXPECT_TRUE(WaitFor([&] { return loads() > 2 * kRounds; }, 20000))
        << "refills ran beside the first loads";
    for (SMXStream* stream : open)
        EXPECT_TRUE(m_Manager->CloseStream(stream));
    stop = true;
    mixer.join();
    for (const auto& source : sources)
        EXPECT_EQ(source->closes, 1);
}

} // namespace

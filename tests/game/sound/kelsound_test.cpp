// The game's sound service over the hand-driven mixer: volumes, effects, the music slots and
// their fades, locked sounds, and a machine without sound.
#include "game/sound/sound.h"
#include "game/sound/sound_testing.h"

#include "framework/transform.h"
#include "game/kernel/display.h"
#include "game/kernel/timer.h"
#include "media/sound/apc_codec.h"
#include "media/sound/soundmanager.h"
#include "platform/ddraw_testing.h"
#include "platform/dsound.h"
#include "platform/dsound_testing.h"
#include "platform/file_testing.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tests/support/unprivileged.h"
#include "tools/writers/apc_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A sine of p_Frames mono frames.
std::vector<std::int16_t> Tone(std::size_t p_Frames, double p_Hertz) {
    // A sine of amplitude 8000 sampled at 22050 Hz; the fixture's 2205 frames last one tenth of a
    // second.
    std::vector<std::int16_t> samples(p_Frames);
    for (std::size_t i = 0; i < p_Frames; ++i)
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(6.283185307179586 * p_Hertz * i / 22050.0));
    return samples;
}

// Encodes the samples as an APC file at 22050 Hz, the form the sound service loads from the data
// tree.
std::string ApcFile(const std::vector<std::int16_t>& p_Samples) {
    const std::vector<std::uint8_t> bytes = ApcEncodeFile(p_Samples, false, 22050);
    return std::string(bytes.begin(), bytes.end());
}

// Sum of absolute sample values, held in 64 bits, used to tell sound from silence.
std::int64_t Energy(const std::vector<std::int16_t>& p_Samples) {
    std::int64_t sum = 0;
    for (const std::int16_t s : p_Samples)
        sum += std::abs(static_cast<int>(s));
    return sum;
}

// Hand mixing means no sound plays unless a test calls Mix, so playing state changes only when a
// test advances it.
class SoundServiceTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        platform::ResetDirectSoundStandIn();
        platform::SetDirectSoundHandMixing(true);
        OpenLog();
        KelConfig_ScreenWidth = 640;
        KelConfig_ScreenHeight = 480;
        KelDisplay_MainInit(); // the window the device cooperates with
        // Five short tones give each test two effect names and three music names to load.
        for (const char* name : {"sfx/a.apc", "sfx/b.apc", "music/A.apc", "music/B.apc", "music/C.apc"})
            tree->Write(name, ApcFile(Tone(2205, 440.0)));
    }

    void TearDown() override {
        // Sound closes before the display it cooperates with; the tick is cleared so a raised one
        // does not carry into the next test.
        KelSound_MainClose();
        KelTimer_SoundTick = 0;
        KelDisplay_MainClose();
        platform::ResetDirectDrawStandIn();
        platform::ResetDirectSoundStandIn();
        Adpcm_Reset();
        KernelTest::TearDown();
    }

    // Update only acts when the sound tick is raised and clears it when done, so a tick is raised
    // before each call.
    static void Tick() {
        KelTimer_SoundTick = 1;
        KelSound_Update();
    }

    // The search restarts one character after each find, so overlapping occurrences are counted
    // too.
    int Count(const std::string& p_Fragment) const {
        const std::string log = LogText();
        int count = 0;
        for (std::size_t at = log.find(p_Fragment); at != std::string::npos;
             at = log.find(p_Fragment, at + 1))
            ++count;
        return count;
    }

    // The mixer writes interleaved stereo, two samples per frame, left then right.
    static std::vector<std::int16_t> Mix(std::size_t p_Frames) {
        std::vector<std::int16_t> out(p_Frames * 2);
        platform::MixDirectSound(out);
        return out;
    }
};

TEST_F(SoundServiceTest, KindVolumesScaleByTheGlobalVolume) {
    struct Case {
        int global, volume, expected;
    };
    // The kind's volume scaled by the global one, per case: 99 and 99 give 98, 50 and 50 give 24,
    // 99 and 50 give 49, while 10 and 10 or a global of 0 give silence.
    const Case cases[] = {{99, 99, 98}, {50, 50, 24}, {99, 50, 49}, {10, 10, 0}, {0, 99, 0}};
    for (const Case& c : cases) {
        KelSound_GlobalVolume = c.global;
        // The other kinds' volumes are held at 1, so only the volume under test can give the
        // expected value.
        KelSound_SfxVolume = KelSound_VoicesVolume = KelSound_MusicVolume = 1;
        // Kind 7 is none of the three named kinds and is paired with the effects volume, so
        // unknown kinds are expected to use it.
        for (int kind : {KelSound_KindSfx, KelSound_KindVoice, KelSound_KindMusic, 7}) {
            int& volume = kind == KelSound_KindVoice   ? KelSound_VoicesVolume
                          : kind == KelSound_KindMusic ? KelSound_MusicVolume
                                                       : KelSound_SfxVolume;
            volume = c.volume;
            EXPECT_EQ(KelSound_GetKindVolume(kind), c.expected)
                << c.global << " x " << c.volume << " kind " << kind;
            volume = 1;
        }
    }
}

TEST_F(SoundServiceTest, SettersClampAndTheMusicSetterRoundsTheGlobalFactor) {
    struct Case {
        int given, stored;
    };
    // Every setter clamps to 0..99: 150 is stored as 99, -3 as 0, and 42 as given.
    const Case cases[] = {{150, 99}, {-3, 0}, {42, 42}};
    for (const Case& c : cases) {
        KelSound_SetSfxVolume(c.given);
        KelSound_SetVoicesVolume(c.given);
        KelSound_SetMusicVolume(c.given);
        KelSound_SetGlobalVolume(c.given);
        for (int stored :
             {KelSound_SfxVolume, KelSound_VoicesVolume, KelSound_MusicVolume, KelSound_GlobalVolume})
            EXPECT_EQ(stored, c.stored) << c.given;
    }
    KelSound_MainInit();
    ASSERT_TRUE(KelSound_On);
    KelSound_SetGlobalVolume(50);
    KelSound_SetMusicVolume(50);
    ASSERT_TRUE(KelSound_LoadMusic("music\\A.apc", true));
    EXPECT_EQ(KelSound_GetMusicSlotVolume(0), 24) << "a new music takes the kind's volume";
    KelSound_SetMusicVolume(50);
    EXPECT_EQ(KelSound_GetMusicSlotVolume(0), 25) << "the setter's factor is rounded to float first";
}

TEST_F(SoundServiceTest, EffectsPlayAtTheirKindsVolume) {
    KelSound_MainInit();
    ASSERT_TRUE(KelSound_On);
    ASSERT_TRUE(KelSound_LoadSfx("sfx\\a.apc", 1, KelSound_KindSfx));
    EXPECT_TRUE(KelSound_PlaySfx("sfx\\a.apc"));
    const std::int64_t loud = Energy(Mix(1000));
    // 1000 stereo frames are 2000 samples; an average above 1000 a sample shows the tone is heard,
    // not only started.
    EXPECT_GT(loud, 1000 * 2 * 1000) << "a sine of amplitude 8000 at volume 98";

    KelSound_StopAllSfx();
    // With global and effect volumes at 10 the kind's volume is 0, per the table above, yet the
    // effect still counts as playing.
    KelSound_SetGlobalVolume(10);
    KelSound_SetSfxVolume(10);
    EXPECT_TRUE(KelSound_PlaySfx("sfx\\a.apc"));
    EXPECT_TRUE(KelSound_IsSfxPlaying("sfx\\a.apc"));
    EXPECT_EQ(Energy(Mix(1000)), 0) << "volume 0 is silence";
    KelSound_StopSfx("sfx\\a.apc");
    EXPECT_FALSE(KelSound_IsSfxPlaying("sfx\\a.apc"));
}

TEST_F(SoundServiceTest, LoadingKeepsOneEntryPerNameAndRefusesBadNames) {
    KelSound_MainInit();
    EXPECT_TRUE(KelSound_LoadSfx("sfx\\a.apc", 1, KelSound_KindSfx));
    // A second load of the same name keeps the first entry, even with another kind, and is not
    // logged again.
    EXPECT_TRUE(KelSound_LoadSfx("sfx\\a.apc", 1, KelSound_KindVoice));
    EXPECT_EQ(Count("KelSound_LoadSfx(sfx\\a.apc) : OK"), 1);
    EXPECT_FALSE(KelSound_LoadSfx("", 1, 1));
    EXPECT_EQ(Count("KelSound_LoadSfx : Nom de fichier vide"), 1);
    EXPECT_FALSE(KelSound_LoadSfx("sfx\\none.apc", 1, 1));
    // A missing file is refused and logged; a play of the same name logs its own line.
    EXPECT_EQ(Count("KelSound_LoadSfx : le fichier sfx\\none.apc n'existe pas."), 1);
    EXPECT_FALSE(KelSound_IsSfxLoaded("sfx\\none.apc"));
    EXPECT_FALSE(KelSound_PlaySfx("sfx\\none.apc"));
    EXPECT_EQ(Count("le son sfx\\none.apc n'existe pas."), 1);

    // A file that is not an APC sound keeps its entry; its load said why, its plays say nothing.
    tree->Write("sfx/bad.apc", std::string(40, 'x'));
    // A file with the wrong contents is kept as an entry so that later plays of it fail silently.
    EXPECT_TRUE(KelSound_LoadSfx("sfx\\bad.apc", 1, 1));
    EXPECT_EQ(Count("KelSound_LoadSfx(sfx\\bad.apc) : Not OK (ce n'est pas un son APC)"), 1);
    EXPECT_TRUE(KelSound_IsSfxLoaded("sfx\\bad.apc"));
    EXPECT_FALSE(KelSound_PlaySfx("sfx\\bad.apc"));
    EXPECT_FALSE(KelSound_PlaySfx("sfx\\bad.apc"));
    // Only the load's line names the bad file; its two plays add nothing.
    EXPECT_EQ(Count("sfx\\bad.apc"), 1);

    KelSound_RemoveSfx("sfx\\a.apc");
    EXPECT_FALSE(KelSound_IsSfxLoaded("sfx\\a.apc"));
    EXPECT_EQ(Count("KelSound_RemoveSfx(sfx\\a.apc) OK"), 1);
}

// A sound is read through one open, its bytes once; one a byte too large for a sound is refused
// from the size of the file it opened, before any of it is read: its load says why, naming it with
// its size and the bound, and its plays are silent.
TEST_F(SoundServiceTest, ASoundIsReadThroughOneOpenAndOneTooLargeIsRefusedUnread) {
    KelSound_MainInit();
    const std::string a = ApcFile(Tone(2205, 440.0));
    const std::uint64_t bound = platform::BoundOf(platform::FileKind::Sound).maxBytes;
    tree->Write("sfx/large.apc", a);
    // Extends the copy to one byte over the sound bound; its size alone must refuse it.
    std::filesystem::resize_file(tree->Root() + "/Datas/sfx/large.apc", bound + 1);
    // Counting records each open and the bytes read whole, so the test can show the large file is
    // opened but not read.
    platform::CountFiles(true);
    EXPECT_TRUE(KelSound_LoadSfx("sfx\\a.apc", 1, KelSound_KindSfx));
    EXPECT_EQ(platform::CountedFiles().OpensOf("sfx/a.apc"), 1);
    EXPECT_EQ(platform::CountedFiles().bytesReadWhole, a.size());
    // The load still returns true, keeping an entry as with a bad file, while the log says why it
    // will not play.
    EXPECT_TRUE(KelSound_LoadSfx("sfx\\large.apc", 1, KelSound_KindSfx));
    const platform::FileCounts counted = platform::CountedFiles();
    platform::CountFiles(false);
    EXPECT_EQ(counted.OpensOf("sfx/large.apc"), 1);
    EXPECT_EQ(counted.bytesReadWhole, a.size()) << "nothing of the large one is read";
    EXPECT_EQ(
        Count("KelSound_LoadSfx(sfx\\large.apc) : Not OK (Datas\\sfx\\large.apc : too large for a sound: " +
              std::to_string(bound + 1) + " bytes, at most " + std::to_string(bound) + ")"),
        1)
        << LogText();
    EXPECT_FALSE(KelSound_PlaySfx("sfx\\large.apc"));
}

// A missing effect the scenario plays at every visit gives one line for its load and one for its
// play, however often; a voice that is empty or no sound gives one line that says why.
TEST_F(SoundServiceTest, AMissingOrDamagedSoundIsToldOnceWithItsCause) {
    KelSound_MainInit();
    // Five visits load and play the same missing names; each must be logged once in all.
    for (int visit = 0; visit < 5; ++visit) {
        EXPECT_FALSE(KelSound_LoadSfx("sfx\\none.apc", 0, KelSound_KindSfx));
        EXPECT_FALSE(KelSound_PlaySfx("sfx\\none.apc"));
        // A placed play takes a position array; two zeroed floats are enough for a name that does
        // not exist.
        EXPECT_FALSE(KelSound_PlaySfx3d("sfx\\gone.apc", std::array<float, 2>{}.data()));
    }
    EXPECT_EQ(Count("KelSound_LoadSfx : le fichier sfx\\none.apc n'existe pas."), 1);
    EXPECT_EQ(Count("le son sfx\\none.apc n'existe pas."), 1);
    EXPECT_EQ(Count("le son sfx\\gone.apc n'existe pas."), 1);

    const struct {
        const char* file;
        std::string bytes;
        const char* cause;
    } voices[] = {
        {"voice/empty.apc", "", "fichier vide"},
        {"voice/short.apc", "APC", "fichier de 3 octets, plus court qu'un en-tête"},
        {"voice/garbage.apc", std::string(300, 'z'), "ce n'est pas un son APC"},
    };
    for (const auto& voice : voices) {
        SCOPED_TRACE(voice.file);
        tree->Write(voice.file, voice.bytes);
        std::string name = voice.file;
        // The data tree takes forward slashes, the service backslashes, so the first slash is
        // turned to match the game's names.
        name.replace(name.find('/'), 1, "\\");
        // As a dialogue line plays it: loaded, then played.
        if (KelSound_LoadSfx(name.c_str(), 0, KelSound_KindVoice)) KelSound_PlaySfx(name.c_str());
        // Only one log line mentions each damaged voice, the load's, even though a successful load
        // would be followed by a play.
        EXPECT_EQ(Count(name), 1) << LogText();
        EXPECT_EQ(Count("KelSound_LoadSfx(" + name + ") : Not OK (" + voice.cause), 1) << LogText();
    }
}

// A sound that cannot be read, or in a folder that cannot be, is not a missing file: its load
// and its first play give the cause, whatever the sound's name says.
TEST_F(SoundServiceTest, AnUnreadableSoundIsToldAsSuchAtItsLoadAndItsPlay) {
    KelSound_MainInit();
    // A sound named like the missing-file message, to show the cause comes from the failure and
    // not from the name.
    tree->Write("sfx/No such file.apc", ApcFile(Tone(2205, 440.0)));
    tree->Write("locked/a.apc", ApcFile(Tone(2205, 440.0)));
    const std::filesystem::path root = tree->Root();
    const struct {
        const char* name;
        std::filesystem::path locked; // made unreadable
    } cases[] = {
        {"sfx\\a.apc", root / "Datas" / "sfx" / "a.apc"},
        {"sfx\\No such file.apc", root / "Datas" / "sfx" / "No such file.apc"},
        {"locked\\a.apc", root / "Datas" / "locked"},
    };
    // Two files and one folder lose all permissions, making the first two files and the third,
    // inside the folder, unreadable.
    for (const auto& c : cases)
        std::filesystem::permissions(c.locked, std::filesystem::perms::none);
    // Runs without privileges, since a privileged user is not held back by file permissions and
    // every read would succeed.
    const std::string failure = testing_support::RunUnprivileged({tree->Root()}, [&]() -> std::string {
        std::string failures;
        for (const auto& c : cases) {
            const std::string name = c.name;
            if (KelSound_LoadSfx(c.name, 0, KelSound_KindSfx)) failures += name + " loaded\n";
            for (int play = 0; play < 3; ++play)
                if (KelSound_PlaySfx(c.name)) failures += name + " played\n";
            const std::string log = LogText();
            // The line that starts so ends with the cause.
            const auto told = [&](const std::string& p_Start) {
                const std::size_t at = log.find(p_Start);
                if (at == std::string::npos) return false;
                // The line ends at the log's CRLF, so only that line's ending is checked for the
                // cause.
                const std::string line = log.substr(at, log.find("\r\n", at) - at);
                return line.ends_with(": Permission denied).");
            };
            if (!told("KelSound_LoadSfx : le fichier " + name + " ne peut pas être lu ("))
                failures += name + ": its load is not told as unreadable\n";
            if (!told("le son " + name + " ne peut pas être lu ("))
                failures += name + ": its play is not told as unreadable\n";
            // The name with spaces round it should appear in the load's line and the play's line
            // only, though it is played three times.
            if (Count(" " + name + " ") != 2)
                failures += name + ": not one line for the load, one for the plays\n";
            if (Count(name + " n'existe pas") != 0) failures += name + ": told as missing\n";
        }
        return failures.empty() ? "" : failures + LogText();
    });
    // Permissions are given back after the run so the data tree can be removed afterwards.
    for (const auto& c : cases)
        std::filesystem::permissions(c.locked, std::filesystem::perms::owner_all);
    EXPECT_EQ(failure, "");
}

// Every play is recorded, in the plane or placed in space, loaded or not.
TEST_F(SoundServiceTest, EveryPlayIsRecorded) {
    KelSound_MainInit();
    ASSERT_TRUE(KelSound_LoadSfx("sfx\\a.apc", 1, KelSound_KindSfx));
    KelSound_RecordPlays(true);
    // A position ten metres off is still recorded, as is a play of a name that was never loaded.
    const float at[2] = {100.0f, 0.0f};
    KelSound_PlaySfx("sfx\\a.apc");
    KelSound_PlaySfx3d("sfx\\a.apc", at);
    KelSound_PlaySfx3d("sfx\\none.apc", at);
    EXPECT_EQ(KelSound_RecordedPlays(),
              std::vector<std::string>({"sfx\\a.apc", "sfx\\a.apc", "sfx\\none.apc"}));
    KelSound_RecordPlays(false);
}

TEST_F(SoundServiceTest, EffectsWithoutKeepGoAtTheFirstSilentTick) {
    KelSound_MainInit();
    // The second argument keeps the sound loaded across ticks when set; a and b have it clear, C
    // has it set.
    ASSERT_TRUE(KelSound_LoadSfx("sfx\\a.apc", 0, 1)); // never played
    ASSERT_TRUE(KelSound_LoadSfx("sfx\\b.apc", 0, 1)); // played
    ASSERT_TRUE(KelSound_LoadSfx("music\\C.apc", 1, 1));
    ASSERT_TRUE(KelSound_PlaySfx("sfx\\b.apc"));
    // Without a raised tick the update changes nothing, so the unplayed effect is still loaded.
    KelSound_Update(); // no tick raised: nothing happens
    EXPECT_TRUE(KelSound_IsSfxLoaded("sfx\\a.apc"));
    Tick();
    EXPECT_EQ(KelTimer_SoundTick, 0) << "the update clears the tick";
    EXPECT_FALSE(KelSound_IsSfxLoaded("sfx\\a.apc"));
    EXPECT_TRUE(KelSound_IsSfxLoaded("sfx\\b.apc")) << "still playing";
    EXPECT_TRUE(KelSound_IsSfxLoaded("music\\C.apc")) << "kept";
    // 3000 frames pass the end of b's 2205, so the next tick finds it silent and lets it go.
    Mix(3000); // past the end of the sound
    Tick();
    EXPECT_FALSE(KelSound_IsSfxLoaded("sfx\\b.apc"));
    EXPECT_TRUE(KelSound_IsSfxLoaded("music\\C.apc"));
}

TEST_F(SoundServiceTest, AnEffectLoadedAgainAfterItWentIsLoggedOnlyTheFirstTimeAVoiceEachTime) {
    // A view animation's sound is loaded at each of its cycles and goes at the next silent tick.
    KelSound_MainInit();
    // An effect loaded, let go by a tick and loaded again each cycle is logged only at its first
    // load.
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_TRUE(KelSound_LoadSfx("sfx\\a.apc", 0, KelSound_KindSfx));
        EXPECT_TRUE(KelSound_IsSfxLoaded("sfx\\a.apc"));
        Tick();
        EXPECT_FALSE(KelSound_IsSfxLoaded("sfx\\a.apc")) << cycle;
    }
    ASSERT_TRUE(KelSound_LoadSfx("sfx\\b.apc", 0, KelSound_KindSfx));
    EXPECT_EQ(Count("KelSound_LoadSfx(sfx\\a.apc) : OK"), 1);
    EXPECT_EQ(Count("KelSound_LoadSfx(sfx\\b.apc) : OK"), 1);
    // A voice is a line spoken: each of its loads is logged.
    for (int line = 0; line < 2; ++line) {
        ASSERT_TRUE(KelSound_LoadSfx("music\\C.apc", 0, KelSound_KindVoice));
        Tick();
    }
    EXPECT_EQ(Count("KelSound_LoadSfx(music\\C.apc) : OK"), 2);
    // A new start-up logs its first loads again.
    KelSound_MainClose();
    // A restart clears the record of what has been logged, so a's first load is logged a second
    // time.
    KelSound_MainInit();
    ASSERT_TRUE(KelSound_LoadSfx("sfx\\a.apc", 0, KelSound_KindSfx));
    EXPECT_EQ(Count("KelSound_LoadSfx(sfx\\a.apc) : OK"), 2);
}

TEST_F(SoundServiceTest, NoMusicToPlayAgainBeforeAnyWasAskedFor) {
    // The intro's end asks for the last music before the game asked for any.
    KelSound_MainInit();
    EXPECT_FALSE(KelSound_PlayLastMusik());
    EXPECT_EQ(Count("n'existe pas"), 0);
    // A slot volume of -1 marks an empty music slot.
    EXPECT_EQ(KelSound_GetMusicSlotVolume(0), -1);
    ASSERT_TRUE(KelSound_LoadMusic("music\\A.apc", true));
    KelSound_StopMusic(0);
    EXPECT_TRUE(KelSound_PlayLastMusik());
    EXPECT_EQ(KelSound_GetMusicSlotName(0), "music\\A.apc");
}

TEST_F(SoundServiceTest, MusicsCrossFadeTickByTick) {
    // Global and music volumes of 99 give a music volume of 98, per the kind table.
    KelSound_GlobalVolume = KelSound_MusicVolume = 99; // a target of 98
    KelSound_MainInit();
    ASSERT_TRUE(KelSound_LoadMusic("music\\A.apc", true));
    EXPECT_EQ(KelSound_GetMusicSlotVolume(0), 98);
    EXPECT_TRUE(KelSound_LoadMusic("music\\A.apc", true)) << "the current music: nothing restarts";
    EXPECT_EQ(KelSound_GetMusicSlotVolume(1), -1);
    // B enters the second slot at 0 to fade in while A fades out.
    ASSERT_TRUE(KelSound_LoadMusic("music\\B.apc", true));
    EXPECT_EQ(KelSound_GetMusicSlotVolume(1), 0);
    // Both slots are taken, so a third music is refused and not loaded.
    EXPECT_FALSE(KelSound_LoadMusic("music\\C.apc", true)) << "a third music";
    EXPECT_FALSE(KelSound_IsMusic("music\\C.apc"));
    EXPECT_FALSE(KelSound_PlayLastMusik()) << "the last music is the next one";
    for (int tick = 1; tick < 20; ++tick) {
        Tick();
        ASSERT_EQ(KelSound_GetMusicSlotName(0), "music\\A.apc") << tick;
        // Each tick moves the two volumes five apart: after 19 ticks A is at 3 and B at 95.
        EXPECT_EQ(KelSound_GetMusicSlotVolume(0), 98 - 5 * tick) << tick;
        EXPECT_EQ(KelSound_GetMusicSlotVolume(1), 5 * tick) << tick;
    }
    // The twentieth tick would take A below 0, so it stops and B moves into slot 0 at 98.
    Tick(); // A reaches 0 and stops; B takes over at its full volume
    EXPECT_EQ(KelSound_GetMusicSlotName(0), "music\\B.apc");
    EXPECT_EQ(KelSound_GetMusicSlotVolume(0), 98);
    EXPECT_EQ(KelSound_GetMusicSlotVolume(1), -1);
    EXPECT_FALSE(KelSound_IsMusic("music\\A.apc"));
    EXPECT_TRUE(KelSound_LoadMusic("music\\C.apc", true)) << "a slot is free again";
}

TEST_F(SoundServiceTest, StopMusicWithFadeEndsTheCurrentThenTheNext) {
    KelSound_GlobalVolume = KelSound_MusicVolume = 99;
    KelSound_MainInit();
    ASSERT_TRUE(KelSound_LoadMusic("music\\A.apc", true));
    ASSERT_TRUE(KelSound_LoadMusic("music\\B.apc", false));
    Tick();
    // Two ticks take A from 98 to 88 and B from 0 to 10.
    Tick(); // A 88, B 10
    KelSound_StopMusic(1);
    std::vector<int> a, b;
    // The loop ends when slot 0 is empty; slot 1 stays at 10 while A fades, so B's fade-in waits.
    for (int tick = 0; tick < 40 && KelSound_GetMusicSlotVolume(0) >= 0; ++tick) {
        Tick();
        (KelSound_GetMusicSlotName(0) == "music\\A.apc" ? a : b).push_back(KelSound_GetMusicSlotVolume(0));
        if (KelSound_GetMusicSlotName(0) == "music\\A.apc") {
            EXPECT_EQ(KelSound_GetMusicSlotVolume(1), 10);
        }
    }
    // A falls by fives from 83 to 3, which is (83 - 3) / 5 + 1 = 17 ticks.
    EXPECT_EQ(a.size(), 17u) << "A falls from 88 to 3 by fives";
    EXPECT_EQ(b, (std::vector<int>{10, 5, -1})) << "B took over at 10, then fell and ended";
    // B was the last music asked for, so it can be started again after it ended.
    EXPECT_TRUE(KelSound_PlayLastMusik());
    EXPECT_EQ(KelSound_GetMusicSlotName(0), "music\\B.apc");
    KelSound_StopMusic(0);
    EXPECT_EQ(KelSound_GetMusicSlotVolume(0), -1);
}

TEST_F(SoundServiceTest, MusicStreamsFromTheApcFile) {
    // Longer than the ring of blocks, so that it streams and refills from the file: codes that
    // swing the predictor up and down at full step.
    const std::uint32_t frames = 22050 * 13;
    // Thirteen seconds at 22050 Hz; each byte holds two four-bit codes, so the data is half as
    // many bytes as frames.
    std::string file(ApcHeaderSize + frames / 2, '\x7f');
    ApcWriteHeader(ApcMakeHeader(frames, 22050, false, 0, 0), reinterpret_cast<std::uint8_t*>(file.data()));
    tree->Write("music/long.apc", file);
    KelSound_MainInit();
    ASSERT_TRUE(KelSound_LoadMusic("music\\long.apc", false));
    const std::vector<std::int16_t> mixed = Mix(22050);
    // One second of mixing must average above 1000 a sample over its 44100 stereo samples.
    EXPECT_GT(Energy(mixed), 22050 * 2 * 1000);
    EXPECT_TRUE(KelSound_IsMusic("music\\long.apc"));
    EXPECT_FALSE(KelSound_LoadMusic("music\\none.apc", false));
    EXPECT_EQ(Count("le fichier music\\none.apc n'existe pas."), 1);
}

TEST_F(SoundServiceTest, ALockedSoundKeepsItsBufferUntilTheUnlock) {
    // The file announces twice the frames it holds: the missing half loads silent.
    std::string file = ApcFile(Tone(1000, 440.0));
    std::uint8_t header[ApcHeaderSize];
    std::memcpy(header, file.data(), ApcHeaderSize);
    ApcHeader parsed = ApcReadHeader(header);
    // Doubles the frame count the header gives, so the file holds only half the frames it claims.
    parsed.frames = 2000;
    ApcWriteHeader(parsed, header);
    file.replace(0, ApcHeaderSize, reinterpret_cast<const char*>(header), ApcHeaderSize);
    tree->Write("sfx/voice.apc", file);

    KelSound_MainInit();
    ASSERT_TRUE(KelSound_LoadSfx("sfx\\voice.apc", 1, KelSound_KindVoice));
    EXPECT_EQ(Count("KelSound_LoadSfx(sfx\\voice.apc) : OK"), 1);
    KelSound_LockSfxData("sfx\\voice.apc");
    void* data = nullptr;
    std::int32_t size = 0;
    KelSound_GetSfxData("sfx\\voice.apc", &data, &size);
    ASSERT_NE(data, nullptr);
    // 2000 frames of 16-bit mono make 4000 bytes; the first 1000 frames are the tone, the rest
    // silence.
    ASSERT_EQ(size, 4000);
    const auto* pcm = static_cast<const std::int16_t*>(data);
    EXPECT_NE(Energy(std::vector<std::int16_t>(pcm, pcm + 1000)), 0);
    EXPECT_EQ(Energy(std::vector<std::int16_t>(pcm + 1000, pcm + 2000)), 0);

    KelSound_LockSfxData("sfx\\voice.apc");
    EXPECT_EQ(Count("est deja verrouille"), 1);
    void* again = nullptr;
    KelSound_GetSfxData("sfx\\voice.apc", &again, &size);
    EXPECT_EQ(again, data) << "the first lock stays";

    // The lock marks one pool buffer as reserved; the scan finds it among the manager's buffers.
    SMXBuffer* locked = nullptr;
    for (int i = 0; i < KelSound_SoundManager.GetPoolCount(); ++i)
        if (KelSound_SoundManager.GetPoolBuffer(i)->flags & SMX_BUFFERFLAG_RESERVED)
            locked = KelSound_SoundManager.GetPoolBuffer(i);
    ASSERT_NE(locked, nullptr);
    // Twelve plays, none of which may take the reserved buffer.
    for (int play = 0; play < 12; ++play) {
        ASSERT_TRUE(KelSound_PlaySfx("sfx\\voice.apc")) << play;
    }
    EXPECT_FALSE(KelSound_SoundManager.IsBufferPlaying(locked)) << "no play took the locked buffer";

    // Unlocking clears the reserved flag and the service no longer hands out the data.
    KelSound_UnlockSfxData("sfx\\voice.apc");
    EXPECT_EQ(locked->flags & SMX_BUFFERFLAG_RESERVED, 0u);
    KelSound_GetSfxData("sfx\\voice.apc", &data, &size);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
}

// Half an APC file, as an effect or voice loaded whole or as a music streamed: the missing half is
// silent and the log says so once, with the file and how much of it there is.
TEST_F(SoundServiceTest, HalfAnApcFileIsLoggedOnce) {
    // 2205 frames at two codes a byte need 1103 bytes, the last half full.
    const std::string voice = ApcFile(Tone(2205, 440.0)); // 1,103 data bytes
    const std::string music = ApcFile(Tone(22050 * 2, 440.0));
    // Two seconds of music need 22050 data bytes; the cut keeps 11025 of them.
    const std::string musicCut = music.substr(0, ApcHeaderSize + 11025);
    tree->Write("sfx/whole.apc", voice);
    // The log counts the header too: 551 kept bytes are 583 of the whole file's 1135, so the
    // header is 32 bytes.
    tree->Write("sfx/cut.apc", voice.substr(0, ApcHeaderSize + 551));
    tree->Write("music/whole.apc", music);
    tree->Write("music/cut.apc", musicCut);
    KelSound_MainInit();
    const struct {
        const char* what;
        const char* name;
        bool isMusic;
        const char* line; // empty: no line
    } cases[] = {
        {"whole voice", "sfx\\whole.apc", false, ""},
        {"voice cut in half", "sfx\\cut.apc", false,
         "KelSound_AdpcmLoadData(sfx\\cut.apc) : son coupé, 583 octets sur 1135 ; la fin reste muette."},
        {"whole music", "music\\whole.apc", true, ""},
        {"music cut in half", "music\\cut.apc", true,
         "KelSound_AdpcmStreamLoadData(music\\cut.apc) : son coupé (11057 octets), 22050 images sur 44100 ; "
         "la "
         "fin reste muette."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = Count("son coupé");
        if (c.isMusic) {
            ASSERT_TRUE(KelSound_LoadMusic(c.name, false));
            // Three mixed seconds with a tick after each let the stream reach its cut and log it.
            for (int second = 0; second < 3; ++second) {
                Mix(22050);
                Tick();
            }
            KelSound_StopMusic(0);
        } else {
            ASSERT_TRUE(KelSound_LoadSfx(c.name, 1, KelSound_KindVoice));
        }
        // Each case must add exactly one "son coupé" line, or none for a whole file.
        EXPECT_EQ(Count("son coupé") - before, *c.line ? 1 : 0) << LogText();
        if (*c.line) {
            EXPECT_EQ(Count(c.line), 1) << LogText();
        }
    }
}

// The camera looks along its +z with +x to its right and +y down; the warp camera turns about
// the vertical axis. An effect at the camera's right sounds louder on the right at any heading.
TEST_F(SoundServiceTest, AnEffectAtTheCamerasRightSoundsOnTheRight) {
    // Sets up the root transform that the camera transform below hangs from.
    CTransformRootInit root;
    KelSound_MainInit();
    ASSERT_TRUE(KelSound_LoadSfx("sfx\\a.apc", 1, KelSound_KindSfx));
    for (const float degrees : {0.0f, 90.0f, 180.0f, 270.0f}) {
        // Turns the camera about the vertical axis to each of four headings.
        const CQuaternion heading(CVector3(0.0f, 1.0f, 0.0f), degrees * 3.14159265f / 180.0f);
        CTransform camera(CTransform::Root, CVector3(), heading, 1.0f);
        const float listener[3] = {0.0f, 0.0f, 0.0f};
        KelSound_UpdateListener(listener, &camera);
        // A point 500 units along the camera's right, in world coordinates.
        const CVector3 right = heading.Rotate(CVector3(500.0f, 0.0f, 0.0f));
        // The placed position takes world x and z as its two values.
        const float at[3] = {right.x, right.z, 12.0f}; // a triple: the third value is ignored
        KelSound_StopAllSfx();
        ASSERT_TRUE(KelSound_PlaySfx3d("sfx\\a.apc", at)) << degrees;
        const std::vector<std::int16_t> mixed = Mix(1000);
        std::int64_t left = 0, rightSide = 0;
        // Sums left and right samples apart from the interleaved stereo mix.
        for (std::size_t i = 0; i + 1 < mixed.size(); i += 2) {
            left += std::abs(static_cast<int>(mixed[i]));
            rightSide += std::abs(static_cast<int>(mixed[i + 1]));
        }
        // The right side must carry over twice the left's energy at every heading.
        EXPECT_GT(rightSide, 2 * left) << "heading " << degrees;
    }
}

TEST_F(SoundServiceTest, AMachineWithoutSoundStaysQuiet) {
    struct Case {
        const char* name;
        std::vector<platform::DSDeviceEntry> devices;
        const char* line;
        bool refuse;
    };
    platform::DSDeviceEntry working;
    working.description = "Working";
    const Case cases[] = {
        {"none offered", {}, "void KelSound_MainInit(): pas de device son.", false},
        {"cannot open", {working}, "void KelSound_MainInit(): le device son ne s'ouvre pas", true},
    };
    for (const Case& c : cases) {
        // Line counts taken before the case, since the log is kept across both cases.
        const int lines = Count(c.line), soundLines = Count("KelSound_");
        platform::SetDirectSoundDevices(c.devices);
        // A device that is offered but refuses its cooperative level cannot be opened.
        if (c.refuse)
            platform::FailDirectSoundCall(platform::DSCall::SetCooperativeLevel,
                                          platform::DSERR_INVALIDPARAM);
        KelSound_MainInit();
        EXPECT_FALSE(KelSound_On) << c.name;
        // With sound off, loads and plays fail, and stopping, ticking and closing must do nothing
        // else.
        EXPECT_FALSE(KelSound_LoadSfx("sfx\\a.apc", 1, 1)) << c.name;
        EXPECT_FALSE(KelSound_PlaySfx("sfx\\a.apc")) << c.name;
        EXPECT_FALSE(KelSound_LoadMusic("music\\A.apc", true)) << c.name;
        KelSound_StopMusic(1);
        Tick();
        KelSound_MainClose();
        EXPECT_EQ(Count(c.line), lines + 1) << c.name;
        // The startup failure must be the only new sound line.
        EXPECT_EQ(Count("KelSound_"), soundLines + 1) << c.name << ": no other sound line\n" << LogText();
    }
}

} // namespace

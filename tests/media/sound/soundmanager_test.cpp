// The sound manager: start-up and its version checks, the device table, opening and closing a
// device, the error pairs of its failures, tracing.
#include "media/sound/soundmanager.h"

#include "platform/dsound_testing.h"
#include "platform/message_box_testing.h"
#include "tests/support/debug_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace platform;

namespace {

// Builds a non-null window handle from a fixed integer without creating any window.
// SetCooperativeLevel rejects a null handle, so this gives the calls something other than null.
HWND FakeWindow() {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000));
}

// A registry file for the test's lifetime.
class RegistryFile {
public:
    // Writes p_Text to a temp file named with the process id and points KELMORA_REGISTRY at it, so
    // an Init run while this object lives reads its version data from this text. Only one object
    // may live at a time, because all of them share one path and one variable.
    explicit RegistryFile(const std::string& p_Text)
        : m_Path(std::filesystem::temp_directory_path() /
                 ("smx-registry-" + std::to_string(getpid()) + ".ini")) {
        std::ofstream(m_Path) << p_Text;
        setenv("KELMORA_REGISTRY", m_Path.c_str(), 1);
    }
    // The variable is unset before the file is removed, so a later Init does not find a path to a
    // deleted file.
    ~RegistryFile() {
        unsetenv("KELMORA_REGISTRY");
        std::filesystem::remove(m_Path);
    }

private:
    std::filesystem::path m_Path;
};

// The GUID differs only in its first field, so distinct p_Id values give distinct devices.
// p_Creatable false makes the device fail creation, and Init then skips it.
DSDeviceEntry Device(const char* p_Name, std::uint32_t p_Id, bool p_Creatable = true) {
    DSDeviceEntry device;
    device.guid = GUID{p_Id, 0, 0, {}};
    device.description = p_Name;
    device.module = "driver.vxd";
    device.creatable = p_Creatable;
    return device;
}

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDirectSoundStandIn();
        SetDirectSoundHandMixing(true);
        ClearRecordedMessageBoxes();
        m_Baseline = LiveDirectSoundObjects();
    }
    void TearDown() override {
        // The manager is destroyed first so it releases its objects before the count is compared
        // with the baseline.
        m_Manager.reset();
        EXPECT_EQ(LiveDirectSoundObjects(), m_Baseline);
        ResetDirectSoundStandIn();
    }
    CSoundManager& Manager() {
        if (!m_Manager) m_Manager = std::make_unique<CSoundManager>();
        return *m_Manager;
    }
    // Checks both halves of the error pair; p_What labels any failure.
    void ExpectError(std::int32_t p_Code, std::int32_t p_Detail, const char* p_What) {
        EXPECT_EQ(Manager().GetErrorCode(), p_Code) << p_What;
        EXPECT_EQ(Manager().GetErrorDetail(), p_Detail) << p_What;
    }

    std::unique_ptr<CSoundManager> m_Manager;
    std::size_t m_Baseline = 0;
};

TEST_F(SoundManagerTest, AnotherHeaderVersionWarnsAndGoesOn) {
    EXPECT_TRUE(Manager().Init(109017, 0));
    const auto boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "WARNING...");
    EXPECT_EQ(boxes[0].text,
              "VESKSND reports to be at version 109007\nand LIBRARY indicates version 109017.\n"
              "Check out for updated library\nat technical direction offices.");
    EXPECT_EQ(Manager().GetDeviceCount(), 1);
    EXPECT_NE(Manager().GetCriticalSection(), nullptr);

    // A second manager passing SMX_LIBVERSION shows no box, so the warning comes from the version
    // mismatch alone.
    ClearRecordedMessageBoxes();
    CSoundManager second;
    EXPECT_TRUE(second.Init(SMX_LIBVERSION, 0));
    EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST_F(SoundManagerTest, DirectSoundVersionCheckReadsEachLevelOfTheResource) {
    struct Case {
        const char* name;
        std::string registry;
        bool result;
        std::int32_t code;
        std::int32_t detail;
    };
    // The string table's section ends with the same value as Translation, so only cases built from
    // both key and table can reach FileVersion.
    const std::string key = "[VersionInfo\\dsound.dll]\nTranslation=040904b0\n";
    const std::string table = "[VersionInfo\\dsound.dll\\StringFileInfo\\040904b0]\n";
    // Each case adds one level of the resource. A missing resource gives SMXERR_NO_VERSION, and
    // any deeper missing level gives SMXERR_VERSION_READ. FileVersion=5 has one part and reports
    // detail 1. Versions 4.04 and 3.10 are too old, while 4.05 and 5.0 pass.
    const Case cases[] = {
        {"no resource", "[Other]\nx=1\n", false, SMXERR_NO_VERSION, 0},
        {"no translation", "[VersionInfo\\dsound.dll]\nComments=x\n", false, SMXERR_VERSION_READ, 0},
        {"no string table", key, false, SMXERR_VERSION_READ, 0},
        {"no file version", key + table + "ProductName=x\n", false, SMXERR_VERSION_READ, 0},
        {"one part", key + table + "FileVersion=5\n", false, SMXERR_VERSION_PARTS, 1},
        {"4.04", key + table + "FileVersion=4.04.00.0068\n", false, SMXERR_DSOUND_TOO_OLD, 4},
        {"3.x", key + table + "FileVersion=3.10\n", false, SMXERR_DSOUND_TOO_OLD, 0},
        {"4.05", key + table + "FileVersion=4.05.00.0695\n", true, 0, 0},
        {"5.0", key + table + "FileVersion=5.0\n", true, 0, 0},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so each case's file is removed before the next one is written.
        RegistryFile registry(c.registry);
        CSoundManager manager;
        // The second argument is 1 here, while the other tests pass 0 and set up no registry file.
        EXPECT_EQ(manager.Init(SMX_LIBVERSION, 1), c.result) << c.name;
        EXPECT_EQ(manager.GetErrorCode(), c.code) << c.name;
        EXPECT_EQ(manager.GetErrorDetail(), c.detail) << c.name;
    }
}

TEST_F(SoundManagerTest, DevicesThatCannotBeCreatedAreDroppedAndTheNextTakesTheirIndex) {
    // Only the second and fourth devices can be created, so they become indexes 0 and 1. The skip
    // trace numbers the next free index, not the enumeration position: Third, the third device
    // enumerated, is traced as "device 1" because only First was skipped before it.
    SetDirectSoundDevices(
        {Device("First", 1, false), Device("Second", 2), Device("Third", 3, false), Device("Fourth", 4)});
    // The capture collects debug output while it lives, and SetTrace comes before Init so the
    // enumeration lines are written.
    testing_support::DebugCapture capture;
    Manager().SetTrace(true);
    ASSERT_TRUE(Manager().Init(SMX_LIBVERSION, 0));
    ASSERT_EQ(Manager().GetDeviceCount(), 2);
    EXPECT_EQ(Manager().GetDevice(0)->description, "Second");
    EXPECT_EQ(Manager().GetDevice(1)->description, "Fourth");
    EXPECT_EQ(Manager().GetDevice(1)->driver, "driver.vxd");
    EXPECT_EQ(Manager().GetDevice(1)->size, SMX_TAG_DEVICE);
    ASSERT_NE(Manager().GetDevice(1)->caps, nullptr);
    EXPECT_EQ(Manager().GetDevice(1)->speakerConfig, DSSPEAKER_STEREO);
    // Indexes outside 0..count-1 give null, both a negative one and one equal to the count.
    EXPECT_EQ(Manager().GetDevice(-1), nullptr);
    EXPECT_EQ(Manager().GetDevice(2), nullptr);
    EXPECT_TRUE(capture.Contains("Skipping device 0 : First. Can't initializing it..."));
    EXPECT_TRUE(capture.Contains("Skipping device 1 : Third. Can't initializing it..."));
    EXPECT_TRUE(capture.Contains("Found device Fourth, driver driver.vxd"));

    // With an empty device list, Init still returns true and the table is empty.
    SetDirectSoundDevices({});
    CSoundManager empty;
    EXPECT_TRUE(empty.Init(SMX_LIBVERSION, 0)) << "no device is no error of Init";
    EXPECT_EQ(empty.GetDeviceCount(), 0);
}

TEST_F(SoundManagerTest, EnumerationFailuresAndCapabilityReads) {
    // A failed enumeration fails Init and reports SMXERR_ENUMERATE with the call's HRESULT as
    // detail.
    FailDirectSoundCall(DSCall::DirectSoundEnumerate, DSERR_NODRIVER);
    EXPECT_FALSE(Manager().Init(SMX_LIBVERSION, 0));
    ExpectError(SMXERR_ENUMERATE, DSERR_NODRIVER, "enumeration");

    // Caps and speaker-config failures are recorded as error pairs, but Init still succeeds and
    // keeps the device; a caps failure leaves its caps pointer null.
    FailDirectSoundCall(DSCall::GetCaps, DSERR_GENERIC);
    CSoundManager caps;
    EXPECT_TRUE(caps.Init(SMX_LIBVERSION, 0));
    EXPECT_EQ(caps.GetErrorCode(), SMXERR_DEVICE_CAPS);
    EXPECT_EQ(caps.GetErrorDetail(), DSERR_GENERIC);
    ASSERT_EQ(caps.GetDeviceCount(), 1);
    EXPECT_EQ(caps.GetDevice(0)->caps, nullptr);

    FailDirectSoundCall(DSCall::GetSpeakerConfig, DSERR_UNSUPPORTED);
    CSoundManager speakers;
    EXPECT_TRUE(speakers.Init(SMX_LIBVERSION, 0));
    EXPECT_EQ(speakers.GetErrorCode(), SMXERR_SPEAKER_CONFIG);
    EXPECT_EQ(speakers.GetErrorDetail(), DSERR_UNSUPPORTED);
}

TEST_F(SoundManagerTest, SelectDeviceOpensThePrimaryBufferInTheOutputFormat) {
    ASSERT_TRUE(Manager().Init(SMX_LIBVERSION, 0));
    SMXDevice* device = Manager().GetDevice(0);
    // Flag values 0, 3 and 0x20 are each rejected with SMXERR_ARGUMENT detail 0 and open nothing.
    for (const std::uint32_t flags : {0u, 3u, 0x20u}) {
        EXPECT_FALSE(Manager().SelectDevice(FakeWindow(), device, flags));
        ExpectError(SMXERR_ARGUMENT, 0, "flags");
        EXPECT_FALSE(Manager().IsDeviceOpen());
    }
    EXPECT_FALSE(Manager().SelectDevice(FakeWindow(), nullptr, SMX_DEVICE_2D));
    ExpectError(SMXERR_ARGUMENT, 0, "no device");

    ASSERT_TRUE(Manager().SelectDevice(FakeWindow(), device, SMX_DEVICE_2D));
    EXPECT_TRUE(Manager().IsDeviceOpen());
    // The primary buffer is opened at 22050 Hz, 16 bits, stereo. Block align is 2 channels x 2
    // bytes = 4, and the average rate is 22050 x 4 = 88200 bytes per second. The buffer is left
    // playing and looping.
    EXPECT_EQ(Manager().GetDirectSound()->CooperativeLevel(), DSSCL_EXCLUSIVE);
    const WAVEFORMATEX format = Manager().GetDirectSound()->PrimaryFormat();
    EXPECT_EQ(format.nSamplesPerSec, 22050u);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.nBlockAlign, 4);
    EXPECT_EQ(format.nAvgBytesPerSec, 88200u);
    std::uint32_t status = 0;
    ASSERT_EQ(Manager().GetPrimaryBuffer()->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);

    // Selecting again while a device is open fails with SMXERR_DEVICE_OPEN and leaves the device
    // open.
    EXPECT_FALSE(Manager().SelectDevice(FakeWindow(), device, SMX_DEVICE_2D));
    ExpectError(SMXERR_DEVICE_OPEN, 0, "second select");
    EXPECT_TRUE(Manager().IsDeviceOpen());

    EXPECT_TRUE(Manager().SetPrimaryFormat(11025, 8, 1));
    EXPECT_EQ(Manager().GetDirectSound()->PrimaryFormat().nSamplesPerSec, 11025u);
    // The detail names the rejected argument: 1 for the null window, 2 for level 5. Level 2 with a
    // real handle is accepted.
    EXPECT_FALSE(Manager().SetCooperativeLevel(nullptr, 2));
    ExpectError(SMXERR_ARGUMENT, 1, "null window");
    EXPECT_FALSE(Manager().SetCooperativeLevel(FakeWindow(), 5));
    ExpectError(SMXERR_ARGUMENT, 2, "level 5");
    EXPECT_TRUE(Manager().SetCooperativeLevel(FakeWindow(), 2));

    // A second close reports SMXERR_NO_DEVICE_OPEN, and SetPrimaryFormat then reports
    // SMXERR_NEEDS_DEVICE. The count returning to the baseline shows the close released every
    // object the select created.
    EXPECT_TRUE(Manager().CloseDevice());
    EXPECT_FALSE(Manager().CloseDevice());
    ExpectError(SMXERR_NO_DEVICE_OPEN, 0, "second close");
    EXPECT_FALSE(Manager().SetPrimaryFormat(22050, 16, 2));
    ExpectError(SMXERR_NEEDS_DEVICE, 0, "closed");
    EXPECT_EQ(LiveDirectSoundObjects(), m_Baseline);

    ASSERT_TRUE(Manager().SelectDevice(FakeWindow(), device, SMX_DEVICE_3D)) << "a 3D device opens too";
    EXPECT_EQ(Manager().GetDeviceFlags(), SMX_DEVICE_3D);
    // Shutdown closes the open device and empties the device table. A second Shutdown has nothing
    // open and returns false.
    EXPECT_TRUE(Manager().Shutdown());
    EXPECT_FALSE(Manager().IsDeviceOpen());
    EXPECT_FALSE(Manager().Shutdown()) << "nothing open";
    EXPECT_EQ(Manager().GetDeviceCount(), 0);
}

TEST_F(SoundManagerTest, EachFailureInsideSelectDeviceLeavesTheManagerClosed) {
    struct Case {
        DSCall call;
        HRESULT result;
        std::int32_t code;
    };
    // Each case fails one call made during SelectDevice; the error code names the step and the
    // detail carries the HRESULT.
    const Case cases[] = {
        {DSCall::DirectSoundCreate, DSERR_ALLOCATED, SMXERR_CREATE_DSOUND},
        {DSCall::SetCooperativeLevel, DSERR_INVALIDCALL, SMXERR_COOPERATIVE_LEVEL},
        {DSCall::CreateSoundBuffer, DSERR_OUTOFMEMORY, SMXERR_CREATE_PRIMARY},
        {DSCall::Play, DSERR_GENERIC, SMXERR_PLAY},
        {DSCall::SetFormat, DSERR_BADFORMAT, SMXERR_PRIMARY_FORMAT},
    };
    ASSERT_TRUE(Manager().Init(SMX_LIBVERSION, 0));
    for (const Case& c : cases) {
        FailDirectSoundCall(c.call, c.result);
        EXPECT_FALSE(Manager().SelectDevice(FakeWindow(), Manager().GetDevice(0), SMX_DEVICE_2D))
            << DirectSoundResultName(c.result);
        // After each failure the manager holds no DirectSound object and the live count is back at
        // the baseline, so nothing created before the failing step leaks.
        ExpectError(c.code, c.result, DirectSoundResultName(c.result));
        EXPECT_FALSE(Manager().IsDeviceOpen());
        EXPECT_EQ(Manager().GetDirectSound(), nullptr);
        EXPECT_EQ(LiveDirectSoundObjects(), m_Baseline);
    }
    // A failed select does not block a later one once no call is set to fail.
    EXPECT_TRUE(Manager().SelectDevice(FakeWindow(), Manager().GetDevice(0), SMX_DEVICE_2D));
}

TEST_F(SoundManagerTest, SoftwareBuffersFollowTheHardwareMixingCaps) {
    struct Case {
        std::uint32_t all;
        std::uint32_t streaming;
        bool software;
    };
    // Software buffers are used only when hardware mixes buffers but no streaming buffers: 32/0
    // gives true, 32/8 false, 0/0 false.
    for (const Case& c : {Case{32, 0, true}, Case{32, 8, false}, Case{0, 0, false}}) {
        DSDeviceEntry device = Device("Card", 9);
        device.maxHwMixingAllBuffers = c.all;
        device.maxHwMixingStreamingBuffers = c.streaming;
        SetDirectSoundDevices({device});
        CSoundManager manager;
        ASSERT_TRUE(manager.Init(SMX_LIBVERSION, 0));
        ASSERT_TRUE(manager.SelectDevice(FakeWindow(), manager.GetDevice(0), SMX_DEVICE_2D));
        EXPECT_EQ(manager.UsesSoftwareBuffers(), c.software) << c.all << "," << c.streaming;
    }
}

TEST_F(SoundManagerTest, TraceLinesAreCutToTheirBufferAndOnlyWrittenWhenOn) {
    testing_support::DebugCapture capture;
    // This Trace comes before SetTrace(true) and writes nothing.
    Manager().Trace("quiet %d", 1);
    EXPECT_TRUE(capture.Lines().empty());
    Manager().SetTrace(true);
    const std::string longText(5000, 'x');
    Manager().Trace("%s", longText.c_str());
    // The lines are joined so the check does not depend on how the capture splits the output. The
    // 5000 characters come back cut to 4095 plus a newline.
    std::string all;
    for (const std::string& line : capture.Lines())
        all += line;
    EXPECT_EQ(all, std::string(4095, 'x') + "\n");
}

} // namespace

// The sound manager's 3D side: the device checks, the coordinate conversion, the listener sent
// once per change, 3D playback through the stand-in's 3D buffers, and software 3D.
#include "tests/media/sound/sound_fixture.h"

#include "platform/dsound.h"

using namespace platform;
using namespace sound_testing;

namespace {

// Adds one reusable mono sample and a helper for positioned parameters. TearDown frees the sample
// before the base teardown, so its buffers are gone before the live-object count is compared.
class Sound3DTest : public SoundFixture {
protected:
    // A sample of a constant 20000, mono.
    SMXSample* Constant() {
        // 512 mono frames of 16 bits make Bytes() report 1024. The channel count is set here
        // because MemorySource defaults to stereo.
        m_Source.samples.assign(512, 20000);
        m_Source.channels = 1;
        // Each test here calls Constant once, so m_Sample is loaded only once and TearDown frees
        // it.
        EXPECT_TRUE(m_Manager->LoadSample("constant", &m_Sample, MemorySource::Info, MemorySource::Load,
                                          MemorySource::Close, &m_Source, 0));
        return &m_Sample;
    }
    // Needs an open 3D device, since Init3DParams fails without one. Each step is only an EXPECT,
    // so on failure the parameters are still returned and the later assertions report what went
    // wrong.
    SMX3DParams At(float p_X, float p_Y, float p_Z, float p_Minimum = 1.0f) {
        SMX3DParams params;
        EXPECT_TRUE(m_Manager->Init3DParams(&params));
        EXPECT_TRUE(m_Manager->Set3DPosition(&params, p_X, p_Y, p_Z));
        EXPECT_TRUE(m_Manager->Set3DMinDistance(&params, p_Minimum));
        return params;
    }
    void TearDown() override {
        // The tag check skips FreeSample when the sample holds no tag.
        if (m_Sample.tag) m_Manager->FreeSample(&m_Sample);
        SoundFixture::TearDown();
    }

    MemorySource m_Source;
    SMXSample m_Sample;
};

TEST_F(Sound3DTest, EveryOperationButTheCoordinateModeNeedsAnOpen3DDevice) {
    // Called before Init, so success shows the coordinate mode needs no device at all.
    ASSERT_TRUE(m_Manager->SetCoordinateMode(SMX_COORDINATES_NEGATE_Z, nullptr)) << "needs nothing";
    SMX3DParams params;
    // With no device the failure is SMXERR_NEEDS_DEVICE, unlike the SMXERR_NEEDS_3D that every
    // call gets below on a 2D device.
    EXPECT_FALSE(m_Manager->Init3DParams(&params));
    ExpectError(SMXERR_NEEDS_DEVICE, 0, "no device");
    Open(SMX_DEVICE_2D);
    // Each case wraps one call in a captureless lambda, so the loop can check every result and
    // error pair the same way.
    struct Case {
        const char* what;
        bool (*call)(CSoundManager&, SMXSample*);
    };
    const Case cases[] = {
        {"Init3DParams",
         [](CSoundManager& m, SMXSample*) {
             SMX3DParams p;
             return m.Init3DParams(&p);
         }},
        {"SetListenerPosition",
         [](CSoundManager& m, SMXSample*) {
             return m.SetListenerPosition({1, 2, 3});
         }},
        {"CommitListener", [](CSoundManager& m, SMXSample*) { return m.CommitListener(); }},
        {"PlaySample3D",
         [](CSoundManager& m, SMXSample* s) {
             SMX3DParams p;
             // Tagged by hand so the parameters pass the tag check, and the missing 3D device is
             // what the call trips on.
             p.tag = SMX_TAG_3DPARAMS;
             return m.PlaySample3D(s, &p, 0);
         }},
    };
    // Loading works on a 2D device. Only the 3D calls on it fail.
    SMXSample* sample = Constant();
    for (const Case& c : cases) {
        // Each of the four calls is expected to fail with SMXERR_NEEDS_3D and detail 0.
        EXPECT_FALSE(c.call(*m_Manager, sample)) << c.what;
        ExpectError(SMXERR_NEEDS_3D, 0, c.what);
    }
}

TEST_F(Sound3DTest, TagsAndTheCoordinateConversionsAreApplied) {
    Open(SMX_DEVICE_3D);
    SMX3DParams params;
    // Default-constructed parameters carry no tag. The detail is the position of the bad argument,
    // here 1 for the parameters.
    EXPECT_FALSE(m_Manager->Set3DPosition(&params, 1, 2, 3));
    ExpectError(SMXERR_ARGUMENT, 1, "untagged parameters");
    // Init3DParams tags the parameters and fills defaults: size 64, both cones 360 degrees,
    // minimum distance 1 and maximum 1e9.
    ASSERT_TRUE(m_Manager->Init3DParams(&params));
    EXPECT_EQ(params.tag, SMX_TAG_3DPARAMS);
    EXPECT_EQ(params.params.dwSize, 64u);
    EXPECT_EQ(params.params.dwInsideConeAngle, 360u);
    EXPECT_EQ(params.params.dwOutsideConeAngle, 360u);
    EXPECT_EQ(params.params.vConeOrientation.z, 0.0f);
    EXPECT_EQ(params.params.flMinDistance, 1.0f);
    EXPECT_EQ(params.params.flMaxDistance, 1000000000.0f);
    SMXSample* sample = Constant();
    SMX3DParams untagged;
    // The untagged parameters are the second argument, so the detail is 2.
    EXPECT_FALSE(m_Manager->PlaySample3D(sample, &untagged, 0));
    ExpectError(SMXERR_ARGUMENT, 2, "PlaySample3D with untagged parameters");

    struct Case {
        std::int32_t mode;
        SMXCoordinateConversion conversion;
        D3DVECTOR expected;
    };
    // The custom conversion swaps x and y in place through the pointer it is given.
    const auto swap = [](D3DVECTOR* v) { std::swap(v->x, v->y); };
    // Traced from (1,2,3): negate-z stores (1,2,-3), the swap stores (2,1,3), and no conversion
    // keeps (1,2,3). The unknown mode 7 is accepted and also leaves the vector unchanged.
    const Case cases[] = {
        {SMX_COORDINATES_NEGATE_Z, nullptr, {1, 2, -3}},
        {SMX_COORDINATES_CUSTOM, swap, {2, 1, 3}},
        {SMX_COORDINATES_NONE, nullptr, {1, 2, 3}},
        {7, nullptr, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        // Each mode replaces the previous one. The listener position is read back from the
        // manager, so the converted value is stored on set, before any commit.
        ASSERT_TRUE(m_Manager->SetCoordinateMode(c.mode, c.conversion));
        ASSERT_TRUE(m_Manager->SetListenerPosition({1, 2, 3}));
        const D3DVECTOR stored = m_Manager->GetListener().params.vPosition;
        EXPECT_EQ(stored.x, c.expected.x) << c.mode;
        EXPECT_EQ(stored.y, c.expected.y) << c.mode;
        EXPECT_EQ(stored.z, c.expected.z) << c.mode;
        // The cone orientation goes through the same conversion. Only z is compared, so in the
        // swap case this checks that z stays 3.
        ASSERT_TRUE(m_Manager->Set3DConeOrientation(&params, 1, 2, 3));
        EXPECT_EQ(params.params.vConeOrientation.z, c.expected.z) << c.mode;
    }
    // The custom mode without a function fails with detail 2, the missing second argument.
    EXPECT_FALSE(m_Manager->SetCoordinateMode(SMX_COORDINATES_CUSTOM, nullptr));
    ExpectError(SMXERR_ARGUMENT, 2, "mode 4 without a function");
}

TEST_F(Sound3DTest, TheListenerIsSentOncePerChange) {
    Open(SMX_DEVICE_3D);
    // Negating z lets the device value be told apart from the given one: 6 is sent as -6.
    ASSERT_TRUE(m_Manager->SetCoordinateMode(SMX_COORDINATES_NEGATE_Z, nullptr));
    IDirectSound3DListener* device = nullptr;
    // GetListener returns a reference that is released at the end, so the live-object count
    // matches the baseline at teardown.
    ASSERT_EQ(m_Manager->GetPrimaryBuffer()->GetListener(&device), DS_OK);
    // Reads what the device holds, not what the manager stored.
    const auto devicePosition = [device] {
        DS3DLISTENER params;
        device->GetAllParameters(&params);
        return params.vPosition;
    };
    ASSERT_TRUE(m_Manager->SetListenerPosition({4, 5, 6}));
    ASSERT_TRUE(m_Manager->SetListenerOrientation({0, 0, -1}, {0, 1, 0}));
    // The device still holds z 0 after two setters, so the setters only stage values and
    // CommitListener sends them.
    EXPECT_EQ(devicePosition().z, 0.0f) << "nothing sent before the commit";
    ASSERT_TRUE(m_Manager->CommitListener());
    EXPECT_EQ(devicePosition().z, -6.0f);

    // Moved behind the manager's back: a commit without a change does not send again.
    DS3DLISTENER elsewhere;
    elsewhere.vPosition = {9, 9, 9};
    // Writes the device directly, bypassing the manager, so the next commit shows whether it sends
    // again.
    ASSERT_EQ(device->SetAllParameters(&elsewhere, DS3D_IMMEDIATE), DS_OK);
    ASSERT_TRUE(m_Manager->CommitListener());
    // Still 9: nothing changed since the last commit, so the commit sent nothing.
    EXPECT_EQ(devicePosition().z, 9.0f);
    // Changing the position marks the listener changed again, so this commit sends z 7 as -7.
    ASSERT_TRUE(m_Manager->SetListenerPosition({4, 5, 7}));
    ASSERT_TRUE(m_Manager->CommitListener());
    EXPECT_EQ(devicePosition().z, -7.0f);
    device->Release();
}

TEST_F(Sound3DTest, ASoundToTheRightOfADefaultListenerIsLouderOnTheRight) {
    Open(SMX_DEVICE_3D);
    SMXSample* sample = Constant();
    // (2,0,1) lies ahead and to the right of the listener at the origin. The sample loops so all
    // eight mixed frames carry sound.
    SMX3DParams params = At(2, 0, 1);
    ASSERT_TRUE(m_Manager->PlaySample3D(sample, &params, SMX_PLAY_LOOP));
    const auto out = Mix(8);
    // out[14] and out[15] are the left and right of frame 7, the last of the eight. The right must
    // exceed twice the left plus 1000.
    EXPECT_GT(out[15], 2 * out[14] + 1000) << "left " << out[14] << ", right " << out[15];

    // The game's call: the parameters given to the sample's buffers, then played.
    SMX3DParams left = At(-3, 0, 0);
    // Applied to the sample's buffer while it plays: at x = -3 the next eight frames lean left
    // instead.
    ASSERT_TRUE(m_Manager->Set3DParamsForSample(sample, &left));
    const auto moved = Mix(8);
    EXPECT_GT(moved[14], 2 * moved[15] + 1000) << "left " << moved[14] << ", right " << moved[15];

    // A sample that also has a 2D buffer cannot take 3D parameters, without an error code.
    ASSERT_TRUE(m_Manager->PlaySample2D(sample, SMX_PLAY_LOOP));
    // Once the sample also plays through a 2D buffer, the call fails but leaves the error code at
    // 0.
    EXPECT_FALSE(m_Manager->Set3DParamsForSample(sample, &left));
    EXPECT_EQ(m_Manager->GetErrorCode(), 0);
}

TEST_F(Sound3DTest, SoftwareThreeDimensionsGiveTheVolumeAndPanOfA2DBuffer) {
    // With software 3D the manager works out volume and pan itself and sets them on the buffer,
    // which is why the cases read them back with GetVolume and GetPan.
    Open(SMX_DEVICE_3D | SMX_DEVICE_SOFTWARE3D);
    SMXSample* sample = Constant();
    struct Case {
        const char* what;
        D3DVECTOR front;
        float x, z;
        // Volume runs 0 to 100 and pan -100 to 100, as SetBufferVolume and SetBufferPan take them.
        std::int32_t volume, pan; // the library's scales
    };
    // With minimum 1, the cases ahead of the listener fit 100 times minimum over distance,
    // truncated: distance 2 gives 50, 4 gives 25, and sqrt(18) gives 23. Behind at distance 2
    // gives 47, a little quieter than ahead.
    const Case cases[] = {
        {"at the listener", {0, 0, 1}, 0, 0, 100, 0},
        {"ahead at twice the minimum", {0, 0, 1}, 0, 2, 50, 0},
        {"behind at twice the minimum", {0, 0, 1}, 0, -2, 47, 0},
        {"to the right", {0, 0, 1}, 4, 0, 25, 100},
        {"ahead and to the left", {0, 0, 1}, -3, 3, 23, -70},
        {"front straight up: nothing is behind", {0, 1, 0}, 0, -2, 50, 100},
        {"front straight up: the side from +x", {0, 1, 0}, 0, 2, 50, -100},
    };
    for (const Case& c : cases) {
        // The top vector must not be parallel to front, so when front points up, top becomes -z.
        const D3DVECTOR top = c.front.y != 0 ? D3DVECTOR{0, 0, -1} : D3DVECTOR{0, 1, 0};
        ASSERT_TRUE(m_Manager->SetListenerOrientation(c.front, top));
        SMX3DParams params = At(c.x, 0, c.z);
        ASSERT_TRUE(m_Manager->PlaySample3D(sample, &params, 0)) << c.what;
        // The buffer just played is the sample's first pool entry. Stopping after each case lets
        // the next play reuse it.
        SMXBuffer* buffer = m_Manager->GetPoolBuffer(m_Sample.buffers[0]);
        ASSERT_NE(buffer, nullptr);
        EXPECT_TRUE(buffer->flags & SMX_BUFFERFLAG_SOFTWARE3D) << c.what;
        // Preset to 1 so that a Get which writes nothing cannot pass for an expected 0.
        std::int32_t volume = 1, pan = 1;
        ASSERT_EQ(buffer->buffer->GetVolume(&volume), DS_OK);
        ASSERT_EQ(buffer->buffer->GetPan(&pan), DS_OK);
        EXPECT_EQ(volume, CSoundManager::VolumeToAttenuation(c.volume)) << c.what;
        // Pan is the attenuation of the other side: pan 50 gives -VolumeToAttenuation(50), which
        // the buffer scales put at 602, and pan -70 gives VolumeToAttenuation(30).
        const std::int32_t side = c.pan > 0 ? -CSoundManager::VolumeToAttenuation(100 - c.pan)
                                            : CSoundManager::VolumeToAttenuation(100 + c.pan);
        EXPECT_EQ(pan, c.pan == 0 ? 0 : side) << c.what;
        // Stops this case's play so the next case plays the same idle buffer.
        ASSERT_TRUE(m_Manager->StopSample(sample));
    }

    // A listener that moves: the commit recomputes every software-3D buffer.
    SMX3DParams params = At(0, 0, 8);
    // Traced: the source is at z 8 while the listener is still at the origin, at distance 8.
    ASSERT_TRUE(m_Manager->SetListenerOrientation({0, 0, 1}, {0, 1, 0}));
    ASSERT_TRUE(m_Manager->PlaySample3D(sample, &params, SMX_PLAY_LOOP));
    // After the listener moves to z 6 the distance is 2. The commit recomputes the playing buffer,
    // giving 100 * 1 / 2 = 50.
    ASSERT_TRUE(m_Manager->SetListenerPosition({0, 0, 6}));
    ASSERT_TRUE(m_Manager->CommitListener());
    std::int32_t volume = 1;
    ASSERT_EQ(m_Manager->GetPoolBuffer(m_Sample.buffers[0])->buffer->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, CSoundManager::VolumeToAttenuation(50));
}

} // namespace

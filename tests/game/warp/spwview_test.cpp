// The demo's view animations in the warp view: drawn with the panorama at the driver's pace,
// the faces bare after every frame, the guard under the centre and the lamp picked up.
#include "framework/bitmap.h"
#include "framework/clock.h"
#include "framework/cpuinfo.h"
#include "game/kernel/defname.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/input.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/timer.h"
#include "game/kernel/variables.h"
#include "game/sprite/kelspr.h"
#include "platform/cpu.h"
#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tests/support/demo_tree_cache.h"
#include "tests/support/manual_clock.h"
#include "tools/demo/demo_tree.h"
#include "game/warp/bruitages.h"
#include "game/warp/camera.h"
#include "game/warp/spwdraw.h"
#include "game/warp/warp.h"
#include "game/warp/warp_testing.h"
#include "game/warp/warpview.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr std::uint32_t Robe = 0x7A1F1F, Flame = 0xFFD040;

class SpwViewTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
        testing_support::WriteDemoTreeOnce(tree->Root());
        platform::ResetDirectDrawStandIn();
        platform::SetOfferedDisplayModes({});
        for (const auto& p : platform::CpuProfiles())
            if (std::string(p.name) == "pentium2") platform::SetCpuOverride(p.answers);
        KelConfig_FullScreen = 1;
        KelConfig_ScreenWidth = 640;
        KelConfig_ScreenHeight = 480;
        KelConfig_PixelFormat = CPixelFormat().SetById(PIXFMT_X8R8G8B8);
        KelConfig_WarpRes = 512;
        KelDisplay_MainInit();
        KelDisplay_SetSmooth(false);
        KelSpr_MainInit();
        KelWarp_MainInit();
        DefName_Release();
        LoadDefNames();
        KelSpw_MainInit();
        KelWam_Load("demo.wam");
    }
    void TearDown() override {
        KelSpw_FreeAll();
        KelSpw_Ready = 0;
        KelMouse_LeftClick = 0;
        KelWarp_MainClose();
        KelSpr_MainClose();
        if (KelDisplay_IsLocked()) KelDisplay_UnlockSurface();
        KelDisplay_MainClose();
        platform::ResetDirectDrawStandIn();
        platform::SetCpuOverride(std::nullopt);
        KelWarp_ResetCamera();
        DefName_Release();
        KernelTest::TearDown();
    }

    void Enter(std::int32_t p_Vue) {
        wam_vue* vue = wam_cherche_vue_id(KelNav_Place, p_Vue);
        ASSERT_NE(vue, nullptr);
        KelWam_SetCurrentVue(vue);
        KelWarp_EnterVue(vue);
    }

    // Looks at face 0's pixel (x, y).
    static void LookAt(float p_X, float p_Y) {
        const CVector3 direction{(p_X - 255.5f) / 256.0f, (p_Y - 255.5f) / 256.0f, 1.0f};
        KelWarp_Camera.Transform().SetRotation(CTransform::Root,
                                               CQuaternion(direction, CVector3{0.0f, -1.0f, 0.0f}));
    }

    std::array<std::vector<std::uint32_t>, 6> Faces() const {
        std::array<std::vector<std::uint32_t>, 6> faces;
        for (int f = 0; f < 6; ++f) {
            const auto* px = reinterpret_cast<const std::uint32_t*>(KelWarp_Faces[f]->m_Pixels);
            faces[f].assign(px, px + 512 * 512);
        }
        return faces;
    }

    // One game tick (or none) and one drawn frame; the screen's pixels.
    std::vector<std::uint32_t> Frame(bool p_Tick = true) {
        if (p_Tick) {
            clock.Advance(1.0 / 15.0);
            KelTimer_SpwTick = 1;
        }
        KelDisplay_LockSurface();
        CBitmap* screen = KelDisplay_GetWorkingSurface();
        KelWarp_Draw(screen);
        std::vector<std::uint32_t> pixels;
        for (std::uint32_t y = 0; y < screen->m_Height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(screen->m_Pixels) + y * screen->m_Pitch;
            for (std::uint32_t x = 0; x < screen->m_Width; ++x)
                pixels.push_back(row[x] & 0xFFFFFF);
        }
        KelDisplay_UnlockSurface();
        return pixels;
    }

    // The cube drawn afresh, by a renderer of its own, over the faces as they are now.
    static std::vector<std::uint32_t> Fresh() {
        CMemorySurface screen(640, 480, CPixelFormat().SetById(PIXFMT_X8R8G8B8));
        CWarpContext context;
        context.SetCpuClass(CCpuInfo::Features); // as the warp view's own
        CWarpCube cube;
        cube.m_Context = &context;
        CBitmap* faces[CWarpCube::FaceCount];
        for (int face = 0; face < CWarpCube::FaceCount; ++face)
            faces[face] = KelWarp_Faces[face];
        context.SetDestination(&screen);
        context.SetClipRect(CPixelRect(0, 0, 639, 479));
        context.SetZBuffer(nullptr);
        context.Begin();
        cube.Draw(KelWarp_Camera, faces);
        context.End();
        std::vector<std::uint32_t> pixels;
        for (std::uint32_t y = 0; y < 480; ++y)
            for (std::uint32_t x = 0; x < 640; ++x)
                pixels.push_back(reinterpret_cast<const std::uint32_t*>(screen.m_Pixels)[y * 640 + x] &
                                 0xFFFFFF);
        return pixels;
    }

    static std::size_t Count(const std::vector<std::uint32_t>& p_Pixels, std::uint32_t p_Colour) {
        return static_cast<std::size_t>(std::count(p_Pixels.begin(), p_Pixels.end(), p_Colour));
    }

    testing_support::ManualClock clock{50.0};
};

TEST_F(SpwViewTest, TheGuardMovesAtTheDriversPaceOverBareFaces) {
    Enter(1);
    ASSERT_EQ(KelSpw_GetNbSpw(), 3) << "the guard's two animations and the door's";
    EXPECT_EQ(KelBruitages_GetPersoPos("GAa1001001"), (KelBruitages_Pos{2.0f, 4.0f, 0.0f}))
        << "the guard's sound is placed by the world's positions";
    LookAt(256.0f, 300.0f);
    const auto bare = Faces();
    std::vector<std::vector<std::uint32_t>> frames;
    // The guard waits 10 to 29 ticks before each cycle of its 40 frames.
    for (int i = 0; i < 45; ++i) {
        frames.push_back(Frame());

        ASSERT_EQ(Faces(), bare) << "frame " << i;
    }
    std::size_t shown = 0, changes = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        shown += Count(frames[i], Robe) > 100;
        changes += i > 0 && frames[i] != frames[i - 1];
    }
    EXPECT_GE(shown, 3u) << "the guard is on screen";
    EXPECT_GE(changes, 3u) << "its frames change";
}

TEST_F(SpwViewTest, TheGuardUnderTheCentreIsACharacterToTalkTo) {
    Enter(1);
    LookAt(185.0f, 330.0f); // the guard's robe
    for (int i = 0; i < 45 && KelSpw_GetInZone() == 0; ++i)
        Frame();
    EXPECT_EQ(KelSpw_GetInZone(), 2);
    ASSERT_GE(KelSpw_GetPointed(), 0);
    EXPECT_EQ(KelSpw_GetAction(KelSpw_GetPointed()), 2);
    LookAt(400.0f, 100.0f);
    Frame();
    EXPECT_EQ(KelSpw_GetInZone(), 0);
    EXPECT_EQ(KelSpw_GetPointed(), -1);
}

TEST_F(SpwViewTest, AClickOnTheLampPicksItUp) {
    Enter(2);
    LookAt(220.0f, 345.0f); // the lamp's base
    Frame();
    EXPECT_EQ(KelSpw_GetInZone(), 1);
    KelMouse_LeftClick = 1;
    Frame();
    ASSERT_GE(KelWarp_SpwClic, 0);
    KelWarp_SpwClicObjet();
    const std::int32_t lampe = DefName_GetIdName(DefName_SectionObjets, "LAMPE");
    EXPECT_EQ(Interp_Var("CLICOBJET"), lampe);
    EXPECT_TRUE(KelInventaire_HasObjet(lampe));
    EXPECT_NE(LogText().find("Objet pris en spw : LAMPE"), std::string::npos);
    KelMouse_LeftClick = 0;
    const auto pixels = Frame();
    EXPECT_EQ(Count(pixels, Flame), 0u) << "the lamp's animation stopped";
}

// The guard's frames are drawn into the faces: a pass that draws what the pass before drew copies
// the last picture, one that draws otherwise resamples, and every picture is the cube drawn afresh
// over the faces with that pass's drawings in them. The animations move on at game ticks, which
// come every third pass here.
TEST_F(SpwViewTest, APassResamplesOnlyWhenTheAnimationsDrawOtherwise) {
    Enter(1);
    LookAt(256.0f, 300.0f);
    const std::int32_t n = KelSpw_GetNbSpw();
    std::vector<KelSpw_FaceWrite> previous;
    int resampled = 0, copied = 0;
    for (int i = 0; i < 135; ++i) {
        SCOPED_TRACE(i);
        // The drawings this pass will make, and the picture they give.
        KelWarp_SaveFaceAreas(n);
        KelWarp_SpwAnimate(n);
        const std::vector<KelSpw_FaceWrite> writes = KelWarp_SpwWrites;
        const std::vector<std::uint32_t> expected = Fresh();
        KelWarp_RestoreFaceAreas(n);

        const std::int64_t before = KelWarp_GetResampleCount();
        EXPECT_EQ(Frame(i % 3 == 0), expected);
        EXPECT_EQ(KelWarp_SpwWrites, writes);
        const bool changed = i == 0 || writes != previous;
        EXPECT_EQ(KelWarp_GetResampleCount() - before, changed ? 1 : 0);
        (changed ? resampled : copied) += 1;
        previous = writes;
    }
    EXPECT_GE(resampled, 3) << "the guard's frames change";
    EXPECT_GE(copied, 60) << "passes between ticks draw what the last drew";
}

} // namespace

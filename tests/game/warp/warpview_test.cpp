// The warp view's resources on the real display service and the panorama drawn by KelWarp_Draw
// against the cube renderer driven directly.
#include "framework/bitmap.h"
#include "game/kernel/display.h"
#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "game/warp/camera.h"
#include "game/warp/faces.h"
#include "game/warp/regions.h"
#include "game/warp/warp.h"
#include "game/warp/warpview.h"

#include <cstring>
#include <numbers>

namespace {

class WarpViewTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        platform::ResetDirectDrawStandIn();
        platform::SetOfferedDisplayModes({});
        KelConfig_FullScreen = 1; // full screen gets the requested format
    }
    void TearDown() override {
        KelWarp_MainClose();
        if (KelDisplay_IsLocked()) KelDisplay_UnlockSurface();
        KelDisplay_MainClose();
        platform::ResetDirectDrawStandIn();
        KelWarp_ResetCamera();
        KernelTest::TearDown();
    }
    void Start(std::int32_t p_Width, std::int32_t p_Height, PixelFormatId p_Format) {
        KelConfig_ScreenWidth = p_Width;
        KelConfig_ScreenHeight = p_Height;
        KelConfig_PixelFormat = CPixelFormat().SetById(p_Format);
        KelDisplay_MainInit();
        KelWarp_MainInit();
    }
};

TEST_F(WarpViewTest, TheResourcesFollowTheDisplayAndTheWarpResolution) {
    const struct {
        PixelFormatId display, faces;
        std::int32_t warpRes;
    } cases[] = {
        {PIXFMT_R5G6B5, PIXFMT_R5G6B5, 512},
        {PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, 512}, // 24-bit spans read four bytes a texel
        {PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warpRes);
        KelConfig_WarpRes = c.warpRes;
        Start(800, 600, c.display);
        const auto size = static_cast<std::uint32_t>(c.warpRes);
        for (int face = 0; face < CWarpCube::FaceCount; ++face) {
            ASSERT_EQ(KelWarp_Faces[face], &KelWarp_GetFaces()[face]);
            EXPECT_EQ(KelWarp_Faces[face]->m_Width, size);
            EXPECT_EQ(KelWarp_Faces[face]->m_Height, size);
            EXPECT_EQ(KelWarp_Faces[face]->m_PixelFormat, CPixelFormat().SetById(c.faces));
        }
        EXPECT_EQ(KelWarp_SaveSurface.m_Width, size);
        EXPECT_EQ(KelWarp_SaveSurface.m_Height, 2 * size);
        EXPECT_EQ(KelWarp_SaveSurface.m_PixelFormat, CPixelFormat().SetById(c.faces));
        ASSERT_NE(KelWarp_FaceRegions, nullptr);
        EXPECT_EQ(KelWarp_FaceRegions->Face(5).RowCount(), c.warpRes);
        ASSERT_NE(KelWarp_CubeCamera, nullptr);
        EXPECT_EQ(KelWarp_Cube.m_Context, &KelWarp_Context);
        EXPECT_EQ(KelWarp_Camera.CenterX(), 400.0f);
        EXPECT_EQ(KelWarp_Camera.CenterY(), 300.0f);
        EXPECT_EQ(KelWarp_Camera.Viewport(), CPixelRect(0, 0, 799, 599));
        EXPECT_EQ(KelWarp_Camera.Near(), 1.5f);
        EXPECT_EQ(KelWarp_Camera.Far(), 100000.0f);
        EXPECT_FLOAT_EQ(KelWarp_Camera.Fov(), std::numbers::pi_v<float> * 0.42222f);
        KelWarp_MainClose();
        EXPECT_EQ(KelWarp_FaceRegions, nullptr);
        EXPECT_EQ(KelWarp_CubeCamera, nullptr);
        KelDisplay_MainClose();
    }

    // After a screen-size change the field of view is the warp's own.
    KelConfig_WarpRes = 512;
    Start(640, 480, PIXFMT_R5G6B5);
    KelWarp_SetFocale(60.0f);
    KelWarp_SetProjection(1024, 768);
    EXPECT_EQ(KelWarp_Camera.CenterX(), 512.0f);
    EXPECT_EQ(KelWarp_Camera.CenterY(), 384.0f);
    EXPECT_EQ(KelWarp_Camera.Viewport(), CPixelRect(0, 0, 1023, 767));
    EXPECT_FLOAT_EQ(KelWarp_Camera.Fov(), 60.0f * std::numbers::pi_v<float> / 180.0f);
}

TEST_F(WarpViewTest, DrawShowsTheFacesAsTheCubeRendererDoes) {
    KelConfig_WarpRes = 512;
    Start(640, 480, PIXFMT_X8R8G8B8);
    KelDisplay_SetSmooth(false);
    // Each face a gradient of its own, so that a wrong face or texel shows.
    for (int face = 0; face < CWarpCube::FaceCount; ++face) {
        auto* texels = reinterpret_cast<std::uint32_t*>(KelWarp_Faces[face]->m_Pixels);
        for (std::uint32_t y = 0; y < 512; ++y)
            for (std::uint32_t x = 0; x < 512; ++x)
                texels[y * 512 + x] = (static_cast<std::uint32_t>(face) * 40u << 16) | (y / 2) << 8 | x / 2;
    }
    KelWarp_TurnX(0.7f);
    KelWarp_TurnY(-0.3f);

    KelDisplay_LockSurface();
    CBitmap* working = KelDisplay_GetWorkingSurface();
    KelWarp_Draw(working);
    KelDisplay_UnlockSurface();

    CMemorySurface expected(640, 480, CPixelFormat().SetById(PIXFMT_X8R8G8B8));
    std::memset(expected.m_Pixels, 0xCD, 640 * 480 * 4);
    CWarpContext context;
    CWarpCube cube;
    cube.m_Context = &context;
    CBitmap* faces[CWarpCube::FaceCount];
    for (int face = 0; face < CWarpCube::FaceCount; ++face)
        faces[face] = KelWarp_Faces[face];
    context.SetDestination(&expected);
    context.SetClipRect(CPixelRect(0, 0, 639, 479));
    context.SetZBuffer(nullptr);
    context.Begin();
    cube.Draw(KelWarp_Camera, faces);
    context.End();

    KelDisplay_LockSurface();
    int differing = 0;
    for (std::uint32_t y = 0; y < 480; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(working->m_Pixels) + y * working->m_Pitch;
        const auto* want = reinterpret_cast<const std::uint32_t*>(expected.m_Pixels) + y * expected.m_Pitch;
        for (std::uint32_t x = 0; x < 640; ++x)
            differing += (row[x] & 0xFFFFFF) != (want[x] & 0xFFFFFF);
    }
    KelDisplay_UnlockSurface();
    EXPECT_EQ(differing, 0);
}

} // namespace

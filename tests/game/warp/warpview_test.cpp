// The warp view's resources on the real display service and the panorama drawn by KelWarp_Draw
// against the cube renderer driven directly.
#include "framework/bitmap.h"
#include "framework/cpuinfo.h"
#include "game/kernel/kernel_testing.h"
#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "game/warp/camera.h"
#include "game/warp/faces.h"
#include "game/warp/regions.h"
#include "game/warp/warp.h"
#include "game/warp/warp_testing.h"
#include "game/warp/warpview.h"

#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

namespace {

class WarpViewTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // The platform's display is reset and offered no modes before each test, so no display
        // mode or surface from an earlier test carries over.
        platform::ResetDirectDrawStandIn();
        platform::SetOfferedDisplayModes({});
        KelConfig_FullScreen = 1; // full screen gets the requested format
    }
    void TearDown() override {
        // The warp view closes before the display it draws on. A surface a failed test left locked
        // is unlocked first. The camera is reset because its orientation is kept between tests.
        KelWarp_MainClose();
        if (KelDisplay_IsLocked()) KelDisplay_UnlockSurface();
        KelDisplay_MainClose();
        platform::ResetDirectDrawStandIn();
        KelWarp_ResetCamera();
        KernelTest::TearDown();
    }
    // The screen size and format go into the configuration before either module starts, since both
    // read them there. The first test checks that the warp's camera and faces follow these values.
    void Start(std::int32_t p_Width, std::int32_t p_Height, PixelFormatId p_Format) {
        KelConfig_ScreenWidth = p_Width;
        KelConfig_ScreenHeight = p_Height;
        KelConfig_PixelFormat = CPixelFormat().SetById(p_Format);
        KelDisplay_MainInit();
        KelWarp_MainInit();
    }
    // The processor features the warp view's context was given.
    static inline std::uint32_t Features = 0;
    // Each face a gradient of its own, so that a wrong face or texel shows.
    static void PaintFaces(std::uint32_t p_Tint) {
        for (int face = 0; face < CWarpCube::FaceCount; ++face) {
            CMemorySurface& surface = *KelWarp_Faces[face];
            // The faces are treated as 32-bit texels, with the pitch counted in texels. With tint
            // 0, face 2 at x 7, y 10 holds (80 << 16) | (5 << 8) | 3, that is 0x500503.
            auto* texels = reinterpret_cast<std::uint32_t*>(surface.m_Pixels);
            for (std::uint32_t y = 0; y < surface.m_Height; ++y)
                for (std::uint32_t x = 0; x < surface.m_Width; ++x)
                    texels[y * static_cast<std::uint32_t>(surface.m_Pitch) + x] =
                        p_Tint ^
                        ((static_cast<std::uint32_t>(face) * 40u << 16) | (y / 2 % 256) << 8 | x / 2 % 256);
        }
    }
    static std::vector<std::uint8_t> Bytes(const CBitmap& p_Surface) {
        // The pitch is in pixels, so it is scaled by the pixel size. Only the first m_Width pixels
        // of each row are copied, so any row padding takes no part in the comparison. A 640-wide
        // 32-bit row gives 2560 bytes.
        const std::size_t pixel = p_Surface.m_PixelFormat.m_BitsPerPixel / 8;
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t y = 0; y < p_Surface.m_Height; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(p_Surface.m_Pixels) +
                              y * pixel * static_cast<std::size_t>(p_Surface.m_Pitch);
            bytes.insert(bytes.end(), row, row + pixel * p_Surface.m_Width);
        }
        return bytes;
    }
    // The panorama as the cube renderer draws it afresh into a surface of that size and format,
    // whatever the surface held: drawn over two fills, which must not show.
    static std::vector<std::uint8_t> Fresh(std::uint32_t p_Width, std::uint32_t p_Height,
                                           const CPixelFormat& p_Format) {
        // Two drawings over different fills: any pixel the cube leaves alone keeps 0xA5 in one and
        // 0x5A in the other, and the pictures then differ.
        std::vector<std::uint8_t> pictures[2];
        for (int fill = 0; fill < 2; ++fill) {
            CMemorySurface surface(p_Width, p_Height, p_Format);
            std::memset(surface.m_Pixels, fill == 0 ? 0xA5 : 0x5A,
                        static_cast<std::size_t>(surface.m_Pitch) * p_Height * (p_Format.m_BitsPerPixel / 8));
            CWarpContext context;
            // The context gets the same processor class the test last gave the warp view's
            // context. The expected picture is then drawn by the same class of span code.
            context.SetCpuClass(Features);
            CWarpCube cube;
            cube.m_Context = &context;
            CBitmap* faces[CWarpCube::FaceCount];
            for (int face = 0; face < CWarpCube::FaceCount; ++face)
                faces[face] = KelWarp_Faces[face];
            context.SetDestination(&surface);
            // The clip rectangle is inclusive: a 640 x 480 surface clips to (0, 0, 639, 479).
            context.SetClipRect(CPixelRect(0, 0, static_cast<std::int32_t>(p_Width) - 1,
                                           static_cast<std::int32_t>(p_Height) - 1));
            context.SetZBuffer(nullptr);
            // Drawing happens only between Begin and End on the context, after the destination,
            // clip and depth buffer are set.
            context.Begin();
            cube.Draw(KelWarp_Camera, faces);
            context.End();
            pictures[fill] = Bytes(surface);
        }
        EXPECT_EQ(pictures[0], pictures[1]) << "the panorama leaves pixels of the destination undrawn";
        return pictures[0];
    }
    // One pass's panorama into the surface, over what the last pass drew on top of it.
    static std::vector<std::uint8_t> Pass(CBitmap& p_Surface) {
        // Each pass starts from a 0x3C fill, so a pass that copies a kept picture must still write
        // every byte to match a fresh resample.
        std::memset(p_Surface.m_Pixels, 0x3C,
                    static_cast<std::size_t>(p_Surface.m_Pitch) * p_Surface.m_Height *
                        (p_Surface.m_PixelFormat.m_BitsPerPixel / 8));
        KelWarp_Draw(&p_Surface);
        return Bytes(p_Surface);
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
        // The warp resolution is set before Start, because the warp view's start-up sizes its
        // faces and regions from it.
        KelConfig_WarpRes = c.warpRes;
        Start(800, 600, c.display);
        const auto size = static_cast<std::uint32_t>(c.warpRes);
        for (int face = 0; face < CWarpCube::FaceCount; ++face) {
            // Each face pointer points into the array KelWarp_GetFaces returns, not at a copy.
            ASSERT_EQ(KelWarp_Faces[face], &KelWarp_GetFaces()[face]);
            EXPECT_EQ(KelWarp_Faces[face]->m_Width, size);
            EXPECT_EQ(KelWarp_Faces[face]->m_Height, size);
            EXPECT_EQ(KelWarp_Faces[face]->m_PixelFormat, CPixelFormat().SetById(c.faces));
        }
        EXPECT_EQ(KelWarp_SaveSurface.m_Width, size);
        // The save surface stacks two face-sized areas: a resolution of 512 gives 512 x 1024.
        EXPECT_EQ(KelWarp_SaveSurface.m_Height, 2 * size);
        EXPECT_EQ(KelWarp_SaveSurface.m_PixelFormat, CPixelFormat().SetById(c.faces));
        ASSERT_NE(KelWarp_FaceRegions, nullptr);
        // Face 5's regions hold one row for each texel row of a face.
        EXPECT_EQ(KelWarp_FaceRegions->Face(5).RowCount(), c.warpRes);
        ASSERT_NE(KelWarp_CubeCamera, nullptr);
        EXPECT_EQ(KelWarp_Cube.m_Context, &KelWarp_Context);
        EXPECT_EQ(KelWarp_Camera.CenterX(), 400.0f);
        EXPECT_EQ(KelWarp_Camera.CenterY(), 300.0f);
        EXPECT_EQ(KelWarp_Camera.Viewport(), CPixelRect(0, 0, 799, 599));
        EXPECT_EQ(KelWarp_Camera.Near(), 1.5f);
        EXPECT_EQ(KelWarp_Camera.Far(), 100000.0f);
        // pi x 0.42222 radians is about 76 degrees, the start-up field of view.
        EXPECT_FLOAT_EQ(KelWarp_Camera.Fov(), std::numbers::pi_v<float> * 0.42222f);
        // Closing clears the regions and the cube camera. The display closes as well, so the next
        // case reopens both at its own format.
        KelWarp_MainClose();
        EXPECT_EQ(KelWarp_FaceRegions, nullptr);
        EXPECT_EQ(KelWarp_CubeCamera, nullptr);
        KelDisplay_MainClose();
    }

    // After a screen-size change the field of view is the warp's own.
    KelConfig_WarpRes = 512;
    Start(640, 480, PIXFMT_R5G6B5);
    // The focal length is set before the projection. The field of view must then stay at 60
    // degrees rather than return to the start-up value, while the centre and viewport follow 1024
    // x 768.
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
    // Smoothing is off: under this setting the test expects the working surface to match the cube
    // renderer drawn directly.
    KelDisplay_SetSmooth(false);
    // Each face a gradient of its own, so that a wrong face or texel shows.
    for (int face = 0; face < CWarpCube::FaceCount; ++face) {
        // Texels are indexed with a row length of 512, the face size set above.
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
    // The expected surface starts at 0xCD. Anything the cube leaves undrawn would stay 0xCD and
    // differ from the working surface.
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

// A still view is resampled once: the passes after it copy that picture, byte for byte what a
// resample would draw. Whatever the picture is drawn from makes the next pass resample again,
// once.
TEST_F(WarpViewTest, AStillViewIsResampledOnlyWhenWhatItShowsChanges) {
    KelConfig_WarpRes = 512;
    Start(640, 480, PIXFMT_X8R8G8B8);
    // The test starts with smoothing on; the "smoothing off" and "smoothing on" cases then each
    // toggle it.
    KelDisplay_SetSmooth(true);
    PaintFaces(0);
    // Faces painted directly must be reported with KelWarp_FacesChanged, like the "the faces"
    // case.
    KelWarp_FacesChanged();
    KelWarp_TurnX(0.7f);
    KelWarp_TurnY(-0.3f);
    CMemorySurface screen(640, 480, CPixelFormat().SetById(PIXFMT_X8R8G8B8));
    CMemorySurface small(320, 240, CPixelFormat().SetById(PIXFMT_X8R8G8B8));
    CMemorySurface screen24(640, 480, CPixelFormat().SetById(PIXFMT_R8G8B8));
    // The lambdas capture target by reference. Changing it moves every following pass, and the
    // fresh drawing, to another surface.
    CBitmap* target = &screen;

    const struct {
        const char* change;
        std::function<void()> apply;
        std::int64_t resamples; // by the first of the passes after the change
    } cases[] = {
        {"nothing", [] {}, 0},
        {"a turn", [] { KelWarp_TurnX(0.01f); }, 1},
        {"a tilt", [] { KelWarp_TurnY(0.01f); }, 1},
        {"the orientation set to what it is",
         [] {
             // Saving the orientation and setting it back to the same value counts as no change:
             // no resample.
             KelWarp_SaveOrientation();
             KelWarp_SetOrientation(KelWarp_GetOrientation());
         },
         0},
        {"the field of view", [] { KelWarp_SetFocale(60.0f); }, 1},
        {"the projection of another screen size", [] { KelWarp_SetProjection(800, 600); }, 1},
        {"smoothing off", [] { KelDisplay_SetSmooth(false); }, 1},
        {"smoothing on", [] { KelDisplay_SetSmooth(true); }, 1},
        {"the faces",
         [] {
             PaintFaces(0x00405060);
             KelWarp_FacesChanged();
         },
         1},
        {"a smaller destination", [&] { target = &small; }, 1},
        {"the screen again", [&] { target = &screen; }, 1},
        {"a 24-bit destination", [&] { target = &screen24; }, 1},
        {"the screen again", [&] { target = &screen; }, 1},
        {"another processor class",
         [] {
             // The warp context and the fresh drawings share the Features value, so both use the
             // same processor class.
             Features = 0;
             KelWarp_Context.SetCpuClass(Features);
         },
         1},
        {"the warp view made again",
         [] {
             // The warp view is started again without closing it. Features goes back to the full
             // processor class, and the faces are repainted with a new tint.
             KelWarp_MainInit();
             Features = CCpuInfo::Features;
             PaintFaces(0x00102030);
         },
         1},
        {"panoramas of 1024",
         [] {
             // The 1024 case closes the view first, then starts it with the new resolution and
             // fills its new faces.
             KelWarp_MainClose();
             KelConfig_WarpRes = 1024;
             KelWarp_MainInit();
             PaintFaces(0x00302010);
         },
         1},
    };
    // Features must hold the machine's class before the first pass, since Fresh hands it to its
    // own context.
    Features = CCpuInfo::Features;
    // This first pass makes the still picture, so the "nothing" case that follows expects zero
    // resamples.
    Pass(*target);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        c.apply();
        // The count is read after the change is applied, so only what the passes below resample is
        // measured.
        const std::int64_t before = KelWarp_GetResampleCount();
        const std::vector<std::uint8_t> expected =
            Fresh(target->m_Width, target->m_Height, target->m_PixelFormat);
        EXPECT_EQ(Pass(*target), expected);
        EXPECT_EQ(KelWarp_GetResampleCount() - before, c.resamples);
        // Five more passes with nothing changed must give the same bytes and add no resample.
        for (int still = 0; still < 5; ++still)
            EXPECT_EQ(Pass(*target), expected) << "still pass " << still;
        EXPECT_EQ(KelWarp_GetResampleCount() - before, c.resamples) << "still passes resample nothing";
    }
}

// What the copy of a still picture relies on: the cube leaves no pixel of the destination as it
// found it, whichever way the camera looks, at any field of view the game sets.
TEST_F(WarpViewTest, ThePanoramaCoversEveryPixelOfTheDestination) {
    KelConfig_WarpRes = 512;
    Start(800, 600, PIXFMT_X8R8G8B8);
    PaintFaces(0);
    // The cases include heading 45 with pitch 35.26 degrees, which looks straight at a cube corner
    // where three faces meet. Pitches of 90 and -90 look straight up and down.
    constexpr float Degree = std::numbers::pi_v<float> / 180.0f;
    const struct {
        float heading, pitch, focale;
        bool smooth;
    } cases[] = {
        {0.0f, 0.0f, 76.0f, true},       {45.0f, 0.0f, 76.0f, false},     {45.0f, 35.26f, 76.0f, true},
        {-135.0f, -35.26f, 76.0f, true}, {10.0f, 90.0f, 76.0f, true},     {200.0f, -90.0f, 76.0f, false},
        {33.3f, 70.0f, 130.0f, true},    {-80.0f, -12.5f, 130.0f, false}, {90.0f, 0.0f, 20.0f, true},
        {17.0f, 44.0f, 95.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heading << " " << c.pitch << " " << c.focale);
        // The camera is reset in each case, so the turns apply from the start orientation instead
        // of piling up.
        KelWarp_ResetCamera();
        KelWarp_SetFocale(c.focale);
        KelWarp_TurnX(c.heading * Degree);
        KelWarp_TurnY(c.pitch * Degree);
        KelDisplay_SetSmooth(c.smooth);
        // Fresh runs only for its own check that two differently filled surfaces come out equal.
        // This is done in 32-bit and 24-bit formats, and the picture it returns is not used.
        Fresh(800, 600, CPixelFormat().SetById(PIXFMT_X8R8G8B8));
        Fresh(800, 600, CPixelFormat().SetById(PIXFMT_R8G8B8));
    }
}

} // namespace

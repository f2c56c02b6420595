// The demo's panoramas drawn as the game will draw them: each view at four orientations, saved as
// TGA pictures in the build folder.
#include "framework/bitmap.h"
#include "framework/camera.h"
#include "game/kernel/display.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tools/demo/demo_panoramas.h"
#include "tools/writers/tga_writer.h"
#include "game/warp/faces.h"
#include "media/warprender/warpcontext.h"
#include "game/warp/warpcube.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>

namespace {

constexpr int Width = 640, Height = 480;

TEST_F(KernelTest, DemoViewsAreDrawnAtFourOrientations) {
    // Flat colours are off, so each screen pixel is exactly one texel's colour. The centre check
    // further down depends on this, and so does the exact pixel match between the two renderers.
    KelDisplay_SetSmooth(false); // nearest texels: the centre pixel is one of the face's
    const std::vector<std::string> names = tools::DemoPanoramaNames();
    tools::WriteDemoPanoramas(tree->Root() + "/Datas/warp/Warp512/hoggar", names);
    CPixelFormat format;
    format.SetById(PIXFMT_X8R8G8B8);
    // The same six 512x512 X8R8G8B8 surfaces are reused for every view. They are cleared before
    // each load, so each view's faces must come from its own file.
    std::array<CMemorySurface, 6> faces;
    for (auto& face : faces)
        face.Create(512, 512, format);
    // `cube.Draw` takes an array of `CBitmap` pointers, so the surfaces are passed through this
    // table.
    std::array<CBitmap*, 6> pointers{};
    for (int f = 0; f < 6; ++f)
        pointers[f] = &faces[f];

    CMemorySurface screen(Width, Height, format);
    CMemorySurface plainScreen(Width, Height, format);
    CCamera camera;
    camera.SetViewport(CPixelRect(0, 0, Width - 1, Height - 1));
    camera.SetCenter(Width / 2.0f, Height / 2.0f);
    CWarpContext context;
    CWarpCube cube;
    // Both cubes share the camera and the face pointers. Only their contexts differ, so any pixel
    // difference comes from the drawing routines.
    cube.m_Context = &context;
    // The same frames by the plain routines, which every processor's family reproduces up to a
    // texel where coordinate precision differs.
    CWarpContext plainContext;
    plainContext.SetCpuClass(0);
    CWarpCube plainCube;
    plainCube.m_Context = &plainContext;
    const std::filesystem::path shots = WARP_SHOTS_DIR;
    std::filesystem::create_directories(shots);

    // Each turn pairs a camera rotation with the face the screen centre must show. For example, a
    // yaw of about pi/2 with no pitch looks at `FACE_RT`, and a pitch of pi/2 looks at `FACE_UP`.
    const struct {
        float yaw, pitch;
        int face;
    } turns[] = {{0.0f, 0.0f, FACE_FT},
                 {1.5707964f, 0.0f, FACE_RT},
                 {3.1415927f, 0.0f, FACE_BK},
                 {0.0f, 1.5707964f, FACE_UP}};
    for (const std::string& name : names) {
        for (auto& face : faces)
            std::memset(face.m_Pixels, 0, 512 * 512 * 4);
        KelWarp_LoadFaces(faces.data(), KelFile_GetWarpPath(name.c_str()));
        // Every face holds the painted scene, not a placeholder's flat colour.
        for (int f = 0; f < 6; ++f) {
            const auto* texels = reinterpret_cast<const std::uint32_t*>(faces[f].m_Pixels);
            EXPECT_TRUE(
                std::any_of(texels, texels + 512 * 512, [&](std::uint32_t t) { return t != texels[0]; }))
                << name << " face " << f;
        }
        for (int t = 0; t < 4; ++t) {
            // The rotation is yaw about y times pitch about x. With a yaw of 0, turn 3 is a pure
            // pitch.
            camera.Transform().SetRotation(CTransform::Root,
                                           CQuaternion(CVector3{0, 1, 0}, turns[t].yaw) *
                                               CQuaternion(CVector3{1, 0, 0}, turns[t].pitch));
            // Pixels that no draw writes keep 0xCDCDCDCD, and the assert below then fails. So the
            // cube must cover the whole screen. `plainScreen` is not prefilled.
            std::memset(screen.m_Pixels, 0xCD, static_cast<std::size_t>(Width) * Height * 4);
            context.SetDestination(&screen);
            context.SetClipRect(CPixelRect(0, 0, Width - 1, Height - 1));
            context.SetZBuffer(nullptr);
            // Each frame is drawn between `Begin` and `End` on its own context, after the
            // destination and clip rectangle are set.
            context.Begin();
            cube.Draw(camera, pointers.data());
            context.End();

            plainContext.SetDestination(&plainScreen);
            plainContext.SetClipRect(CPixelRect(0, 0, Width - 1, Height - 1));
            plainContext.SetZBuffer(nullptr);
            plainContext.Begin();
            plainCube.Draw(camera, pointers.data());
            plainContext.End();

            const auto* pixels = reinterpret_cast<const std::uint32_t*>(screen.m_Pixels);
            const auto* plainPixels = reinterpret_cast<const std::uint32_t*>(plainScreen.m_Pixels);
            // A texel off by one shows as the plain frame's pixel beside it (about a texel a
            // pixel at this field of view).
            int unmatched = 0;
            for (int y = 0; y < Height; ++y) {
                for (int x = 0; x < Width; ++x) {
                    const std::uint32_t p = pixels[y * Width + x];
                    ASSERT_NE(p, 0xCDCDCDCDu) << name << " pixel " << x << "," << y;
                    // A pixel counts as matched if any plain pixel in its 3x3 neighbourhood has
                    // the same value. Neighbours off the screen are skipped, so the corner (0,0)
                    // checks only four pixels.
                    bool near = false;
                    for (int dy = -1; dy <= 1 && !near; ++dy) {
                        for (int dx = -1; dx <= 1 && !near; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            near = nx >= 0 && ny >= 0 && nx < Width && ny < Height &&
                                   plainPixels[ny * Width + nx] == p;
                        }
                    }
                    unmatched += near ? 0 : 1;
                }
            }
            EXPECT_EQ(unmatched, 0) << name << " turn " << t;
            // The screen's centre shows the middle of the face the camera looks at.
            const std::uint32_t centre = pixels[(Height / 2) * Width + Width / 2];
            const auto* texels = reinterpret_cast<const std::uint32_t*>(faces[turns[t].face].m_Pixels);
            bool found = false;
            // The screen centre must match one texel of the 4x4 block at 254..257, around the
            // face's middle at 255.5. Only the low 24 bits are compared, so the X byte is ignored.
            for (int y = 254; y <= 257 && !found; ++y) {
                for (int x = 254; x <= 257; ++x)
                    found |= (texels[y * 512 + x] & 0xFFFFFF) == (centre & 0xFFFFFF);
            }
            EXPECT_TRUE(found) << name << " turn " << t;

            TgaImageSpec spec;
            spec.m_Width = Width;
            spec.m_Height = Height;
            spec.m_BitsPerPixel = 32;
            spec.m_TopDown = true;
            // Each forced processor's frames beside the others'.
            const char* processor = std::getenv("KELMORA_CPU");
            const std::string suffix =
                processor != nullptr && *processor != 0 ? std::string("_") + processor : "";
            // The view's extension is dropped at the last dot, then the turn and suffix are added.
            // For example, "ab1234.tga" at turn 2 with `KELMORA_CPU` set to "x" becomes
            // "ab1234_2_x.tga". A name with no dot is kept whole.
            const std::string file =
                (shots / (name.substr(0, name.rfind('.')) + "_" + std::to_string(t) + suffix + ".tga"))
                    .string();
            // Only the default context's frame is written, 640*480*4 bytes, with the first row at
            // the top.
            EXPECT_TRUE(TgaWriteFile(
                file, spec, std::span(screen.m_Pixels, static_cast<std::size_t>(Width) * Height * 4)));
        }
    }
}

} // namespace

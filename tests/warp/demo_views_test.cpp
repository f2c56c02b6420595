// The demo's panoramas drawn as the game will draw them: each view that loads without the HNM
// stream, at four orientations, saved as TGA pictures in the build folder.
#include "framework/bitmap.h"
#include "framework/camera.h"
#include "game/display.h"
#include "tests/game/kernel_fixture.h"
#include "tools/writers/demo_panoramas.h"
#include "tools/writers/tga_writer.h"
#include "warp/faces.h"
#include "warp/render/warpcontext.h"
#include "warp/warpcube.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <numbers>

namespace {

constexpr int Width = 640, Height = 480;

TEST_F(KernelTest, DemoViewsAreDrawnAtFourOrientations) {
    KelDisplay_SetSmooth(false); // nearest texels: the centre pixel is one of the face's
    std::vector<std::string> names;
    for (const std::string& name : tools::DemoPanoramaNames()) {
        if (!name.ends_with(".hnm")) names.push_back(name); // HNM faces need the HNM stream
    }
    // Writes the named panoramas into the fixture's tree under Datas/warp/Warp512/hoggar before
    // any of them is loaded.
    tools::WriteDemoPanoramas(tree->Root() + "/Datas/warp/Warp512/hoggar", names);
    CPixelFormat format;
    format.SetById(PIXFMT_X8R8G8B8);
    std::array<CMemorySurface, 6> faces;
    for (auto& face : faces)
        face.Create(512, 512, format);
    // The cube draws from raw bitmap pointers, one per face, in the order of the faces array.
    std::array<CBitmap*, 6> pointers{};
    for (int f = 0; f < 6; ++f)
        pointers[f] = &faces[f];

    CMemorySurface screen(Width, Height, format);
    CCamera camera;
    camera.SetViewport(CPixelRect(0, 0, Width - 1, Height - 1));
    camera.SetCenter(Width / 2.0f, Height / 2.0f);
    CWarpContext context;
    CWarpCube cube;
    cube.m_Context = &context;
    const std::filesystem::path shots = WARP_SHOTS_DIR;
    std::filesystem::create_directories(shots);

    const struct {
        float yaw, pitch;
        int face;
    } turns[] = {{0.0f, 0.0f, FACE_FT},
                 {1.5707964f, 0.0f, FACE_RT},
                 {3.1415927f, 0.0f, FACE_BK},
                 {0.0f, 1.5707964f, FACE_UP}};
    for (const std::string& name : names) {
        // Faces are zeroed before each load, so texels a load leaves unwritten are black rather
        // than the previous panorama's.
        for (auto& face : faces)
            std::memset(face.m_Pixels, 0, 512 * 512 * 4);
        KelWarp_LoadFaces(faces.data(), KelFile_GetWarpPath(name.c_str()));
        for (int t = 0; t < 4; ++t) {
            // Yaw turns about the vertical axis and pitch about the horizontal one. Each entry's
            // face is the one its centre check compares against, so a quarter turn of yaw is
            // checked against FACE_RT.
            camera.Transform().SetRotation(CTransform::Root,
                                           CQuaternion(CVector3{0, 1, 0}, turns[t].yaw) *
                                               CQuaternion(CVector3{1, 0, 0}, turns[t].pitch));
            // Fills the screen with 0xCD bytes so that the loop below catches any pixel the cube
            // leaves undrawn. A drawn pixel that happens to equal 0xCDCDCDCD would fail it too.
            std::memset(screen.m_Pixels, 0xCD, static_cast<std::size_t>(Width) * Height * 4);
            context.SetDestination(&screen);
            context.SetClipRect(CPixelRect(0, 0, Width - 1, Height - 1));
            context.SetZBuffer(nullptr);
            context.Begin();
            cube.Draw(camera, pointers.data());
            context.End();

            const auto* pixels = reinterpret_cast<const std::uint32_t*>(screen.m_Pixels);
            for (int i = 0; i < Width * Height; ++i)
                ASSERT_NE(pixels[i], 0xCDCDCDCDu) << name << " pixel " << i;
            // The screen's centre shows the middle of the face the camera looks at.
            const std::uint32_t centre = pixels[(Height / 2) * Width + Width / 2];
            const auto* texels = reinterpret_cast<const std::uint32_t*>(faces[turns[t].face].m_Pixels);
            bool found = false;
            // Searches the 4 by 4 texels 254..257 around the face's middle (256, 256), so the
            // centre ray may land about a texel either side. The top byte is masked off on both
            // sides.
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
            // For "view.jpg" at turn 2 this writes view_2.tga. For a name without a dot, rfind
            // returns npos, so substr keeps the whole name.
            const std::string file =
                (shots / (name.substr(0, name.rfind('.')) + "_" + std::to_string(t) + ".tga")).string();
            // The span covers the screen's 640 * 480 * 4 bytes, written top-down as the surface's
            // rows lie.
            EXPECT_TRUE(TgaWriteFile(
                file, spec, std::span(screen.m_Pixels, static_cast<std::size_t>(Width) * Height * 4)));
        }
    }
}

} // namespace

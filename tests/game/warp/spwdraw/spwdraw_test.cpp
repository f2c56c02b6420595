// The view animations drawn into the cube faces: the faces bare again after every frame, the
// save surface's growth, the entry under the screen centre, the click actions and the sound of
// a cycle's first frame.
#include "spwdraw_fakes.h"

#include "framework/bitmap.h"
#include "framework/camera.h"
#include "framework/random.h"
#include "game/kernel/input.h"
#include "game/kernel/log.h"
#include "game/kernel/variables.h"
#include "media/sprite/sprlib.h"
#include "platform/cpu.h"
#include "game/scene3d/dial.h"
#include "tools/demo/demo_spw.h"
#include "tools/writers/sprite_writer.h"
#include "game/warp/regions.h"
#include "game/warp/spwdraw.h"
#include "game/warp/warp.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <unistd.h>

using spwdraw_fakes::rec;

namespace {

constexpr int FaceSize = 64;
constexpr std::uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF;

enum class Shape { Solid, Ring, Core };

// A square piece: opaque whole, on its edge only, or inside its edge only.
tools::SprPicture Piece(int p_X, int p_Y, int p_Size, std::uint32_t p_Colour, Shape p_Shape = Shape::Solid) {
    tools::SprPicture piece;
    piece.Width = piece.Height = p_Size;
    piece.X = p_X;
    piece.Y = p_Y;
    for (int y = 0; y < p_Size; ++y)
        for (int x = 0; x < p_Size; ++x) {
            const bool edge = x == 0 || y == 0 || x == p_Size - 1 || y == p_Size - 1;
            const bool opaque = p_Shape == Shape::Solid || (p_Shape == Shape::Ring) == edge;
            piece.Pixels.push_back(opaque ? p_Colour : 0u);
        }
    return piece;
}

std::int32_t& Var(const char* p_Name) {
    return Interp_Var(p_Name);
}

class SpwDrawTest : public testing::Test {
protected:
    void SetUp() override {
        spwdraw_fakes::Reset();
        std::memset(Interp_Variables, 0, sizeof Interp_Variables);
        KelDial_Active = 0;
        KelMouse_LeftClick = 0;
        KelDebug_SpwOutlineOn = 0;
        RandomSeed(1);
        for (const auto& p : platform::CpuProfiles())
            if (std::string(p.name) == "pentium2") platform::SetCpuOverride(p.answers);
        ASSERT_EQ(Spr_InitGDI(SPR_LIBVERSION, SprMasks{0x0000FF, 0x00FF00, 0xFF0000}, nullptr), SPR_OK);

        CPixelFormat format;
        format.SetById(PIXFMT_X8R8G8B8);
        for (int f = 0; f < 6; ++f) {
            faces[f].Create(FaceSize, FaceSize, format);
            auto* px = reinterpret_cast<std::uint32_t*>(faces[f].m_Pixels);
            for (int i = 0; i < FaceSize * FaceSize; ++i)
                px[i] = 0xFF000000u | static_cast<std::uint32_t>(f << 20) | static_cast<std::uint32_t>(i * 7);
            view.faces[f] = &faces[f];
        }
        save.Create(FaceSize, 2 * FaceSize, format);
        camera.SetCenter(80.0f, 60.0f);
        camera.SetViewport(CPixelRect(0, 0, 159, 119));
        camera.SetFov(std::numbers::pi_v<float> * 0.42222f, 160, 120, 160, 120);
        camera.SetNear(1.5f);
        view.camera = &camera;
        view.cubeCamera = &cube;
        view.regions = &regions;
        view.save = &save;

        // Frame 0 covers the centre texel (32, 32) of face 0; frame 1 lies beside it; frame 2 is a
        // ring around the centre (its rectangle holds the centre, its pixels do not); frame 3 has
        // a piece on the up face too.
        std::vector<tools::SpwFrame> frames(4);
        frames[0][0] = Piece(27, 27, 10, Red);
        frames[1][0] = Piece(12, 12, 6, Green, Shape::Core);
        frames[2][0] = Piece(27, 27, 10, Blue, Shape::Ring);
        frames[3][0] = Piece(40, 40, 4, Green);
        frames[3][2] = Piece(20, 20, 8, Blue);
        WriteFile("spw\\hoa1001001.spw", tools::WriteAnimationFile(frames));

        KelSpw_MainInit();
        std::strcpy(owner.prefixe, "ho");
        owner.id = 7;
        owner.type_perso = 2;
        animation.actif = 1;
        animation.visible = 1;
    }

    void TearDown() override {
        KelSpw_FreeAll();
        KelSpw_Ready = 0;
        Spr_FreeDll();
        platform::SetCpuOverride(std::nullopt);
        std::filesystem::remove_all(Dir());
    }

    static std::filesystem::path Dir() {
        return std::filesystem::temp_directory_path() / ("kelmora_spwdraw_" + std::to_string(getpid()));
    }

    void WriteFile(const std::string& p_GamePath, const std::vector<std::uint8_t>& p_Bytes) {
        std::filesystem::create_directories(Dir());
        std::string name = p_GamePath;
        for (char& c : name)
            if (c == '\\') c = '_';
        const std::string disk = (Dir() / name).string();
        std::ofstream(disk, std::ios::binary)
            .write(reinterpret_cast<const char*>(p_Bytes.data()),
                   static_cast<std::streamsize>(p_Bytes.size()));
        rec.files[p_GamePath] = disk;
    }

    std::int32_t Load(std::int32_t p_Frame = 0) {
        const std::int32_t index = KelSpw_load("spw\\hoa1001001.spw", &owner, &animation);
        if (index >= 0) KelSpw_Tab.entries[index].current_frame = p_Frame;
        return index;
    }

    std::vector<std::uint32_t> Pixels(int p_Face) const {
        const auto* px = reinterpret_cast<const std::uint32_t*>(faces[p_Face].m_Pixels);
        return {px, px + FaceSize * FaceSize};
    }
    std::uint32_t At(int p_Face, int x, int y) const {
        return reinterpret_cast<const std::uint32_t*>(faces[p_Face].m_Pixels)[y * FaceSize + x] & 0xFFFFFF;
    }

    // One frame as the warp view draws it; p_Between sees the faces while the animations are on them.
    template <typename F> void Frame(F&& p_Between) {
        const std::int32_t n = KelSpw_GetNbSpw();
        KelSpw_SaveFaceAreas(n, view);
        KelSpw_Animate(n, view);
        p_Between();
        KelSpw_RestoreFaceAreas(n, view);
    }
    void Frame() {
        Frame([] {});
    }

    std::array<CMemorySurface, 6> faces;
    CMemorySurface save;
    CCamera camera;
    CCubeCamera cube{FaceSize};
    CFaceRegions regions{FaceSize};
    KelSpw_View view;
    wam_perso owner;
    wam_animation animation;
};

TEST_F(SpwDrawTest, TheCentreFallsOnTheFaceTheCameraLooksAt) {
    for (int f = 0; f < 6; ++f) {
        camera.Transform().SetRotation(CTransform::Root, cube.FaceRotation(f));
        CPixelPoint texel{-1, -1};
        EXPECT_EQ(KelSpw_CentreTexel(camera, cube, FaceSize, texel), f) << f;
        EXPECT_EQ(texel, (CPixelPoint{32, 32})) << f;
    }
}

TEST_F(SpwDrawTest, FacesAreBareAfterEachFrameAndHoldTheFramesDuringIt) {
    const std::int32_t timed = Load(0);
    animation.actif = 0;
    const std::int32_t listed = Load();
    ASSERT_GE(timed, 0);
    ASSERT_GE(listed, 0);
    const std::int32_t table[] = {1, -1, 3, -2, 2}; // the list ends at the free slot
    std::copy(std::begin(table), std::end(table), KelSpw_Tab.entries[listed].frame_tab);
    std::array<std::vector<std::uint32_t>, 6> bare;
    for (int f = 0; f < 6; ++f)
        bare[f] = Pixels(f);

    for (int pass = 0; pass < 3; ++pass) {
        Frame([&] {
            EXPECT_EQ(At(0, 32, 32), Red & 0xFFFFFF) << "the timed entry's frame";
            EXPECT_EQ(At(0, 27, 27), Red & 0xFFFFFF) << "frame 2 lies past the end of the list";
            EXPECT_EQ(At(0, 14, 14), Green & 0xFFFFFF) << "the listed frame 1";
            EXPECT_EQ(At(0, 41, 41), Green & 0xFFFFFF) << "the listed frame 3";
            EXPECT_NE(At(0, 2, 2), Red & 0xFFFFFF);
        });
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(Pixels(f), bare[f]) << "face " << f << " pass " << pass;
        for (int r = 0; r < FaceSize; ++r)
            ASSERT_TRUE(regions.Face(0).Row(r).Empty()) << r;
    }
    EXPECT_EQ(At(2, 24, 24), bare[2][24 * FaceSize + 24] & 0xFFFFFF) << "the up face is not seen: not drawn";
}

TEST_F(SpwDrawTest, ATooSmallSaveSurfaceGrowsAndTheFrameIsUnchanged) {
    Load(0);
    std::vector<std::uint32_t> withRoom;
    Frame([&] { withRoom = Pixels(0); });
    const auto bare = Pixels(0);

    save.Create(FaceSize, 1, save.m_PixelFormat); // 64 pixels for 100
    std::vector<std::uint32_t> grown;
    Frame([&] { grown = Pixels(0); });
    EXPECT_EQ(spwdraw_fakes::CountLines("REALLOC 64 1025"), 1u);
    EXPECT_EQ(save.m_Height, 1025u);
    EXPECT_EQ(grown, withRoom);
    EXPECT_EQ(Pixels(0), bare);
}

TEST_F(SpwDrawTest, TheEntryUnderTheCentreIsFoundByItsPixels) {
    struct Case {
        const char* what;
        std::int32_t kind, action, frame;
        std::int32_t inZone, hit;
    };
    const Case cases[] = {
        {"an object under the centre", 2, 1, 0, 1, 0}, {"a character under the centre", 1, 2, 0, 2, 0},
        {"a zone under the centre", 3, 4, 0, 2, 0},    {"no click action", 2, 0, 0, 0, -1},
        {"a frame beside the centre", 2, 1, 1, 0, -1}, {"a ring around the centre", 2, 1, 2, 0, -1},
    };
    for (const Case& c : cases) {
        KelSpw_FreeAll();
        owner.type_perso = c.kind;
        animation.action = c.action;
        Load(c.frame);
        KelMouse_LeftClick = 1;
        Frame();
        EXPECT_EQ(KelSpw_GetInZone(), c.inZone) << c.what;
        EXPECT_EQ(KelSpw_GetPointed(), c.hit) << c.what;
        EXPECT_EQ(KelWarp_SpwClic, c.hit) << c.what;
        EXPECT_EQ(KelSpw_GetAction(0), c.action) << c.what;
    }
    KelMouse_LeftClick = 0;
    Frame();
    EXPECT_EQ(KelWarp_SpwClic, -1) << "without a click nothing is clicked";
}

TEST_F(SpwDrawTest, ClickActionsSetTheVariablesAndPickObjectsUp) {
    animation.action = 1;
    Load(0);
    KelWarp_SpwClic = 0;
    Var("OBJETENMAIN") = 3;
    KelWarp_SpwClicObjet();
    EXPECT_TRUE(rec.calls.empty()) << "a full hand picks nothing up";
    EXPECT_EQ(Var("CLICOBJET"), 0);

    Var("OBJETENMAIN") = 0;
    KelWarp_SpwClicObjet();
    EXPECT_EQ(Var("CLICOBJET"), 7);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"KelAnim_Stop 7 2 0", "KelInventaire_AddObjet 7 42",
                                                   "KelInterfaceJeu_SetObjetEnMain 7"}));
    EXPECT_EQ(spwdraw_fakes::CountLines("Objet pris en spw : CMP_7"), 1u);

    struct Case {
        std::int32_t action;
        const char* variable;
    };
    for (const Case& c : {Case{3, "CLICOBJET"}, Case{4, "CLICPERSO"}}) {
        Var("CLICOBJET") = Var("CLICPERSO") = 0;
        rec.calls.clear();
        KelSpw_Tab.entries[0].click_action = c.action;
        KelWarp_SpwClicObjet();
        EXPECT_EQ(Var(c.variable), 7) << c.action;
        EXPECT_TRUE(rec.calls.empty()) << c.action;
    }
}

TEST_F(SpwDrawTest, TalkingOpensTheSubjectChoiceOnlyWithSubjectsAndAnEmptyHand) {
    owner.type_perso = 1;
    animation.action = 2;
    Load(0);
    KelWarp_SpwClic = 0;
    KelWarp_SpwClicPerso();
    EXPECT_EQ(Var("CLICPERSO"), 0);
    EXPECT_TRUE(rec.calls.empty()) << "no subject, no choice";

    rec.subjects[7] = 2;
    Var("OBJETENMAIN") = 5;
    KelWarp_SpwClicPerso();
    EXPECT_TRUE(rec.calls.empty()) << "an object in hand";

    Var("OBJETENMAIN") = 0;
    KelWarp_SpwClicPerso();
    EXPECT_EQ(Var("CLICPERSO"), 7);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"KelInterfaceJeu_OpenChooseSujet"}));

    rec.calls.clear();
    KelWarp_SpwClic = -1;
    KelWarp_SpwClicPerso();
    KelWarp_SpwClicObjet();
    EXPECT_TRUE(rec.calls.empty()) << "no click frame";
}

TEST_F(SpwDrawTest, TheFirstFrameRestartsItsSoundOnEveryDrawnFrame) {
    WriteFile("sfx\\hoa1.apc", {1});
    rec.persoPos["hoa1001001"] = {100.0f, 0.0f, 50.0f};
    rec.warpPos = {10.0f, 0.0f, 20.0f};
    Load(0);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(spwdraw_fakes::CountSound("play3d sfx\\hoa1.apc 100 0 50"), 3u);
    EXPECT_EQ(spwdraw_fakes::CountSound("stop sfx\\hoa1.apc"), 2u) << "each restart stops the one playing";
    EXPECT_EQ(spwdraw_fakes::CountSound("listener 10 0"), 3u);
    EXPECT_EQ(spwdraw_fakes::CountSound("load sfx\\hoa1.apc 0 1"), 3u);

    rec.sound.clear();
    KelSpw_Tab.entries[0].current_frame = 1;
    Frame();
    EXPECT_TRUE(rec.sound.empty()) << "only the first frame has a sound";

    KelSpw_Tab.entries[0].current_frame = 0;
    rec.persoPos.clear();
    Frame();
    EXPECT_EQ(spwdraw_fakes::CountSound("play sfx\\hoa1.apc"), 1u) << "no position: flat";

    rec.sound.clear();
    KelDial_Active = 1;
    Frame();
    EXPECT_EQ(rec.sound, (std::vector<std::string>{"stop sfx\\hoa1.apc"})) << "a dialogue silences it";
}

TEST_F(SpwDrawTest, TheCliffSoundsArePlacedBesideTheViewAndOneOfThemIsRandom) {
    struct Case {
        const char* name;
        const char* expected;
    };
    rec.warpPos = {1000.0f, 0.0f, 2000.0f};
    const Case cases[] = {
        {"pdb2001001", "play3d sfx\\pdb2.apc 1600 0 2200"},
        {"pdc2001001", "play3d sfx\\pdc2.apc 700 0 1900"},
        {"pdx2001001", "play3d sfx\\pdx2.apc 1000 0 2000"},
    };
    for (const Case& c : cases) {
        KelSpw_FreeAll();
        rec.sound.clear();
        const std::string spw = std::string("spw\\") + c.name + ".spw";
        rec.files[spw] = rec.files["spw\\hoa1001001.spw"];
        WriteFile(std::string("sfx\\") + std::string(c.name, 4) + ".apc", {1});
        const std::int32_t index = KelSpw_load(spw.c_str(), &owner, &animation);
        ASSERT_EQ(index, 0);
        KelSpw_Tab.entries[0].current_frame = 0;
        Frame();
        EXPECT_EQ(spwdraw_fakes::CountSound(c.expected), 1u) << c.name;
    }

    // "pda1": about four frames in five.
    KelSpw_FreeAll();
    rec.files["spw\\pda1001001.spw"] = rec.files["spw\\hoa1001001.spw"];
    WriteFile("sfx\\pda1.apc", {1});
    ASSERT_EQ(KelSpw_load("spw\\pda1001001.spw", &owner, &animation), 0);
    KelSpw_Tab.entries[0].current_frame = 0;
    rec.sound.clear();
    for (int i = 0; i < 1000; ++i)
        Frame();
    const std::size_t played = spwdraw_fakes::CountSound("play3d sfx\\pda1.apc 1300 0 2100");
    EXPECT_GT(played, 740u);
    EXPECT_LT(played, 860u);
}

TEST_F(SpwDrawTest, TheOutlineShowsTheFrameRectangleAndGoesWithIt) {
    Load(1);
    const auto bare = Pixels(0);
    KelDebug_SpwOutlineOn = 1;
    Frame([&] {
        EXPECT_EQ(At(0, 12, 15), 0xFF4422u) << "left edge";
        EXPECT_EQ(At(0, 17, 17), 0xFF4422u) << "bottom-right corner";
        EXPECT_EQ(At(0, 14, 14), Green & 0xFFFFFF) << "the frame is drawn over it";
    });
    EXPECT_EQ(Pixels(0), bare);
}

} // namespace

namespace {

TEST(DemoAnimations, EveryFileLoadsWithItsFrames) {
    for (const auto& p : platform::CpuProfiles())
        if (std::string(p.name) == "pentium2") platform::SetCpuOverride(p.answers);
    ASSERT_EQ(Spr_InitGDI(SPR_LIBVERSION, SprMasks{0x0000FF, 0x00FF00, 0xFF0000}, nullptr), SPR_OK);
    const auto dir = std::filesystem::temp_directory_path() / ("kelmora_demospw_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto files = tools::DemoAnimationFiles();
    EXPECT_EQ(files.size(), 7u);
    for (const auto& [path, bytes] : files) {
        const auto disk = dir / std::filesystem::path(path).filename();
        std::ofstream(disk, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::vector<std::uint8_t> body(bytes.size());
        EXPECT_EQ(Spw_Load(disk.string(), body.data(), body.size()), SPR_OK) << path;
        EXPECT_GE(Spr_GetNb(body.data()), 4) << path;
    }
    std::filesystem::remove_all(dir);
    Spr_FreeDll();
    platform::SetCpuOverride(std::nullopt);
}

} // namespace

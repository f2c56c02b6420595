// The view animations drawn into the cube faces: the faces bare again after every frame, the
// save surface's growth, the entry under the screen centre, the click actions and the sound of
// a cycle's first frame, over the real game modules, sprite library and sound service.
#include "framework/bitmap.h"
#include "framework/camera.h"
#include "framework/random.h"
#include "game/kernel/anim.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/log.h"
#include "game/kernel/sujet.h"
#include "game/kernel/timer.h"
#include "game/kernel/variables.h"
#include "game/scene3d/dial.h"
#include "game/sound/sound.h"
#include "game/ui/interfacejeu.h"
#include "game/ui/ui_testing.h"
#include "game/warp/regions.h"
#include "game/warp/spwdraw.h"
#include "game/warp/warp.h"
#include "game/warp/warp_testing.h"
#include "media/sound/apc_codec.h"
#include "media/sprite/sprlib.h"
#include "platform/cpu.h"
#include "platform/dsound_testing.h"
#include "tests/game/warp/warp_fixture.h"
#include "tests/support/sound_probe.h"
#include "tests/support/unprivileged.h"
#include "tools/demo/demo_spw.h"
#include "tools/writers/apc_writer.h"
#include "tools/writers/sprite_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <unistd.h>

namespace {

using testing_support::SoundProbe;

// Each cube face is 64 by 64 texels, so the centre texel is (32, 32).
constexpr int FaceSize = 64;
constexpr std::uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF;
constexpr std::int32_t VueId = 4; // the view the animations play in

// A second of a sine at 22050 Hz, as an APC file: it is still heard when the next frame comes.
std::string ApcTone() {
    std::vector<std::int16_t> samples(22050);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(6.283185307179586 * 440.0 * i / 22050.0));
    const std::vector<std::uint8_t> bytes = ApcEncodeFile(samples, false, 22050);
    // The encoded bytes go into a string because the tree writer takes text.
    return std::string(bytes.begin(), bytes.end());
}

// The game path of an animation file of the current world.
std::string SpwPath(const std::string& p_Name) {
    // Appends ".spw" and lets the game build the world's animation path, so tests write and load
    // the same path.
    return KelFile_GetSpwPath(CString((p_Name + ".spw").c_str())).c_str();
}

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
            // (shape == Ring) == edge is true for Ring only on the edge and for Core only inside
            // it. A 10-texel Ring has 36 opaque texels and a Core has 64. Transparent texels are
            // 0.
            const bool opaque = p_Shape == Shape::Solid || (p_Shape == Shape::Ring) == edge;
            piece.Pixels.push_back(opaque ? p_Colour : 0u);
        }
    return piece;
}

// Returns a reference so tests can both set and read scenario variables.
std::int32_t& Var(const char* p_Name) {
    return Interp_Var(p_Name);
}

class SpwDrawTest : public WarpTest {
protected:
    void SetUp() override {
        WarpTest::SetUp();
        // The owner is object 7, CMP_7, whose parameter is 42.
        tools::DefNamesWriter names;
        // Section 1 starts with "RIEN" at index 0, then CMP_1 to CMP_6, so CMP_7 gets id 7 and
        // carries parameter "42", matching owner.id below.
        names.Section(0).Name("AUCUN").Name("HERO").Section(1).Name("RIEN");
        for (int id = 1; id < 7; ++id)
            names.Name("CMP_" + std::to_string(id));
        names.Name("CMP_7", {"42"}).Section(2).Name("AUCUN").Section(3);
        // Section 3 holds the interpreter's variable names, so Var can find OBJETENMAIN, CLICOBJET
        // and CLICPERSO.
        for (const char* name : tools::InterpreterVariableNames())
            names.Name(name);
        LoadNames(names.Section(4).Name("AUCUNE").End());
        KelDial_Active = 0;
        KelDebug_SpwOutlineOn = 0;
        KelInventaire_Reset();
        KelInterfaceJeu_Reset();
        KelSujet_ResetAll();
        // A fixed seed makes the random cliff sound's count the same on every run.
        RandomSeed(1);
        for (const auto& p : platform::CpuProfiles())
            if (std::string(p.name) == "pentium2") platform::SetCpuOverride(p.answers);
        // The masks give red, green and blue bytes in the order the X8R8G8B8 faces use.
        ASSERT_EQ(Spr_InitGDI(SPR_LIBVERSION, SprMasks{0x0000FF, 0x00FF00, 0xFF0000}, nullptr), SPR_OK);
        vue.id = VueId;
        current_vue = &vue;

        CPixelFormat format;
        format.SetById(PIXFMT_X8R8G8B8);
        for (int f = 0; f < 6; ++f) {
            faces[f].Create(FaceSize, FaceSize, format);
            auto* px = reinterpret_cast<std::uint32_t*>(faces[f].m_Pixels);
            // Every texel gets its own value: f << 20 sets the face, and i * 7 stays below 2^20
            // (at most 28665). A restore that puts back the wrong texel or face therefore shows.
            for (int i = 0; i < FaceSize * FaceSize; ++i)
                px[i] = 0xFF000000u | static_cast<std::uint32_t>(f << 20) | static_cast<std::uint32_t>(i * 7);
            view.faces[f] = &faces[f];
        }
        // 64 by 128, room for 8192 saved texels, enough for every frame here.
        save.Create(FaceSize, 2 * FaceSize, format);
        camera.SetCenter(80.0f, 60.0f);
        camera.SetViewport(CPixelRect(0, 0, 159, 119));
        // A 160 by 120 viewport centred on (80, 60); the centre ray picks the entry under the
        // screen centre.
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
        // All four frames go into one file whose name starts with the owner's prefix "ho".
        WriteFile(SpwPath("hoa1001001"), tools::WriteAnimationFile(frames));

        KelSpw_MainInit();
        std::strcpy(owner.prefixe, "ho");
        std::strcpy(owner.nom_defname, "CMP_7");
        owner.id = 7;
        // Kind 2 is the one the click cases below treat as an object.
        owner.type_perso = 2;
        animation.actif = 1;
        animation.visible = 1;
        // Cleared so tests see only the lines their own calls log.
        debug.Clear();
    }

    void TearDown() override {
        if (soundOn) {
            probe.reset();
            KelSound_MainClose();
            platform::ResetDirectSoundStandIn();
            Adpcm_Reset();
        }
        KelDial_Active = 0;
        KelInventaire_Reset();
        KelInterfaceJeu_Reset();
        KelSujet_ResetAll();
        KelSpw_FreeAll();
        Spr_FreeDll();
        platform::SetCpuOverride(std::nullopt);
        WarpTest::TearDown();
    }

    // The sound service on the hand-driven mixer, its plays traced; the view's listening
    // position and the keyed positions from the world's position file.
    void StartSound(const std::string& p_Positions) {
        platform::ResetDirectSoundStandIn();
        platform::SetDirectSoundHandMixing(true);
        OpenDisplay();
        KelSound_MainInit();
        // On failure, ASSERT only returns from StartSound, so soundOn stays false and TearDown
        // skips the sound close.
        ASSERT_TRUE(KelSound_On);
        soundOn = true;
        probe = std::make_unique<SoundProbe>();
        Positions(p_Positions);
    }
    void Positions(const std::string& p_Text) {
        // Reset first so positions from an earlier file do not linger when the new file lacks
        // them.
        KelBruitages_Reset();
        tree->Write("scenar/Coordtest.txt", p_Text);
        KelBruitages_InitWam("Coordtest.txt");
    }

    void WriteFile(const std::string& p_GamePath, const std::vector<std::uint8_t>& p_Bytes) {
        tree->Write(p_GamePath, std::string(p_Bytes.begin(), p_Bytes.end()));
    }

    // Returns the table index, or a negative value when loading fails; the frame is set only for a
    // loaded entry.
    std::int32_t Load(std::int32_t p_Frame = 0) {
        const std::int32_t index = KelSpw_load(SpwPath("hoa1001001").c_str(), &owner, &animation);
        if (index >= 0) KelSpw_Tab.entries[index].current_frame = p_Frame;
        return index;
    }

    std::vector<std::uint32_t> Pixels(int p_Face) const {
        const auto* px = reinterpret_cast<const std::uint32_t*>(faces[p_Face].m_Pixels);
        return {px, px + FaceSize * FaceSize};
    }
    std::uint32_t At(int p_Face, int x, int y) const {
        // The alpha byte is masked off, so colours compare as 0xRRGGBB.
        return reinterpret_cast<const std::uint32_t*>(faces[p_Face].m_Pixels)[y * FaceSize + x] & 0xFFFFFF;
    }

    // One frame as the warp view draws it; p_Between sees the faces while the animations are on them.
    template <typename F> void Frame(F&& p_Between) {
        // Save, draw, look, then restore: the faces hold the animations only inside p_Between and
        // are bare again when Frame returns.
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
    wam_vue vue;
    bool soundOn = false;
    std::unique_ptr<SoundProbe> probe;
};

// For each face rotation, the screen centre must land on that face's middle texel.
TEST_F(SpwDrawTest, TheCentreFallsOnTheFaceTheCameraLooksAt) {
    for (int f = 0; f < 6; ++f) {
        camera.Transform().SetRotation(CTransform::Root, cube.FaceRotation(f));
        CPixelPoint texel{-1, -1};
        EXPECT_EQ(KelSpw_CentreTexel(camera, cube, FaceSize, texel), f) << f;
        EXPECT_EQ(texel, (CPixelPoint{32, 32})) << f;
    }
}

TEST_F(SpwDrawTest, FacesAreBareAfterEachFrameAndHoldTheFramesDuringIt) {
    // The first entry is active and draws its current frame; the second, loaded inactive, draws
    // the frames its list names.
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
            // Frame 0, from the timed entry, spans texels 27 to 36 and covers the centre.
            EXPECT_EQ(At(0, 32, 32), Red & 0xFFFFFF) << "the timed entry's frame";
            // Red at the corner means the blue ring of frame 2 was not drawn.
            EXPECT_EQ(At(0, 27, 27), Red & 0xFFFFFF) << "frame 2 lies past the end of the list";
            EXPECT_EQ(At(0, 14, 14), Green & 0xFFFFFF) << "the listed frame 1";
            EXPECT_EQ(At(0, 41, 41), Green & 0xFFFFFF) << "the listed frame 3";
            EXPECT_NE(At(0, 2, 2), Red & 0xFFFFFF);
        });
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(Pixels(f), bare[f]) << "face " << f << " pass " << pass;
        // After each pass the face's region rows are empty again.
        for (int r = 0; r < FaceSize; ++r)
            ASSERT_TRUE(regions.Face(0).Row(r).Empty()) << r;
    }
    // Frame 3's second piece targets face 2, which the camera does not see, so it stays as it was.
    EXPECT_EQ(At(2, 24, 24), bare[2][24 * FaceSize + 24] & 0xFFFFFF) << "the up face is not seen: not drawn";
}

TEST_F(SpwDrawTest, ATooSmallSaveSurfaceGrowsAndTheFrameIsUnchanged) {
    Load(0);
    std::vector<std::uint32_t> withRoom;
    Frame([&] { withRoom = Pixels(0); });
    const auto bare = Pixels(0);

    // One row of 64 texels cannot save frame 0's 10 by 10 = 100 texels.
    save.Create(FaceSize, 1, save.m_PixelFormat); // 64 pixels for 100
    std::vector<std::uint32_t> grown;
    Frame([&] { grown = Pixels(0); });
    // The save surface is reallocated once, to 64 by 1025.
    EXPECT_EQ(CountErrors("REALLOC 64 1025"), 1u);
    EXPECT_EQ(save.m_Height, 1025u);
    // The grown save gives the same drawn face as the roomy one, and restore still leaves it bare.
    EXPECT_EQ(grown, withRoom);
    EXPECT_EQ(Pixels(0), bare);
}

TEST_F(SpwDrawTest, TheEntryUnderTheCentreIsFoundByItsPixels) {
    struct Case {
        const char* what;
        std::int32_t kind, action, frame;
        std::int32_t inZone, hit;
    };
    // kind sets owner.type_perso, and inZone and hit are the expected zone code and pointed index.
    // A frame beside the centre, or a ring whose rectangle holds the centre but whose pixels do
    // not, is not hit.
    const Case cases[] = {
        {"an object under the centre", 2, 1, 0, 1, 0}, {"a character under the centre", 1, 2, 0, 2, 0},
        {"a zone under the centre", 3, 4, 0, 2, 0},    {"no click action", 2, 0, 0, 0, -1},
        {"a frame beside the centre", 2, 1, 1, 0, -1}, {"a ring around the centre", 2, 1, 2, 0, -1},
    };
    for (const Case& c : cases) {
        // Freed each time so every case loads into slot 0.
        KelSpw_FreeAll();
        owner.type_perso = c.kind;
        animation.action = c.action;
        Load(c.frame);
        KelMouse_LeftClick = 1;
        Frame();
        EXPECT_EQ(KelSpw_GetInZone(), c.inZone) << c.what;
        EXPECT_EQ(KelSpw_GetPointed(), c.hit) << c.what;
        EXPECT_EQ(KelWarp_SpwClic, c.hit) << c.what;
        // The entry keeps its click action whether or not it is hit.
        EXPECT_EQ(KelSpw_GetAction(0), c.action) << c.what;
    }
    KelMouse_LeftClick = 0;
    Frame();
    EXPECT_EQ(KelWarp_SpwClic, -1) << "without a click nothing is clicked";
}

TEST_F(SpwDrawTest, ClickActionsSetTheVariablesAndPickObjectsUp) {
    animation.action = 1;
    Load(0);
    // Acts as if entry 0 had been clicked.
    KelWarp_SpwClic = 0;
    // Object 3 is already in hand, so the click only shows the full hand.
    Var("OBJETENMAIN") = 3;
    KelWarp_SpwClicObjet();
    EXPECT_EQ(KelInventaire_GetCount(), 0) << "a full hand picks nothing up";
    EXPECT_EQ(KelAnim_GetState(7, KelAnim_Objet), 2);
    EXPECT_EQ(Var("CLICOBJET"), 0);

    Var("OBJETENMAIN") = 0;
    KelWarp_SpwClicObjet();
    EXPECT_EQ(Var("CLICOBJET"), 7);
    // Its animations stop and hide, it goes to the inventory with its parameter, and into the
    // hand (whose art, not written here, is then found missing).
    EXPECT_EQ(KelAnim_GetState(7, KelAnim_Objet), 0);
    EXPECT_EQ(KelSpw_Tab.entries[0].shown, 0);
    EXPECT_TRUE(KelInventaire_HasObjet(7));
    EXPECT_EQ(KelInventaire_GetObjetParam(7), 42);
    // The hand's art for object 7 was never written, so putting it in hand logs an error naming
    // parameter 42.
    EXPECT_EQ(CountErrors("KelInterfaceJeu_SetObjetEnMain() : sprite objet en main invalide (,42)."), 1u);
    EXPECT_EQ(CountLines("Objet pris en spw : CMP_7"), 1u);

    struct Case {
        std::int32_t action;
        const char* variable;
    };
    // Actions 3 and 4 only set their variable and pick nothing up.
    for (const Case& c : {Case{3, "CLICOBJET"}, Case{4, "CLICPERSO"}}) {
        Var("CLICOBJET") = Var("CLICPERSO") = 0;
        KelInventaire_Reset();
        // Resets state so each case starts from an animation that is playing and an empty
        // inventory.
        KelAnim_Reset();
        debug.Clear();
        KelSpw_Tab.entries[0].click_action = c.action;
        KelWarp_SpwClicObjet();
        EXPECT_EQ(Var(c.variable), 7) << c.action;
        EXPECT_EQ(KelInventaire_GetCount(), 0) << c.action;
        EXPECT_EQ(KelAnim_GetState(7, KelAnim_Objet), 2) << c.action;
        EXPECT_EQ(CountLines("Objet pris"), 0u) << c.action;
    }
}

TEST_F(SpwDrawTest, TalkingOpensTheSubjectChoiceOnlyWithSubjectsAndAnEmptyHand) {
    owner.type_perso = 1;
    animation.action = 2;
    Load(0);
    KelWarp_SpwClic = 0;
    KelWarp_SpwClicPerso();
    EXPECT_EQ(Var("CLICPERSO"), 0);
    EXPECT_FALSE(KelInterfaceJeu_IsChooseSujetOpen()) << "no subject, no choice";

    KelSujet_Table subjects{};
    // Gives the owner, character 7, two subjects.
    subjects[7].count = 2;
    KelSujet_SetTable(subjects);
    Var("OBJETENMAIN") = 5;
    KelWarp_SpwClicPerso();
    EXPECT_FALSE(KelInterfaceJeu_IsChooseSujetOpen()) << "an object in hand";

    Var("OBJETENMAIN") = 0;
    KelWarp_SpwClicPerso();
    EXPECT_EQ(Var("CLICPERSO"), 7);
    EXPECT_TRUE(KelInterfaceJeu_IsChooseSujetOpen());

    KelInterfaceJeu_CloseChooseSujet();
    Var("CLICPERSO") = 0;
    // -1 means no entry was clicked, so neither handler does anything.
    KelWarp_SpwClic = -1;
    KelWarp_SpwClicPerso();
    KelWarp_SpwClicObjet();
    EXPECT_FALSE(KelInterfaceJeu_IsChooseSujetOpen()) << "no click frame";
    EXPECT_EQ(KelInventaire_GetCount(), 0) << "no click frame";
    EXPECT_EQ(Var("CLICPERSO"), 0);
}

TEST_F(SpwDrawTest, TheFirstFrameRestartsItsSoundOnEveryDrawnFrame) {
    // The service places a sound and the listener by a position's first two values (x, z).
    StartSound(
        "[WarpList]\nWarp4 10 20 0\n[EndWarpList]\n[PersoList]\nPerso HO001 100 50 0\n[EndPersoList]\n");
    // The sound is named by the animation name's first four characters.
    tree->Write("sfx/hoa1.apc", ApcTone());
    Load(0);
    debug.Clear();
    for (int i = 0; i < 3; ++i)
        Frame();
    // One 3d play per drawn frame, three in all.
    EXPECT_EQ(SoundProbe::Plays(debug), std::vector<std::string>(3, "3d sfx\\hoa1.apc"));
    // Each restart stops the previous buffer, so only one is playing.
    EXPECT_EQ(SoundProbe::PlayingBuffers("sfx\\hoa1.apc"), 1) << "each restart stops the one playing";
    // The keyed position "HO001 100 50 0" is heard at x 100, z 50; the warp's "10 20" places the
    // listener the same way.
    EXPECT_EQ(SoundProbe::Position("sfx\\hoa1.apc"), (std::array<float, 3>{100, 0, 50}));
    EXPECT_EQ(SoundProbe::Listener(), (std::array<float, 3>{10, 0, 20}));
    // Loaded once, although it is played three times.
    EXPECT_EQ(CountLines("KelSound_LoadSfx(sfx\\hoa1.apc) : OK"), 1u);

    debug.Clear();
    KelSpw_Tab.entries[0].current_frame = 1;
    Frame();
    EXPECT_TRUE(SoundProbe::Plays(debug).empty()) << "only the first frame has a sound";

    KelSpw_Tab.entries[0].current_frame = 0;
    Positions("[WarpList]\nWarp4 10 20 0\n[EndWarpList]\n"); // no keyed position
    debug.Clear();
    Frame();
    // Without a keyed position the sound plays flat, in 2d.
    EXPECT_EQ(SoundProbe::Plays(debug), std::vector<std::string>{"2d sfx\\hoa1.apc"}) << "no position: flat";

    debug.Clear();
    KelDial_Active = 1;
    Frame();
    EXPECT_TRUE(SoundProbe::Plays(debug).empty());
    EXPECT_FALSE(KelSound_IsSfxPlaying("sfx\\hoa1.apc")) << "a dialogue silences it";
    KelDial_Active = 0;

    // Loaded without keep: silent at a tick, it is freed.
    KelTimer_SoundTick = 1;
    KelSound_Update();
    KelTimer_SoundTick = 0;
    EXPECT_FALSE(KelSound_IsSfxLoaded("sfx\\hoa1.apc"));
    // Loaded as an effect: at no effects' volume it is not heard, whatever the voices' volume.
    KelSound_SetVoicesVolume(99);
    KelSound_SetSfxVolume(0);
    Frame();
    ASSERT_TRUE(KelSound_IsSfxPlaying("sfx\\hoa1.apc"));
    std::vector<std::int16_t> out(2 * 512);
    platform::MixDirectSound(out);
    // Every mixed sample is zero when the effects volume is 0.
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), static_cast<std::ptrdiff_t>(out.size()));
}

// An animation's sound that is there but cannot be read is told once with its cause, a missing
// one once as missing; the animation plays on, silent.
TEST_F(SpwDrawTest, AnAnimationsSoundThatCannotBeReadOrIsMissingIsToldOnce) {
    StartSound("[WarpList]\nWarp4 10 20 0\n[EndWarpList]\n");
    Load(0);
    tree->Write("sfx/hoa1.apc", ApcTone());
    // No permissions, and the test runs unprivileged so the read fails even for root.
    std::filesystem::permissions(tree->Root() + "/Datas/sfx/hoa1.apc", std::filesystem::perms::none);
    EXPECT_EQ(testing_support::RunUnprivileged(
                  {tree->Root()},
                  [this]() -> std::string {
                      debug.Clear();
                      for (int i = 0; i < 3; ++i)
                          Frame();
                      const std::size_t told =
                          CountLines("KelSound_LoadSfx : le fichier sfx\\hoa1.apc ne peut pas "
                                     "être lu (Datas\\sfx\\hoa1.apc : Permission denied).");
                      if (told != 1) return "told " + std::to_string(told) + " times";
                      // An empty string means told once and never played.
                      return SoundProbe::Plays(debug).empty() ? "" : "played";
                  }),
              "");
    std::filesystem::remove(tree->Root() + "/Datas/sfx/hoa1.apc");
    // The service forgets what it told at its close.
    KelSound_MainClose();
    KelSound_MainInit();
    debug.Clear();
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(CountLines("KelSound_LoadSfx : le fichier sfx\\hoa1.apc n'existe pas."), 1u);
    EXPECT_TRUE(SoundProbe::Plays(debug).empty());
}

TEST_F(SpwDrawTest, TheCliffSoundsArePlacedBesideTheViewAndOneOfThemIsRandom) {
    // The offsets move a position's first and third values; the service hears the first two.
    StartSound("[WarpList]\nWarp4 1000 2000 0\n[EndWarpList]\n");
    struct Case {
        const char* name;
        std::array<float, 3> heard;
    };
    // pdb's offset adds 600 to the first value, pdc's subtracts 300, and pdx has none; z stays
    // 2000.
    const Case cases[] = {
        {"pdb2001001", {1600, 0, 2000}},
        {"pdc2001001", {700, 0, 2000}},
        {"pdx2001001", {1000, 0, 2000}},
    };
    // The same animation bytes are saved under each cliff name.
    const std::string animationFile = tree->Read("Datas/" + SpwPath("hoa1001001"));
    const auto loadAs = [&](const std::string& p_Name) {
        KelSpw_FreeAll();
        tree->Write(SpwPath(p_Name), animationFile);
        tree->Write("sfx/" + p_Name.substr(0, 4) + ".apc", ApcTone());
        // After FreeAll, each load lands in slot 0.
        ASSERT_EQ(KelSpw_load(SpwPath(p_Name).c_str(), &owner, &animation), 0);
        KelSpw_Tab.entries[0].current_frame = 0;
        debug.Clear();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadAs(c.name);
        Frame();
        const std::string sound = "sfx\\" + std::string(c.name, 4) + ".apc";
        EXPECT_EQ(SoundProbe::Plays(debug), std::vector<std::string>{"3d " + sound});
        EXPECT_EQ(SoundProbe::Position(sound), c.heard);
    }

    // "pda1": about four frames in five.
    loadAs("pda1001001");
    // Over 1000 frames, between 741 and 859 plays are expected, about 80%.
    for (int i = 0; i < 1000; ++i)
        Frame();
    const std::vector<std::string> plays = SoundProbe::Plays(debug);
    const std::size_t played =
        static_cast<std::size_t>(std::count(plays.begin(), plays.end(), "3d sfx\\pda1.apc"));
    EXPECT_EQ(played, plays.size());
    EXPECT_GT(played, 740u);
    EXPECT_LT(played, 860u);
    // pda's offset adds 300 to the first value.
    EXPECT_EQ(SoundProbe::Position("sfx\\pda1.apc"), (std::array<float, 3>{1300, 0, 2000}));
}

TEST_F(SpwDrawTest, TheOutlineShowsTheFrameRectangleAndGoesWithIt) {
    Load(1);
    const auto bare = Pixels(0);
    KelDebug_SpwOutlineOn = 1;
    Frame([&] {
        // Frame 1 covers texels 12 to 17. Its edge is transparent, so the outline colour shows on
        // the left edge and at the corner (17, 17).
        EXPECT_EQ(At(0, 12, 15), 0xFF4422u) << "left edge";
        EXPECT_EQ(At(0, 17, 17), 0xFF4422u) << "bottom-right corner";
        // The inner texels are the frame's own green, drawn over the outline.
        EXPECT_EQ(At(0, 14, 14), Green & 0xFFFFFF) << "the frame is drawn over it";
    });
    // The outline is saved and restored with the frame, so the face is bare again afterwards.
    EXPECT_EQ(Pixels(0), bare);
}

} // namespace

namespace {

TEST(DemoAnimations, EveryFileLoadsWithItsFrames) {
    for (const auto& p : platform::CpuProfiles())
        if (std::string(p.name) == "pentium2") platform::SetCpuOverride(p.answers);
    ASSERT_EQ(Spr_InitGDI(SPR_LIBVERSION, SprMasks{0x0000FF, 0x00FF00, 0xFF0000}, nullptr), SPR_OK);
    const auto files = tools::DemoAnimationFiles();
    // Eight demo animation files are expected.
    EXPECT_EQ(files.size(), 8u);
    for (const auto& [path, bytes] : files) {
        // The load buffer is given the same size as the file.
        std::vector<std::uint8_t> body(bytes.size());
        EXPECT_EQ(Spw_Load(bytes.data(), bytes.size(), body.data(), body.size()), SPR_OK) << path;
        // Each file must hold at least four frames.
        EXPECT_GE(Spr_GetNb(body.data()), 4) << path;
    }
    Spr_FreeDll();
    platform::SetCpuOverride(std::nullopt);
}

} // namespace

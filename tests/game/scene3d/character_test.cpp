// Talking-head characters and 3D scenes: stand poses with their mouth shapes and cameras, the
// speaker's poses and eye animation, and scenes with their animation slots.
#include "tests/game/kernel/kernel_fixture.h"
#include "tests/media/scene/db_fixture.h"

#include "framework/blit.h"
#include "raster/rasterizer.h"
#include "render3d/material_binder.h"
#include "render3d/mesh_renderer.h"
#include "game/scene3d/db_scene.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/morph_mesh.h"
#include "game/scene3d/speaker.h"
#include "tools/demo/demo_character.h"
#include "tools/writers/tga_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace db_fixture;

// Copies the bytes into a string by range, not as a C string, so zero bytes inside a file survive
// into tree->Write.
std::string Bytes(const std::vector<std::uint8_t>& p_Data) {
    return std::string(p_Data.begin(), p_Data.end());
}

// Turns every backslash into a slash, e.g. "mesh\\hhs1.db" becomes "mesh/hhs1.db", so
// WriteCharacter can match the demo's paths against "Stand1/" and "mesh/hhs1.db".
std::string ForwardSlashes(std::string p_Path) {
    for (char& c : p_Path)
        if (c == '\\') c = '/';
    return p_Path;
}

// Positions a target gives each of n vertices: vertex i at (base + i, 2 base, 0).
std::vector<CVector3> Positions(float p_Base, std::size_t p_Count) {
    // Example: Positions(20, 2) gives (20, 40, 0) and (21, 40, 0), so a blended x tells the share
    // of each target and a short target covers only the first vertices.
    std::vector<CVector3> positions;
    for (std::size_t i = 0; i < p_Count; ++i)
        positions.emplace_back(p_Base + float(i), 2.0f * p_Base, 0.0f);
    return positions;
}

// A pose of four vertices (the square of the fixture named "<code>-base") whose "morphing"
// track holds the named targets, each at its own base value.
std::vector<std::uint8_t> Pose(const std::string& p_Code,
                               const std::vector<std::pair<std::string, float>>& p_Targets,
                               const std::vector<std::string>& p_Cameras = {},
                               std::size_t p_ShortTarget = 4) {
    // The base mesh, its node and the first target share one name, e.g. "hh-base" for code "hh",
    // which the tests read back as the base object's name.
    tools::DbFileWriter writer(11);
    const CString base(p_Code + "-base");
    DbMeshRecord mesh = Square(8, base);
    // Both material slots of the square name the single "skin" material added below.
    mesh.materialNames = {"skin", "skin"};
    writer.AddMesh(base, mesh);
    writer.AddNode(base, Node(7, base, "", base, "mesh"));
    // A "neck" node without a mesh, paired with a 50-frame "neck" track, so the pose's frame count
    // can be shown to come from "morphing" (30), not from the longer track.
    writer.AddNode("neck", Node(7, "neck", ""));
    writer.AddMaterial("skin", Material(4, "skin"));
    DbTrackRecord morphing = Track(11, "morphing", 30);
    // The fixture's default targets are dropped so the track holds exactly p_Targets, in the order
    // given.
    morphing.morphTargets.clear();
    for (const auto& [name, value] : p_Targets) {
        DbMorphTarget target;
        target.name = CString(p_Code + name);
        // "-short" gets two positions whatever p_ShortTarget is; the rest get p_ShortTarget, four
        // by default, e.g. "-s" at 20 gives (20, 40, 0) to (23, 40, 0).
        target.positions = Positions(value, name == "-short" ? 2 : p_ShortTarget);
        morphing.morphTargets.push_back(target);
    }
    writer.AddTrack("morphing", morphing);
    writer.AddTrack("neck", Track(11, "neck", 50));
    // Camera names join the code and the suffix, e.g. "hh" and "-c1" give "hh-c1".
    for (const std::string& camera : p_Cameras)
        writer.AddCamera(CString(p_Code + camera), Camera(CString(p_Code + camera)));
    return writer.Bytes();
}

// Base values ten apart make each blend readable from x alone. Weight index i blends toward the
// target after "-base": w0 toward "-s", w1 "-i", w2 "-a". "-short" sits far off at 1000 with two
// vertices.
const std::vector<std::pair<std::string, float>> kTargets = {
    {"-base", 10}, {"-s", 20}, {"-i", 30},   {"-a", 40},   {"-e", 50},   {"-o", 60},      {"-w", 70},
    {"-n", 80},    {"-p", 90}, {"-h2", 100}, {"-h4", 110}, {"-h6", 120}, {"-short", 1000}};

// Adds the log to the kernel fixture so tests can read LogText, and owns the texture and material
// tables handed to every pose load.
class CharacterTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
    }

    // Loads the pose written under mesh\<file>; the tables are the test's own.
    bool LoadPose(CMorphMesh& p_Mesh, const std::string& p_File, const std::vector<std::uint8_t>& p_Bytes) {
        // The tree takes slash paths while Load is given the game's backslash form of the same
        // file.
        tree->Write("mesh/" + p_File, Bytes(p_Bytes));
        return p_Mesh.Load(CString("mesh\\" + p_File), textures, materials);
    }

    static std::vector<CVector3> Shape(const CMorphMesh& p_Mesh) {
        // ComputeMorph writes its result into this render mesh, so reading it shows the blended
        // shape.
        const CRenderMesh& mesh = *p_Mesh.GetBaseObject()->m_Mesh;
        return std::vector<CVector3>(mesh.m_Positions.begin(), mesh.m_Positions.begin() + mesh.m_VertexCount);
    }

    TextureTable textures;
    MaterialTable materials;
};

TEST_F(CharacterTest, PoseNameEyeTextureCamerasAndLog) {
    CMorphMesh mesh;
    // Cameras 1, 2 and 4: the search stops at the missing third.
    ASSERT_TRUE(LoadPose(mesh, "hhs2.db", Pose("hh", kTargets, {"-c1", "-c2", "-c4"})));
    EXPECT_EQ(mesh.GetName(), "hh");
    EXPECT_EQ(CMorphMesh_EyeTextureName, "hh.tga");
    EXPECT_EQ(mesh.GetCameraCount(), 2);
    // Cameras are numbered from 1: number 2 is "hh-c2", while 0 and 3 give null.
    ASSERT_NE(mesh.GetCamera(2), nullptr);
    EXPECT_EQ(mesh.GetCamera(2)->Name(), "hh-c2");
    EXPECT_EQ(mesh.GetCamera(3), nullptr);
    EXPECT_EQ(mesh.GetCamera(0), nullptr);
    // The frame count is the first track's in name order: "morphing" before "neck".
    EXPECT_EQ(mesh.GetFrameCount(), 30);
    ASSERT_NE(mesh.GetBaseObject(), nullptr);
    EXPECT_EQ(mesh.GetBaseObject()->m_Name, "hh-base");
    // The refusal holds even for a valid file: a loaded mesh does not load again.
    EXPECT_FALSE(LoadPose(mesh, "hhs2.db", Pose("hh", kTargets))) << "a second load is refused";

    const std::string log = LogText();
    // Each load's log entry starts with a rule of 68 dashes and uses CRLF line ends.
    const std::string rule(68, '-');
    EXPECT_NE(log.find(rule + "\r\nLoading mesh\\hhs2.db\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Meshe : hh-base"), std::string::npos);
    EXPECT_NE(log.find("Morphing : hh-a"), std::string::npos);

    // A stand number of 10 or more gives a wrong code, as the file names always had one digit.
    CMorphMesh ten;
    ASSERT_TRUE(LoadPose(ten, "hhs10.db", Pose("hh", kTargets)));
    EXPECT_EQ(ten.GetName(), "hs");

    CMorphMesh missing;
    // A missing file returns false without throwing; an unreadable one throws, as a later test
    // shows.
    EXPECT_FALSE(missing.Load("mesh\\nothere.db", textures, materials));
    EXPECT_FALSE(missing.IsLoaded());
}

TEST_F(CharacterTest, MouthWeightsBlendFromTheStartingShape) {
    CMorphMesh mesh;
    ASSERT_TRUE(LoadPose(mesh, "hhs1.db", Pose("hh", kTargets)));
    // Only x and y are compared, within 1e-4; every target sets z to 0.
    auto expect = [&](const std::vector<CVector3>& p_Want, const char* p_What) {
        const std::vector<CVector3> got = Shape(mesh);
        ASSERT_EQ(got.size(), p_Want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, p_Want[i].x, 1e-4f) << p_What << " vertex " << i;
            EXPECT_NEAR(got[i].y, p_Want[i].y, 1e-4f) << p_What << " vertex " << i;
        }
    };
    // Example: mix(10, 20, 0.5) is Positions(15, 4), i.e. (15, 30, 0) to (18, 30, 0).
    auto mix = [](float p_Base, float p_Target, float p_Share) {
        return Positions(p_Base + (p_Target - p_Base) * p_Share, 4);
    };

    // Nine weights; only w0 is set, blending halfway toward "-s".
    float weights[9] = {0.5f, 0, 0, 0, 0, 0, 0, 0, 0};
    mesh.ComputeMorph(0, weights);
    expect(mix(10, 20, 0.5f), "w0 = 0.5: the midpoint of base and -s");

    // a0 = 0.3 / (1 - 0.5) = 0.6, a8 = 0.5: 0.7 base + 0.3 -s whatever w8 is.
    float second[9] = {0.3f, 0, 0, 0, 0, 0, 0, 0, 0.5f};
    mesh.ComputeMorph(0, second);
    expect(mix(10, 20, 0.3f), "w0 = 0.3, w8 = 0.5");

    // Without weights the base shape comes back whatever the variant.
    mesh.ComputeMorph(3, nullptr);
    expect(Positions(10, 4), "no weights, variant 3");

    // Starting shapes by variant and mood: the mood adds 4 for the character "hh" only.
    float none[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        std::int32_t variant;
        std::uint8_t humeur;
        float start;
    };
    // Worked cases: variant 2 picks "-h2" (100), and mood 1 moves it to "-h6" (120); variant 0
    // stays on "-base" (10) unless mood 1 moves it to "-h4" (110).
    for (const Case& c : {Case{2, 1, 120}, Case{2, 0, 100}, Case{0, 1, 110}, Case{0, 0, 10}}) {
        // KelConfig_Humeur is global; it is put back to 0 after the loop so later tests start
        // without mood.
        KelConfig_Humeur = c.humeur;
        mesh.ComputeMorph(c.variant, none);
        expect(Positions(c.start, 4), ("variant " + std::to_string(c.variant)).c_str());
    }
    KelConfig_Humeur = 0;
    // Each frame's blending steps are traced to the debug output, never into the log.
    const std::string log = LogText();
    for (const char* trace :
         {"ComputeMorph : -h6", "PlayMorphingKey : *hh-h2*", "\t\tPlayMorphingKey : hh-s 0.600000 "}) {
        // The tab-indented trace carries the 0.6 share worked out for the second call above, and
        // each trace must reach the debug output but not the log.
        EXPECT_TRUE(debug.Contains(trace)) << trace;
        EXPECT_EQ(log.find(trace), std::string::npos) << trace;
    }
}

TEST_F(CharacterTest, ShortTargetsMoveTheirVerticesOnlyAndAFullRestIsSkipped) {
    CMorphMesh mesh;
    // Every target covers two vertices of four: the last two keep the square's corners.
    ASSERT_TRUE(LoadPose(mesh, "hhs1.db", Pose("hh", kTargets, {}, 2)));
    const std::vector<CVector3> before = Shape(mesh);
    float weights[9] = {0, 1.0f, 0, 0, 0, 0, 0, 0, 0}; // all toward "-i"
    mesh.ComputeMorph(0, weights);
    std::vector<CVector3> after = Shape(mesh);
    // "-i" at 30 covers two vertices, so vertex 0 goes to x 30 and vertex 1 to x 31, while
    // vertices 2 and 3 stay where the square put them.
    EXPECT_EQ(after[0].x, 30.0f);
    EXPECT_EQ(after[1].x, 31.0f);
    EXPECT_EQ(after[2].x, before[2].x);
    EXPECT_EQ(after[3].y, before[3].y);

    // w8 = 1 leaves no rest for w0: that step is skipped and the positions stay finite.
    float full[9] = {0.5f, 0, 0, 0, 0, 0, 0, 0, 1.0f};
    // Computed twice so the check below shows the skip message appears once over both calls.
    mesh.ComputeMorph(0, full);
    mesh.ComputeMorph(0, full);
    after = Shape(mesh);
    for (const CVector3& p : after)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // Vertex 0 stays at the base value 10: neither the skipped "-s" step nor w8 moves it.
    EXPECT_EQ(after[0].x, 10.0f);
    const std::string log = LogText();
    const std::string skipped = "ComputeMorph : hh-s skipped, the later weights add up to 1";
    EXPECT_NE(log.find(skipped), std::string::npos) << log;
    // find and rfind agree only when the text occurs a single time.
    EXPECT_EQ(log.find(skipped), log.rfind(skipped)) << "logged once";
}

TEST_F(CharacterTest, ABrokenPoseClosesItsFileAndStaysEmpty) {
    tools::DbFileWriter writer(11);
    // A file with nothing added; only its version byte is changed below.
    std::vector<std::uint8_t> bytes = writer.Bytes();
    bytes[4] = 12; // a file version the reader does not know
    tree->Write("mesh/hhs1.db", Bytes(bytes));
    CMorphMesh mesh;
    // An unreadable file throws, where a missing one only returns false.
    EXPECT_THROW(mesh.Load("mesh\\hhs1.db", textures, materials), std::exception);
    EXPECT_FALSE(mesh.IsLoaded());
    // Closing the file service logs how many files were left open; a count of 0 shows the failed
    // load closed its file on the throw.
    KelFile_MainClose();
    EXPECT_NE(LogText().find("Nombre de fichiers non fermés : 0"), std::string::npos) << LogText();
}

// --- The speaker -----------------------------------------------------------------------------

class SpeakerTest : public CharacterTest {
protected:
    // Writes the demo character "hh" as stand p_Stand: with 2, "map/Stand1/" paths go to
    // "map/Stand2/" and "mesh/hhs1.db" becomes "mesh/hhs2.db".
    void WriteCharacter(std::int32_t p_Stand) {
        for (const tools::DemoCharacterFile& file : tools::DemoCharacter("hh")) {
            std::string path = ForwardSlashes(file.path);
            const std::string stand = "Stand" + std::to_string(p_Stand) + "/";
            // 7 is the length of "Stand1/"; only the first occurrence in a path is replaced.
            if (path.find("Stand1/") != std::string::npos) path.replace(path.find("Stand1/"), 7, stand);
            if (path == "mesh/hhs1.db") path = "mesh/hhs" + std::to_string(p_Stand) + ".db";
            tree->Write(path, Bytes(file.bytes));
        }
    }

    // A texel inside the left eye.
    static std::uint32_t EyeTexel(const CMemorySurface& p_Image) {
        std::uint32_t value = 0;
        // The offset counts m_Pitch in pixels and each pixel as 4 bytes: row 21, column 20.
        std::memcpy(&value, p_Image.m_Pixels + (21 * p_Image.m_Pitch + 20) * 4, 4);
        return value;
    }
};

TEST_F(SpeakerTest, PosesLoadOnDemandAndEyesComeFromTheFirst) {
    // Stand 2 is written and later loaded before stand 1, so eyes taken from the first loaded
    // stand come from Stand2.
    WriteCharacter(2);
    WriteCharacter(1);
    // Stand 1's closed-eye image is painted over, so the test can tell which folder was read.
    TgaImageSpec spec;
    spec.m_Width = spec.m_Height = 4;
    spec.m_BitsPerPixel = 24;
    // A 4 x 4, 24-bit image of 48 bytes of 0x11 replaces stand 1's "ymf" eyes; a width of 64 later
    // shows Stand2's image was kept.
    tree->Write("map/Stand1/hhymf.tga", Bytes(TgaEncode(spec, std::vector<std::uint8_t>(48, 0x11))));

    CSpeaker speaker;
    speaker.SetName("hh");
    // Stand 0 is refused.
    EXPECT_FALSE(speaker.Load(0));
    EXPECT_TRUE(speaker.Load(7)) << "a pose without a file is no error";
    // A missing pose file writes no error to the debug output.
    EXPECT_FALSE(debug.Contains("CSpeaker::Load()"));
    // One whose file is there but cannot be read is told with its cause.
    std::filesystem::create_directories(tree->Root() + "/Datas/mesh/hhs8.db");
    EXPECT_TRUE(speaker.Load(8));
    EXPECT_EQ(speaker.GetCameraCount(8), 0);
    EXPECT_TRUE(debug.Contains("<<< erreur : CSpeaker::Load() : position illisible : "));
    EXPECT_TRUE(debug.Contains("hhs8.db : is a folder"));
    EXPECT_EQ(speaker.GetCameraCount(7), 0);
    // No eye texture exists while no stand has loaded images.
    EXPECT_EQ(speaker.GetEyeTexture(), nullptr);

    ASSERT_TRUE(speaker.Load(2));
    ASSERT_TRUE(speaker.Load(1));
    // Stand 1 has two cameras and stand 2 forty frames; GetCamera takes the stand, then the camera
    // number.
    EXPECT_EQ(speaker.GetCameraCount(1), 2);
    EXPECT_EQ(speaker.GetFrameCount(2), 40);
    EXPECT_NE(speaker.GetCamera(2, 1), nullptr);
    EXPECT_EQ(speaker.GetEyeImage(CSpeaker::EyesYmf).m_Width, 64u) << "the eyes of Stand2";
    // The eye texture holds the open eyes.
    CTexture* eyes = speaker.GetEyeTexture();
    ASSERT_NE(eyes, nullptr);
    ASSERT_EQ(eyes->m_Image.m_Width, 64u);
    // The texel check compares pixel contents, so a texture built from a different eye image would
    // fail it.
    EXPECT_EQ(EyeTexel(eyes->m_Image), EyeTexel(speaker.GetEyeImage(CSpeaker::EyesOpen)));

    // A copy keeps the name but none of the images.
    const CSpeaker copy(speaker);
    EXPECT_EQ(copy.GetName(), "hh");
    EXPECT_EQ(copy.GetEyeImage(CSpeaker::EyesOpen).m_Pixels, nullptr);
}

TEST_F(SpeakerTest, EyesBlinkAndGlanceAsTheGeneratorSays) {
    WriteCharacter(1);
    CSpeaker speaker;
    speaker.SetName("hh");
    ASSERT_TRUE(speaker.Load(1));

    // An unloaded stand changes nothing, not even the timer.
    speaker.UpdateEyes(3, 0);
    EXPECT_EQ(speaker.GetEyeTimer(), 0.0f);

    // Compares sizes, then width times height pixels of 4 bytes each.
    auto same = [](const CMemorySurface& a, const CMemorySurface& b) {
        return a.m_Width == b.m_Width && a.m_Height == b.m_Height &&
               std::memcmp(a.m_Pixels, b.m_Pixels, std::size_t(a.m_Width) * a.m_Height * 4) == 0;
    };
    // Names the eye image the texture currently matches, trying open, yf, ymf, yd and yg in turn,
    // or "none".
    auto shown = [&]() -> std::string {
        for (auto [image, name] : {std::pair{CSpeaker::EyesOpen, "open"}, std::pair{CSpeaker::EyesYf, "yf"},
                                   std::pair{CSpeaker::EyesYmf, "ymf"}, std::pair{CSpeaker::EyesYd, "yd"},
                                   std::pair{CSpeaker::EyesYg, "yg"}})
            if (same(speaker.GetEyeTexture()->m_Image, speaker.GetEyeImage(image))) return name;
        return "none";
    };

    // The model of the steps, fed by the same seeded generator.
    std::srand(42);
    // 400 values from seed 42, cut to 15 bits; reseeding below lets the speaker draw the same
    // sequence, so the model holds only if each UpdateEyes call takes one value from std::rand.
    std::vector<int> draws;
    for (int i = 0; i < 400; ++i)
        draws.push_back(std::rand() & 0x7FFF);
    std::srand(42);
    float timer = 0.0f;
    int state = 0;
    int blinks = 0;
    for (int step = 0; step < 400; ++step) {
        // e runs from 0 to the timer, e.g. at timer 0.5 it cannot pass 0.5, so open eyes stay open
        // until the timer passes 0.92, about 19 updates after a reset.
        const float e = float(double(draws[std::size_t(step)]) * timer * (1.0 / 32767.0));
        int next = state;
        bool reset = false;
        // Open eyes (0) blink above 0.96 or glance (3) above 0.92; states 1 and 2 move on with no
        // draw; a glance returns to open above 0.95 or blinks above 0.75. Each jump from 0 or 3
        // resets the timer.
        if (state == 0) {
            if (e > 0.96f) {
                next = 1;
                reset = true;
            } else if (e > 0.92f) {
                next = 3;
                reset = true;
            }
        } else if (state == 1) {
            next = 2;
        } else if (state == 2) {
            next = 0;
        } else if (e > 0.95f) {
            next = 0;
            reset = true;
        } else if (e > 0.75f) {
            next = 1;
            reset = true;
        }
        speaker.UpdateEyes(1, std::uint32_t(step));
        // A reset drops the timer to 0 before the step adds 0.05, so the update after a jump
        // leaves it at 0.05.
        if (reset) timer = 0.0f;
        if (timer < 1.0f) timer += 0.05f;
        ASSERT_EQ(speaker.GetEyeState(), next) << "step " << step;
        // Exact equality needs the model to add 0.05f in the same float steps as the speaker.
        ASSERT_EQ(speaker.GetEyeTimer(), timer) << "step " << step;
        // A blink is yf, ymf, then open on three updates.
        if (next == 1) {
            ++blinks;
            EXPECT_EQ(shown(), "yf");
        }
        if (next == 2) {
            EXPECT_EQ(shown(), "ymf");
        }
        // State 2 means this update moved back to 0, the last image of a blink.
        if (state == 2) {
            EXPECT_EQ(shown(), "open");
        }
        // Which side a glance looks to is not modelled, so either image passes.
        if (next == 3 && state == 0) {
            EXPECT_TRUE(shown() == "yd" || shown() == "yg") << shown();
        }
        state = next;
    }
    // Over 400 steps from seed 42 at least one blink is expected.
    EXPECT_GT(blinks, 0);
    // From 0 the timer passes 1.0 after 20 updates and stays there.
    EXPECT_LE(speaker.GetEyeTimer(), 1.0000001f);
}

TEST_F(SpeakerTest, TheDemoHeadOpensItsMouthAndNods) {
    WriteCharacter(1);
    CMorphMesh pose;
    ASSERT_TRUE(pose.Load("mesh\\hhs1.db", textures, materials));
    // The demo pose holds 11 morph targets and two cameras.
    EXPECT_EQ(pose.GetMorphTargets().size(), 11u);
    EXPECT_EQ(pose.GetCameraCount(), 2);
    const CRenderMesh& head = *pose.GetBaseObject()->m_Mesh;
    ASSERT_EQ(head.m_VertexCount, tools::DemoHeadVertexCount());

    // Null weights put back the base shape, which is copied as the reference for the open mouth.
    pose.ComputeMorph(0, nullptr);
    const std::vector<CVector3> base(head.m_Positions.begin(), head.m_Positions.begin() + head.m_VertexCount);
    float open[9] = {0, 0, 1.0f, 0, 0, 0, 0, 0, 0}; // all toward "-a"
    pose.ComputeMorph(0, open);
    int moved = 0;
    // A vertex must move exactly when the demo marks it as a mouth vertex; six such vertices move.
    for (std::uint32_t v = 0; v < head.m_VertexCount; ++v) {
        const bool differs = !(head.m_Positions[v].x == base[v].x && head.m_Positions[v].y == base[v].y &&
                               head.m_Positions[v].z == base[v].z);
        EXPECT_EQ(differs, tools::DemoHeadIsMouthVertex(v)) << "vertex " << v;
        moved += differs;
    }
    EXPECT_EQ(moved, 6);

    // Closed, the lips meet; the shapes part them as far apart as a glance tells: "-a" wide open,
    // the hiss "-s" a slit wider than the closed mouth. Vertices 12 to 14 are the lower lip,
    // 21 to 23 the upper (9 a row).
    const auto shape = [&](int p_Target) {
        // A negative target leaves weights unused and passes null, giving the closed base shape.
        float weights[9] = {};
        if (p_Target >= 0) weights[p_Target] = 1.0f;
        pose.ComputeMorph(0, p_Target >= 0 ? weights : nullptr);
        const CVector3* p = head.m_Positions.data();
        // Width spans the upper lip's ends, vertices 21 and 23; the gap runs from the lower lip's
        // middle, 13, to the upper's, 22.
        return std::pair{p[23].x - p[21].x, p[22].y - p[13].y}; // width, gap
    };
    const auto [closedWidth, closedGap] = shape(-1);
    // Target 0 is "-s", the hiss; target 2 below is "-a".
    const auto [hissWidth, hissGap] = shape(0);
    const float openGap = shape(2).second;
    EXPECT_LT(closedGap, 0.05f);
    EXPECT_GT(openGap, 10.0f * closedGap);
    EXPECT_GT(hissWidth, 1.25f * closedWidth);
    EXPECT_GT(hissGap, 2.0f * closedGap);
    EXPECT_LT(hissGap, openGap / 3.0f);

    // The nod moves the head between frame 0 and the middle frame.
    CTransform& node = const_cast<CTransform&>(pose.GetBaseObject()->m_Node);
    pose.SetFrame(0);
    const CVector3 rest = node.GetPosition(CTransform::Root);
    pose.SetFrame(20);
    const CVector3 nodded = node.GetPosition(CTransform::Root);
    // The nod must move the root by more than 0.1 across z and y together.
    EXPECT_GT(std::fabs(nodded.z - rest.z) + std::fabs(nodded.y - rest.y), 0.1f);
}

// The demo head drawn through the whole pipeline: vertex stage, draw routines, rasteriser.
class HeadPixelsTest : public SpeakerTest {
protected:
    struct Frame {
        std::vector<std::uint8_t> pixels;
        int width = 0, height = 0, bytes = 0;
        // Counts pixels, not bytes, that differ from the other frame; both frames must have the
        // same size and format.
        int Differing(const Frame& p_Other) const {
            int count = 0;
            for (std::size_t i = 0; i < pixels.size(); i += std::size_t(bytes))
                count += std::memcmp(&pixels[i], &p_Other.pixels[i], std::size_t(bytes)) != 0;
            return count;
        }
        // Draw clears the destination to zero, so a pixel with any nonzero byte counts as drawn.
        int Covered() const {
            int count = 0;
            for (std::size_t i = 0; i < pixels.size(); i += std::size_t(bytes))
                for (int b = 0; b < bytes; ++b)
                    if (pixels[i + std::size_t(b)] != 0) {
                        ++count;
                        break;
                    }
            return count;
        }
    };

    // Textures are read in the screen's format; with no window open here, each is converted to
    // the destination's.
    static void ConvertTextures(CSpeaker& p_Speaker, const CPixelFormat& p_Format) {
        // Each image is copied in its own format, recreated in p_Format and blitted back, so Blit
        // does the conversion; textures without pixels are skipped.
        for (auto& [name, texture] : p_Speaker.Textures()) {
            CMemorySurface& image = texture.m_Image;
            if (image.m_Pixels == nullptr) continue;
            CMemorySurface copy(image.m_Width, image.m_Height, image.m_PixelFormat);
            Blit(copy, image);
            image.Create(copy.m_Width, copy.m_Height, p_Format);
            Blit(image, copy);
        }
    }

    static Frame Draw(CSpeaker& p_Speaker, std::int32_t p_Camera, int p_Width, int p_Height,
                      const CPixelFormat& p_Format) {
        CMemorySurface destination(std::uint32_t(p_Width), std::uint32_t(p_Height), p_Format);
        CPixelFormat depth;
        // A 32-bit depth buffer, 4 bytes a pixel, matching the size used to clear it below.
        depth.SetById(PIXFMT_Z32);
        CMemorySurface zbuffer(std::uint32_t(p_Width), std::uint32_t(p_Height), depth);
        std::memset(destination.m_Pixels, 0,
                    std::size_t(p_Width) * std::size_t(p_Height) * destination.BytesPerPixel());
        std::memset(zbuffer.m_Pixels, 0, std::size_t(p_Width) * std::size_t(p_Height) * 4);
        CRasterizer context;
        context.Init();
        context.SetCpuKind(0);
        context.SetDestination(&destination);
        context.SetZBuffer(&zbuffer);
        context.SetClipRect(CPixelRect(0, 0, p_Width - 1, p_Height - 1));
        context.SetColor(0xFFFFFFFF);
        context.Begin();
        CMaterialBinder binder;
        binder.SetUnlit();
        CMeshRenderer renderer;
        renderer.m_Rasterizer = &context;
        renderer.m_Binder = &binder;
        // Stand 1 is drawn through p_Camera; Begin and End bracket every draw into the
        // destination.
        p_Speaker.Draw(renderer, 1, p_Camera);
        context.End();
        Frame frame;
        frame.width = p_Width;
        frame.height = p_Height;
        frame.bytes = int(destination.BytesPerPixel());
        // The pixels are copied out before the destination and depth surfaces are destroyed at
        // return.
        frame.pixels.assign(destination.m_Pixels, destination.m_Pixels + std::size_t(p_Width) *
                                                                             std::size_t(p_Height) *
                                                                             std::size_t(frame.bytes));
        return frame;
    }
};

TEST_F(HeadPixelsTest, TheMouthOpensAndTheHeadNodsOnScreen) {
    WriteCharacter(1);
    struct Case {
        int width, height;
        PixelFormatId format;
    };
    // One 16-bit view at 640 x 480 and one 32-bit view at 800 x 600, each with its own speaker and
    // converted textures.
    for (const Case& c : {Case{640, 480, PIXFMT_R5G6B5}, Case{800, 600, PIXFMT_X8R8G8B8}}) {
        CPixelFormat format;
        format.SetById(c.format);
        // The view size is set per case and put back to 0 x 0 after the loop.
        CDialogue::SetViewSize(c.width, c.height);
        CSpeaker speaker;
        speaker.SetName("hh");
        ASSERT_TRUE(speaker.Load(1));
        ConvertTextures(speaker, format);
        for (std::int32_t camera : {1, 2}) {
            SCOPED_TRACE(std::to_string(c.width) + " wide, camera " + std::to_string(camera));
            // Stand 1, variant 0, no weights: the closed base shape.
            speaker.ComputeMorph(1, 0, nullptr);
            // An eye update at time 0 gives the head its eye texture before drawing.
            speaker.UpdateEyes(1, 0);
            const Frame base = Draw(speaker, camera, c.width, c.height, format);
            // The head covers a good part of the view, and not all of it.
            EXPECT_GT(base.Covered(), c.width * c.height / 50);
            EXPECT_LT(base.Covered(), c.width * c.height / 2);

            float open[9] = {0, 0, 1.0f, 0, 0, 0, 0, 0, 0}; // all toward "-a"
            speaker.ComputeMorph(1, 0, open);
            const Frame mouth = Draw(speaker, camera, c.width, c.height, format);
            // Only the mouth moves: something changes, far less than the head.
            EXPECT_GT(base.Differing(mouth), 0);
            // Fewer than a quarter of the head's drawn pixels may change when only the mouth
            // opens.
            EXPECT_LT(base.Differing(mouth), base.Covered() / 4);

            speaker.ComputeMorph(1, 0, nullptr);
            CSpeaker* self = &speaker;
            // Frame 20 nods the head; frame 0 is set back after drawing so the next camera starts
            // at rest.
            self->Pose(1)->SetFrame(20);
            const Frame nodded = Draw(speaker, camera, c.width, c.height, format);
            EXPECT_GT(base.Differing(nodded), base.Differing(mouth)) << "the whole head moves";
            self->Pose(1)->SetFrame(0);
        }
    }
    CDialogue::SetViewSize(0, 0);
}

// --- 3D scenes -------------------------------------------------------------------------------

class SceneTest : public CharacterTest {
protected:
    // Two body objects named "rock" and one "tree", each with the fixture's square in front of
    // the camera; with p_Skeleton a skeleton node "bone" too.
    std::vector<std::uint8_t> SceneFile(bool p_Skeleton) {
        // The square is moved to z 10, in front of a camera at the origin with identity rotation.
        tools::DbFileWriter writer(11);
        DbMeshRecord square = Square(8, "square");
        square.materialNames = {"copied", "copied"};
        square.positions = {{-1, -1, 10}, {1, -1, 10}, {1, 1, 10}, {-1, 1, 10}};
        writer.AddMesh("square", square);
        DbMaterialRecord material = Material(4, "copied");
        material.flags = 0x1000000; // every instance drawn gets a copy: the copies count the draws
        writer.AddMaterial("copied", material);
        // Nodes "a" and "b" both carry objects named "rock" and "c" one named "tree", so a name
        // can match several objects.
        DbNodeRecord rockA = Node(7, "rock", "", "square", "mesh");
        rockA.position = {0, 0, 0};
        writer.AddNode("a", rockA);
        DbNodeRecord rockB = rockA;
        writer.AddNode("b", rockB);
        DbNodeRecord tree = rockA;
        tree.name = "tree";
        writer.AddNode("c", tree);
        if (p_Skeleton) {
            DbNodeRecord bone = Node(7, "bone", "", "", "skeleton");
            bone.nodeWord = 1;
            writer.AddNode("d", bone);
        }
        DbCameraRecord camera = Camera("Camera01");
        camera.position = {0, 0, 0};
        camera.rotation = {0, 0, 0, 1};
        writer.AddCamera("Camera01", camera);
        return writer.Bytes();
    }
    // An animation of the same nodes: "rock" moves to x = frame, "bone" to y = frame.
    std::vector<std::uint8_t> AnimationFile(bool p_Skeleton, std::uint32_t p_Frames) {
        // Animation nodes carry no mesh; each track has keys only at frame 0 and at p_Frames.
        tools::DbFileWriter writer(11);
        DbNodeRecord rock = Node(7, "rock", "", "", "mesh");
        writer.AddNode("a", rock);
        DbNodeRecord tree = Node(7, "tree", "", "", "mesh");
        writer.AddNode("c", tree);
        if (p_Skeleton) {
            DbNodeRecord bone = Node(7, "bone", "", "", "skeleton");
            bone.nodeWord = 1;
            writer.AddNode("d", bone);
        }
        // The "bone" track is written even without a skeleton node, so the scene without a
        // skeleton must still load it.
        for (const char* name : {"rock", "bone"}) {
            DbTrackRecord track;
            track.version = 11;
            track.name = name;
            track.frameCount = p_Frames;
            const bool x = std::string(name) == "rock";
            track.positionKeys = {
                {0, {0, 0, 0}},
                {p_Frames, x ? CVector3(float(p_Frames), 0, 0) : CVector3(0, float(p_Frames), 0)}};
            writer.AddTrack(name, track);
        }
        return writer.Bytes();
    }
};

TEST_F(SceneTest, FramesMoveTheBodyOrTheSkeleton) {
    for (const bool skeleton : {false, true}) {
        SCOPED_TRACE(skeleton ? "with a skeleton" : "without a skeleton");
        tree->Write("mesh/scene.db", Bytes(SceneFile(skeleton)));
        tree->Write("mesh/anim.db", Bytes(AnimationFile(skeleton, 40)));
        CDbScene scene;
        ASSERT_TRUE(scene.Load("mesh\\scene.db"));
        // A second load into a loaded scene is refused.
        EXPECT_FALSE(scene.Load("mesh\\scene.db"));
        ASSERT_TRUE(scene.LoadAnimation("mesh\\anim.db", 2));
        EXPECT_EQ(scene.GetFrameCount(2), 40u);
        // A slot with no animation reports 0 frames; slot 4 and a missing file are both refused
        // below.
        EXPECT_EQ(scene.GetFrameCount(0), 0u);
        EXPECT_FALSE(scene.LoadAnimation("mesh\\anim.db", 4));
        EXPECT_FALSE(scene.LoadAnimation("mesh\\none.db", 1));

        // Frame 20 of 40 in slot 2: the key at 40 puts "rock" at x 40 and "bone" at y 40, so 20 is
        // expected halfway.
        scene.SetFrame(2, 20);
        const CSceneObject& rock = scene.GetBody().m_Objects.front();
        // The object is read as const; its transform is cast to call GetPosition.
        CTransform& rockNode = const_cast<CTransform&>(rock.m_Node);
        if (skeleton) {
            EXPECT_EQ(rockNode.GetPosition(CTransform::Root).x, 0.0f) << "the body stays";
            CTransform& bone = const_cast<CTransform&>(scene.GetSkeleton().m_Objects.front().m_Node);
            EXPECT_NEAR(bone.GetPosition(CTransform::Root).y, 20.0f, 1e-4f);
        } else {
            EXPECT_NEAR(rockNode.GetPosition(CTransform::Root).x, 20.0f, 1e-4f);
        }
        // The log records each animation's slot and frame count.
        EXPECT_NE(LogText().find("Animation 2 : 40 frames"), std::string::npos);
    }
}

TEST_F(SceneTest, DrawsNamedObjectsFindsThemAndKeepsTheTemplateCamera) {
    tree->Write("mesh/scene.db", Bytes(SceneFile(false)));
    CDbScene scene;
    CMeshRenderer renderer;
    // Drawing before any load makes no material copies.
    scene.DrawObject(renderer, CCamera(), "rock");
    EXPECT_TRUE(renderer.m_MaterialCopies.empty()) << "an empty scene draws nothing";
    ASSERT_TRUE(scene.Load("mesh\\scene.db"));

    const CCamera camera = scene.GetCamera(0);
    EXPECT_EQ(camera.Name(), "Camera01");
    // The unicorn display is not sized yet: the template is 1 x 1, never a division by zero.
    EXPECT_TRUE(std::isfinite(camera.FocalX()));

    scene.DrawObject(renderer, scene.GetCamera(0), "rock");
    // Each drawn object copies both its material slots, so copies count draws: two rocks give 4,
    // the whole scene 6.
    EXPECT_EQ(renderer.m_MaterialCopies.size(), 2u * 2u) << "both rocks, two slots each";
    renderer.m_MaterialCopies.clear();
    scene.Draw(renderer, scene.GetCamera(0));
    EXPECT_EQ(renderer.m_MaterialCopies.size(), 3u * 2u);

    EXPECT_EQ(scene.FindObject("tree")->m_Name, "tree");
    // An unknown name falls back to the first body object once loaded; an empty scene gives null.
    EXPECT_EQ(scene.FindObject("nothing"), &scene.GetBody().m_Objects.front());
    CDbScene empty;
    EXPECT_EQ(empty.FindObject("tree"), nullptr);
}

} // namespace

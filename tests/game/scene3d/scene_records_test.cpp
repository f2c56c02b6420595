// Scene records: textures, materials and meshes from a parsed file, object groups and their
// tracks, node tests and the view camera.
#include "tests/game/kernel/kernel_fixture.h"
#include "tests/media/scene/db_fixture.h"
#include "game/scene3d/scene_file.h"

#include "game/scene3d/scene_records.h"
#include "tools/demo/demo_scene.h"
#include "tools/writers/tga_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace db_fixture;

// Builds a pixel format from its id, so that formats can be compared by value with EXPECT_EQ.
CPixelFormat Format(PixelFormatId p_Id) {
    CPixelFormat format;
    format.SetById(p_Id);
    return format;
}

// Copies the surface's first four bytes while the read lock is held, so the pixel memory is only
// touched between lock and unlock; callers mask off the top byte, which a 24-bit source does not
// set.
std::uint32_t Pixel32(CMemorySurface& p_Surface) {
    CSoftwareLock lock(p_Surface, CBitmap::ReadLock);
    std::uint32_t value = 0;
    std::memcpy(&value, p_Surface.m_Pixels, 4);
    return value;
}

// Round-trips a writer through the fixture's parser, so each record is read back exactly as a
// scene file on disk would be.
CDbFile ParseWriter(const tools::DbFileWriter& p_Writer) {
    return Parse(p_Writer.Bytes());
}

// Object names in the group's own order, which is the link order the hierarchy tests check.
std::vector<std::string> Names(const CObjectGroup& p_Group) {
    std::vector<std::string> names;
    for (const CSceneObject& object : p_Group.m_Objects)
        names.push_back(object.m_Name.c_str());
    return names;
}

// Steps with std::next, so it does not need random access into m_Objects; p_Index must be below
// the group's object count.
const CSceneObject& Object(const CObjectGroup& p_Group, std::size_t p_Index) {
    return *std::next(p_Group.m_Objects.begin(), static_cast<std::ptrdiff_t>(p_Index));
}

// Opens the log in SetUp so each test can search LogText for the lines the scene loaders write.
class SceneRecordsTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
    }
};

// Each case sets only the transparency; the expected alpha is one minus it, and the expected
// opacity level is consistent with 127 times alpha cut to an integer (0.75 x 127 = 95.25 gives
// 95). Version 4 records give a second value of 4, version 3 ones give 1.
TEST(MaterialTest, ColoursOpacityFlagsAndSecondValue) {
    struct Case {
        std::uint32_t version;
        float transparency, alpha;
        std::int32_t level;
        float secondValue;
    };
    // No record here names a texture, so the table stays empty and serves only as the argument
    // BuildMaterial needs.
    TextureTable textures;
    for (const Case& c :
         {Case{4, 0.25f, 0.75f, 95, 4.0f}, Case{4, 0.0f, 1.0f, 127, 4.0f}, Case{3, 1.0f, 0.0f, 0, 1.0f}}) {
        tools::DbFileWriter writer(1);
        DbMaterialRecord record = Material(c.version, "stone");
        record.transparency = c.transparency;
        writer.AddMaterial("key", record);
        CMaterial material;
        BuildMaterial(ParseWriter(writer).m_Materials.at("key"), material, textures);
        EXPECT_EQ(material.m_Colour.a, c.alpha);
        EXPECT_EQ(material.m_OpacityLevel, c.level);
        EXPECT_EQ(material.m_SecondValue, c.secondValue);
    }
    // Built straight from the record, without a write and parse, to check the colour and value
    // fields the record helper sets.
    CMaterial material;
    BuildMaterial(Material(4, "stone"), material, textures);
    EXPECT_EQ(material.m_Name, "stone");
    // Colour A 0x80FF4000.
    EXPECT_EQ(material.m_ColourA.r, 1.0f);
    // The green byte 0x40 is 64, and 64/255 is about 0.25098; the alpha byte 0x80 is 128, giving
    // about 0.50196.
    EXPECT_NEAR(material.m_ColourA.g, 0.25098f, 1e-5f);
    EXPECT_EQ(material.m_ColourA.b, 0.0f);
    EXPECT_NEAR(material.m_ColourA.a, 0.50196f, 1e-5f);
    // Colour B 0xFF336699 and D 0x40506070, bytes times the float 1/255.
    EXPECT_EQ(material.m_Colour.r, 51.0f * (1.0f / 255.0f));
    EXPECT_EQ(material.m_Colour.b, 153.0f * (1.0f / 255.0f));
    // Colour D 0x40506070 has 0x60 = 96 as its green byte.
    EXPECT_EQ(material.m_TransparencyFactors.g, 96.0f * (1.0f / 255.0f));
    EXPECT_EQ(material.m_ColourC.a, 1.0f * (1.0f / 255.0f));
    EXPECT_EQ(material.m_Value, 2.5f);
    EXPECT_EQ(material.m_Flags, 0x01000001u);
    EXPECT_EQ(material.m_Texture, nullptr);
    // A default material is fully opaque, the same level as the case with zero transparency.
    EXPECT_EQ(CMaterial().m_OpacityLevel, 127);
}

TEST_F(SceneRecordsTest, TexturesLoadOnceAndAnUnreadableOneIsWhite) {
    TgaImageSpec spec;
    spec.m_Width = 1;
    spec.m_Height = 1;
    spec.m_BitsPerPixel = 24;
    // One 24-bit texel written as the bytes 0x30, 0x20, 0x10; read back as a little-endian word
    // with its top byte masked, it is 0x102030.
    const auto tga = TgaEncode(spec, std::vector<std::uint8_t>{0x30, 0x20, 0x10});
    tree->Write("map/brick.tga", std::string(tga.begin(), tga.end()));
    // The same image under a second name, which the fill below is told to skip.
    tree->Write("map/eyes.tga", std::string(tga.begin(), tga.end()));
    tools::DbFileWriter writer(1);
    writer.AddMaterial("a", Material(4, "wall", "brick.tga"));
    writer.AddMaterial("b", Material(4, "floor", "brick.tga"));
    writer.AddMaterial("c", Material(4, "gone", "missing.tga"));
    writer.AddMaterial("d", Material(4, "eye", "eyes.tga"));
    // An empty texture name makes no table entry, so five materials give three entries: brick
    // shared by two, missing and eyes.
    writer.AddMaterial("e", Material(4, "plain", ""));
    const CDbFile file = ParseWriter(writer);

    // On a 24-bit screen textures are 32-bit, since texels are read 4 bytes at a time.
    const CPixelFormat format = TexturePixelFormat(Format(PIXFMT_R8G8B8));
    // A 24-bit screen format is widened to X8R8G8B8, while the 16-bit R5G6B5 one is kept as it is.
    EXPECT_EQ(format, Format(PIXFMT_X8R8G8B8));
    EXPECT_EQ(TexturePixelFormat(Format(PIXFMT_R5G6B5)), Format(PIXFMT_R5G6B5));
    TextureTable textures;
    // The trailing name marks a texture whose entry is made but whose image is not loaded.
    FillTextureTable(file, textures, format, "eyes.tga");
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(Pixel32(textures.at("brick.tga").m_Image) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(textures.at("eyes.tga").m_Image.m_Width, 0u) << "left for its owner to fill";
    // A file that cannot be read still gets an entry, a 1x1 white image, and its name is written
    // to the log.
    CMemorySurface& white = textures.at("missing.tga").m_Image;
    ASSERT_EQ(white.m_Width, 1u);
    EXPECT_EQ(Pixel32(white) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(LogText().find("missing.tga"), std::string::npos);

    MaterialTable materials;
    FillMaterialTable(file, materials, textures);
    // Materials point into the texture table, so two materials naming brick.tga share one entry.
    EXPECT_EQ(materials.at("wall").m_Texture, &textures.at("brick.tga"));
    EXPECT_EQ(materials.at("floor").m_Texture, materials.at("wall").m_Texture);
    EXPECT_EQ(materials.at("plain").m_Texture, nullptr);

    // A second owner sharing filled tables adds nothing.
    tools::DbFileWriter second(1);
    second.AddMaterial("z", Material(4, "new", "other.tga"));
    FillTextureTable(ParseWriter(second), textures, format);
    FillMaterialTable(ParseWriter(second), materials, textures);
    EXPECT_EQ(textures.size(), 3u);
    EXPECT_EQ(materials.count("new"), 0u);
}

// Three material records share two names and two mesh records share one, under different file
// keys; the tables must come out keyed by the records' names.
TEST_F(SceneRecordsTest, TablesAreKeyedByTheRecordsOwnNames) {
    tools::DbFileWriter writer(1);
    writer.AddMaterial("k1", Material(4, "blue"));
    DbMaterialRecord later = Material(4, "blue");
    later.value = 9.0f;
    writer.AddMaterial("k2", later);
    writer.AddMaterial("k3", Material(4, "red"));
    writer.AddMesh("meshkey", Square(8, "square"));
    writer.AddMesh("other", Square(8, "square"));
    const CDbFile file = ParseWriter(writer);
    TextureTable textures;
    MaterialTable materials;
    MeshTable meshes;
    FillMaterialTable(file, materials, textures);
    FillMeshTable(file, meshes, materials);
    EXPECT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials.at("blue").m_Value, 2.5f) << "the first record of a name wins";
    ASSERT_EQ(meshes.size(), 1u);
    const CRenderMesh& mesh = meshes.at("square");
    // The square record's material names are found by name in the material table, giving red
    // first, then blue.
    EXPECT_EQ(mesh.m_Materials, (std::vector<CMaterial*>{&materials.at("red"), &materials.at("blue")}));
}

TEST_F(SceneRecordsTest, MeshBuildCountsSlotsAndKeepsEndMarkers) {
    // Three material names but slot bytes up to 3 across five faces: slots 0 and 1 get one face
    // each, slot 2 two, and the face on slot 3 is counted in no slot.
    DbMeshRecord record = Square(3);
    record.materialNames = {"a", "b", "c"};
    record.faceCount = 5;
    record.cornerCount = 15;
    record.cornerVertices.assign(15, 1);
    record.faceSlots = {0, 2, 3, 1, 2};
    // Clearing the coordinates is what leaves FlagTexCoords off below.
    record.texCoords.clear();
    record.facePlanes.assign(5, DbPlane{});
    tools::DbFileWriter writer(1);
    writer.AddMesh("m", record);
    MaterialTable materials;
    CRenderMesh mesh;
    ASSERT_TRUE(BuildMeshMaterials(ParseWriter(writer).m_Meshes.at("m"), mesh, materials));
    EXPECT_EQ(mesh.m_SlotFaceCounts, (std::vector<std::uint16_t>{1, 1, 2}))
        << "slot byte 3 is counted nowhere";
    EXPECT_EQ(mesh.m_SlotCount, 3u);
    EXPECT_EQ(mesh.m_Flags, CRenderMesh::FlagMaterialData) << "no coordinates: flag 0x100 clear";
    EXPECT_EQ(mesh.m_Positions.size(), 5u);
    // Fifteen corners plus one CornerEnd marker make sixteen indices.
    EXPECT_EQ(mesh.m_CornerIndices.size(), 16u);
    EXPECT_EQ(mesh.m_CornerIndices.back(), CRenderMesh::CornerEnd);
    // The material table is empty, so each of the three slots gets a null material.
    EXPECT_EQ(mesh.m_Materials, (std::vector<CMaterial*>(3, nullptr)));

    CRenderMesh textured;
    DbMeshRecord slots = Square(8);
    // Three slot counts for a record whose material names run out earlier; the build still gives
    // one material pointer per slot.
    slots.slotFaceCounts = {1, 0, 1};
    ASSERT_TRUE(BuildMeshMaterials(slots, textured, materials));
    EXPECT_EQ(textured.m_Flags, CRenderMesh::FlagMaterialData | CRenderMesh::FlagTexCoords);
    EXPECT_EQ(textured.m_Materials.size(), 3u) << "a slot past the material names gets no material";
    EXPECT_EQ(textured.m_BoneNames.size(), 2u);
}

TEST_F(SceneRecordsTest, MeshesWhoseArraysDisagreeWithTheirCountsAreRefused) {
    struct Case {
        const char* what;
        void (*spoil)(DbMeshRecord&);
    };
    // Each case spoils one field of an otherwise valid square so that an array, a count or an
    // index no longer agrees with the rest.
    const Case cases[] = {
        {"corner count", [](DbMeshRecord& m) { m.cornerCount = 5; }},
        {"corner array", [](DbMeshRecord& m) { m.cornerVertices.pop_back(); }},
        {"corner index", [](DbMeshRecord& m) { m.cornerVertices[4] = 4; }},
        {"vertex count", [](DbMeshRecord& m) { m.vertexCount = 70000; }},
        {"positions", [](DbMeshRecord& m) { m.positions.pop_back(); }},
        {"coordinates", [](DbMeshRecord& m) { m.texCoords.pop_back(); }},
        {"slot counts",
         [](DbMeshRecord& m) {
             m.slotFaceCounts = {2, 1};
         }},
        {"vertex bones", [](DbMeshRecord& m) { m.vertexBones.pop_back(); }},
        {"face normals",
         [](DbMeshRecord& m) {
             // The record is raised to version 5 before a face plane is dropped, since this case
             // expects that version to need one plane per face.
             m.version = 5;
             m.facePlanes.pop_back();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mesh is named after its case, so the log line it causes can be found by that name.
        DbMeshRecord record = Square(8, c.what);
        c.spoil(record);
        tools::DbFileWriter writer(1);
        writer.AddMesh("m", record);
        // A node naming the refused mesh checks that linking still makes its object, only with no
        // mesh.
        writer.AddNode("n", Node(7, "holder", "", c.what));
        const CDbFile file = ParseWriter(writer);
        TextureTable textures;
        MaterialTable materials;
        MeshTable meshes;
        FillMeshTable(file, meshes, materials);
        EXPECT_TRUE(meshes.empty());
        EXPECT_NE(LogText().find(std::string("le mesh ") + c.what), std::string::npos);
        CObjectGroup group;
        LinkObjects(file, nullptr, meshes, group, IsNotSkeletonNode);
        ASSERT_EQ(group.m_Objects.size(), 1u);
        EXPECT_EQ(group.m_Objects.front().m_Mesh, nullptr);
    }
}

// Nodes by key: "a" root with children "b" (rejected) and "c"; "b" has child "d"; "e" is a
// second root.
tools::DbFileWriter Hierarchy() {
    tools::DbFileWriter writer(1);
    writer.AddMesh("sq", Square(8, "sq"));
    // Node d names "b" as its parent, a name no node in this file carries; its position marks it
    // out from the defaults.
    DbNodeRecord d = Node(7, "d", "b");
    d.position = {7, 8, 9};
    writer.AddNode("1", Node(7, "c", "a", "sq"));
    writer.AddNode("2", d);
    writer.AddNode("3", Node(7, "e", ""));
    writer.AddNode("4", Node(7, "a", ""));
    // The name is one that IsCharacterNode refuses, so its child x loses its parent.
    writer.AddNode("5", Node(7, "b-rejected", "a"));
    writer.AddNode("6", Node(7, "x", "b-rejected"));
    return writer;
}

TEST_F(SceneRecordsTest, ObjectsAreLinkedDepthFirstAndOrphansHangFromTheRoot) {
    const CDbFile file = ParseWriter(Hierarchy());
    TextureTable textures;
    MaterialTable materials;
    MeshTable meshes;
    FillMeshTable(file, meshes, materials);
    CObjectGroup group;
    // A null start node links the whole file; the filter decides which nodes become objects.
    LinkObjects(file, nullptr, meshes, group, IsCharacterNode);
    // Roots in key order ("e" has key 3, "a" key 4); "a" is followed by its children in key
    // order, "x" hanging from the group root since its parent was rejected.
    EXPECT_EQ(Names(group), (std::vector<std::string>{"e", "a", "c", "x"}));
    EXPECT_EQ(Object(group, 2).m_Node.Parent(), &Object(group, 1).m_Node);
    EXPECT_EQ(Object(group, 3).m_Node.Parent(), &group.m_Root);
    // x keeps the position its record gives until a track moves it.
    EXPECT_EQ(Object(group, 3).m_Node.LocalPosition().x, 1.0f);
    EXPECT_EQ(Object(group, 2).m_Mesh, &meshes.at("sq"));
    // The node word is copied from the record onto the object.
    EXPECT_EQ(Object(group, 2).m_NodeWord, 5u);

    std::map<CString, LinearTrack> tracks;
    tracks["c"].m_Positions = {{0, {4, 4, 4}}};
    tracks["x"].m_Positions = {{0, {6, 6, 6}}};
    TrackList<LinearTrack> list;
    // The track list has one entry per linked object, in the same order, with null for objects
    // that have no track by that name.
    LinkTracks(file, nullptr, tracks, list, IsCharacterNode);
    EXPECT_EQ(list, (TrackList<LinearTrack>{nullptr, nullptr, &tracks.at("c"), &tracks.at("x")}));
    // A shorter track list leaves the last objects alone.
    list.pop_back();
    // Tracks are applied at frame 3; c's single key at frame 0 holds its position, and with the
    // list one entry short, x is not touched.
    ApplyTracks(group, list, 3);
    EXPECT_EQ(Object(group, 2).m_Node.LocalPosition().x, 4.0f);
    EXPECT_EQ(Object(group, 3).m_Node.LocalPosition().x, 1.0f);

    // Below one node only.
    CObjectGroup below;
    // Starting below node "4", which is a, links only what hangs under it, not a itself.
    LinkObjects(file, &file.m_Nodes.at("4"), meshes, below, IsCharacterNode);
    EXPECT_EQ(Names(below), (std::vector<std::string>{"c", "x"}));
}

TEST_F(SceneRecordsTest, RepeatedNamesFindTheFirstObjectAndCannotLoop) {
    tools::DbFileWriter writer(1);
    // Root "B"; "A" child of "B"; a second "B" child of "A" names "A" as its child again.
    writer.AddNode("1", Node(7, "B", ""));
    writer.AddNode("2", Node(7, "A", "B"));
    writer.AddNode("3", Node(7, "B", "A"));
    const CDbFile file = ParseWriter(writer);
    MeshTable meshes;
    CObjectGroup group;
    // Parents are found by name among the objects already linked, so the second "B" hangs from "A"
    // and the walk does not go round again.
    LinkObjects(file, nullptr, meshes, group, IsNotSkeletonNode);
    EXPECT_EQ(Names(group), (std::vector<std::string>{"B", "A", "B"}));
    EXPECT_EQ(Object(group, 2).m_Node.Parent(), &Object(group, 1).m_Node);
    TrackList<SplineTrack> list;
    // An empty track map still gives one null entry per object.
    LinkTracks(file, nullptr, std::map<CString, SplineTrack>{}, list, IsNotSkeletonNode);
    EXPECT_EQ(list.size(), 3u);
}

TEST(NodeTest, CharacterAndSkeletonTests) {
    struct Case {
        const char* name;
        const char* type;
        std::uint32_t word;
        bool character, skeleton;
    };
    // The skeleton test matches the type "skeleton" exactly, so plural and capitalised forms fail,
    // or a node word of 1 on any type; IsNotSkeletonNode is its negation in every case.
    for (const Case& c : {Case{"hh-base", "mesh", 0, true, false}, Case{"hh", "mesh", 0, true, false},
                          Case{"hh-s", "mesh", 0, false, false}, Case{"hh-c1", "skeleton", 0, false, true},
                          Case{"bone", "mesh", 1, true, true}, Case{"bone", "skeletons", 0, true, false},
                          Case{"bone", "Skeleton", 0, true, false}}) {
        DbNodeRecord node = Node(7, c.name, "", "", c.type);
        node.nodeWord = c.word;
        EXPECT_EQ(IsCharacterNode(node), c.character) << c.name;
        EXPECT_EQ(IsSkeletonNode(node), c.skeleton) << c.name << " " << c.type;
        EXPECT_EQ(IsNotSkeletonNode(node), !c.skeleton) << c.name << " " << c.type;
    }
}

TEST(NodeTest, RotationsGoThroughTheirMatrix) {
    tools::DbFileWriter writer(1);
    DbNodeRecord node = Node(7, "turned", "");
    // (0, 0, 0, -1) and the identity describe the same rotation; going through a matrix gives back
    // the form with positive w.
    node.rotation = {0.0f, 0.0f, 0.0f, -1.0f};
    writer.AddNode("n", node);
    MeshTable meshes;
    CObjectGroup group;
    LinkObjects(ParseWriter(writer), nullptr, meshes, group, IsNotSkeletonNode);
    EXPECT_EQ(group.m_Objects.front().m_Node.LocalRotation().w, 1.0f);
}

TEST(ViewCameraTest, TheWholeViewIsInsideAndTheFileSetsTheRest) {
    CCamera camera;
    SetViewCamera(camera, 640, 480);
    // The viewport's corners are inclusive pixel positions, so a 640x480 view ends at 639, 479,
    // with the centre at half the size.
    EXPECT_EQ(camera.Viewport(), CPixelRect(0, 0, 639, 479));
    EXPECT_EQ(camera.CenterX(), 320.0f);
    EXPECT_EQ(camera.CenterY(), 240.0f);
    EXPECT_LT(camera.TopSlope(), 0.0f);
    EXPECT_GT(camera.BottomSlope(), 0.0f);
    EXPECT_LT(camera.LeftSlope(), 0.0f);
    EXPECT_GT(camera.RightSlope(), 0.0f);
    EXPECT_EQ(camera.Near(), 1.5f);
    EXPECT_EQ(camera.Far(), 50000.0f);
    // The directions of the four corner pixels and the centre are all inside.
    for (const auto& [x, y] :
         {std::pair{0.0f, 0.0f}, {639.0f, 0.0f}, {0.0f, 479.0f}, {639.0f, 479.0f}, {320.0f, 240.0f}})
        EXPECT_EQ(camera.ClipCode(camera.Unproject(x, y, 1.0f / 10.0f)), 0u) << x << "," << y;

    // The record sets the name, field of view, near, far and position but leaves the viewport set
    // by SetViewCamera.
    ApplyDbCamera(Camera("Camera01"), camera);
    EXPECT_EQ(camera.Name(), "Camera01");
    EXPECT_EQ(camera.Fov(), 0.9f);
    EXPECT_EQ(camera.Near(), 2.0f);
    EXPECT_EQ(camera.Far(), 900.0f);
    EXPECT_EQ(camera.Viewport(), CPixelRect(0, 0, 639, 479));
    EXPECT_EQ(camera.Transform().GetPosition(CTransform::Root).z, -30.0f);

    // A camera record the file lacks gives the framework's defaults.
    CDbFile file;
    CCamera fallback;
    SetViewCamera(fallback, 800, 600);
    // operator[] adds an empty camera record to the file; applying it replaces the view camera's
    // 1.5 and 50000 with the defaults.
    ApplyDbCamera(file.m_Cameras["Camera01"], fallback);
    EXPECT_EQ(fallback.Fov(), CCamera::kDefaultFov);
    EXPECT_EQ(fallback.Near(), 1.0f);
    EXPECT_EQ(fallback.Far(), 32000.0f);
}

} // namespace

namespace {

TEST_F(SceneRecordsTest, TheDemoCubeSceneBuildsWhole) {
    // The demo scene and its texture are written into the data tree, so they load through the same
    // kernel file path as the game's own.
    const auto scene = tools::DemoCubeScene();
    const auto texture = tools::DemoCubeTexture();
    tree->Write("mesh/cube.db", std::string(scene.begin(), scene.end()));
    tree->Write("map/cube.tga", std::string(texture.begin(), texture.end()));
    KelFileHandle handle = KelFile_Open(KelFile_GetMeshPath("cube.db"), 1);
    ASSERT_NE(handle, nullptr);
    CDbFile file;
    file.Load(SceneFile_ReadAll(handle, platform::FileKind::Scene));
    KelFile_Close(&handle);

    TextureTable textures;
    MaterialTable materials;
    MeshTable meshes;
    // Textures must be filled before materials and materials before meshes, since each table
    // points into the one before it.
    FillTextureTable(file, textures, Format(PIXFMT_A8R8G8B8));
    FillMaterialTable(file, materials, textures);
    FillMeshTable(file, meshes, materials);
    ASSERT_EQ(meshes.size(), 1u);
    const CRenderMesh& mesh = meshes.at("cube");
    // A cube of six square sides, two triangles each.
    EXPECT_EQ(mesh.m_FaceCount, 12u);
    EXPECT_EQ(mesh.m_Materials.at(0)->m_Texture->m_Image.m_Width, 64u);
    CObjectGroup group;
    LinkObjects(file, nullptr, meshes, group, IsNotSkeletonNode);
    ASSERT_EQ(group.m_Objects.size(), 1u);
    EXPECT_EQ(group.m_Objects.front().m_Mesh, &mesh);

    std::map<CString, LinearTrack> tracks;
    tracks["cube"].FromRecord(file.m_Tracks.at("cube"));
    TrackList<LinearTrack> list;
    LinkTracks(file, nullptr, tracks, list, IsNotSkeletonNode);
    // At frame 15 the cube's track has turned it a quarter turn about y, which takes the x axis to
    // -z.
    ApplyTracks(group, list, 15);
    const CVector3 x = group.m_Objects.front().m_Node.WorldRotation().Rotate({1, 0, 0});
    EXPECT_NEAR(x.z, -1.0f, 1e-5f) << "a quarter turn about y at frame 15";

    // The camera sees the whole cube.
    CCamera camera;
    SetViewCamera(camera, 800, 600);
    ApplyDbCamera(file.m_Cameras.at("Camera01"), camera);
    for (std::uint32_t v = 0; v < mesh.m_VertexCount; ++v) {
        // Each vertex is taken into camera space by subtracting the camera's world position, then
        // undoing its world rotation.
        const CVector3 local = camera.Transform().WorldRotation().InverseRotate(
            mesh.m_Positions[v].Sub(camera.Transform().WorldPosition()));
        EXPECT_EQ(camera.ClipCode(local), 0u) << v;
    }
}

} // namespace

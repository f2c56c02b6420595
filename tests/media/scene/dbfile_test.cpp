// Scene files: the tables of each file version, the fields of each record version, texts,
// repeated keys, and cut, mutated and empty files.
#include "tests/media/scene/db_fixture.h"

#include "framework/exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <new>
#include <random>

// The largest single allocation while tracking is on: a count taken on trust shows up here.
namespace {
// Only the mutation test switches tracking on, and only around a single Load.
std::atomic<bool> g_TrackAllocations{false};
std::atomic<std::size_t> g_LargestAllocation{0};
} // namespace

namespace {
void* TrackedAllocate(std::size_t p_Size) {
    // This only raises the recorded maximum; the caller resets it to 0 before each tracked load.
    if (g_TrackAllocations && p_Size > g_LargestAllocation) g_LargestAllocation = p_Size;
    // malloc(0) may return null, which operator new would take as failure, so a zero-byte request
    // asks for one byte.
    return std::malloc(p_Size == 0 ? 1 : p_Size);
}
// The release of what TrackedAllocate gave, kept out of line: inlined into a caller, its free
// would sit beside the caller's operator new, which the compiler pairs with the library's
// delete, not with this replacement (-Wmismatched-new-delete).
[[gnu::noinline]] void TrackedRelease(void* p_Block) noexcept {
    std::free(p_Block);
}
} // namespace

// Every form the program uses goes through malloc and free, so none is paired with another
// allocator's release.
void* operator new(std::size_t p_Size) {
    // A null from malloc is the only failure. The throwing forms turn it into bad_alloc, while the
    // nothrow forms below return the null.
    if (void* block = TrackedAllocate(p_Size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t p_Size) {
    return operator new(p_Size);
}
void* operator new(std::size_t p_Size, const std::nothrow_t&) noexcept {
    return TrackedAllocate(p_Size);
}
void* operator new[](std::size_t p_Size, const std::nothrow_t&) noexcept {
    return TrackedAllocate(p_Size);
}
void operator delete(void* p_Block) noexcept {
    TrackedRelease(p_Block);
}
void operator delete[](void* p_Block) noexcept {
    TrackedRelease(p_Block);
}
// The sized forms drop the size, because free needs none.
void operator delete(void* p_Block, std::size_t) noexcept {
    TrackedRelease(p_Block);
}
void operator delete[](void* p_Block, std::size_t) noexcept {
    TrackedRelease(p_Block);
}
void operator delete(void* p_Block, const std::nothrow_t&) noexcept {
    TrackedRelease(p_Block);
}
void operator delete[](void* p_Block, const std::nothrow_t&) noexcept {
    TrackedRelease(p_Block);
}

namespace {

using namespace db_fixture;
using Bytes = std::vector<std::uint8_t>;

// Returns the exception's message, or an empty string when Load succeeds. The file stays as Load
// left it, so callers can check its version, refusal offset and tables afterwards. Exceptions of
// other types pass through.
std::string LoadError(const Bytes& p_Bytes, CDbFile& p_File) {
    try {
        p_File.Load(std::span<const std::uint8_t>(p_Bytes));
    } catch (const Pelmar::CException& e) {
        return e.what();
    }
    return "";
}

// Little-endian bytes by hand, to pin the stored layout independently of the writer.
struct Raw {
    Bytes bytes;
    Raw& Word(std::uint32_t p_Value) {
        // Lowest byte first.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(p_Value >> shift));
        return *this;
    }
    Raw& Float(float p_Value) { return Word(std::bit_cast<std::uint32_t>(p_Value)); }
    Raw& Floats(std::initializer_list<float> p_Values) {
        for (float value : p_Values)
            Float(value);
        return *this;
    }
    Raw& Text(std::string_view p_Text) {
        // A text is a 32-bit length followed by its bytes, with no terminator added; embedded
        // zeros go in as given.
        Word(static_cast<std::uint32_t>(p_Text.size()));
        bytes.insert(bytes.end(), p_Text.begin(), p_Text.end());
        return *this;
    }
};

TEST(DbFileTest, FileVersionSelectsTables) {
    struct Case {
        std::uint32_t version;
        std::size_t firstFive, camerasAndPlacements;
    };
    // File version 0 holds none of the tables, version 1 holds the first five, and version 2 and
    // later add cameras and placements.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 5, 0}, Case{2, 5, 2}, Case{3, 5, 2}, Case{8, 5, 2},
                          Case{9, 5, 2}, Case{11, 5, 2}}) {
        SCOPED_TRACE(c.version);
        tools::DbFileWriter writer = FullWriter(c.version, 9);
        // The obsolete table is written but not kept, so it must not count among the entries or
        // reappear on write-back.
        writer.AddObsolete("old", {1, 2, 3});
        const CDbFile file = Parse(writer.Bytes());
        EXPECT_EQ(file.m_Version, c.version);
        EXPECT_EQ(TableEntries(file), c.firstFive + c.camerasAndPlacements);
        EXPECT_EQ(file.m_Cameras.size() + file.m_Placements.size(), c.camerasAndPlacements);
        // Written back without the obsolete table, the file is what the writer makes without it.
        EXPECT_EQ(WriteBack(file, 0xCAFEF00D), FullWriter(c.version, 9).Bytes());
    }
    CDbFile file;
    // The leftover entry shows that a refused load empties the tables instead of keeping what was
    // there.
    file.m_Strings["left over"] = "x";
    EXPECT_EQ(LoadError(FullWriter(12, 9).Bytes(), file), kDbFileInvalid);
    EXPECT_EQ(file.m_Version, 12u);
    // The load is refused after 8 bytes (the first word and the version word), before any table.
    EXPECT_EQ(file.m_RefusedAt, 8u) << "after the version word";
    EXPECT_EQ(TableEntries(file), 0u);
}

TEST(DbFileTest, EveryRecordVersionReadsBackItsFields) {
    // Record versions 0 to 11 go into a file of version 11. Fields an older record lacks read back
    // as defaults (secondValue 1.0 below 4, nodeWord 0 below 7), yet the write-back gives
    // identical bytes, so those fields are not in the stored bytes of such records.
    for (std::uint32_t r = 0; r <= 11; ++r) {
        SCOPED_TRACE(r);
        const Bytes bytes = FullWriter(11, r).Bytes();
        const CDbFile file = Parse(bytes);
        EXPECT_EQ(WriteBack(file, 0xCAFEF00D), bytes);
        const DbMaterialRecord& material = file.m_Materials.at("red");
        EXPECT_EQ(material.secondValue, r >= 4 ? 4.0f : 1.0f);
        EXPECT_EQ(file.m_Nodes.at("root").nodeWord, r >= 7 ? 5u : 0u);
        if (r >= 1) {
            // 7 is the half-diagonal of the fixture's box, sqrt(2² + 3² + 6²).
            EXPECT_EQ(file.m_Meshes.at("square").box.radius, 7.0f);
            EXPECT_EQ(file.m_Tracks.at("root").tcbRotations.at(1).word, 78u);
        }
    }
}

TEST(DbFileTest, OldMeshRecordsDeriveTheirFacePlanes) {
    // Moving the square to z = 2 and storing d = 99 lets a derived plane be told apart from a
    // stored one.
    DbMeshRecord mesh = Square(5);
    for (CVector3& p : mesh.positions)
        p.z = 2.0f;
    mesh.facePlanes = {{0, 0, -1, 99.0f}, {0, 0, 1, 99.0f}};
    // Record version 5 derives its face planes, while version 8 reads them as stored.
    for (std::uint32_t r : {5u, 8u}) {
        SCOPED_TRACE(r);
        mesh.version = r;
        // File version 1 with the default first word.
        tools::DbFileWriter writer(1);
        writer.AddMesh("square", mesh);
        const DbMeshRecord read = Parse(writer.Bytes()).m_Meshes.at("square");
        ASSERT_EQ(read.facePlanes.size(), 2u);
        // Stored planes are kept as they are; derived ones pass through the first corner.
        EXPECT_EQ(read.facePlanes[0].d, r == 8 ? 99.0f : -2.0f);
        EXPECT_EQ(read.facePlanes[1].d, r == 8 ? 99.0f : 2.0f);
        EXPECT_EQ(read.facePlanes[1].nz, 1.0f);
        // Version 5 stores no edge planes.
        EXPECT_EQ(read.edgePlanes.size(), r == 8 ? 6u : 0u);
    }
}

TEST(DbFileTest, TrackKeysBeforeVersion9CarryADroppedValueAfterTheirOwn) {
    // One TCB key of each kind, laid out by hand: the dropped value follows the key's value.
    const auto file = [](std::uint32_t p_Version) {
        // Below version 9, each key stores an extra value after its own: four floats for a
        // rotation, three for a scale or a position.
        const bool extra = p_Version < 9;
        Raw raw;
        // First word, file version 1, and empty string, mesh, node and material tables. Then one
        // track under key n, at the given record version, named walk and w2, with 30 frames.
        raw.Word(0)
            .Word(1)
            .Word(0)
            .Word(0)
            .Word(0)
            .Word(0)
            .Word(1)
            .Text("n")
            .Word(p_Version)
            .Text("walk")
            .Text("w2")
            .Word(30);
        // Rotation key: count 1, frame 4, the value, then an incoming and an outgoing quaternion,
        // a word and five TCB floats.
        raw.Word(1).Word(4).Floats({0, 0, 0, 1});
        if (extra) raw.Floats({9, 9, 9, 9});
        raw.Floats({1, 0, 0, 0, 0, 1, 0, 0}).Word(7).Floats({0, 0, 0, 0.5f, 0.25f});
        // Scale key at frame 5: the value, then five TCB floats.
        raw.Word(1).Word(5).Floats({2, 2, 2});
        if (extra) raw.Floats({9, 9, 9});
        raw.Floats({0, 0, 0, 0, 0});
        // Position key at frame 6: the value, incoming, outgoing, then five TCB floats.
        raw.Word(1).Word(6).Floats({1, 2, 3});
        if (extra) raw.Floats({9, 9, 9});
        raw.Floats({4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0});
        raw.Word(0); // morph targets
        raw.Word(0); // notes
        // From version 11 a track holds three more counted lists, here empty.
        if (p_Version >= 11) raw.Word(0).Word(0).Word(0);
        return raw.bytes;
    };
    for (std::uint32_t version : {8u, 9u}) {
        SCOPED_TRACE(version);
        const Bytes bytes = file(version);
        // Version 8 adds ten floats (4 + 3 + 3), or 40 bytes. The rest is 7 header and count
        // words, the key n (5 bytes), the version (4), walk (8), w2 (6), the frame count (4),
        // three key counts, keys of 76, 36 and 60 bytes, and the two empty counts.
        EXPECT_EQ(bytes.size(),
                  (version == 8 ? 40u : 0u) + 4 * 7 + 5 + 4 + 8 + 6 + 4 + 3 * 4 + 76 + 36 + 60 + 8);
        const DbTrackRecord track = Parse(bytes).m_Tracks.at("n");
        EXPECT_EQ(track.name, "walk");
        EXPECT_EQ(track.frameCount, 30u);
        // incoming.x is 1 only if the dropped value (all 9s) was skipped.
        EXPECT_EQ(track.tcbRotations.at(0).incoming.x, 1.0f);
        EXPECT_EQ(track.tcbRotations.at(0).word, 7u);
        EXPECT_EQ(track.tcbRotations.at(0).params.easeFrom, 0.25f);
        EXPECT_EQ(track.tcbScales.at(0).scale.x, 2.0f);
        EXPECT_EQ(track.tcbPositions.at(0).incoming.x, 4.0f);
        EXPECT_EQ(track.tcbPositions.at(0).outgoing.z, 9.0f);
    }
}

TEST(DbFileTest, NodeAndCameraFieldsLieInTheirStoredOrder) {
    Raw raw;
    // First word, file version 2, and empty string and mesh tables.
    raw.Word(0).Word(2).Word(0).Word(0);
    // One node, stored as key and version 7, then name, type, mesh and parent, which is not the
    // order of the struct's fields.
    raw.Word(1).Text("k").Word(7).Text("name").Text("type").Text("mesh").Text("parent");
    // Rotation (0, 0, 1, 0), position 4, 5, 6 and scale 2, followed by the node word that version
    // 7 carries.
    raw.Floats({0, 0, 1, 0, 4, 5, 6, 2}).Word(1);
    // Empty material and track tables.
    raw.Word(0).Word(0);
    // One camera: key, two names, rotation, position, fov, near and far distances, and its word.
    raw.Word(1).Text("c").Text("cam").Text("cam2").Floats({0, 1, 0, 0, 7, 8, 9, 0.5f, 3, 4000}).Word(0);
    // Empty placement table.
    raw.Word(0);
    const CDbFile file = Parse(raw.bytes);
    const DbNodeRecord& node = file.m_Nodes.at("k");
    EXPECT_EQ(node.name, "name");
    EXPECT_EQ(node.typeName, "type");
    EXPECT_EQ(node.meshName, "mesh");
    EXPECT_EQ(node.parentName, "parent");
    EXPECT_EQ(node.rotation.z, 1.0f);
    EXPECT_EQ(node.position.y, 5.0f);
    EXPECT_EQ(node.scale, 2.0f);
    EXPECT_EQ(node.nodeWord, 1u);
    const DbCameraRecord& camera = file.m_Cameras.at("c");
    EXPECT_EQ(camera.name, "cam");
    EXPECT_EQ(camera.position.z, 9.0f);
    EXPECT_EQ(camera.fov, 0.5f);
    EXPECT_EQ(camera.nearDistance, 3.0f);
    EXPECT_EQ(camera.farDistance, 4000.0f);
    EXPECT_EQ(camera.word, 0u);
}

TEST(DbFileTest, TextsEndAtTheirFirstZeroAndKeysSortByUnsignedBytes) {
    Raw raw;
    // File version 1, with four strings.
    raw.Word(0).Word(1).Word(4);
    // The key a\0b reads as a, and the text in\0ner\0 reads as in.
    raw.Text(std::string_view("a\0b", 3)).Text(std::string_view("in\0ner\0", 7));
    raw.Text("").Text("abc");
    // As an unsigned byte, 0xE9 lies above z, so this key sorts last; compared as a signed char it
    // would come first.
    raw.Text("\xE9t\xE9").Text("high");
    raw.Text("z").Text("low");
    // The other four tables are empty.
    raw.Word(0).Word(0).Word(0).Word(0);
    const CDbFile file = Parse(raw.bytes);
    std::vector<std::string> keys;
    for (const auto& [key, text] : file.m_Strings)
        keys.push_back(key.c_str());
    EXPECT_EQ(keys, (std::vector<std::string>{"", "a", "z", "\xE9t\xE9"}));
    EXPECT_EQ(file.m_Strings.at("a"), "in");
    EXPECT_EQ(file.m_Strings.at("a").Length(), 2);
    EXPECT_EQ(file.m_Strings.at(""), "abc");
}

TEST(DbFileTest, RepeatedKeyKeepsWhatTheLaterVersionDoesNotCarry) {
    // A later record under the same key overwrites only the fields its version carries. Mesh
    // version 1 has no bones or edge planes, and node and material version 1 have no node word or
    // second value, so those keep the first record's values.
    tools::DbFileWriter writer(1);
    writer.AddMesh("m", Square(8, "first"));
    DbMeshRecord second = Square(1, "second");
    second.positions = {{5, 5, 5}};
    writer.AddMesh("m", second);
    writer.AddNode("n", Node(7, "early", ""));
    writer.AddNode("n", Node(1, "late", ""));
    writer.AddMaterial("mat", Material(4, "early"));
    writer.AddMaterial("mat", Material(1, "late"));
    const CDbFile file = Parse(writer.Bytes());
    ASSERT_EQ(file.m_Meshes.size(), 1u);
    const DbMeshRecord& mesh = file.m_Meshes.at("m");
    EXPECT_EQ(mesh.version, 1u);
    EXPECT_EQ(mesh.name, "second");
    EXPECT_EQ(mesh.positions.size(), 1u);
    EXPECT_EQ(mesh.boneNames.size(), 2u) << "bones come from version 4 on";
    EXPECT_EQ(mesh.edgePlanes.size(), 6u) << "edge planes come from version 6 on";
    EXPECT_EQ(file.m_Nodes.at("n").name, "late");
    EXPECT_EQ(file.m_Nodes.at("n").nodeWord, 5u);
    EXPECT_EQ(file.m_Materials.at("mat").name, "late");
    EXPECT_EQ(file.m_Materials.at("mat").secondValue, 4.0f);
}

TEST(DbFileTest, EveryCutOfAFileIsRefused) {
    // Every prefix of files at versions 5 and 11, from zero bytes up to one byte short of the
    // whole.
    for (std::uint32_t version : {5u, 11u}) {
        const Bytes whole = FullWriter(version, version).Bytes();
        for (std::size_t size = 0; size < whole.size(); ++size) {
            CDbFile file;
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            ASSERT_EQ(LoadError(cut, file), kDbFileInvalid) << "cut at " << size;
            ASSERT_EQ(TableEntries(file), 0u);
            ASSERT_LE(file.m_RefusedAt, size) << "where the reading stopped lies inside the cut";
        }
    }
}

TEST(DbFileTest, MutatedFilesAreReadOrRefusedWithoutTrustingTheirCounts) {
    // A fixed seed, so any failing round repeats.
    std::mt19937 random(38);
    const Bytes original = FullWriter(6, 11).Bytes();
    std::size_t refused = 0;
    for (int round = 0; round < 4000; ++round) {
        Bytes bytes = original;
        // One to four changes per round.
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 3) {
            // Case 0 writes a random byte. Case 1 writes 0xFF, which can turn a count or a length
            // huge. The default case cuts the file after the chosen byte.
            case 0:
                bytes[at] = static_cast<std::uint8_t>(random());
                break;
            case 1:
                bytes[at] = 0xFF;
                break;
            default:
                bytes.resize(at + 1);
                break;
            }
        }
        CDbFile file;
        // Reset so that each round measures only its own load.
        g_LargestAllocation = 0;
        g_TrackAllocations = true;
        const std::string error = LoadError(bytes, file);
        g_TrackAllocations = false;
        // Elements in memory are at most ten times their smallest stored size.
        ASSERT_LE(g_LargestAllocation, 16 * bytes.size() + 4096) << "round " << round;
        // A mutated file may still load, so only refusals are checked for the message and for
        // empty tables.
        if (!error.empty()) {
            ASSERT_EQ(error, kDbFileInvalid);
            ASSERT_EQ(TableEntries(file), 0u);
            ++refused;
        }
    }
    // Over a quarter of the rounds must be refused, so a reader that accepted nearly anything
    // would fail here.
    EXPECT_GT(refused, 1000u);
}

} // namespace

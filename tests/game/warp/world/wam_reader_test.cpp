// The world-file reader over files written by the tools' writer: every kind and form, skipped
// kinds, versions, wrong sizes, the lookups, and damaged files.
#include "platform/heap_testing.h"
#include "tests/game/warp/world/wam_test_util.h"

#include "game/warp/warp_testing.h"
#include "platform/heap.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using tools::WamWriter;

namespace {

// One of everything, in the long forms.
WamWriter FullWorld() {
    // A world holding every record kind at least once, each in its long form; the reading test
    // below checks each field it writes.
    WamWriter w;
    // Twelve bytes of extended header, then one place with two views; the first view gets two
    // destinations, the first of which collects both SPF ids, then two zones and an ambient sound.
    w.HeaderExt({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})
        .Lieu("place", 7)
        .Vue("v1.hnm", 1, false, 11, 12, 13)
        .Destination({"traj12.hnm", 2, 0, 1, 0.5f, -0.25f, 1.5f, 0.125f})
        .IdSpf("GARDIEN")
        .IdSpf("HERO")
        .Destination({"", 3})
        .Zone(1, 2, "", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})
        .Zone(3, 0, "PORTE", {{1, 0, 0}})
        .Bruitage(40)
        .Vue("v2.jp6", 2)
        .Lien(2, 5, "other.wam")
        .Son({40, "vent", {1.0f, 2.0f, 3.0f}, {10, -20, 30, 0}, {"a.apc", "b.apc", "c.apc"}, 4, 5})
        .Perso("gardien", "GA", 99, "GARDIEN", 1)
        .Animation({'a', 2, 5, 17, 3, 4, 2, "b12", 6, 7, 1, 0})
        .Animation({'b', 12, 0, 0, 0, 0, 0, ""})
        .End();
    // Returned by value, so each test starts from the same unread bytes.
    return w;
}

TEST_F(WamFixture, ReadsEveryKindIntoOneBlockOfLinkedRecords) {
    ASSERT_EQ(Load(FullWorld()), 1);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    // The whole world sits in one heap block, sized exactly as the sum of its records: 2 views, 1
    // place, 2 destinations, 2 SPF ids, 2 zones, 4 points (3 + 1), 1 ambient, 1 link, 1 sound, 1
    // owner, 2 animations.
    EXPECT_EQ(HeldBlocks(), 1);
    EXPECT_EQ(HeldBytes(), 2 * sizeof(wam_vue) + sizeof(wam_lieu) + 2 * sizeof(wam_destination) +
                               2 * sizeof(wam_id_spf) + 2 * sizeof(wam_zclic) + 4 * sizeof(wam_point_zclic) +
                               sizeof(wam_bruitage) + sizeof(wam_lien) + sizeof(wam_son) + sizeof(wam_perso) +
                               2 * sizeof(wam_animation));
    // The escapes are octal: \10 to \14 are 8 to 12, so these are the bytes 1 to 12 as written.
    EXPECT_EQ(std::memcmp(wam_game.header_ext, "\1\2\3\4\5\6\7\10\11\12\13\14", 12), 0);

    const wam_lieu* lieu = wam_game.lieux;
    ASSERT_EQ(Count(lieu), 1);
    EXPECT_STREQ(lieu->nom, "place");
    EXPECT_EQ(lieu->id, 7);
    ASSERT_EQ(Count(lieu->vues), 2);
    const wam_vue* v1 = lieu->vues;
    EXPECT_STREQ(v1->nom, "v1.hnm");
    EXPECT_EQ(v1->id, 1);
    EXPECT_EQ(v1->reserve1, 11);
    EXPECT_EQ(v1->reserve2, 12);
    EXPECT_EQ(v1->reserve3, 13);
    ASSERT_EQ(Count(v1->destinations), 2);
    const wam_destination* d = v1->destinations;
    EXPECT_STREQ(d->nom_hnm, "traj12.hnm");
    EXPECT_EQ(d->vue, 2);
    EXPECT_EQ(d->angles_forces, 1);
    EXPECT_EQ(d->depart_x, 0.5f);
    EXPECT_EQ(d->depart_y, -0.25f);
    EXPECT_EQ(d->arrivee_x, 1.5f);
    EXPECT_EQ(d->arrivee_y, 0.125f);
    // Both SPF ids follow the first destination and join it in file order, so HERO is second.
    ASSERT_EQ(Count(d->id_spfs), 2);
    EXPECT_STREQ(d->id_spfs->next->nom_perso, "HERO");
    // The second destination, written with only a name and a view, reads its departure x as
    // 999.0f.
    EXPECT_EQ(d->next->depart_x, 999.0f);
    EXPECT_EQ(Count(d->next->id_spfs), 0);
    ASSERT_EQ(Count(v1->zclics), 2);
    EXPECT_EQ(v1->zclics->type_zone, 1);
    EXPECT_EQ(Count(v1->zclics->points), 3);
    EXPECT_EQ(v1->zclics->points->next->y, 1.0f);
    EXPECT_STREQ(v1->zclics->next->nom, "PORTE");
    EXPECT_EQ(Count(v1->zclics->next->points), 1);
    ASSERT_EQ(Count(v1->bruitages), 1);
    EXPECT_EQ(v1->bruitages->id_son, 40);
    // The ambient keeps only the sound's number; its sound pointer is left null.
    EXPECT_EQ(v1->bruitages->son, nullptr);
    EXPECT_STREQ(v1->next->nom, "v2.jp6");
    EXPECT_EQ(Count(v1->next->zclics), 0);
    ASSERT_EQ(Count(lieu->liens), 1);
    EXPECT_EQ(lieu->liens->vue_depart, 2);
    EXPECT_EQ(lieu->liens->zone, 5);
    EXPECT_STREQ(lieu->liens->nom_wam, "other.wam");

    const wam_son* son = wam_game.sons;
    ASSERT_EQ(Count(son), 1);
    EXPECT_STREQ(son->nom, "vent");
    EXPECT_EQ(son->pos[2], 3.0f);
    EXPECT_EQ(son->poids[1], -20);
    EXPECT_STREQ(son->fichiers[2], "c.apc");
    // Three file names were written, so the fourth slot reads empty.
    EXPECT_EQ(son->fichiers[3][0], 0);
    // reserve4 4 and reserve5 5 give 4 * 10 + 5 = 45.
    EXPECT_EQ(son->reserve4 * 10 + son->reserve5, 45);

    const wam_perso* perso = wam_game.persos;
    ASSERT_EQ(Count(perso), 1);
    EXPECT_STREQ(perso->prefixe, "GA");
    EXPECT_STREQ(perso->nom_defname, "GARDIEN");
    EXPECT_EQ(perso->id, 99);
    EXPECT_EQ(perso->type_perso, 1);
    ASSERT_EQ(Count(perso->animations), 2);
    const wam_animation* a = perso->animations;
    EXPECT_EQ(a->etat, 'a');
    EXPECT_EQ(a->num_anim, 2);
    EXPECT_EQ(a->num_vue_p, 17);
    EXPECT_EQ(a->action, 2);
    EXPECT_STREQ(a->anim_liee, "b12");
    EXPECT_EQ(a->frame_fin, 7);
    EXPECT_EQ(a->visible, 1);
    EXPECT_EQ(a->actif, 0);
}

// Each kind written again in its short form (the true flag) or at a smaller size, to see which
// fields those forms carry.
TEST_F(WamFixture, ShortFormsLeaveTheFieldsTheyDoNotCarryAtZero) {
    WamWriter w;
    w.Lieu("p", 1)
        .Vue("long.tga", 4, false, 0, 8, 9)
        .Vue("short.tga", 4, true, 0, 8, 9)
        .Zclic(2, 6, "", true)
        .Point(0, 0, 1)
        .Son({1, "s", {}, {}, {"x.apc"}, 4, 5}, true)
        .Son({2, "none", {}, {}, {}})
        .Son({3, "two", {}, {}, {"a", "b", "", "d"}})
        .Perso("p44", "AB", 3, "A_SIXTEEN_CHARS_", 2, 44)
        .Perso("p28", "CD", 4, "IGNORED", 3, 28)
        .Animation({'c', 3, 1, 2, 5, 6, 1, "d", 8, 9, 1, 1}, 40)
        .Animation({'c', 4, 1, 2, 5, 6, 1, "d", 8, 9, 1, 1}, 32)
        .HeaderExt({9, 9, 9, 9, 9, 9, 1, 1, 1, 1, 1, 1}, true);
    ASSERT_EQ(Load(w), 1);
    EXPECT_TRUE(Errors().empty());
    const wam_vue* longView = wam_game.lieux->vues;
    const wam_vue* shortView = longView->next;
    EXPECT_STREQ(shortView->nom, "short.tga");
    // Both views were written with the number 4.
    EXPECT_EQ(shortView->id, longView->id);
    // The short view still carries reserve2 8 and reserve3 9, as the long one does: 8 * 10 + 9 =
    // 89.
    EXPECT_EQ(shortView->reserve2 * 10 + shortView->reserve3, 89);
    EXPECT_EQ(longView->reserve2 * 10 + longView->reserve3, 89);
    ASSERT_EQ(Count(shortView->zclics), 1);
    // The short zone form gives an empty name but keeps the id 6 and its one point.
    EXPECT_EQ(shortView->zclics->nom[0], 0);
    EXPECT_EQ(shortView->zclics->id, 6);
    EXPECT_EQ(Count(shortView->zclics->points), 1);

    const wam_son* son = wam_game.sons;
    EXPECT_STREQ(son->fichiers[0], "x.apc");
    // The short sound form drops reserve4 and reserve5, though 4 and 5 were written.
    EXPECT_EQ(son->reserve4 + son->reserve5, 0);
    // A sound written with no files reads an empty first file; the one with "a", "b", "", "d"
    // reads its third slot empty.
    EXPECT_EQ(son->next->fichiers[0][0], 0);
    EXPECT_STREQ(son->next->next->fichiers[1], "b");
    EXPECT_EQ(son->next->next->fichiers[2][0], 0);

    const wam_perso* p44 = wam_game.persos;
    EXPECT_STREQ(p44->nom_defname, "A_SIXTEEN_CHARS"); // 16 bytes hold 15 characters
    EXPECT_EQ(p44->type_perso, 2);
    EXPECT_EQ(p44->id, 3);
    const wam_perso* p28 = p44->next;
    // The owner record of size 28 carries no defname, yet its type and prefix are read.
    EXPECT_EQ(p28->nom_defname[0], 0);
    EXPECT_EQ(p28->type_perso, 3);
    EXPECT_STREQ(p28->prefixe, "CD");
    const wam_animation* a40 = p28->animations;
    // The 40-byte animation keeps frame_fin 9 but reads visible and actif as zero; the 32-byte one
    // also loses both frames and keeps only the linked name.
    EXPECT_EQ(a40->frame_fin, 9);
    EXPECT_EQ(a40->visible + a40->actif, 0);
    EXPECT_EQ(a40->next->frame_debut + a40->next->frame_fin, 0);
    EXPECT_STREQ(a40->next->anim_liee, "d");
    // The short extended header still gives a first and a last byte that sum to 10.
    EXPECT_EQ(wam_game.header_ext[0] + wam_game.header_ext[11], 10);
}

// The same world written plain, and again with chunks of skipped kinds placed before, between and
// after its records: sized chunks, editor paths of kinds 0x11 to 0x17, and an unknown raw tag.
TEST_F(WamFixture, SkippedKindsChangeNothing) {
    WamWriter plain;
    plain.Lieu("p", 1).Vue("v.hnm", 1).Zone(4, 7, "", {{1, 0, 0}});
    WamWriter skipped;
    skipped.Sized(0x08, 5).Lieu("p", 1).Sized(0x09, 0).Vue("v.hnm", 1).Sized(0x0A, 12);
    for (std::uint32_t kind = 0x11; kind <= 0x17; ++kind)
        skipped.Path(kind, "c:\\editor\\path");
    skipped.Sized(0x18, 3).Sized(0xFF, 20).Raw(0x12345678, {1, 2, 3}).Zone(4, 7, "", {{1, 0, 0}});
    ASSERT_EQ(Load(plain), 1);
    const std::size_t plainSize = HeldBytes();
    ASSERT_EQ(Load(skipped), 1);
    // Equal held bytes: the skipped chunks take no room in the block.
    EXPECT_EQ(HeldBytes(), plainSize);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(wam_game.lieux->vues->zclics->id, 7);
    // Loading a second world frees the first, so one block remains.
    EXPECT_EQ(HeldBlocks(), 1); // the first world was dropped
}

TEST_F(WamFixture, VersionComesFromTheHeaderText) {
    const struct {
        const char* header;
        std::int32_t version;
        const char* message; // "" for none
    } cases[] = {
        {"WAM  2.08", 208, ""},
        {"WAM  3", 300, "Version de fichier .WAM(300) superieure à celle de wam(208)"},
        {"WAM  ab.08", 8, "Version de fichier .WAM(8) inferieure à celle de wam(208)"},
        {"WAM  2.07", 207, "inferieure"},
        {"WAM  2.09", 209, "superieure"},
        {"WAM    2.08 beta", 208, ""},
        {"WAM", 0, "inferieure"},
    };
    // In each case the version is the number read after "WAM" times 100 plus the two digits after
    // the dot. So "2.08" gives 208, "3" gives 300, letters before the dot give 0 for that part
    // ("ab.08" gives 8), and a bare "WAM" gives 0. Anything other than 208 logs one message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        debug.Clear();
        WamWriter w(c.header);
        ASSERT_EQ(Load(w.Lieu("p", 1)), 1);
        EXPECT_EQ(wam_get_version(), c.version);
        if (*c.message == 0) {
            EXPECT_TRUE(Errors().empty());
        } else {
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_NE(Errors()[0].find(c.message), std::string::npos) << Errors()[0];
            // rfind(..., 0) == 0 checks that the message begins with the loader's name.
            EXPECT_EQ(Errors()[0].rfind("wam_load_game(", 0), 0u);
        }
    }
    // The header field is 32 bytes with no terminator; the version text is placed at byte 5.
    std::vector<std::uint8_t> header(32, 'x'); // no terminator: the text ends after 32 bytes
    std::memcpy(header.data() + 5, "4.01", 4);
    // A writer with an empty header text gives the chunks, taken from byte 32 on and appended
    // after the hand-made header.
    WamWriter chunks("");
    chunks.Lieu("p", 1);
    header.insert(header.end(), chunks.Bytes().begin() + 32, chunks.Bytes().end());
    ASSERT_EQ(wam_load_game(WriteBytes("h.wam", header).c_str()), 1);
    EXPECT_EQ(wam_get_version(), 401);
    // The header text is returned terminated even when the file's 32 bytes hold no terminator.
    EXPECT_EQ(std::strlen(wam_get_header()), 32u);
}

TEST_F(WamFixture, TheEndChunkEndsTheReadAndAFileWithoutOneIsReadToItsEnd) {
    WamWriter after;
    // Everything written after the end chunk is ignored, both records and their room: the block
    // holds only one place and one view.
    after.Lieu("p", 1).Vue("a", 1).End(6).Vue("b", 2).Lieu("q", 2);
    ASSERT_EQ(Load(after), 1);
    EXPECT_EQ(Count(wam_game.lieux), 1);
    EXPECT_EQ(Count(wam_game.lieux->vues), 1);
    EXPECT_EQ(HeldBytes(), sizeof(wam_lieu) + sizeof(wam_vue));

    WamWriter noEnd;
    noEnd.Lieu("p", 1).Vue("a", 1).Vue("b", 2);
    ASSERT_EQ(Load(noEnd), 1);
    EXPECT_EQ(Count(wam_game.lieux->vues), 2);

    // Nothing to read: the world before stays.
    WamWriter endOnly;
    // A file whose only chunk is the end chunk returns 0 and leaves the loaded world in place, as
    // a missing file does, with nothing logged.
    endOnly.End();
    EXPECT_EQ(Load(endOnly), 0);
    EXPECT_EQ(Count(wam_game.lieux->vues), 2);
    EXPECT_EQ(wam_load_game(WamPath("missing.wam").c_str()), 0);
    EXPECT_EQ(Count(wam_game.lieux->vues), 2);
    EXPECT_EQ(HeldBlocks(), 1);
    EXPECT_TRUE(Errors().empty());

    // HeapFailNext(1) fails the next allocation; the held world is freed before the new block is
    // asked for, so nothing is left.
    platform::HeapFailNext(1); // the world before is dropped first
    EXPECT_EQ(Load(noEnd), 0);
    EXPECT_EQ(wam_game.lieux, nullptr);
    EXPECT_EQ(HeldBlocks(), 0);
}

// Records written before any place, with no parent to join, are placed in the block but are
// unreachable from wam_game.
TEST_F(WamFixture, RecordsWithoutTheirParentTakeRoomButJoinNoList) {
    WamWriter w;
    w.Vue("orphan", 3)
        .Destination({"m", 1})
        .Zone(1, 1, "", {{1, 0, 0}})
        .Point(0, 1, 0)
        .Animation({})
        .IdSpf("X");
    w.Lieu("p", 1).Vue("v", 1);
    ASSERT_EQ(Load(w), 1);
    EXPECT_EQ(Count(wam_game.lieux->vues), 1);
    // The orphan view still collects its destination and its zone.
    EXPECT_EQ(CountErrors("p=NULL"), 2u);
    EXPECT_EQ(CountErrors("wam_add_vue() p=NULL"), 1u);
    EXPECT_EQ(CountErrors("wam_add_animation() p=NULL"), 1u);
    EXPECT_EQ(CountErrors("Fichier Wam invalide"), 0u);
    EXPECT_EQ(HeldBlocks(), 1);
}

// Each case puts one chunk of a wrong size after a small world, followed by a view named "after";
// an empty message means that size is read without a log.
TEST_F(WamFixture, WrongSizesAreLoggedAndTheNextChunkIsFoundAtTheDeclaredEnd) {
    const struct {
        std::uint32_t kind;
        std::size_t size;
        const char* message; // "" for none
    } cases[] = {
        {0x02, 24, "wam_read_new_lieuADR(): err taille_info"},
        {0x02, 8, "wam_read_new_lieuADR(): err taille_info"},
        {0x03, 30, "wam_read_new_vueADR(): err taille_info"},
        {0x04, 40, "wam_read_new_destinationADR(): err taille_info"},
        {0x10, 8, "wam_read_new_id_spfADR(): err taille_info"},
        {0x05, 12, ""},
        {0x0D, 16, "wam_read_new_point_zclicADR(): err taille_info"},
        {0x06, 4, "wam_read_new_bruitageADR(): err taille_info"},
        {0x07, 40, "wam_read_new_lienADR(): err taille_info"},
        {0x0B, 100, ""},
        {0x0E, 50, ""},
        {0x0F, 36, ""},
        {0x0C, 13, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SCOPED_TRACE(c.kind);
        debug.Clear();
        WamWriter w;
        w.Lieu("p", 1)
            .Vue("v", 1)
            .Destination({"m", 2})
            .Zone(1, 2, "", {{1, 0, 0}})
            .Perso("o", "OO", 1, "O", 1);
        // Reading resumes at the end the bad chunk declares, so "after" must still be the last
        // view read.
        w.Sized(c.kind, c.size).Vue("after", 9);
        ASSERT_EQ(Load(w), 1);
        if (*c.message == 0) {
            EXPECT_TRUE(Errors().empty()) << Errors().front();
        } else {
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_EQ(Errors()[0], c.message);
        }
        // Walks every place, since a stray chunk could start or end one.
        const wam_vue* last = nullptr;
        for (const wam_lieu* lieu = wam_game.lieux; lieu != nullptr; lieu = lieu->next)
            for (const wam_vue* vue = lieu->vues; vue != nullptr; vue = vue->next)
                last = vue;
        ASSERT_NE(last, nullptr);
        EXPECT_STREQ(last->nom, "after");
    }
    // A view of a wrong size is an all-zero view that still collects what follows.
    WamWriter w;
    // A view chunk of size 4 still makes a view, with all fields zero, and the zone after it joins
    // that view.
    w.Lieu("p", 1).Sized(0x03, 4).Zone(4, 8, "", {{1, 0, 0}});
    ASSERT_EQ(Load(w), 1);
    ASSERT_EQ(Count(wam_game.lieux->vues), 1);
    EXPECT_EQ(wam_game.lieux->vues->id, 0);
    EXPECT_EQ(wam_game.lieux->vues->zclics->id, 8);
}

// Every text is written to the full width of its field; the reader keeps width - 1 characters and
// a terminator.
TEST_F(WamFixture, TextsAreTerminatedWhateverTheFileHolds) {
    WamWriter w;
    w.Lieu(std::string(16, 'L'), 1)
        .Vue(std::string(16, 'V'), 1)
        .Destination({std::string(16, 'D'), 1})
        .IdSpf(std::string(32, 'S'))
        .Zclic(3, 0, std::string(32, 'Z'))
        .Lien(1, 1, std::string(16, 'W'))
        .Son({1, std::string(16, 'N'), {}, {}, {std::string(16, 'F'), std::string(16, 'G')}})
        .Perso(std::string(16, 'P'), "ABCD", 1, std::string(32, 'E'), 1)
        .Animation({'a', 1, 1, 1, 0, 0, 0, "bcde"});
    ASSERT_EQ(Load(w), 1);
    const wam_vue* vue = wam_game.lieux->vues;
    for (const auto& [text, width] :
         std::vector<std::pair<const char*, std::size_t>>{{wam_game.lieux->nom, 16},
                                                          {vue->nom, 16},
                                                          {vue->destinations->nom_hnm, 16},
                                                          {vue->destinations->id_spfs->nom_perso, 32},
                                                          {vue->zclics->nom, 32},
                                                          {wam_game.lieux->liens->nom_wam, 16},
                                                          {wam_game.sons->nom, 16},
                                                          {wam_game.sons->fichiers[0], 16},
                                                          {wam_game.persos->nom, 16},
                                                          {wam_game.persos->prefixe, 4},
                                                          {wam_game.persos->nom_defname, 32},
                                                          {wam_game.persos->animations->anim_liee, 4}})
        EXPECT_EQ(std::strlen(text), width - 1) << text;
    // The second file name likewise keeps 15 of its 16 characters.
    EXPECT_STREQ(wam_game.sons->fichiers[1], std::string(15, 'G').c_str());
}

// A file cut inside a chunk is used up to that chunk, and the log names the file, the byte where
// the cut chunk starts and the last view read; one cut between two chunks reads as a file without
// its end chunk.
TEST_F(WamFixture, ACutFileKeepsTheChunksBeforeTheCutAndSaysWhereItStopped) {
    WamWriter w;
    w.Lieu("p", 1).Vue("a", 1).Vue("b", 2);
    std::vector<std::uint8_t> bytes = w.Bytes();
    // Offsets of the three chunks (place, view a, view b), each just after the 32-byte header or
    // the chunk before.
    const std::vector<std::size_t> chunks = tools::WamChunkOffsets(bytes);
    ASSERT_EQ(chunks.size(), 3u);
    const std::string viewA = "after 1 views (the last: 1 \"a\")";
    const std::string at1 = "byte " + std::to_string(chunks[1]), at2 = "byte " + std::to_string(chunks[2]);
    const struct {
        std::size_t length;
        int views;           // -1: nothing read
        std::string message; // "" for none
    } cases[] = {
        {bytes.size() - 1, 1,
         "file cut short: " + std::to_string(bytes.size() - 1) + " bytes; " + at2 +
             " holds a chunk of kind 0x03 and 32 bytes, past the end; the load "
             "stops there, " +
             viewA},
        {chunks[2] + 7, 1,
         "file cut short: " + std::to_string(chunks[2] + 7) + " bytes; " + at2 +
             " holds 7 bytes of a chunk header, past the end; the load stops there, " + viewA},
        {chunks[2], 1, ""},
        {chunks[1] + 8, 0,
         at1 + " holds a chunk of kind 0x03 and 32 bytes, past the end; the load stops there, "
               "after 0 views (the last: 0 \"\")"},
        {33, -1, ""},
        {20, -1, ""},
        {0, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        debug.Clear();
        // Freed first so that each case starts from no world and a failed load cannot leave the
        // previous case's world.
        wam_free_game();
        const std::string path =
            WriteBytes("cut.wam", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + c.length));
        if (c.views < 0) {
            EXPECT_EQ(wam_load_game(path.c_str()), 0);
            EXPECT_TRUE(Errors().empty());
            continue;
        }
        ASSERT_EQ(wam_load_game(path.c_str()), 1);
        EXPECT_EQ(Count(wam_game.lieux->vues), c.views);
        EXPECT_EQ(CountErrors("invalide"), 0u);
        if (c.message.empty()) {
            EXPECT_TRUE(Errors().empty()) << Errors().front();
            continue;
        }
        ASSERT_EQ(Errors().size(), 1u);
        // The message starts with the loader's name and the file's path, then the cut.
        EXPECT_EQ(Errors()[0].rfind("wam_load_game(" + path + "): file cut short: ", 0), 0u) << Errors()[0];
        EXPECT_NE(Errors()[0].find(c.message), std::string::npos) << Errors()[0];
    }
}

// Eight bytes of chunk header ask for a whole sound record: a file of empty sound chunks asks for
// more room than the first pass's count can say. It is refused before anything is placed, and
// the world before stays.
TEST_F(WamFixture, AFileAskingForMoreRoomThanTheCountHoldsIsRefused) {
    WamWriter small;
    ASSERT_EQ(Load(small.Lieu("p", 1).Vue("a", 1)), 1);
    // One chunk more than INT32_MAX can pay for in sound records, so chunks * sizeof(wam_son)
    // passes INT32_MAX.
    const std::size_t chunks = static_cast<std::size_t>(INT32_MAX) / sizeof(wam_son) + 1;
    std::vector<std::uint8_t> bytes = WamWriter().Bytes();
    // An empty writer gives only the 32-byte header.
    ASSERT_EQ(bytes.size(), 32u);
    bytes.resize(32 + 8 * chunks);
    // Each 8-byte chunk is a sound tag followed by a size word that resize left at zero.
    for (std::size_t at = 32; at < bytes.size(); at += 8) {
        const std::uint32_t tag = wam_TagBase | wam_KindSon;
        std::memcpy(&bytes[at], &tag, 4);
    }
    // The file is made in the tree, then its bytes are written straight into it.
    tree->Write("wam/huge.wam", "");
    std::ofstream(tree->Root() + "/Datas/wam/huge.wam", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string path = WamPath("huge.wam");
    debug.Clear();
    // Refused at the sizing pass with one message, and the previous world with its view "a" is
    // kept in its one block.
    EXPECT_EQ(wam_load_game(path.c_str()), 0);
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "wam_size_game(" + path + "): " + std::to_string(bytes.size()) +
                            " bytes of chunks ask for " + std::to_string(chunks * sizeof(wam_son)) +
                            " bytes of records, more than a world may hold"});
    EXPECT_STREQ(wam_game.lieux->vues->nom, "a");
    EXPECT_EQ(HeldBlocks(), 1);
}

// Every chunk of a written file gets its tag or size word replaced, and the file is cut at
// every length: the reader never reads outside the file or writes outside its block (the
// sanitizers watch), and never leaves a record half in the block.
TEST_F(WamFixture, MutatedFilesAreReadSafely) {
    const std::vector<std::uint8_t> original = FullWorld().Bytes();
    const std::vector<std::size_t> chunks = tools::WamChunkOffsets(original);
    // In each chunk, the tag word (field 0) or the size word (field 4) is replaced in turn by each
    // of these values, small and extreme.
    const std::uint32_t words[] = {0,          1,          7,          12,         0xDEC0DE01,
                                   0xDEC0DE03, 0xDEC0DE0F, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFF8};
    int loads = 0;
    for (std::size_t at : chunks)
        for (std::size_t field : {std::size_t{0}, std::size_t{4}})
            for (std::uint32_t word : words) {
                std::vector<std::uint8_t> bytes = original;
                // Written low byte first.
                for (int i = 0; i < 4; ++i)
                    bytes[at + field + i] = static_cast<std::uint8_t>(word >> (8 * i));
                loads += wam_load_game(WriteBytes("m.wam", bytes).c_str());
            }
    // Then every third length of the unchanged file.
    for (std::size_t length = 0; length < original.size(); length += 3)
        loads += wam_load_game(
            WriteBytes("m.wam", std::vector<std::uint8_t>(original.begin(), original.begin() + length))
                .c_str());
    // At least one file still loads, at most one block is held, and no "invalide" message is
    // logged.
    EXPECT_GT(loads, 0);
    EXPECT_LE(HeldBlocks(), 1);
    EXPECT_EQ(CountErrors("invalide"), 0u);
}

// The numbers a list holds, in list order.
template <class T, class F> std::vector<std::int32_t> Numbers(const T* p_First, F p_Number) {
    std::vector<std::int32_t> numbers;
    for (; p_First != nullptr; p_First = p_First->next)
        numbers.push_back(p_Number(*p_First));
    return numbers;
}

// Every list of a world file made long, its records interleaved with those of its parent's other
// lists: each keeps its file order, and the load walks no list to find where a record goes (the
// records walked past are counted: walking each list to its tail would count about n * n / 2 per
// list).
TEST_F(WamFixture, LongListsKeepTheirFileOrderAndLoadWithoutWalkingThem) {
    // Every list of the file gets n records, interleaved with the other lists of the same parent.
    constexpr int n = 2000;
    WamWriter w;
    w.Lieu("a", 0);
    // Views numbered i % 5, so each number occurs 400 times; a link and a sound follow each view.
    for (int i = 0; i < n; ++i) // views numbered 0 to 4 over and over, links and sounds between
        w.Vue("v" + std::to_string(i), i % 5).Lien(i, 0, "w").Son({i, "s", {}, {}, {}});
    w.Vue("big", 99);
    // The view "big" gets n destinations, zones and ambients; then one more zone, n, takes all n
    // points, and one more destination, n, takes all n SPF ids.
    for (int i = 0; i < n; ++i)
        w.Destination({"d", i}).Zclic(3, i, "z").Bruitage(i);
    w.Zclic(3, n, "z");
    for (int i = 0; i < n; ++i)
        w.Point(static_cast<float>(i), 0, 1);
    w.Destination({"d", n});
    for (int i = 0; i < n; ++i)
        w.IdSpf(std::to_string(i));
    // Places 1 to n each get one owner, so the n animations all join the last owner.
    for (int i = 1; i <= n; ++i)
        w.Lieu("l", i).Perso("o", "OO", i, "O", 1);
    for (int i = 0; i < n; ++i)
        w.Animation({'a', i, 0, 0, 0, 0, 0, ""});
    // wam_ListSteps counts records walked past; only the difference across this load is measured.
    const std::uint64_t stepsBefore = wam_ListSteps();
    ASSERT_EQ(Load(w.End()), 1);
    const std::uint64_t steps = wam_ListSteps() - stepsBefore;
    EXPECT_TRUE(Errors().empty()) << Errors().front();

    // upTo is 0 to n; toN drops the last (0 to n - 1) and fromOne drops the first (1 to n).
    std::vector<std::int32_t> upTo(n + 1);
    for (int i = 0; i <= n; ++i)
        upTo[i] = i;
    const std::vector<std::int32_t> toN(upTo.begin(), upTo.end() - 1), fromOne(upTo.begin() + 1, upTo.end());
    std::vector<std::int32_t> viewNames = toN;
    // The view named "big" has no number in its name, so the lambda gives it -1.
    viewNames.push_back(-1); // "big"
    const wam_lieu* a = wam_game.lieux;
    const wam_vue* big = wam_cherche_vue_id(wam_game.lieux, 99);
    ASSERT_NE(big, nullptr);
    const wam_zclic* lastZone = big->zclics;
    while (lastZone->next != nullptr)
        lastZone = lastZone->next;
    const wam_destination* lastDestination = big->destinations;
    while (lastDestination->next != nullptr)
        lastDestination = lastDestination->next;
    const wam_perso* lastPerso = wam_game.persos;
    while (lastPerso->next != nullptr)
        lastPerso = lastPerso->next;
    const struct {
        const char* list;
        std::vector<std::int32_t> numbers;
        std::vector<std::int32_t> expected;
    } lists[] = {
        {"places", Numbers(wam_game.lieux, [](const wam_lieu& p) { return p.id; }), upTo},
        {"views by name",
         Numbers(a->vues, [](const wam_vue& v) { return v.nom[0] == 'v' ? std::atoi(v.nom + 1) : -1; }),
         viewNames},
        {"links", Numbers(a->liens, [](const wam_lien& l) { return l.vue_depart; }), toN},
        {"sounds", Numbers(wam_game.sons, [](const wam_son& s) { return s.id; }), toN},
        {"destinations", Numbers(big->destinations, [](const wam_destination& d) { return d.vue; }), upTo},
        {"zones", Numbers(big->zclics, [](const wam_zclic& z) { return z.id; }), upTo},
        {"ambient references", Numbers(big->bruitages, [](const wam_bruitage& b) { return b.id_son; }), toN},
        {"points", Numbers(lastZone->points, [](const wam_point_zclic& p) { return static_cast<int>(p.x); }),
         toN},
        {"SPF ids",
         Numbers(lastDestination->id_spfs, [](const wam_id_spf& s) { return std::atoi(s.nom_perso); }), toN},
        {"owners", Numbers(wam_game.persos, [](const wam_perso& p) { return p.id; }), fromOne},
        {"animations", Numbers(lastPerso->animations, [](const wam_animation& x) { return x.num_anim; }),
         toN},
    };
    for (const auto& list : lists)
        EXPECT_EQ(list.numbers, list.expected) << list.list;
    // Views of the same number stay apart, in file order: the lookup finds the first.
    EXPECT_EQ(Count(a->vues), n + 1);
    // The lookup returns the first view with number 3 in file order, "v3", not a later one.
    EXPECT_STREQ(wam_cherche_vue_id(wam_game.lieux, 3)->nom, "v3");
    // The ninth view is "v8": views with equal numbers keep their file order.
    EXPECT_EQ(std::string(a->vues->next->next->next->next->next->next->next->next->nom), "v8");
    // At most n records walked for the whole load; walking each list to its tail would take about
    // n * n / 2.
    EXPECT_LE(steps, static_cast<std::uint64_t>(n)) << "records walked past while loading";
}

// Lookups on a small world with two places, two views numbered 3, and five animations for one
// owner.
TEST_F(WamFixture, LookupsOnTheRecords) {
    WamWriter w;
    w.Lieu("p", 1)
        .Vue("first3", 3)
        .Destination({"to5", 5})
        .Destination({"to5bis", 5})
        .Vue("second3", 3)
        .Destination({"x", 7})
        .Lien(3, 5, "o.wam")
        .Lieu("q", 2)
        .Vue("other", 8)
        .Destination({"from8", 9})
        .Perso("pr", "PR", 0, "Gardien", 1)
        .Animation({'a', 2, 5, 17, 0, 0, 0, "b"})
        .Animation({'b', 12, 0, 0, 0, 0, 0, ""})
        .Animation({'b', 1, 0, 0, 0, 0, 0, ""})
        .Animation({'b', 12, 0, 0, 0, 0, 0, "b12"})
        .Animation({'a', 1, 0, 0, 0, 0, 0, ""});
    ASSERT_EQ(Load(w), 1);
    EXPECT_STREQ(wam_cherche_vue_id(wam_game.lieux, 3)->nom, "first3");
    // View 8 sits in the second place, and the lookup searches only the place it is given.
    EXPECT_EQ(wam_cherche_vue_id(wam_game.lieux, 8), nullptr); // only the place asked
    EXPECT_EQ(wam_cherche_vue_id(nullptr, 4), nullptr);
    ASSERT_FALSE(Errors().empty());
    // A null place gives null and logs the asked number.
    EXPECT_EQ(Errors().back(), "wam_cherche_vue_id(4) p=NULL");
    // wam_cherche_destination(from, to) takes the first match: (3, 5) gives "to5" of the first
    // view 3. (3, 7) goes on to the second view 3, (8, 9) is found in the second place, and (5, 3)
    // matches nothing.
    EXPECT_STREQ(wam_cherche_destination(3, 5)->nom_hnm, "to5");
    EXPECT_STREQ(wam_cherche_destination(3, 7)->nom_hnm, "x");
    EXPECT_STREQ(wam_cherche_destination(8, 9)->nom_hnm, "from8");
    EXPECT_EQ(wam_cherche_destination(5, 3), nullptr);

    wam_perso* owner = wam_game.persos;
    wam_animation* a2 = owner->animations;
    wam_animation* b12 = a2->next;
    wam_animation* b1 = b12->next;
    // The animation linked by name is found from the link's letter and number: "b" finds the 'b'
    // of number 1. "b12" finds the first 'b' with 12, and an empty link finds none.
    EXPECT_EQ(wam_cherche_animation(owner, a2), b1);                  // "b": number 1
    EXPECT_EQ(wam_cherche_animation(owner, b1->next), b12);           // "b12": the first with 12
    EXPECT_EQ(wam_cherche_animation(owner, b1->next->next), nullptr); // nothing linked
    EXPECT_EQ(wam_cherche_animation(nullptr, a2), nullptr);

    CString prefix("stale");
    // The prefix is looked up by defname with case counted: "GARDIEN" finds nothing and empties
    // the stale text.
    wam_get_perso_prefix(prefix, CString("Gardien"));
    EXPECT_EQ(prefix, CString("PR"));
    wam_get_perso_prefix(prefix, CString("GARDIEN"));
    EXPECT_EQ(prefix, CString(""));

    debug.Clear();
    CString name;
    wam_build_spw_name(name, owner, a2);
    // The name is the prefix, state letter and animation number, then the next two fields in three
    // digits each, and ".SPW": PR a 2 005 017.
    EXPECT_EQ(name, CString("PRa2005017.SPW"));
    EXPECT_TRUE(Errors().empty());
    wam_build_spw_name(name, owner, b12);
    EXPECT_EQ(name, CString("PRb12000000.SPW"));
    // Animation 12 still gets its name, PR b 12 000 000, but the build logs a message naming
    // num_anim 12.
    EXPECT_EQ(Errors(), std::vector<std::string>{"wam_build_spw_name : num_anim  12"});
    // A null owner gives an empty name.
    wam_build_spw_name(name, nullptr, a2);
    EXPECT_EQ(name, CString(""));
}

} // namespace

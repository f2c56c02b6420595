// The view-animation table: loading one animation per entry from animation files the writer
// makes, bad files, links, frame tables and the driver's cycle, delay and weighted random
// choice, clocked by a manual clock, over the real kernel, name tables and sprite library.
#include "game/kernel/file.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/main.h"
#include "game/kernel/memory.h"
#include "game/kernel/timer.h"
#include "game/warp/spw.h"
#include "media/sprite/sprlib.h"
#include "platform/file_testing.h"
#include "platform/heap.h"
#include "platform/heap_testing.h"
#include "platform/message_box_testing.h"
#include "tests/game/warp/warp_fixture.h"
#include "tests/support/manual_clock.h"
#include "tools/writers/sprite_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double TickSeconds = 0.04; // under a frame at 15 per second, so no frame is skipped

// The game path of an animation file of that base name.
std::string SpwPath(const std::string& p_Name) {
    // Appends ".spw" to the base name and turns the result into the game's path.
    return KelFile_GetSpwPath(CString((p_Name + ".spw").c_str())).c_str();
}

class SpwAnimTest : public WarpTest {
protected:
    void SetUp() override {
        WarpTest::SetUp();
        LoadNames(WarpNames()); // the objects' section gives the key its parameter
        // The sprite library has to be started for the loader. The loop is switched to WARP and
        // the previous loop saved, so it can be restored. srand(7) makes the random delays and
        // weighted choices repeat from run to run. blocksBefore is the baseline for the leak check
        // in TearDown.
        ASSERT_EQ(Spr_InitGDI(SPR_LIBVERSION, SprMasks{0x0000FF, 0x00FF00, 0xFF0000}, nullptr), SPR_OK);
        previousLoop = KelMain_SetLoop(KelMain_loop_WARP);
        std::srand(7);
        std::strcpy(hero.nom_defname, "Hero");
        hero.id = 12;
        hero.type_perso = 1;
        std::strcpy(key.nom_defname, "Cle");
        key.id = 30;
        key.type_perso = 2;
        blocksBefore = KelMemory_Count;
    }
    void TearDown() override {
        // The table must be freed before the block count is compared.
        KelSpw_FreeAll();
        EXPECT_EQ(KelMemory_Count, blocksBefore) << "every animation block was given back";
        KelMain_SetLoop(previousLoop);
        Spr_FreeDll();
        WarpTest::TearDown();
    }

    // Writes an animation file of that many (empty) frames under a 10-character base name.
    std::string Write(std::int32_t p_Frames, const char* p_Name = "hoa1001001") {
        const std::string path = SpwPath(p_Name);
        const std::vector<std::uint8_t> bytes =
            tools::WriteAnimationFile(std::vector<tools::SpwFrame>(p_Frames));
        tree->Write(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
    // Writes the file and loads it for the owner's animation.
    std::int32_t Load(wam_perso& p_Owner, wam_animation& p_Animation, std::int32_t p_Frames,
                      const char* p_Name = "hoa1001001") {
        // Returns the index of the new entry, or -1.
        return KelSpw_load(CString(Write(p_Frames, p_Name).c_str()), &p_Owner, &p_Animation);
    }

    // One game tick: the clock moves on and the driver runs over the whole table.
    void Tick() {
        clock.Advance(TickSeconds);
        // The tick flag is raised before each driver pass. The pass covers every entry in the
        // table.
        KelTimer_SpwTick = 1;
        KelSpw_RandomAnims(KelSpw_GetNbSpw());
    }

    testing_support::ManualClock clock{100.0};
    wam_perso hero;
    wam_perso key;
    std::int32_t previousLoop = 0;
    std::int32_t blocksBefore = 0;
};

// Builds a visible, active animation record with the given first and end frames.
wam_animation Timed(std::int32_t p_First, std::int32_t p_Fin) {
    wam_animation a;
    a.frame_debut = p_First;
    a.frame_fin = p_Fin;
    a.visible = 1;
    a.actif = 1;
    return a;
}

TEST_F(SpwAnimTest, LoadFillsTheNextEntryFromTheRecord) {
    struct Case {
        std::int32_t fin, poids, delai, frames;
        std::int32_t endFrame, weight;
    };
    // An end of 0 means the whole file, so 12 frames give 12. A positive end counts from 1, so 5
    // becomes index 4. A zero weight becomes 100. A delay of 20 gives a counter between 10 and 29.
    const Case cases[] = {
        {0, 0, 0, 12, 12, 100}, // the whole file, default weight
        {5, 50, 0, 12, 4, 50},  // counted from 1
        {-1, 0, 20, 12, -2, 100},
    };
    // Entries are appended in order, so index is also the value Load should return.
    std::int32_t index = 0;
    for (const Case& c : cases) {
        wam_animation a = Timed(2, c.fin);
        a.poids = c.poids;
        a.delai = c.delai;
        a.action = 1;
        a.num_anim = index + 1;
        ASSERT_EQ(Load(key, a, c.frames), index);
        const KelSpw_Entry& e = KelSpw_Tab.entries[index];
        EXPECT_EQ(KelSpw_Tab.count, index + 1);
        EXPECT_EQ(e.end_frame, c.endFrame) << index;
        EXPECT_EQ(e.weight, c.weight) << index;
        EXPECT_EQ(e.frame_count, c.frames);
        EXPECT_EQ(e.current_frame, 2);
        EXPECT_EQ(e.first_frame, 2);
        EXPECT_EQ(std::string(e.name.c_str()), "hoa1001001");
        // 42 is the key's parameter from the objects' section, and 30 is key.id.
        EXPECT_EQ(e.object_param, 42);
        EXPECT_EQ(e.owner_id, 30);
        EXPECT_EQ(e.shown, 1);
        EXPECT_EQ(e.frame_anim, 1);
        EXPECT_EQ(e.restart, 1);
        EXPECT_EQ(e.chain_target, -1);
        if (c.delai == 0)
            EXPECT_EQ(e.delay_counter, 0);
        else {
            EXPECT_GE(e.delay_counter, 10);
            EXPECT_LT(e.delay_counter, 30);
        }
        for (const std::int32_t slot : e.frame_tab)
            ASSERT_EQ(slot, KelSpw_FrameFree);
        ++index;
    }
    EXPECT_TRUE(KelSpw_Ready);
    // num_anim was index + 1, so anim 2 of owner 30 is entry 1. find_index gives the first entry
    // of that owner.
    EXPECT_EQ(KelSpw_find_index_anum(30, 2), 1);
    EXPECT_EQ(KelSpw_find_index(30), 0);
}

TEST_F(SpwAnimTest, AFileThatGivesNoDataTakesNoEntryAndKeepsNoBlock) {
    const std::vector<std::uint8_t> good = tools::WriteAnimationFile(std::vector<tools::SpwFrame>(3));
    struct Case {
        const char* name;
        bool written;
        std::string bytes;
        const char* line; // empty: no line expected
        bool folder = false; // a folder in the file's place
        std::uint64_t size = 0; // else the bytes made that long, a hole after them
    };
    // Each case is one way a file fails. Each must return -1 and leave no entry and no block. A
    // file counts as opened only if it was written.
    const std::uint64_t bound = platform::BoundOf(platform::FileKind::ViewAnimation).maxBytes;
    const Case cases[] = {
        {"missing", false, "", "LoadSPW() : fichier %s introuvable."},
        // There but not readable: told with the cause, not as missing.
        {"folder", false, "", "LoadSPW() : fichier %s illisible : ", true},
        // Its magic and nothing after: the parser cannot read a body.
        {"unread", true, "SPWVESK ", "LoadSPW() : Fichier .SPW introuvable :%s"},
        {"corrupt", true, "SPRVESK " + std::string(good.begin() + 8, good.end()),
         "LoadSPW() : Fichier .SPW corrompu :%s"},
        {"cut", true, std::string(good.begin(), good.end() - 4), "LoadSPW() : Fichier .SPW corrompu :%s"},
        // An empty file takes no block and never reaches the parser, which would log it as unread.
        {"empty", true, "", ""},
        // One byte too large for a view animation: refused from its size, named with it, unread.
        {"toolarge00", true, "SPWVESK ",
         "LoadSPW() : fichier %s refusé, Datas\\%s : too large for a view animation: %llu bytes, at most "
         "%llu.",
         false, bound + 1},
    };
    wam_animation a = Timed(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        debug.Clear();
        const std::string path = SpwPath(c.name);
        if (c.written) tree->Write(path, c.bytes);
        if (c.folder) {
            std::string folder = path;
            std::replace(folder.begin(), folder.end(), '\\', '/');
            std::filesystem::create_directories(tree->Root() + "/Datas/" + folder);
        }
        if (c.size) {
            std::string file = path;
            std::replace(file.begin(), file.end(), '\\', '/');
            // resize_file pads the eight magic bytes with zeros up to one byte past the bound. The
            // loader refuses it from its size alone, so none of it is read.
            std::filesystem::resize_file(tree->Root() + "/Datas/" + file, c.size);
        }
        platform::CountFiles(true);
        EXPECT_EQ(KelSpw_load(CString(path.c_str()), &hero, &a), -1);
        const platform::FileCounts counted = platform::CountedFiles();
        platform::CountFiles(false);
        EXPECT_EQ(KelSpw_Tab.count, 0);
        EXPECT_EQ(KelMemory_Count, blocksBefore);
        EXPECT_EQ(KelSpw_Tab.entries[0].spw, nullptr);
        EXPECT_EQ(counted.OpensOf(std::string(c.name) + ".spw"), c.written ? 1 : 0);
        if (c.size) {
            EXPECT_EQ(counted.bytesReadWhole, 0u) << "nothing of it is read";
        }
        if (*c.line) {
            char line[512];
            // The path is passed twice and the sizes after it. Arguments a format does not use are
            // ignored.
            std::snprintf(line, sizeof line, c.line, path.c_str(), path.c_str(),
                          static_cast<unsigned long long>(c.size), static_cast<unsigned long long>(bound));
            EXPECT_EQ(CountLines(line), 1u) << line;
        } else {
            EXPECT_EQ(CountLines("LoadSPW()"), 0u);
        }
    }
    // A heap that cannot give the block ends the game before the parser is reached.
    debug.Clear();
    const std::string path = Write(3, "nomemory00");
    // The next heap request fails, which ends the game with a message box. The parser is never
    // called, no entry is taken and KelSpw_Ready stays false.
    platform::HeapFailNext(1);
    EXPECT_THROW(KelSpw_load(CString(path.c_str()), &hero, &a), GameQuit);
    EXPECT_EQ(KelSpw_Tab.count, 0);
    EXPECT_EQ(KelMemory_Count, blocksBefore);
    ASSERT_FALSE(platform::RecordedMessageBoxes().empty());
    EXPECT_NE(platform::RecordedMessageBoxes().back().text.find(" octets refusés pour LoadSPW())"),
              std::string::npos);
    EXPECT_EQ(CountLines("LoadSPW() : "), 0u) << "no parser answer";
    EXPECT_FALSE(KelSpw_Ready);
}

TEST_F(SpwAnimTest, TableLimits) {
    wam_animation untimed = Timed(0, 0);
    untimed.actif = 0;
    // 256 frames is one more than an inactive animation accepts. The entry is still counted, so
    // the 255-frame load that follows gets index 1.
    EXPECT_EQ(Load(key, untimed, 256), -1);
    EXPECT_EQ(KelSpw_Tab.count, 1); // counted all the same
    EXPECT_EQ(CountLines("nbframe>MAX_FRAME_TAB for :256"), 1u);
    EXPECT_EQ(Load(key, untimed, 255), 1);

    wam_animation a = Timed(0, 0);
    // The table is filled to KelSpw_MaxEntries, and the next load is fatal.
    while (KelSpw_Tab.count < KelSpw_MaxEntries)
        Load(hero, a, 3);
    platform::ClearRecordedMessageBoxes();
    EXPECT_THROW(Load(hero, a, 3), GameQuit) << "a 65th animation ends the game";
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].text, std::string(KelError_GetErrorText(11).c_str()) +
                                                            " (" + SpwPath("hoa1001001") +
                                                            " : plus de 64 animations dans la vue)");
    EXPECT_EQ(KelSpw_Tab.count, KelSpw_MaxEntries);
}

TEST_F(SpwAnimTest, TheShownStateComesFromTheRecordedOne) {
    struct Case {
        std::int32_t visible;
        std::int32_t recorded; // 2: never recorded
        bool otherShown;
        std::int32_t shown;
    };
    // A recorded state overrides the record's visible flag either way. In the last case, another
    // shown entry of the same owner hides the new one even though its recorded state is 1.
    const Case cases[] = {
        {1, 2, false, 1}, {0, 2, false, 0}, {0, 1, false, 1}, {1, 0, false, 0}, {1, 1, true, 0},
    };
    for (const Case& c : cases) {
        KelSpw_FreeAll();
        KelAnim_Reset();
        wam_animation first = Timed(0, 0);
        wam_animation second = Timed(0, 0);
        second.visible = c.visible;
        first.visible = c.otherShown ? 1 : 0;
        Load(hero, first, 3);
        // The state is recorded between the two loads, so it only bears on the second.
        if (c.recorded != 2) KelAnim_SetState(hero.id, c.recorded, hero.type_perso);
        const std::int32_t i = Load(hero, second, 3);
        EXPECT_EQ(KelSpw_Tab.entries[i].shown, c.shown) << c.visible << c.recorded << c.otherShown;
    }
}

TEST_F(SpwAnimTest, LinksResolveToTheEntryOfTheLinkedRecord) {
    wam_animation walk = Timed(0, 0);
    wam_animation turn = Timed(0, 0);
    wam_animation lost = Timed(0, 0);
    walk.etat = 'a';
    walk.num_anim = 1;
    std::strcpy(walk.anim_liee, "a2");
    turn.etat = 'a';
    turn.num_anim = 2;
    lost.etat = 'a';
    lost.num_anim = 3;
    std::strcpy(lost.anim_liee, "b9"); // no such record
    walk.next = &turn;
    turn.next = &lost;
    hero.animations = &walk;
    // Loading walk, lost and turn in that order puts turn at entry 2, which is where walk's "a2"
    // link points. Lost's "b9" matches no record, so it stays -1.
    Load(hero, walk, 3);
    Load(hero, lost, 3);
    Load(hero, turn, 3);
    KelSpw_LinkAnims();
    EXPECT_EQ(KelSpw_Tab.entries[0].chain_target, 2);
    EXPECT_EQ(KelSpw_Tab.entries[0].chain_pending, 1);
    EXPECT_EQ(KelSpw_Tab.entries[1].chain_target, -1);
    EXPECT_EQ(KelSpw_Tab.entries[2].chain_target, -1);
}

TEST_F(SpwAnimTest, LookupsThatFindNothing) {
    wam_animation a = Timed(0, 0);
    a.num_anim = 1;
    Load(hero, a, 3);
    Load(hero, a, 3);
    // Each PosTab row pairs a character id with a position; these rows map (12, 0) and (12, 1) to
    // entries 0 and 1. Position 4 is in no row, so it is logged and gives -1.
    KelSpw_PosTab[0][0] = 12;
    KelSpw_PosTab[0][1] = 0;
    KelSpw_PosTab[1][0] = 12;
    KelSpw_PosTab[1][1] = 1;
    EXPECT_EQ(GetSPWid(12, 1), 1);
    EXPECT_EQ(GetSPWid(12, 4), -1);
    EXPECT_EQ(CountLines("GetSPWid : Perso 12 - Pos 4 (5) : Animation non référencée"), 1u);
    platform::ClearRecordedMessageBoxes();
    EXPECT_THROW(KelSpw_find_index(99), GameQuit);
    // The error state has to be reset after the first fatal error before the second lookup can
    // raise its own.
    KelError_Reset(); // the game ended above
    EXPECT_THROW(KelSpw_find_index_anum(12, 7), GameQuit);
    const auto boxes = platform::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find(" : vue -1 : aucune animation du perso 99)"), std::string::npos)
        << boxes[0].text;
    EXPECT_NE(boxes[1].text.find(" : vue -1 : pas d'animation 7 du perso 12)"), std::string::npos)
        << boxes[1].text;
}

TEST_F(SpwAnimTest, FrameTablesOfObjects) {
    wam_animation a = Timed(0, 0);
    a.actif = 0;
    Load(key, a, 20);
    // Frame tables are only kept for objects. The hero, a character of another id, gets nothing
    // and the add is logged as not found.
    Load(hero, a, 20); // a character of another id: never touched
    const auto table = [](std::int32_t p_Index) {
        std::vector<std::int32_t> frames;
        for (const std::int32_t slot : KelSpw_Tab.entries[p_Index].frame_tab) {
            if (slot == KelSpw_FrameFree) break;
            frames.push_back(slot);
        }
        return frames;
    };
    for (const std::int32_t frame : {3, 7, 9})
        EXPECT_EQ(AddSpwToFrameTab(30, frame), 1);
    EXPECT_EQ(KelSpw_IsInFrameTab(30, 7), 1);
    // Removing a frame moves the last slot's frame into its place. From [3, 7, 9], taking out 3
    // leaves [9, 7].
    EXPECT_EQ(SubSpwToFrameTab(30, 3), 1);
    EXPECT_EQ(table(0), (std::vector<std::int32_t>{9, 7}));
    EXPECT_EQ(KelSpw_IsInFrameTab(30, 3), 0);
    EXPECT_EQ(SubSpwToFrameTab(30, 3), 0);
    EXPECT_EQ(CountLines("SubSpwToFrameTab impossible !! for :30 3"), 1u);
    // An id that belongs to no object answers 1 without doing anything.
    EXPECT_EQ(SubSpwToFrameTab(55, 3), 1); // no object of that id: nothing to do
    EXPECT_EQ(AddSpwToFrameTab(12, 1), 0);
    EXPECT_EQ(CountLines("AddSpwToFrameTab impossible for - non trouvé - :12"), 1u);
    EXPECT_EQ(table(1), std::vector<std::int32_t>{});

    // A full table: the frame of the last slot goes, every other frame stays.
    KelSpw_ClearFrameTab(30);
    EXPECT_EQ(table(0), std::vector<std::int32_t>{});
    for (std::int32_t frame = 0; frame < KelSpw_FrameTabSize; ++frame)
        ASSERT_EQ(AddSpwToFrameTab(30, frame), 1);
    EXPECT_EQ(AddSpwToFrameTab(30, 999), 0);
    EXPECT_EQ(CountLines("AddSpwToFrameTab impossible - Trop d'entrée - for :30"), 1u);
    // From a full table of 0..255, taking out the last frame only shortens it. Taking out 10 then
    // moves 254 into slot 10.
    EXPECT_EQ(SubSpwToFrameTab(30, 255), 1);
    EXPECT_EQ(table(0).size(), 255u);
    EXPECT_EQ(KelSpw_Tab.entries[0].frame_tab[254], 254);
    EXPECT_EQ(SubSpwToFrameTab(30, 10), 1);
    EXPECT_EQ(KelSpw_Tab.entries[0].frame_tab[10], 254);
    EXPECT_EQ(table(0).size(), 254u);
}

TEST_F(SpwAnimTest, AnAnimationEndingOnItsFirstFrameShowsItsFramesOnceAndHides) {
    // An end of 5 equal to the first frame becomes index 4. The frames 0 to 3 are seen once each,
    // then the entry hides and is marked finished.
    wam_animation a = Timed(5, 5);
    Load(hero, a, 10);
    const KelSpw_Entry& e = KelSpw_Tab.entries[0];
    EXPECT_EQ(e.end_frame, 4);
    std::vector<std::int32_t> seen;
    for (int tick = 0; tick < 60 && e.shown == 1; ++tick) {
        Tick();
        if (e.shown == 1 && e.current_frame >= 0 && e.current_frame < 5 &&
            (seen.empty() || seen.back() != e.current_frame))
            seen.push_back(e.current_frame);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(e.shown, 0);
    EXPECT_EQ(e.finished, 1);
}

TEST_F(SpwAnimTest, ARandomDelayHoldsTheEndThenTheClockGoesOn) {
    wam_animation a = Timed(0, 0);
    // During a delay the frame reads -1 for 10 to 29 ticks. The clock keeps running meanwhile, so
    // after holding 10 ticks, 0.4 s at 15 frames per second, the cycle is at frame 5 or later.
    a.delai = 20;
    Load(hero, a, 200);
    const KelSpw_Entry& e = KelSpw_Tab.entries[0];
    std::vector<int> holds;
    int held = 0;
    for (int tick = 0; tick < 900 && holds.size() < 3; ++tick) {
        Tick();
        if (e.current_frame == -1) {
            ++held;
        } else if (held > 0) {
            holds.push_back(held);
            // The clock ran on through the delay: the cycle goes on past its first frames.
            Tick();
            EXPECT_GE(e.current_frame, held * TickSeconds * 15 - 1);
            held = 0;
        }
    }
    ASSERT_EQ(holds.size(), 3u);
    for (const int hold : holds) {
        EXPECT_GE(hold, 10);
        EXPECT_LE(hold, 29);
    }
}

TEST_F(SpwAnimTest, TheWeightedChoiceFavoursWhatWasPassedOver) {
    wam_animation heavy = Timed(0, 0);
    wam_animation light = Timed(0, 0);
    heavy.poids = 100;
    light.poids = 50;
    Load(hero, heavy, 6);
    Load(hero, light, 6);
    KelSpw_Entry& first = KelSpw_Tab.entries[0];
    KelSpw_Entry& second = KelSpw_Tab.entries[1];
    std::set<std::int32_t> chosen;
    // The chosen entry's weight goes back to its base and every other candidate gains 10. Choosing
    // the second entry sets the first's chain target to 1. The fixed seed lets both be chosen
    // within 40 rounds.
    for (int round = 0; round < 40; ++round) {
        first.chain_target = -1;
        const std::int32_t before[2] = {first.weight, second.weight};
        EXPECT_EQ(CheckRnd(0), 0);
        const bool firstChosen = first.weight == 100 && second.weight == before[1] + 10;
        const bool secondChosen = second.weight == 50 && first.weight == before[0] + 10;
        ASSERT_TRUE(firstChosen != secondChosen) << round;
        chosen.insert(firstChosen ? 0 : 1);
        EXPECT_EQ(first.chain_target, firstChosen ? -1 : 1);
    }
    EXPECT_EQ(chosen.size(), 2u);

    // A choice that falls on another entry while the file is not played to its end first
    // plays the rest of the file.
    first.chain_target = -1;
    // With the end at 4 of 6 frames and all the weight on the second entry, the choice first plays
    // the rest of the first file. That sets frame 4 and end 6, leaves no chain target and returns
    // 1.
    first.end_frame = 4;
    first.weight = 0;
    second.weight = 1000;
    EXPECT_EQ(CheckRnd(0), 1);
    EXPECT_EQ(first.current_frame, 4);
    EXPECT_EQ(first.end_frame, 6);
    EXPECT_EQ(first.chain_target, -1);
}

TEST_F(SpwAnimTest, ASeventeenthCandidateIsLogged) {
    wam_animation a = Timed(0, 0);
    a.poids = 10;
    // Seventeen equal candidates are one more than CheckRnd takes; the overflow is logged once.
    for (int i = 0; i < 17; ++i)
        Load(hero, a, 6);
    CheckRnd(0);
    EXPECT_EQ(CountLines("### Erreur ### MAX_ANIM dans 'CheckRnd'"), 1u);
}

} // namespace

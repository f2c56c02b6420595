// Saves killed at random moments: a child process saves the same slot over and over, two
// games in turn, and is killed; the slot then holds one of the two whole, each thumbnail one of
// the two pictures whole, and the next start-up leaves no temporary.
#include "tests/game/kernel/invsave/invsave_fixture.h"

#include "platform/file.h"
#include "tests/support/unprivileged.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class SaveKillTest : public SaveGameTest {
protected:
    // Game 0 or 1: its flags, objects and screen (all pixels of a screen alike, so that a mix
    // of the two thumbnails shows).
    void Play(int p_Game) {
        Interp_CurrentWorld = 1;
        Interp_SetRecordedVueId(12);
        Interp_Chapter = 7;
        std::fill(Interp_Flags, Interp_Flags + 2048, 0);
        for (int i = 0; i < 400; ++i)
            Interp_Flags[i] = p_Game ? 1000 + i : -1 - i;
        KelInventaire_Clear();
        KelInventaire_AddObjet(Id(DefName_SectionObjets, p_Game ? "CLE" : "CORDE"), 0);
        Screen(p_Game ? 0xB1B1B1 : 0xA0A0A0);
    }

    // Thumbnail i of each game's screen as its file holds it.
    void TakePictures() {
        for (int game = 0; game < 2; ++game) {
            Play(game);
            KelDisplay_TakeThumbnails();
            for (int i = 0; i < 3; ++i)
                m_Pictures[game][i] = ThumbnailFile(i);
        }
        ASSERT_NE(m_Pictures[0][0], m_Pictures[1][0]);
    }
    std::string Picture(int p_Game, int p_Index) const { return m_Pictures[p_Game][p_Index]; }

    std::vector<std::string> Temporaries() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree->Root()))
            if (entry.path().extension() == ".tmp") found.push_back(entry.path().string());
        return found;
    }

    std::string m_Pictures[2][3];
};

TEST_F(SaveKillTest, AKillAtAnyMomentLeavesTheOldSaveOrTheNewOneWhole) {
    constexpr int Runs = 40;
    std::mt19937 random(20261215);
    int cutShort = 0; // runs whose kill left a temporary behind: the kill fell inside a write
    TakePictures();
    // The slot holds a save to begin with; the kills fall anywhere within a few saves' time.
    Play(0);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(KelSave_SaveGame("save\\game1_1.sav"));
    const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    const long long window = std::max<long long>(3 * saveTime.count(), 1000);
    // Each child saves, which allocates: forked beside another thread holding a lock, it would
    // wait for that lock instead of saving.
    ASSERT_EQ(testing_support::ThreadCount(), 1);
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE(run);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int save = 0;; ++save) {
                Play(save % 2);
                KelSave_SaveGame("save\\game1_1.sav");
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % window));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        ASSERT_TRUE(tree->Exists("Datas/save/game1_1.sav")) << "once written, the slot always holds a save";
        cutShort += !Temporaries().empty();
        // The next start-up.
        KelSave_RemoveTemporaries();
        EXPECT_TRUE(Temporaries().empty());

        const std::string text = tree->Read("Datas/save/game1_1.sav");
        ASSERT_NE(text.find("\nQuaternion3 = "), std::string::npos) << "a whole file: " << text.size();
        EXPECT_EQ(text.back(), '\n');
        std::fill(Interp_Flags, Interp_Flags + 2048, 0);
        ASSERT_TRUE(KelSave_LoadGame("save\\game1_1.sav")) << KelSave_GetLoadError().c_str();
        const int game = Interp_Flags[0] == 1000 ? 1 : 0;
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ(Interp_Flags[i], game ? 1000 + i : -1 - i) << "a save of one game only";
        const char* const widths[] = {"1024", "800", "640"};
        for (int i = 0; i < 3; ++i) {
            const std::string path = std::string("Datas/menu/spr_") + widths[i] + "/32bits/save/game1_1.sav.spr";
            const std::string picture = tree->Read(path);
            EXPECT_TRUE(picture == Picture(0, i) || picture == Picture(1, i)) << widths[i] << ": " << picture.size();
        }
    }
    std::printf("%d of %d kills fell inside a write (a save takes %lld us)\n", cutShort, Runs,
                static_cast<long long>(saveTime.count()));
}

} // namespace

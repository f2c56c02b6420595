// Saves killed at random moments: a child process saves the same slot over and over, two
// games in turn, and is killed; the slot then holds one of the two whole, each thumbnail one of
// the two pictures whole, and the next start-up leaves no temporary.
#include "tests/game/kernel/invsave/invsave_fixture.h"

#include "platform/file.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class SaveKillTest : public InvSaveTest {
protected:
    void SetUp() override {
        InvSaveTest::SetUp();
        tree->Write("save/.keep", "");
        for (const char* width : {"1024", "800", "640"})
            tree->Write(std::string("menu/spr_") + width + "/32bits/save/.keep", "");
        tree->Write("wam/HOGGAR.wam", "wam");
        tree->Write("scenar/chapi007.con", "chapter");
    }

    // Game 0 or 1: its flags, objects and thumbnails (all bytes of a picture alike, so that a
    // mix of the two shows).
    static void Play(int p_Game) {
        Interp_CurrentWorld = 1;
        Interp_Chapter = 7;
        std::fill(Interp_Flags, Interp_Flags + 2048, 0);
        for (int i = 0; i < 400; ++i)
            Interp_Flags[i] = p_Game ? 1000 + i : -1 - i;
        KelInventaire_Clear();
        KelInventaire_AddObjet(fakes::Id(1, p_Game ? "CLE" : "CORDE"), 0);
        for (auto& picture : fakes::Get().thumbnails)
            picture.assign(p_Game ? 30000 : 20000, static_cast<std::uint8_t>(p_Game ? 0xB1 : 0xA0));
    }

    static std::string Picture(int p_Game) {
        return "SPRVESK1" + std::string(p_Game ? 30000 : 20000, static_cast<char>(p_Game ? 0xB1 : 0xA0));
    }

    std::vector<std::string> Temporaries() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree->Root()))
            if (entry.path().extension() == ".tmp") found.push_back(entry.path().string());
        return found;
    }
};

TEST_F(SaveKillTest, AKillAtAnyMomentLeavesTheOldSaveOrTheNewOneWhole) {
    constexpr int Runs = 40;
    std::mt19937 random(20261215);
    int cutShort = 0; // runs whose kill left a temporary behind: the kill fell inside a write
    // The slot holds a save to begin with; the kills fall anywhere within a few saves' time.
    Play(0);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(KelSave_SaveGame("save\\game1_1.sav"));
    const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    const long long window = std::max<long long>(3 * saveTime.count(), 1000);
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
        for (const char* width : {"1024", "800", "640"}) {
            const std::string path = std::string("Datas/menu/spr_") + width + "/32bits/save/game1_1.sav.spr";
            const std::string picture = tree->Read(path);
            EXPECT_TRUE(picture == Picture(0) || picture == Picture(1)) << width << ": " << picture.size();
        }
    }
    std::printf("%d of %d kills fell inside a write (a save takes %lld us)\n", cutShort, Runs,
                static_cast<long long>(saveTime.count()));
}

} // namespace

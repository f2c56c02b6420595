// The platform base: synchronisation, timer, heap, registry file, instance lock, message boxes.
#include "platform/dynlib.h"
#include "platform/heap.h"
#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>

namespace fs = std::filesystem;

TEST(Sync, AutoResetEventWakesOneWaitAndClears) {
    platform::Event e(false, true);
    EXPECT_EQ(e.Wait(0), platform::WaitResult::Signaled);
    EXPECT_EQ(e.Wait(0), platform::WaitResult::TimedOut);
    platform::Event manual(true, false);
    manual.Set();
    EXPECT_EQ(manual.Wait(0), platform::WaitResult::Signaled);
    EXPECT_EQ(manual.Wait(0), platform::WaitResult::Signaled);
    manual.Reset();
    EXPECT_EQ(manual.Wait(10), platform::WaitResult::TimedOut);
}

TEST(Sync, SemaphoreRespectsItsMaximum) {
    platform::Semaphore s(0, 2);
    EXPECT_EQ(s.Wait(0), platform::WaitResult::TimedOut);
    std::int32_t previous = -1;
    EXPECT_TRUE(s.Release(2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(s.Release(1));
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Wait(0), platform::WaitResult::Signaled);
    EXPECT_EQ(s.Count(), 1);
}

TEST(Sync, CriticalSectionIsRecursiveAndThreadsWakeWaiters) {
    platform::CriticalSection cs;
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
    cs.Leave();

    platform::Event go(true, false), done(false, false);
    std::atomic<platform::ThreadId> seen{0};
    platform::Thread worker([&] {
        go.Wait();
        seen = platform::CurrentThreadId();
        done.Set();
    });
    go.Set();
    EXPECT_EQ(done.Wait(5000), platform::WaitResult::Signaled);
    EXPECT_TRUE(worker.Join());
    EXPECT_EQ(seen.load(), worker.Id());
    EXPECT_NE(worker.Id(), platform::CurrentThreadId());
}

TEST(Timer, CallsBackPeriodicallyAndKillJoins) {
    platform::PeriodicTimer timer;
    std::atomic<int> calls{0};
    platform::Event reached(true, false);
    ASSERT_TRUE(timer.Start(2, [&] {
        if (++calls == 3)
            reached.Set();
    }));
    EXPECT_FALSE(timer.Start(2, [] {}));
    EXPECT_EQ(reached.Wait(5000), platform::WaitResult::Signaled);
    EXPECT_TRUE(timer.Kill());
    const int after = calls.load();
    platform::Event never(true, false);
    never.Wait(20);
    EXPECT_EQ(calls.load(), after);
}

TEST(Timer, KillFromItsOwnCallbackIsRefused) {
    platform::PeriodicTimer timer;
    std::atomic<int> refused{-1};
    platform::Event done(true, false);
    ASSERT_TRUE(timer.Start(1, [&] {
        if (refused.load() == -1) {
            refused = timer.Kill() ? 0 : 1;
            done.Set();
        }
    }));
    ASSERT_EQ(done.Wait(5000), platform::WaitResult::Signaled);
    EXPECT_EQ(refused.load(), 1);
    EXPECT_TRUE(timer.Kill());
}

TEST(Heap, BlocksKnowTheirSizeAndZeroByteBlocksAreReal) {
    void* zero = platform::HeapAlloc(0, false);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(platform::HeapSize(zero), 0u);
    auto* block = static_cast<unsigned char*>(platform::HeapAlloc(100, true));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(platform::HeapSize(block), 100u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], 0);
    platform::HeapFree(block);
    platform::HeapFree(zero);
    platform::HeapFailNext(1);
    EXPECT_EQ(platform::HeapAlloc(16, false), nullptr);
    void* ok = platform::HeapAlloc(16, false);
    EXPECT_NE(ok, nullptr);
    platform::HeapFree(ok);
    const platform::MemoryStatus status = platform::QueryMemoryStatus();
    EXPECT_GT(status.totalPhys, 0u);
    EXPECT_LE(status.availPhys, status.totalPhys);
    EXPECT_LE(status.memoryLoad, 100u);
}

TEST(Registry, EveryLevelAndValueCanBeMissingOnItsOwn) {
    const fs::path file = fs::temp_directory_path() / ("kelmora-registry-" + std::to_string(getpid()) + ".ini");
    {
        std::ofstream out(file);
        out << "; the demo's registry\n[HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 3]\nLanguage = fra\nInstall=CD\n"
               "[HKEY_LOCAL_MACHINE\\Software\\Other]\n";
    }
    setenv("KELMORA_REGISTRY", file.c_str(), 1);
    EXPECT_EQ(platform::RegistryFilePath(), file.string());
    EXPECT_TRUE(platform::RegistryKeyExists("HKEY_LOCAL_MACHINE\\Software"));
    EXPECT_TRUE(platform::RegistryKeyExists("hkey_local_machine\\software\\vesk"));
    EXPECT_TRUE(platform::RegistryKeyExists("HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 3"));
    EXPECT_FALSE(platform::RegistryKeyExists("HKEY_LOCAL_MACHINE\\Software\\VES"));
    EXPECT_FALSE(platform::RegistryKeyExists("HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 4"));
    EXPECT_EQ(platform::RegistryReadValue("HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 3", "language"), "fra");
    EXPECT_EQ(platform::RegistryReadValue("HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 3", "Install"), "CD");
    EXPECT_FALSE(platform::RegistryReadValue("HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 3", "Missing"));
    EXPECT_FALSE(platform::RegistryReadValue("HKEY_LOCAL_MACHINE\\Software\\VESK", "Language"));
    setenv("KELMORA_REGISTRY", (file.string() + ".absent").c_str(), 1);
    EXPECT_FALSE(platform::RegistryKeyExists("HKEY_LOCAL_MACHINE"));
    unsetenv("KELMORA_REGISTRY");
    fs::remove(file);
}

TEST(InstanceLock, ASecondHolderOfTheSameNameIsRefused) {
    const fs::path dir = fs::temp_directory_path() / ("kelmora-locks-" + std::to_string(getpid()));
    fs::create_directories(dir);
    setenv("KELMORA_LOCK_DIR", dir.c_str(), 1);
    platform::InstanceLock first, second, other;
    EXPECT_TRUE(first.Acquire("Kelmora 3"));
    EXPECT_FALSE(second.Acquire("Kelmora 3"));
    EXPECT_TRUE(other.Acquire("Beyond Kelmora 2"));
    first.Release();
    EXPECT_TRUE(second.Acquire("Kelmora 3"));
    unsetenv("KELMORA_LOCK_DIR");
    second.Release();
    other.Release();
    fs::remove_all(dir);
}

TEST(MessageBox, HeadlessBoxesAnswerAtOnceAndAreRecorded) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(platform::IsHeadless());
    platform::ClearRecordedMessageBoxes();
    EXPECT_EQ(platform::ShowMessageBox("You need DirectX 7 or later", "Fatal Error", platform::MessageBoxIcon::Error),
              platform::MessageBoxResult::Ok);
    const auto boxes = platform::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "You need DirectX 7 or later");
    EXPECT_EQ(boxes[0].title, "Fatal Error");
    EXPECT_EQ(boxes[0].icon, platform::MessageBoxIcon::Error);
}

TEST(Process, CommandLineQuotesWhatTheSplitMustKeepWhole) {
    char a0[] = "/opt/game/kelmora3", a1[] = "plain", a2[] = "two words", a3[] = "", a4[] = "tab\there";
    char* argv[] = {a0, a1, a2, a3, a4};
    platform::SetProcessArguments(5, argv);
    EXPECT_EQ(platform::CommandLine(), "/opt/game/kelmora3 plain \"two words\" \"\" \"tab\there\"");
    EXPECT_EQ(platform::ProgramDirectory().back(), '/');
    platform::DynamicLibrary lib;
    EXPECT_FALSE(lib.Open("/nonexistent/libnothing.so"));
    EXPECT_FALSE(lib.Error().empty());
    EXPECT_EQ(lib.Symbol("anything"), nullptr);
}

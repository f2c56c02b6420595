// The platform base: synchronisation, timer, heap, registry file, instance lock, message boxes.
#include "platform/dynlib.h"
#include "platform/gdi_text.h"
#include "platform/heap.h"
#include "platform/heap_testing.h"
#include "platform/instance_lock.h"
#include "platform/lockstep_testing.h"
#include "platform/message_box_testing.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/timer.h"
#include "tests/support/noise.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

TEST(Sync, AutoResetEventWakesOneWaitAndClears) {
    // The first constructor argument picks manual reset and the second the initial state. The
    // auto-reset event starts signalled, and its first zero-timeout wait consumes the signal. The
    // manual one stays signalled across waits until Reset.
    platform::Event e(false, true);
    EXPECT_EQ(e.Wait(0), platform::WaitResult::Signaled);
    EXPECT_EQ(e.Wait(0), platform::WaitResult::TimedOut);
    platform::Event manual(true, false);
    manual.Set();
    EXPECT_EQ(manual.Wait(0), platform::WaitResult::Signaled);
    EXPECT_EQ(manual.Wait(0), platform::WaitResult::Signaled);
    manual.Reset();
    // A 10 ms timeout instead of 0 checks that a real timed wait also times out once Reset has
    // cleared the event.
    EXPECT_EQ(manual.Wait(10), platform::WaitResult::TimedOut);
}

TEST(Sync, SemaphoreRespectsItsMaximum) {
    // Initial count 0, maximum 2, so a zero-timeout wait finds nothing to take.
    platform::Semaphore s(0, 2);
    EXPECT_EQ(s.Wait(0), platform::WaitResult::TimedOut);
    std::int32_t previous = -1;
    // Releasing 2 from a count of 0 reaches exactly the maximum, and the out parameter reports the
    // count as it was before the release.
    EXPECT_TRUE(s.Release(2, &previous));
    EXPECT_EQ(previous, 0);
    // One more would make 3, above the maximum of 2, so the release is refused and the count stays
    // 2.
    EXPECT_FALSE(s.Release(1));
    EXPECT_EQ(s.Count(), 2);
    // A successful wait takes one unit: 2 becomes 1.
    EXPECT_EQ(s.Wait(0), platform::WaitResult::Signaled);
    EXPECT_EQ(s.Count(), 1);
}

TEST(Sync, CriticalSectionIsRecursiveAndThreadsWakeWaiters) {
    platform::CriticalSection cs;
    // TryEnter on the thread that already holds the section must succeed because the lock is
    // recursive; each entry needs its own Leave, hence two.
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
    cs.Leave();

    // go is manual-reset and done auto-reset, both starting clear; the worker blocks on go, so it
    // records its id only after the main thread lets it run.
    platform::Event go(true, false), done(false, false);
    std::atomic<platform::ThreadId> seen{0};
    platform::Thread worker([&] {
        go.Wait();
        seen = platform::CurrentThreadId();
        done.Set();
    });
    go.Set();
    // Five seconds bounds the wait, so a worker that never runs fails the test instead of hanging
    // it.
    EXPECT_EQ(done.Wait(5000), platform::WaitResult::Signaled);
    EXPECT_TRUE(worker.Join());
    // The id the worker read for itself must equal the one its Thread object reports, and differ
    // from the main thread's.
    EXPECT_EQ(seen.load(), worker.Id());
    EXPECT_NE(worker.Id(), platform::CurrentThreadId());
}

TEST(Timer, CallsBackPeriodicallyAndKillJoins) {
    platform::PeriodicTimer timer;
    std::atomic<int> calls{0};
    platform::Event reached(true, false);
    // The callback runs on the timer's own thread, so the counter is atomic and reached is set on
    // exactly the third call.
    ASSERT_TRUE(timer.Start(2, [&] {
        if (++calls == 3) reached.Set();
    }));
    // A timer that is already running refuses a second Start.
    EXPECT_FALSE(timer.Start(2, [] {}));
    EXPECT_EQ(reached.Wait(5000), platform::WaitResult::Signaled);
    // After Kill returns no callback may still run or start, so the count read next must stay
    // final.
    EXPECT_TRUE(timer.Kill());
    const int after = calls.load();
    // never is never set, so waiting 20 ms on it is only a pause: at a 2 ms period about ten more
    // calls would have come had the timer survived.
    platform::Event never(true, false);
    never.Wait(20);
    EXPECT_EQ(calls.load(), after);
}

TEST(Timer, KillFromItsOwnCallbackIsRefused) {
    platform::PeriodicTimer timer;
    // -1 marks "not yet tried", so only the first callback attempts the kill even though the 1 ms
    // timer keeps firing while the test waits.
    std::atomic<int> refused{-1};
    platform::Event done(true, false);
    ASSERT_TRUE(timer.Start(1, [&] {
        if (refused.load() == -1) {
            // Kill from inside the timer's own callback must be refused, since the callback's
            // thread cannot wait for itself to finish; a refusal is stored as 1.
            refused = timer.Kill() ? 0 : 1;
            done.Set();
        }
    }));
    ASSERT_EQ(done.Wait(5000), platform::WaitResult::Signaled);
    EXPECT_EQ(refused.load(), 1);
    // From the test thread the same timer then stops normally.
    EXPECT_TRUE(timer.Kill());
}

// Another thread signals an object that the waiter destroys as soon as its wait returns: the
// signal must be over by then.
TEST(SyncStress, WaiterDestroysWhatAnotherThreadSignalled) {
    // The atomic pointers hand each new object to the signaller, and exchange with nullptr makes
    // sure each object is signalled at most once.
    std::atomic<platform::Event*> event{nullptr};
    std::atomic<platform::Semaphore*> semaphore{nullptr};
    std::atomic<bool> quit{false};
    platform::Thread signaller([&] {
        while (!quit.load()) {
            if (platform::Event* e = event.exchange(nullptr)) e->Set();
            if (platform::Semaphore* s = semaphore.exchange(nullptr)) s->Release();
        }
    });
    // Even iterations use a manual-reset event and odd ones an auto-reset one. Each object is
    // destroyed at the end of its iteration, right after its wait returns, while the signaller may
    // still be returning from Set or Release.
    for (int i = 0; i < 5000; ++i) {
        auto e = std::make_unique<platform::Event>(i % 2 == 0, false);
        event = e.get();
        ASSERT_EQ(e->Wait(5000), platform::WaitResult::Signaled) << i;
        auto s = std::make_unique<platform::Semaphore>(0, 1);
        semaphore = s.get();
        ASSERT_EQ(s->Wait(5000), platform::WaitResult::Signaled) << i;
    }
    quit = true;
    EXPECT_TRUE(signaller.Join());
}

TEST(TimerStress, ThousandsOfStartAndKillCyclesOnTwoTimersAtOnce) {
    // Runs 1000 Start and Kill cycles on its own timer. It returns -1 on success, or the index of
    // the first cycle whose Start or Kill failed, or -2 if any callback ran after its Kill
    // returned.
    auto cycles = [](int seed) {
        std::atomic<int> calls{0};
        std::atomic<bool> killed{false}, late{false};
        platform::PeriodicTimer timer;
        // With seed 0 the cycles 0, 8, 16 and so on wait for a first callback before the kill;
        // with seed 3 it is cycles 5, 13, 21, since (5 + 3) % 8 == 0.
        for (int i = 0; i < 1000; ++i) {
            // Both flags are reset per cycle so late only catches a callback from a timer already
            // killed in this cycle.
            calls = 0;
            killed = false;
            if (!timer.Start(1, [&] {
                    ++calls;
                    if (killed.load()) late = true;
                }))
                return i;
            // Every few cycles the kill comes after a callback, otherwise at once.
            if ((i + seed) % 8 == 0)
                while (calls.load() == 0)
                    std::this_thread::yield();
            // Kill must succeed and leave Running false. killed is set only afterwards, so any
            // callback that sees it ran after Kill had returned.
            if (!timer.Kill() || timer.Running()) return i;
            killed = true;
        }
        return late.load() ? -2 : -1;
    };
    int first = 0, second = 0;
    {
        // The two workers run their cycles concurrently, so two timers start and stop at the same
        // time.
        platform::Thread a([&] { first = cycles(0); });
        platform::Thread b([&] { second = cycles(3); });
    }
    // -1 means all 1000 cycles of that thread passed.
    EXPECT_EQ(first, -1) << "failed cycle, or -2 for a callback after its kill";
    EXPECT_EQ(second, -1) << "failed cycle, or -2 for a callback after its kill";
}

TEST(TimerStress, TimerDestroyedFromItsOwnCallback) {
    // Sets its event when the last copy of the callback dies: the let-go thread has dropped the
    // callback and cannot call it again. Shared, so the setter never outlives the event it sets.
    struct Gone {
        explicit Gone(std::shared_ptr<platform::Event> p_Event) : event(std::move(p_Event)) {}
        // With copying deleted, the single instance lives behind the shared_ptr, so the destructor
        // runs once, when the last owner lets go.
        Gone(const Gone&) = delete;
        Gone& operator=(const Gone&) = delete;
        ~Gone() { event->Set(); }
        std::shared_ptr<platform::Event> event;
    };
    for (int i = 0; i < 200; ++i) {
        // The timer is held by unique_ptr so the callback can destroy it through the captured
        // reference.
        auto timer = std::make_unique<platform::PeriodicTimer>();
        platform::Event done(true, false);
        auto gone = std::make_shared<platform::Event>(true, false);
        std::atomic<int> calls{0};
        // The guard travels inside the callback by shared_ptr, so gone is set only when every copy
        // of the callback is gone.
        ASSERT_TRUE(timer->Start(1, [&, guard = std::make_shared<Gone>(gone)] {
            if (++calls == 1) {
                // The first call resets the unique_ptr, so the timer's destructor runs on its own
                // callback thread; done is set after that has returned.
                timer.reset();
                done.Set();
            }
        }));
        ASSERT_EQ(done.Wait(5000), platform::WaitResult::Signaled) << i;
        // The thread let go ends and drops its callback without calling back again.
        ASSERT_EQ(gone->Wait(5000), platform::WaitResult::Signaled) << i;
        // Exactly one call: destroying the timer from its callback must also stop any further
        // callbacks.
        EXPECT_EQ(calls.load(), 1) << i;
    }
}

TEST(Heap, BlocksKnowTheirSizeAndZeroByteBlocksAreReal) {
    // A zero-byte request still returns a non-null block whose size reads back as 0, and it is
    // freed like any other.
    void* zero = platform::HeapAlloc(0, false);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(platform::HeapSize(zero), 0u);
    // The second argument asks for zeroed memory, checked byte by byte below, and the size reads
    // back exactly as requested.
    auto* block = static_cast<unsigned char*>(platform::HeapAlloc(100, true));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(platform::HeapSize(block), 100u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], 0);
    platform::HeapFree(block);
    platform::HeapFree(zero);
    // HeapFailNext(1) makes only the next allocation fail; the one after succeeds, so the injected
    // failure does not stick.
    platform::HeapFailNext(1);
    EXPECT_EQ(platform::HeapAlloc(16, false), nullptr);
    void* ok = platform::HeapAlloc(16, false);
    EXPECT_NE(ok, nullptr);
    platform::HeapFree(ok);
    const platform::MemoryStatus status = platform::QueryMemoryStatus();
    EXPECT_GT(status.totalPhys, 0u);
    EXPECT_LE(status.availPhys, status.totalPhys);
    // memoryLoad is a percentage, hence the bound of 100.
    EXPECT_LE(status.memoryLoad, 100u);
}

TEST(Registry, EveryLevelAndValueCanBeMissingOnItsOwn) {
    // The process id in the name keeps concurrent test runs from sharing one file.
    const fs::path file =
        fs::temp_directory_path() / ("kelmora-registry-" + std::to_string(getpid()) + ".ini");
    {
        std::ofstream out(file);
        // A comment line, spaces around one '=' and a second key under the same parent test
        // comment skipping, trimming and sibling sections.
        out << "; the demo's registry\n[HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 3]\nLanguage = "
               "fra\nInstall=CD\n"
               "[HKEY_LOCAL_MACHINE\\Software\\Other]\n";
    }
    // KELMORA_REGISTRY names the file the registry functions read, and RegistryFilePath reports it
    // back as set.
    setenv("KELMORA_REGISTRY", file.c_str(), 1);
    EXPECT_EQ(platform::RegistryFilePath(), file.string());
    // A key exists when it is a section or a leading backslash-separated prefix of one, compared
    // case-insensitively; a name cut in the middle of a component does not count.
    EXPECT_TRUE(platform::RegistryKeyExists("HKEY_LOCAL_MACHINE\\Software"));
    EXPECT_TRUE(platform::RegistryKeyExists("hkey_local_machine\\software\\vesk"));
    EXPECT_TRUE(platform::RegistryKeyExists("HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 3"));
    EXPECT_FALSE(platform::RegistryKeyExists("HKEY_LOCAL_MACHINE\\Software\\VES"));
    EXPECT_FALSE(platform::RegistryKeyExists("HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 4"));
    // Value names match case-insensitively too, and the value comes back without the spaces around
    // '='.
    EXPECT_EQ(platform::RegistryReadValue("HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 3", "language"),
              "fra");
    EXPECT_EQ(platform::RegistryReadValue("HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 3", "Install"), "CD");
    // A missing value, and any value asked of a key that exists only as a prefix, both give an
    // empty result.
    EXPECT_FALSE(platform::RegistryReadValue("HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 3", "Missing"));
    EXPECT_FALSE(platform::RegistryReadValue("HKEY_LOCAL_MACHINE\\Software\\VESK", "Language"));
    // A path to a file that does not exist makes even the root key missing.
    setenv("KELMORA_REGISTRY", (file.string() + ".absent").c_str(), 1);
    EXPECT_FALSE(platform::RegistryKeyExists("HKEY_LOCAL_MACHINE"));
    unsetenv("KELMORA_REGISTRY");
    fs::remove(file);
}

// Any editor may save the file with a byte-order mark and CR LF line ends; one that cannot be
// read says why.
TEST(Registry, AnEditorsFileReadsAndOneThatCannotBeReadSaysWhy) {
    const fs::path dir = fs::temp_directory_path() / ("kelmora-registry-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "registry.ini";
    const std::string key = "HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 3";
    {
        std::ofstream out(file, std::ios::binary);
        // Written in binary so the CR LF pairs reach the file as given, behind the three-byte
        // UTF-8 byte-order mark.
        out << "\xEF\xBB\xBF[" << key << "]\r\nLanguage=fra\r\nInstall=CD\r\n";
    }
    setenv("KELMORA_REGISTRY", file.c_str(), 1);
    // An empty problem string means the file reads.
    EXPECT_EQ(platform::RegistryFileProblem(), "");
    EXPECT_TRUE(platform::RegistryKeyExists("HKEY_LOCAL_MACHINE\\Software"));
    EXPECT_EQ(platform::RegistryReadValue(key, "Language"), "fra");
    EXPECT_EQ(platform::RegistryReadValue(key, "Install"), "CD");

    // A folder and a missing path each give their own problem text; the second is the system's
    // message for a missing file.
    setenv("KELMORA_REGISTRY", dir.c_str(), 1);
    EXPECT_EQ(platform::RegistryFileProblem(), "is a folder");
    EXPECT_FALSE(platform::RegistryKeyExists("HKEY_LOCAL_MACHINE\\Software"));
    setenv("KELMORA_REGISTRY", (dir / "absent.ini").c_str(), 1);
    EXPECT_EQ(platform::RegistryFileProblem(), "No such file or directory");

    // With no permission bits, root could still read the file, so the check runs through
    // RunUnprivileged. It is given the folder to reach, and it returns an empty string on success
    // or a message.
    fs::permissions(file, fs::perms::none);
    setenv("KELMORA_REGISTRY", file.c_str(), 1);
    EXPECT_EQ(testing_support::RunUnprivileged(
                  {dir},
                  [] {
                      const std::string problem = platform::RegistryFileProblem();
                      return problem == "Permission denied" ? "" : "the problem told is \"" + problem + "\"";
                  }),
              "");
    unsetenv("KELMORA_REGISTRY");
    fs::remove_all(dir);
}

// A check that throws, or ends its process, has failed, and says so; under root its child ends
// there and never comes back to run the rest of this program as another user.
TEST(Unprivileged, ACheckThatThrowsOrExitsFailsAndGoesNoFurther) {
    // self lets the loop detect a child that came back from RunUnprivileged instead of ending
    // there.
    const pid_t self = getpid();
    const struct {
        const char* name;
        std::function<std::string()> check;
        const char* told;
        bool onlyInAChild; // it would end this program
    } cases[] = {
        {"throws", []() -> std::string { throw std::runtime_error("no fixture"); },
         "the check threw: no fixture", false},
        {"exits", []() -> std::string { std::exit(0); }, "ended before its check returned", true},
    };
    for (const auto& c : cases) {
        // The exit case runs only as root, where the check runs in a child; anywhere else
        // std::exit would end this test program itself.
        if (c.onlyInAChild && geteuid() != 0) continue;
        SCOPED_TRACE(c.name);
        std::string told;
        try {
            // RunUnprivileged must turn a throwing or exiting check into a message rather than
            // pass it on; anything thrown through it lands in the catch and fails the match.
            told = testing_support::RunUnprivileged({}, c.check);
        } catch (...) {
            told = "thrown through RunUnprivileged";
        }
        // A child that came back here exits at once with code 3, so it runs nothing more of this
        // program.
        if (getpid() != self) _exit(3); // a child that came back here
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
    }
    // A check that returns an empty string reports no problem.
    EXPECT_EQ(testing_support::RunUnprivileged({}, [] { return std::string(); }), "");
}

// A file read whole that names no key at all, or holds what no registry text holds wherever it
// stands, says what it holds instead; a clean one that names some key has no problem of its own
// (the key the game asks for may be missing on its own).
TEST(Registry, AFileThatNamesNoKeySaysWhatItHoldsInstead) {
    const fs::path file =
        fs::temp_directory_path() / ("kelmora-registry-held-" + std::to_string(getpid()) + ".ini");
    const std::string text = "[HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 3]\nLanguage=fra\nInstall=CD\n";
    // Builds UTF-16 from the ASCII text by pairing each byte with a zero byte, high or low as the
    // byte order asks, optionally behind the matching byte-order mark.
    const auto utf16 = [&](bool p_BigEndian, bool p_Mark) {
        std::string wide = p_Mark ? (p_BigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (const char c : text)
            wide += p_BigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return wide;
    };
    std::string crAlone = text;
    // Every LF becomes CR, so every line ends in CR alone.
    std::replace(crAlone.begin(), crAlone.end(), '\n', '\r');
    // 10u << 20 is 10485760 bytes of noise, and the fixed seed gives every run the same bytes.
    const std::string noise = testing_support::NoiseBytes(10u << 20, 12345);
    // Noise in which one line reads as a section, as random files often hold.
    std::string noiseWithASection = testing_support::NoiseBytes(64u << 10, 5);
    // Eight bytes at offset 4096 are replaced by a nine-byte text, so the string grows by one. The
    // section found there must not hide the noise around it.
    noiseWithASection.replace(4096, 8, "\n[x]\nA=1\n");
    // Drops the last CR and appends CR LF, so only the final line ends in LF.
    const std::string crAloneEndedByCrLf = crAlone.substr(0, crAlone.size() - 1) + "\r\n";
    // The NUL is built with std::string because a literal would end there. It lands at offset 31:
    // one bracket, 18 characters of root, a backslash, 8 characters, another backslash, and 2
    // more.
    const std::string nulInSection =
        "[HKEY_LOCAL_MACHINE\\Software\\VE" + std::string(1, '\0') + "SK]\nA=1\n";
    // Offsets count from the file's first byte: the control byte follows a 35-byte section line
    // and its LF at offset 36, and 3 mark bytes plus "[HKEY]" and LF put 0x7F at offset 10. CR CR
    // LF and a single clean key have no problem.
    const struct {
        const char* name;
        std::string bytes;
        std::string problem; // what the problem starts with
    } cases[] = {
        {"empty", "", "empty"},
        {"blank lines", "\r\n  \n\t\n", "empty"},
        {"no section", "Language=fra\nInstall=CD\n; [not a section]\n", "no [key] section"},
        {"UTF-16 with its mark", utf16(false, true), "UTF-16 text, UTF-8 or ASCII expected"},
        {"UTF-16 without a mark", utf16(false, false), "UTF-16 text, UTF-8 or ASCII expected"},
        {"UTF-16 big-endian", utf16(true, true), "UTF-16 text, UTF-8 or ASCII expected"},
        {"CR alone", crAlone, "lines end with CR alone, LF or CR LF expected"},
        {"garbage", "PK\x03\x04\x14\x00[HKEY", "not text: byte 0x03 at offset 2"},
        {"ten megabytes of noise", noise, "not text: byte 0x"},
        {"noise with a line that reads as a section", noiseWithASection, "not text: byte 0x"},
        {"a NUL in a section line", nulInSection, "not text: byte 0x00 at offset 31"},
        {"a control byte after a key", "[HKEY_LOCAL_MACHINE\\Software\\Other]\n\x01",
         "not text: byte 0x01 at offset 36"},
        {"after a byte-order mark, offsets count the mark", "\xEF\xBB\xBF[HKEY]\n\x7F",
         "not text: byte 0x7F at offset 10"},
        {"CR alone but the last line ends with CR LF", crAloneEndedByCrLf,
         "lines end with CR alone, LF or CR LF expected"},
        {"CR CR LF", "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\r\nA=1\r\r\n", ""},
        {"a key", "[HKEY_LOCAL_MACHINE\\Software\\Other]\n", ""},
    };
    setenv("KELMORA_REGISTRY", file.c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // trunc makes each case replace the previous one's bytes entirely.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        const std::string problem = platform::RegistryFileProblem();
        // Only the start of the problem is compared, since the noise cases report whichever bad
        // byte comes first. An empty expectation also demands an empty problem, and only a file
        // without a problem yields the root key.
        EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << problem;
        EXPECT_EQ(problem.empty(), c.problem.empty()) << problem;
        EXPECT_EQ(platform::RegistryKeyExists("HKEY_LOCAL_MACHINE\\Software"), c.problem.empty());
    }
    unsetenv("KELMORA_REGISTRY");
    fs::remove(file);
}

TEST(InstanceLock, ASecondHolderOfTheSameNameIsRefused) {
    const fs::path dir = fs::temp_directory_path() / ("kelmora-locks-" + std::to_string(getpid()));
    fs::create_directories(dir);
    setenv("KELMORA_LOCK_DIR", dir.c_str(), 1);
    // Three lock objects in one process: the second is refused although it is a different object,
    // so the refusal goes by name within the lock folder.
    platform::InstanceLock first, second, other;
    EXPECT_TRUE(first.Acquire("Kelmora 3"));
    EXPECT_FALSE(second.Acquire("Kelmora 3"));
    EXPECT_TRUE(other.Acquire("Beyond Kelmora 2"));
    // Release frees the name for the refused object; the other name is not affected.
    first.Release();
    EXPECT_TRUE(second.Acquire("Kelmora 3"));
    unsetenv("KELMORA_LOCK_DIR");
    second.Release();
    other.Release();
    fs::remove_all(dir);
}

TEST(MessageBox, HeadlessBoxesAnswerAtOnceAndAreRecorded) {
    // With the SDL dummy video driver, IsHeadless holds, so the box answers Ok without waiting for
    // anyone.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(platform::IsHeadless());
    // Clears earlier records so that the single record checked below belongs to this call.
    platform::ClearRecordedMessageBoxes();
    EXPECT_EQ(platform::ShowMessageBox("You need DirectX 7 or later", "Fatal Error",
                                       platform::MessageBoxIcon::Error),
              platform::MessageBoxResult::Ok);
    const auto boxes = platform::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "You need DirectX 7 or later");
    EXPECT_EQ(boxes[0].title, "Fatal Error");
    EXPECT_EQ(boxes[0].icon, platform::MessageBoxIcon::Error);
}

// The game's data texts come in the Western code page of its data files: the box and stderr get
// them in UTF-8, the record keeps them as given; UTF-8 and ASCII go through as they are.
TEST(MessageBox, TextInTheDataCodePageIsShownAsUtf8) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const struct {
        const char *text, *shown;
    } cases[] = {
        {"Donn\xE9"
         "es incoh\xE9rentes.",
         "Donn\u00e9es incoh\u00e9rentes."},
        {"M\xE9moire \x80 \x9C", "M\u00e9moire \u20ac \u0153"},
        {"D\u00e9j\u00e0 en UTF-8", "D\u00e9j\u00e0 en UTF-8"},
        // A data text joined to the program's own: each keeps its accents.
        {"Donn\xE9"
         "es incoh\xE9rentes. (le mode dialogue n'est pas initialis\u00e9)",
         "Donn\u00e9es incoh\u00e9rentes. (le mode dialogue n'est pas initialis\u00e9)"},
        {"plain ASCII", "plain ASCII"},
        {"\xC0\x80 overlong", "\u00c0\u20ac overlong"},
    };
    // Each message mixes bytes that are not valid UTF-8, which are converted from the code page,
    // with valid UTF-8 sequences, which pass through. The overlong pair is not valid UTF-8, so
    // both of its bytes are converted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        platform::ClearRecordedMessageBoxes();
        // Stderr is captured so the exact line written for the box can be compared, including the
        // title and the closing newline.
        testing::internal::CaptureStderr();
        platform::ShowMessageBox(c.text, "Kelmora3 - Error", platform::MessageBoxIcon::Error);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, std::string("[message box, error] Kelmora3 - Error: ") + c.shown + "\n");
        ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
        // The record is compared with the converted text, the same text that stderr got.
        EXPECT_EQ(platform::RecordedMessageBoxes()[0].text, c.shown) << "recorded as shown";
    }
    // The code page is the one the game sets (its subtitle language's), asked at each message.
    platform::SetMessageCodePageSource([] { return platform::UINT(1251); });
    testing::internal::CaptureStderr();
    platform::ShowMessageBox("\xCA\xEB\xFE\xF7 (initialis\u00e9)", "Kelmora3 - Error",
                             platform::MessageBoxIcon::Error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[message box, error] Kelmora3 - Error: \u041a\u043b\u044e\u0447 (initialis\u00e9)\n");
    platform::SetMessageCodePageSource(nullptr);
    // With a null source the page falls back to 1252.
    EXPECT_EQ(platform::MessageCodePage(), 1252u) << "the Western page without a source";
}

TEST(Process, CommandLineQuotesWhatTheSplitMustKeepWhole) {
    // The arguments are writable arrays because SetProcessArguments takes char* pointers.
    char a0[] = "/opt/game/kelmora3", a1[] = "plain", a2[] = "two words", a3[] = "", a4[] = "tab\there";
    char* argv[] = {a0, a1, a2, a3, a4};
    platform::SetProcessArguments(5, argv);
    // An argument with a space or a tab, and the empty one, is quoted so that a later split gives
    // it back whole; plain arguments stay bare.
    EXPECT_EQ(platform::CommandLine(), "/opt/game/kelmora3 plain \"two words\" \"\" \"tab\there\"");
    EXPECT_EQ(platform::ProgramDirectory().back(), '/');
    platform::DynamicLibrary lib;
    // A failed open leaves an error message, and any symbol lookup then yields null.
    EXPECT_FALSE(lib.Open("/nonexistent/libnothing.so"));
    EXPECT_FALSE(lib.Error().empty());
    EXPECT_EQ(lib.Symbol("anything"), nullptr);
}

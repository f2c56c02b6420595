// The single-instance lock: only a lock another holder has means "already running"; a folder
// that cannot hold the file (missing, a file) passes to the system's temporary folder, and when
// none can, the result says why for each.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using platform::InstanceLock;
using platform::InstanceLockResult;
using Outcome = platform::InstanceLockResult::Outcome;

namespace {

// Each test gets a fresh folder under /tmp holding "lock", "tmp" and a plain file "a-file". The
// three variables the cases set are saved first and restored afterwards, so settings from one test
// cannot reach the next test or the rest of the suite.
class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array; root
        // copies the result before the array goes out of scope.
        char pattern[] = "/tmp/kelmora-lock-XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directory(root / "lock");
        fs::create_directory(root / "tmp");
        std::ofstream(root / "a-file") << "not a folder";
        for (const char* name : {"KELMORA_LOCK_DIR", "XDG_RUNTIME_DIR", "TMPDIR"}) {
            // A null value is saved as nullopt, so TearDown unsets that variable instead of
            // setting it to an empty string.
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // TMPDIR points at the fixture's own tmp folder so the fallback stays inside root. The
        // other two variables start unset, so only the one a case sets is in play.
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("KELMORA_LOCK_DIR");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(root, ignored);
    }
    // For uid 1000 this gives root/<folder>/kelmora-1000-Kelmora_3.lock, with the space in
    // "Kelmora 3" shown as an underscore.
    std::string In(const std::string& p_Folder) const {
        return (root / p_Folder / ("kelmora-" + std::to_string(getuid()) + "-Kelmora_3.lock")).string();
    }

    fs::path root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(InstanceLockTest, AFolderThatCannotHoldTheLockPassesToTheTemporaryFolder) {
    const struct {
        const char* name;
        const char* variable;
        std::string folder;
        std::string takenIn;
        std::string problem; // what the unusable folder reported, empty for none
    } cases[] = {
        {"the lock folder", "KELMORA_LOCK_DIR", "lock", "lock", ""},
        {"the runtime folder", "XDG_RUNTIME_DIR", "lock", "lock", ""},
        {"a missing lock folder", "KELMORA_LOCK_DIR", "missing", "tmp", "No such file or directory"},
        {"a stale runtime folder", "XDG_RUNTIME_DIR", "missing", "tmp", "No such file or directory"},
        {"a file named as the lock folder", "KELMORA_LOCK_DIR", "a-file", "tmp", "Not a directory"},
        {"the temporary folder itself", "KELMORA_LOCK_DIR", "tmp", "tmp", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only one variable is set per case; the unsetenv at the end of the loop keeps it from
        // reaching the next case.
        setenv(c.variable, (root / c.folder).c_str(), 1);
        InstanceLock lock;
        const InstanceLockResult result = lock.Take("Kelmora 3");
        EXPECT_EQ(result.outcome, Outcome::Taken);
        EXPECT_EQ(result.path, In(c.takenIn));
        if (c.problem.empty()) {
            EXPECT_TRUE(result.problems.empty());
        } else {
            ASSERT_EQ(result.problems.size(), 1u);
            // The problem names the lock file in the unusable folder, then a colon and the
            // system's error text.
            EXPECT_EQ(result.problems[0], In(c.folder) + ": " + c.problem);
        }
        // Held now: another holder is told so, in the same place.
        InstanceLock other;
        const InstanceLockResult second = other.Take("Kelmora 3");
        EXPECT_EQ(second.outcome, Outcome::HeldByAnother);
        EXPECT_EQ(second.path, In(c.takenIn));
        EXPECT_FALSE(other.Acquire("Kelmora 3"));
        lock.Release();
        // Acquire on the other instance succeeds only after the first lock is released.
        EXPECT_TRUE(other.Acquire("Kelmora 3")) << "released: the name is free again";
        unsetenv(c.variable);
    }
}

TEST_F(InstanceLockTest, WithoutAnyUsableFolderItFailsSayingWhyForEach) {
    setenv("KELMORA_LOCK_DIR", (root / "missing").c_str(), 1);
    // With TMPDIR naming a file, no folder is left, and the problems follow the order tried: the
    // lock folder, then the temporary one.
    setenv("TMPDIR", (root / "a-file").c_str(), 1);
    InstanceLock lock;
    const InstanceLockResult result = lock.Take("Kelmora 3");
    EXPECT_EQ(result.outcome, Outcome::Failed);
    ASSERT_EQ(result.problems.size(), 2u);
    EXPECT_EQ(result.problems[0], In("missing") + ": No such file or directory");
    EXPECT_EQ(result.problems[1], In("a-file") + ": Not a directory");
    EXPECT_FALSE(lock.Acquire("Kelmora 3"));
}

} // namespace

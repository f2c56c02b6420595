// Scripted runs of the real game program: a demo data tree in a fresh folder, the program
// started on it headless with a script, under the fixed clock and a seed, and what the run
// left behind (exit code, output, log lines, captured frames), with a region compare of the
// frames against pixels the test computes itself.
#pragma once

#include "tools/demo/demo_tree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A frame as 0x00RRGGBB pixels, top row first.
struct Capture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// Reads an uncompressed 24- or 32-bit TGA (the program's shots); nullopt for anything else. The
// files of a run are read without waiting on what stands at their names: what is no file there (a
// named pipe, a folder) fails the running test, naming it (ReadOutputFile).
std::optional<Capture> ReadCapture(const std::filesystem::path& path);
// Writes a capture as a 24-bit TGA; false when it cannot be written.
bool WriteCapture(const std::filesystem::path& path, const Capture& capture);

// The audio a run wrote through SDL's disk driver (16-bit stereo at 22050 Hz), as mono samples;
// empty when the file is missing.
std::vector<double> ReadDiskAudio(const std::filesystem::path& path);
// The power of one frequency over the whole signal (Goertzel), per sample, at 22050 Hz.
double TonePower(const std::vector<double>& signal, double hertz);

struct Region {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
};

// Whether every pixel of the region equals the expected one, each channel within tolerance.
// A failure names the region, the first pixel that differs and how many do, and writes the
// capture and the expected picture (the capture with the region as expected) as TGA files into
// "frames/<test name>/" of the working directory.
::testing::AssertionResult RegionMatches(const Capture& capture, const Region& region,
                                         const std::function<std::uint32_t(int x, int y)>& expected,
                                         int tolerance = 0);

struct ScriptedRun {
    int exitCode = -1;  // -1 when the program died of a signal or was killed after its time-out
    std::string output; // standard output and error
    std::string log;    // the game's log, whole
    std::vector<std::string> logLines;
    std::map<std::string, std::string> shotFiles; // shot name (without .tga) -> the file's bytes
    std::map<std::string, Capture> shots;
    long peakKilobytes = 0; // the program's peak resident memory

    bool LogHas(const std::string& fragment) const { return FindLine(fragment) != std::string::npos; }
    // The first log line at or after `from` that holds the fragment, or npos.
    std::size_t FindLine(const std::string& fragment, std::size_t from = 0) const;
};

struct RunOptions {
    std::uint32_t stepMs = 20; // the fixed clock's step; 0 gives none (a recording paces its own)
    std::optional<std::uint32_t> seed = 1; // none: the game's own (a recording's, or the time's)
    std::string record; // a file name in the tree for --record, none when empty
    int timeoutSeconds = 60;
    // Whether ScriptedRun::shotFiles gets the bytes of the shots; a test that compares only the
    // pictures of many large shots does without them (hundreds of megabytes a run).
    bool keepShotFiles = true;
    // Further environment variables ("NAME=value"); one naming SDL_AUDIODRIVER replaces the
    // silent driver.
    std::vector<std::string> environment = {};
    // Asked every 100 ms while the program runs; once it answers true the program is sent SIGTERM.
    std::function<bool()> terminateWhen = {};
};

// Whether the run's output holds no report of a sanitizer (an address, leak, undefined-behaviour or
// thread sanitizer's): a report that let the program go on, or one printed before an exit code
// the program chose, would otherwise pass unseen. A failure quotes the report's first line.
::testing::AssertionResult NoSanitizerReport(const ScriptedRun& run);

// Every fragment is found in the run's log, each on a line after the one before.
::testing::AssertionResult LogInOrder(const ScriptedRun& run, std::initializer_list<const char*> fragments);

// The frame of a demo menu sprite (tools::DemoMenuSprite at the shot's width) where the window
// shows it, at its stored place; columns from toX on are left out (a cursor or a bubble over
// the rest).
::testing::AssertionResult ShowsMenuSprite(const Capture& capture, const std::string& name, int frame,
                                           int toX = 1 << 30);

// Whether the one bubble a frame shows over the same frame without it holds all it adds: every
// pixel that differs lies in the bubble's box (its fill and two-pixel frame), and text was
// printed in it.
::testing::AssertionResult BubbleFramesItsText(const Capture& with, const Capture& without);

class ScriptedGame {
public:
    explicit ScriptedGame(const tools::DemoTreeOptions& options = {});
    ~ScriptedGame();
    ScriptedGame(const ScriptedGame&) = delete;
    ScriptedGame& operator=(const ScriptedGame&) = delete;

    const std::filesystem::path& Root() const { return m_Root; }
    // Rewrites the demo's configuration for a window of that size (cheaper frames than 800 x 600).
    void SetWindowSize(int width, int height) const;
    // Writes a file of the tree (a path from the root, "Datas/..." for the game's data).
    void Write(const std::string& path, const std::string& bytes) const;
    // The bytes of a file of the tree, empty when it is missing (see ReadOutputFile).
    std::string Read(const std::string& path) const;
    // The log of the run in progress (the game writes it as it goes), empty when there is none.
    std::string RunningLog() const;

    // Runs the program on the tree with the script; the shots and log of earlier runs are
    // removed first.
    ScriptedRun Run(const std::string& script, const RunOptions& options = {}) const;

private:
    std::filesystem::path m_Root;
};

} // namespace testing_support

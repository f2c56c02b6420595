// The demo data tree: everything the game program needs to start, written from the project's
// own writers. It grows with each subsystem, so that ./run.sh shows all that works.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools {

struct DemoTreeOptions {
    std::string language = "fra"; // the registry's Language value
    std::string install = "CD";   // the registry's Install value
    // The views' painted panoramas (several seconds of painting and coding; mkdemo writes them).
    bool panoramas = false;
    // With panoramas: only these of DemoPanoramaNames() when not empty (tests that need a few).
    std::vector<std::string> panoramaNames = {};
    // The sounds of the first chapter: a chime and two musics (a few seconds of coding).
    bool sounds = false;
    // The movies: the intro "hnm\\intro.hnm" with its soundtrack (DemoIntro*), the transition
    // from view 1 to view 2 with the guard's sprite bank, and the first cinematic.
    bool movies = false;
    // The clips shown behind the talking head in the dialogue of view 4 (a few seconds of coding).
    bool dialogueClips = false;
};

// Writes under p_Root: "registry.ini" (the registry the game reads through KELMORA_REGISTRY),
// "demo.script" (DemoScriptText)
// and "Datas/" with the configuration, the text tables of the language, the name tables, the
// first chapters, the world files, font.txt and the game's font (a copy of an installed DejaVu Sans when one
// is found). Existing files are replaced. Throws std::runtime_error when a file cannot be written.
void WriteDemoTree(const std::string& p_Root, const DemoTreeOptions& p_Options = {});

// The short scripted session ./run.sh plays without a display and the end-to-end test runs:
// the black first frame, Escape out of the intro into view 1, turns and clicks that walk to
// view 3 with a shot of each view, the window closed. WriteDemoTree
// writes it as "demo.script".
std::string DemoScriptText();

// The frequencies of the demo's chime (sfx\\sound001.apc) and of its musics 1 and 2
// (music\\hoggar\\Muzik0<n>.apc), for tests that listen for them.
std::span<const double> DemoChimeHertz();
std::span<const double> DemoMusicHertz(int p_Music);
// The tone of an ambient sound file of the demo's views ("vent1.apc", "oiseaux.apc", ...).
double DemoAmbientHertz(const std::string& p_File);

// The demo's intro movie: 640x360 at 25 frames a second, DemoIntroSeconds seconds; second s
// shows the flat colour DemoIntroColour(s) (0x00RRGGBB) and sounds a tone of DemoIntroHertz(s).
inline constexpr int DemoIntroWidth = 640, DemoIntroHeight = 360, DemoIntroPeriod = 8, DemoIntroSeconds = 4;
std::uint32_t DemoIntroColour(int p_Second);
double DemoIntroHertz(int p_Second);
std::vector<std::uint8_t> DemoIntroMovie();

// The registry file's text for a language and an install kind.
std::string DemoRegistryText(const std::string& p_Language, const std::string& p_Install);

} // namespace tools

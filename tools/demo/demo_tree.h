// The demo data tree: everything the game program needs to start, written from the project's
// own writers. It grows with each subsystem, so that ./run.sh shows all that works.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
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
    // from view 1 to view 2 with the guard's sprite bank, the first cinematic, and the board
    // game's and the unicorn race's movies (DemoPuzzleMovie*).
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
// Space ending the intro, the start page, a new game from its first slot, turns and clicks that
// walk to view 3 with a shot of each view, the window closed. WriteDemoTree writes it as
// "demo.script".
std::string DemoScriptText();
// Script lines that start a new game from the start page of a window that wide: checked to be in
// the menus at pass p_Pass, the mouse onto the first slot and a click; in the game (checked) by
// pass p_Pass + 8.
std::string DemoStartGameLines(int p_WindowWidth, int p_Pass);

// The frequencies of the demo's chime (sfx\\sound001.apc) and of its musics 1 and 2
// (music\\hoggar\\Muzik0<n>.apc), for tests that listen for them.
std::span<const double> DemoChimeHertz();
std::span<const double> DemoMusicHertz(int p_Music);
// The tone of an ambient sound file of the demo's views ("vent1.apc", "oiseaux.apc", ...).
double DemoAmbientHertz(const std::string& p_File);

// The colour (0x00RRGGBB) of the robe of the guard of view 1, in the view and over the movie
// from view 1 to view 2.
inline constexpr std::uint32_t DemoGuardRobe = 0x7A1F1F;

// The demo's movies run at DemoMovieFps, the rate the game plays its intro, cinematics and
// transitions at: a movie of another rate of its own would play its sound at another pitch. No
// period in 1/200 s gives 15 frames a second (13 gives 15.38), so they carry none, period 0,
// and the players take their default of 15.
inline constexpr int DemoMovieFps = 15, DemoMoviePeriod = 0;

// The demo's intro movie: 640x360, DemoIntroSeconds seconds; second s shows the flat colour
// DemoIntroColour(s) (0x00RRGGBB) and sounds a tone of DemoIntroHertz(s).
inline constexpr int DemoIntroWidth = 640, DemoIntroHeight = 360, DemoIntroSeconds = 4;
std::uint32_t DemoIntroColour(int p_Second);
double DemoIntroHertz(int p_Second);
std::vector<std::uint8_t> DemoIntroMovie();
// The German intro that follows it: DemoMovieFps frames of bands of this colour.
inline constexpr std::uint32_t DemoGermanIntroColour = 0xD0A020;

// The languages the tree is written for: those of the language page (DemoLanguages) and the
// installation's own. Each has its voices, its cinematics and its texts.
std::vector<std::string> DemoTreeLanguages(const std::string& p_Language);

// The demo's first cinematic, played by the script command "(CINEMA=1)": 640x360,
// DemoCinematicFrames frames of the flat colour DemoCinematicColour over a steady tone of
// DemoCinematicHertz; two dialogue lines as its chain of subtitles and one fading single
// subtitle, DemoCinematicSubtitle.
inline constexpr int DemoCinematicFrames = 45;
inline constexpr std::uint32_t DemoCinematicColour = 0xC08020;
inline constexpr double DemoCinematicHertz = 330.0;
inline constexpr const char* DemoCinematicSubtitle = "La porte du nord";
std::vector<std::uint8_t> DemoCinematicMovie();
// The board game's movies (67 to 70) and the unicorn race's (77), which the game plays at
// DemoPuzzleMovieFps: DemoPuzzleMovieFrames(n) frames, as long as their subtitle takes to read in
// the language where it is longest, of bands of DemoPuzzleMovieColour(n) (0x00RRGGBB)
// brightening to the flat colour; 0 frames and colour 0 for another number.
inline constexpr int DemoPuzzleMovieFps = 25;
int DemoPuzzleMovieFrames(int p_Movie);
std::uint32_t DemoPuzzleMovieColour(int p_Movie);
// The flag chapter 600 sets once it has set up a new game; a load of a save made in that chapter
// finds it set and leaves the game as it was saved.
inline constexpr int DemoNewGameFlag = 1990;
// The flag the demo's chapters raise while the player is away from its first worlds (demo.wam
// and demo2.wam), whose arrival rules hold only at home.
inline constexpr int DemoAwayFlag = 1991;
// Raised when view 2 of the first world starts its second music: a loaded game plays that one.
inline constexpr int DemoSecondMusicFlag = 1992;
// Raised by the click on the north door that moves the story to chapter 1, cleared by that
// chapter's start: its wait for the guard and its chime belong to the click, not to a load.
inline constexpr int DemoDoorFlag = 1993;

// An object the demo lets the player take from a view, and the scenario flag its taking sets to
// a value. Where the game's world-file fix-ups read a flag for the object, its taking sets that
// one and a load hides the object through them; otherwise the flag is the demo's own and the
// chapters' start hides the object when it is 1.
struct DemoTakenObject {
    const char* name;
    int flag;
    int value;
    bool hiddenByChapters;
};
std::span<const DemoTakenObject> DemoTakenObjects();
// The object labels of a language of the demo (DemoLanguages) in UTF-8, (object name, label);
// Objects.txt holds them in the language's code page.
std::vector<std::pair<std::string, std::string>> DemoObjectLabels(const std::string& p_Language);
// The names of the merchant's subjects in a language of the demo, in UTF-8, (subject name,
// label): Objects.txt holds them after the objects' labels, and the subject choice shows them
// beside the cursor as the inventory shows an object's.
std::vector<std::pair<std::string, std::string>> DemoSubjectLabels(const std::string& p_Language);
// The texts of dialogue 1, lines 1 and 2 (the demo's dialogue tables).
std::string DemoDialogueLine(int p_Line);

// The demo's three CD folders under the tree's root ("discs/cd1" .. "cd3", each holding its
// marker), joined with ':' as KELMORA_DISCS takes them.
std::string DemoDiscFolders(const std::string& p_Root);

// The objects whose presence in the hand the puzzle dispatcher tests on every frame: any name
// tables a frame of the game runs over must know them.
std::span<const char* const> PuzzleHandObjetNames();

// The registry file's text for a language and an install kind.
std::string DemoRegistryText(const std::string& p_Language, const std::string& p_Install);

} // namespace tools

// The demo's dialogue: its speakers, lines and subtitles, the voices of the lines and the clips
// shown behind the talking head.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {

// A voice at 22050 Hz built from the pattern, one letter per tenth of a second: 'v' voiced (a
// vowel's resonance beating at the voice's pitch under a slow swell; each run of voiced tenths
// its own vowel), 'h' hissing (noise), anything else silence. The same seed gives the same voice.
std::vector<std::int16_t> DemoVoice(const std::string& p_Pattern, std::uint32_t p_Seed);

// How long, in tenths of a second, a subtitle of the text (UTF-8) must show to be read: half a
// second, then fifteen characters a second, two seconds at least.
std::size_t DemoReadingTenths(const std::string& p_Utf8);

// How long, in tenths of a second, the subtitle of a board game's or the unicorn race's movie
// (67 to 70, 77) must show to be read in the language where it is longest; 0 for another number.
std::size_t DemoMovieSubtitleTenths(int p_Movie);

// The patterns of the voices of the closing dialogue and of the voice line, by voice name: each
// its own rhythm, said again until the voice lasts the reading time of its line's longest
// subtitle. The first line's speaks for half a second, then stays silent for half a second.
std::vector<std::pair<std::string, std::string>> DemoVoicePatterns();

// dial.txt of a language (fra, usa, ger; French for any other): every line's subtitle in that
// language, in the code page the demo's fonts read.
std::string DemoDialText(const std::string& p_Language);

// The dialogue that closes the demo and the voice line of its second view.
inline constexpr int kDemoDialogue = 1;
inline constexpr int kDemoVoiceDialogue = 2;
// The talking character: its table name, its head's mesh code and its panorama figure's name.
inline constexpr const char* kDemoSpeaker = "gardien";
inline constexpr const char* kDemoSpeakerMesh = "hh";

// A clip of the speaker's stand 1 through camera p_Camera, 640 x 480: a dim halo around where
// the head is drawn over a transparent ground (alpha runs), so that the panorama shows around
// it. The hero's clip (p_Camera 0) is transparent but for a thin frame at its edges.
std::vector<std::uint8_t> DemoDialogueClip(int p_Camera);

// "dialogue.script": at 40 ms a pass, the walk from view 1 through views 2 and 3 into view 4,
// where the guard's dialogue runs to its end, then the close box; with shots of the voice line,
// the guard, the hero's line and view 4 afterwards.
std::string DemoDialogueScriptText();

// The demo's dialogue tables as (path under Datas with slashes, bytes): info.txt, com.txt and
// dial.txt in the language's text directory.
std::vector<std::pair<std::string, std::string>> DemoDialogueTables(const std::string& p_Language);

// Every file of the demo's dialogue as (path under Datas with slashes, bytes): info.txt,
// com.txt, dial.txt in the language's text directory, the voices of every language of the tree
// (DemoTreeLanguages), the Isis tiles' among them, and, with p_Clips, the clips,
// for the first world ("hoggar") at the 512-texel panorama resolution.
std::vector<std::pair<std::string, std::string>> DemoDialogueFiles(const std::string& p_Language,
                                                                   bool p_Clips);

} // namespace tools

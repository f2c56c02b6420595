// Writers of the dialogue tables: info.txt (speakers), com.txt (lines) and dial.txt (subtitles).
// Lines end with CR LF, as the game's own files do.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tools {

// One speaker block of info.txt; fields left unset are not written.
struct PersoBlock {
    std::string name;
    std::string mesh;
    std::vector<std::string> idText;
    std::optional<float> smooth, stretch, globalWeight;
    std::vector<std::pair<int, float>> weights; // ([TabWeight]<index>, value)
    std::vector<float> focale1, focale2;
};
std::string WriteInfoText(const std::vector<PersoBlock>& p_Blocks);

// One com.txt line: "<dialogue> <line> <voice> <speaker> c<camera> h<morph> [stand<n>]".
struct ComLine {
    int dialogue = 0;
    int line = 0;
    std::string voice;
    std::string speaker;
    int camera = 0;
    int morph = 0;
    int stand = 0; // 0: no seventh word
};
std::string WriteComText(const std::vector<ComLine>& p_Lines);

// One dial.txt record: "#NEW <speaker> - <dialogue> <line> <text>".
struct DialRecord {
    std::string speaker;
    int dialogue = 0;
    int line = 0;
    std::string text;
};
std::string WriteDialText(const std::vector<DialRecord>& p_Records);

} // namespace tools

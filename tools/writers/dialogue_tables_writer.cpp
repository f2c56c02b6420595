// Writers of the dialogue tables.
#include "tools/writers/dialogue_tables_writer.h"

#include <sstream>

namespace tools {

namespace {
// Every line ends with CR LF, the heading lines included.
constexpr const char* kEnd = "\r\n";
}

// Each speaker is written as a [Perso] line, then its tab-indented entries, then [FinPerso]. A
// mesh is written only when it is not empty, and each optional value only when it is set.
std::string WriteInfoText(const std::vector<PersoBlock>& p_Blocks) {
    std::ostringstream out;
    out << "// Speakers" << kEnd;
    for (const PersoBlock& block : p_Blocks) {
        out << "[Perso] " << block.name << kEnd;
        if (!block.mesh.empty()) out << "\t[Mesh] " << block.mesh << kEnd;
        for (const std::string& id : block.idText)
            out << "\t[IdText] " << id << kEnd;
        if (block.smooth) out << "\t[Smooth] " << *block.smooth << kEnd;
        if (block.stretch) out << "\t[Stretch] " << *block.stretch << kEnd;
        if (block.globalWeight) out << "\t[GlobalWeight] " << *block.globalWeight << kEnd;
        for (const auto& [index, value] : block.weights)
            out << "\t[TabWeight]" << index << ' ' << value << kEnd;
        // [Focale1] comes before [Focale2]. Each list is written as a single line and is skipped
        // when empty.
        for (int list = 1; list <= 2; ++list) {
            const std::vector<float>& values = list == 1 ? block.focale1 : block.focale2;
            if (values.empty()) continue;
            out << "\t[Focale" << list << "]";
            for (float value : values)
                out << ' ' << value;
            out << kEnd;
        }
        out << "[FinPerso]" << kEnd;
    }
    return out.str();
}

std::string WriteComText(const std::vector<ComLine>& p_Lines) {
    std::ostringstream out;
    out << "// Dialogue lines" << kEnd;
    for (const ComLine& line : p_Lines) {
        out << line.dialogue << ' ' << line.line << ' ' << line.voice << ' ' << line.speaker << " c"
            << line.camera << " h" << line.morph;
        // A stand of 0 writes no seventh word.
        if (line.stand != 0) out << " stand" << line.stand;
        out << kEnd;
    }
    return out.str();
}

std::string WriteDialText(const std::vector<DialRecord>& p_Records) {
    std::ostringstream out;
    out << "// Subtitles" << kEnd;
    for (const DialRecord& record : p_Records)
        out << "#NEW " << record.speaker << " - " << record.dialogue << ' ' << record.line << ' '
            << record.text << kEnd;
    return out.str();
}

} // namespace tools

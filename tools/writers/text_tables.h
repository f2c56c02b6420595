// Writers of the kernel's text files: the configuration file, Errors.txt, messages.txt and
// Objects.txt.
// Lines end with CR LF, as the game's own files do.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tools {

// A configuration file, line by line in the order given.
class ConfigFileWriter {
public:
    // "Key = value" ("Resolution", "1024 768" gives "Resolution = 1024 768").
    ConfigFileWriter& Set(const std::string& p_Key, const std::string& p_Value);
    // "Time a b c d e": the play times of the five game slots.
    ConfigFileWriter& Time(const std::vector<int>& p_Seconds);
    // A "//" comment line.
    ConfigFileWriter& Comment(const std::string& p_Text);
    // Any line as it stands (fixtures of malformed input).
    ConfigFileWriter& Line(const std::string& p_Text);
    const std::string& Text() const { return m_Text; }

private:
    std::string m_Text;
};

// Errors.txt: "#NEW <code> <text>" for each entry, after an optional comment header.
std::string WriteErrorsText(const std::vector<std::pair<int, std::string>>& p_Entries,
                            const std::string& p_Header = "Error texts");

// The numbered error texts the kernel raises, in French as the game's own messages are.
std::vector<std::pair<int, std::string>> DefaultErrorTexts();

// messages.txt: one line per message.
std::string WriteMessagesText(const std::vector<std::string>& p_Lines);

// Objects.txt: "#NEW <object name> <label>" for each (name, label), after a comment header.
// The labels are written as given: a data file holds the bytes of its language's code page
// (ToCodePage1252).
std::string WriteObjectsText(const std::vector<std::pair<std::string, std::string>>& p_Labels,
                             const std::string& p_Header = "Object labels");

// UTF-8 text as the bytes of Windows code page 1252, the code page of the ANSI character set
// the demo's fonts use for its languages. Throws std::invalid_argument for text that is not
// UTF-8 or holds a character the code page lacks.
std::string ToCodePage1252(const std::string& p_Utf8);

} // namespace tools

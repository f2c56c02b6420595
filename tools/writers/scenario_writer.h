// Writers of the scenario's text files: the name tables "defnames.con" and the chapter files
// "chapiNNN.con". Lines end with CR LF, as the game's readers expect.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace tools {

// The six header markers of defnames.con, by section number (characters, objects, subjects,
// variables, click zones, end of file).
extern const char* const DefNamesSectionMarkers[6];

// Builds a defnames.con text line by line.
class DefNamesWriter {
public:
    // The header line of a section 0..4 (5 is written by End).
    DefNamesWriter& Section(int p_Section);
    // A name line: the name, then each parameter after a comma.
    DefNamesWriter& Name(std::string_view p_Name, std::initializer_list<std::string_view> p_Params = {});
    DefNamesWriter& Comment(std::string_view p_Text);
    DefNamesWriter& Blank();
    // Any line as it stands (for malformed files).
    DefNamesWriter& Line(std::string_view p_Line);
    // "#END_OF_FILE#" and the empty line that must follow it.
    DefNamesWriter& End();
    const std::string& Text() const { return m_Text; }

private:
    std::string m_Text;
};

// Builds a chapter text line by line.
class ChapterWriter {
public:
    ChapterWriter& Init();    // "/INIT"
    ChapterWriter& FinInit(); // "/FININIT"
    ChapterWriter& Label(int p_Label);
    // "/con" and its conditions, for example "(CLICZONE=PORTE)&(FLAG3=1)".
    ChapterWriter& Con(std::string_view p_Conditions);
    // "/set" and its command, for example "(PlaySound=110)".
    ChapterWriter& Set(std::string_view p_Command);
    ChapterWriter& Go(int p_Label);
    // "/Tim1" or "/Tim2" and its conditions.
    ChapterWriter& Timer(int p_Block, std::string_view p_Conditions);
    ChapterWriter& Comment(std::string_view p_Text); // "#" and the text
    ChapterWriter& Line(std::string_view p_Line);
    const std::string& Text() const { return m_Text; }

private:
    std::string m_Text;
};

// "chapi%03d.con".
std::string ChapterFileName(int p_Chapter);

// The names the interpreter looks up in #VARIABLES# whatever the script runs: every command
// keyword (a command on any variable compares it with each of them) and the variables of its
// frame, events and conditions. A defnames.con the game reads must declare them all.
std::span<const char* const> InterpreterVariableNames();

} // namespace tools

// Writers of defnames.con and of chapter files.
#include "tools/writers/scenario_writer.h"

#include <cstdio>

namespace tools {

// Section indexes this table directly by its argument, so the section number must lie in 0..5. End
// writes entry 5.
const char* const DefNamesSectionMarkers[6] = {"#PERSONNAGES#", "#OBJETS#",     "#SUJETS#",
                                               "#VARIABLES#",   "#ZONES_CLIC#", "#END_OF_FILE#"};

namespace {

// Every line, the last included, ends in CR LF. A blank line is just "\r\n".
void AppendLine(std::string& p_Text, std::string_view p_Line) {
    p_Text.append(p_Line);
    p_Text.append("\r\n");
}

// A marker followed by a decimal number ("/7", "/go7", "/Tim1").
std::string Marker(const char* p_Marker, int p_Number) {
    std::string text(p_Marker);
    text += std::to_string(p_Number);
    return text;
}

} // namespace

DefNamesWriter& DefNamesWriter::Section(int p_Section) {
    AppendLine(m_Text, DefNamesSectionMarkers[p_Section]);
    return *this;
}

// Name("DOOR", {"1", "2"}) gives "DOOR,1,2". With no parameters the line is the bare name. An
// empty parameter leaves an empty field, as in "A,,B".
DefNamesWriter& DefNamesWriter::Name(std::string_view p_Name,
                                     std::initializer_list<std::string_view> p_Params) {
    std::string line(p_Name);
    for (std::string_view param : p_Params)
        (line += ',') += param;
    AppendLine(m_Text, line);
    return *this;
}

// Comments here start with "// "; ChapterWriter uses "#" instead.
DefNamesWriter& DefNamesWriter::Comment(std::string_view p_Text) {
    AppendLine(m_Text, std::string("// ").append(p_Text));
    return *this;
}

DefNamesWriter& DefNamesWriter::Blank() {
    AppendLine(m_Text, "");
    return *this;
}

DefNamesWriter& DefNamesWriter::Line(std::string_view p_Line) {
    AppendLine(m_Text, p_Line);
    return *this;
}

// Leaves the text ending in "#END_OF_FILE#\r\n\r\n".
DefNamesWriter& DefNamesWriter::End() {
    AppendLine(m_Text, DefNamesSectionMarkers[5]);
    AppendLine(m_Text, "");
    return *this;
}

// All chapter methods go through Line, so they share the CR LF ending and return the writer for
// chaining.
ChapterWriter& ChapterWriter::Init() {
    return Line("/INIT");
}
ChapterWriter& ChapterWriter::FinInit() {
    return Line("/FININIT");
}
// Label(12) gives "/12". A negative number keeps its minus sign, as in "/-3".
ChapterWriter& ChapterWriter::Label(int p_Label) {
    return Line(Marker("/", p_Label));
}
ChapterWriter& ChapterWriter::Con(std::string_view p_Conditions) {
    return Line(std::string("/con").append(p_Conditions));
}
ChapterWriter& ChapterWriter::Set(std::string_view p_Command) {
    return Line(std::string("/set").append(p_Command));
}
ChapterWriter& ChapterWriter::Go(int p_Label) {
    return Line(Marker("/go", p_Label));
}

// The conditions follow the block number with no separator: Timer(1, "(X=1)") gives "/Tim1(X=1)".
ChapterWriter& ChapterWriter::Timer(int p_Block, std::string_view p_Conditions) {
    return Line(Marker("/Tim", p_Block).append(p_Conditions));
}

ChapterWriter& ChapterWriter::Comment(std::string_view p_Text) {
    return Line(std::string("#").append(p_Text));
}

ChapterWriter& ChapterWriter::Line(std::string_view p_Line) {
    AppendLine(m_Text, p_Line);
    return *this;
}

// The number is zero-padded to three digits: 7 gives "chapi007.con". Larger numbers simply grow,
// so 1234 gives "chapi1234.con", which still fits the 32-byte buffer.
std::string ChapterFileName(int p_Chapter) {
    char name[32];
    std::snprintf(name, sizeof name, "chapi%03d.con", p_Chapter);
    return name;
}

namespace {

// A static array, so the span returned below stays valid for the whole run.
const char* const InterpreterNames[] = {
    "CHANGEWAM", "CINEMA", "ANGLEMONS", "ANGLEDAME", "ANGLEWARPX", "ANGLEWARPY", "AngleWarpXNow",
    "AngleWarpYNow", "LIMITEANGLEWARPX", "LIMITEANGLEWARPY", "SACADOS", "PERSOJOUEUR", "CHAPTER", "VUE",
    "LOADVUEMONDE", "NEXTVUE", "DISABLE", "ENABLESUJ", "DISABLESUJ", "KILLSUJ", "CLEARSUJ", "DIAL", "SUJET",
    "PLAYSOUND", "PLAYVOICE", "STOPSOUND", "LOADMUSIK", "DELMUSIK", "STARTMUSIK", "STOPMUSIK",
    "INITRECALAGE", "DISPLAY", "WAITFORRECALAGE", "DEPOSEOBJ", "HIDEPERSO", "SHOWPERSO", "HIDEOBJET",
    "SHOWOBJET", "LOADANIM", "PLAYANIMP", "PLAYCUTANIMP", "PLAYANIMO", "PLAYCUTANIMO", "CONTINUEANIM",
    "STOPANIM", "GOTOFRAMEPERSO", "UNANIMATE", "ANIMATE", "WAITFORFLAG", "WAITFORFINANIMP",
    "WAITFORFINANIMO", "GOTOFRAMEOBJET", "ANIM_THE_FRAME", "ADDFRAMEPERSO", "ADDFRAMEOBJET",
    "SUPFRAMEPERSO", "SUPFRAMEOBJET", "EXIT", "OBJETENMAIN", "SAVE", "LOAD", "MONDE", "CHANGECD", "FLAG",
    "CLICZONE", "CLICPERSO", "CLICOBJET", "ARRIVEEVUE", "DEPARTVUE", "ABORTDEPART", "LASTVUE",
    "NextWarpInvalide", "TIME1", "TIME2", "TESTTIME1", "TESTTIME2", "RANDOM", "TestSpecialEvent",
    "SpecialEventDone", "GAMEOVER", "PSYCHOMOVE", "FLAGRECALAGE", "NUMFRAMEOBJET", "NUMFRAMEPERSO"};

} // namespace

// The span's length comes from the array itself, so adding a name here needs no other change.
std::span<const char* const> InterpreterVariableNames() { return InterpreterNames; }

} // namespace tools

// Writer of font.txt.
#include "tools/writers/font_txt_writer.h"

#include <stdexcept>

namespace {

// Any empty field, or one holding a blank, tab, line end, parenthesis, comma or semicolon, throws
// before anything is written.
void CheckField(const std::string& p_Field) {
    if (p_Field.empty() || p_Field.find_first_of(" \t\r\n(),;") != std::string::npos)
        throw std::invalid_argument("font.txt field is not one token: \"" + p_Field + "\"");
}

} // namespace

std::string WriteFontTxt(const std::vector<FontTxtEntry>& p_Entries) {
    std::string text;
    for (const FontTxtEntry& entry : p_Entries) {
        // The four string fields are checked for each entry. An entry that fails throws partway
        // through, and no text is returned.
        for (const std::string* field : {&entry.m_Key, &entry.m_Face, &entry.m_Weight, &entry.m_CharSet})
            CheckField(*field);
        // The seven fields are joined by single blanks. The integers are written in decimal and
        // the italic flag as true or false.
        text += entry.m_Key + " " + entry.m_Face + " " + std::to_string(entry.m_Height) + " " +
                std::to_string(entry.m_Width) + " " + entry.m_Weight + " " +
                (entry.m_Italic ? "true" : "false") + " " + entry.m_CharSet + "\r\n";
    }
    return text;
}

std::vector<FontTxtEntry> DemoFontTxtEntries() {
    // Five entries, all in the same face. The negative heights give em sizes from 14 to 28.
    return {
        {"KelFont_Default", "DejaVuSans", -18, 0, "FW_NORMAL", false, "ANSI_CHARSET"},
        {"KelFont_Special", "DejaVuSans", -18, 0, "FW_BOLD", false, "ANSI_CHARSET"},
        {"KelFont_Bulle", "DejaVuSans", -14, 0, "FW_NORMAL", false, "ANSI_CHARSET"},
        {"KelFont_Titre", "DejaVuSans", -28, 0, "FW_BOLD", false, "ANSI_CHARSET"},
        {"KelFont_Credit", "DejaVuSans", -16, 0, "FW_NORMAL", true, "ANSI_CHARSET"},
    };
}

// Writer of font.txt: one font a line, seven blank-separated fields.
#pragma once

#include <string>
#include <vector>

struct FontTxtEntry {
    std::string m_Key;
    std::string m_Face; // one token: the family without its blanks ("DejaVuSans") is matched too
    int m_Height = -16; // negative: the em size; positive: the cell height
    int m_Width = 0;
    std::string m_Weight = "FW_NORMAL";
    bool m_Italic = false;
    std::string m_CharSet = "ANSI_CHARSET";
};

// The file's text, lines ended by CR LF. A field that is empty or holds a separator (blank,
// tab, line end, parenthesis, comma, semicolon) throws std::invalid_argument: it would not
// read back as one field.
std::string WriteFontTxt(const std::vector<FontTxtEntry>& p_Entries);

// The five fonts the game asks for, all in the demo's font (DejaVu Sans as Kelmora.ttf).
std::vector<FontTxtEntry> DemoFontTxtEntries();

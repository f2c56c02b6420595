// Writers of the configuration file, Errors.txt and messages.txt.
#include "tools/writers/text_tables.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>

namespace tools {

// Builds the line and hands it to Line, which adds the CR LF and returns this writer, so calls can
// be chained.
ConfigFileWriter& ConfigFileWriter::Set(const std::string& p_Key, const std::string& p_Value) {
    return Line(p_Key + " = " + p_Value);
}

ConfigFileWriter& ConfigFileWriter::Time(const std::vector<int>& p_Seconds) {
    // Each value is preceded by one space, so {10, 20} gives "Time 10 20" and an empty vector
    // gives just "Time".
    std::string line = "Time";
    for (int value : p_Seconds) {
        line += ' ';
        line += std::to_string(value);
    }
    return Line(line);
}

ConfigFileWriter& ConfigFileWriter::Comment(const std::string& p_Text) {
    return Line("// " + p_Text);
}

ConfigFileWriter& ConfigFileWriter::Line(const std::string& p_Text) {
    // Every line gets CR LF, the last included, and lines are kept in the order of the calls.
    m_Text += p_Text + "\r\n";
    return *this;
}

std::string WriteErrorsText(const std::vector<std::pair<int, std::string>>& p_Entries,
                            const std::string& p_Header) {
    std::string text;
    // An empty header writes neither the comment line nor the blank line after it, so the file
    // starts with the first "#NEW" line.
    if (!p_Header.empty()) text += "// " + p_Header + "\r\n\r\n";
    for (const auto& [code, message] : p_Entries)
        text += "#NEW " + std::to_string(code) + " " + message + "\r\n";
    return text;
}

std::vector<std::pair<int, std::string>> DefaultErrorTexts() {
    // The codes are listed in ascending order with no entry for 4, so callers must look texts up
    // by code, not by position.
    return {
        {1, "Erreur d'initialisation des sprites ou des films."},
        {2, "Erreur d'initialisation du son."},
        {3, "Version de la librairie de films incorrecte."},
        {5, "DirectX 6 ou plus est necessaire."},
        {6, "Erreur de lecture de fichier."},
        {7, "Erreur d'ecriture de fichier."},
        {8, "Fichier de donnees manquant ou incorrect."},
        {9, "Donnees incoherentes."},
        {10, "Erreur de copie DirectDraw."},
        {11, "Table de noms pleine ou nom incorrect."},
        {12, "Memoire pleine."},
    };
}

std::string WriteMessagesText(const std::vector<std::string>& p_Lines) {
    std::string text;
    // Each message line, the last included, ends with CR LF; no lines give an empty string.
    for (const std::string& line : p_Lines)
        text += line + "\r\n";
    return text;
}

std::string WriteObjectsText(const std::vector<std::pair<std::string, std::string>>& p_Labels,
                             const std::string& p_Header) {
    // Unlike WriteErrorsText, the header comment and blank line are written even when the header
    // is empty.
    std::string text = "// " + p_Header + "\r\n\r\n";
    for (const auto& [name, label] : p_Labels)
        text += "#NEW " + name + " " + label + "\r\n";
    return text;
}

namespace {

// The characters of code page 1252's bytes 0x80 to 0x9F (0 where the byte has none); the bytes
// 0xA0 to 0xFF are the Latin-1 characters of the same number.
constexpr char32_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

std::string ToCodePage1252(const std::string& p_Utf8) {
    std::string out;
    for (std::size_t i = 0; i < p_Utf8.size();) {
        const auto lead = static_cast<unsigned char>(p_Utf8[i]);
        // The lead byte's high bits give the sequence length: 110xxxxx is 2, 1110xxxx is 3,
        // 11110xxx is 4; a continuation byte or 0xF8 and above gives 0 and is rejected.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                           : (lead >> 3) == 0x1E  ? 4
                                                                  : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > p_Utf8.size())
            throw std::invalid_argument("not UTF-8: " + p_Utf8);
        // The lead byte's payload bits are kept: the mask is 0x1F for length 2, 0x0F for 3 and
        // 0x07 for 4; e.g. "é" as C3 A9 starts with 0x03 and becomes 0x03 << 6 | 0x29 = 0xE9.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(p_Utf8[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) throw std::invalid_argument("not UTF-8: " + p_Utf8);
            code = code << 6 | (next & 0x3F);
        }
        i += static_cast<std::size_t>(length);
        // ASCII and 0xA0 to 0xFF map to the byte of the same number. Since 0 is handled here, the
        // table's 0 entries never match a lookup below.
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            out += static_cast<char>(code);
            continue;
        }
        const auto* high = std::find(std::begin(Cp1252High), std::end(Cp1252High), code);
        if (high == std::end(Cp1252High))
            throw std::invalid_argument("a character code page 1252 lacks: " + p_Utf8);
        // A character at position k of the table becomes byte 0x80 + k.
        out += static_cast<char>(0x80 + (high - std::begin(Cp1252High)));
    }
    return out;
}

} // namespace tools

// Character classes and the number reader shared by the parsers of the scenario's texts (the
// name tables, the chapter walks and the condition lines).
#pragma once

#include <cstdint>
#include <string_view>

namespace scenario_text {

// Letters, digits and '_': the characters of a name.
inline bool IsNameChar(char p_Char) {
    return (p_Char >= 'A' && p_Char <= 'Z') || (p_Char >= 'a' && p_Char <= 'z') ||
           (p_Char >= '0' && p_Char <= '9') || p_Char == '_';
}
inline bool IsDigit(char p_Char) {
    return p_Char >= '0' && p_Char <= '9';
}
inline bool IsBlank(char p_Char) {
    return p_Char == ' ' || p_Char == '\t';
}
inline bool IsLineEnd(char p_Char) {
    return p_Char == '\r' || p_Char == '\n' || p_Char == 0;
}
inline char ToUpper(char p_Char) {
    return p_Char >= 'a' && p_Char <= 'z' ? char(p_Char - 'a' + 'A') : p_Char;
}

// The decimal number at p_Text as atoi reads it (blanks and tabs, one sign, digits), saturated
// to the 32-bit range. Line ends are not skipped, so a reading never runs onto the next line;
// it stops at a zero byte, or at p_End when given.
std::int32_t ReadInt(const char* p_Text, const char* p_End = nullptr);

// The line at p_Pos of a text that ends at p_End, as the scenario's parsers split their texts:
// it runs to the first CR, LF or zero byte. p_Next, when given, is set where the next line
// starts: past the line's CR, LF or CR LF, but never past a zero byte, which ends the text.
std::string_view LineAt(const char* p_Pos, const char* p_End, const char** p_Next = nullptr);

// p_Text starts with the zero-terminated p_Prefix (compared with case, or without when
// p_IgnoreCase); never reads past a zero byte of p_Text or past p_End when given.
inline bool StartsWith(const char* p_Text, const char* p_Prefix, const char* p_End = nullptr,
                       bool p_IgnoreCase = false) {
    for (; *p_Prefix != 0; ++p_Text, ++p_Prefix) {
        if (p_End != nullptr && p_Text >= p_End) return false;
        const char c = *p_Text;
        if (c == 0 || (p_IgnoreCase ? ToUpper(c) != ToUpper(*p_Prefix) : c != *p_Prefix)) return false;
    }
    return true;
}

} // namespace scenario_text

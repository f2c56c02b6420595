// CString: value operations, numeric conversions and the read-cursor tokenizer.
#include "framework/cstring.h"

#include "framework/linecursor.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

bool IsDigit(char p_Char) {
    return p_Char >= '0' && p_Char <= '9';
}
bool IsLetter(char p_Char) {
    return (p_Char >= 'a' && p_Char <= 'z') || (p_Char >= 'A' && p_Char <= 'Z');
}
// White space as the C library's isspace sees it in the "C" locale.
bool IsCSpace(char p_Char) {
    return p_Char == ' ' || (p_Char >= '\t' && p_Char <= '\r');
}
bool IsHexDigit(char p_Char) {
    return IsDigit(p_Char) || (p_Char >= 'a' && p_Char <= 'f') || (p_Char >= 'A' && p_Char <= 'F');
}

// Decides whether a number that std::from_chars found out of range overflows (true) or
// underflows (false): where its first significant digit stands against the point, plus its
// exponent, gives its order of magnitude.
bool Overflows(const char* p_First, const char* p_Last, bool p_Hex) {
    // magnitude counts integer digits from the first significant one, or minus one for each zero
    // between the point and the first significant digit. For example "123.4e5" gives 3 + 5 = 8, an
    // overflow, and "0.001e-400" gives -2 - 400 = -402, an underflow; "0.5" gives 0, which counts
    // as underflow.
    long magnitude = 0;
    bool point = false, significant = false;
    const char* p = p_First;
    for (; p < p_Last; ++p) {
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        if (!(p_Hex ? IsHexDigit(*p) : IsDigit(*p))) break;
        if (*p != '0') significant = true;
        if (!point && significant) {
            ++magnitude;
        } else if (point && !significant) {
            --magnitude;
        }
    }
    // Each hex digit stands for four binary places, so the count is scaled to match the binary
    // exponent after 'p'.
    if (p_Hex) magnitude *= 4; // hex digits against a binary exponent
    if (p < p_Last && (*p == (p_Hex ? 'p' : 'e') || *p == (p_Hex ? 'P' : 'E'))) {
        ++p;
        bool negative = false;
        if (p < p_Last && (*p == '+' || *p == '-')) negative = *p++ == '-';
        long exponent = 0;
        for (; p < p_Last && IsDigit(*p); ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 100000000L);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

} // namespace

CString CString::FromInt32(std::int32_t p_Value) {
    return CString(std::to_string(p_Value));
}

bool CString::Equal(const char* p_Left, const char* p_Right) {
    return std::strcmp(p_Left, p_Right) == 0;
}

int CString::CopyTo(char* p_Buffer, std::size_t p_Size) const {
    // A zero-sized buffer is left untouched. Otherwise strlen stops at the first embedded zero and
    // the copy is cut to leave room for the terminator: "abcdef" into 4 bytes writes "abc" plus a
    // zero and returns 4.
    if (p_Size == 0) return 0;
    std::size_t length = std::min(std::strlen(c_str()), p_Size - 1);
    std::memcpy(p_Buffer, c_str(), length);
    p_Buffer[length] = '\0';
    return static_cast<int>(length + 1);
}

int CString::ToInt() const {
    const char* p = c_str();
    while (IsCSpace(*p))
        ++p;
    bool negative = false;
    // Only one sign is taken; text without digits after it yields 0.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Accumulate towards the negative side, which holds INT_MIN.
    long long value = 0;
    for (; IsDigit(*p); ++p) {
        value = value * 10 - (*p - '0');
        // The first digit that pushes past INT_MIN saturates at once and the remaining digits are
        // ignored; one check serves both signs because the value is always built negative.
        if (value < INT_MIN) {
            return negative ? INT_MIN : INT_MAX;
        }
    }
    // For a positive number the negated value must fit: "2147483648" accumulates to -2147483648,
    // below -INT_MAX, so it saturates to INT_MAX, while "-2147483648" returns INT_MIN exactly.
    if (!negative) return value < -INT_MAX ? INT_MAX : static_cast<int>(-value);
    return static_cast<int>(value);
}

double CString::ToFloat() const {
    const char* p = c_str();
    // The end is taken from the whole text; from_chars stops at the first character it cannot use,
    // so trailing text is ignored as atof does.
    const char* end = p + std::strlen(p);
    while (IsCSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p == '+' || *p == '-') return 0.0; // from_chars would take a second sign
    double value = 0.0;
    std::chars_format format = std::chars_format::general;
    bool hex = false;
    // from_chars in hex format takes no "0x" prefix, so it is stepped over here, but only when a
    // hex digit (or a point and one) follows; "0x" alone parses as 0 with the scan stopping at
    // 'x'.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        (IsHexDigit(p[2]) || (p[2] == '.' && IsHexDigit(p[3])))) {
        p += 2;
        format = std::chars_format::hex;
        hex = true;
    }
    std::from_chars_result result = std::from_chars(p, end, value, format);
    if (result.ec == std::errc::result_out_of_range) {
        // On out of range from_chars leaves value unchanged, so the magnitude of the text decides
        // between HUGE_VAL and 0; the sign is applied afterwards, so "-1e999" gives -HUGE_VAL.
        value = Overflows(p, end, hex) ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

char& CString::operator[](int p_Index) {
    if (m_Text.empty()) {
        // Callers only read it; whatever they write is forgotten at the next call.
        static char s_Scratch;
        s_Scratch = '\0';
        return s_Scratch;
    }
    if (p_Index < 0) return m_Text.front();
    if (static_cast<std::size_t>(p_Index) >= m_Text.size()) return m_Text.back();
    return m_Text[static_cast<std::size_t>(p_Index)];
}

char CString::operator[](int p_Index) const {
    if (m_Text.empty()) return '\0';
    if (p_Index < 0) return m_Text.front();
    if (static_cast<std::size_t>(p_Index) >= m_Text.size()) return m_Text.back();
    return m_Text[static_cast<std::size_t>(p_Index)];
}

void CString::SetLength(int p_Length) {
    // A negative length empties the text; the cursor is pulled back first so it never points past
    // the end, and growing pads with zero bytes.
    std::size_t length = p_Length < 0 ? 0 : static_cast<std::size_t>(p_Length);
    if (m_Cursor > length) m_Cursor = static_cast<std::uint32_t>(length);
    m_Text.resize(length, '\0');
}

void CString::Erase(int p_Position, unsigned p_Count) {
    // A position outside the text erases nothing; std::string::erase cuts p_Count to the
    // characters that remain.
    if (p_Position >= 0 && static_cast<std::size_t>(p_Position) < m_Text.size()) {
        m_Text.erase(static_cast<std::size_t>(p_Position), p_Count);
    }
    // The cursor lands on the last character, not at the end; kept as the readers expect it.
    if (m_Text.empty()) {
        m_Cursor = 0;
    } else if (m_Cursor >= m_Text.size()) {
        m_Cursor = static_cast<std::uint32_t>(m_Text.size() - 1);
    }
}

CString& CString::ToLower() {
    for (char& c : m_Text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return *this;
}

CString& CString::ToUpper() {
    for (char& c : m_Text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return *this;
}

CString CString::Mid(int p_Start, int p_Count) const {
    // The sum is formed in long long so a large p_Start plus p_Count cannot wrap; "hello".Mid(3,
    // 3) asks for 6 > 5 bytes and gives an empty string.
    if (p_Start < 0 || p_Count <= 0 ||
        static_cast<long long>(p_Start) + p_Count > static_cast<long long>(m_Text.size())) {
        return CString();
    }
    return CString(m_Text.substr(static_cast<std::size_t>(p_Start), static_cast<std::size_t>(p_Count)));
}

int CString::FindOneOf(const CString& p_Set, int p_Start) const {
    if (p_Set.IsEmpty()) return -1;
    // A negative p_Start becomes a huge unsigned index, so the loop does not run.
    for (std::size_t i = static_cast<unsigned>(p_Start); i < m_Text.size(); ++i) {
        if (p_Set.m_Text.find(m_Text[i]) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
}

int CString::ReverseFindOneOf(const CString& p_Set, int p_Start) const {
    if (p_Set.IsEmpty() || m_Text.empty()) return -1;
    // A negative p_Start becomes a huge unsigned value that min turns into the last index; the
    // test for zero comes before the decrement so the unsigned index never wraps.
    std::size_t i = std::min<std::size_t>(static_cast<unsigned>(p_Start), m_Text.size() - 1);
    for (;; --i) {
        if (p_Set.m_Text.find(m_Text[i]) != std::string::npos) return static_cast<int>(i);
        if (i == 0) return -1;
    }
}

template <class Keep> CString CString::Filter(Keep p_Keep) const {
    std::string out;
    out.reserve(m_Text.size());
    for (char c : m_Text) {
        if (p_Keep(c)) out += c;
    }
    return CString(out);
}

CString CString::WithoutDigits() const {
    return Filter([](char c) { return !IsDigit(c); });
}
CString CString::WithoutLetters() const {
    return Filter([](char c) { return !IsLetter(c); });
}
CString CString::DigitsOnly() const {
    return Filter(IsDigit);
}
CString CString::LettersOnly() const {
    return Filter(IsLetter);
}

bool CString::IsSeparator(char p_Char) {
    switch (p_Char) {
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '(':
    case ')':
    case ',':
    case ';':
        return true;
    default:
        return false;
    }
}

void CString::SkipSeparators() {
    while (!EndOfText() && IsSeparator(m_Text[m_Cursor]))
        ++m_Cursor;
}

std::string CString::NextToken() {
    SkipSeparators();
    std::string token;
    while (!EndOfText()) {
        // The cursor moves past the separator before the break, so the separator that ends a token
        // is consumed. For "(12, 5)" the first call skips '(' and returns "12" eating ',', the
        // next skips ' ' and returns "5" eating ')'.
        char c = m_Text[m_Cursor++];
        if (IsSeparator(c)) break;
        token += c;
    }
    return token;
}

CString& CString::operator>>(CString& p_Out) {
    p_Out = CString(NextToken());
    return *this;
}

CString& CString::operator>>(int& p_Out) {
    p_Out = CString(NextToken()).ToInt();
    return *this;
}

CString& CString::operator>>(float& p_Out) {
    double value = CString(NextToken()).ToFloat();
    // Narrowing rounds to nearest as the processor does: from the midpoint between the largest
    // float and 2^128 on the result is infinity, below it the largest float ("3.4028235e38").
    if (std::isfinite(value) && std::fabs(value) >= 0x1.ffffffp+127) {
        value = std::copysign(HUGE_VAL, value);
    }
    p_Out = static_cast<float>(value);
    return *this;
}

void CString::SkipToken() {
    SkipSeparators();
    // The cursor stays on the ending separator, which the next SkipSeparators passes over.
    while (!EndOfText() && !IsSeparator(m_Text[m_Cursor]))
        ++m_Cursor;
}

void CString::ReadLine(CString& p_Out) {
    SkipSeparators();
    std::string_view line;
    // The start is clamped so substr is never asked for a position past the size, which would
    // throw.
    CLineCursor(std::string_view(m_Text).substr(std::min<std::size_t>(m_Cursor, m_Text.size())),
                CLineCursor::Ends::LoneCr)
        .Next(line);
    // Only the CR or LF that ends the line is taken: the LF of a CR LF is left to the next read.
    m_Cursor += static_cast<std::uint32_t>(line.size());
    if (!EndOfText()) ++m_Cursor;
    p_Out = CString(std::string(line));
}

CString CString::ReadLine() {
    CString line;
    ReadLine(line);
    return line;
}

void CString::GetLine(CString& p_Out) {
    std::string line;
    // Only LF is skipped here, not the other separators ReadLine skips.
    while (!EndOfText() && m_Text[m_Cursor] == '\n')
        ++m_Cursor;
    while (!EndOfText()) {
        char c = m_Text[m_Cursor++];
        // The byte after a CR replaces it: "a\r\nb" yields "a" and leaves the cursor on 'b', while
        // "a\rb" yields "ab"; a CR at the end of text just ends the line.
        if (c == '\r') {
            if (EndOfText()) break;
            c = m_Text[m_Cursor++];
        }
        if (c == '\n') break;
        line += c;
    }
    p_Out = CString(line);
}

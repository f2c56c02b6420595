// CString: the program's text class, a byte string with a read cursor that the text-file
// readers use to parse a whole loaded file in place, token by token or line by line.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>

class CString {
public:
    CString() = default;
    CString(const std::string& p_Text) : m_Text(p_Text) {}
    CString(const char* p_Text) : m_Text(p_Text) {} // p_Text must not be null
    // The signed decimal text of the value taken as a 32-bit signed number.
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) explicit CString(T p_Value)
        : CString(FromInt32(static_cast<std::int32_t>(p_Value))) {}

    CString(const CString&) = default; // the read cursor is copied too
    CString& operator=(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(CString&&) noexcept = default;

    // Byte-wise unsigned order; the shorter string first when one is a prefix of the other.
    bool operator<(const CString& p_Other) const { return m_Text.compare(p_Other.m_Text) < 0; }
    // Compares as zero-terminated texts: bytes after an embedded zero are ignored.
    bool operator==(const CString& p_Other) const { return Equal(c_str(), p_Other.c_str()); }
    bool operator==(const char* p_Other) const { return Equal(c_str(), p_Other); }
    // True when the lengths or any byte differ, embedded zeros included (not the negation of ==).
    bool operator!=(const CString& p_Other) const { return m_Text != p_Other.m_Text; }
    bool operator!=(const char* p_Other) const { return m_Text != p_Other; }
    friend bool operator!=(const char* p_Left, const CString& p_Right) { return p_Right != p_Left; }

    CString operator+(const CString& p_Other) const { return CString(m_Text + p_Other.m_Text); }
    CString operator+(const char* p_Other) const { return CString(m_Text + p_Other); }
    CString operator+(char p_Char) const { return CString(m_Text + p_Char); }
    friend CString operator+(const char* p_Left, const CString& p_Right) {
        return CString(p_Left + p_Right.m_Text);
    }
    CString& operator+=(char p_Char) {
        m_Text += p_Char;
        return *this;
    }

    int Length() const { return static_cast<int>(m_Text.size()); }
    bool IsEmpty() const { return m_Text.empty(); }
    const char* c_str() const { return m_Text.c_str(); }

    // Copies the text up to and including its first zero byte, cut to fit p_Size bytes (always
    // zero-terminated when p_Size > 0). Returns the number of bytes written, the zero included.
    int CopyTo(char* p_Buffer, std::size_t p_Size) const;
    template <std::size_t N> int CopyTo(char (&p_Buffer)[N]) const { return CopyTo(p_Buffer, N); }

    // atoi and atof of the text, independent of the process locale; ToInt saturates at the
    // limits of int instead of wrapping.
    int ToInt() const;
    double ToFloat() const;

    // An index past the end gives the last character, a negative one the first. On an empty
    // string the reference is to a scratch byte that holds zero again at each call.
    char& operator[](int p_Index);
    char operator[](int p_Index) const;

    void SetLength(int p_Length);
    void Erase(int p_Position, unsigned p_Count);
    CString& ToLower();
    CString& ToUpper();

    // Empty unless p_Start >= 0, p_Count > 0 and p_Start + p_Count <= Length (never clamped).
    CString Mid(int p_Start, int p_Count) const;
    // -1 when the set is empty, p_Start (unsigned) is at or past the end, or nothing matches.
    int FindOneOf(const CString& p_Set, int p_Start) const;
    // Scans back from min(p_Start as unsigned, Length - 1); -1 when nothing matches.
    int ReverseFindOneOf(const CString& p_Set, int p_Start) const;
    CString WithoutDigits() const;
    CString WithoutLetters() const;
    CString DigitsOnly() const;
    CString LettersOnly() const;

    // Tokenizer over the read cursor. Separators: TAB, LF, CR, blank, '(', ')', ',', ';'.
    static bool IsSeparator(char p_Char);
    bool EndOfText() const { return m_Cursor >= m_Text.size(); }
    // Skips separators, returns the token and consumes the separator that ends it.
    std::string NextToken();
    CString& operator>>(CString& p_Out);
    CString& operator>>(int& p_Out);
    CString& operator>>(float& p_Out);
    // Skips separators and one token, leaving the cursor on the separator that ends it.
    void SkipToken();
    // Next non-empty line: separators skipped first, then up to CR or LF (consumed).
    void ReadLine(CString& p_Out);
    CString ReadLine();
    // Next line: LFs skipped first; a CR takes the following byte in its place.
    void GetLine(CString& p_Out);

private:
    static CString FromInt32(std::int32_t p_Value);
    static bool Equal(const char* p_Left, const char* p_Right);
    void SkipSeparators();
    template <class Keep> CString Filter(Keep p_Keep) const;

    std::string m_Text;
    std::uint32_t m_Cursor = 0;
};

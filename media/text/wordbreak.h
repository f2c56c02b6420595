// Word-break rules: where a line that does not fit may be cut.
#pragma once

#include "media/text/textfont.h"

#include <string>
#include <vector>

// Breaks at the nearest run of blanks before the overflow; a blank run right before "!", ":"
// or "?" does not count, so the mark stays with its word.
class CWordBreakWestern : public CWordBreak {
public:
    using CWordBreak::CWordBreak;
    const char* FindBreak(const char* p_Start, const char* p_End, int* p_Skip) override;
};

// The East Asian rules: tables of characters (in the font's code page) that may hang at the end
// of a full line, that may not end a line and that may not begin one. Nothing is skipped.
class CWordBreakEastAsian : public CWordBreak {
public:
    const char* FindBreak(const char* p_Start, const char* p_End, int* p_Skip) override;

    // The tables as converted into the code page (entries with no form in it are left out).
    struct Tables {
        std::vector<std::string> m_MayHang, m_NotEnd, m_NotBegin;
    };
    const Tables& GetTables() const { return *m_Tables; }

protected:
    CWordBreakEastAsian(CTextFont* p_Font, const Tables& p_Tables)
        : CWordBreak(p_Font), m_Tables(&p_Tables) {}

private:
    // p_At lies in a text ended by a 0 byte.
    static bool Matches(const std::vector<std::string>& p_Table, const char* p_At);
    const char* Previous(const char* p_Start, const char* p_At) const;
    const Tables* m_Tables;
};

class CWordBreakJapanese : public CWordBreakEastAsian {
public:
    explicit CWordBreakJapanese(CTextFont* p_Font);
};
class CWordBreakChineseSimplified : public CWordBreakEastAsian {
public:
    explicit CWordBreakChineseSimplified(CTextFont* p_Font);
};
class CWordBreakChineseTraditional : public CWordBreakEastAsian {
public:
    explicit CWordBreakChineseTraditional(CTextFont* p_Font);
};
class CWordBreakKorean : public CWordBreakEastAsian {
public:
    explicit CWordBreakKorean(CTextFont* p_Font);
};

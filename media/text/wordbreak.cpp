// The Western and the East Asian word-break rules.
#include "media/text/wordbreak.h"

#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

namespace {

// The tables as written, UTF-8, entries separated by blanks: may hang at the end of a full line,
// may not end a line, may not begin a line.
struct TableText {
    const char* m_MayHang;
    const char* m_NotEnd;
    const char* m_NotBegin;
};

constexpr TableText kJapanese{", . ｡ ､ 、 。 ， ．", "$ ( [ \\ { ｢ ‘ “ （ 〔 ［ ｛ 〈 《 「 『 【 ￥ ＄ ￡",
                              "! % ) , . ? ] } ｡ ｣ ､ ･ ｧ ｨ ｩ ｪ ｫ ｬ ｭ ｮ ｯ ｰ ﾞ ﾟ 、 。 ， ． ・ ： ； ？ ！ ゛ "
                              "゜ ヽ ヾ ゝ ゞ 々 ー ’ ” ） 〕 ］ ｝ 〉 》 」 』 】 ° ′ ″ ℃ ￠ ％ ‰ ぁ ぃ ぅ "
                              "ぇ ぉ っ ゃ ゅ ょ ゎ ァ ィ ゥ ェ ォ ッ ャ ュ ョ ヮ ヵ ヶ"};
constexpr TableText kChineseSimplified{
    "! ) , . : ; ? ] }", "( [ { ‘ “ 〔 〈 《 「 『 〖 【 （ ． ０ １ ２ ３ ４ ５ ６ ７ ８ ９ ［ ｛",
    "! ) , . : ; ? ] } 、 。 ・ ˉ ˇ ¨ 〃 々 ― ～ ‖ … ’ ” 〕 〉 》 」 』 〗 】 ∶ ！ ＂ ＇ ） ， ． ： ； ？ "
    "］ ｀ ｜ ｝"};
constexpr TableText kChineseTraditional{
    "! ) , . : ; ? ] }", "( [ { （ ︵ ｛ ︷ 〔 ︹ 【 ︻ 《 ︽ 〈 ︿ 「 ﹁ 『 ﹃ ﹙ ﹛ ﹝ ‘ “ 〝 ‵",
    "! ) , . : ; ? ] } ， 、 。 ． • ； ： ？ ！ ︰ … ‥ ﹐ ､ ﹒ · ﹔ ﹕ ﹖ ﹗ ｜ – ︱ — ︳ ╴ ︴ ﹏ ） ︶ ｝ "
    "︸ 〕 ︺ 】 ︼ 》 ︾ 〉 ﹀ 」 ﹂ 』 ﹄ ﹚ ﹜ ﹞ ’ ” 〞 ′"};
constexpr TableText kKorean{
    "", "( [ \\ { ‘ “ 〔 〈 《 「 『 【 ＄ （ ［ ￦ ｛",
    "! % ) , . : ; ? ] } 、 ’ ” 〕 〉 》 」 』 】 ° ′ ″ ℃ ￠ ！ ％ ） ， ． ： ； ？ ￦ ］ ｝"};

// Characters written in the tables as other code points than the ones iconv maps the code
// page's bytes to: the middle dot of code page 936 (0xA1A4) and the bullet of 950 (0xA145).
constexpr const char* kAlternates[][2] = {{"・", "·"}, {"•", "‧"}};

std::vector<std::string> Convert(platform::UINT p_CodePage, const char* p_Utf8) {
    std::vector<std::string> entries;
    std::istringstream words(p_Utf8);
    std::string word, bytes;
    while (words >> word) {
        bool converted = platform::Utf8ToCodePage(p_CodePage, word, bytes);
        for (const auto& alternate : kAlternates)
            if (!converted && word == alternate[0])
                converted = platform::Utf8ToCodePage(p_CodePage, alternate[1], bytes);
        // A character with no form in the code page (the half-width comma in 950) is left out.
        if (converted && !bytes.empty()) entries.push_back(bytes);
    }
    return entries;
}

// The converted tables of one script, built once and shared by every rule object.
const CWordBreakEastAsian::Tables& TablesOf(const TableText& p_Text, platform::UINT p_CodePage) {
    static std::mutex mutex;
    static std::map<const TableText*, CWordBreakEastAsian::Tables> cache;
    std::lock_guard lock(mutex);
    auto [it, added] = cache.try_emplace(&p_Text);
    if (added) {
        it->second.m_MayHang = Convert(p_CodePage, p_Text.m_MayHang);
        it->second.m_NotEnd = Convert(p_CodePage, p_Text.m_NotEnd);
        it->second.m_NotBegin = Convert(p_CodePage, p_Text.m_NotBegin);
    }
    return it->second;
}

} // namespace

const char* CWordBreakWestern::FindBreak(const char* p_Start, const char* p_End, int* p_Skip) {
    *p_Skip = 0;
    if (p_End <= p_Start) return p_Start;
    const unsigned char breakChar = m_Font->m_BreakChar, second = m_Font->m_SecondBlank;
    auto blank = [&](std::ptrdiff_t i) {
        unsigned char c = static_cast<unsigned char>(p_Start[i]);
        return c != 0 && (c == breakChar || c == second);
    };
    // The overflow character, then the first non-blank from it: a mark there keeps its word.
    std::ptrdiff_t p = 0;
    while (p + m_Font->CharLength(p_Start + p) < p_End - p_Start)
        p += m_Font->CharLength(p_Start + p);
    std::ptrdiff_t mark = p;
    while (blank(mark))
        ++mark;
    bool keepWithMark = p_Start[mark] == '!' || p_Start[mark] == ':' || p_Start[mark] == '?';

    // Walk back over the runs of blanks (the overflow itself may be one); the first that counts
    // is the break.
    for (std::ptrdiff_t i = p;;) {
        while (i >= 0 && !blank(i))
            --i;
        if (i < 0) return p_Start;
        std::ptrdiff_t runStart = i, runEnd = i + 1;
        while (runStart > 0 && blank(runStart - 1))
            --runStart;
        while (blank(runEnd))
            ++runEnd;
        if (keepWithMark) {
            keepWithMark = false;
            i = runStart - 1;
            continue;
        }
        if (runStart == 0) return p_Start;
        *p_Skip = static_cast<int>(runEnd - runStart);
        return p_Start + runStart;
    }
}

bool CWordBreakEastAsian::Matches(const std::vector<std::string>& p_Table, const char* p_At) {
    for (const std::string& entry : p_Table)
        if (std::strncmp(p_At, entry.c_str(), entry.size()) == 0) return true;
    return false;
}

const char* CWordBreakEastAsian::Previous(const char* p_Start, const char* p_At) const {
    const char* q = p_Start;
    const char* previous = p_Start;
    while (q < p_At) {
        previous = q;
        q += m_Font->CharLength(q);
    }
    return previous;
}

const char* CWordBreakEastAsian::FindBreak(const char* p_Start, const char* p_End, int* p_Skip) {
    *p_Skip = 0;
    if (p_End <= p_Start) return p_Start;
    const char* p = Previous(p_Start, p_End);
    if (Matches(m_Tables->m_MayHang, p)) return p + m_Font->CharLength(p);
    while (p > p_Start && Matches(m_Tables->m_NotEnd, Previous(p_Start, p)))
        p = Previous(p_Start, p);
    while (p > p_Start && Matches(m_Tables->m_NotBegin, p))
        p = Previous(p_Start, p);
    return p;
}

CWordBreakJapanese::CWordBreakJapanese(CTextFont* p_Font)
    : CWordBreakEastAsian(p_Font, TablesOf(kJapanese, 932)) {}
CWordBreakChineseSimplified::CWordBreakChineseSimplified(CTextFont* p_Font)
    : CWordBreakEastAsian(p_Font, TablesOf(kChineseSimplified, 936)) {}
CWordBreakChineseTraditional::CWordBreakChineseTraditional(CTextFont* p_Font)
    : CWordBreakEastAsian(p_Font, TablesOf(kChineseTraditional, 950)) {}
CWordBreakKorean::CWordBreakKorean(CTextFont* p_Font) : CWordBreakEastAsian(p_Font, TablesOf(kKorean, 949)) {}

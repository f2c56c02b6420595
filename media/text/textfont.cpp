// CTextFont: font creation and selection, script classes, and the two renderers.
#include "media/text/textfont.h"
#include "media/text/wordbreak.h"

#include <cstring>

using namespace platform;

namespace {

// One row of the table below: a character set reported by the selected font, and the script class
// that Select switches on to choose the word-break rule and the renderer.
struct ScriptRow {
    BYTE m_CharSet;
    unsigned char m_Class;
};

// Character set of the selected font -> script class; any other set is class 0.
constexpr ScriptRow kScripts[] = {
    {SHIFTJIS_CHARSET, 1},    {GB2312_CHARSET, 2},   {CHINESEBIG5_CHARSET, 3}, {HANGUL_CHARSET, 4},
    {HEBREW_CHARSET, 5},      {ARABIC_CHARSET, 6},   {THAI_CHARSET, 7},        {ANSI_CHARSET, 8},
    {JOHAB_CHARSET, 9},       {GREEK_CHARSET, 10},   {TURKISH_CHARSET, 11},    {VIETNAMESE_CHARSET, 12},
    {EASTEUROPE_CHARSET, 13}, {RUSSIAN_CHARSET, 14}, {BALTIC_CHARSET, 15},
};

// Scans kScripts in order and returns the class of the first row whose set matches. A set not in
// the table yields 0, which Select handles like classes 8 to 15: ABC renderer and Western word
// breaks.
unsigned char ScriptClassOf(BYTE p_CharSet) {
    for (const ScriptRow& row : kScripts)
        if (row.m_CharSet == p_CharSet) return row.m_Class;
    return 0;
}

} // namespace

// p_Shares must hold p_Count ints, and nothing is written when p_Count is zero or negative.
// Because the fraction is carried, the total stays close to p_Extra. For 5 pixels over 2 blanks
// the share is 2.5, so the first blank gets 2 (carrying 0.5) and the second gets 3.0, truncated to
// 3.
void SpreadJustification(int p_Extra, int p_Count, int* p_Shares) {
    if (p_Count <= 0) return;
    const float share = static_cast<float>(p_Extra) / static_cast<float>(p_Count);
    float carried = 0.0f;
    for (int i = 0; i < p_Count; ++i) {
        float sum = carried + share;
        int whole = static_cast<int>(sum);
        p_Shares[i] = whole;
        carried = sum - static_cast<float>(whole);
    }
}

// ---- CTextFont

CTextFont::CTextFont() = default;
CTextFont::~CTextFont() = default;

// Builds a new font from the current creation fields on each call. Nothing here keeps or selects
// the handle, so it takes effect only when passed to Select.
HFONT CTextFont::Create() {
    return CreateFontA(m_Height, m_Width, m_Escapement, m_Orientation, m_Weight, m_Italic, m_Underline,
                       m_StrikeOut, m_CharSet, m_OutPrecision, m_ClipPrecision, m_Quality, m_PitchAndFamily,
                       m_Face);
}

// Returns 2 only when the font is double-byte, the first byte is a lead byte in m_CodePage, and
// the next byte is neither NUL nor m_EndChar. A lead byte just before the terminator therefore
// counts as a single byte, and the second byte is read only after the lead-byte test passes.
int CTextFont::CharLength(const char* p_Text) const {
    if (m_DoubleByte && IsDBCSLeadByteEx(m_CodePage, static_cast<BYTE>(p_Text[0])) && p_Text[1] != 0 &&
        static_cast<unsigned char>(p_Text[1]) != m_EndChar)
        return 2;
    return 1;
}

// Each step is clamped to the bytes left, so a lead byte in the last position still moves by one
// and the closing entry is exactly p_Bytes. For a single-byte character followed by a double-byte
// one in 3 bytes the result is {0, 1, 3}: two characters, size minus one.
std::vector<int> CTextFont::CharOffsets(const char* p_Text, int p_Bytes) const {
    std::vector<int> offsets;
    for (int pos = 0; pos < p_Bytes;) {
        offsets.push_back(pos);
        pos += std::min(CharLength(p_Text + pos), p_Bytes - pos);
    }
    offsets.push_back(p_Bytes);
    return offsets;
}

// Steps are not clamped here, so a lead byte at the last position moves past p_Bytes. It is still
// counted once, which gives the same count as CharOffsets.
int CTextFont::CharCount(const char* p_Text, int p_Bytes) const {
    int count = 0;
    for (int pos = 0; pos < p_Bytes; pos += CharLength(p_Text + pos))
        ++count;
    return count;
}

// The order matters. The handle is selected before GetTextMetricsA so the metrics describe it.
// m_DoubleByte is cleared and then set by the switch before the renderer's Prepare runs, because
// the ABC renderer sizes its table from it. The renderer survives re-selection of the same handle
// and serial, while the word-break rule is rebuilt on every call.
HGDIOBJ CTextFont::Select(HDC p_Dc, HFONT p_Font) {
    HGDIOBJ previous = SelectObject(p_Dc, p_Font);
    m_DoubleByte = 0;
    // A null handle gives serial 0, so selecting no font twice in a row counts as unchanged.
    const std::uint64_t serial = p_Font ? p_Font->serial : 0;
    const bool changed = p_Font != m_CurrentFont || serial != m_CurrentSerial;
    // Dropping the renderer here forces the creation below, so a changed font gets a renderer of
    // the kind its script class needs.
    if (changed) m_Renderer.reset();
    m_CurrentFont = p_Font;
    m_CurrentSerial = serial;

    TEXTMETRICA tm;
    GetTextMetricsA(p_Dc, &tm);
    m_AveCharWidth = tm.tmAveCharWidth;
    m_BreakChar = tm.tmBreakChar;
    m_TextHeight = tm.tmHeight;
    m_ScriptClass = ScriptClassOf(tm.tmCharSet);
    // CharLength consults this code page, so double-byte detection follows the selected font's
    // reported character set rather than m_CharSet.
    m_CodePage = CodePageOfCharset(tm.tmCharSet);

    m_RightToLeft = 0;
    m_ComplexScript = 0;
    m_WordBreak.reset();
    // Classes 1 to 7 keep this true and get the placement renderer. Class 0 and classes 8 to 15
    // fall to the default branch and get ABC widths.
    bool placement = true;
    switch (m_ScriptClass) {
    case 1:
        m_WordBreak = std::make_unique<CWordBreakJapanese>(this);
        m_DoubleByte = 1;
        break;
    case 2:
        m_WordBreak = std::make_unique<CWordBreakChineseSimplified>(this);
        m_DoubleByte = 1;
        break;
    case 3:
        m_WordBreak = std::make_unique<CWordBreakChineseTraditional>(this);
        m_DoubleByte = 1;
        break;
    case 4:
        m_WordBreak = std::make_unique<CWordBreakKorean>(this);
        m_DoubleByte = 1;
        break;
    case 5:
    case 6:
        m_RightToLeft = 1;
        break;
    case 7:
        m_ComplexScript = 1;
        break;
    default:
        placement = false;
        break;
    }
    // Every class other than 1 to 4 ends here with the Western rule.
    if (!m_WordBreak) m_WordBreak = std::make_unique<CWordBreakWestern>(this);
    const bool made = !m_Renderer;
    if (made) {
        if (placement) {
            m_Renderer = std::make_unique<CTextRendererPlacement>(this);
        } else {
            m_Renderer = std::make_unique<CTextRendererABC>(this);
        }
    }
    // A renderer made for the font already current (the first selection of no font) has no
    // table yet either.
    if (changed || made) m_Renderer->Prepare(p_Dc);
    return previous;
}

// A null p_Path fails, and so does p_Register without p_ValueName. Otherwise the result is whether
// AddFontResourceA reported at least one font added.
bool CTextFont::InstallFontFile(const char* p_Path, bool p_Register, const char* p_ValueName) {
    if (!p_Path || (p_Register && !p_ValueName)) return false;
    return AddFontResourceA(p_Path) != 0;
}

// ---- ABC-width renderer

bool CTextRendererABC::Prepare(HDC p_Dc) {
    // With 65536 entries, any code built as lead byte * 256 + trail byte indexes the table
    // directly.
    const std::size_t codes = m_Font->m_DoubleByte ? 65536 : 256;
    // The table is reallocated only when its size must change. Otherwise every entry is
    // overwritten by the fetch below.
    if (m_Widths.size() != codes) m_Widths.assign(codes, ABC{});
    // Widths are fetched 256 codes per call. The first failing block returns false at once,
    // leaving later blocks as they were and m_Builds unchanged.
    for (std::size_t first = 0; first < codes; first += 256)
        if (!GetCharABCWidthsA(p_Dc, static_cast<UINT>(first), static_cast<UINT>(first + 255),
                               &m_Widths[first]))
            return false;
    ++m_Builds;
    return true;
}

// Produces one advance per byte in the form ExtTextOutA expects for lpDx. The lead byte of a
// double-byte character gets 0 and its trail byte gets the whole width. p_Extra is then added to
// the break characters.
bool CTextRendererABC::Advances(HDC, const char* p_Text, int p_Bytes, int p_Extra, bool p_RightToLeft,
                                CTextAdvances& p_Out) {
    if (p_Bytes < 0 || m_Widths.empty()) return false;
    std::vector<int>& adv = p_Out.m_PerByte;
    adv.assign(static_cast<std::size_t>(p_Bytes), 0);
    int firstSlot = -1, lastSlot = -1;
    ABC firstAbc, lastAbc;
    for (int pos = 0; pos < p_Bytes;) {
        int length = std::min(m_Font->CharLength(p_Text + pos), p_Bytes - pos);
        unsigned code = static_cast<unsigned char>(p_Text[pos]);
        if (length == 2) code = code * 256 + static_cast<unsigned char>(p_Text[pos + 1]);
        // A code past the table's end takes the widths of entry 0.
        const ABC& abc = m_Widths[code < m_Widths.size() ? code : 0];
        int slot = pos + length - 1; // a double-byte character's advance sits on its trail byte
        // Example: A = 1, B = 8, C = -2 gives an advance of 7.
        adv[slot] = abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
        if (firstSlot < 0) {
            firstSlot = slot;
            firstAbc = abc;
        }
        lastSlot = slot;
        lastAbc = abc;
        pos += length;
    }
    // Only the outer edges are trimmed. Left to right, a positive A of the first character is
    // removed, and a last character with negative C gets A + B instead; with A = 1, B = 8, C = -2
    // its advance becomes 9 rather than 7. Right to left, the first character's negative C is
    // subtracted (widening it), and the last character's positive A is subtracted.
    if (firstSlot >= 0) {
        if (!p_RightToLeft) {
            if (firstAbc.abcA > 0) adv[firstSlot] -= firstAbc.abcA;
            if (lastAbc.abcC < 0) adv[lastSlot] = lastAbc.abcA + static_cast<int>(lastAbc.abcB);
        } else {
            if (firstAbc.abcC < 0) adv[firstSlot] -= firstAbc.abcC;
            if (lastAbc.abcA > 0) adv[lastSlot] -= lastAbc.abcA;
        }
    }
    // The justification extra goes only to bytes equal to the font's break character, on top of
    // their own advance.
    std::vector<int> blanks;
    for (int i = 0; i < p_Bytes; ++i)
        if (static_cast<unsigned char>(p_Text[i]) == m_Font->m_BreakChar) blanks.push_back(i);
    std::vector<int> shares(blanks.size());
    SpreadJustification(p_Extra, static_cast<int>(blanks.size()), shares.data());
    for (std::size_t k = 0; k < blanks.size(); ++k)
        adv[blanks[k]] += shares[k];
    return true;
}

// Builds per-byte advances for the whole text, then sums the bytes of characters p_Start up to end
// through CharOffsets. With offsets {0, 1, 3}, p_Start 1 and p_Count -1, bytes 1 and 2 are summed:
// the lead byte's 0 plus the trail byte's width. A p_Count of 0 returns width 0 before anything is
// measured, and a p_Start beyond the character count fails.
bool CTextRendererABC::Measure(HDC p_Dc, const char* p_Text, int p_Bytes, int* p_Width, int* p_Height,
                               int p_Extra, int p_Start, int p_Count) {
    *p_Width = 0;
    *p_Height = m_Font->m_TextHeight;
    if (p_Count == 0) return true;
    CTextAdvances advances;
    if (!Advances(p_Dc, p_Text, p_Bytes, p_Extra, m_Font->m_RightToLeft != 0, advances)) return false;
    std::vector<int> offsets = m_Font->CharOffsets(p_Text, p_Bytes);
    const int chars = static_cast<int>(offsets.size()) - 1;
    if (p_Start < 0 || p_Start > chars) return false;
    const int end = p_Count < 0 ? chars : std::min(chars, p_Start + p_Count);
    for (int i = offsets[p_Start]; i < offsets[end]; ++i)
        *p_Width += advances.m_PerByte[i];
    return true;
}

// p_Count counts characters. They are converted to bytes here with CharLength, stopping early at a
// NUL byte, so the advances cover exactly the bytes passed to ExtTextOutA.
bool CTextRendererABC::Draw(HDC p_Dc, const char* p_Text, int p_Count, int p_X, int p_Y, bool p_RightToLeft,
                            int p_Extra) {
    int bytes = 0;
    for (int i = 0; i < p_Count && p_Text[bytes] != 0; ++i)
        bytes += m_Font->CharLength(p_Text + bytes);
    CTextAdvances advances;
    if (!Advances(p_Dc, p_Text, bytes, p_Extra, p_RightToLeft, advances)) return false;
    return ExtTextOutA(p_Dc, p_X, p_Y, p_RightToLeft ? UINT(ETO_RTLREADING) : 0u, nullptr, p_Text,
                       static_cast<UINT>(bytes), advances.m_PerByte.data()) != 0;
}

// ---- Placement renderer

bool CTextRendererPlacement::Prepare(HDC p_Dc) {
    // Caches the font's language flags, masked, for use as GetCharacterPlacementA flags. Nothing
    // here can fail.
    m_LanguageFlags = GetFontLanguageInfo(p_Dc) & 0x103B;
    return true;
}

// Every buffer gets at least one element, so the pointers handed to GetCharacterPlacementA exist
// even for empty text. Marking the first class entry with GCPCLASS_POSTBOUNDRTL is the only class
// input, and m_GlyphCount starts at the byte count.
void CTextRendererPlacement::Size(CTextAdvances& p_Out, int p_Bytes, bool p_RightToLeftClass) const {
    const std::size_t n = static_cast<std::size_t>(std::max(p_Bytes, 1));
    p_Out.m_OutString.assign(n, 0);
    p_Out.m_Order.assign(n, 0);
    p_Out.m_Widths.assign(n, 0);
    p_Out.m_Class.assign(n, 0);
    p_Out.m_Class[0] = p_RightToLeftClass ? static_cast<char>(GCPCLASS_POSTBOUNDRTL) : 0;
    p_Out.m_Glyphs.assign(n, 0);
    p_Out.m_GlyphCount = p_Bytes;
}

// Direction comes from the language flags and the class input, not from the unnamed bool. Buffers
// are resized only when too small, so buffers that Measure or Draw sized first keep their class
// marker.
bool CTextRendererPlacement::Advances(HDC p_Dc, const char* p_Text, int p_Bytes, int p_Extra, bool,
                                      CTextAdvances& p_Out) {
    if (p_Bytes < 0) return false;
    if (p_Out.m_Order.size() < static_cast<std::size_t>(std::max(p_Bytes, 1))) Size(p_Out, p_Bytes, false);
    GCP_RESULTSA results;
    results.lpOutString = p_Out.m_OutString.data();
    results.lpOrder = p_Out.m_Order.data();
    results.lpDx = p_Out.m_Widths.data();
    results.lpClass = p_Out.m_Class.data();
    results.lpGlyphs = p_Out.m_Glyphs.data();
    // nGlyphs enters as the capacity of the glyph buffers and returns as the number of glyphs
    // produced, which becomes m_GlyphCount.
    results.nGlyphs = static_cast<UINT>(p_Bytes);
    results.nMaxFit = p_Bytes;
    // Empty text skips the call, so m_GlyphCount ends as 0, taken from nGlyphs.
    if (p_Bytes > 0 &&
        GetCharacterPlacementA(p_Dc, p_Text, p_Bytes, 0x100000, &results, m_LanguageFlags | GCP_CLASSIN) == 0)
        return false;
    p_Out.m_GlyphCount = static_cast<int>(results.nGlyphs);
    std::vector<int> blanks;
    for (int i = 0; i < p_Bytes; ++i)
        if (static_cast<unsigned char>(p_Text[i]) == m_Font->m_BreakChar) blanks.push_back(i);
    std::vector<int> shares(blanks.size());
    SpreadJustification(p_Extra, static_cast<int>(blanks.size()), shares.data());
    // m_Order maps a blank's byte to its glyph, so the share lands on the width of the glyph that
    // shows that blank.
    for (std::size_t k = 0; k < blanks.size(); ++k)
        p_Out.m_Widths[p_Out.m_Order[blanks[k]]] += shares[k];
    return true;
}

// The text is sized with the right-to-left class marker before the call. Each character's width is
// read from the glyph its first byte maps to through m_Order, and that width is cleared once
// added.
bool CTextRendererPlacement::Measure(HDC p_Dc, const char* p_Text, int p_Bytes, int* p_Width, int* p_Height,
                                     int p_Extra, int p_Start, int p_Count) {
    *p_Width = 0;
    *p_Height = m_Font->m_TextHeight;
    if (p_Count == 0) return true;
    CTextAdvances results;
    Size(results, p_Bytes, true);
    if (!Advances(p_Dc, p_Text, p_Bytes, p_Extra, m_Font->m_RightToLeft != 0, results)) return false;
    std::vector<int> offsets = m_Font->CharOffsets(p_Text, p_Bytes);
    const int chars = static_cast<int>(offsets.size()) - 1;
    if (p_Start < 0 || p_Start > chars) return false;
    const int end = p_Count < 0 ? chars : std::min(chars, p_Start + p_Count);
    for (int i = p_Start; i < end; ++i) {
        int& width = results.m_Widths[results.m_Order[offsets[i]]];
        *p_Width += width;
        width = 0; // a glyph serving several characters counts once
    }
    return true;
}

// ETO_GLYPH_INDEX makes ExtTextOutA read the string as WORD glyph indices. The glyphs are
// therefore copied byte for byte into a char buffer, and the count passed is in glyphs, with the
// per-glyph widths as lpDx.
bool CTextRendererPlacement::Draw(HDC p_Dc, const char* p_Text, int p_Count, int p_X, int p_Y,
                                  bool p_RightToLeft, int p_Extra) {
    int bytes = 0;
    for (int i = 0; i < p_Count && p_Text[bytes] != 0; ++i)
        bytes += m_Font->CharLength(p_Text + bytes);
    CTextAdvances results;
    Size(results, bytes, m_Font->m_RightToLeft != 0);
    if (!Advances(p_Dc, p_Text, bytes, p_Extra, p_RightToLeft, results)) return false;
    std::vector<char> glyphBytes(results.m_Glyphs.size() * sizeof(WORD));
    std::memcpy(glyphBytes.data(), results.m_Glyphs.data(), glyphBytes.size());
    return ExtTextOutA(p_Dc, p_X, p_Y, ETO_GLYPH_INDEX, nullptr, glyphBytes.data(),
                       static_cast<UINT>(results.m_GlyphCount), results.m_Widths.data()) != 0;
}

// CTextManager: paragraphs, line breaking, alignment, clipping, drawing, zones and range queries.
#include "media/text/textmanager.h"

#include "platform/message_box.h"

#include <algorithm>
#include <cstdio>

using namespace platform;

// One drawn piece of a line; each line built by AddLine holds exactly one. m_Sources has one entry
// per kept character in ascending order, which MatchRanges' lower_bound relies on. m_Source marks
// where the run starts in the caller's text even when no character was kept.
struct CTextManager::Run {
    int m_X = 0, m_Height = 0, m_Width = 0;
    std::string m_Text; // ended by the end character
    int m_Chars = 0;
    COLORREF m_TextColor = 0, m_BackColor = 0;
    bool m_Transparent = true;
    const char* m_Source = nullptr;
    std::vector<const char*> m_Sources; // each character's position in the caller's text
};

// AlignHorizontally fills m_XOffset and m_JustifyExtra on every line. AlignVertically sets
// m_ExtraStep on each line only when spreading, and m_YOffset and m_StepRemainder only on the
// first line, which is the only line DrawLines reads them from.
struct CTextManager::Line {
    int m_Width = 0, m_XOffset = 0, m_YOffset = 0, m_JustifyExtra = 0, m_ExtraStep = 0, m_StepRemainder = 0;
    int m_Height = 0;
    const char* m_Source = nullptr;
    bool m_LastOfParagraph = false;
    std::vector<Run> m_Runs;
};

namespace {

// Codes stored through SetError. For the two length errors the detail is the negative byte
// difference p_End - p_Begin.
enum : int {
    kErrNoText = -7425,
    kErrRunLength = -7430,
    kErrMeasureLength = -7440,
    kErrMeasure = -7450,
};

} // namespace

// Returns false, leaving *p_Rect untouched, for an empty list, an index out of range or a null
// p_Rect.
bool CTextZoneList::GetZone(int p_Index, RECT* p_Rect) const {
    if (m_Zones.empty() || p_Index < 0 || p_Index >= GetCount() || !p_Rect) return false;
    *p_Rect = m_Zones[static_cast<std::size_t>(p_Index)]->m_Rect;
    return true;
}

// Returns -1 for an index out of range.
int CTextZoneList::GetValue(int p_Index) const {
    if (p_Index < 0 || p_Index >= GetCount()) return -1;
    return m_Zones[static_cast<std::size_t>(p_Index)]->m_Value;
}

// The rectangle's right and bottom are origin plus size, so a zone of width 10 at x 5 spans 5 to
// 15.
void CTextZoneList::Add(int p_X, int p_Y, int p_Width, int p_Height, int p_Value) {
    auto zone = std::make_unique<CTextZone>();
    zone->m_Rect = RECT{p_X, p_Y, p_X + p_Width, p_Y + p_Height};
    zone->m_Value = p_Value;
    m_Zones.push_back(std::move(zone));
}

CTextManager::CTextManager() = default;
CTextManager::~CTextManager() = default;

// A version mismatch only shows a warning box; the call always returns true.
bool CTextManager::Init(int p_HeaderVersion) {
    if (p_HeaderVersion != TEXTLIB_VERSION) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "DUDERA reports to be at version %d\nand LIBRARY indicates version %d.\nCheck out for "
                      "updated library\nat technical direction offices.\n",
                      p_HeaderVersion, TEXTLIB_VERSION);
        ShowMessageBox(text, "WARNING...", MessageBoxIcon::None);
    }
    m_Banner = "Text library 257001";
    return true;
}

void CTextManager::SetError(int p_Code, int p_Detail) {
    m_ErrorCode = p_Code;
    m_ErrorDetail = p_Detail;
}

// Only m_BreakChar counts here; m_SecondBlank is tested separately where BreakParagraph needs it.
bool CTextManager::IsBlank(char p_Char) const {
    return static_cast<unsigned char>(p_Char) == m_Font.m_BreakChar;
}

// Runs the layout in a fixed order: split into paragraphs, break each into lines, align
// horizontally and then vertically, then draw. The device context is set to MM_TEXT and TA_LEFT so
// the renderers' x and y are pixel positions of a cell's top left. Zones are appended to the
// caller's list, while query results are cleared first.
bool CTextManager::Print(HDC p_Dc, CTextZoneList* p_Zones, CTextRangeQuery* p_Query) {
    SetError(0, 0);
    m_Dc = p_Dc;
    m_Paragraphs.clear();
    if (m_SaveContext) {
        m_SavedMapMode = GetMapMode(p_Dc);
        m_SavedTextAlign = GetTextAlign(p_Dc);
        m_SavedTextColor = GetTextColor(p_Dc);
        m_SavedBackColor = GetBkColor(p_Dc);
        m_SavedBackMode = GetBkMode(p_Dc);
        // The object replaced here is kept so the end of Print can put it back.
        m_SavedObject = SelectObject(p_Dc, m_Font.m_CurrentFont);
    }
    SetMapMode(p_Dc, MM_TEXT);
    SetTextAlign(p_Dc, TA_LEFT);
    // Selects the handle directly, without CTextFont::Select, so metrics, script class and
    // renderer stay those of the last Select.
    SelectObject(p_Dc, m_Font.m_CurrentFont);

    if (!SplitParagraphs()) return false;
    if (p_Query) p_Query->m_Results.clear();
    std::vector<Line> lines;
    for (const Paragraph& paragraph : m_Paragraphs)
        if (!BreakParagraph(paragraph, lines)) return false;
    AlignHorizontally(lines);
    AlignVertically(lines);
    if (!DrawLines(lines, p_Zones, p_Query)) return false;

    if (m_SaveContext) {
        SetBkMode(p_Dc, m_SavedBackMode);
        SetBkColor(p_Dc, m_SavedBackColor);
        SetTextColor(p_Dc, m_SavedTextColor);
        SetTextAlign(p_Dc, m_SavedTextAlign);
        SetMapMode(p_Dc, m_SavedMapMode);
        if (m_SavedObject) SelectObject(p_Dc, m_SavedObject);
    }
    return true;
}

// Paragraph text is walked by characters, so a trail byte equal to a line-end byte is not mistaken
// for a line end. Scanning stops at m_EndChar or at m_TextLength. Each paragraph is a copy with
// the end character appended, and its m_Source points into the caller's text. In mode 2 a lone CR
// is ordinary text. A final line end yields an empty last paragraph: "ab\n" in mode 1 gives "ab"
// and "".
bool CTextManager::SplitParagraphs() {
    if (!m_Text || m_TextLength <= 0) {
        SetError(kErrNoText, 0);
        return false;
    }
    const char* text = m_Text;
    const int length = m_TextLength;
    const char end = static_cast<char>(m_Font.m_EndChar);
    auto lineEnd = [&](int pos) -> int { // length of the line end at pos, 0 for none
        switch (m_Font.m_LineEndMode) {
        case 0:
            return text[pos] == '\r' ? 1 : 0;
        case 2:
            return text[pos] == '\r' && pos + 1 < length && text[pos + 1] == '\n' ? 2 : 0;
        default:
            return text[pos] == '\n' ? 1 : 0;
        }
    };
    int pos = 0;
    for (;;) {
        const int begin = pos;
        while (pos < length && text[pos] != end && lineEnd(pos) == 0)
            pos += std::min(m_Font.CharLength(text + pos), length - pos);
        Paragraph paragraph{text + begin, std::string(text + begin, static_cast<std::size_t>(pos - begin))};
        paragraph.m_Text += end;
        m_Paragraphs.push_back(std::move(paragraph));
        if (pos >= length || text[pos] == end) break;
        pos += lineEnd(pos);
    }
    return true;
}

// For complex scripts, blanks are removed before measuring, matching what AddLine keeps in a run.
// The whole string is measured without justification extra, and a missing renderer counts as a
// measuring failure.
bool CTextManager::MeasureRange(const char* p_Begin, const char* p_End, int* p_Width) {
    if (p_End < p_Begin) {
        SetError(kErrMeasureLength, static_cast<int>(p_End - p_Begin));
        return false;
    }
    std::string text(p_Begin, p_End);
    if (m_Font.m_ComplexScript) std::erase_if(text, [&](char c) { return IsBlank(c); });
    int height = 0;
    if (!m_Font.m_Renderer || !m_Font.m_Renderer->Measure(m_Dc, text.c_str(), static_cast<int>(text.size()),
                                                          p_Width, &height, 0, 0, -1)) {
        SetError(kErrMeasure, 0);
        return false;
    }
    return true;
}

// toSource is the distance from the paragraph's copy to the caller's text, so a p_Begin at copy +
// 5 becomes caller text + 5 in m_Source and m_Sources. The run starts at the left margin;
// alignment later moves it through the line's offsets.
bool CTextManager::AddLine(std::vector<Line>& p_Lines, const Paragraph& p_Paragraph, const char* p_Begin,
                           const char* p_End, bool p_Last) {
    if (p_End < p_Begin) {
        SetError(kErrRunLength, static_cast<int>(p_End - p_Begin));
        return false;
    }
    Run run;
    run.m_X = m_Left + m_MarginLeft;
    run.m_Height = m_Font.m_TextHeight;
    run.m_TextColor = m_TextColor;
    run.m_BackColor = m_BackColor;
    run.m_Transparent = m_Transparent != 0;
    const std::ptrdiff_t toSource = p_Paragraph.m_Source - p_Paragraph.m_Text.c_str();
    run.m_Source = p_Begin + toSource;
    for (const char* p = p_Begin; p < p_End;) {
        const int length = std::min<int>(m_Font.CharLength(p), static_cast<int>(p_End - p));
        if (!(m_Font.m_ComplexScript && IsBlank(*p))) {
            run.m_Text.append(p, static_cast<std::size_t>(length));
            run.m_Sources.push_back(p + toSource);
            ++run.m_Chars;
        }
        p += length;
    }
    if (!MeasureRange(p_Begin, p_End, &run.m_Width)) return false;
    // Appended after measuring, so the end character never adds to the run's width.
    run.m_Text += static_cast<char>(m_Font.m_EndChar);

    Line line;
    line.m_Width = run.m_Width;
    line.m_Height = m_Font.m_TextHeight;
    line.m_Source = run.m_Source;
    line.m_LastOfParagraph = p_Last;
    line.m_Runs.push_back(std::move(run));
    p_Lines.push_back(std::move(line));
    return true;
}

// Finds each line's longest fitting prefix by measuring. It starts from an estimate of the
// available width divided by the average character width, then shrinks one character at a time
// while too wide, or grows while the next character still fits. With 300 pixels available and an
// average width of 10, the first guess is 30 characters.
bool CTextManager::BreakParagraph(const Paragraph& p_Paragraph, std::vector<Line>& p_Lines) {
    const char* text = p_Paragraph.m_Text.c_str();
    // Excludes the end character that SplitParagraphs appended.
    const int bytes = static_cast<int>(p_Paragraph.m_Text.size()) - 1; // without the end character
    const std::vector<int> offsets = m_Font.CharOffsets(text, bytes);
    const int chars = static_cast<int>(offsets.size()) - 1;
    auto at = [&](int index) { return text + offsets[static_cast<std::size_t>(index)]; };
    // A pointer inside a double-byte character maps to the index of the character after it.
    auto indexOf = [&](const char* p) {
        return static_cast<int>(std::lower_bound(offsets.begin(), offsets.end(), static_cast<int>(p - text)) -
                                offsets.begin());
    };
    const int available = (m_Right - m_MarginRight) - (m_Left + m_MarginLeft);
    const int estimate = std::max(1, available / std::max(1, m_Font.m_AveCharWidth));
    const bool eastAsian = m_Font.m_ScriptClass >= 1 && m_Font.m_ScriptClass <= 4;

    // An empty paragraph still yields one empty line, so an empty source line keeps its vertical
    // space.
    if (chars == 0) return AddLine(p_Lines, p_Paragraph, text, text, true);
    // Skips blanks from index i; when that reaches the paragraph's end, the previous line was its last.
    auto skipBlanks = [&](int i) {
        while (i < chars && IsBlank(*at(i)))
            ++i;
        return i;
    };
    int start = 0;
    for (;;) {
        int end = std::min(chars, start + estimate);
        int width = 0;
        if (!MeasureRange(at(start), at(end), &width)) return false;
        if (width > available) {
            // This can stop at end == start when not even the first character fits. The cut branch
            // below then takes one character anyway.
            while (end > start) {
                --end;
                if (!MeasureRange(at(start), at(end), &width)) return false;
                if (width <= available) break;
            }
        } else {
            while (end < chars) {
                if (!MeasureRange(at(start), at(end + 1), &width)) return false;
                if (width > available) break;
                ++end;
            }
        }
        // The rest of the paragraph fits and becomes its last line.
        if (end >= chars) return AddLine(p_Lines, p_Paragraph, at(start), at(chars), true);

        // Character end does not fit.
        int skip = 0;
        // The rule searches from the paragraph's beginning up to just past the character that does
        // not fit. A result at or before the line's start counts as no break, as does a missing
        // rule.
        const char* breakPoint =
            m_Font.m_WordBreak ? m_Font.m_WordBreak->FindBreak(text, at(end + 1), &skip) : text;
        int next;
        if (breakPoint > at(start)) {
            int breakIndex = indexOf(breakPoint);
            if (!AddLine(p_Lines, p_Paragraph, at(start), breakPoint, false)) return false;
            // After the break, p_Skip characters are passed over, then any blanks.
            next = skipBlanks(std::min(chars, breakIndex + skip));
        } else if (m_BreakLongWords || eastAsian) {
            // Cut at the last character that fits (at least one, so that the layout ends).
            int cut = std::max(end, start + 1);
            if (!AddLine(p_Lines, p_Paragraph, at(start), at(cut), false)) return false;
            next = cut;
        } else {
            // A word wider than the line keeps its line, overflowing it, up to the next blank.
            int wordEnd = end;
            while (wordEnd < chars && !IsBlank(*at(wordEnd)) &&
                   static_cast<unsigned char>(*at(wordEnd)) != m_Font.m_SecondBlank)
                ++wordEnd;
            if (!AddLine(p_Lines, p_Paragraph, at(start), at(wordEnd), false)) return false;
            next = wordEnd;
            while (next < chars &&
                   (IsBlank(*at(next)) || static_cast<unsigned char>(*at(next)) == m_Font.m_SecondBlank))
                ++next;
        }
        if (next >= chars) {
            // Only blanks were left: they end the paragraph without a line of their own.
            p_Lines.back().m_LastOfParagraph = true;
            return true;
        }
        start = next;
    }
}

void CTextManager::AlignHorizontally(std::vector<Line>& p_Lines) const {
    const int available = (m_Right - m_MarginRight) - (m_Left + m_MarginLeft);
    int mode = m_HorizontalAlign;
    if (mode == 4) mode = m_Font.m_RightToLeft ? 1 : 0;
    if (mode == 3 && m_Font.m_ComplexScript) mode = 0;
    for (Line& line : p_Lines) {
        int lineMode = mode;
        if (mode == 3 && line.m_LastOfParagraph && !m_JustifyLastLines)
            lineMode = m_Font.m_RightToLeft ? 1 : 0;
        const int free = available - line.m_Width;
        switch (lineMode) {
        case 1:
            line.m_XOffset = free;
            break;
        case 2:
            line.m_XOffset = free / 2;
            break;
        case 3:
            line.m_XOffset = 0;
            line.m_JustifyExtra = std::max(0, free); // an overflowing word is not squeezed
            break;
        default:
            line.m_XOffset = 0;
            break;
        }
    }
}

// DrawLines truncates each line's advance, so rounding holds the pixels lost against the whole
// block scaled once; they are handed out one per line from the top. Three lines of step 15 at
// spacing 110 each advance 16 (1650/100), 48 in all, while the block is 4950/100 = 49, so rounding
// is 1. Mode 1 puts the block at the bottom and 2 in the middle. Mode 3 spreads the free height
// over the n - 1 gaps: height 100 gives 51/2 = 25 per gap and a remainder of 1 plus rounding, so
// 2.
void CTextManager::AlignVertically(std::vector<Line>& p_Lines) const {
    if (p_Lines.empty()) return;
    const int height = (m_Bottom - m_MarginBottom) - m_MarginTop - m_Top;
    long long steps = 0, spaced = 0;
    for (const Line& line : p_Lines) {
        const long long step = line.m_Height + m_ExtraSpacing;
        steps += step;
        spaced += m_LineSpacing * step / 100;
    }
    const int total = static_cast<int>(m_LineSpacing * steps / 100);
    const int rounding = total - static_cast<int>(spaced);
    const int n = static_cast<int>(p_Lines.size());
    Line& first = p_Lines.front();
    first.m_StepRemainder = rounding;
    switch (m_VerticalAlign) {
    case 1:
        first.m_YOffset = height - total;
        break;
    case 2:
        first.m_YOffset = (height - total) / 2;
        break;
    case 3:
        // A single line has nothing to spread and stays at the top.
        if (n >= 2) {
            for (Line& line : p_Lines)
                line.m_ExtraStep = (height - total) / (n - 1);
            first.m_StepRemainder = (height - total) % (n - 1) + rounding;
        }
        break;
    default:
        break;
    }
}

// Walks lines top to bottom from the first line's offset, advancing y after each line whether or
// not its run was printed. With m_ClipLines a run prints only if its full height ends above
// bottom; otherwise only its top must be above bottom. m_ClipToBox also requires the justified box
// inside the margins, edges inclusive. With m_Draw off, zones and range results are still
// produced. Each line gets at most one zone, from its first printed run, valued at the line's byte
// offset in the caller's text.
bool CTextManager::DrawLines(std::vector<Line>& p_Lines, CTextZoneList* p_Zones, CTextRangeQuery* p_Query) {
    if (p_Lines.empty()) return true;
    const int left = m_Left + m_MarginLeft, right = m_Right - m_MarginRight;
    const int top = m_Top + m_MarginTop, bottom = m_Bottom - m_MarginBottom;
    int y = top + p_Lines.front().m_YOffset;
    int remainder = p_Lines.front().m_StepRemainder;
    for (std::size_t index = 0; index < p_Lines.size(); ++index) {
        Line& line = p_Lines[index];
        bool zoned = false;
        for (Run& run : line.m_Runs) {
            const int x = run.m_X + line.m_XOffset;
            bool printed = m_ClipLines ? y + run.m_Height <= bottom : y < bottom;
            if (printed && m_ClipToBox) {
                const int w = run.m_Width + line.m_JustifyExtra, h = line.m_Height;
                printed = x >= left && x + w - 1 <= right && y >= top && y + h - 1 <= bottom;
            }
            if (!printed) continue;
            if (m_Draw) {
                SetTextColor(m_Dc, run.m_TextColor);
                SetBkColor(m_Dc, run.m_BackColor);
                SetBkMode(m_Dc, run.m_Transparent ? TRANSPARENT : OPAQUE);
                if (!m_Font.m_Renderer->Draw(m_Dc, run.m_Text.c_str(), run.m_Chars, x, y,
                                             m_Font.m_RightToLeft != 0, line.m_JustifyExtra)) {
                    SetError(kErrMeasure, 0);
                    return false;
                }
            }
            if (p_Zones && !zoned) {
                p_Zones->Add(x, y, run.m_Width + line.m_JustifyExtra, line.m_Height,
                             static_cast<int>(line.m_Source - m_Text));
                zoned = true;
            }
            if (p_Query && !MatchRanges(line, static_cast<int>(index), run, x, y, *p_Query)) return false;
        }
        // Remainder pixels go one per line to the first lines until used up; a negative remainder
        // is never applied.
        y += (line.m_Height + m_ExtraSpacing) * m_LineSpacing / 100 + line.m_ExtraStep;
        if (remainder > 0) {
            ++y;
            --remainder;
        }
    }
    return true;
}

// Places each request against this run. The request's first character at or after the run's start
// becomes the offset, and a request that starts earlier loses the characters before the run from
// its count. A request three characters before the run with count 5 becomes offset 0, count 2.
// Counts are then capped at the run's characters, and a request that misses the run is skipped.
bool CTextManager::MatchRanges(const Line& p_Line, int p_LineIndex, const Run& p_Run, int p_X, int p_Y,
                               CTextRangeQuery& p_Query) {
    const char* runStart = p_Run.m_Sources.empty() ? p_Run.m_Source : p_Run.m_Sources.front();
    auto charsBetween = [&](const char* from, const char* to) {
        int count = 0;
        for (const char* p = from; p < to; p += m_Font.CharLength(p))
            ++count;
        return count;
    };
    const int bytes = static_cast<int>(p_Run.m_Text.size()) - 1;
    for (std::size_t r = 0; r < p_Query.m_Requests.size(); ++r) {
        const CTextRangeRequest& request = p_Query.m_Requests[r];
        if (!request.m_Start || request.m_Count <= 0) continue;
        int offset;
        if (request.m_Start < runStart) {
            offset = -charsBetween(request.m_Start, runStart);
        } else {
            offset = static_cast<int>(
                std::lower_bound(p_Run.m_Sources.begin(), p_Run.m_Sources.end(), request.m_Start) -
                p_Run.m_Sources.begin());
        }
        int count = request.m_Count;
        if (offset < 0) {
            count += offset;
            offset = 0;
        }
        count = std::min(count, p_Run.m_Chars - offset);
        if (count < 1 || count > request.m_Count) continue;
        int before = 0, matched = 0, height = 0;
        // Both widths include the line's justification extra, so shares on blanks before or inside
        // the match shift and widen the rectangle as drawn.
        if (!m_Font.m_Renderer->Measure(m_Dc, p_Run.m_Text.c_str(), bytes, &before, &height,
                                        p_Line.m_JustifyExtra, 0, offset) ||
            !m_Font.m_Renderer->Measure(m_Dc, p_Run.m_Text.c_str(), bytes, &matched, &height,
                                        p_Line.m_JustifyExtra, offset, count)) {
            SetError(kErrMeasure, 0);
            return false;
        }
        CTextRangeResult result;
        // Right to left, the rectangle is measured leftward from the run's justified right edge.
        if (m_Font.m_RightToLeft) {
            result.m_Rect.right = p_X + p_Run.m_Width + p_Line.m_JustifyExtra - before;
            result.m_Rect.left = result.m_Rect.right - matched;
        } else {
            result.m_Rect.left = p_X + before;
            result.m_Rect.right = result.m_Rect.left + matched;
        }
        result.m_Rect.top = p_Y;
        result.m_Rect.bottom = p_Y + p_Run.m_Height;
        result.m_Line = p_LineIndex;
        result.m_Match = p_Run.m_Sources[static_cast<std::size_t>(offset)];
        const char* last = p_Run.m_Sources[static_cast<std::size_t>(offset + count - 1)];
        // Counts characters in the caller's text from the first to the last matched one, so blanks
        // dropped from a complex-script run are included.
        result.m_Count = charsBetween(result.m_Match, last) + 1;
        result.m_Request = static_cast<int>(r);
        // Results are grouped by line index and the outer list is grown as needed, so lines
        // without matches leave empty entries.
        if (p_Query.m_Results.size() <= static_cast<std::size_t>(p_LineIndex))
            p_Query.m_Results.resize(static_cast<std::size_t>(p_LineIndex) + 1);
        p_Query.m_Results[static_cast<std::size_t>(p_LineIndex)].push_back(result);
    }
    return true;
}

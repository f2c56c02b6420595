// The text library's manager: lays a text out in a rectangle of a device context (paragraphs,
// line breaking, alignment, spacing, clipping), draws it and reports the lines' rectangles.
#pragma once

#include "media/text/textfont.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int TEXTLIB_VERSION = 257001;

struct CTextZone {
    platform::RECT m_Rect;
    std::int32_t m_Value = 0;
};

class CTextZoneList {
public:
    CTextZoneList() = default;
    int GetCount() const { return static_cast<int>(m_Zones.size()); }
    // False when the list is empty, the index is out of range or p_Rect is null.
    bool GetZone(int p_Index, platform::RECT* p_Rect) const;
    // The value of a zone (the position of the line's first character in the text); -1 when absent.
    int GetValue(int p_Index) const;

    void Add(int p_X, int p_Y, int p_Width, int p_Height, int p_Value);
    void Clear() { m_Zones.clear(); }

private:
    std::vector<std::unique_ptr<CTextZone>> m_Zones;
};

// Screen rectangles of character ranges of the printed text.
struct CTextRangeRequest {
    const char* m_Start = nullptr; // a character of the caller's text
    int m_Count = 0;               // characters
};
struct CTextRangeResult {
    platform::RECT m_Rect;
    int m_Line = 0;
    const char* m_Match = nullptr;
    int m_Count = 0; // matched characters, blanks included
    int m_Request = 0;
};
struct CTextRangeQuery {
    std::vector<CTextRangeRequest> m_Requests;
    std::vector<std::vector<CTextRangeResult>> m_Results; // indexed by line number
};

class CTextManager {
public:
    CTextManager();
    ~CTextManager();
    CTextManager(const CTextManager&) = delete;
    CTextManager& operator=(const CTextManager&) = delete;

    // Warns in a message box when the caller was built against another library version.
    bool Init(int p_HeaderVersion);
    // Lays out and draws the current text; false on a layout error (see GetError).
    bool Print(platform::HDC p_Dc, CTextZoneList* p_Zones, CTextRangeQuery* p_Query);

    int GetError() const { return m_ErrorCode; }
    int GetErrorDetail() const { return m_ErrorDetail; }

    const char* m_Banner = nullptr;
    std::int32_t m_ErrorCode = 0, m_ErrorDetail = 0;
    CTextFont m_Font;
    std::int32_t m_Left = 0, m_Top = 0, m_Right = 0, m_Bottom = 0;
    std::int32_t m_MarginLeft = 0, m_MarginRight = 0, m_MarginTop = 0, m_MarginBottom = 0;
    std::int32_t m_TextLength = 0;
    const char* m_Text = "";
    platform::COLORREF m_TextColor = 0xFFFFFF;
    platform::COLORREF m_BackColor = 0;
    unsigned char m_Transparent = 1;
    std::int32_t m_LineSpacing = 100; // percent
    std::int32_t m_ExtraSpacing = 0;
    std::int32_t m_HorizontalAlign = 0; // 0 left, 1 right, 2 centred, 3 justified, 4 natural
    std::int32_t m_VerticalAlign = 0;   // 0 top, 1 bottom, 2 centred, 3 spread
    unsigned char m_JustifyLastLines = 0;
    unsigned char m_SaveContext = 1;
    unsigned char m_BreakLongWords = 0;
    unsigned char m_ClipLines = 0;
    unsigned char m_ClipToBox = 0;
    unsigned char m_Draw = 1;
    platform::HDC m_Dc = nullptr;

    struct Paragraph {
        const char* m_Source; // first character in the caller's text
        std::string m_Text;   // ended by the font's end character
    };
    std::vector<Paragraph> m_Paragraphs;

private:
    struct Run;
    struct Line;

    void SetError(int p_Code, int p_Detail);
    bool SplitParagraphs();
    bool BreakParagraph(const Paragraph& p_Paragraph, std::vector<Line>& p_Lines);
    bool MeasureRange(const char* p_Begin, const char* p_End, int* p_Width);
    bool AddLine(std::vector<Line>& p_Lines, const Paragraph& p_Paragraph, const char* p_Begin,
                 const char* p_End, bool p_Last);
    void AlignHorizontally(std::vector<Line>& p_Lines) const;
    void AlignVertically(std::vector<Line>& p_Lines) const;
    bool DrawLines(std::vector<Line>& p_Lines, CTextZoneList* p_Zones, CTextRangeQuery* p_Query);
    bool MatchRanges(const Line& p_Line, int p_LineIndex, const Run& p_Run, int p_X, int p_Y,
                     CTextRangeQuery& p_Query);
    bool IsBlank(char p_Char) const;

    int m_SavedMapMode = 0;
    platform::UINT m_SavedTextAlign = 0;
    platform::COLORREF m_SavedTextColor = 0, m_SavedBackColor = 0;
    int m_SavedBackMode = 0;
    platform::HGDIOBJ m_SavedObject = nullptr;
};

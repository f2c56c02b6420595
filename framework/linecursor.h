// CLineCursor: the lines of a text held in memory, for the parsers of text files.
#pragma once

#include <cstddef>
#include <string_view>

// Hands out the lines of a text one by one, without their ends; a last line without its end is
// a line, and an empty text has none. LF and CR LF end a line. With LoneCr, a CR alone ends one
// too; otherwise a CR inside a line stays in it, and one CR at the very end of the text is taken
// as the end of the last line.
class CLineCursor {
public:
    enum class Ends { LfOrCrLf, LoneCr };

    explicit CLineCursor(std::string_view p_Text, Ends p_Ends = Ends::LfOrCrLf)
        : m_Text(p_Text), m_Ends(p_Ends) {}

    bool AtEnd() const { return m_Position >= m_Text.size(); }
    // The number of lines handed out so far: the last line's number, counted from 1.
    std::size_t LineNumber() const { return m_Lines; }
    // Where the next line starts, counted from the text's start (the text's size at its end).
    std::size_t Position() const { return m_Position < m_Text.size() ? m_Position : m_Text.size(); }

    // The next line; false, with an empty line, at the end of the text.
    bool Next(std::string_view& p_Line) {
        if (AtEnd()) {
            p_Line = {};
            return false;
        }
        std::size_t stop = m_Ends == Ends::LoneCr ? m_Text.find_first_of("\r\n", m_Position)
                                                  : m_Text.find('\n', m_Position);
        if (stop == std::string_view::npos) stop = m_Text.size();
        std::size_t next = stop + 1;
        if (m_Ends == Ends::LoneCr) {
            if (stop + 1 < m_Text.size() && m_Text[stop] == '\r' && m_Text[stop + 1] == '\n') ++next;
        } else if (stop > m_Position && m_Text[stop - 1] == '\r') {
            --stop;
        }
        p_Line = m_Text.substr(m_Position, stop - m_Position);
        m_Position = next;
        ++m_Lines;
        return true;
    }

private:
    std::string_view m_Text;
    Ends m_Ends;
    std::size_t m_Position = 0;
    std::size_t m_Lines = 0;
};

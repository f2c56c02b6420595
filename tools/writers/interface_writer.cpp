// Interface page description and text files.
#include "tools/writers/interface_writer.h"

namespace tools {

namespace {

// Lines joined by the chosen line end.
class Lines {
public:
    explicit Lines(const PageLineEnds& p_Ends) : m_Ends(p_Ends) {}
    void Add(const std::string& p_Line) { m_Lines.push_back(p_Line); }
    // A line end follows every line but the last, which gets one only when finalLineEnd is set. No
    // lines give an empty string.
    std::string Text() const {
        const std::string end = m_Ends.crlf ? "\r\n" : "\n";
        std::string text;
        for (std::size_t i = 0; i < m_Lines.size(); ++i) {
            text += m_Lines[i];
            if (i + 1 < m_Lines.size() || m_Ends.finalLineEnd) text += end;
        }
        return text;
    }

private:
    PageLineEnds m_Ends;
    std::vector<std::string> m_Lines;
};

// An empty value writes the key alone, with no trailing blank.
std::string KeyLine(const PageKey& p_Key) {
    return p_Key.value.empty() ? p_Key.key : p_Key.key + " " + p_Key.value;
}

} // namespace

// The page sounds come first, each only when set. Each element follows as "#ELEMENT", braces and
// its tab-indented keys, with its text block indented twice.
std::string WritePageDescription(const PageDescription& p_Page, const PageLineEnds& p_Ends) {
    Lines out(p_Ends);
    if (!p_Page.soundWhenOpened.empty()) out.Add("#SOUND_WHEN_OPENED " + p_Page.soundWhenOpened);
    if (!p_Page.soundWhenClosed.empty()) out.Add("#SOUND_WHEN_CLOSED " + p_Page.soundWhenClosed);
    for (const PageElement& e : p_Page.elements) {
        out.Add("#ELEMENT");
        out.Add("{");
        for (const PageKey& k : e.keys)
            out.Add("\t" + KeyLine(k));
        if (e.textBlock) {
            out.Add("\ttext on");
            out.Add("\t{");
            for (const PageKey& k : *e.textBlock)
                out.Add("\t\t" + KeyLine(k));
            out.Add("\t}");
        }
        out.Add("}");
    }
    return out.Text();
}

// Writes one element per text, in order, with its nomref on the "#ELEMENT" line.
std::string WritePageText(const std::vector<PageText>& p_Texts, const PageLineEnds& p_Ends) {
    Lines out(p_Ends);
    for (const PageText& t : p_Texts) {
        out.Add("#ELEMENT " + t.nomref);
        out.Add("{");
        if (t.bulle) out.Add("\tbulle " + *t.bulle);
        if (t.texte) {
            out.Add("\ttexte");
            out.Add("\t{");
            // The text lines go out as given, with no indent, and the block's closing brace is
            // unindented too.
            for (const std::string& line : *t.texte)
                out.Add(line);
            out.Add("}");
        }
        out.Add("}");
    }
    return out.Text();
}

} // namespace tools

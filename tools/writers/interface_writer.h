// Writes interface page description files (.kel) and page text files: every key of an element
// block, the text block, the page sounds, the texts and bubble texts, with CR LF or LF line ends
// and with or without a final one.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tools {

struct PageLineEnds {
    bool crlf = false;
    // The reader takes anything after the last line of a description (a final CR LF's LF) for one
    // more line: description files end with LF or with nothing.
    bool finalLineEnd = true;
};

// One "key value" line; the value is written as it stands (several numbers separated by blanks).
struct PageKey {
    std::string key;
    std::string value;
};

struct PageElement {
    // Key lines in file order ("type", "pos", "nomspr", ...).
    std::vector<PageKey> keys;
    // "text on" and its block ("align", "textpos", "color", "font" lines), after the keys.
    std::optional<std::vector<PageKey>> textBlock;

    PageElement& Key(std::string p_Key, std::string p_Value) {
        keys.push_back({std::move(p_Key), std::move(p_Value)});
        return *this;
    }
};

struct PageDescription {
    std::string soundWhenOpened; // written when not empty
    std::string soundWhenClosed;
    std::vector<PageElement> elements;
};

std::string WritePageDescription(const PageDescription& p_Page, const PageLineEnds& p_Ends = {});

// The texts of one element of a page text file.
struct PageText {
    std::string nomref;
    std::optional<std::string> bulle;              // "bulle " + text
    std::optional<std::vector<std::string>> texte; // "texte", "{", the lines, "}"
};

std::string WritePageText(const std::vector<PageText>& p_Texts, const PageLineEnds& p_Ends = {});

} // namespace tools

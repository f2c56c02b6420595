// The page description file (layout, kinds, sprites, flags, sounds, text boxes of the elements)
// and the page text file (the texts and bubble texts of named elements), parsed line by line
// with the CString read cursor.
#include "game/ui/interface_files.h"

#include "framework/fpconvert.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/ui/interface.h"
#include "media/sprite/sprlib.h"
#include "platform/file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

bool CInterface_SpriteFileSize(const CString& p_Path, std::int32_t& p_Size) {
    const auto stream = platform::OpenFile(p_Path.c_str(), std::ios::in | std::ios::binary);
    if (!stream) return false;
    p_Size = std::int32_t(std::min<std::uint64_t>(stream->Size().value_or(0), INT32_MAX));
    return true;
}

CInterface_SpriteRead CInterface_ReadSprite(const CString& p_Path, platform::FileKind p_Kind) {
    CInterface_SpriteRead read;
    const auto stream = platform::OpenFile(p_Path.c_str(), std::ios::in | std::ios::binary);
    if (!stream) {
        read.result = 3;
        read.problem = platform::FileReadProblem(p_Path.c_str(), &read.missing);
        if (read.problem.empty()) read.problem = "cannot be read";
        return read;
    }
    read.opened = true;
    std::size_t bytes = 0;
    read.problem = platform::ReadRest(
        *stream, p_Kind,
        [&read](std::size_t p_Count) {
            read.data = static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(p_Count, 1)));
            return static_cast<void*>(read.data);
        },
        bytes);
    // Within the kind's bound: the size fits.
    read.size = static_cast<std::int32_t>(bytes);
    read.result = !read.problem.empty() ? SPR_ERR_FILE : Spr_Load(read.data, bytes, read.data, bytes);
    if (read.result == SPR_ERR_FILE && read.problem.empty()) read.problem = "nothing after its magic";
    if (read.result != SPR_OK) {
        std::free(read.data);
        read.data = nullptr;
    }
    return read;
}

namespace {

// A line of the file and its first token; the line's cursor stands on the values.
struct Line {
    CString text;
    CString keyword;
};

Line NextLine(CString& p_File) {
    Line l;
    p_File.ReadLine(l.text);
    l.text >> l.keyword;
    return l;
}

CString Value(Line& p_Line) {
    CString v;
    p_Line.text >> v;
    return v;
}

bool Flag(Line& p_Line) {
    return Value(p_Line) == "on";
}

// A value longer than its field keeps what fits.
CString Cut(CString p_Text, int p_Max) {
    if (p_Text.Length() > p_Max) p_Text.SetLength(p_Max);
    return p_Text;
}

// A decimal number truncated toward zero, held within the int32 range.
std::int32_t Truncated(const CString& p_Value) {
    const double v = p_Value.ToFloat();
    if (std::isnan(v)) return 0;
    return TruncateToInt32(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

// Ends the game naming the file and what was found where it went wrong.
void StructureError(const CString& p_Path, const char* p_What) {
    KelError_Quit("erreur dans la structure du fichier : %s : %s", p_Path.c_str(), p_What);
}

void UnexpectedWord(const CString& p_Path, const CString& p_Word) {
    const std::string what = p_Word.IsEmpty() ? std::string("ligne vide ou fin du fichier inattendue")
                                              : "\"" + std::string(p_Word.c_str()) + "\" inattendu";
    StructureError(p_Path, what.c_str());
}

// The text block after "text on", up to its "}". False when the game was ended.
bool ReadTextBlock(CString& p_File, CElementInterface& e, const CString& p_Path) {
    if (NextLine(p_File).keyword != "{") {
        KelError_Quit("load desc qui deconne pas de { apres un text on : %s", p_Path.c_str());
        return false;
    }
    for (;;) {
        if (p_File.EndOfText()) {
            StructureError(p_Path, "fin du fichier dans un bloc text");
            return false;
        }
        Line l = NextLine(p_File);
        if (l.keyword == "}") return true;
        if (l.keyword == "align") {
            static const struct {
                const char* word;
                std::int32_t h, v;
            } words[] = {{"left", 4, -1},   {"right", 1, -1}, {"top", -1, 0},
                         {"bottom", -1, 1}, {"center", 2, 2}, {"judtify", 3, 3}};
            const CString h = Value(l), v = Value(l);
            for (const auto& w : words) {
                if (h == w.word && w.h >= 0) e.alignH = w.h;
                if (v == w.word && w.v >= 0) e.alignV = w.v;
            }
        } else if (l.keyword == "textpos") {
            l.text >> e.textTop >> e.textLeft >> e.textRight >> e.textBottom;
        } else if (l.keyword == "color") {
            l.text >> e.colorR >> e.colorG >> e.colorB;
        } else if (l.keyword == "font") {
            e.font = Cut(Value(l), CElementInterface_FontMax);
        }
    }
}

// One key line of an element block. False for a line that is no key (or a text block that
// ended the game).
bool ReadKey(CString& p_File, Line& l, CElementInterface& e, const CString& p_Path) {
    const CString& k = l.keyword;
    if (k == "soundOnClickUp") {
        e.soundOnClickUp = Value(l);
    } else if (k == "playOnce") {
        e.playOnce = Flag(l);
    } else if (k == "soundOnClickDown") {
        e.soundOnClickDown = Value(l);
    } else if (k == "nomref") {
        e.nomref = Value(l);
    } else if (k == "link") {
        e.link = Value(l);
    } else if (k == "selectable") {
        e.selectable = Flag(l);
    } else if (k == "permanent") {
        e.permanent = Flag(l);
    } else if (k == "clickable") {
        e.clickable = Flag(l);
    } else if (k == "type") {
        e.type = Cut(Value(l), CElementInterface_TypeMax);
        if (e.type == "ZONE_TEXT" || e.type == "RDM_TEXT" || e.type == "IMG")
            e.selectable = e.clickable = false;
    } else if (k == "pos") {
        e.x0 = Truncated(Value(l));
        e.y0 = Truncated(Value(l));
        e.x1 = Truncated(Value(l));
        e.y1 = Truncated(Value(l));
    } else if (k == "displayed") {
        e.displayed = Flag(l);
    } else if (k == "nomspr") {
        e.nomspr = Value(l);
        std::int32_t size = 0;
        if (CInterface_SpriteFileSize(Menu_SprPath(e.nomspr), size))
            e.spriteFileSize = size;
        else
            KelError_Log("le fichier SPR %s n'existe pas", e.nomspr.c_str());
    } else if (k == "bulle") {
        e.bulle = Flag(l);
    } else if (k == "text") {
        e.text = Flag(l);
        if (e.text) return ReadTextBlock(p_File, e, p_Path);
    } else if (k == "loop") {
        e.loop = Flag(l);
    } else if (k == "fps") {
        // 0 gives an infinite period: the element stays on frame 0.
        float fps = 0.0f;
        l.text >> fps;
        e.framePeriod = 1.0f / fps;
    } else if (k == "zoom") {
        l.text >> e.zoom;
    } else if (k == "xmin") {
        l.text >> e.xmin;
    } else if (k == "xmax") {
        l.text >> e.xmax;
    } else if (k == "ymin") {
        l.text >> e.ymin;
    } else if (k == "ymax") {
        l.text >> e.ymax;
    } else {
        UnexpectedWord(p_Path, k);
        return false;
    }
    return true;
}

// The rest of a line after its keyword and the one separator that ends it.
CString AfterKeyword(const CString& p_Line, const CString& p_Keyword) {
    const int start = p_Line.Length() > p_Keyword.Length() ? p_Keyword.Length() + 1 : p_Line.Length();
    return p_Line.Mid(start, p_Line.Length() - start);
}

void TextStructureError(const CString& p_Path, const CString& p_Word) {
    KelError_Log("erreur dans la structure du fichier %s : \"%s\" inattendu", p_Path.c_str(), p_Word.c_str());
}

// A "texte" entry: "{", then whole lines up to a line that is exactly "}".
CString ReadTexte(CString& p_File) {
    CString texte;
    if (NextLine(p_File).keyword != "{") return texte;
    bool first = true;
    while (!p_File.EndOfText()) {
        CString line;
        p_File.GetLine(line);
        if (line == "}") break;
        if (!first) texte += '\n';
        first = false;
        for (int i = 0; i < line.Length() && texte.Length() < CElementInterface_TexteMax; ++i)
            texte += line[i];
    }
    return Cut(texte, CElementInterface_TexteMax);
}

} // namespace

void CInterface::LoadDesc(const CString& p_Path) {
    CString file;
    CString problem;
    if (!KelFile_LoadTextFile(p_Path, file, platform::FileKind::MenuDescription, &problem)) {
        // A page without its description has no element to draw or click.
        KelError_Quit("description de page illisible : %s", problem.c_str());
        return;
    }
    CElementInterface e;
    while (!file.EndOfText()) {
        Line top = NextLine(file);
        if (top.keyword == "#SOUND_WHEN_OPENED") {
            soundWhenOpened = Value(top);
            continue;
        }
        if (top.keyword == "#SOUND_WHEN_CLOSED") {
            soundWhenClosed = Value(top);
            continue;
        }
        e.Reset();
        if (top.keyword != "#ELEMENT") {
            UnexpectedWord(p_Path, top.keyword);
            return;
        }
        if (const Line brace = NextLine(file); brace.keyword != "{") {
            UnexpectedWord(p_Path, brace.keyword);
            return;
        }
        for (;;) {
            // A block cut by the end of the file is a structure error.
            if (file.EndOfText()) {
                StructureError(p_Path, "fin du fichier dans un #ELEMENT");
                return;
            }
            Line l = NextLine(file);
            if (l.keyword == "}") {
                elements.push_back(e);
                break;
            }
            if (!ReadKey(file, l, e, p_Path)) return;
        }
    }
}

void CInterface::LoadText(const CString& p_Path) {
    CString file;
    // A file that does not open is told by the load.
    const bool opened =
        KelFile_LoadTextFile(p_Path, file, platform::FileKind::TextTable) || KelFile_Exists(p_Path);
    std::int32_t entries = 0;
    while (!file.EndOfText()) {
        Line top = NextLine(file);
        if (top.keyword != "#ELEMENT") continue;
        ++entries;
        const CString name = Value(top);
        CElementInterface* e = FindElement(name);
        if (!e) {
            KelError_Log("erreur dans la structure du fichier %s  CElementInterface", p_Path.c_str());
            KelError_Log("on a pas trouve %s", name.c_str());
        }
        // A line other than "{" is reported and stands for it.
        if (const Line brace = NextLine(file); brace.keyword != "{")
            TextStructureError(p_Path, brace.keyword);
        while (!file.EndOfText()) {
            Line l = NextLine(file);
            if (l.keyword == "}") break;
            if (l.keyword == "bulle") {
                const CString bulle = Cut(AfterKeyword(l.text, l.keyword), CElementInterface_BulleTextMax);
                if (e) e->bulleText = bulle;
            } else if (l.keyword == "texte") {
                const CString texte = ReadTexte(file);
                if (e) e->texte = texte;
            } else {
                TextStructureError(p_Path, l.keyword);
            }
        }
    }
    // Without one, the page shows none of its texts and bubbles.
    if (opened && entries == 0) {
        const CString fault = KelFile_TextFault(p_Path, platform::FileKind::TextTable);
        KelError_Log("CInterface::LoadText() : %s ne contient aucune entrée #ELEMENT%s%s%s", p_Path.c_str(),
                     fault.IsEmpty() ? "" : " (", fault.c_str(), fault.IsEmpty() ? "" : ")");
    }
}

// An interface page: the elements read from a page description file and a page text file, their
// sprites, and the per-frame rules that draw them, hit-test them and run their animations; the
// menu surface the pages are composed in and the paths of the page files.
#pragma once

#include "framework/bitmap.h"
#include "framework/cstring.h"
#include "game/ui/element.h"

#include <cstdlib>
#include <list>
#include <vector>

// One loaded sprite file of a page's permanent element; owns its data.
class CInterfaceSpr {
public:
    CInterfaceSpr() = default;
    virtual ~CInterfaceSpr() { std::free(data); }
    CInterfaceSpr(const CInterfaceSpr&) = delete;
    CInterfaceSpr& operator=(const CInterfaceSpr&) = delete;

    std::uint8_t* data = nullptr;
    CString name;
};

class CInterface {
public:
    CInterface() = default;
    // Frees the sprite data of the cache and of the non-permanent elements still loaded.
    virtual ~CInterface() {
        for (CElementInterface& e : elements)
            if (!e.permanent) std::free(e.spriteData);
    }
    CInterface(const CInterface&) = delete;
    CInterface& operator=(const CInterface&) = delete;

    // Appends one element per "#ELEMENT" block and sets the two sound names. A missing file is
    // logged and adds nothing; a structure error ends the game.
    void LoadDesc(const CString& p_Path);
    // Sets texte and bulleText of the elements the text file names; errors are logged.
    void LoadText(const CString& p_Path);
    // Loads the sprite files of the permanent elements (one cache entry each) and measures them.
    void FirstLoadSpr();
    // Loads the non-permanent sprites not loaded; re-reads permanent sprite files whose size
    // changed (another window width, another sprite directory).
    void ReloadSpr();
    // Frees the sprite data of the non-permanent elements; their measures stay.
    void FreeSpr();
    // Draws the displayed elements into Menu_Surface, runs their animations, chooses
    // bulleElement and draws its bubble frame. The sprite target is the working surface after.
    void Display();
    // Prints the texts of the displayed elements whose text flag is on.
    void DisplayTexts();
    // The first selectable element under the mouse, null when none.
    CElementInterface* GetHovered();
    // On a completed left click (pressed and released), the clickable element hit, after its
    // kind's click rule, its link and its click sound.
    CElementInterface* GetClicked();
    // While the left button is held, the clickable element under the mouse, after moving a
    // slider or starting an image animation, and its press sound.
    CElementInterface* UpdateSliders();
    void ClearClicked();
    // The first element whose nomref (nomspr) is the whole text, case-sensitive; null when none.
    CElementInterface* FindElement(const CString& p_Name);
    CElementInterface* FindElementBySpr(const CString& p_Name);

    std::vector<CElementInterface> elements;
    CElementInterface* currentElement = nullptr; // the page handlers' own; the engine leaves it
    CElementInterface* bulleElement = nullptr;
    bool bullesOn = true;
    CString soundWhenOpened;
    CString soundWhenClosed;
    std::list<CInterfaceSpr> sprCache;

private:
    void Measure(CElementInterface& p_Element);
    bool Hit(const CElementInterface& p_Element) const;
    // The first displayed clickable element under the mouse, marked clicked; the elements
    // missed before it lose their mark.
    CElementInterface* PressedElement();
};

// The memory surface every menu page is composed in: window size and pixel format.
extern CMemorySurface Menu_Surface;
// The path of a page description: "menu\desc\" + name + ".kel".
CString Menu_LoadDesc(const CString& p_Name);
// The path of an element sprite: name + ".spr" in the menu sprite directory of the window width.
CString Menu_SprPath(const CString& p_Name);

// a + b, held within the int32 range.
std::int32_t CInterface_SaturatedAdd(std::int32_t p_A, std::int32_t p_B);

// Page description and page text files: keys, values, blocks, line ends and their errors.
#include "game/kernel/kernel_testing.h"
#include "page_fixture.h"
#include "platform/message_box_testing.h"
#include "tests/support/noise.h"

#include <cmath>

namespace {

class PageFilesTest : public PageTest {
protected:
    // A description of one element block holding these lines.
    static std::string Block(const std::string& p_Lines) { return "#ELEMENT\n{\n" + p_Lines + "}\n"; }

    // Loads a page text file written as loc\text\fra\<name>.txt.
    void Texts(CInterface& p_Page, const std::string& p_Text) {
        tree->Write("loc/text/fra/page.txt", p_Text);
        p_Page.LoadText(KelFile_GetTextPath("page.txt"));
    }

    // The description ends the game with that message in the log.
    void ExpectQuit(const std::string& p_Text, const std::string& p_Message) {
        KelError_Reset();
        CInterface page;
        EXPECT_THROW(Describe(page, p_Text), GameQuit) << p_Text;
        EXPECT_NE(LogText().find(p_Message), std::string::npos) << p_Text;
    }
};

TEST_F(PageFilesTest, KeysSetTheirFieldsInFileOrder) {
    Sprite("bouton", Frames(4));
    CInterface page;
    Describe(page, "#SOUND_WHEN_OPENED ouvre.apc\n#SOUND_WHEN_CLOSED ferme.apc\n" +
                       Block("soundOnClickUp  haut.apc\nplayOnce on\nsoundOnClickDown bas.apc\nnomref BT_A\n"
                             "link BT_B\nselectable off\npermanent on\nclickable no\ntype BT_LOCK\n"
                             "pos (10.9, 20.2, 30, 40)\ndisplayed ON\nnomspr bouton\nbulle on\nloop on\n"
                             "fps 30\nzoom 0.5\nxmin 1\nxmax 2\nymin -3\nymax 4\n") +
                       Block("nomref BT_B\nfps 0\n"));
    ASSERT_EQ(page.elements.size(), 2u);
    const CElementInterface& a = page.elements[0];
    EXPECT_EQ(page.soundWhenOpened, "ouvre.apc");
    EXPECT_EQ(page.soundWhenClosed, "ferme.apc");
    EXPECT_EQ(a.soundOnClickUp, "haut.apc");
    EXPECT_TRUE(a.playOnce);
    EXPECT_EQ(a.soundOnClickDown, "bas.apc");
    EXPECT_EQ(a.nomref, "BT_A");
    EXPECT_EQ(a.link, "BT_B");
    EXPECT_FALSE(a.selectable);
    EXPECT_TRUE(a.permanent);
    EXPECT_FALSE(a.clickable); // only the exact word "on" switches a flag on
    EXPECT_FALSE(a.displayed);
    EXPECT_EQ(a.type, "BT_LOCK");
    EXPECT_EQ(a.x0, 10);
    EXPECT_EQ(a.y0, 20);
    EXPECT_EQ(a.x1, 30);
    EXPECT_EQ(a.y1, 40);
    EXPECT_EQ(a.nomspr, "bouton");
    EXPECT_EQ(a.spriteFileSize, std::int32_t(tools::WriteSpriteFile(Frames(4)).size()));
    EXPECT_TRUE(a.bulle);
    EXPECT_TRUE(a.loop);
    EXPECT_FLOAT_EQ(a.framePeriod, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(a.zoom, 0.5f);
    EXPECT_EQ(std::vector<int>({a.xmin, a.xmax, a.ymin, a.ymax}), std::vector<int>({1, 2, -3, 4}));
    // The second block starts again from the defaults.
    const CElementInterface& b = page.elements[1];
    EXPECT_TRUE(std::isinf(b.framePeriod));
    EXPECT_TRUE(b.selectable && b.clickable && b.displayed);
    EXPECT_EQ(b.x0, INT32_MIN);
    EXPECT_EQ(b.font, "KelFont_Default");
    EXPECT_EQ(b.textRight, 800);
    EXPECT_EQ(b.textBottom, 600);
}

TEST_F(PageFilesTest, KindRuleAndKeyOrder) {
    struct Case {
        std::string lines;
        bool selectable, clickable;
    } cases[] = {
        {"clickable on\ntype IMG\n", false, false},
        {"type IMG\nclickable on\n", false, true},
        {"type ZONE_TEXT\n", false, false},
        {"type RDM_TEXT\nselectable on\n", true, false},
        {"type BT_ANIME\n", true, true},
        {"type img\n", true, true}, // kinds are compared case-sensitively
    };
    for (const Case& c : cases) {
        CInterface page;
        Describe(page, Block(c.lines));
        ASSERT_EQ(page.elements.size(), 1u) << c.lines;
        EXPECT_EQ(page.elements[0].selectable, c.selectable) << c.lines;
        EXPECT_EQ(page.elements[0].clickable, c.clickable) << c.lines;
    }
}

TEST_F(PageFilesTest, TextBlockAndCarriedColourAndAlignment) {
    CInterface page;
    Describe(page, Block("text on\n{\nalign center bottom\ntextpos 100 50 300 200\ncolor 10 20 30\n"
                         "font KelFont_Titre\nunknown words here\n}\nnomref A\n") +
                       Block("text on\n{\n}\n") + Block("text on\n{\nalign judtify judtify\n}\n") +
                       Block("text on\n{\nalign left top\n}\n") +
                       Block("text on\n{\nalign right nowhere\n}\n"));
    ASSERT_EQ(page.elements.size(), 5u);
    const CElementInterface& a = page.elements[0];
    EXPECT_TRUE(a.text);
    EXPECT_EQ(a.nomref, "A");
    EXPECT_EQ(std::vector<int>({a.textTop, a.textLeft, a.textRight, a.textBottom}),
              std::vector<int>({100, 50, 300, 200}));
    EXPECT_EQ(a.font, "KelFont_Titre");
    struct Expect {
        int r, g, b, h, v;
    } expected[] = {
        {10, 20, 30, 2, 1}, {10, 20, 30, 2, 1}, {10, 20, 30, 3, 3}, {10, 20, 30, 4, 0}, {10, 20, 30, 1, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        const CElementInterface& e = page.elements[i];
        EXPECT_EQ(
            std::vector<int>({e.colorR, e.colorG, e.colorB, e.alignH, e.alignV}),
            std::vector<int>({expected[i].r, expected[i].g, expected[i].b, expected[i].h, expected[i].v}))
            << i;
    }
    // The next block's text box and font go back to the defaults.
    EXPECT_EQ(page.elements[1].textTop, 1);
    EXPECT_EQ(page.elements[1].font, "KelFont_Default");
}

TEST_F(PageFilesTest, OverlongAndHugeValuesKeepWhatFits) {
    CInterface page;
    Describe(page, Block("type " + std::string(40, 'T') +
                         "\npos 1e30 -1e30 nan 99999999999\n"
                         "text on\n{\nfont " +
                         std::string(300, 'F') + "\n}\n"));
    ASSERT_EQ(page.elements.size(), 1u);
    const CElementInterface& e = page.elements[0];
    EXPECT_EQ(e.type, std::string(15, 'T').c_str());
    EXPECT_EQ(e.font, std::string(127, 'F').c_str());
    EXPECT_EQ(e.x0, INT32_MAX);
    EXPECT_EQ(e.y0, INT32_MIN);
    EXPECT_EQ(e.y1, INT32_MAX);
    EXPECT_EQ(e.x1, 0);
}

// A page's description and pictures are data it cannot do without: a missing one ends the game
// with a box naming it. A save's thumbnail, written by the game, and the page's texts may be
// missing: they are logged.
TEST_F(PageFilesTest, MissingPageFilesEndTheGameNamingThemAndMissingThumbnailsAreLogged) {
    const auto box = [] {
        const auto& boxes = platform::RecordedMessageBoxes();
        return boxes.empty() ? std::string() : std::string(boxes.back().text.c_str());
    };
    CInterface thumbnails;
    Describe(thumbnails, Block("type ZONE_TEXT\nnomref PAGE0\n") + Block("nomspr save\\vide\n"));
    thumbnails.ReloadSpr();
    EXPECT_EQ(Count("le fichier SPR save\\\\vide n'existe pas"), 1u); // read
    // Looked for again: a thumbnail is named by its own file.
    const std::string thumbnail = std::string("la vignette ") + Menu_SprPath("save\\vide").c_str() +
                                  " de la sauvegarde save\\vide n'existe pas";
    EXPECT_NE(LogText().find(thumbnail), std::string::npos) << LogText();
    EXPECT_EQ(Count("le fichier SPR  n'existe pas"), 0u) << "a text zone has no sprite to look for";
    EXPECT_EQ(box(), "");

    CInterface page;
    Describe(page, Block("nomspr absent\n"));
    ASSERT_EQ(page.elements.size(), 1u);
    EXPECT_EQ(page.elements[0].spriteFileSize, 0);
    KelError_Reset();
    EXPECT_THROW(page.ReloadSpr(), GameQuit);
    EXPECT_EQ(box(), std::string("CInterface.ReloadSpr() : le fichier SPR ") +
                         Menu_SprPath("absent").c_str() + " ne s'ouvre pas : No such file or directory");

    KelError_Reset();
    CInterface empty;
    EXPECT_THROW(empty.LoadDesc(Menu_LoadDesc("nulle")), GameQuit);
    EXPECT_TRUE(empty.elements.empty());
    EXPECT_EQ(box(),
              "description de page illisible : Datas\\menu\\desc\\nulle.kel : No such file or directory");
    empty.LoadText(KelFile_GetTextPath("nulle.txt"));
    EXPECT_EQ(Count("impossible d'ouvrir le fichier"), 2u);
}

TEST_F(PageFilesTest, LineEndsOfDescriptions) {
    tools::PageDescription desc;
    desc.elements.push_back(tools::PageElement().Key("nomref", "A").Key("type", "IMG"));
    desc.elements.back().textBlock = std::vector<tools::PageKey>{{"color", "1 2 3"}};
    desc.elements.push_back(tools::PageElement().Key("nomref", "B"));
    for (const bool crlf : {false, true})
        for (const bool final : {false, true}) {
            CInterface page;
            const std::string text = tools::WritePageDescription(desc, {crlf, final});
            if (crlf && final) {
                // The LF of the last CR LF reads as one more line, with an empty keyword.
                EXPECT_THROW(Describe(page, text), GameQuit);
                KelError_Reset();
                continue;
            }
            Describe(page, text);
            ASSERT_EQ(page.elements.size(), 2u) << crlf << final;
            EXPECT_EQ(page.elements[1].nomref, "B");
            EXPECT_EQ(page.elements[1].colorB, 3);
        }
}

TEST_F(PageFilesTest, StructureErrorsEndTheGame) {
    // Each names the file and what was wrong there.
    const std::string structure = "erreur dans la structure du fichier : menu\\desc\\page.kel : ";
    const std::string brace = "load desc qui deconne pas de { apres un text on : menu\\desc\\page.kel >>>";
    struct Case {
        std::string text, message;
    } cases[] = {
        {"#BOGUS\n", structure + "\"#BOGUS\" inattendu >>>"},
        {"#ELEMENT\nnomref A\n}\n", structure + "\"nomref\" inattendu >>>"},
        {Block("colour 1 2 3\n"), structure + "\"colour\" inattendu >>>"},
        {"#ELEMENT\n{\nnomref A\n",
         structure + "fin du fichier dans un #ELEMENT >>>"}, // cut inside the block
        {"#ELEMENT\n{\ntext on\n{\ncolor 1 2 3\n",
         structure + "fin du fichier dans un bloc text >>>"}, // cut inside the text block
        {"#ELEMENT\n{\n", structure + "fin du fichier dans un #ELEMENT >>>"},
        {"#ELEMENT", structure + "ligne vide ou fin du fichier inattendue >>>"},
        {Block("text on\nnomref A\n"), brace},
        {Block("nomref A\n") + "\t \n",
         structure + "ligne vide ou fin du fichier inattendue >>>"}, // blanks after the last line
    };
    for (const Case& c : cases)
        ExpectQuit(c.text, c.message);
}

TEST_F(PageFilesTest, PageTexts) {
    CInterface page;
    Describe(page, Block("nomref A\n") + Block("nomref B\n") + Block("nomref C\n"));
    page.elements[2].texte = "garde";
    Texts(page, "ignored line\n#ELEMENT A\n{\nbulle  deux blancs\ntexte\n{\n  ligne 1\n\nligne 2\n }\n}\n}\n"
                "#ELEMENT B\n[\nbulle\nmystere x\ntexte\npas une accolade\nbulle b\n}\n");
    EXPECT_EQ(page.elements[0].bulleText, " deux blancs");
    // Leading blanks stay; with LF alone an empty line is skipped; " }" is text.
    EXPECT_EQ(page.elements[0].texte, "  ligne 1\nligne 2\n }");
    EXPECT_EQ(page.elements[1].bulleText, "b");
    EXPECT_EQ(page.elements[1].texte, "");
    EXPECT_EQ(page.elements[2].texte, "garde");
    EXPECT_EQ(Count("page\\.txt : \"\\[\" inattendu"), 1u);
    EXPECT_EQ(Count("page\\.txt : \"mystere\" inattendu"), 1u);
    EXPECT_EQ(Count("page\\.txt : \"pas\" inattendu"), 0u); // consumed as the texte's brace line

    // CR LF keeps the empty line.
    Texts(page, "#ELEMENT A\r\n{\r\ntexte\r\n{\r\nun\r\n\r\ndeux\r\n}\r\n}\r\n");
    EXPECT_EQ(page.elements[0].texte, "un\n\ndeux");
    EXPECT_EQ(page.elements[0].bulleText, " deux blancs"); // not named again: kept
}

// A page text that yields no entry leaves its page without texts and bubbles: told once, naming
// the file and what it holds that no text does. A missing one is told by its load alone.
TEST_F(PageFilesTest, APageTextThatYieldsNoEntryIsToldNamingTheFile) {
    const std::string nulFirst("\0#ELEMENT A\n{\nbulle b\n}\n", 24);
    const struct {
        const char* name;
        std::string text; // written as page.txt
        const char* told; // after the file's name; null: nothing told
    } cases[] = {
        {"noise of a menu text's size", testing_support::NoiseBytes(1800, 3), " (not text: byte 0x"},
        {"a zero byte first", nulFirst, " (not text: byte 0x00 at offset 0)"},
        {"empty", "", " (empty)"},
        {"text without an entry", "bulle a\r\n// rien\r\n", ""},
        {"an entry", "#ELEMENT A\r\n{\r\nbulle b\r\n}\r\n", nullptr},
        {"an entry for no element", "#ELEMENT FANTOME\n{\n}\n", nullptr},
    };
    std::size_t from = 0; // what the log held before the case
    const auto count = [&](const std::string& p_Text) {
        const std::string log = LogText().substr(from);
        std::size_t n = 0;
        for (std::size_t at = log.find(p_Text); at != std::string::npos; at = log.find(p_Text, at + 1))
            ++n;
        return n;
    };
    const std::string told =
        "CInterface::LoadText() : loc\\text\\fra\\page.txt ne contient aucune entrée #ELEMENT";
    CInterface page;
    Describe(page, Block("nomref A\n"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        from = LogText().size();
        Texts(page, c.text);
        EXPECT_EQ(count(told), c.told ? 1u : 0u) << LogText();
        if (c.told) {
            EXPECT_EQ(count(told + c.told), 1u) << LogText();
        }
    }
    from = LogText().size();
    page.LoadText(KelFile_GetTextPath("absent.txt"));
    EXPECT_EQ(count("impossible d'ouvrir le fichier loc\\text\\fra\\absent.txt"), 1u);
    EXPECT_EQ(count("aucune entrée"), 0u);
}

TEST_F(PageFilesTest, PageTextErrorsAreLoggedAndReadingGoesOn) {
    CInterface page;
    Describe(page, Block("nomref A\n"));
    tools::PageText ghost{"FANTOME", "b", std::vector<std::string>{"x"}};
    tools::PageText a{"A", std::string(5000, 'b'), std::vector<std::string>(3000, "ab")};
    Texts(page, tools::WritePageText({ghost, a}));
    EXPECT_EQ(
        Count("erreur dans la structure du fichier loc\\\\text\\\\fra\\\\page\\.txt  CElementInterface"), 1u);
    EXPECT_EQ(Count("on a pas trouve FANTOME"), 1u);
    EXPECT_EQ(page.elements[0].bulleText.Length(), 4095);
    EXPECT_EQ(page.elements[0].texte.Length(), 4263);
    // Cut by the end of the file inside a block: reading ends.
    Texts(page, "#ELEMENT A\n{\ntexte\n{\nsans fin");
    EXPECT_EQ(page.elements[0].texte, "sans fin");
    Texts(page, "#ELEMENT A\n{\nbulle fin");
    EXPECT_EQ(page.elements[0].bulleText, "fin");
}

} // namespace

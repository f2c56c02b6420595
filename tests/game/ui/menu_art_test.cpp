// The menu-art painter: sprites for the three menu widths, read back through a page.
#include "page_fixture.h"

#include "tools/demo/demo_interface.h"
#include "tools/demo/demo_menus.h"
#include "tools/demo/demo_tree.h"
#include "tools/writers/menu_art.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class MenuArtTest : public PageTest {};

TEST_F(MenuArtTest, ButtonsSlidersAndLabelsForEveryWidth) {
    const std::string datas = tree->Root() + "/Datas";
    tools::WriteMenuArt(datas, "bouton", [](int w) {
        return tools::PaintMenuButton(tools::MenuArtScale(200, w), tools::MenuArtScale(40, w), "OK");
    });
    tools::WriteMenuArt(datas, "glisse",
                        [](int w) { return tools::PaintMenuSlider(tools::MenuArtScale(400, w), 20, 11); });
    tools::WriteMenuArt(datas, "liste",
                        [](int w) { return tools::PaintListLabel(tools::MenuArtScale(300, w), 20, "fra"); });
    tools::WriteMenuArt(datas, "fond",
                        [](int w) { return tools::PaintMenuBackground(w, w * 3 / 4, 0x000000, 0x0000FF); });
    tools::WriteMenuArt(datas, "anim", [](int) { return tools::PaintMenuAnimation(50, 10, 5); });
    tools::PageDescription desc;
    for (const char* name : {"bouton", "glisse", "liste", "fond", "anim"})
        desc.elements.push_back(
            tools::PageElement().Key("nomref", name).Key("nomspr", name).Key("pos", "0 0 0 0"));
    for (const int width : tools::MenuArtWidths) {
        Open(width, width * 3 / 4);
        CInterface page;
        Describe(page, desc);
        LoadSprites(page);
        const CElementInterface& button = *page.FindElement("bouton");
        EXPECT_EQ(button.width, tools::MenuArtScale(200, width));
        EXPECT_EQ(button.height, tools::MenuArtScale(40, width));
        EXPECT_EQ(button.frameCount, 4);
        EXPECT_EQ(page.FindElement("glisse")->frameCount, 11);
        EXPECT_EQ(page.FindElement("liste")->frameCount, 6);
        EXPECT_EQ(page.FindElement("fond")->width, width);
        EXPECT_EQ(page.FindElement("anim")->frameCount, 5);
        // The button's label is drawn in the text colour inside its face, in every frame.
        KelSpr_SetSurface(&Menu_Surface);
        for (int f = 0; f < 4; ++f) {
            Clear(Menu_Surface, 0);
            page.FindElement("bouton")->Display(f);
            std::set<std::uint32_t> colours;
            for (int y = 0; y < button.height; ++y)
                for (int x = 0; x < button.width; ++x)
                    colours.insert(MenuPixel(x, y));
            EXPECT_EQ(colours.size(), 3u) << width << " frame " << f; // face, edge, label
        }
    }
}

// A label's accented letters show their accents: each paints otherwise than its base letter
// and than the same letter with another accent, whether given in UTF-8 or in the game's code
// page; the demo's sound page writes "Général" with its accent.
TEST(MenuArtLabels, AccentedLettersCarryTheirAccents) {
    const auto paint = [](const std::string& p_Label) {
        return tools::PaintMenuButton(120, 40, p_Label)[0].Pixels;
    };
    const struct {
        const char *accented, *base;
    } letters[] = {{"é", "e"}, {"è", "e"}, {"ê", "e"}, {"ë", "e"}, {"à", "a"}, {"ç", "c"}, {"ô", "o"},
                   {"ü", "u"}, {"ï", "i"}, {"î", "i"}, {"É", "E"}, {"Ö", "O"}, {"Ä", "A"}, {"ñ", "n"}};
    for (const auto& letter : letters)
        EXPECT_NE(paint(letter.accented), paint(letter.base)) << letter.accented;
    const char* const sameBase[] = {"é", "è", "ê", "ë"};
    for (const char* one : sameBase)
        for (const char* other : sameBase) {
            if (one == other) continue;
            EXPECT_NE(paint(one), paint(other)) << one << " " << other;
        }
    EXPECT_EQ(paint("\xE9t\xE9"), paint("été")) << "the code page's bytes are the same letters";
    for (const int width : tools::MenuArtWidths) {
        const std::vector<tools::SprPicture> label = tools::DemoMenuSprite("lbl_sl_master", width);
        ASSERT_FALSE(label.empty());
        EXPECT_EQ(label[0].Pixels,
                  tools::PaintMenuButton(label[0].Width, label[0].Height, "Général")[0].Pixels);
        EXPECT_NE(label[0].Pixels,
                  tools::PaintMenuButton(label[0].Width, label[0].Height, "General")[0].Pixels);
    }
}

// Rows of a button's frame 0 that hold its label's ink: the lowest, and how many ink pixels lie
// below a row.
constexpr std::uint32_t LabelInk = 0xFFE0E0E0u;
int LowestInk(const tools::SprPicture& p_Picture) {
    int lowest = -1;
    for (int y = 0; y < p_Picture.Height; ++y)
        for (int x = 0; x < p_Picture.Width; ++x)
            if (p_Picture.Pixels[static_cast<std::size_t>(y * p_Picture.Width + x)] == LabelInk) lowest = y;
    return lowest;
}
int InkBelow(const tools::SprPicture& p_Picture, int p_Row) {
    int count = 0;
    for (int y = p_Row + 1; y < p_Picture.Height; ++y)
        for (int x = 0; x < p_Picture.Width; ++x)
            count += p_Picture.Pixels[static_cast<std::size_t>(y * p_Picture.Width + x)] == LabelInk;
    return count;
}

// The label font's g, j, p, q and y reach below the line the other letters and the digits stand
// on, so that the game menu's "Charger" never reads "Char9er" at any menu width.
TEST(MenuArtLabels, DescendersReachBelowTheLine) {
    for (const int width : tools::MenuArtWidths) {
        SCOPED_TRACE(width);
        const std::vector<tools::SprPicture> charger = tools::DemoMenuSprite("bt_charger", width);
        ASSERT_FALSE(charger.empty());
        const int w = charger[0].Width, h = charger[0].Height;
        const auto paint = [w, h](const char* p_Label) { return tools::PaintMenuButton(w, h, p_Label)[0]; };
        const int line = LowestInk(paint("Charer"));
        ASSERT_GT(line, 0);
        EXPECT_GT(InkBelow(charger[0], line), 0) << "the g of Charger";
        for (const char* letter : {"g", "j", "p", "q", "y", "\xFD"})
            EXPECT_GT(InkBelow(paint(letter), line), 0) << letter;
        for (const char* other : {"9", "a", "C", "h", "e", "0"})
            EXPECT_EQ(InkBelow(paint(other), line), 0) << other;
    }
}

} // namespace

namespace {

TEST(DemoInterfaceArt, CentreFramesAreDistinctAndTheSpecialSpritesInPlace) {
    const std::vector<tools::SprPicture> sprites = tools::DemoInterfaceSprites();
    ASSERT_EQ(sprites.size(), 44u);
    EXPECT_EQ(sprites[0].Height, 78);
    for (int i = 1; i <= 39; ++i)
        for (int j = i + 1; j <= 39; ++j)
            EXPECT_NE(sprites[i].Pixels, sprites[j].Pixels) << i << " " << j;
    EXPECT_LT(sprites[40].Width, 16); // the arrow, its tip at the top left
    EXPECT_NE(sprites[40].Pixels[0], 0u);
    EXPECT_EQ(std::vector<int>({sprites[41].Width, sprites[42].Width, sprites[43].Width}),
              std::vector<int>({48, 64, 80}));
    EXPECT_EQ(tools::DemoObjetEnMainSprites().size(), tools::DemoObjetSprites().size());
}

// A picture's silhouette: the pixels that are not its ground (the icon's dark square, the
// transparent ground of an object in hand). A mark painted inside the silhouette (a letter, a
// digit) leaves it unchanged, so two pictures told apart only by their mark share one.
std::vector<bool> Silhouette(const tools::SprPicture& p_Picture, std::uint32_t p_Ground) {
    std::vector<bool> inside;
    for (const std::uint32_t pixel : p_Picture.Pixels)
        inside.push_back(pixel != p_Ground);
    return inside;
}

int Differing(const std::vector<bool>& p_A, const std::vector<bool>& p_B) {
    int count = 0;
    for (std::size_t i = 0; i < p_A.size(); ++i)
        count += p_A[i] != p_B[i];
    return count;
}

// Every object of the demo's Objects.txt, in each language, has its own icon and object in hand,
// and every two of them differ in shape by a twentieth of the picture at least: a hue or a mark
// alone does not tell two objects apart in the bag.
TEST(DemoInterfaceArt, EveryObjectHasASilhouetteOfItsOwn) {
    const std::vector<tools::SprPicture> icons = tools::DemoObjetSprites(),
                                         inHand = tools::DemoObjetEnMainSprites();
    std::vector<std::string> names;
    for (const auto& [name, label] : tools::DemoObjectLabels("fra"))
        names.push_back(name);
    for (const std::string& language : tools::DemoLanguages()) {
        std::vector<std::string> named;
        for (const auto& [name, label] : tools::DemoObjectLabels(language))
            named.push_back(name);
        EXPECT_EQ(named, names) << language;
    }
    struct Bank {
        const char* what;
        const std::vector<tools::SprPicture>& pictures;
        std::uint32_t ground;
    };
    for (const Bank& bank : {Bank{"icons", icons, icons.at(0).Pixels.at(0)}, Bank{"in hand", inHand, 0u}}) {
        SCOPED_TRACE(bank.what);
        std::vector<std::vector<bool>> silhouettes;
        for (const std::string& name : names) {
            const int param = tools::DemoObjetParam(name);
            ASSERT_GT(param, 0) << name;
            ASSERT_LT(param, static_cast<int>(bank.pictures.size())) << name;
            const tools::SprPicture& picture = bank.pictures[static_cast<std::size_t>(param)];
            silhouettes.push_back(Silhouette(picture, bank.ground));
            const int area = picture.Width * picture.Height;
            const int shown =
                static_cast<int>(std::count(silhouettes.back().begin(), silhouettes.back().end(), true));
            EXPECT_GT(shown, area / 20) << name << ": large enough to see";
            EXPECT_LT(shown, area) << name << ": on its ground";
        }
        int fewest = 1 << 30;
        for (std::size_t a = 0; a < names.size(); ++a)
            for (std::size_t b = a + 1; b < names.size(); ++b) {
                const int differing = Differing(silhouettes[a], silhouettes[b]);
                fewest = std::min(fewest, differing);
                EXPECT_GE(differing, static_cast<int>(silhouettes[a].size()) / 20)
                    << names[a] << " and " << names[b];
            }
        RecordProperty(std::string("fewest differing pixels, ") + bank.what, fewest);
    }
}

} // namespace

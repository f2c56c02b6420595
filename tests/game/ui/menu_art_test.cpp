// The menu-art painter: sprites for the three menu widths, read back through a page.
#include "page_fixture.h"

#include "tools/demo/demo_interface.h"
#include "tools/demo/demo_menus.h"
#include "tools/writers/menu_art.h"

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
    const auto paint = [](const std::string& p_Label) { return tools::PaintMenuButton(120, 40, p_Label)[0].Pixels; };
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
        EXPECT_EQ(label[0].Pixels, tools::PaintMenuButton(label[0].Width, label[0].Height, "Général")[0].Pixels);
        EXPECT_NE(label[0].Pixels, tools::PaintMenuButton(label[0].Width, label[0].Height, "General")[0].Pixels);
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

} // namespace

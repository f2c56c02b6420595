// The demo's menu pages.
#include "tools/writers/demo_menus.h"

#include "tools/writers/interface_writer.h"
#include "tools/writers/menu_art.h"
#include "tools/writers/picture_paint.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tools {
namespace {

// Full alpha in the top byte; it is ORed onto 0xRRGGBB colours so that the pixels drawn here and
// the blank thumbnail come out opaque.
constexpr std::uint32_t Opaque = 0xFF000000u;

// Places given for 1024 x 768.
struct Place {
    // A position and size in 1024 x 768 units; they go through Scaled before anything is drawn at
    // the real width.
    int x, y, w, h;
};

// Every 1024 x 768 measure in this file passes through here, through MenuArtScale, to become a
// pixel measure at screen width p_Width.
int Scaled(int p_Value, int p_Width) {
    return MenuArtScale(p_Value, p_Width);
}

// Takes the frames by value, gives each the same scaled X and Y, and returns them. A zero
// coordinate stays exactly zero and does not pass through Scaled.
std::vector<SprPicture> At(std::vector<SprPicture> p_Frames, int p_X, int p_Y, int p_Width) {
    for (SprPicture& p : p_Frames) {
        p.X = p_X == 0 ? 0 : Scaled(p_X, p_Width);
        p.Y = p_Y == 0 ? 0 : Scaled(p_Y, p_Width);
    }
    return p_Frames;
}

// A button that plays its click: frames 0 normal, 1 hovered, then two pressed frames with a bar
// growing along the bottom.
std::vector<SprPicture> ClickButton(const Place& p_Place, const std::string& p_Label, int p_Width) {
    // The button's pixel size at this width. The bar below is drawn inside it.
    const int w = Scaled(p_Place.w, p_Width), h = Scaled(p_Place.h, p_Width);
    // Only looks 0, 1 and 2 are used, so PaintMenuButton must give at least three frames here.
    const std::vector<SprPicture> looks = PaintMenuButton(w, h, p_Label);
    std::vector<SprPicture> frames = {looks[0], looks[1]};
    // k = 1 and k = 2 make the two pressed frames. The bar covers x from 1 to below 1 + (w - 2) *
    // k / 2 on rows h - 4 to h - 2. For w = 240, k = 1 fills x 1 to 119 (half) and k = 2 fills x 1
    // to 238 (the full inside width). The left column and the bottom row are left untouched.
    for (int k = 1; k <= 2; ++k) {
        SprPicture p = looks[2];
        for (int y = h - 4; y < h - 1; ++y)
            for (int x = 1; x < 1 + (w - 2) * k / 2; ++x)
                PutPixel(p, x, y, Opaque | 0xFFC040);
        frames.push_back(std::move(p));
    }
    // Four frames in all: normal, hovered and the two pressed ones, all placed at the scaled
    // position.
    return At(std::move(frames), p_Place.x, p_Place.y, p_Width);
}

// Backgrounds are drawn eight times larger than they are stored (the "zoom" of their element):
// a full-screen sprite at each of the three widths would make every demo tree tens of megabytes.
constexpr int BackgroundZoom = 8;

// The stored size is width / 8 by width * 3 / 4 / 8, for example 128 x 96 at 1024 and 100 x 75 at
// 800. The page's zoom key makes up the difference.
std::vector<SprPicture> Background(std::uint32_t p_Top, std::uint32_t p_Bottom, int p_Width) {
    return PaintMenuBackground(p_Width / BackgroundZoom, p_Width * 3 / 4 / BackgroundZoom, p_Top, p_Bottom);
}

// Slots 0 to 4 are stacked 70 units apart from y = 200, so slot 4 is at y = 480. The column is
// centred: 392 + 240 / 2 = 512.
constexpr Place SlotPlace(int p_Slot) {
    return {392, 200 + 70 * p_Slot, 240, 44};
}
// Sits at y = 600, below the fifth slot, which ends at 480 + 44 = 524.
constexpr Place QuitPlace = {392, 600, 240, 44};
// Rows 0 to 2 give y = 200, 270 and 340. The quit row is asked for as row 5, which gives y = 550.
constexpr Place GameMenuPlace(int p_Row) {
    return {392, 200 + 70 * p_Row, 240, 44};
}
// The load button of a row of the save list, left of the row's thumbnail.
constexpr Place RowPlace(int p_Row) {
    // Rows are 90 units apart from y = 212, so row 5, the sixth, is at y = 662.
    return {100, 212 + 90 * p_Row, 120, 40};
}

// Each row holds the sprite name, the page element name and the painted label. GameMenuPage,
// DemoMenuSpriteNames and DemoMenuSprite all walk this table, so adding a row here adds the button
// to all three.
const char* const GameMenuButtons[4][3] = {{"bt_charger", "BT_LOAD", "Charger"},
                                           {"bt_sauver", "BT_SAVE", "Sauvegarder"},
                                           {"bt_retour", "BT_BACK", "Retour au jeu"},
                                           {"bt_menu", "BT_QUIT", "Menu principal"}};

// Always writes the type and nomref keys. nomspr is written only when a sprite is given; the
// credit text zones pass an empty one.
PageElement Element(const std::string& p_Type, const std::string& p_Name, const std::string& p_Sprite) {
    PageElement e;
    e.Key("type", p_Type).Key("nomref", p_Name);
    if (!p_Sprite.empty()) e.Key("nomspr", p_Sprite);
    return e;
}

PageElement Image(const std::string& p_Name, const std::string& p_Sprite) {
    return Element("IMG", p_Name, p_Sprite);
}

// The zoom key shows the small background sprite BackgroundZoom times larger. It has to match the
// divisor used in Background.
PageElement BackgroundImage(const std::string& p_Name, const std::string& p_Sprite) {
    return Image(p_Name, p_Sprite).Key("zoom", std::to_string(BackgroundZoom));
}

// An animated button with its bubble on, played at 15 frames a second.
PageElement Button(const std::string& p_Name, const std::string& p_Sprite) {
    return Element("BT_IMG_ANIME", p_Name, p_Sprite).Key("bulle", "on").Key("fps", "15");
}

// Creates the parent folders first and replaces any existing file. A failed open or write leaves
// the stream failed, and that throws std::runtime_error.
void WriteFile(const std::filesystem::path& p_Path, const std::string& p_Text) {
    std::filesystem::create_directories(p_Path.parent_path());
    std::ofstream out(p_Path, std::ios::binary | std::ios::trunc);
    out << p_Text;
    if (!out) throw std::runtime_error("cannot write " + p_Path.string());
}

// The names BT_LOAD1 to BT_LOAD5 and BT_QUIT match the keys of i_debut.txt, written in
// WriteDemoMenus.
PageDescription StartPage() {
    PageDescription page;
    page.elements.push_back(BackgroundImage("FOND", "fond_debut"));
    for (int s = 1; s <= 5; ++s)
        page.elements.push_back(Button("BT_LOAD" + std::to_string(s), "bt_load" + std::to_string(s)));
    page.elements.push_back(Button("BT_QUIT", "bt_quit"));
    return page;
}

// The confirmation animation is added last. It starts hidden, and it can be neither selected nor
// clicked.
PageDescription GameMenuPage() {
    PageDescription page;
    page.elements.push_back(BackgroundImage("FOND", "fond_princ"));
    for (const auto& button : GameMenuButtons)
        page.elements.push_back(Button(button[1], button[0]));
    page.elements.push_back(Element("IMG_ANIME", "BT_CONFIRMATION", "confirmation")
                                .Key("selectable", "off")
                                .Key("clickable", "off")
                                .Key("displayed", "off")
                                .Key("fps", "15"));
    return page;
}

// Six save rows, then six hidden thumbnails. The slider's xmin 240 and xmax 780 match the sl_load
// sprite, which is placed at x = 240 with width 540 (240 + 540 = 780).
PageDescription LoadPage() {
    PageDescription page;
    page.elements.push_back(BackgroundImage("FOND", "fond_load"));
    for (int r = 1; r <= 6; ++r)
        page.elements.push_back(Element("BT_ANIME", "SAVE" + std::to_string(r), "ligne" + std::to_string(r)));
    for (int r = 1; r <= 6; ++r)
        page.elements.push_back(Image("SPR_SAVE" + std::to_string(r), "vignette").Key("displayed", "off"));
    page.elements.push_back(Element("SLIDER", "SL_LOAD", "sl_load").Key("xmin", "240").Key("xmax", "780"));
    page.elements.push_back(Button("BT_BACK", "bt_retour_load"));
    return page;
}

PageDescription SavePage() {
    PageDescription page;
    // A plain Image with no zoom key, because its sprite is a panel drawn at full size rather than
    // a reduced background.
    page.elements.push_back(Image("FOND_SAVE", "fond_save"));
    page.elements.push_back(Button("BT_YES", "bt_oui"));
    page.elements.push_back(Button("BT_NO", "bt_non"));
    return page;
}

// The number of credit text zones. The credits list in WriteDemoMenus is indexed up to this count,
// so it must have at least this many entries.
constexpr int CreditPages = 4;

PageDescription CreditPage() {
    PageDescription page;
    for (int b = 1; b <= 10; ++b) {
        const std::string n = std::to_string(b);
        // Ten full-screen backgrounds, fond_credit1 to fond_credit10, each made clickable.
        page.elements.push_back(BackgroundImage("IMGFOND" + n, "fond_credit" + n).Key("clickable", "on"));
    }
    for (int i = 0; i < CreditPages; ++i) {
        PageElement text = Element("ZONE_TEXT", "PAGE" + std::to_string(i), "")
                               .Key("link", "PAGE" + std::to_string((i + 1) % CreditPages));
        text.textBlock = std::vector<PageKey>{{"align", "center center"}, {"color", "255 255 255"}};
        page.elements.push_back(std::move(text));
    }
    return page;
}

} // namespace

int DemoThumbnailWidth(int p_Width) {
    // Any width other than 1024 or 800 gets the smallest size, 52 x 40.
    return p_Width == 1024 ? 85 : p_Width == 800 ? 65 : 52;
}

int DemoThumbnailHeight(int p_Width) {
    return p_Width == 1024 ? 65 : p_Width == 800 ? 50 : 40;
}

std::uint32_t DemoCreditColour(int p_Background) {
    static const std::uint32_t colours[10] = {0x401010, 0x104010, 0x101040, 0x404010, 0x401040,
                                              0x104040, 0x602810, 0x286010, 0x102860, 0x383838};
    // Background numbers 1 to 10 map to indexes 0 to 9. The + 10 sends 0 to index 9, and 11 wraps
    // to index 0.
    return colours[(p_Background - 1 + 10) % 10];
}

std::vector<std::string> DemoMenuSpriteNames() {
    // These 11 names, plus 5 load buttons, 4 game menu buttons, 6 rows and 10 credit backgrounds,
    // make 36 sprites. Each one needs a matching branch in DemoMenuSprite, or it is painted as an
    // empty sprite.
    std::vector<std::string> names = {"fond_debut", "bt_quit",  "fond_princ", "confirmation",
                                      "fond_load",  "vignette", "sl_load",    "bt_retour_load",
                                      "fond_save",  "bt_oui",   "bt_non"};
    for (int i = 1; i <= 5; ++i)
        names.push_back("bt_load" + std::to_string(i));
    for (const auto& button : GameMenuButtons)
        names.push_back(button[0]);
    for (int r = 1; r <= 6; ++r)
        names.push_back("ligne" + std::to_string(r));
    for (int b = 1; b <= 10; ++b)
        names.push_back("fond_credit" + std::to_string(b));
    return names;
}

// Chooses what to paint by comparing the name with each family in turn. An unknown name falls
// through to an empty frame list.
std::vector<SprPicture> DemoMenuSprite(const std::string& p_Name, int p_Width) {
    const int w = p_Width;
    if (p_Name == "fond_debut") return Background(0x102040, 0x4060A0, w);
    if (p_Name == "fond_princ") return Background(0x302010, 0x806040, w);
    if (p_Name == "fond_load") return Background(0x203020, 0x508050, w);
    for (int s = 1; s <= 5; ++s)
        if (p_Name == "bt_load" + std::to_string(s))
            return ClickButton(SlotPlace(s - 1), "Partie " + std::to_string(s), w);
    if (p_Name == "bt_quit") return ClickButton(QuitPlace, "Quitter", w);
    for (int row = 0; row < 4; ++row)
        if (p_Name == GameMenuButtons[row][0])
            return ClickButton(GameMenuPlace(row == 3 ? 5 : row), GameMenuButtons[row][2], w);
    if (p_Name == "confirmation")
        return At(PaintMenuAnimation(Scaled(400, w), Scaled(40, w), 8), 312, 500, w);
    for (int r = 1; r <= 6; ++r)
        if (p_Name == "ligne" + std::to_string(r)) {
            const Place place = RowPlace(r - 1);
            // Every row uses the same "Charger" label. Only the position changes from row to row.
            return At(PaintMenuButton(Scaled(place.w, w), Scaled(place.h, w), "Charger"), place.x, place.y,
                      w);
        }
    if (p_Name == "vignette")
        return {BlankPicture(DemoThumbnailWidth(w), DemoThumbnailHeight(w), Opaque | 0x404040)};
    if (p_Name == "sl_load") return At(PaintMenuSlider(Scaled(540, w), Scaled(24, w), 11), 240, 730, w);
    if (p_Name == "bt_retour_load") return ClickButton({840, 722, 160, 40}, "Retour", w);
    if (p_Name == "fond_save") {
        std::vector<SprPicture> panel = PaintMenuButton(Scaled(480, w), Scaled(200, w), "Sauvegarder ?");
        // Keeps only the first, normal look, so that the panel has one frame that never changes.
        panel.resize(1);
        return At(std::move(panel), 272, 284, w);
    }
    if (p_Name == "bt_oui") return ClickButton({312, 420, 180, 48}, "Oui", w);
    if (p_Name == "bt_non") return ClickButton({532, 420, 180, 48}, "Non", w);
    for (int b = 1; b <= 10; ++b)
        if (p_Name == "fond_credit" + std::to_string(b)) {
            const std::uint32_t c = DemoCreditColour(b);
            // The same colour at the top and bottom, so the background is flat.
            return Background(c, c, w);
        }
    return {};
}

void WriteDemoMenus(const std::string& p_DatasRoot, const std::string& p_Language) {
    const std::filesystem::path root(p_DatasRoot);
    // Writes every sprite first. WriteMenuArt asks for each width through the callback, which
    // paints the sprite of that name.
    for (const std::string& name : DemoMenuSpriteNames())
        WriteMenuArt(p_DatasRoot, name, [&](int p_Width) { return DemoMenuSprite(name, p_Width); });
    // The five page descriptions, written to menu/desc/<name>.kel.
    const std::pair<const char*, PageDescription> pages[] = {{"i_debut", StartPage()},
                                                             {"i_princ", GameMenuPage()},
                                                             {"i_load", LoadPage()},
                                                             {"i_save", SavePage()},
                                                             {"i_credit", CreditPage()}};
    for (const auto& [name, page] : pages)
        WriteFile(root / "menu" / "desc" / (std::string(name) + ".kel"), WritePageDescription(page));

    // The text tables go under loc/text/<language>. Their keys match the element names of the
    // pages above.
    const std::filesystem::path text = root / "loc" / "text" / p_Language;
    std::vector<PageText> debut;
    for (int s = 1; s <= 5; ++s)
        debut.push_back({"BT_LOAD" + std::to_string(s),
                         "Commencer ou continuer la partie " + std::to_string(s), std::nullopt});
    debut.push_back({"BT_QUIT", std::string("Quitter Kelmora"), std::nullopt});
    WriteFile(text / "i_debut.txt", WritePageText(debut));
    WriteFile(text / "i_princ.txt",
              WritePageText({{"BT_LOAD", std::string("Charger une partie"), std::nullopt},
                             {"BT_SAVE", std::string("Sauvegarder la partie"), std::nullopt},
                             {"BT_BACK", std::string("Retour au jeu"), std::nullopt},
                             {"BT_QUIT", std::string("Retour au menu principal"), std::nullopt}}));
    WriteFile(text / "i_load.txt", WritePageText({{"BT_BACK", std::string("Retour"), std::nullopt}}));
    WriteFile(text / "i_save.txt",
              WritePageText({{"BT_YES", std::string("Sauvegarder"), std::nullopt},
                             {"BT_NO", std::string("Ne pas sauvegarder"), std::nullopt}}));
    // One list of lines for each credit page, in order. Index i feeds PAGE<i>.
    const std::vector<std::vector<std::string>> credits = {{"Kelmora 3", "une demonstration"},
                                                           {"Programmation"},
                                                           {"Le moteur", "les menus", "les films"},
                                                           {"Merci d'avoir joue"}};
    std::vector<PageText> pagesText;
    for (int i = 0; i < CreditPages; ++i)
        pagesText.push_back({"PAGE" + std::to_string(i), std::nullopt, credits[std::size_t(i)]});
    WriteFile(text / "i_credit.txt", WritePageText(pagesText));
}

} // namespace tools

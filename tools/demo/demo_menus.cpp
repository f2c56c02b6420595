// The demo's menu pages.
#include "tools/demo/demo_menus.h"

#include "tools/writers/interface_writer.h"
#include "tools/writers/menu_art.h"
#include "tools/writers/picture_paint.h"
#include "tools/writers/text_tables.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace tools {
namespace {

// The alpha byte set in full, ORed into each 24-bit colour below so that every pixel painted here
// is opaque.
constexpr std::uint32_t Opaque = 0xFF000000u;

// Places given for 1024 x 768.
struct Place {
    // Top-left corner and size in 1024 x 768 units; each is passed through Scaled for the width
    // being painted.
    int x, y, w, h;
};

// Every 1024-based coordinate and size goes through this one call, so a single layout serves each
// screen width.
int Scaled(int p_Value, int p_Width) {
    return MenuArtScale(p_Value, p_Width);
}

// Positions every frame at the same place. A zero coordinate stays exactly 0 instead of going
// through Scaled. The frames are taken by value and returned, so callers move them in.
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
    // Width and height are scaled once, so the two copied looks and the two pressed frames share
    // one size.
    const int w = Scaled(p_Place.w, p_Width), h = Scaled(p_Place.h, p_Width);
    // Only the first three looks are used here: 0 normal, 1 hovered, 2 pressed.
    const std::vector<SprPicture> looks = PaintMenuButton(w, h, p_Label);
    std::vector<SprPicture> frames = {looks[0], looks[1]};
    // The bar covers (w - 2) * k / 2 columns from x = 1. For w = 240, k = 1 paints x 1 to 119 and
    // k = 2 paints x 1 to 238, leaving a one-pixel margin at each side. Rows h - 4 to h - 2 are
    // painted, so the bottom row is untouched.
    for (int k = 1; k <= 2; ++k) {
        // A copy of the pressed look, so the second pressed frame starts again from the unmarked
        // look rather than from the first bar.
        SprPicture p = looks[2];
        for (int y = h - 4; y < h - 1; ++y)
            for (int x = 1; x < 1 + (w - 2) * k / 2; ++x)
                PutPixel(p, x, y, Opaque | 0xFFC040);
        frames.push_back(std::move(p));
    }
    return At(std::move(frames), p_Place.x, p_Place.y, p_Width);
}

// Backgrounds are drawn eight times larger than they are stored (the "zoom" of their element):
// a full-screen sprite at each of the three widths would make every demo tree tens of megabytes.
constexpr int BackgroundZoom = 8;

// The stored picture is the width divided by BackgroundZoom, at a 4:3 ratio, using integer
// division. For 1024 this gives 128 x 96, for 800 it gives 100 x 75, and for 640 it gives 80 x 60.
std::vector<SprPicture> Background(std::uint32_t p_Top, std::uint32_t p_Bottom, int p_Width) {
    return PaintMenuBackground(p_Width / BackgroundZoom, p_Width * 3 / 4 / BackgroundZoom, p_Top, p_Bottom);
}

// The five start-page slots stand 70 apart from y = 200, so slot 4 is at 480 and ends at 524. At x
// 392 and 240 wide they are centred on 1024 (392 + 120 = 512).
constexpr Place SlotPlace(int p_Slot) {
    return {392, 200 + 70 * p_Slot, 240, 44};
}
// Below the last slot, which ends at 524, in the same column.
constexpr Place QuitPlace = {392, 600, 240, 44};
// The same grid as the slots, for six rows. Row 5 is at y 550 and ends at 594.
constexpr Place GameMenuPlace(int p_Row) {
    return {392, 200 + 70 * p_Row, 240, 44};
}
// The load button of a row of the save list, left of the row's thumbnail.
constexpr Place RowPlace(int p_Row) {
    // Rows 90 apart from y 212, so row 5 stands at 662 and ends at 702, above the load slider at
    // 730.
    return {100, 212 + 90 * p_Row, 120, 40};
}

// The game menu's buttons that the game disables before a game is started: they show their
// state (frames normal, hovered, pressed, disabled) instead of playing a click.
bool ShowsDisabled(const std::string& p_Name) {
    // Both GameMenuPage (element type) and DemoMenuSprite (frames painted) ask this. The two
    // answers must agree, or a page would animate frames it lacks.
    return p_Name == "BT_LOAD" || p_Name == "BT_SAVE" || p_Name == "BT_BACK";
}

// The game menu's buttons by row.
const char* const GameMenuButtons[6][3] = {
    {"bt_charger", "BT_LOAD", "Charger"},      {"bt_sauver", "BT_SAVE", "Sauvegarder"},
    {"bt_retour", "BT_BACK", "Retour au jeu"}, {"bt_outil", "BT_OUTIL", "Son"},
    {"bt_option", "BT_OPTION", "Options"},     {"bt_menu", "BT_QUIT", "Menu principal"}};

// The sound page's sliders by row: element, sprite, label.
const char* const SoundSliders[4][3] = {{"SL_MASTER", "sl_master", "Général"},
                                        {"SL_MUSIC", "sl_music", "Musique"},
                                        {"SL_SFX", "sl_sfx", "Bruitages"},
                                        {"SL_VOICE", "sl_voice", "Voix"}};
// Frames of each sound slider; the load page's slider is painted with 11.
constexpr int SliderFrames = 20;
// Sliders run from x 400 to 880, with rows 90 apart from y 200. Each slider's label is painted at
// x 150 on the same row.
constexpr Place SliderPlace(int p_Row) {
    return {400, 200 + 90 * p_Row, 480, 32};
}

// The options page's buttons that show a state: element, sprite, place, and the label of each
// frame (pairs and toggles have three frames: normal or off, pressed, active or on).
struct StateButton {
    const char* name;
    const char* sprite;
    Place place;
    // For BT_RESOLUTION each label is a screen size shown as its own frame. For the others they
    // name the normal, pressed and active frames.
    const char* labels[3];
    // An empty string when there is none; OptionPage only writes a link when its first character
    // is not the terminator.
    const char* link; // the other button of a pair
};
// Each member of a pair names the other, so both elements carry the link.
const StateButton OptionButtons[] = {
    {"BT_RESOLUTION", "bt_resolution", {150, 150, 300, 44}, {"640 x 480", "800 x 600", "1024 x 768"}, ""},
    {"BT_SMOOTH", "bt_smooth", {150, 230, 145, 44}, {"Lisse", "Lisse", "Lisse"}, "BT_NOSMOOTH"},
    {"BT_NOSMOOTH", "bt_nosmooth", {305, 230, 145, 44}, {"Net", "Net", "Net"}, "BT_SMOOTH"},
    {"BT_32BITS", "bt_32bits", {150, 310, 145, 44}, {"32 bits", "32 bits", "32 bits"}, "BT_16BITS"},
    {"BT_16BITS", "bt_16bits", {305, 310, 145, 44}, {"16 bits", "16 bits", "16 bits"}, "BT_32BITS"},
    {"BT_VISEUR", "bt_viseur", {560, 150, 300, 44}, {"Viseur : non", "Viseur", "Viseur : oui"}, ""},
    {"BT_SOURIS", "bt_souris", {560, 230, 300, 44}, {"Souris : normale", "Souris", "Souris : inversée"}, ""},
    {"BT_TITRE",
     "bt_titre",
     {560, 310, 300, 44},
     {"Sous-titres : non", "Sous-titres", "Sous-titres : oui"},
     ""},
    {"BT_TEXTURE", "bt_texture", {560, 390, 300, 44}, {"Panoramas 512", "Panoramas", "Panoramas 1024"}, ""},
};

// The languages of the demo's rings, in ring order.
const char* const RingLanguages[3] = {"fra", "usa", "ger"};
// The two rings of the language page: slot prefix, label prefix, left of the labels.
struct RingLayout {
    // Used both as the element name prefix (LANGUE1 to LANGUE3) and inside the arrow and LED
    // sprite names, for example "bt_LANGUE_up".
    const char* prefix;
    // The label sprite prefix; the language and a trailing "_" follow, as in "lan_fra_".
    const char* spr;
    // Element names of the ring's two arrow buttons.
    const char* up;
    const char* down;
    // Element name of the ring's LED image.
    const char* led;
    // Left edge of the ring's labels in 1024 units. The arrows stand 220 to the right of it, and
    // the LED 300 to the right.
    int x;
};
const RingLayout Rings[2] = {{"LANGUE", "lan_", "BT_LG_UP", "BT_LG_DN", "LED_LG", 150},
                             {"SOUSTITRE", "st_", "BT_ST_UP", "BT_ST_DN", "LED_ST", 560}};
// Where a ring label stands in each frame: current in the middle, next below, previous above.
constexpr int RingMiddle = 300, RingStep = 44;

// The nomspr key is left out when the sprite name is empty, as for the credits' text zones.
PageElement Element(const std::string& p_Type, const std::string& p_Name, const std::string& p_Sprite) {
    PageElement e;
    e.Key("type", p_Type).Key("nomref", p_Name);
    if (!p_Sprite.empty()) e.Key("nomspr", p_Sprite);
    return e;
}

PageElement Image(const std::string& p_Name, const std::string& p_Sprite) {
    return Element("IMG", p_Name, p_Sprite);
}

// The zoom written here is the same BackgroundZoom that Background divides by, so the stored
// picture fills the screen when drawn.
PageElement BackgroundImage(const std::string& p_Name, const std::string& p_Sprite) {
    return Image(p_Name, p_Sprite).Key("zoom", std::to_string(BackgroundZoom));
}

// Animated image buttons with a tooltip ("bulle") playing at 15 frames a second; ClickButton
// paints the four frames they play.
PageElement Button(const std::string& p_Name, const std::string& p_Sprite) {
    return Element("BT_IMG_ANIME", p_Name, p_Sprite).Key("bulle", "on").Key("fps", "15");
}

// Creates the folder chain first. Binary mode with truncation writes the text byte for byte and
// replaces any older file. A failed open or write throws with the path.
void WriteFile(const std::filesystem::path& p_Path, const std::string& p_Text) {
    std::filesystem::create_directories(p_Path.parent_path());
    std::ofstream out(p_Path, std::ios::binary | std::ios::trunc);
    out << p_Text;
    if (!out) throw std::runtime_error("cannot write " + p_Path.string());
}

// The sprite names bt_load1 to bt_load5 must match the ones DemoMenuSprite paints for the slots.
PageDescription StartPage() {
    PageDescription page;
    page.elements.push_back(BackgroundImage("FOND", "fond_debut"));
    for (int s = 1; s <= 5; ++s)
        page.elements.push_back(Button("BT_LOAD" + std::to_string(s), "bt_load" + std::to_string(s)));
    page.elements.push_back(Button("BT_QUIT", "bt_quit"));
    return page;
}

// Buttons that show a disabled state become plain BT_ANIME elements with a tooltip and no frame
// rate. The others are clicking image buttons.
PageDescription GameMenuPage() {
    PageDescription page;
    page.elements.push_back(BackgroundImage("FOND", "fond_princ"));
    for (const auto& button : GameMenuButtons)
        page.elements.push_back(ShowsDisabled(button[1])
                                    ? Element("BT_ANIME", button[1], button[0]).Key("bulle", "on")
                                    : Button(button[1], button[0]));
    // The save confirmation starts hidden and can be neither selected nor clicked; it only plays
    // its frames once shown.
    page.elements.push_back(Element("IMG_ANIME", "BT_CONFIRMATION", "confirmation")
                                .Key("selectable", "off")
                                .Key("clickable", "off")
                                .Key("displayed", "off")
                                .Key("fps", "15"));
    return page;
}

PageDescription SoundPage() {
    PageDescription page;
    page.elements.push_back(BackgroundImage("FOND", "fond_outil"));
    for (const auto& slider : SoundSliders) {
        // A fixed label image per slider, named LBL_ plus the element and lbl_ plus the sprite.
        page.elements.push_back(Image(std::string("LBL_") + slider[0], std::string("lbl_") + slider[1])
                                    .Key("selectable", "off")
                                    .Key("clickable", "off"));
        // The range-for binds references into the array, so the pointer difference is the row, 0
        // to 3.
        const Place place = SliderPlace(int(&slider - SoundSliders));
        // The slider's travel is given in 1024 units, unscaled: 400 to 880 for every row.
        page.elements.push_back(Element("SLIDER", slider[0], slider[1])
                                    .Key("xmin", std::to_string(place.x))
                                    .Key("xmax", std::to_string(place.x + place.w)));
    }
    page.elements.push_back(Button("BT_BACK", "bt_retour_outil"));
    return page;
}

// BT_LOCK1 is used for the resolution button and BT_LOCK for every other state button.
PageDescription OptionPage() {
    PageDescription page;
    page.elements.push_back(BackgroundImage("FOND", "fond_option"));
    for (const StateButton& button : OptionButtons) {
        PageElement e = Element(std::string(button.name) == "BT_RESOLUTION" ? "BT_LOCK1" : "BT_LOCK",
                                button.name, button.sprite);
        if (*button.link) e.Key("link", button.link);
        page.elements.push_back(std::move(e));
    }
    page.elements.push_back(Image("LED_text", "led_text"));
    page.elements.push_back(Button("BT_LANGUE", "bt_langue"));
    page.elements.push_back(Button("BT_BACK", "bt_retour_option"));
    return page;
}

// For each ring there are three label images, one per language (for example LANGUE2 with sprite
// "lan_usa_"), then its two arrows and its LED.
PageDescription LanguagePage() {
    PageDescription page;
    page.elements.push_back(BackgroundImage("FOND", "fond_langue"));
    for (const RingLayout& ring : Rings) {
        for (int i = 0; i < 3; ++i)
            page.elements.push_back(
                Image(ring.prefix + std::to_string(i + 1), std::string(ring.spr) + RingLanguages[i] + "_")
                    .Key("selectable", "off")
                    .Key("clickable", "off"));
        page.elements.push_back(Element("BT_ANIME", ring.up, std::string("bt_") + ring.prefix + "_up"));
        page.elements.push_back(Element("BT_ANIME", ring.down, std::string("bt_") + ring.prefix + "_dn"));
        page.elements.push_back(Image(ring.led, std::string("led_") + ring.prefix)
                                    .Key("selectable", "off")
                                    .Key("clickable", "off"));
    }
    page.elements.push_back(Button("BT_BACK", "bt_retour_langue"));
    return page;
}

// The four backgrounds share one sprite and differ only by their tooltip text in i_cdchange.txt;
// there is no FOND element on this page.
PageDescription DiscPage() {
    PageDescription page;
    for (const char* background : {"CD_FOND", "DVD512_FOND", "DVD1024_FOND", "DVDRETURN_FOND"})
        page.elements.push_back(BackgroundImage(background, "fond_cdchange").Key("bulle", "on"));
    page.elements.push_back(Image("IMG_CDNEEDED", "img_cdneeded"));
    page.elements.push_back(Image("IMG_DVDNEEDED", "img_dvdneeded").Key("displayed", "off"));
    return page;
}

// Six save rows with their hidden thumbnails. The slider's 240 to 780 matches sl_load, painted 540
// wide from x 240.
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

// The panel is a plain image, not zoomed: fond_save is painted at full size, unlike the
// backgrounds.
PageDescription SavePage() {
    PageDescription page;
    page.elements.push_back(Image("FOND_SAVE", "fond_save"));
    page.elements.push_back(Button("BT_YES", "bt_oui"));
    page.elements.push_back(Button("BT_NO", "bt_non"));
    return page;
}

constexpr int CreditPages = 4;

// Ten clickable backgrounds, then CreditPages text zones, each linked to the next. The last one
// wraps to the first, since (3 + 1) % 4 = 0 links PAGE3 to PAGE0.
PageDescription CreditPage() {
    PageDescription page;
    for (int b = 1; b <= 10; ++b) {
        const std::string n = std::to_string(b);
        page.elements.push_back(BackgroundImage("IMGFOND" + n, "fond_credit" + n).Key("clickable", "on"));
    }
    for (int i = 0; i < CreditPages; ++i) {
        PageElement text = Element("ZONE_TEXT", "PAGE" + std::to_string(i), "")
                               .Key("link", "PAGE" + std::to_string((i + 1) % CreditPages));
        // Centred white text for each zone; the lines themselves come from i_credit.txt.
        text.textBlock = std::vector<PageKey>{{"align", "center center"}, {"color", "255 255 255"}};
        page.elements.push_back(std::move(text));
    }
    return page;
}

} // namespace

// Thumbnail width: 85 at 1024, 65 at 800, and 52 for any other width.
int DemoThumbnailWidth(int p_Width) {
    return p_Width == 1024 ? 85 : p_Width == 800 ? 65 : 52;
}

// Thumbnail height, matched with the width: 65, 50 or 40.
int DemoThumbnailHeight(int p_Width) {
    return p_Width == 1024 ? 65 : p_Width == 800 ? 50 : 40;
}

// Backgrounds count from 1, so 1 takes the first colour and 10 the last. 0 also wraps to the last,
// because (0 - 1 + 10) % 10 = 9.
std::uint32_t DemoCreditColour(int p_Background) {
    static const std::uint32_t colours[10] = {0x401010, 0x104010, 0x101040, 0x404010, 0x401040,
                                              0x104040, 0x602810, 0x286010, 0x102860, 0x383838};
    return colours[(p_Background - 1 + 10) % 10];
}

// Each name here has its branch in DemoMenuSprite and is written by WriteDemoMenus; a new sprite
// needs an entry in both places.
std::vector<std::string> DemoMenuSpriteNames() {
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
    for (const char* name :
         {"fond_outil", "bt_retour_outil", "fond_option", "led_text", "bt_langue", "bt_retour_option",
          "fond_langue", "bt_retour_langue", "fond_cdchange", "img_cdneeded", "img_dvdneeded"})
        names.push_back(name);
    for (const auto& slider : SoundSliders) {
        names.push_back(slider[1]);
        names.push_back(std::string("lbl_") + slider[1]);
    }
    for (const StateButton& button : OptionButtons)
        names.push_back(button.sprite);
    for (const RingLayout& ring : Rings) {
        for (const char* language : RingLanguages)
            names.push_back(std::string(ring.spr) + language + "_");
        names.push_back(std::string("bt_") + ring.prefix + "_up");
        names.push_back(std::string("bt_") + ring.prefix + "_dn");
        names.push_back(std::string("led_") + ring.prefix);
    }
    return names;
}

// Dispatches on the sprite name. Places are in 1024 units and scaled to p_Width. An unknown name
// gives no frames.
std::vector<SprPicture> DemoMenuSprite(const std::string& p_Name, int p_Width) {
    const int w = p_Width;
    if (p_Name == "fond_debut") return Background(0x102040, 0x4060A0, w);
    if (p_Name == "fond_princ") return Background(0x302010, 0x806040, w);
    if (p_Name == "fond_load") return Background(0x203020, 0x508050, w);
    for (int s = 1; s <= 5; ++s)
        if (p_Name == "bt_load" + std::to_string(s))
            return ClickButton(SlotPlace(s - 1), "Partie " + std::to_string(s), w);
    if (p_Name == "bt_quit") return ClickButton(QuitPlace, "Quitter", w);
    for (int row = 0; row < 6; ++row)
        if (p_Name == GameMenuButtons[row][0]) {
            const Place place = GameMenuPlace(row);
            if (ShowsDisabled(GameMenuButtons[row][1]))
                return At(PaintMenuButton(Scaled(place.w, w), Scaled(place.h, w), GameMenuButtons[row][2]),
                          place.x, place.y, w);
            return ClickButton(place, GameMenuButtons[row][2], w);
        }
    // The save's confirmation plays over the game menu: below its last row, where it hides no label.
    if (p_Name == "confirmation")
        return At(PaintMenuAnimation(Scaled(400, w), Scaled(40, w), 8), 312, 620, w);
    for (int r = 1; r <= 6; ++r)
        if (p_Name == "ligne" + std::to_string(r)) {
            const Place place = RowPlace(r - 1);
            return At(PaintMenuButton(Scaled(place.w, w), Scaled(place.h, w), "Charger"), place.x, place.y,
                      w);
        }
    if (p_Name == "vignette")
        return {BlankPicture(DemoThumbnailWidth(w), DemoThumbnailHeight(w), Opaque | 0x404040)};
    // Eleven frames, matching the load page's xmin 240 and xmax 780 (240 + 540).
    if (p_Name == "sl_load") return At(PaintMenuSlider(Scaled(540, w), Scaled(24, w), 11), 240, 730, w);
    if (p_Name == "bt_retour_load") return ClickButton({840, 722, 160, 40}, "Retour", w);
    if (p_Name == "fond_save") {
        std::vector<SprPicture> panel = PaintMenuButton(Scaled(480, w), Scaled(200, w), "Sauvegarder ?");
        // Only the normal look is kept, since the panel is a still image.
        panel.resize(1);
        // Over the middle rows of the game menu, clear of the options row below it.
        return At(std::move(panel), 272, 272, w);
    }
    // Inside the panel, which spans y 272 to 472: the buttons span 420 to 468. They stand side by
    // side about the screen's centre.
    if (p_Name == "bt_oui") return ClickButton({312, 420, 180, 48}, "Oui", w);
    if (p_Name == "bt_non") return ClickButton({532, 420, 180, 48}, "Non", w);
    for (int b = 1; b <= 10; ++b)
        if (p_Name == "fond_credit" + std::to_string(b)) {
            const std::uint32_t c = DemoCreditColour(b);
            // The same colour at top and bottom gives a flat ground.
            return Background(c, c, w);
        }
    if (p_Name == "fond_outil") return Background(0x102030, 0x305070, w);
    if (p_Name == "fond_option") return Background(0x201030, 0x604080, w);
    if (p_Name == "fond_langue") return Background(0x103020, 0x407060, w);
    if (p_Name == "fond_cdchange") return Background(0x300808, 0x803020, w);
    // The three back buttons share one place and one look.
    for (const char* back : {"bt_retour_outil", "bt_retour_option", "bt_retour_langue"})
        if (p_Name == back) return ClickButton({840, 680, 160, 40}, "Retour", w);
    if (p_Name == "bt_langue") return ClickButton({150, 470, 300, 44}, "Langues", w);
    for (int row = 0; row < 4; ++row) {
        const Place place = SliderPlace(row);
        if (p_Name == SoundSliders[row][1])
            return At(PaintMenuSlider(Scaled(place.w, w), Scaled(place.h, w), SliderFrames), place.x, place.y,
                      w);
        // The label is 200 wide from x 150, so it ends at 350, before the slider starts at 400.
        if (p_Name == std::string("lbl_") + SoundSliders[row][1]) {
            std::vector<SprPicture> label =
                PaintMenuButton(Scaled(200, w), Scaled(place.h, w), SoundSliders[row][2]);
            label.resize(1);
            return At(std::move(label), 150, place.y, w);
        }
    }
    for (const StateButton& button : OptionButtons) {
        if (p_Name != button.sprite) continue;
        const int bw = Scaled(button.place.w, w), bh = Scaled(button.place.h, w);
        // A frame per state: the resolution's three sizes; normal, pressed and active otherwise.
        const bool sizes = std::string(button.name) == "BT_RESOLUTION";
        std::vector<SprPicture> frames;
        for (int f = 0; f < 3; ++f)
            frames.push_back(PaintMenuButton(bw, bh, button.labels[f])[sizes ? 0 : f == 0 ? 0 : 2]);
        return At(std::move(frames), button.place.x, button.place.y, w);
    }
    // A two-frame LED beside the options' state buttons.
    if (p_Name == "led_text") return At(PaintMenuAnimation(Scaled(24, w), Scaled(24, w), 2), 870, 400, w);
    if (p_Name == "img_cdneeded") {
        std::vector<SprPicture> discs;
        // One pressed-look frame per disc, labelled CD 1 to CD 3, all at one place.
        for (int disc = 1; disc <= 3; ++disc)
            discs.push_back(PaintMenuButton(Scaled(240, w), Scaled(120, w), "CD " + std::to_string(disc))[2]);
        return At(std::move(discs), 392, 120, w);
    }
    if (p_Name == "img_dvdneeded") {
        std::vector<SprPicture> dvd = PaintMenuButton(Scaled(240, w), Scaled(120, w), "DVD");
        // A single still frame.
        dvd.resize(1);
        return At(std::move(dvd), 392, 120, w);
    }
    for (const RingLayout& ring : Rings) {
        for (const char* language : RingLanguages) {
            if (p_Name != std::string(ring.spr) + language + "_") continue;
            // Opaque labels: the current one lit, its neighbours plain, the hidden frame one pixel.
            const int lw = Scaled(200, w), lh = Scaled(36, w);
            const std::vector<SprPicture> looks = PaintMenuButton(lw, lh, language);
            // The current label uses the hovered look and its neighbours the normal look. Frames 3
            // and 4 use the fourth look, and the last frame comes from PaintListLabel.
            std::vector<SprPicture> frames = {looks[1], looks[0], looks[0],
                                              looks[3], looks[3], PaintListLabel(lw, lh, language)[5]};
            // Frame 0 current, 1 next below, 2 previous above; the rest where the current stands.
            const int rows[6] = {
                RingMiddle, RingMiddle + RingStep, RingMiddle - RingStep, RingMiddle, RingMiddle, RingMiddle};
            // Positions are set here rather than through At, because the frames share X but not Y.
            // For LANGUE at 1024, X is 150 and Y is 300, 344 and 256 for frames 0 to 2.
            for (std::size_t f = 0; f < frames.size(); ++f) {
                frames[f].X = Scaled(ring.x, w);
                frames[f].Y = Scaled(rows[f], w);
            }
            return frames;
        }
        if (p_Name == std::string("bt_") + ring.prefix + "_up")
            return At(PaintMenuButton(Scaled(60, w), Scaled(36, w), "^"), ring.x + 220, RingMiddle - RingStep,
                      w);
        if (p_Name == std::string("bt_") + ring.prefix + "_dn")
            return At(PaintMenuButton(Scaled(60, w), Scaled(36, w), "v"), ring.x + 220, RingMiddle + RingStep,
                      w);
        if (p_Name == std::string("led_") + ring.prefix)
            return At(PaintMenuAnimation(Scaled(24, w), Scaled(24, w), 2), ring.x + 300, RingMiddle + 6, w);
    }
    return {};
}

// Compares the first frame with a blank button of the same size and takes the bounding box of the
// pixels that differ. Left and top start past the far edges, right and bottom at -1, and right and
// bottom end one past the last differing pixel. If nothing differs, right stays -1 and an empty
// area is returned. Otherwise the frame's X and Y turn the box into screen coordinates.
DemoLabelArea DemoMenuLabel(const std::string& p_Name, int p_Width) {
    const std::vector<SprPicture> frames = DemoMenuSprite(p_Name, p_Width);
    if (frames.empty()) return {};
    const SprPicture& button = frames.front();
    const SprPicture blank = PaintMenuButton(button.Width, button.Height, "").front();
    DemoLabelArea area{button.Width, button.Height, -1, -1};
    for (int y = 0; y < button.Height; ++y)
        for (int x = 0; x < button.Width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(button.Width) + std::size_t(x);
            if (button.Pixels[i] == blank.Pixels[i]) continue;
            area.left = std::min(area.left, x), area.right = std::max(area.right, x + 1);
            area.top = std::min(area.top, y), area.bottom = std::max(area.bottom, y + 1);
        }
    if (area.right < 0) return {};
    return {button.X + area.left, button.Y + area.top, button.X + area.right, button.Y + area.bottom};
}

namespace {

// A text of the demo's pages in one of its languages (fra, usa, ger), given in UTF-8, in the
// code page the fonts read.
std::string Say(const std::string& p_Language, const char* p_Fra, const char* p_Usa, const char* p_Ger) {
    // Any language other than usa or ger takes the French text.
    return ToCodePage1252(p_Language == "usa" ? p_Usa : p_Language == "ger" ? p_Ger : p_Fra);
}

// One text file per page in the language's folder. The optional second field of each PageText
// holds a tooltip, and the third holds the credits' lines.
void WriteDemoMenuTexts(const std::filesystem::path& p_Folder, const std::string& p_Language) {
    const auto say = [&](const char* p_Fra, const char* p_Usa, const char* p_Ger) {
        return std::optional<std::string>(Say(p_Language, p_Fra, p_Usa, p_Ger));
    };
    std::vector<PageText> debut;
    // Each slot's tooltip ends with its number, for example "Start or continue game 3".
    for (int s = 1; s <= 5; ++s)
        debut.push_back({"BT_LOAD" + std::to_string(s),
                         *say("Commencer ou continuer la partie ", "Start or continue game ",
                              "Spiel beginnen oder fortsetzen: ") +
                             std::to_string(s),
                         std::nullopt});
    debut.push_back({"BT_QUIT", say("Quitter Kelmora", "Quit Kelmora", "Kelmora beenden"), std::nullopt});
    WriteFile(p_Folder / "i_debut.txt", WritePageText(debut));
    WriteFile(
        p_Folder / "i_princ.txt",
        WritePageText(
            {{"BT_LOAD", say("Charger une partie", "Load a game", "Spiel laden"), std::nullopt},
             {"BT_SAVE", say("Sauvegarder la partie", "Save the game", "Spiel speichern"), std::nullopt},
             {"BT_BACK", say("Retour au jeu", "Back to the game", "Zurück zum Spiel"), std::nullopt},
             {"BT_OUTIL", say("Volumes du son", "Sound volumes", "Lautstärke"), std::nullopt},
             {"BT_OPTION", say("Options d'affichage", "Display options", "Anzeigeoptionen"), std::nullopt},
             {"BT_QUIT", say("Retour au menu principal", "Back to the main menu", "Zum Hauptmenü"),
              std::nullopt}}));
    WriteFile(p_Folder / "i_load.txt",
              WritePageText({{"BT_BACK", say("Retour", "Back", "Zurück"), std::nullopt}}));
    WriteFile(p_Folder / "i_save.txt",
              WritePageText(
                  {{"BT_YES", say("Sauvegarder", "Save", "Speichern"), std::nullopt},
                   {"BT_NO", say("Ne pas sauvegarder", "Do not save", "Nicht speichern"), std::nullopt}}));
    WriteFile(p_Folder / "i_outil.txt",
              WritePageText(
                  {{"BT_BACK", say("Retour au menu", "Back to the menu", "Zurück zum Menü"), std::nullopt}}));
    WriteFile(p_Folder / "i_option.txt",
              WritePageText(
                  {{"BT_LANGUE",
                    say("Langues et sous-titres", "Languages and subtitles", "Sprachen und Untertitel"),
                    std::nullopt},
                   {"BT_BACK",
                    say("Appliquer et revenir au menu", "Apply and back to the menu", "Anwenden und zurück"),
                    std::nullopt}}));
    WriteFile(
        p_Folder / "i_langue.txt",
        WritePageText({{"BT_BACK", say("Retour aux options", "Back to the options", "Zurück zu den Optionen"),
                        std::nullopt}}));
    WriteFile(
        p_Folder / "i_cdchange.txt",
        WritePageText(
            {{"CD_FOND", say("Insérez le CD demandé", "Insert the CD asked for", "Bitte die CD einlegen"),
              std::nullopt},
             {"DVD512_FOND", say("Insérez le DVD 512", "Insert the DVD 512", "DVD 512 einlegen"),
              std::nullopt},
             {"DVD1024_FOND", say("Insérez le DVD 1024", "Insert the DVD 1024", "DVD 1024 einlegen"),
              std::nullopt},
             {"DVDRETURN_FOND", say("Retournez le DVD", "Turn the DVD over", "Drehen Sie die DVD um"),
              std::nullopt}}));
    // Credit lines are plain strings rather than optionals, since they fill the PageText's line
    // list.
    const auto line = [&](const char* p_Fra, const char* p_Usa, const char* p_Ger) {
        return Say(p_Language, p_Fra, p_Usa, p_Ger);
    };
    // One entry per credit page; it is indexed up to CreditPages - 1, so it must hold at least
    // that many.
    const std::vector<std::vector<std::string>> credits = {
        {"Kelmora 3", line("une démonstration", "a demo", "eine Demo")},
        {line("Programmation", "Programming", "Programmierung")},
        {line("Le moteur", "The engine", "Die Engine"), line("les menus", "the menus", "die Menüs"),
         line("les films", "the movies", "die Filme")},
        {line("Merci d'avoir joué", "Thank you for playing", "Danke fürs Spielen")}};
    std::vector<PageText> pagesText;
    for (int i = 0; i < CreditPages; ++i)
        pagesText.push_back({"PAGE" + std::to_string(i), std::nullopt, credits[std::size_t(i)]});
    WriteFile(p_Folder / "i_credit.txt", WritePageText(pagesText));
}

} // namespace

std::vector<std::string> DemoLanguages() {
    return {RingLanguages[0], RingLanguages[1], RingLanguages[2]};
}

// Paints every listed sprite through WriteMenuArt, with a callback for each width. It then writes
// the page descriptions under menu/desc and the texts under loc/text/<language>.
void WriteDemoMenus(const std::string& p_DatasRoot, const std::string& p_Language) {
    const std::filesystem::path root(p_DatasRoot);
    for (const std::string& name : DemoMenuSpriteNames())
        WriteMenuArt(p_DatasRoot, name, [&](int p_Width) { return DemoMenuSprite(name, p_Width); });
    // The four language pages share one layout.
    const std::pair<std::string, PageDescription> pages[] = {
        {"i_debut", StartPage()},         {"i_princ", GameMenuPage()},      {"i_load", LoadPage()},
        {"i_save", SavePage()},           {"i_credit", CreditPage()},       {"i_outil", SoundPage()},
        {"i_option", OptionPage()},       {"i_cdchange", DiscPage()},       {"i_langue_dvd", LanguagePage()},
        {"i_langue_fra", LanguagePage()}, {"i_langue_usa", LanguagePage()}, {"i_langue_ger", LanguagePage()}};
    for (const auto& [name, page] : pages)
        WriteFile(root / "menu" / "desc" / (name + ".kel"), WritePageDescription(page));
    // The page texts of every language of the rings, and of the demo's own.
    std::vector<std::string> languages = DemoLanguages();
    // A language outside the rings also gets its texts, in French through Say's fallback.
    if (std::find(languages.begin(), languages.end(), p_Language) == languages.end())
        languages.push_back(p_Language);
    for (const std::string& language : languages)
        WriteDemoMenuTexts(root / "loc" / "text" / language, language);
}

} // namespace tools

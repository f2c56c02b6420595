// Where a run of the demo's route starts: a save of game 1 placed in the tree, then continued
// from the start page's first slot. The route's chain of runs and the runs that stop at one of
// its moments share it.
#pragma once

#include "tools/demo/demo_menus.h"
#include "tools/demo/demo_tree.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace route_start {

// A save of game 1 in a view of a world file (entered at heading 0, level), with these flags and
// objects; no world file: a new game from the start page.
struct RouteStart {
    std::string wam;
    int vue = 0;
    std::map<int, int> flags;
    std::vector<std::string> bag;
};

// The flags a new game sets up (the hand overlays' among them), away from the first worlds, and
// those given.
inline std::map<int, int> Flags(std::map<int, int> p_More) {
    for (const int flag : {80, 614, 891, tools::DemoNewGameFlag, tools::DemoAwayFlag})
        p_More[flag] = 1;
    return p_More;
}

// The bag of a new game, then the objects given.
inline std::vector<std::string> Bag(const std::vector<std::string>& p_More = {}) {
    std::vector<std::string> bag = {"CLE",
                                    "LAMPE",
                                    "PAL_LANCE",
                                    "PAL_CAILLOU",
                                    "MMA_PIERRE",
                                    "LDM_CARTELIEUX",
                                    "HOG_OBJ_CRANE",
                                    "CHF_ECRIN_SCARABEE",
                                    "CMP_TELECOMMANDE"};
    bag.insert(bag.end(), p_More.begin(), p_More.end());
    return bag;
}

// The bag, with the chest's sceptre, once the hunt has taken the spear out, given the deer's heart and put
// the spear back.
inline std::vector<std::string> HuntedBag(const std::vector<std::string>& p_More = {}) {
    std::vector<std::string> bag = {"CLE",
                                    "LAMPE",
                                    "PAL_CAILLOU",
                                    "MMA_PIERRE",
                                    "LDM_CARTELIEUX",
                                    "HOG_OBJ_CRANE",
                                    "CHF_ECRIN_SCARABEE",
                                    "CMP_TELECOMMANDE",
                                    "ANK_SCEPTRE",
                                    "PAL_COEUR_CERF",
                                    "PAL_LANCE"};
    bag.insert(bag.end(), p_More.begin(), p_More.end());
    return bag;
}

// The save's text, as "Datas/save/game1_1.sav".
inline std::string SaveText(const RouteStart& p_Start) {
    std::string text = "CurrentCD = 7\nDateAndTime = 01/02/26 10:00:00\nWam = " + p_Start.wam +
                       "\nMonde = 1\nVue = " + std::to_string(p_Start.vue) +
                       "\nChapitre = 600\nNBFlag = " + std::to_string(p_Start.flags.size()) + "\n";
    for (const auto& [flag, value] : p_Start.flags)
        text += std::to_string(flag) + " = " + std::to_string(value) + "\n";
    text += "NBObjet = " + std::to_string(p_Start.bag.size()) + "\n";
    for (const std::string& objet : p_Start.bag)
        text += objet + "\n";
    return text + "//== Sauvegarde des dialogues ==\nNBPersoAvecDial = 0\n";
}

// Script lines that put the mouse into the top-left corner at p_Pass, then onto the centre of a
// menu sprite of a 640-wide window at p_Pass + 1.
inline std::string MouseOnto(int p_Pass, const std::string& p_Sprite) {
    const tools::SprPicture picture = tools::DemoMenuSprite(p_Sprite, 640).front();
    return std::to_string(p_Pass) + " move-by -4000 -4000\n" + std::to_string(p_Pass + 1) + " move-by " +
           std::to_string(picture.X + picture.Width / 2) + " " +
           std::to_string(picture.Y + picture.Height / 2) + "\n";
}

// Lines that open the inventory at p_Pass, scroll it to its end (the cursor held on the right
// edge) and take the last object; the inventory has closed by p_Pass + 38.
inline std::string TakeLast(int p_Pass) {
    return std::to_string(p_Pass) + " click right\n" + std::to_string(p_Pass + 2) + " move-by 2000 2000\n" +
           std::to_string(p_Pass + 32) + " move-by -39 0\n" + std::to_string(p_Pass + 34) + " click left\n";
}

// Lines that open the inventory at p_Pass and take the object of a slot (80 pixels each from the
// left edge along the bottom of 640 x 480); the inventory has closed by p_Pass + 12.
inline std::string TakeFromSlot(int p_Pass, int p_Slot) {
    return std::to_string(p_Pass) + " click right\n" + std::to_string(p_Pass + 5) + " move-by -2000 2000\n" +
           std::to_string(p_Pass + 6) + " move-by " + std::to_string(80 * p_Slot + 40) + " 0\n" +
           std::to_string(p_Pass + 8) + " click left\n";
}

// Script lines whose passes are numbered from p_Offset on; lines relative to the one before, or
// at a time of the clock, stay as they are.
inline std::string Shifted(const std::string& p_Lines, int p_Offset) {
    std::istringstream in(p_Lines);
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const std::size_t space = line.find(' ');
        const bool time = space >= 2 && line.compare(space - 2, 2, "ms") == 0;
        const bool pass = line[0] != '+' && !time;
        out +=
            (pass ? std::to_string(std::stoi(line.substr(0, space)) + p_Offset) + line.substr(space) : line) +
            "\n";
    }
    return out;
}

// The pass by which ContinueLines has the game in the saved view.
constexpr int ContinuedPass = 36;

// Script lines that continue the save from the start page's first slot (640 wide): in the saved
// view by ContinuedPass.
inline std::string ContinueLines() {
    return "2 expect-mode 6\n" + MouseOnto(3, "bt_load1") + "27 click left\n" +
           std::to_string(ContinuedPass) + " expect-mode 3\n";
}

} // namespace route_start

// Every file the demo tree's own data names is in the tree, found as the game finds it: the
// chapters' commands (worlds, musics, sounds, voices, movies and their subtitles), the commands the
// route's puzzles run themselves and the sounds and voices they load by name, the world files
// (panoramas, transition movies and sprites, view animations and their sounds, ambient sounds,
// links to other world files), the menu descriptions' pictures and sounds, the dialogue tables'
// voices and, for each language the demo offers, its intro and texts. The game's path builders,
// world-file reader and page-description reader do the looking up; the file service matches
// names without regard to case and turns backslashes into slashes.
#include "game/kernel/config.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/log.h"
#include "game/kernel/memory.h"
#include "game/ui/interface.h"
#include "game/warp/spwdraw.h"
#include "game/warp/wam.h"
#include "tests/support/data_tree.h"
#include "tests/support/demo_tree_cache.h"
#include "tools/demo/demo_menus.h"
#include "tools/demo/demo_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct GameQuit : std::runtime_error {
    GameQuit() : std::runtime_error("game quit") {}
};

std::string Upper(std::string p_Text) {
    std::transform(p_Text.begin(), p_Text.end(), p_Text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return p_Text;
}

std::string Trim(const std::string& p_Text) {
    const std::size_t first = p_Text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return p_Text.substr(first, p_Text.find_last_not_of(" \t") - first + 1);
}

// The numbers of a command's argument ("182,1,255" gives 182, 1, 255).
std::vector<int> Numbers(const std::string& p_Argument) {
    std::vector<int> numbers;
    std::string digits;
    for (const char c : p_Argument + ",") {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
        } else if (!digits.empty()) {
            numbers.push_back(std::stoi(digits));
            digits.clear();
        }
    }
    return numbers;
}

// The commands the route's puzzles run by themselves, in the first world, where the demo plays
// them: the tower board game's music and movies, the console's music, the unicorn race's movie,
// and the sounds of the tops, the chest's feathers and lid, the feathers' scale, the star dial,
// the Isis tiles, the scarab case, the remote control, the hearts, the spear and the bear.
const char* const PuzzleCommands[] = {
    "(StartMusik=40)", "(StartMusik=6)",  "(Cinema=67)",     "(Cinema=68)",     "(Cinema=69)",
    "(Cinema=70)",     "(Cinema=77)",     "(PlaySound=1)",   "(PlaySound=10)",  "(PlaySound=50)",
    "(PlaySound=51)",  "(PlaySound=101)", "(PlaySound=102)", "(PlaySound=103)", "(PlaySound=104)",
    "(PlaySound=105)", "(PlaySound=110)", "(PlaySound=111)", "(PlaySound=200)", "(PlaySound=201)",
    "(PlaySound=202)", "(PlaySound=203)"};

// The effects the puzzles load by their file names: the drawers', the unicorn race's, the star
// room's and the market's.
const char* const PuzzleSounds[] = {"sound803.apc", "sound804.apc", "sound805.apc", "sound806.apc",
                                    "sound807.apc", "sound808.apc", "sound809.apc", "sound810.apc",
                                    "AmbMMA.apc",   "Sound800.APC", "Sound801.APC"};

// The voices the Isis tiles of the wall's second set are heard by, in the first world: "pret0"
// and 390 plus the tile's number.
constexpr int IsisFirstVoice = 390, IsisTiles = 12;

// The animations the tower board game loads by name in the first world, with their sounds: the
// demon's pawn, one or two squares ahead of the player or behind him.
const char* const PuzzleAnimations[] = {"pda1000000.spw", "pda2000000.spw", "pdb1000000.spw",
                                        "pdb2000000.spw", "pdc1000000.spw", "pdc2000000.spw",
                                        "pdd1000000.spw", "pdd2000000.spw"};

// Where the demo's worlds are entered without a chapter saying so: the skull's jump to the hub.
const std::pair<int, const char*> PuzzleWorldEntries[] = {{5, "Interdim.wam"}};

// The intro movies the game plays for a language before its menus.
std::vector<std::string> IntroMovies(const std::string& p_Language) {
    if (p_Language == "usa") return {"intro_usa.hnm"};
    if (p_Language == "ger") return {"intro.hnm", "intro_ger.hnm"};
    return {"intro.hnm"};
}

class DemoFiles {
public:
    explicit DemoFiles(std::string p_Root) : m_Root(std::move(p_Root)) { ReadComTable(); }

    // Every reference, checked; the missing files as "path (named by ...)".
    std::vector<std::string> Missing() {
        for (const std::string& language : tools::DemoLanguages())
            LanguageFiles(language);
        // A chapter's commands run in whichever world the player is in: the first, or the hub's
        // after the skull's jump.
        std::set<int> worlds = {1};
        for (const auto& [world, wam] : PuzzleWorldEntries) {
            Enter(world, wam, "the skull");
            worlds.insert(world);
        }
        for (const int world : worlds) {
            for (const std::string& chapter : Chapters())
                Commands(Read("Datas/scenar/" + chapter), chapter, world);
            for (const char* command : PuzzleCommands)
                Commands(command, "a puzzle", world);
        }
        Interp_CurrentWorld = 1;
        for (const char* animation : PuzzleAnimations) {
            Need(KelFile_GetSpwPath(CString(animation)), "the board game");
            Need(KelSpw_GetSoundPath(CString(animation)), "the board game");
        }
        for (const char* sound : PuzzleSounds)
            Need(KelFile_GetSfxPath(CString(sound)), "a puzzle");
        for (const std::string& language : tools::DemoLanguages()) {
            KelConfig_LangueDir = CString(language + "\\");
            for (int tile = 0; tile < IsisTiles; ++tile)
                Need(KelFile_GetVoicePath(
                         CString(("pret0" + std::to_string(IsisFirstVoice + tile) + ".apc").c_str())),
                     "the Isis tiles");
        }
        WorldFiles();
        MenuPictures();
        for (const auto& [key, voice] : m_Voices)
            Voice(1, key.first, key.second, "com.txt");
        return {m_Missing.begin(), m_Missing.end()};
    }

private:
    std::string Read(const std::string& p_Path) const {
        std::ifstream in(m_Root + "/" + p_Path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::vector<std::string> Chapters() const {
        std::vector<std::string> chapters;
        for (const auto& entry : std::filesystem::directory_iterator(m_Root + "/Datas/scenar")) {
            const std::string name = entry.path().filename().string();
            if (Upper(name).rfind("CHAPI", 0) == 0) chapters.push_back(name);
        }
        std::sort(chapters.begin(), chapters.end());
        return chapters;
    }

    void Need(const CString& p_Path, const std::string& p_By) {
        ++m_Checked;
        if (!KelFile_Exists(p_Path))
            m_Missing.insert(std::string(p_Path.c_str()) + " (named by " + p_By + ")");
    }

    // com.txt: "<dialogue> <line> <voice> <speaker> c<camera> h<morph> ...".
    void ReadComTable() {
        std::istringstream com(Read("Datas/scenar/com.txt"));
        for (std::string line; std::getline(com, line);) {
            if (line.empty() || line[0] == '/') continue;
            std::istringstream fields(line);
            int dialogue = 0, number = 0;
            std::string voice;
            if (fields >> dialogue >> number >> voice) m_Voices[{dialogue, number}] = voice;
        }
    }

    // A line's voice in every language the demo offers, in the world it is spoken in.
    void Voice(int p_World, int p_Dialogue, int p_Line, const std::string& p_By) {
        const auto voice = m_Voices.find({p_Dialogue, p_Line});
        if (voice == m_Voices.end()) {
            m_Missing.insert("com.txt line " + std::to_string(p_Dialogue) + " " + std::to_string(p_Line) +
                             " (named by " + p_By + ")");
            return;
        }
        Interp_CurrentWorld = p_World;
        for (const std::string& language : tools::DemoLanguages()) {
            KelConfig_LangueDir = CString(language + "\\");
            Need(KelFile_GetVoicePath(CString(voice->second + ".apc")), p_By);
        }
    }

    // A movie started by number: a chain of subtitles in the movies' folder makes the game take
    // the language's own movie, else the movie of the world's folder.
    void Cinema(int p_World, int p_Number, const std::string& p_By) {
        char movie[32], subtitles[32];
        std::snprintf(movie, sizeof movie, "cine%03d.hnm", p_Number);
        std::snprintf(subtitles, sizeof subtitles, "cine%03d.txt", p_Number);
        Interp_CurrentWorld = p_World;
        const CString chain = KelFile_GetHnmRootPath(subtitles);
        Need(chain, p_By);
        if (!KelFile_Exists(chain)) {
            Need(KelFile_GetHnmPath(movie), p_By);
            return;
        }
        for (const std::string& language : tools::DemoLanguages()) {
            KelConfig_LangueDir = CString(language + "\\");
            Need(KelFile_GetLocHnmPath(movie), p_By);
        }
    }

    // The "(KEYWORD=argument)" commands of a scenario text, the world followed through MONDE.
    void Commands(const std::string& p_Text, const std::string& p_By, int p_World) {
        int world = p_World;
        for (std::size_t open = p_Text.find('('); open != std::string::npos;
             open = p_Text.find('(', open + 1)) {
            const std::size_t close = p_Text.find(')', open);
            const std::size_t equals = p_Text.find('=', open);
            if (close == std::string::npos || equals == std::string::npos || equals > close) continue;
            const std::string keyword = Upper(Trim(p_Text.substr(open + 1, equals - open - 1)));
            const std::string argument = Trim(p_Text.substr(equals + 1, close - equals - 1));
            const std::vector<int> numbers = Numbers(argument);
            if (keyword == "MONDE" && !numbers.empty()) {
                world = numbers[0];
            } else if (keyword == "CHANGEWAM") {
                Enter(world, argument, p_By);
            } else if (keyword == "STARTMUSIK" && !numbers.empty()) {
                Interp_CurrentWorld = world;
                Need(KelFile_GetMusicPath(CString("Muzik0" + std::to_string(numbers[0]) + ".apc")), p_By);
            } else if (keyword == "PLAYSOUND" && !numbers.empty()) {
                char sound[32];
                std::snprintf(sound, sizeof sound, "sound%03d.apc", numbers[0]);
                Need(KelFile_GetSfxPath(sound), p_By);
            } else if (keyword == "PLAYVOICE" && numbers.size() >= 2) {
                Voice(world, numbers[0], numbers[1], p_By);
            } else if (keyword == "DIAL" && !numbers.empty()) {
                bool any = false;
                for (const auto& [key, voice] : m_Voices)
                    if (key.first == numbers[0]) {
                        Voice(world, key.first, key.second, p_By);
                        any = true;
                    }
                if (!any) m_Missing.insert("com.txt dialogue " + argument + " (named by " + p_By + ")");
            } else if (keyword == "CINEMA" && !numbers.empty()) {
                Cinema(world, numbers[0], p_By);
            }
        }
    }

    void Enter(int p_World, const std::string& p_Wam, const std::string& p_By) {
        Interp_CurrentWorld = p_World;
        Need(KelFile_GetWamPath(CString(p_Wam)), p_By);
        const std::pair<int, std::string> key{p_World, Upper(p_Wam)};
        if (m_Entered.insert(key).second) m_Worlds.push_back({p_World, p_Wam});
    }

    // Each world file in each world it is entered in, and those its links lead to.
    void WorldFiles() {
        while (!m_Worlds.empty()) {
            const auto [world, name] = m_Worlds.front();
            m_Worlds.pop_front();
            Interp_CurrentWorld = world;
            const CString path = KelFile_GetWamPath(CString(name));
            if (!KelFile_Exists(path) || wam_load_game(KelCdPath_GetDataRoot() + path) != 1) continue;
            const std::string by = name + " in world " + std::to_string(world);
            Need(KelFile_GetScenarPath(CString("Coord" + name.substr(0, name.size() - 4) + ".txt")), by);
            std::vector<std::string> links;
            for (const wam_lieu* lieu = wam_game.lieux; lieu != nullptr; lieu = lieu->next) {
                for (const wam_vue* vue = lieu->vues; vue != nullptr; vue = vue->next) {
                    Panorama(vue->nom, by);
                    for (const wam_destination* to = vue->destinations; to != nullptr; to = to->next) {
                        if (to->nom_hnm[0] != '\0') Need(KelFile_GetHnmTrajPath(to->nom_hnm), by);
                        for (const wam_id_spf* spf = to->id_spfs; spf != nullptr; spf = spf->next) {
                            CString prefix;
                            wam_get_perso_prefix(prefix, spf->nom_perso);
                            char bank[64];
                            std::snprintf(bank, sizeof bank, "%s%03d%03d.spr", prefix.c_str(), vue->id,
                                          to->vue);
                            Need(KelFile_GetSpfPath(bank), by);
                        }
                    }
                }
                for (const wam_lien* lien = lieu->liens; lien != nullptr; lien = lien->next)
                    links.emplace_back(lien->nom_wam);
            }
            for (const wam_perso* perso = wam_game.persos; perso != nullptr; perso = perso->next)
                for (const wam_animation* animation = perso->animations; animation != nullptr;
                     animation = animation->next) {
                    CString spw;
                    wam_build_spw_name(spw, perso, animation);
                    Need(KelFile_GetSpwPath(spw), by);
                    // A timed animation plays its sound each time a cycle starts, and one the
                    // world file leaves untimed is made timed by a command or a puzzle.
                    Need(KelSpw_GetSoundPath(spw), by);
                }
            for (const wam_son* son = wam_game.sons; son != nullptr; son = son->next)
                for (const auto& file : son->fichiers) {
                    if (file[0] == '\0') break;
                    Need(KelFile_GetSfxPath(CString(std::string(file, strnlen(file, sizeof file)))), by);
                }
            wam_free_game();
            for (const std::string& link : links)
                Enter(world, link, by);
        }
    }

    // A view's panorama: a JP6 or HNM file, or the six TGA faces named after the view.
    void Panorama(const std::string& p_View, const std::string& p_By) {
        const std::string extension = p_View.size() > 4 ? Upper(p_View.substr(p_View.size() - 4)) : "";
        if (extension != ".TGA" || p_View.size() < 6) {
            Need(KelFile_GetWarpPath(CString(p_View)), p_By);
            return;
        }
        for (const char* face : {"ft", "bk", "up", "dn", "rt", "lf"})
            Need(KelFile_GetWarpPath(CString(p_View.substr(0, 2) + face + p_View.substr(2, 4) + ".tga")),
                 p_By);
    }

    // Every page description's pictures, at the three menu widths, and the sounds its buttons
    // play when clicked.
    void MenuPictures() {
        for (const auto& entry : std::filesystem::directory_iterator(m_Root + "/Datas/menu/desc")) {
            const std::string name = entry.path().filename().string();
            CInterface page;
            page.LoadDesc(KelFile_GetMenuDescPath(CString(name)));
            EXPECT_FALSE(page.elements.empty()) << name;
            for (const CElementInterface& element : page.elements) {
                for (const CString* sound : {&element.soundOnClickUp, &element.soundOnClickDown})
                    if (!sound->IsEmpty())
                        Commands("(PlaySound=" + std::string(sound->c_str()) + ")", name, 0);
                if (element.nomspr.IsEmpty()) continue;
                for (const char* width : {"640", "800", "1024"}) {
                    ++m_Checked;
                    const CString path = KelFile_GetMenuSprPath2(element.nomspr + ".spr", width);
                    if (!KelFile_ExistsAbsolute(path))
                        m_Missing.insert(std::string(path.c_str()) + " (named by " + name + ")");
                }
            }
        }
    }

    // What a language needs before its first chapter: its intro, its texts.
    void LanguageFiles(const std::string& p_Language) {
        Interp_CurrentWorld = 0;
        for (const std::string& intro : IntroMovies(p_Language))
            Need(KelFile_GetHnmPath(CString(intro)), "the intro of " + p_Language);
        KelConfig_SousTitreDir = CString(p_Language + "\\");
        for (const char* text : {"Errors.txt", "messages.txt", "Objects.txt", "dial.txt"})
            Need(KelFile_GetTextPath(text), "the language " + p_Language);
    }

    std::string m_Root;
    std::map<std::pair<int, int>, std::string> m_Voices;
    std::set<std::pair<int, std::string>> m_Entered;
    std::deque<std::pair<int, std::string>> m_Worlds;
    std::set<std::string> m_Missing;

public:
    int m_Checked = 0;
};

TEST(DemoFiles, EveryFileTheTreesDataNamesIsWritten) {
    testing_support::DataTree tree;
    KelError_SetQuitFunction([] { throw GameQuit(); });
    KelError_Reset();
    KelConfig_SetDefaults();
    KelFile_DiscRoot = "";
    tools::DemoTreeOptions options;
    options.panoramas = options.sounds = options.movies = options.dialogueClips = true;
    // The whole tree, written before the tests by its fixture (tests/support/CMakeLists.txt).
    testing_support::WriteDemoTreeOnce(tree.Root(), options);
    // The registry's language is one the demo offers.
    EXPECT_NE(tree.Read("registry.ini").find("Language=" + options.language), std::string::npos);
    const std::vector<std::string> languages = tools::DemoLanguages();
    EXPECT_EQ(languages, (std::vector<std::string>{"fra", "usa", "ger"}));

    DemoFiles files(tree.Root());
    const std::vector<std::string> missing = files.Missing();
    std::string list;
    for (const std::string& line : missing)
        list += "  " + line + "\n";
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing of " << files.m_Checked << ":\n" << list;
    // The walk reached the worlds beyond the first and the menus: thousands of names.
    EXPECT_GT(files.m_Checked, 1000);
    KelError_SetQuitFunction(nullptr);
    KelError_Reset();
}

} // namespace

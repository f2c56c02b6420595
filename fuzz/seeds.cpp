// Writes the first corpus of every fuzz program from the project's own writers: the demo tree's
// files sorted by the program that reads them, and small files of the formats the demo lacks.
//   fuzz_seeds <corpus folder>
#include "tools/demo/demo_tree.h"
#include "tools/writers/dialogue_tables_writer.h"
#include "tools/writers/interface_writer.h"
#include "tools/writers/text_tables.h"
#include "tools/writers/zbf_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lowercases byte by byte through unsigned char, so bytes above 127 never reach tolower as
// negative values; the copy taken by value is changed and returned.
std::string Lower(std::string p_Text) {
    std::transform(p_Text.begin(), p_Text.end(), p_Text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return p_Text;
}

// The program that reads a demo file; empty for files no program reads.
std::string TargetOf(const fs::path& p_File) {
    // Both the name and the extension are lowercased, so OBJECTS.TXT and Objects.txt both map to
    // the objects program; the extension tests run first, and only files whose extension has no
    // rule, such as .con and .txt, reach the name tests.
    const std::string name = Lower(p_File.filename().string());
    const std::string extension = Lower(p_File.extension().string());
    if (extension == ".tga") return "tga";
    if (extension == ".spr" || extension == ".spw") return "sprite";
    if (extension == ".apc") return "apc";
    if (extension == ".wam") return "wam";
    if (extension == ".db") return "scene";
    if (extension == ".zbf") return "depth";
    if (extension == ".cfg") return "config";
    if (extension == ".jp6") return "panorama";
    if (extension == ".hnm") return "hnm";
    if (name == "defnames.con") return "defnames";
    // A chapi file counts only with the .con extension; chapi1.txt, for example, falls through to
    // the empty result.
    if (name.starts_with("chapi") && extension == ".con") return "chapter";
    if (name == "objects.txt") return "objects";
    if (name == "errors.txt") return "errors";
    if (name == "messages.txt") return "messages";
    if (name == "font.txt") return "fonts";
    // An empty target makes main skip the file.
    return "";
}

// The folder is made first, so a fresh corpus path works; binary mode writes the CR LF of the save
// seed and the leading zero bytes unchanged, and the stream closes at the end of the statement.
void Save(const fs::path& p_Folder, const std::string& p_Name, const std::string& p_Bytes) {
    fs::create_directories(p_Folder);
    std::ofstream(p_Folder / p_Name, std::ios::binary) << p_Bytes;
}

// The dialogue program's first byte picks the file: 0 info.txt, 1 com.txt, 2 dial.txt.
void DialogueSeeds(const fs::path& p_Folder) {
    tools::PersoBlock speaker;
    speaker.name = "hhs";
    speaker.mesh = "hhs1.db";
    speaker.idText = {"Hhs"};
    speaker.smooth = 0.5f;
    speaker.weights = {{0, 1.0f}, {3, 0.25f}};
    speaker.focale1 = {1.0f, 2.0f};
    // std::string(1, '\0') puts a real zero byte in front of the text, one byte longer than the
    // writer's output, which selects info.txt in the dialogue program.
    Save(p_Folder, "info", std::string(1, '\0') + tools::WriteInfoText({speaker}));
    Save(p_Folder, "com",
         std::string(1, '\1') +
             tools::WriteComText({{1, 1, "v0101", "hhs", 0, 1, 0}, {1, 2, "v0102", "hhs", 1, 2, 2}}));
    Save(p_Folder, "dial",
         std::string(1, '\2') +
             tools::WriteDialText({{"hhs", 1, 1, "Bonjour."}, {"hhs", 1, 2, "Au revoir."}}));
}

// The interface program's first byte: even a description, odd a text file.
void InterfaceSeeds(const fs::path& p_Folder) {
    tools::PageDescription page;
    page.soundWhenOpened = "open.apc";
    page.elements.push_back(tools::PageElement()
                                .Key("nomref", "JOUER")
                                .Key("type", "BT_ANIME")
                                .Key("nomspr", "jouer")
                                .Key("pos", "100 200 0 0")
                                .Key("bulle", "on")
                                .Key("link", "QUITTER"));
    // textBlock is set on the element just pushed, so only JOUER carries the align and font keys.
    page.elements.back().textBlock = std::vector<tools::PageKey>{{"align", "1 1"}, {"font", "menu"}};
    page.elements.push_back(
        tools::PageElement().Key("nomref", "QUITTER").Key("type", "BT_LOCK").Key("clickable", "off"));
    Save(p_Folder, "desc", std::string(1, '\0') + tools::WritePageDescription(page, {true, true}));
    // JOUER is written with a label and QUITTER with none (nullopt), so the text seed holds both
    // kinds of entry behind the odd first byte.
    Save(p_Folder, "text",
         std::string(1, '\1') +
             tools::WritePageText(
                 {{"JOUER", std::string("Jouer"), std::vector<std::string>{"Une partie", "nouvelle"}},
                  {"QUITTER", std::nullopt, std::vector<std::string>{"Quitter"}}}));
}

// No selector byte here: the save program writes its whole input as the .sav. The seed names
// demo.wam, view 2, chapter 1 and the object CLE, all of which the save program's initializer
// writes into its tree.
void SaveSeeds(const fs::path& p_Folder) {
    Save(p_Folder, "game",
         "CurrentCD = 1\r\nDateAndTime = 12/14/26 08:00:00\r\nWam = demo.wam\r\nMonde = 1\r\n"
         "Vue = 2\r\nChapitre = 1\r\nNBFlag = 2\r\n17 = 3\r\n40 = -8\r\nNBObjet = 1\r\nCLE\r\n"
         "//== Sauvegarde des dialogues ==\r\nNBPersoAvecDial = 1\r\nPerso = 1\r\nNBSuj = 1\r\n"
         "Etat = 0\r\nID = 3\r\nNBSprite = 13\r\nQuaternion0 = 0.500000\r\n"
         "Quaternion1 = -0.500000\r\nQuaternion2 = 0.250000\r\nQuaternion3 = 0.750000\r\n");
}

} // namespace

int main(int p_Count, char** p_Arguments) {
    // Exits with 2 on wrong usage, apart from the 0 of success.
    if (p_Count != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    const fs::path corpus = p_Arguments[1];
    const fs::path demo = corpus / "demo-tree";
    // The demo tree lives in a scratch folder under the corpus and is removed before and after, so
    // leftover files are never copied as seeds.
    fs::remove_all(demo);
    tools::DemoTreeOptions everything;
    // The chained assignment turns on panoramas, sounds and movies together, so the tree also
    // holds .jp6 and .hnm files for the panorama and hnm programs.
    everything.panoramas = everything.sounds = everything.movies = true;
    tools::WriteDemoTree(demo.string(), everything);
    int copied = 0;
    for (const auto& entry : fs::recursive_directory_iterator(demo)) {
        if (!entry.is_regular_file()) continue;
        const std::string target = TargetOf(entry.path());
        // Large pictures make slow inputs; the small files of each kind seed as well.
        if (target.empty() || entry.file_size() > 300 * 1024) continue;
        fs::create_directories(corpus / target);
        // The relative path is kept and its slashes become dashes, e.g. demo-tree/wam/a.wam
        // becomes demo-wam-a.wam in corpus/wam, so same-named files from different folders do not
        // collide.
        const std::string name = "demo-" + fs::relative(entry.path(), demo).string();
        std::string flat = name;
        std::replace(flat.begin(), flat.end(), '/', '-');
        // overwrite_existing lets a second run into the same corpus replace copies instead of
        // throwing.
        fs::copy_file(entry.path(), corpus / target / flat, fs::copy_options::overwrite_existing);
        ++copied;
    }
    fs::remove_all(demo);
    DialogueSeeds(corpus / "dialogue");
    InterfaceSeeds(corpus / "interface");
    SaveSeeds(corpus / "save");
    // A 16 by 12 depth picture, one value per pixel, 192 in all.
    std::vector<std::uint32_t> depths(16 * 12);
    for (std::size_t i = 0; i < depths.size(); ++i)
        depths[i] = static_cast<std::uint32_t>(i * 2654435761u);
    const std::vector<std::uint8_t> depth = tools::ZbfEncode(16, 12, depths);
    // Seeds that are not demo copies are named written, beside the demo- files and never clashing
    // with them.
    Save(corpus / "depth", "written", std::string(depth.begin(), depth.end()));
    Save(corpus / "errors", "written", tools::WriteErrorsText(tools::DefaultErrorTexts()));
    std::printf("fuzz_seeds: %d demo files and the written seeds under %s\n", copied,
                corpus.string().c_str());
    return 0;
}

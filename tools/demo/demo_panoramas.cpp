// The demo's panoramas, painted with a sky of their own and their name on every face.
#include "tools/demo/demo_panoramas.h"

#include "tools/writers/panorama_painter.h"

#include <filesystem>
#include <stdexcept>

namespace tools {

std::vector<std::string> DemoPanoramaNames() {
    return {"vue01.hnm", "vue02.jp6", "vue03.tga", "annexe05.jp6", "annexe06.hnm", "vue04.hnm"};
}

void WriteDemoPanoramas(const std::string& p_Directory, const std::vector<std::string>& p_Names) {
    std::filesystem::create_directories(p_Directory);
    static const std::uint32_t Skies[] = {0x1E3C8C, 0x6A2C70, 0x0F5E4A, 0x8C5A1E, 0x2C2C54, 0x7A6A2A};
    for (std::size_t i = 0; i < p_Names.size(); ++i) {
        const std::string& name = p_Names[i];
        PanoramaLook look;
        // The six sky colours repeat by index, so a seventh name would get the first name's sky
        // again.
        look.skyTop = Skies[i % std::size(Skies)];
        // If the name has no dot, rfind returns npos and substr keeps the whole name as the label;
        // "vue01.hnm" becomes "vue01".
        look.label = name.substr(0, name.rfind('.'));
        const PanoramaFaces faces = PaintPanorama(512, look);
        const std::string path = (std::filesystem::path(p_Directory) / name).string();
        // Only the last three characters pick the writer, and only for names longer than four
        // characters. Shorter names get an empty extension and fall through to the TGA faces, as
        // does "vue03.tga".
        const std::string ext = name.size() > 4 ? name.substr(name.size() - 3) : std::string();
        const bool written = ext == "hnm"   ? WritePanoramaHnm(path, faces)
                             : ext == "jp6" ? WritePanoramaJp6(path, faces)
                                            : WritePanoramaTga(p_Directory, name, faces);
        // Any writer that reports failure stops the loop, so panoramas after a failed one are not
        // written.
        if (!written) throw std::runtime_error("cannot write the panorama " + path);
    }
}

} // namespace tools

// The most bytes a file of each kind that the program reads whole may hold: one table, so that
// every reader refuses a file too large for its kind before reading any of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The kinds of files read whole, each bounded well above any real file of its kind. A file past
// its bound is damaged or no file of that kind (a disc image dropped in its place): reading it
// would cost the memory and the time of its size, and a size past 2 GiB would not fit the
// 32-bit sizes of the data-file layer.
enum class FileKind {
    Registry,        // registry.ini
    InputScript,     // a --script file
    Configuration,   // Kelmora3.cfg
    FontList,        // font.txt
    TextTable,       // Errors.txt, messages.txt, Objects.txt, dial.txt, page texts, subtitles
    ScenarioTable,   // com.txt, info.txt, the places' Coord files
    NameTable,       // defnames.con
    Chapter,         // chapi<n>.con, bounded by the interpreter's chapter buffer
    MenuDescription, // menu\desc\*.kel
    WorldFile,       // wam\*.wam
    Scene,           // the 3D scenes and their animations (mesh\*.db)
    DepthImage,      // map\*.zbf
    Image,           // TGA pictures
    SpriteBank,      // spr\*.spr
    ViewAnimation,   // spw\*.spw
    Sound,           // a sound effect or voice decoded whole (*.apc)
    Save,            // save\*.sav
    Font,            // a font file added or drawn from (font\*.ttf, the system's fonts)
    MenuSprite,      // menu\spr_<width>\32bits\*.spr
    Thumbnail,       // a save's thumbnail, menu\spr_<width>\32bits\save\*.sav.spr
    CubeImage,       // a JP6 panorama, its six faces each read whole
    Log,             // the running log, copied whole at the end of a run
};

struct FileKindBound {
    FileKind kind;
    const char* name; // for messages: "a text table"
    std::uint64_t maxBytes;
};

inline constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB;

inline constexpr std::array FileKindBounds = {
    FileKindBound{FileKind::Registry, "a registry file", 16 * MiB},
    FileKindBound{FileKind::InputScript, "an input script", 64 * MiB},
    FileKindBound{FileKind::Configuration, "a configuration", 1 * MiB},
    FileKindBound{FileKind::FontList, "a font list", 1 * MiB},
    FileKindBound{FileKind::TextTable, "a text table", 8 * MiB},
    FileKindBound{FileKind::ScenarioTable, "a scenario table", 8 * MiB},
    FileKindBound{FileKind::NameTable, "a name table", 8 * MiB},
    // The chapter buffer's 64000 bytes, one of them for the closing zero.
    FileKindBound{FileKind::Chapter, "a chapter", 63999},
    FileKindBound{FileKind::MenuDescription, "a menu description", 1 * MiB},
    FileKindBound{FileKind::WorldFile, "a world file", 256 * MiB},
    FileKindBound{FileKind::Scene, "a 3D scene", 64 * MiB},
    FileKindBound{FileKind::DepthImage, "a depth image", 64 * MiB},
    FileKindBound{FileKind::Image, "an image", 256 * MiB},
    FileKindBound{FileKind::SpriteBank, "a sprite bank", 256 * MiB},
    FileKindBound{FileKind::ViewAnimation, "a view animation", 256 * MiB},
    FileKindBound{FileKind::Sound, "a sound", 64 * MiB},
    FileKindBound{FileKind::Save, "a save", 64 * MiB},
    FileKindBound{FileKind::Font, "a font", 64 * MiB},
    FileKindBound{FileKind::MenuSprite, "a menu sprite", 64 * MiB},
    FileKindBound{FileKind::Thumbnail, "a save thumbnail", 1 * MiB},
    FileKindBound{FileKind::CubeImage, "a cube image", 64 * MiB},
    FileKindBound{FileKind::Log, "a log", 256 * MiB},
};

constexpr const FileKindBound& BoundOf(FileKind kind) {
    return FileKindBounds[static_cast<std::size_t>(kind)];
}

// Every row stands at its kind's place, and every bound fits the data-file layer's 32-bit sizes.
constexpr bool BoundsInOrder() {
    for (std::size_t i = 0; i < FileKindBounds.size(); ++i)
        if (static_cast<std::size_t>(FileKindBounds[i].kind) != i || FileKindBounds[i].maxBytes > INT32_MAX)
            return false;
    return true;
}
static_assert(BoundsInOrder());

// Why a file of that size cannot be read as one of that kind: "too large for a text table:
// 8388609 bytes, at most 8388608"; "" when it is within the bound.
std::string SizeProblem(std::uint64_t size, FileKind kind);

} // namespace platform

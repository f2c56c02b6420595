// Small puzzle world files with their animations and panoramas.
#include "tools/demo/puzzle_world.h"

#include "tools/demo/demo_world.h"
#include "tools/demo/hand_puzzle_demo.h"
#include "tools/writers/panorama_painter.h"
#include "tools/writers/sprite_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace tools {
namespace {

// Each face's plane and texture axes, as the panorama painter lays them out.
struct FaceAxes {
    // The face f is the one whose dir[axis] * sign is largest. dir[uAxis] * uSign and dir[vAxis] *
    // vSign, divided by that value, give its texture coordinates in -1 to 1.
    int axis;
    double sign;
    int uAxis;
    double uSign;
    int vAxis;
    double vSign;
};
// The entry index is the face number PuzzleSpotTexel returns, which WritePuzzleAnimation uses to
// pick the frame's piece. Entry 0 is the +z face, the one heading pi / 2 at pitch 0 hits.
constexpr FaceAxes Axes[6] = {
    {2, +1, 0, +1, 1, +1}, {2, -1, 0, -1, 1, +1}, {1, -1, 0, +1, 2, +1},
    {1, +1, 0, +1, 2, -1}, {0, -1, 2, +1, 1, +1}, {0, +1, 2, -1, 1, +1},
};

// Creates any missing folders, replaces an existing file, and throws if the stream fails on open
// or write.
void WriteBytes(const fs::path& p_Path, const std::vector<std::uint8_t>& p_Bytes) {
    fs::create_directories(p_Path.parent_path());
    std::ofstream out(p_Path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(p_Bytes.data()), static_cast<std::streamsize>(p_Bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p_Path.string());
}

// Keeps the text before the first dot, lower-cased and cut to four characters: LDMorts.wam gives
// ldmo, paleo.wam gives pale.
std::string Stem(const std::string& p_Wam) {
    std::string stem = p_Wam.substr(0, p_Wam.find('.'));
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::tolower(c); });
    return stem.substr(0, 4);
}

} // namespace

// Darkens the three colour channels linearly over the run and keeps alpha. Frame 5 of 10 keeps
// 0.7, so a channel of 0xFF becomes 178. A frame count of 0 counts as 1.
std::uint32_t PuzzleFrameColour(std::uint32_t p_Colour, int p_Frame, int p_Frames) {
    const double keep = 1.0 - 0.6 * p_Frame / std::max(1, p_Frames);
    std::uint32_t out = p_Colour & 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const auto channel = static_cast<std::uint32_t>(((p_Colour >> shift) & 0xFF) * keep);
        out |= channel << shift;
    }
    return out;
}

PuzzleTexel PuzzleSpotTexel(const PuzzleSpot& p_Spot, int p_Side) {
    // A unit direction from heading and pitch: y carries the pitch, x and z the heading, so
    // heading pi / 2 at pitch 0 gives (0, 0, 1).
    const double dir[3] = {std::cos(p_Spot.pitch) * std::cos(p_Spot.heading), std::sin(p_Spot.pitch),
                           std::cos(p_Spot.pitch) * std::sin(p_Spot.heading)};
    // The face with the largest signed component wins. For a unit vector that component is at
    // least 1 / sqrt(3), so the divisions below never see zero or a negative value.
    int best = 0;
    double largest = -1.0;
    for (int f = 0; f < 6; ++f) {
        const double along = dir[Axes[f].axis] * Axes[f].sign;
        if (along > largest) {
            largest = along;
            best = f;
        }
    }
    const FaceAxes& a = Axes[best];
    // Each coordinate is projected onto the face and moved from -1..1 to 0..1. The (0, 0, 1)
    // example lands at u = v = 0.5, which is texel 256 of 512.
    const double u = (dir[a.uAxis] / largest * a.uSign + 1.0) / 2.0;
    const double v = (dir[a.vAxis] / largest * a.vSign + 1.0) / 2.0;
    // Clamped so that t = 1 gives p_Side - 1 rather than p_Side.
    const auto texel = [p_Side](double t) { return std::clamp(static_cast<int>(t * p_Side), 0, p_Side - 1); };
    return {best, texel(u), texel(v)};
}

std::string PuzzleViewPanorama(const PuzzleWorld& p_World, std::int32_t p_Vue) {
    // A view's own panorama name wins. Otherwise the name is built from the world's stem and the
    // view id modulo 100 in two digits, so view 22 of paleo.wam gives pale22.tga.
    for (const PuzzleView& view : p_World.views)
        if (view.id == p_Vue && !view.panorama.empty()) return view.panorama;
    char name[16];
    std::snprintf(name, sizeof name, "%s%02d.tga", Stem(p_World.wam).c_str(), static_cast<int>(p_Vue % 100));
    return name;
}

std::string PuzzleAnimationFile(const PuzzleAnimation& p_Animation) {
    char name[32];
    // Only the prefix's first two characters, the number and the view (written twice, three digits
    // each) make the name. Prefix OU, number 2 and view 22 give OUa2022022.SPW; the definition
    // name plays no part.
    std::snprintf(name, sizeof name, "%.2sa%d%03d%03d.SPW", p_Animation.prefix.c_str(),
                  static_cast<int>(p_Animation.number), static_cast<int>(p_Animation.vue),
                  static_cast<int>(p_Animation.vue));
    return name;
}

std::string AnimationSoundFile(const std::string& p_AnimationFile) {
    // Keeps the first four characters: OUa2022022.SPW gives OUa2.apc, so animations of every view
    // with prefix OU and number 2 share one sound.
    return p_AnimationFile.substr(0, 4) + ".apc";
}

std::vector<std::string> PuzzleWorldSounds(const PuzzleWorld& p_World) {
    std::vector<std::string> sounds;
    for (const PuzzleView& view : p_World.views)
        for (const PuzzleAnimation& a : view.animations) {
            const std::string sound = AnimationSoundFile(PuzzleAnimationFile(a));
            // Each sound is kept once, in first-seen order.
            if (std::find(sounds.begin(), sounds.end(), sound) == sounds.end()) sounds.push_back(sound);
        }
    return sounds;
}

std::vector<std::uint8_t> WritePuzzleAnimation(const PuzzleAnimation& p_Animation, int p_Side) {
    // Every frame is a solid square of side 2 * half. A frame count of 0 or less still writes one
    // frame.
    const int size = 2 * p_Animation.half;
    std::vector<SpwFrame> frames(static_cast<std::size_t>(std::max(1, p_Animation.frames)));
    for (std::size_t k = 0; k < frames.size(); ++k) {
        PuzzleSpot spot = p_Animation.spot;
        // Frame k steps back k * turn in heading, so a positive turn moves the square towards
        // lower headings.
        spot.heading -= p_Animation.turn * static_cast<float>(k);
        const PuzzleTexel at = PuzzleSpotTexel(spot, p_Side);
        // Only the face the spot falls on gets a piece in this frame; the other five pieces are
        // left as constructed.
        SprPicture& piece = frames[k][static_cast<std::size_t>(at.face)];
        piece.Width = size;
        piece.Height = size;
        // The square is centred on the texel but clamped so it stays whole on the face: half 14 at
        // column 5 starts at 0, not -9.
        piece.X = std::clamp(at.column - p_Animation.half, 0, p_Side - size);
        piece.Y = std::clamp(at.row - p_Animation.half, 0, p_Side - size);
        piece.Pixels.assign(static_cast<std::size_t>(size) * size,
                            PuzzleFrameColour(p_Animation.colour, static_cast<int>(k), p_Animation.frames));
    }
    return WriteAnimationFile(frames);
}

WamWriter WritePuzzleWam(const PuzzleWorld& p_World) {
    // Records go out in this order: the place, each view with its destinations and zones, every
    // link, then the owner records, each followed by its animations.
    WamWriter w("WAM  2.08 " + p_World.wam);
    w.Lieu(p_World.place, 1);
    for (const PuzzleView& view : p_World.views) {
        w.Vue(PuzzleViewPanorama(p_World, view.id), view.id);
        for (const WamDestinationSpec& destination : view.destinations)
            w.Destination(destination);
        for (const PuzzleZone& zone : view.zones)
            w.Zone(zone.kind, zone.id, zone.name,
                   DemoSquareZone(zone.spot.heading, zone.spot.pitch, zone.half));
    }
    for (const PuzzleLink& link : p_World.links)
        w.Lien(link.vue, link.zone, link.wam);
    // One owner record per name, holding its animations of every view in view order.
    std::vector<std::vector<const PuzzleAnimation*>> owners;
    for (const PuzzleView& view : p_World.views)
        for (const PuzzleAnimation& a : view.animations) {
            // Owners match on definition name and kind together, so the same name with another
            // kind starts a new record. The record's prefix and name come from the first animation
            // met.
            auto same = std::find_if(owners.begin(), owners.end(), [&a](const auto& p_Owner) {
                return p_Owner.front()->defName == a.defName && p_Owner.front()->kind == a.kind;
            });
            if (same == owners.end())
                owners.push_back({&a});
            else
                same->push_back(&a);
        }
    for (const auto& owner : owners) {
        const PuzzleAnimation& first = *owner.front();
        // The record's first field keeps 15 characters, so PAL_BLANC_COMBAT_G becomes
        // PAL_BLANC_COMBA.
        w.Perso(first.defName.substr(0, 15), first.prefix, 0, first.defName, first.kind);
        for (const PuzzleAnimation* a : owner) {
            WamAnimationSpec spec;
            spec.number = a->number;
            // Both view fields take the animation's own view, and active takes timed.
            spec.vueC = a->vue;
            spec.vueP = a->vue;
            spec.action = a->action;
            spec.endFrame = a->endFrame;
            spec.visible = a->visible;
            spec.active = a->timed;
            spec.number = a->number;
            w.Animation(spec);
        }
    }
    return w.End();
}

// Section 4 lists the names of zones of kind 3 or more. Section 0 lists animation names of kind 1
// and section 1 those of kind 2; any other section gives an empty list. Empty names and repeats
// are dropped, and order is first seen.
std::vector<std::string> PuzzleWorldNames(const PuzzleWorld& p_World, std::int32_t p_Section) {
    std::vector<std::string> names;
    const auto add = [&names](const std::string& p_Name) {
        if (!p_Name.empty() && std::find(names.begin(), names.end(), p_Name) == names.end())
            names.push_back(p_Name);
    };
    for (const PuzzleView& view : p_World.views) {
        if (p_Section == 4)
            for (const PuzzleZone& zone : view.zones)
                if (zone.kind >= 3) add(zone.name);
        for (const PuzzleAnimation& a : view.animations)
            if ((p_Section == 0 && a.kind == 1) || (p_Section == 1 && a.kind == 2)) add(a.defName);
    }
    return names;
}

void WriteSharedPuzzleWorld(const std::string& p_DataRoot, const std::vector<std::string>& p_WorldDirectories,
                            const PuzzleWorld& p_World, bool p_Panoramas) {
    const fs::path data(p_DataRoot);
    const WamWriter wam = WritePuzzleWam(p_World);
    WriteBytes(data / "wam" / p_World.wam, wam.Bytes());
    // The world's ambient-sound file, which the game reads with the world: where each view
    // listens, the views a few metres apart along x.
    std::string coord = "// Kelmora 3 demo: positions of " + p_World.wam + " (x z y)\r\n[WarpList]\r\n";
    // Position follows the view's index, not its id: paleo's views 1, 2 and 4 get x = 0, 4 and 8.
    for (std::size_t k = 0; k < p_World.views.size(); ++k)
        coord += "Warp" + std::to_string(p_World.views[k].id) + " " + std::to_string(4 * k) + " 0 0\r\n";
    coord += "[EndWarpList]\r\n";
    // Drops the last four characters, taken to be .wam, so paleo.wam gives Coordpaleo.txt. Unlike
    // Stem, it keeps case and length.
    const std::string stem = p_World.wam.substr(0, p_World.wam.size() - 4);
    WriteBytes(data / "scenar" / ("Coord" + stem + ".txt"), std::vector<std::uint8_t>(coord.begin(), coord.end()));
    for (const PuzzleView& view : p_World.views) {
        for (const PuzzleAnimation& a : view.animations)
            for (const auto& [directory, side] : {std::pair{"SPW512", 512}, {"SPW1024", 1024}}) {
                const std::vector<std::uint8_t> bytes = WritePuzzleAnimation(a, side);
                for (const std::string& world : p_WorldDirectories)
                    WriteBytes(data / "spw" / directory / world / PuzzleAnimationFile(a), bytes);
            }
        // Animations are written whatever p_Panoramas says; only the painting is skipped.
        if (!p_Panoramas) continue;
        const std::string name = PuzzleViewPanorama(p_World, view.id);
        // A shared panorama is painted once, labelled with the first view that shows it.
        if (std::any_of(p_World.views.begin(), p_World.views.end(), [&](const PuzzleView& p_Other) {
                // Addresses within world.views give the views' order, so this finds an earlier
                // view whose panorama resolves to the same name.
                return &p_Other < &view && PuzzleViewPanorama(p_World, p_Other.id) == name;
            }))
            continue;
        PanoramaLook look;
        look.label = p_World.wam + " " + std::to_string(view.id);
        // Painted once at 512 and written into each world's Warp512 folder, named without the
        // extension, e.g. pale22.
        const PanoramaFaces faces = PaintPanorama(512, look);
        for (const std::string& world : p_WorldDirectories) {
            const fs::path directory = data / "warp" / "Warp512" / world;
            fs::create_directories(directory);
            if (!WritePanoramaTga(directory.string(), name.substr(0, name.find('.')), faces))
                throw std::runtime_error("cannot write the panorama of " + name);
        }
    }
}

void WritePuzzleWorld(const std::string& p_DataRoot, const std::string& p_WorldDirectory,
                      const PuzzleWorld& p_World, bool p_Panoramas) {
    WriteSharedPuzzleWorld(p_DataRoot, {p_WorldDirectory}, p_World, p_Panoramas);
}

PuzzleWorld LdmMortsWorld() {
    // Headings in radians as in the paleo world, with Left a half turn and Right heading 0.
    constexpr float Ahead = 1.5707964f;
    constexpr float Behind = -1.5707964f;
    constexpr float Left = 3.1415927f;
    constexpr float Right = 0.0f;
    PuzzleWorld world;
    world.wam = "LDMorts.wam";
    world.place = "morts";
    // Views 27 to 30 form a chain: each view but 30 has a kind-1 zone ahead to the next, and each
    // but 27 has one behind to the previous.
    for (std::int32_t id = 27; id <= 30; ++id) {
        PuzzleView view;
        view.id = id;
        if (id < 30) view.zones.push_back({1, id + 1, "", {Ahead, 0.0f}, 0.3f});
        if (id > 27) view.zones.push_back({1, id - 1, "", {Behind, 0.0f}, 0.3f});
        PuzzleAnimation lid;
        lid.defName = "ANK_COUVERCLE";
        lid.prefix = "AK";
        lid.vue = id;
        // Nearer views see the chest ahead; the chest stands to the right of view 30.
        lid.spot = {id == 30 ? Right : Ahead, -0.25f};
        lid.frames = 6;
        // timed 0 becomes the record's active flag and endFrame 6 its end frame.
        lid.timed = 0;
        lid.endFrame = 6;
        // The lid's square is 80 texels wide in view 30 and 24 in views 27 to 29.
        lid.half = id == 30 ? 40 : 12;
        lid.colour = 0xFFC08030;
        view.animations.push_back(lid);
        if (id == 30) {
            view.zones.push_back({3, 0, "LDM_COFFRE_ANKH", {Right, -0.25f}, 0.2f});
            view.zones.push_back({1, 27, "", {Left, 0.0f}, 0.3f});
            PuzzleAnimation lamp;
            lamp.defName = "LAMPE";
            lamp.prefix = "LA";
            lamp.vue = id;
            lamp.spot = {Ahead, 0.2f};
            lamp.frames = 4;
            lamp.colour = 0xFFF0F060;
            view.animations.push_back(lamp);
            PuzzleAnimation sceptre;
            sceptre.defName = "ANK_SCEPTRE";
            sceptre.prefix = "SC";
            sceptre.vue = id;
            sceptre.spot = {Right, -0.05f};
            sceptre.frames = 1;
            sceptre.half = 10;
            sceptre.colour = 0xFF40E0F0;
            view.animations.push_back(sceptre);
        }
        world.views.push_back(view);
    }
    // views[0] is view 27, since the loop pushed views 27 to 30 in order. Each kind-2 zone pairs
    // with the link that follows it by view and zone id.
    world.views[0].zones.push_back({2, 6, "", {Behind, 0.0f}, 0.3f});
    world.links.push_back({27, 6, "demo2.wam"});
    world.views[3].zones.push_back({2, 1, "", {Ahead, -0.5f}, 0.2f});
    world.links.push_back({30, 1, "paleo.wam"});
    // On to the tops of hoggar.wam.
    world.views[1].zones.push_back({2, 1, "", {Left, 0.0f}, 0.3f});
    world.links.push_back({28, 1, "hoggar.wam"});
    // View 29 leads to the star dial of CFuner.wam.
    world.views[2].zones.push_back({2, 1, "", {Right, 0.0f}, 0.3f});
    world.links.push_back({29, 1, "CFuner.wam"});
    AddLdmPictureViews(world);
    return world;
}

} // namespace tools

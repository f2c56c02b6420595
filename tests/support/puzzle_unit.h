// A fixture for the puzzle units' tests: the real game started by the puzzle kit on the demo
// tree in a chosen view, which the test then drives by calling a unit's hooks as the
// dispatcher would. What the game did is read from its own state and from its debug output:
// the commands it ran ("interp: SET (...)") and its log and error lines.
//
// Link with `kelmora_test(name LIBS Kelmora::Game kelmora_puzzle_kit)`.
#pragma once

#include "framework/bitmap.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/variables.h"
#include "game/puzzles/puzzle.h"
#include "game/sound/sound_testing.h"
#include "game/warp/spw.h"
#include "platform/clock.h"
#include "tests/support/debug_capture.h"
#include "tests/support/puzzle_kit.h"
#include "tools/writers/picture_paint.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/sprite_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace testing_support {

// A sprite found drawn on the working surface: its bank's file name, its number and the point
// it was drawn at (its top left corner, or its centre for the centred draws).
struct DrawnSprite {
    std::string bank;
    std::int32_t number = 0, x = 0, y = 0;
    auto operator<=>(const DrawnSprite&) const = default;
};
inline std::ostream& operator<<(std::ostream& p_Out, const DrawnSprite& p_Sprite) {
    return p_Out << p_Sprite.bank << " " << p_Sprite.number << " " << p_Sprite.x << " " << p_Sprite.y;
}

// A probe bank: see PuzzleUnitTest::WriteProbeBanks.
struct ProbeBank {
    using Sizes = std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>>;
    ProbeBank(std::string p_File, std::int32_t p_Count, bool p_Solid = false, Sizes p_Sizes = {})
        : file(std::move(p_File)), count(p_Count), solid(p_Solid), sizes(std::move(p_Sizes)) {}
    std::string file; // "GBoy.spr"
    std::int32_t count = 1;
    // Solid pictures, of the sizes given (16 x 16 when not), for the banks whose pictures are
    // hit-tested (a hit looks at drawn pixels); else marks.
    bool solid = false;
    Sizes sizes;
};

class PuzzleUnitTest : public ::testing::Test {
public:
    static KitOptions Screen(int p_Width, int p_Height) {
        KitOptions options;
        options.width = p_Width;
        options.height = p_Height;
        return options;
    }

    // The game started in world p_World, world file p_Wam, view p_Vue, after the chapter's
    // own commands p_Sets (flags, the bag), with the probe banks p_Probes (WriteProbeBanks) on
    // the screen of p_Options (800 x 600 unless set). Records start empty.
    void StartIn(const std::string& p_Wam, std::int32_t p_Vue, const std::vector<std::string>& p_Sets = {},
                 std::int32_t p_World = 1, const std::vector<ProbeBank>& p_Probes = {},
                 KitOptions p_Options = Screen(800, 600)) {
        kit = std::make_unique<PuzzleKit>(p_Options);
        WriteProbeBanks(p_Probes);
        tools::ChapterWriter chapter;
        chapter.Init().Set("(MONDE=" + std::to_string(p_World) + ")");
        for (const std::string& set : p_Sets)
            chapter.Set(set);
        kit->WriteChapter(0, chapter.Set("(CHANGEWAM=" + p_Wam + ")")
                                 .Set("(VUE=" + std::to_string(p_Vue) + ")")
                                 .FinInit()
                                 .Text());
        kit->Start();
        ASSERT_EQ(kit->Variable("VUE"), p_Vue) << kit->Log();
        ClearRecords();
    }

    // A failed test shows the end of the game's debug output.
    void TearDown() override {
        if (!HasFailure()) return;
        const std::vector<std::string> lines = Lines();
        std::cerr << "the game's last debug lines:\n";
        for (std::size_t i = lines.size() > 60 ? lines.size() - 60 : 0; i < lines.size(); ++i)
            std::cerr << lines[i] << "\n";
    }

    // Enters a view of the current world file as the scenario's view command does: the view's
    // animations are loaded and the dispatcher initialises the units of that view. The command
    // itself is not counted in Commands().
    void EnterVue(std::int32_t p_Vue) {
        const std::size_t first = debug.Lines().size();
        const std::string command = "(Vue=" + std::to_string(p_Vue) + ")";
        RunOneCommand(command.c_str(), 1);
        const std::vector<std::string> lines = Lines();
        for (std::size_t i = first; i < lines.size(); ++i)
            if (lines[i] == SetPrefix + command) {
                m_Own.insert(i);
                break;
            }
    }

    // The scenario's state as a new game has it: no flag set and every unit restoring from the
    // flags on its next entry.
    static void ClearFlags() {
        std::fill(Interp_Flags, Interp_Flags + Interp_FlagCount, 0);
        std::fill(PuzzleFirstEntryFlags, PuzzleFirstEntryFlags + Puzzle_FirstEntryCount, std::uint8_t{1});
    }

    // Moves the game's fixed clock on, as the passes of the main loop would.
    static void Advance(double p_Seconds) {
        platform::AdvanceFixedClock(static_cast<std::uint32_t>(std::lround(p_Seconds * 1000.0)));
    }

    static std::int32_t& Var(const char* p_Name) { return Interp_Var(p_Name); }
    static std::int32_t Objet(const char* p_Name) { return DefName_GetIdName(DefName_SectionObjets, p_Name); }
    static std::int32_t Perso(const char* p_Name) {
        return DefName_GetIdName(DefName_SectionPersonnages, p_Name);
    }
    // The index in the view's animation table of an owner's animation (its number in the world
    // file); -1 when the view has none.
    static std::int32_t Index(const char* p_Owner, std::int32_t p_Anim, bool p_Perso = false) {
        const std::int32_t owner = p_Perso ? Perso(p_Owner) : Objet(p_Owner);
        for (std::int32_t i = 0; i < KelSpw_Tab.count; ++i)
            if (KelSpw_Tab.entries[i].owner_id == owner && KelSpw_Tab.entries[i].animation.num_anim == p_Anim)
                return i;
        return -1;
    }
    static KelSpw_Entry& Entry(const char* p_Owner, std::int32_t p_Anim, bool p_Perso = false) {
        const std::int32_t index = Index(p_Owner, p_Anim, p_Perso);
        EXPECT_GE(index, 0) << p_Owner << " " << p_Anim;
        return KelSpw_Tab.entries[index < 0 ? 0 : index];
    }

    // The debug output's lines since the last ClearRecords, without their line ends.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines = debug.Lines();
        for (std::string& line : lines)
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
        return lines;
    }

    // The commands run since the last ClearRecords, in order ("(Vue=15)"), but for the view
    // limit the dispatcher sets on every entry into a view.
    std::vector<std::string> Commands() const {
        std::vector<std::string> out;
        const std::vector<std::string> lines = Lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (m_Own.count(i) == 0 && lines[i].rfind(SetPrefix, 0) == 0 &&
                lines[i].rfind(SetPrefix + "(LIMITEANGLEWARPY=", 0) != 0)
                out.push_back(lines[i].substr(SetPrefix.size()));
        return out;
    }
    // The commands starting with the text.
    std::vector<std::string> CommandsStarting(const std::string& p_Start) const {
        std::vector<std::string> out;
        for (const std::string& command : Commands())
            if (command.rfind(p_Start, 0) == 0) out.push_back(command);
        return out;
    }
    // The log and error lines holding the fragment; an error line starts "<<< erreur : ".
    std::size_t CountLog(const std::string& p_Fragment) const {
        const std::vector<std::string> lines = Lines();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find(p_Fragment) != std::string::npos;
            }));
    }
    // The log lines starting with the text, without it.
    std::vector<std::string> LogStarting(const std::string& p_Start) const {
        std::vector<std::string> out;
        for (const std::string& line : Lines())
            if (line.rfind(p_Start, 0) == 0) out.push_back(line.substr(p_Start.size()));
        return out;
    }
    // The sound effects the game was asked to play since the last ClearRecords, in order
    // ("sfx\\sound805.apc"), whether their files exist or not.
    std::vector<std::string> PlayedSounds() const { return KelSound_RecordedPlays(); }
    // Whether the sound service was asked for anything at all (loaded or played).
    std::size_t SoundCalls() const { return CountLog("KelSound_"); }
    // Probe banks, written over the demo's own: every picture has a colour of its own (its bank
    // and number), so that the working surface tells which pictures were drawn and where. A
    // mark picture is transparent but for a block of 2 x 2 pixels at a place of its own in it,
    // so that pictures drawn at one point do not cover each other; a solid picture is filled.
    static constexpr std::int32_t MarkSize = 34;
    static std::pair<std::int32_t, std::int32_t> ProbeSize(const ProbeBank& p_Bank, std::int32_t p_Number) {
        if (!p_Bank.solid) return {MarkSize, MarkSize};
        const auto found = p_Bank.sizes.find(p_Number);
        return found != p_Bank.sizes.end() ? found->second : std::pair{16, 16};
    }
    static std::pair<std::int32_t, std::int32_t> MarkPlace(std::int32_t p_Number) {
        return {(p_Number % 16) * 2, (p_Number / 16 % 16) * 2};
    }
    static std::uint32_t ProbeColour(std::size_t p_Bank, std::int32_t p_Number) {
        return (0xF0u + static_cast<std::uint32_t>(p_Bank)) << 16 | static_cast<std::uint32_t>(p_Number);
    }
    // Writes the banks into the kit's tree, before the game starts.
    void WriteProbeBanks(std::vector<ProbeBank> p_Banks) {
        m_Probes = std::move(p_Banks);
        for (std::size_t b = 0; b < m_Probes.size(); ++b) {
            std::vector<tools::SprPicture> pictures;
            for (std::int32_t n = 0; n < m_Probes[b].count; ++n) {
                const auto [w, h] = ProbeSize(m_Probes[b], n);
                const std::uint32_t colour = 0xFF000000u | ProbeColour(b, n);
                tools::SprPicture picture = tools::BlankPicture(w, h, m_Probes[b].solid ? colour : 0u);
                const auto [mx, my] = MarkPlace(n);
                for (int y = my; y < my + 2 && !m_Probes[b].solid; ++y)
                    for (int x = mx; x < mx + 2; ++x)
                        tools::PutPixel(picture, x, y, colour);
                pictures.push_back(std::move(picture));
            }
            const std::vector<std::uint8_t> bytes = tools::WriteSpriteFile(pictures);
            kit->Write("Datas/spr/" + m_Probes[b].file, std::string(bytes.begin(), bytes.end()));
        }
    }
    // The probe pictures the working surface shows, sorted by bank, number and point; a
    // picture's point is found from the top left of its colour's pixels. p_Centred: the points
    // of the pictures drawn centred on them.
    std::vector<DrawnSprite> Drawn(bool p_Centred = false) const {
        CBitmap* surface = KelDisplay_GetWorkingSurface();
        std::vector<DrawnSprite> out;
        if (surface == nullptr) {
            ADD_FAILURE() << "no working surface";
            return out;
        }
        surface->Lock(0);
        EXPECT_EQ(surface->BytesPerPixel(), 4u) << "probe colours need 32 bits";
        std::map<std::pair<std::size_t, std::int32_t>, std::pair<std::int32_t, std::int32_t>> corners;
        for (std::uint32_t y = 0; y < surface->m_Height && surface->BytesPerPixel() == 4; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(surface->m_Pixels) +
                              static_cast<std::ptrdiff_t>(y) * surface->m_Pitch;
            for (std::uint32_t x = 0; x < surface->m_Width; ++x) {
                const std::uint32_t pixel = row[x] & 0xFFFFFFu;
                const std::uint32_t tag = pixel >> 16;
                if (tag < 0xF0u || tag >= 0xF0u + m_Probes.size()) continue;
                const std::size_t bank = tag - 0xF0u;
                const auto number = static_cast<std::int32_t>(pixel & 0xFFFFu);
                if (number >= m_Probes[bank].count) continue;
                auto& corner = corners.try_emplace({bank, number}, x, y).first->second;
                corner.first = std::min(corner.first, static_cast<std::int32_t>(x));
            }
        }
        surface->Unlock();
        for (const auto& [key, corner] : corners) {
            const auto [w, h] = ProbeSize(m_Probes[key.first], key.second);
            const auto [mx, my] = m_Probes[key.first].solid ? std::pair{0, 0} : MarkPlace(key.second);
            std::int32_t x = corner.first - mx, y = corner.second - my;
            if (p_Centred) {
                x += w / 2;
                y += h / 2;
            }
            out.push_back({m_Probes[key.first].file, key.second, x, y});
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The drawn pictures of one bank.
    std::vector<DrawnSprite> DrawnOf(const std::string& p_Bank, bool p_Centred = false) const {
        std::vector<DrawnSprite> out;
        for (const DrawnSprite& sprite : Drawn(p_Centred))
            if (sprite.bank == p_Bank) out.push_back(sprite);
        return out;
    }
    // Clears the working surface to black, so that the next frame's pictures alone show.
    static void ClearSurface() {
        CBitmap* surface = KelDisplay_GetWorkingSurface();
        if (surface == nullptr) return;
        surface->Lock(0);
        for (std::uint32_t y = 0; y < surface->m_Height; ++y)
            std::fill_n(surface->m_Pixels + static_cast<std::ptrdiff_t>(y) * surface->m_Pitch * 4,
                        surface->m_Width * surface->BytesPerPixel(), std::uint8_t{0});
        surface->Unlock();
    }

    void ClearRecords() {
        debug.Clear();
        KelSound_RecordPlays(true);
        m_Own.clear();
    }

    inline static const std::string SetPrefix = "interp: SET ";
    DebugCapture debug;
    std::unique_ptr<PuzzleKit> kit;

private:
    std::set<std::size_t> m_Own;
    std::vector<ProbeBank> m_Probes;
};

} // namespace testing_support

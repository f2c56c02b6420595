// World-file writer for fixtures, the demo and mutation tests: every chunk kind in each of its
// forms, plus raw chunks (wrong sizes, foreign tags, cut files).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// A direction (or any three floats).
struct WamVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The angle value that means "not given".
constexpr float WamNotGiven = 999.0f;

struct WamDestinationSpec {
    std::string movie; // nom_hnm
    std::int32_t vue = 0;
    std::int32_t reserve1 = 0;
    std::int32_t anglesForces = 0;
    float departX = WamNotGiven;
    float departY = WamNotGiven;
    float arriveeX = WamNotGiven;
    float arriveeY = WamNotGiven;
};

struct WamSonSpec {
    std::int32_t id = 0;
    std::string name;
    WamVec3 position;
    std::array<std::int8_t, 4> weights = {};
    std::vector<std::string> files; // at most four
    std::int32_t reserve4 = 0;      // 132-byte form only
    std::int32_t reserve5 = 0;
};

struct WamAnimationSpec {
    char state = 'a';
    std::int32_t number = 1;
    std::int32_t vueC = 0;
    std::int32_t vueP = 0;
    std::int32_t weight = 0;
    std::int32_t delay = 0;
    std::int32_t action = 0;
    std::string linked; // anim_liee, at most 3 characters
    std::int32_t firstFrame = 0;
    std::int32_t endFrame = 0;
    std::int32_t visible = 1;
    std::int32_t active = 1;
};

// Builds a world file chunk by chunk, in the order of the calls.
class WamWriter {
public:
    // The 32-byte header text (the version is read from byte 5 on: "WAM  2.08").
    explicit WamWriter(std::string_view p_Header = "WAM  2.08");

    WamWriter& Lieu(std::string_view p_Name, std::int32_t p_Id);
    // The 32-byte form, or the 28-byte form without reserve1 when p_Short is set.
    WamWriter& Vue(std::string_view p_Panorama, std::int32_t p_Id, bool p_Short = false,
                   std::int32_t p_Reserve1 = 0, std::int32_t p_Reserve2 = 0, std::int32_t p_Reserve3 = 0);
    WamWriter& Destination(const WamDestinationSpec& p_Destination);
    WamWriter& IdSpf(std::string_view p_Perso);
    // The 40-byte form, or the 8-byte form (kind and id only) when p_Short is set.
    WamWriter& Zclic(std::int32_t p_Kind, std::int32_t p_Id, std::string_view p_Name = {},
                     bool p_Short = false);
    WamWriter& Point(float p_X, float p_Y, float p_Z);
    // A zone and its corners.
    WamWriter& Zone(std::int32_t p_Kind, std::int32_t p_Id, std::string_view p_Name,
                    const std::vector<WamVec3>& p_Corners);
    WamWriter& Bruitage(std::int32_t p_SonId);
    WamWriter& Lien(std::int32_t p_VueDepart, std::int32_t p_Zone, std::string_view p_Wam);
    // The 132-byte form, or the 124-byte form when p_Short is set.
    WamWriter& Son(const WamSonSpec& p_Son, bool p_Short = false);
    // The 12-byte form, or the 1052-byte form after four skipped 260-byte blocks.
    WamWriter& HeaderExt(const std::array<std::uint8_t, 12>& p_Values, bool p_Long = false);
    // p_Size 60, 44 (a 16-byte DefName name) or 28 (no DefName name, no kind).
    WamWriter& Perso(std::string_view p_Name, std::string_view p_Prefix, std::int32_t p_Id,
                     std::string_view p_DefName, std::int32_t p_Kind, std::int32_t p_Size = 60);
    // p_Size 48, 40 or 32.
    WamWriter& Animation(const WamAnimationSpec& p_Animation, std::int32_t p_Size = 48);
    // A data-path chunk, kinds 0x11 to 0x17, of 260 bytes.
    WamWriter& Path(std::uint32_t p_Kind, std::string_view p_Path);
    // The end chunk (its payload is ignored by readers).
    WamWriter& End(std::size_t p_PayloadSize = 0);
    // Any chunk: a tag and a payload as they stand.
    WamWriter& Raw(std::uint32_t p_Tag, const std::vector<std::uint8_t>& p_Payload);
    // A chunk of that kind whose payload is p_Size zero bytes (wrong sizes).
    WamWriter& Sized(std::uint32_t p_Kind, std::size_t p_Size);

    const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }
    // Writes the bytes; false when the file cannot be written.
    bool WriteFile(const std::string& p_Path) const;

private:
    WamWriter& Chunk(std::uint32_t p_Kind, const std::vector<std::uint8_t>& p_Payload);

    std::vector<std::uint8_t> m_Bytes;
};

// Offsets of every chunk of a world file written by WamWriter (after the 32-byte header),
// for mutation tests.
std::vector<std::size_t> WamChunkOffsets(const std::vector<std::uint8_t>& p_File);

} // namespace tools

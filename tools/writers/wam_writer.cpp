// World-file writer.
#include "tools/writers/wam_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace tools {
namespace {

// Chunk kinds are added to this base, so kind 0x02 gets the tag 0xDEC0DE02.
constexpr std::uint32_t TagBase = 0xDEC0DE00u;

// g++ 12 at -O2 reports reads of an empty region inside std::vector's growth once these appends
// are inlined, which no run can reach (the same code is clean under the address sanitizer).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif

// Chainable little-endian builder for chunk payloads.
class Payload {
public:
    Payload& I32(std::int32_t p_Value) { return U32(static_cast<std::uint32_t>(p_Value)); }
    Payload& U32(std::uint32_t p_Value) {
        for (int shift = 0; shift < 32; shift += 8)
            m_Bytes.push_back(static_cast<std::uint8_t>(p_Value >> shift));
        return *this;
    }
    // The float's raw bits are copied out and written as a little-endian 32-bit word.
    Payload& F32(float p_Value) {
        std::uint32_t bits;
        std::memcpy(&bits, &p_Value, sizeof bits);
        return U32(bits);
    }
    // A zero-padded text field; a text of the whole width or longer is cut to fill it whole.
    Payload& Text(std::string_view p_Text, std::size_t p_Width) {
        // "abc" with width 16 gives 3 bytes and 13 zeros; a longer text keeps its first 16 bytes
        // with no terminator.
        for (std::size_t i = 0; i < p_Width; ++i)
            m_Bytes.push_back(i < p_Text.size() ? static_cast<std::uint8_t>(p_Text[i]) : 0);
        return *this;
    }
    Payload& Zeros(std::size_t p_Count) {
        m_Bytes.insert(m_Bytes.end(), p_Count, 0);
        return *this;
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<std::uint8_t> m_Bytes;
};

} // namespace

WamWriter::WamWriter(std::string_view p_Header) {
    // The file starts with the header text padded or cut to 32 bytes.
    m_Bytes = Payload().Text(p_Header, 32).Bytes();
}

WamWriter& WamWriter::Chunk(std::uint32_t p_Kind, const std::vector<std::uint8_t>& p_Payload) {
    return Raw(TagBase + p_Kind, p_Payload);
}

WamWriter& WamWriter::Raw(std::uint32_t p_Tag, const std::vector<std::uint8_t>& p_Payload) {
    Payload head;
    // Each chunk is an 8-byte head, tag then payload size, followed by the payload.
    head.U32(p_Tag).U32(static_cast<std::uint32_t>(p_Payload.size()));
    m_Bytes.insert(m_Bytes.end(), head.Bytes().begin(), head.Bytes().end());
    m_Bytes.insert(m_Bytes.end(), p_Payload.begin(), p_Payload.end());
    return *this;
}

WamWriter& WamWriter::Sized(std::uint32_t p_Kind, std::size_t p_Size) {
    // Writes a zero payload of the requested size.
    return Chunk(p_Kind, std::vector<std::uint8_t>(p_Size, 0));
}

WamWriter& WamWriter::Lieu(std::string_view p_Name, std::int32_t p_Id) {
    // The payload is 16 name bytes plus the id, 20 bytes.
    return Chunk(0x02, Payload().Text(p_Name, 16).I32(p_Id).Bytes());
}

WamWriter& WamWriter::Vue(std::string_view p_Panorama, std::int32_t p_Id, bool p_Short,
                          std::int32_t p_Reserve1, std::int32_t p_Reserve2, std::int32_t p_Reserve3) {
    Payload payload;
    payload.Text(p_Panorama, 16).I32(p_Id);
    // The short form leaves out the first reserve, giving 28 bytes instead of 32.
    if (!p_Short) payload.I32(p_Reserve1);
    payload.I32(p_Reserve2).I32(p_Reserve3);
    return Chunk(0x03, payload.Bytes());
}

WamWriter& WamWriter::Destination(const WamDestinationSpec& p_Destination) {
    // The payload is 16 movie bytes, four integers and four floats: 48 bytes.
    return Chunk(0x04, Payload()
                           .Text(p_Destination.movie, 16)
                           .I32(p_Destination.vue)
                           .I32(p_Destination.reserve1)
                           .I32(p_Destination.anglesForces)
                           .F32(p_Destination.departX)
                           .F32(p_Destination.departY)
                           .F32(p_Destination.arriveeX)
                           .F32(p_Destination.arriveeY)
                           .Bytes());
}

WamWriter& WamWriter::IdSpf(std::string_view p_Perso) {
    return Chunk(0x10, Payload().Text(p_Perso, 32).Bytes());
}

WamWriter& WamWriter::Zclic(std::int32_t p_Kind, std::int32_t p_Id, std::string_view p_Name, bool p_Short) {
    Payload payload;
    payload.I32(p_Kind).I32(p_Id);
    // The short form leaves out the name: 8 bytes instead of 40.
    if (!p_Short) payload.Text(p_Name, 32);
    return Chunk(0x05, payload.Bytes());
}

WamWriter& WamWriter::Point(float p_X, float p_Y, float p_Z) {
    return Chunk(0x0D, Payload().F32(p_X).F32(p_Y).F32(p_Z).Bytes());
}

WamWriter& WamWriter::Zone(std::int32_t p_Kind, std::int32_t p_Id, std::string_view p_Name,
                           const std::vector<WamVec3>& p_Corners) {
    // Writes the long zone chunk, then one 12-byte Point chunk per corner right after it.
    Zclic(p_Kind, p_Id, p_Name);
    for (const WamVec3& corner : p_Corners)
        Point(corner.x, corner.y, corner.z);
    return *this;
}

WamWriter& WamWriter::Bruitage(std::int32_t p_SonId) {
    // The payload is the sound id and 12 zero bytes: 16 bytes.
    return Chunk(0x06, Payload().I32(p_SonId).Zeros(12).Bytes());
}

WamWriter& WamWriter::Lien(std::int32_t p_VueDepart, std::int32_t p_Zone, std::string_view p_Wam) {
    // A leading 0, two ids and 16 name bytes: 28 bytes.
    return Chunk(0x07, Payload().I32(0).I32(p_VueDepart).I32(p_Zone).Text(p_Wam, 16).Bytes());
}

WamWriter& WamWriter::Son(const WamSonSpec& p_Son, bool p_Short) {
    Payload payload;
    payload.I32(p_Son.id)
        .Text(p_Son.name, 16)
        .F32(p_Son.position.x)
        .F32(p_Son.position.y)
        .F32(p_Son.position.z);
    // 24 zero bytes go between the position and the weights.
    payload.Zeros(16).I32(0).I32(0);
    for (std::int8_t weight : p_Son.weights)
        payload.Text(std::string(1, static_cast<char>(weight)), 1);
    for (std::size_t i = 0; i < 4; ++i)
        payload.Text(i < p_Son.files.size() ? std::string_view(p_Son.files[i]) : std::string_view(), 16);
    if (!p_Short) payload.I32(p_Son.reserve4).I32(p_Son.reserve5);
    return Chunk(0x0B, payload.Bytes());
}

WamWriter& WamWriter::HeaderExt(const std::array<std::uint8_t, 12>& p_Values, bool p_Long) {
    Payload payload;
    // The long form puts 1040 zero bytes before the 12 values, 1052 bytes in all.
    if (p_Long) payload.Zeros(4 * 260);
    std::vector<std::uint8_t> bytes = payload.Bytes();
    bytes.insert(bytes.end(), p_Values.begin(), p_Values.end());
    return Chunk(0x0C, bytes);
}

WamWriter& WamWriter::Perso(std::string_view p_Name, std::string_view p_Prefix, std::int32_t p_Id,
                            std::string_view p_DefName, std::int32_t p_Kind, std::int32_t p_Size) {
    Payload payload;
    payload.Text(p_Name, 16).Text(p_Prefix, 4).I32(p_Id);
    // 60 gives 16+4+4+32+4 bytes and 44 gives 16+4+4+16+4; any other size gives 28.
    if (p_Size == 60)
        payload.Text(p_DefName, 32).I32(p_Kind);
    else if (p_Size == 44)
        payload.Text(p_DefName, 16).I32(p_Kind);
    else
        payload.I32(p_Kind);
    return Chunk(0x0E, payload.Bytes());
}

WamWriter& WamWriter::Animation(const WamAnimationSpec& p_Animation, std::int32_t p_Size) {
    Payload payload;
    // The state is widened through unsigned char, so it is stored as 0 to 255.
    payload.I32(static_cast<unsigned char>(p_Animation.state))
        .I32(p_Animation.number)
        .I32(p_Animation.vueC)
        .I32(p_Animation.vueP)
        .I32(p_Animation.weight)
        .I32(p_Animation.delay)
        .I32(p_Animation.action)
        .Text(p_Animation.linked, 4);
    // The base is 32 bytes; sizes 40 and 48 add 8 bytes each.
    if (p_Size >= 40) payload.I32(p_Animation.firstFrame).I32(p_Animation.endFrame);
    if (p_Size >= 48) payload.I32(p_Animation.visible).I32(p_Animation.active);
    return Chunk(0x0F, payload.Bytes());
}

WamWriter& WamWriter::Path(std::uint32_t p_Kind, std::string_view p_Path) {
    // A 260-byte path field under any kind the caller gives.
    return Chunk(p_Kind, Payload().Text(p_Path, 260).Bytes());
}

WamWriter& WamWriter::End(std::size_t p_PayloadSize) {
    return Sized(0x01, p_PayloadSize);
}

bool WamWriter::WriteFile(const std::string& p_Path) const {
    // An existing file is truncated; the result is the stream state after the write.
    std::ofstream out(p_Path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(m_Bytes.data()), static_cast<std::streamsize>(m_Bytes.size()));
    return static_cast<bool>(out);
}

std::vector<std::size_t> WamChunkOffsets(const std::vector<std::uint8_t>& p_File) {
    std::vector<std::size_t> offsets;
    // Chunks start after the 32-byte header text.
    std::size_t at = 32;
    while (at + 8 <= p_File.size()) {
        offsets.push_back(at);
        const std::uint32_t size = static_cast<std::uint32_t>(p_File[at + 4]) | p_File[at + 5] << 8 |
                                   p_File[at + 6] << 16 | static_cast<std::uint32_t>(p_File[at + 7]) << 24;
        // A chunk whose size runs past the end stops the walk, but its offset has already been
        // recorded.
        if (size > p_File.size() - at - 8) break;
        at += 8 + size;
    }
    return offsets;
}

} // namespace tools

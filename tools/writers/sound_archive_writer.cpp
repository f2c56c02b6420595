// Writer of the sound library's archive files.
#include "tools/writers/sound_archive_writer.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>

namespace {

// A directory tree built from the item paths. A directory entry owns its child node. A file entry
// points at its item's data without copying it, so the items must outlive the tree. WriteNode
// later fills dataOffset, counted from the start of the data area.
struct Node {
    struct Entry {
        std::string name;
        bool directory = false;
        std::unique_ptr<Node> child;
        const std::vector<std::uint8_t>* data = nullptr;
        std::uint32_t dataOffset = 0;
    };
    std::vector<Entry> entries;

    // Matches only directory entries, and matches names exactly, case included. A file of the same
    // name does not match, so a directory is added beside it. The child lives behind a unique_ptr,
    // so the returned pointer survives reallocation of entries.
    Node* Directory(const std::string& p_Name) {
        for (Entry& e : entries)
            if (e.directory && e.name == p_Name) return e.child.get();
        Entry e;
        e.name = p_Name;
        e.directory = true;
        e.child = std::make_unique<Node>();
        entries.push_back(std::move(e));
        return entries.back().child.get();
    }
};

// The cast to unsigned char keeps tolower away from negative char values.
std::string Lower(std::string p_Text) {
    for (char& c : p_Text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return p_Text;
}

// Little-endian, least significant byte first.
void Put32(std::vector<std::uint8_t>& p_Out, std::uint32_t p_Value) {
    for (int i = 0; i < 4; ++i)
        p_Out.push_back(static_cast<std::uint8_t>(p_Value >> (8 * i)));
}

void Patch32(std::vector<std::uint8_t>& p_Out, std::size_t p_At, std::uint32_t p_Value) {
    for (int i = 0; i < 4; ++i)
        p_Out[p_At + i] = static_cast<std::uint8_t>(p_Value >> (8 * i));
}

// Sorts by name ignoring case. For equal names a directory comes before a file. The sort is
// stable, so true duplicates keep their insertion order. It then recurses into every subdirectory.
void Sort(Node& p_Node) {
    std::stable_sort(p_Node.entries.begin(), p_Node.entries.end(),
                     [](const Node::Entry& a, const Node::Entry& b) {
                         const std::string la = Lower(a.name), lb = Lower(b.name);
                         if (la != lb) return la < lb;
                         return a.directory && !b.directory;
                     });
    for (Node::Entry& e : p_Node.entries)
        if (e.child) Sort(*e.child);
}

// Writes the node and below; file entries get their data offsets from p_Data.
std::uint32_t WriteNode(Node& p_Node, std::vector<std::uint8_t>& p_Out, std::uint32_t& p_Data) {
    // Node layout: a u32 entry count, then for each entry a type byte, a name-length byte and the
    // name. A directory then gets a u32 child-node offset. A file gets three u32 values: size,
    // zero and data offset.
    const auto at = static_cast<std::uint32_t>(p_Out.size());
    Put32(p_Out, static_cast<std::uint32_t>(p_Node.entries.size()));
    std::vector<std::pair<std::size_t, Node*>> children;
    for (Node::Entry& e : p_Node.entries) {
        p_Out.push_back(e.directory ? 1 : 2);
        p_Out.push_back(static_cast<std::uint8_t>(e.name.size()));
        p_Out.insert(p_Out.end(), e.name.begin(), e.name.end());
        if (e.directory) {
            // Remembers where the placeholder goes, so it can be patched once the child's position
            // is known.
            children.emplace_back(p_Out.size(), e.child.get());
            Put32(p_Out, 0);
        } else {
            // Files get consecutive offsets in write order. Sizes 10 and 4 give offsets 0 and 10,
            // and the next file starts at 14.
            e.dataOffset = p_Data;
            Put32(p_Out, static_cast<std::uint32_t>(e.data->size()));
            Put32(p_Out, 0);
            Put32(p_Out, p_Data);
            p_Data += static_cast<std::uint32_t>(e.data->size());
        }
    }
    // Children are written only after this node's whole entry list, so each node's entries stay
    // contiguous. Each child's start replaces its placeholder.
    for (auto& [slot, child] : children)
        Patch32(p_Out, slot, WriteNode(*child, p_Out, p_Data));
    return at;
}

// Copies each file into place at base + dataOffset. The output must already be sized to hold the
// whole data area, and visiting order does not matter because the offsets are fixed.
void AppendData(const Node& p_Node, std::vector<std::uint8_t>& p_Out, std::size_t p_Base) {
    for (const Node::Entry& e : p_Node.entries) {
        if (e.directory) continue;
        std::copy(e.data->begin(), e.data->end(),
                  p_Out.begin() + static_cast<std::ptrdiff_t>(p_Base + e.dataOffset));
    }
    for (const Node::Entry& e : p_Node.entries)
        if (e.child) AppendData(*e.child, p_Out, p_Base);
}

} // namespace

std::vector<std::uint8_t> SoundArchiveEncode(const std::vector<SoundArchiveItem>& p_Items) {
    Node root;
    for (const SoundArchiveItem& item : p_Items) {
        std::vector<std::string> parts;
        std::string current;
        // Splits on both '/' and '\'. Empty components are dropped, so "a//b/" gives "a" and "b".
        // A path with no components is skipped.
        for (const char c : item.path) {
            if (c == '/' || c == '\\') {
                if (!current.empty()) parts.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        if (!current.empty()) parts.push_back(current);
        if (parts.empty()) continue;
        Node* node = &root;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i)
            node = node->Directory(parts[i]);
        if (item.directory) {
            node->Directory(parts.back());
        } else {
            Node::Entry e;
            e.name = parts.back();
            e.data = &item.data;
            node->entries.push_back(std::move(e));
        }
    }
    Sort(root);
    // A 16-byte header: the eight-byte tag, the data-area offset (patched below), then 16, which
    // is where the root node starts.
    std::vector<std::uint8_t> out = {'S', 'M', 'X', 'A', 'R', 'C', 'H', '1'};
    Put32(out, 0);
    Put32(out, 16);
    std::uint32_t dataBytes = 0;
    WriteNode(root, out, dataBytes);
    const std::size_t base = out.size();
    Patch32(out, 8, static_cast<std::uint32_t>(base));
    // The resize zero-fills the data area, and AppendData then overwrites it. With no items the
    // output is 20 bytes: the header plus a root count of 0.
    out.resize(base + dataBytes);
    AppendData(root, out, base);
    return out;
}

// Returns the stream's state after the write, so a failure to open or to write yields false.
bool SoundArchiveWriteFile(const std::string& p_Path, const std::vector<SoundArchiveItem>& p_Items) {
    const std::vector<std::uint8_t> bytes = SoundArchiveEncode(p_Items);
    std::ofstream out(p_Path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The file layer: plain files and archive entries behind one set of handles.
#include "media/sound/filelayer.h"

#include "framework/bytereader.h"
#include "platform/file.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <limits>
#include <new>
#include <set>

namespace {

// An archive begins with these eight bytes, compared with memcmp and without a terminator.
constexpr char kMagic[8] = {'S', 'M', 'X', 'A', 'R', 'C', 'H', '1'};
// The header holds the magic, then two 32-bit fields: the data base at byte 8 and the root node
// offset at byte 12. The directory fills bytes 0 up to the data base, so node offsets count from
// the start of the file.
constexpr std::size_t kHeaderBytes = 16;
// Together with the visited set, this bounds the recursion of TreeLoader::Node.
constexpr int kMaxDepth = 64;
// The directory is read whole; a larger one is not an archive of ours.
constexpr std::uint32_t kMaxDirectoryBytes = 64u << 20;

// Compares bytes after tolower on the unsigned char value. A shorter name that is a prefix of the
// other sorts first, so "ab" before "ABC", and "Ab" equals "aB". Both the sort in TreeLoader and
// the binary search in Lookup use it, so the two agree on order.
int CompareNoCase(const std::string& p_A, const std::string& p_B) {
    const std::size_t n = std::min(p_A.size(), p_B.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int a = std::tolower(static_cast<unsigned char>(p_A[i]));
        const int b = std::tolower(static_cast<unsigned char>(p_B[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    if (p_A.size() == p_B.size()) return 0;
    return p_A.size() < p_B.size() ? -1 : 1;
}

struct TreeLoader {
    CByteReader reader; // the directory bytes
    std::int64_t dataBytes; // size of the data area
    // Offsets already parsed. A second arrival at any offset, through a loop or a node shared by
    // two parents, rejects the whole archive.
    std::set<std::uint32_t> visited;

    // Node layout: a u32 count, then count entries of a flags byte, a length byte and the name
    // bytes. A directory entry adds a u32 child offset; a file entry adds u32 size, reserved and
    // offset. On false, p_Node may be partly filled, but OpenArchive then discards it.
    bool Node(std::uint32_t p_Offset, CDirNode& p_Node, int p_Depth) {
        // The offset goes into visited before the other checks, so even a rejected offset counts
        // as seen.
        if (p_Depth > kMaxDepth || !visited.insert(p_Offset).second || p_Offset < kHeaderBytes ||
            !reader.Seek(p_Offset))
            return false;
        const std::uint32_t count = reader.U32();
        if (reader.Failed() || count > 65535) return false;
        std::vector<std::uint32_t> children;
        for (std::uint32_t i = 0; i < count; ++i) {
            CDirEntry entry;
            const std::uint8_t flags = reader.U8(), length = reader.U8();
            // Empty names are refused, which later makes an empty path component such as "a//b"
            // unmatched.
            if (reader.Failed() || length == 0) return false;
            const std::span<const std::uint8_t> name = reader.Span(length);
            if (reader.Failed()) return false;
            entry.name.assign(reinterpret_cast<const char*>(name.data()), name.size());
            // The three-argument string is needed to include the NUL. A name holding a separator
            // could not be reached through SplitPath.
            if (entry.name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
            entry.flags = flags;
            std::uint32_t child = 0;
            // Flags must equal one of the two values exactly. Combined or other values reach the
            // final else and reject the archive.
            if (flags == FL_ENTRY_DIRECTORY) {
                child = reader.U32();
                if (reader.Failed()) return false;
            } else if (flags == FL_ENTRY_FILE) {
                const std::uint32_t size = reader.U32(), reserved = reader.U32(), offset = reader.U32();
                if (reader.Failed()) return false;
                constexpr std::uint32_t kMax = std::numeric_limits<std::int32_t>::max();
                // The sum is taken in 64 bits. For example, with dataBytes 1000, offset 900 and
                // size 200 the sum is 1100, so the entry is refused.
                if (size > kMax || offset > kMax || std::int64_t{offset} + size > dataBytes) return false;
                entry.file = CFileRecord{static_cast<std::int32_t>(size), static_cast<std::int32_t>(reserved),
                                         static_cast<std::int32_t>(offset)};
            } else {
                return false;
            }
            // children runs parallel to entries by index and holds 0 for files.
            children.push_back(child);
            p_Node.entries.push_back(std::move(entry));
        }
        // Subdirectories are parsed only after every entry of this node is read, because recursion
        // seeks the shared reader away from this node's bytes. Indexes still match children here
        // because sorting comes later.
        for (std::size_t i = 0; i < p_Node.entries.size(); ++i) {
            CDirEntry& entry = p_Node.entries[i];
            if (entry.flags != FL_ENTRY_DIRECTORY) continue;
            entry.directory = std::make_unique<CDirNode>();
            if (!Node(children[i], *entry.directory, p_Depth + 1)) return false;
        }
        // Lookups rely on the order, whatever order the file gave.
        std::stable_sort(
            p_Node.entries.begin(), p_Node.entries.end(),
            [](const CDirEntry& a, const CDirEntry& b) { return CompareNoCase(a.name, b.name) < 0; });
        return true;
    }
};

// SMXFileIOProc reads this only on MMIOM_OPEN; streams already open keep the layer stored in their
// own info.
std::atomic<CFileLayer*> g_CurrentLayer{nullptr};

} // namespace

CFileLayer::CFileLayer() = default;

// Entry handles are unique_ptr members and go with the slots; only the FILE streams need closing
// here.
CFileLayer::~CFileLayer() {
    for (Slot& slot : m_Slots)
        if (slot.plain) std::fclose(slot.plain);
    if (m_Archive) std::fclose(m_Archive);
}

// Records the code and detail and returns false, so callers can write return Fail(...).
bool CFileLayer::Fail(std::int32_t p_Code, std::int32_t p_Detail) {
    m_ErrorCode = p_Code;
    m_ErrorDetail = p_Detail;
    return false;
}

// Everything is read and checked before any member changes, so a refused archive leaves the
// previous one, its tree and its handles as they were.
bool CFileLayer::OpenArchive(const char* p_Path) {
    if (!p_Path) return Fail(FLERR_ARGUMENT, 1);
    platform::CriticalSectionLock lock(m_CriticalSection);
    std::FILE* file = platform::OpenHostFileForReading(platform::ResolvePath(p_Path));
    if (!file) return Fail(FLERR_OPEN, 0);
    // Closes the newly opened file before reporting failure; every exit after this point goes
    // through it.
    const auto refuse = [&] {
        std::fclose(file);
        return Fail(FLERR_OPEN, 0);
    };
    if (std::fseek(file, 0, SEEK_END) != 0) return refuse();
    const long size = std::ftell(file);
    std::rewind(file);
    if (size < static_cast<long>(kHeaderBytes)) return refuse();
    std::vector<std::uint8_t> header(kHeaderBytes);
    if (std::fread(header.data(), 1, kHeaderBytes, file) != kHeaderBytes) return refuse();
    if (std::memcmp(header.data(), kMagic, sizeof(kMagic)) != 0) return refuse();
    CByteReader fields(header);
    // The field at byte 8 is the data base and the field at byte 12 is the root node offset.
    const std::uint32_t dataBase = fields.U32At(8), root = fields.U32At(12);
    // Example: with a 5000-byte file and a data base of 4096, the 4096-byte directory is read
    // whole and the data area is 904 bytes.
    if (dataBase < kHeaderBytes || dataBase > kMaxDirectoryBytes ||
        dataBase > static_cast<unsigned long>(size))
        return refuse();
    std::vector<std::uint8_t> directory(dataBase);
    // The directory buffer starts at byte 0 and includes the header, so node offsets index it
    // directly.
    std::rewind(file);
    if (std::fread(directory.data(), 1, dataBase, file) != dataBase) return refuse();
    CDirNode tree;
    // dataBytes is the size of the data area, which bounds every file entry.
    TreeLoader loader{CByteReader(directory), size - static_cast<long>(dataBase), {}};
    if (!loader.Node(root, tree, 0)) return refuse();

    if (m_Archive) std::fclose(m_Archive);
    m_Archive = file;
    m_ArchiveSize = size;
    m_Root = std::move(tree);
    m_Current = &m_Root;
    m_StackDepth = 0;
    m_DataBase = dataBase;
    // Entry positions are at least the data base, which is at least 16, so 0 never matches one and
    // the first Read always seeks.
    m_ArchivePosition = 0;
    m_ArchiveMode = FL_MODE_BINARY;
    // From now on Open looks in the archive; see Open for the order.
    m_ArchiveInUse = 1;
    return true;
}

// --- Handles ---------------------------------------------------------------------------------

CFileLayer::Slot* CFileLayer::SlotOf(std::int32_t p_Handle) {
    // Handles are 1 to kSlotCount and map to index handle - 1, so 0 is never a valid handle.
    if (p_Handle < 1 || p_Handle > static_cast<std::int32_t>(kSlotCount)) return nullptr;
    Slot& slot = m_Slots[static_cast<std::size_t>(p_Handle - 1)];
    return slot.used ? &slot : nullptr;
}

// Returns the lowest unused index, or -1 when every slot is used.
std::int32_t CFileLayer::FreeSlot() const {
    for (std::size_t i = 0; i < kSlotCount; ++i)
        if (!m_Slots[i].used) return static_cast<std::int32_t>(i);
    return -1;
}

bool CFileLayer::OpenPlain(const char* p_Path, std::int32_t* p_Handle, std::uint32_t p_Mode) {
    // Text reading takes the bytes as they are on this system.
    (void)p_Mode;
    // The file is opened before the lock is taken and closed again if no slot is free.
    std::FILE* file = platform::OpenHostFileForReading(platform::ResolvePath(p_Path));
    if (!file) return Fail(FLERR_OPEN, 0);
    platform::CriticalSectionLock lock(m_CriticalSection);
    const std::int32_t slot = FreeSlot();
    if (slot < 0) {
        std::fclose(file);
        return false;
    }
    m_Slots[static_cast<std::size_t>(slot)].plain = file;
    // kind 0 marks a plain stream; 1 marks an archive entry.
    m_Slots[static_cast<std::size_t>(slot)].kind = 0;
    m_Slots[static_cast<std::size_t>(slot)].used = true;
    *p_Handle = slot + 1;
    return true;
}

// Works in a saved directory context: PushDir here and PopDir on every exit, so the caller's
// current directory is unchanged.
bool CFileLayer::OpenEntry(const char* p_Path, std::int32_t* p_Handle, std::uint32_t p_Mode) {
    platform::CriticalSectionLock lock(m_CriticalSection);
    *p_Handle = 0;
    std::string path = p_Path;
    // A drive prefix is dropped. "C:\snd\a.apc" gives directory "\snd\" and name "a.apc", and the
    // leading separator makes ChangeDir start at the root.
    if (path.size() >= 2 && path[1] == ':') path.erase(0, 2);
    const std::size_t cut = path.find_last_of("/\\");
    const std::string directory = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (!PushDir()) return false;
    if (!ChangeDir(directory.c_str())) {
        PopDir();
        return false;
    }
    const CFileRecord* file = FindFile(name.c_str());
    // A slot is sought only once the file is found.
    const std::int32_t slot = file ? FreeSlot() : -1;
    if (!file || slot < 0) {
        PopDir();
        return false;
    }
    auto entry = std::unique_ptr<EntryHandle>(new (std::nothrow) EntryHandle);
    if (!entry) {
        PopDir();
        return Fail(FLERR_MEMORY, 0);
    }
    entry->file = file;
    // position is absolute in the archive file, while endOffset is relative to the data area. With
    // data base 4096, offset 100 and size 50, position is 4196 and the end Read computes is 4246.
    entry->position = m_DataBase + file->offset;
    entry->endOffset = std::int64_t{file->offset} + file->size;
    entry->mode = p_Mode;
    // Forces the next Read to seek.
    m_ArchivePosition = 0;
    Slot& s = m_Slots[static_cast<std::size_t>(slot)];
    s.entry = std::move(entry);
    s.kind = 1;
    s.used = true;
    *p_Handle = slot + 1;
    PopDir();
    return true;
}

// With no archive only disk files are tried. With m_DiskFirst a disk file wins and the archive is
// the fallback; otherwise only the archive is searched.
bool CFileLayer::Open(const char* p_Path, std::int32_t* p_Handle, std::uint32_t p_Mode) {
    if (!p_Path) return Fail(FLERR_ARGUMENT, 1);
    if (!p_Handle) return Fail(FLERR_ARGUMENT, 2);
    if (!m_ArchiveInUse) return OpenPlain(p_Path, p_Handle, p_Mode);
    if (m_DiskFirst && OpenPlain(p_Path, p_Handle, p_Mode)) return true;
    return OpenEntry(p_Path, p_Handle, p_Mode);
}

bool CFileLayer::Read(std::int32_t p_Handle, void* p_Destination, std::int32_t p_Count,
                      std::int32_t* p_Read) {
    if (!p_Destination) return Fail(FLERR_ARGUMENT, 1);
    if (!p_Read) return Fail(FLERR_ARGUMENT, 2);
    *p_Read = 0;
    if (p_Count < 0) return Fail(FLERR_ARGUMENT, 3);
    platform::CriticalSectionLock lock(m_CriticalSection);
    Slot* slot = SlotOf(p_Handle);
    if (!slot) return Fail(FLERR_ARGUMENT, 0);
    if (slot->kind == 0) {
        // A short count at the end of a file is not an error; only ferror fails.
        const std::size_t got = std::fread(p_Destination, 1, static_cast<std::size_t>(p_Count), slot->plain);
        if (std::ferror(slot->plain)) return Fail(FLERR_READ, 1);
        *p_Read = static_cast<std::int32_t>(got);
        return true;
    }
    EntryHandle& entry = *slot->entry;
    // Any mode other than binary is treated as text.
    const std::uint32_t mode = entry.mode == FL_MODE_BINARY ? FL_MODE_BINARY : FL_MODE_TEXT;
    if (m_ArchiveMode != mode) {
        std::fflush(m_Archive);
        m_ArchiveMode = mode;
    }
    // All entry handles share one FILE. m_ArchivePosition is where that stream stands, so a seek
    // happens only when this handle last read elsewhere, for example when two handles alternate.
    if (entry.position != m_ArchivePosition) {
        if (std::fseek(m_Archive, static_cast<long>(entry.position), SEEK_SET) != 0)
            return Fail(FLERR_ARCHIVE_SEEK, 0);
        m_ArchivePosition = entry.position;
    }
    std::int64_t count = p_Count;
    const std::int64_t end = m_DataBase + entry.endOffset;
    // Example: end 4246, position 4240 and count 10 gives count 6 and sets end. A request that
    // stops exactly at the end does not set the flag.
    if (entry.position + count > end) {
        count = std::max<std::int64_t>(0, end - entry.position);
        entry.end = true;
    }
    const long before = std::ftell(m_Archive);
    // One byte goes through fgetc; at EOF the destination is untouched and the stream does not
    // advance, so 0 is reported.
    if (count == 1) {
        const int c = std::fgetc(m_Archive);
        if (c != EOF) *static_cast<std::uint8_t*>(p_Destination) = static_cast<std::uint8_t>(c);
    } else if (count > 0) {
        std::fread(p_Destination, 1, static_cast<std::size_t>(count), m_Archive);
    }
    const long after = std::ftell(m_Archive);
    // After a failure the stream position is unknown; 0 forces a seek on the next Read.
    if (std::ferror(m_Archive) || before < 0 || after < 0) {
        std::clearerr(m_Archive);
        m_ArchivePosition = 0;
        return Fail(FLERR_READ, 0);
    }
    // The position follows the stream, not the characters delivered, so that a translating text
    // read keeps it right.
    entry.position += after - before;
    m_ArchivePosition = after;
    *p_Read = static_cast<std::int32_t>(after - before);
    return true;
}

// For an entry, returns the offset within that entry. Returns -1 for an unknown handle.
std::int32_t CFileLayer::Tell(std::int32_t p_Handle) {
    platform::CriticalSectionLock lock(m_CriticalSection);
    Slot* slot = SlotOf(p_Handle);
    if (!slot) {
        Fail(FLERR_ARGUMENT, 0);
        return -1;
    }
    if (slot->kind == 0) return static_cast<std::int32_t>(std::ftell(slot->plain));
    const EntryHandle& entry = *slot->entry;
    return static_cast<std::int32_t>(entry.position - entry.file->offset - m_DataBase);
}

// For a plain file, origins 0 to 2 map to SEEK_SET, SEEK_CUR and SEEK_END; any other origin
// returns false without recording an error.
bool CFileLayer::Seek(std::int32_t p_Handle, std::int32_t p_Offset, std::int32_t p_Origin) {
    platform::CriticalSectionLock lock(m_CriticalSection);
    Slot* slot = SlotOf(p_Handle);
    if (!slot) return Fail(FLERR_ARGUMENT, 0);
    if (slot->kind == 0) {
        static constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        if (p_Origin < 0 || p_Origin > 2) return false;
        return std::fseek(slot->plain, p_Offset, kOrigins[p_Origin]) == 0;
    }
    EntryHandle& entry = *slot->entry;
    // These are absolute archive positions of the entry's first byte and of one past its last.
    const std::int64_t first = m_DataBase + entry.file->offset;
    const std::int64_t last = first + entry.file->size;
    std::int64_t target = first;
    switch (p_Origin) {
    case 0:
        target = first + p_Offset;
        break;
    case 1:
        target = entry.position + p_Offset;
        break;
    // Counts back from the end: offset 10 on a 50-byte entry lands 40 bytes in.
    case 2:
        target = last - p_Offset;
        break;
    // An unknown origin leaves the target at the start of the entry.
    default:
        break;
    }
    // Out of range returns false with no error recorded, and the position stays where it was.
    if (target < first || target > last) return false;
    if (std::fseek(m_Archive, static_cast<long>(target), SEEK_SET) != 0) {
        m_ArchivePosition = 0;
        return Fail(FLERR_ARCHIVE_SEEK, 0);
    }
    m_ArchivePosition = target;
    entry.position = target;
    // Clears the flag that a past-the-end Read set.
    entry.end = false;
    return true;
}

// For an entry, true only after a Read asked past its end and before the next Seek. An unknown
// handle gives false and records an error.
bool CFileLayer::IsEof(std::int32_t p_Handle) {
    platform::CriticalSectionLock lock(m_CriticalSection);
    Slot* slot = SlotOf(p_Handle);
    if (!slot) return Fail(FLERR_ARGUMENT, 0);
    if (slot->kind == 0) return std::feof(slot->plain) != 0;
    return slot->entry->end;
}

bool CFileLayer::Close(std::int32_t p_Handle) {
    platform::CriticalSectionLock lock(m_CriticalSection);
    // An out-of-range handle is an error, but an in-range unused one succeeds, so closing twice is
    // harmless.
    if (p_Handle < 1 || p_Handle > static_cast<std::int32_t>(kSlotCount)) return Fail(FLERR_ARGUMENT, 0);
    Slot* slot = SlotOf(p_Handle);
    if (!slot) return true;
    if (slot->plain) std::fclose(slot->plain);
    slot->plain = nullptr;
    slot->entry.reset();
    slot->kind = 1;
    slot->used = false;
    return true;
}

// --- Directories -----------------------------------------------------------------------------

bool CFileLayer::SplitPath(const char* p_Path, std::vector<std::string>* p_Components) {
    // Every separator ends a component, empty ones included: "/a//b" gives "", "a", "", "b". A
    // trailing separator adds nothing, so "a/" gives just "a".
    if (!p_Path || !p_Components) return false;
    p_Components->clear();
    std::string current;
    for (const char* c = p_Path; *c; ++c) {
        if (*c == '/' || *c == '\\') {
            p_Components->push_back(current);
            current.clear();
        } else {
            current += *c;
        }
    }
    if (!current.empty()) p_Components->push_back(current);
    return true;
}

// Saves the current directory pointer on a fixed stack of kStackDepth entries.
bool CFileLayer::PushDir() {
    if (m_StackDepth >= kStackDepth) return Fail(FLERR_STACK_FULL, 0);
    m_Stack[m_StackDepth++] = m_Current;
    return true;
}

bool CFileLayer::PopDir() {
    if (m_StackDepth == 0) return Fail(FLERR_STACK_EMPTY, 0);
    m_Current = m_Stack[--m_StackDepth];
    return true;
}

// Discards the saved pointer without restoring it, keeping the current directory.
bool CFileLayer::DropDir() {
    if (m_StackDepth == 0) return Fail(FLERR_STACK_EMPTY, 0);
    --m_StackDepth;
    return true;
}

// Saves the current directory so a failed walk can restore it. A path starting with a separator
// begins at the root; an empty path stays put. Every component must name a directory. On success
// DropDir discards the saved pointer, leaving the walk's result current.
bool CFileLayer::ChangeDir(const char* p_Path) {
    if (!p_Path) return Fail(FLERR_ARGUMENT, 1);
    if (!PushDir()) return false;
    std::vector<std::string> components;
    SplitPath(p_Path, &components);
    std::size_t first = 0;
    if (!components.empty() && components[0].empty()) {
        m_Current = &m_Root;
        first = 1;
    }
    for (std::size_t i = first; i < components.size(); ++i) {
        const CDirEntry* entry = Lookup(components[i], FL_ENTRY_DIRECTORY);
        if (!entry) {
            PopDir();
            return false;
        }
        m_Current = entry->directory.get();
    }
    DropDir();
    return true;
}

// Binary search over entries sorted by the same comparison. An entry fits when it has every bit of
// p_Mask, so a mask of 0 accepts any kind.
const CDirEntry* CFileLayer::Lookup(const std::string& p_Name, std::uint32_t p_Mask) const {
    const auto& entries = m_Current->entries;
    const auto fits = [&](const CDirEntry& p_Entry) { return (p_Entry.flags & p_Mask) == p_Mask; };
    // Signed so that hi is -1 for an empty node and the loop never runs.
    std::int64_t lo = 0, hi = static_cast<std::int64_t>(entries.size()) - 1;
    while (lo <= hi) {
        const std::int64_t middle = lo + (hi - lo) / 2;
        const int order = CompareNoCase(p_Name, entries[static_cast<std::size_t>(middle)].name);
        if (order < 0) {
            hi = middle - 1;
        } else if (order > 0) {
            lo = middle + 1;
        } else {
            // An equal name of the other kind: the entry asked for is among its equals, on
            // either side.
            for (std::int64_t i = middle;
                 i >= 0 && CompareNoCase(p_Name, entries[static_cast<std::size_t>(i)].name) == 0; --i)
                if (fits(entries[static_cast<std::size_t>(i)])) return &entries[static_cast<std::size_t>(i)];
            for (std::int64_t i = middle + 1;
                 i < static_cast<std::int64_t>(entries.size()) &&
                 CompareNoCase(p_Name, entries[static_cast<std::size_t>(i)].name) == 0;
                 ++i)
                if (fits(entries[static_cast<std::size_t>(i)])) return &entries[static_cast<std::size_t>(i)];
            return nullptr;
        }
    }
    return nullptr;
}

const CFileRecord* CFileLayer::FindFile(const char* p_Name) {
    if (!p_Name) return nullptr;
    const CDirEntry* entry = Lookup(p_Name, FL_ENTRY_FILE);
    return entry ? &entry->file : nullptr;
}

// Returns the subdirectory node for a directory entry, else the file record; the caller tells
// which by the mask it passed.
const void* CFileLayer::FindEntry(const char* p_Name, std::uint32_t p_Mask) {
    if (!p_Name) return nullptr;
    const CDirEntry* entry = Lookup(p_Name, p_Mask);
    if (!entry) return nullptr;
    if (entry->flags & FL_ENTRY_DIRECTORY) return entry->directory.get();
    return &entry->file;
}

// --- The multimedia-I/O procedure ------------------------------------------------------------

void SMXSetFileLayer(CFileLayer* p_Layer) {
    g_CurrentLayer.store(p_Layer);
}

// Registers the procedure globally under SMX_FILEPROC_CODE; true when the platform call returns
// non-null.
bool InstallFileProc() {
    return platform::mmioInstallIOProc(SMX_FILEPROC_CODE, &SMXFileIOProc,
                                       platform::MMIO_INSTALLPROC | platform::MMIO_GLOBALPROC) != nullptr;
}

bool RemoveFileProc() {
    return platform::mmioInstallIOProc(SMX_FILEPROC_CODE, &SMXFileIOProc, platform::MMIO_REMOVEPROC) !=
           nullptr;
}

// MMIOM_OPEN stores the handle in adwInfo[0] and the layer in adwInfo[1]; later messages use
// those. After each open, read and seek, lDiskOffset holds the offset within the opened file.
std::intptr_t SMXFileIOProc(platform::MMIOINFO* p_Info, std::uint32_t p_Message, std::intptr_t p_Param1,
                            std::intptr_t p_Param2) {
    if (!p_Info) return -1;
    if (p_Message == platform::MMIOM_OPEN) {
        CFileLayer* layer = g_CurrentLayer.load();
        const char* name = reinterpret_cast<const char*>(p_Param1);
        if (!layer || !name) return platform::MMIOERR_CANNOTOPEN;
        // "dir\name.VBFM+ext" names "dir\name.ext".
        std::string path = name;
        const std::size_t cut = path.find_last_of("/\\");
        const std::size_t dot = path.find_last_of('.');
        // The dot must follow the last separator, with at least five characters after it.
        // "a.VBFM+wav" becomes "a.wav"; those five characters are dropped unchecked.
        if (dot == std::string::npos || (cut != std::string::npos && dot < cut) || path.size() - dot < 6)
            return platform::MMIOERR_CANNOTOPEN;
        path = path.substr(0, dot) + "." + path.substr(dot + 6);
        std::int32_t handle = 0;
        if (!layer->Open(path.c_str(), &handle, FL_MODE_BINARY)) return platform::MMIOERR_CANNOTOPEN;
        p_Info->adwInfo[0] = static_cast<std::uintptr_t>(handle);
        p_Info->adwInfo[1] = reinterpret_cast<std::uintptr_t>(layer);
        p_Info->lDiskOffset = layer->Tell(handle);
        return 0;
    }
    auto* layer = reinterpret_cast<CFileLayer*>(p_Info->adwInfo[1]);
    const auto handle = static_cast<std::int32_t>(p_Info->adwInfo[0]);
    // After MMIOM_CLOSE clears the layer, any further message returns -1.
    if (!layer) return -1;
    switch (p_Message) {
    case platform::MMIOM_READ: {
        std::int32_t read = 0;
        if (!layer->Read(handle, reinterpret_cast<void*>(p_Param1), static_cast<std::int32_t>(p_Param2),
                         &read))
            return -1;
        p_Info->lDiskOffset = layer->Tell(handle);
        // Returns the number of bytes the layer's Read reports.
        return read;
    }
    case platform::MMIOM_SEEK: {
        if (p_Param2 < 0 || p_Param2 > 2) return -1;
        if (!layer->Seek(handle, static_cast<std::int32_t>(p_Param1), static_cast<std::int32_t>(p_Param2)))
            return -1;
        p_Info->lDiskOffset = layer->Tell(handle);
        // Returns the new offset within the opened file.
        return p_Info->lDiskOffset;
    }
    case platform::MMIOM_CLOSE:
        p_Info->lDiskOffset = layer->Tell(handle);
        // The result of Close is ignored; the message always returns 0.
        layer->Close(handle);
        p_Info->adwInfo[1] = 0;
        return 0;
    default:
        return -1;
    }
}

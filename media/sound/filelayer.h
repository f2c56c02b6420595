// The file layer: one handle-based interface over files on the disk and files inside an archive
// whose directory tree is held in memory. Safe to call from several threads: entry handles and the
// archive stream are guarded by the layer's critical section (a plain-file handle belongs to one
// thread at a time). The archive layout is ours (docs/sound-archive.md).
#pragma once

#include "platform/mmio.h"
#include "platform/sync.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Error codes.
enum FileLayerError : std::int32_t {
    FLERR_OPEN = -5100,
    FLERR_READ = -5110,
    FLERR_MEMORY = -5120,
    FLERR_ARGUMENT = -5360,
    FLERR_STACK_FULL = -5500,
    FLERR_STACK_EMPTY = -5510,
    FLERR_ARCHIVE_SEEK = -5540,
};

// Open modes.
inline constexpr std::uint32_t FL_MODE_BINARY = 0x8000, FL_MODE_TEXT = 0x4000;
// Entry flags.
inline constexpr std::uint32_t FL_ENTRY_DIRECTORY = 1, FL_ENTRY_FILE = 2;

// A file inside the archive: its size, a word the layer does not read, and where its data starts
// relative to the archive's data area.
struct CFileRecord {
    std::int32_t size = 0;
    std::int32_t reserved = 0;
    std::int32_t offset = 0;
};

struct CDirNode;

struct CDirEntry {
    std::string name;
    std::uint32_t flags = 0;
    std::unique_ptr<CDirNode> directory; // for a directory
    CFileRecord file;                    // for a file
};

// A directory: its entries in the order of a case-insensitive comparison (letters folded to lower
// case).
struct CDirNode {
    std::vector<CDirEntry> entries;
};

class CFileLayer {
public:
    static constexpr std::size_t kStackDepth = 256;
    static constexpr std::size_t kSlotCount = 64;

    CFileLayer();
    ~CFileLayer();
    CFileLayer(const CFileLayer&) = delete;
    CFileLayer& operator=(const CFileLayer&) = delete;

    // Opens an archive and reads its directory; the archive is then in use. False (with
    // FLERR_OPEN) when the file cannot be opened or its directory is not well formed.
    bool OpenArchive(const char* p_Path);
    void SetArchiveInUse(bool p_On) { m_ArchiveInUse = p_On ? 1 : 0; }
    void SetDiskFirst(bool p_On) { m_DiskFirst = p_On ? 1 : 0; }

    // A handle is never 0. Mode FL_MODE_BINARY opens for binary reading, any other for text
    // reading (which reads the bytes unchanged here).
    bool Open(const char* p_Path, std::int32_t* p_Handle, std::uint32_t p_Mode);
    bool Read(std::int32_t p_Handle, void* p_Destination, std::int32_t p_Count, std::int32_t* p_Read);
    // Position within the file; -1 for a handle that is not open.
    std::int32_t Tell(std::int32_t p_Handle);
    // Origin 0 from the start, 1 from the current position, 2 from the end (counting back).
    bool Seek(std::int32_t p_Handle, std::int32_t p_Offset, std::int32_t p_Origin);
    bool IsEof(std::int32_t p_Handle);
    bool Close(std::int32_t p_Handle);

    // Directory operations. ChangeDir takes effect only as a whole.
    bool ChangeDir(const char* p_Path);
    bool PushDir();
    bool PopDir();
    bool DropDir();
    const CFileRecord* FindFile(const char* p_Name);
    // The entry's directory node or file record, as its flags say.
    const void* FindEntry(const char* p_Name, std::uint32_t p_Mask);
    // Components between "/" and "\": an empty one before a leading separator and between two
    // adjacent ones, none after a trailing one.
    static bool SplitPath(const char* p_Path, std::vector<std::string>* p_Components);

    const CDirNode* RootDir() const { return &m_Root; }
    const CDirNode* CurrentDir() const { return m_Current; }
    std::uint32_t StackDepth() const { return m_StackDepth; }
    std::int32_t GetErrorCode() const { return m_ErrorCode; }
    std::int32_t GetErrorDetail() const { return m_ErrorDetail; }

private:
    struct EntryHandle {
        const CFileRecord* file = nullptr;
        std::int64_t position = 0;  // absolute, in the archive file
        bool end = false;           // a read was cut at the file's end
        std::int64_t endOffset = 0; // offset + size, relative to the data base
        std::uint32_t mode = 0;
    };
    struct Slot {
        std::FILE* plain = nullptr;
        std::unique_ptr<EntryHandle> entry;
        std::int32_t kind = 1; // 0 plain file, 1 archive entry
        bool used = false;
    };

    bool Fail(std::int32_t p_Code, std::int32_t p_Detail);
    Slot* SlotOf(std::int32_t p_Handle);
    std::int32_t FreeSlot() const;
    bool OpenPlain(const char* p_Path, std::int32_t* p_Handle, std::uint32_t p_Mode);
    bool OpenEntry(const char* p_Path, std::int32_t* p_Handle, std::uint32_t p_Mode);
    const CDirEntry* Lookup(const std::string& p_Name, std::uint32_t p_Mask) const;

    CDirNode m_Root;
    const CDirNode* m_Current = &m_Root;
    std::int64_t m_DataBase = 0;
    std::int64_t m_ArchivePosition = 0;
    std::array<const CDirNode*, kStackDepth> m_Stack{};
    std::uint32_t m_StackDepth = 0;
    std::int32_t m_ErrorCode = 0;
    std::int32_t m_ErrorDetail = 0;
    platform::CriticalSection m_CriticalSection;
    std::FILE* m_Archive = nullptr;
    std::int64_t m_ArchiveSize = 0;
    std::array<Slot, kSlotCount> m_Slots;
    std::uint32_t m_ArchiveMode = FL_MODE_BINARY;
    std::int32_t m_ArchiveInUse = 0;
    std::int32_t m_DiskFirst = 0;
};

// The multimedia-I/O procedure over the file layer, installed under "VBFM": a name
// "dir\name.VBFM+ext" opens "dir\name.ext" through the current file layer object.
std::intptr_t SMXFileIOProc(platform::MMIOINFO* p_Info, std::uint32_t p_Message, std::intptr_t p_Param1,
                            std::intptr_t p_Param2);
inline constexpr platform::FOURCC SMX_FILEPROC_CODE = platform::MakeFourCC('V', 'B', 'F', 'M');
bool InstallFileProc();
bool RemoveFileProc();
// The file layer object the procedure opens files through (none until set).
void SMXSetFileLayer(CFileLayer* p_Layer);

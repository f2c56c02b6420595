// Game paths on the host file system: backslash-separated, drive-lettered, matched without
// regard to case as on the original file system; disc drives are folders named in a setting.
#pragma once

#include "platform/file_limits.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The host path of a game path ("Datas\warp\X.tga", "e:\datas\x"). Backslashes become slashes
// and every component that exists is matched without regard to case (an exact match wins);
// a component that does not exist, and everything after it, is kept as written, so that a
// file about to be created gets the name the game gave it. A drive root "x:\" becomes the
// folder of that drive; a letter that names no drive gives a path that never opens.
std::string ResolvePath(const std::string& gamePath);

// The system's drive kinds, with their system values.
enum class DriveType {
    Unknown = 0,
    NoRootDir = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6
};

// The kind of a drive root "x:\" (either case, slash or backslash). "c:\" is the fixed drive
// (the file system root); the disc folders are CD-ROM drives from "d:\" on, in their order.
DriveType GetDriveType(const std::string& root);

// The disc folders: those of the setting KELMORA_DISCS (folders separated by ':'), then the
// iso9660 and udf mounts of /proc/mounts.
std::vector<std::string> DiscFolders();

// What stands at a path, links followed.
enum class EntryKind { Nothing, File, Folder, NamedPipe, CharacterDevice, BlockDevice, Socket, Other };
// "a named pipe", "a character device", "a folder", ... ("no file" for another kind).
const char* EntryKindName(EntryKind kind);
// What stands at a game path (Nothing also when it cannot be looked at).
EntryKind KindAt(const std::string& gamePath);

// A data file open as a stream.
class FileStream : public std::iostream {
public:
    // The file's size from its open descriptor, without reading it; nullopt when unknown.
    virtual std::optional<std::uint64_t> Size() const { return std::nullopt; }

protected:
    FileStream() : std::iostream(nullptr) {}
};

// Opens the file at a game path as a stream (the modes of the standard file streams); null when
// it does not open. Only a regular file opens: a folder, a named pipe, a device or a socket at
// the path is refused, and the open never waits on what stands there.
std::unique_ptr<FileStream> OpenFile(const std::string& gamePath, std::ios::openmode mode);
// The same at a path of this system, taken as given.
std::unique_ptr<FileStream> OpenHostFile(const std::string& hostPath, std::ios::openmode mode);

// Opens the file at a path of this system (taken as given) for reading, as OpenFile does: only
// a regular file, without waiting on what stands there. Null when it does not open; the caller
// closes it.
std::FILE* OpenHostFileForReading(const std::string& hostPath);

// The one reader of files read whole: the rest of an open file, from its read position to its end,
// read at once as a file of that kind. The file's size is taken from the open descriptor that
// reads, and a file past its kind's bound is refused ("too large for a sprite bank: N bytes, at
// most M") before any of it is read. The bytes go to the block that place gives for their count
// (called once, only within the bound; null for a count above 0 refuses with "no memory for N
// bytes"); read tells how many came, fewer than the count only when the file was cut meanwhile,
// never more than the size taken, however the file grows. "" when read, else why not.
std::string ReadRest(FileStream& stream, FileKind kind, const std::function<void*(std::size_t)>& place,
                     std::size_t& read);
// The same into bytes, resized to what was read (empty when refused).
std::string ReadRest(FileStream& stream, FileKind kind, std::string& bytes);
std::string ReadRest(FileStream& stream, FileKind kind, std::vector<std::uint8_t>& bytes);

// The size of a file open through OpenHostFileForReading, from its descriptor, for the readers
// that decode it as they read; nullopt when it cannot be had.
std::optional<std::uint64_t> HostFileSize(std::FILE* file);

// A file open for reading at any offset, through the checked open of OpenHostFileForReading: only
// a regular file opens, and nothing else is waited on. It reads the file that was opened for as
// long as it lives, whatever the path names later (a file renamed over it, a removal).
class HostFileReader {
public:
    // What tells the file from another, or from itself changed since: its device and inode, its
    // size and its time of change, from the open descriptor when it was opened.
    struct Version {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t changedNs = 0;
        bool operator==(const Version&) const = default;
    };

    // Opens the file at a path of this system (taken as given); null with the cause in problem
    // ("is a named pipe, not a file", "is a folder", the system's text).
    static std::unique_ptr<HostFileReader> Open(const std::string& hostPath, std::string& problem);
    ~HostFileReader();
    HostFileReader(const HostFileReader&) = delete;
    HostFileReader& operator=(const HostFileReader&) = delete;

    // The file's size when it was opened.
    std::uint64_t Size() const { return m_Version.size; }
    const Version& Opened() const { return m_Version; }
    // Reads count bytes at offset into to; returns how many were read, fewer only at the end of
    // the file or on a read error.
    std::size_t ReadAt(std::uint64_t offset, void* to, std::size_t count) const;
    // Appends the whole file, as a file of that kind, to bytes; "" when it was read, else why not:
    // one past its kind's bound when it was opened is refused from that size before any of it is
    // read ("too large for a font: ..."), and a failed read gives the system's text. A file cut
    // since it was opened gives what it still holds, one grown the size it had.
    std::string ReadWhole(std::string& bytes, FileKind kind) const;

private:
    HostFileReader(int p_File, const Version& p_Version) : m_File(p_File), m_Version(p_Version) {}
    int m_File;
    Version m_Version;
};

// Whether the folder at a game path exists and its entries can be listed.
bool IsReadableDirectory(const std::string& gamePath);

// Why the folder at a game path cannot be listed ("No such file or directory", "is a symbolic
// link to x: No such file or directory", "is not a folder", "Permission denied"); empty when
// it can. When given, missing tells whether nothing at all is at the path (the system's ENOENT
// for the path itself: a link to nothing is there, and is no missing folder).
std::string FolderProblem(const std::string& gamePath, bool* missing = nullptr);

// Why the file at a game path cannot be opened for reading ("No such file or directory",
// "Permission denied", "is a folder", "is a named pipe, not a file", "is a symbolic link to x: No
// such file or directory"); empty when it opens. When given, missing tells whether the system
// found no such file (ENOENT, a link to nothing too) rather than one it may not open.
std::string FileReadProblem(const std::string& gamePath, bool* missing = nullptr);

// Whether files can be created in the folder at a game path.
bool IsWritableDirectory(const std::string& gamePath);

// Deletes a file at a game path; false when there was none to delete.
bool DeleteFile(const std::string& gamePath);

// Replaces the file at a game path by the given bytes so that the path always holds either the
// old file or the whole new one: the bytes go to the temporary "<path>.tmp" beside it, which is
// flushed and synced, renamed over the path, and the folder synced. On any failure the
// temporary is removed, the old file stays, and the returned text says which step failed and
// why ("" on success). When given, created tells whether the temporary could be created at all
// (a folder that is missing or cannot be written, rather than a disk that fills up). Once the
// rename is done the new file stands: a folder that cannot then be synced (one that can be
// written but not read) is no failure, and unsynced, when given, says why ("" when it was).
std::string ReplaceFile(const std::string& gamePath, std::string_view bytes, bool* created = nullptr,
                        std::string* unsynced = nullptr);

// The entries (plain names) of the folder at a game path; empty when it cannot be listed.
std::vector<std::string> ListDirectory(const std::string& gamePath);

// What names a file whatever the path to it: another path, a hard or a symbolic link to the same
// file give the same.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The whole file at a path of this system (taken as given, not as a game path) appended to
// text, or why it cannot be read ("is a folder", "is a named pipe, not a file", "too large for
// a registry file: ...", the system's text); "" when it was read. Only a regular file is read,
// without waiting on what stands there, through ReadRest: nothing of one too large for its kind
// is read. When given, identity receives the
// file's, also for a folder or what else stands there.
std::string ReadHostFile(const std::string& hostPath, std::string& text, FileKind kind,
                         FileIdentity* identity = nullptr);
// The identity of the file (or folder) at a path of this system; the system's error code (ENOENT
// when there is none) in error when it cannot be had.
std::optional<FileIdentity> HostFileIdentity(const std::string& hostPath, int& error);

} // namespace platform

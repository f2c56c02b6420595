// Data files: the path builders of every kind of file, the two places a file is looked for
// (the hard-disk data root, then the found disc), the open-file table, and the CD-ROM drives.
#pragma once

#include "framework/cstring.h"
#include "framework/pixelformat.h"
#include "platform/file_limits.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CMemorySurface;

// An open data file, owned by the file service; callers hold its address (null: no file).
struct KelFileStream;
using KelFileHandle = KelFileStream*;

// The hard-disk data root "Datas\", relative to the working directory.
extern const CString KelFile_DataRoot;
// The root "x:\" of the disc the disc-change prompt found last; empty until then. The second
// place of a file is KelFile_DiscRoot + "datas\" + its relative path.
extern CString KelFile_DiscRoot;

// Path builders: relative paths in the data tree (the two menu-sprite builders excepted, which
// begin with "Datas\"). The world-dependent ones log an error and give "" for a world outside
// 1..5 (KelFile_GetHnmPath accepts world 0).
CString KelFile_GetWamPath(const CString& p_Name);
CString KelFile_GetFontPath(const CString& p_Name);
CString KelFile_GetWarpPath(const CString& p_Name);
CString KelFile_GetSfxPath(const CString& p_Name);
CString KelFile_GetMusicPath(const CString& p_Name);
CString KelFile_GetVoicePath(const CString& p_Name);
CString KelFile_GetSpwPath(const CString& p_Name);
CString KelFile_GetHnmPath(const CString& p_Name);
CString KelFile_GetLocHnmPath(const CString& p_Name);
CString KelFile_GetHnmRootPath(const CString& p_Name);
CString KelFile_GetHnmDialPath(const CString& p_Name);
CString KelFile_GetMenuDescPath(const CString& p_Name);
CString KelFile_GetHnmTrajPath(const CString& p_Name);
CString KelFile_GetMeshPath(const CString& p_Name);
CString KelFile_GetMapPath(const CString& p_Name);
CString KelFile_GetSprPath(const CString& p_Name);
CString KelFile_GetSpfPath(const CString& p_Name);
CString KelFile_GetScenarPath(const CString& p_Name);
CString KelFile_GetMenuSprPath(const CString& p_Name);
CString KelFile_GetMenuSprPath2(const CString& p_Name, const CString& p_Width);
CString KelFile_GetSavePath(const CString& p_Name);
CString KelFile_GetTextPath(const CString& p_Name);
CString KelFile_GetRootPath(const CString& p_Name);

// Open modes: 1 read, 2 write (created or truncated), 10 append; always binary.
// Null when the file opens in neither place; nothing is logged.
KelFileHandle KelFile_Open(const CString& p_Name, std::int32_t p_Mode);
// The full path under which the file opens with that mode, "" when it opens nowhere.
CString KelFile_FindPath(const CString& p_Name, std::int32_t p_Mode);
// A null handle or buffer, or a size not above 0, is fatal error 6. Short reads are not told.
void KelFile_Read(KelFileHandle p_File, void* p_Buffer, std::int32_t p_Size);
// A null handle or buffer (or a negative size) is fatal error 7; a size of 0 writes nothing.
void KelFile_Write(KelFileHandle p_File, const void* p_Buffer, std::int32_t p_Size);
// Closes the file and nulls the caller's variable; a null handle does nothing.
void KelFile_Close(KelFileHandle* p_File);
// The size in bytes, from the open descriptor; the position stays. A file past INT32_MAX bytes
// gives INT32_MAX, never a wrapped size: a whole file is read through KelFile_ReadRest.
std::int32_t KelFile_GetSize(KelFileHandle p_File);
// The size in bytes from the open descriptor, whole (past INT32_MAX too); 0 for a null handle.
std::int64_t KelFile_GetFullSize(KelFileHandle p_File);
// Why the open file cannot be read whole as one of that kind, from its size alone (nothing is
// read): "<path> : too large for a text table: N bytes, at most M"; "" within the kind's bound
// or for a null handle. For the readers that decode as they read (a TGA picture).
CString KelFile_SizeFault(KelFileHandle p_File, platform::FileKind p_Kind);

// How a whole-file read ended.
enum class KelFile_ReadEnd {
    Read,
    Missing,   // the file is in neither place
    NotOpened, // something is there that does not open (a folder, no read permission)
    TooLarge,  // past its kind's bound: nothing of it was read
    Failed,    // no block for its bytes, or its size could not be had
};
// Where the bytes of a file read whole go: the block for that many bytes, null when there is none.
using KelFile_Place = std::function<void*(std::size_t)>;

// The rest of the open data file, from its read position to its end, read at once as a file of
// that kind through the files layer's one whole-file reader: the size is taken from the
// descriptor that reads, and a file past its kind's bound is refused before any of it is read.
// "" when read (p_Read bytes into the block p_Place gave), else "<path> : <why>" ("<path> : too
// large for a sprite bank: N bytes, at most M"); a null handle is Failed, "(aucun fichier)".
CString KelFile_ReadRest(KelFileHandle p_File, platform::FileKind p_Kind, const KelFile_Place& p_Place,
                         std::size_t& p_Read, KelFile_ReadEnd* p_End = nullptr);
CString KelFile_ReadRest(KelFileHandle p_File, platform::FileKind p_Kind, std::string& p_Bytes,
                         KelFile_ReadEnd* p_End = nullptr);
CString KelFile_ReadRest(KelFileHandle p_File, platform::FileKind p_Kind, std::vector<std::uint8_t>& p_Bytes,
                         KelFile_ReadEnd* p_End = nullptr);
// The whole data file of that kind, opened once and read through KelFile_ReadRest: "" when it
// was read (an empty file reads as no bytes), else why not, the path first (the place where it
// was first looked for when it opens nowhere, as KelFile_LoadProblem tells it); the bytes are
// then empty.
CString KelFile_ReadWhole(const CString& p_Name, platform::FileKind p_Kind, const KelFile_Place& p_Place,
                          std::size_t& p_Read, KelFile_ReadEnd* p_End = nullptr);
CString KelFile_ReadWhole(const CString& p_Name, platform::FileKind p_Kind, std::string& p_Bytes,
                          KelFile_ReadEnd* p_End = nullptr);
CString KelFile_ReadWhole(const CString& p_Name, platform::FileKind p_Kind,
                          std::vector<std::uint8_t>& p_Bytes, KelFile_ReadEnd* p_End = nullptr);
// Origin 0 start, 1 current, 2 end. Returns the new read position (-1 when the seek failed).
std::int32_t KelFile_Seek(KelFileHandle p_File, std::int32_t p_Offset, std::int32_t p_Origin);
// Whole-file operations; false when the file does not open.
bool KelFile_LoadFile(const CString& p_Name, void* p_Buffer, std::int32_t p_Size);
bool KelFile_SaveFile(const CString& p_Name, const void* p_Buffer, std::int32_t p_Size);
// The whole file as text (up to a zero byte), read through KelFile_ReadWhole; true when it opened,
// was within its kind's bound and was not empty. A file that does not open is logged, with its
// cause when it is there (a folder, a named pipe...), and so is one too large, with its size; an
// empty one is not. When given, p_Problem receives why it was not loaded, as KelFile_LoadProblem
// words it ("<path> : empty", "<path> : too large for ...").
bool KelFile_LoadTextFile(const CString& p_Name, CString& p_Text, platform::FileKind p_Kind,
                          CString* p_Problem = nullptr);
// Why a data file cannot be loaded, for an error report: "<path> : <reason>" with the path where
// the file was first looked for and the reason ("No such file or directory", "is a folder",
// "empty"); "" when it opens and holds bytes. When given, p_Missing tells whether the system
// found no such file there, rather than one it may not read.
CString KelFile_LoadProblem(const CString& p_Name, bool* p_Missing = nullptr);
// What a data text holds that no text does, for the report of a text that yielded none of its
// entries: "empty", or "not text: byte 0x.. at offset N" for its first control byte (tab, CR and
// LF are text); "" when it is plain text, or does not open or is too large for its kind (its
// load tells that).
CString KelFile_TextFault(const CString& p_Name, platform::FileKind p_Kind);
// The same for bytes already read.
CString KelFile_TextFaultOf(std::string_view p_Bytes);
// The lines of a loaded text with their numbers from 1, for readers that report where a line is
// bad: CR LF, CR and LF each end a line; the line ends are not kept.
std::vector<std::pair<int, CString>> KelFile_NumberedLines(const CString& p_Text);
// A TGA data file converted into the caller's surface (released first, then made the image's
// size in p_Format). False, with the surface left empty, when the file does not open, is
// palettised (logged), or is damaged or cut short (logged).
bool KelFile_LoadTgaFile(const CString& p_Name, CMemorySurface& p_Surface, CPixelFormat p_Format);
// The size of a data file, 0 when it opens nowhere; INT32_MAX past that, as KelFile_GetSize.
std::int32_t KelFile_GetSizeByName(const CString& p_Name);
// The file opens for reading: false alike for a file that is absent and one that is there but
// may not be read (see KelFile_ReadFault).
bool KelFile_Exists(const CString& p_Name);
// Why a file that is there does not open for reading ("<path> : <cause>": no read permission, a
// folder); "" when it opens or is absent (an empty name among them), for the callers that tell
// the two apart.
CString KelFile_ReadFault(const CString& p_Name);
// A file opens for reading at exactly that path (no data root, no fallback).
bool KelFile_ExistsAbsolute(const CString& p_Path);
// The full path recorded for an open handle, "" for null or an unknown handle.
CString KelFile_GetOpenFileName(KelFileHandle p_File);
// The full path under which the data file opens for reading, "" when it opens nowhere.
CString KelFile_GetFullPath(const CString& p_Name);
// Deletes a data file in the first place that holds it; false when none does.
bool KelFile_Delete(const CString& p_Name);
// The quit report of the files left open.
void KelFile_MainClose();

// CD-ROM drives: up to 10 roots "x:\", filled once at start-up (further drives are ignored).
constexpr int KelCdPath_MaxDrives = 10;
extern CString KelCdPath_Drives[KelCdPath_MaxDrives];
extern std::int32_t KelCdPath_DriveCount;
void KelCdPath_FindCdDrives();
// The root of the first listed drive that holds the file (a path from the disc root), or "".
CString KelCdPath_FindFileOnCd(const CString& p_Path);
CString KelCdPath_GetDataRoot();

// Data-file paths, the two-place lookup, the open-file table and the CD-ROM drives.
#include "game/kernel/file.h"
#include "game/kernel/kernel_testing.h"

#include "framework/bitmap.h"
#include "framework/blit.h"
#include "framework/linecursor.h"
#include "framework/tga.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/log.h"
#include "platform/file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Holds the platform stream behind a handle; its address is both the handle and the key in the
// open-file table, and deleting it in KelFile_Close closes the stream through its owner pointer.
struct KelFileStream {
    std::unique_ptr<platform::FileStream> stream;
};

// The first place a relative data name is looked for, so "font\a.fnt" opens as "Datas\font\a.fnt"
// under the working directory.
const CString KelFile_DataRoot = "Datas\\";
// Empty until set, so the second place is then "datas\" + name under the working directory itself.
CString KelFile_DiscRoot;
// Filled from index 0 up by KelCdPath_FindCdDrives; entries at and past KelCdPath_DriveCount are
// left unused.
CString KelCdPath_Drives[KelCdPath_MaxDrives];
// How many leading entries of KelCdPath_Drives hold a root; never above KelCdPath_MaxDrives.
std::int32_t KelCdPath_DriveCount = 0;

namespace {

// Closes the handle when the scope ends, also when a fatal error's quit unwinds through it; a
// handle already closed (null) is left alone.
class CloseOnExit {
public:
    // Keeps a reference to the caller's variable, not a copy, so an explicit KelFile_Close before
    // the scope ends nulls it and the destructor's close then does nothing.
    explicit CloseOnExit(KelFileHandle& p_File) : m_File(p_File) {}
    // Runs during a fatal error's unwinding too, so the table entry and the stream do not outlive
    // the aborted read.
    ~CloseOnExit() { KelFile_Close(&m_File); }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

private:
    // A reference, so the object must not outlive the handle variable it was built on.
    KelFileHandle& m_File;
};

// Handle (as an unsigned address) to the full path it was opened under; released with the
// program's static objects.
std::map<std::uintptr_t, CString>& OpenFiles() {
    // Built on the first call, so any caller finds the table constructed, whatever the order of
    // static initialisation.
    static std::map<std::uintptr_t, CString> table;
    return table;
}

// Addresses are unique among live handles, so one entry per open file; an address reused after a
// close simply gets a new entry.
std::uintptr_t Key(KelFileHandle p_File) {
    return reinterpret_cast<std::uintptr_t>(p_File);
}

// Maps the game's bit mask to stream flags: 1 in, 2 out, 4 at end, 8 append, 16 truncate; mode 10
// is 2|8, out with append, and binary is always set so no line ends are translated.
std::ios::openmode OpenMode(std::int32_t p_Mode) {
    std::ios::openmode mode = std::ios::binary;
    if (p_Mode & 1) mode |= std::ios::in;
    if (p_Mode & 2) mode |= std::ios::out;
    if (p_Mode & 4) mode |= std::ios::ate;
    if (p_Mode & 8) mode |= std::ios::app;
    if (p_Mode & 16) mode |= std::ios::trunc;
    return mode;
}

// The hard-disk place, e.g. "Datas\map\a.map" for "map\a.map".
CString FirstPlace(const CString& p_Name) {
    return KelFile_DataRoot + p_Name;
}
// The disc place, e.g. "e:\datas\map\a.map" once KelFile_DiscRoot is "e:\".
CString SecondPlace(const CString& p_Name) {
    return KelFile_DiscRoot + "datas\\" + p_Name;
}

// The stream and full path of the first place where the file opens with the mode.
std::unique_ptr<platform::FileStream> OpenInEitherPlace(const CString& p_Name, std::int32_t p_Mode,
                                                        CString& p_Path) {
    // The hard-disk place is tried first, so a copy there hides the disc copy; the path is written
    // only on success, so p_Path keeps its old value when both fail.
    for (const CString& path : {FirstPlace(p_Name), SecondPlace(p_Name)}) {
        if (auto stream = platform::OpenFile(path.c_str(), OpenMode(p_Mode))) {
            p_Path = path;
            return stream;
        }
    }
    return nullptr;
}

// World 3 gives "bagdad\"; 0, negative values and values above 5 give null.
const char* WorldDirectory(std::int32_t p_World) {
    static const char* const names[] = {"hoggar\\", "ldm\\", "bagdad\\", "paleo\\", "inter\\"};
    return p_World >= 1 && p_World <= 5 ? names[p_World - 1] : nullptr;
}

bool HighResolution() {
    // Any other resolution setting falls back to the low-resolution directories.
    return KelConfig_WarpRes == 1024;
}
const char* WarpResDirectory() {
    return HighResolution() ? "Warp1024\\" : "Warp512\\";
}
const char* SpwResDirectory() {
    return HighResolution() ? "SPW1024\\" : "SPW512\\";
}
const char* HnmResDirectory() {
    return HighResolution() ? "HNM800\\" : "HNM640\\";
}
const char* SpfResDirectory() {
    return HighResolution() ? "SPF800\\" : "SPF640\\";
}

// The world directory of the current world, or null after logging what it was needed for.
const char* CurrentWorldDirectory(const char* p_What) {
    // Reads the interpreter's current world at each call, so the same name can build a different
    // path after a world change.
    const char* directory = WorldDirectory(Interp_CurrentWorld);
    if (!directory)
        KelError_Log("le monde courant (%d) ne permet pas de determiner le répertoire %s",
                     Interp_CurrentWorld, p_What);
    return directory;
}

// A stream offset as the data-file layer's 32-bit size: negative (unknown) as 0, past INT32_MAX
// as INT32_MAX, never wrapped.
std::int32_t ClampedSize(std::streamoff p_Size) {
    // A failed tellg gives -1, which becomes 0; a 3 GB size becomes INT32_MAX.
    return static_cast<std::int32_t>(std::clamp<std::streamoff>(p_Size, 0, INT32_MAX));
}

// "<path> : too large for ..." when the open file is past its kind's bound, from its descriptor.
CString SizeFaultAt(const CString& p_Path, const platform::FileStream& p_Stream, platform::FileKind p_Kind) {
    // A size that cannot be had counts as 0 bytes, which is then judged against the kind's bound
    // like any other size.
    const std::string problem = platform::SizeProblem(p_Stream.Size().value_or(0), p_Kind);
    return problem.empty() ? CString() : p_Path + " : " + problem.c_str();
}

// The place of a whole-file read in a container, made the size of the file.
template <class Bytes> KelFile_Place Resizing(Bytes& p_Bytes) {
    // Captures the container by reference, so the container must outlive the read; each call
    // refills it with p_Count zero values and hands back its storage for the reader to fill.
    return [&p_Bytes](std::size_t p_Count) {
        p_Bytes.assign(p_Count, typename Bytes::value_type{});
        return static_cast<void*>(p_Bytes.data());
    };
}

// The open file's path for an error report; a handle that is not open has none.
CString FileName(KelFileHandle p_File) {
    // An unknown or null handle has no entry, so error reports read "(aucun fichier)" instead of
    // an empty name.
    const CString name = KelFile_GetOpenFileName(p_File);
    return name.IsEmpty() ? CString("(aucun fichier)") : name;
}

} // namespace

CString KelFile_GetWamPath(const CString& p_Name) {
    return "wam\\" + p_Name;
}
CString KelFile_GetFontPath(const CString& p_Name) {
    return "font\\" + p_Name;
}
CString KelFile_GetSfxPath(const CString& p_Name) {
    return "sfx\\" + p_Name;
}
CString KelFile_GetHnmRootPath(const CString& p_Name) {
    return "hnm\\" + p_Name;
}
CString KelFile_GetMenuDescPath(const CString& p_Name) {
    return "menu\\desc\\" + p_Name;
}
CString KelFile_GetMeshPath(const CString& p_Name) {
    return "mesh\\" + p_Name;
}
CString KelFile_GetMapPath(const CString& p_Name) {
    return "map\\" + p_Name;
}
CString KelFile_GetSprPath(const CString& p_Name) {
    return "spr\\" + p_Name;
}
CString KelFile_GetScenarPath(const CString& p_Name) {
    return "scenar\\" + p_Name;
}
CString KelFile_GetSavePath(const CString& p_Name) {
    return "save\\" + p_Name;
}
CString KelFile_GetRootPath(const CString& p_Name) {
    return p_Name;
}

CString KelFile_GetTextPath(const CString& p_Name) {
    // The subtitle directory comes between "text\" and the name, so changing the subtitle language
    // changes which text file is found.
    return CString("loc\\") + "text\\" + KelConfig_SousTitreDir + p_Name;
}

CString KelFile_GetMenuSprPath(const CString& p_Name) {
    // The window width is turned into text, e.g. 800 gives "Datas\menu\spr_800\32bits\<name>".
    return KelFile_GetMenuSprPath2(p_Name, CString(KelDisplay_GetWindowWidth()));
}

CString KelFile_GetMenuSprPath2(const CString& p_Name, const CString& p_Width) {
    return KelFile_DataRoot + "menu\\spr_" + p_Width + "\\32bits\\" + p_Name;
}

CString KelFile_GetWarpPath(const CString& p_Name) {
    const char* world = CurrentWorldDirectory("des warps");
    // With world 2 and 1024 resolution, "a.wrp" gives "warp\Warp1024\ldm\a.wrp"; with an unknown
    // world the result is "", after a log line.
    return world ? CString("warp\\") + WarpResDirectory() + world + p_Name : CString();
}

CString KelFile_GetMusicPath(const CString& p_Name) {
    const char* world = CurrentWorldDirectory("de la musique");
    return world ? CString("music\\") + world + p_Name : CString();
}

CString KelFile_GetVoicePath(const CString& p_Name) {
    const char* world = CurrentWorldDirectory("des voix");
    // The audio language directory sits before the world directory, e.g.
    // "loc\voix\<langue>hoggar\<name>" for world 1.
    return world ? CString("loc\\") + "voix\\" + KelConfig_LangueDir + world + p_Name : CString();
}

CString KelFile_GetSpwPath(const CString& p_Name) {
    const char* world = CurrentWorldDirectory("des spw");
    return world ? CString("spw\\") + SpwResDirectory() + world + p_Name : CString();
}

CString KelFile_GetHnmPath(const CString& p_Name) {
    // The introduction movie is started in world 0.
    if (Interp_CurrentWorld == 0) return "hnm\\" + p_Name;
    const char* world = CurrentWorldDirectory("des hnm");
    // Worlds 1 to 5 take the resolution directory; world 0 returned above without one.
    return world ? CString("hnm\\") + HnmResDirectory() + world + p_Name : CString();
}

CString KelFile_GetLocHnmPath(const CString& p_Name) {
    const char* world = CurrentWorldDirectory("des hnm");
    // The movie resolution comes before the language directory here, unlike the voice path, which
    // has no resolution level.
    return world ? CString("loc\\") + "hnm\\" + HnmResDirectory() + KelConfig_LangueDir + world + p_Name
                 : CString();
}

CString KelFile_GetHnmDialPath(const CString& p_Name) {
    const char* world = CurrentWorldDirectory("des hnm de dialogue");
    return world ? CString("hnmdial\\") + HnmResDirectory() + world + p_Name : CString();
}

CString KelFile_GetHnmTrajPath(const CString& p_Name) {
    const char* world = CurrentWorldDirectory("des hnm de trajectoire");
    return world ? CString("hnmtraj\\") + HnmResDirectory() + world + p_Name : CString();
}

CString KelFile_GetSpfPath(const CString& p_Name) {
    const char* world = CurrentWorldDirectory("des spf");
    return world ? CString("spf\\") + SpfResDirectory() + world + p_Name : CString();
}

KelFileHandle KelFile_Open(const CString& p_Name, std::int32_t p_Mode) {
    // Receives the full path of the place that opened, which is what the open-file table records.
    CString path;
    std::unique_ptr<platform::FileStream> stream = OpenInEitherPlace(p_Name, p_Mode, path);
    if (!stream) return nullptr;
    // Ownership passes to the returned handle; only KelFile_Close deletes it.
    auto* file = new KelFileStream{std::move(stream)};
    // Recorded after the stream opened, so every live handle from this function has a path for
    // error reports and the quit report.
    OpenFiles()[Key(file)] = path;
    return file;
}

CString KelFile_FindPath(const CString& p_Name, std::int32_t p_Mode) {
    CString path;
    // The stream is opened only to test the mode and is closed again as the temporary is
    // destroyed.
    return OpenInEitherPlace(p_Name, p_Mode, path) ? path : CString();
}

void KelFile_Read(KelFileHandle p_File, void* p_Buffer, std::int32_t p_Size) {
    // Checks are ordered so the reason given is the first that holds: a null handle is reported
    // even when the buffer is also null.
    if (!p_File || !p_Buffer || p_Size <= 0) {
        KelError_FatalText(6, "%s : lecture de %d octets impossible (%s)", FileName(p_File).c_str(), p_Size,
                           !p_File     ? "fichier non ouvert"
                           : !p_Buffer ? "pas de mémoire"
                                       : "taille nulle ou négative");
        // Reached only when the fatal report returns, as with a quit function a test has installed
        // or while another report is being handled.
        return;
    }
    // Reads at most p_Size bytes; a file shorter than that leaves the rest of the buffer as it
    // was.
    p_File->stream->read(static_cast<char*>(p_Buffer), p_Size);
    // A short read leaves the stream usable for the next seek or read.
    p_File->stream->clear();
}

void KelFile_Write(KelFileHandle p_File, const void* p_Buffer, std::int32_t p_Size) {
    // Unlike reading, a size of 0 passes the check and then writes nothing.
    if (!p_File || !p_Buffer || p_Size < 0) {
        KelError_FatalText(7, "%s : écriture de %d octets impossible (%s)", FileName(p_File).c_str(), p_Size,
                           !p_File     ? "fichier non ouvert"
                           : !p_Buffer ? "pas de données"
                                       : "taille négative");
        return;
    }
    if (p_Size == 0) return;
    p_File->stream->write(static_cast<const char*>(p_Buffer), p_Size);
    // Clears a failed write's flags the same way, so later seeks still work.
    p_File->stream->clear();
}

void KelFile_Close(KelFileHandle* p_File) {
    // Both a null pointer and a pointer to null are accepted, so closing twice is harmless.
    if (!p_File || !*p_File) return;
    // The entry is removed before the delete, while the address is still that of this handle.
    OpenFiles().erase(Key(*p_File));
    delete *p_File;
    *p_File = nullptr;
}

std::int32_t KelFile_GetSize(KelFileHandle p_File) {
    if (!p_File) return 0;
    std::iostream& stream = *p_File->stream;
    // The current read position is saved and restored, so asking the size does not move the read.
    const std::streampos position = stream.tellg();
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(position);
    // Clears any flag the seeks set, so a later read or seek is not refused.
    stream.clear();
    return ClampedSize(size);
}

std::int64_t KelFile_GetFullSize(KelFileHandle p_File) {
    // Unlike KelFile_GetSize, nothing is clamped: a 5 GB file gives its full size.
    return p_File ? static_cast<std::int64_t>(p_File->stream->Size().value_or(0)) : 0;
}

CString KelFile_SizeFault(KelFileHandle p_File, platform::FileKind p_Kind) {
    // The path comes from the open-file table, so the message names the place that actually
    // opened.
    return p_File ? SizeFaultAt(KelFile_GetOpenFileName(p_File), *p_File->stream, p_Kind) : CString();
}

CString KelFile_ReadRest(KelFileHandle p_File, platform::FileKind p_Kind, const KelFile_Place& p_Place,
                         std::size_t& p_Read, KelFile_ReadEnd* p_End) {
    // Zeroed first, so every return path reports 0 bytes unless the read succeeds.
    p_Read = 0;
    if (!p_File) {
        if (p_End) *p_End = KelFile_ReadEnd::Failed;
        return FileName(p_File);
    }
    platform::FileStream& stream = *p_File->stream;
    // The platform reader takes the size from the stream, refuses a file past the kind's bound,
    // asks p_Place for a block and reads into it.
    const std::string problem = platform::ReadRest(stream, p_Kind, p_Place, p_Read);
    // A failure is told apart afterwards: if the size alone breaks the bound it is TooLarge,
    // otherwise the allocation or the read itself failed.
    if (p_End)
        *p_End = problem.empty() ? KelFile_ReadEnd::Read
                 : !platform::SizeProblem(stream.Size().value_or(0), p_Kind).empty()
                     ? KelFile_ReadEnd::TooLarge
                     : KelFile_ReadEnd::Failed;
    return problem.empty() ? CString() : FileName(p_File) + " : " + problem.c_str();
}

CString KelFile_ReadRest(KelFileHandle p_File, platform::FileKind p_Kind, std::string& p_Bytes,
                         KelFile_ReadEnd* p_End) {
    std::size_t read = 0;
    const CString problem = KelFile_ReadRest(p_File, p_Kind, Resizing(p_Bytes), read, p_End);
    // On any failure the container is emptied, so callers never see part of a file.
    p_Bytes.resize(problem.IsEmpty() ? read : 0);
    return problem;
}

CString KelFile_ReadRest(KelFileHandle p_File, platform::FileKind p_Kind, std::vector<std::uint8_t>& p_Bytes,
                         KelFile_ReadEnd* p_End) {
    std::size_t read = 0;
    const CString problem = KelFile_ReadRest(p_File, p_Kind, Resizing(p_Bytes), read, p_End);
    p_Bytes.resize(problem.IsEmpty() ? read : 0);
    return problem;
}

CString KelFile_ReadWhole(const CString& p_Name, platform::FileKind p_Kind, const KelFile_Place& p_Place,
                          std::size_t& p_Read, KelFile_ReadEnd* p_End) {
    p_Read = 0;
    // Mode 1, read only; the lookup is the same two-place one as for any open.
    KelFileHandle file = KelFile_Open(p_Name, 1);
    if (!file) {
        bool missing = false;
        // The file opens nowhere, so the reason is asked again, from the first place, to tell an
        // absent file from one that does not open.
        const CString problem = KelFile_LoadProblem(p_Name, &missing);
        if (p_End) *p_End = missing ? KelFile_ReadEnd::Missing : KelFile_ReadEnd::NotOpened;
        return problem;
    }
    // Closes the file when the read returns, also when a fatal error unwinds through it.
    const CloseOnExit closing(file);
    return KelFile_ReadRest(file, p_Kind, p_Place, p_Read, p_End);
}

CString KelFile_ReadWhole(const CString& p_Name, platform::FileKind p_Kind, std::string& p_Bytes,
                          KelFile_ReadEnd* p_End) {
    std::size_t read = 0;
    const CString problem = KelFile_ReadWhole(p_Name, p_Kind, Resizing(p_Bytes), read, p_End);
    p_Bytes.resize(problem.IsEmpty() ? read : 0);
    return problem;
}

CString KelFile_ReadWhole(const CString& p_Name, platform::FileKind p_Kind,
                          std::vector<std::uint8_t>& p_Bytes, KelFile_ReadEnd* p_End) {
    std::size_t read = 0;
    const CString problem = KelFile_ReadWhole(p_Name, p_Kind, Resizing(p_Bytes), read, p_End);
    p_Bytes.resize(problem.IsEmpty() ? read : 0);
    return problem;
}

std::int32_t KelFile_Seek(KelFileHandle p_File, std::int32_t p_Offset, std::int32_t p_Origin) {
    if (!p_File) return -1;
    // Any origin other than 1 or 2 is taken as the start.
    const std::ios::seekdir direction = p_Origin == 1   ? std::ios::cur
                                        : p_Origin == 2 ? std::ios::end
                                                        : std::ios::beg;
    std::iostream& stream = *p_File->stream;
    // A read that hit the end set eof; clearing first lets the seek take effect.
    stream.clear();
    stream.seekg(p_Offset, direction);
    // A failed seek gives -1 here, which is what the caller gets back.
    const std::streamoff position = stream.tellg();
    // The write position is moved to the same place, so a write after a seek lands where the read
    // would have.
    if (position >= 0) stream.seekp(position);
    stream.clear();
    // Positions past INT32_MAX do not fit the returned 32-bit value.
    return static_cast<std::int32_t>(position);
}

bool KelFile_LoadFile(const CString& p_Name, void* p_Buffer, std::int32_t p_Size) {
    KelFileHandle file = KelFile_Open(p_Name, 1);
    if (!file) return false;
    const CloseOnExit closing(file);
    // A file shorter than p_Size still returns true; bad arguments end in fatal error 6 instead.
    KelFile_Read(file, p_Buffer, p_Size);
    KelFile_Close(&file);
    return true;
}

bool KelFile_SaveFile(const CString& p_Name, const void* p_Buffer, std::int32_t p_Size) {
    // Mode 2 creates the file or empties an existing one before the write.
    KelFileHandle file = KelFile_Open(p_Name, 2);
    if (!file) return false;
    const CloseOnExit closing(file);
    KelFile_Write(file, p_Buffer, p_Size);
    KelFile_Close(&file);
    return true;
}

bool KelFile_LoadTextFile(const CString& p_Name, CString& p_Text, platform::FileKind p_Kind,
                          CString* p_Problem) {
    CString problem;
    std::string bytes;
    KelFileHandle file = KelFile_Open(p_Name, 1);
    if (!file) {
        // What stands there and is no file is named with its kind; an absent file is just absent.
        bool missing = false;
        // The reason is asked for only to be logged; a missing file is logged without a cause.
        problem = KelFile_LoadProblem(p_Name, &missing);
        const CString fault = missing ? CString() : problem;
        KelError_Log("KelFile_LoadTextFile() : impossible d'ouvrir le fichier %s%s%s%s.", p_Name.c_str(),
                     fault.IsEmpty() ? "" : " (", fault.c_str(), fault.IsEmpty() ? "" : ")");
    } else {
        const CloseOnExit closing(file);
        problem = KelFile_ReadRest(file, p_Kind, bytes);
        if (!problem.IsEmpty()) {
            KelError_Log("KelFile_LoadTextFile() : fichier refusé, %s.", problem.c_str());
        } else if (bytes.empty()) {
            p_Text = "";
            // Worded as KelFile_LoadProblem words it, so callers get one form for an empty file
            // whichever way it was found.
            problem = KelFile_GetOpenFileName(file) + " : empty";
        }
    }
    if (p_Problem) *p_Problem = problem;
    if (!problem.IsEmpty()) return false;
    // Built from the C string, so the text stops at the first zero byte of the file.
    p_Text = CString(bytes.c_str());
    return true;
}

CString KelFile_LoadProblem(const CString& p_Name, bool* p_Missing) {
    if (p_Missing) *p_Missing = false;
    CString path;
    // Opened in the same order as KelFile_Open, so the path reported is the place that would be
    // used.
    if (const std::unique_ptr<platform::FileStream> stream = OpenInEitherPlace(p_Name, 1, path)) {
        stream->seekg(0, std::ios::end);
        // A failed tellg (-1) is also reported as empty.
        return stream->tellg() > 0 ? CString() : path + " : empty";
    }
    // Only the first place is asked why it failed; the disc place is not examined.
    const std::string problem = platform::FileReadProblem(FirstPlace(p_Name).c_str(), p_Missing);
    return FirstPlace(p_Name) + " : " + (problem.empty() ? "cannot be read" : problem.c_str());
}

CString KelFile_TextFault(const CString& p_Name, platform::FileKind p_Kind) {
    std::string bytes;
    // A file that does not open or is too large gives "", since its load already reports that.
    return KelFile_ReadWhole(p_Name, p_Kind, bytes).IsEmpty() ? KelFile_TextFaultOf(bytes) : CString();
}

CString KelFile_TextFaultOf(std::string_view p_Bytes) {
    if (p_Bytes.empty()) return "empty";
    for (std::size_t at = 0; at < p_Bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(p_Bytes[at]);
        // Tab, CR and LF pass; bytes 0x80 and above also pass. For "ab" followed by byte 1 the
        // result is "not text: byte 0x01 at offset 2".
        if ((byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F) {
            char where[64];
            std::snprintf(where, sizeof where, "not text: byte 0x%02X at offset %zu", byte, at);
            return where;
        }
    }
    return "";
}

std::vector<std::pair<int, CString>> KelFile_NumberedLines(const CString& p_Text) {
    std::vector<std::pair<int, CString>> lines;
    CLineCursor cursor(std::string_view(p_Text.c_str(), static_cast<std::size_t>(p_Text.Length())),
                       CLineCursor::Ends::LoneCr);
    for (std::string_view line; cursor.Next(line);)
        lines.emplace_back(static_cast<int>(cursor.LineNumber()), CString(std::string(line)));
    return lines;
}

bool KelFile_LoadTgaFile(const CString& p_Name, CMemorySurface& p_Surface, CPixelFormat p_Format) {
    KelFileHandle file = KelFile_Open(p_Name, 1);
    if (!file) return false;
    const CloseOnExit closing(file);
    // Released before any check, so every false return leaves the surface empty.
    p_Surface.Release();
    // The size bound is checked from the descriptor before a single byte is decoded.
    if (const CString fault = KelFile_SizeFault(file, platform::FileKind::Image); !fault.IsEmpty()) {
        KelError_Log("KelFile_LoadTgaFile() : la TGA est refusée, %s.", fault.c_str());
        KelFile_Close(&file);
        return false;
    }
    CTgaHeader header;
    if (!TgaReadHeader(*file->stream, header)) {
        KelError_Log("KelFile_LoadTgaFile() : la TGA %s est illisible.", p_Name.c_str());
        KelFile_Close(&file);
        return false;
    }
    CPixelFormat format;
    TgaGetPixelFormat(header, format);
    // Only direct-colour pictures are converted; a palette would need a palette-aware blit.
    if (format.m_Flags & PixelFlag::Paletted) {
        KelError_Log("KelFile_LoadTgaFile() : la TGA %s est au format paletté.", p_Name.c_str());
        KelFile_Close(&file);
        return false;
    }
    // What a short file cannot fill is refused before the image is allocated.
    const std::streamoff at = file->stream->tellg();
    // Bytes left after the header, counting 0 when the position is unknown or past the end.
    const std::streamoff left = at < 0 ? 0 : std::max<std::streamoff>(KelFile_GetSize(file) - at, 0);
    // E.g. a 100x100 picture whose least pixel data is larger than the bytes left is refused here,
    // before either surface is allocated.
    if (static_cast<std::uint64_t>(left) < TgaLeastPixelDataBytes(header)) {
        KelError_Log("KelFile_LoadTgaFile() : la TGA %s est incomplete.", p_Name.c_str());
        KelFile_Close(&file);
        return false;
    }
    // The picture is first decoded in its own pixel format, then converted into p_Format by the
    // blit below.
    CMemorySurface image(header.m_Width, header.m_Height, format, 0, 1);
    p_Surface.Create(header.m_Width, header.m_Height, p_Format, 0, 1);
    bool complete;
    {
        // The write lock is held only while pixels are decoded and released at the brace, before
        // the blit reads the image.
        CSoftwareLock lock(image, CBitmap::WriteLock);
        complete = TgaReadPixels(*file->stream, header, image);
    }
    // Closed before the blit, since the conversion needs no more of the file.
    KelFile_Close(&file);
    // A damaged or short file is refused rather than shown with missing pixels.
    if (!complete) {
        KelError_Log("KelFile_LoadTgaFile() : la TGA %s est incomplete.", p_Name.c_str());
        p_Surface.Release();
        return false;
    }
    // Converts from the file's pixel format into the caller's, which share the same size.
    Blit(p_Surface, image);
    return true;
}

std::int32_t KelFile_GetSizeByName(const CString& p_Name) {
    CString path;
    std::unique_ptr<platform::FileStream> stream = OpenInEitherPlace(p_Name, 1, path);
    if (!stream) return 0;
    // A size that cannot be had gives 0; a larger one is capped, e.g. 3 GB becomes INT32_MAX.
    return static_cast<std::int32_t>(std::min<std::uint64_t>(stream->Size().value_or(0), INT32_MAX));
}

bool KelFile_Exists(const CString& p_Name) {
    CString path;
    // The stream is opened and closed at once; only whether it opened is kept.
    return OpenInEitherPlace(p_Name, 1, path) != nullptr;
}

CString KelFile_ReadFault(const CString& p_Name) {
    // An empty name names no file: it is absent, not the data folder that its path leads to.
    if (p_Name.IsEmpty() || KelFile_Exists(p_Name)) return "";
    bool missing = true;
    // Starts as true so that a report which cannot tell counts as absent and gives "".
    const CString problem = KelFile_LoadProblem(p_Name, &missing);
    return missing ? CString() : problem;
}

bool KelFile_ExistsAbsolute(const CString& p_Path) {
    // Bypasses both places and the open-file table: the path is opened exactly as given.
    return platform::OpenFile(p_Path.c_str(), OpenMode(1)) != nullptr;
}

CString KelFile_GetOpenFileName(KelFileHandle p_File) {
    if (!p_File) return "";
    auto entry = OpenFiles().find(Key(p_File));
    // A handle closed already, or one the table never held, gives "".
    return entry == OpenFiles().end() ? CString() : entry->second;
}

CString KelFile_GetFullPath(const CString& p_Name) {
    return KelFile_FindPath(p_Name, 1);
}

bool KelFile_Delete(const CString& p_Name) {
    // The first place is tried before the disc place, so the hard-disk copy goes first and a disc
    // copy is left alone.
    for (const CString& path : {FirstPlace(p_Name), SecondPlace(p_Name)})
        if (platform::DeleteFile(path.c_str())) return true;
    return false;
}

void KelFile_MainClose() {
    KelDebug_Log("KelFile_MainClose(): -----------------------------------------------");
    // Any entry still here belongs to a handle never passed to KelFile_Close.
    KelDebug_Log("Nombre de fichiers non fermés : %d", static_cast<int>(OpenFiles().size()));
    // Handles are 64-bit addresses here: printed whole.
    for (const auto& [handle, path] : OpenFiles())
        KelDebug_Log("%llX : %s", static_cast<unsigned long long>(handle), path.c_str());
    KelDebug_Log("--------------------------------------------------------------------");
}

void KelCdPath_FindCdDrives() {
    KelCdPath_DriveCount = 0;
    // Every letter a to z is asked; CD-ROM roots after the tenth are not kept.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string root = std::string(1, letter) + ":\\";
        if (platform::GetDriveType(root) == platform::DriveType::CdRom &&
            KelCdPath_DriveCount < KelCdPath_MaxDrives)
            KelCdPath_Drives[KelCdPath_DriveCount++] = CString(root);
    }
}

CString KelCdPath_FindFileOnCd(const CString& p_Path) {
    // Drives are tried in letter order, so the lowest letter holding the file wins.
    for (std::int32_t i = 0; i < KelCdPath_DriveCount; ++i)
        if (KelFile_ExistsAbsolute(KelCdPath_Drives[i] + p_Path)) return KelCdPath_Drives[i];
    return "";
}

CString KelCdPath_GetDataRoot() {
    return KelFile_DataRoot;
}

void KelFile_ResetState() {
    // Returns the disc root, drive list and open-file table to their start-up state; clearing the
    // table forgets its entries and deletes none of the handles.
    KelFile_DiscRoot = CString();
    for (CString& drive : KelCdPath_Drives)
        drive = CString();
    KelCdPath_DriveCount = 0;
    OpenFiles().clear();
}

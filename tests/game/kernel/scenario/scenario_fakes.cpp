// The fakes behind scenario_fakes.h, with the signatures of the real services.
#include "tests/game/kernel/scenario/scenario_fakes.h"

#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/log.h"
#include "game/kernel/memory.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The open file behind a KelFileHandle: its own copy of the stored bytes and how far reading has
// got.
struct KelFileStream {
    std::string bytes;
    std::size_t position = 0;
};

// Peer state used by the code under test; Reset sets both back to 0.
std::uint8_t Interp_InterruptBusy = 0;
std::int32_t KelNav_Recalage = 0;

namespace scenario_fakes {

namespace {

// vsnprintf cuts messages longer than the buffer's 4095 characters.
std::string Format(const char* p_Format, va_list p_Args) {
    char text[4096];
    std::vsnprintf(text, sizeof text, p_Format, p_Args);
    return text;
}

} // namespace

// One Fakes for the whole process, built on first use and shared by every fake below.
Fakes& Get() {
    static Fakes fakes;
    return fakes;
}

void Reset() {
    // A fresh Fakes clears the files, log, commands, runner, inventory, block counts and return
    // flag at once.
    Get() = Fakes{};
    Interp_InterruptBusy = 0;
    KelNav_Recalage = 0;
    KelSpw_Tab = KelSpw_Table{};
}

bool Fakes::Logged(const std::string& p_Fragment) const {
    for (const std::string& line : log)
        if (line.find(p_Fragment) != std::string::npos) return true;
    return false;
}

// Only CR ends a line here. On "A\nB\rC" it returns the position of C, and at a zero byte it
// returns that byte.
const char* AfterLine(const char* p_Position) {
    while (*p_Position != 0 && *p_Position != '\r')
        ++p_Position;
    return *p_Position == '\r' ? p_Position + 1 : p_Position;
}

std::string LineAt(const char* p_Position) {
    std::string line;
    while (*p_Position != 0 && *p_Position != '\r' && *p_Position != '\n')
        line += *p_Position++;
    return line;
}

} // namespace scenario_fakes

using scenario_fakes::Get;

void KelDebug_Log(const char* p_Format, ...) {
    va_list args;
    va_start(args, p_Format);
    Get().log.push_back(scenario_fakes::Format(p_Format, args));
    va_end(args);
}

void KelError_Log(const char* p_Format, ...) {
    va_list args;
    va_start(args, p_Format);
    Get().log.push_back("<<< erreur : " + scenario_fakes::Format(p_Format, args) + " >>>");
    va_end(args);
}

// The quit prefix has a blank before its colon and the fatal prefix has none, so the two can be
// told apart in the log. Both throw only while returnAfterFatal is false.
void KelError_Quit(const char* p_Format, ...) {
    va_list args;
    va_start(args, p_Format);
    const std::string message = scenario_fakes::Format(p_Format, args);
    va_end(args);
    Get().log.push_back("<<< ERREUR : " + message + " >>>");
    if (!Get().returnAfterFatal) throw scenario_fakes::GameEnded(false, message);
}

void KelError_Fatal(const char* p_Format, ...) {
    va_list args;
    va_start(args, p_Format);
    const std::string message = scenario_fakes::Format(p_Format, args);
    va_end(args);
    Get().log.push_back("<<< ERREUR: " + message + " >>>");
    if (!Get().returnAfterFatal) throw scenario_fakes::GameEnded(true, message);
}

CString KelError_GetErrorText(int p_Code) {
    return CString(("error " + std::to_string(p_Code)).c_str());
}

void* KelMemory_Alloc(std::size_t p_Size, const char* p_Tag) {
    ++Get().blocks[p_Tag];
    // Counts the block under its tag. A zero size still asks for one byte.
    return std::malloc(p_Size != 0 ? p_Size : 1);
}

void KelMemory_Free(void* p_Block, const char* p_Tag) {
    --Get().blocks[p_Tag];
    std::free(p_Block);
}

CString KelFile_GetScenarPath(const CString& p_Name) {
    return "scenar\\" + p_Name;
}

KelFileHandle KelFile_Open(const CString& p_Name, std::int32_t) {
    auto found = Get().files.find(p_Name.c_str());
    // Each open copies the stored bytes into a new stream; an unknown path gives null.
    return found != Get().files.end() ? new KelFileStream{found->second} : nullptr;
}

std::int32_t KelFile_GetSize(KelFileHandle p_File) {
    return static_cast<std::int32_t>(p_File->bytes.size());
}

void KelFile_Read(KelFileHandle p_File, void* p_Buffer, std::int32_t p_Size) {
    // Copies at most the bytes left, so a request past the end leaves the rest of the buffer
    // untouched.
    const std::size_t count =
        std::min<std::size_t>(std::size_t(p_Size), p_File->bytes.size() - p_File->position);
    std::memcpy(p_Buffer, p_File->bytes.data() + p_File->position, count);
    p_File->position += count;
}

void KelFile_Close(KelFileHandle* p_File) {
    delete *p_File;
    *p_File = nullptr;
}

const char* SetVariables(const char* p_Position) {
    // A test's runner replaces the default, which records the line and moves past its CR.
    if (Get().runCommand) return Get().runCommand(p_Position);
    Get().commands.push_back(scenario_fakes::LineAt(p_Position));
    return scenario_fakes::AfterLine(p_Position);
}

bool KelInventaire_HasObjet(std::int32_t p_ObjetId) {
    return Get().inventory.count(p_ObjetId) != 0;
}

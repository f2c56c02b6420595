// Error reports: logged, framed, boxed, and the quit path.
#include "game/error.h"

#include "framework/debugstream.h"
#include "game/file.h"
#include "game/log.h"
#include "game/pending.h"
#include "platform/message_box.h"
#include "platform/window.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Every message is formatted into a stack buffer of this size; vsnprintf cuts longer text and
// always ends it with a zero.
constexpr std::size_t ErrorBufferSize = 20480;
constexpr const char* StarLine = "*********************************************************";

// busy is set by the first Quit or Fatal and makes every later one return at once, so an error
// raised while reporting or quitting is not reported again; only KelError_Reset clears it. quit,
// when set, replaces KelMain_Quit.
struct ErrorState {
    bool busy = false;
    KelError_QuitFunction quit = nullptr;
};
ErrorState Errors;

void Format(char (&p_Buffer)[ErrorBufferSize], const char* p_Format, va_list p_Args) {
    std::vsnprintf(p_Buffer, sizeof p_Buffer, p_Format, p_Args);
}

void StarLines() {
    KelDebug_Log("%s", StarLine);
    KelDebug_Log("%s", StarLine);
}

// With a quit function installed, such as the fuzz programs' throwing one, control can leave here
// by exception; without one KelMain_Quit runs.
void QuitGame() {
    if (Errors.quit)
        Errors.quit();
    else
        KelMain_Quit();
}

} // namespace

void KelError_Log(const char* p_Format, ...) {
    char message[ErrorBufferSize];
    va_list args;
    va_start(args, p_Format);
    Format(message, p_Format, args);
    va_end(args);
    KelDebug_Log("<<< erreur : %s >>>", message);
}

void KelError_Quit(const char* p_Format, ...) {
    if (Errors.busy) return;
    Errors.busy = true;
    char message[ErrorBufferSize];
    va_list args;
    va_start(args, p_Format);
    Format(message, p_Format, args);
    va_end(args);
    KelDebug_Log("%s", "");
    StarLines();
    KelDebug_Log("<<< ERREUR : %s >>>", message);
    StarLines();
    KelDebug_Log("%s", "");
    DebugOut << "ERREUR: " << message << '\n';
    DebugOut.flush();
    KelDebug_SetErrorFlag();
    QuitGame();
}

void KelError_Fatal(const char* p_Format, ...) {
    if (Errors.busy) return;
    Errors.busy = true;
    char message[ErrorBufferSize];
    va_list args;
    va_start(args, p_Format);
    Format(message, p_Format, args);
    va_end(args);
    StarLines();
    KelDebug_Log("<<< ERREUR: %s >>>", message);
    StarLines();
    KelDebug_SetErrorFlag();
    platform::ShowSystemCursor(true);
    // The box is shown again until it returns Ok, so the quit waits for the user's
    // acknowledgement.
    while (platform::ShowMessageBox(message, "Kelmora3 - Error", platform::MessageBoxIcon::Error) !=
           platform::MessageBoxResult::Ok) {
    }
    platform::ShowSystemCursor(false);
    QuitGame();
}

CString KelError_GetErrorText(int p_Code) {
    CString text;
    // Errors.txt is read again on every call; a missing or empty file gives Unknown Error.
    KelFile_LoadTextFile(KelFile_GetTextPath("Errors.txt"), text);
    if (text.IsEmpty()) return "Unknown Error";
    while (!text.EndOfText()) {
        CString line = text.ReadLine();
        // Blank lines and lines starting with // are skipped; every other line must start with
        // #NEW, then the code, then the message as the rest of the line, and the first line whose
        // code matches wins.
        if (line.IsEmpty() || std::strncmp(line.c_str(), "//", 2) == 0) continue;
        CString marker;
        line >> marker;
        // Any other first word throws, which ends the search instead of returning Unknown Error.
        if (std::strncmp(marker.c_str(), "#NEW", 4) != 0)
            throw std::runtime_error("Kel_Hnm_LoadUnderTitleFile() : lecture code #NEW non trouve");
        int code = 0;
        line >> code;
        CString message = line.ReadLine();
        if (code == p_Code) return message;
    }
    return "Unknown Error";
}

void KelError_SetQuitFunction(KelError_QuitFunction p_Function) {
    Errors.quit = p_Function;
}

bool KelError_IsBusy() {
    return Errors.busy;
}

void KelError_Reset() {
    Errors.busy = false;
}

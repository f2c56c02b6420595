// Error reports: logged, framed, boxed, and the quit path.
#include "game/kernel/error.h"
#include "game/kernel/kernel_testing.h"

#include "framework/app.h"
#include "framework/debugstream.h"
#include "game/kernel/config.h"
#include "game/kernel/file.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/window.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>

namespace {

constexpr std::size_t ErrorBufferSize = 20480;
constexpr const char* StarLine = "*********************************************************";

struct ErrorState {
    bool busy = false;
    KelError_QuitFunction quit = nullptr;
    // The bad lines of Errors.txt already reported ("path:line"), each reported once.
    std::set<std::string> badLines;
};
ErrorState Errors;

void Format(char (&p_Buffer)[ErrorBufferSize], const char* p_Format, va_list p_Args) {
    std::vsnprintf(p_Buffer, sizeof p_Buffer, p_Format, p_Args);
}

void StarLines() {
    KelDebug_Log("%s", StarLine);
    KelDebug_Log("%s", StarLine);
}

// The quit path of an error report: the shut-down, then an exit code that says the game failed.
void QuitGame() {
    if (Errors.quit)
        Errors.quit();
    else
        AppExit(KelError_ExitCode);
}

// Errors.txt of the subtitle language. The configuration is read, and may fail, before the
// language is taken from the registry: until then the language the registry names is used.
CString ErrorsFilePath() {
    if (!KelConfig_SousTitreDir.IsEmpty()) return KelFile_GetTextPath("Errors.txt");
    const std::optional<std::string> language = platform::RegistryReadValue(KelMain_RegistryKey, "Language");
    // The start-up takes no longer value either; a word with a path in it is no language.
    if (!language || language->empty() || language->size() >= 8 ||
        language->find_first_of("\\/.:") != std::string::npos)
        return CString();
    return CString("loc\\text\\") + language->c_str() + "\\Errors.txt";
}

bool FindErrorText(int p_Code, CString& p_Text) {
    const CString path = ErrorsFilePath();
    CString text;
    if (path.IsEmpty() || !KelFile_LoadTextFile(path, text, platform::FileKind::TextTable)) return false;
    for (auto& [number, line] : KelFile_NumberedLines(text)) {
        CString content = line.ReadLine();
        if (content.IsEmpty() || std::strncmp(content.c_str(), "//", 2) == 0) continue;
        CString marker;
        content >> marker;
        if (std::strncmp(marker.c_str(), "#NEW", 4) != 0) {
            // Looked up while a fatal error is being reported: the line is skipped, so that the
            // error still reaches the player.
            if (Errors.badLines.insert(std::string(path.c_str()) + ":" + std::to_string(number)).second)
                KelError_Log("KelError_GetErrorText() : %s ligne %d : lecture code #NEW non trouve",
                             path.c_str(), number);
            continue;
        }
        int code = 0;
        content >> code;
        if (code == p_Code) {
            p_Text = content.ReadLine();
            return true;
        }
    }
    return false;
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

namespace {

// The log's banner around an error shown to the player, with where the scenario command at fault
// stands when there is one.
void LogErrorBanner(const char* p_Message, const std::string& p_Place = std::string()) {
    StarLines();
    KelDebug_Log("<<< ERREUR: %s >>>", p_Message);
    if (!p_Place.empty()) KelDebug_Log("<<< %s >>>", p_Place.c_str());
    StarLines();
}

// A report that ends the game during a scenario command also says where the command stands
// (the chapter file and its line, or the command the game ran): "" outside the commands.
std::string CommandPlace() {
    const CString place = Interp_RunningCommandPlace();
    return place.IsEmpty() ? std::string() : std::string("dans ") + place.c_str();
}

// The message, and on a line of its own where the command at fault stands.
std::string WithPlace(const char* p_Message, const std::string& p_Place) {
    return p_Place.empty() ? std::string(p_Message) : std::string(p_Message) + "\n" + p_Place;
}

// The game's error box, with the system cursor shown while it is up; only OK closes it.
void ShowErrorBox(const char* p_Message, platform::MessageBoxIcon p_Icon) {
    platform::ShowSystemCursor(true);
    while (platform::ShowMessageBox(p_Message, "Kelmora3 - Error", p_Icon) !=
           platform::MessageBoxResult::Ok) {
    }
    platform::ShowSystemCursor(false);
}

} // namespace

void KelError_Quit(const char* p_Format, ...) {
    if (Errors.busy) return;
    Errors.busy = true;
    char message[ErrorBufferSize];
    va_list args;
    va_start(args, p_Format);
    Format(message, p_Format, args);
    va_end(args);
    const std::string place = CommandPlace();
    KelDebug_Log("%s", "");
    StarLines();
    KelDebug_Log("<<< ERREUR : %s >>>", message);
    if (!place.empty()) KelDebug_Log("<<< %s >>>", place.c_str());
    StarLines();
    KelDebug_Log("%s", "");
    DebugOut << "ERREUR: " << message << '\n';
    if (!place.empty()) DebugOut << "    " << place << '\n';
    DebugOut.flush();
    KelDebug_SetErrorFlag();
    // The player is told why the game ends, as for a fatal error; the box also goes to the
    // error output.
    ShowErrorBox(WithPlace(message, place).c_str(), platform::MessageBoxIcon::Error);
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
    const std::string place = CommandPlace();
    LogErrorBanner(message, place);
    KelDebug_SetErrorFlag();
    ShowErrorBox(WithPlace(message, place).c_str(), platform::MessageBoxIcon::Error);
    QuitGame();
}

void KelError_FatalText(int p_Code, const char* p_Format, ...) {
    if (Errors.busy) return;
    char detail[ErrorBufferSize];
    va_list args;
    va_start(args, p_Format);
    Format(detail, p_Format, args);
    va_end(args);
    KelError_Fatal("%s (%s)", KelError_GetErrorText(p_Code).c_str(), detail);
}

void KelError_Warning(const char* p_Format, ...) {
    char message[ErrorBufferSize];
    va_list args;
    va_start(args, p_Format);
    Format(message, p_Format, args);
    va_end(args);
    LogErrorBanner(message);
    DebugOut << "ERREUR: " << message << '\n';
    DebugOut.flush();
    // The log that explains the box is archived at the quit, as a fatal error's: the next start
    // would otherwise write over it.
    KelDebug_SetErrorFlag();
    ShowErrorBox(message, platform::MessageBoxIcon::Warning);
}

CString KelError_GetErrorText(int p_Code) {
    return KelError_GetErrorTextOr(p_Code, "Unknown Error");
}

CString KelError_GetErrorTextOr(int p_Code, const CString& p_Fallback) {
    CString text;
    return FindErrorText(p_Code, text) ? text : p_Fallback;
}

void KelError_SetQuitFunction(KelError_QuitFunction p_Function) {
    Errors.quit = p_Function;
}

bool KelError_IsBusy() {
    return Errors.busy;
}

void KelError_Reset() {
    Errors.busy = false;
    Errors.badLines.clear();
}

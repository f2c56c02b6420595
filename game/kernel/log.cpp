// The game's log file and its archiving.
#include "game/kernel/log.h"
#include "game/kernel/kernel_testing.h"

#include "framework/bitmap.h"
#include "framework/clock.h"
#include "framework/debugstream.h"
#include "framework/draw2d.h"
#include "game/kernel/chapter.h"
#include "game/kernel/config.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/file.h"
#include "game/kernel/main.h"
#include "game/kernel/memory.h"
#include "game/kernel/variables.h"
#include "game/movie/cinema.h"
#include "game/scene3d/dial.h"
#include "game/warp/spwdraw.h"
#include "game/warp/warp.h"
#include "platform/file.h"
#include "platform/gdi_text.h"
#include "platform/local_time.h"
#include "platform/process.h"
#include "platform/session.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

std::uint8_t KelDebug_LogOn = 0;
std::int32_t KelDebug_InfoOn = 0;
std::int32_t KelDebug_SpwOutlineOn = 0;

namespace {

constexpr std::size_t LogBufferSize = 51200;

// Lives from KelDebug_OpenLog to the end of the process.
struct LogState {
    char path[256] = {};
    bool errorRaised = false;
    double lastInfoTime = 0.0; // the previous on-screen information, for its frame rate
};
LogState Log;

// The game's messages leave it in UTF-8, their data texts read in the code page of the subtitle
// language (the debug output, the boxes, this log): set for every program the kernel is part of.
const bool MessageCodePageSet = [] {
    platform::SetMessageCodePageSource([] { return KelConfig_SubtitleCodePage(); });
    return true;
}();

// A UTF-8 text cut to at most p_Bound bytes, before a character rather than inside one.
std::string CutAtCharacter(std::string p_Text, std::size_t p_Bound) {
    if (p_Text.size() <= p_Bound) return p_Text;
    std::size_t cut = p_Bound;
    while (cut > 0 && (static_cast<unsigned char>(p_Text[cut]) & 0xC0) == 0x80)
        --cut;
    p_Text.resize(cut);
    return p_Text;
}

void WriteLine(const std::string& line) {
    if (Log.path[0]) {
        KelFileHandle file = KelFile_Open(Log.path, 10);
        if (file) {
            KelFile_Write(file, line.data(), static_cast<std::int32_t>(line.size()));
            KelFile_Write(file, "\r\n", 2);
            KelFile_Close(&file);
        }
    }
    DebugOut << line << '\n';
    DebugOut.flush();
    platform::NoteLoggedLine(line); // a scripted run's waits look for it
}

// Copies the running log whole to a data-tree path through a synced temporary; the failure, also
// logged, or empty. A copy whose folder could not be synced is logged too, or, for a log about to
// go, handed back in p_Unsynced.
std::string CopyLogTo(const CString& p_Destination, std::string* p_Unsynced = nullptr) {
    // A running log gone or emptied under the game gives an empty copy; one too large for a log is
    // not copied, and stays.
    std::string text;
    KelFile_ReadEnd end = KelFile_ReadEnd::Read;
    const CString problem = KelFile_ReadWhole(Log.path, platform::FileKind::Log, text, &end);
    if (end == KelFile_ReadEnd::TooLarge || end == KelFile_ReadEnd::Failed) {
        KelDebug_Log("<<< erreur : KelDebug_CopyLog : copie du journal impossible (%s) >>>", problem.c_str());
        return problem.c_str();
    }
    // The copy replaces the old one whole, through a synced temporary: a full disk keeps the old.
    const CString destination = KelFile_DataRoot + p_Destination;
    std::string unsynced;
    const std::string failure = platform::ReplaceFile(destination.c_str(), text, nullptr, &unsynced);
    if (p_Unsynced)
        *p_Unsynced = unsynced;
    else if (!unsynced.empty())
        KelDebug_Log("<<< erreur : KelDebug_CopyLog : %s est écrite, mais son dossier n'a pas pu être "
                     "synchronisé (%s) >>>",
                     destination.c_str(), unsynced.c_str());
    if (!failure.empty())
        KelDebug_Log("<<< erreur : KelDebug_CopyLog : copie du journal impossible (%s) >>>", failure.c_str());
    return failure;
}

// Two decimal digits of a date or time field.
unsigned Two(int p_Value) {
    return static_cast<unsigned>(p_Value) % 100u;
}

} // namespace

void KelDebug_Log(const char* p_Format, ...) {
    if (!KelDebug_LogOn) return;
    va_list args;
    va_start(args, p_Format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, p_Format, args);
    va_end(args);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, p_Format, again);
    va_end(again);
    // Converted whole before the cut, so that the cut falls between two characters.
    WriteLine(CutAtCharacter(platform::MessageToUtf8(text), LogBufferSize - 1));
}

void KelDebug_GetDateTimeStamp(char (&p_Stamp)[12]) {
    const platform::LocalTime now = platform::CurrentLocalTime();
    std::snprintf(p_Stamp, sizeof p_Stamp, "%02u%02u_%02u%02u%02u", Two(now.month), Two(now.day),
                  Two(now.hour), Two(now.minute), Two(now.second));
}

void KelDebug_BuildLogName(char (&p_Path)[256], const char* p_Name, const char* p_Extension) {
    if (!KelDebug_LogOn) return;
    char stamp[12];
    KelDebug_GetDateTimeStamp(stamp);
    const CString name = KelFile_GetRootPath(CString("KeLog_") + p_Name + stamp + p_Extension);
    name.CopyTo(p_Path);
}

void KelDebug_OpenLog() {
    if (!KelDebug_LogOn) return;
    KelDebug_InfoOn = 0;
    KelDebug_SpwOutlineOn = 0;
    // Two copies started in the same second (a double click) each keep their own.
    const std::string extension = "_" + std::to_string(platform::ProcessId()) + ".log";
    KelDebug_BuildLogName(Log.path, "Crash", extension.c_str());
    KelFileHandle file = KelFile_Open(Log.path, 2);
    KelFile_Close(&file);
    const platform::LocalTime now = platform::CurrentLocalTime();
    char date[16];
    char time[16];
    std::snprintf(date, sizeof date, "%02u/%02u/%02u", Two(now.month), Two(now.day), Two(now.year));
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", Two(now.hour), Two(now.minute), Two(now.second));
    KelDebug_Log("****** Kelmora3.Log - %s - %s ****************", date, time);
    KelDebug_Log("%s", "");
    KelMemory_Count = 0;
}

void KelDebug_CloseLog() {
    if (!KelDebug_LogOn) return;
    char stamp[12];
    KelDebug_GetDateTimeStamp(stamp);
    KelDebug_Log("Quit at: %s", stamp);
    // The last log and the archives belong to the copy that runs: a second one keeps its own
    // log under its running name.
    if (!KelMain_IsOnlyCopy()) return;
    if (Log.errorRaised) {
        char archive[256];
        KelDebug_BuildLogName(archive, "ERR", ".log");
        KelDebug_CopyLog(archive);
    }
    const CString last = KelFile_GetRootPath("kelmora3.log");
    std::string unsynced;
    const std::string failure = CopyLogTo(last, &unsynced);
    if (failure.empty()) {
        KelFile_Delete(Log.path);
        // The running log is gone: what the copy could not say goes to the player.
        if (!unsynced.empty())
            std::fprintf(stderr,
                         "kelmora3: le journal est copié dans %s, mais son dossier n'a pas pu être "
                         "synchronisé (%s)\n",
                         platform::ResolvePath((KelFile_DataRoot + last).c_str()).c_str(), unsynced.c_str());
        return;
    }
    // Without its copy the running log stays, under its crash name: the player is told where.
    std::fprintf(stderr, "kelmora3: le journal n'a pas pu être copié (%s) ; il reste dans %s\n",
                 failure.c_str(), platform::ResolvePath((KelFile_DataRoot + Log.path).c_str()).c_str());
}

void KelDebug_SetErrorFlag() {
    if (KelDebug_LogOn) Log.errorRaised = true;
}

bool KelDebug_IsErrorRaised() {
    return Log.errorRaised;
}

const char* KelDebug_GetLogPath() {
    return Log.path;
}

bool KelDebug_CopyLog(const CString& p_Destination) {
    return KelDebug_LogOn && CopyLogTo(p_Destination).empty();
}

void KelDebug_LogVariables(const char* p_Label) {
    if (!KelDebug_LogOn) return;
    std::int32_t count = 0;
    DefName_GetSectionInfo(DefName_SectionVariables, nullptr, nullptr, &count);
    if (count == 0) {
        KelDebug_Log("KelDebug_LogVariables<%s> : nb variables=0", p_Label);
        return;
    }
    KelDebug_Log("---- Variables ----<%s>", p_Label);
    const std::int32_t limit = count < 300 ? count : 300;
    for (std::int32_t id = 0; id < limit; ++id) {
        if (Interp_Variables[id] != 0) {
            char name[32];
            DefName_GetNameFromId(name, DefName_SectionVariables, id);
            KelDebug_Log("%s=%d", name, Interp_Variables[id]);
        }
    }
    KelDebug_Log("---- Flags ----");
    for (std::int32_t flag = 0; flag < 2048; ++flag)
        if (Interp_Flags[flag] != 0) KelDebug_Log("flag%d=%d", flag, Interp_Flags[flag]);
}

void KelDebug_DisplayInfo(CBitmap& p_Surface) {
    if (!KelDebug_InfoOn) return;
    constexpr float Pi = 3.1415927f;
    auto ms = [](float p_Seconds) { return static_cast<int>(p_Seconds * 1000.0f); };
    debug_lines_printf("Screen = %d x %d", KelDisplay_GetWindowWidth(), KelDisplay_GetWindowHeight());
    debug_lines_printf("Wam: %s", KelWam_GetWamName().c_str());
    debug_lines_printf("Chapter: %d", Interp_Chapter);
    debug_lines_printf("Warp: %s", KelNav_GetVueName().c_str());
    debug_lines_printf("Issue : %d", KelNav_GetCentreZoneId());
    debug_lines_printf("Type Zone : %d", KelNav_GetCentreZoneKind());
    debug_lines_printf("Vue : %d", Interp_Var("VUE"));
    debug_lines_printf("Arrivee vue : %d", Interp_Var("ARRIVEEVUE"));
    float heading = 0.0f;
    float pitch = 0.0f;
    KelWarp_GetAngles(heading, pitch);
    debug_lines_printf("Angles : %.0f,%.0f", heading * 180.0f / Pi, pitch * 180.0f / Pi);
    const std::int32_t pointed = KelSpw_GetPointed();
    debug_lines_printf("Pointed Spw : %d", pointed);
    if (pointed != -1) debug_lines_printf("Spw Action : %d", KelSpw_GetAction(pointed));
    debug_lines_printf("inzone : %d", KelSpw_GetInZone());
    const double now = CWin32Clock::Now();
    const double elapsed = now - Log.lastInfoTime;
    Log.lastInfoTime = now;
    if (elapsed != 0.0) debug_lines_printf("fps = %.2f", 1.0 / elapsed);
    debug_lines_printf("flip = %d ms", ms(KelDisplay_GetFlipTime()));
    if (KelMain_GetLoop() == 5) {
        debug_lines_printf("%s", "");
        debug_lines_printf("frame : %d", KelDial_GetFrame());
        debug_lines_printf("warp  = %d ms", ms(KelDial_GetWarpTime()));
        debug_lines_printf("hnm   = %d ms", ms(KelDial_GetHnmTime()));
        debug_lines_printf("morph = %d ms", ms(KelDial_GetMorphTime()));
        debug_lines_printf("blits = %d ms", ms(KelDial_GetBlitTime()));
        debug_lines_printf("disp  = %d ms", ms(KelDial_GetDisplayTime()));
        debug_lines_printf("glob  = %d ms", ms(KelDial_GetFrameTime()));
        debug_lines_printf("%s", "");
        debug_lines_printf("---- Dialogue ----");
        debug_lines_printf("Dialogue:%d", KelDial_GetDialogue());
        debug_lines_printf("Replique:%d", KelDial_GetReplique());
        debug_lines_printf("APC:%s", KelDial_GetVoiceFile().c_str());
    } else if (KelMain_GetLoop() == 4) {
        debug_lines_printf("%s", "");
        debug_lines_printf("hnm   = %d ms", ms(KelHnm_GetDecodeTime()));
        debug_lines_printf("glob  = %d ms", ms(KelHnm_GetFrameTime()));
    }
    {
        CSoftwareLock lock(p_Surface, CBitmap::ReadLock | CBitmap::WriteLock);
        for (std::int32_t line = 0; line < 64; ++line) {
            const char* text = debug_lines_get(line);
            if (!text[0]) break;
            DrawString(p_Surface, CPixelPoint{5, 5 + 20 * line}, text, 0xFFFFFFFFu);
        }
    }
    debug_lines_clear();
}

void KelDebug_Reset() {
    Log = LogState();
    KelDebug_InfoOn = 0;
    KelDebug_SpwOutlineOn = 0;
}

// The configuration file: defaults, reader with its checks, writer with its exact lines.
#include "game/kernel/config.h"
#include "game/kernel/kernel_testing.h"

#include "framework/clock.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/log.h"
#include "platform/file.h"
#include "platform/gdi_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

std::int32_t KelConfig_ScreenWidth = 800;
std::int32_t KelConfig_ScreenHeight = 600;
CPixelFormat KelConfig_PixelFormat;
std::uint8_t KelConfig_FullScreen = 1;
CString KelConfig_Langue;
CString KelConfig_LangueDir;
CString KelConfig_SousTitre;
CString KelConfig_SousTitreDir;
CString KelConfig_Version;
std::int32_t KelConfig_Time[5] = {};
std::int32_t KelConfig_WarpRes = 512;
std::int32_t KelConfig_HnmSize[2] = {640, 480};
std::uint8_t KelConfig_Smooth = 1;
std::uint8_t KelConfig_Cursor = 1;
std::int32_t KelConfig_InvertMouseY = 0;
std::uint8_t KelConfig_SubTitleOn = 1;
std::uint8_t KelConfig_Humeur = 0;
std::uint8_t KelConfig_SuperCine = 0;
std::int32_t KelSound_GlobalVolume = 99;
std::int32_t KelSound_SfxVolume = 99;
std::int32_t KelSound_VoicesVolume = 99;
std::int32_t KelSound_MusicVolume = 50;
CString KelConfig_RegistryLangue;
std::int32_t KelConfig_TimeSlot = -1;

namespace {

// The play-time clock of the running slot.
struct PlayClock {
    double start = 0.0;
    double accumulated = 0.0;
    std::int32_t added = 0; // whole seconds already added to the slot's Time value
    bool writeFailureTold = false; // a failed write of the file was shown, none has worked since
};
PlayClock Clock;

std::int32_t PlayClockSeconds() {
    return static_cast<std::int32_t>(std::trunc(CWin32Clock::Now() - Clock.start + Clock.accumulated));
}

// What the reader is at, for the message of a bad value.
struct ReadPlace {
    CString file;
    CString key;
    // The configuration that is there but could not be read ("<path> : <cause>"), told once the
    // log is open; while it is set the writer keeps its hands off the player's file.
    CString fault;
    bool unwrittenTold = false; // the writer logged once that the settings are not written
};
ReadPlace Reading;

// Fatal error 8; it returns only while another report is being handled (the key then keeps
// its value). The file is read before the language is known, so Errors.txt may have no text
// yet: the message then names the file and the key.
void BadValue() {
    const CString own = Reading.file + ": bad value for " + Reading.key;
    KelError_Log("KelConfig_MainRead : %s", own.c_str());
    const CString text = KelError_GetErrorTextOr(8, own);
    // The numbered text says what kind of error it is; the player also needs to know where.
    if (text == own)
        KelError_Fatal("%s", own.c_str());
    else
        KelError_Fatal("%s\n%s", text.c_str(), own.c_str());
}

// A play time is a count of seconds that fits the file's field: a value outside 0..2147483647
// (an edit, or a file from a build that overflowed) is brought back into range, and logged.
std::int32_t ReadPlayTime(CString& p_Line) {
    CString word;
    p_Line >> word;
    const char* text = word.c_str();
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    const std::int32_t kept = static_cast<std::int32_t>(std::clamp<long long>(value, 0, INT32_MAX));
    if (kept != value || errno == ERANGE)
        KelError_Log("KelConfig_MainRead : %s: Time hors limites (%s), ramené à %d", Reading.file.c_str(), text,
                     kept);
    return kept;
}

void DeriveHnmSize() {
    if (KelConfig_WarpRes == 1024) {
        KelConfig_HnmSize[0] = 800;
        KelConfig_HnmSize[1] = 600;
    } else {
        KelConfig_HnmSize[0] = 640;
        KelConfig_HnmSize[1] = 480;
        if (KelConfig_WarpRes != 512) BadValue();
    }
}

template <class T> void ReadBool(CString& p_Line, T& p_Value) {
    CString word;
    p_Line >> word;
    if (word == "false" || word == "0")
        p_Value = 0;
    else if (word == "true" || word == "1")
        p_Value = 1;
    else
        BadValue();
}

std::int32_t ReadVolume(CString& p_Line) {
    int value = 0;
    p_Line >> value;
    return value < 0 ? 0 : value > 99 ? 99 : value;
}

void ReadPixelFormat(CString& p_Line) {
    static const struct {
        const char* word;
        PixelFormatId id;
    } formats[] = {{"x8r8g8b8", PixelFormatId(150)}, {"r8g8b8", PixelFormatId(148)},
                   {"r5g6b5", PixelFormatId(138)},   {"r5g5b5", PixelFormatId(136)},
                   {"32bits", PixelFormatId(150)},   {"16bits", PixelFormatId(138)}};
    CString word;
    p_Line >> word;
    for (const auto& format : formats) {
        if (word == format.word) {
            KelConfig_PixelFormat = CPixelFormat();
            KelConfig_PixelFormat.SetById(format.id);
            return;
        }
    }
    BadValue();
}

void ApplyLine(CString& p_Line) {
    CString key;
    p_Line >> key;
    Reading.key = key;
    if (key == "Time") {
        for (std::int32_t& value : KelConfig_Time) {
            errno = 0;
            value = ReadPlayTime(p_Line);
        }
        return;
    }
    p_Line.SkipToken(); // the "="
    if (key == "Resolution") {
        int width = 0;
        int height = 0;
        p_Line >> width >> height;
        if (!((width == 640 && height == 480) || (width == 800 && height == 600) ||
              (width == 1024 && height == 768))) {
            BadValue();
            return;
        }
        KelConfig_ScreenWidth = width;
        KelConfig_ScreenHeight = height;
    } else if (key == "PixelFormat") {
        ReadPixelFormat(p_Line);
    } else if (key == "FullScreen") {
        ReadBool(p_Line, KelConfig_FullScreen);
    } else if (key == "Langue") {
        p_Line >> KelConfig_Langue;
        KelConfig_LangueDir = KelConfig_Langue + "\\";
    } else if (key == "SousTitre") {
        p_Line >> KelConfig_SousTitre;
        KelConfig_SousTitreDir = KelConfig_SousTitre + "\\";
    } else if (key == "Version") {
        p_Line >> KelConfig_Version;
    } else if (key == "Install") {
        CString dropped;
        p_Line >> dropped;
    } else if (key == "WarpRes") {
        int value = 0;
        p_Line >> value;
        KelConfig_WarpRes = value;
        DeriveHnmSize();
    } else if (key == "Smooth") {
        ReadBool(p_Line, KelConfig_Smooth);
    } else if (key == "Cursor") {
        ReadBool(p_Line, KelConfig_Cursor);
    } else if (key == "InvertMouseY") {
        ReadBool(p_Line, KelConfig_InvertMouseY);
    } else if (key == "SubTitleOn") {
        ReadBool(p_Line, KelConfig_SubTitleOn);
    } else if (key == "GlobalVolume") {
        KelSound_GlobalVolume = ReadVolume(p_Line);
    } else if (key == "SFXVolume") {
        KelSound_SfxVolume = ReadVolume(p_Line);
    } else if (key == "VoicesVolume") {
        KelSound_VoicesVolume = ReadVolume(p_Line);
    } else if (key == "MusicVolume") {
        KelSound_MusicVolume = ReadVolume(p_Line);
    } else if (key == "LogFile") {
        ReadBool(p_Line, KelDebug_LogOn);
    } else if (key == "Humeur") {
        ReadBool(p_Line, KelConfig_Humeur);
    } else if (key == "SuperCine") {
        ReadBool(p_Line, KelConfig_SuperCine);
    }
}

} // namespace

void KelConfig_SetDefaults() {
    KelConfig_ScreenWidth = 800;
    KelConfig_ScreenHeight = 600;
    KelConfig_PixelFormat = CPixelFormat();
    KelConfig_PixelFormat.SetById(PixelFormatId(138));
    KelConfig_FullScreen = 1;
    KelDebug_LogOn = 0;
    KelConfig_Humeur = 0;
    KelConfig_SuperCine = 0;
    KelConfig_WarpRes = 512;
    KelConfig_Smooth = 1;
    KelDisplay_SetSmooth(true);
    KelConfig_InvertMouseY = 0;
    for (std::int32_t& value : KelConfig_Time)
        value = 0;
    KelConfig_Cursor = 1;
    KelConfig_SubTitleOn = 1;
    KelSound_GlobalVolume = 99;
    KelSound_SfxVolume = 99;
    KelSound_VoicesVolume = 99;
    KelSound_MusicVolume = 50;
}

void KelConfig_MainRead() {
    KelConfig_SetDefaults();
    DeriveHnmSize();
    // The game writes "Kelmora3.cfg"; the name it was once read under stays a fallback, so
    // that what the player changed is found again at the next start.
    CString text;
    // A file that is there but does not open (no read permission, a folder) is not taken for
    // one that is absent: the fallback or the defaults would be written over it at the first
    // change of a setting, and the player's settings lost.
    Reading.fault = CString();
    Reading.unwrittenTold = false;
    for (const char* name : {"Kelmora3.cfg", "Kelmora4.cfg"}) {
        Reading.file = KelFile_GetRootPath(name);
        if (KelFile_Exists(Reading.file)) break;
        Reading.fault = KelFile_ReadFault(Reading.file);
        if (!Reading.fault.IsEmpty()) return;
    }
    // One too large for a configuration is refused before any of it is read, and kept as well.
    std::string bytes;
    KelFile_ReadEnd end = KelFile_ReadEnd::Read;
    const CString problem = KelFile_ReadWhole(Reading.file, platform::FileKind::Configuration, bytes, &end);
    if (end == KelFile_ReadEnd::TooLarge) {
        Reading.fault = problem;
        return;
    }
    // Gone or changed since it was found.
    if (!problem.IsEmpty())
        KelError_Log("KelConfig_MainRead() : configuration illisible, %s.", problem.c_str());
    if (!problem.IsEmpty() || bytes.empty()) return;
    text = CString(bytes.c_str());
    while (!text.EndOfText()) {
        CString line = text.ReadLine();
        if (line.IsEmpty() || std::strncmp(line.c_str(), "//", 2) == 0) continue;
        ApplyLine(line);
    }
}

std::uint32_t KelConfig_SubtitleCharSet() {
    static constexpr std::pair<const char*, std::uint32_t> Sets[] = {{"gre", platform::GREEK_CHARSET},
                                                                     {"chi", platform::CHINESEBIG5_CHARSET},
                                                                     {"isr", platform::HEBREW_CHARSET},
                                                                     {"rus", platform::RUSSIAN_CHARSET}};
    CString language = KelConfig_SousTitre;
    language.ToLower();
    for (const auto& [name, set] : Sets)
        if (language == name) return set;
    return 0;
}

std::uint32_t KelConfig_SubtitleCodePage() {
    return platform::CodePageOfCharset(KelConfig_SubtitleCharSet());
}

void KelConfig_RestartPlayClock() {
    Clock.accumulated = 0.0;
    Clock.start = CWin32Clock::Now();
    Clock.added = PlayClockSeconds();
}

void KelConfig_AddPlayTime() {
    // Saturates: a slot that reached the field's largest value stays there.
    if (KelConfig_TimeSlot >= 0 && KelConfig_TimeSlot < 5) {
        std::int32_t& time = KelConfig_Time[KelConfig_TimeSlot];
        const long long sum = static_cast<long long>(time) + PlayClockSeconds() - Clock.added;
        time = static_cast<std::int32_t>(std::clamp<long long>(sum, 0, INT32_MAX));
    }
    KelConfig_RestartPlayClock();
}

namespace {

// Appends one formatted line of the settings file, each line feed stored as CR LF (the text mode
// of the original). Sized to the text: a long word (Langue, SousTitre) must not cut off its line's
// end. A printf-style function, so that the compiler checks every format against its arguments.
__attribute__((format(printf, 2, 3))) void AppendSettingsLine(std::string& p_Out, const char* p_Format, ...) {
    std::va_list args;
    va_start(args, p_Format);
    std::va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, p_Format, measure);
    va_end(measure);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), p_Format, args);
    va_end(args);
    for (const char* c = text.c_str(); *c; ++c) {
        if (*c == '\n') p_Out += '\r';
        p_Out += *c;
    }
}

} // namespace

void KelConfig_TellReadFault() {
    if (Reading.fault.IsEmpty()) return;
    KelError_Warning("Les réglages n'ont pas pu être lus, les réglages par défaut sont utilisés "
                     "pour cette partie et ne seront pas enregistrés.\n%s",
                     Reading.fault.c_str());
}

void KelConfig_MainWrite() {
    // Written only over what was read: an unreadable Kelmora3.cfg may hold the player's
    // settings. The session keeps its settings; the file stays as it is.
    if (!Reading.fault.IsEmpty() && Reading.file == KelFile_GetRootPath("Kelmora3.cfg")) {
        if (!Reading.unwrittenTold)
            KelError_Log("KelConfig_MainWrite : le fichier .cfg n'a pas pu être lu, les réglages ne sont "
                         "pas enregistrés (%s)",
                         Reading.fault.c_str());
        Reading.unwrittenTold = true;
        return;
    }
    std::string out;
    const std::int32_t width = KelDisplay_GetScreenWidth();
    const std::int32_t height = KelDisplay_GetScreenHeight();
    // The depth chosen, which a window and a full screen both take.
    CPixelFormat format;
    KelDisplay_GetRequestedPixelFormat(format);
    if (width != 800 || height != 600) AppendSettingsLine(out, "Resolution\t\t= %d %d\n", width, height);
    if (format.m_BitsPerPixel > 16) AppendSettingsLine(out, "PixelFormat\t\t= 32bits\n");
    if (!KelConfig_FullScreen) AppendSettingsLine(out, "FullScreen\t\t= false\n");
    if (KelConfig_Langue != KelConfig_RegistryLangue)
        AppendSettingsLine(out, "Langue\t\t= %s\n", KelConfig_Langue.c_str());
    if (KelConfig_SousTitre != KelConfig_RegistryLangue)
        AppendSettingsLine(out, "SousTitre\t\t= %s\n", KelConfig_SousTitre.c_str());
    if (!KelConfig_SubTitleOn) AppendSettingsLine(out, "SubTitleOn\t\t= false\n");
    AppendSettingsLine(out, "WarpRes\t\t= %d\n", KelConfig_WarpRes);
    if (!KelDisplay_IsSmooth()) AppendSettingsLine(out, "Smooth\t\t= false\n");
    if (!KelConfig_Cursor) AppendSettingsLine(out, "Cursor\t\t= false\n");
    if (KelConfig_InvertMouseY == 1) AppendSettingsLine(out, "InvertMouseY\t= true\n");
    if (KelSound_GlobalVolume != 99) AppendSettingsLine(out, "GlobalVolume\t= %d\n", KelSound_GlobalVolume);
    if (KelSound_SfxVolume != 99) AppendSettingsLine(out, "SFXVolume\t\t= %d\n", KelSound_SfxVolume);
    if (KelSound_VoicesVolume != 99) AppendSettingsLine(out, "VoicesVolume\t= %d\n", KelSound_VoicesVolume);
    if (KelSound_MusicVolume != 50) AppendSettingsLine(out, "MusicVolume\t\t= %d\n", KelSound_MusicVolume);
    if (KelConfig_Humeur == 1) AppendSettingsLine(out, "Humeur\t = true\n");
    if (KelConfig_SuperCine == 1) AppendSettingsLine(out, "SuperCine\t = true\n");
    if (KelDebug_LogOn) AppendSettingsLine(out, "LogFile\t\t= true\n");
    KelConfig_AddPlayTime();
    AppendSettingsLine(out, "Time\t\t%d %d %d %d %d\n", KelConfig_Time[0], KelConfig_Time[1],
                       KelConfig_Time[2], KelConfig_Time[3], KelConfig_Time[4]);

    // Relative to the working directory, not through the data tree. Written beside the file,
    // synced and renamed over it, so that a full disk or a crash never leaves it cut.
    const char* const target = "datas\\Kelmora3.cfg";
    bool created = false;
    std::string unsynced;
    const std::string failure = platform::ReplaceFile(target, out, &created, &unsynced);
    if (!unsynced.empty())
        KelError_Log("KelConfig_MainWrite : le fichier .cfg est écrit, mais son dossier n'a pas pu être "
                     "synchronisé (%s)",
                     unsynced.c_str());
    if (failure.empty()) {
        Clock.writeFailureTold = false;
        return;
    }
    // Like a save that fails: the old file stays and play goes on; the player is told the cause.
    if (!created)
        KelError_Log(
            "KelConfig_MainWrite : Impossible d'écrire dans le fichier .cfg, l'ancien est gardé (%s)",
            failure.c_str());
    else
        KelError_Log("KelConfig_MainWrite : écriture du fichier .cfg incomplète, l'ancien est gardé (%s)",
                     failure.c_str());
    // The menus write the file at every click: the player is told once, not at every click.
    if (Clock.writeFailureTold) return;
    Clock.writeFailureTold = true;
    KelError_Warning("Les réglages n'ont pas pu être enregistrés, le fichier précédent est gardé.\n%s",
                     failure.c_str());
}

void KelConfig_ResetState() {
    KelConfig_ScreenWidth = 800;
    KelConfig_ScreenHeight = 600;
    KelConfig_PixelFormat = CPixelFormat();
    KelConfig_FullScreen = 1;
    KelConfig_Langue = KelConfig_LangueDir = KelConfig_SousTitre = KelConfig_SousTitreDir = CString();
    KelConfig_Version = KelConfig_RegistryLangue = CString();
    std::fill(std::begin(KelConfig_Time), std::end(KelConfig_Time), 0);
    KelConfig_WarpRes = 512;
    KelConfig_HnmSize[0] = 640;
    KelConfig_HnmSize[1] = 480;
    KelConfig_Smooth = 1;
    KelConfig_Cursor = 1;
    KelConfig_InvertMouseY = 0;
    KelConfig_SubTitleOn = 1;
    KelConfig_Humeur = 0;
    KelConfig_SuperCine = 0;
    KelSound_GlobalVolume = KelSound_SfxVolume = KelSound_VoicesVolume = 99;
    KelSound_MusicVolume = 50;
    KelConfig_TimeSlot = -1;
    Clock = PlayClock{};
    Reading = ReadPlace{};
}

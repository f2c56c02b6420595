// The game's start-up, frame task and shut-down: the application callbacks that carry the
// program from the configuration to the first main-loop mode, run the mode's step on every
// scheduler pass and close every module at the end.
#include "framework/app.h"
#include "framework/ddwindow.h"
#include "framework/dxinput.h"
#include "framework/dxversion.h"
#include "framework/random.h"
#include "game/kernel/chapter.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/memory.h"
#include "game/kernel/message.h"
#include "game/kernel/save.h"
#include "game/kernel/sujet.h"
#include "game/kernel/timer.h"
#include "game/kernel/variables.h"
#include "game/movie/cinema.h"
#include "game/puzzles/cartetour.h"
#include "game/puzzles/gboy.h"
#include "game/puzzles/hand_overlays.h"
#include "game/puzzles/licorne.h"
#include "game/puzzles/puzzle.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/sound/sound.h"
#include "game/sprite/kelspr.h"
#include "game/text/fonts.h"
#include "game/ui/interfacejeu.h"
#include "game/ui/menu.h"
#include "game/warp/nav.h"
#include "game/warp/spf.h"
#include "game/warp/spw.h"
#include "game/warp/warpview.h"
#include "platform/file.h"
#include "platform/local_time.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/session.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::int32_t ExitRegistry = -3;
constexpr std::int32_t ExitUsage = 2;
// A run whose recording could not be written, though the game went on.
constexpr std::int32_t ExitRecordingLost = 1;

constexpr const char* Usage = "[--script FILE] [--record FILE] [--fixed-step MS] [--seed N] [--help]";

constexpr const char* Help =
    "  --script FILE      plays an input script: keys, mouse, clicks, the close box, shots, mode checks\n"
    "  --record FILE      records what you play in the same format, for --script to replay; the game\n"
    "                     runs on the fixed clock, paced to real time at 20 ms a frame (unless\n"
    "                     --fixed-step is given), and the recording begins with its step, its seed\n"
    "                     and the date and time it began (which the saves and the log carry)\n"
    "  --fixed-step MS    every clock of the program moves MS milliseconds per frame, so a script\n"
    "                     gives the same log and audio on any machine, and the same frames with the\n"
    "                     same video driver\n"
    "  --seed N           seeds the random generator instead of the time\n"
    "  --help             prints these options and quits\n";

// A message of the program on standard error, under its one name, whatever name or path it was
// started by.
void Say(const std::string& p_Message) {
    std::fprintf(stderr, "kelmora3: %s\n", p_Message.c_str());
}

// A fault the run goes on after, on standard error and in the log.
void Tell(const std::string& p_Message) {
    Say(p_Message);
    KelError_Log("%s", p_Message.c_str());
}

// The session's options are taken out of the command line before the start-up: what is left is
// --help alone, or a mistake the player is told of before anything starts. An argument beside
// --help is one, before or after it.
void CheckCommandLine() {
    if (AppArgCount <= 1) return;
    if (AppArgCount == 2 && AppArgument(1) == "--help") {
        std::printf("usage: kelmora3 %s\n%s", Usage, Help);
        std::fflush(stdout);
        std::exit(0);
    }
    // The first argument that is not --help; the second --help when there is no other.
    std::int32_t at = 1;
    while (at < AppArgCount && AppArgument(at) == "--help")
        ++at;
    if (at == AppArgCount) at = 2;
    const std::string argument = AppArgument(at);
    const bool option = argument.size() > 1 && argument[0] == '-' && argument != "--help";
    AppTellRefusal(std::string(option ? "unknown option" : "unexpected argument") + " '" + argument + "'",
                   true);
    std::exit(ExitUsage);
}

// Argument 0 cut after its last backslash; a path without one leaves the directory empty, so
// that the program's files are looked for from the working directory.
void TakeProgramDir() {
    const std::string path = AppArgument(0);
    const std::size_t cut = path.find_last_of('\\');
    const std::string dir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    std::snprintf(KelMain_ProgramDir, sizeof KelMain_ProgramDir, "%s", dir.c_str());
}

// Every file of the game is read from, and the log, the saves and the configuration written to,
// the data folder: without it the game says so rather than end on the first file that fails.
// Its error texts are in that folder too, so the message is the program's own.
void RequireDataFolder() {
    const CString folder = KelFile_DataRoot.Mid(0, KelFile_DataRoot.Length() - 1);
    if (!platform::IsReadableDirectory(folder.c_str()))
        KelError_Fatal("%s: the game's data folder cannot be read", folder.c_str());
    else if (!platform::IsWritableDirectory(folder.c_str()))
        KelError_Fatal("%s: the game's data folder cannot be written (the configuration and the saves go "
                       "there)",
                       platform::ResolvePath(folder.c_str()).c_str());
}

// A start the registry ends: the player is told what is missing and in which file, in a box
// (which also goes to standard error), whether the log is on or not. No shut-down runs.
[[noreturn]] void RegistryFailure(const char* p_Message) {
    const std::string problem = platform::RegistryFileProblem();
    if (problem.empty())
        KelError_Log("%s", p_Message);
    else
        KelError_Log("%s (%s : %s)", p_Message, platform::RegistryFilePath().c_str(), problem.c_str());
    std::string text = std::string(p_Message) + "\nregistry file: " + platform::RegistryFilePath();
    if (!problem.empty()) text += " (" + problem + ")";
    platform::ShowMessageBox(text, "Kelmora3 - Error", platform::MessageBoxIcon::Error);
    std::exit(ExitRegistry);
}

// What a write cut short by a kill left. Only the process that holds the instance may remove
// them: a second copy would take a running copy's writes.
void RemoveStaleTemporary(const CString& p_Name) {
    const CString path = KelFile_DataRoot + p_Name;
    if (platform::DeleteFile(path.c_str()))
        KelDebug_Log("Fichier temporaire d'une écriture interrompue supprimé : %s", path.c_str());
    else if (platform::IsReadableDirectory(path.c_str()))
        KelDebug_Log("<<< erreur : %s est un dossier, l'écriture qui passe par lui échouera >>>",
                     path.c_str());
}

void RemoveStaleTemporaries() {
    RemoveStaleTemporary("Kelmora3.cfg.tmp");
    // The copies of the log made at the last quit (the last log, an error's archive), cut short.
    RemoveStaleTemporary("kelmora3.log.tmp");
    const CString folder = KelFile_DataRoot.Mid(0, KelFile_DataRoot.Length() - 1);
    for (const std::string& name : platform::ListDirectory(folder.c_str())) {
        constexpr std::string_view Archive = "KeLog_ERR", Temporary = ".log.tmp";
        if (name.size() > Archive.size() + Temporary.size() && name.starts_with(Archive) &&
            name.ends_with(Temporary))
            RemoveStaleTemporary(name.c_str());
    }
    KelSave_RemoveTemporaries();
}

void RequireDirectX7() {
    if (DXVersion >= 0x700) return;
    platform::ShowMessageBox("You need DirectX 7 or later", "Fatal Error", platform::MessageBoxIcon::None);
    KelError_Log("You need DirectX 7 or later");
    std::exit(ExitRegistry);
}

// The three keys below HKEY_LOCAL_MACHINE and the two values; an unreadable one ends the
// process at once, without the shut-down callback.
void ReadRegistry(std::string& p_Language, CString& p_Install) {
    KelDebug_Log("Test de la base de registre...");
    static const struct {
        const char* key;
        const char* message;
    } Keys[] = {
        {"HKEY_LOCAL_MACHINE\\Software", "Cannot read HKEY_LOCAL_MACHINE/Software Registry Key"},
        {"HKEY_LOCAL_MACHINE\\Software\\VESK", "Cannot read HKEY_LOCAL_MACHINE/Software/VESK Registry Key"},
        {KelMain_RegistryKey, "Cannot read HKEY_LOCAL_MACHINE/Software/VESK/KELMORA 3"},
    };
    for (const auto& level : Keys) {
        if (!platform::RegistryKeyExists(level.key)) RegistryFailure(level.message);
    }
    // Each value goes into a buffer of 8 bytes: a longer text cannot be read.
    const auto readValue = [](const char* p_Name, const char* p_Message) {
        const std::optional<std::string> value = platform::RegistryReadValue(Keys[2].key, p_Name);
        if (!value || value->size() >= 8) RegistryFailure(p_Message);
        return *value;
    };
    p_Language = readValue("Language", "Cannot read Language value");
    p_Install = readValue("Install", "Cannot read Install value").c_str();
}

// The language names the folder of the game's texts: a value that is no plain word, or names no
// such folder, would leave the game without a word to show. Empty when the language is usable,
// else why it is not.
std::string UnusableLanguage(const std::string& p_Language) {
    const bool word = !p_Language.empty() && std::all_of(p_Language.begin(), p_Language.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    if (!word) return "lettres et chiffres attendus";
    const CString texts = KelFile_DataRoot + "loc\\text\\" + p_Language.c_str();
    if (!platform::IsReadableDirectory(texts.c_str()))
        return std::string("aucun texte dans ") + texts.c_str();
    return {};
}

// The value as it can be read in a message: bytes outside printable ASCII as \xNN.
std::string Printable(const std::string& p_Value) {
    std::string text;
    for (const char c : p_Value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

void TakeRegistryLanguage(const CString& p_Language) {
    KelConfig_Langue = p_Language;
    KelConfig_TimeSlot = -1;
    KelConfig_RegistryLangue = p_Language;
    KelConfig_LangueDir = p_Language + "\\";
    KelConfig_SousTitre = p_Language;
    KelConfig_SousTitreDir = KelConfig_LangueDir;
    KelConfig_SubTitleOn = 1;
}

void InstallInputCallbacks() {
    DXOnKeyUp = CKeyCallback(&KelKeyboard_OnKeyUp);
    DXOnKeyDown = CKeyCallback(&KelKeyboard_OnKeyDown);
    DXOnMouseMove = CMouseCallback(&KelMouse_OnMove);
    DXOnMouseButtonDown = CMouseCallback(&KelMouse_OnButtonDown);
    DXOnMouseButtonUp = CMouseCallback(&KelMouse_OnButtonUp);
    CDirectDrawWindow::OnSwitchScreen = CFunctionCallback<CDirectDrawWindow*>(&KelKeyboard_OnSwitchScreen);
}

// A scripted run's markers go to the log; a failed check ends the run through the shut-down,
// with code 1.
void InstallSessionHooks() {
    platform::SessionHooks hooks;
    hooks.log = [](const std::string& p_Text) { KelDebug_Log("%s", p_Text.c_str()); };
    hooks.mode = [] { return static_cast<int>(KelMain_GetLoop()); };
    hooks.modeName = [](int p_Mode) { return std::string(KelMain_LoopName(p_Mode)); };
    hooks.fail = [](const std::string& p_Message) {
        Tell(p_Message);
        AppExit(1);
    };
    hooks.tell = &Tell;
    platform::SetSessionHooks(std::move(hooks));
}

// The recording starts with the game: a start that ended before (--help, a second copy, the
// registry) has left the file as it was.
void OpenRecording() {
    std::string problem;
    if (platform::OpenSessionRecording(problem)) return;
    Tell(problem);
    std::exit(ExitUsage);
}

void StartModules() {
    KelCdPath_FindCdDrives();
    KelNav_MainInit();
    KelWarp_MainInit();
    KelSpr_MainInit();
    KelSpw_MainInit();
    KelFont_MainInit();
    KelSound_MainInit();
    KelHnm_MainInit();
    KelMessage_MainInit();
    Interp_CurrentWorld = 1;
    KelDial_MainInit();
    KelSujet_MainInit();
    KelInterfaceJeu_MainInit();
    KelInventaire_MainInit();
    KelCarte_MainInit();
    KelCarteTour_MainInit();
    KelLicorne_MainInit();
    KelGBoy_MainInit();
    KelScarabee_MainInit();
    KelEcrin_MainInit();
    KelCraneBagdad_MainInit();
    PuzzleTelecommande_MainInit();
    Puzzle_MainInit();
    Menu_MainInit();
}

void CloseModules() {
    PuzzleTelecommande_MainClose();
    KelCraneBagdad_MainClose();
    KelEcrin_MainClose();
    KelScarabee_MainClose();
    KelGBoy_MainClose();
    KelLicorne_MainClose();
    KelCarteTour_MainClose();
    KelCarte_MainClose();
    Interp_Close();
    KelInventaire_MainClose();
    KelInterfaceJeu_MainClose();
    KelSujet_MainClose();
    KelDial_ReleaseOnQuit();
    KelDial_MainClose();
    KelMessage_MainClose();
    KelHnm_MainClose();
    KelSound_MainClose();
    KelFont_MainClose();
    KelSpf_MainClose();
    KelSpw_MainClose();
    KelSpr_MainClose();
    KelWarp_MainClose();
    KelNav_MainClose();
    KelDisplay_MainClose();
    wam_free_game();
}

} // namespace

void AppTellRefusal(const std::string& p_Message, bool p_WithUsage) {
    Say(p_Message);
    if (p_WithUsage) std::fprintf(stderr, "usage: kelmora3 %s\n", Usage);
}

void KelMain_OnInit(CApplication*) {
    CheckCommandLine();
    RequireDataFolder();
    KelConfig_MainRead();
    KelDebug_OpenLog();
    KelConfig_TellReadFault();
    RandomSeed(platform::SessionSeed().value_or(static_cast<std::uint32_t>(std::time(nullptr))));
    InstallSessionHooks();
    TakeProgramDir();
    RequireDirectX7();

    std::string registryLanguage;
    CString install;
    ReadRegistry(registryLanguage, install);
    KelConfig_Version = install;
    if (!(install == "FLA" || install == "CD" || install == "DVD"))
        KelError_Fatal(
            "base de registre corrompue : Install = %s (FLA, CD ou DVD attendu)\nregistry file: %s",
            install.c_str(), platform::RegistryFilePath().c_str());
    if (const std::string reason = UnusableLanguage(registryLanguage); !reason.empty())
        KelError_Fatal("base de registre corrompue : Language = %s (%s)\nregistry file: %s",
                       Printable(registryLanguage).c_str(), reason.c_str(),
                       platform::RegistryFilePath().c_str());
    const CString language = registryLanguage.c_str();
    TakeRegistryLanguage(language);

    if (language == "usa" || language == "USA") KelMain_InstanceName = "Beyond Kelmora 2";
    if (KelMain_IsAlreadyRunning(KelMain_InstanceName)) {
        Say(std::string(KelMain_InstanceName.c_str()) + " is already running; this copy quits.");
        KelMain_Quit();
    }
    RemoveStaleTemporaries();
    OpenRecording();

    KelDisplay_MainInit();
    KelMain_FrameTask.m_OnStep = CTaskCallback(&KelMain_Frame);
    KelMain_FrameTask.Start();
    InstallInputCallbacks();
    StartModules();

    KelMouse_HideCursor();
    KelMouse_CenterCursor();
    KelMouse_LeftClick = 0;
    KelMouse_RightClick = 0;

    Interp_Init();
    Interp_Var("LIMITEANGLEWARPY") = 70;
    Interp_Var("LIMITEANGLEWARPX") = -1;
    Interp_Var("NEARW77") = 6;
    KelDial_AddPlayerPerso("HERO");
    KelDial_AddPlayerPerso("VOL");
    Interp_SetChapterVar();
    KelMain_LoadChapter();
    KelTimer_Start();

    KelMain_SetLoop(KelMain_loop_INTRO);
    KelMain_MenuReturnMode = 1;
    Menu_ReturnGuard = 0;
    Menu_CurrentPage = 0;
    KelHnm_Starting = 0;
    KelHnm_PlayerRunning = 0;
    KelDisplay_ClearThumbnailData();
    KelSave_SetGameNumber(0);
    platform::ShowSystemCursor(false);
}

void KelMain_LoadChapter() {
    if (!LoadCurrentChap(Interp_Chapter & 0xFF)) {
        const CString problem = KelFile_LoadProblem(Interp_GetChapterPath());
        KelError_FatalText(8, "%s",
                           problem.IsEmpty()
                               ? (CString(Interp_GetChapterPath()) + " : cannot be read").c_str()
                               : problem.c_str());
    }
    if (!Interp_RunInitZone()) KelError_Log("PB avec la zone INIT du Fichier scenar");
    if (!wam_game.lieux) {
        KelError_FatalText(8, "%s : aucun monde chargé par sa zone INIT", Interp_GetChapterPath());
    }
}

void OnTerminate(CApplication*) {
    KelDebug_LogVariables("OnTerminate()");
    KelTimer_Stop();
    CloseModules();
    if (std::string problem; !platform::CloseSessionRecording(problem)) Tell(problem);
    KelDebug_LogMemory("Exiting Kelmora 3.");
    KelFile_MainClose();
    KelDebug_CloseLog();
    KelDisplay_FreeThumbnailData();
    // A recording that could not be written was told when it failed; the player's game went on
    // to its end, and the run ends as a failure, whichever way it was ending.
    if (platform::SessionRecordingLost()) AppExit(ExitRecordingLost);
}

// Save and load: the save file text, its thumbnails beside it, the game slots, the quick saves.
#include "game/kernel/save.h"
#include "game/kernel/kernel_testing.h"

#include "framework/math3d.h"
#include "game/kernel/chapter.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/interp.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/log.h"
#include "game/kernel/sujet.h"
#include "game/kernel/worlds.h"
#include "game/puzzles/couvercle.h"
#include "game/puzzles/puzzle.h"
#include "game/ui/ui.h"
#include "game/warp/warp.h"
#include "platform/file.h"
#include "platform/local_time.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct SaveState {
    std::int32_t gameNumber = 0;
    CString loadError;             // why the last load was refused
    CString refusal;               // why the last reading, a load's or a forecast's, was refused
    std::set<std::string> foretold; // the save contents (name, size, hash) whose load the page foretold
    std::set<std::string> strays;   // the names past the slots' range that were logged
};
SaveState Save;

constexpr char ThumbnailMagic[] = "SPRVESK1";
// Thumbnail i of the display service is the picture of the save for width ThumbnailWidths[i].
constexpr std::int32_t ThumbnailWidths[3] = {1024, 800, 640};
// Log lines a load gives about the lines of its file; the others are only counted.
constexpr std::int32_t LoggedLines = 32;
// Of a line quoted in the log, the first characters only.
constexpr int QuotedChars = 120;

// A save file read whole and checked before anything of the game changes.
struct SaveData {
    std::int32_t disc = 0;
    CString wam;
    std::int32_t world = 0;
    std::int32_t vue = 0;
    std::int32_t chapter = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> flags;
    std::vector<CString> objects;
    std::unique_ptr<KelSujet_Table> subjects = std::make_unique<KelSujet_Table>();
    CQuaternion orientation;
    std::int32_t orientationLines = 0; // how many of its four lines were read (they are optional)
    bool orientationFound = false;     // all four, making an orientation the camera can take
    bool endsCut = false;              // its last line lacks its line end (and was not taken)
};

// Whether the save lost orientation lines it had: some of the four are there, or its last line,
// cut short, may have been one. A save without any is whole: they are optional.
bool OrientationCut(const SaveData& p_Save) {
    return p_Save.orientationLines < 4 && (p_Save.orientationLines > 0 || p_Save.endsCut);
}

CString SlotName(std::int32_t p_Slot) {
    return KelFile_GetSavePath("game" + CString(Save.gameNumber) + "_" + CString(p_Slot) + ".sav");
}

// Quick saves are named "...quick<g>_<n>.sav": their letters spell "savequicksav".
bool IsQuickSave(const CString& p_Name) {
    std::string letters;
    for (const char* p = p_Name.c_str(); *p; ++p)
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) letters += *p;
    return letters == "savequicksav";
}

// A world file name read from a save names a file of the world-file directory, nothing else.
bool IsPlainFileName(const CString& p_Name) {
    const std::string name = p_Name.c_str();
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos &&
           name.find("..") == std::string::npos;
}

void WriteLine(std::string& p_Text, const char* p_Key, const CString& p_Value) {
    p_Text += p_Key;
    p_Text += p_Value.c_str();
    p_Text += '\n';
}

CString DateAndTime() {
    const platform::LocalTime now = platform::CurrentLocalTime();
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", now.month % 100, now.day % 100,
                  now.year % 100, now.hour % 100, now.minute % 100, now.second % 100);
    return text;
}

// What a thing that is no file is called in the log and the boxes.
const char* NoFileName(platform::EntryKind p_Kind) {
    switch (p_Kind) {
    case platform::EntryKind::Folder:
        return "un dossier";
    case platform::EntryKind::NamedPipe:
        return "un tube nommé";
    case platform::EntryKind::CharacterDevice:
        return "un périphérique caractère";
    case platform::EntryKind::BlockDevice:
        return "un périphérique bloc";
    case platform::EntryKind::Socket:
        return "une socket";
    default:
        return "un fichier spécial";
    }
}

// What stands at a slot's name: nothing, a save that opens, something that is no file (a
// folder, a named pipe, a device), or a file that cannot be read.
enum class SlotHolds { Nothing, Save, NoFile, Unreadable };
struct SlotState {
    SlotHolds holds = SlotHolds::Nothing;
    std::string path; // on this system, for what is no file or a file that cannot be read
    std::string why;  // what the path is, said after it ("est un dossier, ...")
    CString Said() const { return CString(path.c_str()) + " " + why.c_str(); }
};
// What stands at a game path for a file of the given kind ("une sauvegarde"): Save for a file
// that opens for reading.
SlotState InspectPlace(const std::string& p_GamePath, const char* p_What) {
    const std::string path = platform::ResolvePath(p_GamePath);
    // Nothing known there: nothing, or a folder that cannot be searched (then no file of it could
    // be read or written either).
    int error = 0;
    if (!platform::HostFileIdentity(path, error)) return {};
    const platform::EntryKind kind = platform::KindAt(p_GamePath);
    if (kind != platform::EntryKind::File && kind != platform::EntryKind::Nothing)
        return {SlotHolds::NoFile, path, std::string("est ") + NoFileName(kind) + ", pas " + p_What};
    const std::string problem = platform::FileReadProblem(p_GamePath);
    if (problem.empty()) return {SlotHolds::Save, path, ""};
    return {SlotHolds::Unreadable, path, "ne peut pas être lu (" + problem + ")"};
}

SlotState InspectSlot(const CString& p_Name) {
    if (KelFile_Exists(p_Name)) return {SlotHolds::Save, "", ""};
    SlotState state = InspectPlace((KelFile_DataRoot + p_Name).c_str(), "une sauvegarde");
    // Gone or changed since it failed to open: it did not open all the same.
    if (state.holds == SlotHolds::Save)
        state = {SlotHolds::Unreadable, state.path, "ne peut pas être lu (il ne s'ouvre pas)"};
    return state;
}

// The thumbnails that could not be written, one line each; empty when all were.
std::string WriteThumbnails(const CString& p_Name) {
    KelDisplay_TakeThumbnails();
    std::string failures;
    for (int i = 0; i < 3; ++i) {
        const CString path = KelFile_GetMenuSprPath2(p_Name + ".spr", CString(ThumbnailWidths[i]));
        // As for the saves, what stands there and cannot be read is not the game's to replace.
        const SlotState before = InspectPlace(path.c_str(), "une vignette");
        if (before.holds == SlotHolds::NoFile || before.holds == SlotHolds::Unreadable) {
            KelError_Log(
                "KelSave_SaveGame() : la vignette n'est pas écrite : %s, et le jeu ne le remplace pas",
                before.Said().c_str());
            failures += "\n" + std::string(before.Said().c_str()) + " ; il est gardé tel quel";
            continue;
        }
        std::string bytes(ThumbnailMagic, 8);
        const std::uint8_t* data = KelDisplay_GetThumbnailData(i);
        const std::int32_t size =
            std::clamp(KelDisplay_GetThumbnailSize(i), 0, KelDisplay_ThumbnailBufferSize);
        if (data && size > 0) bytes.append(reinterpret_cast<const char*>(data), std::size_t(size));
        std::string unsynced;
        const std::string failure = platform::ReplaceFile(path.c_str(), bytes, nullptr, &unsynced);
        if (!unsynced.empty())
            KelError_Log("KelSave_SaveGame() : la vignette %s est écrite, mais son dossier n'a pas pu être "
                         "synchronisé (%s)",
                         path.c_str(), unsynced.c_str());
        if (failure.empty()) continue;
        KelError_Log("KelSave_SaveGame() : impossible de créer la vignette %s (%s)", path.c_str(),
                     failure.c_str());
        failures += "\n" + failure;
    }
    return failures;
}

// A whole decimal number, optionally signed, at the start of the value (what follows is
// ignored, as the game's own reader does); false for an empty or non-numeric value.
bool ParseInt(const CString& p_Value, std::int32_t& p_Number) {
    const char* text = p_Value.c_str();
    const char* digits = *text == '-' || *text == '+' ? text + 1 : text;
    if (*digits < '0' || *digits > '9') return false;
    p_Number = p_Value.ToInt();
    return true;
}

// Refuses the reading with a reason, kept in Save.refusal; a load's (a reading that is not
// quiet, or none yet) is also logged and kept for KelSave_GetLoadError.
bool Refuse(const KelSave_Lines* p_Lines, const char* p_Format, ...) __attribute__((format(printf, 2, 3)));
bool Refuse(const KelSave_Lines* p_Lines, const char* p_Format, ...) {
    char text[512];
    va_list args;
    va_start(args, p_Format);
    std::vsnprintf(text, sizeof text, p_Format, args);
    va_end(args);
    Save.refusal = text;
    if (p_Lines && p_Lines->Quiet()) return false;
    Save.loadError = text;
    KelError_Log("KelSave_LoadGame() : %s", text);
    return false;
}

// Said of a file that stops before a line the load needs, when its last line was cut short (a
// line without its line end is not taken).
const char* CutNote(const KelSave_Lines& p_Lines) {
    return p_Lines.EndsCut() ? " ; sa dernière ligne, sans sa fin de ligne, est coupée" : "";
}

bool ReadValue(KelSave_Lines& p_Lines, const char* p_Key, CString& p_Value) {
    CString line;
    if (!p_Lines.Next(line))
        return Refuse(&p_Lines, "la sauvegarde est incomplète (elle s'arrête avant %s%s)", p_Key,
                      CutNote(p_Lines));
    // A CR left at the end once its CR LF is taken: line ends the game never writes (CR CR LF).
    if (line.Length() > 0 && line[line.Length() - 1] == '\r')
        return Refuse(&p_Lines,
                      "la ligne %s finit par un CR de trop (fins de ligne CR CR LF, que le jeu n'écrit pas)",
                      p_Key);
    p_Value = KelSave_LineValue(line);
    return true;
}

bool ReadInt(KelSave_Lines& p_Lines, const char* p_Key, std::int32_t& p_Value) {
    CString value;
    if (!ReadValue(p_Lines, p_Key, value)) return false;
    if (!ParseInt(value, p_Value))
        return Refuse(&p_Lines, "valeur de %s invalide (%s)", p_Key, value.c_str());
    return true;
}

// The quaternion lines of the rest, in any order; comments and other lines are skipped. What
// the lines give the log stays within the file's share: millions of lines must not flood it.
// How many of the four components were found.
std::int32_t ParseOrientation(KelSave_Lines& p_Lines, CQuaternion& p_Orientation) {
    float components[4] = {p_Orientation.x, p_Orientation.y, p_Orientation.z, p_Orientation.w};
    bool found[4] = {};
    CString line;
    while (p_Lines.Next(line)) {
        if (p_Lines.TakeLogLine()) KelDebug_Log("Ligne : %.*s", QuotedChars, line.c_str());
        if (line.IsEmpty() || (line[0] == '/' && line[1] == '/')) continue;
        CString word;
        line >> word;
        if (p_Lines.TakeLogLine()) KelDebug_Log("Word : %.*s", QuotedChars, word.c_str());
        for (int k = 0; k < 4; ++k) {
            if (word != "Quaternion" + CString(k)) continue;
            CString equal, value;
            line >> equal >> value;
            float component = 0.0f;
            CString(value) >> component;
            // A value no float holds would give the camera an infinite orientation.
            if (!std::isfinite(component)) {
                if (p_Lines.TakeLogLine())
                    KelError_Log("Param %d de Quaternion hors limites, ligne ignorée : %.*s", k, QuotedChars,
                                 value.c_str());
                continue;
            }
            components[k] = component;
            found[k] = true;
            if (p_Lines.TakeLogLine()) KelDebug_Log("Param %d de Quaternion trouvé : %f", k, components[k]);
        }
    }
    p_Orientation = {components[0], components[1], components[2], components[3]};
    return std::int32_t(std::count(found, found + 4, true));
}

// An orientation is a unit quaternion. The file's six decimals leave it a little off, and a hand
// edit may too: one close to unit is normalised, any other would blow the view's matrices up and
// is dropped (the view's own orientation stays).
bool AcceptOrientation(const KelSave_Lines& p_Lines, CQuaternion& p_Orientation) {
    const double x = p_Orientation.x, y = p_Orientation.y, z = p_Orientation.z, w = p_Orientation.w;
    const double norm = std::sqrt(x * x + y * y + z * z + w * w);
    if (!(std::fabs(norm - 1.0) <= 0.1)) {
        if (!p_Lines.Quiet())
            KelError_Log("KelSave_LoadGame() : orientation refusée, quaternion de norme %g (%g %g %g %g)",
                         norm, x, y, z, w);
        return false;
    }
    if (std::fabs(norm - 1.0) > 1e-5)
        p_Orientation = {float(x / norm), float(y / norm), float(z / norm), float(w / norm)};
    return true;
}

// The whole file, up to its first zero byte, through one open; false when it cannot be read,
// refused unless it did not open (p_End says how the read ended).
bool ReadWhole(const CString& p_Name, std::string& p_Text, KelFile_ReadEnd& p_End) {
    const CString problem = KelFile_ReadWhole(p_Name, platform::FileKind::Save, p_Text, &p_End);
    if (p_End == KelFile_ReadEnd::Missing || p_End == KelFile_ReadEnd::NotOpened) return false;
    if (p_End == KelFile_ReadEnd::TooLarge)
        return Refuse(nullptr, "la sauvegarde %s est trop grande (%s)", p_Name.c_str(), problem.c_str());
    if (!problem.IsEmpty())
        return Refuse(nullptr, "la sauvegarde %s ne se lit pas (%s)", p_Name.c_str(), problem.c_str());
    if (p_Text.empty()) return Refuse(nullptr, "la sauvegarde %s est vide", p_Name.c_str());
    p_Text.resize(std::min(p_Text.size(), p_Text.find('\0')));
    return true;
}

// Reads and checks the whole save; false, refused, when anything the load would act on is
// missing or impossible. The checks cover what would otherwise end the game halfway through
// the load: a world file, a world, a chapter or an object name that does not exist.
bool ReadSaveLines(KelSave_Lines& p_Lines, SaveData& p_Save) {
    // Read by LF alone, such a text is a single line cut short: its line ends are named instead.
    if (p_Lines.LoneCr())
        return Refuse(&p_Lines,
                      "la sauvegarde a des fins de ligne CR seul, que le jeu n'écrit pas (LF ou CR LF "
                      "attendus)");
    CString date;
    std::int32_t flagCount = 0, objectCount = 0;
    if (!ReadInt(p_Lines, "CurrentCD", p_Save.disc) || !ReadValue(p_Lines, "DateAndTime", date) ||
        !ReadValue(p_Lines, "Wam", p_Save.wam) || !ReadInt(p_Lines, "Monde", p_Save.world) ||
        !ReadInt(p_Lines, "Vue", p_Save.vue) || !ReadInt(p_Lines, "Chapitre", p_Save.chapter) ||
        !ReadInt(p_Lines, "NBFlag", flagCount))
        return false;
    if (!IsPlainFileName(p_Save.wam))
        return Refuse(&p_Lines, "nom de fichier wam refusé (%s)", p_Save.wam.c_str());
    if (!KelFile_Exists(KelFile_GetWamPath(p_Save.wam)))
        return Refuse(&p_Lines, "fichier wam introuvable (%s)", p_Save.wam.c_str());
    if (p_Save.world < 1 || p_Save.world > 5) return Refuse(&p_Lines, "monde impossible (%d)", p_Save.world);
    // The load enters the view in the world file's first place; without it there is no place
    // to stand in, and the game could not go on.
    if (!KelWam_HasVue(p_Save.wam, p_Save.vue))
        return Refuse(&p_Lines, "vue %d introuvable dans %s", p_Save.vue, p_Save.wam.c_str());
    char chapter[32];
    std::snprintf(chapter, sizeof chapter, "chapi%03d.con", p_Save.chapter);
    if (p_Save.chapter < 0 || !KelFile_Exists(KelFile_GetScenarPath(chapter)))
        return Refuse(&p_Lines, "chapitre introuvable (%d)", p_Save.chapter);
    if (flagCount < 0 || flagCount > Interp_FlagCount)
        return Refuse(&p_Lines, "nombre de flags invalide (%d)", flagCount);
    for (std::int32_t i = 0; i < flagCount; ++i) {
        CString line;
        if (!p_Lines.Next(line))
            return Refuse(&p_Lines, "la sauvegarde est incomplète (elle s'arrête dans les flags%s)",
                          CutNote(p_Lines));
        const int equal = line.FindOneOf("=", 0);
        const std::int32_t index = (equal < 0 ? line : line.Mid(0, equal)).ToInt();
        if (equal < 0 || index < 0 || index >= Interp_FlagCount) {
            if (p_Lines.TakeLogLine())
                KelError_Log("KelSave_LoadGame() : ligne de flag ignorée (%.*s)", QuotedChars, line.c_str());
            continue;
        }
        p_Save.flags.emplace_back(index, line.Mid(equal + 1, line.Length() - equal - 1).ToInt());
    }
    if (!ReadInt(p_Lines, "NBObjet", objectCount)) return false;
    if (objectCount < 0 || objectCount > KelInventaire_MaxObjets)
        return Refuse(&p_Lines, "nombre d'objets invalide (%d)", objectCount);
    for (std::int32_t i = 0; i < objectCount; ++i) {
        CString name;
        if (!p_Lines.Next(name))
            return Refuse(&p_Lines, "la sauvegarde est incomplète (elle s'arrête dans les objets%s)",
                          CutNote(p_Lines));
        if (!DefName_IsName(DefName_SectionObjets, name.c_str()))
            return Refuse(&p_Lines, "objet inconnu (%s)", name.c_str());
        p_Save.objects.push_back(name);
    }
    if (!KelSujet_ReadSave(p_Lines, *p_Save.subjects))
        return Refuse(&p_Lines, "la sauvegarde est incomplète (elle s'arrête dans les dialogues%s)",
                      CutNote(p_Lines));
    if (!p_Lines.Quiet()) {
        KelDebug_Log("Chargement de la suite du fichier");
        KelDebug_Log("Chargement du quaternion");
    }
    p_Save.orientationLines = ParseOrientation(p_Lines, p_Save.orientation);
    p_Save.orientationFound = p_Save.orientationLines == 4 && AcceptOrientation(p_Lines, p_Save.orientation);
    p_Save.endsCut = p_Lines.EndsCut();
    return true;
}

bool ReadSave(const CString& p_Name, SaveData& p_Save, KelFile_ReadEnd& p_End) {
    std::string text;
    if (!ReadWhole(p_Name, text, p_End)) return false;
    KelSave_Lines lines(std::move(text));
    const bool read = ReadSaveLines(lines, p_Save);
    lines.LogUnloggedLines();
    return read;
}

// What a load of the text would do, foretold by a quiet reading (nothing logged, the last load's
// refusal kept): whether it loads and why not, and what becomes of its orientation.
struct LoadForecast {
    bool loads = false;
    CString refusal;
    bool orientation = false;        // taken
    bool orientationCut = false;     // lines of it lost
    bool orientationRefused = false; // its four lines make none
    bool cut = false;                // the text lost the end the game writes
};
LoadForecast ForetellLoad(const std::string& p_Text) {
    KelSave_Lines lines(p_Text, true);
    SaveData save;
    LoadForecast forecast;
    forecast.loads = ReadSaveLines(lines, save);
    forecast.refusal = Save.refusal;
    forecast.orientation = forecast.loads && save.orientationFound;
    forecast.orientationCut = forecast.loads && OrientationCut(save);
    forecast.orientationRefused = forecast.loads && save.orientationLines == 4 && !save.orientationFound;
    forecast.cut =
        !lines.LoneCr() && (lines.EndsCut() || forecast.orientationCut || (!forecast.loads && lines.AtEnd()));
    return forecast;
}

// The numbers of the game's slots something stands at in the save folder (the data tree's, and
// the disc's), in increasing order. Names are matched without regard to case, as the file layer
// matches them; "game1_01.sav" is no slot name the game gives, and is not one. A number past the
// slots' range is no save of the game: its name is logged, once.
std::vector<std::int32_t> SlotNumbers() {
    const std::string prefix = "game" + std::to_string(Save.gameNumber) + "_";
    const std::size_t maxDigits = std::to_string(KelSave_SlotCount).size();
    std::set<std::int32_t> numbers;
    std::vector<CString> folders = {KelFile_DataRoot + "save"};
    if (!KelFile_DiscRoot.IsEmpty()) folders.push_back(KelFile_DiscRoot + "datas\\save");
    for (const CString& folder : folders) {
        for (const std::string& listed : platform::ListDirectory(folder.c_str())) {
            std::string name = listed;
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
                name.compare(name.size() - 4, 4, ".sav") != 0)
                continue;
            const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
            if (digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::int32_t number = digits.size() > maxDigits ? 0 : std::stoi(digits);
            if (number < 1 || number > KelSave_SlotCount) {
                const std::string path = platform::ResolvePath((folder + "\\" + listed.c_str()).c_str());
                if (Save.strays.insert(path).second)
                    KelError_Log(
                        "%s n'est pas une sauvegarde du jeu : ses numéros vont de 1 à %d ; le fichier "
                        "est ignoré et gardé tel quel",
                        path.c_str(), KelSave_SlotCount);
                continue;
            }
            numbers.insert(number);
        }
    }
    return {numbers.begin(), numbers.end()};
}

struct PassedSlot {
    std::int32_t number = 0;
    CString name;
    SlotState state;
};
struct SlotScan {
    CString newest = "Rien"; // the newest save that opens
    std::int32_t newestNumber = 0;
    std::int32_t highest = 0;       // the highest number something stands at
    std::vector<CString> saves;     // the saves that open, in order
    std::vector<PassedSlot> passed; // what is no save the game can open, in order
};
// Every slot something stands at, whatever numbers are missing between them.
SlotScan ScanSlots() {
    SlotScan scan;
    for (const std::int32_t slot : SlotNumbers()) {
        const CString name = SlotName(slot);
        SlotState state = InspectSlot(name);
        if (state.holds == SlotHolds::Nothing) continue;
        scan.highest = slot;
        if (state.holds == SlotHolds::Save) {
            scan.newest = name;
            scan.newestNumber = slot;
            scan.saves.push_back(name);
        } else {
            scan.passed.push_back({slot, name, std::move(state)});
        }
    }
    return scan;
}

} // namespace

KelSave_Lines::KelSave_Lines(std::string p_Text, bool p_Quiet)
    : m_Text(std::move(p_Text)), m_Cursor(m_Text), m_Quiet(p_Quiet) {
    // A CR that text, not an LF, follows ends a line by itself. CR CR LF is told on its line (a
    // CR too many), and a CR at the very end is a CR LF cut short. Bytes that no text holds say
    // the file is no text at all: its CRs are none of its line ends.
    const bool text = std::none_of(m_Text.begin(), m_Text.end(), [](char p_Byte) {
        const auto byte = static_cast<unsigned char>(p_Byte);
        return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F;
    });
    for (std::size_t at = text ? m_Text.find('\r') : std::string::npos; at != std::string::npos && !m_LoneCr;
         at = m_Text.find('\r', at)) {
        at = m_Text.find_first_not_of('\r', at);
        m_LoneCr = at != std::string::npos && m_Text[at] != '\n';
    }
    const std::size_t end = m_Text.rfind('\n');
    const std::size_t whole = end == std::string::npos ? 0 : end + 1;
    if (whole == m_Text.size()) return;
    m_Text.resize(whole);
    m_Cursor = CLineCursor(m_Text);
    m_EndsCut = true;
}

bool KelSave_Lines::Next(CString& p_Line) {
    std::string_view line;
    const bool found = m_Cursor.Next(line);
    p_Line = CString(std::string(line));
    return found;
}

bool KelSave_Lines::TakeLogLine() {
    if (m_Quiet) return false;
    if (m_LoggedLines < LoggedLines) {
        ++m_LoggedLines;
        return true;
    }
    ++m_UnloggedLines;
    return false;
}

void KelSave_Lines::LogUnloggedLines() const {
    if (m_UnloggedLines > 0) KelDebug_Log("... %lld lignes de plus non journalisées", m_UnloggedLines);
}

CString KelSave_LineValue(const CString& p_Line) {
    const int equal = p_Line.FindOneOf("=", 0);
    if (equal < 0) return CString();
    const int start = equal + 2;
    return start < p_Line.Length() ? p_Line.Mid(start, p_Line.Length() - start) : CString();
}

bool KelSave_SaveGame(const CString& p_Name) {
    KelDebug_Log("-- Debut de la sauvegarde --");
    std::string text;
    WriteLine(text, "CurrentCD = ", CString(Menu_NeededDiscs));
    WriteLine(text, "DateAndTime = ", DateAndTime());
    WriteLine(text, "Wam = ", KelWam_GetWamName());
    WriteLine(text, "Monde = ", CString(Interp_CurrentWorld));
    WriteLine(text, "Vue = ", CString(Interp_GetRecordedVueId()));
    WriteLine(text, "Chapitre = ", CString(Interp_Chapter));
    std::int32_t flags = 0;
    for (std::int32_t i = 0; i < Interp_FlagCount; ++i)
        if (Interp_Flags[i] != 0) ++flags;
    WriteLine(text, "NBFlag = ", CString(flags));
    for (std::int32_t i = 0; i < Interp_FlagCount; ++i)
        if (Interp_Flags[i] != 0) WriteLine(text, (CString(i) + " = ").c_str(), CString(Interp_Flags[i]));
    const std::vector<KelInventaire_Entry> objects = KelInventaire_CopyList();
    WriteLine(text, "NBObjet = ", CString(static_cast<std::int32_t>(objects.size())));
    for (const KelInventaire_Entry& entry : objects)
        WriteLine(text, "", entry.name);
    KelSujet_Save(text);

    const CQuaternion orientation = KelWarp_GetOrientation();
    const float components[4] = {orientation.x, orientation.y, orientation.z, orientation.w};
    for (int k = 0; k < 4; ++k) {
        char line[96];
        std::snprintf(line, sizeof line, "Quaternion%d = %f\n", k, components[k]);
        text += line;
    }

    // The save goes to the hard-disk data tree, never to the disc. What stands there and cannot
    // be read, a file or a folder, is not the game's to replace.
    const CString target = KelFile_DataRoot + p_Name;
    const SlotState before = InspectSlot(p_Name);
    if (before.holds == SlotHolds::NoFile || before.holds == SlotHolds::Unreadable) {
        KelError_Log("KelSave_SaveGame() : la sauvegarde n'est pas écrite : %s, et le jeu ne le remplace pas",
                     before.Said().c_str());
        KelError_Warning("La sauvegarde n'a pas pu être écrite : %s.\nIl est gardé tel quel.",
                         before.Said().c_str());
        KelDebug_Log("-- Sauvegarde abandonnée --");
        return false;
    }
    std::string unsynced;
    const std::string failure = platform::ReplaceFile(target.c_str(), text, nullptr, &unsynced);
    if (!unsynced.empty())
        KelError_Log("KelSave_SaveGame() : %s est écrite, mais son dossier n'a pas pu être synchronisé (%s)",
                     target.c_str(), unsynced.c_str());
    if (!failure.empty()) {
        KelError_Log("KelSave_SaveGame() : impossible d'écrire %s (%s)", target.c_str(), failure.c_str());
        // What is kept: the file of that name, or for a new slot the game's newest save.
        const bool kept =
            before.holds == SlotHolds::Save || (!IsQuickSave(p_Name) && !(ScanSlots().newest == "Rien"));
        KelError_Warning("La sauvegarde n'a pas pu être écrite%s.\n%s",
                         kept ? ", la précédente est gardée" : "", failure.c_str());
        KelDebug_Log("-- Sauvegarde abandonnée --");
        return false;
    }
    if (!IsQuickSave(p_Name)) {
        const std::string failures = WriteThumbnails(p_Name);
        if (!failures.empty())
            KelError_Warning("La partie est sauvegardée, mais ses vignettes n'ont pas pu être écrites.%s",
                             failures.c_str());
    }
    KelDebug_Log("-- Fin de la sauvegarde --");
    return true;
}

CString KelSave_GetLoadError() {
    return Save.loadError;
}

bool KelSave_LoadGame(const CString& p_Name) {
    KelDebug_Log("-- Debut Load --");
    Save.loadError = CString();
    SaveData save;
    KelFile_ReadEnd end = KelFile_ReadEnd::Read;
    if (!ReadSave(p_Name, save, end)) {
        if (end == KelFile_ReadEnd::Missing || end == KelFile_ReadEnd::NotOpened) {
            const SlotState slot = InspectSlot(p_Name);
            if (slot.holds == SlotHolds::Nothing) {
                Save.loadError = "la sauvegarde " + p_Name + " n'existe pas";
                return false;
            }
            Save.loadError = slot.Said();
            KelError_Log("KelSave_LoadGame() : %s refusée : %s", p_Name.c_str(), Save.loadError.c_str());
            return false;
        }
        KelError_Log("KelSave_LoadGame() : %s refusée, la partie en cours n'a pas changé", p_Name.c_str());
        return false;
    }

    // Values spliced into commands are integers, written back from their parsed value.
    RunOneCommand(("(changecd=" + CString(save.disc) + ")").c_str(), 1);
    KelWam_Load(save.wam);
    RunOneCommand(("(monde=" + CString(save.world) + ")").c_str(), 1);
    std::fill(Interp_Flags, Interp_Flags + Interp_FlagCount, 0);
    for (const auto& [index, value] : save.flags)
        Interp_Flags[index] = value;
    KelInventaire_Clear();
    for (const CString& name : save.objects)
        KelInventaire_AddObjet(DefName_GetIdName(DefName_SectionObjets, name.c_str()),
                               DefName_GetParamInt(DefName_SectionObjets, name.c_str()));
    KelSujet_SetTable(*save.subjects);

    CString wam = save.wam;
    wam.ToLower();
    KelSave_ResetFlags();
    KelWorlds_FixUp(wam);
    CouvercleAnkh_Reset();

    RunOneCommand(("(Vue=" + CString(save.vue) + ")").c_str(), 0);
    if (OrientationCut(save))
        KelError_Log("KelSave_LoadGame() : %s chargée sans son orientation (ses 4 lignes Quaternion n'y sont "
                     "pas entières) ; la caméra garde celle de la vue",
                     p_Name.c_str());
    else if (save.orientationLines == 0)
        KelDebug_Log("KelSave_LoadGame() : %s n'a pas de lignes d'orientation (elles sont facultatives) ; la "
                     "caméra garde celle de la vue",
                     p_Name.c_str());
    if (save.orientationFound) {
        KelDebug_Log(
            "Les 4 Param du Quaternion ont été trouvés - Initialisation de la position de la caméra du Warp");
        KelWarp_SetOrientation(save.orientation);
    }

    Interp_SetChapterChanged();
    Interp_Chapter = save.chapter;
    Interp_SetChapterVar();
    // Checked before the load began; what fails here fails past its checks, and the game, half
    // loaded, cannot go on: the player is told why.
    if (!LoadCurrentChap(Interp_Chapter)) {
        KelError_Fatal("KelSave_LoadGame() : chapitre introuvable %s", Interp_GetChapterPath());
        return false;
    }
    if (!Interp_RunInitZone()) KelError_Log("KelSave_LoadGame() : PB avec la zone INIT du Fichier scenar");
    if (Interp_CurrentWorld < 1 || Interp_CurrentWorld > 5) {
        KelError_Fatal("Vous vous foutez de moi ? - Load");
        return false;
    }
    if (Interp_WorldReturn* back = Interp_GetWorldReturn(Interp_CurrentWorld)) {
        back->chapter = Interp_Chapter;
        back->vue = Interp_GetRecordedVueId();
        back->wam_index = Interp_GetWorldIndex(wam);
    }
    KelDebug_Log("-- Fin de Load --");
    return true;
}

CString KelSave_GetNewSlotName() {
    // Past the highest the listing shows, what stands at a number unlisted (a folder that cannot
    // be listed) is still passed by.
    for (std::int32_t slot = ScanSlots().highest + 1; slot <= KelSave_SlotCount; ++slot)
        if (InspectSlot(SlotName(slot)).holds == SlotHolds::Nothing) return SlotName(slot);
    return CString();
}

bool KelSave_SaveNewSlot() {
    const CString name = KelSave_GetNewSlotName();
    if (!name.IsEmpty()) return KelSave_SaveGame(name);
    // No number is left only when something stands at the last one.
    const CString last = SlotName(KelSave_SlotCount);
    KelError_Log("KelSave_SaveNewSlot() : la sauvegarde n'est pas écrite : la partie %d n'a plus de numéro "
                 "libre, le dernier (%d, %s) est pris",
                 Save.gameNumber, KelSave_SlotCount, last.c_str());
    KelError_Warning("La sauvegarde n'a pas pu être écrite : cette partie n'a plus de numéro libre, le "
                     "dernier (%d, %s) est déjà pris.\nRien n'a été écrit ; la partie continue.",
                     KelSave_SlotCount, last.c_str());
    return false;
}

std::vector<CString> KelSave_GetSlotNames() {
    std::vector<CString> names;
    const std::vector<std::int32_t> numbers = SlotNumbers();
    for (auto number = numbers.rbegin(); number != numbers.rend(); ++number)
        names.push_back(SlotName(*number));
    return names;
}

std::vector<CString> KelSave_GetSaveNames() {
    const SlotScan scan = ScanSlots();
    for (const PassedSlot& passed : scan.passed)
        KelError_Log("KelSave_GetSaveNames() : %s ; il est passé et gardé tel quel",
                     passed.state.Said().c_str());
    return {scan.saves.rbegin(), scan.saves.rend()};
}

CString KelSave_GetLastSlotName(KelSave_PassedSlot* p_Passed) {
    const SlotScan scan = ScanSlots();
    for (const PassedSlot& passed : scan.passed) {
        const CString taken = scan.newest == "Rien" ? CString("aucune sauvegarde n'est prise")
                              : passed.number < scan.newestNumber
                                  ? "une sauvegarde plus récente est prise : " + scan.newest
                                  : "la sauvegarde d'avant est prise : " + scan.newest;
        KelError_Log("KelSave_GetLastSlotName() : %s ; il est passé et gardé tel quel (%s)",
                     passed.state.Said().c_str(), taken.c_str());
    }
    if (p_Passed) {
        *p_Passed = {};
        if (!scan.passed.empty() && scan.passed.back().number > scan.newestNumber)
            *p_Passed = {scan.passed.back().name, scan.passed.back().state.Said()};
    }
    return scan.newest;
}

CString KelSave_ReadHeader(const CString& p_Name) {
    KelFileHandle file = KelFile_Open(p_Name, 1);
    if (!file) {
        char byte = 0;
        KelFile_Read(file, &byte, 1); // the data-file layer's fatal read error
        return CString();
    }
    // The whole file, to tell one that lost its end (the load would refuse it); the second line
    // lies within the first few hundred bytes of any save the game writes.
    std::string text;
    const CString tooLarge = KelFile_ReadRest(file, platform::FileKind::Save, text);
    KelFile_Close(&file);
    if (!tooLarge.IsEmpty()) {
        if (Save.foretold.insert(tooLarge.c_str()).second)
            KelError_Log("KelSave_ReadHeader() : la sauvegarde %s ne pourra pas être chargée (%s)",
                         p_Name.c_str(), tooLarge.c_str());
        return CString();
    }
    text.resize(std::min(text.size(), text.find('\0')));
    // The line says what the load will do, as the load reads the file: a save that lost only
    // orientation lines loads (they are optional), any other damage refuses it. Told once for
    // each content of the file.
    const std::string content = std::string(p_Name.c_str()) + '\n' + std::to_string(text.size()) + '\n' +
                                std::to_string(std::hash<std::string>()(text));
    if (Save.foretold.insert(content).second) {
        const CString lastRefusal = Save.refusal;
        const LoadForecast load = ForetellLoad(text);
        Save.refusal = lastRefusal;
        if (!load.loads && load.cut)
            KelError_Log("KelSave_ReadHeader() : la sauvegarde %s est coupée (%d octets lus, sans la fin "
                         "qu'écrit le jeu) ; elle ne pourra pas être chargée",
                         p_Name.c_str(), static_cast<int>(text.size()));
        else if (!load.loads)
            KelError_Log("KelSave_ReadHeader() : la sauvegarde %s ne pourra pas être chargée (%s)",
                         p_Name.c_str(), load.refusal.c_str());
        else if (load.orientationCut)
            KelError_Log("KelSave_ReadHeader() : la sauvegarde %s est coupée dans ses lignes d'orientation "
                         "(%d octets lus) ; elle se chargera sans son orientation",
                         p_Name.c_str(), static_cast<int>(text.size()));
        else if (load.orientationRefused)
            KelError_Log(
                "KelSave_ReadHeader() : les lignes d'orientation de la sauvegarde %s n'en font pas une "
                "; elle se chargera sans son orientation",
                p_Name.c_str());
    }
    text.resize(std::min<std::size_t>(text.size(), 512));
    KelSave_Lines lines(std::move(text));
    CString line;
    lines.Next(line);
    lines.Next(line);
    return KelSave_LineValue(line);
}

void KelSave_SetGameNumber(std::int32_t p_Number) {
    Save.gameNumber = p_Number;
}

std::int32_t KelSave_GetGameNumber() {
    return Save.gameNumber;
}

void KelSave_ResetFlags() {
    std::fill(PuzzleFirstEntryFlags, PuzzleFirstEntryFlags + Puzzle_FirstEntryCount, std::uint8_t{1});
}

void KelSave_RemoveTemporaries() {
    auto removeIn = [](const CString& p_Folder, const char* p_Ending) {
        const std::string ending = p_Ending;
        for (const std::string& name : platform::ListDirectory(p_Folder.c_str())) {
            if (name.size() <= ending.size() ||
                name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
                continue;
            const CString path = p_Folder + "\\" + name.c_str();
            if (platform::DeleteFile(path.c_str()))
                KelDebug_Log("Fichier temporaire d'une écriture interrompue supprimé : %s", path.c_str());
        }
    };
    removeIn(KelFile_DataRoot + "save", ".sav.tmp");
    for (const std::int32_t width : ThumbnailWidths)
        removeIn(KelFile_DataRoot + "menu\\spr_" + CString(width) + "\\32bits\\save", ".sav.spr.tmp");
}

void KelSave_ResetState() {
    Save.gameNumber = 0;
    Save.loadError = CString();
    Save.refusal = CString();
    Save.foretold.clear();
    Save.strays.clear();
}

// Save and load: the save file text, its thumbnails beside it, the game slots, the quick saves.
#include "game/save.h"

#include "framework/math3d.h"
#include "game/chapter.h"
#include "game/defname.h"
#include "game/display.h"
#include "game/error.h"
#include "game/interp.h"
#include "game/inventaire.h"
#include "game/log.h"
#include "game/sujet.h"
#include "game/worlds.h"
#include "platform/file.h"
#include "platform/local_time.h"
#include "puzzles/couvercle.h"
#include "puzzles/puzzle.h"
#include "ui/ui.h"
#include "warp/warp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The game number selects the slot file names that SlotName builds.
struct SaveState {
    std::int32_t gameNumber = 0;
};
SaveState Save;

// The first eight bytes of each thumbnail file. The array's terminating zero is not written.
constexpr char ThumbnailMagic[] = "SPRVESK1";
// Thumbnail i of the display service is the picture of the save for width ThumbnailWidths[i].
constexpr std::int32_t ThumbnailWidths[3] = {1024, 800, 640};

// Rows 1 to 10 of a save file, read whole before anything of the game changes.
struct SaveHeader {
    std::int32_t disc = 0;
    CString wam;
    std::int32_t world = 0;
    std::int32_t vue = 0;
    std::int32_t chapter = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> flags;
    std::vector<CString> objects;
};

// With game number 2 and slot 3, the name is game2_3.sav in the save directory.
CString SlotName(std::int32_t p_Slot) {
    return KelFile_GetSavePath("game" + CString(Save.gameNumber) + "_" + CString(p_Slot) + ".sav");
}

// Quick saves are named "...quick<g>_<n>.sav": their letters spell "savequicksav".
bool IsQuickSave(const CString& p_Name) {
    // Every character that is not an ASCII letter is dropped, and the remaining letters must match
    // exactly. Any other letter anywhere in the name as given makes it a normal save.
    std::string letters;
    for (const char* p = p_Name.c_str(); *p; ++p)
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) letters += *p;
    return letters == "savequicksav";
}

// A world file name read from a save names a file of the world-file directory, nothing else.
bool IsPlainFileName(const CString& p_Name) {
    // Refuses an empty name, any slash, backslash or colon, and any "..". So "../x.wam" and
    // "c:x.wam" are refused, while "tour.wam" is accepted.
    const std::string name = p_Name.c_str();
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos &&
           name.find("..") == std::string::npos;
}

// Keys end in " = ", the form KelSave_LineValue expects: it skips the '=' and one more character.
void WriteLine(KelFileHandle p_File, const char* p_Key, const CString& p_Value) {
    KelSave_WriteText(p_File, CString(p_Key) + p_Value + "\n");
}

// Each field is cut to two digits by % 100, so the text is 17 characters long, in month/day/year
// order, and fits the buffer.
CString DateAndTime() {
    const platform::LocalTime now = platform::CurrentLocalTime();
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", now.month % 100, now.day % 100,
                  now.year % 100, now.hour % 100, now.minute % 100, now.second % 100);
    return text;
}

void WriteThumbnails(const CString& p_Name) {
    // The display service captures the three pictures first. Each is then written to its own file,
    // one per width.
    KelDisplay_TakeThumbnails();
    for (int i = 0; i < 3; ++i) {
        const CString path = KelFile_GetMenuSprPath2(p_Name + ".spr", CString(ThumbnailWidths[i]));
        auto stream = platform::OpenFile(path.c_str(), std::ios::out | std::ios::binary | std::ios::trunc);
        // A file that cannot be created is logged and skipped. The other widths are still written.
        if (!stream) {
            KelError_Log("KelSave_SaveGame() : impossible de créer la vignette %s", path.c_str());
            continue;
        }
        stream->write(ThumbnailMagic, 8);
        const std::uint8_t* data = KelDisplay_GetThumbnailData(i);
        // The size is clamped to the buffer, so no more than the buffer is written. With no data
        // or a size of 0, the file holds only the magic.
        const std::int32_t size =
            std::clamp(KelDisplay_GetThumbnailSize(i), 0, KelDisplay_ThumbnailBufferSize);
        if (data && size > 0) stream->write(reinterpret_cast<const char*>(data), size);
    }
}

// The value of the next header line; false, logged, when the file has ended.
bool ReadHeaderValue(KelFileHandle p_File, CString& p_Value, const CString& p_Name) {
    CString line;
    if (!KelSave_ReadLine(p_File, line)) {
        KelError_Log("KelSave_LoadGame() : la sauvegarde %s est incomplète", p_Name.c_str());
        return false;
    }
    p_Value = KelSave_LineValue(line);
    return true;
}

bool ReadHeaderInt(KelFileHandle p_File, std::int32_t& p_Value, const CString& p_Name) {
    CString value;
    if (!ReadHeaderValue(p_File, value, p_Name)) return false;
    p_Value = value.ToInt();
    return true;
}

// Rows 1 to 10. False, logged, for a file that ends early, a world file name that is not a plain
// file name, or a flag or object count that no game can have.
bool ReadSaveHeader(KelFileHandle p_File, const CString& p_Name, SaveHeader& p_Header) {
    CString date;
    std::int32_t flagCount = 0, objectCount = 0;
    // Rows are read in the order KelSave_SaveGame writes them. The date row is read and dropped.
    if (!ReadHeaderInt(p_File, p_Header.disc, p_Name) || !ReadHeaderValue(p_File, date, p_Name) ||
        !ReadHeaderValue(p_File, p_Header.wam, p_Name) || !ReadHeaderInt(p_File, p_Header.world, p_Name) ||
        !ReadHeaderInt(p_File, p_Header.vue, p_Name) || !ReadHeaderInt(p_File, p_Header.chapter, p_Name) ||
        !ReadHeaderInt(p_File, flagCount, p_Name))
        return false;
    if (!IsPlainFileName(p_Header.wam)) {
        KelError_Log("KelSave_LoadGame() : nom de fichier wam refusé (%s)", p_Header.wam.c_str());
        return false;
    }
    // A count above Interp_FlagCount cannot come from a save, since only nonzero flags of that
    // range are written.
    if (flagCount < 0 || flagCount > Interp_FlagCount) {
        KelError_Log("KelSave_LoadGame() : nombre de flags invalide (%d)", flagCount);
        return false;
    }
    // Each counted line is consumed even when it is skipped, so the object count is read from the
    // right row.
    for (std::int32_t i = 0; i < flagCount; ++i) {
        CString line;
        if (!KelSave_ReadLine(p_File, line)) {
            KelError_Log("KelSave_LoadGame() : la sauvegarde %s est incomplète", p_Name.c_str());
            return false;
        }
        // A line such as "800 = 57" splits at its '=': the text before gives the index and the
        // text after gives the value. A line without '=', or with an index out of range, is logged
        // and dropped.
        const int equal = line.FindOneOf("=", 0);
        const std::int32_t index = (equal < 0 ? line : line.Mid(0, equal)).ToInt();
        if (equal < 0 || index < 0 || index >= Interp_FlagCount) {
            KelError_Log("KelSave_LoadGame() : ligne de flag ignorée (%s)", line.c_str());
            continue;
        }
        p_Header.flags.emplace_back(index, line.Mid(equal + 1, line.Length() - equal - 1).ToInt());
    }
    if (!ReadHeaderInt(p_File, objectCount, p_Name)) return false;
    if (objectCount < 0 || objectCount > KelInventaire_MaxObjets) {
        KelError_Log("KelSave_LoadGame() : nombre d'objets invalide (%d)", objectCount);
        return false;
    }
    // Object names are kept as read. Their ids are looked up only when the header is applied.
    for (std::int32_t i = 0; i < objectCount; ++i) {
        CString name;
        if (!KelSave_ReadLine(p_File, name)) {
            KelError_Log("KelSave_LoadGame() : la sauvegarde %s est incomplète", p_Name.c_str());
            return false;
        }
        p_Header.objects.push_back(name);
    }
    return true;
}

// The rest of the file, up to its end or its first zero byte.
CString ReadRest(KelFileHandle p_File) {
    // A seek of 0 from origin 1 is used here to get the current position, just after what
    // KelSujet_Load has read.
    const std::int32_t position = KelFile_Seek(p_File, 0, 1);
    const std::int32_t size = KelFile_GetSize(p_File);
    if (position < 0 || position >= size) return CString();
    std::string rest(static_cast<std::size_t>(size - position), '\0');
    KelFile_Read(p_File, rest.data(), size - position);
    // find returns npos when there is no zero byte, and min then keeps the whole text.
    rest.resize(std::min(rest.size(), rest.find('\0')));
    return CString(rest);
}

// The quaternion lines of the rest, in any order; comments and other lines are skipped.
bool ParseOrientation(CString p_Rest, CQuaternion& p_Orientation) {
    // Components start from the incoming value, so a missing line leaves that component as it was.
    // The result tells whether all four were found.
    float components[4] = {p_Orientation.x, p_Orientation.y, p_Orientation.z, p_Orientation.w};
    bool found[4] = {};
    while (!p_Rest.EndOfText()) {
        CString line = p_Rest.ReadLine();
        KelDebug_Log("Ligne : %s", line.c_str());
        if (line.IsEmpty() || (line[0] == '/' && line[1] == '/')) continue;
        CString word;
        line >> word;
        KelDebug_Log("Word : %s", word.c_str());
        // A line counts for component k when its first word is Quaternion0 to Quaternion3; for
        // example, "Quaternion2 = 0.5" sets z. A later line for the same component overrides an
        // earlier one.
        for (int k = 0; k < 4; ++k) {
            if (word != "Quaternion" + CString(k)) continue;
            CString equal, value;
            // The token after the key is the '=' and is ignored; the token after that is the
            // value.
            line >> equal >> value;
            float component = 0.0f;
            CString(value) >> component;
            // A value no float holds would give the camera an infinite orientation.
            if (!std::isfinite(component)) {
                KelError_Log("Param %d de Quaternion hors limites, ligne ignorée : %s", k, value.c_str());
                continue;
            }
            components[k] = component;
            found[k] = true;
            KelDebug_Log("Param %d de Quaternion trouvé : %f", k, components[k]);
        }
    }
    p_Orientation = {components[0], components[1], components[2], components[3]};
    return found[0] && found[1] && found[2] && found[3];
}

} // namespace

bool KelSave_ReadLine(KelFileHandle p_File, CString& p_Line) {
    // The line is emptied first, so a false result never leaves old text behind.
    p_Line = CString();
    if (!p_File) {
        char byte = 0;
        KelFile_Read(p_File, &byte, 1);
        return false;
    }
    std::int32_t position = KelFile_Seek(p_File, 0, 1);
    const std::int32_t size = KelFile_GetSize(p_File);
    // At or past the end there is no line, and the result is false. An empty line in the file
    // still gives true with empty text.
    if (position < 0 || position >= size) return false;
    std::string line;
    // Reads one byte at a time up to the newline, which is consumed but not kept. A last line
    // without a newline is returned whole, and a carriage return stays in the text.
    while (position < size) {
        char byte = 0;
        KelFile_Read(p_File, &byte, 1);
        ++position;
        if (byte == '\n') break;
        line += byte;
    }
    p_Line = CString(line);
    return true;
}

CString KelSave_LineValue(const CString& p_Line) {
    // For "Vue = 57", the '=' is at 4 and the value starts at 6, giving "57". No '=', or nothing
    // after it, gives an empty value.
    const int equal = p_Line.FindOneOf("=", 0);
    if (equal < 0) return CString();
    const int start = equal + 2;
    return start < p_Line.Length() ? p_Line.Mid(start, p_Line.Length() - start) : CString();
}

void KelSave_WriteText(KelFileHandle p_File, const CString& p_Text) {
    // Writes exactly Length bytes, with no terminating zero.
    KelFile_Write(p_File, p_Text.c_str(), p_Text.Length());
}

bool KelSave_SaveGame(const CString& p_Name) {
    KelDebug_Log("-- Debut de la sauvegarde --");
    // Written beside the save and renamed over it once complete.
    KelFileHandle file = KelFile_Open(p_Name + ".tmp", 2);

    // Rows go in the order ReadSaveHeader reads them: disc, date, world file, world, view,
    // chapter, flags, objects. The subject state and the quaternion follow.
    WriteLine(file, "CurrentCD = ", CString(Menu_NeededDiscs));
    WriteLine(file, "DateAndTime = ", DateAndTime());
    WriteLine(file, "Wam = ", KelWam_GetWamName());
    WriteLine(file, "Monde = ", CString(Interp_CurrentWorld));
    WriteLine(file, "Vue = ", CString(Interp_GetRecordedVueId()));
    WriteLine(file, "Chapitre = ", CString(Interp_Chapter));
    // The count is taken first so that NBFlag matches the number of flag lines. Only nonzero flags
    // are written, because load zeroes all flags before applying them.
    std::int32_t flags = 0;
    for (std::int32_t i = 0; i < Interp_FlagCount; ++i)
        if (Interp_Flags[i] != 0) ++flags;
    WriteLine(file, "NBFlag = ", CString(flags));
    for (std::int32_t i = 0; i < Interp_FlagCount; ++i)
        if (Interp_Flags[i] != 0)
            KelSave_WriteText(file, CString(i) + " = " + CString(Interp_Flags[i]) + "\n");
    // Objects are stored by name and turned back into ids on load.
    const std::vector<KelInventaire_Entry> objects = KelInventaire_CopyList();
    WriteLine(file, "NBObjet = ", CString(static_cast<std::int32_t>(objects.size())));
    for (const KelInventaire_Entry& entry : objects)
        KelSave_WriteText(file, entry.name + "\n");
    // The subject state sits between the objects and the quaternion lines, where KelSujet_Load and
    // ParseOrientation expect it.
    KelSujet_Save(file);

    const CQuaternion orientation = KelWarp_GetOrientation();
    const float components[4] = {orientation.x, orientation.y, orientation.z, orientation.w};
    // %f keeps six decimals. ParseOrientation accepts these lines in any order.
    for (int k = 0; k < 4; ++k) {
        char line[96];
        std::snprintf(line, sizeof line, "Quaternion%d = %f\n", k, components[k]);
        KelSave_WriteText(file, line);
    }

    // The temporary name is read back from the handle, and its last four characters, ".tmp", are
    // cut off to get the target.
    const CString temporary = KelFile_GetOpenFileName(file);
    KelFile_Close(&file);
    const CString target = temporary.Mid(0, temporary.Length() - 4);
    // A failed rename is logged, but the result stays true, as on every path here.
    if (!platform::RenameFile(temporary.c_str(), target.c_str()))
        KelError_Log("KelSave_SaveGame() : impossible de remplacer %s", target.c_str());

    // Thumbnails are written only for saves that are not quick saves.
    if (!IsQuickSave(p_Name)) WriteThumbnails(p_Name);
    KelDebug_Log("-- Fin de la sauvegarde --");
    return true;
}

bool KelSave_LoadGame(const CString& p_Name) {
    KelDebug_Log("-- Debut Load --");
    // A missing file fails at once, with nothing changed.
    if (!KelFile_Exists(p_Name)) return false;
    KelFileHandle file = KelFile_Open(p_Name, 1);
    SaveHeader header;
    // The whole header is read before anything changes, so a bad file leaves the game as it was.
    if (!ReadSaveHeader(file, p_Name, header)) {
        KelFile_Close(&file);
        return false;
    }

    // Values spliced into commands are integers, written back from their parsed value.
    RunOneCommand(("(changecd=" + CString(header.disc) + ")").c_str(), 1);
    // Disc and world commands run forced (flag 1); the view command runs later, not forced.
    KelWam_Load(header.wam);
    RunOneCommand(("(monde=" + CString(header.world) + ")").c_str(), 1);
    // All flags are zeroed first, so flags absent from the save come back as 0.
    std::fill(Interp_Flags, Interp_Flags + Interp_FlagCount, 0);
    for (const auto& [index, value] : header.flags)
        Interp_Flags[index] = value;
    // The inventory is rebuilt from the names, each with its id and parameter from the object name
    // table.
    KelInventaire_Clear();
    for (const CString& name : header.objects)
        KelInventaire_AddObjet(DefName_GetIdName(DefName_SectionObjets, name.c_str()),
                               DefName_GetParamInt(DefName_SectionObjets, name.c_str()));

    // The subject state is read from just after the header. The rest of the file is then taken for
    // the quaternion.
    KelSujet_Load(file);

    KelDebug_Log("Chargement de la suite du fichier");
    const CString rest = ReadRest(file);
    KelDebug_Log("Chargement du quaternion");
    CQuaternion orientation;
    const bool orientationFound = ParseOrientation(rest, orientation);
    KelFile_Close(&file);

    CString wam = header.wam;
    wam.ToLower();
    // Setting every puzzle's first-entry byte makes each puzzle unit restore its state from the
    // loaded flags when it is next entered.
    KelSave_ResetFlags();
    KelWorlds_FixUp(wam);
    CouvercleAnkh_Reset();

    // The saved orientation is applied after the view change, and only when all four components
    // were found.
    RunOneCommand(("(Vue=" + CString(header.vue) + ")").c_str(), 0);
    if (orientationFound) {
        KelDebug_Log(
            "Les 4 Param du Quaternion ont été trouvés - Initialisation de la position de la caméra du Warp");
        KelWarp_SetOrientation(orientation);
    }

    Interp_SetChapterChanged();
    Interp_Chapter = header.chapter;
    Interp_SetChapterVar();
    // A missing chapter file quits the game.
    if (!LoadCurrentChap(Interp_Chapter)) {
        KelError_Quit("KelSave_LoadGame() : chapitre introuvable %s", Interp_GetChapterPath());
        return false;
    }
    if (!Interp_RunInitZone()) KelError_Log("KelSave_LoadGame() : PB avec la zone INIT du Fichier scenar");
    // A world outside 1 to 5 quits the game.
    if (Interp_CurrentWorld < 1 || Interp_CurrentWorld > 5) {
        KelError_Quit("Vous vous foutez de moi ? - Load");
        return false;
    }
    // The world's return record takes the loaded chapter, view and world-file index.
    if (Interp_WorldReturn* back = Interp_GetWorldReturn(Interp_CurrentWorld)) {
        back->chapter = Interp_Chapter;
        back->vue = Interp_GetRecordedVueId();
        back->wam_index = Interp_GetWorldIndex(wam);
    }
    KelDebug_Log("-- Fin de Load --");
    return true;
}

CString KelSave_GetNewSlotName() {
    // Returns the first slot number with no file: with slots 1 and 3 present, it returns slot 2.
    for (std::int32_t slot = 1;; ++slot) {
        CString name = SlotName(slot);
        if (!KelFile_Exists(name)) return name;
    }
}

CString KelSave_GetLastSlotName() {
    // Gives "Rien" when slot 1 does not exist. Otherwise it gives the last slot of the unbroken
    // run from slot 1, so with 1, 2 and 4 present it gives slot 2.
    CString result = "Rien";
    for (std::int32_t slot = 1;; ++slot) {
        CString name = SlotName(slot);
        if (!KelFile_Exists(name)) return result;
        result = name;
    }
}

CString KelSave_ReadHeader(const CString& p_Name) {
    // The second row is the date row. A failed read leaves an empty line, and the result is then
    // empty.
    KelFileHandle file = KelFile_Open(p_Name, 1);
    CString line;
    KelSave_ReadLine(file, line);
    KelSave_ReadLine(file, line);
    KelFile_Close(&file);
    return KelSave_LineValue(line);
}

void KelSave_SetGameNumber(std::int32_t p_Number) {
    Save.gameNumber = p_Number;
}

std::int32_t KelSave_GetGameNumber() {
    return Save.gameNumber;
}

void KelSave_ResetFlags() {
    // Each byte set to 1 tells its puzzle's Init to read its state from the flags, as
    // PuzzleTour_Init does.
    std::fill(PuzzleFirstEntryFlags, PuzzleFirstEntryFlags + Puzzle_FirstEntryCount, std::uint8_t{1});
}

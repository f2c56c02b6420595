// Scenario commands: RunOneCommand and its queue, SetVariables with its keyword dispatch, and the
// commands on variables, chapters, views, worlds, the camera, sound, dialogue, subjects, the
// inventory and the game. The show, animation and wait keywords are run by Interp_RunAnimCommand.
#include "game/kernel/interp_commands.h"
#include "game/kernel/kernel_testing.h"

#include "framework/debugstream.h"
#include "game/kernel/animcmd.h"
#include "game/kernel/chapter.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/memory.h"
#include "game/kernel/save.h"
#include "game/kernel/scenario_text.h"
#include "game/kernel/sujet.h"
#include "game/kernel/variables.h"
#include "game/kernel/worlds.h"
#include "game/movie/cinema.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/sound/sound.h"
#include "game/ui/ui.h"
#include "game/warp/warp.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

using scenario_text::IsDigit;
using scenario_text::ReadInt;

// Valid from 1 to 5; CurrentReturn uses it as an index, so it must be checked first, as CheckWorld
// does.
std::int32_t Interp_CurrentWorld = 0;

namespace {

// The same tag is given to the allocation and to the free of the queue.
constexpr const char* QueueTag = "SAVE POINTER";

// queueLength counts the characters before the terminating zero. returns holds one record per
// world, at index world-1. wamName keeps the last CHANGEWAM file name, and musicText keeps the
// last STARTMUSIK text for Interp_PlayWorldMusic.
struct CommandsState {
    // The command queue: lines "/set(...)" CR LF, zero-terminated; taken when the first command
    // is queued, freed when the queued commands have run.
    char* queue = nullptr;
    std::size_t queueLength = 0;
    bool queueExists = false;
    // Target heading and pitch of the camera (radians), kept for the re-alignment.
    float targetHeading = 0.0f;
    float targetPitch = 0.0f;
    char wamName[260] = {};
    char musicText[256] = {};
    Interp_WorldReturn returns[5];
    // The command being run, innermost, for the reports that end the game; null between
    // commands.
    const Interp_CommandPlace* running = nullptr;
};
CommandsState Commands;

// The Nothing keywords return without storing anything, so DISABLE, SUJET, LOADMUSIK and DELMUSIK
// never change their variable.
enum class Cmd {
    Cinema,
    AngleMons,
    AngleDame,
    AngleWarpX,
    AngleWarpY,
    AngleWarpXNow,
    AngleWarpYNow,
    LimiteAngle,
    SacADos,
    PersoJoueur,
    Chapter,
    Vue,
    LoadVueMonde,
    NextVue,
    Nothing,
    EnableSuj,
    DisableSuj,
    KillSuj,
    ClearSuj,
    Dial,
    PlaySound,
    PlayVoice,
    StopSound,
    StartMusik,
    StopMusik,
    InitRecalage,
    Display,
    DeposeObj,
    Anim,
    Exit,
    ObjetEnMain,
    Save,
    Load,
    Monde,
    ChangeCD,
};

// anim is read only when command is Cmd::Anim; for every other keyword its default is ignored.
struct Keyword {
    const char* name;
    Cmd command;
    Interp_AnimKeyword anim = Interp_AnimKeyword::LoadAnim;
};

using K = Interp_AnimKeyword;

// Every name must be declared in #VARIABLES#: each is looked up, in this order, until one
// matches the command's variable.
constexpr std::array<Keyword, 62> Keywords = {{
    {"CINEMA", Cmd::Cinema},
    {"ANGLEMONS", Cmd::AngleMons},
    {"ANGLEDAME", Cmd::AngleDame},
    {"ANGLEWARPX", Cmd::AngleWarpX},
    {"ANGLEWARPY", Cmd::AngleWarpY},
    {"AngleWarpXNow", Cmd::AngleWarpXNow},
    {"AngleWarpYNow", Cmd::AngleWarpYNow},
    {"LIMITEANGLEWARPX", Cmd::LimiteAngle},
    {"LIMITEANGLEWARPY", Cmd::LimiteAngle},
    {"SACADOS", Cmd::SacADos},
    {"PERSOJOUEUR", Cmd::PersoJoueur},
    {"CHAPTER", Cmd::Chapter},
    {"VUE", Cmd::Vue},
    {"LOADVUEMONDE", Cmd::LoadVueMonde},
    {"NEXTVUE", Cmd::NextVue},
    {"DISABLE", Cmd::Nothing},
    {"ENABLESUJ", Cmd::EnableSuj},
    {"DISABLESUJ", Cmd::DisableSuj},
    {"KILLSUJ", Cmd::KillSuj},
    {"CLEARSUJ", Cmd::ClearSuj},
    {"DIAL", Cmd::Dial},
    {"SUJET", Cmd::Nothing},
    {"PLAYSOUND", Cmd::PlaySound},
    {"PLAYVOICE", Cmd::PlayVoice},
    {"STOPSOUND", Cmd::StopSound},
    {"LOADMUSIK", Cmd::Nothing},
    {"DELMUSIK", Cmd::Nothing},
    {"STARTMUSIK", Cmd::StartMusik},
    {"STOPMUSIK", Cmd::StopMusik},
    {"INITRECALAGE", Cmd::InitRecalage},
    {"DISPLAY", Cmd::Display},
    {"WAITFORRECALAGE", Cmd::Anim, K::WaitForRecalage},
    {"DEPOSEOBJ", Cmd::DeposeObj},
    {"HIDEPERSO", Cmd::Anim, K::HidePerso},
    {"SHOWPERSO", Cmd::Anim, K::ShowPerso},
    {"HIDEOBJET", Cmd::Anim, K::HideObjet},
    {"SHOWOBJET", Cmd::Anim, K::ShowObjet},
    {"LOADANIM", Cmd::Anim, K::LoadAnim},
    {"PLAYANIMP", Cmd::Anim, K::PlayAnimP},
    {"PLAYCUTANIMP", Cmd::Anim, K::PlayCutAnimP},
    {"PLAYANIMO", Cmd::Anim, K::PlayAnimO},
    {"PLAYCUTANIMO", Cmd::Anim, K::PlayCutAnimO},
    {"CONTINUEANIM", Cmd::Anim, K::ContinueAnim},
    {"STOPANIM", Cmd::Anim, K::StopAnim},
    {"GOTOFRAMEPERSO", Cmd::Anim, K::GotoFramePerso},
    {"UNANIMATE", Cmd::Anim, K::Unanimate},
    {"ANIMATE", Cmd::Anim, K::Animate},
    {"WAITFORFLAG", Cmd::Anim, K::WaitForFlag},
    {"WAITFORFINANIMP", Cmd::Anim, K::WaitForFinAnimP},
    {"WAITFORFINANIMO", Cmd::Anim, K::WaitForFinAnimO},
    {"GOTOFRAMEOBJET", Cmd::Anim, K::GotoFrameObjet},
    {"ANIM_THE_FRAME", Cmd::Anim, K::AnimTheFrame},
    {"ADDFRAMEPERSO", Cmd::Anim, K::AddFramePerso},
    {"ADDFRAMEOBJET", Cmd::Anim, K::AddFrameObjet},
    {"SUPFRAMEPERSO", Cmd::Anim, K::SupFramePerso},
    {"SUPFRAMEOBJET", Cmd::Anim, K::SupFrameObjet},
    {"EXIT", Cmd::Exit},
    {"OBJETENMAIN", Cmd::ObjetEnMain},
    {"SAVE", Cmd::Save},
    {"LOAD", Cmd::Load},
    {"MONDE", Cmd::Monde},
    {"CHANGECD", Cmd::ChangeCD},
}};

// One entry per world, at index world-1, as used by Interp_OpenWorldSprBanks.
struct WorldBanks {
    const char* sujets;
    const char* objets;
    const char* objetsEnMain;
};

// World 5 has no in-hand bank of its own.
constexpr std::array<WorldBanks, 5> Banks = {{
    {"HoggarSujets.spr", "HoggarObjets.spr", "HoggarObjetsEnMain.spr"},
    {"LDMSujets.spr", "LDMObjets.spr", "LDMObjetsEnMain.spr"},
    {"BagdadSujets.spr", "BagdadObjets.spr", "BagdadObjetsEnMain.spr"},
    {"PaleoSujets.spr", "PaleoObjets.spr", "PaleoObjetsEnMain.spr"},
    {"InterSujets.spr", "InterObjets.spr", "LDMObjetsEnMain.spr"},
}};

// The first of these characters ends the variable name, which is why "X++" and "X--" stop at the
// sign.
bool IsOperator(char p_Char) {
    return p_Char == '=' || p_Char == '<' || p_Char == '>' || p_Char == '!' || p_Char == '#' ||
           p_Char == ',' || p_Char == '+' || p_Char == '-';
}

bool IsLineEnd(char p_Char) {
    return p_Char == '\r' || p_Char == '\n' || p_Char == 0;
}

const char* LineEnd(const char* p_Text) {
    while (!IsLineEnd(*p_Text))
        ++p_Text;
    return p_Text;
}

// Just after the line's CR; the text's final zero when the line has none.
const char* AfterLine(const char* p_Text) {
    while (*p_Text != 0 && *p_Text != '\r')
        ++p_Text;
    return *p_Text == '\r' ? p_Text + 1 : p_Text;
}

bool StartsWithNoCase(const char* p_Text, const char* p_Prefix) {
    return scenario_text::StartsWith(p_Text, p_Prefix, nullptr, true);
}

// Degrees to radians in single precision, multiplied in this order.
float Radians(std::int32_t p_Degrees) {
    return float(p_Degrees) * 3.1415927f * (1.0f / 180.0f);
}

// The text from p_Begin to p_End (exclusive), at most p_Max characters.
std::string Slice(const char* p_Begin, const char* p_End, std::size_t p_Max) {
    std::size_t length = std::size_t(p_End - p_Begin);
    return std::string(p_Begin, length < p_Max ? length : p_Max);
}

bool WorldIsValid() {
    return Interp_CurrentWorld >= 1 && Interp_CurrentWorld <= 5;
}

// Precondition: WorldIsValid(); any other world indexes outside returns.
Interp_WorldReturn& CurrentReturn() {
    return Commands.returns[Interp_CurrentWorld - 1];
}

bool InChapterText(const char* p_Position) {
    return Interp_ChapterBuffer != nullptr && p_Position >= Interp_ChapterBuffer &&
           p_Position < Interp_ChapterBuffer + Interp_ChapterBufferSize;
}

// Where the walk goes on after a chapter change: just before the new text's first label (the
// walk then stops on the label), or the empty result when there is no label to stand before.
const char* BeforeFirstLabel() {
    if (Interp_ChapterBuffer == nullptr) return Interp_EmptyResult();
    for (const char* pos = Interp_ChapterBuffer; *pos != 0; ++pos)
        if (*pos == '/' && IsDigit(pos[1]))
            return pos == Interp_ChapterBuffer ? Interp_EmptyResult() : pos - 1;
    return Interp_EmptyResult();
}

// Steps 1 to 3 of a chapter change; false (after the game-ending report) when the chapter
// cannot be loaded.
bool ChangeChapter(std::int32_t p_Chapter) {
    Interp_PreviousChapter = Interp_Chapter;
    Interp_SetChapterChanged();
    Interp_Chapter = p_Chapter;
    Interp_ResumePos = Interp_EmptyResult();
    Interp_SetChapterVar();
    if (!LoadCurrentChap(p_Chapter)) {
        KelError_Quit("SetVariables(): chapitre introuvable %s", Interp_GetChapterPath());
        return false;
    }
    // An empty chapter, or one without its INIT zone, would leave the game on a black screen.
    if (const CString fault = Interp_ChapterFault(); !fault.IsEmpty()) {
        KelError_FatalText(8, "%s", fault.c_str());
        return false;
    }
    if (!Interp_RunInitZone()) KelError_Log("SetVariables(): PB avec la zone INIT du Fichier scenar");
    return true;
}

} // namespace

// Runs only when no interrupt is busy and no view is loaded. The message depends on whether the
// world has any places.
void Interp_CheckNewGameView() {
    if (Interp_InterruptBusy != 0 || current_vue != nullptr) return;
    KelError_FatalText(8, "%s : %s par sa zone INIT", Interp_GetChapterPath(),
                       wam_game.lieux != nullptr ? "aucune vue chargée" : "aucun monde chargé");
}

namespace {

// Ends the game when the current world is not 1 to 5.
bool CheckWorld(const char* p_Where) {
    if (WorldIsValid()) return true;
    KelError_Quit("Vous vous foutez de moi ? - %s (monde %d)", p_Where, Interp_CurrentWorld);
    return false;
}

// Loads a world file as the scenario does: the file, the interdimensional flag, the fix-ups of
// its objects and characters, and its first place as the current place.
void LoadWorldFile(const char* p_Name) {
    const CString name(p_Name);
    KelWam_Load(name);
    Interp_SetInterdimFlag(name);
    KelWorlds_FixUp(name);
}

// Enters view p_Id of the current place, as the view commands do.
void EnterVue(std::int32_t p_Id) {
    Interp_Var("ARRIVEEVUE") = Interp_GetRecordedVueId();
    Interp_Var("CLICPERSO") = 0;
    Interp_Var("CLICZONE") = 0;
    wam_vue* vue = wam_cherche_vue_id(KelNav_Place, p_Id);
    if (vue == nullptr) {
        KelError_FatalText(9, "%s : vue %d introuvable", KelWam_GetWamPath().c_str(), p_Id);
        return;
    }
    KelWam_SetCurrentVue(vue);
    const std::int32_t id = current_vue != nullptr ? current_vue->id : p_Id;
    Interp_SetRecordedVueId(id);
    Interp_Var("VUE") = id;
    KelWarp_EnterVue(current_vue);
    Interp_ResetEvents();
}

// A null result ends the walk. On success, the chapter is recorded in the current world's return
// record, for LOADVUEMONDE.
const char* CommandChapter(std::int32_t p_Chapter) {
    if (!ChangeChapter(p_Chapter)) return nullptr;
    if (!CheckWorld(("chapter, " + CString(Interp_GetChapterPath())).c_str())) return nullptr;
    CurrentReturn().chapter = p_Chapter;
    return BeforeFirstLabel();
}

// Both click flags are cleared so that the new view does not act on the click that led to it.
const char* CommandVue(std::int32_t p_Id, const char* p_Next) {
    Interp_Var("NextWarpInvalide") = 0;
    EnterVue(p_Id);
    if (!CheckWorld("vue")) return nullptr;
    Interp_Var("VUE") = p_Id;
    KelMouse_LeftClick = 0;
    KelMouse_RightClick = 0;
    return p_Next;
}

// The order is the world file, its first place, the recorded view, then the recorded chapter. A
// record with no valid file index is logged, and the walk goes on with the next line, without
// loading anything.
const char* CommandLoadVueMonde(const char* p_Next) {
    if (!CheckWorld("LoadVueMonde")) return nullptr;
    const Interp_WorldReturn record = CurrentReturn();
    if (record.wam_index < 0 || record.wam_index >= Interp_WorldCount) {
        KelError_Log("SetVariables(): LOADVUEMONDE : monde %d sans fichier (%d)", Interp_CurrentWorld,
                     record.wam_index);
        return p_Next;
    }
    LoadWorldFile(Interp_WorldList[record.wam_index]);
    KelNav_Place = wam_game.lieux;
    if (!CheckWorld("LoadVueMonde")) return nullptr;
    EnterVue(record.vue);
    if (!ChangeChapter(record.chapter)) return nullptr;
    return BeforeFirstLabel();
}

// The name runs up to ')' or the line end, at most 259 characters. Its file index is recorded in
// the current world's return record so that LOADVUEMONDE can reload it. CHANGEWAM is handled
// before the ++/-- and keyword checks, so it never stores a value.
const char* CommandChangeWam(const char* p_Argument, const char* p_Next) {
    std::size_t length = 0;
    while (length < sizeof Commands.wamName - 1 && p_Argument[length] != ')' &&
           !IsLineEnd(p_Argument[length]))
        ++length;
    std::memcpy(Commands.wamName, p_Argument, length);
    Commands.wamName[length] = 0;
    LoadWorldFile(Commands.wamName);
    if (!CheckWorld("Changewam")) return nullptr;
    KelNav_Place = wam_game.lieux;
    CurrentReturn().wam_index = Interp_GetWorldIndex(CString(Commands.wamName));
    return p_Next;
}

// CINEMA: the movie number, then "fpsN" (frame rate) and "dial..." (ignored) tokens.
bool CommandCinema(std::int32_t p_Number, const char* p_Argument, const char* p_LineEnd, const char* p_Next) {
    CString tokens(Slice(p_Argument, p_LineEnd, 255));
    tokens.ToLower();
    std::int32_t fps = 15;
    while (!tokens.EndOfText()) {
        const std::string token = tokens.NextToken();
        if (token.rfind("fps", 0) == 0) {
            // A rate of 0 would leave the player without a frame period: keep the default.
            const std::int32_t rate = CString(token).DigitsOnly().ToInt();
            if (rate > 0) fps = rate;
        }
    }
    char movie[32];
    char subtitles[32];
    std::snprintf(movie, sizeof movie, "cine%03d.hnm", p_Number);
    std::snprintf(subtitles, sizeof subtitles, "cine%03d.txt", p_Number);
    const bool started = KelHnm_Start(CString(movie), CString(subtitles), fps, 0);
    KelMouse_LeftClick = 0;
    KelMouse_RightClick = 0;
    KelMouse_DoubleClick = 0;
    if (started) Interp_Suspend(p_Next);
    return started;
}

// Every non-letter character is kept as a digit candidate. Any letter among v, o, i, x and f, in
// either case, turns on the voice-over: "12voix" gives dialogue 12 with voice-over. A number of 0
// makes the argument be read as a variable instead.
void CommandDial(const char* p_Argument, const char* p_LineEnd, const char* p_Next) {
    const std::string line = Slice(p_Argument, p_LineEnd, 255);
    std::string digits;
    bool voiceOver = false;
    for (char c : line) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter)
            digits += c;
        else if (std::strchr("voixf", c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != nullptr)
            voiceOver = true;
    }
    std::int32_t dialogue = ReadInt(digits.c_str());
    if (dialogue == 0) dialogue = Interp_Var(p_Argument);
    KelDial_Start(dialogue, voiceOver ? 1 : 0);
    Interp_Suspend(p_Next);
}

// The first value is v. The sign, blanks and digits of the first number are skipped, and up to
// four more digit runs are read, whatever separates them: "3,7,0,2" gives 3, 7, 0, 2, 0. Values
// that are not given stay 0.
void CommandPlayVoice(std::int32_t p_First, const char* p_Argument, const char* p_LineEnd) {
    std::int32_t values[5] = {p_First, 0, 0, 0, 0};
    const char* pos = p_Argument;
    while (pos < p_LineEnd && (scenario_text::IsBlank(*pos) || *pos == '-' || *pos == '+'))
        ++pos;
    while (pos < p_LineEnd && IsDigit(*pos))
        ++pos;
    for (int i = 1; i < 5 && pos < p_LineEnd; ++i) {
        while (pos < p_LineEnd && !IsDigit(*pos))
            ++pos;
        values[i] = ReadInt(pos, p_LineEnd);
        while (pos < p_LineEnd && IsDigit(*pos))
            ++pos;
    }
    KelDial_PlayVoice(values[0], values[1], values[2], values[3], values[4]);
}

// The word runs up to ')', at most 63 characters; "NOT_X" removes X and any other word adds
// itself.
void CommandPersoJoueur(const char* p_Argument) {
    const char* end = p_Argument;
    while (*end != ')' && !IsLineEnd(*end))
        ++end;
    const std::string word = Slice(p_Argument, end, 63);
    if (StartsWithNoCase(word.c_str(), "NOT_"))
        KelDial_RemovePlayerPerso(CString(word.substr(4)));
    else
        KelDial_AddPlayerPerso(CString(word));
}

void CommandMonde(std::int32_t p_World) {
    Interp_Var("MONDE") = p_World;
    Interp_CurrentWorld = p_World;
    KelSound_StopMusic(0);
    KelDial_ClearSubtitle();
    Interp_OpenWorldSprBanks(p_World);
    KelDial_MainClose();
    KelDial_MainInit();
    // Restarting the clock makes the next turning steps count from the world change.
    KelMouse_RestartTurnClock();
}

// Appends a command to the queue, creating it (as the resume text) when it does not exist.
void QueueCommand(const char* p_Command) {
    if (!Commands.queueExists) {
        Commands.queue = static_cast<char*>(KelMemory_Alloc(Interp_CommandQueueSize, QueueTag));
        if (Commands.queue == nullptr) return;
        Commands.queueExists = true;
        Commands.queueLength = 0;
        Commands.queue[0] = 0;
        Interp_ResumePos = Commands.queue;
    }
    const std::size_t length = std::strlen(p_Command);
    if (Commands.queueLength + 4 + length + 2 + 1 > std::size_t(Interp_CommandQueueSize)) {
        KelError_Log("RunOneCommand(%s) : file de commandes pleine", p_Command);
        return;
    }
    // CR LF, as in a chapter: the walk over the queue steps over the character after each line.
    std::snprintf(Commands.queue + Commands.queueLength, Interp_CommandQueueSize - Commands.queueLength,
                  "/set%s\r\n", p_Command);
    // The length excludes the zero, so the next command written overwrites it.
    Commands.queueLength += 4 + length + 2;
}

} // namespace

void Interp_LogSet(const char* p_Position) {
    char line[254];
    Interp_CopyScriptLine(line, p_Position, sizeof line);
    KelDebug_Log("interp: SET%s", line);
    DebugOut << "interp: SET " << line << '\n';
}

// The command runs at once when no interrupt is busy, when forced, or in test mode; otherwise it
// is queued. Commands longer than Interp_MaxCommandLength are cut to that length and logged.
void RunOneCommand(const char* p_Command, std::int32_t p_Force) {
    // The command, CR LF CR LF and the zero.
    char copy[Interp_MaxCommandLength + 5];
    std::size_t length = strnlen(p_Command, Interp_MaxCommandLength + 1);
    if (length > std::size_t(Interp_MaxCommandLength)) {
        length = Interp_MaxCommandLength;
        KelError_Log("RunOneCommand(%.*s) : commande overflow", Interp_MaxCommandLength, p_Command);
    }
    std::memcpy(copy, p_Command, length);
    copy[length] = 0;
    if (!Interp_InterruptBusy || p_Force != 0 || KelMain_TestMode != 0) {
        // Five bytes are written: CR LF CR LF and the zero. This is why copy holds the maximum
        // length plus 5. The queued form gets its own CR LF from QueueCommand.
        std::memcpy(copy + length, "\r\n\r\n", 5);
        // Restored rather than cleared: a command run at once may run others the same way.
        const std::uint8_t outer = Interp_InCommand;
        Interp_InCommand = 1;
        SetVariables(copy);
        Interp_InCommand = outer;
        return;
    }
    QueueCommand(copy);
}

// Pushes this place on a stack of running commands, linked through m_Outer; the destructor pops
// it. The stack therefore follows the nesting of SetVariables calls.
Interp_CommandPlace::Interp_CommandPlace(const char* p_Position)
    : m_Position(p_Position), m_Outer(Commands.running) {
    Commands.running = this;
}

Interp_CommandPlace::~Interp_CommandPlace() {
    Commands.running = m_Outer;
}

// The description is built on first use and cached, so it can still be returned after the text it
// described is gone.
const CString& Interp_CommandPlace::Place() const {
    if (!m_Described) {
        m_Place = Interp_DescribePosition(m_Position);
        m_Described = true;
    }
    return m_Place;
}

// For example, an innermost command "A" run from "B" gives "A, depuis B".
CString Interp_RunningCommandPlace() {
    CString text;
    for (const Interp_CommandPlace* place = Commands.running; place != nullptr; place = place->Outer())
        text = text.IsEmpty() ? place->Place() : text + ", depuis " + place->Place();
    return text;
}

// Describes every running place now, while its position is still readable; Interp_FreeQueue calls
// this before freeing the queue text.
void Interp_SettleCommandPlaces() {
    for (const Interp_CommandPlace* place = Commands.running; place != nullptr; place = place->Outer())
        place->Place();
}

// The result is the position after the line, null when the command is missing or the game ends, or
// the empty result when the walk must stop.
const char* SetVariables(const char* p_Position) {
    const Interp_CommandPlace place(p_Position);
    Interp_LogSet(p_Position);
    const char* open = p_Position;
    while (*open != 0 && *open != '(')
        ++open;
    if (*open == 0) {
        KelError_Log("SetVariables(): pas de commande : %.60s", p_Position);
        return nullptr;
    }
    const char* name = open + 1;
    const char* lineEnd = LineEnd(name);
    const char* next = AfterLine(name);

    const char* op = name;
    while (op < lineEnd && !IsOperator(*op))
        ++op;
    const char* argument = op < lineEnd ? op + 1 : lineEnd;

    // "(FLAG12=3)" sets flag 12 to 3. FLAG followed by a non-digit is treated as an ordinary
    // variable.
    if (StartsWithNoCase(name, "FLAG") && IsDigit(name[4])) {
        const std::int32_t flag = ReadInt(name + 4, lineEnd);
        if (flag < 0 || flag >= Interp_FlagCount) {
            KelError_Log("SetVariables(): FLAG%d hors de 0..%d", flag, Interp_FlagCount - 1);
            return next;
        }
        Interp_Flags[flag] = ReadInt(argument, lineEnd);
        return next;
    }

    // The name up to its operator, upper-cased; the name tables refuse more than 31 characters.
    char upper[64];
    std::size_t length = 0;
    for (const char* c = name; c < op && length < sizeof upper - 1; ++c)
        upper[length++] = scenario_text::ToUpper(*c);
    upper[length] = 0;
    const std::int32_t id = Interp_GetVarId(upper);

    if (id == Interp_GetVarId("CHANGEWAM")) return CommandChangeWam(argument, next);

    // "X++" and "X--" change the variable by one and ignore anything after the sign.
    if (op + 1 < lineEnd && op[0] == '+' && op[1] == '+') {
        ++Interp_Variables[id];
        return next;
    }
    if (op + 1 < lineEnd && op[0] == '-' && op[1] == '-') {
        --Interp_Variables[id];
        return next;
    }

    // v is read for every keyword, including those whose argument is text.
    const std::int32_t v = ReadInt(argument, lineEnd);
    // The scan is linear; a case that breaks ends the scan, and the plain assignment below runs.
    for (const Keyword& keyword : Keywords) {
        if (id != Interp_GetVarId(keyword.name)) continue;
        switch (keyword.command) {
        case Cmd::Cinema:
            // "CINEMA=?" starts no movie and falls to the plain assignment.
            if (*argument == '?') break;
            CommandCinema(v, argument, lineEnd, next);
            return next;
        case Cmd::AngleMons:
            KelDial_SetAngleMons(static_cast<float>(v)); // degrees, as the dialogue takes them
            return next;
        case Cmd::AngleDame:
            KelDial_SetAngleDame(static_cast<float>(v));
            return next;
        case Cmd::AngleWarpX:
            // Both targets are kept, so setting one angle sends the other unchanged; INITRECALAGE
            // reuses them later.
            Commands.targetHeading = Radians(v);
            KelWarp_SetTargetAngles(Commands.targetHeading, Commands.targetPitch);
            return next;
        case Cmd::AngleWarpY:
            Commands.targetPitch = Radians(v);
            KelWarp_SetTargetAngles(Commands.targetHeading, Commands.targetPitch);
            return next;
        case Cmd::AngleWarpXNow:
            Commands.targetHeading = Radians(v);
            KelWarp_SetAngleXNow(Commands.targetHeading);
            return next;
        case Cmd::AngleWarpYNow:
            Commands.targetPitch = Radians(v);
            KelWarp_SetAngleYNow(Commands.targetPitch);
            return next;
        case Cmd::LimiteAngle:
            // For example, LIMITEANGLEWARPY=30 stores 30, and 999 stores -1, which the warp input
            // reads as no limit.
            Interp_Variables[id] = v == 999 ? -1 : v;
            return next;
        case Cmd::SacADos:
            if (StartsWithNoCase(argument, "NOT_"))
                KelInventaire_RemoveObjet(DefName_GetIdName(DefName_SectionObjets, argument + 4));
            else
                KelInventaire_AddObjet(DefName_GetIdName(DefName_SectionObjets, argument),
                                       DefName_GetParamInt(DefName_SectionObjets, argument));
            return next;
        case Cmd::PersoJoueur:
            CommandPersoJoueur(argument);
            return next;
        case Cmd::Chapter:
            return CommandChapter(v);
        case Cmd::Vue:
            return CommandVue(v, next);
        case Cmd::LoadVueMonde:
            return CommandLoadVueMonde(next);
        case Cmd::NextVue:
            KelNav_NextVue = wam_cherche_vue_id(KelNav_Place, v);
            Interp_Variables[id] = v;
            return next;
        case Cmd::Nothing:
            return next;
        case Cmd::EnableSuj:
            KelSujet_EnableSuj(argument);
            return next;
        case Cmd::DisableSuj:
            KelSujet_DisableSuj(argument);
            return next;
        case Cmd::KillSuj:
            KelSujet_KillSuj(argument);
            return next;
        case Cmd::ClearSuj: {
            const std::int32_t perso = DefName_GetIdNameCool(DefName_SectionPersonnages, argument);
            // The subjects are cleared even when the character is not found (id 0).
            if (perso == 0)
                KelError_Log("SetVariables(): Problème avec un 'clearsuj'%s :",
                             Slice(argument, lineEnd, 255).c_str());
            KelSujet_ClearSujets(perso);
            return next;
        }
        case Cmd::Dial:
            CommandDial(argument, lineEnd, next);
            return next;
        case Cmd::PlaySound: {
            char sound[32];
            // For example, 5 gives sound005.apc; it is loaded, then played.
            std::snprintf(sound, sizeof sound, "sound%03d.apc", v);
            KelSound_LoadSfx(KelFile_GetSfxPath(CString(sound)), 0, 1);
            KelSound_PlaySfx(KelFile_GetSfxPath(CString(sound)));
            return next;
        }
        case Cmd::PlayVoice:
            CommandPlayVoice(v, argument, lineEnd);
            return next;
        case Cmd::StopSound:
            KelError_Log("SetVariables() : STOPSOUND a faire");
            return next;
        case Cmd::StartMusik: {
            const std::string text = Slice(argument, lineEnd, sizeof Commands.musicText - 1);
            std::memcpy(Commands.musicText, text.c_str(), text.size() + 1);
            // The left click flag is saved and restored around starting the music, so that call
            // cannot change it.
            const std::uint8_t click = KelMouse_LeftClick;
            Interp_PlayWorldMusic();
            KelMouse_LeftClick = click;
            return next;
        }
        case Cmd::StopMusik:
            KelSound_StopMusic(1);
            return next;
        case Cmd::InitRecalage:
            KelNav_Recalage = KelWarp_InitRecalage(Commands.targetHeading, Commands.targetPitch);
            return next;
        case Cmd::Display:
            // Drawing happens between the lock and the unlock of the surface, and the flip comes
            // after the unlock.
            KelDisplay_LockSurface();
            KelWarp_Draw(KelDisplay_GetWorkingSurface());
            KelWarp_UpdateCursor();
            KelDisplay_UnlockSurface();
            KelDisplay_WindowFlip(0);
            return next;
        case Cmd::DeposeObj:
            // Logged, then the comparison goes on: no later keyword matches, so DEPOSEOBJ := v.
            KelError_Log("SetVariables() : DEPOSEOBJ a faire");
            continue;
        case Cmd::Anim:
            // The script is suspended only when the animation command reports that it must wait.
            if (Interp_RunAnimCommand(keyword.anim,
                                      std::string_view(argument, std::size_t(lineEnd - argument))))
                Interp_Suspend(next);
            return next;
        case Cmd::Exit:
            Interp_Variables[id] = v;
            KelDebug_Log("SetVariables: EXIT : KelMain_FlagQuit=true");
            KelMain_SetLoop(KelMain_loop_MENU);
            Menu_OpenCredits();
            return Interp_EmptyResult();
        case Cmd::ObjetEnMain:
            if (*argument == '0')
                KelInterfaceJeu_ClearObjetEnMain();
            else
                KelInterfaceJeu_SetObjetEnMain(DefName_GetIdName(DefName_SectionObjets, argument));
            return next;
        case Cmd::Save:
            Interp_QuickSave(v);
            return next;
        case Cmd::Load:
            // The walk stops, because the loaded game replaces the script position.
            Interp_QuickLoad(v);
            return Interp_EmptyResult();
        case Cmd::Monde:
            CommandMonde(v);
            return next;
        case Cmd::ChangeCD:
            Menu_TestChangeCD(v);
            return next;
        }
        break;
    }
    // This is also reached by CINEMA with '?', by DEPOSEOBJ and by any name with no keyword.
    Interp_Variables[id] = v;
    return next;
}

void Interp_OpenWorldSprBanks(std::int32_t p_World) {
    Interp_CurrentWorld = p_World;
    // The inventory is cleared even for a world outside 1 to 5, which then opens no banks. Objects
    // whose world is p_World are then added back with their parameter.
    KelInventaire_Clear();
    if (p_World < 1 || p_World > 5) return;
    const WorldBanks& banks = Banks[p_World - 1];
    KelSujet_OpenSprBank(KelFile_GetSprPath(CString(banks.sujets)));
    KelInventaire_OpenObjetBank(KelFile_GetSprPath(CString(banks.objets)));
    KelInventaire_OpenObjetEnMainBank(KelFile_GetSprPath(CString(banks.objetsEnMain)));
    for (std::int32_t id = 0; id < KelInventaire_MaxObjets; ++id)
        if (KelInventaire_ObjetWorld[id] == p_World) KelInventaire_AddObjet(id, KelInventaire_ObjetParam[id]);
}

void Interp_PlayWorldMusic() {
    CString text(Commands.musicText);
    // Letters are dropped from the first token: "m3 loop" gives Muzik03.apc. The music is reloaded
    // only when a different one is playing.
    const CString digits = CString(text.NextToken()).WithoutLetters();
    const CString name = KelFile_GetMusicPath(CString("Muzik0") + digits + ".apc");
    if (!KelSound_IsMusic(name)) {
        KelSound_StopMusic(1);
        KelSound_LoadMusic(name, true);
    }
}

namespace {

CString QuickSaveName(std::int32_t p_Slot) {
    char name[64];
    // For example, game 2, slot 1 gives quick2_1.sav in the save folder.
    std::snprintf(name, sizeof name, "quick%d_%d.sav", KelSave_GetGameNumber(), p_Slot);
    return KelFile_GetSavePath(CString(name));
}

} // namespace

void Interp_QuickSave(std::int32_t p_Slot) {
    KelSave_SaveGame(QuickSaveName(p_Slot));
}
void Interp_QuickLoad(std::int32_t p_Slot) {
    const CString name = QuickSaveName(p_Slot);
    // A quick save that is missing loads nothing, as it always did; one that is refused is told.
    if (!KelSave_LoadGame(name) && KelFile_Exists(name))
        KelError_Warning("La sauvegarde rapide %s n'a pas pu être chargée : %s.\nLa partie continue.",
                         name.c_str(), KelSave_GetLoadError().c_str());
}

Interp_WorldReturn* Interp_GetWorldReturn(std::int32_t p_World) {
    return p_World >= 1 && p_World <= 5 ? &Commands.returns[p_World - 1] : nullptr;
}

bool Interp_QueueExists() {
    return Commands.queueExists;
}

// The test covers the whole allocated size, not just the part written so far.
bool Interp_QueueHolds(const char* p_Position) {
    return Commands.queueExists && p_Position >= Commands.queue &&
           p_Position < Commands.queue + Interp_CommandQueueSize;
}

void Interp_FreeQueue() {
    if (!Commands.queueExists) return;
    // Running places may point into the queue, so their descriptions are settled before the text
    // is freed.
    Interp_SettleCommandPlaces();
    Commands.queueExists = false;
    KelMemory_Free(Commands.queue, QueueTag);
    Commands.queue = nullptr;
    Commands.queueLength = 0;
}

// A position in none of these places lies in a command copy made by RunOneCommand.
bool Interp_InCommandCopy(const char* p_Position) {
    return !InChapterText(p_Position) && !Interp_QueueHolds(p_Position) && p_Position != Interp_EmptyResult();
}

void Interp_ResetCommands() {
    // The queue must be freed before the state is wiped; otherwise its pointer would be lost while
    // still allocated.
    Interp_FreeQueue();
    Commands = CommandsState{};
    Interp_CurrentWorld = 0;
}

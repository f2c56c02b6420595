// Chapter files: the loaded chapter text ("scenar\chapiNNN.con") and the walks over it that
// run the INIT zone, search the body for the block whose conditions hold, run a block's action
// lines with their jumps, and search the timer blocks.
#pragma once

#include "framework/cstring.h"

#include <cstdint>

// Positions are pointers into the chapter text (or into a command text given to the walks).
// Null is "none"; Interp_EmptyResult() is a fixed position holding a zero byte, returned when
// the text is exhausted and nothing is left.

constexpr std::int32_t Interp_ChapterBufferSize = 64000;
constexpr std::int32_t Interp_MaxChapterLength = Interp_ChapterBufferSize - 1;

// The buffer of the loaded chapter (tagged "CHAPTER POINTER"), taken at the first load; its
// text is followed by a zero byte. Null before the first load.
extern char* Interp_ChapterBuffer;
// The number of the loaded chapter and of the previous one, kept by the chapter commands and
// by the loader of saved games.
extern std::int32_t Interp_Chapter;
extern std::int32_t Interp_PreviousChapter;

const char* Interp_EmptyResult();
// The size of the loaded text; the full path of the last chapter file asked for.
std::int32_t Interp_GetChapterLength();
const char* Interp_GetChapterPath();
// Marks that a command loaded another chapter, so that a running INIT walk restarts on it.
void Interp_SetChapterChanged();

// Loads chapter n. False when the file does not open or the buffer cannot be taken; a file
// above 63999 bytes ends the game. Lines that end with a lone LF are read as ending with CR LF
// (the walks end lines at their CR); a text that no longer fits then ends the game too.
bool LoadCurrentChap(std::int32_t p_Chapter);
// Frees the chapter buffer (shut-down).
void Interp_FreeChapter();
// The scenario variable CHAPTER := Interp_Chapter.
void Interp_SetChapterVar();

// The start of the body: the line after "/FININIT" (any case), or the start of the text.
const char* Interp_SkipInitZone();
// Runs the INIT zone of the loaded chapter once (a call during the walk returns at once).
bool Interp_RunInitZone();
// The first action line of the first block of the body whose guard (and, when the guard is
// followed by further "/con" lines, one of those alternatives) holds; null when none does.
const char* Interp_NextCondition(const char* p_Position);
// Runs, from the position on, the actions of every block whose conditions hold (of a block with
// alternatives, the first that holds), up to the end of the text or a run that makes the
// interpreter busy.
void Interp_RunHoldingBlocks(const char* p_Position);
// Runs the action lines from the position to the end of the block.
const char* Interp_RunSets(const char* p_Position);
// Runs the next action line on the position's line, or follows a "/go" jump.
const char* Interp_RunNextSet(const char* p_Position);
// The label named by the "/go<n>" at the position, searched from the start of the chapter.
const char* Interp_GotoLabel(const char* p_Position);
// Runs the "/set" line at the position; the position unchanged when there is none. A line that
// cannot run ends the game.
const char* SearchSetCool(const char* p_Position);
// The first action line of the first "/Tim1" ("/Tim2") block whose conditions hold, or null.
const char* Interp_SearchTimer1(const char* p_Position);
const char* Interp_SearchTimer2(const char* p_Position);

// Why the loaded chapter cannot start a game: "<path> : chapitre vide" for an empty text,
// "<path> : pas de /INIT" for a text without its INIT zone; "" when it can.
CString Interp_ChapterFault();
// Where a script position stands, for error reports: "<chapter path>, ligne N : <line>" in the
// loaded chapter (lines counted from 1), "commande <line>" in a command run or queued by the game.
CString Interp_DescribePosition(const char* p_Position);

// Copies a script line (up to a CR, an LF or the text's end, at most p_Size - 1 characters) and ends
// it with a zero; a line of p_Size - 1 characters or more is logged as an overflow.
void Interp_CopyScriptLine(char* p_Destination, const char* p_Source, std::int32_t p_Size);

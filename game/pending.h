// Game-kernel functions and state of modules not built yet (see pending.cpp). Each issue that
// builds one of these modules moves its declarations to the module's own header.
#pragma once

#include "framework/pixelformat.h"

#include <cstdint>

// Start-up and main loop: ends the game through the shut-down callback, exit code 0.
[[noreturn]] void KelMain_Quit();

// Display service.
void KelDisplay_SetSmooth(bool p_Smooth);
bool KelDisplay_IsSmooth();
std::int32_t KelDisplay_GetScreenWidth();
std::int32_t KelDisplay_GetScreenHeight();
std::int32_t KelDisplay_GetWindowWidth();
void KelDisplay_GetPixelFormat(CPixelFormat& p_Format);
// The surface every screen draws into (null until the display exists), and the lock around
// direct pixel access.
class CBitmap;
CBitmap* KelDisplay_GetWorkingSurface();
void KelDisplay_LockSurface();
void KelDisplay_UnlockSurface();

// Scenario state: the current world (1 hoggar .. 5 inter, 0 during the introduction), the
// variables and the flags.
extern std::int32_t Interp_CurrentWorld;
extern std::int32_t Interp_Variables[300];
extern std::int32_t Interp_Flags[2048];

// Name tables: the sections and their names.
constexpr std::int32_t DefName_SectionVariables = 3;
void DefName_GetSectionInfo(std::int32_t p_Section, const char** p_First, const char** p_End,
                            std::int32_t* p_LineCount);
char* DefName_GetNameFromId(char* p_Name, std::int32_t p_Section, std::int32_t p_Id);

// The game's fonts: font.txt read into one font per key, sized for the window width, and the
// print functions that lay a text out with a named font into a box of the working surface.
#pragma once

#include "framework/cstring.h"
#include "media/text/textmanager.h"

#include <cstdint>

class CBitmap;

// Starts the text library, installs the game's font file and creates the fonts of font.txt.
void KelFont_MainInit();
// Deletes every font; the keys stay, without a font, until the next KelFont_MainInit.
void KelFont_MainClose();

// Decodes the weight and character-set names of a font.txt line, then KelFont_CreateFont.
void KelFont_AddFont(const CString& p_Key, const CString& p_Face, std::int32_t p_Height, std::int32_t p_Width,
                     const CString& p_WeightName, const CString& p_Italic, const CString& p_CharSetName);
// Creates the font of a key (replacing the key's font), its height scaled for the window width.
void KelFont_CreateFont(const CString& p_Key, const CString& p_Face, std::int32_t p_Height,
                        std::int32_t p_Width, std::int32_t p_Weight, bool p_Italic, std::uint32_t p_CharSet);

// The font.txt decoders: unknown weight names give 400; "ANSI_CHARSET" and unknown set names
// take the set of the subtitle language (KelConfig_SousTitre, lower-cased in place).
std::int32_t KelFont_DecodeWeight(const CString& p_Name);
std::uint32_t KelFont_DecodeCharSet(const CString& p_Name);
// A font.txt height for a window width: x 0.9 at 640, 1.1 at 1024, truncated toward zero.
std::int32_t KelFont_ScaleHeight(std::int32_t p_Height, std::int32_t p_WindowWidth);

// The font of a key (entering the key, with no font, when it is absent).
platform::HFONT KelFont_GetFont(const CString& p_Key);
// The game's one text manager.
CTextManager& KelFont_GetTextManager();

// The surface the prints draw on, its clip rectangle and the text box inside it (margins in
// pixels from the surface's edges) with the text manager's alignment codes.
void KelFont_SetWorkingSurface(CBitmap* p_Surface, std::int32_t p_Left, std::int32_t p_Right,
                               std::int32_t p_Top, std::int32_t p_Bottom, std::int32_t p_HorizontalAlign,
                               std::int32_t p_VerticalAlign);
CBitmap* KelFont_GetWorkingSurface();

// Prints in white, or in a colour; a key without a font prints with the surface's default font.
// Texts drawn into the working surface since the start (a print that only measures is not one).
std::int64_t KelFont_GetPrintCount();
void KelFont_Print(const CString& p_Key, const CString& p_Text);
void KelFont_Print(const CString& p_Key, const CString& p_Text, std::int32_t p_Red, std::int32_t p_Green,
                   std::int32_t p_Blue);
// Lays the text out without drawing and appends one rectangle per line to p_Zones; false when
// the layout fails or no working surface is set.
bool KelFont_Print(const CString& p_Key, const CString& p_Text, CTextZoneList& p_Zones);

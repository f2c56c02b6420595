// The framework's key vocabulary: every key it knows has an index 1..123 (0: no key), a name,
// a virtual-key code and a scan code; tables translate between the index and the codes of the
// current key-code mode.
#pragma once

#include <cstdint>
#include <map>
#include <string>

constexpr int DXKeyCount = 124; // index 0 plus the 123 keys

extern std::uint32_t DXKeyVirtualCodes[DXKeyCount];
extern std::uint32_t DXKeyScanCodes[DXKeyCount];
extern std::uint32_t DXKeyFromVirtualCode[256];
extern std::uint32_t DXKeyFromScanCode[256];
// The pair of the current mode.
extern std::uint32_t* DXKeyCodes;
extern std::uint32_t* DXKeyFromCode;
// 0: virtual-key codes, 1: scan codes.
extern std::int32_t DXKeyCodeMode;
// Key-down flags by current code, kept by the input pump.
extern std::uint8_t DXKeyState[256];
extern std::map<std::uint32_t, std::string> DXKeyIndexToName;
extern std::map<std::string, std::uint32_t> DXKeyNameToIndex;

// Fills the tables (run once during static construction) and selects mode 0.
void DXBuildKeyTables();
// 0 or 1 selects a pair of tables; any other value changes nothing.
void DXSetKeyCodeMode(std::int32_t p_Mode);

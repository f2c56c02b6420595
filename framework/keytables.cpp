/*
 * Builds the key vocabulary during static initialisation from one constant table of 123 rows, each
 * giving a key's name, virtual-key code and scan code. DXBuildKeyTables copies these rows into the
 * per-index code arrays, derives the reverse arrays from code to index, fills both name maps and
 * selects virtual-key mode. DXSetKeyCodeMode then only swaps which pair of arrays DXKeyCodes and
 * DXKeyFromCode point at. Lookups made through those two pointers therefore follow the current
 * mode.
 */
#include "framework/keytables.h"

#include <cstring>

// Indexed by key index, with entry 0 being 0 for no key.
std::uint32_t DXKeyVirtualCodes[DXKeyCount];
std::uint32_t DXKeyScanCodes[DXKeyCount];
// Indexed by a code's low byte, each entry giving the key index of that code; an entry is 0 when
// no key has the code.
std::uint32_t DXKeyFromVirtualCode[256];
std::uint32_t DXKeyFromScanCode[256];
// These pointers start on the virtual-key pair, so they match mode 0 even before the builder runs.
std::uint32_t* DXKeyCodes = DXKeyVirtualCodes;
std::uint32_t* DXKeyFromCode = DXKeyFromVirtualCode;
std::int32_t DXKeyCodeMode = 0;
std::uint8_t DXKeyState[256];
std::map<std::uint32_t, std::string> DXKeyIndexToName;
std::map<std::string, std::uint32_t> DXKeyNameToIndex;

namespace {

// One key's row; row i describes index i + 1, with 0xFF as the virtual code of a key that has
// none.
struct KeyRow {
    const char* name;
    std::uint32_t virtualKey; // 0xFF: none
    std::uint32_t scanCode;
};

// Index i + 1 is row i.
constexpr KeyRow kKeys[DXKeyCount - 1] = {
    {"escape", 0x1B, 0x01},        {"one", 0x31, 0x02},           {"two", 0x32, 0x03},
    {"three", 0x33, 0x04},         {"four", 0x34, 0x05},          {"five", 0x35, 0x06},
    {"six", 0x36, 0x07},           {"seven", 0x37, 0x08},         {"eight", 0x38, 0x09},
    {"nine", 0x39, 0x0A},          {"zero", 0x30, 0x0B},          {"minus", 0xFF, 0x0C},
    {"equals", 0xFF, 0x0D},        {"backspace", 0x08, 0x0E},     {"tab", 0x09, 0x0F},
    {"q", 0x51, 0x10},             {"w", 0x57, 0x11},             {"e", 0x45, 0x12},
    {"r", 0x52, 0x13},             {"t", 0x54, 0x14},             {"y", 0x59, 0x15},
    {"u", 0x55, 0x16},             {"i", 0x49, 0x17},             {"o", 0x4F, 0x18},
    {"p", 0x50, 0x19},             {"leftBracket", 0xFF, 0x1A},   {"rightBracket", 0xFF, 0x1B},
    {"enter", 0x0D, 0x1C},         {"leftControl", 0xA2, 0x1D},   {"a", 0x41, 0x1E},
    {"s", 0x53, 0x1F},             {"d", 0x44, 0x20},             {"f", 0x46, 0x21},
    {"g", 0x47, 0x22},             {"h", 0x48, 0x23},             {"j", 0x4A, 0x24},
    {"k", 0x4B, 0x25},             {"l", 0x4C, 0x26},             {"semicolon", 0xFF, 0x27},
    {"apostrophe", 0xFF, 0x28},    {"grave", 0xFF, 0x29},         {"leftShift", 0xA0, 0x2A},
    {"backslash", 0xFF, 0x2B},     {"z", 0x5A, 0x2C},             {"x", 0x58, 0x2D},
    {"c", 0x43, 0x2E},             {"v", 0x56, 0x2F},             {"b", 0x42, 0x30},
    {"n", 0x4E, 0x31},             {"m", 0x4D, 0x32},             {"comma", 0xFF, 0x33},
    {"period", 0xFF, 0x34},        {"slash", 0xFF, 0x35},         {"rightShift", 0xA1, 0x36},
    {"numpadMultiply", 0x6A, 0x37}, {"leftAlt", 0xA4, 0x38},      {"space", 0x20, 0x39},
    {"capital", 0x14, 0x3A},       {"f1", 0x70, 0x3B},            {"f2", 0x71, 0x3C},
    {"f3", 0x72, 0x3D},            {"f4", 0x73, 0x3E},            {"f5", 0x74, 0x3F},
    {"f6", 0x75, 0x40},            {"f7", 0x76, 0x41},            {"f8", 0x77, 0x42},
    {"f9", 0x78, 0x43},            {"f10", 0x79, 0x44},           {"numLock", 0x90, 0x45},
    {"scrollLock", 0x91, 0x46},    {"numpadSeven", 0x67, 0x47},   {"numpadEight", 0x68, 0x48},
    {"numpadNine", 0x69, 0x49},    {"numpadSubtract", 0x6D, 0x4A}, {"numpadFour", 0x64, 0x4B},
    {"numpadFive", 0x65, 0x4C},    {"numpadSix", 0x66, 0x4D},     {"numpadAdd", 0x6B, 0x4E},
    {"numpadOne", 0x61, 0x4F},     {"numpadTwo", 0x62, 0x50},     {"numpadThree", 0x63, 0x51},
    {"numpadZero", 0x60, 0x52},    {"numapdDecimal", 0x6E, 0x53}, {"f11", 0x7A, 0x57},
    {"f12", 0x7B, 0x58},           {"f13", 0x7C, 0x64},           {"f14", 0x7D, 0x65},
    {"f15", 0x7E, 0x66},           {"kana", 0xFF, 0x70},          {"convert", 0xFF, 0x79},
    {"noConvert", 0xFF, 0x7B},     {"yen", 0xFF, 0x7D},           {"numpadEquals", 0xFF, 0x8D},
    {"circumflex", 0xFF, 0x90},    {"at", 0xFF, 0x91},            {"colon", 0xFF, 0x92},
    {"underline", 0xFF, 0x93},     {"kanji", 0xFF, 0x94},         {"stop", 0xFF, 0x95},
    {"ax", 0xFF, 0x96},            {"unlabeled", 0xFF, 0x97},     {"numpadEnter", 0x6C, 0x9C},
    {"rightControl", 0xA3, 0x9D},  {"numpadComma", 0x6E, 0xB3},   {"numpadDivide", 0x6F, 0xB5},
    {"sysrq", 0xFF, 0xB7},         {"rightAlt", 0xA5, 0xB8},      {"home", 0x24, 0xC7},
    {"up", 0x26, 0xC8},            {"pageUp", 0x21, 0xC9},        {"left", 0x25, 0xCB},
    {"right", 0x27, 0xCD},         {"end", 0x23, 0xCF},           {"down", 0x28, 0xD0},
    {"pageDown", 0x22, 0xD1},      {"insert", 0x2D, 0xD2},        {"erase", 0x2E, 0xD3},
    {"leftWindows", 0x5B, 0xDB},   {"rightWindows", 0x5C, 0xDC},  {"appMenu", 0x5D, 0xDD},
    {"control", 0x11, 0x1D},       {"alt", 0x12, 0x38},           {"shift", 0x10, 0x2A},
};

// Runs the builder as part of this unit's static initialisation, so the tables are filled before
// main.
const bool KeyTablesBuilt = (DXBuildKeyTables(), true);

} // namespace

void DXBuildKeyTables() {
    // Clears all key-down flags, so a rebuild starts with no key held.
    std::memset(DXKeyState, 0, sizeof DXKeyState);
    DXKeyVirtualCodes[0] = 0;
    DXKeyScanCodes[0] = 0;
    // Index i takes row i - 1; index 0 is set to 0 above and stays "no key".
    for (int i = 1; i < DXKeyCount; ++i) {
        DXKeyVirtualCodes[i] = kKeys[i - 1].virtualKey;
        DXKeyScanCodes[i] = kKeys[i - 1].scanCode;
    }
    std::memset(DXKeyFromVirtualCode, 0, sizeof DXKeyFromVirtualCode);
    std::memset(DXKeyFromScanCode, 0, sizeof DXKeyFromScanCode);
    // A later index overwrites an earlier one that shares its code.
    for (int i = 0; i < DXKeyCount; ++i) {
        // Where keys share a code, the highest index wins. Scan code 0x1D belongs to leftControl
        // (index 29) and to control (index 121), so the entry holds 121. Every key without a
        // virtual code writes slot 0xFF, which ends up with the last such key listed. The & 0xFF
        // keeps every write inside the 256 entries.
        DXKeyFromVirtualCode[DXKeyVirtualCodes[i] & 0xFF] = static_cast<std::uint32_t>(i);
        DXKeyFromScanCode[DXKeyScanCodes[i] & 0xFF] = static_cast<std::uint32_t>(i);
    }
    // Points DXKeyCodes and DXKeyFromCode at the virtual-key pair, so a rebuild also resets a
    // scan-code mode.
    DXSetKeyCodeMode(0);
    // Clearing first leaves no stale names after a rebuild; each name maps to its index and each
    // index to its name.
    DXKeyIndexToName.clear();
    DXKeyNameToIndex.clear();
    for (int i = 1; i < DXKeyCount; ++i) {
        DXKeyIndexToName[static_cast<std::uint32_t>(i)] = kKeys[i - 1].name;
        DXKeyNameToIndex[kKeys[i - 1].name] = static_cast<std::uint32_t>(i);
    }
}

// Mode 1, for example, points DXKeyCodes at DXKeyScanCodes, so DXKeyCodes[29] reads 0x1D. A value
// of 2 returns early and leaves both pointers and DXKeyCodeMode as they were.
void DXSetKeyCodeMode(std::int32_t p_Mode) {
    if (p_Mode == 0) {
        DXKeyCodes = DXKeyVirtualCodes;
        DXKeyFromCode = DXKeyFromVirtualCode;
    } else if (p_Mode == 1) {
        DXKeyCodes = DXKeyScanCodes;
        DXKeyFromCode = DXKeyFromScanCode;
    } else {
        return;
    }
    DXKeyCodeMode = p_Mode;
}

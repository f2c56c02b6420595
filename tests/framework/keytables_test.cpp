/*
 * Checks the global key tables: DXSetKeyCodeMode switches them between scan codes (mode 1) and
 * virtual-key codes (mode 0), DXKeyFromCode maps codes back to keys, and two maps turn names into
 * indices and back. The mode is shared state, and the tests that change it leave it at 0.
 */
#include "framework/keytables.h"

#include <gtest/gtest.h>

TEST(KeyTables, ReverseTablesKeepTheLastKeyOfASharedCode) {
    DXSetKeyCodeMode(1);
    struct {
        std::uint32_t code, key;
    } scan[] = {{0x1D, 121}, {0x38, 122}, {0x2A, 123}, {0x01, 1}, {0x53, 83}, {0x9D, 103}, {0x59, 0}, {0, 0}};
    for (const auto& c : scan)
        EXPECT_EQ(DXKeyFromCode[c.code], c.key) << std::hex << c.code;
    // Key 29 also has scan code 0x1D, since the first 83 keys' codes equal their index. Key 121
    // winning in the reverse table shows that the later key is kept.
    EXPECT_EQ(DXKeyCodes[121], 0x1Du);

    DXSetKeyCodeMode(0);
    struct {
        std::uint32_t code, key;
    } virt[] = {{0xA2, 29}, {0x11, 121}, {0xFF, 106}, {0x6E, 104}, {0x1B, 1}, {0, 0}};
    for (const auto& c : virt)
        EXPECT_EQ(DXKeyFromCode[c.code], c.key) << std::hex << c.code;
    // Keys without a virtual-key code share 0xFF, and 0xFF maps back to key 106.
    EXPECT_EQ(DXKeyCodes[12], 0xFFu) << "minus has no virtual-key code";
}

TEST(KeyTables, ScanCodesOfTheFirstKeysEqualTheirIndexAndNamesRoundTrip) {
    for (std::uint32_t k = 1; k <= 83; ++k)
        EXPECT_EQ(DXKeyScanCodes[k], k);
    EXPECT_EQ(DXKeyIndexToName.size(), 123u);
    EXPECT_EQ(DXKeyNameToIndex.size(), 123u);
    EXPECT_EQ(DXKeyIndexToName.at(83), "numapdDecimal");
    for (const auto& [index, name] : DXKeyIndexToName)
        EXPECT_EQ(DXKeyNameToIndex.at(name), index);
}

TEST(KeyTables, UnknownModeChangesNothing) {
    DXSetKeyCodeMode(1);
    DXSetKeyCodeMode(2);
    // Mode 2 is ignored: the mode stays 1, and DXKeyCodes still points at the scan-code table.
    EXPECT_EQ(DXKeyCodeMode, 1);
    EXPECT_EQ(DXKeyCodes, DXKeyScanCodes);
    DXSetKeyCodeMode(0);
}

// Display settings changes and DIB sections.
#include "platform/gdi_dib.h"
#include "platform/gdi_dib_testing.h"
#include "platform/window.h"
#include "platform/window_testing.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Display state is shared between tests, so it is reset at both ends; the count of 4 checked at
// the end includes every call to ChangeDisplaySettingsA made here, the refused and the failed ones
// too.
TEST(DisplaySettings, AChangeSetsTheScreenSizeUntilRestoredAndCanBeMadeToFail) {
    ResetDisplaySettings();
    const int desktopWidth = GetSystemMetrics(SM_CXSCREEN), desktopHeight = GetSystemMetrics(SM_CYSCREEN);
    DEVMODEA mode;
    mode.dmSize = 148;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 360;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 360);
    // With only the width field set, the same mode is refused as a bad mode.
    mode.dmFields = DM_PELSWIDTH;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_BADMODE);
    // Only the next change fails: the call after it succeeds again.
    FailDisplaySettingsChanges(DISP_CHANGE_FAILED);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_FAILED);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640) << "a failed change changes nothing";
    // A null mode restores the desktop size saved before the first change.
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), desktopWidth);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), desktopHeight);
    EXPECT_EQ(DisplaySettingsChanges(), 4);
    ResetDisplaySettings();
}

TEST(DibSection, RowsArePaddedToFourBytesAndBadHeadersRefused) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    BITMAPINFO info;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 321;
    // A negative height asks for top-down rows; the bitmap keeps the height as 5 and marks itself
    // top-down.
    info.bmiHeader.biHeight = -5;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 16;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bits, bitmap->bits.get());
    // 321 pixels at 2 bytes each is 642 bytes, rounded up to the next multiple of 4, giving 644.
    EXPECT_EQ(bitmap->pitch, 644);
    EXPECT_TRUE(bitmap->topDown);
    EXPECT_EQ(bitmap->height, 5);
    EXPECT_EQ(LiveDibSections(), 1);
    EXPECT_EQ(DeleteObject(bitmap), 1);
    EXPECT_EQ(LiveDibSections(), 0);

    struct Case {
        const char* name;
        void (*change)(BITMAPINFOHEADER&);
    };
    const Case refused[] = {
        {"8 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 8; }},
        {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 3; }},
        {"two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }},
        {"no width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"no height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
        {"short header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
    };
    for (const Case& c : refused) {
        BITMAPINFO bad = info;
        c.change(bad.bmiHeader);
        // Each case starts with a non-null pointer, so the check below sees every refusal clear
        // it.
        bits = &info;
        EXPECT_EQ(CreateDIBSection(dc, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.name;
        EXPECT_EQ(bits, nullptr) << c.name;
    }
    // Makes the next creation fail even with a valid header, and no section is left live.
    FailDibSections(1);
    EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(LiveDibSections(), 0);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
}

} // namespace

// The DirectDraw utility library: its version warning, the DirectX version check from ddraw.dll's
// version resource, the device table with monitors, modes and Direct3D devices, Close and Shutdown.
#include "media/movie/dd_library.h"
#include "platform/d3d.h"
#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"
#include "platform/message_box_testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace platform;

namespace {

class DDLibraryTest : public ::testing::Test {
protected:
    // The count of live DirectDraw objects is recorded first, so that TearDown can require every
    // object made during the test to be gone.
    void SetUp() override {
        ResetDirectDrawStandIn();
        ClearRecordedMessageBoxes();
        m_Baseline = LiveDirectDrawObjects();
    }
    void TearDown() override {
        EXPECT_EQ(LiveDirectDrawObjects(), m_Baseline);
        ResetDirectDrawStandIn();
        // Drops the registry file that DDrawVersion pointed the library at, so the next test reads
        // none.
        unsetenv("KELMORA_REGISTRY");
        if (!m_Registry.empty()) std::filesystem::remove(m_Registry);
    }
    // ddraw.dll's version resource in the registry file (no text: no resource at all).
    void DDrawVersion(const std::string& p_Text) {
        // One file per process, rewritten by each call; the tests of one process run one after
        // another, so they never hold it at once.
        m_Registry = (std::filesystem::temp_directory_path() / ("ddlib-" + std::to_string(getpid()) + ".ini"))
                         .string();
        std::ofstream out(m_Registry);
        // Empty text leaves the file empty, with no version section at all.
        if (!p_Text.empty())
            out << "[VersionInfo\\ddraw.dll]\nTranslation=040904b0\n[VersionInfo\\ddraw."
                   "dll\\StringFileInfo\\040904b0]\n"
                   "FileVersion="
                << p_Text << "\n";
        out.close();
        // The last argument 1 replaces any path set by an earlier call in the same test.
        setenv("KELMORA_REGISTRY", m_Registry.c_str(), 1);
    }
    std::size_t m_Baseline = 0;
    std::string m_Registry;
};

TEST_F(DDLibraryTest, StartUpFillsTheDeviceTable) {
    const GUID secondary{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    std::vector<DDDriverEntry> drivers = DefaultDirectDrawDrivers();
    // A second driver after the defaults, with a GUID and no monitor.
    drivers.push_back({secondary, "Second card", "second", nullptr});
    SetDirectDrawDrivers(drivers);
    DDLibrary library;
    ASSERT_TRUE(library.Init(DDLIBRARY_VERSION, 0));
    EXPECT_TRUE(RecordedMessageBoxes().empty()) << "its own version shows no box";
    EXPECT_EQ(library.Banner(), "Vesk DirectDraw Library Version 1.02.1 DX7");
    EXPECT_EQ(library.GetLastError(), 0);
    EXPECT_EQ(library.VersionText(), nullptr) << "not asked for";
    ASSERT_EQ(library.Devices().size(), 2u);

    // The default driver comes first, with a null GUID and the driver name display.
    const DDLibraryDevice& primary = library.Devices()[0];
    // The size fields record each entry's structure size: 48 for a device, 20 for a mode, 520 for
    // a Direct3D device, and 40 for cbSize.
    EXPECT_EQ(primary.size, 48);
    EXPECT_EQ(primary.guid, nullptr);
    EXPECT_EQ(primary.driverName, "display");
    ASSERT_NE(primary.monitorInfo, nullptr);
    EXPECT_EQ(primary.monitorInfo->cbSize, 40u);
    EXPECT_EQ(primary.monitorInfo->dwFlags, MONITORINFOF_PRIMARY);
    EXPECT_EQ(primary.monitorInfo->rcMonitor.right, 1024);
    ASSERT_NE(primary.driverCaps, nullptr);
    EXPECT_NE(primary.driverCaps->dwCaps & DDCAPS_BLT, 0u);
    ASSERT_NE(primary.emulationCaps, nullptr);
    // Every offered size in 15, 16, 24 and 32 bits; 16 covering both layouts counts once per layout.
    EXPECT_GE(primary.modes.size(), 12u);
    for (const DDLibraryMode& mode : primary.modes) {
        EXPECT_EQ(mode.size, 20);
        EXPECT_TRUE(mode.width == 640 || mode.width == 800 || mode.width == 1024) << mode.width;
    }
    ASSERT_EQ(primary.devices3D.size(), DefaultDirect3DDevices().size());
    EXPECT_EQ(primary.devices3D[0].size, 520);
    EXPECT_EQ(primary.devices3D[0].description, DefaultDirect3DDevices()[0].description);

    // A device without a monitor keeps no monitor information and sets no error; one whose
    // DirectDraw object cannot be made keeps its entries empty.
    const DDLibraryDevice& second = library.Devices()[1];
    ASSERT_NE(second.guid, nullptr);
    EXPECT_EQ(*second.guid, secondary);
    EXPECT_EQ(second.monitorInfo, nullptr);
    EXPECT_EQ(second.driverCaps, nullptr);
    EXPECT_TRUE(second.modes.empty());
    EXPECT_TRUE(second.devices3D.empty());

    // Close only refuses (the library is not open) and keeps the table; Shutdown frees it, twice.
    library.Close();
    // Close on a library that was started but never opened sets DDLIB_ERR_NOT_OPEN with detail 0
    // and leaves the device table as it was.
    EXPECT_EQ(library.GetLastError(), DDLIB_ERR_NOT_OPEN);
    EXPECT_EQ(library.GetLastErrorDetail(), 0);
    EXPECT_EQ(library.Devices().size(), 2u);
    EXPECT_EQ(library.CurrentDevice(), -1);
    library.Shutdown();
    EXPECT_TRUE(library.Devices().empty());
    // A second Shutdown on an emptied table is allowed and keeps it empty.
    library.Shutdown();
    EXPECT_TRUE(library.Devices().empty());
}

TEST_F(DDLibraryTest, VersionWarningAndDirectXCheck) {
    struct Case {
        const char* version; // "" for no version resource
        bool started;
        // error and detail are the expected last error and its detail; second is the expected
        // second version number, and -1 means it is not checked.
        std::int32_t error, detail;
        std::int32_t second;
    };
    const Case cases[] = {
        {"4.05.00.0155", false, DDLIB_ERR_OLD_DIRECTX, 5, 5},
        {"4.07.00.0700", true, 0, 0, 7},
        {"4.06", true, 0, 0, 6},
        {"", false, DDLIB_ERR_NO_VERSION, 0, -1},
        {"beta", false, DDLIB_ERR_VERSION_TEXT, 0, -1},
    };
    for (const Case& c : cases) {
        DDrawVersion(c.version);
        DDLibrary library;
        // Passing 102027, which is not the library's own version, brings up the warning box; the 1
        // asks for the version numbers.
        EXPECT_EQ(library.Init(102027, 1), c.started) << c.version;
        EXPECT_EQ(library.GetLastError(), c.error) << c.version;
        EXPECT_EQ(library.GetLastErrorDetail(), c.detail) << c.version;
        EXPECT_EQ(library.Devices().empty(), !c.started)
            << "no enumeration after a failed check: " << c.version;
        if (c.second >= 0) {
            ASSERT_NE(library.VersionNumbers(), nullptr);
            EXPECT_EQ(library.VersionNumbers()[1], c.second) << c.version;
        }
    }
    const auto boxes = RecordedMessageBoxes();
    // One box for each Init, the failed checks included: the warning never stops start-up.
    ASSERT_EQ(boxes.size(), std::size(cases)) << "the warning, and start-up goes on";
    EXPECT_EQ(boxes[0].title, "WARNING...");
    EXPECT_EQ(boxes[0].text,
              "VESKDD reports to be at version 102017\nand LIBRARY indicates version 102027.\n"
              "Check out for updated library\nat technical direction offices.");
}

TEST_F(DDLibraryTest, EnumerationFailures) {
    FailDirectDrawCall(DDCall::DirectDrawEnumerate, DDERR_GENERIC);
    DDLibrary library;
    // A failure of the enumeration itself fails Init and puts the DirectDraw code in the detail.
    EXPECT_FALSE(library.Init(DDLIBRARY_VERSION, 0));
    EXPECT_EQ(library.GetLastError(), DDLIB_ERR_ENUMERATE);
    EXPECT_EQ(library.GetLastErrorDetail(), DDERR_GENERIC);

    FailDirectDrawCall(DDCall::EnumDisplayModes, DDERR_GENERIC);
    DDLibrary modes;
    // A failure in one device's mode listing, caps or Direct3D listing only sets the error and
    // leaves that part of the device empty; Init still succeeds.
    EXPECT_TRUE(modes.Init(DDLIBRARY_VERSION, 0)) << "a device's failure is only recorded";
    EXPECT_EQ(modes.GetLastError(), DDLIB_ERR_MODES);
    ASSERT_EQ(modes.Devices().size(), 1u);
    EXPECT_TRUE(modes.Devices()[0].modes.empty());
    EXPECT_FALSE(modes.Devices()[0].devices3D.empty());

    FailDirectDrawCall(DDCall::GetCaps, DDERR_GENERIC);
    DDLibrary caps;
    EXPECT_TRUE(caps.Init(DDLIBRARY_VERSION, 0));
    EXPECT_EQ(caps.GetLastError(), DDLIB_ERR_CAPS);
    EXPECT_EQ(caps.Devices()[0].driverCaps, nullptr);
    EXPECT_FALSE(caps.Devices()[0].modes.empty());

    FailDirectDrawCall(DDCall::EnumDevices, DDERR_GENERIC);
    DDLibrary devices;
    EXPECT_TRUE(devices.Init(DDLIBRARY_VERSION, 0));
    EXPECT_EQ(devices.GetLastError(), DDLIB_ERR_3D_DEVICES);
    EXPECT_TRUE(devices.Devices()[0].devices3D.empty());
}

} // namespace

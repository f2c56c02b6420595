// Drivers, display modes, Direct3D devices, the release of everything and the version probe.
#include "directx_fixture.h"

#include "framework/dxversion.h"
#include "framework/framework.h"
#include "platform/ddraw_testing.h"

#include <vector>

using namespace platform;

namespace {

TEST_F(DirectXTest, TheDriverListHoldsTheDisplayDriverOnce) {
    int count = 0;
    for (auto it = CDirectDraw::DriverBegin(); it != CDirectDraw::DriverEnd(); ++it) {
        ++count;
        EXPECT_EQ(it->m_Name, "display");
        // The display driver carries no GUID.
        EXPECT_EQ(it->m_Guid, nullptr);
        EXPECT_TRUE(it->m_HardwareCaps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED);
    }
    EXPECT_EQ(count, 1);
    // Enumerated counts driver enumerations.
    EXPECT_EQ(CDirectDraw::Enumerated, 1);
    // Filled once: a later call does not enumerate again.
    FailDirectDrawCall(DDCall::DirectDrawEnumerate, DDERR_GENERIC);
    // A failure is armed for enumeration, yet the list is still one long, so it was not enumerated
    // again.
    EXPECT_EQ(std::distance(CDirectDraw::DriverBegin(), CDirectDraw::DriverEnd()), 1);
}

TEST_F(DirectXTest, ADriverWhoseObjectCannotBeCreatedIsLeftOut) {
    // When no object can be created for the driver, it is left out and the list is empty.
    FailDirectDrawCall(DDCall::DirectDrawCreate, DDERR_NODIRECTDRAWHW);
    EXPECT_EQ(CDirectDraw::DriverBegin(), CDirectDraw::DriverEnd());
}

TEST_F(DirectXTest, SelectingTheDriverListsTheDisplayModesAfresh) {
    SelectDisplay();
    ASSERT_NE(CDirectDraw::Object, nullptr);
    EXPECT_EQ(CDirectDraw::GetCurrentDriver(), &Display());
    const PixelFormatId formats[] = {PIXFMT_R5G5B5, PIXFMT_R5G6B5, PIXFMT_R8G8B8, PIXFMT_X8R8G8B8};
    const std::uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};
    for (int pass = 0; pass < 2; ++pass) {
        // 3 sizes times 4 formats make 12 modes.
        EXPECT_EQ(CDirectDraw::DisplayModes->size(), 12u);
        for (const auto& size : sizes)
            for (PixelFormatId id : formats) {
                const bool found = std::any_of(CDirectDraw::DisplayModes->begin(),
                                               CDirectDraw::DisplayModes->end(), [&](const DDDisplayMode& m) {
                                                   return m.m_Width == size[0] && m.m_Height == size[1] &&
                                                          m.m_PixelFormat == Named(id);
                                               });
                EXPECT_TRUE(found) << size[0] << "x" << size[1] << " " << Named(id).GetDescription().c_str();
            }
        SelectDisplay(); // rebuilt, not appended
    }
}

TEST_F(DirectXTest, DriverFailuresThrowWithTheirContext) {
    struct Case {
        DDCall call;
        std::uint32_t skip;
        const char* text;
    };
    const Case cases[] = {
        {DDCall::DirectDrawCreate, 0, "Direct Draw (DDERR_GENERIC) : CDirectDraw::Driver\n"},
        {DDCall::QueryInterface, 0, "Direct Draw (DDERR_GENERIC) : CDirectDraw::Driver\n"},
        {DDCall::EnumDisplayModes, 0, "Direct Draw (DDERR_GENERIC) : CDirectDraw::Driver\n"},
        // The second query is Direct3D's.
        {DDCall::QueryInterface, 1, "Direct Draw (DDERR_GENERIC) : CDirect3D::Initialize\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Clearing the count makes Display() enumerate again, so the failure armed below skips
        // past that creation and query.
        CDirectDraw::Enumerated = 0;
        Display(); // enumerates: one creation, one query
        FailDirectDrawCall(c.call, DDERR_GENERIC, c.skip);
        EXPECT_EQ(ThrownText([&] { SelectDisplay(); }), c.text);
        // Released and reset between cases, so each starts clean and the object count checked in
        // TearDown still matches.
        DXReleaseAll();
        ResetDirectDrawStandIn();
    }
}

// Only the first field carries the value, so distinct ids give distinct GUIDs.
GUID MakeGuid(std::uint32_t p_Value) {
    return GUID{p_Value, 0, 0, {}};
}

// The hardware description takes the given flags and video-memory texture caps, the emulation one
// system-memory caps; with flags 0 the device is not counted as hardware, and DeviceCaps returns
// the emulation caps.
D3DDeviceEntry Device(std::uint32_t p_Id, const char* p_Name, std::uint32_t p_HardwareFlags = 0) {
    D3DDeviceEntry entry;
    entry.guid = MakeGuid(p_Id);
    entry.description = std::string(p_Name) + " device";
    entry.name = p_Name;
    entry.hardware = D3DDEVICEDESC{};
    entry.hardware->dwFlags = p_HardwareFlags;
    entry.hardware->dwDevCaps = D3DDEVCAPS_TEXTUREVIDEOMEMORY;
    entry.emulation = D3DDEVICEDESC{};
    entry.emulation->dwDevCaps = D3DDEVCAPS_TEXTURESYSTEMMEMORY;
    return entry;
}

// Names in list order, to compare against each case.
std::vector<std::string> DeviceNames() {
    std::vector<std::string> names;
    for (const D3DDeviceInfo& info : *CDirect3D::Devices)
        names.push_back(info.m_Name);
    return names;
}

TEST_F(DirectXTest, DeviceEnumerationStopsAtTheReferenceRasteriserOrAnIncompleteDevice) {
    D3DDeviceEntry reference = Device(0, "reference");
    reference.guid = IID_IDirect3DRefDevice;
    D3DDeviceEntry noGuid = Device(5, "noguid");
    noGuid.guid.reset();
    D3DDeviceEntry noHardware = Device(6, "nohw");
    noHardware.hardware.reset();
    D3DDeviceEntry noEmulation = Device(7, "noemu");
    noEmulation.emulation.reset();

    struct Case {
        std::vector<D3DDeviceEntry> devices;
        std::vector<std::string> listed;
    };
    // The list stops before the reference rasteriser or the first device missing a GUID, hardware
    // or emulation description: a device without a GUID first leaves the list empty even though
    // "soft" follows it.
    const Case cases[] = {
        {{Device(1, "soft"), Device(2, "hard", 1)}, {"soft", "hard"}},
        {{Device(1, "soft"), reference, Device(2, "hard", 1)}, {"soft"}},
        {{noGuid, Device(1, "soft")}, {}},
        {{Device(1, "soft"), noHardware, Device(2, "hard", 1)}, {"soft"}},
        {{Device(1, "soft"), noEmulation}, {"soft"}},
    };
    for (const Case& c : cases) {
        SetDirect3DDevices(c.devices);
        // Selecting the display initialises Direct3D, which rebuilds the device list for each
        // case.
        SelectDisplay();
        EXPECT_EQ(DeviceNames(), c.listed);
    }
    // A second initialisation keeps only what the second enumeration reported.
    SetDirect3DDevices({Device(3, "other")});
    // Initialising again replaces the list rather than appending to it.
    CDirect3D::Initialize();
    EXPECT_EQ(DeviceNames(), std::vector<std::string>{"other"});
    const D3DDeviceInfo& info = CDirect3D::Devices->front();
    EXPECT_EQ(*info.m_Guid, MakeGuid(3));
    EXPECT_EQ(info.m_Description, "other device");
    EXPECT_FALSE(info.IsHardware());
    EXPECT_EQ(info.DeviceCaps(), D3DDEVCAPS_TEXTURESYSTEMMEMORY);
    // Initialising chooses no device.
    EXPECT_EQ(CDirect3D::GetCurrentDevice(), nullptr);
}

TEST_F(DirectXTest, ReleaseAllReleasesViewportDeviceWindowAndObjects) {
    SetDirect3DDevices({Device(1, "soft")});
    SelectDisplay();
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    desc.dwWidth = desc.dwHeight = 8;
    IDirectDrawSurface4* target = nullptr;
    ASSERT_EQ(CDirectDraw::Object->CreateSurface(&desc, &target), DD_OK);
    ASSERT_EQ(CDirect3D::Object->CreateDevice(MakeGuid(1), target, &CDirect3D::Device), DD_OK);
    target->Release(); // the device keeps its target
    ASSERT_EQ(CDirect3D::Object->CreateViewport(&CDirect3D::Viewport), DD_OK);
    // The list is cleared before enumerating, so the count of 5 is this device's formats alone.
    CDirect3D::TextureFormats->clear();
    ASSERT_EQ(CDirect3D::Device->EnumTextureFormats(CDirect3D::AddTextureFormat, nullptr), DD_OK);
    EXPECT_EQ(CDirect3D::TextureFormats->size(), 5u);
    EXPECT_EQ(CDirect3D::TextureFormats->front(), Named(PIXFMT_R5G6B5));
    EXPECT_EQ(CDirect3D::TextureFormats->back(), Named(PIXFMT_A8R8G8B8));
    // The chosen device points into the device list, and release must clear it.
    CDirect3D::CurrentDevice = &CDirect3D::Devices->front();

    // Static, so the captureless lambda can reach it; reset since a static keeps its value between
    // runs.
    static int closes = 0;
    closes = 0;
    // Checks the order: the window closes after Direct3D's device is released but while the
    // DirectDraw object still exists.
    DXCloseWindow = [] {
        ++closes;
        // The window closes its surfaces while Direct3D's device is already gone.
        EXPECT_EQ(CDirect3D::Device, nullptr);
        EXPECT_NE(CDirectDraw::Object, nullptr);
    };
    DXReleaseAll();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(CDirect3D::Viewport, nullptr);
    EXPECT_EQ(CDirect3D::Device, nullptr);
    EXPECT_EQ(CDirect3D::Object, nullptr);
    EXPECT_EQ(CDirect3D::CurrentDevice, nullptr);
    EXPECT_EQ(CDirectDraw::Object, nullptr);
    EXPECT_EQ(LiveDirectDrawObjects(), m_Baseline);

    // Release forgets the chosen device even without an interface.
    CDirect3D::CurrentDevice = &CDirect3D::Devices->front();
    // Release clears the chosen device even when Direct3D's object is already gone.
    CDirect3D::Release();
    EXPECT_EQ(CDirect3D::CurrentDevice, nullptr);
}

TEST_F(DirectXTest, ExtraStartUpObjectsKeepTheListsAlive) {
    DDDriverList* drivers = CDirectDraw::Drivers;
    ASSERT_NE(drivers, nullptr);
    {
        // A further start-up object, made and destroyed in this scope, neither replaces the driver
        // list nor frees it or the other lists.
        CDirectDrawInit extra;
        EXPECT_EQ(CDirectDraw::Drivers, drivers);
    }
    EXPECT_EQ(CDirectDraw::Drivers, drivers);
    EXPECT_NE(CDirect3D::Devices, nullptr);
    EXPECT_NE(CDirect3D::TextureFormats, nullptr);
    EXPECT_NE(CDirectDraw::DisplayModes, nullptr);
}

TEST_F(DirectXTest, TheVersionProbeStopsAtTheFirstMissingInterface) {
    // The probe ran before any test, with nothing failing.
    EXPECT_EQ(DXVersion, 0x700u); // probed before the tests started
    struct Case {
        DDCall call;
        std::uint32_t skip;
        std::uint32_t version;
    };
    // Each case fails one call of the probe; the result is the version reached before that call,
    // and DDCall::Count arms no failure at all.
    const Case cases[] = {
        {DDCall::Count, 0, 0x700},
        {DDCall::DirectDrawCreate, 0, 0},
        {DDCall::QueryInterface, 0, 0x100}, // the second DirectDraw interface
        {DDCall::SetCooperativeLevel, 0, 0},
        {DDCall::CreateSurface, 0, 0},
        {DDCall::QueryInterface, 1, 0x300}, // the third surface interface
        {DDCall::QueryInterface, 2, 0x500}, // the fourth surface interface
        {DDCall::DirectDrawCreate, 1, 0x601},
        {DDCall::QueryInterface, 3, 0x601}, // the seventh DirectDraw interface
    };
    for (const Case& c : cases) {
        // skip lets that many matching calls succeed before the failure, so QueryInterface with 1,
        // 2 or 3 reaches later interfaces.
        if (c.call != DDCall::Count) FailDirectDrawCall(c.call, DDERR_GENERIC, c.skip);
        // 0xDEAD in both outputs shows a probe that never writes its result.
        std::uint32_t version = 0xDEAD, platformId = 0xDEAD;
        DXProbeVersion(&version, &platformId);
        EXPECT_EQ(version, c.version) << static_cast<int>(c.call) << " after " << c.skip;
        // Whether the probe fails or not, it releases every object it created.
        EXPECT_EQ(LiveDirectDrawObjects(), m_Baseline);
        // The reset clears any armed failure left over before the next case.
        ResetDirectDrawStandIn();
    }
}

} // namespace

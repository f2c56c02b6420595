// DDLibrary: the DirectDraw utility library. Checks its caller's version, can check the
// installed DirectDraw version, and enumerates every DirectDraw device with its capabilities,
// monitor, display modes and Direct3D devices into a device table; closing keeps the table,
// shutting down frees it. Nothing here opens a display.
#pragma once

#include "platform/d3d.h"
#include "platform/ddraw.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr std::int32_t DDLIBRARY_VERSION = 102017;

// Error codes (GetLastError); the detail says more (a DirectX result, a number).
enum DDLibraryError : std::int32_t {
    DDLIB_OK = 0,
    DDLIB_ERR_NOT_OPEN = -2060,
    DDLIB_ERR_ENUMERATE = -2080,
    DDLIB_ERR_MEMORY = -2120,
    DDLIB_ERR_CAPS = -2270,
    DDLIB_ERR_NO_DIRECTDRAW = -2350,
    DDLIB_ERR_ARGUMENT = -2360,
    DDLIB_ERR_OLD_DIRECTX = -2410,
    DDLIB_ERR_VERSION_READ = -2420,
    DDLIB_ERR_NO_VERSION = -2430,
    DDLIB_ERR_VERSION_TEXT = -2440,
    DDLIB_ERR_MODES = -2640,
    DDLIB_ERR_3D_DEVICES = -2780,
    DDLIB_ERR_MONITOR = -2810,
};

struct DDLibraryMode {
    std::int32_t size = 20;
    std::int32_t width = 0, height = 0, bitsPerPixel = 0, refreshRate = 0;
};

struct DDLibrary3DDevice {
    std::int32_t size = 520;
    std::unique_ptr<platform::GUID> guid; // null when the enumeration gave none
    std::string description;
    std::string name;
    platform::D3DDEVICEDESC hardware;
    platform::D3DDEVICEDESC software;
};

struct DDLibraryDevice {
    std::int32_t size = 48;
    std::unique_ptr<platform::GUID> guid; // null for the primary display driver
    std::string description;
    std::string driverName;
    platform::HMONITOR monitor = nullptr;
    std::unique_ptr<platform::MONITORINFO> monitorInfo; // null without a monitor
    std::unique_ptr<platform::DDCAPS> driverCaps, emulationCaps;
    std::vector<DDLibraryMode> modes;
    std::vector<DDLibrary3DDevice> devices3D;
};

class DDLibrary {
public:
    DDLibrary();
    ~DDLibrary();
    DDLibrary(const DDLibrary&) = delete;
    DDLibrary& operator=(const DDLibrary&) = delete;

    // Warns (a message box) when p_Version is not this library's, and goes on. With p_CheckDirectX
    // the installed ddraw.dll must be of DirectX 6 or later. Then fills the device table.
    bool Init(std::int32_t p_Version, std::int32_t p_CheckDirectX);
    // Releases what the library holds; the device table and the version stay.
    void Close();
    // Close when open, then frees the device table and the version.
    void Shutdown();
    std::int32_t GetLastError() const { return m_Error; }
    std::int32_t GetLastErrorDetail() const { return m_ErrorDetail; }
    void SetLastError(std::int32_t p_Code, std::int32_t p_Detail);

    const std::string& Banner() const { return m_Banner; }
    const std::vector<DDLibraryDevice>& Devices() const { return m_Devices; }
    std::int32_t CurrentDevice() const { return m_Current; }
    bool IsOpen() const { return m_Open; }
    // ddraw.dll's version text and its four numbers: null until read.
    const std::string* VersionText() const { return m_VersionText.get(); }
    const std::int32_t* VersionNumbers() const {
        return m_VersionNumbers ? m_VersionNumbers->data() : nullptr;
    }

private:
    void Reset();
    bool ReadDDrawVersion();
    bool ParseVersion();
    bool EnumerateDevices();
    static int OnDeviceFound(platform::GUID* p_Guid, const char* p_Description, const char* p_Name,
                             void* p_Context, platform::HMONITOR p_Monitor);
    bool ReadMonitorInfo(DDLibraryDevice& p_Device);
    bool ReadDeviceCaps();
    bool EnumerateModes();
    static platform::HRESULT OnModeFound(platform::DDSURFACEDESC2* p_Desc, void* p_Context);
    bool Enumerate3DDevices();
    static platform::HRESULT On3DDeviceFound(platform::GUID* p_Guid, const char* p_Description,
                                             const char* p_Name, platform::D3DDEVICEDESC* p_Hardware,
                                             platform::D3DDEVICEDESC* p_Software, void* p_Context);
    bool SetCooperativeLevel(platform::HWND p_Window, std::uint32_t p_Flags);
    void FreeDeviceTable();

    std::string m_Banner;
    std::unique_ptr<std::string> m_VersionText;
    std::unique_ptr<std::array<std::int32_t, 4>> m_VersionNumbers;
    std::int32_t m_Error = 0, m_ErrorDetail = 0;
    bool m_Open = false;
    // Held only while one device is enumerated.
    platform::IDirectDraw4* m_DirectDraw = nullptr;
    platform::IDirectDraw4* m_DirectDraw4 = nullptr;
    std::vector<DDLibraryDevice> m_Devices;
    std::int32_t m_Current = -1;
    platform::HWND m_Window = nullptr; // the opened state's; never set here
};

/*
 * Builds a table of every DirectDraw device the system reports, then opens each device in turn to
 * fill in its capabilities, display modes and Direct3D devices. Init drives the sequence: an
 * optional ddraw.dll version check, then EnumerateDevices, whose static callbacks get the library
 * as their context pointer and append to the device at m_Current. The DirectDraw interfaces exist
 * only inside one pass of that loop, so every per-device reader must run between their creation
 * and release. Failures are kept as a code and a detail, overwritten by each later failure; no
 * success path here clears them.
 */
#include "media/movie/dd_library.h"

#include "platform/message_box.h"
#include "platform/version_info.h"

#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>

using namespace platform;

DDLibrary::DDLibrary() {
    Reset();
}

DDLibrary::~DDLibrary() {
    Shutdown();
}

// Leaves the device table, the version and the last error untouched; only the open state and the
// interfaces are forgotten, so Close can call it without losing the table.
void DDLibrary::Reset() {
    m_Open = false;
    m_DirectDraw = nullptr;
    m_DirectDraw4 = nullptr;
    m_Current = -1;
    m_Window = nullptr;
}

void DDLibrary::SetLastError(std::int32_t p_Code, std::int32_t p_Detail) {
    m_Error = p_Code;
    m_ErrorDetail = p_Detail;
}

// A version mismatch only warns; the result depends on the DirectX check and the enumeration
// alone.
bool DDLibrary::Init(std::int32_t p_Version, std::int32_t p_CheckDirectX) {
    if (p_Version != DDLIBRARY_VERSION) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "VESKDD reports to be at version %d\nand LIBRARY indicates version %d.\nCheck out for "
                      "updated library\nat technical direction offices.",
                      DDLIBRARY_VERSION, p_Version);
        ShowMessageBox(text, "WARNING...", MessageBoxIcon::None);
    }
    m_Banner = "Vesk DirectDraw Library Version 1.02.1 DX7";
    if (p_CheckDirectX != 0) {
        if (!ReadDDrawVersion()) return false;
        // Index 1 is the second number of the version text: "4.07.00.0700" parses to 4, 7, 0, 700
        // and passes since 7 is at least 6; on failure the detail is that number.
        if ((*m_VersionNumbers)[1] < 6) {
            SetLastError(DDLIB_ERR_OLD_DIRECTX, (*m_VersionNumbers)[1]);
            return false;
        }
    }
    return EnumerateDevices();
}

bool DDLibrary::ReadDDrawVersion() {
    const std::uint32_t size = GetFileVersionInfoSize("ddraw.dll");
    if (size == 0) {
        SetLastError(DDLIB_ERR_NO_VERSION, 0);
        return false;
    }
    VersionResource resource;
    std::string translation, text;
    // The first query's result becomes part of the second query's path, so the two must run in
    // this order.
    if (!GetFileVersionInfo("ddraw.dll", size, &resource) ||
        !VerQueryValue(resource, "\\VarFileInfo\\Translation", &translation) ||
        !VerQueryValue(resource, "\\StringFileInfo\\" + translation + "\\FileVersion", &text)) {
        SetLastError(DDLIB_ERR_VERSION_READ, m_Error);
        return false;
    }
    m_VersionText = std::make_unique<std::string>(text);
    return ParseVersion();
}

bool DDLibrary::ParseVersion() {
    // Up to four decimal parts between dots; missing ones are 0, further ones ignored.
    std::array<std::int32_t, 4> numbers{};
    bool any = false;
    std::size_t at = 0;
    const std::string& text = *m_VersionText;
    // A part with no digits stays 0 and the scan jumps to the next dot, so "x.5" gives 0, 5, 0, 0;
    // a trailing dot sets at to the text size and reads one empty part.
    for (int part = 0; part < 4 && at <= text.size(); ++part) {
        std::int64_t value = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            value = value * 10 + (text[at] - '0');
            // Clamping after each digit keeps the value below INT32_MAX * 10 + 9, well inside
            // int64, so a long digit run cannot overflow.
            if (value > INT32_MAX) value = INT32_MAX;
            any = true;
            ++at;
        }
        numbers[static_cast<std::size_t>(part)] = static_cast<std::int32_t>(value);
        const std::size_t dot = text.find('.', at);
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    // Only text without a single digit is refused; the numbers are stored only on success, so
    // VersionNumbers stays null otherwise.
    if (!any) {
        SetLastError(DDLIB_ERR_VERSION_TEXT, 0);
        return false;
    }
    m_VersionNumbers = std::make_unique<std::array<std::int32_t, 4>>(numbers);
    return true;
}

bool DDLibrary::EnumerateDevices() {
    // Collects every device first, secondary and non-display ones included; each callback appends
    // one entry.
    const HRESULT result = DirectDrawEnumerateEx(OnDeviceFound, this,
                                                 DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES);
    if (result != DD_OK) {
        SetLastError(DDLIB_ERR_ENUMERATE, result);
        return false;
    }
    // Each device is opened by its GUID, where a null GUID selects the primary driver. Only when
    // both interfaces are obtained does it become m_Current for the three readers. Their failures
    // are recorded, but the loop goes on and the function still returns true. m_Current is left at
    // the last device that opened.
    for (std::size_t index = 0; index < m_Devices.size(); ++index) {
        if (DirectDrawCreate(m_Devices[index].guid.get(), &m_DirectDraw) == DD_OK &&
            m_DirectDraw->QueryInterface(DDInterface::DirectDraw4, &m_DirectDraw4) == DD_OK) {
            m_Current = static_cast<std::int32_t>(index);
            ReadDeviceCaps();
            EnumerateModes();
            Enumerate3DDevices();
        }
        // Released and nulled after every device, whether or not opening succeeded, so no
        // interface outlives its pass.
        if (m_DirectDraw4) m_DirectDraw4->Release();
        if (m_DirectDraw) m_DirectDraw->Release();
        m_DirectDraw4 = nullptr;
        m_DirectDraw = nullptr;
    }
    return true;
}

// Returning DDENUMRET_OK lets the enumeration go on to the next device.
int DDLibrary::OnDeviceFound(GUID* p_Guid, const char* p_Description, const char* p_Name, void* p_Context,
                             HMONITOR p_Monitor) {
    auto* library = static_cast<DDLibrary*>(p_Context);
    DDLibraryDevice& device = library->m_Devices.emplace_back();
    if (p_Guid) device.guid = std::make_unique<GUID>(*p_Guid);
    device.description = p_Description ? p_Description : "";
    device.driverName = p_Name ? p_Name : "";
    device.monitor = p_Monitor;
    // A failed monitor query leaves monitorInfo null and sets the error, but the device entry is
    // kept.
    if (p_Monitor) library->ReadMonitorInfo(device);
    return DDENUMRET_OK;
}

bool DDLibrary::ReadMonitorInfo(DDLibraryDevice& p_Device) {
    p_Device.monitorInfo = std::make_unique<MONITORINFO>();
    // GetMonitorInfo requires cbSize to be set before the call.
    p_Device.monitorInfo->cbSize = kMonitorInfoSize;
    if (!GetMonitorInfo(p_Device.monitor, p_Device.monitorInfo.get())) {
        p_Device.monitorInfo.reset();
        SetLastError(DDLIB_ERR_MONITOR, 0);
        return false;
    }
    return true;
}

bool DDLibrary::ReadDeviceCaps() {
    DDLibraryDevice& device = m_Devices[static_cast<std::size_t>(m_Current)];
    // Buffers already present are reused; on failure both are dropped, so a device never holds one
    // without the other.
    if (!device.driverCaps) device.driverCaps = std::make_unique<DDCAPS>();
    if (!device.emulationCaps) device.emulationCaps = std::make_unique<DDCAPS>();
    const HRESULT result = m_DirectDraw4->GetCaps(device.driverCaps.get(), device.emulationCaps.get());
    if (result != DD_OK) {
        device.driverCaps.reset();
        device.emulationCaps.reset();
        SetLastError(DDLIB_ERR_CAPS, result);
        return false;
    }
    return true;
}

bool DDLibrary::EnumerateModes() {
    DDLibraryDevice& device = m_Devices[static_cast<std::size_t>(m_Current)];
    // Cleared first so that a repeated pass does not duplicate modes; with DDEDM_REFRESHRATES the
    // same size can appear once per refresh rate.
    device.modes.clear();
    const HRESULT result = m_DirectDraw4->EnumDisplayModes(DDEDM_REFRESHRATES | DDEDM_STANDARDVGAMODES,
                                                           nullptr, this, OnModeFound);
    if (result != DD_OK) {
        SetLastError(DDLIB_ERR_MODES, result);
        return false;
    }
    return true;
}

HRESULT DDLibrary::OnModeFound(DDSURFACEDESC2* p_Desc, void* p_Context) {
    auto* library = static_cast<DDLibrary*>(p_Context);
    DDLibraryMode mode;
    mode.width = static_cast<std::int32_t>(p_Desc->dwWidth);
    mode.height = static_cast<std::int32_t>(p_Desc->dwHeight);
    mode.bitsPerPixel = static_cast<std::int32_t>(p_Desc->ddpfPixelFormat.dwRGBBitCount);
    mode.refreshRate = static_cast<std::int32_t>(p_Desc->dwRefreshRate);
    // Relies on EnumerateDevices having set m_Current before the enumeration started.
    library->m_Devices[static_cast<std::size_t>(library->m_Current)].modes.push_back(mode);
    return DDENUMRET_OK;
}

bool DDLibrary::Enumerate3DDevices() {
    DDLibraryDevice& device = m_Devices[static_cast<std::size_t>(m_Current)];
    IDirect3D3* direct3D = nullptr;
    HRESULT result = m_DirectDraw4->QueryDirect3D(&direct3D);
    if (result != DD_OK) {
        SetLastError(DDLIB_ERR_3D_DEVICES, result);
        return false;
    }
    // Cleared only after the Direct3D interface is obtained, so a failed query keeps the previous
    // list.
    device.devices3D.clear();
    result = direct3D->EnumDevices(On3DDeviceFound, this);
    // Released before the result is checked, so both paths free it.
    direct3D->Release();
    if (result != DD_OK) {
        SetLastError(DDLIB_ERR_3D_DEVICES, result);
        return false;
    }
    return true;
}

HRESULT DDLibrary::On3DDeviceFound(GUID* p_Guid, const char* p_Description, const char* p_Name,
                                   D3DDEVICEDESC* p_Hardware, D3DDEVICEDESC* p_Software, void* p_Context) {
    auto* library = static_cast<DDLibrary*>(p_Context);
    DDLibrary3DDevice& entry =
        library->m_Devices[static_cast<std::size_t>(library->m_Current)].devices3D.emplace_back();
    if (p_Guid) entry.guid = std::make_unique<GUID>(*p_Guid);
    entry.description = p_Description ? p_Description : "";
    entry.name = p_Name ? p_Name : "";
    // A description that is not given leaves that field default-constructed.
    if (p_Hardware) entry.hardware = *p_Hardware;
    if (p_Software) entry.software = *p_Software;
    return DDENUMRET_OK;
}

bool DDLibrary::SetCooperativeLevel(HWND, std::uint32_t) {
    // Only the opened state has a display whose level could change.
    if (!m_Open) {
        SetLastError(DDLIB_ERR_NOT_OPEN, 0);
        return false;
    }
    return true;
}

void DDLibrary::Close() {
    // Records DDLIB_ERR_NOT_OPEN when called while not open; Shutdown avoids this by calling Close
    // only when open.
    SetCooperativeLevel(m_Window, DDSCL_NORMAL);
    if (m_DirectDraw4) m_DirectDraw4->Release();
    if (m_DirectDraw) m_DirectDraw->Release();
    m_Open = false;
    Reset();
}

void DDLibrary::Shutdown() {
    if (m_Open) Close();
    FreeDeviceTable();
}

void DDLibrary::FreeDeviceTable() {
    m_VersionText.reset();
    m_VersionNumbers.reset();
    m_Devices.clear();
    // Also gives back the vector's capacity, not just its entries.
    m_Devices.shrink_to_fit();
}

// The framework's Direct3D objects: the interface of the selected driver, the list of its 3D
// devices, the slot of a chosen device (which nothing fills: the game draws 3D in software),
// the device and viewport slots of the window and the texture formats of its device.
#pragma once

#include "framework/pixelformat.h"
#include "platform/d3d.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

// One 3D device (owned by CDirect3D::Devices).
struct D3DDeviceInfo {
    std::unique_ptr<platform::GUID> m_Guid;
    std::string m_Description;
    std::string m_Name;
    platform::D3DDEVICEDESC m_HardwareDesc; // its flags are zero for a software device
    platform::D3DDEVICEDESC m_EmulationDesc;

    bool IsHardware() const { return m_HardwareDesc.dwFlags != 0; }
    // The capability word of the description that applies.
    std::uint32_t DeviceCaps() const {
        return IsHardware() ? m_HardwareDesc.dwDevCaps : m_EmulationDesc.dwDevCaps;
    }
};

using D3DDeviceList = std::list<D3DDeviceInfo>;
using D3DTextureFormatList = std::list<CPixelFormat>;

class CDirect3D {
public:
    // Takes the Direct3D interface of CDirectDraw::Object and lists its devices. Throws
    // CDirectDrawException ("CDirect3D::Initialize").
    static void Initialize();
    static D3DDeviceInfo* GetCurrentDevice() { return CurrentDevice; }
    // The texture-format enumeration callback: appends the format; answers 1 (go on).
    static platform::HRESULT AddTextureFormat(platform::DDPIXELFORMAT* p_Format, void* p_Context);

    // Each skips a null pointer and nulls it afterwards; Release also forgets the chosen device.
    static void ReleaseViewport();
    static void ReleaseDevice();
    static void Release();

    // Main thread only.
    static platform::IDirect3D3* Object;
    static D3DDeviceList* Devices; // created and freed with the DirectDraw lists
    static D3DDeviceInfo* CurrentDevice;
    static platform::IDirect3DDevice3* Device;
    static platform::IDirect3DViewport3* Viewport;
    static D3DTextureFormatList* TextureFormats;
};

// The Direct3D stand-in: enumeration and objects only. The game draws 3D in software, so the
// devices listed here are never drawn through; a test can replace the list.
#pragma once

#include "platform/ddraw.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr std::uint32_t D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x100, D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x200,
                               D3DDEVCAPS_TEXTURENONLOCALVIDMEM = 0x1000;
inline constexpr std::uint32_t D3DPRASTERCAPS_ZBUFFERLESSHSR = 0x8000;
inline constexpr std::uint32_t D3DDD_DEVCAPS = 0x2;

struct D3DPRIMCAPS {
    std::uint32_t dwSize = sizeof(D3DPRIMCAPS);
    std::uint32_t dwMiscCaps = 0;
    std::uint32_t dwRasterCaps = 0;
};

// A device's capabilities; the flags are zero in the hardware description of a software device.
struct D3DDEVICEDESC {
    std::uint32_t dwSize = sizeof(D3DDEVICEDESC);
    std::uint32_t dwFlags = 0;
    std::uint32_t dwDevCaps = 0;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
};

// The reference rasteriser's identifier.
inline constexpr GUID IID_IDirect3DRefDevice{
    0x4b656c01, 0x5265, 0x6652, {0x61, 0x73, 0x74, 0x65, 0x72, 0x00, 0x00, 0x01}};

class IDirect3DTexture2 : public DDObject {
public:
    // Copies the source texture's pixels into this one (same size and format); loading a
    // texture from itself does nothing.
    HRESULT Load(IDirect3DTexture2* p_Source);
    IDirectDrawSurface4* Surface() const { return m_Surface; }

private:
    friend class IDirectDrawSurface4;
    explicit IDirect3DTexture2(IDirectDrawSurface4* p_Surface);
    ~IDirect3DTexture2() override;
    IDirectDrawSurface4* m_Surface; // holds a reference
};

class IDirect3DViewport3 : public DDObject {
private:
    friend class IDirect3D3;
    IDirect3DViewport3() = default;
};

class IDirect3DDevice3 : public DDObject {
public:
    using TextureFormatCallback = HRESULT (*)(DDPIXELFORMAT* p_Format, void* p_Context);
    // The formats a texture of this device may have; the callback answers DDENUMRET_OK to go on.
    HRESULT EnumTextureFormats(TextureFormatCallback p_Callback, void* p_Context);

private:
    friend class IDirect3D3;
    explicit IDirect3DDevice3(IDirectDrawSurface4* p_Target);
    ~IDirect3DDevice3() override;
    IDirectDrawSurface4* m_Target; // holds a reference
};

class IDirect3D3 : public DDObject {
public:
    using DeviceCallback = HRESULT (*)(GUID* p_Guid, const char* p_Description, const char* p_Name,
                                       D3DDEVICEDESC* p_Hardware, D3DDEVICEDESC* p_Emulation,
                                       void* p_Context);
    // Reports the listed devices in order until the callback answers DDENUMRET_CANCEL.
    HRESULT EnumDevices(DeviceCallback p_Callback, void* p_Context);
    HRESULT CreateDevice(const GUID& p_Device, IDirectDrawSurface4* p_Target, IDirect3DDevice3** p_Out);
    HRESULT CreateViewport(IDirect3DViewport3** p_Out);

private:
    friend class IDirectDraw4;
    IDirect3D3() = default;
};

// One device the enumeration reports. An absent part is reported as a null pointer.
struct D3DDeviceEntry {
    std::optional<GUID> guid;
    std::string description;
    std::string name;
    std::optional<D3DDEVICEDESC> hardware;
    std::optional<D3DDEVICEDESC> emulation;
};

std::vector<D3DDeviceEntry> DefaultDirect3DDevices();

} // namespace platform

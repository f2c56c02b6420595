// The Direct3D interface, its device list, texture formats and their release.
#include "framework/direct3d.h"

#include "framework/directdraw.h"
#include "framework/exceptions.h"

#include <memory>

using namespace platform;

platform::IDirect3D3* CDirect3D::Object = nullptr;
D3DDeviceList* CDirect3D::Devices = nullptr;
D3DDeviceInfo* CDirect3D::CurrentDevice = nullptr;
platform::IDirect3DDevice3* CDirect3D::Device = nullptr;
platform::IDirect3DViewport3* CDirect3D::Viewport = nullptr;
D3DTextureFormatList* CDirect3D::TextureFormats = nullptr;

namespace {

// Lists every device up to the reference rasteriser, which ends the list, as does a device
// reported without its identifier or either description.
HRESULT AddDevice(GUID* p_Guid, const char* p_Description, const char* p_Name, D3DDEVICEDESC* p_Hardware,
                  D3DDEVICEDESC* p_Emulation, void*) {
    if (p_Guid == nullptr || p_Emulation == nullptr || p_Hardware == nullptr) return DDENUMRET_CANCEL;
    if (*p_Guid == IID_IDirect3DRefDevice) return DDENUMRET_CANCEL;
    D3DDeviceInfo& info = CDirect3D::Devices->emplace_back();
    info.m_Guid = std::make_unique<GUID>(*p_Guid);
    info.m_Description = p_Description ? p_Description : "";
    info.m_Name = p_Name ? p_Name : "";
    info.m_HardwareDesc = *p_Hardware;
    info.m_EmulationDesc = *p_Emulation;
    return DDENUMRET_OK;
}

template <class T> void ReleaseAndNull(T*& p_Object) {
    if (p_Object) p_Object->Release();
    p_Object = nullptr;
}

} // namespace

void CDirect3D::Initialize() {
    // A previous interface would be lost otherwise (the driver selection has released it).
    ReleaseAndNull(Object);
    const HRESULT result =
        CDirectDraw::Object ? CDirectDraw::Object->QueryDirect3D(&Object) : DDERR_NOTINITIALIZED;
    if (result != DD_OK) Pelmar::ThrowDirectDrawException("CDirect3D::Initialize", result);
    Devices->clear();
    Object->EnumDevices(AddDevice, nullptr); // what it answers changes nothing
}

HRESULT CDirect3D::AddTextureFormat(DDPIXELFORMAT* p_Format, void*) {
    TextureFormats->push_back(FromDDPixelFormat(*p_Format));
    return DDENUMRET_OK;
}

void CDirect3D::ReleaseViewport() {
    ReleaseAndNull(Viewport);
}

void CDirect3D::ReleaseDevice() {
    ReleaseAndNull(Device);
}

void CDirect3D::Release() {
    ReleaseAndNull(Object);
    CurrentDevice = nullptr;
}

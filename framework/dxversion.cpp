// The DirectX version probe.
#include "framework/dxversion.h"

#include "platform/ddraw.h"
#include "platform/debug_output.h"

#include <memory>

using namespace platform;

namespace {

// Deleter for DDRef: calls Release on a non-null object, so each interface obtained is released
// when its holder goes out of scope, on every early return as well.
struct DDReleaser {
    void operator()(DDObject* p_Object) const {
        if (p_Object) p_Object->Release();
    }
};
template <class T> using DDRef = std::unique_ptr<T, DDReleaser>;

// The platform is no older system of the kind that lacks the display layer: the probe starts
// with DirectDraw. The DirectInput and music components are part of the platform layer and are
// always present.
constexpr std::uint32_t kPlatform = 1;

// Each step that succeeds raises the version, and the first failure returns the version reached so
// far: 0 when DirectDraw cannot be created, cannot set its cooperative level or cannot give a
// primary surface; 0x100 without DirectDraw2; 0x300 without surface 3; 0x500 without surface 4;
// 0x601 when the second object or DirectDraw7 fails; otherwise 0x700.
std::uint32_t Probe() {
    IDirectDraw4* created = nullptr;
    if (DirectDrawCreate(nullptr, &created) != DD_OK) {
        OutputDebugText("Couldn't create DDraw\r\n");
        return 0;
    }
    DDRef<IDirectDraw4> object(created);

    IDirectDraw4* second = nullptr;
    if (object->QueryInterface(DDInterface::DirectDraw2, &second) != DD_OK) {
        OutputDebugText("Couldn't QI DDraw2\r\n");
        return 0x100;
    }
    DDRef<IDirectDraw4> object2(second);
    // DirectInput's creation function is always there.
    std::uint32_t version = 0x300;

    if (object->SetCooperativeLevel(nullptr, DDSCL_NORMAL) != DD_OK) {
        OutputDebugText("Couldn't Set coop level\r\n");
        return 0;
    }
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface4* primary = nullptr;
    if (object->CreateSurface(&desc, &primary) != DD_OK) {
        OutputDebugText("Couldn't CreateSurface\r\n");
        return 0;
    }
    DDRef<IDirectDrawSurface4> surface(primary);

    IDirectDrawSurface4* third = nullptr;
    if (surface->QueryInterface(DDInterface::DirectDrawSurface3, &third) != DD_OK) return version;
    DDRef<IDirectDrawSurface4> surface3(third);
    version = 0x500;

    IDirectDrawSurface4* fourth = nullptr;
    if (surface->QueryInterface(DDInterface::DirectDrawSurface4, &fourth) != DD_OK) return version;
    DDRef<IDirectDrawSurface4> surface4(fourth);
    version = 0x600;
    // Releases the surfaces and then the objects, in reverse order of their creation, before a
    // second DirectDraw object is created for the DirectDraw7 check.
    surface4.reset();
    surface3.reset();
    surface.reset();
    object2.reset();
    object.reset();

    // The music component is always there.
    version = 0x601;

    IDirectDraw4* seventhBase = nullptr;
    if (DirectDrawCreate(nullptr, &seventhBase) != DD_OK) return version;
    DDRef<IDirectDraw4> base(seventhBase);
    IDirectDraw4* seventh = nullptr;
    if (base->QueryInterface(DDInterface::DirectDraw7, &seventh) != DD_OK) return version;
    DDRef<IDirectDraw4> object7(seventh);
    return 0x700;
}

// Runs the probe through DXProbeVersion and drops the platform value, so that DXVersion is set
// during this unit's static initialisation.
std::uint32_t ProbeAtStart() {
    std::uint32_t version = 0, platform = 0;
    DXProbeVersion(&version, &platform);
    return version;
}

} // namespace

void DXProbeVersion(std::uint32_t* p_Version, std::uint32_t* p_Platform) {
    const std::uint32_t version = Probe();
    if (p_Version) *p_Version = version;
    // The platform is 0 when no usable DirectX was found, otherwise kPlatform.
    if (p_Platform) *p_Platform = version == 0 ? 0 : kPlatform;
}

std::uint32_t DXVersion = ProbeAtStart();

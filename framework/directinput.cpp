/*
 * Manages the process-wide input state. Every CDirectInputInit shares one counter: the first
 * creates the device list, and the last frees it and resets the object pointer and the created
 * flag. DriverBegin creates the input object and fills the list once, and DriverEnd gives the end
 * of whatever it has filled. CDirectInputDevice opens one listed device and gives it back.
 */
#include "framework/directinput.h"

#include "framework/exceptions.h"

void* CDirectInput::Object = nullptr;
CDirectInput::DeviceList* CDirectInput::Devices = nullptr;
std::uint8_t CDirectInput::Created = 0;
std::uint32_t CDirectInputInit::Counter = 0;

namespace {

// The stand-in needs no state behind the input object; this marks it created.
int g_InputObject;

} // namespace

// Only the first instance sees the counter at zero, so the list is allocated once however many
// compile units include the header.
CDirectInputInit::CDirectInputInit() {
    if (Counter++ == 0)
        CDirectInput::Devices = new CDirectInput::DeviceList;
}

CDirectInputInit::~CDirectInputInit() {
    if (--Counter == 0) {
        delete CDirectInput::Devices;
        CDirectInput::Devices = nullptr;
        CDirectInput::Object = nullptr;
        CDirectInput::Created = 0;
    }
}

CDirectInput::DeviceList::iterator CDirectInput::DriverBegin() {
    if (!Created) {
        const platform::HRESULT hr = platform::DirectInputCreate();
        if (hr != platform::DI_OK)
            Pelmar::ThrowDirectInputException("CDirectInput::DriverBegin", hr);
        // Object points at a file-local int, so it is non-null after creation without holding any
        // interface.
        Object = &g_InputObject;
        for (const auto& device : platform::EnumInputDevices())
            Devices->push_back(device);
        // A failing create throws before this, so Created stays 0 and the next call tries again.
        Created = 1;
    }
    return Devices->begin();
}

CDirectInput::DeviceList::iterator CDirectInput::DriverEnd() { return Devices->end(); }

void CDirectInputDevice::Driver(const platform::DeviceInstance& p_Device) {
    platform::InputDevice* device = platform::CreateInputDevice(p_Device.guid);
    if (!device)
        Pelmar::ThrowDirectInputException("CDirectInputDevice::Driver", platform::DIERR_DEVICENOTREG);
    m_Device = device;
}

void CDirectInputDevice::Release() {
    if (!m_Device)
        return;
    m_Device->Unacquire();
    platform::ReleaseInputDevice(m_Device);
    // Nulling makes a second Release, such as the one in the destructor, do nothing.
    m_Device = nullptr;
}

// The DirectInput layer: the process-wide input object with its list of attached devices, and
// one device wrapper. The display window opens the keyboard and the mouse through them.
#pragma once

#include "platform/dinput.h"

#include <cstdint>
#include <vector>

class CDirectInput {
public:
    using DeviceList = std::vector<platform::DeviceInstance>;

    // Creates the input object and enumerates the attached devices on the first call; throws
    // Pelmar::CDirectInputException with the context "CDirectInput::DriverBegin".
    static DeviceList::iterator DriverBegin();
    static DeviceList::iterator DriverEnd();

    // Non-null once created (the stand-in has no interface of its own to hold).
    static void* Object;
    static DeviceList* Devices;
    static std::uint8_t Created;
};

class CDirectInputDevice {
public:
    CDirectInputDevice() = default;
    ~CDirectInputDevice() { Release(); }
    CDirectInputDevice(const CDirectInputDevice&) = delete;
    CDirectInputDevice& operator=(const CDirectInputDevice&) = delete;

    // Creates the device of the record; throws with the context "CDirectInputDevice::Driver".
    void Driver(const platform::DeviceInstance& p_Device);
    // Unacquires and releases the device; nothing without one.
    void Release();

    platform::InputDevice* m_Device = nullptr;
};

// Creates the device list before any static object can use it and frees it after the last.
class CDirectInputInit {
public:
    CDirectInputInit();
    ~CDirectInputInit();
    CDirectInputInit(const CDirectInputInit&) = delete;
    CDirectInputInit& operator=(const CDirectInputInit&) = delete;

private:
    static std::uint32_t Counter;
};

static CDirectInputInit s_DirectInputInit;

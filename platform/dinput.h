// The input devices the framework reads: a keyboard of buffered records (scan codes with the
// down bit, at most the buffer size per read, key repeats dropped) and a mouse of immediate
// state (motion summed since the last read, button bytes, wheel in steps of 120). Both are fed
// from SDL's events by the window's event pump; tests feed them directly.
#pragma once

#include "platform/window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using HRESULT = std::int32_t;

constexpr HRESULT DI_OK = 0;
constexpr HRESULT DI_BUFFEROVERFLOW = 1;
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);

constexpr std::uint32_t DIDEVTYPE_MOUSE = 2, DIDEVTYPE_KEYBOARD = 3;
constexpr std::uint32_t DISCL_EXCLUSIVE = 0x1, DISCL_NONEXCLUSIVE = 0x2, DISCL_FOREGROUND = 0x4,
                        DISCL_BACKGROUND = 0x8;

enum class DataFormat { None, Keyboard, Mouse };

struct DeviceInstance {
    std::uint32_t guid = 0; // instance identity
    std::uint32_t type = 0; // low byte: DIDEVTYPE_*
    std::string instanceName;
    std::string productName;
};

// One buffered keyboard record.
struct DeviceObjectData {
    std::uint32_t ofs = 0;  // scan code
    std::uint32_t data = 0; // 0x80 when pressed, 0 when released
    std::uint32_t timeStamp = 0;
    std::uint32_t sequence = 0;
};

struct MouseState {
    std::int32_t x = 0, y = 0, z = 0;
    std::uint8_t buttons[4] = {};
    // An absolute pointer (a tablet, a remote desktop, a test driver) moved since the last read:
    // where it is now, as a pixel of the picture; x and y hold its motion too.
    bool pointerMoved = false;
    std::int32_t pointerX = 0, pointerY = 0;
};

// Creates the input system.
HRESULT DirectInputCreate();

// The devices attached: one keyboard, one mouse.
std::vector<DeviceInstance> EnumInputDevices();

class InputDevice {
public:
    explicit InputDevice(std::uint32_t type) : m_type(type) {}
    std::uint32_t Type() const { return m_type; }

    HRESULT SetDataFormat(DataFormat format);
    HRESULT SetCooperativeLevel(HWND hwnd, std::uint32_t flags);
    HRESULT SetBufferSize(std::uint32_t records);
    HRESULT Acquire();
    HRESULT Unacquire();
    bool Acquired() const { return m_acquired; }
    std::uint32_t BufferSize() const { return m_bufferSize; }

    // Keyboard: moves up to count records out of the buffer, oldest first; count receives the
    // number moved. DI_BUFFEROVERFLOW when records were lost since the last read.
    HRESULT GetDeviceData(DeviceObjectData* records, std::uint32_t& count);
    // Mouse: the motion since the last read and the buttons now. A press released before the
    // read still shows as down in this read, and as up in the next; a second press in between
    // (a double click) shows in the read after that.
    HRESULT GetDeviceState(MouseState& state);

private:
    std::uint32_t m_type;
    DataFormat m_format = DataFormat::None;
    std::uint32_t m_bufferSize = 0;
    bool m_acquired = false;
    bool m_exclusive = false;
};

// Creates the device with the instance identity; null when no device has it.
InputDevice* CreateInputDevice(std::uint32_t guid);
void ReleaseInputDevice(InputDevice* device);

// What the event pump (and tests) feed in. A key press that repeats a key already down is
// dropped. Input arriving while a device is not acquired is lost, as it would be.
void FeedKey(std::uint32_t scanCode, bool down);
// Whether the keys fed so far hold this one down, acquired keyboard or not.
bool IsKeyHeld(std::uint32_t scanCode);
void FeedMouseMotion(std::int32_t dx, std::int32_t dy);
void FeedMouseButton(int button, bool down);
void FeedMouseWheel(std::int32_t steps);
// An absolute pointer at a pixel of the picture: the next read reports the position, and the
// motion from where such a pointer was last.
void FeedMousePosition(std::int32_t x, std::int32_t y);
// The picture moved under such a pointer (the window switched between full screen and a window):
// its next position is read as a place, without a motion from the last one.
void ForgetMousePosition();

// The scan code of an SDL scan code (0 when the key has none).
std::uint32_t ScanCodeFromSdl(int sdlScancode);

} // namespace platform

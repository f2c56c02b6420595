// Keyboard and mouse devices fed from SDL's events.
#include "platform/dinput.h"
#include "platform/dinput_testing.h"

#include "platform/clock.h"

#include <SDL.h>

#include <array>
#include <deque>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// The identities EnumInputDevices reports and the only two that CreateInputDevice accepts.
constexpr std::uint32_t kKeyboardGuid = 0x6F1D2B61, kMouseGuid = 0x6F1D2B60;

// A planned failure for one device type: the next `times` reads return `result`, and zero or less
// means none is pending.
struct FailPlan {
    HRESULT result = DI_OK;
    int times = 0;
};

// One shared record of all input: the Feed functions write it, device reads drain it, and every
// access below takes the mutex first.
struct InputState {
    std::mutex mutex;
    // The device that receives fed input, which is the last one created of its type; it is null
    // after that device is released.
    InputDevice* keyboard = nullptr;
    InputDevice* mouse = nullptr;
    std::vector<std::unique_ptr<InputDevice>> devices;
    std::deque<DeviceObjectData> keyRecords;
    bool keyOverflow = false;
    // Held state indexed by scan code, kept whether or not a keyboard is acquired; FeedKey
    // compares against it to drop repeats.
    std::array<bool, 256> keyDown{};
    // Supplies each record's sequence number; ResetInput leaves it running.
    std::uint32_t sequence = 0;
    // Motion and wheel summed since the last GetDeviceState, which sets them back to zero.
    std::int32_t dx = 0, dy = 0, dz = 0;
    std::array<bool, 4> buttons{};  // held now
    std::array<bool, 4> reported{}; // as the last read gave them
    std::array<int, 4> presses{};   // presses no read has shown yet
    bool pointerKnown = false, pointerMoved = false; // an absolute pointer's last place
    std::int32_t pointerX = 0, pointerY = 0;
    FailPlan keyboardFail, mouseFail;
};

// Never destroyed: objects with static lifetime elsewhere may still release into it at exit.
InputState& I() {
    static InputState* state = new InputState;
    return *state;
}

// The state a read gives a button. A read sees each press, even one released before it: a
// press shows as down for one read and its release at the next, and a second press in the same
// time (a double click) shows after that release.
bool NextReportedButton(std::size_t b) {
    // Trace of a click pressed and released between reads (presses 1, buttons up): the first read
    // reports down and presses drops to 0; the second reports up. With two clicks (presses 2), the
    // reads give down, up, down, up.
    InputState& s = I();
    bool down;
    if (!s.reported[b]) {
        down = s.presses[b] > 0 || s.buttons[b];
        if (s.presses[b] > 0) --s.presses[b];
    } else {
        down = s.presses[b] == 0 && s.buttons[b];
    }
    s.reported[b] = down;
    return down;
}

// Each call consumes one planned failure; result is written only when true is returned.
bool TakeFailure(FailPlan& plan, HRESULT& result) {
    if (plan.times <= 0)
        return false;
    --plan.times;
    result = plan.result;
    return true;
}

// SDL scan codes (USB usage ids) to the keyboard's own scan codes.
constexpr std::array<std::uint8_t, 232> BuildSdlTable() {
    // Entries left unset stay 0, which ScanCodeFromSdl returns for a key without a code.
    std::array<std::uint8_t, 232> t{};
    constexpr std::uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i)
        t[SDL_SCANCODE_A + i] = letters[i];
    for (int i = 0; i < 10; ++i)
        t[SDL_SCANCODE_1 + i] = static_cast<std::uint8_t>(0x02 + i); // 1..9 then 0
    // F11 and F12 do not continue this run, so the rows below give them.
    for (int i = 0; i < 10; ++i)
        t[SDL_SCANCODE_F1 + i] = static_cast<std::uint8_t>(0x3B + i);
    const std::pair<int, std::uint8_t> rest[] = {
        {SDL_SCANCODE_RETURN, 0x1C},       {SDL_SCANCODE_ESCAPE, 0x01},      {SDL_SCANCODE_BACKSPACE, 0x0E},
        {SDL_SCANCODE_TAB, 0x0F},          {SDL_SCANCODE_SPACE, 0x39},       {SDL_SCANCODE_MINUS, 0x0C},
        {SDL_SCANCODE_EQUALS, 0x0D},       {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
        {SDL_SCANCODE_BACKSLASH, 0x2B},    {SDL_SCANCODE_NONUSHASH, 0x2B},   {SDL_SCANCODE_SEMICOLON, 0x27},
        {SDL_SCANCODE_APOSTROPHE, 0x28},   {SDL_SCANCODE_GRAVE, 0x29},       {SDL_SCANCODE_COMMA, 0x33},
        {SDL_SCANCODE_PERIOD, 0x34},       {SDL_SCANCODE_SLASH, 0x35},       {SDL_SCANCODE_CAPSLOCK, 0x3A},
        {SDL_SCANCODE_F11, 0x57},          {SDL_SCANCODE_F12, 0x58},         {SDL_SCANCODE_F13, 0x64},
        {SDL_SCANCODE_F14, 0x65},          {SDL_SCANCODE_F15, 0x66},         {SDL_SCANCODE_PRINTSCREEN, 0xB7},
        {SDL_SCANCODE_SYSREQ, 0xB7},       {SDL_SCANCODE_SCROLLLOCK, 0x46},  {SDL_SCANCODE_PAUSE, 0xC5},
        {SDL_SCANCODE_INSERT, 0xD2},       {SDL_SCANCODE_HOME, 0xC7},        {SDL_SCANCODE_PAGEUP, 0xC9},
        {SDL_SCANCODE_DELETE, 0xD3},       {SDL_SCANCODE_END, 0xCF},         {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_RIGHT, 0xCD},        {SDL_SCANCODE_LEFT, 0xCB},        {SDL_SCANCODE_DOWN, 0xD0},
        {SDL_SCANCODE_UP, 0xC8},           {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37},  {SDL_SCANCODE_KP_MINUS, 0x4A},    {SDL_SCANCODE_KP_PLUS, 0x4E},
        {SDL_SCANCODE_KP_ENTER, 0x9C},     {SDL_SCANCODE_KP_1, 0x4F},        {SDL_SCANCODE_KP_2, 0x50},
        {SDL_SCANCODE_KP_3, 0x51},         {SDL_SCANCODE_KP_4, 0x4B},        {SDL_SCANCODE_KP_5, 0x4C},
        {SDL_SCANCODE_KP_6, 0x4D},         {SDL_SCANCODE_KP_7, 0x47},        {SDL_SCANCODE_KP_8, 0x48},
        {SDL_SCANCODE_KP_9, 0x49},         {SDL_SCANCODE_KP_0, 0x52},        {SDL_SCANCODE_KP_PERIOD, 0x53},
        {SDL_SCANCODE_KP_EQUALS, 0x8D},    {SDL_SCANCODE_KP_COMMA, 0xB3},    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
        {SDL_SCANCODE_APPLICATION, 0xDD},  {SDL_SCANCODE_STOP, 0x95},        {SDL_SCANCODE_INTERNATIONAL2, 0x70},
        {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
        {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, {SDL_SCANCODE_LANG2, 0x94},
        {SDL_SCANCODE_LCTRL, 0x1D},        {SDL_SCANCODE_LSHIFT, 0x2A},      {SDL_SCANCODE_LALT, 0x38},
        {SDL_SCANCODE_LGUI, 0xDB},         {SDL_SCANCODE_RCTRL, 0x9D},       {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_RALT, 0xB8},         {SDL_SCANCODE_RGUI, 0xDC},
    };
    // Rows are stored in order; two SDL codes may share one target, as BACKSLASH and NONUSHASH do.
    for (const auto& [sdl, code] : rest)
        t[static_cast<std::size_t>(sdl)] = code;
    return t;
}

// Built at compile time, so lookups need neither initialisation nor the lock.
constexpr auto kSdlTable = BuildSdlTable();

} // namespace

// Negative or too-large SDL codes return 0 instead of indexing outside the table.
std::uint32_t ScanCodeFromSdl(int sdlScancode) {
    if (sdlScancode < 0 || static_cast<std::size_t>(sdlScancode) >= kSdlTable.size())
        return 0;
    return kSdlTable[static_cast<std::size_t>(sdlScancode)];
}

HRESULT DirectInputCreate() { return DI_OK; }

std::vector<DeviceInstance> EnumInputDevices() {
    return {{kKeyboardGuid, DIDEVTYPE_KEYBOARD, "Keyboard", "Keyboard"},
            {kMouseGuid, DIDEVTYPE_MOUSE, "Mouse", "Mouse"}};
}

InputDevice* CreateInputDevice(std::uint32_t guid) {
    // Any other guid gives type 0 and a null result, and nothing is stored.
    std::uint32_t type = guid == kKeyboardGuid ? DIDEVTYPE_KEYBOARD : guid == kMouseGuid ? DIDEVTYPE_MOUSE : 0;
    if (!type)
        return nullptr;
    std::lock_guard lock(I().mutex);
    I().devices.push_back(std::make_unique<InputDevice>(type));
    InputDevice* d = I().devices.back().get();
    (type == DIDEVTYPE_KEYBOARD ? I().keyboard : I().mouse) = d;
    return d;
}

// Erasing destroys the object, so the caller's pointer is invalid afterwards; a pointer not in the
// list leaves devices unchanged.
void ReleaseInputDevice(InputDevice* device) {
    std::lock_guard lock(I().mutex);
    // Cleared under the same lock as the erase, so no Feed call can reach the device once it is
    // freed.
    if (I().keyboard == device)
        I().keyboard = nullptr;
    if (I().mouse == device)
        I().mouse = nullptr;
    auto& ds = I().devices;
    for (auto it = ds.begin(); it != ds.end(); ++it)
        if (it->get() == device) {
            ds.erase(it);
            break;
        }
}

HRESULT InputDevice::SetDataFormat(DataFormat format) {
    // The format must fit the type: Keyboard works only on a keyboard; on a mouse, Mouse and None
    // pass and only Keyboard fails.
    if ((format == DataFormat::Keyboard) != (m_type == DIDEVTYPE_KEYBOARD))
        return DIERR_INVALIDPARAM;
    m_format = format;
    return DI_OK;
}

HRESULT InputDevice::SetCooperativeLevel(HWND, std::uint32_t flags) {
    // Only the exclusive bit is kept; the window and the other flags are ignored.
    m_exclusive = (flags & DISCL_EXCLUSIVE) != 0;
    return DI_OK;
}

HRESULT InputDevice::SetBufferSize(std::uint32_t records) {
    m_bufferSize = records;
    return DI_OK;
}

HRESULT InputDevice::Acquire() {
    // SetDataFormat must come first, because a device still at None cannot be acquired.
    if (m_format == DataFormat::None)
        return DIERR_INVALIDPARAM;
    m_acquired = true;
    // An exclusive mouse gives unbounded motion and no system cursor: SDL's relative mode.
    if (m_type == DIDEVTYPE_MOUSE && m_exclusive && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetRelativeMouseMode(SDL_TRUE);
    return DI_OK;
}

HRESULT InputDevice::Unacquire() {
    m_acquired = false;
    if (m_type == DIDEVTYPE_MOUSE && m_exclusive && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetRelativeMouseMode(SDL_FALSE);
    return DI_OK;
}

HRESULT InputDevice::GetDeviceData(DeviceObjectData* records, std::uint32_t& count) {
    // Pumping first lets events SDL has already queued reach the buffer before this read drains
    // it.
    PumpSystemEvents();
    std::lock_guard lock(I().mutex);
    HRESULT failure;
    // The planned keyboard failure is taken before the type and acquisition checks, so it is
    // returned even on an unacquired device. Lost-input and not-acquired results also unacquire
    // the device, and the caller must Acquire again.
    if (TakeFailure(I().keyboardFail, failure)) {
        if (failure == DIERR_INPUTLOST || failure == DIERR_NOTACQUIRED)
            m_acquired = false;
        count = 0;
        return failure;
    }
    if (m_type != DIDEVTYPE_KEYBOARD || !records) {
        count = 0;
        return DIERR_INVALIDPARAM;
    }
    if (!m_acquired) {
        count = 0;
        return DIERR_NOTACQUIRED;
    }
    std::uint32_t n = 0;
    // count is the capacity on entry and the number moved on return; with count 0 nothing moves,
    // but the overflow flag is still read and cleared.
    while (n < count && !I().keyRecords.empty()) {
        records[n++] = I().keyRecords.front();
        I().keyRecords.pop_front();
    }
    count = n;
    // Overflow is reported once, on the first read after a drop, together with the records that
    // remain.
    const bool overflow = I().keyOverflow;
    I().keyOverflow = false;
    return overflow ? DI_BUFFEROVERFLOW : DI_OK;
}

HRESULT InputDevice::GetDeviceState(MouseState& state) {
    PumpSystemEvents();
    std::lock_guard lock(I().mutex);
    HRESULT failure;
    if (TakeFailure(I().mouseFail, failure)) {
        if (failure == DIERR_INPUTLOST || failure == DIERR_NOTACQUIRED)
            m_acquired = false;
        return failure;
    }
    if (m_type != DIDEVTYPE_MOUSE)
        return DIERR_INVALIDPARAM;
    if (!m_acquired)
        return DIERR_NOTACQUIRED;
    state.x = I().dx;
    state.y = I().dy;
    state.z = I().dz;
    for (std::size_t i = 0; i < 4; ++i)
        state.buttons[i] = NextReportedButton(i) ? 0x80 : 0;
    state.pointerMoved = I().pointerMoved;
    state.pointerX = I().pointerX;
    state.pointerY = I().pointerY;
    // Motion and the moved flag reset after each read, so a read reports only what came after the
    // previous one; the pointer position itself is kept.
    I().pointerMoved = false;
    I().dx = I().dy = I().dz = 0;
    return DI_OK;
}

void FeedKey(std::uint32_t scanCode, bool down) {
    // The code must index the 256-entry keyDown table, and 0 is the no-key value.
    if (scanCode == 0 || scanCode > 0xFF)
        return;
    std::lock_guard lock(I().mutex);
    InputDevice* kb = I().keyboard;
    bool& state = I().keyDown[scanCode];
    if (down == state)
        return; // a repeat, or a release of a key never seen down
    // keyDown changes even without an acquired keyboard, so IsKeyHeld stays correct; a key pressed
    // while unacquired and released after Acquire yields only a release record.
    state = down;
    if (!kb || !kb->Acquired())
        return;
    // BufferSize starts at 0, so until SetBufferSize is called every change only sets overflow.
    // With size 2, a third change before a read is lost and flags overflow.
    if (I().keyRecords.size() >= kb->BufferSize()) {
        I().keyOverflow = true;
        return;
    }
    // The counter is pre-incremented, so the first record gets sequence 1.
    I().keyRecords.push_back({scanCode, down ? 0x80u : 0u, TimeMilliseconds(), ++I().sequence});
}

bool IsKeyHeld(std::uint32_t scanCode) {
    if (scanCode == 0 || scanCode > 0xFF)
        return false;
    std::lock_guard lock(I().mutex);
    return I().keyDown[scanCode];
}

void FeedMouseMotion(std::int32_t dx, std::int32_t dy) {
    std::lock_guard lock(I().mutex);
    // Motion that arrives while the mouse is missing or unacquired is dropped, not saved for
    // later.
    if (!I().mouse || !I().mouse->Acquired())
        return;
    I().dx += dx;
    I().dy += dy;
}

void FeedMouseButton(int button, bool down) {
    if (button < 0 || button > 3)
        return;
    // A few presses are kept for the reads to come; a burst beyond that is one long click.
    constexpr int kPressesKept = 4;
    std::lock_guard lock(I().mutex);
    const auto b = static_cast<std::size_t>(button);
    // Only a change from up to down counts as a press, capped at kPressesKept; buttons are
    // recorded even without an acquired mouse.
    if (down && !I().buttons[b] && I().presses[b] < kPressesKept) ++I().presses[b];
    I().buttons[b] = down;
}

void FeedMouseWheel(std::int32_t steps) {
    std::lock_guard lock(I().mutex);
    if (!I().mouse || !I().mouse->Acquired())
        return;
    // Each step adds 120, so -2 steps give dz -240.
    I().dz += steps * 120;
}

void FeedMousePosition(std::int32_t x, std::int32_t y) {
    std::lock_guard lock(I().mutex);
    if (!I().mouse || !I().mouse->Acquired())
        return;
    // The first position after a reset or ForgetMousePosition adds no motion. After (100,50), a
    // move to (104,48) adds dx 4 and dy -2.
    if (I().pointerKnown) {
        I().dx += x - I().pointerX;
        I().dy += y - I().pointerY;
    }
    I().pointerKnown = I().pointerMoved = true;
    I().pointerX = x;
    I().pointerY = y;
}

void ForgetMousePosition() {
    std::lock_guard lock(I().mutex);
    // Only pointerKnown is cleared: the next position is taken as a place, and the stored position
    // stays until then.
    I().pointerKnown = false;
}

void FailNextInputReads(std::uint32_t type, HRESULT result, int times) {
    std::lock_guard lock(I().mutex);
    (type == DIDEVTYPE_KEYBOARD ? I().keyboardFail : I().mouseFail) = {result, times};
}

// Created devices, their acquisition and the sequence counter are left as they are.
void ResetInput() {
    std::lock_guard lock(I().mutex);
    I().keyRecords.clear();
    I().keyOverflow = false;
    I().keyDown.fill(false);
    I().buttons.fill(false);
    I().reported.fill(false);
    I().presses.fill(0);
    I().pointerKnown = I().pointerMoved = false;
    I().pointerX = I().pointerY = 0;
    I().dx = I().dy = I().dz = 0;
    I().keyboardFail = {};
    I().mouseFail = {};
}

} // namespace platform

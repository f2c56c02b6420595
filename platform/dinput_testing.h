// What tests change of the input devices: failed reads and a reset.
#pragma once

#include "platform/dinput.h"

#include <cstdint>

namespace platform {

// The next reads of the device type fail with the result, `times` times.
void FailNextInputReads(std::uint32_t type, HRESULT result, int times);
// Forgets all buffered input and device state.
void ResetInput();

} // namespace platform

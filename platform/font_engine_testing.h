// What tests read of the font engine.
#pragma once

#include <cstdint>

namespace platform {

// The bytes read from font files since the process started, added ones and the system's alike.
std::uint64_t FontFileBytesRead();

} // namespace platform

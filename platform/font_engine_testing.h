// What tests read of the font engine.
#pragma once

#include <cstdint>

namespace platform {

// The bytes read from font files since the process started, added ones and the system's alike.
std::uint64_t FontFileBytesRead();
// The bytes of font files held now, for the faces and adds that draw them.
std::uint64_t FontFileBytesHeld();

} // namespace platform

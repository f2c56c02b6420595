// What tests change of the threads: starts that fail.
#pragma once

#include <cstdint>

namespace platform {

// The next p_Count threads fail to start, as when the system has no room for another (the
// Thread constructor throws std::system_error).
void FailThreadStarts(std::uint32_t p_Count);

} // namespace platform

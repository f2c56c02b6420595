// What tests read of the threads that run in step with the fixed clock.
#pragma once

namespace platform::lockstep {

// Counted threads running now.
int Running();

} // namespace platform::lockstep

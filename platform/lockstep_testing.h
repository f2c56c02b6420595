// What tests read of the threads that run in step with the fixed clock.
#pragma once

#include "platform/lockstep.h"

namespace platform::lockstep {

// Counted threads running now.
int Running();
// How long Settle waits before it says so and returns (10 s until a test sets another).
void SetSettleLimit(std::uint32_t p_Milliseconds);

} // namespace platform::lockstep

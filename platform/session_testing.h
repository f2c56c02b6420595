// What tests change of the session: forgetting it between two start-ups in one process.
#pragma once

namespace platform {

// Forgets the session: no script, no recording, the system clock.
void EndSession();

} // namespace platform

// What tests change of the heap: allocations that fail.
#pragma once

namespace platform {

// The next `count` allocations return null.
void HeapFailNext(int count);

} // namespace platform

// The global heap: blocks that know their size (a zero-byte block is a real block), and the
// memory status of the machine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Null when the heap is exhausted.
void* HeapAlloc(std::size_t size, bool zero);
void HeapFree(void* block);
// The size asked for when the block was allocated.
std::size_t HeapSize(const void* block);

struct MemoryStatus {
    std::uint32_t memoryLoad;   // percent of physical memory in use
    std::uint64_t totalPhys;
    std::uint64_t availPhys;
    std::uint64_t totalPageFile;
    std::uint64_t availPageFile;
    std::uint64_t totalVirtual;
    std::uint64_t availVirtual;
};

MemoryStatus QueryMemoryStatus();

} // namespace platform

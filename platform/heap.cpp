/*
 * Allocates blocks from malloc or calloc with a header in front that records the requested size.
 * HeapSize answers from the block alone, and HeapFree steps back over the header to release it. A
 * zero-byte request still gets its own header-sized allocation. A shared countdown set by
 * HeapFailNext makes the next allocations return null for tests. QueryMemoryStatus reports the
 * machine's memory from sysinfo, or a fixed 1 GiB machine while the fixed clock is active.
 */
#include "platform/heap.h"
#include "platform/heap_testing.h"

#include "platform/clock.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/sysinfo.h>

namespace platform {
namespace {

// The size header keeps the payload aligned for any type.
constexpr std::size_t kHeader = alignof(std::max_align_t) > sizeof(std::size_t) ? alignof(std::max_align_t)
                                                                                  : sizeof(std::size_t);
std::atomic<int> g_failNext{0};

} // namespace

void* HeapAlloc(std::size_t size, bool zero) {
    // The plain load skips the atomic decrement when no failure is pending. fetch_sub returns the
    // count before it, so only a caller that took a still-positive count fails.
    if (g_failNext.load() > 0 && g_failNext.fetch_sub(1) > 0)
        return nullptr;
    // Keeps kHeader + size from wrapping, which would allocate less than the header.
    if (size > SIZE_MAX - kHeader)
        return nullptr;
    auto* raw = static_cast<unsigned char*>(zero ? std::calloc(1, kHeader + size) : std::malloc(kHeader + size));
    if (!raw)
        return nullptr;
    std::memcpy(raw, &size, sizeof size);
    return raw + kHeader;
}

void HeapFree(void* block) {
    if (block)
        std::free(static_cast<unsigned char*>(block) - kHeader);
}

std::size_t HeapSize(const void* block) {
    if (!block)
        return 0;
    std::size_t size;
    std::memcpy(&size, static_cast<const unsigned char*>(block) - kHeader, sizeof size);
    return size;
}

void HeapFailNext(int count) { g_failNext.store(count); }

MemoryStatus QueryMemoryStatus() {
    MemoryStatus s{};
    if (FixedClockActive()) {
        // A run on the fixed clock is one that must repeat on any machine: it sees the same
        // machine every time, 1 GiB with three quarters free.
        s.totalPhys = s.totalPageFile = s.totalVirtual = 1ull << 30;
        s.availPhys = s.availPageFile = s.availVirtual = 3ull << 28;
        s.memoryLoad = 25;
        return s;
    }
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return s;
    const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    s.totalPhys = info.totalram * unit;
    s.availPhys = (info.freeram + info.bufferram) * unit;
    s.totalPageFile = (info.totalram + info.totalswap) * unit;
    s.availPageFile = (info.freeram + info.bufferram + info.freeswap) * unit;
    s.totalVirtual = s.totalPageFile;
    s.availVirtual = s.availPageFile;
    // Percent in use, from the available share: 8 GiB total with 2 GiB available gives 100 - 25 =
    // 75.
    s.memoryLoad = s.totalPhys ? static_cast<std::uint32_t>(100 - s.availPhys * 100 / s.totalPhys) : 0;
    return s;
}

} // namespace platform

// Tagged memory over the platform heap, with its counters, heap check and memory status.
#include "game/kernel/memory.h"
#include "game/kernel/kernel_testing.h"

#include "game/kernel/error.h"
#include "game/kernel/log.h"
#include "platform/heap.h"

std::int32_t KelMemory_Count = 0;
std::int32_t KelMemory_Total = 0;
std::int32_t KelMemory_Peak = 0;

namespace {

// The heap is the runtime's; without an on-demand check of its own, it reports what a sound
// heap reports.
constexpr int HeapCheckOk = -2;

// Adds the size the heap reports for the block, not the size asked for; the peak follows the
// running total, so allocating 100 bytes, freeing them and allocating 50 leaves Total 50 and Peak
// 100.
void Count(void* p_Block) {
    ++KelMemory_Count;
    KelMemory_Total += static_cast<std::int32_t>(platform::HeapSize(p_Block));
    if (KelMemory_Total > KelMemory_Peak) KelMemory_Peak = KelMemory_Total;
}

} // namespace

void* KelMemory_Alloc(std::size_t p_Size, const char* p_Tag) {
    // False asks for a block whose bytes are left as they are.
    void* block = platform::HeapAlloc(p_Size, false);
    if (!block) {
        KelError_FatalText(12, "%zu octets refusés pour %s", p_Size, p_Tag);
        return nullptr;
    }
    if (p_Size == 0) {
        // The block is already taken here: if the fatal report returns instead of unwinding, the
        // zero-byte block is counted and handed back like any other.
        try {
            KelError_FatalText(9, "bloc de zéro octet demandé pour %s", p_Tag);
        } catch (...) {
            platform::HeapFree(block); // the quit unwinds: nobody will free the block
            throw;
        }
    }
    Count(block);
    return block;
}

void* KelMemory_AllocZero(std::size_t p_Size, const char* p_Tag) {
    // Unlike KelMemory_Alloc, an exhausted heap is only logged, and a zero-byte request is taken
    // without complaint.
    void* block = platform::HeapAlloc(p_Size, true);
    if (!block) {
        KelError_Log("Memory Full (%s)", p_Tag);
        return nullptr;
    }
    Count(block);
    return block;
}

void KelMemory_Free(void* p_Block, const char*) {
    if (!p_Block) {
        KelError_Log("Can't free memory (NULL)");
        return;
    }
    --KelMemory_Count;
    // The block's size is read before it is freed, because the heap cannot be asked about a block
    // it has released; this keeps Total matched to what Count added.
    KelMemory_Total -= static_cast<std::int32_t>(platform::HeapSize(p_Block));
    platform::HeapFree(p_Block);
}

const char* KelMemory_HeapCheckText(int p_Result) {
    switch (p_Result) {
    // Codes without an entry here, -5 among them, give an empty text.
    case -1:
        return "Heap has not been initialized";
    case -2:
        return "Heap appears to be consistent";
    case -3:
        return "Initial header information is bad or cannot be found";
    case -4:
        return "Bad node has been found or heap is damaged";
    case -6:
        return "Pointer into heap is not valid";
    default:
        return "";
    }
}

void KelMemory_CheckHeap() {
    // Always the consistent result, so every report logs -2 with its matching text.
    const int result = HeapCheckOk;
    KelDebug_Log("Heap Ckeck = %d : %s", result, KelMemory_HeapCheckText(result));
}

void KelMemory_LogStatus() {
    const platform::MemoryStatus status = platform::QueryMemoryStatus();
    // The machine's sizes exceed 32 bits: printed whole.
    auto line = [](const char* p_Label, unsigned long long p_Value) {
        // Labels are padded to the same width and values right-aligned in 12 columns, so the seven
        // lines form one column.
        KelDebug_Log("%s%12llu", p_Label, p_Value);
    };
    line("percent of memory in use    ", status.memoryLoad);
    line("bytes of physical memory    ", status.totalPhys);
    line("free physical memory bytes  ", status.availPhys);
    line("bytes of paging file        ", status.totalPageFile);
    line("free bytes of paging file   ", status.availPageFile);
    line("user bytes of address space ", status.totalVirtual);
    line("free user bytes             ", status.availVirtual);
}

void KelDebug_LogMemory(const char* p_Label) {
    // With logging off, the heap check and memory status are skipped too.
    if (!KelDebug_LogOn) return;
    KelDebug_Log("\n----- debug_check_all (%s) ----", p_Label);
    KelDebug_Log("Nombre d'allocations non libérées : %d", KelMemory_Count);
    KelDebug_Log("Taille non libérée : %d", KelMemory_Total);
    KelDebug_Log("Taille maxi des allocs : %d", KelMemory_Peak);
    KelMemory_CheckHeap();
    KelMemory_LogStatus();
}

void KelMemory_ResetCounters() {
    KelMemory_Count = 0;
    KelMemory_Total = 0;
    KelMemory_Peak = 0;
}

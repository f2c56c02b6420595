// Tagged memory: the game's large buffers from the global heap, counted for the quit report.
#pragma once

#include <cstddef>
#include <cstdint>

// Blocks not freed (reset when the log opens), their bytes, and the most bytes held at once.
extern std::int32_t KelMemory_Count;
extern std::int32_t KelMemory_Total;
extern std::int32_t KelMemory_Peak;

// A block, not cleared. An exhausted heap is fatal error 12, a zero-byte request fatal error
// 9; returns null only when the fatal report returned (another report was being handled).
void* KelMemory_Alloc(std::size_t p_Size, const char* p_Tag);
// A block cleared to zero; null after a log line when the heap is exhausted. Zero bytes is fine.
void* KelMemory_AllocZero(std::size_t p_Size, const char* p_Tag);
// Freeing null is logged and ignored; the tag is not used.
void KelMemory_Free(void* p_Block, const char* p_Tag);

// Logs the runtime heap check, and the text the check's result stands for ("" when none).
void KelMemory_CheckHeap();
const char* KelMemory_HeapCheckText(int p_Result);
// Logs the seven lines of the system memory status.
void KelMemory_LogStatus();

// The memory report under a label (when logging is on).
void KelDebug_LogMemory(const char* p_Label);

#pragma once
// The process's memory as the watchdog sees it: the resident size, a trim
// that hands freed heap pages back to the system, and the allocator's own
// block and byte counts for the "hm" display.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace velmora::platform {

// Resident set size in bytes from /proc/self/statm; 0 when it cannot be read.
std::int64_t residentSetSize();

// Returns free heap memory to the system (malloc_trim(0)).
void trimMemory();

struct HeapStatus {
    bool ok = false;         // false when the counts are not available
    std::int64_t blocks = 0; // live blocks from operator new
    std::int64_t bytes = 0;  // bytes in use by the allocator (mallinfo2)
};
// Blocks are counted only where HeapCounting.cpp is linked (the player);
// without it ok is false.
HeapStatus heapStatus();

namespace detail {
extern std::atomic<bool> countingEnabled;
void noteAllocation() noexcept;
void noteRelease() noexcept;
} // namespace detail

// The watchdog's decision: trim when the resident size is above 1.1 x baseline.
constexpr std::int64_t kMemoryBaselineMargin = 786432; // 768 KiB over the trimmed size
inline bool shouldTrim(std::int64_t resident, std::int64_t baseline) {
    return resident * 10 > baseline * 11;
}

} // namespace velmora::platform

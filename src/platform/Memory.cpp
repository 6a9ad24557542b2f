/*
 * Reads the process's resident size from the kernel and its heap use from glibc's allocator. The
 * two note functions keep one shared atomic block count, which heapStatus reports only while
 * countingEnabled is set.
 */
#include "platform/Memory.h"

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace velmora::platform {

std::int64_t residentSetSize() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long long size = 0, resident = 0;
    const int got = std::fscanf(f, "%lld %lld", &size, &resident);
    std::fclose(f);
    if (got != 2) return 0;
    // The kernel counts in pages: 2560 resident pages of 4096 bytes give 10485760 bytes.
    return resident * static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
}

void trimMemory() {
    ::malloc_trim(0);
}

namespace detail {
std::atomic<bool> countingEnabled{false};
namespace {
std::atomic<std::int64_t> liveBlocks{0};
} // namespace
void noteAllocation() noexcept {
    liveBlocks.fetch_add(1, std::memory_order_relaxed);
}
void noteRelease() noexcept {
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
}
} // namespace detail

HeapStatus heapStatus() {
    HeapStatus status;
    if (!detail::countingEnabled.load()) return status;
    const struct mallinfo2 info = ::mallinfo2();
    status.ok = true;
    status.blocks = detail::liveBlocks.load(std::memory_order_relaxed);
    // glibc keeps blocks it mapped separately out of uordblks, so hblkhd is added to include them.
    status.bytes = static_cast<std::int64_t>(info.uordblks + info.hblkhd);
    return status;
}

} // namespace velmora::platform

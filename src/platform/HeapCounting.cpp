// Counts the program's live heap blocks by replacing the global operator new
// and delete; linked into the player only (sanitizer builds of the tests keep
// their own allocator hooks).

#include "platform/Memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// malloc(0) may return null, which would look like exhausted memory here, so a zero size asks for
// one byte. The block is counted only once it exists, so a failure leaves the count alone.
void* countedAlloc(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    velmora::platform::detail::noteAllocation();
    return p;
}

void* countedAllocAligned(std::size_t size, std::size_t align) {
    void* p = nullptr;
    // posix_memalign refuses alignments below the size of a pointer: with 8-byte pointers a
    // request for 4 is raised to 8.
    if (::posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align, size ? size : 1) != 0)
        throw std::bad_alloc();
    velmora::platform::detail::noteAllocation();
    return p;
}

// Deleting null is legal and was never counted, so it returns first. free() takes blocks from
// malloc and posix_memalign alike, which lets every delete form end here.
void countedFree(void* p) {
    if (!p) return;
    velmora::platform::detail::noteRelease();
    std::free(p);
}

// The single instance sets the flag during static initialisation, so linking this code in is
// enough to turn counting on.
struct EnableCounting {
    EnableCounting() { velmora::platform::detail::countingEnabled.store(true); }
} enableCounting;

} // namespace

void* operator new(std::size_t size) {
    return countedAlloc(size);
}
void* operator new[](std::size_t size) {
    return countedAlloc(size);
}
// A bad_alloc leaving a noexcept function would end the program, so it is caught and becomes null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) {
    return countedAllocAligned(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return countedAllocAligned(size, std::size_t(a));
}
void operator delete(void* p) noexcept {
    countedFree(p);
}
void operator delete[](void* p) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    countedFree(p);
}

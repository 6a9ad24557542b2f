#pragma once
// For death-test children: limits the address space to what the process uses
// now plus a little, so small allocations still succeed but a new thread's
// stack (8 MiB by default) cannot be mapped and thread creation fails.

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace velmora::test {

// The address sanitizer maps memory of its own as the program runs, so the
// limit would stop it before the thread: tests that need it skip then.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kCanForbidNewThreads = false;
#else
inline constexpr bool kCanForbidNewThreads = true;
#endif

inline bool forbidNewThreads() {
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    if (!(statm >> pages)) return false;
    const rlim_t now = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
    const rlimit limit{now + (2u << 20), now + (2u << 20)};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

} // namespace velmora::test

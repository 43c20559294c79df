#include "platform/heap_pages.h"

#include <cstdint>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define SUITE_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SUITE_SANITIZED_HEAP 1
#endif

#if defined(__GLIBC__) && !defined(SUITE_SANITIZED_HEAP)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

void PreferLargeHeapPages(std::size_t reserve) {
#if defined(__GLIBC__) && !defined(SUITE_SANITIZED_HEAP) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    // The next growth of the heap adds `reserve`, and freed memory at its top stays: the range
    // marked below then holds the heap for as long as it fits.
    if (mallopt(M_TOP_PAD, static_cast<int>(reserve)) == 0) return;
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(reserve * 2));
    // Blocks below the mapping threshold, until the heap's top cannot hold one and grows.
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* blocks[32] = {};
    int taken = 0;
    while (taken < 32 && reinterpret_cast<std::uintptr_t>(sbrk(0)) == before)
        blocks[taken++] = std::malloc(std::size_t{120} << 10);
    for (int i = 0; i < taken; ++i) std::free(blocks[i]);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (end < before + reserve) return; // it did not grow in one step: leave it as it is
    const std::uintptr_t first = (end - reserve + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = end & ~(kLargePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)reserve;
#endif
}

} // namespace platform

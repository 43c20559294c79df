#pragma once
#include <cstddef>

namespace platform {

// Lets the heap of this process grow in one large step backed by large memory pages, where the
// kernel offers them on request. A build keeps tens of thousands of small strings alive; with
// ordinary pages each new 4 KB of heap costs a page fault, which on a virtual machine can be a
// large part of a build's time. Call once at the start of main, before much is allocated; it does
// nothing under a sanitizer's allocator or where the kernel refuses. `reserve` is the heap's
// first step, in bytes: address space only, pages are used as they are touched.
void PreferLargeHeapPages(std::size_t reserve = std::size_t{64} << 20);

} // namespace platform

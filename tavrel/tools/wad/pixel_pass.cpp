#include "tavrel/tools/wad/pixel_pass.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace tavrel {

namespace {

// No vector value lives across a call, so the upper halves may be cleared here.
__attribute__((target("avx"))) void ClearUpperHalves() {
    _mm256_zeroupper();
}

} // namespace

void BeginPixelPass() {
    static const bool hasAvx = (__builtin_cpu_init(), __builtin_cpu_supports("avx") != 0);
    if (hasAvx) ClearUpperHalves();
}

} // namespace tavrel

#else

namespace tavrel {

void BeginPixelPass() {}

} // namespace tavrel

#endif

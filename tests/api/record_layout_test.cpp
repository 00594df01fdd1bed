// The records' sizes and offsets as the host sees them: on 32-bit x86, the
// library's own platform, they must be exactly these numbers (the public
// header states them in a form that holds for 64 bits as well).
#include <cstddef>
#include <cstdint>

#include "ovilen.h"

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(LibraryParams) == 8 && offsetof(LibraryParams, mode) == 4);
static_assert(sizeof(CharImage) == 36);
static_assert(offsetof(CharImage, charsetFlags) == 4 && offsetof(CharImage, rows) == 8);
static_assert(offsetof(CharImage, top) == 12 && offsetof(CharImage, bottom) == 16);
static_assert(offsetof(CharImage, left) == 20 && offsetof(CharImage, right) == 24);
static_assert(offsetof(CharImage, extent1) == 28 && offsetof(CharImage, extent2) == 32);
#endif
static_assert(sizeof(RecogResult) == 242);
static_assert(offsetof(RecogResult, clearOfFourth) == 0 && offsetof(RecogResult, clearOfSecond) == 4);
static_assert(offsetof(RecogResult, reducedFeatures) == 10 && offsetof(RecogResult, codes) == 202);
static_assert(offsetof(RecogResult, distances) == 222);

/*
 * The linker's wrap option sends malloc and calloc here, where one shared countdown picks the call
 * that returns null.
 */
#include "support/alloc_failure.h"

#include <cstddef>

extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);

static int countdown = -1;

void FailNthAllocation(int nth) { countdown = nth; }

static bool NextAllocationFails() {
    if (countdown < 0) return false;
    // The decrement to -1 disarms it after one failure.
    return countdown-- == 0;
}

extern "C" void* __wrap_malloc(size_t size) { return NextAllocationFails() ? nullptr : __real_malloc(size); }

extern "C" void* __wrap_calloc(size_t count, size_t size) {
    return NextAllocationFails() ? nullptr : __real_calloc(count, size);
}

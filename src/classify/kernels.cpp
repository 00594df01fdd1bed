/*
 * Caps a requested instruction set at what the processor can run and publishes the matching kernel
 * table in modelStore, through which the projection and distance code makes its calls.
 */
#include "classify/kernels.h"

#include <cstring>

#include "model/model_store.h"

SimdPath BestSupportedPath() {
    __builtin_cpu_init();
    // These report an extension only when the operating system keeps its registers.
    if (__builtin_cpu_supports("avx512f")) return kSimdAvx512;
    if (__builtin_cpu_supports("avx2")) return kSimdAvx2;
    return kSimdSse2;
}

SimdPath RequestedPath(const char* value) {
    if (value != nullptr && std::strcmp(value, "sse2") == 0) return kSimdSse2;
    if (value != nullptr && std::strcmp(value, "avx2") == 0) return kSimdAvx2;
    return kSimdAvx512;
}

SimdPath SelectKernels(SimdPath wanted) {
    static const KernelTable* const kTables[] = {&kSse2Kernels, &kAvx2Kernels, &kAvx512Kernels};
    SimdPath best = BestSupportedPath();
    // Path values rise with vector width and index kTables, so wanted 2 with best 1 gives 1.
    SimdPath path = wanted < best ? wanted : best;
    modelStore.kernels = kTables[path];
    return path;
}

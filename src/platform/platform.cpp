/*
 * Does the set-up work when the library is loaded, before any caller can look up its functions,
 * and wraps dladdr for the library's file name and abort for faults.
 */
#include "platform/platform.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "classify/kernels.h"
#include "model/model_store.h"

bool ModuleFileName(char* buffer, int32_t capacity) {
    // Written before the first failure return, so a failed call leaves an empty text; capacity
    // must therefore be at least 1.
    buffer[0] = '\0';
    Dl_info info{};
    // Any address inside the library names the object that holds it.
    if (dladdr(reinterpret_cast<const void*>(&ModuleFileName), &info) == 0 || info.dli_fname == nullptr)
        return false;
    size_t length = std::strlen(info.dli_fname);
    if (length + 1 > static_cast<size_t>(capacity)) return false;
    std::memcpy(buffer, info.dli_fname, length + 1);
    return true;
}

bool IsPathSeparator(char c) { return c == '/'; }

void RaiseFault(uint32_t code, int32_t paramCount, const uintptr_t* params) {
    std::fprintf(stderr, "ovilen: non-continuable exception 0x%08X", static_cast<unsigned>(code));
    for (int32_t i = 0; i < paramCount; ++i)
        std::fprintf(stderr, " 0x%llx", static_cast<unsigned long long>(params[i]));
    std::fprintf(stderr, "\n");
    // abort need not flush open streams, so the line is pushed out first.
    std::fflush(stderr);
    std::abort();
}

// Process attach: what the loader runs when the library enters a process.
__attribute__((constructor)) static void AttachProcess() {
    RecordModuleDirectory();
    BuildBitTables();
    // getenv gives null when the variable is unset, and that null is passed on.
    SelectKernels(RequestedPath(std::getenv("OVILEN_SIMD")));
}

#include "huge_page_heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Blocks below this come from the heap; larger ones are mapped on their own.
constexpr size_t kLargestHeapBlock = size_t{32} << 20;
// The part of the heap asked for huge pages: the model and a page's images.
constexpr size_t kReserved = size_t{24} << 20;

}  // namespace

void ServeBlocksFromHugePages() {
    if (mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock) == 0 || mallopt(M_TRIM_THRESHOLD, 2 * kLargestHeapBlock) == 0)
        return;
    // One block the size of the reserve grows the heap by as much; freed, it
    // stays the heap's top, from which the next blocks are cut.
    void* block = std::malloc(kReserved);
    if (block == nullptr) return;
    uintptr_t start = reinterpret_cast<uintptr_t>(block);
    uintptr_t first = (start + kHugePage - 1) / kHugePage * kHugePage, end = (start + kReserved) / kHugePage * kHugePage;
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    std::free(block);
}

#include "classify/candidates.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Lists up to this long may be sorted by their keys without comparisons.
constexpr int32_t kRadixCapacity = 1024;

// Floats in the order of unsigned integers; equal floats (the two zeros
// too) give equal keys.
uint32_t OrderKey(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (bits == 0x80000000u) bits = 0;
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Sorts the words (key << 32 | position) by key, a byte a pass; a pass
// whose byte is the same in every word is skipped.
void RadixSortWords(uint64_t* words, uint64_t* spare, int32_t count) {
    int32_t counts[4][256] = {};
    for (int32_t i = 0; i < count; ++i)
        for (int32_t pass = 0; pass < 4; ++pass) ++counts[pass][(words[i] >> (32 + 8 * pass)) & 0xFF];
    uint64_t* from = words;
    uint64_t* to = spare;
    for (int32_t pass = 0; pass < 4; ++pass) {
        int32_t shift = 32 + 8 * pass;
        if (counts[pass][(from[0] >> shift) & 0xFF] == count) continue;
        int32_t next[256];
        for (int32_t b = 0, sum = 0; b < 256; sum += counts[pass][b++]) next[b] = sum;
        for (int32_t i = 0; i < count; ++i) to[next[(from[i] >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != words) std::memcpy(words, from, sizeof(uint64_t) * static_cast<size_t>(count));
}

// The k smallest entries of a list whose k + 1 smallest distances are
// distinct have one ascending order, whichever way it is sorted: sorts the
// list by key and returns true. Returns false, the list untouched, for a
// tie among them, a NaN or a list too long.
bool SortDistinct(Candidate* list, int32_t count, int32_t k) {
    if (count > kRadixCapacity) return false;
    uint64_t words[kRadixCapacity], spare[kRadixCapacity];
    for (int32_t i = 0; i < count; ++i) {
        if (std::isnan(list[i].distance)) return false;
        words[i] = static_cast<uint64_t>(OrderKey(list[i].distance)) << 32 | static_cast<uint32_t>(i);
    }
    RadixSortWords(words, spare, count);
    for (int32_t i = 1; i <= k && i < count; ++i)
        if (words[i] >> 32 == words[i - 1] >> 32) return false;
    Candidate sorted[kRadixCapacity];
    for (int32_t i = 0; i < count; ++i) sorted[i] = list[words[i] & 0xFFFFFFFFu];
    std::memcpy(list, sorted, sizeof(Candidate) * static_cast<size_t>(count));
    return true;
}

}  // namespace

int32_t FilterCandidates(Candidate* list, float threshold) {
    int32_t kept = 0;
    for (int32_t i = 0; list[i].id != kEndMark; ++i) {
        if (list[i].distance < threshold) list[kept++] = list[i];
    }
    list[kept].id = kEndMark;
    return kept;
}

void SortCandidates(Candidate* list, int32_t count, int32_t k) {
    if (k > count) k = count;
    if (count < 2 || !SortDistinct(list, count, k)) PartialQuickSort(list, 0, count - 1, k - 1);
    list[k].id = kEndMark;
}

void PartialQuickSort(Candidate* list, int32_t lo, int32_t hi, int32_t last) {
    while (hi - lo >= 1) {
        int32_t mid = (lo + hi) / 2;
        std::swap(list[lo], list[mid]);
        float pivot = list[lo].distance;
        int32_t i = lo;
        for (int32_t j = lo + 1; j <= hi; ++j) {
            if (list[j].distance < pivot) std::swap(list[++i], list[j]);
        }
        std::swap(list[lo], list[i]);
        PartialQuickSort(list, lo, i - 1, last);
        if (i >= last) return;
        lo = i + 1;
    }
}

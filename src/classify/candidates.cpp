#include "classify/candidates.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Lists up to this long may be sorted by their keys without comparisons.
constexpr int32_t kWordCapacity = 1024;
// The keys are spread over this many buckets by their leading bits.
constexpr int32_t kBuckets = 256;
// A radix digit has at most 9 bits (32 bits in four passes of 8, 27 in three
// of 9).
constexpr int32_t kMaxDigitBuckets = 512;
// Up to this many words are sorted by insertion.
constexpr int32_t kInsertionLimit = 32;

// Floats in the order of unsigned integers; equal floats (the two zeros
// too) give equal keys.
uint32_t OrderKey(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (bits == 0x80000000u) bits = 0;
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Sorts the words (key << 32 | position) by key, keys of at most bits bits,
// a digit a pass, the digits as even as the passes allow: a last digit of
// one or two bits sent most words to one count in turn, each pass waiting
// on the last. A pass whose digit is the same in every word is skipped.
void RadixSortWords(uint64_t* words, uint64_t* spare, int32_t count, int32_t bits) {
    const int32_t passes = bits <= 9 ? 1 : bits <= 18 ? 2 : bits <= 27 ? 3 : 4;
    const int32_t digit = (bits + passes - 1) / passes;
    const uint64_t mask = (uint64_t{1} << digit) - 1;
    const int32_t buckets = 1 << digit;
    int32_t counts[4][kMaxDigitBuckets] = {};
    for (int32_t i = 0; i < count; ++i)
        for (int32_t pass = 0; pass < passes; ++pass) ++counts[pass][(words[i] >> (32 + digit * pass)) & mask];
    uint64_t* from = words;
    uint64_t* to = spare;
    for (int32_t pass = 0; pass < passes; ++pass) {
        int32_t shift = 32 + digit * pass;
        if (counts[pass][(from[0] >> shift) & mask] == count) continue;
        int32_t next[kMaxDigitBuckets];
        for (int32_t b = 0, sum = 0; b < buckets; sum += counts[pass][b++]) next[b] = sum;
        for (int32_t i = 0; i < count; ++i) to[next[(from[i] >> shift) & mask]++] = from[i];
        std::swap(from, to);
    }
    if (from != words) std::memcpy(words, from, sizeof(uint64_t) * static_cast<size_t>(count));
}

// Sorts the words by key for a few of them: the radix passes each add up
// 256 counts, more than the comparisons of a short insertion sort.
void InsertionSortWords(uint64_t* words, int32_t count) {
    for (int32_t i = 1; i < count; ++i) {
        uint64_t word = words[i];
        int32_t j = i;
        for (; j > 0 && words[j - 1] > word; --j) words[j] = words[j - 1];
        words[j] = word;
    }
}

// The keys of the list, the least and the greatest; false for a NaN.
bool MeasureKeys(const Candidate* list, int32_t count, uint32_t* keys, uint32_t& least, uint32_t& greatest) {
    least = ~0u;
    greatest = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (std::isnan(list[i].distance)) return false;
        uint32_t key = OrderKey(list[i].distance);
        keys[i] = key;
        least = key < least ? key : least;
        greatest = key > greatest ? key : greatest;
    }
    return true;
}

// The range of the keys cut into kBuckets slices: the greatest key, less
// the least, of the first slices that hold the needed smallest entries.
uint32_t SelectionLimit(const uint32_t* keys, int32_t count, int32_t needed, uint32_t least, uint32_t greatest) {
    int32_t span = std::bit_width(greatest - least);
    int32_t shift = span > 8 ? span - 8 : 0;
    int32_t sizes[kBuckets] = {};
    for (int32_t i = 0; i < count; ++i) ++sizes[(keys[i] - least) >> shift];
    int32_t last = 0;
    for (int32_t selected = sizes[0]; selected < needed;) selected += sizes[++last];
    return static_cast<uint32_t>(((static_cast<uint64_t>(last) + 1) << shift) - 1);
}

// The k smallest entries of a list whose k + 1 smallest distances are
// distinct have one ascending order, whichever way it is sorted: leaves
// them so at the front, followed by the (k + 1)-th, and returns true.
// Returns false, the list untouched, for a tie among them, a NaN or a list
// too long.
//
// Only the entries that can be among the k + 1 smallest are sorted (those
// of the slices of the key range that hold them), by their key less the
// least; the entries past the (k + 1)-th are left as they were. On the
// lists of a 300-dpi page (13,700 sorts, most of 200 to 1,100 entries)
// this took 15.8 ms where sorting every list whole by radix took 22.7 ms
// (16.5 ms with digits of a byte, 17.2 ms with no insertion sort; the
// means of three runs each).
bool SortDistinct(Candidate* list, int32_t count, int32_t k) {
    if (count > kWordCapacity) return false;
    uint32_t keys[kWordCapacity];
    uint32_t least, greatest;
    if (!MeasureKeys(list, count, keys, least, greatest)) return false;
    int32_t needed = k + 1 < count ? k + 1 : count;
    uint32_t limit = needed < count ? SelectionLimit(keys, count, needed, least, greatest) : greatest - least;
    // Every word is written and only those within the limit kept (the next
    // write goes over any other): a branch on the limit was mispredicted
    // for about half of them.
    uint64_t words[kWordCapacity + 1], spare[kWordCapacity];
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t relative = keys[i] - least;
        words[n] = static_cast<uint64_t>(relative) << 32 | static_cast<uint32_t>(i);
        n += relative <= limit ? 1 : 0;
    }
    if (n <= kInsertionLimit)
        InsertionSortWords(words, n);
    else
        RadixSortWords(words, spare, n, std::bit_width(limit));
    for (int32_t i = 1; i <= k && i < count; ++i)
        if (words[i] >> 32 == words[i - 1] >> 32) return false;
    Candidate sorted[kWordCapacity];
    for (int32_t i = 0; i < needed; ++i) sorted[i] = list[words[i] & 0xFFFFFFFFu];
    std::memcpy(list, sorted, sizeof(Candidate) * static_cast<size_t>(needed));
    return true;
}

}  // namespace

int32_t FilterCandidates(Candidate* list, float threshold) {
    // Every entry is copied and only those below the threshold kept (the
    // next copy goes over any other, and kept never passes i): about half
    // of the entries pass, in no order a branch could learn.
    int32_t kept = 0;
    for (int32_t i = 0; list[i].id != kEndMark; ++i) {
        const Candidate entry = list[i];
        list[kept] = entry;
        kept += entry.distance < threshold ? 1 : 0;
    }
    list[kept].id = kEndMark;
    return kept;
}

void SortCandidates(Candidate* list, int32_t count, int32_t k) {
    if (SortCandidatesIfDistinct(list, count, k)) return;
    if (k > count) k = count;
    PartialQuickSort(list, 0, count - 1, k - 1);
    list[k].id = kEndMark;
}

bool SortCandidatesIfDistinct(Candidate* list, int32_t count, int32_t k) {
    if (k > count) k = count;
    if (count < 2 || !SortDistinct(list, count, k)) return false;
    list[k].id = kEndMark;
    return true;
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

#include "classify/candidates.h"

#include <utility>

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
    PartialQuickSort(list, 0, count - 1, k - 1);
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

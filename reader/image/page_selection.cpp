/*
 * Matches page indices from 0 against ranges numbered from 1; no ranges means every page.
 */
#include "image/page_selection.h"

#include <algorithm>

bool PageSelection::Has(int32_t index) const {
    if (ranges_.empty()) return true;
    int32_t number = index + 1;
    return std::any_of(ranges_.begin(), ranges_.end(), [&](const Range& range) {
        return range.first <= number && (!range.last || number <= *range.last);
    });
}

std::vector<int32_t> PageSelection::Of(int32_t count) const {
    std::vector<int32_t> picked;
    // Testing each index once lists a page in overlapping ranges once.
    for (int32_t index = 0; index < count; ++index)
        if (Has(index)) picked.push_back(index);
    return picked;
}

bool PageSelection::EndsBy(int32_t index) const {
    if (ranges_.empty()) return false;
    return std::all_of(ranges_.begin(), ranges_.end(), [&](const Range& range) {
        // An open range never ends; 1,3-7 ends by index 6.
        return range.last && *range.last <= index + 1;
    });
}

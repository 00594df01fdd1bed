// The median the reader and the Latin trainer judge by: of an even count,
// the upper of the two middle values, so that it is always one of the
// values (a glyph's own bottom, a line's own length), not a mean of two.
#pragma once
#include <algorithm>
#include <vector>

template <typename Value>
Value UpperMedian(std::vector<Value> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

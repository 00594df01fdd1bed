#include "normalize/size_normalize.h"

#include <cstring>

#include "normalize/checked_span.h"

int32_t NormalizeCharacter(uint8_t*, int32_t, const InkBox&, uint8_t* out, int32_t outSize) {
    if (outSize < 288) RangeFault();
    std::memset(out, 0, 288);
    return AspectEmpty;
}

void MapRange(int32_t* table, int32_t count, int32_t a, int32_t b, int32_t c, int32_t d) {
    const int32_t di = b - a;
    const int32_t dv = d - c;
    if (dv <= di) {
        // At most as many values as indices: values repeat.
        if (b >= count) RangeFault();
        table[a] = c;
        int32_t v = c;
        int32_t err = 2 * dv - di;
        for (int32_t idx = a + 1; idx <= b; ++idx) {
            if (err >= 0) {
                ++v;
                err += 2 * (dv - di);
            } else {
                err += 2 * dv;
            }
            table[idx] = v;
        }
        return;
    }
    // More values than indices: values are skipped, each index keeps the last.
    table[a] = c;
    int32_t idx = a;
    int32_t err = 2 * di - dv;
    for (int32_t v = c + 1; v <= d; ++v) {
        if (err >= 0) {
            ++idx;
            err += 2 * (di - dv);
        } else {
            err += 2 * di;
        }
        if (idx >= count) RangeFault();
        table[idx] = v;
    }
}

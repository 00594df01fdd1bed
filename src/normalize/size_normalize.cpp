#include "normalize/size_normalize.h"

#include <cstring>

#include "normalize/checked_span.h"

int32_t NormalizeCharacter(uint8_t*, int32_t, const InkBox&, uint8_t* out, int32_t outSize) {
    if (outSize < 288) RangeFault();
    std::memset(out, 0, 288);
    return AspectEmpty;
}

void MapRange(int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t) {}

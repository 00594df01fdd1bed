/*
 * Fills single-bit masks counted from the high bit of a byte, their complements, and the distance
 * of each 15 x 15 cell from centre (7, 7): cell (4, 3), entry 63, holds 5.
 */
#include <cmath>

#include "model/model_store.h"

void BuildBitTables() {
    modelStore.bitMasks[0] = 0x80;
    modelStore.bitClearMasks[0] = 0x7F;
    for (int i = 1; i < 8; ++i) {
        modelStore.bitMasks[i] = static_cast<uint8_t>(0x80 >> i);
        modelStore.bitClearMasks[i] = static_cast<uint8_t>(0xFF - modelStore.bitMasks[i]);
    }
    for (int a = 0; a < 15; ++a) {
        for (int b = 0; b < 15; ++b) {
            int squared = (a - 7) * (a - 7) + (b - 7) * (b - 7);
            modelStore.radiusTable[15 * a + b] = static_cast<float>(std::sqrt(static_cast<double>(squared)));
        }
    }
}

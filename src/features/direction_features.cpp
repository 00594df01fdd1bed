#include "features/direction_features.h"

void ExtractDirectionFeatures(const uint8_t*, float* features) {
    for (int i = 0; i < 256; ++i) features[i] = 0.0f;
}

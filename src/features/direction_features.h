// The 256 directional contour features of the unpacked 48 x 48 NormImage.
#pragma once
#include <cstdint>

void ExtractDirectionFeatures(const uint8_t* image, float* features);

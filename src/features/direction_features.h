// The 256 directional contour features of the unpacked 48 x 48 NormImage:
// for each of four contour orientations, an 8 x 8 grid of weighted counts.
#pragma once
#include <cstdint>

inline constexpr int32_t kPlanePixels = 48 * 48;
inline constexpr int32_t kDirectionPlaneBytes = 4 * kPlanePixels;

// Writes the 256 features of image (2304 bytes, nonzero = ink), index
// 64 x plane + 8 x block row + block column, whole numbers from 0 to 255.
// Plane 0 counts contour facing up, 1 down, 2 right, 3 left.
void ExtractDirectionFeatures(const uint8_t* image, float* features);

// Stages of ExtractDirectionFeatures.

// Adds the direction codes of every contour pixel of image into planes
// (kDirectionPlaneBytes, zeroed by the caller; plane p at kPlanePixels x p).
void MarkContourDirections(const uint8_t* image, uint8_t* planes);

// Adds increments[p] to plane p at pixel, for the four planes.
void AddDirectionCode(uint8_t* planes, int32_t pixel, const uint8_t* increments);

// Sums the plane starting at byte start of planes over 2 x 2 cells into the
// pooledPlane of the model store.
void PoolPlane(const uint8_t* planes, int32_t start);

// Adds the 64 weighted 5 x 5 block sums of the pooledPlane into outputs.
void SumFeatureBlocks(float* outputs);

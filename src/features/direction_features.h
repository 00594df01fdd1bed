// The 256 directional contour features of the unpacked 48 x 48 NormImage:
// for each of four contour orientations, an 8 x 8 grid of weighted counts.
#pragma once
#include <cstdint>

inline constexpr int32_t kPlanePixels = 48 * 48;
inline constexpr int32_t kDirectionPlaneBytes = 4 * kPlanePixels;

// The four DirectionPlanes are stored interleaved: the bytes of one pixel in
// planes 0 to 3 lie side by side, so that one 32-bit word adds, pools and
// sums all four planes at once (the features of a 64 x 64 glyph took 41,000
// instructions so, 64,000 plane by plane).
inline constexpr int32_t PlaneByte(int32_t plane, int32_t pixel) { return 4 * pixel + plane; }

// Writes the 256 features of image (2304 bytes, nonzero = ink), index
// 64 x plane + 8 x block row + block column, whole numbers from 0 to 255.
// Plane 0 counts contour facing up, 1 down, 2 right, 3 left.
void ExtractDirectionFeatures(const uint8_t* image, float* features);

// Stages of ExtractDirectionFeatures.

// Adds the direction codes of every contour pixel of image into planes
// (kDirectionPlaneBytes, zeroed by the caller, laid out by PlaneByte).
void MarkContourDirections(const uint8_t* image, uint8_t* planes);

// Adds increments[p] to plane p at pixel, for the four planes. No plane byte
// of a pixel may pass 255 (the contour codes of a pixel total at most 2).
void AddDirectionCode(uint8_t* planes, int32_t pixel, const uint8_t* increments);

// Sums the four planes over 2 x 2 cells into the pooledPlane of the model
// store; a cell holds the four sums (at most 8) as bytes, plane p in bits
// 8p to 8p + 7.
void PoolPlane(const uint8_t* planes);

// Adds the 64 weighted 5 x 5 block sums of each of the four planes in the
// pooledPlane into outputs (256 floats, plane p from 64p).
void SumFeatureBlocks(float* outputs);

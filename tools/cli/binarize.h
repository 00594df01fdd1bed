// Turning a grey image into the 1-bit ink image the library reads.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "image_file.h"

// 8 pixels a byte, most significant bit first, a set bit is ink: the row
// layout of the library's CharImage.
struct InkImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    std::vector<uint8_t> bits;

    bool Ink(int32_t x, int32_t y) const {
        return (bits[static_cast<size_t>(rowBytes) * y + x / 8] & (0x80 >> (x % 8))) != 0;
    }
    void SetInk(int32_t x, int32_t y) { bits[static_cast<size_t>(rowBytes) * y + x / 8] |= 0x80 >> (x % 8); }
};

InkImage MakeInkImage(int32_t width, int32_t height);

// Otsu's threshold: the grey level t that maximises the between-class
// variance of the levels up to t (ink) and above t (paper); the smallest
// such level on a tie. -1 when the image has a single level and so no ink.
int32_t OtsuThreshold(const GreyImage& image);

// Ink where the level is at most the threshold (Otsu's unless given). A
// bilevel image keeps its own ink and ignores any threshold.
InkImage Binarize(const GreyImage& image, std::optional<int32_t> threshold);

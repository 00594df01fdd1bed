// The 1-bit ink image the library reads, and its cutting from a binary
// Leptonica image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Pix;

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

// Columns left to right - 1 and rows top to bottom - 1.
struct PixelRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The region of the image taken as the character cell.
using CellBox = PixelRect;

// The 1-bpp image (set bits ink, as Leptonica's binary images hold it),
// whole or the part of it inside rect; an empty image when rect misses it.
InkImage InkImageOf(const Pix* binary);
InkImage InkImageOf(const Pix* binary, const PixelRect& rect);

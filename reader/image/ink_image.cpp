#include "image/ink_image.h"

#include <allheaders.h>

#include <algorithm>

InkImage MakeInkImage(int32_t width, int32_t height) {
    InkImage image;
    image.width = width;
    image.height = height;
    image.rowBytes = (width + 7) / 8;
    image.bits.assign(static_cast<size_t>(image.rowBytes) * height, 0);
    return image;
}

InkImage InkImageOf(const Pix* binary) {
    Pix* pix = const_cast<Pix*>(binary);
    return InkImageOf(binary, PixelRect{0, 0, pixGetWidth(pix), pixGetHeight(pix)});
}

// Leptonica keeps a row in 32-bit words, the leftmost pixel in the most
// significant bit of the first word; the bytes of a word are taken from the
// top down, whatever the machine's byte order.
InkImage InkImageOf(const Pix* binary, const PixelRect& rect) {
    Pix* pix = const_cast<Pix*>(binary);
    int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
    int32_t right = std::min(rect.right, pixGetWidth(pix)), bottom = std::min(rect.bottom, pixGetHeight(pix));
    if (right <= left || bottom <= top || pixGetDepth(pix) != 1) return MakeInkImage(0, 0);
    InkImage image = MakeInkImage(right - left, bottom - top);
    const l_uint32* words = pixGetData(pix);
    int32_t wordsPerLine = pixGetWpl(pix);
    for (int32_t y = 0; y < image.height; ++y) {
        const l_uint32* line = words + static_cast<size_t>(wordsPerLine) * (top + y);
        uint8_t* row = image.bits.data() + static_cast<size_t>(image.rowBytes) * y;
        for (int32_t k = 0; k < image.rowBytes; ++k) {
            // The 8 pixels from column left + 8k, which may straddle two words.
            int32_t x = left + 8 * k;
            uint64_t pair = static_cast<uint64_t>(line[x / 32]) << 32;
            if ((x % 32) > 24 && x / 32 + 1 < wordsPerLine) pair |= line[x / 32 + 1];
            row[k] = static_cast<uint8_t>(pair >> (56 - x % 32));
        }
        // Pixels past the right edge of rect stay paper.
        int32_t spare = 8 * image.rowBytes - image.width;
        if (spare > 0) row[image.rowBytes - 1] &= static_cast<uint8_t>(0xFF << spare);
    }
    return image;
}

// Drives the page layout on arbitrary binary pages. Checks that every
// block lies inside the page, every line inside its block, that the
// deskewed page keeps the page's size, and that a forced direction is
// every block's.
//
// Input: a control byte (direction: 0 automatic, 1 horizontal, 2 vertical,
// by its value mod 3), the page's width and height less one (a byte each,
// so pages up to 256 x 256), then the pixels, 8 a byte, most significant
// bit first, a set bit ink, repeated over the page.
#include <allheaders.h>

#include <cstdint>
#include <cstdlib>

#include "layout/page_layout.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool Inside(const LayoutBox& box, const LayoutBox& outer) {
    return outer.left <= box.left && box.left < box.right && box.right <= outer.right && outer.top <= box.top &&
           box.top < box.bottom && box.bottom <= outer.bottom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    TextDirection forced = static_cast<TextDirection>(data[0] % 3);
    int32_t width = data[1] + 1, height = data[2] + 1;
    data += 3;
    size -= 3;
    Pix* page = pixCreate(width, height, 1);
    size_t bit = 0;
    for (int32_t y = 0; y < height && size > 0; ++y)
        for (int32_t x = 0; x < width; ++x, ++bit)
            if (data[(bit / 8) % size] & (0x80 >> (bit % 8))) pixSetPixel(page, x, y, 1);
    PageLayout layout = AnalysePage(page, forced);
    pixDestroy(&page);
    Check(pixGetWidth(layout.page.get()) == width && pixGetHeight(layout.page.get()) == height);
    Check(pixGetDepth(layout.page.get()) == 1);
    LayoutBox whole{0, 0, width, height};
    for (const TextBlock& block : layout.blocks) {
        Check(Inside(block.box, whole));
        Check(!block.lines.empty());
        if (forced != TextDirection::Automatic) Check(block.vertical == (forced == TextDirection::Vertical));
        for (const LayoutBox& line : block.lines) Check(Inside(line, block.box));
    }
    return 0;
}

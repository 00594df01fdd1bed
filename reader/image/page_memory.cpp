#include "image/page_memory.h"

namespace {

// Bytes a pixel: the peak resident memory of `ovilen read` on a 600-dpi A3
// page (7016 x 9921) of print, less the 16 MiB of a small page, over its
// pixels, measured with /usr/bin/time -v: black and white (G4 TIFF) 1.13
// straight and 1.39 turned by 2 degrees; grey (PNG) 3.19 and 4.46; colour
// (JPEG) 5.40 and 10.42, where the colour page turned back is a second
// colour copy. The turned figure rounded up, in quarter bytes. So a page
// may have up to 1.4 billion pixels in black and white (37800 x 37800), 429
// million in grey (20700 x 20700) and 195 million in colour (13900 x 13900).
struct Cost {
    PixelKind kind;
    const char* name;
    int64_t quarterBytes;
};
constexpr Cost kCosts[] = {
    {PixelKind::bilevel, "black-and-white", 6},
    {PixelKind::grey, "grey", 20},
    {PixelKind::colour, "colour", 44},
};

const Cost& CostOf(PixelKind kind) {
    for (const Cost& cost : kCosts)
        if (cost.kind == kind) return cost;
    return kCosts[2];
}

std::string MiB(int64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

}  // namespace

int64_t PeakBytes(int64_t width, int64_t height, PixelKind kind) {
    return width * height * CostOf(kind).quarterBytes / 4;
}

std::optional<std::string> PageSizeFault(int64_t width, int64_t height, PixelKind kind) {
    if (width < 1 || height < 1) return "the image has no pixels";
    std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width > kMaxImageSide || height > kMaxImageSide)
        return "the image is too large (" + size + " pixels; at most " + std::to_string(kMaxImageSide) + " a side)";
    int64_t peak = PeakBytes(width, height, kind);
    if (peak > kMaxPageBytes)
        return "the image is too large (" + size + " " + CostOf(kind).name + " pixels would take " + MiB(peak) +
               " to read; at most " + MiB(kMaxPageBytes) + ")";
    return std::nullopt;
}

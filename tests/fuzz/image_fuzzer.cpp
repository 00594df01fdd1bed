// Drives the image reading of the tools on arbitrary file bytes: every
// page of whatever the bytes are taken for (PNG, TIFF, JPEG, PNM, BMP,
// WebP) is decoded, binarised both ways and cut into an ink image. Checks
// that a failure is an ImageError naming the file, that each page keeps
// the bounds, and that the binary page and its ink image agree in size.
//
// Input: the bytes of an image file.
#include <allheaders.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/binarize.h"
#include "image/image_pages.h"
#include "image/ink_image.h"

namespace {

// Larger pages are decoded but not binarised, which would spend seconds
// under the sanitizers on work that does not depend on the file.
constexpr int64_t kMaxBinarisedPixels = int64_t{1} << 20;

void Check(bool condition) {
    if (!condition) std::abort();
}

PixelKind KindOf(const OwnedPix& page) {
    if (page.depth() == 1) return PixelKind::bilevel;
    return page.depth() <= 8 && pixGetColormap(page.get()) == nullptr ? PixelKind::grey : PixelKind::colour;
}

void CheckPage(const OwnedPix& page) {
    int32_t width = pixGetWidth(page.get()), height = pixGetHeight(page.get());
    Check(!PageSizeFault(width, height, KindOf(page)));
    if (int64_t{width} * height > kMaxBinarisedPixels) return;
    for (Binarization method : {Binarization::automatic, Binarization::adaptive}) {
        OwnedPix binary = Binarize(page.get(), std::nullopt, method);
        Check(pixGetDepth(binary.get()) == 1 && pixGetWidth(binary.get()) == width &&
              pixGetHeight(binary.get()) == height);
        InkImage ink = InkImageOf(binary.get(), PixelRect{width / 3, height / 4, width, height});
        Check(ink.width == width - width / 3 && ink.height == height - height / 4);
        Check(ink.bits.size() == static_cast<size_t>(ink.rowBytes) * ink.height);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t pages = 0;
    try {
        DecodePages({data, size}, "input", [&](OwnedPix page) {
            ++pages;
            CheckPage(page);
        });
        Check(pages >= 1 && pages <= kMaxImagePages);
    } catch (const ImageError& error) {
        Check(error.file.rfind("input", 0) == 0 && !error.cause.empty());
    }
    return 0;
}

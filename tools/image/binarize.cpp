#include "image/binarize.h"

#include <allheaders.h>

#include <algorithm>

namespace {

// Sauvola's threshold: the local mean m times 1 - k (1 - s / 128), s the
// local standard deviation, in a window of 2 x kHalfWindow + 1 pixels a
// side. A small k keeps the faint strokes of light print; a window of 51
// pixels spans the strokes of print up to some 100 pixels a character.
constexpr int32_t kHalfWindow = 25;
constexpr float kSauvolaFactor = 0.15f;
// Tiles of about this many pixels a side bound the working memory.
constexpr int32_t kSauvolaTile = 2048;

Pix* Mutable(const Pix* pix) { return const_cast<Pix*>(pix); }

OwnedPix BinarizeSauvola(const Pix* grey) {
    int32_t width = pixGetWidth(Mutable(grey)), height = pixGetHeight(Mutable(grey));
    // The window must fit the image: its sides at least 2 x half + 3.
    int32_t half = std::min(kHalfWindow, (std::min(width, height) - 3) / 2);
    if (half < 2) return Threshold(grey, OtsuThreshold(grey));
    int32_t columns = (width + kSauvolaTile - 1) / kSauvolaTile, rows = (height + kSauvolaTile - 1) / kSauvolaTile;
    Pix* binary = nullptr;
    pixSauvolaBinarizeTiled(Mutable(grey), half, kSauvolaFactor, columns, rows, nullptr, &binary);
    return Made(binary);
}

}  // namespace

OwnedPix GreyOf(const Pix* image) {
    Pix* pix = Mutable(image);
    OwnedPix opaque;
    if (pixGetDepth(pix) == 32 && pixGetSpp(pix) == 4) {
        opaque = Made(pixAlphaBlendUniform(pix, 0xFFFFFF00));
        pix = opaque.get();
    }
    return Made(pixConvertTo8(pix, 0));
}

int32_t OtsuThreshold(const Pix* grey) {
    NUMA* histogram = pixGetGrayHistogram(Mutable(grey), 1);
    if (histogram == nullptr) return -1;
    int32_t levels = 0;
    for (int32_t level = 0; level < 256; ++level) {
        float count = 0;
        numaGetFValue(histogram, level, &count);
        levels += count > 0;
    }
    int32_t split = -1;
    if (levels > 1) numaSplitDistribution(histogram, 0.0f, &split, nullptr, nullptr, nullptr, nullptr, nullptr);
    numaDestroy(&histogram);
    // Leptonica's split is the first level of the paper.
    return split < 0 ? -1 : split - 1;
}

OwnedPix Threshold(const Pix* grey, int32_t threshold) {
    // Leptonica's ink is below its threshold.
    return Made(pixThresholdToBinary(Mutable(grey), threshold + 1));
}

OwnedPix Binarize(const Pix* image, std::optional<int32_t> threshold, Binarization method) {
    if (pixGetDepth(Mutable(image)) == 1 && pixGetColormap(Mutable(image)) == nullptr)
        return Made(pixCopy(nullptr, Mutable(image)));
    OwnedPix grey = GreyOf(image);
    if (threshold) return Threshold(grey.get(), *threshold);
    if (method == Binarization::adaptive) return BinarizeSauvola(grey.get());
    return Threshold(grey.get(), OtsuThreshold(grey.get()));
}

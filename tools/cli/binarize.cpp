/*
 * Reduces a grey image to packed ink bits by comparing each level with a threshold, which is given
 * by the caller or computed by Otsu's method from the histogram.
 */
#include "binarize.h"

InkImage MakeInkImage(int32_t width, int32_t height) {
    InkImage image;
    image.width = width;
    image.height = height;
    // Rounds up to whole bytes: a width of 9 takes 2.
    image.rowBytes = (width + 7) / 8;
    image.bits.assign(static_cast<size_t>(image.rowBytes) * height, 0);
    return image;
}

int32_t OtsuThreshold(const GreyImage& image) {
    int64_t histogram[256] = {};
    for (uint8_t level : image.levels) ++histogram[level];
    int64_t total = static_cast<int64_t>(image.levels.size());
    int64_t totalSum = 0;
    for (int32_t level = 0; level < 256; ++level) totalSum += level * histogram[level];

    int32_t best = -1;
    double bestVariance = 0.0;
    int64_t darkCount = 0, darkSum = 0;
    // Stops at 254, since nothing can lie above 255.
    for (int32_t t = 0; t < 255; ++t) {
        darkCount += histogram[t];
        darkSum += t * histogram[t];
        int64_t lightCount = total - darkCount;
        // Skips splits with an empty side, which would divide by zero below.
        if (darkCount == 0 || lightCount == 0) continue;
        double meanGap = static_cast<double>(darkSum) / darkCount -
                         static_cast<double>(totalSum - darkSum) / lightCount;
        double variance = static_cast<double>(darkCount) * static_cast<double>(lightCount) * meanGap * meanGap;
        // Strictly greater keeps the first of equal splits: levels 10, 10 and 200 give 10, though
        // 11 to 199 split them equally.
        if (variance > bestVariance) {
            bestVariance = variance;
            best = t;
        }
    }
    return best;
}

InkImage Binarize(const GreyImage& image, std::optional<int32_t> threshold) {
    // In a bilevel image only level 0 is ink. A result of -1 from OtsuThreshold leaves the image
    // without ink.
    int32_t t = image.bilevel ? 0 : threshold ? *threshold : OtsuThreshold(image);
    InkImage ink = MakeInkImage(image.width, image.height);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            if (image.levels[static_cast<size_t>(y) * image.width + x] <= t) ink.SetInk(x, y);
    return ink;
}

// Reading whole pages: turning a grey page back before it is binarised
// again.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "image/binarize.h"
#include "page/page_reader.h"

namespace {

// Hairlines (1 pixel at 60 on paper at 255, a stroke every 8 pixels both
// ways) on a grey page turned by 3 degrees and turned back: each
// interpolation spreads a hairline's ink over its neighbours, and the two
// together leave a fifth of it lighter than the threshold. Turned back
// as small print, nearly all of it stays ink and the paper between stays
// paper, with the mask for smooth paper and with the milder one for paper
// with some grain or none judged; as large print, it is turned back as
// TurnBack turns it.
TEST(TurnBackGrey, KeepsTheHairlinesOfSmallPrint) {
    constexpr int32_t kSide = 240, kStep = 8;
    constexpr float kDegrees = 3.0f, kRadians = kDegrees * 3.14159265f / 180.0f;
    OwnedPix page = Made(pixCreate(kSide, kSide, 8));
    pixSetAll(page.get());
    for (int32_t k = kStep; k < kSide; k += kStep) {
        pixRasterop(page.get(), k, 0, 1, kSide, PIX_CLR, nullptr, 0, 0);
        pixRasterop(page.get(), 0, k, kSide, 1, PIX_CLR, nullptr, 0, 0);
    }
    pixAddConstantGray(page.get(), 60);  // the hairlines to 60, paper left at 255
    OwnedPix turned = Made(pixRotate(page.get(), -kRadians, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
    OwnedPix plain = TurnBack(turned.get(), kDegrees);
    // Hairline pixels set and paper pixels set (those 3 or more from a
    // hairline), away from the corners brought in, by the threshold halfway
    // between ink and paper (Otsu's on a page of print whose other strokes
    // are whole).
    auto counts = [&](const OwnedPix& grey) {
        OwnedPix binary = Threshold(grey.get(), 150);
        std::pair<int32_t, int32_t> set{0, 0};
        for (int32_t y = kSide / 4; y < 3 * kSide / 4; ++y)
            for (int32_t x = kSide / 4; x < 3 * kSide / 4; ++x) {
                l_uint32 ink = 0;
                pixGetPixel(binary.get(), x, y, &ink);
                if (x % kStep == 0 || y % kStep == 0) set.first += ink;
                else if (std::min(x % kStep, kStep - x % kStep) >= 3 && std::min(y % kStep, kStep - y % kStep) >= 3)
                    set.second += ink;
            }
        return set;
    };
    constexpr int32_t kLines = kSide / 2 / kStep, kHairline = 2 * kLines * kSide / 2 - kLines * kLines;
    auto [plainKept, plainSpecks] = counts(plain);
    EXPECT_LT(plainKept, 0.9 * kHairline);  // what area mapping alone keeps
    EXPECT_EQ(plainSpecks, 0);
    for (std::optional<double> grain : {std::optional<double>(0.0), std::optional<double>(0.3), std::optional<double>()}) {
        auto [kept, specks] = counts(TurnBackGrey(turned.get(), kDegrees, 18, grain).image);
        EXPECT_GT(kept, 0.97 * kHairline) << grain.value_or(-1.0);
        EXPECT_EQ(specks, 0) << grain.value_or(-1.0);
    }

    TurnedBackGrey large = TurnBackGrey(turned.get(), kDegrees, 40, std::optional<double>(0.0));
    l_int32 same = 0;
    pixEqual(large.image.get(), plain.get(), &same);
    EXPECT_TRUE(same);
    EXPECT_FALSE(large.unsharpened);
}

// Cells of small print as a rasteriser draws them (at four times the size,
// reduced by area mapping): an 18-pixel box of two 2-pixel strokes and
// hairlines half a pixel wide, on a grid of 32-pixel ems, turned by 1
// degree and turned back as small print on smooth paper. The mask parts ink
// from paper and Otsu's threshold of the sharpened page falls (153 here,
// 183 before the mask, 161 on the page set straight): thresholded there,
// fewer of the hairlines' pixels are ink than on the page set straight;
// at the threshold before the mask, at least as many, and the paper away
// from every stroke stays paper. Paper judged grainy keeps
// its own threshold.
TEST(TurnBackGrey, ThresholdKeepsTheHairlinesTheMaskBroughtBack) {
    constexpr int32_t kScale = 4, kEm = 32, kSize = 18, kCells = 6, kSide = (kCells + 2) * kEm;
    constexpr float kDegrees = 1.0f;
    OwnedPix bold = Made(pixCreate(kSide * kScale, kSide * kScale, 1));
    OwnedPix hairs = Made(pixCreate(kSide * kScale, kSide * kScale, 1));
    for (int32_t r = 0; r < kCells; ++r)
        for (int32_t c = 0; c < kCells; ++c) {
            int32_t x = (kEm + c * kEm + (kEm - kSize) / 2) * kScale + c % kScale;
            int32_t y = (kEm + r * kEm + (kEm - kSize) / 2) * kScale + r % kScale;
            pixRasterop(bold.get(), x, y, 2 * kScale, kSize * kScale, PIX_SET, nullptr, 0, 0);
            pixRasterop(bold.get(), x, y + (kSize - 2) * kScale, kSize * kScale, 2 * kScale, PIX_SET, nullptr, 0, 0);
            for (int32_t k = 1; k <= 3; ++k) {
                pixRasterop(hairs.get(), x + k * kSize * kScale / 4, y, kScale / 2, kSize * kScale, PIX_SET, nullptr, 0, 0);
                pixRasterop(hairs.get(), x, y + k * kSize * kScale / 4, kSize * kScale, kScale / 2, PIX_SET, nullptr, 0, 0);
            }
        }
    OwnedPix strokes = Made(pixOr(nullptr, bold.get(), hairs.get()));
    OwnedPix page = Made(pixScaleToGray4(strokes.get()));
    // Pixels the hairlines darken, 3 or more from the bold strokes, and
    // paper pixels 3 or more from every stroke.
    OwnedPix hairGrey = Made(pixScaleToGray4(hairs.get()));
    auto near = [](const OwnedPix& grey) {
        OwnedPix darkened = Made(pixThresholdToBinary(grey.get(), 255));
        return Made(pixDilateBrick(nullptr, darkened.get(), 5, 5));
    };
    OwnedPix nearBold = near(Made(pixScaleToGray4(bold.get()))), nearAny = near(page);
    auto counts = [&](const OwnedPix& binary) {
        std::pair<int32_t, int32_t> set{0, 0};
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                l_uint32 ink = 0, hair = 255, closeToBold = 0, closeToAny = 0;
                pixGetPixel(binary.get(), x, y, &ink);
                pixGetPixel(hairGrey.get(), x, y, &hair);
                pixGetPixel(nearBold.get(), x, y, &closeToBold);
                pixGetPixel(nearAny.get(), x, y, &closeToAny);
                if (hair < 200 && !closeToBold) set.first += ink;
                if (!closeToAny) set.second += ink;
            }
        return set;
    };
    auto [straightKept, straightSpecks] = counts(Threshold(page.get(), OtsuThreshold(page.get())));
    ASSERT_EQ(straightSpecks, 0);
    OwnedPix turned = Made(pixRotate(page.get(), -kDegrees * 3.14159265f / 180.0f, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
    TurnedBackGrey back = TurnBackGrey(turned.get(), kDegrees, kSize, std::optional<double>(0.0));
    ASSERT_TRUE(back.unsharpened);
    auto binarized = [&](std::optional<int32_t> unsharpened) {
        return BinarizeTurnedBack(back.image.get(), false, std::nullopt, Binarization::automatic, unsharpened);
    };
    auto [otsuKept, otsuSpecks] = counts(binarized(std::nullopt));
    auto [beforeMaskKept, beforeMaskSpecks] = counts(binarized(back.unsharpened));
    EXPECT_LT(otsuKept, 0.95 * straightKept);
    EXPECT_GE(beforeMaskKept, straightKept);
    EXPECT_EQ(otsuSpecks, 0);
    EXPECT_EQ(beforeMaskSpecks, 0);
    // Grainy paper is smoothed and thresholded as it is: the threshold before
    // the mask is for paper the mask left smooth.
    OwnedPix grainy = BinarizeTurnedBack(back.image.get(), true, std::nullopt, Binarization::automatic, back.unsharpened);
    OwnedPix grainyOwn = BinarizeTurnedBack(back.image.get(), true, std::nullopt, Binarization::automatic, std::nullopt);
    l_int32 same = 0;
    pixEqual(grainy.get(), grainyOwn.get(), &same);
    EXPECT_TRUE(same);
}

}  // namespace

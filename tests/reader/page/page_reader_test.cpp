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
        auto [kept, specks] = counts(TurnBackGrey(turned.get(), kDegrees, 18, grain));
        EXPECT_GT(kept, 0.97 * kHairline) << grain.value_or(-1.0);
        EXPECT_EQ(specks, 0) << grain.value_or(-1.0);
    }

    OwnedPix large = TurnBackGrey(turned.get(), kDegrees, 40, std::optional<double>(0.0));
    l_int32 same = 0;
    pixEqual(large.get(), plain.get(), &same);
    EXPECT_TRUE(same);
}

}  // namespace

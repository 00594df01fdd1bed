// The ink box of a cell, read a byte at a time, against the pixels one by
// one: cells starting and ending at every bit of a byte, within one byte
// and across many, with ink only outside, at the edges, or none; and the
// line's x-height from the letters a first reading found.
#include "lines/line_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

CellBox PixelByPixel(const InkImage& image, const CellBox& cell) {
    CellBox ink{cell.right, cell.bottom, cell.left - 1, cell.top - 1};
    for (int32_t y = cell.top; y < cell.bottom; ++y)
        for (int32_t x = cell.left; x < cell.right; ++x)
            if (image.Ink(x, y)) {
                ink.left = std::min(ink.left, x), ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1), ink.bottom = std::max(ink.bottom, y + 1);
            }
    return ink;
}

bool Same(const CellBox& a, const CellBox& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(InkBoxOf, MatchesThePixelsOnSparseAndDenseInk) {
    std::mt19937 random(7);
    for (int32_t density : {0, 1, 20, 60}) {
        InkImage image = MakeInkImage(45, 9);
        std::uniform_int_distribution<int32_t> percent(0, 99);
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x)
                if (percent(random) < density) image.SetInk(x, y);
        for (int32_t left = 0; left < 20; ++left)
            for (int32_t right = left; right <= image.width; ++right)
                for (int32_t top : {0, 3}) {
                    CellBox cell{left, top, right, top + 5};
                    ASSERT_TRUE(Same(InkBoxOf(image, cell), PixelByPixel(image, cell)))
                        << "density " << density << " cell " << left << "-" << right << " top " << top;
                }
    }
}

// Only small letters that share no capital's shape count: a tall ｏ (an
// Ｏ read small) or ｓ, a capital, a kana or a cell without ink must not
// raise or lower the x-height.
TEST(MeasureXHeight, TakesTheSmallLettersNoCapitalSharesTheShapeOf) {
    auto ink = [](int32_t height) { return CellBox{0, 40 - height, 10, 40}; };
    struct Case {
        std::vector<int32_t> heights;
        std::u16string codes;
        std::optional<double> xHeight;
    } cases[] = {
        {{14, 15, 14}, u"ｎｅｍ", 14},
        {{14, 21, 21, 21, 15}, u"ａＯｏｓｕ", 15},
        {{14, 20, 30}, u"ｒＳあ", std::nullopt},
        {{14, 0, 20}, u"ｒｅＯ", std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<CellBox> inks;
        for (int32_t height : c.heights) inks.push_back(height ? ink(height) : CellBox{5, 5, 5, 5});
        EXPECT_EQ(MeasureXHeight(inks, std::vector<uint16_t>(c.codes.begin(), c.codes.end())), c.xHeight);
    }
}

}  // namespace

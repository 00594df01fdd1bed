#include "normalize/ink_box.h"

#include <gtest/gtest.h>

#include "support/glyph_image.h"

namespace {

constexpr const char* kRangeFault = "non-continuable exception 0xE0000002";

// A picture of rows x columns background pixels with a block of ink.
GlyphPicture Block(int32_t rows, int32_t columns, int32_t left, int32_t top, int32_t width, int32_t height) {
    GlyphPicture picture(static_cast<size_t>(rows), std::string(static_cast<size_t>(columns), '.'));
    for (int32_t y = top; y < top + height; ++y)
        for (int32_t x = left; x < left + width; ++x) picture[y][x] = '#';
    return picture;
}

struct InkBoxCase {
    const char* name;
    GlyphPicture picture;
    InkBox given;
    InkBox shrunk;
    int32_t shape;
};

class FindInkBoxCase : public testing::TestWithParam<InkBoxCase> {};

TEST_P(FindInkBoxCase, ShrinksToTheInkAndClassesItsShape) {
    const InkBoxCase& c = GetParam();
    WorkBitmap bitmap = MakeWorkBitmap(c.picture);
    InkBox shrunk{-9, -9, -9, -9};
    EXPECT_EQ(FindInkBox(bitmap.bytes.data(), bitmap.Size(), c.given, &shrunk), c.shape);
    EXPECT_EQ(shrunk.left, c.shrunk.left);
    EXPECT_EQ(shrunk.top, c.shrunk.top);
    EXPECT_EQ(shrunk.right, c.shrunk.right);
    EXPECT_EQ(shrunk.bottom, c.shrunk.bottom);
}

// Wide when 3 h < w + 1, tall when 4 w + 4 < h + 1 (w, h: extents minus one).
INSTANTIATE_TEST_SUITE_P(
    Shapes, FindInkBoxCase,
    testing::Values(
        InkBoxCase{"Block", Block(40, 40, 5, 20, 10, 10), {0, 0, 39, 39}, {5, 20, 14, 29}, AspectNormal},
        InkBoxCase{"Bar20x6", Block(30, 30, 2, 3, 20, 6), {0, 0, 29, 29}, {2, 3, 21, 8}, AspectWide},
        InkBoxCase{"Bar20x7", Block(30, 30, 2, 3, 20, 7), {0, 0, 29, 29}, {2, 3, 21, 9}, AspectWide},
        InkBoxCase{"Bar20x8", Block(30, 30, 2, 3, 20, 8), {0, 0, 29, 29}, {2, 3, 21, 10}, AspectNormal},
        InkBoxCase{"Stroke2x9", Block(12, 12, 4, 1, 2, 9), {0, 0, 11, 11}, {4, 1, 5, 9}, AspectTall},
        InkBoxCase{"Stroke2x8", Block(12, 12, 4, 1, 2, 8), {0, 0, 11, 11}, {4, 1, 5, 8}, AspectNormal},
        InkBoxCase{"Line1x3", Block(12, 12, 4, 1, 1, 3), {0, 0, 11, 11}, {4, 1, 4, 3}, AspectNormal},
        InkBoxCase{"Line1x5", Block(12, 12, 4, 1, 1, 5), {0, 0, 11, 11}, {4, 1, 4, 5}, AspectTall},
        // Edges on either side of byte boundaries.
        InkBoxCase{"ByteAligned", Block(24, 24, 8, 8, 8, 8), {0, 0, 23, 23}, {8, 8, 15, 15}, AspectNormal},
        InkBoxCase{"AcrossBytes", Block(24, 24, 7, 7, 10, 10), {1, 1, 23, 23}, {7, 7, 16, 16}, AspectNormal},
        // No ink: collapsed to the last column and row, classed wide.
        InkBoxCase{"Empty", Block(12, 12, 0, 0, 0, 0), {2, 3, 9, 10}, {9, 10, 9, 10}, AspectWide},
        // Ink outside the given box is not seen.
        InkBoxCase{"InkOutsideGiven", Block(12, 12, 0, 0, 3, 12), {3, 0, 11, 11}, {11, 11, 11, 11}, AspectWide},
        // One column or one row: no usable image, even with ink in it.
        InkBoxCase{"OneColumn", Block(12, 12, 0, 0, 12, 12), {4, 0, 4, 11}, {4, 0, 4, 11}, AspectEmpty},
        InkBoxCase{"OneRow", Block(12, 12, 0, 0, 12, 12), {0, 5, 11, 5}, {0, 5, 11, 5}, AspectEmpty}),
    [](const testing::TestParamInfo<InkBoxCase>& info) { return std::string(info.param.name); });

// The row scans look only between the edges the column scans found.
TEST(FindInkBox, RowScansUseTheShrunkColumns) {
    WorkBitmap bitmap = MakeWorkBitmap({
        "........",
        "........",
        "..#.....",
        "........",
        "..#.....",
        "........",
        "........",
        "........",
    });
    InkBox shrunk;
    EXPECT_EQ(FindInkBox(bitmap.bytes.data(), bitmap.Size(), InkBox{0, 0, 7, 7}, &shrunk), AspectNormal);
    EXPECT_EQ(shrunk.left, 2);
    EXPECT_EQ(shrunk.right, 2);
    EXPECT_EQ(shrunk.top, 2);
    EXPECT_EQ(shrunk.bottom, 4);
}

TEST(FindInkBoxDeathTest, BoxBeyondTheBitmapFaults) {
    WorkBitmap bitmap = MakeWorkBitmap(Block(16, 16, 0, 0, 0, 0));
    InkBox shrunk;
    // Row 16 is past the 32 bytes of the bitmap.
    EXPECT_DEATH(FindInkBox(bitmap.bytes.data(), bitmap.Size(), InkBox{0, 0, 15, 16}, &shrunk), kRangeFault);
    // The given size bounds the scans, not the bitmap's real length.
    EXPECT_DEATH(FindInkBox(bitmap.bytes.data(), bitmap.Size() - 2, InkBox{0, 0, 15, 15}, &shrunk), kRangeFault);
    // A negative coordinate would read before the bitmap.
    EXPECT_DEATH(FindInkBox(bitmap.bytes.data(), bitmap.Size(), InkBox{-1, 0, 15, 15}, &shrunk), kRangeFault);
}

}  // namespace

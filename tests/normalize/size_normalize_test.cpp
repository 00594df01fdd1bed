#include "normalize/size_normalize.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "model/model_store.h"
#include "normalize/smoothing.h"
#include "support/glyph_image.h"

namespace {

constexpr const char* kRangeFault = "non-continuable exception 0xE0000002";

struct MapRangeCase {
    const char* name;
    int32_t count, a, b, c, d;
    std::vector<int32_t> expected;  // table[a..b]
};

class MapRangeTest : public testing::TestWithParam<MapRangeCase> {};

TEST_P(MapRangeTest, StepsAlongTheIntegerLine) {
    const MapRangeCase& c = GetParam();
    std::vector<int32_t> table(c.count, -7);
    MapRange(table.data(), c.count, c.a, c.b, c.c, c.d);
    EXPECT_EQ(std::vector<int32_t>(table.begin() + c.a, table.begin() + c.b + 1), c.expected);
    for (int32_t i = 0; i < c.count; ++i) {
        if (i >= c.a && i <= c.b) continue;
        EXPECT_EQ(table[i], -7) << "index " << i << " written";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MapRangeTest,
    testing::Values(
        // Fewer values than indices: each value repeats two or three times.
        MapRangeCase{"TenValuesOverTwentyFour", 48, 0, 23, 10, 19,
                     {10, 10, 11, 11, 12, 12, 12, 13, 13, 14, 14, 14, 15, 15, 15, 16, 16, 17, 17, 17, 18, 18, 19, 19}},
        // More values than indices: index 24 is written 30, then 31.
        MapRangeCase{"FiftyValuesOverTwentyFour", 48, 24, 47, 30, 79,
                     {31, 33, 35, 37, 39, 41, 43, 45, 48, 50, 52, 54, 56, 58, 60, 63, 65, 67, 69, 71, 73, 75, 77, 79}},
        // The index maps of the ring test: indices 1 to n onto 0 to 14.
        MapRangeCase{"OneIndex", 24, 1, 1, 0, 14, {14}},
        MapRangeCase{"ThreeIndices", 24, 1, 3, 0, 14, {3, 10, 14}},
        MapRangeCase{"SevenIndices", 24, 1, 7, 0, 14, {1, 3, 5, 8, 10, 12, 14}},
        MapRangeCase{"TwentyOneIndices", 24, 1, 21, 0, 14,
                     {0, 1, 1, 2, 3, 4, 4, 5, 6, 6, 7, 8, 8, 9, 10, 11, 11, 12, 13, 13, 14}},
        MapRangeCase{"SameCount", 48, 40, 47, 3, 10, {3, 4, 5, 6, 7, 8, 9, 10}},
        MapRangeCase{"OneValue", 48, 0, 23, 5, 5, std::vector<int32_t>(24, 5)}),
    [](const testing::TestParamInfo<MapRangeCase>& info) { return std::string(info.param.name); });

// An empty run (b < a) writes only its first index.
TEST(MapRange, EmptyRunWritesItsFirstIndex) {
    std::vector<int32_t> table(48, -7);
    MapRange(table.data(), 48, 24, 23, 20, 19);
    EXPECT_EQ(table[24], 20);
    EXPECT_EQ(table[23], -7);
    EXPECT_EQ(table[25], -7);
}

TEST(MapRangeDeathTest, NeverWritesAtOrBeyondCount) {
    std::vector<int32_t> table(48, 0);
    EXPECT_DEATH(MapRange(table.data(), 48, 0, 48, 0, 10), kRangeFault);   // repeating values
    EXPECT_DEATH(MapRange(table.data(), 48, 40, 48, 0, 100), kRangeFault); // skipping values
    EXPECT_DEATH(MapRange(table.data(), 48, 48, 47, 5, 3), kRangeFault);   // empty run past the end
    EXPECT_DEATH(MapRange(table.data(), 48, -1, 5, 0, 3), kRangeFault);
}

// A picture of rows x columns background with a block of ink.
GlyphPicture Block(int32_t rows, int32_t columns, int32_t left, int32_t top, int32_t width, int32_t height) {
    GlyphPicture picture(static_cast<size_t>(rows), std::string(static_cast<size_t>(columns), '.'));
    for (int32_t y = top; y < top + height; ++y)
        for (int32_t x = left; x < left + width; ++x) picture[y][x] = '#';
    return picture;
}

// The 48 x 48 picture with ink exactly on rows top..bottom, columns left..right.
GlyphPicture OutputBlock(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return Block(48, 48, left, top, right - left + 1, bottom - top + 1);
}

TEST(NormalizeCharacter, NormalShapeFillsEachQuarterFromTheCentroid) {
    // Columns 10 to 29 and rows 10 to 49, centroid (19, 29).
    NormalizedGlyph out = NormalizeGlyph(Block(50, 50, 10, 10, 20, 40));
    EXPECT_EQ(out.aspectClass, AspectNormal);
    EXPECT_EQ(NormImagePicture(out.unpacked.data()), OutputBlock(0, 0, 47, 47));
    const int32_t* colMap = ColMap();
    const int32_t* rowMap = RowMap();
    EXPECT_EQ(colMap[0], 10);
    EXPECT_EQ(colMap[23], 19);
    EXPECT_EQ(colMap[24], 20);
    EXPECT_EQ(colMap[47], 29);
    EXPECT_EQ(rowMap[0], 10);
    EXPECT_EQ(rowMap[23], 29);
    EXPECT_EQ(rowMap[24], 30);
    EXPECT_EQ(rowMap[47], 49);
}

struct ScaledCase {
    const char* name;
    GlyphPicture picture;
    int32_t shape;
    GlyphPicture expected;
};

class ScaledShapeTest : public testing::TestWithParam<ScaledCase> {};

TEST_P(ScaledShapeTest, KeepsItsProportions) {
    const ScaledCase& c = GetParam();
    NormalizedGlyph out = NormalizeGlyph(c.picture);
    EXPECT_EQ(out.aspectClass, c.shape);
    EXPECT_EQ(NormImagePicture(out.unpacked.data()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ScaledShapeTest,
    testing::Values(
        // 40 x 6, centroid (19, 2): a = b = 20, c = e = 3, s = 1.2: rows
        // 24 - 3 to 23 + 3.
        ScaledCase{"WideBar", Block(40, 40, 0, 0, 40, 6), AspectWide, OutputBlock(0, 21, 47, 26)},
        // m = 19: s = 48 / 38 in single precision, 19 x s just below 24, so
        // the halves start at 1 and end at 46. c = e = 1: rows 23 and 24.
        ScaledCase{"WideBarHalfNineteen", Block(38, 38, 0, 0, 38, 2), AspectWide, OutputBlock(1, 23, 46, 24)},
        // m = 20: 20 x s just above 24, so the full width.
        ScaledCase{"WideBarHalfTwenty", Block(40, 40, 0, 0, 40, 2), AspectWide, OutputBlock(0, 23, 47, 24)},
        // 2 x 30, centroid (0, 14): m = 15, s = 1.6: the full height, columns
        // 24 - 1 to 23 + 1.
        ScaledCase{"TallStroke", Block(30, 30, 5, 0, 2, 30), AspectTall, OutputBlock(23, 0, 24, 47)},
        // One pixel: classed wide, m = 1, s = 24: the top-left quarter.
        ScaledCase{"SinglePixel", Block(9, 9, 4, 6, 1, 1), AspectWide, OutputBlock(0, 0, 23, 23)}),
    [](const testing::TestParamInfo<ScaledCase>& info) { return std::string(info.param.name); });

// A one-pixel-wide line puts the centroid on the box's last column: the
// right half maps to the column after it, which reads as background.
TEST(NormalizeCharacter, HalfBeyondTheBoxReadsAsBackground) {
    NormalizedGlyph out = NormalizeGlyph(Block(8, 8, 3, 2, 1, 3));
    EXPECT_EQ(out.aspectClass, AspectNormal);
    EXPECT_EQ(NormImagePicture(out.unpacked.data()), OutputBlock(0, 0, 23, 47));
}

struct EmptyCase {
    const char* name;
    GlyphPicture picture;
};

class EmptyImageTest : public testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyImageTest, GivesABlankImage) {
    NormalizedGlyph out = NormalizeGlyph(GetParam().picture);
    EXPECT_EQ(out.aspectClass, AspectEmpty);
    EXPECT_EQ(NormImagePicture(out.unpacked.data()), OutputBlock(0, 0, -1, -1));
}

INSTANTIATE_TEST_SUITE_P(
    Cells, EmptyImageTest,
    testing::Values(EmptyCase{"NoInk", Block(10, 10, 0, 0, 0, 0)},
                    // A single column, ink or not.
                    EmptyCase{"OneColumn", {"#", "#", "#", "#"}},
                    EmptyCase{"OneRow", {"####"}}),
    [](const testing::TestParamInfo<EmptyCase>& info) { return std::string(info.param.name); });

// The mapping written out pixel by pixel, after the same box and smoothing.
std::vector<uint8_t> ReferenceNormImage(WorkBitmap bitmap, InkBox given, int32_t* shape) {
    std::vector<uint8_t> out(288, 0);
    InkBox box;
    *shape = FindInkBox(bitmap.bytes.data(), bitmap.Size(), given, &box);
    if (*shape == AspectEmpty) return out;
    SmoothCharacter(bitmap.bytes.data(), bitmap.Size(), box);
    uint32_t n = 0, sx = 0, sy = 0;
    for (int32_t y = box.top; y <= box.bottom; ++y)
        for (int32_t x = box.left; x <= box.right; ++x)
            if (bitmap.Ink(y, x)) n += 1, sx += x, sy += y;
    if (n == 0) {
        *shape = AspectEmpty;
        return out;
    }
    const int32_t gx = static_cast<uint16_t>(sx / n), gy = static_cast<uint16_t>(sy / n);
    int32_t startCol = 0, startRow = 0, endCol = 47, endRow = 47;
    if (*shape != AspectNormal) {
        const int32_t a = gx - box.left + 1, b = box.right - gx, c = gy - box.top + 1, e = box.bottom - gy;
        const int32_t m = std::max({a, b, c, e});
        const float s = static_cast<float>(48.0 / (2.0 * m));
        startCol = 24 - static_cast<int32_t>(a * static_cast<double>(s));
        startRow = 24 - static_cast<int32_t>(c * static_cast<double>(s));
        endCol = 23 + static_cast<int32_t>(b * static_cast<double>(s));
        endRow = 23 + static_cast<int32_t>(e * static_cast<double>(s));
    }
    int32_t rowMap[48], colMap[48];
    MapRange(colMap, 48, startCol, 23, box.left, gx);
    MapRange(rowMap, 48, startRow, 23, box.top, gy);
    MapRange(colMap, 48, 24, endCol, gx + 1, box.right);
    MapRange(rowMap, 48, 24, endRow, gy + 1, box.bottom);
    for (int32_t k = startRow; k <= endRow; ++k)
        for (int32_t j = startCol; j <= endCol; ++j) {
            const int32_t y = rowMap[k], x = colMap[j];
            if (y >= box.top && y <= box.bottom && x >= box.left && x <= box.right && bitmap.Ink(y, x))
                out[6 * k + j / 8] |= static_cast<uint8_t>(0x80 >> (j % 8));
        }
    return out;
}

// Random blocks of ink in cells of many sizes, boxes inside them, every
// shape class: the output must match the pixel-by-pixel mapping exactly.
TEST(NormalizeCharacter, MatchesThePixelByPixelMappingOnRandomCells) {
    std::mt19937 random(77);
    int32_t shapes[4] = {};
    for (int trial = 0; trial < 600; ++trial) {
        const int32_t side = 2 + static_cast<int32_t>(random() % 140);
        GlyphPicture picture(side, std::string(side, '.'));
        const int blocks = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < blocks; ++i) {
            const int32_t w = 1 + static_cast<int32_t>(random() % side), h = 1 + static_cast<int32_t>(random() % side);
            const int32_t x0 = static_cast<int32_t>(random() % (side - w + 1)), y0 = static_cast<int32_t>(random() % (side - h + 1));
            for (int32_t y = y0; y < y0 + h; ++y)
                for (int32_t x = x0; x < x0 + w; ++x) picture[y][x] = random() % 8 ? '#' : '.';
        }
        const int32_t left = static_cast<int32_t>(random() % side), top = static_cast<int32_t>(random() % side);
        const InkBox given{left, top, left + static_cast<int32_t>(random() % (side - left)),
                           top + static_cast<int32_t>(random() % (side - top))};
        WorkBitmap bitmap = MakeWorkBitmap(picture);
        int32_t expectedShape;
        const std::vector<uint8_t> expected = ReferenceNormImage(bitmap, given, &expectedShape);
        std::vector<uint8_t> out(288, 0xAB);
        ASSERT_EQ(NormalizeCharacter(bitmap.bytes.data(), bitmap.Size(), given, out.data(), 288), expectedShape)
            << "trial " << trial;
        ASSERT_EQ(out, expected) << "trial " << trial;
        ++shapes[expectedShape + 1];
    }
    for (int32_t count : shapes) EXPECT_GT(count, 20);  // every class was exercised
}

TEST(NormalizeCharacter, WritesEveryOutputByte) {
    WorkBitmap bitmap = MakeWorkBitmap(Block(10, 10, 0, 0, 0, 0));
    uint8_t out[288];
    std::fill(out, out + 288, 0xAB);
    EXPECT_EQ(NormalizeCharacter(bitmap.bytes.data(), bitmap.Size(), InkBox{0, 0, 9, 9}, out, 288), AspectEmpty);
    for (uint8_t byte : out) ASSERT_EQ(byte, 0);
}

TEST(NormalizeCharacterDeathTest, ShortOutputFaultsBeforeWriting) {
    WorkBitmap bitmap = MakeWorkBitmap(Block(10, 10, 2, 2, 5, 5));
    uint8_t out[288] = {};
    EXPECT_DEATH(NormalizeCharacter(bitmap.bytes.data(), bitmap.Size(), InkBox{0, 0, 9, 9}, out, 287), kRangeFault);
}

}  // namespace

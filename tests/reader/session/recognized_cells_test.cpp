// The cells of a page read once: a cell of the same pixels, size, direction
// and mode as one read before, wherever it lies in its image, gets that
// answer; any other cell is read anew.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/cell_recognizer.h"
#include "support/model_files.h"

namespace {

// An uneven shape 11 pixels wide (so that its rows straddle bytes at most
// offsets), its last column inked.
const std::vector<std::string> kShape = {
    "##.#...#..#",
    ".#..##....#",
    "#...#.#.###",
    "..#.....#.#",
    "###.#..#..#",
};

void Draw(InkImage& image, int32_t left, int32_t top, const std::vector<std::string>& shape) {
    for (size_t y = 0; y < shape.size(); ++y)
        for (size_t x = 0; x < shape[y].size(); ++x)
            if (shape[y][x] == '#') image.SetInk(left + static_cast<int32_t>(x), top + static_cast<int32_t>(y));
}

CellBox ShapeAt(int32_t left, int32_t top) {
    return CellBox{left, top, left + static_cast<int32_t>(kShape[0].size()), top + static_cast<int32_t>(kShape.size())};
}

class RecognizedCellsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(LoadTestModel(MakeTestModel(), 3), StatusOk); }
    static void TearDownTestSuite() {
        LibraryParams params{0, 3};
        FreeJapaneseLibrary(&params);
    }
};

TEST_F(RecognizedCellsTest, SamePixelsAtEveryBitOffsetShareOneAnswer) {
    // Row 0 holds the shape at 16 offsets, each 20 columns on; the ink
    // right after each copy must not count, so every copy has a stray pixel
    // just past its right edge, and the first none.
    InkImage image = MakeInkImage(16 * 20 + 16, 12);
    for (int32_t k = 0; k < 16; ++k) {
        Draw(image, k * 20 + k, 0, kShape);
        if (k > 0) image.SetInk(k * 20 + k + 11, 2);
    }
    RecognizedCells recognized;
    const CellAnswer& first = recognized(image, ShapeAt(0, 0), false, 3, "cells");
    CellAnswer direct = RecognizeCell(image, ShapeAt(0, 0), false, 3, "cells");
    ASSERT_EQ(first.candidates.size(), direct.candidates.size());
    for (size_t c = 0; c < direct.candidates.size(); ++c) EXPECT_EQ(first.candidates[c].code, direct.candidates[c].code);
    for (int32_t k = 1; k < 16; ++k)
        EXPECT_EQ(&recognized(image, ShapeAt(k * 20 + k, 0), false, 3, "cells"), &first) << "offset " << k;
}

TEST_F(RecognizedCellsTest, CellsThatDifferAreReadApart) {
    InkImage image = MakeInkImage(120, 12);
    Draw(image, 3, 0, kShape);
    std::vector<std::string> lastColumnCut = kShape, firstRowCut = kShape;
    lastColumnCut[1].back() = '.';
    firstRowCut[0][0] = '.';
    Draw(image, 21, 0, lastColumnCut);
    Draw(image, 45, 0, firstRowCut);
    Draw(image, 70, 1, kShape);  // the same shape, a blank row above it in its cell
    RecognizedCells recognized;
    const CellAnswer* across = &recognized(image, ShapeAt(3, 0), false, 3, "cells");
    struct Case {
        const char* name;
        CellBox box;
        bool vertical;
    };
    const Case cases[] = {
        {"a pixel of the last column gone", ShapeAt(21, 0), false},
        {"a pixel of the first row gone", ShapeAt(45, 0), false},
        {"a blank row more", CellBox{70, 0, 81, 6}, false},
        {"a blank column more", CellBox{3, 0, 15, 5}, false},
        {"down a column", ShapeAt(3, 0), true},
    };
    for (const Case& c : cases) EXPECT_NE(&recognized(image, c.box, c.vertical, 3, "cells"), across) << c.name;
    EXPECT_EQ(&recognized(image, ShapeAt(3, 0), false, 3, "cells"), across);
}

// Full, it lets go of what it holds: a page of small print cannot grow it
// without bound, and what it then reads anew is read right.
TEST_F(RecognizedCellsTest, HoldsNoMoreThanItsBound) {
    InkImage image = MakeInkImage(120, 12);
    std::vector<std::string> shapes[3] = {kShape, kShape, kShape};
    shapes[1][2][1] = '#';
    shapes[2][3][0] = '#';
    for (int32_t k = 0; k < 3; ++k) Draw(image, 20 * k, 0, shapes[k]);
    RecognizedCells recognized(2);
    for (int32_t round = 0; round < 2; ++round)
        for (int32_t k = 0; k < 3; ++k) {
            const CellAnswer& answer = recognized(image, ShapeAt(20 * k, 0), false, 3, "cells");
            CellAnswer direct = RecognizeCell(image, ShapeAt(20 * k, 0), false, 3, "cells");
            ASSERT_EQ(answer.candidates.size(), direct.candidates.size());
            for (size_t c = 0; c < direct.candidates.size(); ++c)
                EXPECT_EQ(answer.candidates[c].distance, direct.candidates[c].distance);
            EXPECT_LE(recognized.size(), 2u);
        }
}

// A model whose reduced vector follows the pixels, so that two cells read
// alike only when the library saw the same pixels.
class PlacedCellTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TestModel m = MakeTestModel();
        for (size_t i = 0; i < m.projectionMatrix.size(); ++i) m.projectionMatrix[i] = static_cast<float>(i % 7) - 3.0f;
        ASSERT_EQ(LoadTestModel(m, 3), StatusOk);
    }
    static void TearDownTestSuite() {
        LibraryParams params{0, 3};
        FreeJapaneseLibrary(&params);
    }

    static std::vector<int16_t> Features(const CellAnswer& answer) {
        return std::vector<int16_t>(std::begin(answer.reducedFeatures), std::end(answer.reducedFeatures));
    }
};

// A column's image is as tall as the page: its cells far down read as the
// same pixels at the top of an image of their own, the ink just above and
// below them left out.
TEST_F(PlacedCellTest, ACellFarDownItsImageReadsAsItsOwnPixels) {
    InkImage own = MakeInkImage(16, 5);
    Draw(own, 2, 0, kShape);
    InkImage column = MakeInkImage(16, 900);
    Draw(column, 2, 700, kShape);
    for (int32_t x = 0; x < 16; ++x) column.SetInk(x, 699), column.SetInk(x, 705);
    const CellAnswer alone = RecognizeCell(own, ShapeAt(2, 0), true, 3, "cells");
    EXPECT_EQ(Features(RecognizeCell(column, ShapeAt(2, 700), true, 3, "cells")), Features(alone));
    EXPECT_NE(Features(RecognizeCell(column, ShapeAt(2, 699), true, 3, "cells")), Features(alone))
        << "the model cannot tell a row more of ink";
}

}  // namespace

#include "features/direction_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "model/model_store.h"

namespace {

constexpr const char* kRangeFault = "non-continuable exception 0xE0000002";

using Image = std::vector<uint8_t>;  // 2304 bytes, nonzero = ink
using Features = std::array<float, 256>;
using Increments = std::array<int, 4>;

Features FeaturesOf(const Image& image) {
    Features features;
    features.fill(-1.0f);
    ExtractDirectionFeatures(image.data(), features.data());
    return features;
}

float Feature(const Features& f, int plane, int by, int bx) { return f[64 * plane + 8 * by + bx]; }

struct PixelCase {
    const char* name;
    std::array<const char*, 3> window;  // the pixel at the centre, its eight neighbours around it
    Increments expected;                // planes 0 (up), 1 (down), 2 (right), 3 (left)
};

class ContourPixelTest : public testing::TestWithParam<PixelCase> {};

// The window placed in the image at (row, column), away from the border and
// from the block grid's edges.
TEST_P(ContourPixelTest, AddsTheRowsOfItsRuns) {
    const PixelCase& c = GetParam();
    const int row = 20, column = 13;
    Image image(kPlanePixels, 0);
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx)
            if (c.window[dy][dx] == '#') image[48 * (row - 1 + dy) + column - 1 + dx] = 1;
    std::vector<uint8_t> planes(kDirectionPlaneBytes, 0);
    MarkContourDirections(image.data(), planes.data());
    Increments got;
    for (int p = 0; p < 4; ++p) got[p] = planes[PlaneByte(p, 48 * row + column)];
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Neighbourhoods, ContourPixelTest,
    testing::Values(
        // Straight edges: the background side decides the plane.
        PixelCase{"UpperEdge", {"...", "###", "###"}, {2, 0, 0, 0}},
        PixelCase{"LowerEdge", {"###", "###", "..."}, {0, 2, 0, 0}},
        PixelCase{"RightEdge", {"##.", "##.", "##."}, {0, 0, 2, 0}},
        PixelCase{"LeftEdge", {".##", ".##", ".##"}, {0, 0, 0, 2}},
        // Line ends: one run of one neighbour, eight steps from itself.
        PixelCase{"VerticalEndBelow", {".#.", ".#.", "..."}, {0, 0, 1, 1}},
        PixelCase{"VerticalEndAbove", {"...", ".#.", ".#."}, {0, 0, 1, 1}},
        PixelCase{"HorizontalEndRight", {"...", "##.", "..."}, {1, 1, 0, 0}},
        PixelCase{"HorizontalEndLeft", {"...", ".##", "..."}, {1, 1, 0, 0}},
        PixelCase{"DiagonalEnd", {"..#", ".#.", "..."}, {1, 1, 1, 1}},
        PixelCase{"OtherDiagonalEnd", {"...", ".#.", "#.."}, {1, 1, 1, 1}},
        // Inner pixels of one-pixel lines: two runs each.
        PixelCase{"HorizontalLine", {"...", "###", "..."}, {2, 2, 0, 0}},
        PixelCase{"VerticalLine", {".#.", ".#.", ".#."}, {0, 0, 2, 2}},
        PixelCase{"FourDiagonals", {"#.#", ".#.", "#.#"}, {2, 2, 2, 2}},
        PixelCase{"Corner", {"...", ".##", ".##"}, {1, 0, 0, 1}},
        // A single run of two neighbours, no neighbours, all eight: nothing.
        PixelCase{"AdjacentPair", {".##", ".#.", "..."}, {0, 0, 0, 0}},
        PixelCase{"Isolated", {"...", ".#.", "..."}, {0, 0, 0, 0}},
        PixelCase{"Interior", {"###", "###", "###"}, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

// The contour codes found the plain way: each ink pixel's eight neighbours
// split into runs, each run's row of the direction table added.
std::vector<uint8_t> PlainContourPlanes(const Image& image) {
    static const int kTable[64][4] = {
        {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 2, 0}, {0, 0, 2, 0}, {0, 1, 2, 0}, {0, 1, 1, 0}, {0, 0, 0, 0},
        {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 2, 0}, {0, 1, 2, 0}, {0, 2, 2, 0}, {0, 2, 1, 0}, {0, 2, 0, 0}, {0, 0, 0, 0},
        {1, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 2, 1, 0}, {0, 2, 0, 0}, {0, 2, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 0},
        {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 2, 0, 0}, {0, 2, 0, 1}, {0, 2, 0, 2}, {0, 1, 0, 2}, {0, 0, 0, 2}, {0, 0, 0, 0},
        {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 2}, {0, 0, 0, 2}, {1, 0, 0, 2}, {1, 0, 0, 1}, {0, 0, 0, 0},
        {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 2}, {1, 0, 0, 2}, {2, 0, 0, 2}, {2, 0, 0, 1}, {2, 0, 0, 0}, {0, 0, 0, 0},
        {1, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {2, 0, 0, 1}, {2, 0, 0, 0}, {2, 0, 1, 0}, {1, 0, 1, 0}, {0, 0, 0, 0},
        {1, 1, 1, 1}, {0, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 1, 0}, {2, 0, 2, 0}, {1, 0, 2, 0}, {0, 0, 2, 0}, {0, 0, 0, 0},
    };
    const int dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1}, dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};  // N, NE, ... NW
    std::vector<uint8_t> planes(kDirectionPlaneBytes, 0);
    auto ink = [&image](int i, int j) { return i >= 0 && i < 48 && j >= 0 && j < 48 && image[48 * i + j] != 0; };
    for (int i = 0; i < 48; ++i)
        for (int j = 0; j < 48; ++j) {
            if (!ink(i, j)) continue;
            bool n[8];
            int count = 0;
            for (int k = 0; k < 8; ++k) count += n[k] = ink(i + dy[k], j + dx[k]);
            if (count == 0 || count == 8) continue;
            for (int g = 0; g < 8; ++g) {
                if (!n[g] || n[(g + 1) % 8]) continue;  // g ends a run
                int d = 1;
                while (!n[(g + d) % 8]) ++d;
                for (int p = 0; p < 4; ++p) planes[PlaneByte(p, 48 * i + j)] += kTable[8 * g + d % 8][p];
            }
        }
    return planes;
}

// Random ink at every density: the contour pass matches the plain one.
TEST(MarkContourDirections, MatchesPlainRunSplittingOnRandomImages) {
    std::mt19937 random(57);
    for (int trial = 0; trial < 60; ++trial) {
        Image image(kPlanePixels, 0);
        const int density = 5 + static_cast<int>(random() % 90);
        for (auto& pixel : image) pixel = static_cast<int>(random() % 100) < density ? 1 + random() % 255 : 0;
        std::vector<uint8_t> planes(kDirectionPlaneBytes, 0);
        MarkContourDirections(image.data(), planes.data());
        ASSERT_EQ(planes, PlainContourPlanes(image)) << "trial " << trial;
    }
}

TEST(ExtractDirectionFeatures, ImageWithoutInkGivesZeros) {
    Features f = FeaturesOf(Image(kPlanePixels, 0));
    for (float v : f) ASSERT_EQ(v, 0.0f);
}

// Only the border contributes, neighbours outside the image being
// background: each edge faces outwards in its own plane.
TEST(ExtractDirectionFeatures, FullyInkedImageCountsItsBorder) {
    Features f = FeaturesOf(Image(kPlanePixels, 1));
    const float edge[8] = {52, 64, 64, 64, 64, 64, 64, 52};
    Features expected{};
    for (int i = 0; i < 8; ++i) {
        expected[64 * 0 + 8 * 0 + i] = edge[i];  // top block row of plane 0
        expected[64 * 1 + 8 * 7 + i] = edge[i];  // bottom block row of plane 1
        expected[64 * 2 + 8 * i + 7] = edge[i];  // right block column of plane 2
        expected[64 * 3 + 8 * i + 0] = edge[i];  // left block column of plane 3
    }
    EXPECT_EQ(f, expected);
}

// Every inner ink pixel adds 2 to each plane: the inner blocks sum to 288
// and are clamped to 255.
TEST(ExtractDirectionFeatures, CheckerboardIsClampedTo255) {
    Image image(kPlanePixels, 0);
    for (int i = 0; i < 48; ++i)
        for (int j = 0; j < 48; ++j) image[48 * i + j] = (i + j) % 2 == 0;
    Features f = FeaturesOf(image);
    for (int p = 0; p < 4; ++p)
        for (int by = 1; by <= 6; ++by)
            for (int bx = 1; bx <= 6; ++bx) EXPECT_EQ(Feature(f, p, by, bx), 255.0f);
    for (float v : f) ASSERT_LE(v, 255.0f);
}

TEST(ExtractDirectionFeatures, AnyNonzeroByteIsInk) {
    std::mt19937 random(7);
    Image ones(kPlanePixels, 0), others(kPlanePixels, 0);
    const uint8_t values[] = {1, 2, 0x7F, 0x80, 0xFF};
    for (int i = 0; i < kPlanePixels; ++i)
        if (random() % 2) ones[i] = 1, others[i] = values[random() % 5];
    EXPECT_EQ(FeaturesOf(ones), FeaturesOf(others));
}

// The direction codes, the pooling and the block windows treat the four
// orientations alike: flipping or transposing the image permutes the planes
// and mirrors the blocks, on any image.
TEST(ExtractDirectionFeatures, FlipsAndTransposePermuteThePlanes) {
    std::mt19937 random(99);
    for (int trial = 0; trial < 50; ++trial) {
        Image image(kPlanePixels, 0);
        const int density = 10 + static_cast<int>(random() % 80);
        for (int i = 0; i < kPlanePixels; ++i) image[i] = static_cast<int>(random() % 100) < density;
        Image vflip(kPlanePixels), hflip(kPlanePixels), transposed(kPlanePixels);
        for (int i = 0; i < 48; ++i)
            for (int j = 0; j < 48; ++j) {
                vflip[48 * (47 - i) + j] = image[48 * i + j];
                hflip[48 * i + 47 - j] = image[48 * i + j];
                transposed[48 * j + i] = image[48 * i + j];
            }
        const Features f = FeaturesOf(image), v = FeaturesOf(vflip), h = FeaturesOf(hflip), t = FeaturesOf(transposed);
        const int vPlane[4] = {1, 0, 2, 3}, hPlane[4] = {0, 1, 3, 2}, tPlane[4] = {3, 2, 1, 0};
        for (int p = 0; p < 4; ++p)
            for (int by = 0; by < 8; ++by)
                for (int bx = 0; bx < 8; ++bx) {
                    const float x = Feature(f, p, by, bx);
                    ASSERT_EQ(Feature(v, vPlane[p], 7 - by, bx), x) << trial;
                    ASSERT_EQ(Feature(h, hPlane[p], by, 7 - bx), x) << trial;
                    ASSERT_EQ(Feature(t, tPlane[p], bx, by), x) << trial;
                }
    }
}

// Each plane is pooled on its own, in its own byte of the cell.
// The planes of MarkContourDirections pooled and summed plainly, one plane
// at a time: each window cell inside the grid shifted by its mask entry.
Features PlainFeatures(const Image& image) {
    constexpr int kShift[5][5] = {{1, 1, 1, 1, 1}, {1, 2, 2, 2, 1}, {1, 2, 3, 2, 1}, {1, 2, 2, 2, 1}, {1, 1, 1, 1, 1}};
    std::vector<uint8_t> planes(kDirectionPlaneBytes, 0);
    MarkContourDirections(image.data(), planes.data());
    Features f{};
    for (int p = 0; p < 4; ++p) {
        int pooled[24][24] = {};
        for (int i = 0; i < 48; ++i)
            for (int j = 0; j < 48; ++j) pooled[i / 2][j / 2] += planes[PlaneByte(p, 48 * i + j)];
        for (int by = 0; by < 8; ++by)
            for (int bx = 0; bx < 8; ++bx) {
                int sum = 0;
                for (int wr = 0; wr < 5; ++wr)
                    for (int wc = 0; wc < 5; ++wc) {
                        const int r = 3 * by - 1 + wr, c = 3 * bx - 1 + wc;
                        if (r >= 0 && r < 24 && c >= 0 && c < 24) sum += pooled[r][c] << kShift[wr][wc];
                    }
                f[64 * p + 8 * by + bx] = static_cast<float>(sum > 255 ? 255 : sum);
            }
    }
    return f;
}

// Random ink, random strokes and checkerboards with holes (whose windows
// pass 255): all four planes are pooled and summed together, as the plain
// per-plane sums would have them.
TEST(ExtractDirectionFeatures, MatchesPlainPerPlaneSumsOnRandomImages) {
    std::mt19937 random(31);
    for (int trial = 0; trial < 90; ++trial) {
        Image image(kPlanePixels, 0);
        const int density = 5 + static_cast<int>(random() % 90);
        for (int i = 0; i < 48; ++i)
            for (int j = 0; j < 48; ++j) {
                const bool hit = static_cast<int>(random() % 100) < density;
                if (trial % 3 == 0) image[48 * i + j] = hit;
                if (trial % 3 == 2) image[48 * i + j] = (i + j) % 2 == 0 && hit;
            }
        for (int stroke = 0; trial % 3 == 1 && stroke < 12; ++stroke) {
            const int top = static_cast<int>(random() % 48), left = static_cast<int>(random() % 48);
            const int bottom = std::min(47, top + static_cast<int>(random() % 20)), right = std::min(47, left + static_cast<int>(random() % 20));
            for (int i = top; i <= bottom; ++i)
                for (int j = left; j <= right; ++j) image[48 * i + j] = 1;
        }
        ASSERT_EQ(FeaturesOf(image), PlainFeatures(image)) << "trial " << trial;
    }
}

TEST(PoolPlane, SumsTwoByTwoCellsOfEachPlane) {
    std::vector<uint8_t> planes(kDirectionPlaneBytes, 0);
    planes[PlaneByte(2, 0)] = 1;
    planes[PlaneByte(2, 48 + 1)] = 2;
    planes[PlaneByte(0, 48 + 1)] = 2;
    planes[PlaneByte(3, 48 * 46 + 47)] = 3;
    planes[PlaneByte(3, 48 * 47 + 46)] = 4;
    planes[PlaneByte(1, 48 * 47 + 47)] = 2;
    planes[PlaneByte(1, 48 * 2 + 2)] = 5;
    PoolPlane(planes.data());
    std::array<int32_t, 576> expected{};
    expected[0] = 3 << 16 | 2;
    expected[24 * 23 + 23] = 7 << 24 | 2 << 8;
    expected[24 * 1 + 1] = 5 << 8;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), modelStore.pooledPlane));
}

struct BlockCase {
    const char* name;
    int row, column, value;                     // one nonzero pooled cell
    std::vector<std::array<int, 3>> expected;   // block row, block column, sum
};

class SumFeatureBlocksTest : public testing::TestWithParam<BlockCase> {};

// The cell in each plane's byte in turn: only that plane's outputs change.
TEST_P(SumFeatureBlocksTest, WeighsEachCellByItsRing) {
    const BlockCase& c = GetParam();
    for (int p = 0; p < 4; ++p) {
        std::fill(modelStore.pooledPlane, modelStore.pooledPlane + 576, 0);
        modelStore.pooledPlane[24 * c.row + c.column] = c.value << (8 * p);
        Features outputs;
        outputs.fill(1.0f);  // sums are added to what is there
        SumFeatureBlocks(outputs.data());
        Features expected;
        expected.fill(1.0f);
        for (const auto& [by, bx, sum] : c.expected) expected[64 * p + 8 * by + bx] += static_cast<float>(sum);
        EXPECT_EQ(outputs, expected) << "plane " << p;
    }
}

// Windows centred on cells 3 b + 1, spanning 3 b - 1 to 3 b + 3; weight 8 at
// the centre, 4 on the middle ring, 2 on the outer ring.
INSTANTIATE_TEST_SUITE_P(
    Cells, SumFeatureBlocksTest,
    testing::Values(BlockCase{"Centre", 4, 4, 1, {{1, 1, 8}}},
                    BlockCase{"ValueIsShifted", 4, 4, 3, {{1, 1, 24}}},
                    BlockCase{"OverlapOfFour", 3, 3, 1, {{0, 0, 2}, {0, 1, 2}, {1, 0, 2}, {1, 1, 4}}},
                    BlockCase{"MiddleAndOuterRings", 2, 5, 1, {{0, 1, 4}, {0, 2, 2}, {1, 1, 2}, {1, 2, 2}}},
                    BlockCase{"FirstCell", 0, 0, 1, {{0, 0, 4}}},
                    BlockCase{"LastCell", 23, 23, 1, {{7, 7, 4}}},
                    BlockCase{"EdgeCell", 0, 12, 1, {{0, 3, 2}, {0, 4, 4}}}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST(DirectionFeaturesDeathTest, GuardsThePlanes) {
    std::vector<uint8_t> planes(kDirectionPlaneBytes, 0);
    const uint8_t increments[4] = {1, 1, 1, 1};
    EXPECT_DEATH(AddDirectionCode(planes.data(), kPlanePixels, increments), kRangeFault);
    EXPECT_DEATH(AddDirectionCode(planes.data(), -1, increments), kRangeFault);
}

}  // namespace

// Recognition from drawn cells to codes through the whole pipeline, with a
// model whose class means are the reduced vectors of the drawn glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "classify/classify_fixture.h"
#include "classify/projection.h"
#include "support/glyph_image.h"
#include "voiced/kana_pictures.h"

namespace {

const GlyphPicture kMouth = {"################", "##............##", "##............##", "##............##",
                             "##............##", "##............##", "##............##", "##............##",
                             "##............##", "##............##", "##............##", "##............##",
                             "##............##", "##............##", "##............##", "################"};
const GlyphPicture kTen = {".......##.......", ".......##.......", ".......##.......", ".......##.......",
                           ".......##.......", ".......##.......", ".......##.......", "################",
                           "################", ".......##.......", ".......##.......", ".......##.......",
                           ".......##.......", ".......##.......", ".......##.......", ".......##......."};
const GlyphPicture kField = {"################", "##.....##.....##", "##.....##.....##", "##.....##.....##",
                             "##.....##.....##", "##.....##.....##", "##.....##.....##", "################",
                             "################", "##.....##.....##", "##.....##.....##", "##.....##.....##",
                             "##.....##.....##", "##.....##.....##", "##.....##.....##", "################"};
const GlyphPicture kPerson = {".......##.......", ".......##.......", ".......##.......", ".......##.......",
                              "......####......", "......#..#......", ".....##..##.....", ".....#....#.....",
                              "....##....##....", "....#......#....", "...##......##...", "...#........#...",
                              "..##........##..", "..#..........#..", ".##............#", "##.............#"};
const GlyphPicture kBig = {".......##.......", ".......##.......", ".......##.......", "################",
                           "################", ".......##.......", ".......##.......", "......####......",
                           "......#..#......", ".....##..##.....", ".....#....#.....", "....##....##....",
                           "...##......##...", "..##........##..", ".##..........##.", "##............##"};

int16_t Clamp(float value) { return static_cast<int16_t>(std::clamp(std::lround(value), -30000L, 30000L)); }

class EndToEnd : public LoadedModel {
protected:
    // A fixed projection of random weights, so that different glyphs land
    // far apart in the reduced space.
    static TestModel ProjectingModel() {
        TestModel m = MakeTestModel();
        std::mt19937 engine(5);
        for (float& w : m.projectionMatrix)
            w = static_cast<float>(static_cast<int32_t>(engine() % 2001) - 1000) / 1000.0f;
        return m;
    }

    // The reduced vector of a cell, as recognition computes it, under the
    // projection of m.
    std::vector<float> ReducedVector(const TestModel& m, const GlyphPicture& picture) {
        Load(m);
        NormalizedGlyph glyph = NormalizeGlyph(picture);
        std::vector<float> x(96);
        ProjectFeatures(glyph.features.data(), x.data());
        TearDown();
        return x;
    }

    // Class c's mean becomes x, rounded.
    static void PlaceClass(TestModel& m, int32_t c, const std::vector<float>& x) {
        for (int32_t k = 0; k < 96; ++k) m.Mean(c)[k] = Clamp(x[k]);
    }

    static RecogResult Recognize(const GlyphPicture& picture) {
        GlyphImage glyph = DrawGlyph(picture);
        CharImage image = glyph.Image();
        RecogResult result{};
        EXPECT_EQ(RecogJapaneseChar(&image, &result), StatusOk);
        return result;
    }
};

TEST_F(EndToEnd, EachGlyphIsItsOwnClassFirst) {
    const std::vector<GlyphPicture> glyphs = {ScalePicture(kMouth, 3), ScalePicture(kTen, 3), ScalePicture(kField, 3),
                                              ScalePicture(kPerson, 3), ScalePicture(kBig, 3)};
    TestModel m = ProjectingModel();
    std::vector<std::vector<int16_t>> clusters(200);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        int32_t c = 1000 + static_cast<int32_t>(i);
        std::vector<float> x = ReducedVector(m, glyphs[i]);
        PlaceClass(m, c, x);
        // Each glyph's class has a cluster of its own, centred on it.
        clusters[i] = {static_cast<int16_t>(c)};
        for (int32_t k = 0; k < 20; ++k) m.clusterCentres[20 * i + k] = Clamp(x[k]);
    }
    for (int32_t c = 0; c < 3259; ++c)
        if (c < 1000 || c >= 1000 + static_cast<int32_t>(glyphs.size()))
            clusters[5 + c % 190].push_back(static_cast<int16_t>(c));
    m.SetClusters(clusters);
    Load(m);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        RecogResult result = Recognize(glyphs[i]);
        EXPECT_EQ(result.codes[0], m.classCodes[1000 + i]) << "glyph " << i;
        // Only the rounding of the means separates a glyph from its class.
        EXPECT_LT(result.distances[0], 20) << "glyph " << i;
        EXPECT_GT(result.distances[1], result.distances[0]) << "glyph " << i;
    }
}

struct VoicedCase {
    const char* name;
    const GlyphPicture* kana;
    int32_t partner;                      // the class beside 3099: 3100 makes pair 0
    float firstConstant, secondConstant;  // eigen constants of 3099 and the partner
    std::vector<int32_t> classes;         // of the first two answers
};

class VoicedPair : public EndToEnd, public testing::WithParamInterface<VoicedCase> {};

// Both classes share the kana's mean; the discriminants rank the wrong
// member of pair 0 first and the mark in the quadrant puts them right.
TEST_P(VoicedPair, MarkDecidesTheOrder) {
    const VoicedCase& c = GetParam();
    TestModel m = ProjectingModel();
    std::vector<float> x = ReducedVector(m, *c.kana);
    PlaceClass(m, 3099, x);
    PlaceClass(m, c.partner, x);
    SetEigenConstant(m, 3099, c.firstConstant);
    SetEigenConstant(m, c.partner, c.secondConstant);
    std::vector<std::vector<int16_t>> clusters(200);
    clusters[0] = {3099, static_cast<int16_t>(c.partner)};
    for (int32_t k = 0; k < 20; ++k) m.clusterCentres[k] = Clamp(x[k]);
    for (int32_t i = 1; i < 200; ++i) m.clusterCentres[20 * i] = 30000;
    m.SetClusters(clusters);
    Load(m);
    RecogResult result = Recognize(*c.kana);
    std::vector<uint16_t> codes;
    for (int32_t cls : c.classes) codes.push_back(m.classCodes[cls]);
    EXPECT_EQ(std::vector<uint16_t>(result.codes, result.codes + 2), codes);
    // Only the ids move: the distances stay in ranked order.
    EXPECT_LE(result.distances[0], result.distances[1]);
}

INSTANTIATE_TEST_SUITE_P(Kana, VoicedPair,
                         testing::Values(VoicedCase{"Ba", &kana::kBa, 3100, 1.0f, 0.0f, {3099, 3100}},
                                         VoicedCase{"Pa", &kana::kPa, 3100, 0.0f, 1.0f, {3100, 3099}},
                                         VoicedCase{"HaUndecided", &kana::kHa, 3100, 1.0f, 0.0f, {3100, 3099}},
                                         VoicedCase{"PaNotAPair", &kana::kPa, 3101, 0.0f, 1.0f, {3099, 3101}}),
                         [](const testing::TestParamInfo<VoicedCase>& info) { return std::string(info.param.name); });

}  // namespace

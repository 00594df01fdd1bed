#include "latin/latin_model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Two classes of one shape, o and O, and a bar |, told apart by place.
LatinModelTables SmallTables() {
    LatinModelTables t;
    t.codes = {u'o', u'O', u'|'};
    t.places = {ClassPlace{{0, 1, 1}, {0.05f, 0.05f, 0.1f}}, ClassPlace{{0, 1.4f, 1.3f}, {0.05f, 0.05f, 0.1f}},
                ClassPlace{{-0.4f, 1.6f, 0.2f}, {0.05f, 0.05f, 0.1f}}};
    t.dimensions = 2;
    t.centre.assign(kShapeFeatures, 0.0f);
    t.projection.assign(2 * kShapeFeatures, 0.0f);
    t.projection[0] = 1.0f;                   // the first cover cell
    t.projection[kShapeFeatures + 1] = 1.0f;  // the second
    t.means = {1, 0, 1, 0, 0, 1};
    t.meanClass = {0, 1, 2};
    return t;
}

ShapeFeatures Shape(float a, float b) {
    ShapeFeatures f{};
    f[0] = a, f[1] = b;
    return f;
}

TEST(LatinModel, ShapeAndPlaceTogetherTellClassesApart) {
    LatinModel model(SmallTables());
    std::vector<float> shape = model.ShapeDistances(Shape(1, 0));
    EXPECT_FLOAT_EQ(shape[0], 0);
    EXPECT_FLOAT_EQ(shape[1], 0);
    EXPECT_FLOAT_EQ(shape[2], 2);
    // The same ring low and small is o, tall and wide O.
    EXPECT_EQ(model.Nearest(shape, GlyphPlace{0, 1.02f, 1.0f, 0.05f}, 1)[0].classIndex, 0u);
    EXPECT_EQ(model.Nearest(shape, GlyphPlace{0, 1.38f, 1.25f, 0.05f}, 1)[0].classIndex, 1u);
    // The fewer pixels an x-height is, the less a pixel off counts.
    EXPECT_LT(model.PlaceDistance(0, GlyphPlace{0, 1.1f, 1, 0.2f}), model.PlaceDistance(0, GlyphPlace{0, 1.1f, 1, 0.02f}));
    std::vector<LatinCandidate> all = model.Nearest(shape, GlyphPlace{0, 1.02f, 1.0f, 0.05f}, 5);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_LE(all[0].distance, all[1].distance);
    EXPECT_LE(all[1].distance, all[2].distance);
}

// A file of each test's own: ctest runs the tests of a fixture at once, in
// processes of their own, and other builds' tests share the directory.
class LatinModelFile : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove(path_); }
    std::string path_ = (std::filesystem::temp_directory_path() /
                         ("ovilen-latin-model-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                          "-" + std::to_string(getpid()) + ".dat"))
                            .string();
};

TEST_F(LatinModelFile, ReadsBackWhatItWrote) {
    LatinModel(SmallTables()).Save(path_);
    LatinModel loaded = LatinModel::Load(path_);
    EXPECT_EQ(loaded.tables().codes, SmallTables().codes);
    EXPECT_EQ(loaded.tables().means, SmallTables().means);
    EXPECT_EQ(loaded.tables().projection, SmallTables().projection);
    EXPECT_FLOAT_EQ(loaded.PlaceDistance(1, GlyphPlace{0, 1.5f, 1.3f, 0}), 4.0f);
}

TEST_F(LatinModelFile, RefusesFilesThatAreNoModel) {
    LatinModel(SmallTables()).Save(path_);
    auto size = std::filesystem::file_size(path_);
    std::filesystem::resize_file(path_, size - 4);
    EXPECT_THROW(LatinModel::Load(path_), std::runtime_error);  // cut short
    LatinModel(SmallTables()).Save(path_);
    std::ofstream(path_, std::ios::app) << "more";
    EXPECT_THROW(LatinModel::Load(path_), std::runtime_error);  // runs on
    std::ofstream(path_, std::ios::trunc) << "OVLATIN0 and then some bytes of no model";
    EXPECT_THROW(LatinModel::Load(path_), std::runtime_error);  // another mark
    LatinModelTables bad = SmallTables();
    bad.meanClass[2] = 7;
    EXPECT_THROW(LatinModel{bad}, std::runtime_error);  // a mean of no class
    bad = SmallTables();
    bad.places[0].deviation[1] = 0;
    EXPECT_THROW(LatinModel{bad}, std::runtime_error);
}

}  // namespace

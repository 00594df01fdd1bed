// The shapes of a page's Latin glyphs measured once: a glyph of the same
// pixels and size as one measured before gets its distances; any other is
// measured anew.
#include "latin/latin_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One class whose shape is the first cover cell's ink.
LatinModelTables OneClass() {
    LatinModelTables t;
    t.codes = {u'o'};
    t.places = {ClassPlace{{0, 1, 1}, {0.05f, 0.05f, 0.1f}}};
    t.dimensions = 1;
    t.centre.assign(kShapeFeatures, 0.0f);
    t.projection.assign(kShapeFeatures, 0.0f);
    t.projection[0] = 1.0f;
    t.means = {0};
    t.meanClass = {0};
    return t;
}

InkImage Drawn(const std::vector<std::string>& rows, int32_t width) {
    InkImage image = MakeInkImage(width, static_cast<int32_t>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#') image.SetInk(static_cast<int32_t>(x), static_cast<int32_t>(y));
    return image;
}

const std::vector<std::string> kGlyph = {".###..", "#...#.", "#...#.", ".####.", "....#.", "###..."};

TEST(LatinShapes, SamePixelsShareTheirDistancesAndOthersAreMeasuredAnew) {
    LatinModel model(OneClass());
    LatinShapes shapes(model);
    const std::vector<float>& first = shapes(Drawn(kGlyph, 6));
    EXPECT_EQ(first, model.ShapeDistances(MeasureShape(Drawn(kGlyph, 6))));
    EXPECT_EQ(&shapes(Drawn(kGlyph, 6)), &first);
    std::vector<std::string> dotMore = kGlyph, rowMore = kGlyph;
    dotMore[5][5] = '#';
    rowMore.push_back("......");
    struct Case {
        const char* name;
        InkImage glyph;
    };
    const Case cases[] = {
        {"a pixel more", Drawn(dotMore, 6)},
        {"a blank row more", Drawn(rowMore, 6)},
        // The same bytes: the blank last column is past the width.
        {"a column less", Drawn(kGlyph, 5)},
    };
    for (const Case& c : cases) EXPECT_NE(&shapes(c.glyph), &first) << c.name;
}

// Full, it lets go of what it holds, and measures anew what it let go.
TEST(LatinShapes, HoldsNoMoreThanItsBound) {
    LatinModel model(OneClass());
    LatinShapes shapes(model, 2);
    std::vector<std::string> dotMore = kGlyph, dotLess = kGlyph;
    dotMore[5][5] = '#';
    dotLess[0][1] = '.';
    for (int32_t round = 0; round < 2; ++round)
        for (const std::vector<std::string>& rows : {kGlyph, dotMore, dotLess}) {
            InkImage glyph = Drawn(rows, 6);
            EXPECT_EQ(shapes(glyph), model.ShapeDistances(MeasureShape(glyph)));
            EXPECT_LE(shapes.size(), 2u);
        }
}

}  // namespace

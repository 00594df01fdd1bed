#include "latin/latin_reading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

size_t ClassOf(const LatinModel& model, uint16_t code) {
    for (size_t c = 0; c < model.ClassCount(); ++c)
        if (model.Code(c) == code) return c;
    ADD_FAILURE() << "no class for " << code;
    return 0;
}

// Quoted letters of a 45-pixel em, "o" "x" "o" "x": eight quote marks,
// high above the baseline, and four small letters on it at row 36. The
// scale is fitted to the letters' baseline, not to the quote marks'
// bottoms, which are the more (a line of the Mincho book, "main"、"fsm"、"vm", read as
// II^II when the baseline was sought about the ticks).
TEST(FitLatinScale, TheBaselineIsSoughtAboutTheLettersNotTheQuoteMarks) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);
    std::vector<CellBox> inks;
    std::vector<std::vector<LatinCandidate>> shapes;
    int32_t x = 0;
    for (uint16_t letter : {u'o', u'x', u'o', u'x'}) {
        inks.push_back(CellBox{x, 4, x + 8, 17}), x += 12;
        shapes.push_back({{ClassOf(model, u'"'), 10.0f}});
        inks.push_back(CellBox{x, 16, x + 18, 36}), x += 21;
        shapes.push_back({{ClassOf(model, letter), 10.0f}});
        inks.push_back(CellBox{x, 4, x + 8, 17}), x += 30;
        shapes.push_back({{ClassOf(model, u'"'), 10.0f}});
    }
    LatinScale scale = FitLatinScale(inks, shapes, 45, model);
    EXPECT_NEAR(scale.baseline, 36, 1.5);
    EXPECT_NEAR(scale.xHeight, 20, 2);
}

}  // namespace

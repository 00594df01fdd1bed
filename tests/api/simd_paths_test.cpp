// Whole recognitions with the trained model of the build on every
// instruction-set path the processor runs: every field of every result the
// same as SSE2 gives. Skipped when the build has no trained model.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "classify/kernels.h"
#include "ovilen.h"
#include "support/glyph_image.h"
#include "support/model_files.h"

namespace {

// Strokes, boxes and specks at random places in cells of many shapes:
// inputs that send the search through many clusters and classes.
GlyphPicture RandomPicture(std::mt19937& engine) {
    // Width is 6 to 90. Height is 7 to 91, or 2 to 23 when divided by four for flat cells, so the
    // remainders below never divide by zero.
    std::uniform_int_distribution<int32_t> side(6, 90), strokes(1, 9), specks(0, 60);
    int32_t width = side(engine), height = side(engine) / (engine() % 4 == 0 ? 4 : 1) + 1;
    GlyphPicture picture(height, std::string(width, '.'));
    for (int32_t s = strokes(engine); s > 0; --s) {
        int32_t x0 = engine() % width, y0 = engine() % height, x1 = engine() % width, y1 = engine() % height;
        int32_t thickness = 1 + engine() % 4;
        for (int32_t t = 0; t <= 64; ++t) {
            // Integer steps reach both ends exactly, at t = 0 and t = 64. The points stay between
            // two positions inside the picture, so only the thickness needs clipping, at the right
            // and bottom.
            int32_t x = x0 + (x1 - x0) * t / 64, y = y0 + (y1 - y0) * t / 64;
            for (int32_t dy = 0; dy < thickness && y + dy < height; ++dy)
                for (int32_t dx = 0; dx < thickness && x + dx < width; ++dx) picture[y + dy][x + dx] = '#';
        }
    }
    for (int32_t s = specks(engine); s > 0; --s) picture[engine() % height][engine() % width] = '#';
    return picture;
}

struct Answer {
    int32_t status;
    RecogResult result;
};

// Flags follow the picture's index, so a picture gets the same flags on each path and both values
// 0 and 1 occur.
std::vector<Answer> RecognizeAll(const std::vector<GlyphPicture>& pictures, int32_t mode) {
    std::vector<Answer> answers;
    for (size_t i = 0; i < pictures.size(); ++i) {
        GlyphImage glyph = DrawGlyph(pictures[i]);
        CharImage image = glyph.Image();
        image.mode = mode;
        image.charsetFlags = static_cast<uint8_t>(i % 2);
        Answer answer;
        // Bytes that a call leaves unwritten must be equal in two runs, or the bytewise comparison
        // would report leftover memory as a difference.
        std::memset(&answer.result, 0x5A, sizeof answer.result);
        answer.status = RecogJapaneseChar(&image, &answer.result);
        answers.push_back(answer);
    }
    return answers;
}

class TrainedModelPaths : public testing::TestWithParam<int32_t> {
  protected:
    // The skips come before the load. GoogleTest still runs TearDown after a skip, so the library
    // may be freed there without having been loaded.
    void SetUp() override {
        if (!std::filesystem::exists(std::string(OVILEN_MODEL_DIR) + "/jpprint2.dat"))
            GTEST_SKIP() << "no trained model in " << OVILEN_MODEL_DIR;
        if (BestSupportedPath() == kSimdSse2) GTEST_SKIP() << "this processor has no wider path than SSE2";
        PointLibraryAt(OVILEN_MODEL_DIR);
        LibraryParams params{0, GetParam()};
        ASSERT_EQ(LoadJapaneseLibrary(&params), StatusOk);
    }
    void TearDown() override {
        LibraryParams params{0, GetParam()};
        FreeJapaneseLibrary(&params);
        // The kernel choice is global and outlives the test, so later tests get the widest path
        // back.
        SelectKernels(BestSupportedPath());
    }
};

// The seed depends on the mode, so each mode has its own repeatable pictures. The SSE2 answers are
// taken first, as the reference for the wider paths.
TEST_P(TrainedModelPaths, EveryPathAnswersAsSse2) {
    std::mt19937 engine(1600 + GetParam());
    std::vector<GlyphPicture> pictures;
    for (int32_t i = 0; i < 600; ++i) pictures.push_back(RandomPicture(engine));
    SelectKernels(kSimdSse2);
    std::vector<Answer> baseline = RecognizeAll(pictures, GetParam());
    for (SimdPath path : {kSimdAvx2, kSimdAvx512}) {
        // Relies on the SimdPath values rising with the width of the path.
        if (path > BestSupportedPath()) continue;
        // Without this check, a selection that fell back to another path could compare SSE2 with
        // itself and pass.
        ASSERT_EQ(SelectKernels(path), path);
        std::vector<Answer> answers = RecognizeAll(pictures, GetParam());
        for (size_t i = 0; i < pictures.size(); ++i) {
            ASSERT_EQ(answers[i].status, baseline[i].status) << "path " << path << " picture " << i;
            ASSERT_EQ(0, std::memcmp(&answers[i].result, &baseline[i].result, sizeof(RecogResult)))
                << "path " << path << " picture " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, TrainedModelPaths, testing::Values(ModeStandard, ModeExtended));

}  // namespace

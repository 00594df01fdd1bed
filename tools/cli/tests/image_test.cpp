/*
 * Checks the way from encoded bytes to ink: DecodeImage gives grey levels, and Binarize splits
 * them at a given threshold or at Otsu's. One drawn letter goes through each listed encoding and
 * must come back as the same picture, while malformed bytes must raise an InputError with a
 * fitting cause. The threshold tests skip decoding and use one-row images whose levels are written
 * out.
 */
#include <gtest/gtest.h>

#include <functional>

#include "binarize.h"
#include "errors.h"
#include "image_file.h"
#include "pictures.h"

namespace {

// The 11 columns are no multiple of 8, so a raw PBM row takes two bytes and ends in 5 padding
// bits. The letter is not symmetrical, so a mirrored or upside-down result would not compare
// equal.
const Picture kLetter = {
    "...........",
    "..######...",
    "..#....#...",
    "..######...",
    "..#........",
    "..#......#.",
};

// Turns ink back into a drawing, so that results compare directly with the source picture and a
// failure prints as rows of '#' and '.'.
Picture InkOf(const InkImage& image) {
    Picture picture(image.height, std::string(image.width, '.'));
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            if (image.Ink(x, y)) picture[y][x] = '#';
    return picture;
}

// Pairs a test name with a function from picture to bytes, which lets encoders with different
// level arguments share one test body.
struct Encoding {
    const char* name;
    std::function<std::vector<uint8_t>(const Picture&)> encode;
};

class EveryFormat : public ::testing::TestWithParam<Encoding> {};

// Dark grey on light grey: Otsu's threshold must separate the two levels.
TEST_P(EveryFormat, GivesTheDrawnInk) {
    GreyImage grey = DecodeImage(GetParam().encode(kLetter), "letter");
    EXPECT_EQ(grey.width, 11);
    EXPECT_EQ(grey.height, 6);
    EXPECT_EQ(InkOf(Binarize(grey, std::nullopt)), kLetter);
}

// The colour cases put ink at 90 and paper at 160, a gap of 70 against 160 in the grey cases. The
// names become part of the test names, so they must be unique and use letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, EveryFormat,
    ::testing::Values(Encoding{"P1", EncodePlainPbm}, Encoding{"P4", EncodeRawPbm},
                      Encoding{"P2", [](const Picture& p) { return EncodePgm(p, false, 255, 40, 200); }},
                      Encoding{"P5", [](const Picture& p) { return EncodePgm(p, true, 255, 40, 200); }},
                      Encoding{"P5_16bit", [](const Picture& p) { return EncodePgm(p, true, 65535, 40, 200); }},
                      Encoding{"P5_maxval15", [](const Picture& p) { return EncodePgm(p, true, 15, 40, 200); }},
                      Encoding{"P3", [](const Picture& p) { return EncodePpm(p, false, 90, 160); }},
                      Encoding{"P6", [](const Picture& p) { return EncodePpm(p, true, 90, 160); }},
                      Encoding{"PNG_grey", [](const Picture& p) { return EncodePng(p, false, 40, 200); }},
                      Encoding{"PNG_rgb", [](const Picture& p) { return EncodePng(p, true, 90, 160); }}),
    [](const ::testing::TestParamInfo<Encoding>& info) { return info.param.name; });

TEST(ImageFile, ColourBecomesLumaAndPlainPbmNeedsNoSpaces) {
    std::string ppm = "P3 2 1 255\n255 0 0  0 0 255\n";
    GreyImage grey = DecodeImage(std::vector<uint8_t>(ppm.begin(), ppm.end()), "ppm");
    // The values agree with the usual luma weights: 0.299 * 255 = 76.2 for red and 0.114 * 255 =
    // 29.07 for blue.
    EXPECT_EQ(grey.levels, (std::vector<uint8_t>{76, 29}));
    // Digits may run together and a comment may stand between rows. In PBM a 1 is ink, which
    // becomes level 0, so the row 010 gives 255, 0, 255.
    std::string pbm = "P1\n3 2\n010\n#comment\n111";
    grey = DecodeImage(std::vector<uint8_t>(pbm.begin(), pbm.end()), "pbm");
    EXPECT_TRUE(grey.bilevel);
    EXPECT_EQ(grey.levels, (std::vector<uint8_t>{255, 0, 255, 0, 0, 0}));
}

// cause is a fragment to look for in the message, so a case does not pin down the whole wording.
struct Malformed {
    const char* name;
    std::string bytes;
    const char* cause;
};

class MalformedImage : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedImage, IsAnInputErrorNamingTheCause) {
    const Malformed& m = GetParam();
    try {
        DecodeImage(std::vector<uint8_t>(m.bytes.begin(), m.bytes.end()), "x.img");
        // Reached when no exception came. Without it, bytes that decode by mistake would let the
        // test pass.
        FAIL() << "decoded";
    } catch (const InputError& error) {
        // rfind from position 0 can match at the start alone, so this demands that the message
        // begin with the name given to DecodeImage.
        EXPECT_EQ(std::string(error.what()).rfind("x.img: ", 0), 0u) << error.what();
        EXPECT_NE(std::string(error.what()).find(m.cause), std::string::npos) << error.what();
    }
}

// RawCutShort needs 2 * 2 = 4 samples and has 3. PbmCutShort has rows of 9 bits, so 2 bytes each
// and 4 in all, but 3 follow. BrokenPng states its length of 10 because its NUL bytes would
// otherwise end the string early.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedImage,
    ::testing::Values(Malformed{"Empty", "", "not a PBM, PGM, PPM or PNG"},
                      Malformed{"Text", "hello", "not a PBM, PGM, PPM or PNG"},
                      Malformed{"NoWidth", "P5\n", "ends before the width"},
                      Malformed{"ZeroWidth", "P5 0 4 255 ", "no pixels"},
                      Malformed{"Huge", "P4 65535 1 ", "too large"},
                      Malformed{"TooManyPixels", "P4 10000 10000 ", "too large"},
                      Malformed{"BadMaxValue", "P5 1 1 0 x", "maximum value"},
                      Malformed{"RawCutShort", "P5 2 2 255\nabc", "cut short"},
                      Malformed{"PbmCutShort", "P4 9 2\n\x01\x02\x03", "cut short"},
                      Malformed{"PlainCutShort", "P1 2 2 0 1 1", "cut short"},
                      Malformed{"PlainBadPixel", "P1 2 1 0 2", "not 0 or 1"},
                      Malformed{"SampleAboveMax", "P2 1 1 10 11", "exceeds the maximum"},
                      Malformed{"HeaderRunsIntoData", "P5 1 1 255x", "does not end in white space"},
                      Malformed{"BrokenPng", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "not a readable PNG"}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return info.param.name; });

// The width is taken from the vector before the move, which may leave the vector empty.
GreyImage Levels(std::vector<uint8_t> levels) {
    GreyImage image;
    image.width = static_cast<int32_t>(levels.size());
    image.height = 1;
    image.levels = std::move(levels);
    return image;
}

TEST(OtsuThreshold, SeparatesTwoLevelsAtTheDarkerOne) {
    EXPECT_EQ(OtsuThreshold(Levels({0, 0, 255, 255, 255})), 0);
    // Levels up to and including the threshold are ink. Each value from 120 to 199 would split
    // these pixels alike, and the lowest of them is expected.
    EXPECT_EQ(OtsuThreshold(Levels({120, 200, 200, 200})), 120);
}

TEST(OtsuThreshold, SplitsThreeLevelsWhereTheVarianceBetweenIsLargest) {
    // 10 x 10, 10 x 100, 1 x 110: the split after 10 leaves 100 and 110
    // together, which keeps the most variance between the classes.
    std::vector<uint8_t> levels(10, 10);
    levels.insert(levels.end(), 10, 100);
    levels.push_back(110);
    // Class sizes times the squared distance of the means: the split after 10 gives 10 * 11 *
    // (100.9 - 10)^2, about 909,000, while the split after 100 gives 20 * 1 * (110 - 55)^2 =
    // 60,500.
    EXPECT_EQ(OtsuThreshold(Levels(levels)), 10);
}

TEST(OtsuThreshold, FindsNoInkInAUniformImage) {
    // -1 lies below the lowest grey level, so no pixel reaches it and an image of one level is all
    // paper, even if that level is black.
    EXPECT_EQ(OtsuThreshold(Levels({0, 0, 0})), -1);
    InkImage ink = Binarize(Levels({90, 90}), std::nullopt);
    EXPECT_EQ(InkOf(ink), Picture{".."});
}

TEST(Binarize, GivenThresholdOverridesOtsuButNotABilevelImage) {
    GreyImage grey = Levels({10, 100, 200});
    // The threshold is inclusive: 100 makes both 10 and 100 ink, while 9 falls short of the
    // darkest pixel.
    EXPECT_EQ(InkOf(Binarize(grey, 100)), Picture{"##."});
    EXPECT_EQ(InkOf(Binarize(grey, 9)), Picture{"..."});
    grey.bilevel = true;
    grey.levels = {0, 255, 0};
    // Applied to these levels, 255 would turn all three pixels to ink. The paper pixel in the
    // middle shows that the threshold was ignored.
    EXPECT_EQ(InkOf(Binarize(grey, 255)), Picture{"#.#"});
}

}  // namespace

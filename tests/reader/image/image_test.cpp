// Image files as the command line reads them: every format and page,
// bounds and damaged files, binarisation, and the cutting of ink images.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <algorithm>
#include <vector>
#include <cmath>
#include <functional>
#include <random>

#include "image/binarize.h"
#include "image/image_pages.h"
#include "image/ink_image.h"
#include "support/pictures.h"

namespace {

const Picture kLetter = {
    "...........",
    "..######...",
    "..#....#...",
    "..######...",
    "..#........",
    "..#......#.",
};

Picture InkOf(const InkImage& image) {
    Picture picture(image.height, std::string(image.width, '.'));
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            if (image.Ink(x, y)) picture[y][x] = '#';
    return picture;
}

Picture InkOf(const OwnedPix& binary) { return InkOf(InkImageOf(binary.get())); }

OwnedPix Binarized(const OwnedPix& image, std::optional<int32_t> threshold = std::nullopt,
                   Binarization method = Binarization::otsu) {
    return Binarize(image.get(), threshold, method);
}

std::vector<OwnedPix> Pages(const std::vector<uint8_t>& bytes) {
    std::vector<OwnedPix> pages;
    DecodePages(bytes, "pages", [&](OwnedPix page) { pages.push_back(std::move(page)); });
    return pages;
}

struct Encoding {
    const char* name;
    std::function<std::vector<uint8_t>(const Picture&)> encode;
};

class EveryFormat : public ::testing::TestWithParam<Encoding> {};

// Dark grey on light grey: Otsu's threshold must separate the two levels.
TEST_P(EveryFormat, GivesTheDrawnInk) {
    std::vector<OwnedPix> pages = Pages(GetParam().encode(kLetter));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width(), 11);
    EXPECT_EQ(pages[0].height(), 6);
    EXPECT_EQ(InkOf(Binarized(pages[0])), kLetter);
}

std::function<std::vector<uint8_t>(const Picture&)> Leptonica(int depth, int format) {
    return [=](const Picture& p) { return EncodePix(PixOf(p, depth, 40, 200), format); };
}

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
                      Encoding{"PNG_rgb", [](const Picture& p) { return EncodePng(p, true, 90, 160); }},
                      Encoding{"PNG_1bit", Leptonica(1, IFF_PNG)},
                      Encoding{"TIFF_grey", Leptonica(8, IFF_TIFF_ZIP)},
                      Encoding{"TIFF_rgb", Leptonica(32, IFF_TIFF_LZW)},
                      Encoding{"TIFF_G4", Leptonica(1, IFF_TIFF_G4)},
                      Encoding{"TIFF_G3", Leptonica(1, IFF_TIFF_G3)},
                      Encoding{"JPEG_grey", Leptonica(8, IFF_JFIF_JPEG)},
                      Encoding{"JPEG_rgb", Leptonica(32, IFF_JFIF_JPEG)},
                      Encoding{"BMP_grey", Leptonica(8, IFF_BMP)},
                      Encoding{"BMP_rgb", Leptonica(32, IFF_BMP)},
                      Encoding{"WebP", Leptonica(32, IFF_WEBP)}),
    [](const ::testing::TestParamInfo<Encoding>& info) { return info.param.name; });

TEST(ImagePages, EveryPageOfATiffFileInTurn) {
    std::vector<Picture> drawn = {kLetter, Block(5, 3, 1, 1, 4, 2), Block(7, 9, 0, 0, 7, 1)};
    std::vector<uint8_t> tiff = EncodeTiffPages(drawn);
    std::vector<OwnedPix> pages = Pages(tiff);
    ASSERT_EQ(pages.size(), drawn.size());
    for (size_t k = 0; k < drawn.size(); ++k) EXPECT_EQ(InkOf(Binarized(pages[k])), drawn[k]) << k;
    EXPECT_EQ(InkOf(Binarized(DecodeImage(tiff, "first"))), drawn[0]);
}

TEST(ImagePages, CutShortTiffGivesItsWholePagesThenNamesTheBrokenOne) {
    std::vector<Picture> drawn(3, Block(300, 300, 10, 10, 290, 290));
    drawn[2] = Block(300, 300, 0, 0, 300, 300);
    std::vector<uint8_t> tiff = EncodeTiffPages(drawn);
    // Page 3, the last written, ends the file; cut into it.
    tiff.resize(tiff.size() - 40);
    size_t passed = 0;
    try {
        DecodePages(tiff, "book.tif", [&](OwnedPix) { ++passed; });
        FAIL() << "decoded";
    } catch (const ImageError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("book.tif (page 3): ", 0), 0u) << error.what();
    }
    EXPECT_EQ(passed, 2u);
}

TEST(ImagePages, PageCountIsBounded) {
    try {
        Pages(EncodeTiffPages(std::vector<Picture>(kMaxImagePages + 1, Picture{"#"})));
        FAIL() << "decoded";
    } catch (const ImageError& error) {
        EXPECT_EQ(std::string(error.what()), "pages: the TIFF file has more than 1000 pages");
    }
}

std::string Cut(const std::vector<uint8_t>& bytes, size_t keep) {
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(keep, bytes.size())));
}

const Picture kPage = Block(200, 120, 20, 20, 180, 100);

struct Malformed {
    const char* name;
    std::string bytes;
    const char* cause;
};

class MalformedImage : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedImage, IsAnErrorNamingTheFileAndTheCause) {
    const Malformed& m = GetParam();
    try {
        Pages(std::vector<uint8_t>(m.bytes.begin(), m.bytes.end()));
        FAIL() << "decoded";
    } catch (const ImageError& error) {
        EXPECT_EQ(error.file, "pages");
        EXPECT_NE(error.cause.find(m.cause), std::string::npos) << error.what();
        EXPECT_EQ(std::string(error.what()), "pages: " + error.cause);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedImage,
    ::testing::Values(
        Malformed{"Empty", "", "not a PNG, TIFF, JPEG, PNM, BMP or WebP image"},
        Malformed{"Text", "hello, this is text", "not a PNG, TIFF, JPEG, PNM, BMP or WebP image"},
        Malformed{"Gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00", "not a PNG, TIFF, JPEG, PNM, BMP or WebP image"},
        Malformed{"NoWidth", "P5\n          ", "not a readable PNM image"},
        Malformed{"ZeroWidth", "P5 0 4 255 ", "PNM"},
        Malformed{"WideSide", "P4 65535 1 \x01\x02\x03\x04\x05\x06\x07\x08", "too large (65535 x 1 pixels; at most 65534 a side)"},
        Malformed{"TooMuchBlackAndWhite", "P4 40000 40000 \x01\x02",
                  "too large (40000 x 40000 black-and-white pixels would take 2289 MiB to read; at most 2048 MiB)"},
        Malformed{"TooMuchGrey", "P5 22000 22000 255 \x01\x02", "too large (22000 x 22000 grey pixels"},
        Malformed{"TooMuchColour", "P6 15000 15000 255 \x01\x02", "too large (15000 x 15000 colour pixels"},
        Malformed{"PnmCutShort", Cut(EncodePgm(kPage, true, 255, 0, 255), 100), "not a readable PNM image"},
        Malformed{"BrokenPng", std::string("\x89PNG\r\n\x1a\n\0\0\0\0\0\0", 14), "not a readable PNG image"},
        Malformed{"PngCutShort", Cut(EncodePng(kPage, false, 0, 255), 80), "not a readable PNG image"},
        Malformed{"JpegCutShort", Cut(EncodePix(PixOf(kPage, 8, 0, 255), IFF_JFIF_JPEG), 700), "not a readable JPEG image"},
        Malformed{"BmpCutShort", Cut(EncodePix(PixOf(kPage, 8, 0, 255), IFF_BMP), 2000), "not a readable BMP image"},
        Malformed{"WebPCutShort", Cut(EncodePix(PixOf(kPage, 32, 0, 255), IFF_WEBP), 40), "not a readable WebP image"},
        Malformed{"TiffCutShort", Cut(EncodePix(PixOf(kPage, 8, 0, 255), IFF_TIFF_ZIP), 30), "not a readable TIFF image"}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return info.param.name; });

// 8200 x 8200 pixels, past the 2^26 pixels the reader once refused: black
// and white, far under the memory bound.
TEST(ImagePages, LargeBlackAndWhitePageIsDecoded) {
    std::string header = "P4 8200 8200 ";
    std::vector<uint8_t> pbm(header.begin(), header.end());
    pbm.resize(pbm.size() + size_t{8200 / 8} * 8200);
    std::vector<OwnedPix> pages = Pages(pbm);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width(), 8200);
    EXPECT_EQ(pages[0].depth(), 1);
}

TEST(ImagePages, MissingFileIsNamed) {
    try {
        ReadImage("/nonexistent/page.png");
        FAIL() << "read";
    } catch (const ImageError& error) {
        EXPECT_EQ(std::string(error.what()), "/nonexistent/page.png: cannot open: No such file or directory");
    }
}

OwnedPix Levels(std::vector<uint8_t> levels) {
    OwnedPix pix(pixCreate(static_cast<int>(levels.size()), 1, 8));
    for (size_t x = 0; x < levels.size(); ++x) pixSetPixel(pix.get(), static_cast<int>(x), 0, levels[x]);
    return pix;
}

// Any level from the darker up to below the lighter splits two levels.
TEST(OtsuThreshold, SplitsTheLevelsWhereTheVarianceBetweenIsLargest) {
    int32_t t = OtsuThreshold(Levels({0, 0, 255, 255, 255}).get());
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 255);
    EXPECT_EQ(OtsuThreshold(Levels({100, 101, 101, 101}).get()), 100);
    // 10 x 10, 10 x 100, 1 x 110: the split after 10 leaves 100 and 110
    // together, which keeps the most variance between the classes.
    std::vector<uint8_t> levels(10, 10);
    levels.insert(levels.end(), 10, 100);
    levels.push_back(110);
    t = OtsuThreshold(Levels(levels).get());
    EXPECT_GE(t, 10);
    EXPECT_LT(t, 100);
}

TEST(OtsuThreshold, FindsNoInkInAUniformImage) {
    EXPECT_EQ(OtsuThreshold(Levels({0, 0, 0}).get()), -1);
    EXPECT_EQ(InkOf(Binarized(Levels({90, 90}))), Picture{".."});
}

// Rows are counted a word of four pixels at a time: at every width, up
// past two words, a single dark pixel anywhere in the row is seen, and a
// uniform row's padding (zero, the darkest level) is not.
TEST(OtsuThreshold, CountsEveryPixelOfARowAndNoneOfItsPadding) {
    for (int32_t width = 1; width <= 17; ++width) {
        EXPECT_EQ(OtsuThreshold(Levels(std::vector<uint8_t>(width, 200)).get()), -1) << width;
        for (int32_t x = 0; width > 1 && x < width; ++x) {
            std::vector<uint8_t> levels(width, 200);
            levels[x] = 20;
            int32_t t = OtsuThreshold(Levels(levels).get());
            EXPECT_GE(t, 20) << width << " " << x;
            EXPECT_LT(t, 200) << width << " " << x;
        }
    }
}

TEST(Binarize, GivenThresholdOverridesOtsuButNotABinaryImage) {
    OwnedPix grey = Levels({10, 100, 200});
    EXPECT_EQ(InkOf(Binarized(grey, 100)), Picture{"##."});
    EXPECT_EQ(InkOf(Binarized(grey, 9)), Picture{"..."});
    EXPECT_EQ(InkOf(Binarized(grey, 255)), Picture{"###"});
    EXPECT_EQ(InkOf(Binarized(PixOf({"#.#"}, 1, 0, 0), 255)), Picture{"#.#"});
}

TEST(Binarize, TransparentPixelsArePaper) {
    OwnedPix pix(pixCreate(4, 1, 32));
    pixSetSpp(pix.get(), 4);
    // Opaque black, transparent black, opaque white, half-transparent black.
    uint32_t pixels[4] = {0x000000FF, 0x00000000, 0xFFFFFF00 | 0xFF, 0x00000080};
    for (int x = 0; x < 4; ++x) pixSetPixel(pix.get(), x, 0, pixels[x]);
    std::vector<OwnedPix> pages = Pages(EncodePix(pix, IFF_PNG));
    EXPECT_EQ(InkOf(Binarized(pages[0], 100)), Picture{"#..."});
}

// Paper lit from the left: its level falls from 250 to 90 across the page,
// and ink is a third of the paper's level wherever it stands.
OwnedPix UnevenlyLit(const Picture& picture) {
    int width = static_cast<int>(picture[0].size()), height = static_cast<int>(picture.size());
    OwnedPix pix(pixCreate(width, height, 8));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int paper = 250 - 160 * x / width;
            pixSetPixel(pix.get(), x, y, picture[y][x] == '#' ? paper / 3 : paper);
        }
    return pix;
}

// Strokes 3 pixels wide every 12 pixels, rows of them.
Picture Strokes(int width, int height) {
    Picture picture(height, std::string(width, '.'));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((y / 20) % 2 == 1 && x % 12 < 3) picture[y][x] = '#';
    return picture;
}

TEST(Binarize, AdaptiveThresholdFollowsUnevenLightWhereOtsuCannot) {
    Picture drawn = Strokes(240, 100);
    OwnedPix page = UnevenlyLit(drawn);
    EXPECT_NE(InkOf(Binarized(page)), drawn);
    EXPECT_EQ(InkOf(Binarized(page, std::nullopt, Binarization::adaptive)), drawn);
    EXPECT_TRUE(UnevenlyLit(page.get(), OtsuThreshold(page.get())));
    EXPECT_EQ(InkOf(Binarized(page, std::nullopt, Binarization::automatic)), drawn);
    // Evenly lit, both agree, and light print on white paper is no uneven
    // light: the automatic choice is Otsu's.
    OwnedPix even = PixOf(drawn, 8, 30, 240);
    EXPECT_EQ(InkOf(Binarized(even, std::nullopt, Binarization::adaptive)), drawn);
    EXPECT_EQ(InkOf(Binarized(even)), drawn);
    EXPECT_FALSE(UnevenlyLit(even.get(), OtsuThreshold(even.get())));
    OwnedPix light = PixOf(drawn, 8, 200, 255);
    EXPECT_FALSE(UnevenlyLit(light.get(), OtsuThreshold(light.get())));
}

// Ink in the blank bands of Strokes away from the strokes, and stroke
// centres missed.
struct StrokeErrors {
    int specks = 0, missed = 0;
};

StrokeErrors ErrorsOf(const Picture& strokes, const Picture& found) {
    StrokeErrors errors;
    for (size_t y = 0; y < strokes.size(); ++y)
        for (size_t x = 0; x < strokes[y].size(); ++x) {
            // Smoothing may spread a stroke's ink by a pixel.
            if ((y / 20) % 2 == 0 && y % 20 > 1 && y % 20 < 18) errors.specks += found[y][x] == '#';
            else if (x % 12 == 1) errors.missed += found[y][x] != '#';
        }
    return errors;
}

// The picture's ink (at 30 unless given) on paper at 240, with Gaussian
// grain of the given standard deviation in grey levels.
OwnedPix WithGrain(const Picture& picture, double levels, l_uint32 ink = 30) {
    OwnedPix pix = PixOf(picture, 8, ink, 240);
    std::mt19937 random(7);
    std::normal_distribution<double> grain(0.0, levels);
    for (int y = 0; y < pix.height(); ++y)
        for (int x = 0; x < pix.width(); ++x) {
            l_uint32 level = 0;
            pixGetPixel(pix.get(), x, y, &level);
            pixSetPixel(pix.get(), x, y, static_cast<l_uint32>(std::clamp(std::lround(level + grain(random)), 0l, 255l)));
        }
    return pix;
}

TEST(Binarize, GrainyPaperIsSmoothedBeforeItsThreshold) {
    Picture drawn = Strokes(240, 100);
    OwnedPix grainy = WithGrain(drawn, 45.0);
    EXPECT_TRUE(Grainy(grainy.get(), OtsuThreshold(grainy.get())));
    StrokeErrors otsu = ErrorsOf(drawn, InkOf(Binarized(grainy)));
    StrokeErrors smoothed = ErrorsOf(drawn, InkOf(Binarized(grainy, std::nullopt, Binarization::automatic)));
    EXPECT_GT(otsu.specks, 50);  // Otsu's threshold alone sets specks all over the paper
    EXPECT_LT(smoothed.specks, otsu.specks / 10);
    EXPECT_LE(smoothed.missed, otsu.missed);
    // Light grain, and none, leave the paper as it is.
    for (double levels : {0.0, 15.0}) {
        OwnedPix light = WithGrain(drawn, levels);
        EXPECT_FALSE(Grainy(light.get(), OtsuThreshold(light.get()))) << levels;
    }
    // How grainy: none, light and heavy grain in order, the heavy beyond
    // the third that makes paper grainy.
    std::vector<double> grain;
    for (double levels : {0.0, 15.0, 45.0}) {
        BinarizedPage page = BinarizePage(WithGrain(drawn, levels).get(), std::nullopt, Binarization::automatic);
        ASSERT_TRUE(page.grain && page.grainy) << levels;
        EXPECT_EQ(*page.grainy, *page.grain > 1.0 / 3.0) << levels;
        grain.push_back(*page.grain);
    }
    EXPECT_EQ(grain[0], 0.0);
    EXPECT_GT(grain[1], grain[0]);
    EXPECT_GT(grain[2], 1.0 / 3.0);
    EXPECT_FALSE(BinarizePage(WithGrain(drawn, 45.0).get(), 128, Binarization::automatic).grain);
}

// Faint print (160 on 240) on grainy paper turned by 2 degrees and
// turned back: the two interpolations average the grain below what Grainy
// takes for grain, so the copy thresholded as it looks is speckled; judged
// as BinarizePage judged the page given, it is smoothed as the page set
// straight is. Paper that is not grainy, and a page not judged, are
// thresholded as Binarize thresholds the copy.
TEST(BinarizeTurnedBack, JudgesTheGrainOnThePageGiven) {
    constexpr float kRadians = 2.0f * 3.14159265f / 180.0f;
    Picture drawn = Strokes(240, 100);
    auto turned = [&](const OwnedPix& grey, float radians) {
        return Made(pixRotate(grey.get(), radians, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
    };
    OwnedPix given = turned(WithGrain(drawn, 20.0, 160), -kRadians);
    OwnedPix back = turned(given, kRadians);
    ASSERT_TRUE(Grainy(given.get(), OtsuThreshold(given.get())));
    ASSERT_FALSE(Grainy(back.get(), OtsuThreshold(back.get())));
    StrokeErrors own = ErrorsOf(drawn, InkOf(Binarized(back, std::nullopt, Binarization::automatic)));
    BinarizedPage judgedGiven = BinarizePage(given.get(), std::nullopt, Binarization::automatic);
    ASSERT_EQ(judgedGiven.grainy, std::optional<bool>(true));
    EXPECT_EQ(InkOf(judgedGiven.ink), InkOf(Binarized(given, std::nullopt, Binarization::automatic)));
    StrokeErrors judged = ErrorsOf(
        drawn, InkOf(BinarizeTurnedBack(back.get(), judgedGiven.grainy, std::nullopt, Binarization::automatic, std::nullopt)));
    EXPECT_GT(own.specks, 10);
    EXPECT_EQ(judged.specks, 0);
    EXPECT_EQ(InkOf(BinarizeTurnedBack(back.get(), std::nullopt, std::nullopt, Binarization::automatic, std::nullopt)),
              InkOf(Binarized(back, std::nullopt, Binarization::automatic)));

    OwnedPix smoothGiven = turned(WithGrain(drawn, 10.0, 160), -kRadians);
    OwnedPix smoothBack = turned(smoothGiven, kRadians);
    std::optional<bool> smoothJudged = BinarizePage(smoothGiven.get(), std::nullopt, Binarization::automatic).grainy;
    ASSERT_EQ(smoothJudged, std::optional<bool>(false));
    EXPECT_EQ(InkOf(BinarizeTurnedBack(smoothBack.get(), smoothJudged, std::nullopt, Binarization::automatic, std::nullopt)),
              InkOf(Binarized(smoothBack, std::nullopt, Binarization::automatic)));
}

// Paper lit from the left (250 falling to 150) with grain, strokes on it,
// a light grey box holding strokes, and a flat dark patch: Sauvola's
// threshold follows the light, the box's grey is paper, and the patch is
// one solid piece of ink where the threshold alone would set half of its
// grain.
TEST(Binarize, UnevenLightKeepsTintsPaperAndFlatDarkSolid) {
    constexpr int kWidth = 480, kHeight = 300;
    OwnedPix grey(pixCreate(kWidth, kHeight, 8));
    std::mt19937 random(3);
    std::normal_distribution<double> grain(0.0, 12.0);
    auto inBox = [](int x, int y) { return x >= 200 && x < 320 && y >= 40 && y < 160; };
    auto inPatch = [](int x, int y) { return x >= 40 && x < 160 && y >= 160 && y < 280; };
    auto stroke = [](int x, int y) { return (y / 20) % 2 == 1 && x % 12 < 3; };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double paper = 250.0 - 100.0 * x / kWidth;
            double level = inPatch(x, y) ? 40.0 : inBox(x, y) ? 0.8 * paper : paper;
            if (!inPatch(x, y) && (inBox(x, y) || x >= 340 || y < 120) && stroke(x, y)) level = paper / 4;
            pixSetPixel(grey.get(), x, y, static_cast<l_uint32>(std::clamp(std::lround(level + grain(random)), 0l, 255l)));
        }
    ASSERT_TRUE(UnevenlyLit(grey.get(), OtsuThreshold(grey.get())));
    Picture ink = InkOf(Binarized(grey, std::nullopt, Binarization::automatic));
    int patch = 0, boxPaper = 0, boxPaperInk = 0, strokes = 0, strokesFound = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            bool set = ink[y][x] == '#';
            if (inPatch(x, y)) patch += set;
            bool drawn = (inBox(x, y) || x >= 340 || y < 120) && stroke(x, y) && !inPatch(x, y);
            // Stroke centres, and box paper away from strokes and edges.
            if (drawn && x % 12 == 1) ++strokes, strokesFound += set;
            if (inBox(x, y) && !drawn && x % 12 > 4 && x % 12 < 11 && x > 205 && x < 315 && y > 45 && y < 155)
                ++boxPaper, boxPaperInk += set;
        }
    EXPECT_GT(patch, 120 * 120 * 98 / 100);
    EXPECT_LT(boxPaperInk, boxPaper / 100);
    EXPECT_GT(strokesFound, strokes * 95 / 100);
}

// A page of strokes set as paragraphs, with grain: a light grey box with
// strokes on it is a tint; the strokes on white paper, a dark slab and the
// page without the box are none.
TEST(TintedAreas, FindsAShadedBoxAndNoParagraphOrSlab) {
    constexpr int kWidth = 800, kHeight = 600;
    auto page = [](bool withBox) {
        OwnedPix grey(pixCreate(kWidth, kHeight, 8));
        std::mt19937 random(5);
        std::normal_distribution<double> grain(0.0, 8.0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                bool box = withBox && x >= 100 && x < 700 && y >= 300 && y < 420;
                bool slab = x >= 100 && x < 700 && y >= 480 && y < 540;
                bool stroke = (y / 12) % 4 != 3 && x % 9 < 3 && x >= 80 && x < 720 && (y < 260 || box);
                double level = slab ? 40.0 : stroke ? 30.0 : box ? 205.0 : 245.0;
                pixSetPixel(grey.get(), x, y, static_cast<l_uint32>(std::clamp(std::lround(level + grain(random)), 0l, 255l)));
            }
        return grey;
    };
    std::vector<PixelRect> tints = TintedAreas(page(true).get(), 36);
    ASSERT_EQ(tints.size(), 1u);
    EXPECT_NEAR(tints[0].left, 100, 12);
    EXPECT_NEAR(tints[0].top, 300, 12);
    EXPECT_NEAR(tints[0].right, 700, 12);
    EXPECT_NEAR(tints[0].bottom, 420, 12);
    EXPECT_TRUE(TintedAreas(page(false).get(), 36).empty());
    EXPECT_TRUE(TintedAreas(page(true).get(), 0).empty());
}

TEST(InkImageOf, CutsAnyRectangleBitForBit) {
    std::mt19937 random(7);
    OwnedPix pix(pixCreate(77, 9, 1));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 77; ++x) pixSetPixel(pix.get(), x, y, random() % 2);
    for (PixelRect rect : {PixelRect{0, 0, 77, 9}, PixelRect{1, 2, 40, 9}, PixelRect{25, 0, 34, 3},
                           PixelRect{30, 1, 77, 8}, PixelRect{63, 4, 64, 5}, PixelRect{-5, -5, 200, 200}}) {
        InkImage ink = InkImageOf(pix.get(), rect);
        int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
        ASSERT_EQ(ink.width, std::min(rect.right, 77) - left);
        ASSERT_EQ(ink.height, std::min(rect.bottom, 9) - top);
        for (int32_t y = 0; y < ink.height; ++y)
            for (int32_t x = 0; x < ink.rowBytes * 8; ++x) {
                l_uint32 value = 0;
                if (x < ink.width) pixGetPixel(pix.get(), left + x, top + y, &value);
                ASSERT_EQ(ink.Ink(x, y), value != 0) << rect.left << "," << rect.top << " at " << x << "," << y;
            }
    }
    EXPECT_EQ(InkImageOf(pix.get(), PixelRect{80, 0, 90, 9}).width, 0);
}

}  // namespace

#include "image/binarize.h"

#include <allheaders.h>

#include <algorithm>
#include <new>
#include <numeric>
#include <optional>
#include <utility>

#include "image/ink_image.h"

namespace {

// Sauvola's threshold: the local mean m times 1 - k (1 - s / 128), s the
// local standard deviation, in a window of 2 x kHalfWindow + 1 pixels a
// side. A small k keeps the faint strokes of light print; a window of 51
// pixels spans the strokes of print up to some 100 pixels a character.
constexpr int32_t kHalfWindow = 25;
constexpr float kSauvolaFactor = 0.15f;
// Tiles of about this many pixels a side bound the working memory.
constexpr int32_t kSauvolaTile = 2048;
// Sauvola's threshold on a flat dark area (a scanner's border, a dark
// patch) falls among its grain and sets half of it: specks by the
// thousand, which read as junk. Where Sauvola's window, seen at a
// kFlatReduction-th of the size (where grain averages out), spreads
// less than kFlatSpread levels and its mean is ink by the page's Otsu
// threshold, the whole window is ink: one solid piece, which the layout
// takes for what it is. Print never spreads so little: a window holding
// a stroke spreads tens of levels.
constexpr int32_t kFlatReduction = 4;
constexpr float kFlatSpread = 10.0f;

// Paper is grainy when the spread of its levels below its commonest level
// (the level that this share of the paper is darker than, from there) is
// more than this share of the way down to the threshold: one threshold
// then sets specks of ink all over it. The grey is first smoothed by the
// mean of each pixel's 3 x 3 neighbourhood, a third of the grain left.
constexpr double kGrainRank = 0.16;
constexpr double kGrainShare = 1.0 / 3.0;

// Tints: seen at a quarter of the size, the lightest level within
// kTintWindow characters is a tint where it lies more than kTintMargin of
// the way from the paper down to the threshold and from the threshold up
// to the paper; a window that wide always holds paper between a
// paragraph's lines.
constexpr int32_t kTintReduction = 4;
constexpr double kTintWindow = 1.5;
constexpr int32_t kTintMargin = 6;  // a sixth

// The tiles whose paper is compared, this many a side of the image.
constexpr int32_t kLightingTiles = 8;
constexpr float kPaperRank = 0.9f;

Pix* Mutable(const Pix* pix) { return const_cast<Pix*>(pix); }

// The areas of grey, at its own size, whose window of half the given
// size is flat and darker than threshold; none when the image is too
// small to see them at the reduced size.
OwnedPix DarkFlats(const Pix* grey, int32_t half, int32_t threshold) {
    int32_t width = pixGetWidth(Mutable(grey)), height = pixGetHeight(Mutable(grey));
    OwnedPix flats = Made(pixCreate(width, height, 1));
    int32_t reducedHalf = half / kFlatReduction;
    if (reducedHalf < 1 || std::min(width, height) / kFlatReduction < 2 * reducedHalf + 3) return flats;
    OwnedPix half1 = Made(pixScaleAreaMap2(Mutable(grey)));
    OwnedPix reduced = Made(pixScaleAreaMap2(half1.get()));
    // Mirrored at the edges, as Sauvola's windows are: the window of a
    // border's outer edge is the border's own.
    l_int32 margin = reducedHalf + 1;
    OwnedPix mirrored = Made(pixAddMirroredBorder(reduced.get(), margin, margin, margin, margin));
    OwnedPix mean = Made(pixWindowedMean(mirrored.get(), reducedHalf, reducedHalf, 1, 1));
    OwnedPix meanSquare = Made(pixWindowedMeanSquare(mirrored.get(), reducedHalf, reducedHalf, 1));
    FPIX* spread = nullptr;
    pixWindowedVariance(mean.get(), meanSquare.get(), nullptr, &spread);
    if (!spread) throw std::bad_alloc();
    OwnedPix flat = Made(fpixThresholdToPix(spread, kFlatSpread));
    fpixDestroy(&spread);
    OwnedPix dark = Threshold(mean.get(), threshold);
    pixAnd(flat.get(), flat.get(), dark.get());
    OwnedPix expanded = Made(pixExpandReplicate(flat.get(), kFlatReduction));
    pixRasterop(flats.get(), 0, 0, width, height, PIX_SRC, expanded.get(), 0, 0);
    return flats;
}

// Sauvola's threshold, flat dark areas (by threshold, Otsu's of the page)
// made solid ink.
OwnedPix BinarizeSauvola(const Pix* grey, int32_t threshold) {
    int32_t width = pixGetWidth(Mutable(grey)), height = pixGetHeight(Mutable(grey));
    // The window must fit the image: its sides at least 2 x half + 3.
    int32_t half = std::min(kHalfWindow, (std::min(width, height) - 3) / 2);
    if (half < 2) return Threshold(grey, threshold);
    int32_t columns = (width + kSauvolaTile - 1) / kSauvolaTile, rows = (height + kSauvolaTile - 1) / kSauvolaTile;
    Pix* binary = nullptr;
    pixSauvolaBinarizeTiled(Mutable(grey), half, kSauvolaFactor, columns, rows, nullptr, &binary);
    OwnedPix ink = Made(binary);
    if (threshold >= 0) {
        OwnedPix flats = DarkFlats(grey, half, threshold);
        pixOr(ink.get(), ink.get(), flats.get());
    }
    return ink;
}

// Leptonica's histograms count into floats a pixel at a time, so on a page,
// where most pixels are paper of one level, each count waits for the one
// before. LevelHistogram counts in integers, in kTallies tallies that take
// turns along a row, and gives Leptonica's own histogram: the same counts,
// a count stopping at 2^24 as a float count does. Every pixel of a row is
// counted a word of four at a time, two words a turn: 1.9 ms for a 300-dpi
// A4 page, its grey just read, where a byte at a time in four tallies took
// 5.1; in the command, where the grey is not in the cache, a clean page's
// three histograms of every pixel take 1.5 ms less.
constexpr uint64_t kLargestFloatCount = uint64_t{1} << 24;
constexpr int32_t kTallies = 8;
constexpr int32_t kPixelsPerWord = 4;

using Tallies = uint32_t[kTallies][256];

// Every step-th pixel of line from left to right.
void CountSteps(const l_uint32* line, int32_t left, int32_t right, int32_t step, Tallies& tallies) {
    int32_t x = left;
    for (; x + (kTallies - 1) * step < right; x += kTallies * step)
        for (int32_t t = 0; t < kTallies; ++t) ++tallies[t][GET_DATA_BYTE(line, x + t * step)];
    for (; x < right; x += step) ++tallies[0][GET_DATA_BYTE(line, x)];
}

// Every pixel of line from left to right: the whole words between a
// word's pixels at a time, in any order, as a histogram may.
void CountAll(const l_uint32* line, int32_t left, int32_t right, Tallies& tallies) {
    int32_t first = std::min(right, (left + kPixelsPerWord - 1) / kPixelsPerWord * kPixelsPerWord);
    CountSteps(line, left, first, 1, tallies);
    int32_t word = first / kPixelsPerWord, end = right / kPixelsPerWord;
    for (; word + 1 < end; word += 2) {
        uint32_t a = line[word], b = line[word + 1];
        ++tallies[0][a >> 24], ++tallies[1][(a >> 16) & 0xFF], ++tallies[2][(a >> 8) & 0xFF], ++tallies[3][a & 0xFF];
        ++tallies[4][b >> 24], ++tallies[5][(b >> 16) & 0xFF], ++tallies[6][(b >> 8) & 0xFF], ++tallies[7][b & 0xFF];
    }
    CountSteps(line, std::max(first, word * kPixelsPerWord), right, 1, tallies);
}

// The histogram of the 8-bpp levels of every step-th pixel of every
// step-th row of rect, from its top left corner on.
NUMA* LevelHistogram(const Pix* grey, const PixelRect& rect, int32_t step) {
    Tallies tallies = {};
    const l_uint32* data = pixGetData(Mutable(grey));
    int32_t wordsPerLine = pixGetWpl(Mutable(grey));
    for (int32_t y = rect.top; y < rect.bottom; y += step) {
        const l_uint32* line = data + static_cast<size_t>(wordsPerLine) * y;
        if (step == 1) CountAll(line, rect.left, rect.right, tallies);
        else CountSteps(line, rect.left, rect.right, step, tallies);
    }
    NUMA* histogram = numaCreate(256);
    for (int32_t level = 0; level < 256; ++level) {
        uint64_t count = 0;
        for (int32_t t = 0; t < kTallies; ++t) count += tallies[t][level];
        numaAddNumber(histogram, static_cast<l_float32>(std::min(count, kLargestFloatCount)));
    }
    return histogram;
}

PixelRect WholeOf(const Pix* grey) { return PixelRect{0, 0, pixGetWidth(Mutable(grey)), pixGetHeight(Mutable(grey))}; }

// The level brighter than nine tenths of the grey of rect, sampled every
// step pixels of every step rows: the paper's level needs no more. It is
// Leptonica's rank value of that part of the image at that sampling.
int32_t PaperLevel(const Pix* grey, const PixelRect& rect, int32_t step) {
    NUMA* histogram = LevelHistogram(grey, rect, step);
    l_float32 level = 255.0f;
    numaHistogramGetValFromRank(histogram, kPaperRank, &level);
    numaDestroy(&histogram);
    return lept_roundftoi(level);
}

// The mean of each pixel's 3 x 3 neighbourhood; an image too thin for it
// as it is.
OwnedPix Smoothed(const Pix* grey) {
    if (pixGetWidth(Mutable(grey)) < 3 || pixGetHeight(Mutable(grey)) < 3) return Made(pixCopy(nullptr, Mutable(grey)));
    return Made(pixBlockconv(Mutable(grey), 1, 1));
}

// Otsu's threshold of the levels counted in histogram.
int32_t OtsuOf(NUMA* histogram) {
    int32_t levels = 0;
    for (int32_t level = 0; level < 256; ++level) {
        float count = 0;
        numaGetFValue(histogram, level, &count);
        levels += count > 0;
    }
    int32_t split = -1;
    if (levels > 1) numaSplitDistribution(histogram, 0.0f, &split, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Leptonica's split is the first level of the paper.
    return split < 0 ? -1 : split - 1;
}

// How far the darker kGrainRank of the paper (the levels above threshold)
// reaches below its commonest level, and how far that level lies above
// threshold; none when threshold leaves no paper to judge.
std::optional<std::pair<int32_t, int32_t>> GrainSpreadOf(NUMA* histogram, int32_t threshold) {
    if (threshold < 0 || threshold >= 255) return std::nullopt;
    double counts[256] = {};
    for (int32_t level = 0; level < 256; ++level) {
        l_float32 count = 0;
        numaGetFValue(histogram, level, &count);
        counts[level] = count;
    }
    int32_t commonest = static_cast<int32_t>(std::max_element(counts + threshold + 1, counts + 256) - counts);
    double paper = std::accumulate(counts + threshold + 1, counts + 256, 0.0), below = 0.0;
    int32_t low = threshold + 1;
    for (; low < commonest; ++low) {
        below += counts[low];
        if (below >= kGrainRank * paper) break;
    }
    return std::pair<int32_t, int32_t>{commonest - low, commonest - threshold};
}

// Whether the paper is grainy, and its spread as a share of the way from
// its commonest level to threshold (0 with no paper to judge).
struct PaperGrain {
    bool grainy;
    double share;
};

PaperGrain PaperGrainOf(NUMA* histogram, int32_t threshold) {
    std::optional<std::pair<int32_t, int32_t>> spread = GrainSpreadOf(histogram, threshold);
    if (!spread) return {false, 0.0};
    return {spread->first > kGrainShare * spread->second, static_cast<double>(spread->first) / spread->second};
}

// The histogram of every level of grey, held while in use.
class GreyHistogram {
public:
    explicit GreyHistogram(const Pix* grey) : histogram_(LevelHistogram(grey, WholeOf(grey), 1)) {}
    ~GreyHistogram() { numaDestroy(&histogram_); }
    GreyHistogram(const GreyHistogram&) = delete;
    GreyHistogram& operator=(const GreyHistogram&) = delete;
    NUMA* get() const { return histogram_; }

private:
    NUMA* histogram_;
};

}  // namespace

OwnedPix GreyOf(const Pix* image) {
    Pix* pix = Mutable(image);
    OwnedPix opaque;
    if (pixGetDepth(pix) == 32 && pixGetSpp(pix) == 4) {
        opaque = Made(pixAlphaBlendUniform(pix, 0xFFFFFF00));
        pix = opaque.get();
    }
    return Made(pixConvertTo8(pix, 0));
}

int32_t OtsuThreshold(const Pix* grey) { return OtsuOf(GreyHistogram(grey).get()); }

bool Grainy(const Pix* grey, int32_t threshold) { return PaperGrainOf(GreyHistogram(grey).get(), threshold).grainy; }

bool UnevenlyLit(const Pix* grey, int32_t threshold) {
    if (threshold < 0) return false;
    int32_t width = pixGetWidth(Mutable(grey)), height = pixGetHeight(Mutable(grey));
    int32_t gap = PaperLevel(grey, WholeOf(grey), 2) - threshold;
    int32_t columns = std::min(kLightingTiles, width), rows = std::min(kLightingTiles, height);
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column) {
            PixelRect tile{width * column / columns, height * row / rows, width * (column + 1) / columns,
                           height * (row + 1) / rows};
            if (2 * (PaperLevel(grey, tile, 4) - threshold) < gap) return true;
        }
    return false;
}

OwnedPix Threshold(const Pix* grey, int32_t threshold) {
    // Leptonica's ink is below its threshold.
    return Made(pixThresholdToBinary(Mutable(grey), threshold + 1));
}

namespace {

// The image as grey: itself where it is 8-bit grey without a colour map
// (a page's copy costs as much as thresholding it), else converted into
// converted.
const Pix* GreyView(const Pix* image, OwnedPix& converted) {
    if (pixGetDepth(Mutable(image)) == 8 && !pixGetColormap(Mutable(image))) return image;
    converted = GreyOf(image);
    return converted.get();
}

}  // namespace

std::vector<PixelRect> TintedAreas(const Pix* image, int32_t characterSize) {
    std::vector<PixelRect> areas;
    if (characterSize <= 0 || pixGetDepth(Mutable(image)) == 1) return areas;
    l_int32 window = std::max<l_int32>(3, static_cast<l_int32>(kTintWindow * characterSize / kTintReduction)) | 1;
    int32_t width = pixGetWidth(Mutable(image)), height = pixGetHeight(Mutable(image));
    if (std::min(width, height) / kTintReduction < 2 * window) return areas;
    // The levels are judged at half the size, where a quarter of the
    // pixels tells the paper and the threshold as well; at a quarter, print
    // blends into grey and a large tint draws Otsu's threshold above it.
    OwnedPix converted;
    const Pix* grey = GreyView(image, converted);
    OwnedPix half = Made(pixScaleAreaMap2(Mutable(grey)));
    OwnedPix reduced = Made(pixScaleAreaMap2(half.get()));
    int32_t threshold = OtsuThreshold(half.get());
    if (threshold < 0 || UnevenlyLit(half.get(), threshold)) return areas;
    int32_t paper = PaperLevel(half.get(), WholeOf(half.get()), 1), margin = (paper - threshold) / kTintMargin;
    OwnedPix lightest = Made(pixDilateGray(reduced.get(), window, window));
    OwnedPix tinted = Threshold(lightest.get(), paper - margin - 1);
    OwnedPix dark = Threshold(lightest.get(), threshold + margin);
    pixSubtract(tinted.get(), tinted.get(), dark.get());
    OwnedPix large = Made(pixOpenBrick(nullptr, tinted.get(), window, window));
    BOXA* boxes = pixConnCompBB(large.get(), 8);
    // The lightest level reaches the paper round a tint half a window in.
    int32_t grow = window / 2;
    for (l_int32 i = 0; boxes && i < boxaGetCount(boxes); ++i) {
        l_int32 x, y, w, h;
        if (boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h) != 0) continue;
        areas.push_back(PixelRect{std::max(0, (x - grow) * kTintReduction), std::max(0, (y - grow) * kTintReduction),
                                  std::min(width, (x + w + grow) * kTintReduction),
                                  std::min(height, (y + h + grow) * kTintReduction)});
    }
    boxaDestroy(&boxes);
    return areas;
}

namespace {

bool IsBinary(const Pix* image) { return pixGetDepth(Mutable(image)) == 1 && pixGetColormap(Mutable(image)) == nullptr; }

// The grey of image thresholded by method; grainy, when given, tells
// whether its paper is grainy in place of its own levels, and unsharpened
// is Otsu's threshold of the image before an unsharp mask, if it had one.
//
// The mask steepens the edges of print and parts ink from paper, and Otsu's
// threshold of the sharpened image falls toward the ink, past the hairlines
// the mask brought back: a page of a brush face's hairlines turned by 1
// degree fell from 175 to 147 (the page set straight: 152), its hairlines
// at 160 to 175 lost. Smooth paper is thresholded at the higher of the two.
// Lines read one by one against the same text set straight, 16 pages each,
// turns of 1, 2, 3 and 5 degrees, horizontal and vertical, summed, with the
// threshold of the sharpened image / halfway up / the higher: IPAex Mincho,
// Hanazono Mincho A, Kouzan Brush Sousyo and Gyosho, M+ 1 Thin and Noto
// Sans CJK Thin at a 32-pixel em lost -16.0 / -24.4 / -23.3 points clean,
// 93.9 / 86.5 / 84.0 with grain of 30 levels put on after the turn and
// 224.8 / 222.5 / 220.8 blurred and grainy; the first four at a 24-pixel em
// 22.4 / 3.1 / 0.0 clean. Kouzan Brush Gyosho set across, its strokes bold,
// loses more the higher the threshold (12.0 / 12.8 / 16.2 clean at a
// 32-pixel em); Sousyo, its strokes thin, less (1.1 / -7.4 / -11.1).
BinarizedPage BinarizeGrey(const Pix* image, std::optional<int32_t> threshold, Binarization method,
                           std::optional<bool> grainy, std::optional<int32_t> unsharpened) {
    OwnedPix converted;
    const Pix* grey = GreyView(image, converted);
    if (threshold) return {Threshold(grey, *threshold), std::nullopt, std::nullopt};
    if (method == Binarization::adaptive) return {BinarizeSauvola(grey, OtsuThreshold(grey)), std::nullopt, std::nullopt};
    int32_t otsu = -1;
    std::optional<double> grain;
    {
        GreyHistogram levels(grey);
        otsu = OtsuOf(levels.get());
        if (method == Binarization::automatic) {
            if (!grainy) {
                PaperGrain paper = PaperGrainOf(levels.get(), otsu);
                grainy = paper.grainy;
                grain = paper.share;
            }
            if (*grainy) {
                converted = Smoothed(grey);
                grey = converted.get();
                otsu = OtsuThreshold(grey);
            } else if (unsharpened && otsu >= 0) {
                otsu = std::max(otsu, *unsharpened);
            }
        }
    }
    if (method == Binarization::automatic && UnevenlyLit(grey, otsu)) return {BinarizeSauvola(grey, otsu), grainy, grain};
    return {Threshold(grey, otsu), grainy, grain};
}

}  // namespace

BinarizedPage BinarizePage(const Pix* image, std::optional<int32_t> threshold, Binarization method) {
    if (IsBinary(image)) return {Made(pixCopy(nullptr, Mutable(image))), std::nullopt, std::nullopt};
    return BinarizeGrey(image, threshold, method, std::nullopt, std::nullopt);
}

OwnedPix Binarize(const Pix* image, std::optional<int32_t> threshold, Binarization method) {
    return BinarizePage(image, threshold, method).ink;
}

OwnedPix BinarizeTurnedBack(const Pix* turnedBack, std::optional<bool> givenGrainy, std::optional<int32_t> threshold,
                            Binarization method, std::optional<int32_t> unsharpened) {
    if (IsBinary(turnedBack)) return Made(pixCopy(nullptr, Mutable(turnedBack)));
    return BinarizeGrey(turnedBack, threshold, method, givenGrainy, unsharpened).ink;
}

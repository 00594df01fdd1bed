// Normalisation and directional features of one character in a 64 x 64
// cell, as the driver runs them (target: under 5 us on one core), the whole
// measuring path of the driver from the caller's rows, and each stage on
// its own. Argument: one edge pixel in that many flipped (0: a clean cell).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "api/recognize.h"
#include "features/direction_features.h"
#include "model/model_store.h"
#include "normalize/ink_box.h"
#include "normalize/size_normalize.h"
#include "normalize/smoothing.h"
#include "support/glyph_image.h"

namespace {

// A frame with three bars and a stroke inside, drawn at 32 x 32 and doubled:
// the ink of a dense kanji.
const GlyphPicture kGlyph = {
    "................................",
    "..############################..",
    "..############################..",
    "..##........................##..",
    "..##........................##..",
    "..##...##################...##..",
    "..##...##################...##..",
    "..##...........##...........##..",
    "..##...........##...........##..",
    "..##...........##...........##..",
    "..##.....##############.....##..",
    "..##.....##############.....##..",
    "..##...........##...........##..",
    "..##...........##...##......##..",
    "..##...........##....##.....##..",
    "..##...........##.....##....##..",
    "..##...........##...........##..",
    "..##...##################...##..",
    "..##...##################...##..",
    "..##........................##..",
    "..##........................##..",
    "..##........................##..",
    "..############################..",
    "..############################..",
    "..##........................##..",
    "..##........................##..",
    "..##........................##..",
    "..##........................##..",
    "..##........................##..",
    "..############################..",
    "..############################..",
    "................................",
};

// The doubled glyph with scan noise: one edge pixel in oneIn flipped (none
// for 0), so the smoothing filter has notches and spurs to mend.
GlyphPicture NoisyPicture(int64_t oneIn) {
    GlyphPicture picture = ScalePicture(kGlyph, 2);
    std::mt19937 random(2024);
    GlyphPicture noisy = picture;
    for (size_t y = 1; y + 1 < picture.size(); ++y)
        for (size_t x = 1; x + 1 < picture[y].size(); ++x) {
            const bool edge = picture[y][x] != picture[y][x + 1] || picture[y][x] != picture[y + 1][x];
            if (edge && oneIn > 0 && random() % oneIn == 0) noisy[y][x] = picture[y][x] == '#' ? '.' : '#';
        }
    return noisy;
}

WorkBitmap NoisyCell(int64_t oneIn) { return MakeWorkBitmap(NoisyPicture(oneIn)); }

const InkBox kCellBox{0, 0, 63, 63};

void NormalizeAndMeasure(benchmark::State& state) {
    const WorkBitmap cell = NoisyCell(state.range(0));
    std::vector<uint8_t> bitmap(cell.bytes.size());
    uint8_t packed[kPackedNormBytes];
    float features[kFeatureCount];
    for (auto _ : state) {
        std::memcpy(bitmap.data(), cell.bytes.data(), bitmap.size());
        modelStore.aspectClass = NormalizeCharacter(bitmap.data(), cell.Size(), kCellBox, packed, kPackedNormBytes);
        UnpackNormImage(packed, modelStore.unpackedImage);
        ExtractDirectionFeatures(modelStore.unpackedImage, features);
        benchmark::DoNotOptimize(features);
    }
}
BENCHMARK(NormalizeAndMeasure)->Arg(0)->Arg(6);

// From the caller's rows: the work bitmap allocated and packed, then
// normalisation, unpacking and features.
void MeasureWholeCharacter(benchmark::State& state) {
    GlyphImage glyph = DrawGlyph(NoisyPicture(state.range(0)));
    const CharImage image = glyph.Image();
    float features[kFeatureCount];
    for (auto _ : state) {
        benchmark::DoNotOptimize(MeasureCharacter(image, features));
        benchmark::DoNotOptimize(features);
    }
}
BENCHMARK(MeasureWholeCharacter)->Arg(0)->Arg(6);

void FindInkBoxOnly(benchmark::State& state) {
    const WorkBitmap cell = NoisyCell(6);
    InkBox shrunk;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindInkBox(cell.bytes.data(), cell.Size(), kCellBox, &shrunk));
        benchmark::DoNotOptimize(shrunk);
    }
}
BENCHMARK(FindInkBoxOnly);

void SmoothOnly(benchmark::State& state) {
    const WorkBitmap cell = NoisyCell(state.range(0));
    std::vector<uint8_t> bitmap(cell.bytes.size());
    for (auto _ : state) {
        std::memcpy(bitmap.data(), cell.bytes.data(), bitmap.size());
        SmoothCharacter(bitmap.data(), cell.Size(), kCellBox);
        benchmark::DoNotOptimize(bitmap.data());
    }
}
BENCHMARK(SmoothOnly)->Arg(0)->Arg(6);

void NormalizeOnly(benchmark::State& state) {
    const WorkBitmap cell = NoisyCell(state.range(0));
    std::vector<uint8_t> bitmap(cell.bytes.size());
    uint8_t packed[kPackedNormBytes];
    for (auto _ : state) {
        std::memcpy(bitmap.data(), cell.bytes.data(), bitmap.size());
        benchmark::DoNotOptimize(NormalizeCharacter(bitmap.data(), cell.Size(), kCellBox, packed, kPackedNormBytes));
    }
}
BENCHMARK(NormalizeOnly)->Arg(0)->Arg(6);

void FeaturesOnly(benchmark::State& state) {
    NormalizedGlyph glyph = NormalizeGlyph(ScalePicture(kGlyph, 2));
    float features[kFeatureCount];
    for (auto _ : state) {
        ExtractDirectionFeatures(glyph.unpacked.data(), features);
        benchmark::DoNotOptimize(features);
    }
}
BENCHMARK(FeaturesOnly);

}  // namespace

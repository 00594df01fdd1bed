// One whole RecogJapaneseChar call on a full-size model (3259 classes) with
// random but plausible tables: class means spread around 200 cluster
// centres, eigenvectors of unit length (scaled by 128), variance bytes
// over the whole range. The drawn character is placed on a class of its
// own so that the search finds it as a real one would.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "classify/fine.h"
#include "classify/projection.h"
#include "model/model_store.h"
#include "ovilen.h"
#include "support/glyph_image.h"
#include "support/model_files.h"

namespace {

constexpr int32_t kGlyphClass = 1234;

const GlyphPicture kTree = ScalePicture({
    ".......##.......",
    ".......##.......",
    ".......##.......",
    "################",
    "################",
    "......####......",
    ".....######.....",
    "....##.##.##....",
    "...##..##..##...",
    "..##...##...##..",
    ".##....##....##.",
    "##.....##.....##",
    ".......##.......",
    ".......##.......",
    ".......##.......",
    ".......##.......",
}, 3);

int16_t Clamp(double value) { return static_cast<int16_t>(std::clamp(std::lround(value), -30000L, 30000L)); }

TestModel PlausibleModel(float coarseRatio, float secondRatio, float finalRatio) {
    std::mt19937 engine(2024);
    std::normal_distribution<double> normal(0.0, 1.0);
    TestModel m = MakeTestModel();
    for (float& w : m.projectionMatrix) w = static_cast<float>(0.5 * normal(engine));
    for (int32_t i = 0; i < 200 * 20; ++i) m.clusterCentres[i] = Clamp(1500.0 * normal(engine));
    for (int32_t c = 0; c < 3259; ++c) {
        const int16_t* centre = m.clusterCentres.data() + 20 * (c % 200);
        for (int32_t k = 0; k < 96; ++k)
            m.Mean(c)[k] = Clamp(k < 20 ? centre[k] + 400.0 * normal(engine) : 1500.0 * normal(engine));
    }
    for (int32_t i = 0; i < m.eigenModelCount; ++i) {
        for (int32_t v = 0; v < 20; ++v) {
            int8_t* vector = m.eigenVectors.data() + 96 * (20 * i + v);
            double length = 0.0;
            for (int32_t k = 0; k < 96; ++k) {
                vector[k] = static_cast<int8_t>(std::clamp(std::lround(13.0 * normal(engine)), -127L, 127L));
                length += double(vector[k]) * vector[k];
            }
            m.eigenWeights[21 * i + v] =
                static_cast<float>(16384.0 / length * (0.3 + 0.6 * std::fabs(normal(engine)) / 3.0));
        }
        m.eigenWeights[21 * i + 20] = static_cast<float>(20.0 + 5.0 * normal(engine));
    }
    m.commonVariance = 1.0e5f;
    std::uniform_int_distribution<int32_t> variance(1, 255);
    for (int32_t c = 0; c < m.diagonalClassCount; ++c) {
        for (int32_t k = 0; k < 96; ++k) m.DiagonalRecord(c)[k] = static_cast<uint8_t>(variance(engine));
        m.SetDiagonalConstant(c, static_cast<float>(20.0 + 5.0 * normal(engine)));
    }
    m.coarseRatios.assign(3259, coarseRatio);
    m.secondRatios.assign(3259, secondRatio);
    m.finalRatios.assign(3259, finalRatio);
    return m;
}

void Load(const TestModel& m) {
    std::string directory;
    if (LoadTestModel(m, ModeStandard, &directory) != StatusOk) std::abort();
    std::filesystem::remove_all(directory);
}

void Free() {
    LibraryParams params{0, ModeStandard};
    FreeJapaneseLibrary(&params);
}

// Loads the model with the glyph's reduced vector, moved by a within-class
// spread, as the mean of its class and the centre of that class's cluster.
void LoadWithGlyph(TestModel& m, const NormalizedGlyph& glyph) {
    Load(m);
    float x[96];
    ProjectFeatures(glyph.features.data(), x);
    Free();
    std::mt19937 engine(99);
    std::normal_distribution<double> spread(0.0, 300.0);
    for (int32_t k = 0; k < 96; ++k) m.Mean(kGlyphClass)[k] = Clamp(x[k] + spread(engine));
    for (int32_t k = 0; k < 20; ++k) m.clusterCentres[20 * (kGlyphClass % 200) + k] = Clamp(x[k] + spread(engine));
    Load(m);
}

void ReportList(benchmark::State& state) {
    state.counters["keptCount"] = modelStore.keptCount;
    state.counters["topOneOnly"] = modelStore.topOneOnly;
}

void BM_RecognizeCharacter(benchmark::State& state, float coarseRatio, float secondRatio, float finalRatio) {
    TestModel m = PlausibleModel(coarseRatio, secondRatio, finalRatio);
    LoadWithGlyph(m, NormalizeGlyph(kTree));
    GlyphImage glyph = DrawGlyph(kTree);
    CharImage image = glyph.Image();
    RecogResult result{};
    for (auto _ : state) {
        int32_t status = RecogJapaneseChar(&image, &result);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(result);
    }
    ReportList(state);
    state.counters["firstIsGlyph"] = result.codes[0] == m.classCodes[kGlyphClass];
    Free();
}

// Classification alone (projection to voiced-pair check) on the glyph's features.
void BM_ClassifyCharacter(benchmark::State& state, float coarseRatio, float secondRatio, float finalRatio) {
    TestModel m = PlausibleModel(coarseRatio, secondRatio, finalRatio);
    NormalizedGlyph normalized = NormalizeGlyph(kTree);
    LoadWithGlyph(m, normalized);
    modelStore.aspectClass = 0;
    modelStore.charsetFlags = 0;
    for (auto _ : state) {
        ClassifyCharacter(normalized.features.data());
        benchmark::ClobberMemory();
    }
    ReportList(state);
    Free();
}

// Ratios of a fitted model, and every threshold open (300 full distances,
// 20 discriminants: the most work classification can do).
BENCHMARK_CAPTURE(BM_RecognizeCharacter, fitted_ratios, 1.5f, 1.3f, 0.7f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RecognizeCharacter, thresholds_open, 1e9f, 1e9f, 0.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ClassifyCharacter, fitted_ratios, 1.5f, 1.3f, 0.7f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ClassifyCharacter, thresholds_open, 1e9f, 1e9f, 0.0f)->Unit(benchmark::kMicrosecond);

}  // namespace

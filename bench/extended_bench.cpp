// Cost of the extended-model pass for one character on a full-size model
// (3394 extended classes), with a main answer that lets a few extended
// classes into the merge.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "classify/extended_model.h"
#include "model/model_store.h"
#include "support/model_files.h"

namespace {

// Means spread like a fitted reduced space (a few thousand units), and a
// character near one of the extended classes.
bool LoadExtendedModel() {
    std::mt19937 random(20261222);
    std::normal_distribution<double> spread(0.0, 3000.0), noise(0.0, 1000.0);
    TestModel model = MakeTestModel();
    for (int16_t& value : model.extClassMeans) value = static_cast<int16_t>(std::clamp(spread(random), -30000.0, 30000.0));
    std::string directory;
    if (LoadTestModel(model, ModeExtended, &directory) != StatusOk) return false;
    std::filesystem::remove_all(directory);

    const int16_t* near = model.extClassMeans.data() + kDimensionCount * 1234;
    std::vector<double> distances;
    for (int32_t j = 0; j < kDimensionCount; ++j) modelStore.reducedVector[j] = static_cast<float>(near[j] + noise(random));
    for (int32_t c = 0; c < kExtClassCount; ++c) {
        double sum = 0;
        for (int32_t j = 0; j < kDimensionCount; ++j) {
            double d = modelStore.reducedVector[j] - model.extClassMeans[kDimensionCount * c + j];
            sum += d * d;
        }
        distances.push_back(sum);
    }
    std::sort(distances.begin(), distances.end());
    // Main candidates far enough behind the nearest extended class for it to
    // lead the merged answer.
    for (int32_t i = 0; i < 10; ++i) {
        float raw = static_cast<float>(distances[0] * (1.5 + 0.05 * i));
        modelStore.candidateList[i] = Candidate{static_cast<uint16_t>(0x4E00 + i), raw, 10.0f + 5.0f * i};
    }
    modelStore.candidateList[10].id = kEndMark;
    return true;
}

void BM_ExtendedPass(benchmark::State& state) {
    if (!LoadExtendedModel()) {
        state.SkipWithError("cannot load the model");
        return;
    }
    RecogResult result{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(MatchExtendedModel(&result));
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string("answer starts with ") + (result.codes[0] >= 0x6000 ? "an extended class" : "a main class"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExtendedPass)->Unit(benchmark::kMicrosecond);

}  // namespace

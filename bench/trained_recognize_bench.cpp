// Whole RecogJapaneseChar calls with the trained model of the build, on
// every instruction-set path this processor runs, side by side: characters
// of the evaluation fonts, clean and noisy, at two sizes. BM_TrainedPaths
// alternates the paths in rounds and reports the median time per character
// of each and the ratios to SSE2 (no model in the build: skipped).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classes/class_table.h"
#include "classify/kernels.h"
#include "ovilen.h"
#include "render/render.h"
#include "support/model_files.h"

namespace {

constexpr const char* kFonts[] = {
    "/usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf",
    "/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf",
};
constexpr size_t kClassStride = 7;  // every seventh upright class of the main inventory
constexpr int32_t kRounds = 15;

struct Characters {
    std::vector<Cell> cells;
    std::vector<std::unique_ptr<CharImageView>> views;
};

Characters Render() {
    Characters out;
    ClassTable table = LoadClassTable(OVILEN_CLASSES_TSV);
    for (const char* path : kFonts) {
        if (!std::filesystem::exists(path)) continue;
        Font font(path);
        for (size_t i = 0; i < table.main.size(); i += kClassStride) {
            const ClassEntry& entry = table.main[i];
            if (entry.rotated || entry.direction == Direction::Vertical) continue;
            for (int32_t variant = 0; variant < 2; ++variant) {
                RenderOptions options;
                options.pixelSize = variant == 0 ? 32 : 48;
                options.noise = variant == 0 ? 0.0f : 0.25f;
                options.seed = i;
                if (std::optional<Cell> cell = RenderCharacter(font, entry.code, options))
                    out.cells.push_back(std::move(*cell));
            }
        }
    }
    for (const Cell& cell : out.cells) out.views.push_back(std::make_unique<CharImageView>(cell, 0));
    return out;
}

// Loads the trained model; false when the build has none.
bool LoadTrainedModel() {
    if (!std::filesystem::exists(std::string(OVILEN_MODEL_DIR) + "/jpprint.dat")) return false;
    PointLibraryAt(OVILEN_MODEL_DIR);
    LibraryParams params{0, ModeStandard};
    return LoadJapaneseLibrary(&params) == StatusOk;
}

void FreeModel() {
    LibraryParams params{0, ModeStandard};
    FreeJapaneseLibrary(&params);
}

// Microseconds per character of one pass over every character.
double PassMicroseconds(const Characters& characters) {
    RecogResult result{};
    auto start = std::chrono::steady_clock::now();
    for (const auto& view : characters.views) {
        RecogJapaneseChar(&view->image, &result);
        benchmark::DoNotOptimize(result);
    }
    std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / static_cast<double>(characters.views.size());
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_TrainedPaths(benchmark::State& state) {
    if (!LoadTrainedModel()) return state.SkipWithError("no trained model in the build (cmake --build build --target model)");
    Characters characters = Render();
    if (characters.views.empty()) {
        FreeModel();
        return state.SkipWithError("the evaluation fonts are not installed");
    }
    const char* names[] = {"sse2", "avx2", "avx512"};
    SimdPath best = BestSupportedPath();
    std::vector<std::vector<double>> times(best + 1);
    for (auto _ : state) {
        for (int32_t round = 0; round < kRounds; ++round) {
            for (int32_t path = kSimdSse2; path <= best; ++path) {
                SelectKernels(static_cast<SimdPath>(path));
                times[path].push_back(PassMicroseconds(characters));
            }
        }
    }
    SelectKernels(best);
    FreeModel();
    double baseline = Median(times[kSimdSse2]);
    for (int32_t path = kSimdSse2; path <= best; ++path) {
        double median = Median(times[path]);
        state.counters[std::string(names[path]) + "_us"] = median;
        if (path != kSimdSse2) state.counters[std::string(names[path]) + "_speedup"] = baseline / median;
    }
    state.counters["characters"] = static_cast<double>(characters.views.size());
}

BENCHMARK(BM_TrainedPaths)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The classification kernels of each instruction set this processor runs,
// side by side on the same random inputs: the distances of one 64-row call
// over all 96 dimensions, the projection of the features, the eigen
// projections of one class and of two to four side by side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "classify/kernels.h"

namespace {

// Random inputs that the benchmarks of this file share. The fixed seed gives each instruction set
// the same numbers, so their times can be compared. A copy's rows still point into the means of
// the object it was copied from, which must therefore outlive the copy; the static object in
// Inputs() does.
struct KernelInputs {
    std::vector<float> x, features, matrix;
    std::vector<int32_t> terms;  // every feature, as a model with an infinite weight takes them
    std::vector<int16_t> means;
    std::vector<int8_t> vectors;
    std::vector<const int16_t*> rows;
    std::vector<float> out = std::vector<float>(96);
    KernelInputs() {
        std::mt19937 engine(7);
        std::normal_distribution<float> normal(0.0f, 1000.0f);
        std::uniform_int_distribution<int32_t> shorts(-3000, 3000), bytes(-127, 127);
        for (int32_t i = 0; i < 96; ++i) x.push_back(normal(engine));
        for (int32_t i = 0; i < 256; ++i) features.push_back(normal(engine));
        for (int32_t i = 0; i < 96 * 256; ++i) matrix.push_back(normal(engine) / 1000.0f);
        for (int32_t i = 0; i < 96 * kKernelRows; ++i) means.push_back(static_cast<int16_t>(shorts(engine)));
        for (int32_t i = 0; i < 96 * 20; ++i) vectors.push_back(static_cast<int8_t>(bytes(engine)));
        // Taken only once means is full, since a push_back that reallocates would leave these
        // pointers dangling. Row r starts at element 96 * r, so row 2 starts at 192.
        for (int32_t r = 0; r < kKernelRows; ++r) rows.push_back(means.data() + 96 * r);
        for (int32_t j = 0; j < 256; ++j) terms.push_back(j);
    }
};

// Built on the first call and then kept for the rest of the program, so the random draws are made
// once and outside the timed loops.
const KernelInputs& Inputs() {
    static const KernelInputs inputs;
    return inputs;
}

// Returns null after marking the benchmark as skipped, and the caller must then return before its
// timing loop. The comparison relies on SimdPath values rising from the least to the most
// demanding instruction set.
const KernelTable* TableOrSkip(benchmark::State& state, SimdPath path) {
    if (path > BestSupportedPath()) {
        state.SkipWithError("this processor lacks the instruction set");
        return nullptr;
    }
    // Indexed by the SimdPath value, so the order here must match the enum's, with SSE2 at 0.
    const KernelTable* tables[] = {&kSse2Kernels, &kAvx2Kernels, &kAvx512Kernels};
    return tables[path];
}

void BM_SquaredDistances(benchmark::State& state, SimdPath path) {
    const KernelTable* table = TableOrSkip(state, path);
    if (table == nullptr) return;
    // A copy of its own, because the kernel writes to out and the shared inputs are const.
    KernelInputs in = Inputs();
    for (auto _ : state) {
        table->squaredDistances(in.x.data(), in.rows.data(), kKernelRows, 0, 96, in.out.data());
        benchmark::DoNotOptimize(in.out.data());
    }
}

void BM_ProjectFeatures(benchmark::State& state, SimdPath path) {
    const KernelTable* table = TableOrSkip(state, path);
    if (table == nullptr) return;
    KernelInputs in = Inputs();
    for (auto _ : state) {
        table->projectFeatures(in.features.data(), in.terms.data(), 256, in.matrix.data(), in.out.data());
        benchmark::DoNotOptimize(in.out.data());
    }
}

void BM_EigenProjections(benchmark::State& state, SimdPath path) {
    const KernelTable* table = TableOrSkip(state, path);
    if (table == nullptr) return;
    KernelInputs in = Inputs();
    for (auto _ : state) {
        // The kernel takes arrays of pointers, one entry per class, so a single class is passed as
        // arrays of length one.
        const int16_t* means[1] = {in.means.data()};
        const int8_t* vectors[1] = {in.vectors.data()};
        float* out[1] = {in.out.data()};
        table->eigenProjections(in.x.data(), means, vectors, 1, out);
        benchmark::DoNotOptimize(in.out.data());
    }
}

// Two, three or four classes side by side, as the fine stage scores them.
void BM_EigenProjectionBatch(benchmark::State& state, SimdPath path) {
    const KernelTable* table = TableOrSkip(state, path);
    if (table == nullptr) return;
    KernelInputs in = Inputs();
    // Must not exceed 4, the length of the pointer arrays below. One iteration scores this many
    // classes, so divide its time by count before comparing it with BM_EigenProjections.
    const int32_t count = static_cast<int32_t>(state.range(0));
    std::vector<float> projections(20 * 4);
    const int16_t* means[4];
    const int8_t* vectors[4];
    float* out[4];
    for (int32_t n = 0; n < 4; ++n) {
        means[n] = in.means.data() + 96 * n;
        // The classes share one set of 20 vectors but have their own means and output: class 2
        // reads means from 192 and writes from projections[40].
        vectors[n] = in.vectors.data();
        out[n] = projections.data() + 20 * n;
    }
    for (auto _ : state) {
        table->eigenProjections(in.x.data(), means, vectors, count, out);
        benchmark::DoNotOptimize(projections.data());
    }
}

BENCHMARK_CAPTURE(BM_SquaredDistances, sse2, kSimdSse2);
BENCHMARK_CAPTURE(BM_SquaredDistances, avx2, kSimdAvx2);
BENCHMARK_CAPTURE(BM_SquaredDistances, avx512, kSimdAvx512);
BENCHMARK_CAPTURE(BM_ProjectFeatures, sse2, kSimdSse2);
BENCHMARK_CAPTURE(BM_ProjectFeatures, avx2, kSimdAvx2);
BENCHMARK_CAPTURE(BM_ProjectFeatures, avx512, kSimdAvx512);
BENCHMARK_CAPTURE(BM_EigenProjections, sse2, kSimdSse2);
BENCHMARK_CAPTURE(BM_EigenProjections, avx2, kSimdAvx2);
BENCHMARK_CAPTURE(BM_EigenProjections, avx512, kSimdAvx512);
// DenseRange(2, 4) runs the batch with 2, 3 and 4 classes.
BENCHMARK_CAPTURE(BM_EigenProjectionBatch, sse2, kSimdSse2)->DenseRange(2, 4);
BENCHMARK_CAPTURE(BM_EigenProjectionBatch, avx2, kSimdAvx2)->DenseRange(2, 4);
BENCHMARK_CAPTURE(BM_EigenProjectionBatch, avx512, kSimdAvx512)->DenseRange(2, 4);

}  // namespace

/*
 * Fits a linear map from 256 features to 96 discriminant dimensions and applies it to samples.
 * FitProjection gathers class sums and the second moment, derives the within-class and
 * between-class scatter from them, solves for the leading directions and gives them one common
 * scale that keeps the class means within a limit. ProjectSamples then turns the matrix round and
 * has ProjectLikeLibrary reduce the samples in parallel, with the rounding of the running sums
 * kept in a fixed order.
 */
#include "train/projection.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "train/parallel.h"

namespace {

// Bounds the dense block a thread holds: 4096 rows of 256 doubles are 8 MiB.
constexpr int64_t kBlockRows = 4096;

using Matrix = Eigen::MatrixXd;
using Vector = Eigen::VectorXd;

// Has to accept the same samples as ClassSums does for the main classes, since the within-class
// scatter is the difference of what the two gather.
bool InScatter(const Sample& sample, int32_t classCount) {
    return !sample.extended && !sample.heldOut && sample.classIndex < classCount;
}

// The sum of f f^T over the scatter samples. The features are small whole
// numbers, so every partial sum is an integer below 2^53 and exact in
// double: the result does not depend on the blocking or the thread count.
Matrix SecondMoment(const SampleSet& set, int32_t classCount, int32_t threads) {
    std::vector<size_t> rows;
    for (size_t i = 0; i < set.samples.size(); ++i)
        if (InScatter(set.samples[i], classCount)) rows.push_back(i);
    // Rounded up: 5000 rows make two blocks, of 4096 and 904 rows.
    const int64_t blocks = (static_cast<int64_t>(rows.size()) + kBlockRows - 1) / kBlockRows;
    std::vector<Matrix> partial(static_cast<size_t>(blocks));
    ParallelFor(blocks, threads, [&](int64_t b) {
        int64_t first = b * kBlockRows;
        int64_t count = std::min<int64_t>(kBlockRows, static_cast<int64_t>(rows.size()) - first);
        Matrix block(count, kFeatureValues);
        for (int64_t r = 0; r < count; ++r) {
            const uint8_t* f = set.Features(rows[static_cast<size_t>(first + r)]);
            for (int32_t j = 0; j < kFeatureValues; ++j) block(r, j) = f[j];
        }
        partial[static_cast<size_t>(b)] = block.transpose() * block;
    });
    // The blocks are added on the calling thread after the workers have finished, so the total
    // needs no lock.
    Matrix total = Matrix::Zero(kFeatureValues, kFeatureValues);
    for (const Matrix& m : partial) total += m;
    return total;
}

// Class sums of the features (exact) and counts.
void ClassSums(const SampleSet& set, int32_t classCount, bool extended, std::vector<Vector>* sums,
               std::vector<int64_t>* counts) {
    sums->assign(static_cast<size_t>(classCount), Vector::Zero(kFeatureValues));
    counts->assign(static_cast<size_t>(classCount), 0);
    for (size_t i = 0; i < set.samples.size(); ++i) {
        const Sample& sample = set.samples[i];
        if (sample.extended != extended || sample.heldOut || sample.classIndex >= classCount) continue;
        const uint8_t* f = set.Features(i);
        Vector& sum = (*sums)[static_cast<size_t>(sample.classIndex)];
        for (int32_t j = 0; j < kFeatureValues; ++j) sum[j] += f[j];
        ++(*counts)[static_cast<size_t>(sample.classIndex)];
    }
}

// Leading generalised eigenvectors of (between, within), as columns,
// normalised to unit within-class variance, sign fixed by the largest entry.
Matrix DiscriminantDirections(const Matrix& within, const Matrix& between) {
    // With within = L L^T, the generalised problem becomes an ordinary symmetric one for L^-1
    // between L^-T. The factorisation fails if some combination of features has no variance within
    // the classes, which the regularisation in FitProjection is there to prevent.
    Eigen::LLT<Matrix> cholesky(within);
    if (cholesky.info() != Eigen::Success) throw std::runtime_error("within-class scatter is not positive definite");
    const Matrix lower = cholesky.matrixL();
    Matrix inverseLower = lower.triangularView<Eigen::Lower>().solve(Matrix::Identity(kFeatureValues, kFeatureValues));
    Matrix whitened = inverseLower * between * inverseLower.transpose();
    // Evens out the small asymmetry that rounding leaves, as the solver expects a symmetric
    // matrix.
    whitened = 0.5 * (whitened + whitened.transpose());
    Eigen::SelfAdjointEigenSolver<Matrix> solver(whitened);
    Matrix directions(kFeatureValues, kReducedDimensions);
    for (int32_t d = 0; d < kReducedDimensions; ++d) {
        Vector u = solver.eigenvectors().col(kFeatureValues - 1 - d);  // ascending order from the solver
        // Maps back to feature space. Since u has length 1, v^T within v is 1 as well, which is
        // the unit variance promised above.
        Vector v = inverseLower.transpose() * u;
        // An eigenvector's sign is arbitrary; making its largest entry positive settles it.
        Eigen::Index largest;
        v.cwiseAbs().maxCoeff(&largest);
        if (v[largest] < 0) v = -v;
        directions.col(d) = v;
    }
    return directions;
}

// The largest absolute coordinate of a projected class mean before scaling, or 0 if no class has
// samples.
double LargestMean(const Matrix& directions, const std::vector<Vector>& sums, const std::vector<int64_t>& counts) {
    double largest = 0.0;
    for (size_t c = 0; c < sums.size(); ++c) {
        if (counts[c] == 0) continue;
        Vector mean = directions.transpose() * (sums[c] / static_cast<double>(counts[c]));
        largest = std::max(largest, mean.cwiseAbs().maxCoeff());
    }
    return largest;
}

}  // namespace

// Throws std::runtime_error if there are no training samples or the regularised scatter cannot be
// factored.
ProjectionFit FitProjection(const SampleSet& set, int32_t classCount, double regularisation, double targetScale,
                            double meanLimit, int32_t threads) {
    std::vector<Vector> sums, extSums;
    std::vector<int64_t> counts, extCounts;
    ClassSums(set, classCount, false, &sums, &counts);
    // The number of extended classes is not passed in, so there is a slot for every index below
    // 32768, about 64 MiB of sums; unused slots have count 0 and are skipped. These classes affect
    // the scale but not the directions.
    ClassSums(set, 1 << 15, true, &extSums, &extCounts);
    int64_t total = 0;
    Vector grand = Vector::Zero(kFeatureValues);
    Matrix classPart = Matrix::Zero(kFeatureValues, kFeatureValues);
    for (size_t c = 0; c < sums.size(); ++c) {
        if (counts[c] == 0) continue;
        total += counts[c];
        grand += sums[c];
        // Equals the count times the outer product of the class mean with itself.
        classPart += sums[c] * sums[c].transpose() / static_cast<double>(counts[c]);
    }
    if (total == 0) throw std::runtime_error("no training samples");
    const double n = static_cast<double>(total);
    // In one dimension, with classes {1, 3} and {5, 7}: the second moment is 84 and classPart 8 +
    // 72 = 80, so within is 4 / 4 = 1. The grand sum is 16, so between is (80 - 256 / 4) / 4 = 4,
    // the variance of the class means 2 and 6.
    Matrix within = (SecondMoment(set, classCount, threads) - classPart) / n;
    Matrix between = (classPart - grand * grand.transpose() / n) / n;
    double meanDiagonal = within.diagonal().mean();
    // Written as a negation so that NaN is caught too; a scatter of all zeros still gets a usable
    // ridge.
    if (!(meanDiagonal > 0.0)) meanDiagonal = 1.0;
    // A feature that is constant within the classes has a zero row here, and this addition lifts
    // it off zero.
    within += regularisation * meanDiagonal * Matrix::Identity(kFeatureValues, kFeatureValues);

    const Matrix directions = DiscriminantDirections(within, between);
    double largest = std::max(LargestMean(directions, sums, counts), LargestMean(directions, extSums, extCounts));
    ProjectionFit fit;
    // With targetScale 1000, meanLimit 30000 and a largest mean of 40, the limit allows 750, which
    // wins. A single scale for all directions leaves the ratios between distances unchanged.
    fit.scale = largest > 0.0 ? std::min(targetScale, meanLimit / largest) : targetScale;
    fit.largestMean = largest * fit.scale;
    fit.matrix.resize(static_cast<size_t>(kReducedDimensions) * kFeatureValues);
    // Direction i, a column of the solution, becomes row i of the matrix.
    for (int32_t i = 0; i < kReducedDimensions; ++i)
        for (int32_t j = 0; j < kFeatureValues; ++j)
            fit.matrix[static_cast<size_t>(i) * kFeatureValues + j] = static_cast<float>(fit.scale * directions(j, i));
    return fit;
}

void ProjectLikeLibrary(const float* transposed, const uint8_t* features, float* out) {
    float sums[kReducedDimensions] = {};
    // The 96 sums are independent and run side by side; each still takes its
    // terms in the library's order. A zero feature adds an exact zero to a
    // sum that is never -0, so skipping it changes no bit.
    for (int32_t j = 0; j < kFeatureValues; ++j) {
        if (features[j] == 0) continue;
        const double f = features[j];
        // Feature j's contribution to all 96 dimensions lies side by side here, which is why the
        // matrix is passed transposed.
        const float* column = transposed + static_cast<size_t>(j) * kReducedDimensions;
        for (int32_t i = 0; i < kReducedDimensions; ++i)
            sums[i] = static_cast<float>(static_cast<double>(sums[i]) + f * static_cast<double>(column[i]));
    }
    std::copy_n(sums, kReducedDimensions, out);
}

// Row i of the result belongs to set.samples[i], with held-out and extended samples included;
// BuildRefinementSet indexes it that way.
std::vector<float> ProjectSamples(const float* matrix, const SampleSet& set, int32_t threads) {
    std::vector<float> transposed(static_cast<size_t>(kReducedDimensions) * kFeatureValues);
    for (int32_t i = 0; i < kReducedDimensions; ++i)
        for (int32_t j = 0; j < kFeatureValues; ++j)
            transposed[static_cast<size_t>(j) * kReducedDimensions + i] = matrix[static_cast<size_t>(i) * kFeatureValues + j];
    std::vector<float> reduced(set.samples.size() * kReducedDimensions);
    // 2500 samples make three chunks, the last covering 2048 to 2499. A chunk writes its own rows
    // only, so the threads share no output.
    const int64_t chunks = (static_cast<int64_t>(set.samples.size()) + 1023) / 1024;
    ParallelFor(chunks, threads, [&](int64_t chunk) {
        size_t end = std::min(set.samples.size(), static_cast<size_t>(chunk + 1) * 1024);
        for (size_t i = static_cast<size_t>(chunk) * 1024; i < end; ++i)
            ProjectLikeLibrary(transposed.data(), set.Features(i), reduced.data() + i * kReducedDimensions);
    });
    return reduced;
}

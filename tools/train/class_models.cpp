/*
 * Turns the reduced training samples into one statistical model per class. Samples are first
 * grouped by class, then a parallel pass computes rounded means and scatter matrices. The scatters
 * are pooled on one thread, and a second parallel pass blends each class with the pool and
 * decomposes the result. Each parallel step writes only the slots of its own class, and the second
 * pass needs the finished pool.
 */
#include "train/class_models.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "train/parallel.h"
#include "train/projection.h"

namespace {

using Matrix = Eigen::MatrixXd;

// Halves go to the even neighbour in the default rounding mode, so 2.5 becomes 2. The clamp comes
// before the cast because a double outside the int16_t range has no defined conversion.
int16_t RoundMean(double v) {
    double r = std::nearbyint(v);
    return static_cast<int16_t>(std::clamp(r, -32767.0, 32767.0));
}

// Returns sample indices, not copies; the same index finds the sample's row in the reduced array.
// Held-out samples are left out, so they influence neither means nor covariances.
std::vector<std::vector<size_t>> SamplesByClass(const SampleSet& set, int32_t classCount, bool extended) {
    std::vector<std::vector<size_t>> members(static_cast<size_t>(classCount));
    for (size_t i = 0; i < set.samples.size(); ++i) {
        const Sample& sample = set.samples[i];
        if (sample.extended == extended && !sample.heldOut && sample.classIndex < classCount)
            members[static_cast<size_t>(sample.classIndex)].push_back(i);
    }
    return members;
}

// Sum of (x - mean)(x - mean)^T over the class's samples, in sample order.
Matrix Scatter(const std::vector<size_t>& members, const std::vector<float>& reduced, const std::vector<int16_t>& mean) {
    Matrix deviations(static_cast<Eigen::Index>(members.size()), kReducedDimensions);
    for (size_t r = 0; r < members.size(); ++r) {
        const float* x = reduced.data() + members[r] * kReducedDimensions;
        for (int32_t k = 0; k < kReducedDimensions; ++k)
            deviations(static_cast<Eigen::Index>(r), k) = static_cast<double>(x[k]) - mean[static_cast<size_t>(k)];
    }
    return deviations.transpose() * deviations;
}

void Decompose(const Matrix& covariance, ClassModel* model) {
    Eigen::SelfAdjointEigenSolver<Matrix> solver(covariance);
    model->variances.resize(kReducedDimensions);
    model->eigenvalues.resize(kReducedDimensions);
    model->eigenvectors.resize(static_cast<size_t>(kEigenPairs) * kReducedDimensions);
    for (int32_t k = 0; k < kReducedDimensions; ++k) {
        model->variances[static_cast<size_t>(k)] = covariance(k, k);
        // Eigen returns the eigenvalues in ascending order, so reading from the back puts the
        // largest first. The eigenvectors below are reversed the same way to stay paired with
        // them.
        model->eigenvalues[static_cast<size_t>(k)] = solver.eigenvalues()[kReducedDimensions - 1 - k];
    }
    for (int32_t i = 0; i < kEigenPairs; ++i) {
        Eigen::VectorXd v = solver.eigenvectors().col(kReducedDimensions - 1 - i);
        Eigen::Index largest;
        v.cwiseAbs().maxCoeff(&largest);
        // An eigenvector is determined only up to its sign. Making its largest component positive
        // gives a repeatable choice.
        if (v[largest] < 0) v = -v;
        for (int32_t k = 0; k < kReducedDimensions; ++k)
            model->eigenvectors[static_cast<size_t>(i) * kReducedDimensions + k] = v[k];
    }
}

}  // namespace

std::vector<ClassModel> FitClassModels(const SampleSet& set, const std::vector<float>& reduced, int32_t classCount,
                                       bool extended, double shrinkage, bool withCovariance, int32_t threads) {
    const std::vector<std::vector<size_t>> members = SamplesByClass(set, classCount, extended);
    std::vector<ClassModel> models(static_cast<size_t>(classCount));
    std::vector<Matrix> scatters(withCovariance ? static_cast<size_t>(classCount) : 0);
    ParallelFor(classCount, threads, [&](int64_t c) {
        ClassModel& model = models[static_cast<size_t>(c)];
        const std::vector<size_t>& own = members[static_cast<size_t>(c)];
        model.count = static_cast<int32_t>(own.size());
        model.mean.assign(kReducedDimensions, kAbsentMean);
        // An empty class keeps the absent mean and a 0 x 0 scatter, which is why the pooling loop
        // must skip it.
        if (own.empty()) return;
        for (int32_t k = 0; k < kReducedDimensions; ++k) {
            double sum = 0.0;
            for (size_t i : own) sum += reduced[i * kReducedDimensions + k];
            model.mean[static_cast<size_t>(k)] = RoundMean(sum / static_cast<double>(own.size()));
        }
        if (withCovariance) scatters[static_cast<size_t>(c)] = Scatter(own, reduced, model.mean);
    });
    if (!withCovariance) return models;

    Matrix pooled = Matrix::Zero(kReducedDimensions, kReducedDimensions);
    int64_t pooledCount = 0;
    // Adding in class order on one thread keeps the floating-point sum independent of the thread
    // count.
    for (int32_t c = 0; c < classCount; ++c) {
        if (models[static_cast<size_t>(c)].count == 0) continue;
        pooled += scatters[static_cast<size_t>(c)];
        pooledCount += models[static_cast<size_t>(c)].count;
    }
    pooled /= static_cast<double>(std::max<int64_t>(1, pooledCount));
    // A dimension without any spread would leave a zero variance, so the identity is added. The
    // negated test also catches NaN.
    if (!(pooled.diagonal().minCoeff() > 0.0)) pooled += Matrix::Identity(kReducedDimensions, kReducedDimensions);
    ParallelFor(classCount, threads, [&](int64_t c) {
        ClassModel& model = models[static_cast<size_t>(c)];
        // With 10 samples, a scatter entry of 40, a pooled entry of 1 and a shrinkage of 5, the
        // result is (40 + 5) / 15 = 3 instead of 4. Small classes lean most on the pool, and an
        // empty class takes it whole.
        Matrix covariance = model.count == 0 ? pooled
                                             : Matrix((scatters[static_cast<size_t>(c)] + shrinkage * pooled) /
                                                      (static_cast<double>(model.count) + shrinkage));
        Decompose(covariance, &model);
        // Releases this class's matrix as soon as it has been used.
        scatters[static_cast<size_t>(c)] = Matrix();
    });
    return models;
}

#include "latin_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "median.h"
#include "render/random.h"

namespace {

using MatrixD = Eigen::MatrixXd;
using MatrixF = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Within-class scatter grows by this share of its mean diagonal, so that
// features constant in every class (corners no glyph inks) do not make it
// singular.
constexpr double kRegularisation = 1e-3;
// A class gets a further mean for every this many samples, up to the
// options' count.
constexpr size_t kSamplesPerMean = 40;
constexpr int32_t kMeansRounds = 12;
// No class sits more exactly than this, in x-heights, once the line's own
// baseline and x-height are estimated from its ink.
constexpr float kLeastDeviation = 0.04f;

Eigen::Map<const Eigen::VectorXf> Features(const LatinSample& s) { return {s.shape.data(), static_cast<Eigen::Index>(kShapeFeatures)}; }

// Rows of samples as a matrix less centre, for blocks of rank updates.
template <typename Rows>
MatrixF Block(const std::vector<LatinSample>& samples, const Rows& rows, const Eigen::VectorXf& centre) {
    MatrixF block(rows.size(), kShapeFeatures);
    for (size_t r = 0; r < rows.size(); ++r) block.row(r) = (Features(samples[rows[r]]) - centre).transpose();
    return block;
}

// The projection: the leading solutions of between v = lambda within v,
// each scaled to unit within-class variance.
MatrixD Discriminants(const std::vector<LatinSample>& samples, size_t classes, const Eigen::VectorXf& centre,
                      uint32_t dimensions) {
    const size_t n = samples.size(), f = kShapeFeatures;
    MatrixD total = MatrixD::Zero(f, f);
    for (size_t start = 0; start < n; start += 4096) {
        std::vector<size_t> rows;
        for (size_t i = start; i < std::min(n, start + 4096); ++i) rows.push_back(i);
        MatrixF block = Block(samples, rows, centre);
        total += (block.transpose() * block).cast<double>();
    }
    MatrixD sums = MatrixD::Zero(f, classes);
    Eigen::VectorXd counts = Eigen::VectorXd::Zero(classes);
    for (const LatinSample& s : samples) {
        sums.col(s.classIndex) += (Features(s) - centre).cast<double>();
        counts[s.classIndex] += 1;
    }
    MatrixD between = MatrixD::Zero(f, f);
    for (size_t c = 0; c < classes; ++c) {
        if (counts[c] == 0) throw std::runtime_error("a Latin class has no samples");
        Eigen::VectorXd mean = sums.col(c) / counts[c];
        between += counts[c] * mean * mean.transpose();
    }
    MatrixD within = (total - between) / static_cast<double>(n);
    between /= static_cast<double>(n);
    within.diagonal().array() += kRegularisation * within.diagonal().mean();
    Eigen::GeneralizedSelfAdjointEigenSolver<MatrixD> solver(between, within);
    // Eigenvalues ascend; each vector has v' within v = 1.
    return solver.eigenvectors().rightCols(dimensions).rowwise().reverse().transpose();
}

// k-means of one class's projected samples from a k-means++ start.
std::vector<Eigen::VectorXf> ClassMeans(const std::vector<Eigen::VectorXf>& points, int32_t count, uint64_t seed) {
    Random random{seed};
    std::vector<Eigen::VectorXf> means{points[random.Next() % points.size()]};
    std::vector<float> nearest(points.size(), std::numeric_limits<float>::infinity());
    while (static_cast<int32_t>(means.size()) < count) {
        double total = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            nearest[i] = std::min(nearest[i], (points[i] - means.back()).squaredNorm());
            total += nearest[i];
        }
        double pick = random.Uniform() * total;
        size_t i = 0;
        for (; i + 1 < points.size() && (pick -= nearest[i]) > 0; ++i) {}
        means.push_back(points[i]);
    }
    for (int32_t round = 0; round < kMeansRounds; ++round) {
        std::vector<Eigen::VectorXf> sums(means.size(), Eigen::VectorXf::Zero(means[0].size()));
        std::vector<size_t> members(means.size(), 0);
        for (const Eigen::VectorXf& p : points) {
            size_t best = 0;
            for (size_t m = 1; m < means.size(); ++m)
                if ((p - means[m]).squaredNorm() < (p - means[best]).squaredNorm()) best = m;
            sums[best] += p;
            members[best] += 1;
        }
        for (size_t m = 0; m < means.size(); ++m)
            if (members[m] > 0) means[m] = sums[m] / static_cast<float>(members[m]);
    }
    return means;
}

// The median and the deviation that the median of absolute differences
// from it gives (1.4826 of it for normal values), so that the few glyphs a
// rendering breaks up do not widen a class's place.
std::pair<float, float> RobustSpread(std::vector<float> values) {
    float middle = UpperMedian(values);
    for (float& v : values) v = std::abs(v - middle);
    return {middle, 1.4826f * UpperMedian(values)};
}

std::vector<ClassPlace> Places(const std::vector<LatinSample>& samples, size_t classes) {
    std::vector<std::array<std::vector<float>, 3>> values(classes);
    for (const LatinSample& s : samples) {
        values[s.classIndex][0].push_back(s.place.bottom);
        values[s.classIndex][1].push_back(s.place.top);
        values[s.classIndex][2].push_back(s.place.width);
    }
    std::vector<ClassPlace> places(classes);
    for (size_t c = 0; c < classes; ++c)
        for (size_t k = 0; k < 3; ++k) {
            auto [middle, deviation] = RobustSpread(values[c][k]);
            places[c].mean[k] = middle;
            places[c].deviation[k] = std::max(kLeastDeviation, deviation);
        }
    return places;
}

}  // namespace

LatinModelTables FitLatinModel(const std::vector<LatinSample>& samples, const std::vector<uint16_t>& codes,
                               const LatinFitOptions& options) {
    const size_t classes = codes.size();
    Eigen::VectorXf centre = Eigen::VectorXf::Zero(kShapeFeatures);
    for (const LatinSample& s : samples) centre += Features(s);
    centre /= static_cast<float>(samples.size());
    MatrixF projection = Discriminants(samples, classes, centre, options.dimensions).cast<float>();

    LatinModelTables tables;
    tables.codes = codes;
    tables.places = Places(samples, classes);
    tables.dimensions = options.dimensions;
    tables.centre.assign(centre.data(), centre.data() + kShapeFeatures);
    tables.projection.assign(projection.data(), projection.data() + projection.size());
    std::vector<std::vector<Eigen::VectorXf>> projected(classes);
    for (const LatinSample& s : samples) projected[s.classIndex].push_back(projection * (Features(s) - centre));
    for (size_t c = 0; c < classes; ++c) {
        int32_t count = static_cast<int32_t>(std::clamp<size_t>(projected[c].size() / kSamplesPerMean, 1, options.meansPerClass));
        for (const Eigen::VectorXf& mean : ClassMeans(projected[c], count, MixSeed(options.seed, c, 0, 0))) {
            tables.means.insert(tables.means.end(), mean.data(), mean.data() + mean.size());
            tables.meanClass.push_back(static_cast<uint16_t>(c));
        }
    }
    return tables;
}

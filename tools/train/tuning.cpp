/*
 * Fits the cut-off ratios, residual variance and distance scale of a two-stage classifier on
 * labelled samples, then measures the finished tables. Coarse narrows the classes by Euclidean
 * distance, and Classify rescores the survivors with a diagonal or an eigenvector model. TuneModel
 * works in a strict order, since each step runs the classifier with the ratios written by the
 * steps before it. CoarseTrace carries the true class's distances out of Coarse so that FitRatios
 * can turn them into thresholds. ClassifyReduced and Evaluate take the same path through the
 * tables, so figures measured here describe the ranking callers get.
 */
#include "train/tuning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "train/parallel.h"
#include "train/projection.h"

namespace {

// A soft cap: Coarse tests it only between clusters, so the last cluster walked can take the list
// past 800.
constexpr int32_t kWalkCap = 800;
constexpr int32_t kClustersWalked = 199;
constexpr int32_t kFirstKept = 300;
constexpr int32_t kSecondKept = 20;
constexpr int32_t kFinalKept = 10;
// Multiplied by any ordinary best distance, this gives a threshold above every real distance, so
// the cut by ratio is disabled while the ratios are still being fitted.
constexpr float kOpenRatio = 1.0e30f;
// Multiples of the mean trailing eigenvalue that ChooseFine tries as delta. The ascending order
// matters, because on a tie the earlier entry wins.
constexpr double kDeltaSteps[] = {0.35, 0.5, 0.7, 1.0, 1.4, 2.0, 2.8, 4.0};
// Amounts added to the -2 log p of diagonal classes. A negative value favours them over the
// eigenvector classes, a positive one holds them back.
constexpr double kShiftSteps[] = {-160, -120, -80, -60, -40, -20, -10, 0, 10, 20, 40};

// The fixed candidates of wide and tall shapes, by writing direction.
const std::vector<int16_t> kWideVertical = {755,  3027, 697,  698,  699,  3242, 3243, 3244, 3245, 3246,
                                            3247, 3248, 3249, 3250, 3251, 3252, 3253, 3254, 3255, 3256};
const std::vector<int16_t> kWideHorizontal = {755, 3027, 3190, 3191, 3205, 3227, 3228};
const std::vector<int16_t> kTallVertical = {2987, 3049, 3087, 3112, 3126, 3152, 3155, 3171, 3192, 3257, 3258};
const std::vector<int16_t> kTallHorizontal = {2987, 3049, 3087, 3112, 3126, 3152, 3155, 3171, 3189, 3192,
                                              694,  695,  3206, 3207, 3208, 3209, 3210, 3211, 3212, 3213,
                                              3214, 3215, 3216, 3217, 3218, 3219, 3220, 3221};

// The meaning of dist changes along the way: a partial Euclidean distance after the walk, the full
// one after the first cut, and a model score once Classify has rescored the entry. Code that takes
// a Cand must know which stage it came from.
struct Cand {
    int16_t id;
    float raw;
    float dist;
};

// Where the true class went in one pass of the coarse stage.
struct CoarseTrace {
    // Wide and tall shapes fill in only the three flags. Their class fields stay -1 and their
    // distances 0, so they must not be used to fit ratios.
    bool walked = false;
    float firstBest = 0.0f;  // s0 and b of the 20-dimension pass
    int32_t firstClass = -1;
    float trueFirst = 0.0f;  // the true class's 20-dimension distance
    bool passedFirst = false;
    float secondBest = 0.0f;
    int32_t secondClass = -1;
    float trueSecond = 0.0f;
    bool passedSecond = false;
};

// Intermediate results are computed in double and rounded to float after each step. Merging steps
// or leaving out a rounding can change the last bits, and with them a comparison against a
// threshold.
float Stored(double v) { return static_cast<float>(v); }

// Both bounds are inclusive. The running sum is rounded after every term, so the order of the
// terms is part of the result.
float SquaredRange(const float* x, const int16_t* mean, int32_t first, int32_t last) {
    float sum = 0.0f;
    for (int32_t k = first; k <= last; ++k) {
        double d = static_cast<double>(x[k]) - mean[k];
        sum = Stored(static_cast<double>(sum) + d * d);
    }
    return sum;
}

// Vertical text refuses a few listed ids and accepts all others. Horizontal text accepts ids below
// 697 and those from diagonalCount to 3240; with a diagonalCount of 3000, for example, 697 to 2999
// are refused. The fixed lists for wide and tall shapes do not pass through here.
bool PassesFilter(int16_t w, bool vertical, int32_t diagonalCount) {
    if (vertical) return w != 694 && w != 695 && !(w >= 3205 && w <= 3221) && w != 3227 && w != 3228;
    if (w < 697) return true;
    if (w < diagonalCount) return false;
    return w < 3241;
}

// Reports the smallest distance, its class and the last slot of a six-place table that starts
// filled with 1e25. With fewer than six entries s5 is still 1e25, which lifts the caller's
// threshold so high that a short list is left practically uncut.
void TrackBest(const std::vector<Cand>& list, size_t count, float* s0, float* s5, int32_t* best) {
    float s[6];
    std::fill_n(s, 6, 1e25f);
    *best = list.empty() ? -1 : list[0].id;
    for (size_t i = 0; i < count; ++i) {
        float d = list[i].dist;
        if (!(d < s[5])) continue;
        // The comparison is strict, so among equal smallest distances the class met first stays
        // the best one.
        if (d < s[0]) {
            for (int32_t j = 5; j > 0; --j) s[j] = s[j - 1];
            s[0] = d;
            *best = list[i].id;
            continue;
        }
        for (int32_t j = 1; j <= 4; ++j) {
            if (d < s[j]) {
                for (int32_t m = 5; m > j; --m) s[m] = s[m - 1];
                s[j] = d;
                break;
            }
        }
    }
    *s0 = s[0];
    *s5 = s[5];
}

// Entries equal to the threshold are dropped too. The stable sort leaves equal distances in their
// earlier order, which makes the trimmed list reproducible.
void KeepBelow(std::vector<Cand>* list, float threshold, size_t keep) {
    std::vector<Cand> kept;
    for (const Cand& c : *list)
        if (c.dist < threshold) kept.push_back(c);
    std::stable_sort(kept.begin(), kept.end(), [](const Cand& a, const Cand& b) { return a.dist < b.dist; });
    if (kept.size() > keep) kept.resize(keep);
    *list = std::move(kept);
}

// The id is used as a row number without a range check, so ids from the fixed lists and the
// cluster members must be valid rows of classMeans.
const int16_t* Mean(const ModelTables& t, int32_t c) { return t.classMeans.data() + static_cast<size_t>(c) * kReducedDimensions; }

// The library's coarse stage: cluster walk, two thresholds, clear-winner
// test; the fixed lists for wide and tall shapes.
std::vector<Cand> Coarse(const ModelTables& t, const float* x, int32_t aspect, uint8_t flags, int32_t truth,
                         bool* topOneOnly, CoarseTrace* trace) {
    const bool vertical = (flags & 1) != 0;
    std::vector<Cand> list;
    *topOneOnly = false;
    // Wide and tall shapes skip the cluster walk, the filter and both ratio cuts. They also return
    // with topOneOnly false, so the clear-winner test does not apply to them.
    if (aspect == 1 || aspect == 2) {
        const std::vector<int16_t>& fixed = aspect == 1 ? (vertical ? kWideVertical : kWideHorizontal)
                                                        : (vertical ? kTallVertical : kTallHorizontal);
        for (int16_t c : fixed) {
            float d = SquaredRange(x, Mean(t, c), 0, kReducedDimensions - 1);
            list.push_back({c, d, d});
        }
        // An infinite threshold leaves just the sorting and the trimming to ten entries.
        KeepBelow(&list, std::numeric_limits<float>::infinity(), kFinalKept);
        // There is no separate walk or cut on this path, so one answer serves for all three flags:
        // whether the true class is in the trimmed list.
        trace->walked = trace->passedFirst = trace->passedSecond =
            std::any_of(list.begin(), list.end(), [&](const Cand& c) { return c.id == truth; });
        return list;
    }
    std::vector<std::pair<float, int32_t>> clusters(kClusters);
    for (int32_t i = 0; i < kClusters; ++i) {
        float sum = 0.0f;
        for (int32_t k = 0; k < kClusterDims; ++k) {
            double d = static_cast<double>(x[k]) - t.tree.centres[static_cast<size_t>(i) * kClusterDims + k];
            sum = Stored(static_cast<double>(sum) + d * d);
        }
        clusters[static_cast<size_t>(i)] = {sum, i};
    }
    // Ordering all clusters by distance lets the walk meet the nearest ones first. Equal distances
    // keep the lower cluster index in front.
    std::stable_sort(clusters.begin(), clusters.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int32_t n = 0; n < kClustersWalked && static_cast<int32_t>(list.size()) < kWalkCap; ++n) {
        // A cluster's members run from its start offset up to a -1 entry, so every member list
        // must end with that mark.
        for (int32_t m = t.tree.starts[static_cast<size_t>(clusters[static_cast<size_t>(n)].second)]; t.tree.members[static_cast<size_t>(m)] != -1; ++m) {
            int16_t w = t.tree.members[static_cast<size_t>(m)];
            if (PassesFilter(w, vertical, t.diagonalClassCount)) list.push_back({w, 0.0f, 0.0f});
        }
    }
    for (Cand& c : list) {
        // This pass uses only the first kClusterDims dimensions. The rest are added after the
        // first cut, which saves that work for the classes dropped here.
        c.dist = SquaredRange(x, Mean(t, c.id), 0, kClusterDims - 1);
        if (c.id == truth) trace->walked = true, trace->trueFirst = c.dist;
    }
    if (list.empty()) return list;
    float s0, s5;
    int32_t b;
    TrackBest(list, list.size(), &s0, &s5, &b);
    // Recorded before the cut, so the trace shows how far the true class was from the best one
    // even when the threshold then removes it.
    trace->firstBest = s0, trace->firstClass = b;
    // The ratio belongs to the best class, not to the candidate being tested. With s0 = 1000 and a
    // ratio of 1.5 the limit is 1500, but an s5 of 1800 raises it to 1800. If s0 is 0 the product
    // is 0 even for an open ratio, and s5 alone sets the limit.
    float threshold = Stored(static_cast<double>(t.coarseRatios[static_cast<size_t>(b)]) * s0);
    if (s5 > threshold) threshold = s5;
    KeepBelow(&list, threshold, kFirstKept);
    for (Cand& c : list) {
        // Adds the remaining dimensions to the partial sum, which makes dist the full Euclidean
        // distance. EigenScore and Prepare rely on that, so this must run exactly once per
        // candidate.
        c.dist = Stored(static_cast<double>(c.dist) + SquaredRange(x, Mean(t, c.id), kClusterDims, kReducedDimensions - 1));
        c.raw = c.dist;
        if (c.id == truth) trace->passedFirst = true, trace->trueSecond = c.dist;
    }
    // The cut is strict, so it can leave nothing. TrackBest would then report class -1, which must
    // not be used as an index.
    if (list.empty()) return list;
    TrackBest(list, list.size(), &s0, &s5, &b);
    trace->secondBest = s0, trace->secondClass = b;
    threshold = Stored(static_cast<double>(t.secondRatios[static_cast<size_t>(b)]) * s0);
    if (s5 > threshold) threshold = s5;
    KeepBelow(&list, threshold, kSecondKept);
    trace->passedSecond = std::any_of(list.begin(), list.end(), [&](const Cand& c) { return c.id == truth; });
    if (list.size() >= 2) {
        // The list is sorted, so r is at most 1, and a small r means a clear lead. Distances 600
        // and 1000 give 0.6, which passes a final ratio of 0.7. A final ratio of 0 cannot exceed r
        // and so switches the test off for that class.
        float r = Stored(static_cast<double>(list[0].dist) / list[1].dist);
        *topOneOnly = t.finalRatios[static_cast<size_t>(list[0].id)] > r;
    }
    return list;
}

float DiagonalScore(const ModelTables& t, const float* x, int32_t c) {
    // A record holds one byte per dimension followed by a four-byte float. The bytes are divisors
    // and must not be 0.
    const uint8_t* record = t.diagonalModels.data() + static_cast<size_t>(c) * (kReducedDimensions + 4);
    const int16_t* mean = Mean(t, c);
    float sum = 0.0f;
    for (int32_t k = 0; k < kReducedDimensions; ++k) {
        double d = static_cast<double>(x[k]) - mean[k];
        float sq = Stored(d * d);
        float q = Stored(static_cast<double>(sq) / record[k]);
        sum = Stored(static_cast<double>(sum) + q);
    }
    float constant;
    // Copied bytewise because the float follows a run of bytes and need not be aligned for a
    // direct read.
    std::memcpy(&constant, record + kReducedDimensions, sizeof constant);
    sum = Stored(static_cast<double>(sum) / 64000.0);
    return Stored(static_cast<double>(sum) + constant);
}

// Valid only for ids from diagonalClassCount upwards, since the eigenvector tables start at that
// class. The euclidean argument must be the full distance: the weighted energy along the
// eigenvectors is taken off it, and the remainder is divided by the common variance.
float EigenScore(const ModelTables& t, const float* x, int32_t c, float euclidean) {
    const size_t m = static_cast<size_t>(c - t.diagonalClassCount);
    const int8_t* vectors = t.eigenVectors.data() + m * kEigenPairs * kReducedDimensions;
    const float* weights = t.eigenWeights.data() + m * (kEigenPairs + 1);
    const int16_t* mean = Mean(t, c);
    float s = 0.0f;
    for (int32_t i = 0; i < kEigenPairs; ++i) {
        float p = 0.0f;
        for (int32_t k = 0; k < kReducedDimensions; ++k)
            p = Stored(static_cast<double>(p) + (static_cast<double>(x[k]) - mean[k]) * vectors[i * kReducedDimensions + k]);
        float sq = Stored(static_cast<double>(p) * p);
        sq = Stored(static_cast<double>(sq) * weights[i]);
        s = Stored(static_cast<double>(s) + sq);
    }
    s = Stored(static_cast<double>(s) / 16384.0);
    // The slot after the kEigenPairs weights holds the class's additive constant, hence the stride
    // of kEigenPairs + 1 above.
    return Stored((static_cast<double>(euclidean) - s) / t.commonVariance + weights[kEigenPairs]);
}

// The library's whole classification: at most ten ranked candidates.
std::vector<Cand> Classify(const ModelTables& t, const float* x, int32_t aspect, uint8_t flags, int32_t truth,
                           bool* topOneOnly, CoarseTrace* trace) {
    std::vector<Cand> list = Coarse(t, x, aspect, flags, truth, topOneOnly, trace);
    if (list.empty()) return list;
    // With a clear winner only the first entry gets a model score. The others keep their Euclidean
    // distances, which are on another scale and are brought into line below.
    size_t bound = *topOneOnly ? 1 : list.size();
    for (size_t i = 0; i < bound; ++i)
        list[i].dist = list[i].id < t.diagonalClassCount ? DiagonalScore(t, x, list[i].id) : EigenScore(t, x, list[i].id, list[i].dist);
    if (*topOneOnly) {
        if (list.size() > kFinalKept) list.resize(kFinalKept);
        // Lifts the first distance to at least 5 and moves the rest by the same amount. A first
        // score of 3 gives a shift of 2. This also keeps the divisor below positive when the score
        // was negative.
        float shift = list[0].dist < 5.0f ? Stored(5.0 - list[0].dist) : 0.0f;
        for (Cand& c : list) c.dist = Stored(static_cast<double>(c.dist) + shift);
        if (list.size() > 1) {
            // Scales the later entries so that the second lands at twice the first and the others
            // keep their proportions. With 20, 3000 and 4500, v is 75 and the list becomes 20, 40
            // and 60.
            float v = Stored(static_cast<double>(list[1].dist) / (2.0 * list[0].dist));
            for (size_t i = 1; i < list.size(); ++i) list[i].dist = Stored(static_cast<double>(list[i].dist) / v);
        }
        return list;
    }
    // The model scores replace the Euclidean order here. Trimming has to wait for this sort, since
    // a candidate far down the coarse list can still score best.
    std::stable_sort(list.begin(), list.end(), [](const Cand& a, const Cand& b) { return a.dist < b.dist; });
    if (list.size() > kFinalKept) list.resize(kFinalKept);
    float shift = list[0].dist < 5.0f ? Stored(5.0 - list[0].dist) : 0.0f;
    for (Cand& c : list) c.dist = Stored(static_cast<double>(c.dist) + shift);
    return list;
}

// Takes the values by copy because it sorts them. There is no interpolation: ten values and q =
// 0.95 give index floor(9.5) = 9, and q = 1 is held to the last index. An empty input gives 0.
double Quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    size_t i = static_cast<size_t>(std::min<double>(static_cast<double>(values.size() - 1), std::floor(q * static_cast<double>(values.size()))));
    return values[i];
}

const float* Reduced(const TuningSet& tuning, size_t sample) { return tuning.reduced->data() + sample * kReducedDimensions; }
const Sample& Meta(const TuningSet& tuning, size_t sample) { return tuning.set->samples[sample]; }

// Results are indexed by position in tuning.samples, not by sample number. Both vectors get their
// full size before the loop, so each task writes only its own element and no lock is needed.
std::vector<CoarseTrace> TraceAll(const TuningSet& tuning, const ModelTables& t, int32_t threads,
                                  std::vector<std::vector<Cand>>* lists = nullptr) {
    std::vector<CoarseTrace> traces(tuning.samples.size());
    if (lists) lists->assign(tuning.samples.size(), {});
    ParallelFor(static_cast<int64_t>(tuning.samples.size()), threads, [&](int64_t n) {
        size_t i = tuning.samples[static_cast<size_t>(n)];
        const Sample& s = Meta(tuning, i);
        bool topOneOnly;
        std::vector<Cand> list = Coarse(t, Reduced(tuning, i), s.aspectClass, s.charsetFlags, s.classIndex, &topOneOnly,
                                        &traces[static_cast<size_t>(n)]);
        if (lists) (*lists)[static_cast<size_t>(n)] = std::move(list);
    });
    return traces;
}

// Per best class b, a ratio that lets the true class through: the larger
// of the pooled quantile and the worst ratio seen with b, with a margin.
std::vector<float> FitRatios(const std::vector<std::pair<int32_t, double>>& observed, const TuningOptions& options,
                             double* pooledOut) {
    // An example: with pooled 1.3, a worst ratio of 1.5 for class b and a margin of 1.1, class b
    // gets 1.65, unless ratioFloor is higher. A class that was never the best one falls back to
    // pooled times the margin. Without observations pooled is 1.
    std::vector<double> all;
    for (const auto& [b, r] : observed) all.push_back(r);
    const double pooled = std::max(1.0, Quantile(all, options.coarseQuantile));
    std::vector<double> worst(kMainClassCount, 0.0);
    // The class is used as an index, so callers must leave out traces whose class is still -1.
    for (const auto& [b, r] : observed) worst[static_cast<size_t>(b)] = std::max(worst[static_cast<size_t>(b)], r);
    std::vector<float> ratios(kMainClassCount);
    for (int32_t c = 0; c < kMainClassCount; ++c)
        ratios[static_cast<size_t>(c)] = static_cast<float>(std::max(options.ratioFloor, options.ratioMargin * std::max(pooled, worst[static_cast<size_t>(c)])));
    *pooledOut = pooled;
    return ratios;
}

// What the fine stage needs of one candidate, independent of delta.
struct Prepared {
    int16_t id;
    double euclidean;
    double energy[kEigenPairs];  // squared projection on each rounded eigenvector, unit length
    double mahalanobis;          // diagonal classes: sum of squared deviations over variances
    double logDeterminant;
};

// DiagonalScore divides by 64000 times the record byte; multiplying by alpha here takes that
// scaling back to plain variances. The alpha passed must therefore be the one the tables were
// encoded with. Eigenvector classes use the energies instead and leave the diagonal fields at 0.
Prepared Prepare(const ModelTables& t, const float* x, const Cand& c, double alpha) {
    Prepared p{};
    p.id = c.id;
    p.euclidean = c.dist;
    const int16_t* mean = Mean(t, c.id);
    if (c.id < t.diagonalClassCount) {
        const uint8_t* record = t.diagonalModels.data() + static_cast<size_t>(c.id) * (kReducedDimensions + 4);
        for (int32_t k = 0; k < kReducedDimensions; ++k) {
            double v = 64000.0 * record[k] * alpha;
            double d = x[k] - mean[k];
            p.mahalanobis += d * d / v;
            p.logDeterminant += std::log(v);
        }
        return p;
    }
    const int8_t* vectors = t.eigenVectors.data() + static_cast<size_t>(c.id - t.diagonalClassCount) * kEigenPairs * kReducedDimensions;
    for (int32_t i = 0; i < kEigenPairs; ++i) {
        double dot = 0.0, length = 0.0;
        for (int32_t k = 0; k < kReducedDimensions; ++k) {
            dot += (x[k] - mean[k]) * static_cast<double>(vectors[i * kReducedDimensions + k]);
            length += static_cast<double>(vectors[i * kReducedDimensions + k]) * vectors[i * kReducedDimensions + k];
        }
        // Dividing by the squared length makes the projection independent of the stored vector's
        // scale. A vector rounded to all zeros contributes nothing instead of dividing by zero.
        p.energy[i] = length > 0.0 ? dot * dot / length : 0.0;
    }
    return p;
}

// -2 log p(x | c) up to one constant shared by every class.
double Discriminant(const Prepared& p, const std::vector<ClassModel>& main, int32_t diagonalCount, double delta, double shift) {
    const ClassModel& model = main[static_cast<size_t>(p.id)];
    // A class without training samples has no usable model, so it gets a value that loses to any
    // ordinary candidate.
    if (model.count == 0) return 1e30;
    if (p.id < diagonalCount) return p.mahalanobis + p.logDeterminant + shift;
    double residual = p.euclidean, logDeterminant = (kReducedDimensions - kEigenPairs) * std::log(delta);
    for (int32_t i = 0; i < kEigenPairs; ++i) {
        // Eigenvalues below delta are raised to it, which makes their correction term vanish. With
        // delta 100, lambda 400, energy 800 and a Euclidean distance of 1000, the residual is 1000
        // - 0.75 * 800 = 400. Divided by delta that is 4, the same as 800 / 400 + 200 / 100.
        double lambda = std::max(model.eigenvalues[static_cast<size_t>(i)], delta);
        residual -= (1.0 - delta / lambda) * p.energy[i];
        logDeterminant += std::log(lambda);
    }
    return residual / delta + logDeterminant;
}

// Averages the eigenvalues after the first kEigenPairs over the trained eigenvector classes.
// Without any such class it returns 1, so the result can still serve as a divisor and inside a
// logarithm.
double MeanTrailingEigenvalue(const std::vector<ClassModel>& main, int32_t diagonalCount) {
    double sum = 0.0;
    int64_t count = 0;
    for (size_t c = static_cast<size_t>(diagonalCount); c < main.size(); ++c) {
        if (main[c].count == 0) continue;
        for (int32_t k = kEigenPairs; k < kReducedDimensions; ++k) sum += main[c].eigenvalues[static_cast<size_t>(k)];
        count += kReducedDimensions - kEigenPairs;
    }
    return count > 0 ? sum / static_cast<double>(count) : 1.0;
}

struct FineChoice {
    double delta, shift;
    int64_t right;
};

// The residual variance and the diagonal classes' shift that rank the true
// class first most often among the final candidates.
FineChoice ChooseFine(const std::vector<std::vector<Prepared>>& prepared, const std::vector<int32_t>& truths,
                      const std::vector<ClassModel>& main, int32_t diagonalCount, double baseDelta) {
    // Starting from -1 right answers lets the first combination replace this entry even if it gets
    // nothing right.
    FineChoice best{baseDelta, 0.0, -1};
    if (prepared.empty()) return FineChoice{baseDelta, 0.0, 0};
    for (double step : kDeltaSteps) {
        for (double shift : kShiftSteps) {
            double delta = baseDelta * step;
            int64_t right = 0;
            for (size_t n = 0; n < prepared.size(); ++n) {
                int32_t winner = -1;
                double winning = std::numeric_limits<double>::infinity();
                // An empty candidate list leaves the winner at -1, so a sample lost in the coarse
                // stage counts as wrong for every combination alike.
                for (const Prepared& p : prepared[n]) {
                    double g = Discriminant(p, main, diagonalCount, delta, shift);
                    if (g < winning) winning = g, winner = p.id;
                }
                right += winner == truths[n];
            }
            // A strict comparison keeps the earliest of equally good combinations, meaning the
            // smaller delta and then the lower shift.
            if (right > best.right) best = {delta, shift, right};
        }
    }
    return best;
}

// The coarse lists of the renders outside the main inventory that take
// the cluster search.
std::vector<std::vector<Cand>> StrangerLists(const TuningSet& tuning, const ModelTables& t, int32_t threads) {
    std::vector<std::vector<Cand>> lists(tuning.strangers.size());
    ParallelFor(static_cast<int64_t>(tuning.strangers.size()), threads, [&](int64_t n) {
        size_t i = tuning.strangers[static_cast<size_t>(n)];
        const Sample& s = Meta(tuning, i);
        // Leaves an empty list for wide and tall shapes, which FitFinalRatios skips because it
        // needs two candidates.
        if (s.aspectClass > 0) return;
        bool topOneOnly;
        CoarseTrace trace;
        // The truth is -1 because no class is right for these renders. That value also ends the
        // member lists, so it cannot match a candidate.
        lists[static_cast<size_t>(n)] = Coarse(t, Reduced(tuning, i), s.aspectClass, s.charsetFlags, -1, &topOneOnly, &trace);
    });
    return lists;
}

// Per class, the largest clear-winner ratio below which the first
// Euclidean candidate was right: the pooled threshold that keeps the
// requested precision, lowered for classes that were wrong below it,
// renders outside the main inventory counting as wrong.
std::vector<float> FitFinalRatios(const std::vector<std::vector<Cand>>& lists, const std::vector<int32_t>& truths,
                                  const std::vector<std::vector<Cand>>& strangers, const std::vector<ClassModel>& main,
                                  double precision, double* pooledOut) {
    std::vector<std::pair<double, bool>> tests;
    std::vector<double> wrongBelow(kMainClassCount, std::numeric_limits<double>::infinity());
    for (const std::vector<Cand>& list : strangers) {
        if (list.size() < 2) continue;
        double& below = wrongBelow[static_cast<size_t>(list[0].id)];
        // Strangers lower only the limit of the class they resemble. They are not added to tests,
        // so the pooled threshold rests on the labelled samples alone.
        below = std::min(below, static_cast<double>(list[0].dist) / list[1].dist);
    }
    for (size_t n = 0; n < lists.size(); ++n) {
        if (lists[n].size() < 2) continue;
        double r = static_cast<double>(lists[n][0].dist) / lists[n][1].dist;
        bool right = lists[n][0].id == truths[n];
        tests.push_back({r, right});
        if (!right) wrongBelow[static_cast<size_t>(lists[n][0].id)] = std::min(wrongBelow[static_cast<size_t>(lists[n][0].id)], r);
    }
    // For equal ratios false sorts before true, so wrong answers are counted first and the
    // precision is not overstated at a tie.
    std::sort(tests.begin(), tests.end());
    double pooled = 0.0;
    int64_t wrong = 0;
    for (size_t i = 0; i < tests.size(); ++i) {
        wrong += !tests[i].second;
        double share = 1.0 - static_cast<double>(wrong) / static_cast<double>(i + 1);
        // Later matches overwrite earlier ones, which leaves the largest ratio whose precision up
        // to that point is high enough, even if it dipped in between. The first 100 tests cannot
        // set it, as one error weighs too much there. If nothing qualifies, pooled stays 0 and no
        // class gets a clear winner.
        if (share >= precision && i >= 100) pooled = tests[i].first;
    }
    std::vector<float> ratios(kMainClassCount, 0.0f);
    for (int32_t c = 0; c < kMainClassCount; ++c) {
        if (main[static_cast<size_t>(c)].count == 0) continue;
        // With pooled 0.8 and a wrong answer seen at 0.7, the class gets 0.95 * 0.7 = 0.665, just
        // below its earliest mistake. A class without mistakes has an infinite limit and takes
        // pooled. Untrained classes were skipped above and stay at 0.
        ratios[static_cast<size_t>(c)] = static_cast<float>(std::min(pooled, 0.95 * wrongBelow[static_cast<size_t>(c)]));
    }
    *pooledOut = pooled;
    return ratios;
}

// The format may use up to four floating-point conversions and no others, so counts must be cast
// to double and printed with %.0f. Text beyond 255 characters is cut off.
std::string Line(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

}  // namespace

// Expects tables that already hold the means, the cluster tree and encoded models, and parameters
// with the alpha used for that encoding. The ratios, delta, shift, alpha and offset are
// overwritten on the way.
std::vector<std::string> TuneModel(const TuningSet& tuning, const std::vector<ClassModel>& main,
                                   const TuningOptions& options, ScoreParameters* parameters, ModelTables* tables) {
    std::vector<std::string> report;
    std::vector<int32_t> truths;
    for (size_t i : tuning.samples) truths.push_back(Meta(tuning, i).classIndex);

    // 1. The first threshold, from the walk with every threshold open.
    tables->coarseRatios.assign(kMainClassCount, kOpenRatio);
    tables->secondRatios.assign(kMainClassCount, kOpenRatio);
    tables->finalRatios.assign(kMainClassCount, 0.0f);
    std::vector<CoarseTrace> traces = TraceAll(tuning, *tables, options.threads);
    std::vector<std::pair<int32_t, double>> observed;
    int64_t walked = 0, searched = 0;
    for (size_t n = 0; n < traces.size(); ++n) {
        const CoarseTrace& tr = traces[n];
        // Fixed-list samples can have walked set while firstClass is still -1, so this test also
        // protects the indexing in FitRatios.
        if (Meta(tuning, tuning.samples[n]).aspectClass > 0) continue;
        ++searched;
        if (!tr.walked) continue;
        ++walked;
        // A best distance of 0 cannot be divided by, so such a sample counts as the neutral ratio
        // 1. Otherwise a true distance of 1500 against a best of 1000 is recorded as 1.5.
        observed.push_back({tr.firstClass, tr.firstBest > 0 ? tr.trueFirst / tr.firstBest : 1.0});
    }
    double pooled;
    tables->coarseRatios = FitRatios(observed, options, &pooled);
    report.push_back(Line("coarse ratio: pooled quantile %.3f, walk holds the true class in %.0f of %.0f samples", pooled,
                          static_cast<double>(walked), static_cast<double>(searched)));

    // 2. The second threshold, on full distances after the first cut.
    traces = TraceAll(tuning, *tables, options.threads);
    observed.clear();
    for (size_t n = 0; n < traces.size(); ++n) {
        const CoarseTrace& tr = traces[n];
        if (Meta(tuning, tuning.samples[n]).aspectClass > 0 || !tr.passedFirst) continue;
        observed.push_back({tr.secondClass, tr.secondBest > 0 ? tr.trueSecond / tr.secondBest : 1.0});
    }
    tables->secondRatios = FitRatios(observed, options, &pooled);
    report.push_back(Line("second ratio: pooled quantile %.3f", pooled));

    // 3. The residual variance and the balance of the two model kinds.
    std::vector<std::vector<Cand>> lists;
    // Both cuts are now in force, so these lists hold the candidates the fine stage will really
    // see. They stay in Euclidean order, which step 5 depends on.
    traces = TraceAll(tuning, *tables, options.threads, &lists);
    std::vector<std::vector<Prepared>> prepared(lists.size());
    // Has to come before step 4 replaces parameters->alpha, because Prepare needs the value that
    // matches the current tables.
    ParallelFor(static_cast<int64_t>(lists.size()), options.threads, [&](int64_t n) {
        for (const Cand& c : lists[static_cast<size_t>(n)])
            prepared[static_cast<size_t>(n)].push_back(Prepare(*tables, Reduced(tuning, tuning.samples[static_cast<size_t>(n)]), c, parameters->alpha));
    });
    const double baseDelta = MeanTrailingEigenvalue(main, tables->diagonalClassCount);
    FineChoice fine = ChooseFine(prepared, truths, main, tables->diagonalClassCount, baseDelta);
    parameters->delta = fine.delta;
    parameters->diagonalShift = fine.shift;
    std::fprintf(stderr, "  delta %.4g (%.2f x mean trailing eigenvalue), diagonal shift %.1f: %lld of %zu first\n",
                 fine.delta, fine.delta / baseDelta, fine.shift, static_cast<long long>(fine.right), prepared.size());
    report.push_back(Line("delta %.6g (%.2f x mean trailing eigenvalue %.6g), diagonal shift %.1f", fine.delta,
                          fine.delta / baseDelta, baseDelta, fine.shift));

    // 4. The distance scale: the right class between rightLow and rightHigh.
    std::vector<double> right;
    for (size_t n = 0; n < prepared.size(); ++n) {
        double winning = std::numeric_limits<double>::infinity();
        int32_t winner = -1;
        for (const Prepared& p : prepared[n]) {
            double g = Discriminant(p, main, tables->diagonalClassCount, fine.delta, fine.shift);
            if (g < winning) winning = g, winner = p.id;
        }
        // Only correctly ranked samples set the scale; a wrong winner's value says nothing about
        // how near a right answer lies.
        if (winner == truths[n]) right.push_back(winning);
    }
    double low = Quantile(right, 0.05), high = Quantile(right, 0.95);
    // Chosen so that alpha * g - offset takes low to rightLow and high to rightHigh. For targets
    // 10 and 110 with low 2000 and high 2400, alpha is 0.25 and the offset 490. If the clamp takes
    // effect, only the low end still meets its target. Equal quantiles, as with no right answers,
    // give alpha 1.
    parameters->alpha = high > low ? std::clamp((options.rightHigh - options.rightLow) / (high - low), 0.02, 4.0) : 1.0;
    parameters->offset = parameters->alpha * low - options.rightLow;
    report.push_back(Line("alpha %.5g, offset %.6g (right class -2 log p from %.6g to %.6g)", parameters->alpha,
                          parameters->offset, low, high));
    // Takes the final delta, shift, alpha and offset, so it must follow all the assignments above.
    EncodeDiscriminants(main, *parameters, tables);

    // 5. The clear-winner test on Euclidean distances.
    tables->finalRatios = FitFinalRatios(lists, truths, StrangerLists(tuning, *tables, options.threads), main,
                                         options.finalPrecision, &pooled);
    report.push_back(Line("final ratio: pooled %.4f", pooled));
    return report;
}

// Passes -1 as the true class and drops the trace, as both serve tuning only. x must hold
// kReducedDimensions values. The result is empty when the coarse stage finds no candidate.
std::vector<RankedCandidate> ClassifyReduced(const ModelTables& tables, const float* x, int32_t aspectClass,
                                             uint8_t charsetFlags, bool* topOneOnly) {
    CoarseTrace trace;
    std::vector<RankedCandidate> ranked;
    for (const Cand& c : Classify(tables, x, aspectClass, charsetFlags, -1, topOneOnly, &trace)) ranked.push_back({c.id, c.dist});
    return ranked;
}

// Each sample fills its own Outcome in parallel, and the totals are then added up in one thread,
// so the counters need no locking.
Evaluation Evaluate(const TuningSet& tuning, const ModelTables& tables, int32_t threads) {
    struct Outcome {
        bool walked, listed, right, topOneOnly, second, fourth;
        double rightDistance, wrongDistance;
        size_t candidates;
    };
    std::vector<Outcome> outcomes(tuning.samples.size());
    ParallelFor(static_cast<int64_t>(tuning.samples.size()), threads, [&](int64_t n) {
        size_t i = tuning.samples[static_cast<size_t>(n)];
        const Sample& s = Meta(tuning, i);
        bool topOneOnly;
        CoarseTrace trace;
        std::vector<Cand> list = Classify(tables, Reduced(tuning, i), s.aspectClass, s.charsetFlags, s.classIndex, &topOneOnly, &trace);
        Outcome& o = outcomes[static_cast<size_t>(n)];
        // The distances start at -1 to mean absent, and the summing loop leaves negative ones out
        // of the quantiles. These defaults are also what a sample with an empty list keeps.
        o = Outcome{trace.walked, false, false, topOneOnly, false, false, -1.0, -1.0, list.size()};
        for (size_t k = 0; k < list.size() && k < 9; ++k) o.listed |= list[k].id == s.classIndex;
        if (list.empty()) return;
        o.right = list[0].id == s.classIndex;
        double den = list[0].dist > 0 ? list[0].dist : 1.0;
        // With distances 20, 23 and a fourth of 27, the second is clear (1.15 > 1.1) but the
        // fourth is not (1.35 against 1.4). A list too short to have that candidate counts as
        // clear.
        o.second = list.size() < 2 || Stored(list[1].dist / den) > 1.1f;
        o.fourth = list.size() < 4 || Stored(list[3].dist / den) > 1.4f;
        if (o.right) o.rightDistance = std::min(254.0f, list[0].dist);
        // Stops at the first candidate that is not the true class, which in the ranked list is the
        // strongest wrong one.
        for (const Cand& c : list)
            if (c.id != s.classIndex) {
                o.wrongDistance = std::min(254.0f, c.dist);
                break;
            }
    });
    Evaluation e;
    std::vector<double> rightDistances, wrongDistances;
    double candidates = 0;
    for (const Outcome& o : outcomes) {
        ++e.samples;
        e.walkMissed += !o.walked;
        e.listMissed += !o.listed;
        e.topOne += o.right;
        e.topOneOnly += o.topOneOnly, e.topOneOnlyRight += o.topOneOnly && o.right;
        e.clearOfSecond += o.second, e.clearOfSecondRight += o.second && o.right;
        e.clearOfFourth += o.fourth, e.clearOfFourthRight += o.fourth && o.right;
        if (o.rightDistance >= 0) rightDistances.push_back(o.rightDistance);
        if (o.wrongDistance >= 0) wrongDistances.push_back(o.wrongDistance);
        candidates += static_cast<double>(o.candidates);
    }
    // The distance quantiles cover just the samples that had such a candidate, so they rest on
    // fewer values than e.samples.
    e.right05 = Quantile(rightDistances, 0.05);
    e.right50 = Quantile(rightDistances, 0.5);
    e.right95 = Quantile(rightDistances, 0.95);
    e.wrong50 = Quantile(wrongDistances, 0.5);
    e.meanCandidates = e.samples ? candidates / static_cast<double>(e.samples) : 0.0;
    return e;
}

std::string FormatEvaluation(const Evaluation& e) {
    // A zero denominator gives 0 instead of a division by zero. The shares marked right are taken
    // of the samples that met that condition, not of all samples: 80 samples with the flag and 76
    // of them right print as 95 %.
    auto share = [](int64_t a, int64_t b) { return b ? 100.0 * static_cast<double>(a) / static_cast<double>(b) : 0.0; };
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer,
                  "held-out samples %lld: first right %.2f %%, among nine %.2f %%, walk missed %lld\n"
                  "  topOneOnly %.1f %% of samples (right %.2f %%); clearOfSecond %.1f %% (right %.2f %%); "
                  "clearOfFourth %.1f %% (right %.2f %%)\n"
                  "  right first answer at distance %.0f / %.0f / %.0f (5th / 50th / 95th percentile), "
                  "first wrong candidate %.0f (median); %.1f candidates",
                  static_cast<long long>(e.samples), share(e.topOne, e.samples), share(e.samples - e.listMissed, e.samples),
                  static_cast<long long>(e.walkMissed), share(e.topOneOnly, e.samples), share(e.topOneOnlyRight, e.topOneOnly),
                  share(e.clearOfSecond, e.samples), share(e.clearOfSecondRight, e.clearOfSecond),
                  share(e.clearOfFourth, e.samples), share(e.clearOfFourthRight, e.clearOfFourth), e.right05, e.right50,
                  e.right95, e.wrong50, e.meanCandidates);
    return buffer;
}

/*
 * Shifts the class means so that more renders lie closer to their own class than to the best
 * rival. BuildRefinementSet picks the renders and fixes a candidate list for each; RefineMeans
 * then trains on the ones not held out, judges each epoch on the held-out ones and keeps the means
 * of the best epoch. Variances, eigenvectors, weights and constants are read but not changed, so
 * the tables must be fully encoded first. The refinement set points into the reduced samples,
 * which must outlive it.
 */
#include "train/refinement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "classes/class_table.h"
#include "train/parallel.h"
#include "train/projection.h"
#include "train/tuning.h"

namespace {

// Below the int16 maximum of 32767, so a limited mean can be rounded and stored without overflow.
constexpr double kMeanLimit = 30000.0;
// Must equal the constant of the same name in model_tables.cpp, which wrote the variance codes.
constexpr double kVarianceStep = 64000.0;
// Cancels the square of the eigenvectors' scale of 128; the counterpart of kWeightScale in
// model_tables.cpp.
constexpr double kEnergyScale = 1.0 / 16384.0;
// Renders that beat their best rival by more than this many windows are
// left out of the epochs: their loss and its gradient are nil.
constexpr double kActiveWindows = 5.0;

// The discriminant of class c at x, as the library computes it (in double
// throughout), and optionally the direction in which moving the mean
// lowers it, scaled to the units of the deviation x - mean.
double Distance(const ModelTables& t, const double* means, int32_t c, const float* x, double* pull) {
    // The means come in apart from the tables, so that the epochs can work on unrounded values
    // while the tables still hold the old integers.
    const double* mean = means + static_cast<size_t>(c) * kReducedDimensions;
    double v[kReducedDimensions];
    double squared = 0.0;
    for (int32_t k = 0; k < kReducedDimensions; ++k) {
        v[k] = static_cast<double>(x[k]) - mean[k];
        squared += v[k] * v[k];
    }
    if (c < t.diagonalClassCount) {
        const uint8_t* record = t.diagonalModels.data() + static_cast<size_t>(c) * (kReducedDimensions + 4);
        float constant;
        std::memcpy(&constant, record + kReducedDimensions, sizeof constant);
        double sum = 0.0;
        for (int32_t k = 0; k < kReducedDimensions; ++k) {
            sum += v[k] * v[k] / record[k];
            // This is half the negative gradient times commonVariance, the same scaling as in the
            // eigen branch. A dimension whose variance 64000 * record[k] equals commonVariance
            // therefore pulls with the plain deviation.
            if (pull) pull[k] = t.commonVariance * v[k] / (kVarianceStep * record[k]);
        }
        return sum / kVarianceStep + constant;
    }
    const size_t m = static_cast<size_t>(c - t.diagonalClassCount);
    const int8_t* vectors = t.eigenVectors.data() + m * kEigenPairs * kReducedDimensions;
    const float* weights = t.eigenWeights.data() + m * (kEigenPairs + 1);
    double energy = 0.0;
    // Starts from the whole deviation; the loop takes out each eigenvector's share. Along a
    // direction with four times the residual variance the weight is about 0.75, so a quarter of
    // the deviation remains.
    if (pull) std::copy(v, v + kReducedDimensions, pull);
    for (int32_t i = 0; i < kEigenPairs; ++i) {
        const int8_t* e = vectors + i * kReducedDimensions;
        double p = 0.0;
        for (int32_t k = 0; k < kReducedDimensions; ++k) p += v[k] * e[k];
        energy += weights[i] * p * p;
        if (pull)
            for (int32_t k = 0; k < kReducedDimensions; ++k) pull[k] -= kEnergyScale * weights[i] * p * e[k];
    }
    return (squared - kEnergyScale * energy) / t.commonVariance + weights[kEigenPairs];
}

// n counts the renders of the refinement set; rows[n] is the sample's place in the full set, by
// which the reduced vectors are ordered.
const float* Row(const RefinementSet& problem, size_t n) { return problem.reduced + problem.rows[n] * kReducedDimensions; }
const int16_t* Rivals(const RefinementSet& problem, size_t n) { return problem.rivals.data() + n * kRivalSlots; }

// The margin of render n: its class's distance minus the best rival's
// (negative when it is ranked first), and that rival.
double Margin(const ModelTables& t, const double* means, const RefinementSet& problem, size_t n, int32_t* rival) {
    const float* x = Row(problem, n);
    const int32_t truth = problem.truths[n];
    double own = Distance(t, means, truth, x, nullptr);
    // Without a rival this stays infinite, so the margin is minus infinity, the render counts as
    // right and rival stays -1.
    double best = std::numeric_limits<double>::infinity();
    *rival = -1;
    const int16_t* rivals = Rivals(problem, n);
    // The list ends at the first -1 or when all slots are used. The true class can be in it and is
    // passed over.
    for (int32_t j = 0; j < kRivalSlots && rivals[j] >= 0; ++j) {
        if (rivals[j] == truth) continue;
        double d = Distance(t, means, rivals[j], x, nullptr);
        if (d < best) best = d, *rival = rivals[j];
    }
    return own - best;
}

// The sigmoid's scale: the given share of the spread of the distances of
// the judged renders that are ranked right.
double Window(const ModelTables& t, const double* means, const RefinementSet& problem, const std::vector<size_t>& judged,
              double share, int32_t threads) {
    // -1 marks renders that are not ranked right; they are taken out below. Writing by position
    // lets the threads work without a lock.
    std::vector<double> own(judged.size(), -1.0);
    ParallelFor(static_cast<int64_t>(judged.size()), threads, [&](int64_t i) {
        size_t n = judged[static_cast<size_t>(i)];
        int32_t rival;
        if (Margin(t, means, problem, n, &rival) < 0.0)
            own[static_cast<size_t>(i)] = Distance(t, means, problem.truths[n], Row(problem, n), nullptr);
    });
    own.erase(std::remove(own.begin(), own.end(), -1.0), own.end());
    // Too few values for percentiles: 45 is the width of the reference range 40 to 85 in
    // distance_scale.h.
    if (own.size() < 20) return share * 45.0;
    std::sort(own.begin(), own.end());
    // The 5th to 95th percentile: with 200 values, entry 190 minus entry 10.
    double spread = own[own.size() * 95 / 100] - own[own.size() * 5 / 100];
    // The lower limit of 1 keeps the window from collapsing to zero, as Epoch divides by it.
    return share * std::max(spread, 1.0);
}

int64_t CountRight(const ModelTables& t, const double* means, const RefinementSet& problem,
                   const std::vector<size_t>& judged, int32_t threads) {
    // Bytes rather than vector<bool>, whose packed bits could not be written by several threads at
    // once. A tie with the rival gives margin 0 and counts as wrong.
    std::vector<uint8_t> right(judged.size());
    ParallelFor(static_cast<int64_t>(judged.size()), threads, [&](int64_t i) {
        int32_t rival;
        right[static_cast<size_t>(i)] = Margin(t, means, problem, judged[static_cast<size_t>(i)], &rival) < 0.0;
    });
    int64_t count = 0;
    for (uint8_t r : right) count += r;
    return count;
}

// Classes whose codes differ only in the voicing mark; tables without codes
// have none.
bool MarkRivals(const ModelTables& t, int32_t a, int32_t b) {
    if (b < 0 || t.classCodes.empty()) return false;
    // The leading :: is needed: inside this namespace the plain name finds the function being
    // defined, not the global one taking two codes.
    return ::MarkRivals(t.classCodes[static_cast<size_t>(a)], t.classCodes[static_cast<size_t>(b)]);
}

// One render's effect on one class's mean; render is an index into the refinement set, not into
// the samples.
struct Pull {
    size_t render;
    double weight;  // positive: towards the render, negative: away
};

// One epoch over the active renders: each class's mean moves by the sum of
// its pulls, gathered in render order so that the result does not depend
// on the number of threads.
void Epoch(const ModelTables& t, const RefinementSet& problem, const std::vector<size_t>& active,
           const std::vector<int32_t>& counts, const RefinementOptions& options, double window,
           std::vector<double>* means) {
    struct Outcome {
        int32_t rival;
        double weight;
    };
    std::vector<Outcome> outcomes(active.size());
    ParallelFor(static_cast<int64_t>(active.size()), options.threads, [&](int64_t i) {
        Outcome& o = outcomes[static_cast<size_t>(i)];
        double margin = Margin(t, means->data(), problem, active[static_cast<size_t>(i)], &o.rival);
        double s = 1.0 / (1.0 + std::exp(-margin / window));
        // The slope of the sigmoid, scaled to 1 at margin 0. One window away on either side s is
        // 0.731 or 0.269 and the weight 0.79, so renders near the boundary count most and hopeless
        // ones hardly at all. A margin of minus infinity gives 0.
        o.weight = 4.0 * s * (1.0 - s);
        if (MarkRivals(t, problem.truths[active[static_cast<size_t>(i)]], o.rival)) o.weight *= options.markRivalWeight;
    });
    // Filled on one thread in render order; floating-point sums depend on the order of their
    // terms.
    std::vector<std::vector<Pull>> pulls(static_cast<size_t>(kMainClassCount));
    for (size_t i = 0; i < active.size(); ++i) {
        const Outcome& o = outcomes[i];
        if (o.rival < 0 || o.weight < 1e-6) continue;
        // The render draws its own class nearer and pushes the rival away with the same strength.
        pulls[static_cast<size_t>(problem.truths[active[i]])].push_back({active[i], o.weight});
        pulls[static_cast<size_t>(o.rival)].push_back({active[i], -o.weight});
    }
    // Steps are computed from the old means and written to this copy, so no class sees another's
    // move within the epoch.
    std::vector<double> moved(*means);
    ParallelFor(kMainClassCount, options.threads, [&](int64_t c) {
        const std::vector<Pull>& own = pulls[static_cast<size_t>(c)];
        if (own.empty()) return;
        // A class that is the rival of many renders moves no faster than
        // one pulled by all of its own.
        const double rate = options.rate / static_cast<double>(std::max<size_t>(own.size(), static_cast<size_t>(std::max(1, counts[static_cast<size_t>(c)]))));
        double step[kReducedDimensions] = {};
        double pull[kReducedDimensions];
        // With 10 training renders and 40 pulls a pull is scaled by rate / 40, with 3 pulls by
        // rate / 10, so a class with few active renders moves little.
        for (const Pull& p : own) {
            // Called for the pull alone; the distance is not used.
            Distance(t, means->data(), static_cast<int32_t>(c), Row(problem, p.render), pull);
            for (int32_t k = 0; k < kReducedDimensions; ++k) step[k] += rate * p.weight * pull[k];
        }
        double* mean = moved.data() + static_cast<size_t>(c) * kReducedDimensions;
        for (int32_t k = 0; k < kReducedDimensions; ++k) mean[k] = std::clamp(mean[k] + step[k], -kMeanLimit, kMeanLimit);
    });
    *means = std::move(moved);
}

int16_t Rounded(double v) { return static_cast<int16_t>(std::clamp(std::nearbyint(v), -kMeanLimit, kMeanLimit)); }

}  // namespace

// Takes all usable held-out renders but thins the training ones to at most about trainingRenders.
// Extended samples and those with a negative aspectClass are left out.
RefinementSet BuildRefinementSet(const SampleSet& set, const std::vector<float>& reduced, const ModelTables& tables,
                                 int32_t trainingRenders, int32_t threads) {
    RefinementSet problem;
    problem.reduced = reduced.data();
    int64_t training = 0;
    for (const Sample& s : set.samples) training += !s.extended && !s.heldOut && s.aspectClass >= 0;
    // Rounded up: 1000 training renders with 300 wanted give a stride of 4 and 250 taken.
    const int64_t stride = std::max<int64_t>(1, (training + trainingRenders - 1) / std::max(1, trainingRenders));
    int64_t seen = 0;
    for (size_t i = 0; i < set.samples.size(); ++i) {
        const Sample& s = set.samples[i];
        if (s.extended || s.aspectClass < 0) continue;
        // seen advances for training renders only, because the test before it stops the evaluation
        // for held-out ones.
        if (!s.heldOut && seen++ % stride != 0) continue;
        problem.rows.push_back(i);
        problem.truths.push_back(s.classIndex);
        problem.validation.push_back(s.heldOut ? 1 : 0);
    }
    problem.rivals.assign(problem.rows.size() * kRivalSlots, -1);
    ParallelFor(static_cast<int64_t>(problem.rows.size()), threads, [&](int64_t n) {
        const size_t i = problem.rows[static_cast<size_t>(n)];
        const Sample& s = set.samples[i];
        bool topOneOnly;
        // Classified once with the starting means; the candidates stay the same in all epochs
        // although the means move.
        std::vector<RankedCandidate> list = ClassifyReduced(tables, reduced.data() + i * kReducedDimensions, s.aspectClass,
                                                            s.charsetFlags, &topOneOnly);
        int16_t* rivals = problem.rivals.data() + static_cast<size_t>(n) * kRivalSlots;
        int32_t used = 0;
        bool truthListed = false;
        for (const RankedCandidate& c : list) {
            // Keeps one slot back for the true class, which goes in below if the classifier did
            // not list it.
            if (used == kRivalSlots - 1) break;
            rivals[used++] = c.id;
            truthListed |= c.id == s.classIndex;
        }
        if (!truthListed) rivals[used] = static_cast<int16_t>(s.classIndex);
    });
    return problem;
}

// Changes classMeans in the tables and the means of the models in main, nothing else in either.
RefinementOutcome RefineMeans(const RefinementSet& problem, const RefinementOptions& options, ModelTables* tables,
                              std::vector<ClassModel>* main) {
    RefinementOutcome outcome;
    std::vector<size_t> training, judged;
    for (size_t n = 0; n < problem.rows.size(); ++n) (problem.validation[n] ? judged : training).push_back(n);
    outcome.trainingSamples = static_cast<int64_t>(training.size());
    outcome.validationSamples = static_cast<int64_t>(judged.size());

    // All training renders of a class count here, not just the active ones; Epoch uses this to
    // limit the step.
    std::vector<int32_t> counts(static_cast<size_t>(kMainClassCount), 0);
    for (size_t n : training) ++counts[static_cast<size_t>(problem.truths[n])];
    // Kept as doubles during the epochs, since a step of 0.3 would be lost if the means were
    // rounded each time.
    std::vector<double> means(tables->classMeans.begin(), tables->classMeans.end());
    // Measured once on the starting means, so the loss keeps the same shape in all epochs.
    outcome.window = Window(*tables, means.data(), problem, judged, options.windowShare, options.threads);
    std::vector<double> margins(training.size());
    ParallelFor(static_cast<int64_t>(training.size()), options.threads, [&](int64_t i) {
        int32_t rival;
        margins[static_cast<size_t>(i)] = Margin(*tables, means.data(), problem, training[static_cast<size_t>(i)], &rival);
    });
    std::vector<size_t> active;
    // Chosen once, before the first epoch. Renders ranked wrong have a margin of at least 0 and
    // all stay in. At five windows inside, the weight would be about 0.027.
    for (size_t i = 0; i < training.size(); ++i)
        if (margins[i] > -kActiveWindows * outcome.window) active.push_back(training[i]);
    outcome.activeSamples = static_cast<int64_t>(active.size());

    outcome.rightBefore = outcome.rightAfter = CountRight(*tables, means.data(), problem, judged, options.threads);
    std::vector<double> best = means;
    for (int32_t epoch = 1; epoch <= options.epochs; ++epoch) {
        Epoch(*tables, problem, active, counts, options, outcome.window, &means);
        int64_t right = CountRight(*tables, means.data(), problem, judged, options.threads);
        std::fprintf(stderr, "  refinement epoch %d: %lld of %lld held-out renders first\n", epoch,
                     static_cast<long long>(right), static_cast<long long>(judged.size()));
        // A tie keeps the earlier epoch, and without any gain the starting means stay. The next
        // epoch goes on from the latest means, not from the best ones.
        if (right > outcome.rightAfter) {
            outcome.rightAfter = right;
            outcome.epochsKept = epoch;
            best = means;
        }
    }
    for (size_t i = 0; i < best.size(); ++i) {
        // The held-out counts above were taken with the unrounded means; rounding comes last.
        tables->classMeans[i] = Rounded(best[i]);
        outcome.largestMean = std::max(outcome.largestMean, std::abs(static_cast<double>(tables->classMeans[i])));
    }
    for (size_t c = 0; c < main->size(); ++c) {
        // Classes without samples keep the mean their model already has.
        if ((*main)[c].count == 0) continue;
        // Copied back so that a later EncodeMeansAndVectors writes the refined means instead of
        // restoring the old ones.
        std::copy_n(tables->classMeans.begin() + static_cast<std::ptrdiff_t>(c * kReducedDimensions), kReducedDimensions,
                    (*main)[c].mean.begin());
    }
    return outcome;
}

std::string FormatRefinement(const RefinementOutcome& o) {
    char line[512];
    // Gives 0 percent when there are no held-out renders, instead of dividing by zero.
    auto share = [](int64_t a, int64_t b) { return b ? 100.0 * static_cast<double>(a) / static_cast<double>(b) : 0.0; };
    std::snprintf(line, sizeof line,
                  "refinement: %d epochs kept, window %.1f, %lld of %lld training renders near the boundary; held-out "
                  "renders first among their candidates %.2f %% -> %.2f %%; largest mean %.0f",
                  o.epochsKept, o.window, static_cast<long long>(o.activeSamples), static_cast<long long>(o.trainingSamples),
                  share(o.rightBefore, o.validationSamples), share(o.rightAfter, o.validationSamples), o.largestMean);
    return line;
}

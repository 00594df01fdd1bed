// Tuning on the held-out renders: the ratio tables, the residual variance,
// the distance scale. A simulation of the library's classification over the
// encoded tables tells what each choice does to the right class.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "train/class_models.h"
#include "model/distance_scale.h"
#include "train/model_tables.h"
#include "train/samples.h"

struct TuningSet {
    const SampleSet* set;
    const std::vector<float>* reduced;  // 96 per sample
    std::vector<size_t> samples;        // held-out main-class samples with ink
    // Renders of the extended inventory: for the main model every answer to
    // them is wrong, and a clear winner among the main classes would keep
    // the extended inventory from being consulted.
    std::vector<size_t> strangers;
};

struct TuningOptions {
    double coarseQuantile = 0.999;  // share of samples whose class must pass each threshold
    double ratioMargin = 1.25;      // on top of that quantile: other fonts spread wider
    double ratioFloor = 1.2;
    double finalPrecision = 0.999;  // the first candidate right when topOneOnly is set
    // The right class's distance, 5th and 95th percentile. The clear-of-
    // fourth test (d3 > 1.4 d0), which skips the extended inventory, only
    // depends on where this range puts distance 0 against its spread: the
    // nearer the range lies to 0, the more clear-cut the best main match of
    // a shape outside the main inventory looks. 45.6..72.6, against 40..85,
    // took level-2 kanji on a face left out of training (Motoya L Cedar,
    // 48 px clean) from 84 % to 92 %; the main order does not depend on it.
    double rightLow = kRightDistanceLow;
    double rightHigh = kRightDistanceHigh;
    int32_t threads = 2;
};

struct Evaluation {
    int64_t samples = 0;
    int64_t walkMissed = 0;      // true class not among the walked clusters
    int64_t listMissed = 0;      // true class not among the final candidates
    int64_t topOne = 0;          // first answer right
    int64_t topOneOnly = 0, topOneOnlyRight = 0;
    int64_t clearOfSecond = 0, clearOfSecondRight = 0;
    int64_t clearOfFourth = 0, clearOfFourthRight = 0;
    double right05 = 0, right50 = 0, right95 = 0;  // distance of the right first answer
    double wrong50 = 0;                            // distance of the first wrong candidate
    double meanCandidates = 0;
};

// Fills coarseRatios, secondRatios, finalRatios and chooses the score
// parameters, then encodes the discriminants with them. On entry tables
// holds discriminants encoded with parameters->alpha. Prints progress and
// returns a few lines for the report.
std::vector<std::string> TuneModel(const TuningSet& tuning, const std::vector<ClassModel>& main,
                                   const TuningOptions& options, ScoreParameters* parameters, ModelTables* tables);

// One entry of the simulated library's final candidate list.
struct RankedCandidate {
    int16_t id;      // class index
    float distance;  // on the scale of the result
};

// The library's classification of one reduced vector: at most ten
// candidates, best first; topOneOnly tells whether only the first was
// scored with its discriminant.
std::vector<RankedCandidate> ClassifyReduced(const ModelTables& tables, const float* x, int32_t aspectClass,
                                             uint8_t charsetFlags, bool* topOneOnly);

// Runs the simulated classification over the tuning samples.
Evaluation Evaluate(const TuningSet& tuning, const ModelTables& tables, int32_t threads);

std::string FormatEvaluation(const Evaluation& e);

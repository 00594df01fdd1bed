// Discriminative refinement of the class means after the generative fit:
// minimum-classification-error training on the library's own distances.
// Each training render near the decision boundary pulls its class's mean
// towards it and pushes the mean of the best rival away, in the metric of
// each class's discriminant; the held-out renders decide how far to go.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "train/class_models.h"
#include "train/model_tables.h"
#include "train/samples.h"

struct RefinementOptions {
    // Epochs at most; the means of the epoch that ranks the most held-out
    // renders first are kept. On the held-out renders of the training
    // families, 12 epochs took the first answer from 91.1 % to 92.0 % right.
    int32_t epochs = 12;
    // A class mean moves by this share of the mean, over the class's
    // training renders (or the renders it is the rival of, if more), of
    // each render's pull (its deviation in the class's metric, weighted by
    // how close it is to the decision boundary).
    double rate = 0.5;
    // The scale of the sigmoid that turns a render's margin into its loss,
    // as a share of the spread (5th to 95th percentile) of the distances
    // of the held-out renders ranked right: the same steps whatever the
    // distance scale.
    double windowShare = 0.22;
    // At most this many training renders take part, every n-th of them:
    // the time of the refinement stays bounded however many fonts there are.
    int32_t trainingRenders = 300000;
    // The loss of a render whose best rival differs from its class only in
    // the voicing mark (ば against ぱ or は) counts this many times. On the
    // families left out of training, 1.5 took the mark misreads of the
    // brush and display faces down; 0 took them far up (refinement is what
    // parts the marks), 2 and 4 cost the evaluation faces.
    double markRivalWeight = 1.5;
    int32_t threads = 2;
};

struct RefinementOutcome {
    int32_t epochsKept = 0;        // 0: the generative means stayed
    int64_t validationSamples = 0;
    int64_t rightBefore = 0, rightAfter = 0;  // held-out renders ranked first, before and after
    int64_t trainingSamples = 0, activeSamples = 0;
    double window = 0.0;           // the sigmoid's scale in distance units
    double largestMean = 0.0;      // largest absolute mean value after refinement
};

// One refinement problem: the renders, the class of each, and for each
// the classes it competes against.
struct RefinementSet {
    const float* reduced = nullptr;  // 96 values per row
    std::vector<size_t> rows;        // the row of each render
    std::vector<int32_t> truths;     // class per render
    std::vector<int16_t> rivals;     // kRivalSlots per render, -1 when unused
    std::vector<uint8_t> validation; // 1: held out, judged but never learnt from
};

inline constexpr int32_t kRivalSlots = 11;

// Builds the problem from the sample set: every held-out render of the
// main classes and at most trainingRenders of their training renders, each
// with the final candidates of the library's classification under tables
// and its own class.
RefinementSet BuildRefinementSet(const SampleSet& set, const std::vector<float>& reduced, const ModelTables& tables,
                                 int32_t trainingRenders, int32_t threads);

// Moves tables->classMeans (and the means in main) for as many epochs as
// the held-out renders keep gaining; the rest of the tables stays as it is.
RefinementOutcome RefineMeans(const RefinementSet& problem, const RefinementOptions& options, ModelTables* tables,
                              std::vector<ClassModel>* main);

std::string FormatRefinement(const RefinementOutcome& outcome);

// Training samples: every class rendered from every training font that has
// it, in several sizes and print degradations, measured by the library.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "classes/class_table.h"

inline constexpr int32_t kFeatureValues = 256;

struct TrainingFont {
    std::string location;    // path, "#n" for a face of a collection
    std::string name;    // family and style
    std::string hash;    // FNV-1a 64 of the file, hex
    int32_t family = 0;  // index of its family
};

// The faces of one design (its weights, widths, kana variants). A family
// gets weight x the renders per class of a single face, shared among those
// of its faces that have the character.
struct FontFamily {
    std::string name;
    double weight = 1.0;
};

struct SamplePlan {
    int32_t mainVariants = 14;  // renders per main class and family of weight 1
    // Renders per extended class and family: the three clean ones and seven
    // degraded, which lift degraded extended reads at 24 px by 10 points.
    int32_t extVariants = 10;
    int32_t threads = 2;
    uint64_t seed = 1;
};

struct Sample {
    int32_t classIndex;  // main or extended class
    bool extended;
    bool heldOut;        // kept aside for tuning
    bool clean;          // no degradation: what the numbering check looks at
    uint8_t charsetFlags;
    uint8_t font;
    int8_t aspectClass;
    int16_t pixelSize;
};

struct SampleSet {
    std::vector<Sample> samples;
    std::vector<uint8_t> features;  // 256 per sample, whole numbers 0..255

    const uint8_t* Features(size_t i) const { return features.data() + kFeatureValues * i; }
};

// Renders and measures the samples in a fixed order: the set is the same
// for the same inputs whatever the number of threads. onlyCodes, when not
// empty, limits the classes rendered. Prints progress to stderr.
SampleSet RenderSamples(const ClassTable& classes, const std::vector<TrainingFont>& fonts,
                        const std::vector<FontFamily>& families, const SamplePlan& plan,
                        const std::vector<uint16_t>& onlyCodes);

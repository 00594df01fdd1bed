// The Latin recogniser's model (latin.dat beside the library's model
// files, fitted by ovilen-latin-train from Latin fonts): a linear
// discriminant projection of the shape features in which each class has a
// few means (its faces: serif, sans, monospace, italic), and where each
// class stands against the baseline and x-height. A glyph's distance to a
// class is its squared distance to the nearest of the class's means plus
// that of its place from the class's, in standard deviations: both are
// -2 log of a Gaussian up to a constant, so they add.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "latin/glyph_features.h"

inline constexpr const char* kLatinModelFile = "latin.dat";

// The signs of Latin text beyond ASCII that the recogniser tells apart
// (the trainer's classes); the reader sets them in words and runs as it
// sets letters, and prints them as themselves.
inline constexpr std::u16string_view kLatinSigns = u"©°±×÷–—‘’“”";

// Mean and standard deviation of bottom, top and width, in x-heights.
struct ClassPlace {
    std::array<float, 3> mean{};
    std::array<float, 3> deviation{1, 1, 1};
};

struct LatinModelTables {
    std::vector<uint16_t> codes;       // the class's character, UTF-16
    std::vector<ClassPlace> places;    // per class
    uint32_t dimensions = 0;           // of the projected space
    std::vector<float> centre;         // kShapeFeatures: taken off the features before projecting
    std::vector<float> projection;     // dimensions x kShapeFeatures, row by row
    std::vector<float> means;          // a row of dimensions per mean
    std::vector<uint16_t> meanClass;   // the class of each mean
};

struct LatinCandidate {
    size_t classIndex;
    float distance;  // of shape and place together
};

class LatinModel {
public:
    // Throws std::runtime_error when the tables do not fit together.
    explicit LatinModel(LatinModelTables tables);
    // Throws std::runtime_error naming path when it cannot be read or is
    // not a model.
    static LatinModel Load(const std::string& path);
    void Save(const std::string& path) const;

    size_t ClassCount() const { return tables_.codes.size(); }
    uint16_t Code(size_t c) const { return tables_.codes[c]; }
    // The class of the character code, if the model has one.
    std::optional<size_t> ClassOf(uint16_t code) const;
    const LatinModelTables& tables() const { return tables_; }

    // The shape's squared distance to the nearest mean of each class.
    std::vector<float> ShapeDistances(const ShapeFeatures& features) const;
    // The place's squared distance from class c's, in deviations.
    float PlaceDistance(size_t c, const GlyphPlace& place) const;
    // The distance of a glyph to class c from that of its shape and its place.
    float Distance(float shapeDistance, size_t c, const GlyphPlace& place) const;
    // The count classes nearest to a glyph, nearest first, from the
    // distances of its shape.
    std::vector<LatinCandidate> Nearest(const std::vector<float>& shapeDistances, const GlyphPlace& place,
                                        size_t count) const;

private:
    LatinModelTables tables_;
};

// The count classes of least distance, nearest first, from a distance for
// each class (of the shape alone, or of shape and place).
std::vector<LatinCandidate> NearestClasses(const std::vector<float>& distances, size_t count);

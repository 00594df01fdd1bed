/*
 * Packs fitted class models into the integer and float tables of the recogniser and writes those
 * tables out as bare arrays. The models are taken in class order: those below diagonalClassCount
 * become byte-coded variance records, the rest eigenvector models. EncodeMeansAndVectors has to
 * run before EncodeDiscriminants, because the weights are worked out from the rounded eigenvectors
 * already in the tables. EncodeDiscriminants rebuilds its tables from scratch, so it can be
 * repeated with other parameters before WriteModelFiles stores the result.
 */
#include "train/model_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "train/projection.h"

namespace {

// One step of a variance byte before alpha is applied. The distance code in refinement.cpp divides
// by the same number, so the two must change together.
constexpr double kVarianceStep = 64000.0;
constexpr double kVectorScale = 128.0;
// The square of kVectorScale: a projection onto a stored vector is 128 times too long, and its
// square 16384 times too large.
constexpr double kWeightScale = 16384.0;
// A class without samples must never win: its constant puts it far above
// anything a real class scores.
constexpr float kAbsentConstant = 1.0e6f;

void PutFloat(uint8_t* out, float value) { std::memcpy(out, &value, sizeof value); }

// The files carry no array lengths, so a table of the wrong size would shift everything behind it;
// the size is checked before a byte is written.
template <typename T>
void WriteArray(std::FILE* file, const std::vector<T>& values, size_t expected, const std::string& what) {
    if (values.size() != expected) throw std::runtime_error("wrong size of " + what);
    if (std::fwrite(values.data(), sizeof(T), values.size(), file) != values.size())
        throw std::runtime_error("cannot write " + what);
}

// An output file that is closed on every path; Close reports a failed flush.
struct Output {
    std::FILE* file;
    std::string name;

    Output(const std::string& directory, const char* fileName) : file(nullptr), name(directory + "/" + fileName) {
        file = std::fopen(name.c_str(), "wb");
        if (file == nullptr) throw std::runtime_error("cannot create " + name);
    }
    ~Output() {
        if (file) std::fclose(file);
    }
    void Close() {
        int failed = std::fclose(file);
        // Cleared before the throw, or the destructor would close the stream a second time.
        file = nullptr;
        if (failed != 0) throw std::runtime_error("cannot write " + name);
    }
};

}  // namespace

void EncodeMeansAndVectors(const std::vector<ClassModel>& main, const std::vector<ClassModel>& ext, ModelTables* tables) {
    tables->classMeans.clear();
    for (const ClassModel& model : main) tables->classMeans.insert(tables->classMeans.end(), model.mean.begin(), model.mean.end());
    tables->extClassMeans.clear();
    for (const ClassModel& model : ext) tables->extClassMeans.insert(tables->extClassMeans.end(), model.mean.begin(), model.mean.end());
    // Models without samples keep these zero vectors.
    tables->eigenVectors.assign(static_cast<size_t>(tables->eigenModelCount) * kEigenPairs * kReducedDimensions, 0);
    for (int32_t m = 0; m < tables->eigenModelCount; ++m) {
        const ClassModel& model = main[static_cast<size_t>(tables->diagonalClassCount + m)];
        if (model.count == 0) continue;
        for (size_t i = 0; i < static_cast<size_t>(kEigenPairs) * kReducedDimensions; ++i) {
            // A component of 0.5 is stored as 64; one of 1.0 would be 128, which int8 cannot hold,
            // hence the limit of 127.
            double v = std::clamp(std::nearbyint(kVectorScale * model.eigenvectors[i]), -127.0, 127.0);
            tables->eigenVectors[static_cast<size_t>(m) * kEigenPairs * kReducedDimensions + i] = static_cast<int8_t>(v);
        }
    }
}

void EncodeDiscriminants(const std::vector<ClassModel>& main, const ScoreParameters& p, ModelTables* tables) {
    const double delta = p.delta;
    // Dividing a squared deviation by delta / alpha gives it in distance units, so alpha needs no
    // further factor in the eigen models' quadratic part.
    tables->commonVariance = static_cast<float>(delta / p.alpha);
    tables->eigenWeights.assign(static_cast<size_t>(tables->eigenModelCount) * (kEigenPairs + 1), 0.0f);
    for (int32_t m = 0; m < tables->eigenModelCount; ++m) {
        const ClassModel& model = main[static_cast<size_t>(tables->diagonalClassCount + m)];
        float* weights = tables->eigenWeights.data() + static_cast<size_t>(m) * (kEigenPairs + 1);
        if (model.count == 0) {
            weights[kEigenPairs] = kAbsentConstant;
            continue;
        }
        const int8_t* vectors = tables->eigenVectors.data() + static_cast<size_t>(m) * kEigenPairs * kReducedDimensions;
        // The directions outside the stored eigenpairs all have variance delta: with 20 pairs, 76
        // of the 96.
        double logDeterminant = (kReducedDimensions - kEigenPairs) * std::log(delta);
        for (int32_t i = 0; i < kEigenPairs; ++i) {
            // An eigenvalue below delta is raised to it, which makes its weight zero and keeps the
            // logarithm in step with that.
            double lambda = std::max(model.eigenvalues[static_cast<size_t>(i)], delta);
            // Squared length of the stored vector. A vector whose one nonzero entry is 127 has
            // 16129 instead of 16384; with delta 1 and lambda 4 its weight becomes 0.75 * 16384 /
            // 16129, about 0.762. An all-zero vector gets weight 0 instead of a division by zero.
            double length = 0.0;
            for (int32_t k = 0; k < kReducedDimensions; ++k) length += double(vectors[i * kReducedDimensions + k]) * vectors[i * kReducedDimensions + k];
            // The weight undoes the length error of the rounded vector.
            weights[i] = length > 0.0 ? static_cast<float>((1.0 - delta / lambda) * kWeightScale / length) : 0.0f;
            logDeterminant += std::log(lambda);
        }
        weights[kEigenPairs] = static_cast<float>(p.alpha * logDeterminant - p.offset);
    }

    // Reset here so that the count covers this call alone.
    tables->clampedVarianceBytes = 0;
    // A record is 96 variance bytes followed by the class constant as a four-byte float.
    tables->diagonalModels.assign(static_cast<size_t>(tables->diagonalClassCount) * (kReducedDimensions + 4), 0);
    for (int32_t c = 0; c < tables->diagonalClassCount; ++c) {
        const ClassModel& model = main[static_cast<size_t>(c)];
        uint8_t* record = tables->diagonalModels.data() + static_cast<size_t>(c) * (kReducedDimensions + 4);
        if (model.count == 0) {
            std::fill_n(record, kReducedDimensions, 255);
            PutFloat(record + kReducedDimensions, kAbsentConstant);
            continue;
        }
        // The shift goes in before the multiplication by alpha, so it is in units of -2 log p,
        // while offset below is in distance units.
        double logDeterminant = p.diagonalShift;
        for (int32_t k = 0; k < kReducedDimensions; ++k) {
            // Alpha is part of the divisor, so v * v / (64000 * code) already comes out in
            // distance units. With alpha 1, a variance of 6400000 gets code 100.
            double code = std::nearbyint(model.variances[static_cast<size_t>(k)] / (kVarianceStep * p.alpha));
            if (code < 1.0 || code > 255.0) ++tables->clampedVarianceBytes;
            // The lower limit of 1 prevents a division by zero in the distance and a logarithm of
            // zero below.
            code = std::clamp(code, 1.0, 255.0);
            record[k] = static_cast<uint8_t>(code);
            // Uses the rounded and clamped variance, not the fitted one, so that the constant
            // belongs to the variances actually stored.
            logDeterminant += std::log(kVarianceStep * code * p.alpha);
        }
        PutFloat(record + kReducedDimensions, static_cast<float>(p.alpha * logDeterminant - p.offset));
    }
}

// The order of the arrays is the file format. An exception leaves the files finished earlier in
// place, and possibly a partial one.
void WriteModelFiles(const ModelTables& t, const std::string& directory) {
    Output code(directory, "jpcode.uni");
    std::FILE* file = code.file;
    WriteArray(file, t.classCodes, kMainClassCount, "classCodes");
    WriteArray(file, t.extClassCodes, kExtClassCount, "extClassCodes");
    code.Close();

    Output tree(directory, "jptree.dat");
    file = tree.file;
    WriteArray(file, t.tree.centres, kClusters * kClusterDims, "clusterCentres");
    // One entry per class plus a -1 after each cluster: 3259 + 200 = 3459.
    WriteArray(file, t.tree.members, kMainClassCount + kClusters, "clusterMembers");
    WriteArray(file, t.tree.starts, kClusters, "clusterStarts");
    tree.Close();

    Output print(directory, "jpprint.dat");
    file = print.file;
    // The counts come first because the lengths of the eigen and diagonal arrays further on depend
    // on them.
    WriteArray(file, std::vector<int32_t>{t.diagonalClassCount, t.eigenModelCount}, 2, "model counts");
    WriteArray(file, t.projection, static_cast<size_t>(kReducedDimensions) * 256, "projectionMatrix");
    WriteArray(file, t.classMeans, static_cast<size_t>(kReducedDimensions) * kMainClassCount, "classMeans");
    const size_t models = static_cast<size_t>(t.eigenModelCount);
    WriteArray(file, t.eigenVectors, models * kEigenPairs * kReducedDimensions, "eigenVectors");
    WriteArray(file, t.eigenWeights, models * (kEigenPairs + 1), "eigenWeights");
    WriteArray(file, std::vector<float>{t.commonVariance}, 1, "commonVariance");
    WriteArray(file, t.diagonalModels, static_cast<size_t>(t.diagonalClassCount) * (kReducedDimensions + 4), "diagonalModels");
    print.Close();

    Output ratios(directory, "jpserht.dat");
    file = ratios.file;
    WriteArray(file, t.coarseRatios, kMainClassCount, "coarseRatios");
    WriteArray(file, t.secondRatios, kMainClassCount, "secondRatios");
    WriteArray(file, t.finalRatios, kMainClassCount, "finalRatios");
    ratios.Close();

    Output ext(directory, "jpprint2.dat");
    file = ext.file;
    WriteArray(file, t.extClassMeans, static_cast<size_t>(kReducedDimensions) * kExtClassCount, "extClassMeans");
    ext.Close();
}

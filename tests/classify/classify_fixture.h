// Shared set-up of the classification tests: a model written with the
// data-file helper and loaded, with the work fields of one call set by hand.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "model/model_store.h"
#include "ovilen.h"
#include "support/model_files.h"

// Classes below diagonal get diagonal records (unit variances, constant 0),
// the others eigen models (zero vectors and weights).
inline void SetDiagonalClassCount(TestModel& m, int32_t diagonal) {
    m.diagonalClassCount = diagonal;
    m.eigenModelCount = 3259 - diagonal;
    m.diagonalModels.assign(static_cast<size_t>(100) * diagonal, 1);
    for (int32_t c = 0; c < diagonal; ++c) m.SetDiagonalConstant(c, 0.0f);
    m.eigenVectors.assign(static_cast<size_t>(20) * 96 * m.eigenModelCount, 0);
    m.eigenWeights.assign(static_cast<size_t>(21) * m.eigenModelCount, 0.0f);
}

// The constant of the eigen model of class c (at or above diagonalClassCount).
inline void SetEigenConstant(TestModel& m, int32_t c, float k) {
    m.eigenWeights[21 * (c - m.diagonalClassCount) + 20] = k;
}

// Cluster i holds clusters[i] (the rest are empty) and its centre lies at
// i along dimension 0, so a reduced vector that is 0 in dimensions 0..19
// walks the clusters in index order (the last one, 199, never).
inline void SetWalkOrder(TestModel& m, const std::vector<std::vector<int16_t>>& clusters) {
    m.SetClusters(clusters);
    for (int32_t i = 0; i < 200; ++i) m.clusterCentres[20 * i] = static_cast<int16_t>(i);
}

class LoadedModel : public testing::Test {
protected:
    // Loads m in standard mode and clears the work fields of a call.
    void Load(const TestModel& m) {
        std::string directory;
        ASSERT_EQ(LoadTestModel(m, ModeStandard, &directory), StatusOk);
        std::filesystem::remove_all(directory);
        for (int32_t k = 0; k < 96; ++k) modelStore.reducedVector[k] = 0.0f;
        modelStore.aspectClass = 0;
        modelStore.charsetFlags = 0;
        modelStore.topOneOnly = 0;
        for (uint8_t& pixel : modelStore.unpackedImage) pixel = 0;
    }

    void TearDown() override {
        LibraryParams params{0, ModeStandard};
        FreeJapaneseLibrary(&params);
    }

    // Ids of candidateList up to the end mark.
    static std::vector<int32_t> ListIds() {
        std::vector<int32_t> ids;
        for (int32_t i = 0; modelStore.candidateList[i].id != kEndMark; ++i)
            ids.push_back(modelStore.candidateList[i].id);
        return ids;
    }
};

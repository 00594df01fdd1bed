// The one process-wide record of the library: the model read from the data
// files, the tables built at process attach and the work fields that one
// recognition call passes from stage to stage. Nothing else holds state.
#pragma once
#include <cstdint>

#include "classify/candidates.h"

struct KernelTable;

inline constexpr int32_t kClassCount = 3259;
inline constexpr int32_t kDimensionCount = 96;
inline constexpr int32_t kEigenCount = 20;
inline constexpr int32_t kExtClassCount = 3394;
inline constexpr int32_t kClusterCount = 200;
inline constexpr int32_t kClusterDimensions = 20;
inline constexpr int32_t kClusterMemberSlots = 3459;
inline constexpr int32_t kUserCodeSlots = 1024;
inline constexpr int32_t kFeatureCount = 256;
inline constexpr int32_t kNormSide = 48;
inline constexpr int32_t kNormPixels = kNormSide * kNormSide;
inline constexpr int32_t kPackedNormBytes = 288;
inline constexpr int32_t kPathCapacity = 260;
inline constexpr int32_t kDiagonalRecordBytes = kDimensionCount + 4;

struct ModelStore {
    // Sizes, set by the load before anything is read.
    int32_t classCount;
    int32_t dimensionCount;
    int32_t eigenCount;
    int32_t extClassCount;

    // jpcode.uni
    uint16_t* classCodes;
    uint16_t* extClassCodes;  // extended mode only

    // jptree.dat
    int16_t clusterCentres[kClusterCount * kClusterDimensions];
    int16_t clusterMembers[kClusterMemberSlots];
    int16_t clusterStarts[kClusterCount];
    // The members the walk of each writing direction (0 across, 1 down)
    // accepts, laid out as clusterMembers with the others left out; built
    // at load from the tree and diagonalClassCount.
    int16_t walkMembers[2][kClusterMemberSlots];
    int16_t walkStarts[2][kClusterCount];

    // jpprint.dat
    int32_t diagonalClassCount;
    int32_t eigenModelCount;
    float* projectionMatrix;   // the file's 96 x 256 turned: the 96 weights of feature j at 96 j
    bool projectionFinite;     // every weight is finite, so a zero feature adds nothing
    int16_t* classMeans;       // 96 per class
    int32_t classMeansCount;   // 96 x classCount while classMeans is present
    int8_t* eigenVectors;      // 20 x 96 per eigen model
    float* eigenWeights;       // 20 weights + constant per eigen model
    float commonVariance;
    uint8_t* diagonalModels;   // 96 variance bytes + float constant per class

    // jpserht.dat
    float coarseRatios[kClassCount];
    float secondRatios[kClassCount];
    float finalRatios[kClassCount];

    // jpprint2.dat, extended mode only
    int16_t* extClassMeans;

    // jpuser.dat, optional
    uint16_t userCodes[kUserCodeSlots];
    int32_t userEntryCount;
    int16_t* userPrototypes;

    uint8_t extendedMode;

    // Work buffers allocated at load, rewritten by every call.
    float* reducedVector;
    float* eigenProjections;
    Candidate* candidateList;  // room for classCount entries

    // Work fields of one recognition call.
    uint16_t workSide;
    uint8_t charsetFlags;
    int32_t aspectClass;
    uint8_t unpackedImage[kNormPixels];
    int32_t keptCount;
    uint8_t topOneOnly;
    Candidate* userList;
    Candidate* extList;
    int32_t normMap[2 * kNormSide];  // rowMap (48) then colMap (48)
    int32_t pooledPlane[24 * 24];
    Candidate clusterList[kClusterCount];

    // Set at process attach.
    const KernelTable* kernels;  // the sums of classification for this processor
    char moduleDirectory[kPathCapacity];
    bool moduleNameCut;  // the platform could not give the whole file name
    char pathBuffer[kPathCapacity];
    uint8_t bitMasks[8];
    uint8_t bitClearMasks[8];
    float radiusTable[15 * 15];
};

extern ModelStore modelStore;

inline int32_t* RowMap() { return modelStore.normMap; }
inline int32_t* ColMap() { return modelStore.normMap + kNormSide; }

// Fills bitMasks, bitClearMasks and radiusTable.
void BuildBitTables();

// Fills moduleDirectory from the library's own file name.
void RecordModuleDirectory();

// moduleDirectory followed by name, built in pathBuffer; null when the
// directory is unknown or the path does not fit pathBuffer.
const char* DataFilePath(const char* name);

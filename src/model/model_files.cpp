/*
 * Fills the process-wide model store from the data files and frees it again. Loading first
 * allocates the tables sized by the store's own counts, then reads the files one after another,
 * and the print and user files allocate further tables once their contents give the sizes. The
 * class, dimension and eigen counts and extendedMode must therefore be set before loading starts.
 * Counts, indexes and some values are checked as they arrive, and the first status other than
 * StatusOk stops the reading and releases the store. Numbers are read as raw bytes without
 * byte-order conversion, so the files must match the layout of the machine.
 */
#include "model/model_files.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "classify/coarse.h"
#include "model/model_store.h"
#include "ovilen.h"

namespace {

// Clusters longer than this could carry the walk of coarse classification,
// which may pass 800 candidates by up to one cluster, past the end of the
// candidate list.
constexpr int32_t kWalkCap = 800;

// Overwrites the pointer without freeing what it held, so a loaded store must be released before
// it is loaded again. On failure the pointer becomes null, which Release accepts.
template <typename T>
bool Allocate(T*& pointer, size_t bytes) {
    pointer = static_cast<T*>(std::malloc(bytes));
    return pointer != nullptr;
}

// Takes the pointer by reference so that the store's own field becomes null and a second release
// does nothing.
template <typename T>
void Release(T*& pointer) {
    if (pointer != nullptr) {
        std::free(pointer);
        pointer = nullptr;
    }
}

// A read succeeds only when it delivers every element asked for.
bool ReadElements(FILE* file, void* destination, size_t elementSize, size_t count) {
    // A count of zero succeeds without reading, so an empty table passes.
    return std::fread(destination, elementSize, count, file) == count;
}

// The file holds the weights of one output a row; they are kept a feature
// a row, so that the projection loads the weights of a feature's terms
// side by side and passes over a zero feature whole.
bool ReadProjectionMatrix(FILE* file) {
    ModelStore& s = modelStore;
    s.projectionFinite = true;
    for (int32_t i = 0; i < s.dimensionCount; ++i) {
        float row[kFeatureCount];
        if (!ReadElements(file, row, 4, kFeatureCount)) return false;
        for (int32_t j = 0; j < kFeatureCount; ++j) {
            // Output i of feature j goes to dimensionCount x j + i: with 96 dimensions, output 2
            // of feature 3 lands at 290.
            s.projectionMatrix[static_cast<size_t>(s.dimensionCount) * j + i] = row[j];
            // Zero times infinity or NaN is NaN, so zero features may be skipped only if no weight
            // is of that kind. Such a weight clears the flag but does not fail the load.
            s.projectionFinite = s.projectionFinite && std::isfinite(row[j]);
        }
    }
    return true;
}

// Null stands both for a path that could not be built and for a file that could not be opened.
// Binary mode keeps the bytes free of newline translation.
FILE* OpenDataFile(const char* name) {
    const char* path = DataFilePath(name);
    return path == nullptr ? nullptr : std::fopen(path, "rb");
}

// Lets a reader close its file and return in one statement. The status argument is evaluated
// before the file is closed.
int32_t CloseWith(FILE* file, int32_t status) {
    std::fclose(file);
    return status;
}

// Follows each cluster's member list from its start to the closing -1, checking that members are
// valid class indexes. An empty cluster is accepted.
bool TreeIsUsable() {
    const ModelStore& s = modelStore;
    for (int32_t cluster = 0; cluster < kClusterCount; ++cluster) {
        int32_t index = s.clusterStarts[cluster];
        if (index < 0 || index >= kClusterMemberSlots) return false;
        int32_t length = 0;
        while (index < kClusterMemberSlots && s.clusterMembers[index] != -1) {
            int32_t member = s.clusterMembers[index];
            if (member < 0 || member >= s.classCount) return false;
            ++index;
            ++length;
        }
        // Reaching the slot count means the list has no closing -1. With 3259 classes a cluster
        // may hold 2459 members: 800 candidates plus one such cluster exactly fill the candidate
        // list.
        if (index == kClusterMemberSlots || length > s.classCount - kWalkCap) return false;
    }
    return true;
}

// Runs before the counts size anything, since a negative count would turn into a huge size_t. The
// two kinds of model may overlap but may not total fewer than the classes: with 3259 classes, 3000
// diagonal models need at least 259 eigen models.
bool ModelCountsAreUsable() {
    const ModelStore& s = modelStore;
    return s.diagonalClassCount >= 0 && s.diagonalClassCount <= s.classCount && s.eigenModelCount >= 0 &&
           s.eigenModelCount <= s.classCount && s.diagonalClassCount + s.eigenModelCount >= s.classCount;
}

bool ModelValuesAreUsable() {
    const ModelStore& s = modelStore;
    // Written as a negated conjunction so that NaN is rejected along with infinity, zero and
    // negative values.
    if (!(std::isfinite(s.commonVariance) && s.commonVariance > 0.0f)) return false;
    for (int32_t c = 0; c < s.diagonalClassCount; ++c) {
        const uint8_t* variances = s.diagonalModels + static_cast<size_t>(kDiagonalRecordBytes) * c;
        // Only the variance bytes are searched for a zero; the float that ends the record may
        // rightly contain zero bytes.
        if (std::memchr(variances, 0, s.dimensionCount) != nullptr) return false;
    }
    return true;
}

int32_t ReadCodeFile() {
    ModelStore& s = modelStore;
    FILE* file = OpenDataFile("jpcode.uni");
    if (file == nullptr) return StatusCannotOpen;
    if (!ReadElements(file, s.classCodes, 2, s.classCount)) return CloseWith(file, StatusShortRead);
    // The extended codes follow directly after the ordinary ones in the same file, so this read
    // relies on the position the first one left.
    if (s.extendedMode == 1 && !ReadElements(file, s.extClassCodes, 2, s.extClassCount))
        return CloseWith(file, StatusShortRead);
    return CloseWith(file, StatusOk);
}

int32_t ReadTreeFile() {
    ModelStore& s = modelStore;
    FILE* file = OpenDataFile("jptree.dat");
    if (file == nullptr) return StatusCannotOpen;
    if (!ReadElements(file, s.clusterCentres, 2 * kClusterDimensions, kClusterCount) ||
        !ReadElements(file, s.clusterMembers, 2, kClusterMemberSlots) ||
        !ReadElements(file, s.clusterStarts, 2, kClusterCount))
        return CloseWith(file, StatusShortRead);
    // A complete file with a malformed tree reports the same status as a truncated one.
    return CloseWith(file, TreeIsUsable() ? StatusOk : StatusShortRead);
}

// The two counts lead the file because they size the tables allocated here. The reads after them
// must keep the file's order, as nothing seeks.
int32_t ReadPrintFile() {
    ModelStore& s = modelStore;
    FILE* file = OpenDataFile("jpprint.dat");
    if (file == nullptr) return StatusCannotOpen;
    if (!ReadElements(file, &s.diagonalClassCount, 4, 1) || !ReadElements(file, &s.eigenModelCount, 4, 1))
        return CloseWith(file, StatusShortRead);
    if (!ModelCountsAreUsable()) return CloseWith(file, StatusShortRead);
    // Each record is the variance bytes plus a 4-byte float, 100 bytes for 96 dimensions, and must
    // agree with kDiagonalRecordBytes, by which ModelValuesAreUsable steps.
    const size_t diagonalBytes = static_cast<size_t>(s.dimensionCount + 4) * s.diagonalClassCount;
    const size_t weightCount = static_cast<size_t>(s.eigenCount + 1) * s.eigenModelCount;
    const size_t vectorCount = static_cast<size_t>(s.eigenCount) * s.dimensionCount * s.eigenModelCount;
    if (!Allocate(s.diagonalModels, diagonalBytes) || !Allocate(s.eigenWeights, 4 * weightCount) ||
        !Allocate(s.eigenVectors, vectorCount))
        return CloseWith(file, StatusNoMemory);
    if (!ReadProjectionMatrix(file) ||
        !ReadElements(file, s.classMeans, 2, static_cast<size_t>(s.dimensionCount) * s.classCount) ||
        !ReadElements(file, s.eigenVectors, 1, vectorCount) || !ReadElements(file, s.eigenWeights, 4, weightCount) ||
        !ReadElements(file, &s.commonVariance, 4, 1) || !ReadElements(file, s.diagonalModels, 1, diagonalBytes))
        return CloseWith(file, StatusShortRead);
    return CloseWith(file, ModelValuesAreUsable() ? StatusOk : StatusShortRead);
}

// The ratios go into fixed arrays of kClassCount floats, so classCount must not exceed that
// constant.
int32_t ReadRatioFile() {
    ModelStore& s = modelStore;
    FILE* file = OpenDataFile("jpserht.dat");
    if (file == nullptr) return StatusCannotOpen;
    if (!ReadElements(file, s.coarseRatios, 4, s.classCount) || !ReadElements(file, s.secondRatios, 4, s.classCount) ||
        !ReadElements(file, s.finalRatios, 4, s.classCount))
        return CloseWith(file, StatusShortRead);
    return CloseWith(file, StatusOk);
}

int32_t ReadExtendedFile() {
    ModelStore& s = modelStore;
    FILE* file = OpenDataFile("jpprint2.dat");
    if (file == nullptr) return StatusCannotOpen;
    if (!ReadElements(file, s.extClassMeans, 2, static_cast<size_t>(s.dimensionCount) * s.extClassCount))
        return CloseWith(file, StatusShortRead);
    return CloseWith(file, StatusOk);
}

int32_t ReadUserFile() {
    ModelStore& s = modelStore;
    FILE* file = OpenDataFile("jpuser.dat");
    // Cleared before the open is tested, so a missing file leaves no entries from an earlier load.
    s.userEntryCount = 0;
    if (file == nullptr) return StatusOk;  // the user dictionary is optional
    // The code table always takes up its full 1024 slots in the file, however few are used; the
    // prototypes start after it. Entries count up to the first kEndMark, or to all 1024 if there
    // is none.
    if (!ReadElements(file, s.userCodes, 2, kUserCodeSlots)) return CloseWith(file, StatusShortRead);
    while (s.userEntryCount < kUserCodeSlots && s.userCodes[s.userEntryCount] != kEndMark) ++s.userEntryCount;
    if (s.userEntryCount > 0) {
        const size_t count = static_cast<size_t>(s.userEntryCount) * s.dimensionCount;
        if (!Allocate(s.userPrototypes, 2 * count)) return CloseWith(file, StatusNoMemory);
        if (!ReadElements(file, s.userPrototypes, 2, count)) return CloseWith(file, StatusShortRead);
    }
    return CloseWith(file, StatusOk);
}

}  // namespace

int32_t LoadModelStore() {
    // AllocateModelStore has already released its partial work when it fails, so no release is
    // needed here.
    if (!AllocateModelStore()) return StatusNoMemory;
    int32_t status = ReadModelFiles();
    if (status != StatusOk) ReleaseModelStore();
    return status;
}

bool AllocateModelStore() {
    ModelStore& s = modelStore;
    const size_t classes = static_cast<size_t>(s.classCount);
    const size_t dimensions = static_cast<size_t>(s.dimensionCount);
    bool ok = Allocate(s.classCodes, 2 * classes);
    // The allocation stands left of && so that it runs even after an earlier failure. Each pointer
    // is then either a new block or null when ReleaseModelStore sees it.
    ok = Allocate(s.reducedVector, 4 * dimensions) && ok;
    ok = Allocate(s.eigenProjections, 4 * static_cast<size_t>(s.eigenCount)) && ok;
    // The count is set only together with the table, and ReleaseModelStore clears both.
    if (Allocate(s.classMeans, 2 * dimensions * classes)) s.classMeansCount = s.dimensionCount * s.classCount;
    else ok = false;
    ok = Allocate(s.candidateList, sizeof(Candidate) * classes) && ok;
    ok = Allocate(s.projectionMatrix, 4 * 256 * dimensions) && ok;
    if (!ok) {
        ReleaseModelStore();
        return false;
    }
    if (s.extendedMode == 1) {
        const size_t extClasses = static_cast<size_t>(s.extClassCount);
        bool extOk = Allocate(s.extClassCodes, 2 * extClasses);
        extOk = Allocate(s.extClassMeans, 2 * dimensions * extClasses) && extOk;
        if (!extOk) {
            ReleaseModelStore();
            return false;
        }
    }
    return true;
}

int32_t ReadModelFiles() {
    int32_t status = ReadCodeFile();
    if (status == StatusOk) status = ReadTreeFile();
    if (status == StatusOk) status = ReadPrintFile();
    // Must follow both the tree and the print file, because the selection uses the cluster lists
    // and diagonalClassCount.
    if (status == StatusOk) SelectWalkMembers();
    if (status == StatusOk) status = ReadRatioFile();
    if (status == StatusOk && modelStore.extendedMode == 1) status = ReadExtendedFile();
    if (status == StatusOk) status = ReadUserFile();
    return status;
}

void ReleaseModelStore() {
    ModelStore& s = modelStore;
    Release(s.classCodes);
    Release(s.reducedVector);
    Release(s.eigenProjections);
    Release(s.classMeans);
    s.classMeansCount = 0;
    Release(s.diagonalModels);
    Release(s.eigenWeights);
    Release(s.eigenVectors);
    Release(s.candidateList);
    Release(s.projectionMatrix);
    Release(s.userPrototypes);
    // extendedMode must still have the value it had at allocation, or the extended tables would
    // not be freed.
    if (s.extendedMode == 1) {
        Release(s.extClassCodes);
        Release(s.extClassMeans);
    }
}

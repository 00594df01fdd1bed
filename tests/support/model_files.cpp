/*
 * Builds a synthetic model in memory, writes it out as data files and makes the library load them.
 * A test usually starts from MakeTestModel, adjusts the tables, and hands the result to
 * LoadTestModel, which writes a new directory, points the global modelStore at it and calls
 * LoadJapaneseLibrary. File trouble throws std::runtime_error, while the load's own outcome comes
 * back as a status. Nothing here releases the library or deletes the directory, so both are left
 * to the caller.
 */
#include "support/model_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "model/model_store.h"
#include "ovilen.h"

// The constant fills bytes 96 to 99 of the 100-byte record; memcpy is used because the record is
// plain bytes with no float alignment.
void TestModel::SetDiagonalConstant(int32_t c, float k) { std::memcpy(DiagonalRecord(c) + 96, &k, 4); }

void TestModel::SetClusters(const std::vector<std::vector<int16_t>>& clusters) {
    // 3459 is 3259 classes plus one -1 terminator for each of the 200 clusters. Clusters {5, 7}
    // and {} give members 5, 7, -1, -1 and starts 0, 3, 4. Too many members make at() throw.
    clusterMembers.assign(3459, -1);
    clusterStarts.assign(200, 0);
    size_t next = 0;
    for (size_t i = 0; i < 200; ++i) {
        clusterStarts[i] = static_cast<int16_t>(next);
        if (i < clusters.size())
            for (int16_t member : clusters[i]) clusterMembers.at(next++) = member;
        clusterMembers.at(next++) = -1;
    }
}

TestModel MakeTestModel() {
    TestModel m;
    m.classCodes.resize(3259);
    for (int c = 0; c < 3259; ++c) m.classCodes[c] = static_cast<uint16_t>(0x4E00 + c);
    m.extClassCodes.resize(3394);
    // The main codes end at 0x5ABA and these run from 0x6000 to 0x6D41, so a result code tells
    // which set it came from.
    for (int c = 0; c < 3394; ++c) m.extClassCodes[c] = static_cast<uint16_t>(0x6000 + c);
    m.clusterCentres.assign(4000, 0);
    std::vector<std::vector<int16_t>> clusters(200);
    // Class 203 joins cluster 3; clusters 0 to 58 get 17 classes and the others 16.
    for (int c = 0; c < 3259; ++c) clusters[c % 200].push_back(static_cast<int16_t>(c));
    m.SetClusters(clusters);
    m.projectionMatrix.assign(96 * 256, 0.0f);
    m.classMeans.assign(96 * 3259, 0);
    m.eigenVectors.assign(static_cast<size_t>(20) * 96 * m.eigenModelCount, 0);
    m.eigenWeights.assign(static_cast<size_t>(21) * m.eigenModelCount, 0.0f);
    m.diagonalModels.assign(static_cast<size_t>(100) * m.diagonalClassCount, 1);
    // The fill above also put 1 into the four bytes of each constant, so this must come after it.
    for (int c = 0; c < m.diagonalClassCount; ++c) m.SetDiagonalConstant(c, 0.0f);
    m.coarseRatios.assign(3259, 1e9f);
    m.secondRatios.assign(3259, 1e9f);
    m.finalRatios.assign(3259, 0.0f);
    m.extClassMeans.assign(96 * 3394, 0);
    return m;
}

namespace {

template <typename T>
void Append(std::FILE* file, const std::vector<T>& values) {
    if (!values.empty() && std::fwrite(values.data(), sizeof(T), values.size(), file) != values.size())
        throw std::runtime_error("cannot write a model file");
}

template <typename T>
void AppendValue(std::FILE* file, T value) {
    if (std::fwrite(&value, sizeof(T), 1, file) != 1) throw std::runtime_error("cannot write a model file");
}

std::FILE* Create(const std::string& directory, const char* name) {
    std::FILE* file = std::fopen((directory + "/" + name).c_str(), "wb");
    if (file == nullptr) throw std::runtime_error(std::string("cannot create ") + name);
    return file;
}

}  // namespace

void WriteModelFiles(const TestModel& m, const std::string& directory) {
    std::FILE* f = Create(directory, "jpcode.uni");
    Append(f, m.classCodes);
    Append(f, m.extClassCodes);
    std::fclose(f);

    f = Create(directory, "jptree.dat");
    Append(f, m.clusterCentres);
    Append(f, m.clusterMembers);
    Append(f, m.clusterStarts);
    std::fclose(f);

    f = Create(directory, "jpprint.dat");
    // The counts come first because the sizes of the eigenvector, weight and diagonal tables
    // depend on them. The tables carry no lengths of their own, so the order of these writes is
    // the format.
    AppendValue(f, m.diagonalClassCount);
    AppendValue(f, m.eigenModelCount);
    Append(f, m.projectionMatrix);
    Append(f, m.classMeans);
    Append(f, m.eigenVectors);
    Append(f, m.eigenWeights);
    AppendValue(f, m.commonVariance);
    Append(f, m.diagonalModels);
    std::fclose(f);

    f = Create(directory, "jpserht.dat");
    Append(f, m.coarseRatios);
    Append(f, m.secondRatios);
    Append(f, m.finalRatios);
    std::fclose(f);

    f = Create(directory, "jpprint2.dat");
    Append(f, m.extClassMeans);
    std::fclose(f);

    if (m.userCodes) {
        f = Create(directory, "jpuser.dat");
        Append(f, *m.userCodes);
        Append(f, m.userPrototypes);
        std::fclose(f);
    }
}

std::string MakeTempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovilen-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
    return pattern;
}

void PointLibraryAt(const std::string& directory) {
    std::string withSeparator = directory + "/";
    // An equal size is refused too, since the copy includes the terminating zero.
    if (withSeparator.size() >= sizeof(modelStore.moduleDirectory)) throw std::runtime_error("directory too long");
    std::memcpy(modelStore.moduleDirectory, withSeparator.c_str(), withSeparator.size() + 1);
    modelStore.moduleNameCut = false;
}

int32_t LoadTestModel(const TestModel& model, int32_t mode, std::string* directory) {
    std::string dir = MakeTempDirectory();
    WriteModelFiles(model, dir);
    PointLibraryAt(dir);
    // Handed out before the load, so the caller can clean up even when loading fails.
    if (directory != nullptr) *directory = dir;
    LibraryParams params{0, mode};
    return LoadJapaneseLibrary(&params);
}

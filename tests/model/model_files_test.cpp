/*
 * Checks that a load fills the global modelStore from a directory of data files, and that a failed
 * one reports its status and leaves no table allocated. The fixture builds a valid model and a
 * fresh directory for each test. A test then alters the model in memory, or the written files
 * through a callback, loads, and reads modelStore directly. As that store outlives a test,
 * teardown frees it. Parameterised suites repeat these steps over damaged files and inconsistent
 * tables, while single tests cover allocation failures, repeated loads and frees, and path
 * lengths.
 */
#include "model/model_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "model/model_store.h"
#include "ovilen.h"
#include "support/alloc_failure.h"
#include "support/model_files.h"

namespace {

namespace fs = std::filesystem;

// The means count is tested with the pointers, since a length left over without its table would
// mislead whoever uses it as a bound.
bool HeapTablesAbsent() {
    const ModelStore& s = modelStore;
    return s.classCodes == nullptr && s.extClassCodes == nullptr && s.projectionMatrix == nullptr &&
           s.classMeans == nullptr && s.classMeansCount == 0 && s.eigenVectors == nullptr &&
           s.eigenWeights == nullptr && s.diagonalModels == nullptr && s.extClassMeans == nullptr &&
           s.userPrototypes == nullptr && s.reducedVector == nullptr && s.eigenProjections == nullptr &&
           s.candidateList == nullptr;
}

// The default mode suits teardown after any load, because a free releases the extended tables too,
// whichever valid mode it is given.
int32_t Free(int32_t mode = ModeStandard) {
    LibraryParams params{0, mode};
    return FreeJapaneseLibrary(&params);
}

// Reads from the directory the library was last pointed at and writes no files, so a test can load
// the same set again.
int32_t Load(int32_t mode) {
    LibraryParams params{0, mode};
    return LoadJapaneseLibrary(&params);
}

void Truncate(const std::string& path, uintmax_t size) { fs::resize_file(path, size); }

class ModelLoad : public testing::Test {
protected:
    void SetUp() override {
        model = MakeTestModel();
        directory = MakeTempDirectory();
    }
    // Runs even when an ASSERT ended the test early; freeing an empty store is harmless.
    void TearDown() override {
        Free();
        fs::remove_all(directory);
    }
    // Writes the model, lets edit change the files, loads in mode.
    int32_t WriteAndLoad(int32_t mode, const std::function<void(const std::string&)>& edit = {}) {
        // The files are complete before edit damages them. Since edit touches only the disk, model
        // stays valid and the next call can start again from it.
        WriteModelFiles(model, directory);
        if (edit) edit(directory);
        PointLibraryAt(directory);
        return Load(mode);
    }

    TestModel model;
    std::string directory;
};

// Index 3258 is the last of the 3259 classes, so a ratio table read one element short would show
// here.
TEST_F(ModelLoad, StandardModeFillsEveryTable) {
    model.classCodes[5] = 0x3042;
    model.commonVariance = 2.5f;
    model.finalRatios[3258] = 0.75f;
    ASSERT_EQ(WriteAndLoad(ModeStandard), StatusOk);
    EXPECT_EQ(modelStore.classCodes[5], 0x3042);
    EXPECT_EQ(modelStore.commonVariance, 2.5f);
    EXPECT_EQ(modelStore.finalRatios[3258], 0.75f);
    // Counts values, not classes: 96 for each of 3259 classes, 312864 in all.
    EXPECT_EQ(modelStore.classMeansCount, 96 * 3259);
    EXPECT_EQ(modelStore.userEntryCount, 0);
    EXPECT_EQ(modelStore.extClassCodes, nullptr);
    EXPECT_EQ(modelStore.extendedMode, 0);
}

// The extended inventory has 3394 classes. Checking the last code and the last of the 96 means of
// class 3393 shows that both tables were read to their end.
TEST_F(ModelLoad, ExtendedModeAlsoReadsTheExtendedInventory) {
    model.extClassCodes[3393] = 0x9999;
    model.extClassMeans[96 * 3393 + 95] = -7;
    ASSERT_EQ(WriteAndLoad(ModeExtended), StatusOk);
    EXPECT_EQ(modelStore.extClassCodes[3393], 0x9999);
    EXPECT_EQ(modelStore.extClassMeans[96 * 3393 + 95], -7);
    EXPECT_EQ(modelStore.extendedMode, 1);
}

TEST_F(ModelLoad, StandardModeReadsOnlyWhatItNeeds) {
    auto edit = [](const std::string& dir) {
        // 6518 bytes are the 3259 two-byte standard codes. The extended codes follow them in the
        // same file, so this cut is harmless in standard mode and a short read in extended mode.
        Truncate(dir + "/jpcode.uni", 6518);
        fs::remove(dir + "/jpprint2.dat");
    };
    EXPECT_EQ(WriteAndLoad(ModeStandard, edit), StatusOk);
    EXPECT_EQ(WriteAndLoad(ModeExtended, [](const std::string& dir) { Truncate(dir + "/jpcode.uni", 6518); }),
              StatusShortRead);
    EXPECT_TRUE(HeapTablesAbsent());
}

struct FileFault {
    const char* file;
    int32_t mode;
    intmax_t keep;  // bytes kept; -1 removes the file
    int32_t status;
};

class ModelLoadFault : public ModelLoad, public testing::WithParamInterface<FileFault> {};

// Truncation and removal share one body; keep tells them apart, and an edit reaches just the one
// file named.
TEST_P(ModelLoadFault, FailsWithItsStatusAndReleasesEverything) {
    const FileFault& f = GetParam();
    auto edit = [&](const std::string& dir) {
        std::string path = dir + "/" + f.file;
        if (f.keep < 0) fs::remove(path);
        else Truncate(path, f.keep);
    };
    EXPECT_EQ(WriteAndLoad(f.mode, edit), f.status);
    EXPECT_TRUE(HeapTablesAbsent());
}

// Several sizes are one byte short of what the mode needs. For example, 13305 is 6518 + 2 * 3394 -
// 1, and 651647 is 2 * 96 * 3394 - 1. In the jpprint.dat sum, 2004 is one eigen model: 20 * 96
// vector bytes and 21 weights of 4 bytes.
INSTANTIATE_TEST_SUITE_P(
    MissingAndShortFiles, ModelLoadFault,
    testing::Values(FileFault{"jpcode.uni", ModeStandard, -1, StatusCannotOpen},
                    FileFault{"jptree.dat", ModeStandard, -1, StatusCannotOpen},
                    FileFault{"jpprint.dat", ModeStandard, -1, StatusCannotOpen},
                    FileFault{"jpserht.dat", ModeStandard, -1, StatusCannotOpen},
                    FileFault{"jpprint2.dat", ModeExtended, -1, StatusCannotOpen},
                    FileFault{"jpcode.uni", ModeStandard, 6517, StatusShortRead},
                    FileFault{"jpcode.uni", ModeExtended, 13305, StatusShortRead},
                    FileFault{"jptree.dat", ModeStandard, 15317, StatusShortRead},
                    FileFault{"jpprint.dat", ModeStandard, 7, StatusShortRead},
                    // ends inside the diagonal models
                    FileFault{"jpprint.dat", ModeStandard, 724044 + 2004 * 2559 + 100 * 700 - 1, StatusShortRead},
                    FileFault{"jpserht.dat", ModeStandard, 39107, StatusShortRead},
                    FileFault{"jpprint2.dat", ModeExtended, 651647, StatusShortRead}));

TEST_F(ModelLoad, UserDictionaryAbsentEmptyPartialAndFull) {
    ASSERT_EQ(WriteAndLoad(ModeStandard), StatusOk);
    EXPECT_EQ(modelStore.userEntryCount, 0);

    // An end mark in the first entry makes the dictionary empty although 1023 codes follow it, and
    // no prototype table is allocated.
    model.userCodes = std::vector<uint16_t>(1024, 0x3042);
    (*model.userCodes)[0] = 0xFFFF;
    ASSERT_EQ(WriteAndLoad(ModeStandard), StatusOk);
    EXPECT_EQ(modelStore.userEntryCount, 0);
    EXPECT_EQ(modelStore.userPrototypes, nullptr);

    (*model.userCodes)[0] = 0x3042;
    (*model.userCodes)[3] = 0xFFFF;  // three entries; the codes after the mark are ignored
    // Three entries need 96 * 3 = 288 values; the one checked, index 287, is the last.
    model.userPrototypes.assign(96 * 3, 0);
    model.userPrototypes[96 * 2 + 95] = 1234;
    ASSERT_EQ(WriteAndLoad(ModeStandard), StatusOk);
    EXPECT_EQ(modelStore.userEntryCount, 3);
    EXPECT_EQ(modelStore.userPrototypes[96 * 2 + 95], 1234);

    // A full dictionary has no end mark, so counting has to stop at 1024 entries by itself.
    model.userCodes = std::vector<uint16_t>(1024, 0x3042);
    model.userPrototypes.assign(96 * 1024, 0);
    model.userPrototypes.back() = -5;
    ASSERT_EQ(WriteAndLoad(ModeStandard), StatusOk);
    EXPECT_EQ(modelStore.userEntryCount, 1024);
    EXPECT_EQ(modelStore.userPrototypes[96 * 1024 - 1], -5);
}

TEST_F(ModelLoad, ShortUserDictionaryFailsTheLoad) {
    // The code table takes 1024 * 2 = 2048 bytes. A missing dictionary is accepted, but one that
    // is present and a byte short fails the whole load.
    model.userCodes = std::vector<uint16_t>(1024, 0xFFFF);
    EXPECT_EQ(WriteAndLoad(ModeStandard, [](const std::string& d) { Truncate(d + "/jpuser.dat", 2047); }),
              StatusShortRead);
    EXPECT_TRUE(HeapTablesAbsent());

    (*model.userCodes)[0] = 0x3042;
    (*model.userCodes)[1] = 0x3044;
    model.userPrototypes.assign(96 * 2 - 1, 0);  // one value short
    EXPECT_EQ(WriteAndLoad(ModeStandard), StatusShortRead);
    EXPECT_TRUE(HeapTablesAbsent());
}

// Resizes the tables with the counts, so the files keep the right length and a rejection comes
// from the counts themselves. Negative counts give empty tables, as their cast to size_t would ask
// for an enormous one. The diagonal bytes are 1 because a zero variance is a fault of its own.
void SetCounts(TestModel& m, int32_t diagonal, int32_t eigen) {
    m.diagonalClassCount = diagonal;
    m.eigenModelCount = eigen;
    m.eigenVectors.assign(static_cast<size_t>(20) * 96 * std::max(eigen, 0), 0);
    m.eigenWeights.assign(static_cast<size_t>(21) * std::max(eigen, 0), 0.0f);
    m.diagonalModels.assign(static_cast<size_t>(100) * std::max(diagonal, 0), 1);
}

// Files that read fully but cannot be a usable model: recognition would
// index outside the tables or divide by zero.
struct Inconsistency {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    std::function<void(TestModel&)> spoil;
};

class ModelLoadInconsistent : public ModelLoad, public testing::WithParamInterface<Inconsistency> {};

// The files have their full length here, yet the status is the one for a short read: callers see
// both kinds of unusable data alike.
TEST_P(ModelLoadInconsistent, IsRejectedAsAShortRead) {
    GetParam().spoil(model);
    EXPECT_EQ(WriteAndLoad(ModeStandard), StatusShortRead);
    EXPECT_TRUE(HeapTablesAbsent());
}

// Many values lie just past a limit, so a check that is off by one shows. With 700 diagonal and
// 2558 eigen models one of the 3259 classes has no model, and 3459 is one past the last member
// index, 3458.
INSTANTIATE_TEST_SUITE_P(
    Tables, ModelLoadInconsistent,
    testing::Values(
        Inconsistency{"NegativeDiagonalCount", [](TestModel& m) { SetCounts(m, -1, 3259); }},
        Inconsistency{"DiagonalCountAboveClasses", [](TestModel& m) { SetCounts(m, 3260, 0); }},
        Inconsistency{"NegativeEigenCount", [](TestModel& m) { SetCounts(m, 3259, -1); }},
        Inconsistency{"ClassesWithoutModel", [](TestModel& m) { SetCounts(m, 700, 2558); }},
        Inconsistency{"ClusterStartNegative", [](TestModel& m) { m.clusterStarts[7] = -2; }},
        Inconsistency{"ClusterStartPastMembers", [](TestModel& m) { m.clusterStarts[7] = 3459; }},
        Inconsistency{"ClusterNotEnded",
                      [](TestModel& m) {
                          // Overwrites the last member slot and starts cluster 199 there, so a
                          // walk from it would meet no end mark before the table ends.
                          m.clusterMembers.back() = 0;
                          m.clusterStarts[199] = 3458;
                      }},
        Inconsistency{"MemberOutOfRange", [](TestModel& m) { m.clusterMembers[0] = 3259; }},
        Inconsistency{"NegativeMember", [](TestModel& m) { m.clusterMembers[0] = -3; }},
        Inconsistency{"ClusterLongerThanTheWalkAllows",
                      [](TestModel& m) { m.SetClusters({std::vector<int16_t>(3259 - 800 + 1, 0)}); }},
        Inconsistency{"ZeroVarianceByte", [](TestModel& m) { m.DiagonalRecord(699)[95] = 0; }},
        Inconsistency{"ZeroCommonVariance", [](TestModel& m) { m.commonVariance = 0.0f; }},
        Inconsistency{"NegativeCommonVariance", [](TestModel& m) { m.commonVariance = -1.0f; }},
        Inconsistency{"NanCommonVariance", [](TestModel& m) { m.commonVariance = NAN; }},
        Inconsistency{"InfiniteCommonVariance", [](TestModel& m) { m.commonVariance = INFINITY; }}),
    [](const testing::TestParamInfo<Inconsistency>& info) { return info.param.name; });

TEST_F(ModelLoad, BoundaryTablesStillLoad) {
    // A cluster of 3259 - 800 = 2459 members is the longest accepted; the inconsistent set holds
    // one of 2460. Repeated members are allowed.
    model.SetClusters({std::vector<int16_t>(3259 - 800, 0)});
    // Either kind of model may be missing altogether, as long as the two counts together cover the
    // 3259 classes.
    SetCounts(model, 3259, 0);
    EXPECT_EQ(WriteAndLoad(ModeStandard), StatusOk);
    SetCounts(model, 0, 3259);
    EXPECT_EQ(WriteAndLoad(ModeStandard), StatusOk);
}

TEST_F(ModelLoad, EveryAllocationFailureGivesNoMemoryAndReleasesEverything) {
    // One entry is enough to make the load allocate user prototypes, so that allocation is among
    // those that fail.
    model.userCodes = std::vector<uint16_t>(1024, 0xFFFF);
    (*model.userCodes)[0] = 0x3042;
    model.userPrototypes.assign(96, 0);
    WriteModelFiles(model, directory);
    PointLibraryAt(directory);
    // Six fixed tables, two extended ones, three sized by jpprint.dat and the
    // user prototypes: twelve allocations of the library's own, besides those
    // the C library makes for the open files.
    int failures = 0;
    // The bound only has to exceed the number of allocations in a load. Past that number nothing
    // fails and the load succeeds.
    for (int nth = 0; nth < 40; ++nth) {
        int32_t status;
        {
            // The inner block ends the failure's lifetime before the expectations run, since they
            // may allocate too.
            AllocationFailure fail(nth);
            status = Load(ModeExtended);
        }
        if (status == StatusOk) {
            Free();
            continue;
        }
        ++failures;
        EXPECT_EQ(status, StatusNoMemory) << "allocation " << nth;
        EXPECT_TRUE(HeapTablesAbsent()) << "allocation " << nth;
    }
    // A lower bound, because failures inside the C library's file handling may add to the twelve.
    EXPECT_GE(failures, 12);
}

TEST_F(ModelLoad, BadModeChangesNothing) {
    ASSERT_EQ(WriteAndLoad(ModeStandard), StatusOk);
    // Comparing the pointer, not the contents, shows that the loaded table was neither released
    // nor replaced by an identical one.
    uint16_t* codes = modelStore.classCodes;
    EXPECT_EQ(Load(5), StatusBadParameter);
    EXPECT_EQ(modelStore.classCodes, codes);
    // A free with an unknown mode hands that mode back, here 5, whereas a load with one answers
    // StatusBadParameter.
    EXPECT_EQ(Free(5), 5);
    EXPECT_EQ(modelStore.classCodes, codes);
    EXPECT_EQ(FreeJapaneseLibrary(nullptr), StatusBadParameter);
    EXPECT_EQ(LoadJapaneseLibrary(nullptr), StatusBadParameter);
    EXPECT_EQ(modelStore.classCodes, codes);
}

TEST_F(ModelLoad, FreeReleasesTheWholeModelWhateverItsMode) {
    ASSERT_EQ(WriteAndLoad(ModeExtended), StatusOk);
    EXPECT_EQ(Free(ModeStandard), StatusOk);
    EXPECT_TRUE(HeapTablesAbsent());
    EXPECT_EQ(Free(ModeExtended), StatusOk);  // a second free does no harm
    EXPECT_TRUE(HeapTablesAbsent());
}

// Loads twice with no free between. The standard load does not fill the extended tables, so
// pointers kept from the first model would show up here.
TEST_F(ModelLoad, SecondLoadReleasesTheFirst) {
    ASSERT_EQ(WriteAndLoad(ModeExtended), StatusOk);
    ASSERT_EQ(Load(ModeStandard), StatusOk);
    EXPECT_EQ(modelStore.extClassCodes, nullptr);
    EXPECT_EQ(modelStore.extClassMeans, nullptr);
}

TEST_F(ModelLoad, PathsThatDoNotFitCannotBeOpened) {
    WriteModelFiles(model, directory);
    // The name has 10 characters, so directory and name together take exactly kPathCapacity and
    // leave no room for the terminator. No separator is added between them, so a usable
    // moduleDirectory must end in its own slash.
    std::string longDirectory(kPathCapacity - std::strlen("jpcode.uni"), 'd');
    std::memcpy(modelStore.moduleDirectory, longDirectory.c_str(), longDirectory.size() + 1);
    EXPECT_EQ(DataFilePath("jpcode.uni"), nullptr);
    EXPECT_EQ(Load(ModeStandard), StatusCannotOpen);
    longDirectory.pop_back();  // now the terminator fits too
    std::memcpy(modelStore.moduleDirectory, longDirectory.c_str(), longDirectory.size() + 1);
    EXPECT_STREQ(DataFilePath("jpcode.uni"), (longDirectory + "jpcode.uni").c_str());

    PointLibraryAt(directory);
    // The directory is valid again, so the refusal can come only from the flag.
    modelStore.moduleNameCut = true;
    EXPECT_EQ(Load(ModeStandard), StatusCannotOpen);
    EXPECT_TRUE(HeapTablesAbsent());
    // The store outlives this test, so the flag is put back for the tests that follow.
    modelStore.moduleNameCut = false;
}

// Needs no fixture, as these tables are there without a loaded model. Bit 0 is the leftmost pixel
// of a byte, with mask 0x80 and clear mask 0x7F.
TEST(BitTables, MasksAndRadii) {
    const uint8_t masks[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(modelStore.bitMasks[i], masks[i]);
        EXPECT_EQ(modelStore.bitClearMasks[i], 0xFF - masks[i]);
    }
    // The table is a 15 x 15 grid of distances from its centre, row 7 and column 7. Index 0 is 7
    // away both ways, giving the root of 49 + 49 = 98; index 112 = 15 * 7 + 7 is the centre; row
    // 3, column 11 is 4 away both ways, giving the root of 32.
    EXPECT_EQ(modelStore.radiusTable[0], static_cast<float>(std::sqrt(98.0)));
    EXPECT_EQ(modelStore.radiusTable[7], 7.0f);
    EXPECT_EQ(modelStore.radiusTable[112], 0.0f);
    EXPECT_EQ(modelStore.radiusTable[15 * 3 + 11], static_cast<float>(std::sqrt(32.0)));
}

}  // namespace

// Drives LoadJapaneseLibrary on data files mutated from a valid set, then
// recognises a few glyphs when the load succeeds. Checks that a failed load
// leaves no table and no file open, that recognition without a model is
// refused, and that every answer of a loaded model is well-formed.
//
// Input: one control byte (bit 0 extended mode, bit 1 no jpuser.dat, bit 2
// allocation number (control >> 4) of the load fails), then
// operations of 8 bytes: a kind, a 24-bit index and a 32-bit value, all
// little-endian. Most kinds set one element of a table before the files are
// written (counts, cluster lists, variances, ratios, means, codes...); the
// rest cut, extend, overwrite or remove a written file.
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_model.h"
#include "support/alloc_failure.h"
#include "model/model_store.h"
#include "ovilen.h"

namespace {

// The value is a control byte modulo kKindCount, so kKindCount must stay last; byte 30 gives 30 %
// 28 = 2, kCentre. Inserting a kind shifts the meaning of stored inputs. Kinds before kTruncate
// act in ApplyToModel, the rest in ApplyToFile, and each function ignores the other's.
enum Kind : uint8_t {
    kClassCode, kExtClassCode, kCentre, kMember, kStart,
    kRawDiagonalCount, kRawEigenCount, kDiagonalCount, kEigenCount,
    kProjection, kMean, kEigenVector, kEigenWeight, kCommonVariance, kDiagonalByte, kDiagonalConstant,
    kCoarseRatio, kSecondRatio, kFinalRatio, kExtMean, kUserCode, kUserPrototypeCount, kUserPrototype,
    kTruncate, kCutEnd, kAppend, kOverwrite, kRemove, kKindCount
};

// ApplyToFile picks a name by an index modulo 6, a literal that must follow the length of this
// list.
const char* const kFileNames[] = {"jpcode.uni", "jptree.dat", "jpprint.dat", "jpserht.dat", "jpprint2.dat", "jpuser.dat"};

// For a table kind, index selects the element. For a file kind, its low byte selects the file and
// its second byte is the byte written.
struct Operation {
    uint8_t kind;
    uint32_t index;
    uint32_t value;
};

// The index wraps round the table, so any input hits an element. The empty case needs its test
// because an earlier count operation may have resized the table to nothing, and the modulus would
// then be zero.
template <typename T>
void SetElement(std::vector<T>& table, uint32_t index, T value) {
    if (!table.empty()) table[index % table.size()] = value;
}

// Copies the bit pattern unchanged, so NaN, infinities and denormals reach the tables as well;
// 0x7FC00000 becomes a NaN.
float AsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Counts whose tables grow or shrink with them, so the files stay in step.
void ResizeDiagonal(TestModel& m, int32_t count) {
    // A diagonal record is 100 bytes. New ones are filled with 1, because the loader rejects a
    // zero variance byte and growth alone would then never give a loadable model.
    m.diagonalClassCount = count;
    m.diagonalModels.resize(static_cast<size_t>(100) * count, 1);
}

// Each eigen model has 20 vectors of 96 bytes and 21 weights, so both tables must be resized with
// the count.
void ResizeEigen(TestModel& m, int32_t count) {
    m.eigenModelCount = count;
    m.eigenVectors.resize(static_cast<size_t>(20 * 96) * count, 0);
    m.eigenWeights.resize(static_cast<size_t>(21) * count, 0.0f);
}

// Operations run in input order, so one that sets an element sees the table size left by those
// before it.
void ApplyToModel(TestModel& m, const Operation& op) {
    const uint32_t v = op.value;
    const int16_t v16 = static_cast<int16_t>(v);
    switch (op.kind) {
        case kClassCode: SetElement(m.classCodes, op.index, static_cast<uint16_t>(v)); break;
        case kExtClassCode: SetElement(m.extClassCodes, op.index, static_cast<uint16_t>(v)); break;
        case kCentre: SetElement(m.clusterCentres, op.index, v16); break;
        case kMember: SetElement(m.clusterMembers, op.index, v16); break;
        case kStart: SetElement(m.clusterStarts, op.index, v16); break;
        // The raw kinds change only the count, which may become negative or huge, so the written
        // count disagrees with the tables behind it.
        case kRawDiagonalCount: m.diagonalClassCount = static_cast<int32_t>(v); break;
        case kRawEigenCount: m.eigenModelCount = static_cast<int32_t>(v); break;
        // The limit of 3400 lies above the 3259 classes, so counts the loader must reject are
        // reached as well as valid ones.
        case kDiagonalCount: ResizeDiagonal(m, static_cast<int32_t>(v % 3400)); break;
        case kEigenCount: ResizeEigen(m, static_cast<int32_t>(v % 3400)); break;
        case kProjection: SetElement(m.projectionMatrix, op.index, AsFloat(v)); break;
        case kMean: SetElement(m.classMeans, op.index, v16); break;
        case kEigenVector: SetElement(m.eigenVectors, op.index, static_cast<int8_t>(v)); break;
        case kEigenWeight: SetElement(m.eigenWeights, op.index, AsFloat(v)); break;
        case kCommonVariance: m.commonVariance = AsFloat(v); break;
        case kDiagonalByte: SetElement(m.diagonalModels, op.index, static_cast<uint8_t>(v)); break;
        // The record number is taken from the table's size, not from the count, which a raw
        // operation may have changed alone. An empty table would make the modulus zero.
        case kDiagonalConstant:
            if (m.diagonalClassCount > 0 && !m.diagonalModels.empty())
                m.SetDiagonalConstant(static_cast<int32_t>(op.index % (m.diagonalModels.size() / 100)), AsFloat(v));
            break;
        case kCoarseRatio: SetElement(m.coarseRatios, op.index, AsFloat(v)); break;
        case kSecondRatio: SetElement(m.secondRatios, op.index, AsFloat(v)); break;
        case kFinalRatio: SetElement(m.finalRatios, op.index, AsFloat(v)); break;
        case kExtMean: SetElement(m.extClassMeans, op.index, v16); break;
        // The dictionary starts with 0xFFFF, the end mark, in each entry, so it counts as empty
        // until an operation sets entry 0. This also brings back a dictionary that the control
        // byte removed.
        case kUserCode:
            if (!m.userCodes) m.userCodes = std::vector<uint16_t>(1024, 0xFFFF);
            SetElement(*m.userCodes, op.index, static_cast<uint16_t>(v));
            break;
        // Allows up to one entry more than the 1024 codes can name, and lengths that end in the
        // middle of an entry of 96 values.
        case kUserPrototypeCount: m.userPrototypes.resize(v % (96 * 1025 + 1), 0); break;
        case kUserPrototype: SetElement(m.userPrototypes, op.index, v16); break;
        default: break;
    }
}

// The size is read anew for each operation, so cuts and additions build on each other. A file that
// is absent, perhaps removed by an earlier operation, is skipped.
void ApplyToFile(const std::string& directory, const Operation& op) {
    const std::string path = directory + "/" + kFileNames[(op.index & 0xFF) % 6];
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return;
    // The new size runs from 0 to the present size; adding 1 also keeps the modulus from being
    // zero for an empty file.
    if (op.kind == kTruncate) std::filesystem::resize_file(path, op.value % (size + 1), error);
    // The cut is limited to the file's size, since the unsigned subtraction would otherwise wrap
    // to a huge length.
    if (op.kind == kCutEnd) std::filesystem::resize_file(path, size - std::min<uintmax_t>(size, op.value % 4096), error);
    if (op.kind == kRemove) std::filesystem::remove(path, error);
    if (op.kind == kAppend || op.kind == kOverwrite) {
        // Mode r+b keeps the existing bytes and allows seeking; a plain write mode would empty the
        // file first.
        std::FILE* file = std::fopen(path.c_str(), "r+b");
        if (file == nullptr) return;
        const uint8_t byte = static_cast<uint8_t>(op.index >> 8);
        if (op.kind == kAppend) {
            std::fseek(file, 0, SEEK_END);
            for (uint32_t i = 0; i < op.value % 4096; ++i) std::fputc(byte, file);
        } else if (size > 0) {
            std::fseek(file, static_cast<long>(op.value % size), SEEK_SET);
            std::fputc(byte, file);
        }
        std::fclose(file);
    }
}

// The count includes the two dot entries and the descriptor of the listing itself. That does no
// harm, as only two counts are compared. Without /proc both are -1 and the comparison passes.
int32_t OpenDescriptors() {
    int32_t count = 0;
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr) return -1;
    while (readdir(directory) != nullptr) ++count;
    closedir(directory);
    return count;
}

bool StoreIsEmpty() {
    const ModelStore& s = modelStore;
    return s.classCodes == nullptr && s.extClassCodes == nullptr && s.reducedVector == nullptr &&
           s.eigenProjections == nullptr && s.classMeans == nullptr && s.classMeansCount == 0 &&
           s.diagonalModels == nullptr && s.eigenWeights == nullptr && s.eigenVectors == nullptr &&
           s.candidateList == nullptr && s.projectionMatrix == nullptr && s.extClassMeans == nullptr &&
           s.userPrototypes == nullptr && s.userList == nullptr && s.extList == nullptr;
}

// Sides run from 20 to 83 pixels. The seed comes from the input alone, so a failing input fails
// again when replayed.
void RecogniseGlyphs(int32_t mode, uint64_t seed) {
    for (int32_t kind = 0; kind < kGlyphKinds; ++kind) {
        OwnedImage owned;
        DrawGlyph(owned, kind, 20 + 9 * kind, kind, seed + kind);
        owned.image.mode = mode;
        owned.image.charsetFlags = static_cast<uint8_t>(kind & 1);
        RecogResult before;
        std::memset(&before, 0x5A, sizeof before);
        RecogResult result = before;
        int32_t status = RecogJapaneseChar(&owned.image, &result);
        if (status == StatusNoMemory) continue;
        if (status != StatusOk) FuzzFailure("a loaded model refused a glyph");
        // The model is not declared sane, because the operations may have put non-finite or
        // far-out values into it.
        CheckResult(result, before, mode == ModeExtended, false);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and copied for each input, so the changes made for one input do not reach the
    // next.
    static const TestModel base = MakeFuzzModel();
    if (size == 0) return 0;
    const int32_t mode = data[0] & 0x01 ? ModeExtended : ModeStandard;
    TestModel model = base;
    if (data[0] & 0x02) model.userCodes.reset();
    std::vector<Operation> operations;
    // A tail shorter than 8 bytes is ignored: 30 bytes of input give three operations.
    for (size_t at = 1; at + 8 <= size; at += 8) {
        Operation op{static_cast<uint8_t>(data[at] % kKindCount), 0, 0};
        // Three bytes fill the low part of index on a little-endian machine; the top byte keeps
        // the zero set above.
        std::memcpy(&op.index, data + at + 1, 3);
        std::memcpy(&op.value, data + at + 4, 4);
        operations.push_back(op);
    }
    for (const Operation& op : operations) ApplyToModel(model, op);

    const std::string directory = MakeTempDirectory();
    WriteModelFiles(model, directory);
    // File operations wait until the whole model is written, wherever they stand in the input.
    for (const Operation& op : operations) ApplyToFile(directory, op);
    PointLibraryAt(directory);

    const int32_t descriptors = OpenDescriptors();
    LibraryParams params{0, mode};
    // The number is 0 to 15; control 0x34 has bit 2 set and makes allocation 3 fail.
    if (data[0] & 0x04) FailNthAllocation(data[0] >> 4);
    const int32_t status = LoadJapaneseLibrary(&params);
    // Must come before the descriptor count and the directory removal, which may allocate and
    // would meet a failure meant for the load.
    FailNthAllocation(-1);
    if (OpenDescriptors() != descriptors) FuzzFailure("the load left a file open");
    // The files go before recognition, so a loaded model has to work from memory alone.
    std::filesystem::remove_all(directory);

    if (status == StatusOk) {
        RecogniseGlyphs(mode, size);
    } else {
        if (status != StatusNoMemory && status != StatusShortRead && status != StatusCannotOpen)
            FuzzFailure("an unknown load status");
        if (!StoreIsEmpty()) FuzzFailure("a failed load left a table behind");
        OwnedImage owned;
        DrawGlyph(owned, 0, 30, 0, 1);
        RecogResult result{};
        if (RecogJapaneseChar(&owned.image, &result) != StatusBadParameter)
            FuzzFailure("recognition ran without a model");
    }
    // Runs after a failed load too, which must be harmless. The store is global, so this also
    // gives the next input an empty one.
    FreeJapaneseLibrary(&params);
    if (!StoreIsEmpty()) FuzzFailure("the free left a table behind");
    return 0;
}

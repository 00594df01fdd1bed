// Drives RecogJapaneseChar with arbitrary records, regions, extents, flags
// and pixels on a loaded model. Checks that every call either rejects the
// record without writing anything or gives a well-formed answer, the same
// answer when repeated, and leaves the caller's pixels alone.
//
// Input: one control byte, the charset flags, then mode, top, bottom, left,
// right, extent1 and extent2 (little-endian int32, or int16 when control
// bit 4 is set, which keeps regions small), with control bit 5 one more
// byte, then the pixels, repeated over the region. Control bits: 0 extended
// model, 1 no row table, 2 one row of the region missing, 3 no result
// record, 5 a first call in which allocation number (that byte mod 4) fails. The model is the fuzz model of
// fuzz_model.h, or the trained one in the directory OVILEN_FUZZ_MODEL names.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_model.h"
#include "support/alloc_failure.h"
#include "ovilen.h"

namespace {

// Larger regions are passed without rows, which the library must reject.
// The cost of a call grows with the region's area; at 32 KiB (512 x 512
// pixels) a call under the sanitizers still takes milliseconds, not seconds.
constexpr size_t kMaxRegionBytes = 1 << 15;

int32_t loadedMode = 0;

struct Reader {
    const uint8_t* data;
    size_t size;
    uint8_t Byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    int32_t Int(bool narrow) {
        uint32_t value = 0;
        for (int i = 0; i < (narrow ? 2 : 4); ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
        return narrow ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
    }
};

// The files are written once; a change of mode reloads them. A trained
// model is used instead when OVILEN_FUZZ_MODEL names its directory.
std::string ModelDirectory() {
    if (const char* trained = std::getenv("OVILEN_FUZZ_MODEL")) return trained;
    static const std::string made = MakeTempDirectory();
    WriteModelFiles(MakeFuzzModel(), made);
    std::atexit([] { std::filesystem::remove_all(made); });
    return made;
}

void EnsureModel(int32_t mode) {
    if (loadedMode == mode) return;
    static const std::string directory = ModelDirectory();
    PointLibraryAt(directory);
    LibraryParams params{0, mode};
    if (LoadJapaneseLibrary(&params) != StatusOk) FuzzFailure("the fuzz model does not load");
    loadedMode = mode;
}

// A call in which one allocation fails reports it and leaves nothing, or,
// when only the extended model's list was missing, the standard answer;
// the calls after it (the determinism check) show that nothing is left
// behind.
void CallWithFailedAllocation(const CharImage& image, const RecogResult& before, int failAt) {
    RecogResult failed = before;
    FailNthAllocation(failAt);
    int32_t status = RecogJapaneseChar(&image, &failed);
    FailNthAllocation(-1);
    if (status != StatusOk && status != StatusBadParameter && status != StatusNoMemory)
        FuzzFailure("an unknown status");
    if (status == StatusNoMemory && std::memcmp(&failed, &before, sizeof failed) != 0)
        CheckResult(failed, before, false, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    const uint8_t control = in.Byte();
    const bool narrow = control & 0x10;
    EnsureModel(control & 0x01 ? ModeExtended : ModeStandard);

    OwnedImage owned;
    CharImage& image = owned.image;
    image.charsetFlags = in.Byte();
    image.mode = in.Int(narrow);
    image.top = in.Int(narrow);
    image.bottom = in.Int(narrow);
    image.left = in.Int(narrow);
    image.right = in.Int(narrow);
    image.extent1 = in.Int(narrow);
    image.extent2 = in.Int(narrow);
    const int failAt = (control & 0x20) ? in.Byte() % 4 : -1;
    FillRegion(owned, in.data, in.size, kMaxRegionBytes);
    if (control & 0x02) image.rows = nullptr;
    if ((control & 0x04) && !owned.rowPointers.empty()) owned.rowPointers[owned.rowPointers.size() / 2] = nullptr;
    const CharImage given = image;

    RecogResult before;
    std::memset(&before, 0xA5, sizeof before);
    if (failAt >= 0) CallWithFailedAllocation(image, before, failAt);
    RecogResult first = before;
    RecogResult* target = (control & 0x08) ? nullptr : &first;
    int32_t status = RecogJapaneseChar(&image, target);
    if (std::memcmp(&image, &given, sizeof image) != 0) FuzzFailure("the image record was written");
    if (!RegionUnchanged(owned, in.data, in.size)) FuzzFailure("the caller's pixels changed");
    if (status != StatusOk) {
        if (status != StatusBadParameter && status != StatusNoMemory) FuzzFailure("an unknown status");
        if (status == StatusBadParameter && std::memcmp(&first, &before, sizeof first) != 0)
            FuzzFailure("a rejected call wrote the result");
        return 0;
    }
    if (target == nullptr) FuzzFailure("success without a result record");
    CheckResult(first, before, loadedMode == ModeExtended, true);

    // No call depends on the one before: the same record gives the same answer.
    RecogResult second = before;
    if (RecogJapaneseChar(&image, &second) != StatusOk) FuzzFailure("a repeated call failed");
    if (std::memcmp(&first, &second, sizeof first) != 0) FuzzFailure("a repeated call answered differently");
    return 0;
}

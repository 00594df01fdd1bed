// The program valgrind's memcheck runs (scripts/memcheck): in each mode a
// load with a user dictionary, a thousand recognitions of varied glyphs
// through the exported functions, and a free. Exits non-zero when a call
// fails or an answer is malformed; memcheck adds its own verdict.
#include <cstdio>
#include <cstring>

#include "fuzz_model.h"
#include "ovilen.h"

namespace {

constexpr int32_t kRecognitions = 1000;

int32_t RunMode(const TestModel& model, int32_t mode) {
    if (int32_t status = LoadFromTempFiles(model, mode); status != StatusOk) {
        std::fprintf(stderr, "load in mode %d failed with %d\n", mode, status);
        return 1;
    }
    for (int32_t i = 0; i < kRecognitions; ++i) {
        OwnedImage owned;
        DrawGlyph(owned, i % kGlyphKinds, 8 + (i * 7) % 90, i % 5, static_cast<uint64_t>(i));
        owned.image.mode = mode;
        owned.image.charsetFlags = static_cast<uint8_t>((i / kGlyphKinds) % 2);
        RecogResult before;
        std::memset(&before, 0x33, sizeof before);
        RecogResult result = before;
        if (int32_t status = RecogJapaneseChar(&owned.image, &result); status != StatusOk) {
            std::fprintf(stderr, "recognition %d in mode %d failed with %d\n", i, mode, status);
            return 1;
        }
        CheckResult(result, before, mode == ModeExtended, true);
    }
    LibraryParams params{0, mode};
    FreeJapaneseLibrary(&params);
    return 0;
}

}  // namespace

int main() {
    const TestModel model = MakeFuzzModel();
    int32_t failures = RunMode(model, ModeStandard) + RunMode(model, ModeExtended);
    std::printf("memcheck driver: %d recognitions in each of 2 modes, %s\n", kRecognitions,
                failures == 0 ? "all answered" : "FAILED");
    return failures == 0 ? 0 : 1;
}

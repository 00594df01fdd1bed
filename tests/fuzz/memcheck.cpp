// The program valgrind's memcheck runs (scripts/memcheck): in each mode a
// load with a user dictionary, a thousand recognitions of varied glyphs
// through the exported functions, and a free. Exits non-zero when a call
// fails or an answer is malformed; memcheck adds its own verdict. It prints
// a digest of every answer, which the 32-bit build and every instruction-set
// path must reproduce, and the path it ran.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "classify/kernels.h"
#include "fuzz_model.h"
#include "model/model_store.h"
#include "ovilen.h"

namespace {

constexpr int32_t kRecognitions = 1000;

// FNV-1a over the bytes of every answer.
uint64_t digest = 0xCBF29CE484222325ull;

void AddToDigest(const RecogResult& result) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&result);
    for (size_t i = 0; i < sizeof result; ++i) digest = (digest ^ bytes[i]) * 0x100000001B3ull;
}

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
        AddToDigest(result);
    }
    LibraryParams params{0, mode};
    FreeJapaneseLibrary(&params);
    return 0;
}

const char* KernelPath() {
    if (modelStore.kernels == &kSse2Kernels) return "sse2";
    return modelStore.kernels == &kAvx2Kernels ? "avx2" : "avx512";
}

}  // namespace

int main() {
    const TestModel model = MakeFuzzModel();
    int32_t failures = RunMode(model, ModeStandard) + RunMode(model, ModeExtended);
    std::printf("memcheck driver: %d recognitions in each of 2 modes, %s\n", kRecognitions,
                failures == 0 ? "all answered" : "FAILED");
    std::printf("digest of the answers: %016llx\n", static_cast<unsigned long long>(digest));
    std::printf("kernels: %s\n", KernelPath());
    return failures == 0 ? 0 : 1;
}

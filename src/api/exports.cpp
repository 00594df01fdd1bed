// The three exported entry points. No exception leaves them: the library
// code throws none, and faults end the process by design.
#include "api/recognize.h"
#include "model/model_files.h"
#include "model/model_store.h"
#include "ovilen.h"

namespace {

bool IsKnownMode(int32_t mode) { return mode == ModeStandard || mode == ModeExtended; }

}  // namespace

extern "C" OVILEN_EXPORT int32_t OVILEN_CALL FreeJapaneseLibrary(const LibraryParams* params) {
    if (params == nullptr) return StatusBadParameter;
    if (!IsKnownMode(params->mode)) return params->mode;
    ReleaseModelStore();
    return StatusOk;
}

extern "C" OVILEN_EXPORT int32_t OVILEN_CALL LoadJapaneseLibrary(const LibraryParams* params) {
    modelStore.classCount = kClassCount;
    modelStore.dimensionCount = kDimensionCount;
    modelStore.eigenCount = kEigenCount;
    modelStore.extClassCount = kExtClassCount;
    if (params == nullptr || !IsKnownMode(params->mode)) return StatusBadParameter;
    ReleaseModelStore();  // a second load starts from empty tables
    modelStore.extendedMode = params->mode == ModeExtended ? 1 : 0;
    return LoadModelStore();
}

extern "C" OVILEN_EXPORT int32_t OVILEN_CALL RecogJapaneseChar(const CharImage* image, RecogResult* result) {
    return RecognizeCharacter(image, result);
}

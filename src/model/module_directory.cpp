/*
 * Holds the global store and builds data file paths from the library's own directory.
 * RecordModuleDirectory must run first; each DataFilePath call overwrites the path returned by the
 * one before.
 */
#include <cstring>

#include "model/model_store.h"
#include "platform/platform.h"

ModelStore modelStore;

void RecordModuleDirectory() {
    char* directory = modelStore.moduleDirectory;
    modelStore.moduleNameCut = !ModuleFileName(directory, kPathCapacity);
    int32_t length = static_cast<int32_t>(std::strlen(directory));
    int32_t k = length - 1;
    while (k >= 0 && !IsPathSeparator(directory[k])) --k;
    // Keep the trailing separator; with none, files are opened by bare name.
    directory[k + 1] = '\0';
}

const char* DataFilePath(const char* name) {
    if (modelStore.moduleNameCut) return nullptr;
    size_t directoryLength = std::strlen(modelStore.moduleDirectory);
    size_t nameLength = std::strlen(name);
    // The extra 1 is the terminating zero: a 250-character directory takes a name of 9 characters,
    // not 10.
    if (directoryLength + nameLength + 1 > static_cast<size_t>(kPathCapacity)) return nullptr;
    std::memcpy(modelStore.pathBuffer, modelStore.moduleDirectory, directoryLength);
    std::memcpy(modelStore.pathBuffer + directoryLength, name, nameLength + 1);
    return modelStore.pathBuffer;
}

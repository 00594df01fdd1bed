// Loading the model files into the store and releasing them.
#pragma once
#include <cstdint>

// AllocateModelStore then ReadModelFiles; the store is released on failure.
int32_t LoadModelStore();

// Allocates the heap tables whose sizes do not depend on file contents.
bool AllocateModelStore();

// Reads the six files in order and allocates the tables they size.
int32_t ReadModelFiles();

// Frees every heap table present and nulls its pointer; safe to repeat.
void ReleaseModelStore();

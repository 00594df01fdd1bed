// The kernels at eight lanes on AVX2 (wide_kernels.cpp); run them only
// where BestSupportedPath() is at least kSimdAvx2.
#pragma once
#include "classify/kernels.h"

extern const KernelTable kEightLanesOnAvx2Kernels;

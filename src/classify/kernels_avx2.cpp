// The kernels compiled for AVX2 (the build gives this file -mavx2).
#include "classify/lanes_avx2.h"
#include "classify/lane_kernels.h"

const KernelTable kAvx2Kernels = LaneKernels<Avx2Lanes>();

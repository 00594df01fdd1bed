// The kernels compiled for AVX-512 F (the build gives this file -mavx512f).
#include "classify/lanes_avx512.h"
#include "classify/lane_kernels.h"

const KernelTable kAvx512Kernels = LaneKernels<Avx512Lanes>();

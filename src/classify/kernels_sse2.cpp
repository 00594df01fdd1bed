// The kernels compiled for SSE2, the baseline of every x86-64 processor and of the 32-bit build.
#include "classify/lanes_sse2.h"
#include "classify/lane_kernels.h"

const KernelTable kSse2Kernels = LaneKernels<Sse2Lanes>();

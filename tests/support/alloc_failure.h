// Injected failures of the C allocator, for the paths that must survive a
// failed malloc or calloc. The test executable wraps both at link time.
#pragma once

// The nth allocation from now (0 = the next one) returns null; -1 disarms.
void FailNthAllocation(int nth);

// Disarms on destruction, so a failed test cannot leak an armed failure.
struct AllocationFailure {
    explicit AllocationFailure(int nth) { FailNthAllocation(nth); }
    ~AllocationFailure() { FailNthAllocation(-1); }
};

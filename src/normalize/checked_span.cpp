/*
 * Reports range violations as platform faults; MakeSpan raises one when a length exceeds
 * 0x7FFFFFFF or base plus length wraps past the end of the address space.
 */
#include "normalize/checked_span.h"

#include "platform/platform.h"

void RangeFault() { RaiseFault(kRangeFaultCode, 0, nullptr); }

void SpanFault(const uint8_t* position) {
    const uintptr_t params[2] = {0, reinterpret_cast<uintptr_t>(position)};  // a read, at this position
    RaiseFault(kAccessFaultCode, 2, params);
}

CheckedSpan MakeSpan(uint8_t* base, uint32_t length) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    if (length > 0x7FFFFFFFu || start + length < start) SpanFault(base);
    return CheckedSpan{base, base, base + length};
}

/*
 * Exercises a bounds-checked view made of a begin, an end and a cursor. MakeSpan starts the cursor
 * at begin, MoveSpan shifts it, and the other calls take signed offsets from it. Each death check
 * runs its statement in a child process and matches stderr, so the parent's view stays unchanged
 * for the next check.
 */
#include "normalize/checked_span.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Faults print one line naming the exception code, then abort.
constexpr const char* kAccessFault = "non-continuable exception 0xC0000005";
constexpr const char* kRangeFault = "non-continuable exception 0xE0000002";

TEST(CheckedSpan, MakeSpanCoversTheLength) {
    uint8_t bytes[10] = {};
    CheckedSpan view = MakeSpan(bytes, 10);
    EXPECT_EQ(view.cursor, bytes);
    EXPECT_EQ(view.begin, bytes);
    EXPECT_EQ(view.end, bytes + 10);
}

TEST(CheckedSpan, MovesWithinTheViewBothWays) {
    uint8_t bytes[10] = {};
    CheckedSpan view = MakeSpan(bytes, 10);
    MoveSpan(&view, 10);  // exactly to end is allowed
    EXPECT_EQ(view.cursor, bytes + 10);
    MoveSpan(&view, -10);
    EXPECT_EQ(view.cursor, bytes);
    MoveSpan(&view, 4);
    EXPECT_EQ(SpanByte(view, 5), bytes + 9);
    EXPECT_EQ(SpanByte(view, -4), bytes);
    EXPECT_EQ(view.cursor, bytes + 4);  // SpanByte leaves the view where it was
}

TEST(CheckedSpan, RangesInsideTheView) {
    uint8_t bytes[10] = {};
    CheckedSpan view = MakeSpan(bytes, 10);
    MoveSpan(&view, 2);
    EXPECT_TRUE(SpanHolds(view, 0, 8));
    // From cursor 2 this asks for indices 3 to 10, one past the last byte, 9.
    EXPECT_FALSE(SpanHolds(view, 1, 8));
    EXPECT_TRUE(SpanHolds(view, -2, 1));
    EXPECT_FALSE(SpanHolds(view, -3, 1));
    // A zero length is refused even where the offset is valid.
    EXPECT_FALSE(SpanHolds(view, 0, 0));
    EXPECT_EQ(SpanBytes(view, 0, 8), bytes + 2);
}

TEST(CheckedSpanDeathTest, RangePastTheEndFaults) {
    uint8_t bytes[10] = {};
    CheckedSpan view = MakeSpan(bytes, 10);
    EXPECT_DEATH(SpanBytes(view, 3, 8), kAccessFault);
    EXPECT_DEATH(SpanBytes(view, -1, 2), kAccessFault);
    // Offset plus length does not fit in int32_t, so a 32-bit sum could not be relied on to detect
    // this.
    EXPECT_DEATH(SpanBytes(view, INT32_MAX, 2), kAccessFault);
}

TEST(CheckedSpanDeathTest, MovePastEitherEndFaults) {
    uint8_t bytes[10] = {};
    CheckedSpan view = MakeSpan(bytes, 10);
    EXPECT_DEATH(MoveSpan(&view, 11), kAccessFault);
    EXPECT_DEATH(MoveSpan(&view, -1), kAccessFault);
    MoveSpan(&view, 10);
    // The move above ran in the parent, so the cursor is now at end.
    EXPECT_DEATH(MoveSpan(&view, 1), kAccessFault);
    EXPECT_DEATH(MoveSpan(&view, INT32_MIN), kAccessFault);
}

TEST(CheckedSpanDeathTest, ByteAtEndFaults) {
    uint8_t bytes[10] = {};
    CheckedSpan view = MakeSpan(bytes, 10);
    EXPECT_DEATH(SpanByte(view, 10), kAccessFault);
    EXPECT_DEATH(SpanByte(view, -1), kAccessFault);
    // In an empty view the cursor equals end, so even offset 0 has no byte.
    EXPECT_DEATH(SpanByte(MakeSpan(bytes, 0), 0), kAccessFault);
}

TEST(CheckedSpanDeathTest, OversizedOrWrappingLengthFaults) {
    uint8_t bytes[1] = {};
    EXPECT_DEATH(MakeSpan(bytes, 0x80000000u), kAccessFault);
    // Begin plus 16 wraps round to address 11, below begin.
    EXPECT_DEATH(MakeSpan(reinterpret_cast<uint8_t*>(UINTPTR_MAX - 4), 16), kAccessFault);
}

TEST(RangeFaultDeathTest, NamesItsCode) { EXPECT_DEATH(RangeFault(), kRangeFault); }

}  // namespace

#include "normalize/smoothing.h"

#include <array>
#include <bit>

#include "model/model_store.h"
#include "normalize/checked_span.h"

namespace {

// The 3 x 3 window around the visited pixel P, one bit per position, rows
// from the top: NW N NE / W P E / SW S SE.
constexpr uint32_t kNW = 1u << 8, kN = 1u << 7, kNE = 1u << 6;
constexpr uint32_t kW = 1u << 5, kP = 1u << 4, kE = 1u << 3;
constexpr uint32_t kSW = 1u << 2, kS = 1u << 1, kSE = 1u << 0;
constexpr uint32_t kRing = 0x1FFu & ~kP;
// Moving one column right keeps the two eastern columns of the window.
constexpr uint32_t kKeptColumns = kNW | kN | kW | kP | kSW | kS;

enum class Action : uint8_t {
    Keep,
    Set,
    SetIfFirstInk,       // fill when the first distant pixel is ink
    SetUnlessBothInk,    // fill unless both distant pixels are ink
    ClearUnlessFirstInk  // clear when the first distant pixel is background
};

// What the 3 x 3 window decides, and the pixels at distance 2 (offsets
// from P, rows then columns) that the decision still needs.
struct Decision {
    Action action = Action::Keep;
    int8_t dy1 = 0, dx1 = 0, dy2 = 0, dx2 = 0;
};

constexpr bool AllInk(uint32_t w, uint32_t bits) { return (w & bits) == bits; }
constexpr bool NoInk(uint32_t w, uint32_t bits) { return (w & bits) == 0; }

// Background P: the fill rules, the first that fits decides.
constexpr Decision FillDecision(uint32_t w) {
    const int f = std::popcount(w & kRing);
    // Notch: five neighbours off one side of the ring are ink.
    if (f == 5 || f == 6) {
        constexpr uint32_t sides[4] = {kNW | kN | kNE, kSW | kS | kSE, kNW | kW | kSW, kNE | kE | kSE};
        for (uint32_t side : sides)
            if (AllInk(w, kRing & ~side)) return {Action::Set};
    }
    // Vertical slot: S is background here (else the notch rule filled P), so
    // P is the upper end of a slot one pixel wide; it fills when the slot
    // ends one pixel further down.
    if (AllInk(w, kW | kE | kSW | kSE) && (f == 4 || (f == 5 && NoInk(w, kN)))) return {Action::SetIfFirstInk, 2, 0};
    // Horizontal slot, P at its left end, looking right.
    if (AllInk(w, kN | kNE | kS | kSE)) {
        if (f == 4 || (f == 5 && NoInk(w, kW))) return {Action::SetIfFirstInk, 0, 2};
        if (f == 5) return {};
    }
    // Single gap: a pinhole, unless the gap opens onto a channel beyond it.
    if (f == 7) {
        const uint32_t gap = kRing & ~w;
        if (gap == kN) return {Action::SetUnlessBothInk, -2, -1, -2, 1};
        if (gap == kW) return {Action::SetUnlessBothInk, -1, -2, 1, -2};
        if (gap == kE) return {Action::SetUnlessBothInk, -1, 2, 1, 2};
        if (gap == kS) return {Action::SetUnlessBothInk, 2, -1, 2, 1};
        return {Action::Set};
    }
    return {};
}

// Ink P with three or four ink neighbours: the spur rules. The neighbour
// opposite the flat edge is free, so a lone bump and the base of a
// two-pixel spike both go; a spike whose pixel two steps out is ink stays.
constexpr Decision SpurDecision(uint32_t w) {
    const int f = std::popcount(w & kRing);
    if (f != 3 && f != 4) return {};
    if (NoInk(w, kW | kE | kNW | kNE) && AllInk(w, kS | kSW | kSE)) return {Action::ClearUnlessFirstInk, -2, 0};
    if (NoInk(w, kN | kS | kNW | kSW) && AllInk(w, kE | kNE | kSE)) return {Action::ClearUnlessFirstInk, 0, -2};
    if (NoInk(w, kW | kE | kSW | kSE) && AllInk(w, kN | kNW | kNE)) return {Action::ClearUnlessFirstInk, 2, 0};
    if (NoInk(w, kN | kS | kNE | kSE) && AllInk(w, kW | kNW | kSW)) return {Action::ClearUnlessFirstInk, 0, 2};
    return {};
}

// Every window decided once, when the library is built; the pass then costs
// one lookup per pixel.
constexpr std::array<Decision, 512> kDecisions = [] {
    std::array<Decision, 512> table{};
    for (uint32_t w = 0; w < 512; ++w) table[w] = (w & kP) ? SpurDecision(w) : FillDecision(w);
    return table;
}();

struct Filter {
    CheckedSpan span;
    InkBox box;
    int32_t rowBytes;
};

bool InsideBox(const InkBox& box, int32_t y, int32_t x) {
    return y >= box.top && y <= box.bottom && x >= box.left && x <= box.right;
}

// The byte of pixel (y, x); a negative coordinate gives an index the span
// rejects.
uint8_t* PixelByte(const Filter& filter, int32_t y, int32_t x) {
    int64_t index = (y < 0 || x < 0) ? -1 : static_cast<int64_t>(filter.rowBytes) * y + x / 8;
    if (index > INT32_MAX) index = INT32_MAX;
    return SpanByte(filter.span, static_cast<int32_t>(index));
}

bool InkAt(const Filter& filter, int32_t y, int32_t x) {
    if (!InsideBox(filter.box, y, x)) return false;
    return (*PixelByte(filter, y, x) & modelStore.bitMasks[x % 8]) != 0;
}

// Column x of rows y - 1, y and y + 1, placed as the window's east column.
uint32_t EastColumn(const Filter& filter, int32_t y, int32_t x) {
    return (InkAt(filter, y - 1, x) ? kNE : 0u) | (InkAt(filter, y, x) ? kE : 0u) | (InkAt(filter, y + 1, x) ? kSE : 0u);
}

bool Applies(const Filter& filter, const Decision& d, int32_t y, int32_t x) {
    switch (d.action) {
        case Action::Keep:
            return false;
        case Action::Set:
            return true;
        case Action::SetIfFirstInk:
            return InkAt(filter, y + d.dy1, x + d.dx1);
        case Action::SetUnlessBothInk:
            return !(InkAt(filter, y + d.dy1, x + d.dx1) && InkAt(filter, y + d.dy2, x + d.dx2));
        case Action::ClearUnlessFirstInk:
            return !InkAt(filter, y + d.dy1, x + d.dx1);
    }
    return false;
}

}  // namespace

void SmoothCharacter(uint8_t* bitmap, int32_t size, const InkBox& box) {
    const Filter filter{MakeSpan(bitmap, static_cast<uint32_t>(size)), box, (modelStore.workSide + 7) / 8};
    for (int32_t y = box.top; y <= box.bottom; ++y) {
        uint32_t window = EastColumn(filter, y, box.left);
        for (int32_t x = box.left; x <= box.right; ++x) {
            window = ((window << 1) & kKeptColumns) | EastColumn(filter, y, x + 1);
            const Decision& d = kDecisions[window];
            if (!Applies(filter, d, y, x)) continue;
            uint8_t* byte = PixelByte(filter, y, x);
            if (window & kP)
                *byte &= modelStore.bitClearMasks[x % 8];
            else
                *byte |= modelStore.bitMasks[x % 8];
            window ^= kP;
        }
    }
}

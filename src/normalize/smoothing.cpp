#include "normalize/smoothing.h"

#include <array>
#include <bit>
#include <cstring>

#include "model/model_store.h"
#include "normalize/checked_span.h"

namespace {

// The 3 x 3 window around the visited pixel P, one bit per position, rows
// from the top, each from east to west as the row words hold them (see
// WindowAt): NE N NW / E P W / SE S SW.
constexpr uint32_t kNE = 1u << 0, kN = 1u << 1, kNW = 1u << 2;
constexpr uint32_t kE = 1u << 3, kP = 1u << 4, kW = 1u << 5;
constexpr uint32_t kSE = 1u << 6, kS = 1u << 7, kSW = 1u << 8;
constexpr uint32_t kRing = 0x1FFu & ~kP;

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

// Offset of byte k of row y; a negative row or byte gives an offset the
// span rejects.
int32_t ByteOffset(const Filter& filter, int32_t y, int32_t k) {
    const int64_t offset = (y < 0 || k < 0) ? -1 : static_cast<int64_t>(filter.rowBytes) * y + k;
    return offset > INT32_MAX ? INT32_MAX : static_cast<int32_t>(offset);
}

bool InkAt(const Filter& filter, int32_t y, int32_t x) {
    if (!InsideBox(filter.box, y, x)) return false;
    return (*SpanByte(filter.span, ByteOffset(filter, y, x / 8)) & modelStore.bitMasks[x % 8]) != 0;
}

// The filter works on 64 columns of three rows at a time, one bit per pixel:
// column c0 + j of a chunk at bit 63 - j, the order of the bitmap's bytes.
// Pixels outside the box are cleared as the words are read.
uint64_t ColumnMask(const InkBox& box, int32_t c0) {
    const int32_t first = box.left > c0 ? box.left - c0 : 0;
    const int32_t last = box.right - c0 < 63 ? box.right - c0 : 63;
    if (first > last) return 0;
    return (~0ull >> first) & (~0ull << (63 - last));
}

uint64_t BigEndianWord(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
}

uint64_t RowWord(const Filter& filter, int32_t y, int32_t c0, uint64_t columns) {
    if (y < filter.box.top || y > filter.box.bottom) return 0;
    const int32_t chunkByte = c0 / 8;
    const int32_t offset = ByteOffset(filter, y, chunkByte);
    // All eight bytes when the bitmap holds them, those past the box (or
    // the row) masked off; near the bitmap's end only the box's bytes.
    if (SpanHolds(filter.span, offset, 8)) return BigEndianWord(SpanBytes(filter.span, offset, 8)) & columns;
    const int32_t count = filter.box.right / 8 - chunkByte + 1;
    const uint8_t* bytes = SpanBytes(filter.span, offset, count);
    uint64_t word = 0;
    for (int32_t k = 0; k < count; ++k) word = word << 8 | bytes[k];
    return (word << (8 * (8 - count))) & columns;
}

// The eight neighbours of every pixel of a chunk, each aligned on its pixel.
struct Neighbours {
    uint64_t nw, n, ne, w, e, sw, s, se;
};

// Pixels whose window decides something other than Keep, for 64 pixels at
// once: the rules of FillDecision and SpurDecision over whole words. F is
// summed bit-parallel, one full adder per three neighbours. Only these
// pixels are visited; the table then gives each one its action.
constexpr uint64_t Candidates(const Neighbours& nb, uint64_t p, uint64_t columns) {
    // Every fill rule needs both W and E or both N and S ink; every spur rule
    // needs one of them ink and the other pair background. Most rows of a
    // clean character have no such pixel and stop here: the full formulas
    // below cost some 200 instructions per word with their register spills.
    const uint64_t across = nb.w & nb.e, along = nb.n & nb.s, sideways = nb.w | nb.e, upright = nb.n | nb.s;
    const uint64_t maybe = (~p & (across | along)) | (p & ((~sideways & upright) | (~upright & sideways)));
    if ((maybe & columns) == 0) return 0;
    auto add = [](uint64_t a, uint64_t b, uint64_t c, uint64_t* carry) {
        *carry = (a & b) | (c & (a ^ b));
        return a ^ b ^ c;
    };
    uint64_t c1, c2, c3, c4, c5, c6;
    const uint64_t s1 = add(nb.n, nb.ne, nb.e, &c1);
    const uint64_t s2 = add(nb.se, nb.s, nb.sw, &c2);
    const uint64_t s3 = add(nb.w, nb.nw, 0, &c3);
    const uint64_t f0 = add(s1, s2, s3, &c4);   // weight 1
    const uint64_t t0 = add(c1, c2, c3, &c5);   // weight 2, carry c5 of weight 4
    const uint64_t f1 = add(t0, c4, 0, &c6);    // weight 2, carry c6 of weight 4
    const uint64_t f2 = c5 ^ c6, f3 = c5 & c6;  // weights 4 and 8
    const uint64_t f3Count = ~f3 & ~f2 & f1 & f0, f4 = f2 & ~f1 & ~f0, f5 = f2 & ~f1 & f0;
    const uint64_t f6 = f2 & f1 & ~f0, f7 = f2 & f1 & f0;

    const uint64_t notch = (f5 | f6) & ((nb.w & nb.e & nb.sw & nb.s & nb.se) | (nb.w & nb.e & nb.nw & nb.n & nb.ne) |
                                        (nb.n & nb.ne & nb.e & nb.se & nb.s) | (nb.n & nb.nw & nb.w & nb.sw & nb.s));
    const uint64_t verticalSlot = nb.w & nb.e & nb.sw & nb.se & (f4 | (f5 & ~nb.n));
    const uint64_t horizontalSlot = nb.n & nb.ne & nb.s & nb.se & (f4 | (f5 & ~nb.w));
    const uint64_t fill = notch | verticalSlot | horizontalSlot | f7;

    const uint64_t spurUp = ~nb.w & ~nb.e & ~nb.nw & ~nb.ne & nb.s & nb.sw & nb.se;
    const uint64_t spurLeft = ~nb.n & ~nb.s & ~nb.nw & ~nb.sw & nb.e & nb.ne & nb.se;
    const uint64_t spurDown = ~nb.w & ~nb.e & ~nb.sw & ~nb.se & nb.n & nb.nw & nb.ne;
    const uint64_t spurRight = ~nb.n & ~nb.s & ~nb.ne & ~nb.se & nb.w & nb.nw & nb.sw;
    const uint64_t clear = (f3Count | f4) & (spurUp | spurLeft | spurDown | spurRight);

    return ((~p & fill) | (p & clear)) & columns;
}

// The word formulas and the table must agree on every window.
constexpr bool CandidatesMatchDecisions() {
    for (uint32_t w = 0; w < 512; ++w) {
        auto bit = [w](uint32_t mask) -> uint64_t { return (w & mask) ? 1 : 0; };
        const Neighbours nb{bit(kNW), bit(kN), bit(kNE), bit(kW), bit(kE), bit(kSW), bit(kS), bit(kSE)};
        if ((Candidates(nb, bit(kP), 1) != 0) != (kDecisions[w].action != Action::Keep)) return false;
    }
    return true;
}
static_assert(CandidatesMatchDecisions());

// Inside the chunk each row's three pixels are adjacent bits of its word,
// taken with one shift (a third of the instructions of taking the nine
// pixels one by one); at the chunk's two end columns the neighbour words
// supply the columns of the chunks either side.
uint32_t WindowAt(const Neighbours& nb, uint64_t p, int32_t bit) {
    if (bit >= 1 && bit <= 62) {
        const int32_t east = bit - 1;
        return static_cast<uint32_t>((nb.n >> east & 7) | (p >> east & 7) << 3 | (nb.s >> east & 7) << 6);
    }
    auto at = [bit](uint64_t word, uint32_t mask) { return ((word >> bit) & 1) ? mask : 0u; };
    return at(nb.nw, kNW) | at(nb.n, kN) | at(nb.ne, kNE) | at(nb.w, kW) | at(p, kP) | at(nb.e, kE) | at(nb.sw, kSW) |
           at(nb.s, kS) | at(nb.se, kSE);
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

bool Decides(const Neighbours& nb, uint64_t p, int32_t bit) { return kDecisions[WindowAt(nb, p, bit)].action != Action::Keep; }

// A chunk of the rows above, at and below the row being filtered, with
// the box's columns in it (none past the box's last column).
struct ChunkRows {
    uint64_t columns, up, here, down;
};

ChunkRows ReadChunk(const Filter& filter, int32_t y, int32_t c0) {
    const uint64_t columns = ColumnMask(filter.box, c0);
    if (columns == 0) return {0, 0, 0, 0};
    return {columns, RowWord(filter, y - 1, c0, columns), RowWord(filter, y, c0, columns), RowWord(filter, y + 1, c0, columns)};
}

// One chunk of row y, from column c0, between the chunks before and after
// it in the row (their pixels next to it are the chunk's west and east
// neighbours); returns the chunk of row y as filtered. The rows above and
// below do not change while it is filtered; the row itself changes only at
// the pixel visited, which lies in the 3 x 3 window of the next pixel alone
// among those still to visit, so only that one is judged again (judging the
// whole chunk again cost some 200 instructions a change).
uint64_t SmoothChunk(const Filter& filter, int32_t y, int32_t c0, const ChunkRows& before, const ChunkRows& rows,
                     const ChunkRows& after) {
    auto westOf = [](uint64_t word, uint64_t previous) { return word >> 1 | previous << 63; };
    auto eastOf = [](uint64_t word, uint64_t next) { return word << 1 | next >> 63; };
    uint64_t p = rows.here;
    Neighbours nb{westOf(rows.up, before.up),     rows.up,   eastOf(rows.up, after.up),
                  westOf(p, before.here),         eastOf(p, after.here),
                  westOf(rows.down, before.down), rows.down, eastOf(rows.down, after.down)};
    uint64_t pending = Candidates(nb, p, rows.columns);
    while (pending != 0) {
        const int32_t bit = 63 - std::countl_zero(pending);
        const uint64_t pixel = 1ull << bit;
        pending ^= pixel;
        const int32_t x = c0 + 63 - bit;
        if (!Applies(filter, kDecisions[WindowAt(nb, p, bit)], y, x)) continue;
        // A fill sets a background pixel and a spur rule clears an ink one:
        // either way the pixel flips.
        *SpanByte(filter.span, ByteOffset(filter, y, x / 8)) ^= modelStore.bitMasks[x % 8];
        p ^= pixel;
        nb.w = westOf(p, before.here);
        nb.e = eastOf(p, after.here);
        const uint64_t next = pixel >> 1;
        if (next & rows.columns) pending = (pending & ~next) | (Decides(nb, p, bit - 1) ? next : 0);
    }
    return p;
}

// Row y chunk by chunk, each chunk read once, when its predecessor is
// filtered; the neighbouring columns of a chunk come from the chunks either
// side of it.
void SmoothRow(const Filter& filter, int32_t y) {
    ChunkRows before{0, 0, 0, 0};
    ChunkRows rows = ReadChunk(filter, y, filter.box.left / 8 * 8);
    for (int32_t c0 = filter.box.left / 8 * 8; c0 <= filter.box.right; c0 += 64) {
        const ChunkRows after = ReadChunk(filter, y, c0 + 64);
        rows.here = SmoothChunk(filter, y, c0, before, rows, after);
        before = rows;
        rows = after;
    }
}

// A box that fits in one chunk (up to 57 columns wide, or 64 from a byte
// boundary: most cells) carries its row words from row to row and reads
// only the row below: on a clean 64 x 64 cell the filter fell from 17,400
// to 7,900 instructions.
void SmoothNarrowBox(const Filter& filter, int32_t c0) {
    const ChunkRows outside{0, 0, 0, 0};
    const uint64_t columns = ColumnMask(filter.box, c0);
    uint64_t up = 0;
    uint64_t here = RowWord(filter, filter.box.top, c0, columns);
    for (int32_t y = filter.box.top; y <= filter.box.bottom; ++y) {
        const uint64_t down = RowWord(filter, y + 1, c0, columns);
        const uint64_t filtered = SmoothChunk(filter, y, c0, outside, ChunkRows{columns, up, here, down}, outside);
        up = filtered;
        here = down;
    }
}

}  // namespace

void SmoothCharacter(uint8_t* bitmap, int32_t size, const InkBox& box) {
    const Filter filter{MakeSpan(bitmap, static_cast<uint32_t>(size)), box, (modelStore.workSide + 7) / 8};
    if (box.top > box.bottom || box.left > box.right) return;
    // Chunks start on the byte of the box's first column.
    if (box.left < 0 || box.top < 0) SpanFault(bitmap);
    const int32_t c0 = box.left / 8 * 8;
    if (box.right - c0 < 64) {
        SmoothNarrowBox(filter, c0);
        return;
    }
    for (int32_t y = box.top; y <= box.bottom; ++y) SmoothRow(filter, y);
}

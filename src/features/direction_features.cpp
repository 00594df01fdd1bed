#include "features/direction_features.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "model/model_store.h"
#include "normalize/checked_span.h"

namespace {

// Increments of planes 0 to 3 for one run of ink neighbours, at row
// 8 x (g - 1) + d: g (1 to 8) is the run's last neighbour clockwise from N,
// d the clockwise steps from g to the first neighbour of the next run.
constexpr uint8_t kDirectionCodeTable[64][4] = {
    // g = 1 (N)
    {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 2, 0}, {0, 0, 2, 0}, {0, 1, 2, 0}, {0, 1, 1, 0}, {0, 0, 0, 0},
    // g = 2 (NE)
    {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 2, 0}, {0, 1, 2, 0}, {0, 2, 2, 0}, {0, 2, 1, 0}, {0, 2, 0, 0}, {0, 0, 0, 0},
    // g = 3 (E)
    {1, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 2, 1, 0}, {0, 2, 0, 0}, {0, 2, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 0},
    // g = 4 (SE)
    {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 2, 0, 0}, {0, 2, 0, 1}, {0, 2, 0, 2}, {0, 1, 0, 2}, {0, 0, 0, 2}, {0, 0, 0, 0},
    // g = 5 (S)
    {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 2}, {0, 0, 0, 2}, {1, 0, 0, 2}, {1, 0, 0, 1}, {0, 0, 0, 0},
    // g = 6 (SW)
    {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 2}, {1, 0, 0, 2}, {2, 0, 0, 2}, {2, 0, 0, 1}, {2, 0, 0, 0}, {0, 0, 0, 0},
    // g = 7 (W)
    {1, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {2, 0, 0, 1}, {2, 0, 0, 0}, {2, 0, 1, 0}, {1, 0, 1, 0}, {0, 0, 0, 0},
    // g = 8 (NW)
    {1, 1, 1, 1}, {0, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 1, 0}, {2, 0, 2, 0}, {1, 0, 2, 0}, {0, 0, 2, 0}, {0, 0, 0, 0},
};

// Left-shift counts of the 5 x 5 block window: weight 2 on the outer ring,
// 4 on the middle ring, 8 at the centre.
constexpr uint8_t kBlockShiftMask[5][5] = {
    {1, 1, 1, 1, 1}, {1, 2, 2, 2, 1}, {1, 2, 3, 2, 1}, {1, 2, 2, 2, 1}, {1, 1, 1, 1, 1},
};

// Shifting by the mask weighs a window's cells 2 on all 25, 2 more on the
// inner 3 x 3 and 4 more at the centre; the block sums are formed that way,
// from plain sums over the window, its inner part and its centre.
constexpr bool MaskIsNestedSquares() {
    for (int32_t wr = 0; wr < 5; ++wr)
        for (int32_t wc = 0; wc < 5; ++wc) {
            const bool inner = wr >= 1 && wr <= 3 && wc >= 1 && wc <= 3;
            const bool centre = wr == 2 && wc == 2;
            if ((1 << kBlockShiftMask[wr][wc]) != 2 + (inner ? 2 : 0) + (centre ? 4 : 0)) return false;
        }
    return true;
}
static_assert(MaskIsNestedSquares());

constexpr int32_t kSide = 48;
constexpr int32_t kPooledSide = 24;

// A 3 x 3 window of the image, bits 0 to 2 the row above (west to east),
// 3 to 5 the pixel's row, 6 to 8 the row below.
constexpr uint32_t kWindowBits[9] = {1u << 0, 1u << 1, 1u << 2, 1u << 3, 1u << 4, 1u << 5, 1u << 6, 1u << 7, 1u << 8};
// Neighbours 1 to 8 clockwise from N, as window bits: N, NE, E, SE, S, SW, W, NW.
constexpr int kNeighbourBit[8] = {1, 2, 5, 8, 7, 6, 3, 0};

// Bit k - 1 of the result is neighbour k.
constexpr uint32_t ClockwiseNeighbours(uint32_t window) {
    uint32_t code = 0;
    for (int k = 0; k < 8; ++k)
        if (window & kWindowBits[kNeighbourBit[k]]) code |= 1u << k;
    return code;
}

using Increments = std::array<uint8_t, 4>;

// The sum of the table rows of every run of ink neighbours. A pixel with no
// ink neighbour or with eight has no run boundary and adds nothing.
constexpr Increments RunIncrements(uint32_t code) {
    Increments sum{0, 0, 0, 0};
    if (code == 0 || code == 0xFF) return sum;
    for (int g = 0; g < 8; ++g) {
        if (!(code >> g & 1) || (code >> ((g + 1) % 8) & 1)) continue;  // g is not the last of a run
        int d = 1;
        while (!(code >> ((g + d) % 8) & 1)) ++d;  // stops at g itself after 8 steps
        const uint8_t* row = kDirectionCodeTable[8 * g + d % 8];
        for (int p = 0; p < 4; ++p) sum[p] = static_cast<uint8_t>(sum[p] + row[p]);
    }
    return sum;
}

// The increments of every 3 x 3 window, worked out when the library is built:
// the contour pass then costs one lookup per ink pixel.
constexpr std::array<Increments, 512> kWindowIncrements = [] {
    std::array<Increments, 512> table{};
    for (uint32_t w = 0; w < 512; ++w) table[w] = RunIncrements(ClockwiseNeighbours(w));
    return table;
}();

static_assert(std::endian::native == std::endian::little, "plane bytes are added as little-endian words");

// Byte p of a word of four plane sums.
int32_t Lane(uint32_t sums, int32_t p) { return static_cast<int32_t>(sums >> (8 * p) & 0xFF); }

// The block window sums add up to 25 pooled cells of at most 8 each in a
// byte; only the weighted block sum, up to 576, needs more.
static_assert(25 * 8 <= 0xFF);

// Bit c + 1 of the result is the pixel at column c of a 48-pixel row, so
// the columns either side of the image (bits 0 and 49) read as background.
// Sixteen bytes are compared with zero at once (SSE2, part of every x86-64
// processor): 16 instructions a row, where eight bytes at a time in a word
// took 66.
uint64_t GatherInkRow(const uint8_t* row) {
    const __m128i zero = _mm_setzero_si128();
    uint64_t background = 0;
    for (int32_t j = 0; j < kSide; j += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
        background |= static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))) << j;
    }
    return (~background & ((1ull << kSide) - 1)) << 1;
}

}  // namespace

void AddDirectionCode(uint8_t* planes, int32_t pixel, const uint8_t* increments) {
    // Its byte in plane 3 must lie inside the planes.
    if (pixel < 0 || pixel >= kPlanePixels) RangeFault();
    // The pixel's four plane bytes are one little-endian word; no byte passes
    // 255, so one addition adds every plane without carrying into the next.
    uint32_t word, add;
    std::memcpy(&word, planes + PlaneByte(0, pixel), 4);
    std::memcpy(&add, increments, 4);
    word += add;
    std::memcpy(planes + PlaneByte(0, pixel), &word, 4);
}

void MarkContourDirections(const uint8_t* image, uint8_t* planes) {
    // Rows -1 and 48 read as background.
    uint64_t rows[kSide + 2] = {};
    for (int32_t i = 0; i < kSide; ++i) rows[i + 1] = GatherInkRow(image + kSide * i);
    for (int32_t i = 0; i < kSide; ++i) {
        const uint64_t above = rows[i], here = rows[i + 1], below = rows[i + 2];
        // Isolated and interior pixels add nothing: visit the others only.
        const uint64_t anyNeighbour = above | below | (above | here | below) << 1 | (above | here | below) >> 1;
        const uint64_t allNeighbours = above & below & (above & here & below) << 1 & (above & here & below) >> 1;
        for (uint64_t ink = (here & anyNeighbour & ~allNeighbours) >> 1; ink != 0; ink &= ink - 1) {
            const int32_t j = std::countr_zero(ink);
            const uint32_t window = static_cast<uint32_t>((above >> j & 7) | (here >> j & 7) << 3 | (below >> j & 7) << 6);
            AddDirectionCode(planes, kSide * i + j, kWindowIncrements[window].data());
        }
    }
}

void PoolPlane(const uint8_t* planes) {
    int32_t* pooled = modelStore.pooledPlane;
    for (int32_t r = 0; r < kPooledSide; ++r) {
        const uint8_t* upper = planes + PlaneByte(0, kSide * 2 * r);
        const uint8_t* lower = planes + PlaneByte(0, kSide * (2 * r + 1));
        for (int32_t c = 0; c < kPooledSide; ++c) {
            // Two pixels of four planes from each row: eight byte lanes of at
            // most 2 summed in one word, then its two halves (the two pixels
            // of a plane) added.
            uint64_t a, b;
            std::memcpy(&a, upper + PlaneByte(0, 2 * c), 8);
            std::memcpy(&b, lower + PlaneByte(0, 2 * c), 8);
            const uint64_t sum = a + b;
            pooled[kPooledSide * r + c] = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(sum >> 32));
        }
    }
}

void SumFeatureBlocks(float* outputs) {
    const int32_t* pooled = modelStore.pooledPlane;
    // Per grid row and block column, for the four planes at once: the sums
    // over the window's five columns (those inside the grid), its inner
    // three and its centre.
    uint32_t wide[kPooledSide][8], inner[kPooledSide][8], centre[kPooledSide][8];
    for (int32_t r = 0; r < kPooledSide; ++r) {
        const int32_t* row = pooled + kPooledSide * r;
        auto cell = [row](int32_t c) { return static_cast<uint32_t>(row[c]); };
        for (int32_t bx = 0; bx < 8; ++bx) {
            const int32_t c = 3 * bx + 1;
            centre[r][bx] = cell(c);
            inner[r][bx] = cell(c - 1) + cell(c) + cell(c + 1);
            wide[r][bx] = inner[r][bx] + (bx > 0 ? cell(c - 2) : 0) + (bx < 7 ? cell(c + 2) : 0);
        }
    }
    for (int32_t by = 0; by < 8; ++by) {
        const int32_t r = 3 * by + 1;
        for (int32_t bx = 0; bx < 8; ++bx) {
            uint32_t wideSum = wide[r - 1][bx] + wide[r][bx] + wide[r + 1][bx];
            if (by > 0) wideSum += wide[r - 2][bx];
            if (by < 7) wideSum += wide[r + 2][bx];
            // The inner sum with the centre counted twice more stays below 89,
            // so each plane is taken from two words, not three (the block sums
            // took 6,700 instructions, 5,900 so).
            const uint32_t innerSum = inner[r - 1][bx] + inner[r][bx] + inner[r + 1][bx] + 2 * centre[r][bx];
            for (int32_t p = 0; p < 4; ++p) {
                // Whole numbers of at most 576: the integer sum is the float sum.
                const int32_t sum = 2 * (Lane(wideSum, p) + Lane(innerSum, p));
                outputs[64 * p + 8 * by + bx] += static_cast<float>(sum);
            }
        }
    }
}

void ExtractDirectionFeatures(const uint8_t* image, float* features) {
    for (int32_t i = 0; i < kFeatureCount; ++i) features[i] = 0.0f;
    uint8_t planes[kDirectionPlaneBytes] = {};
    MarkContourDirections(image, planes);
    PoolPlane(planes);
    SumFeatureBlocks(features);
    // Clamped at 255 (a value of exactly 255 stays); std::min lets the
    // compiler clamp four at once (200 instructions, 1,500 one by one).
    for (int32_t i = 0; i < kFeatureCount; ++i) features[i] = std::min(features[i], 255.0f);
}

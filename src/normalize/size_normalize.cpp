#include "normalize/size_normalize.h"

#include <array>
#include <bit>
#include <cstring>

#include "model/model_store.h"
#include "normalize/checked_span.h"
#include "normalize/smoothing.h"

namespace {

struct InkStatistics {
    uint32_t count;
    uint32_t columnSum;
    uint32_t rowSum;
};

// Per byte value: its ink pixels in the low half and the sum of their
// columns within the byte (the most significant bit is column 0) in the high
// half, so that one addition counts both.
constexpr std::array<uint64_t, 256> kByteInk = [] {
    std::array<uint64_t, 256> table{};
    for (uint64_t v = 0; v < 256; ++v)
        for (uint64_t j = 0; j < 8; ++j)
            if (v & (0x80u >> j)) table[v] += 1 + (j << 32);
    return table;
}();

// The sums wrap at 32 bits, as they are defined to; wrapping makes the
// order of the additions irrelevant, so the ink is counted byte by byte.
// Within a row the bytes are added from the last back to the first, and the
// running sums summed again: that counts each pixel once per byte from its
// own back to the first, which gives its byte's column without a
// multiplication per byte (about 20 instructions a byte before, 7 now). Neither
// half of a running sum comes near 2^32 within a row.
InkStatistics MeasureInk(const uint8_t* bitmap, const InkBox& box, int32_t rowBytes) {
    InkStatistics ink{0, 0, 0};
    const int32_t first = box.left / 8, last = box.right / 8;
    const uint8_t fromLeft = static_cast<uint8_t>(0xFF >> (box.left % 8));
    const uint8_t toRight = static_cast<uint8_t>(0xFF << (7 - box.right % 8));
    for (int32_t y = box.top; y <= box.bottom; ++y) {
        const uint8_t* row = bitmap + static_cast<int64_t>(rowBytes) * y;
        uint64_t running = 0, repeated = 0;
        auto add = [&running, &repeated](uint8_t byte) {
            running += kByteInk[byte];
            repeated += running;
        };
        if (first == last) {
            add(row[first] & fromLeft & toRight);
        } else {
            add(row[last] & toRight);
            for (int32_t k = last - 1; k > first; --k) add(row[k]);
            add(row[first] & fromLeft);
        }
        // repeated counts a pixel of byte k (k - first + 1) times.
        const uint32_t count = static_cast<uint32_t>(running);
        const uint32_t byteColumns = static_cast<uint32_t>(repeated) + static_cast<uint32_t>(first - 1) * count;
        ink.count += count;
        ink.columnSum += 8 * byteColumns + static_cast<uint32_t>(running >> 32);
        ink.rowSum += static_cast<uint32_t>(y) * count;
    }
    return ink;
}

// The output window of each half and where its run of the maps begins.
struct OutputRange {
    int32_t startCol, startRow, endCol, endRow;
};

// Normal shapes: each quarter of the box around the centroid fills its
// quarter of the grid.
constexpr OutputRange kFullGrid{0, 0, kNormSide - 1, kNormSide - 1};

// Wide and tall shapes keep their proportions: one scale for all four
// half-extents, chosen so that the largest reaches the grid's edge.
OutputRange ScaledRange(const InkBox& box, uint16_t gx, uint16_t gy) {
    const int32_t a = gx - box.left + 1;
    const int32_t b = box.right - gx;
    const int32_t c = gy - box.top + 1;
    const int32_t e = box.bottom - gy;
    int32_t m = a;
    if (b > m) m = b;
    if (c > m) m = c;
    if (e > m) m = e;
    const float s = static_cast<float>(48.0 / (2.0 * m));
    auto reach = [s](int32_t extent) { return static_cast<int32_t>(static_cast<double>(extent) * static_cast<double>(s)); };
    return OutputRange{24 - reach(a), 24 - reach(c), 23 + reach(b), 23 + reach(e)};
}

// The sampled pixels of one output row, column j at bit 47 - j.
void StoreOutputRow(uint64_t bits, uint8_t* outRow) {
    uint64_t bytes = bits << 16;  // column 0 at the top bit
    if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
    std::memcpy(outRow, &bytes, 6);
}

// Any box: each output column's byte in a bitmap row and the shift that
// brings its pixel to bit 0; a shift of 8 leaves nothing, for the columns
// outside the output range or outside the box.
struct ColumnGather {
    int32_t colByte[kNormSide];
    int32_t colShift[kNormSide];
};

ColumnGather MakeColumnGather(const InkBox& box, const OutputRange& range) {
    const int32_t* colMap = ColMap();
    ColumnGather gather;
    for (int32_t j = 0; j < kNormSide; ++j) {
        const int32_t x = j >= range.startCol && j <= range.endCol ? colMap[j] : -1;
        const bool inside = x >= box.left && x <= box.right;
        gather.colByte[j] = inside ? x / 8 : box.left / 8;
        gather.colShift[j] = inside ? 7 - x % 8 : 8;
    }
    return gather;
}

uint64_t GatherRow(const ColumnGather& gather, const uint8_t* row) {
    uint64_t bits = 0;
    for (int32_t j = 0; j < kNormSide; ++j) bits = bits << 1 | ((row[gather.colByte[j]] >> gather.colShift[j]) & 1u);
    return bits;
}

// A box within 64 columns of its first byte (most cells): its rows are read
// as words of 16 nibbles, and a table gives the output columns that each
// value of each nibble lights, so a row costs 16 lookups, not 48 gathers.
// On a 64 x 64 cell sampling fell from 19,600 to 7,600 instructions.
struct NibbleColumns {
    int32_t firstColumn;  // of the word: the box's first column, rounded down to a byte
    uint64_t lit[16][16];
};

bool FitsOneWord(const InkBox& box) { return box.right - box.left / 8 * 8 < 64; }

void MakeNibbleColumns(const InkBox& box, const OutputRange& range, NibbleColumns* table) {
    const int32_t* colMap = ColMap();
    table->firstColumn = box.left / 8 * 8;
    std::memset(table->lit, 0, sizeof table->lit);
    for (int32_t j = range.startCol; j <= range.endCol; ++j) {
        const int32_t x = colMap[j];
        if (x < box.left || x > box.right) continue;
        const uint32_t offset = static_cast<uint32_t>(x - table->firstColumn);
        table->lit[offset / 4][8 >> (offset % 4)] |= 1ull << (47 - j);
    }
    // Values of several pixels light the columns of each of their pixels.
    for (auto& nibble : table->lit)
        for (uint32_t v = 3; v < 16; ++v)
            if (v & (v - 1)) nibble[v] = nibble[v & (v - 1)] | nibble[v & (0u - v)];
}

// The box's bytes of a row as the high end of a word (all eight when the
// bitmap holds them; pixels outside the box are never looked up).
uint64_t RowWordAt(const uint8_t* bitmap, int32_t size, int64_t offset, const InkBox& box) {
    uint64_t word = 0;
    if (offset + 8 <= size) {
        std::memcpy(&word, bitmap + offset, 8);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        return word;
    }
    const int32_t count = box.right / 8 - box.left / 8 + 1;
    for (int32_t k = 0; k < count; ++k) word |= static_cast<uint64_t>(bitmap[offset + k]) << (56 - 8 * k);
    return word;
}

uint64_t LookUpRow(const NibbleColumns& table, uint64_t word) {
    uint64_t bits = 0;
    for (int32_t n = 0; n < 16; ++n) bits |= table.lit[n][word >> (60 - 4 * n) & 15];
    return bits;
}

// Samples the smoothed bitmap into the packed output. A mapped row or
// column outside the box (the half after a centroid on the box's last
// column or row) reads as background.
void SampleInk(const uint8_t* bitmap, int32_t size, const InkBox& box, int32_t rowBytes, const OutputRange& range,
               uint8_t* out) {
    const int32_t* rowMap = RowMap();
    const bool narrow = FitsOneWord(box);
    NibbleColumns nibbles;
    ColumnGather gather;
    if (narrow)
        MakeNibbleColumns(box, range, &nibbles);
    else
        gather = MakeColumnGather(box, range);
    for (int32_t k = range.startRow; k <= range.endRow; ++k) {
        const int32_t y = rowMap[k];
        if (y < box.top || y > box.bottom) continue;
        uint8_t* outRow = out + 6 * k;
        if (k > range.startRow && y == rowMap[k - 1]) {
            // Stretched rows repeat the row above.
            std::memcpy(outRow, outRow - 6, 6);
            continue;
        }
        const int64_t rowStart = static_cast<int64_t>(rowBytes) * y;
        if (narrow)
            StoreOutputRow(LookUpRow(nibbles, RowWordAt(bitmap, size, rowStart + box.left / 8, box)), outRow);
        else
            StoreOutputRow(GatherRow(gather, bitmap + rowStart), outRow);
    }
}

}  // namespace

int32_t NormalizeCharacter(uint8_t* bitmap, int32_t size, const InkBox& box, uint8_t* out, int32_t outSize) {
    if (outSize < kPackedNormBytes) RangeFault();
    std::memset(out, 0, kPackedNormBytes);
    InkBox shrunk;
    const int32_t shape = FindInkBox(bitmap, size, box, &shrunk);
    if (shape == AspectEmpty) return AspectEmpty;
    SmoothCharacter(bitmap, size, shrunk);

    const int32_t rowBytes = (modelStore.workSide + 7) / 8;
    const InkStatistics ink = MeasureInk(bitmap, shrunk, rowBytes);
    if (ink.count == 0) return AspectEmpty;
    const uint16_t gx = static_cast<uint16_t>(ink.columnSum / ink.count);
    const uint16_t gy = static_cast<uint16_t>(ink.rowSum / ink.count);

    const OutputRange range = shape == AspectNormal ? kFullGrid : ScaledRange(shrunk, gx, gy);
    MapRange(ColMap(), kNormSide, range.startCol, 23, shrunk.left, gx);
    MapRange(RowMap(), kNormSide, range.startRow, 23, shrunk.top, gy);
    MapRange(ColMap(), kNormSide, 24, range.endCol, gx + 1, shrunk.right);
    MapRange(RowMap(), kNormSide, 24, range.endRow, gy + 1, shrunk.bottom);
    SampleInk(bitmap, size, shrunk, rowBytes, range, out);
    return shape;
}

void MapRange(int32_t* table, int32_t count, int32_t a, int32_t b, int32_t c, int32_t d) {
    const int32_t di = b - a;
    const int32_t dv = d - c;
    // The first index is written on either branch, even for an empty run.
    if (a < 0 || a >= count) RangeFault();
    if (dv <= di) {
        // At most as many values as indices: values repeat.
        if (b >= count) RangeFault();
        table[a] = c;
        int32_t v = c;
        int32_t err = 2 * dv - di;
        for (int32_t idx = a + 1; idx <= b; ++idx) {
            if (err >= 0) {
                ++v;
                err += 2 * (dv - di);
            } else {
                err += 2 * dv;
            }
            table[idx] = v;
        }
        return;
    }
    // More values than indices: values are skipped, each index keeps the last.
    table[a] = c;
    int32_t idx = a;
    int32_t err = 2 * di - dv;
    for (int32_t v = c + 1; v <= d; ++v) {
        if (err >= 0) {
            ++idx;
            err += 2 * (di - dv);
        } else {
            err += 2 * di;
        }
        if (idx >= count) RangeFault();
        table[idx] = v;
    }
}

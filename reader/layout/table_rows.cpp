#include "table_rows.h"

#include <leptonica/allheaders.h>

#include <algorithm>

#include "block_lines.h"
#include "ink_runs.h"
#include "page_cleaning.h"

namespace {

// Only pieces at least this share of a character make the rows, as they
// make a block's lines (block_lines.cpp).
constexpr double kRowSide = 0.25;
// A column of lines across runs at least this many times as long as its
// rows are thick (an option list's commands, `\dX` to `\dconfig[+]`,
// median 4 times); a column of characters set down runs once, so a
// heading column beside its body on the same grid stays apart.
constexpr double kAcrossRows = 2.0;

// A block and, measured when it is first tried as a cell (most blocks lie
// beside no other), its rows.
struct Column {
    explicit Column(InkBlock found) : block(std::move(found)) {}

    InkBlock block;
    bool measured = false;
    std::vector<InkRun> rows;
    bool across = false;    // its rows are lines across
    bool vertical = false;  // as its lines would be cut
};

void Measure(Column& column, int32_t characterSize) {
    if (column.measured) return;
    column.measured = true;
    const InkBlock& block = column.block;
    std::vector<LayoutBox> pieces = PiecesOfSide(block.components, kRowSide * characterSize);
    column.rows = CoveredRuns(pieces, block.box, true);
    std::vector<int32_t> lengths, thicknesses;
    for (const std::vector<LayoutBox>& members : PiecesOfRuns(pieces, column.rows, true)) {
        if (members.empty()) continue;
        LayoutBox row = Union(members);
        lengths.push_back(row.Width()), thicknesses.push_back(row.Height());
    }
    auto median = [](std::vector<int32_t>& values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    column.across = !lengths.empty() && median(lengths) >= kAcrossRows * median(thicknesses);
    column.vertical = IsVertical(block, std::max(characterSize, CharacterSize(block.components)));
}

bool Overlap(const LayoutBox& a, const LayoutBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Every row of left shares its row with one of right's.
bool RowsShared(const std::vector<InkRun>& left, const std::vector<InkRun>& right) {
    return std::all_of(left.begin(), left.end(), [&](const InkRun& row) {
        return std::any_of(right.begin(), right.end(), [&](const InkRun& other) {
            int32_t shared = std::min(row.end, other.end) - std::max(row.start, other.start);
            return 2 * shared > std::max(row.end - row.start, other.end - other.start);
        });
    });
}

bool BlankGutter(Pix* barriers, const LayoutBox& left, const LayoutBox& right) {
    if (!barriers || right.left == left.right) return true;
    int32_t top = std::min(left.top, right.top), bottom = std::max(left.bottom, right.bottom);
    BOX* gutter = boxCreate(left.right, top, right.left - left.right, bottom - top);
    l_int32 ink = 0;
    pixCountPixelsInRect(barriers, gutter, &ink, nullptr);
    boxDestroy(&gutter);
    return ink == 0;
}

bool Cells(Column& left, Column& right, int32_t characterSize, Pix* barriers) {
    const LayoutBox &a = left.block.box, &b = right.block.box;
    if (b.left < a.right || b.left - a.right > kCellGutter * characterSize) return false;
    if (a.bottom <= b.top || b.bottom <= a.top || a.Width() > kCellShare * b.Width()) return false;
    Measure(left, characterSize), Measure(right, characterSize);
    if (left.rows.size() < kTableRows || !left.across || right.vertical) return false;
    return RowsShared(left.rows, right.rows) && BlankGutter(barriers, a, b);
}

InkBlock Joined(InkBlock into, InkBlock&& from) {
    into.box = Joined(into.box, from.box);
    into.components.insert(into.components.end(), from.components.begin(), from.components.end());
    into.gutters.insert(into.gutters.end(), from.gutters.begin(), from.gutters.end());
    return into;
}

// Joins columns a (left) and b, then every column the joined box
// overlaps, and keeps the gutters that none of their pieces crosses.
void JoinTable(std::vector<Column>& columns, size_t a, size_t b) {
    InkRun gutter{columns[a].block.box.right, columns[b].block.box.left};
    InkBlock table = Joined(std::move(columns[a].block), std::move(columns[b].block));
    table.gutters.push_back(gutter);
    columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(std::max(a, b)));
    columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(std::min(a, b)));
    for (bool grew = true; grew;) {
        auto overlapping = std::find_if(columns.begin(), columns.end(),
                                        [&](const Column& column) { return Overlap(column.block.box, table.box); });
        grew = overlapping != columns.end();
        if (!grew) break;
        table = Joined(std::move(table), std::move(overlapping->block));
        columns.erase(overlapping);
    }
    std::erase_if(table.gutters, [&](const InkRun& band) {
        return std::any_of(table.components.begin(), table.components.end(),
                           [&](const LayoutBox& piece) { return piece.left < band.end && piece.right > band.start; });
    });
    std::sort(table.gutters.begin(), table.gutters.end(), [](const InkRun& x, const InkRun& y) { return x.start < y.start; });
    columns.emplace_back(std::move(table));
}

}  // namespace

std::vector<InkBlock> JoinTableColumns(std::vector<InkBlock> blocks, int32_t characterSize, Pix* barriers) {
    std::vector<Column> columns;
    columns.reserve(blocks.size());
    for (InkBlock& block : blocks) columns.emplace_back(std::move(block));
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t a = 0; a < columns.size() && !joined; ++a)
            for (size_t b = 0; b < columns.size() && !joined; ++b)
                if (a != b && Cells(columns[a], columns[b], characterSize, barriers)) {
                    JoinTable(columns, a, b);
                    joined = true;
                }
    }
    blocks.clear();
    for (Column& column : columns) blocks.push_back(std::move(column.block));
    return blocks;
}

BlockLines CellsOfRows(BlockLines rows, const std::vector<InkRun>& gutters) {
    if (gutters.empty()) return rows;
    BlockLines cells;
    std::vector<size_t> firstCell;  // of each row
    for (std::vector<LayoutBox>& row : rows.pieces) {
        firstCell.push_back(cells.lines.size());
        std::vector<std::vector<LayoutBox>> parts(gutters.size() + 1);
        for (const LayoutBox& piece : row) {
            auto beyond = std::upper_bound(gutters.begin(), gutters.end(), piece.left,
                                           [](int32_t x, const InkRun& band) { return x < band.start; });
            parts[static_cast<size_t>(beyond - gutters.begin())].push_back(piece);
        }
        for (std::vector<LayoutBox>& part : parts)
            if (!part.empty()) cells.lines.push_back(Union(part)), cells.pieces.push_back(std::move(part));
    }
    for (RubyRun run : rows.ruby) {
        size_t cell = firstCell[run.line], end = run.line + 1 < firstCell.size() ? firstCell[run.line + 1] : cells.lines.size();
        while (cell + 1 < end && cells.lines[cell].right <= (run.box.left + run.box.right) / 2) ++cell;
        run.line = cell;
        cells.ruby.push_back(run);
    }
    return cells;
}

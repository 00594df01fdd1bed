#include "table_rows.h"

#include <leptonica/allheaders.h>

#include <algorithm>

#include "block_lines.h"
#include "ink_runs.h"
#include "median.h"
#include "page_cleaning.h"

namespace {

// Only pieces at least this share of a character make the rows, as they
// make a block's lines (block_lines.cpp).
constexpr double kRowSide = 0.25;
// A column of lines across runs at least this many times as long as its
// rows are thick (an option list's commands, `\dX` to `\dconfig[+]`,
// median 4 times; a column of values, `4MB` to `replica`, 2); a column
// of characters set down runs once, so a heading column beside its body
// on the same grid stays apart.
constexpr double kAcrossRows = 1.5;
// A line ending this many characters short of its column's right edge
// or more is ragged. Prose is justified, every line of a paragraph but
// its last reaching the edge; a table's cells are as long as their text.
constexpr double kRaggedCharacters = 0.5;

// A block, its direction decided, and, measured when it is first tried as
// a cell (most blocks lie beside no other), its rows.
struct Column {
    Column(InkBlock found, int32_t characterSize) : block(std::move(found)) {
        block.vertical = IsVertical(block, std::max(characterSize, CharacterSize(block.components)));
    }

    InkBlock block;
    bool measured = false;
    std::vector<InkRun> rows;
    bool across = false;  // its rows are lines across
    bool ragged = false;  // most of its rows but the last end short of its right edge
};

void Measure(Column& column, int32_t characterSize) {
    if (column.measured) return;
    column.measured = true;
    const InkBlock& block = column.block;
    std::vector<LayoutBox> pieces = PiecesOfSide(block.components, kRowSide * characterSize);
    column.rows = CoveredRuns(pieces, block.box, true);
    std::vector<int32_t> lengths, thicknesses;
    size_t shortRows = 0;
    for (const std::vector<LayoutBox>& members : PiecesOfRuns(pieces, column.rows, true)) {
        if (members.empty()) continue;
        LayoutBox row = Union(members);
        lengths.push_back(row.Width()), thicknesses.push_back(row.Height());
        if (row.bottom < block.box.bottom && row.right <= block.box.right - kRaggedCharacters * characterSize) ++shortRows;
    }
    column.ragged = lengths.size() >= kTableRows && 2 * shortRows > lengths.size() - 1;
    column.across = !lengths.empty() && UpperMedian(lengths) >= kAcrossRows * UpperMedian(thicknesses);
}

bool Overlap(const LayoutBox& a, const LayoutBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Every row of left shares its row with one of right's, but rows thinner
// than a stroke or two: an underscore set below its letters, a run of
// its own.
bool RowsShared(const std::vector<InkRun>& left, const std::vector<InkRun>& right, int32_t characterSize) {
    return std::all_of(left.begin(), left.end(), [&](const InkRun& row) {
        if (row.end - row.start < kRowSide * characterSize) return true;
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
    if (a.bottom <= b.top || b.bottom <= a.top) return false;
    bool leftNarrower = a.Width() < b.Width();
    Column &narrow = leftNarrower ? left : right, &wide = leftNarrower ? right : left;
    if (narrow.block.box.Width() > kCellShare * wide.block.box.Width()) return false;
    Measure(narrow, characterSize), Measure(wide, characterSize);
    // A table already joined takes cells of one line: a column whose
    // lines lie too far apart to make one block (the names of a settings
    // table set in monospace). Its rows may all end at its right edge (a
    // column of values set flush right).
    bool table = !wide.block.gutters.empty();
    if (!narrow.across || wide.block.vertical || !(table || (narrow.rows.size() >= kTableRows && wide.ragged))) return false;
    return RowsShared(narrow.rows, wide.rows, characterSize) && BlankGutter(barriers, a, b);
}

// A block lying inside the box of a block of rows whose rows it shares:
// the cells of a listing set as a table that a row run across its gutter
// (`\c[onnect] {[DB 名|- ...] | 接続文字列}`) held together, but for the
// cells apart from the rest (`\cd [DIR]` to `\copy ...`), which were read
// after the whole listing.
bool Held(Column& inner, Column& outer, int32_t characterSize) {
    if (!Inside(inner.block.box, outer.block.box)) return false;
    Measure(inner, characterSize), Measure(outer, characterSize);
    if (!inner.across || outer.block.vertical || outer.rows.size() < kTableRows) return false;
    return RowsShared(inner.rows, outer.rows, characterSize);
}

InkBlock Joined(InkBlock into, InkBlock&& from) {
    into.box = Joined(into.box, from.box);
    into.components.insert(into.components.end(), from.components.begin(), from.components.end());
    into.gutters.insert(into.gutters.end(), from.gutters.begin(), from.gutters.end());
    return into;
}

// For each of bands, the widest blank band down the whole of block that
// overlaps it: the gutter a part of a column was joined across narrows to
// what the column's longest cell leaves blank (the blanks between the
// letters of monospace cells run down the column too).
std::vector<InkRun> GuttersWithin(const InkBlock& block, const std::vector<InkRun>& bands) {
    std::vector<InkRun> runs = CoveredRuns(block.components, block.box, false), gutters;
    for (const InkRun& band : bands) {
        InkRun widest{0, 0};
        for (size_t i = 1; i < runs.size(); ++i) {
            InkRun gap{runs[i - 1].end, runs[i].start};
            if (band.start < gap.end && gap.start < band.end && gap.end - gap.start > widest.end - widest.start) widest = gap;
        }
        bool known = std::any_of(gutters.begin(), gutters.end(), [&](const InkRun& g) { return g.start == widest.start; });
        if (widest.end > widest.start && !known) gutters.push_back(widest);
    }
    std::sort(gutters.begin(), gutters.end(), [](const InkRun& x, const InkRun& y) { return x.start < y.start; });
    return gutters;
}

// Joins columns a and b, then every column the joined box overlaps, and
// keeps the blank bands down the gutters joined across (between a and b
// when a is left of b).
void JoinTable(std::vector<Column>& columns, size_t a, size_t b, int32_t characterSize) {
    InkRun gutter{columns[a].block.box.right, columns[b].block.box.left};
    InkBlock table = Joined(std::move(columns[a].block), std::move(columns[b].block));
    if (gutter.start < gutter.end) table.gutters.push_back(gutter);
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
    table.gutters = GuttersWithin(table, table.gutters);
    columns.emplace_back(std::move(table), characterSize);
}

}  // namespace

std::vector<InkBlock> JoinTableColumns(std::vector<InkBlock> blocks, int32_t characterSize, Pix* barriers) {
    std::vector<Column> columns;
    columns.reserve(blocks.size());
    for (InkBlock& block : blocks) columns.emplace_back(std::move(block), characterSize);
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t a = 0; a < columns.size() && !joined; ++a)
            for (size_t b = 0; b < columns.size() && !joined; ++b)
                if (a != b && (Cells(columns[a], columns[b], characterSize, barriers) || Held(columns[a], columns[b], characterSize))) {
                    JoinTable(columns, a, b, characterSize);
                    joined = true;
                }
    }
    blocks.clear();
    for (Column& column : columns) blocks.push_back(std::move(column.block));
    return blocks;
}

// The cell of the table in region (its holes in barriers, labelled from
// 1) holding each block's centre; 0 for a block outside every cell.
std::vector<l_uint32> CellsInRegion(const std::vector<InkBlock>& blocks, Pix* barriers, const LayoutBox& region) {
    std::vector<l_uint32> cells(blocks.size(), 0);
    BOX* area = boxCreate(region.left, region.top, region.Width(), region.Height());
    OwnedPix grid = Made(pixClipRectangle(barriers, area, nullptr));
    boxDestroy(&area);
    OwnedPix holes = Made(pixHolesByFilling(grid.get(), 4));
    OwnedPix labels = Made(pixConnCompTransform(holes.get(), 4, 32));
    for (size_t b = 0; b < blocks.size(); ++b) {
        int32_t x = (blocks[b].box.left + blocks[b].box.right) / 2, y = (blocks[b].box.top + blocks[b].box.bottom) / 2;
        if (x >= region.left && x < region.right && y >= region.top && y < region.bottom)
            pixGetPixel(labels.get(), x - region.left, y - region.top, &cells[b]);
    }
    return cells;
}

std::vector<InkBlock> JoinRuledCells(std::vector<InkBlock> blocks, Pix* barriers, const std::vector<NonTextRegion>& regions) {
    if (!barriers || blocks.size() < 2) return blocks;
    for (const NonTextRegion& region : regions) {
        if (region.kind != RegionKind::Table) continue;
        std::vector<l_uint32> cells = CellsInRegion(blocks, barriers, region.box);
        std::vector<InkBlock> joined;
        std::vector<l_uint32> cellOf;  // of each block joined
        for (size_t b = 0; b < blocks.size(); ++b) {
            auto same = std::find(cellOf.begin(), cellOf.end(), cells[b]);
            if (cells[b] == 0 || same == cellOf.end()) {
                joined.push_back(std::move(blocks[b]));
                cellOf.push_back(cells[b]);
            } else {
                InkBlock& into = joined[static_cast<size_t>(same - cellOf.begin())];
                into = Joined(std::move(into), std::move(blocks[b]));
            }
        }
        blocks = std::move(joined);
    }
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

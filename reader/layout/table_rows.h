// Tables set without rules, read a row at a time.
#pragma once
#include <vector>

#include "block_lines.h"
#include "text_blocks.h"

// The blocks, those that make the columns of a table set without rules
// joined into one block, so that its lines are cut across the whole table
// and each row (its cells left to right) is read before the next; a cell
// that wraps to a second line keeps it with its row. Block A left of
// block B are cells of one table when A is a column of at least
// kTableRows lines across, each sharing its row with a line of B (the
// two overlapping by more than half the thicker), A is at most
// kCellShare of B's width and the gutter between them is blank of
// barriers (the ink cleared from a ruled table: its cells are read as
// blocks of their own) and at most kCellGutter characters wide. The
// columns of two-column prose, of equal width, stay apart, though their
// lines share baselines. Blocks the joined box overlaps join it too. The
// gutters no piece of the joined block crosses are its gutters.
std::vector<InkBlock> JoinTableColumns(std::vector<InkBlock> blocks, int32_t characterSize, Pix* barriers);

// The lines of a table's rows (cut across) parted at its gutters into
// cells, each read as a line of its own, as the columns' lines were: read
// through the gutter, a cell's closing bracket was read as an opening one
// (`［パターン］` as `［パターン（`). Ruby goes with the cell below it.
BlockLines CellsOfRows(BlockLines rows, const std::vector<InkRun>& gutters);

// The columns of two-column prose and of multicols are of one width; an
// option list's commands column (IPAex, 300 dpi) is 0.47 of its
// descriptions', 1.4 characters from them. LaTeX's tabular leaves 1.2
// ems between columns.
inline constexpr size_t kTableRows = 2;
inline constexpr double kCellShare = 0.6;
inline constexpr double kCellGutter = 4.0;

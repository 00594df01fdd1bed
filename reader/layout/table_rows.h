// Tables set without rules, read a row at a time.
#pragma once
#include <vector>

#include "block_lines.h"
#include "text_blocks.h"

// The blocks, those that make the columns of a table set without rules
// joined into one block, so that its lines are cut across the whole table
// and each row (its cells left to right) is read before the next; a cell
// that wraps to a second line keeps it with its row. Two blocks side by
// side are cells of one table when the narrower is a column of at least
// kTableRows lines across, each sharing its row with a line of the other
// (the two overlapping by more than half the thicker), and at most
// kCellShare of the other's width; the wider one's lines are ragged (not
// justified as prose is); and the gutter between them is blank of
// barriers (the ink cleared from a ruled table: its cells are read as
// blocks of their own) and at most kCellGutter characters wide. The
// columns of two-column prose stay apart, though their lines share
// baselines: they are of one width and justified, and a short block in
// one column stands a column's width from the next. Blocks the joined box
// overlaps join it too, and so does a block inside the box of a block of
// rows whose rows it shares. The gutters no piece of the joined block
// crosses are its gutters. Each block comes out with its direction
// decided (IsVertical at the size of its own characters, the page's at
// least): the join takes no column set down as a cell, and the layout
// cuts the block's lines so.
std::vector<InkBlock> JoinTableColumns(std::vector<InkBlock> blocks, int32_t characterSize, Pix* barriers);

// The blocks, those whose centres lie in one cell of a ruled table (a
// hole in the barriers' ink inside a Table region) joined into one: a
// cell's lines set farther apart than a block's reach (the two centred
// lines of a box in a diagram, `クライアント` over `psql`) are read
// together, not each with the line beside it in the next cell.
std::vector<InkBlock> JoinRuledCells(std::vector<InkBlock> blocks, Pix* barriers, const std::vector<NonTextRegion>& regions);

// The lines of a table's rows (cut across) parted at its gutters into
// cells, each read as a line of its own, as the columns' lines were: read
// through the gutter, a cell's closing bracket was read as an opening one
// (`［パターン］` as `［パターン（`). Ruby goes with the cell below it.
BlockLines CellsOfRows(BlockLines rows, const std::vector<InkRun>& gutters);

// The columns of two-column prose and of multicols are of one width; an
// option list's commands column (IPAex, 300 dpi) is 0.47 of its
// descriptions', 1.4 characters from them; a settings table's names
// 0.63 of their meanings, its values 0.2. LaTeX's tabular leaves 1.2 ems
// between columns.
inline constexpr size_t kTableRows = 2;
inline constexpr double kCellShare = 0.75;
inline constexpr double kCellGutter = 4.0;

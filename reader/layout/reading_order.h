// The order in which the blocks of a page are read.
#pragma once
#include <vector>

#include "page_layout.h"

// Sorts blocks into rows (blocks whose heights overlap by more than half
// the smaller one), the rows top to bottom; within a row left to right,
// or right to left where most of the row's blocks are set vertically.
void OrderBlocks(std::vector<TextBlock>& blocks);

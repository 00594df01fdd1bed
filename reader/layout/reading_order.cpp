#include "reading_order.h"

#include <algorithm>

namespace {

bool SameRow(const LayoutBox& a, const LayoutBox& b) {
    int32_t overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return 2 * overlap > std::min(a.Height(), b.Height());
}

void OrderRow(std::vector<TextBlock>& row) {
    size_t vertical = std::count_if(row.begin(), row.end(), [](const TextBlock& b) { return b.vertical; });
    bool rightToLeft = 2 * vertical > row.size();
    std::stable_sort(row.begin(), row.end(), [&](const TextBlock& a, const TextBlock& b) {
        return rightToLeft ? a.box.right > b.box.right : a.box.left < b.box.left;
    });
}

}  // namespace

void OrderBlocks(std::vector<TextBlock>& blocks) {
    std::stable_sort(blocks.begin(), blocks.end(), [](const TextBlock& a, const TextBlock& b) { return a.box.top < b.box.top; });
    std::vector<TextBlock> ordered;
    std::vector<TextBlock> row;
    LayoutBox rowBox;
    for (TextBlock& block : blocks) {
        if (!row.empty() && !SameRow(rowBox, block.box)) {
            OrderRow(row);
            std::move(row.begin(), row.end(), std::back_inserter(ordered));
            row.clear();
        }
        if (row.empty()) rowBox = block.box;
        rowBox.top = std::min(rowBox.top, block.box.top);
        rowBox.bottom = std::max(rowBox.bottom, block.box.bottom);
        row.push_back(std::move(block));
    }
    OrderRow(row);
    std::move(row.begin(), row.end(), std::back_inserter(ordered));
    blocks = std::move(ordered);
}

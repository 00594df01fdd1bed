#include "reading_order.h"

#include <algorithm>
#include <numeric>

namespace {

using Members = std::vector<size_t>;

class BlockOrder {
public:
    BlockOrder(const std::vector<TextBlock>& blocks, int32_t characterSize) : blocks_(blocks), characterSize_(characterSize) {}

    // Appends members to order in the order they are read.
    void Order(const Members& members, Members& order) const {
        if (members.size() < 2) {
            order.insert(order.end(), members.begin(), members.end());
            return;
        }
        std::vector<Members> rows = Bands(members, false), columns = Bands(members, true);
        if (MostlyVertical(members)) {
            if (rows.size() > 1) return OrderEach(rows, false, order);
            if (columns.size() > 1) return OrderEach(columns, true, order);
        } else {
            if (rows.size() > 1 && PeelHeadAndFoot(rows, order)) return;
            bool allWide = std::all_of(columns.begin(), columns.end(), [&](const Members& c) { return Wide(c) || Sliver(c); });
            if (columns.size() > 1 && allWide) return OrderEach(columns, false, order);
            if (rows.size() > 1) return OrderEach(rows, false, order);
            if (columns.size() > 1 && Stacked(columns)) return ReadByFirstLines(members, order);
            if (columns.size() > 1) return OrderEach(columns, false, order);
        }
        ReadUncut(members, order);
    }

private:
    // The groups of members whose extents across x (alongX) or y overlap,
    // in the order of their place on that axis: what the blank bands
    // running the whole height (width) of the members part.
    std::vector<Members> Bands(Members members, bool alongX) const {
        auto start = [&](size_t b) { return alongX ? blocks_[b].box.left : blocks_[b].box.top; };
        auto end = [&](size_t b) { return alongX ? blocks_[b].box.right : blocks_[b].box.bottom; };
        std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) { return start(a) < start(b); });
        std::vector<Members> bands;
        int32_t reach = 0;
        for (size_t b : members) {
            if (bands.empty() || start(b) >= reach) bands.emplace_back();
            bands.back().push_back(b);
            reach = bands.back().size() == 1 ? end(b) : std::max(reach, end(b));
        }
        return bands;
    }

    // Blocks that no blank band parts (one reaching across the others'
    // gutter): top to bottom, and blocks side by side on one line in their
    // line's direction, as a heading's number and its title.
    void ReadUncut(Members members, Members& order) const {
        auto box = [&](size_t b) -> const LayoutBox& { return blocks_[b].box; };
        std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) { return box(a).top < box(b).top; });
        bool rightToLeft = MostlyVertical(members);
        for (size_t k = 1; k < members.size(); ++k)
            for (size_t j = k; j > 0 && OneLine(members[j - 1], members[j]); --j) {
                bool before = rightToLeft ? box(members[j]).right > box(members[j - 1]).right
                                          : box(members[j]).left < box(members[j - 1]).left;
                if (!before) break;
                std::swap(members[j - 1], members[j]);
            }
        order.insert(order.end(), members.begin(), members.end());
    }

    // Whether a column holds blocks one above another: in one row, what
    // holds them together is a block beside them spanning their heights, as
    // a table's cell spans rows.
    static bool Stacked(const std::vector<Members>& columns) {
        return std::any_of(columns.begin(), columns.end(), [](const Members& c) { return c.size() > 1; });
    }

    // Blocks in the rows their first lines make, top to bottom, each row
    // left to right: a table's rows, the cell that spans them read with the
    // first (the document evaluation's version table, 15.1 and 15.2 beside
    // one change over both, read 15.1 15.2 column by column).
    void ReadByFirstLines(Members members, Members& order) const {
        auto first = [&](size_t b) -> const LayoutBox& { return blocks_[b].lines.front(); };
        std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) { return first(a).top < first(b).top; });
        for (size_t start = 0; start < members.size();) {
            size_t end = start + 1;
            int32_t reach = first(members[start]).bottom;
            for (; end < members.size() && first(members[end]).top < reach; ++end)
                reach = std::max(reach, first(members[end]).bottom);
            std::stable_sort(members.begin() + start, members.begin() + end,
                             [&](size_t a, size_t b) { return first(a).left < first(b).left; });
            start = end;
        }
        order.insert(order.end(), members.begin(), members.end());
    }

    // Two single-line blocks whose heights overlap by more than half the
    // smaller one.
    bool OneLine(size_t a, size_t b) const {
        const LayoutBox &x = blocks_[a].box, &y = blocks_[b].box;
        int32_t overlap = std::min(x.bottom, y.bottom) - std::max(x.top, y.top);
        return SingleLines({a, b}) && 2 * overlap > std::min(x.Height(), y.Height());
    }

    void OrderEach(const std::vector<Members>& bands, bool reversed, Members& order) const {
        if (reversed)
            for (auto band = bands.rbegin(); band != bands.rend(); ++band) Order(*band, order);
        else
            for (const Members& band : bands) Order(band, order);
    }

    // A running head or foot: a top or bottom row of single lines across,
    // each such row read before (after) the rest; false when neither end
    // is one. Rows of single lines all the way are read one by one.
    bool PeelHeadAndFoot(const std::vector<Members>& rows, Members& order) const {
        size_t head = 0, foot = rows.size();
        while (head < foot && SingleLines(rows[head])) ++head;
        while (foot > head && SingleLines(rows[foot - 1])) --foot;
        if (head == 0 && foot == rows.size()) return false;
        Members middle;
        for (size_t r = head; r < foot; ++r) middle.insert(middle.end(), rows[r].begin(), rows[r].end());
        for (size_t r = 0; r < head; ++r) Order(rows[r], order);
        Order(middle, order);
        for (size_t r = foot; r < rows.size(); ++r) Order(rows[r], order);
        return true;
    }

    bool SingleLines(const Members& row) const {
        return std::all_of(row.begin(), row.end(), [&](size_t b) { return !blocks_[b].vertical && blocks_[b].lines.size() == 1; });
    }

    bool Wide(const Members& column) const {
        int32_t left = blocks_[column.front()].box.left, right = blocks_[column.front()].box.right;
        for (size_t b : column) left = std::min(left, blocks_[b].box.left), right = std::max(right, blocks_[b].box.right);
        return right - left >= kColumnCharacters * characterSize_;
    }

    // A column of blocks all narrower than kSliverShare of a character:
    // the edge of a scan's border or a rule's remnant, no column of text.
    // One at a scan's edge beside two columns of prose made the page read
    // row by row across them (in reading order 75.9 against 98.8 clean).
    bool Sliver(const Members& column) const {
        return std::all_of(column.begin(), column.end(),
                           [&](size_t b) { return blocks_[b].box.Width() < kSliverShare * characterSize_; });
    }

    // More of the members' lines by area run down than across.
    bool MostlyVertical(const Members& members) const {
        int64_t down = 0, across = 0;
        for (size_t b : members)
            for (const LayoutBox& line : blocks_[b].lines)
                (blocks_[b].vertical ? down : across) += int64_t{line.Width()} * line.Height();
        return down > across;
    }

    const std::vector<TextBlock>& blocks_;
    int32_t characterSize_;
};

}  // namespace

void OrderBlocks(std::vector<TextBlock>& blocks, int32_t characterSize) {
    Members all(blocks.size()), order;
    std::iota(all.begin(), all.end(), size_t{0});
    BlockOrder(blocks, characterSize).Order(all, order);
    std::vector<TextBlock> ordered;
    ordered.reserve(blocks.size());
    for (size_t b : order) ordered.push_back(std::move(blocks[b]));
    blocks = std::move(ordered);
}

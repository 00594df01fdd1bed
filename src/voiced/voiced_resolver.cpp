#include "voiced/voiced_resolver.h"

#include <cstring>

#include "normalize/checked_span.h"
#include "voiced/ring_test.h"
#include "voiced/two_dot_test.h"

// The search corner is the top 10 rows and right 12 columns of the whole
// image for every pair; how far a mark may reach down and left depends on
// the kana.
const MarkRegion markRegionTable[kMarkRegionRows] = {
    {{12, 0, 23, 9}, {6, 0, 23, 14}},  {{12, 0, 23, 9}, {6, 0, 23, 14}}, {{12, 0, 23, 9}, {6, 0, 23, 17}},
    {{12, 0, 23, 9}, {6, 0, 23, 17}},  {{12, 0, 23, 9}, {6, 0, 23, 14}}, {{12, 0, 23, 9}, {3, 0, 23, 20}},
    {{12, 0, 23, 12}, {4, 0, 23, 19}}, {{16, 0, 23, 6}, {12, 0, 23, 17}},
};

namespace {

// Label numbers are bytes; 255 is never handed out.
constexpr int32_t kLabelLimit = 254;

// Labels in use, ascending: new labels are appended, merged ones removed.
struct ActiveLabels {
    int32_t count;
    uint8_t labels[kMaxComponents];
};

uint8_t OpenLabel(ActiveLabels* active, int32_t* counter) {
    if (active->count >= kMaxComponents || *counter >= kLabelLimit) return 0;
    ++*counter;
    active->labels[active->count++] = static_cast<uint8_t>(*counter);
    return static_cast<uint8_t>(*counter);
}

void DropLabel(ActiveLabels* active, uint8_t label) {
    int32_t i = 0;
    while (i < active->count && active->labels[i] != label) ++i;
    if (i == active->count) RangeFault();
    std::memmove(active->labels + i, active->labels + i + 1, active->count - i - 1);
    --active->count;
}

// Labels the run at columns x to x + length - 1 of row y, guided by
// the ink of the row above: the first labelled neighbour gives the label,
// every other one is merged into it.
void LabelRun(const uint8_t* image, int32_t columns, int32_t y, int32_t x, int32_t length, uint8_t* labels,
              ActiveLabels* active, int32_t* counter) {
    const int32_t first = y * columns + x;
    uint8_t own = 0;
    if (y > 0) {
        const int32_t from = x > 0 ? x - 1 : x;
        const int32_t to = x + length < columns ? x + length : x + length - 1;
        for (int32_t i = from; i <= to; ++i) {
            const int32_t above = (y - 1) * columns + i;
            if (image[above] == 0 || labels[above] == 0) continue;
            const uint8_t other = labels[above];
            if (own == 0) {
                own = other;
                std::memset(labels + first, own, length);
            } else if (own != other) {
                for (int32_t p = 0; p < first; ++p)
                    if (labels[p] == other) labels[p] = own;
                DropLabel(active, other);
            }
        }
    }
    if (own == 0) {
        own = OpenLabel(active, counter);
        std::memset(labels + first, own, length);
    }
}

void FindBoxes(const uint8_t* labels, int32_t rows, int32_t columns, int32_t count, ComponentBox* boxes) {
    for (int32_t k = 0; k < count; ++k) boxes[k] = ComponentBox{columns, rows, -1, -1};
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < columns; ++x) {
            const uint8_t label = labels[y * columns + x];
            if (label == 0) continue;
            ComponentBox& box = boxes[label - 1];
            if (x < box.left) box.left = x;
            if (x > box.right) box.right = x;
            if (y < box.top) box.top = y;
            if (y > box.bottom) box.bottom = y;
        }
    }
}

bool InList(const uint8_t* list, int32_t count, uint8_t label) {
    for (int32_t i = 0; i < count; ++i)
        if (list[i] == label) return true;
    return false;
}

}  // namespace

void LabelComponents(const uint8_t* image, int32_t rows, int32_t columns, int32_t* count, uint8_t* labels,
                     ComponentBox* boxes) {
    const int32_t pixels = rows * columns;
    std::memset(labels, 0, pixels);
    ActiveLabels active{};
    int32_t counter = 0;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* row = image + y * columns;
        int32_t x = 0;
        while (x < columns) {
            if (row[x] == 0) {
                ++x;
                continue;
            }
            int32_t length = 1;
            while (x + length < columns && row[x + length] != 0) ++length;
            LabelRun(image, columns, y, x, length, labels, &active, &counter);
            x += length;
        }
    }
    // The list is ascending and its i-th label is at least i + 1, so a
    // renumbered pixel never meets a label still to be renumbered.
    for (int32_t i = 0; i < active.count; ++i)
        for (int32_t p = 0; p < pixels; ++p)
            if (labels[p] == active.labels[i]) labels[p] = static_cast<uint8_t>(i + 1);
    *count = active.count;
    FindBoxes(labels, rows, columns, active.count, boxes);
}

bool BoxInside(const ComponentBox& box, const ComponentBox& rect) {
    return box.top >= rect.top && box.bottom <= rect.bottom && box.left >= rect.left && box.right <= rect.right;
}

void SelectMarkComponents(const uint8_t* labels, int32_t rows, int32_t columns, const ComponentBox* boxes,
                          const ComponentBox& search, const ComponentBox& containment, int32_t* count, uint8_t* list) {
    if (search.left < 0 || search.top < 0 || search.right >= columns || search.bottom >= rows) RangeFault();
    int32_t met = 0;
    for (int32_t x = search.left; x <= search.right; ++x) {
        for (int32_t y = search.top; y <= search.bottom; ++y) {
            const uint8_t label = labels[y * columns + x];
            if (label == 0 || InList(list, met, label)) continue;
            if (met == kMaxComponents) RangeFault();
            list[met++] = label;
        }
    }
    // A stroke of the character's body that reaches into the corner is a
    // piece whose box crosses the containment rectangle.
    int32_t kept = 0;
    for (int32_t i = 0; i < met; ++i)
        if (BoxInside(boxes[list[i] - 1], containment)) list[kept++] = list[i];
    *count = kept;
}

int32_t ResolveVoicedPair(const uint8_t* quadrant, int32_t pairIndex) {
    if (pairIndex < 0 || pairIndex >= kMarkRegionRows) RangeFault();
    uint8_t labels[kQuadrantBytes];
    ComponentBox boxes[kMaxComponents];
    int32_t pieces = 0;
    LabelComponents(quadrant, kQuadrantSide, kQuadrantSide, &pieces, labels, boxes);

    const MarkRegion& region = markRegionTable[pairIndex];
    uint8_t selected[kMaxComponents];
    int32_t count = 0;
    SelectMarkComponents(labels, kQuadrantSide, kQuadrantSide, boxes, region.searchRect, region.containmentRect,
                         &count, selected);
    if (count == 0) return kVoicedUndecided;
    if (count == 1) {
        const ComponentBox& box = boxes[selected[0] - 1];
        return RingTest(labels, kQuadrantSide, box.left, box.top, box.right, box.bottom, selected[0]);
    }
    if (count == 2) return TwoDotTest(labels, kQuadrantBytes, kQuadrantSide, boxes, selected);
    return kVoicedRing;
}

#include "page_reading.h"

#include <leptonica/allheaders.h>

#include <algorithm>

#include "line_cells.h"
#include "line_reader.h"

namespace {

// The part of the binary page inside box as the line reader's ink image.
InkImage CutInk(Pix* page, const LayoutBox& box) {
    int32_t left = std::max(0, box.left), top = std::max(0, box.top);
    int32_t right = std::min<int32_t>(pixGetWidth(page), box.right);
    int32_t bottom = std::min<int32_t>(pixGetHeight(page), box.bottom);
    if (right <= left || bottom <= top) return InkImage{};
    InkImage ink = MakeInkImage(right - left, bottom - top);
    l_uint32* data = pixGetData(page);
    int32_t wpl = pixGetWpl(page);
    for (int32_t y = top; y < bottom; ++y) {
        l_uint32* row = data + static_cast<size_t>(wpl) * y;
        for (int32_t x = left; x < right; ++x)
            if (GET_DATA_BIT(row, x)) ink.SetInk(x - left, y - top);
    }
    return ink;
}

std::string ReadCut(Pix* page, const LayoutBox& box, bool vertical, int32_t mode) {
    InkImage ink = CutInk(page, box);
    if (ink.width == 0) return {};
    LineCells cells = CutLine(ink, vertical);
    if (cells.pieces.empty()) return {};
    return ReadLine(ink, cells, vertical, mode, "page").text;
}

}  // namespace

PageRead ReadPage(Pix* binaryPage, TextDirection forced, int32_t mode) {
    PageLayout layout = AnalysePage(binaryPage, forced);
    PageRead read;
    read.skewDegrees = layout.skewDegrees;
    read.blocks = static_cast<int32_t>(layout.blocks.size());
    for (const TextBlock& block : layout.blocks)
        for (const LayoutBox& line : block.lines) {
            read.text += ReadCut(layout.page.get(), line, block.vertical, mode) + "\n";
            ++read.lines;
            read.verticalLines += block.vertical;
        }
    return read;
}

std::string ReadLinesOneByOne(Pix* binaryPage, const std::vector<SetLine>& lines, int32_t mode) {
    std::string text;
    for (const SetLine& line : lines) text += ReadCut(binaryPage, line.box, line.vertical, mode) + "\n";
    return text;
}

#include "page_reading.h"

#include "image/ink_image.h"
#include "line_cells.h"
#include "line_reader.h"

namespace {

std::string ReadCut(Pix* page, const LayoutBox& box, bool vertical, int32_t mode) {
    InkImage ink = InkImageOf(page, PixelRect{box.left, box.top, box.right, box.bottom});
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

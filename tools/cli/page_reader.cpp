/*
 * Reads a page from image to blocks of text: the page is binarised and laid out, and each line box
 * is cut out of the layout's page, split into pieces and read. Cutting and reading work in
 * coordinates of the line's own image, so ReadPageLine moves the boxes by the line's corner before
 * returning them.
 */
#include "page_reader.h"

#include <algorithm>

#include "line_cells.h"

namespace {

CellBox CellOfBox(const LayoutBox& box) { return CellBox{box.left, box.top, box.right, box.bottom}; }

CellBox Shifted(const CellBox& box, int32_t dx, int32_t dy) {
    return CellBox{box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
}

// The line's text band and the extent of its ink along it, in the line.
CellBox InkExtent(const LineCells& cells, bool vertical) {
    // There must be at least one piece; ReadPageLine returns before this call when there is none.
    int32_t first = cells.pieces.front().left, last = cells.pieces.back().right;
    // bandEnd is the last column inside the band, while a box's right edge is exclusive, hence the
    // 1 added.
    if (vertical) return CellBox{cells.bandStart, cells.pieces.front().top, cells.bandEnd + 1, cells.pieces.back().bottom};
    return CellBox{first, cells.bandStart, last, cells.bandEnd + 1};
}

std::optional<LineResult> ReadPageLine(const Pix* page, const LayoutBox& box, bool vertical, const std::string& file,
                                       int32_t mode) {
    InkImage ink = InkImageOf(page, PixelRect{box.left, box.top, box.right, box.bottom});
    LineCells cells = CutLine(ink, vertical);
    if (cells.pieces.empty()) return std::nullopt;
    LineResult line;
    line.reading = ReadLine(ink, cells, vertical, mode, file);
    line.box = Shifted(InkExtent(cells, vertical), box.left, box.top);
    for (CharacterReading& character : line.reading.characters)
        character.box = Shifted(character.box, box.left, box.top);
    return line;
}

}  // namespace

PageResult ReadPage(const OwnedPix& image, const std::string& file, int32_t page, const PageOptions& options) {
    PageResult result{file, page, image.width(), image.height(), {}};
    OwnedPix binary = Binarize(image.get(), options.threshold, options.binarization);
    PageLayout layout = AnalysePage(binary.get(), options.direction);
    for (const TextBlock& block : layout.blocks) {
        BlockResult read{CellOfBox(block.box), block.vertical, {}};
        for (const LayoutBox& box : block.lines)
            if (std::optional<LineResult> line = ReadPageLine(layout.page.get(), box, block.vertical, file, options.mode))
                read.lines.push_back(std::move(*line));
        // Lines without ink were skipped above, so a block may end up empty; it is dropped, and a
        // page without text has no blocks.
        if (!read.lines.empty()) result.blocks.push_back(std::move(read));
    }
    return result;
}

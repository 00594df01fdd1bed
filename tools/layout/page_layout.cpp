/*
 * Straightens a 1-bit page, strips its rules and specks and cuts the rest into blocks of text
 * lines in reading order. The character size is measured on the straightened page and sets the
 * scale for cleaning, blocks and lines, so these steps can't be reordered. All clearing is done on
 * the turned copy that the layout owns; the caller's page is only read.
 */
#include "page_layout.h"

#include <leptonica/allheaders.h>

#include <stdexcept>

#include "block_lines.h"
#include "page_cleaning.h"
#include "reading_order.h"
#include "skew.h"
#include "text_blocks.h"

namespace {

void ClearBox(Pix* page, const LayoutBox& box) {
    BOX* area = boxCreate(box.left, box.top, box.Width(), box.Height());
    pixClearInRect(page, area);
    boxDestroy(&area);
}

}  // namespace

PageLayout AnalysePage(const Pix* binaryPage, TextDirection forced) {
    // Leptonica takes its inputs as non-const but only reads them here.
    Pix* input = const_cast<Pix*>(binaryPage);
    if (!input || pixGetDepth(input) != 1) throw std::invalid_argument("the page is not a 1-bit image");
    PageLayout layout;
    layout.skewDegrees = FindSkew(input);
    layout.page = TurnBack(input, layout.skewDegrees);
    Pix* page = layout.page.get();
    std::vector<LayoutBox> pieces = InkComponents(page);
    layout.characterSize = CharacterSize(pieces);
    // Clearing only takes ink away; where it took none, the pieces are
    // those already found.
    l_int32 inkBefore = 0, inkAfter = 0;
    pixCountPixels(page, &inkBefore, nullptr);
    ClearSpecksAndRules(page, layout.characterSize);
    pixCountPixels(page, &inkAfter, nullptr);
    if (inkAfter != inkBefore) pieces = InkComponents(page);

    // The blocks are found once, before the first pass, so clearing ruby in the loop can't change
    // them.
    for (const InkBlock& found : FindBlocks(page, pieces, layout.characterSize)) {
        TextBlock block;
        block.box = found.box;
        // A forced direction holds for every block; only Automatic tests each block.
        block.vertical = forced == TextDirection::Automatic ? IsVertical(found, layout.characterSize)
                                                            : forced == TextDirection::Vertical;
        BlockLines lines = CutBlockLines(found, block.vertical, layout.characterSize);
        for (const LayoutBox& ruby : lines.ruby) ClearBox(page, ruby);
        block.lines = std::move(lines.lines);
        // A block without body lines is dropped, though its ruby is already cleared.
        if (!block.lines.empty()) layout.blocks.push_back(std::move(block));
    }
    OrderBlocks(layout.blocks);
    return layout;
}

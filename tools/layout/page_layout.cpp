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
    layout.characterSize = CharacterSize(InkComponents(page));
    ClearSpecksAndRules(page, layout.characterSize);

    for (const InkBlock& found : FindBlocks(page, InkComponents(page), layout.characterSize)) {
        TextBlock block;
        block.box = found.box;
        block.vertical = forced == TextDirection::Automatic ? IsVertical(found, layout.characterSize)
                                                            : forced == TextDirection::Vertical;
        BlockLines lines = CutBlockLines(found, block.vertical, layout.characterSize);
        for (const LayoutBox& ruby : lines.ruby) ClearBox(page, ruby);
        block.lines = std::move(lines.lines);
        if (!block.lines.empty()) layout.blocks.push_back(std::move(block));
    }
    OrderBlocks(layout.blocks);
    return layout;
}

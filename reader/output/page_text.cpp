/*
 * Joins the lines' text; the separator precedes every block but the first, so none trails.
 */
#include "output/page_output.h"

std::string PageText(const PageResult& page) {
    std::string text;
    for (size_t b = 0; b < page.blocks.size(); ++b) {
        if (b > 0) text += '\n';
        for (const LineResult& line : page.blocks[b].lines) text += line.reading.text + '\n';
    }
    return text;
}
